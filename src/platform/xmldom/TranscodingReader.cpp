/*
 * Serves bytes in one of two ways, chosen by whether a converter is open: a replay followed by the
 * source unchanged, or UTF-8 made by iconv. In the second way Read drains an output buffer and
 * calls Refill when it is empty; Refill alternates between FillInput, which tops up the raw bytes,
 * and Convert, which turns them into output. Start and end positions in both buffers carry
 * unfinished work from one call to the next. Finish closes the output, after which Read drains
 * what is left and reports the end.
 */
#include "platform/xmldom/TranscodingReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kInputSize = 256 * 1024;
constexpr std::size_t kOutputSize = 256 * 1024;
// Room past kOutputSize for what ends the output: the characters a converter holds back and
// the three bytes of U+FFFF.
constexpr std::size_t kOutputMargin = 64;
// No set's sequence or escape is longer; a longer one still cut by the end of the input is
// taken for bytes that are not of the set.
constexpr std::size_t kLongestSequence = 16;
constexpr std::size_t kLongestSupersetSequence = 4;
constexpr std::string_view kNotACharacter = "\xEF\xBF\xBF";  // U+FFFF
constexpr std::string_view kCutCharacter = kNotACharacter.substr(0, 2);

bool Failed(std::size_t result) { return result == static_cast<std::size_t>(-1); }

}  // namespace

CTranscodingReader::~CTranscodingReader()
{
    if (m_set != kNoConverter) iconv_close(m_set);
    if (m_superset != kNoConverter) iconv_close(m_superset);
}

void CTranscodingReader::Attach(ISequentialStream* source) { m_source = source; }

bool CTranscodingReader::Restart(std::string replay, bool sourceEnded, const char* set, const char* superset)
{
    m_sourceEnded = sourceEnded;
    if (!set) {
        m_replay = std::move(replay);
        m_replayAt = 0;
        return true;
    }
    m_set = iconv_open("UTF-8", set);
    if (m_set == kNoConverter) return false;
    if (superset) {
        m_superset = iconv_open("UTF-8", superset);
        if (m_superset == kNoConverter) return false;
    }
    // The buffer grows to take the whole replay, however long, so that conversion starts from the
    // input's first byte.
    m_input.resize(std::max(kInputSize, replay.size()));
    std::memcpy(m_input.data(), replay.data(), replay.size());
    m_inputStart = 0;
    m_inputEnd = replay.size();
    m_output.resize(kOutputSize + kOutputMargin);
    // The replayed bytes are converted before the source is asked for more; only an empty replay
    // needs a read first.
    m_needsInput = replay.empty();
    return true;
}

HRESULT CTranscodingReader::Read(void* buffer, ULONG size, ULONG* read)
{
    *read = 0;
    if (m_set == kNoConverter) {
        // The source is not touched until the replay is used up, which keeps the bytes in order. A
        // read that ends with the replay is short but still S_OK, so a caller has to ask again
        // rather than take it for the end.
        if (m_replayAt < m_replay.size()) {
            const std::size_t count = std::min<std::size_t>(size, m_replay.size() - m_replayAt);
            std::memcpy(buffer, m_replay.data() + m_replayAt, count);
            m_replayAt += count;
            *read = static_cast<ULONG>(count);
            return S_OK;
        }
        if (m_sourceEnded) return S_FALSE;
        return m_source->Read(buffer, size, read);
    }
    if (m_outputStart == m_outputEnd) {
        const HRESULT result = Refill();
        if (FAILED(result)) return result;
        // Refill stops with nothing made only when the output has been finished, so an empty
        // buffer here means the end.
        if (m_outputStart == m_outputEnd) return S_FALSE;
    }
    const std::size_t count = std::min<std::size_t>(size, m_outputEnd - m_outputStart);
    std::memcpy(buffer, m_output.data() + m_outputStart, count);
    m_outputStart += count;
    *read = static_cast<ULONG>(count);
    return S_OK;
}

// Converts until the output is full, or until the input is used up with some output made.
HRESULT CTranscodingReader::Refill()
{
    m_outputStart = m_outputEnd = 0;
    while (!m_finished) {
        if (m_needsInput) {
            // Output already made goes out before the source is read again, so a failing read
            // cannot cost the caller converted bytes. m_needsInput stays true, and the next Refill
            // starts with the read.
            if (m_outputEnd > 0) break;
            const HRESULT result = FillInput();
            if (FAILED(result)) return result;
        }
        const Step step = Convert();
        m_needsInput = step == Step::NeedsInput;
        if (step == Step::OutputFull) break;
    }
    return S_OK;
}

// Keeps what is not converted yet at the front and reads until the input is full or the source
// ends.
HRESULT CTranscodingReader::FillInput()
{
    // What is left is an incomplete sequence of a few bytes, so moving it to the front makes room
    // and the read below asks for at least one byte. The ranges may overlap, hence memmove.
    const std::size_t rest = m_inputEnd - m_inputStart;
    std::memmove(m_input.data(), m_input.data() + m_inputStart, rest);
    m_inputStart = 0;
    m_inputEnd = rest;
    while (m_inputEnd < m_input.size() && !m_sourceEnded) {
        const ULONG asked = static_cast<ULONG>(m_input.size() - m_inputEnd);
        ULONG read = 0;
        const HRESULT result = m_source->Read(m_input.data() + m_inputEnd, asked, &read);
        if (FAILED(result)) return result;
        if (read > asked) read = asked;
        m_inputEnd += read;
        if (result == S_FALSE || read == 0) m_sourceEnded = true;
    }
    return S_OK;
}

