/*
 * Computes bytes from the read position instead of storing the stream: the constructor fixes where
 * each part ends, and a read copies from the part that covers the position, moving on until the
 * request or the stream is used up.
 */
#include "RepeatedStream.h"

#include <algorithm>
#include <cstring>
#include <string_view>

CRepeatedStream::CRepeatedStream(std::string head, std::string unit, std::uint64_t repeats, std::string tail)
    : m_head(std::move(head)), m_unit(std::move(unit)), m_tail(std::move(tail)),
      m_bodyEnd(m_head.size() + m_unit.size() * repeats), m_size(m_bodyEnd + m_tail.size())
{
}

HRESULT CRepeatedStream::Read(void* buffer, ULONG size, ULONG* read)
{
    auto* out = static_cast<char*>(buffer);
    ULONG count = 0;
    while (count < size && m_position < m_size) {
        std::string_view piece;
        std::uint64_t offset = 0;
        if (m_position < m_head.size()) {
            piece = m_head;
            offset = m_position;
        } else if (m_position < m_bodyEnd) {
            piece = m_unit;
            // With a 3-byte head and a 4-byte unit, position 12 gives (12 - 3) % 4 = 1. An empty
            // unit never gets here, as m_bodyEnd then equals the head's size.
            offset = (m_position - m_head.size()) % m_unit.size();
        } else {
            piece = m_tail;
            offset = m_position - m_bodyEnd;
        }
        const std::uint64_t run = std::min<std::uint64_t>(piece.size() - offset, size - count);
        std::memcpy(out + count, piece.data() + offset, run);
        count += static_cast<ULONG>(run);
        m_position += run;
    }
    if (read) *read = count;
    return count == 0 ? S_FALSE : S_OK;
}
