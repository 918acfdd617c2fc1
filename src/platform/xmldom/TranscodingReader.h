// The bytes the parser is given: a stream's own, or, once the XML declaration has named a set
// that has to be read another way, the stream's bytes once more from its start (those read
// already first), as they are or turned from that set into UTF-8 by iconv.
//
// Turning bytes into UTF-8 keeps the set's shift state and any character the converter holds
// back from one Read to the next, and carries a sequence cut by the end of a read over to the
// next; its memory stays the same whatever the size of the stream. Where a sequence is not one
// of the set, the output ends in U+FFFF, which the parser refuses wherever it stands, so the
// error is reported at that character's line and position; where the stream ends inside a
// sequence, it ends in the first two bytes of a three-byte character, which the parser reports
// as a character cut by the end of the document.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Stream.h"

class CTranscodingReader {
public:
    CTranscodingReader() = default;
    ~CTranscodingReader();
    CTranscodingReader(const CTranscodingReader&) = delete;
    CTranscodingReader& operator=(const CTranscodingReader&) = delete;

    // Hands out `source`'s bytes as they are. The stream is borrowed; it must outlive the reader.
    void Attach(ISequentialStream* source);

    // From now on hands out `replay`, the bytes read from the source so far, and then the rest of
    // the source (which has reported its end already when `sourceEnded`): as they are when `set`
    // is null, or else turned from `set` into UTF-8, each sequence that `set` leaves undefined
    // read in `superset` when that is not null (only for sets without shift states). Returns
    // false when iconv cannot convert from a set. Throws std::bad_alloc when memory runs out.
    bool Restart(std::string replay, bool sourceEnded, const char* set, const char* superset);

    // As ISequentialStream::Read: S_OK with at least one byte, S_FALSE with none at the end, or
    // the source's failure status when its Read fails.
    HRESULT Read(void* buffer, ULONG size, ULONG* read);

private:
    enum class Step { Continue, OutputFull, NeedsInput, Finished };
    enum class SupersetStep { Converted, OutputFull, NeedsInput, Invalid };

    HRESULT Refill();
    HRESULT FillInput();
    Step Convert();
    SupersetStep ConvertInSuperset();
    void Finish(std::string_view tail);

    ISequentialStream* m_source = nullptr;
    bool m_sourceEnded = false;

    // As they are: what Restart was given, then the source.
    std::string m_replay;
    std::size_t m_replayAt = 0;

    // Turned into UTF-8: the bytes not converted yet, and the UTF-8 not handed out yet.
    iconv_t m_set = reinterpret_cast<iconv_t>(-1);
    iconv_t m_superset = reinterpret_cast<iconv_t>(-1);
    std::vector<char> m_input;
    std::size_t m_inputStart = 0;
    std::size_t m_inputEnd = 0;
    std::vector<char> m_output;
    std::size_t m_outputStart = 0;
    std::size_t m_outputEnd = 0;
    bool m_needsInput = false;
    bool m_finished = false;
};