CTranscodingReader::Step CTranscodingReader::Convert()
{
    char* in = m_input.data() + m_inputStart;
    std::size_t inLeft = m_inputEnd - m_inputStart;
    char* out = m_output.data() + m_outputEnd;
    // Output is held to kOutputSize, although the buffer is larger, to keep the margin free for
    // Finish.
    std::size_t outLeft = kOutputSize - m_outputEnd;
    const std::size_t result = inLeft > 0 ? iconv(m_set, &in, &inLeft, &out, &outLeft) : 0;
    // errno is saved before other calls can change it. It means something only when iconv failed;
    // with no input left, result is 0 and it is not looked at.
    const int error = errno;
    m_inputStart = static_cast<std::size_t>(in - m_input.data());
    m_outputEnd = static_cast<std::size_t>(out - m_output.data());
    // Either all the input was converted, or its last sequence is cut (EINVAL) and the source can
    // still complete it. Sixteen or more unread bytes are no longer taken for a cut sequence and
    // fall through to the invalid ending.
    if (!Failed(result) || (error == EINVAL && !m_sourceEnded && inLeft < kLongestSequence)) {
        if (!m_sourceEnded) return Step::NeedsInput;
        Finish({});
        return Step::Finished;
    }
    // The rest of the input waits for the next Refill. If not even an empty buffer has room,
    // trying again would never get further, so that case ends the output below.
    if (error == E2BIG && m_outputEnd > 0) return Step::OutputFull;
    if (error == EINVAL && m_sourceEnded) {
        Finish(kCutCharacter);
        return Step::Finished;
    }
    // iconv stops in front of the sequence it refuses, and m_inputStart now points there, which is
    // where the superset starts reading.
    if (error == EILSEQ) {
        switch (ConvertInSuperset()) {
        case SupersetStep::Converted: return Step::Continue;
        case SupersetStep::OutputFull: return Step::OutputFull;
        case SupersetStep::NeedsInput: return Step::NeedsInput;
        case SupersetStep::Invalid: break;
        }
    }
    Finish(kNotACharacter);
    return Step::Finished;
}

// The sequence at the start of the input is not one of the set: the shortest that the superset
// reads there stands for it.
CTranscodingReader::SupersetStep CTranscodingReader::ConvertInSuperset()
{
    if (m_superset == kNoConverter) return SupersetStep::Invalid;
    const std::size_t available = m_inputEnd - m_inputStart;
    for (std::size_t length = 1; length <= kLongestSupersetSequence && length <= available; ++length) {
        // Returns the converter to its initial state, so that nothing from a failed shorter
        // attempt affects this one.
        iconv(m_superset, nullptr, nullptr, nullptr, nullptr);
        char* in = m_input.data() + m_inputStart;
        std::size_t inLeft = length;
        char* out = m_output.data() + m_outputEnd;
        std::size_t outLeft = kOutputSize - m_outputEnd;
        // The second call forces out a character the converter may be holding back, so that
        // success means the output is complete. For a two-byte character, length 1 fails with
        // EINVAL and length 2 converts.
        if (!Failed(iconv(m_superset, &in, &inLeft, &out, &outLeft)) &&
            !Failed(iconv(m_superset, nullptr, nullptr, &out, &outLeft))) {
            m_inputStart += length;
            m_outputEnd = static_cast<std::size_t>(out - m_output.data());
            return SupersetStep::Converted;
        }
        // Positions move only on success, so once the output has been drained the same sequence is
        // tried again from its first byte.
        if (errno == E2BIG) return SupersetStep::OutputFull;
        if (errno != EINVAL) return SupersetStep::Invalid;
    }
    // Each length tried was incomplete. More bytes may settle it if fewer than four were there;
    // once the source has ended, the sequence counts as invalid, not as cut.
    if (available < kLongestSupersetSequence && !m_sourceEnded) return SupersetStep::NeedsInput;
    return SupersetStep::Invalid;
}

// The output ends: first whatever the converter still holds back, then `tail`.
void CTranscodingReader::Finish(std::string_view tail)
{
    char* out = m_output.data() + m_outputEnd;
    // Room for the tail is set aside before the flush, so the converter's last characters cannot
    // take it. With output at most kOutputSize long and a three-byte tail, at least 64 - 3 = 61
    // bytes remain for them.
    std::size_t outLeft = m_output.size() - m_outputEnd - tail.size();
    iconv(m_set, nullptr, nullptr, &out, &outLeft);
    m_outputEnd = static_cast<std::size_t>(out - m_output.data());
    std::copy(tail.begin(), tail.end(), m_output.begin() + static_cast<std::ptrdiff_t>(m_outputEnd));
    m_outputEnd += tail.size();
    // Refill makes nothing more after this, so input behind an invalid sequence is never
    // converted.
    m_finished = true;
}
