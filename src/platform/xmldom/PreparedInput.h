// The bytes of a document as the parser is to be given them: read from the stream (or from it
// again, another way; see TranscodingReader.h) into the parser's buffers, and changed or held
// back only where the parser would otherwise read them wrongly. Internal to the component.
//
// - A carriage return that ends a buffer waits for the next one: the parser counts a CR and an
//   LF split between two buffers as two line breaks after the document element.
// - In UTF-16, a high surrogate without its low one becomes U+FFFF (both bytes 0xFF): the parser
//   takes a high surrogate followed by any unit for a pair, but refuses U+FFFF wherever it stands,
//   so the error is reported at that character's own line and position. A high surrogate that
//   ends a buffer waits for the next one, with its partner, and so does half a unit.
// - The first four bytes tell whether the document is UTF-16, in which byte order, and whether
//   it starts with a byte order mark (which the parser counts as a column of the first line);
//   nothing is handed over before they have come, unless the input ends sooner.
// Only the end of the input lets held bytes go without more after them; nothing else is changed,
// dropped or added, so the buffers put together are the input with the marks above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Stream.h"
#include "platform/xmldom/TranscodingReader.h"

// The most that one Read of the stream is asked for.
inline constexpr unsigned kReadChunk = 256 * 1024;

class CPreparedInput {
public:
    // Reads `stream` from its current position on; the stream is borrowed and must outlive this.
    void Attach(ISequentialStream* stream);

    // How many bytes the last Fill held back: the next buffer needs room for them beside those
    // wanted.
    std::size_t Held() const { return m_heldCount; }

    // Puts the bytes held back into `buffer` (room for Held() + `wanted` bytes) and then reads the
    // stream until `wanted` (at least 1) more have come or it has ended. Returns S_OK with
    // `length`, the bytes to hand to the parser now (the ones held back for the next buffer left
    // out), and `last`, true when they end the input; or the failure status of the stream's Read,
    // with the buffer's content undefined.
    HRESULT Fill(char* buffer, std::size_t wanted, std::size_t& length, bool& last);

    // From now on hands out the input again from its start, read as TranscodingReader::Restart
    // says for `set` and `superset`: first `handed`, which must be the one buffer given so far
    // (see Offset), with the bytes held back after it, then the rest of the stream. Counts and
    // offsets start again; the encoding form stays as the first bytes told it. False when iconv
    // cannot convert from `set`. Throws std::bad_alloc when memory runs out.
    bool ReadAgain(std::string_view handed, const char* set, const char* superset);

    // Where the last buffer starts in the input: the bytes handed in the buffers before it. 0
    // while the first is parsed, so the input can still be read again.
    std::uint64_t Offset() const { return m_offset; }
    // The bytes handed in all buffers so far, the last one's included.
    std::uint64_t Handed() const { return m_handed; }
    // The bytes read from the stream (since ReadAgain, from the reading again), held ones included.
    std::uint64_t BytesRead() const { return m_bytesRead; }
    // Whether any Read gave a byte.
    bool SawBytes() const { return m_sawBytes; }

    // What the first bytes tell; false until they have come.
    bool Utf16() const { return m_utf16; }
    bool BigEndian() const { return m_bigEndian; }
    bool ByteOrderMark() const { return m_byteOrderMark; }

private:
    void NoteEncodingForm();
    // Marks each lone high surrogate of `data`, which starts at input offset `offset`; returns how
    // many bytes at its end must wait for more (0 when `last`).
    std::size_t MarkUnpairedSurrogates(char* data, std::size_t length, std::uint64_t offset, bool last) const;
    std::size_t BytesToHold(const char* data, std::size_t length) const;

    CTranscodingReader m_reader;
    char m_held[4] = {};
    std::size_t m_heldCount = 0;
    bool m_last = false;
    std::uint64_t m_offset = 0;
    std::uint64_t m_handed = 0;
    std::uint64_t m_bytesRead = 0;
    bool m_sawBytes = false;
    std::string m_head;  // the first bytes of the stream, up to four
    bool m_utf16 = false;
    bool m_bigEndian = false;
    bool m_byteOrderMark = false;
};
