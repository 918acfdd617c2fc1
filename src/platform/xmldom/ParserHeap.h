// The memory of the parser (its open tags, bindings, pools and buffers), for one load: the
// parser's own allocations, made through Suite(), come from here. Internal to the component.
//
// - Why not the heap: the parse runs on a thread of its own, whose heap the C library extends
//   a page at a time with a system call each, and a deep document's parser holds two small blocks
//   for each open element (a million levels: some 35,000 such calls, about half the load's
//   time beyond the bare parser's). Here small blocks are cut from slabs of kSlabSize bytes mapped at once.
// - Small blocks (up to kLargestSmall bytes) stand behind an 8-byte header that gives their size
//   class, in classes of 16 bytes; one that is freed waits on its class's list for the next
//   block of that class, so the memory taken is what was most in use at once, and it goes to the
//   system when the heap goes. Larger blocks (the parser's buffer, its pools' blocks) go to the C
//   library, behind a header of their own, and back to it when freed.
// - Under AddressSanitizer every block comes from the C library, so that the sanitizer still
//   watches the parser's memory (kSmallBlocksInSlabs false).
// - Every block is aligned as malloc aligns it (16 bytes). An allocation gives null, as malloc
//   does, when the system refuses memory; the parser then reports that it ran out.
// - The suite's functions serve the heap made last on the calling thread that is still alive,
//   so a parser is made, used and freed on the thread, and within the life, of one heap. Not
//   copyable.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CParserHeap {
public:
    CParserHeap();
    ~CParserHeap();
    CParserHeap(const CParserHeap&) = delete;
    CParserHeap& operator=(const CParserHeap&) = delete;

    // The functions to hand XML_ParserCreate_MM.
    static const XML_Memory_Handling_Suite* Suite();

    void* Allocate(std::size_t bytes);
    void* Reallocate(void* block, std::size_t bytes);
    void Free(void* block);

    // The bytes mapped for small blocks so far.
    std::size_t MappedBytes() const { return m_slabs.size() * kSlabSize; }

#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kSmallBlocksInSlabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kSmallBlocksInSlabs = false;
#else
    static constexpr bool kSmallBlocksInSlabs = true;
#endif
#else
    static constexpr bool kSmallBlocksInSlabs = true;
#endif
    static constexpr std::size_t kLargestSmall = 1024;
    static constexpr std::size_t kSlabSize = std::size_t{1} << 20;

private:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kHeader = 8;
    static constexpr std::size_t kClasses = (kLargestSmall + kHeader + kGrain - 1) / kGrain + 1;
    // The header of a block from the C library.
    static constexpr std::uint64_t kLargeBlock = ~std::uint64_t{0};

    struct FreeBlock {
        FreeBlock* next;
    };

    void* AllocateSmall(std::size_t sizeClass);

    CParserHeap* m_outer;  // the heap that served the thread before this one
    std::vector<void*> m_slabs;
    std::byte* m_next = nullptr;  // the current slab's first byte not handed out
    std::byte* m_end = nullptr;
    FreeBlock* m_free[kClasses] = {};
};
