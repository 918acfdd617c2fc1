#include "platform/xmldom/DomStore.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::atomic<long> g_liveStores{0};

// Indices and offsets are 32-bit; the top values are kept free for kNoIndex and flags.
constexpr std::size_t kLargestIndex = NodeRecord::kSiblingMask - 1;
constexpr std::size_t kLargestArena = 0xFFFFFFFEu;
constexpr std::size_t kObjectsPerSlab = 256;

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
    g_liveStores.fetch_sub(1, std::memory_order_relaxed);
}

void CDomStore::Release()
{
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

long CDomStore::LiveCount()
{
    return g_liveStores.load(std::memory_order_relaxed);
}

std::uint32_t CDomStore::AddNode(NodeKind kind, std::uint32_t parent, std::uint32_t first, std::uint32_t second)
{
    const std::size_t index = m_nodes.Size();
    if (index > kLargestIndex) return kNoIndex;
    NodeRecord record{parent, kNoIndex, first, second, NodeRecord::kSiblingMask};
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

void* CDomStore::AllocateObject(std::size_t size)
{
    if (m_blockSize == 0) m_blockSize = (std::max(size, sizeof(FreeBlock)) + 15) / 16 * 16;
    if (size > m_blockSize) throw std::bad_alloc();
    if (!m_freeBlocks) {
        m_slabs.push_back(std::make_unique<std::byte[]>(m_blockSize * kObjectsPerSlab));
        std::byte* slab = m_slabs.back().get();
        for (std::size_t i = kObjectsPerSlab; i-- > 0;) {
            auto* block = reinterpret_cast<FreeBlock*>(slab + i * m_blockSize);
            block->next = m_freeBlocks;
            m_freeBlocks = block;
        }
    }
    FreeBlock* block = m_freeBlocks;
    m_freeBlocks = block->next;
    return block;
}

void CDomStore::FreeObject(void* block)
{
    auto* freeBlock = static_cast<FreeBlock*>(block);
    freeBlock->next = m_freeBlocks;
    m_freeBlocks = freeBlock;
}
