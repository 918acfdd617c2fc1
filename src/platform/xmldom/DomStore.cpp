/*
 * Builds the document store and manages the memory of its node objects. Records and text are
 * appended under limits that keep indices in 29 bits and offsets in 32, and failure comes back as
 * kNoIndex or false. Node objects come from aligned slabs or from a list of freed blocks, so an
 * address alone leads to its slab, store, place word and count. Small counts change by atomic
 * steps in the slab; large ones move to a table under a lock and return when they shrink.
 */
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
    // Counted before the document node is added, since Release on failure runs the destructor,
    // which counts down.
    g_liveStores.fetch_add(1, std::memory_order_relaxed);
    // The document node must get index 0, the first in an empty store.
    if (store->AddNode(NodeKind::Document, kNoIndex, 0, 0) != 0) {
        store->Release();
        return nullptr;
    }
    return store;
}

CDomStore::~CDomStore()
{
    for (ObjectSlab* slab : m_slabs) munmap(slab, kSlabSize);
    g_liveStores.fetch_sub(1, std::memory_order_relaxed);
}

void CDomStore::Release()
{
    // The thread that drops the last reference must see the writes of those that let go before it,
    // hence acquire and release.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

long CDomStore::LiveCount() { return g_liveStores.load(std::memory_order_relaxed); }

std::uint32_t CDomStore::AddNode(NodeKind kind, std::uint32_t parent, std::uint32_t first, std::uint32_t second)
{
    const std::size_t index = m_nodes.Size();
    if (index > kLargestIndex) return kNoIndex;
    // All sibling bits set reads as no next sibling, which holds until SetNextSibling links one.
    // SetKind then fills the top three bits.
    NodeRecord record{parent, first, second, NodeRecord::kSiblingMask};
    record.SetKind(kind);
    if (!m_nodes.Push(record)) return kNoIndex;
    return static_cast<std::uint32_t>(index);
}

std::uint32_t CDomStore::ElementAttributeCount(std::uint32_t first) const
{
    if (first == kNoIndex) return 0;
    // The run must end in a record flagged kLastAttribute, the only thing that stops the loop.
    // With first = 10 and the flag on 12, the count is 12 - 10 + 1 = 3.
    std::uint32_t index = first;
    while (!(m_attributes[index].name & kLastAttribute)) ++index;
    return index - first + 1;
}

bool CDomStore::AppendText(const char* data, std::size_t length)
{
    // Subtracting from the limit, rather than adding to the size, keeps a huge length from
    // wrapping past the test.
    if (length > kLargestArena - m_text.Size()) return false;
    std::uint8_t* slot = m_text.Reserve(length);
    if (!slot) return false;
    std::memcpy(slot, data, length);
    m_text.Commit(length);
    return true;
}

bool CDomStore::AppendAttributeValue(std::string_view value, std::uint32_t& offset)
{
    // Checked before the length is narrowed to 32 bits. As with AppendText, `value` must not lie
    // in the arena, which Reserve may move.
    if (value.size() > kLargestArena) return false;
    auto rest = static_cast<std::uint32_t>(value.size());
    std::size_t lengthBytes = 1;
    // One length byte for each 7 bits. A length of 300 takes two, 0xAC then 0x02, so 302 bytes are
    // reserved; an empty value still takes one zero byte.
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
    // The first written form wins: a later call with the same key gets the same id, and its own
    // spelling is dropped.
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

void* CDomStore::AllocateObject(std::uint32_t place)
{
    // Freed blocks are used first; a new slab is mapped only when the current one has no slot
    // left.
    void* block = m_freeBlocks;
    if (block) {
        m_freeBlocks = m_freeBlocks->next;
    } else {
        if (m_slabs.empty() || m_slabUsed == kObjectsPerSlab) {
            // Twice the size, so that an aligned slab lies within; the rest goes back at once.
            void* range = mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (range == MAP_FAILED) throw std::bad_alloc();
            const auto start = reinterpret_cast<std::uintptr_t>(range);
            // SlabOf clears the low 18 address bits, so a slab must start on a multiple of
            // 0x40000. A range at 0x10000 gives a slab at 0x40000, with 0x30000 bytes returned
            // before it and 0x10000 after.
            const std::uintptr_t aligned = (start + kSlabSize - 1) & ~(kSlabSize - 1);
            if (aligned > start) munmap(range, aligned - start);
            if (const std::uintptr_t end = start + 2 * kSlabSize; end > aligned + kSlabSize)
                munmap(reinterpret_cast<void*>(aligned + kSlabSize), end - aligned - kSlabSize);
            auto* slab = reinterpret_cast<ObjectSlab*>(aligned);
            try {
                m_slabs.push_back(slab);
            } catch (...) {
                // The destructor unmaps only what m_slabs lists, so a slab that could not be
                // listed goes back here.
                munmap(slab, kSlabSize);
                throw;
            }
            slab->store = this;
            m_slabUsed = 0;
        }
        block = m_slabs.back()->objects + m_slabUsed * kObjectSize;
        ++m_slabUsed;
    }
    ObjectSlab* slab = SlabOf(block);
    const std::size_t slot = SlotOf(slab, block);
    // Set for reused blocks too, whose slot still holds the last object's place word and count.
    slab->places[slot] = place;
    std::atomic_ref<std::uint8_t>(slab->counts[slot]).store(1, std::memory_order_relaxed);
    return block;
}

void CDomStore::FreeObject(void* block)
{
    // The link overwrites the object's vtable pointer, so the object must be finished with by now.
    // The memory stays in its slab until the store goes.
    auto* freeBlock = static_cast<FreeBlock*>(block);
    freeBlock->next = m_freeBlocks;
    m_freeBlocks = freeBlock;
}

std::uint32_t CDomStore::AddLargeReference(const void* block, std::uint8_t& cell)
{
    std::atomic_ref<std::uint8_t> count(cell);
    for (std::uint8_t seen = count.load(std::memory_order_relaxed);; seen = count.load(std::memory_order_relaxed)) {
        if (seen == kCountPinned) return kCountPinned;
        // The count may have dropped since the inline path gave up, so the slab is tried again
        // before the table.
        if (seen + 1 < kCountPinned) {
            if (count.compare_exchange_weak(seen, static_cast<std::uint8_t>(seen + 1), std::memory_order_relaxed))
                return seen + 1u;
            continue;
        }
        if (const std::uint32_t counted = AddTableReference(block, cell); counted != 0) return counted;
    }
}

std::uint32_t CDomStore::ReleaseLargeReference(const void* block, std::uint8_t& cell)
{
    std::atomic_ref<std::uint8_t> count(cell);
    for (std::uint8_t seen = count.load(std::memory_order_relaxed);; seen = count.load(std::memory_order_relaxed)) {
        if (seen == kCountPinned) return kCountPinned;
        if (seen != kCountInTable) {
            if (count.compare_exchange_weak(seen, static_cast<std::uint8_t>(seen - 1), std::memory_order_acq_rel))
                return seen - 1u;
            continue;
        }
        if (const std::uint32_t counted = ReleaseTableReference(block, cell); counted != 0) return counted;
    }
}

// Gives the new count, or 0 when the count in the slab changed meanwhile and the caller should
// look again. Only here does a count move between the slab and the table, under the lock, so a
// count that reads kCountInTable is in the table.
std::uint32_t CDomStore::AddTableReference(const void* block, std::uint8_t& cell)
{
    const std::lock_guard lock(m_tableLock);
    std::atomic_ref<std::uint8_t> count(cell);
    std::uint8_t seen = count.load(std::memory_order_relaxed);
    if (seen == kCountInTable) return ++m_tableCounts.at(block);
    if (seen + 1 != kCountPinned) return 0;
    try {
        // The entry is made before the slab says kCountInTable, so a failed insertion can still
        // pin the count. The 254th reference moves it: 253 in the slab becomes 254 in the table.
        m_tableCounts.emplace(block, seen + 1u);
    } catch (const std::bad_alloc&) {
        return count.compare_exchange_strong(seen, kCountPinned, std::memory_order_relaxed) ? kCountPinned : 0;
    }
    if (count.compare_exchange_strong(seen, kCountInTable, std::memory_order_relaxed)) return seen + 1u;
    // A release in the slab takes no lock and can change the count meanwhile; the unused entry is
    // removed and the caller tries again.
    m_tableCounts.erase(block);
    return 0;
}

std::uint32_t CDomStore::ReleaseTableReference(const void* block, std::uint8_t& cell)
{
    const std::lock_guard lock(m_tableLock);
    std::atomic_ref<std::uint8_t> count(cell);
    if (count.load(std::memory_order_relaxed) != kCountInTable) return 0;
    const auto found = m_tableCounts.find(block);
    const std::uint32_t left = --found->second;
    if (left + 1 == kCountPinned) {
        // Back below the table's threshold: the slab holds the count again.
        m_tableCounts.erase(found);
        // Release order passes on the writes of references dropped through the table to whichever
        // slab release later reaches 0. Here 254 has become 253.
        count.store(static_cast<std::uint8_t>(left), std::memory_order_release);
    }
    return left;
}

CDomNode* CDomStore::TakeObjectVia(const void* object)
{
    // Only for an object given a `via` by SetObjectVia. The entry is keyed by address, which a
    // later object may reuse, so it is removed as it is read.
    const auto found = m_objectVias.find(object);
    CDomNode* via = found->second;
    m_objectVias.erase(found);
    return via;
}
