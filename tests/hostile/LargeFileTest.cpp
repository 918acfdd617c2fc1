// Past 4 GiB nothing wraps: the stream reads a sparse file of more than 4 GiB to its last byte,
// and the component parses more than 4 GiB from a stand-in stream (which makes the bytes as they
// are asked for, without a disk) into the right tree, reporting an error beyond the largest
// position a LONG can hold as that largest position.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "support/StandInStream.h"
#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "stream/FileStream.h"

namespace {

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
constexpr std::size_t kBlock = 65536;

// "<r>", then `blocks` blocks of kBlock bytes ("<e/>" and spaces), then `tail`.
class CGeneratedStream final : public CStandInStream {
public:
    CGeneratedStream(std::uint64_t blocks, std::string tail) : m_tail(std::move(tail)), m_size(3 + blocks * kBlock + m_tail.size())
    {
    }
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        auto* out = static_cast<char*>(buffer);
        ULONG count = 0;
        while (count < size && m_position < m_size) {
            const char byte = ByteAt(m_position);
            out[count++] = byte;
            ++m_position;
            // Runs of spaces in bulk.
            if (byte == ' ') {
                const std::uint64_t blockEnd = std::min<std::uint64_t>(m_size - m_tail.size(), (m_position - 3 + kBlock - 1) / kBlock * kBlock + 3);
                const std::uint64_t run = std::min<std::uint64_t>(blockEnd > m_position ? blockEnd - m_position : 0, size - count);
                std::memset(out + count, ' ', run);
                count += static_cast<ULONG>(run);
                m_position += run;
            }
        }
        if (read) *read = count;
        return count == 0 ? S_FALSE : S_OK;
    }

    std::uint64_t Position() const { return m_position; }

private:
    ~CGeneratedStream() override = default;
    char ByteAt(std::uint64_t at) const
    {
        if (at < 3) return "<r>"[at];
        if (at >= m_size - m_tail.size()) return m_tail[at - (m_size - m_tail.size())];
        const std::uint64_t inBlock = (at - 3) % kBlock;
        return inBlock < 4 ? "<e/>"[inBlock] : ' ';
    }

    std::string m_tail;
    std::uint64_t m_size;
    std::uint64_t m_position = 0;
};

constexpr std::uint64_t kBlocks = kFourGiB / kBlock + 16;  // 4 GiB and a megabyte

}  // namespace

TEST(LargeFiles, TheComponentParsesMoreThanFourGiBIntoTheRightTree)
{
    auto* stream = new CGeneratedStream(kBlocks, "<last/></r>");
    const LoadResult result = LoadFrom(stream);
    EXPECT_EQ(stream->Position(), 3 + kBlocks * kBlock + 11) << "read to the end";
    stream->Release();
    ASSERT_TRUE(result.succeeded) << result.reason;
    std::uint64_t elements = 0;
    std::string lastName;
    for (ComPtr<IXMLDOMNode> child = FirstChild(DocumentElement(result.document.Get()).Get()); child;
         child = NextSibling(child.Get())) {
        ++elements;
        if (!NextSibling(child.Get())) lastName = NameOf(child.Get());
    }
    EXPECT_EQ(elements, kBlocks + 1) << "white space between the elements is dropped";
    EXPECT_EQ(lastName, "last");
}

TEST(LargeFiles, AnErrorPastTheLargestPositionIsReportedThereNotWrapped)
{
    auto* stream = new CGeneratedStream(kBlocks, "</wrong>");
    const LoadResult result = LoadFrom(stream);
    stream->Release();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kTagMismatch);
    EXPECT_EQ(result.line, 1);
    EXPECT_EQ(result.position, 0x7FFFFFFF);
}

TEST(LargeFiles, TheStreamReadsASparseFileOfMoreThanFourGiBToItsLastByte)
{
    TempDir folder;
    const auto file = folder.Path() / "sparse.xml";
    const std::uint64_t size = kFourGiB + kBlock;
    if (!MakeSparseFile(file, "<head>", size, "</tail>")) GTEST_SKIP() << "the file system cannot hold a sparse file";
    auto* stream = new CFileStream;
    ASSERT_TRUE(stream->Open(WidePath(file).c_str()));
    std::vector<char> buffer(256 * 1024);
    std::uint64_t total = 0;
    std::string first;
    std::string last;
    for (;;) {
        ULONG read = 0;
        const HRESULT result = stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read);
        ASSERT_TRUE(SUCCEEDED(result)) << "at " << total;
        if (result == S_FALSE) break;
        if (first.empty()) first.assign(buffer.data(), 6);
        total += read;
        last.append(buffer.data(), read);
        if (last.size() > 64) last.erase(0, last.size() - 64);
    }
    stream->Release();
    std::filesystem::remove(file);
    EXPECT_EQ(total, size);
    EXPECT_EQ(first, "<head>");
    EXPECT_EQ(last.substr(last.size() - 7), "</tail>");
}
