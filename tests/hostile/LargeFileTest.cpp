// Past 4 GiB nothing wraps: the stream reads a sparse file of more than 4 GiB to its last byte,
// and the component parses more than 4 GiB from a stand-in stream (which makes the bytes as they
// are asked for, without a disk) into the right tree, reporting an error beyond the largest
// position a LONG can hold as that largest position.
#include <gtest/gtest.h>

#include <vector>

#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "RepeatedStream.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "stream/FileStream.h"

namespace {

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
constexpr std::size_t kBlock = 65536;

// "<r>", then `blocks` blocks of kBlock bytes ("<e/>" and spaces), then `tail`.
CRepeatedStream* Generated(std::uint64_t blocks, std::string tail)
{
    return new CRepeatedStream("<r>", "<e/>" + std::string(kBlock - 4, ' '), blocks, std::move(tail));
}

constexpr std::uint64_t kBlocks = kFourGiB / kBlock + 16;  // 4 GiB and a megabyte

}  // namespace

TEST(LargeFiles, TheComponentParsesMoreThanFourGiBIntoTheRightTree)
{
    auto* stream = Generated(kBlocks, "<last/></r>");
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
    auto* stream = Generated(kBlocks, "</wrong>");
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
