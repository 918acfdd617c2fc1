// What the parser is handed: the stream's bytes whole and in order, in buffers that never part a
// CR LF, nor a UTF-16 surrogate pair, nor a unit, and with each lone high surrogate marked,
// however the stream's reads and the buffers cut the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DomTestSupport.h"
#include "MemoryStream.h"
#include "platform/xmldom/PreparedInput.h"

namespace {

constexpr ULONG kChunks[] = {1, 2, 3, 7, 65536};
// Buffers as small as a byte put a boundary at every place of the short inputs below.
constexpr std::size_t kBufferSizes[] = {1, 2, 3, 4, 5, 7, 64, 65536};

std::string Utf16(std::u16string_view units, bool bigEndian)
{
    std::string bytes;
    for (char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Utf16Le(std::u16string_view units) { return Utf16(units, false); }
std::string Utf16Be(std::u16string_view units) { return Utf16(units, true); }

enum class Form { Bytes, Utf16Le, Utf16Be };

struct InputCase {
    const char* name;
    std::string input;
    std::string handed;  // all buffers put together
    Form form;
    bool byteOrderMark;
};

std::ostream& operator<<(std::ostream& out, const InputCase& input) { return out << input.name; }

const InputCase kInputCases[] = {
    {"Utf8Returns", "<a>\r\n\r\r\n</a>\r", "<a>\r\n\r\r\n</a>\r", Form::Bytes, false},
    {"Utf16Returns", Utf16Le(u"<a>\r\r\n\r\n\r</a>\r"), Utf16Le(u"<a>\r\r\n\r\n\r</a>\r"), Form::Utf16Le, false},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF<a>\r\n</a>", "\xEF\xBB\xBF<a>\r\n</a>", Form::Bytes, true},
    {"Utf16LeReturnsAndPairs", Utf16Le(u"\xFEFF<a>\r\n\xD83D\xDE00\r</a>"), Utf16Le(u"\xFEFF<a>\r\n\xD83D\xDE00\r</a>"),
     Form::Utf16Le, true},
    {"Utf16BeReturnsAndPairs", Utf16Be(u"\xFEFF<a>\r\n\xD83D\xDE00\r</a>"), Utf16Be(u"\xFEFF<a>\r\n\xD83D\xDE00\r</a>"),
     Form::Utf16Be, true},
    {"Utf16LeWithoutMark", Utf16Le(u"<a>\r\n</a>"), Utf16Le(u"<a>\r\n</a>"), Form::Utf16Le, false},
    {"Utf16BeWithoutMark", Utf16Be(u"<a>\r\n</a>"), Utf16Be(u"<a>\r\n</a>"), Form::Utf16Be, false},
    // The parser would take the high surrogate and the unit after it for a pair.
    {"Utf16LeLoneHighSurrogate", Utf16Le(u"<a>\xD800x</a>"), Utf16Le(u"<a>\xFFFFx</a>"), Form::Utf16Le, false},
    {"Utf16BeLoneHighSurrogate", Utf16Be(u"<a>\xD800x</a>"), Utf16Be(u"<a>\xFFFFx</a>"), Form::Utf16Be, false},
    {"Utf16HighSurrogateBeforeAPair", Utf16Le(u"<a>\xD800\xD83D\xDE00</a>"), Utf16Le(u"<a>\xFFFF\xD83D\xDE00</a>"),
     Form::Utf16Le, false},
    // The parser refuses these as they stand, so they are left to it.
    {"Utf16LoneLowSurrogate", Utf16Le(u"<a>\xDC00</a>"), Utf16Le(u"<a>\xDC00</a>"), Form::Utf16Le, false},
    {"Utf16HighSurrogateEndsTheInput", Utf16Le(u"<a>\xD800"), Utf16Le(u"<a>\xD800"), Form::Utf16Le, false},
    {"Utf16HalfAUnitEndsTheInput", Utf16Le(u"<a>\r") + "\n", Utf16Le(u"<a>\r") + "\n", Form::Utf16Le, false},
    {"ShorterThanTheFormNeeds", "<a", "<a", Form::Bytes, false},
    {"Empty", "", "", Form::Bytes, false},
};

struct Drained {
    std::vector<std::string> buffers;
    HRESULT status = S_OK;
};

// Fills buffers of `wanted` bytes from `input` handed out `chunk` bytes per Read until the last.
Drained Drain(CPreparedInput& prepared, std::size_t wanted)
{
    Drained drained;
    for (bool last = false; !last;) {
        std::string buffer(prepared.Held() + wanted, '\0');
        std::size_t length = 0;
        drained.status = prepared.Fill(buffer.data(), wanted, length, last);
        if (FAILED(drained.status)) break;
        buffer.resize(length);
        drained.buffers.push_back(std::move(buffer));
    }
    return drained;
}

std::string Joined(const std::vector<std::string>& buffers)
{
    std::string all;
    for (const std::string& buffer : buffers) all += buffer;
    return all;
}

// What is wrong with a boundary that ends a buffer at `offset` of the handed bytes, which go on
// after it; empty when nothing is.
std::string BoundaryFault(const std::string& handed, std::size_t offset, Form form)
{
    if (offset == 0 || offset >= handed.size()) return {};
    if (form == Form::Bytes) return handed[offset - 1] == '\r' && handed[offset] == '\n' ? "a CR LF is parted" : "";
    if (offset % 2 == 1) return "a buffer ends inside a unit";
    const auto unitAt = [&](std::size_t at) -> unsigned {
        if (at + 2 > handed.size()) return 0;
        const auto first = static_cast<unsigned char>(handed[at]);
        const auto second = static_cast<unsigned char>(handed[at + 1]);
        return form == Form::Utf16Be ? first << 8 | second : second << 8 | first;
    };
    const unsigned before = unitAt(offset - 2);
    if (before == '\r' && unitAt(offset) == '\n') return "a CR LF is parted";
    if (before >= 0xD800 && before <= 0xDBFF) return "a high surrogate ends a buffer";
    return {};
}

class PreparedInput : public testing::TestWithParam<InputCase> {};

TEST_P(PreparedInput, HandsEveryByteOverWithoutPartingWhatBelongsTogether)
{
    const InputCase& input = GetParam();
    for (ULONG chunk : kChunks) {
        for (std::size_t wanted : kBufferSizes) {
            SCOPED_TRACE("chunk " + std::to_string(chunk) + ", buffers of " + std::to_string(wanted));
            auto stream = AdoptRef(CMemoryStream::Create(input.input, chunk));
            CPreparedInput prepared;
            prepared.Attach(stream.Get());
            const Drained drained = Drain(prepared, wanted);
            ASSERT_EQ(drained.status, S_OK);
            const std::string handed = Joined(drained.buffers);
            EXPECT_EQ(handed, input.handed);
            std::size_t offset = 0;
            for (std::size_t i = 0; i + 1 < drained.buffers.size(); ++i) {
                offset += drained.buffers[i].size();
                EXPECT_EQ(BoundaryFault(handed, offset, input.form), "") << "after byte " << offset;
            }
            EXPECT_EQ(prepared.Handed(), input.handed.size());
            EXPECT_EQ(prepared.Offset(), input.handed.size() - drained.buffers.back().size());
            EXPECT_EQ(prepared.BytesRead(), input.input.size());
            EXPECT_EQ(prepared.Held(), 0u);
            EXPECT_EQ(prepared.SawBytes(), !input.input.empty());
            EXPECT_EQ(prepared.Utf16(), input.form != Form::Bytes);
            EXPECT_EQ(prepared.BigEndian(), input.form == Form::Utf16Be);
            EXPECT_EQ(prepared.ByteOrderMark(), input.byteOrderMark);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PreparedInput, testing::ValuesIn(kInputCases),
                         [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(PreparedInput_Stream, AFailedReadIsPassedOn)
{
    const HRESULT failure = static_cast<HRESULT>(0x80070005u);
    auto stream = AdoptRef(CMemoryStream::Create("<a>text</a>", 3, 2, failure));
    CPreparedInput prepared;
    prepared.Attach(stream.Get());
    EXPECT_EQ(Drain(prepared, 64).status, failure);
}

TEST(PreparedInput_Stream, NoReadIsAskedForMoreThanAChunk)
{
    auto stream = AdoptRef(CMemoryStream::Create(std::string(3 * kReadChunk + 5, 'x')));
    CPreparedInput prepared;
    prepared.Attach(stream.Get());
    const Drained drained = Drain(prepared, 4 * kReadChunk);
    EXPECT_EQ(drained.status, S_OK);
    EXPECT_EQ(Joined(drained.buffers).size(), 3 * kReadChunk + 5);
    EXPECT_EQ(stream->LargestRequest(), kReadChunk);
}

// Reading again starts from the first byte: the buffer handed, then the carriage return held
// back after it, then the rest of the stream, here turned from Latin-1 into UTF-8.
TEST(PreparedInput_ReadAgain, HandsTheInputFromItsStartWithTheHeldBytes)
{
    for (ULONG chunk : kChunks) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        auto stream = AdoptRef(CMemoryStream::Create("<a>\xE9\r\n</a>", chunk));
        CPreparedInput prepared;
        prepared.Attach(stream.Get());
        std::string first(5, '\0');
        std::size_t length = 0;
        bool last = false;
        ASSERT_EQ(prepared.Fill(first.data(), 5, length, last), S_OK);
        ASSERT_EQ(std::string(first, 0, length), "<a>\xE9");
        ASSERT_EQ(prepared.Held(), 1u);
        ASSERT_TRUE(prepared.ReadAgain(std::string_view(first.data(), length), "ISO-8859-1", nullptr));
        EXPECT_EQ(prepared.Held(), 0u);
        EXPECT_EQ(prepared.Handed(), 0u);
        EXPECT_EQ(prepared.BytesRead(), 0u);
        const Drained drained = Drain(prepared, 3);
        EXPECT_EQ(Joined(drained.buffers), "<a>\xC3\xA9\r\n</a>");
        EXPECT_EQ(prepared.Handed(), 11u);
    }
}

}  // namespace
