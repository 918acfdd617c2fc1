// The label text of one tree control's items, packed into 64 KiB chunks instead of one heap block
// per label (whose smallest size would cost more than most labels). A label is named by a 32-bit
// reference; short labels that repeat (attribute names on every record of a file) share one copy.
// Storing and releasing take constant time. A chunk's memory goes back when the last label in it
// is released; until then the space of its released labels stays unused.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CTreeLabelArena {
public:
    using Ref = std::uint32_t;
    // The empty label: stored nowhere, never released.
    static constexpr Ref kEmpty = 0;

    CTreeLabelArena() = default;
    CTreeLabelArena(const CTreeLabelArena&) = delete;
    CTreeLabelArena& operator=(const CTreeLabelArena&) = delete;

    // A reference to a copy of `text` in `ref` (kEmpty for an empty text); false, with `ref`
    // unchanged, when memory or references run out.
    bool Store(std::u16string_view text, Ref& ref);
    // Gives back a reference from Store; kEmpty is ignored. The reference must not be used again.
    void Release(Ref ref);
    // The text of a reference; valid until the reference is released.
    std::u16string_view Text(Ref ref) const;

private:
    static constexpr unsigned kOffsetBits = 15;
    static constexpr std::uint32_t kChunkChars = std::uint32_t{1} << kOffsetBits;
    // Longer labels get a chunk of their own, so that a chunk never wastes more than this at its end.
    static constexpr std::uint32_t kLongLabel = kChunkChars / 8;
    static constexpr std::uint32_t kMaxChunks = (std::uint32_t{1} << (32 - kOffsetBits)) - 1;
    // Each label starts with its length in two code units.
    static constexpr std::uint32_t kPrefix = 2;
    static constexpr std::size_t kInternLength = 24;
    static constexpr std::size_t kInternSlots = 1024;

    struct Chunk {
        std::unique_ptr<char16_t[]> text;
        std::uint32_t used = 0;
        std::uint32_t capacity = 0;
        std::uint32_t references = 0;
        std::uint32_t generation = 0;
    };
    struct Interned {
        Ref ref = kEmpty;
        std::uint32_t generation = 0;
    };

    static Ref MakeRef(std::uint32_t chunk, std::uint32_t offset) { return ((chunk + 1) << kOffsetBits) | offset; }
    static std::uint32_t ChunkOf(Ref ref) { return (ref >> kOffsetBits) - 1; }
    static std::uint32_t OffsetOf(Ref ref) { return ref & (kChunkChars - 1); }
    // A chunk index with at least `capacity` code units free, or false when none can be had.
    bool ChunkWithRoom(std::uint32_t capacity, bool dedicated, std::uint32_t& chunk);
    bool Shares(const Interned& interned, std::u16string_view text) const;

    std::vector<Chunk> m_chunks;
    std::vector<std::uint32_t> m_freeChunks;  // indices of chunks whose memory went back
    std::uint32_t m_current = kMaxChunks;     // the chunk new short labels go to; kMaxChunks: none
    std::unique_ptr<Interned[]> m_interned;   // a direct-mapped cache of recent short labels
};
