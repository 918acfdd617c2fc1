#include "platform/xmldom/DomStore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

std::atomic<long> g_liveStores{0};

// Indices and offsets are 32-bit; the top values are kept free for kNoIndex and flags.
constexpr std::size_t kLargestIndex = NodeRecord::kSiblingMask - 1;
constexpr std::size_t kLargestArena = 0xFFFFFFFEu;

}  // namespace

CDomStore* CDomStore::Create()
{
    auto* store = new (std::nothrow) CDomStore();
    if (!store) return nullptr;
    g_liveStores.fetch_add(1, std::memory_order_relaxed);
    if (store->AddNode(NodeKind::Document, kNoIndex, 0, 0) != 0) {
        store->Release();
        return nullptr;
    }
    return store;
}

CDomStore::~CDomStore()
{
    for (void* slab : m_slabs) munmap(slab, kSlabSize);
    g_liveStores.fetch_sub(1, std::memory_order_relaxed);
}

void CDomStore::Release()
{
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

long CDomStore::LiveCount() { return g_liveStores.load(std::memory_order_relaxed); }

std::uint32_t CDomStore::AddNode(NodeKind kind, std::uint32_t parent, std::uint32_t first, std::uint32_t second)
{
    const std::size_t index = m_nodes.Size();
    if (index > kLargestIndex) return kNoIndex;
    NodeRecord record{parent, first, second, NodeRecord::kSiblingMask};
    record.SetKind(kind);
    if (!m_nodes.Push(record)) return kNoIndex;
    return static_cast<std::uint32_t>(index);
}

std::uint32_t CDomStore::ElementAttributeCount(std::uint32_t first) const
{
    if (first == kNoIndex) return 0;
    std::uint32_t index = first;
    while (!(m_attributes[index].name & kLastAttribute)) ++index;
    return index - first + 1;
}

bool CDomStore::AppendText(const char* data, std::size_t length)
{
    if (length > kLargestArena - m_text.Size()) return false;
    std::uint8_t* slot = m_text.Reserve(length);
    if (!slot) return false;
    std::memcpy(slot, data, length);
    m_text.Commit(length);
    return true;
}

bool CDomStore::AppendAttributeValue(std::string_view value, std::uint32_t& offset)
{
    if (value.size() > kLargestArena) return false;
    auto rest = static_cast<std::uint32_t>(value.size());
    std::size_t lengthBytes = 1;
    for (std::uint32_t high = rest >> 7; high != 0; high >>= 7) ++lengthBytes;
    const std::size_t size = lengthBytes + value.size();
    if (size > kLargestArena - m_text.Size()) return false;
    std::uint8_t* slot = m_text.Reserve(size);
    if (!slot) return false;
    offset = static_cast<std::uint32_t>(m_text.Size());
    for (; rest > 0x7F; rest >>= 7) *slot++ = static_cast<std::uint8_t>(rest | 0x80);
    *slot++ = static_cast<std::uint8_t>(rest);
    std::memcpy(slot, value.data(), value.size());
    m_text.Commit(size);
    return true;
}

std::uint32_t CDomStore::InternName(std::string_view key, std::string_view writtenName)
{
    if (auto found = m_nameIds.find(key); found != m_nameIds.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(m_names.size());
    m_names.emplace_back(writtenName);
    m_nameIds.emplace(std::string(key), id);
    return id;
}

std::uint32_t CDomStore::AddProcessingInstructionData(TextSpan span)
{
    m_processingInstructionData.push_back(span);
    return static_cast<std::uint32_t>(m_processingInstructionData.size() - 1);
}

void* CDomStore::AllocateObject()
{
    if (FreeBlock* block = m_freeBlocks) {
        m_freeBlocks = block->next;
        return block;
    }
    if (m_slabNext == m_slabEnd) {
        // Twice the size, so that an aligned slab lies within; the rest goes back at once.
        void* range = mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (range == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(range);
        const std::uintptr_t aligned = (start + kSlabSize - 1) & ~(kSlabSize - 1);
        if (aligned > start) munmap(range, aligned - start);
        if (const std::uintptr_t end = start + 2 * kSlabSize; end > aligned + kSlabSize)
            munmap(reinterpret_cast<void*>(aligned + kSlabSize), end - aligned - kSlabSize);
        auto* slab = reinterpret_cast<std::byte*>(aligned);
        try {
            m_slabs.push_back(slab);
        } catch (...) {
            munmap(slab, kSlabSize);
            throw;
        }
        *reinterpret_cast<CDomStore**>(slab) = this;
        m_slabNext = slab + kObjectSize;  // the first block names the store
        m_slabEnd = slab + kSlabSize;
    }
    void* block = m_slabNext;
    m_slabNext += kObjectSize;
    return block;
}

void CDomStore::FreeObject(void* block)
{
    auto* freeBlock = static_cast<FreeBlock*>(block);
    freeBlock->next = m_freeBlocks;
    m_freeBlocks = freeBlock;
}

CDomNode* CDomStore::TakeObjectVia(const void* object)
{
    const auto found = m_objectVias.find(object);
    CDomNode* via = found->second;
    m_objectVias.erase(found);
    return via;
}
