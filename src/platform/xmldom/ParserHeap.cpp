/*
 * Gives a C parser its memory through three plain functions that reach the calling thread's
 * current heap by a thread-local pointer. Allocate sends small requests to AllocateSmall, which
 * reuses a freed block of the same class or cuts a new one from the current slab, and sends the
 * rest to malloc. The 8 bytes in front of a block tell Reallocate and Free which way it came.
 */
#include "platform/xmldom/ParserHeap.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local CParserHeap* t_current = nullptr;

void* SuiteMalloc(std::size_t bytes) { return t_current->Allocate(bytes); }
void* SuiteRealloc(void* block, std::size_t bytes) { return t_current->Reallocate(block, bytes); }
void SuiteFree(void* block) { t_current->Free(block); }

const XML_Memory_Handling_Suite g_suite{SuiteMalloc, SuiteRealloc, SuiteFree};

}  // namespace

CParserHeap::CParserHeap() : m_outer(t_current) { t_current = this; }

CParserHeap::~CParserHeap()
{
    // Slabs go back whole, whatever blocks they still hold. Blocks from malloc are not recorded
    // here, so the parser has to be freed first. Restoring the outer heap relies on nested heaps
    // ending in reverse order.
    for (void* slab : m_slabs) munmap(slab, kSlabSize);
    t_current = m_outer;
}

const XML_Memory_Handling_Suite* CParserHeap::Suite() { return &g_suite; }

void* CParserHeap::Allocate(std::size_t bytes)
{
    // Rounds block and header up to units of 16: 24 bytes give (24 + 8 + 15) / 16 = 2, a 32-byte
    // block with 24 usable. Zero bytes give class 1, whose 8 usable bytes can still hold a
    // free-list link.
    if (kSmallBlocksInSlabs && bytes <= kLargestSmall) return AllocateSmall((bytes + kHeader + kGrain - 1) / kGrain);
    if (bytes > SIZE_MAX - 2 * kHeader) return nullptr;
    auto* base = static_cast<std::byte*>(std::malloc(bytes + 2 * kHeader));
    if (!base) return nullptr;
    std::memcpy(base + kHeader, &kLargeBlock, kHeader);
    return base + 2 * kHeader;
}

// A slab holds blocks from 8 bytes past its start on, so that each block's bytes after its
// header are 16-byte aligned.
void* CParserHeap::AllocateSmall(std::size_t sizeClass)
{
    if (FreeBlock* block = m_free[sizeClass]) {
        m_free[sizeClass] = block->next;
        return block;
    }
    const std::size_t size = sizeClass * kGrain;
    if (static_cast<std::size_t>(m_end - m_next) < size) {
        // With room reserved first, push_back cannot throw after the mapping is made and so lose
        // it. The exception is turned into null because the caller is C code.
        try {
            m_slabs.reserve(m_slabs.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        void* slab = mmap(nullptr, kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (slab == MAP_FAILED) return nullptr;
        // What was left of the slab before stays unused: less than one block of the largest class.
        m_slabs.push_back(slab);
        m_next = static_cast<std::byte*>(slab) + kHeader;
        m_end = static_cast<std::byte*>(slab) + kSlabSize;
    }
    std::byte* block = m_next;
    m_next += size;
    const std::uint64_t header = sizeClass;
    std::memcpy(block, &header, kHeader);
    return block + kHeader;
}

void* CParserHeap::Reallocate(void* block, std::size_t bytes)
{
    if (!block) return Allocate(bytes);
    auto* at = static_cast<std::byte*>(block);
    std::uint64_t header = 0;
    std::memcpy(&header, at - kHeader, kHeader);
    if (header == kLargeBlock && (bytes > kLargestSmall || !kSmallBlocksInSlabs)) {
        if (bytes > SIZE_MAX - 2 * kHeader) return nullptr;
        // The header lies inside the C library's block, so realloc carries it along; on failure
        // the old block stays valid.
        auto* base = static_cast<std::byte*>(std::realloc(at - 2 * kHeader, bytes + 2 * kHeader));
        return base ? base + 2 * kHeader : nullptr;
    }
    // A large block that shrinks to a small size moves into a slab; it held at least 1025 bytes,
    // enough to bound the copy.
    const std::size_t held = header == kLargeBlock ? kLargestSmall + 1 : header * kGrain - kHeader;
    if (header != kLargeBlock && bytes <= held) return block;
    void* moved = Allocate(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, bytes < held ? bytes : held);
    Free(block);
    return moved;
}

void CParserHeap::Free(void* block)
{
    if (!block) return;
    auto* at = static_cast<std::byte*>(block);
    std::uint64_t header = 0;
    std::memcpy(&header, at - kHeader, kHeader);
    if (header == kLargeBlock) {
        std::free(at - 2 * kHeader);
        return;
    }
    // The link overwrites the block's content but not its header, so AllocateSmall can hand the
    // block out again as it is.
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = m_free[header];
    m_free[header] = freed;
}
