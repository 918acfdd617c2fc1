/*
 * Packs labels into chunks and names each by its chunk's index plus one and its offset, so that no
 * reference comes out as 0. Store first tries the cache slot picked by the text's hash, then
 * writes length and text behind what the chunk already holds; Text reads them back in place.
 * References are counted per chunk, not per label. A chunk's generation rises when it empties, and
 * Shares then rejects slots that still point into it.
 */
#include "platform/treectrl/TreeLabelArena.h"

#include <algorithm>
#include <new>

namespace {

// FNV-1a over whole code units. The slot is taken from the low bits, so the last step folds higher
// bits into them.
std::size_t HashOf(std::u16string_view text)
{
    std::size_t hash = 14695981039346656037u;
    for (const char16_t unit : text) hash = (hash ^ unit) * 1099511628211u;
    return hash ^ (hash >> 29);
}

}  // namespace

// A label released by all its holders can still match: its text stays in place until the whole
// chunk empties, and counting the chunk up again makes the reference good once more.
bool CTreeLabelArena::Shares(const Interned& interned, std::u16string_view text) const
{
    if (interned.ref == kEmpty) return false;
    const Chunk& chunk = m_chunks[ChunkOf(interned.ref)];
    if (chunk.references == 0 || chunk.generation != interned.generation) return false;
    // Equal or not is all that is asked: one test a unit, where an ordering comparison makes two.
    const std::u16string_view shared = Text(interned.ref);
    if (shared.size() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (shared[i] != text[i]) return false;
    return true;
}

bool CTreeLabelArena::Store(std::u16string_view text, Ref& ref)
{
    if (text.empty()) {
        ref = kEmpty;
        return true;
    }
    if (text.size() > std::uint32_t{0xFFFFFFFFu} - kPrefix) return false;

    Interned* interned = nullptr;
    if (text.size() <= kInternLength) {
        // Without memory for the table, labels are still stored, just not shared.
        if (!m_interned) m_interned.reset(new (std::nothrow) Interned[kInternSlots]);
        if (m_interned) {
            interned = &m_interned[HashOf(text) % kInternSlots];
            if (Shares(*interned, text)) {
                ++m_chunks[ChunkOf(interned->ref)].references;
                ref = interned->ref;
                return true;
            }
        }
    }

    const auto need = static_cast<std::uint32_t>(text.size()) + kPrefix;
    std::uint32_t index = 0;
    if (!ChunkWithRoom(need, need > kLongLabel, index)) return false;
    // Taken only after ChunkWithRoom, which may grow m_chunks and move its elements.
    Chunk& chunk = m_chunks[index];
    char16_t* place = chunk.text.get() + chunk.used;
    const auto length = static_cast<std::uint32_t>(text.size());
    // Low half first: a length of 70000 (0x11170) is stored as 0x1170, then 1.
    place[0] = static_cast<char16_t>(length & 0xFFFFu);
    place[1] = static_cast<char16_t>(length >> 16);
    std::copy(text.begin(), text.end(), place + kPrefix);
    ref = MakeRef(index, chunk.used);
    chunk.used += need;
    ++chunk.references;
    // Overwrites whatever label held the slot; that label stays valid but is no longer found for
    // sharing.
    if (interned) *interned = {ref, chunk.generation};
    return true;
}

bool CTreeLabelArena::ChunkWithRoom(std::uint32_t capacity, bool dedicated, std::uint32_t& index)
{
    if (!dedicated && m_current != kMaxChunks) {
        const Chunk& current = m_chunks[m_current];
        if (current.capacity - current.used >= capacity) {
            index = m_current;
            return true;
        }
    }
    // A dedicated chunk starts at offset 0, so its label's reference fits whatever its length.
    const std::uint32_t size = dedicated ? capacity : kChunkChars;
    // Allocated before an index is taken, so a failure here loses no free index.
    std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[size]);
    if (!text) return false;
    if (!m_freeChunks.empty()) {
        index = m_freeChunks.back();
        m_freeChunks.pop_back();
    } else {
        if (m_chunks.size() >= kMaxChunks) return false;
        try {
            m_chunks.emplace_back();
        } catch (const std::bad_alloc&) {
            return false;
        }
        index = static_cast<std::uint32_t>(m_chunks.size() - 1);
    }
    // The generation is deliberately not reset with the other fields: slots left from the index's
    // earlier use must not match.
    Chunk& chunk = m_chunks[index];
    chunk.text = std::move(text);
    chunk.used = 0;
    chunk.capacity = size;
    chunk.references = 0;
    if (!dedicated) {
        // The chunk it replaces goes back now if nothing is left in it.
        if (m_current != kMaxChunks && m_chunks[m_current].references == 0) {
            Chunk& previous = m_chunks[m_current];
            previous.text.reset();
            previous.capacity = previous.used = 0;
            ++previous.generation;
            try {
                m_freeChunks.push_back(m_current);
            } catch (const std::bad_alloc&) {
                // The index stays unused; the memory went back all the same.
            }
        }
        m_current = index;
    }
    return true;
}

void CTreeLabelArena::Release(Ref ref)
{
    if (ref == kEmpty) return;
    const std::uint32_t index = ChunkOf(ref);
    Chunk& chunk = m_chunks[index];
    if (--chunk.references > 0) return;
    ++chunk.generation;
    if (index == m_current) {
        // The chunk being filled is kept, and filled again from its start.
        chunk.used = 0;
        return;
    }
    chunk.text.reset();
    chunk.capacity = chunk.used = 0;
    try {
        m_freeChunks.push_back(index);
    } catch (const std::bad_alloc&) {
        // The index stays unused; the memory went back all the same.
    }
}

// The view points into the chunk itself. Growing m_chunks moves the owning pointers but not the
// text, so views survive later calls to Store.
std::u16string_view CTreeLabelArena::Text(Ref ref) const
{
    if (ref == kEmpty) return {};
    const char16_t* place = m_chunks[ChunkOf(ref)].text.get() + OffsetOf(ref);
    const std::uint32_t length = std::uint32_t{place[0]} | (std::uint32_t{place[1]} << 16);
    return {place + kPrefix, length};
}
