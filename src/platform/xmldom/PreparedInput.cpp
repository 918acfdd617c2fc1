/*
 * Fills the parser's buffers from a transcoding reader and decides how much of each may be handed
 * over. Fill puts the bytes held back last time in front, reads more, learns the encoding form
 * from the first four bytes, marks lone high surrogates and then holds back a tail that needs what
 * follows it. The offsets count bytes handed out, so a held byte belongs to the next buffer.
 * ReadAgain starts all of this over on the same input.
 */
#include "platform/xmldom/PreparedInput.h"

#include <algorithm>
#include <cstring>

void CPreparedInput::Attach(ISequentialStream* stream) { m_reader.Attach(stream); }

HRESULT CPreparedInput::Fill(char* buffer, std::size_t wanted, std::size_t& length, bool& last)
{
    // The held bytes were taken off m_handed when they were kept, so it already points at the
    // first of them.
    m_offset = m_handed;
    std::memcpy(buffer, m_held, m_heldCount);
    std::size_t filled = 0;
    last = false;
    while (filled < wanted && !last) {
        const ULONG asked = static_cast<ULONG>(std::min<std::size_t>(kReadChunk, wanted - filled));
        char* into = buffer + m_heldCount + filled;
        ULONG read = 0;
        const HRESULT result = m_reader.Read(into, asked, &read);
        if (FAILED(result)) return result;
        if (read > asked) read = asked;
        last = result == S_FALSE || read == 0;
        if (read > 0) m_sawBytes = true;
        m_bytesRead += read;
        // Small reads may bring the first four bytes in pieces, so the form is worked out again
        // after each piece until they are complete.
        if (m_head.size() < 4) {
            m_head.append(into, std::min<std::size_t>(read, 4 - m_head.size()));
            NoteEncodingForm();
        }
        filled += read;
    }
    m_last = last;
    length = m_heldCount + filled;
    const std::size_t awaitingPartner = m_utf16 ? MarkUnpairedSurrogates(buffer, length, m_offset, last) : 0;
    m_heldCount = 0;
    // Unless the input has ended, length can come out as 0 here, when all that was read has to
    // wait. The tail is at most three bytes, which m_held has room for.
    if (!last) {
        m_heldCount = awaitingPartner > 0 ? awaitingPartner : BytesToHold(buffer, length);
        length -= m_heldCount;
        std::memcpy(m_held, buffer + length, m_heldCount);
    }
    m_handed += length;
    return S_OK;
}

// What must wait at the end of a buffer that the input goes on after, when no high surrogate
// does: all of it while the first bytes have not told the form yet; else a carriage return, in
// UTF-16 with half a unit after it, if any. The buffer ends where the reads have come to.
std::size_t CPreparedInput::BytesToHold(const char* data, std::size_t length) const
{
    if (m_head.size() < 4) return length;
    const auto* end = reinterpret_cast<const unsigned char*>(data + length);
    if (!m_utf16) return length >= 1 && end[-1] == '\r' ? 1 : 0;
    // An odd count of bytes read means half a unit at the end. With little-endian bytes ending 0D
    // 00 41, held starts at 1, unit points at 0D 00, and all three bytes wait.
    std::size_t held = m_bytesRead % 2;
    const unsigned char* unit = end - held - 2;
    if (length >= held + 2 && (m_bigEndian ? unit[0] == 0 && unit[1] == '\r' : unit[0] == '\r' && unit[1] == 0))
        held += 2;
    return held;
}

bool CPreparedInput::ReadAgain(std::string_view handed, const char* set, const char* superset)
{
    std::string replay(handed);
    replay.append(m_held, m_heldCount);
    // m_last tells the reader whether the stream has already ended, so that it is not read again
    // past its end. The counts are reset only once the conversion is accepted.
    if (!m_reader.Restart(std::move(replay), m_last, set, superset)) return false;
    m_heldCount = 0;
    m_last = false;
    m_offset = m_handed = m_bytesRead = 0;
    return true;
}

void CPreparedInput::NoteEncodingForm()
{
    // A byte that has not come reads as 0x100, which equals no real byte, so a short head is not
    // mistaken for one with zeros.
    const auto byte = [&](std::size_t i) { return i < m_head.size() ? static_cast<unsigned char>(m_head[i]) : 0x100u; };
    m_utf16 = m_bigEndian = m_byteOrderMark = false;
    if (byte(0) == 0xFE && byte(1) == 0xFF) m_utf16 = m_bigEndian = m_byteOrderMark = true;
    else if (byte(0) == 0xFF && byte(1) == 0xFE) m_utf16 = m_byteOrderMark = true;
    else if (byte(0) == 0 && byte(1) == '<') m_utf16 = m_bigEndian = true;
    else if (byte(0) == '<' && byte(1) == 0) m_utf16 = true;
    else if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) m_byteOrderMark = true;
}

// `offset` tells where the units of `data` start: a buffer may begin in the middle of one.
std::size_t CPreparedInput::MarkUnpairedSurrogates(char* data, std::size_t length, std::uint64_t offset,
                                                   bool last) const
{
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    const auto unit = [&](std::size_t at) {
        return m_bigEndian ? static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1])
                           : static_cast<unsigned>(bytes[at + 1] << 8 | bytes[at]);
    };
    for (std::size_t at = offset % 2; at + 2 <= length; at += 2) {
        const unsigned value = unit(at);
        if (value < 0xD800 || value > 0xDBFF) continue;
        // The partner is not in the buffer yet: the surrogate waits, with half a unit after it if
        // there is one, so 2 or 3 bytes.
        if (at + 4 > length) return last ? 0 : length - at;
        const unsigned next = unit(at + 2);
        if (next >= 0xDC00 && next <= 0xDFFF) {
            at += 2;
            continue;
        }
        // Only this unit is replaced; the loop looks at the next one by itself, since it may be a
        // high surrogate too. D83D 0041 becomes FFFF 0041.
        bytes[at] = bytes[at + 1] = 0xFF;
    }
    return 0;
}
