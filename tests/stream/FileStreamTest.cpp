/*
 * Checks CFileStream, a reference-counted IStream that reads one file from front to back and
 * refuses to write, seek or clone. OpenStream hands a test a stream with one reference,
 * ReadToTheEnd drains it and logs the outcome of each Read, and the test gives the reference back
 * with Release. The fixture compares the count of live streams before and after, so a forgotten
 * Release fails the test. Later tests cover the hold a stream keeps on its file, and the offset
 * reads and file identity a save relies on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files/HelperProcess.h"
#include "stream/FileStream.h"
#include "support/ChunkSweep.h"
#include "support/OpenFile.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kTenBytes = "0123456789";

// A stream opened on `path`, with the creator's one reference.
CFileStream* OpenStream(const std::filesystem::path& path)
{
    // The result of Open is dropped here; a stream that failed to open shows it by answering
    // E_FAIL to every Read. Tests about a missing file call Open themselves.
    auto* stream = new CFileStream;
    stream->Open(WidePath(path).c_str());
    return stream;
}

// The outcome of one Read, kept so that a whole sequence can be compared at once.
struct ReadStep {
    HRESULT result;
    ULONG count;
};

std::vector<ReadStep> ReadToTheEnd(CFileStream* stream, ULONG size, std::string& content)
{
    // Bytes are added to `content` without clearing it, so a caller can read a first piece itself
    // and let this function append the rest.
    std::vector<ReadStep> steps;
    std::vector<char> buffer(size);
    // Keeps a stream that never reports its end from hanging the test. The bound also limits the
    // input: with one-byte reads, 99 bytes and the final S_FALSE use up all 100 rounds.
    for (int guard = 0; guard < 100; ++guard) {
        // An unlikely value, so that a Read that leaves the count unwritten shows up in the
        // recorded step.
        ULONG count = 0xDEAD;
        const HRESULT hr = stream->Read(buffer.data(), size, &count);
        // Recorded before the check below, so the S_FALSE or failure that ends the loop is the
        // last step in the list.
        steps.push_back({hr, count});
        if (hr != S_OK) break;
        content.append(buffer.data(), count);
    }
    return steps;
}

// EXPECT_EQ on vectors of steps needs this comparison, and the operator below makes a mismatch
// readable.
bool operator==(const ReadStep& a, const ReadStep& b) { return a.result == b.result && a.count == b.count; }
std::ostream& operator<<(std::ostream& out, const ReadStep& step)
{
    return out << "{hr " << std::hex << step.result << std::dec << ", " << step.count << "}";
}

class FileStreamTest : public testing::Test {
protected:
    // Runs while the members still exist, so the temporary folder is there until after the check.
    void TearDown() override { EXPECT_EQ(CFileStream::LiveCount(), m_liveBefore) << "a stream was left alive"; }

    TempDir m_folder;
    // Taken when the fixture is built, before the test body. Comparing with this value rather than
    // with zero keeps streams that were alive earlier out of the result.
    long m_liveBefore = CFileStream::LiveCount();
};

class FileStreamChunkTest : public FileStreamTest, public testing::WithParamInterface<ULONG> {};

}  // namespace

TEST_F(FileStreamTest, ReadsFrontToBackThenReportsTheEnd)
{
    CFileStream* stream = OpenStream(m_folder.Write("ten.xml", kTenBytes));
    std::string content;
    // Ten bytes in fours come as 4, 4 and 2. The short last piece is still S_OK; the end is
    // reported by a further Read that returns S_FALSE with a count of 0.
    EXPECT_EQ(ReadToTheEnd(stream, 4, content), (std::vector<ReadStep>{{S_OK, 4}, {S_OK, 4}, {S_OK, 2}, {S_FALSE, 0}}));
    EXPECT_EQ(content, kTenBytes);
    // The end stays the end.
    ULONG count = 7;
    char byte;
    EXPECT_EQ(stream->Read(&byte, 1, &count), S_FALSE);
    EXPECT_EQ(count, 0u);
    // Release returns the references left, so 0 shows that reading took none of its own.
    EXPECT_EQ(stream->Release(), 0u);
}

TEST_F(FileStreamTest, EmptyFileIsAtTheEndAtOnce)
{
    CFileStream* stream = OpenStream(m_folder.Write("empty.xml", ""));
    std::string content;
    EXPECT_EQ(ReadToTheEnd(stream, 4, content), (std::vector<ReadStep>{{S_FALSE, 0}}));
    stream->Release();
}

TEST_P(FileStreamChunkTest, HandsOutTheWholeFileWhateverTheChunk)
{
    // 43 bytes long, so even one-byte reads finish in 44 steps, well inside the limit of
    // ReadToTheEnd.
    const std::string document = "<root a='1'>\n  <child>text</child>\n</root>\n";
    CFileStream* stream = OpenStream(m_folder.Write("doc.xml", document));
    std::string content;
    const std::vector<ReadStep> steps = ReadToTheEnd(stream, GetParam(), content);
    EXPECT_EQ(content, document);
    EXPECT_EQ(steps.back(), (ReadStep{S_FALSE, 0}));
    // Skips the last step, checked above. Each earlier one must deliver between one byte and the
    // size asked for, because S_OK with no bytes could keep a caller looping.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_EQ(steps[i].result, S_OK) << i;
        EXPECT_GE(steps[i].count, 1u) << i;
        EXPECT_LE(steps[i].count, GetParam()) << i;
    }
    stream->Release();
}

INSTANTIATE_TEST_SUITE_P(FileStream, FileStreamChunkTest, testing::ValuesIn(kChunkSweep),
                         [](const testing::TestParamInfo<ULONG>& info) {
                             return "Chunk" + std::to_string(info.param);
                         });

TEST_F(FileStreamTest, ReadWithoutACountStillReads)
{
    CFileStream* stream = OpenStream(m_folder.Write("ten.xml", kTenBytes));
    // Zero-filled so that the six bytes read first are followed by a terminator, which
    // EXPECT_STREQ needs.
    char buffer[16] = {};
    EXPECT_EQ(stream->Read(buffer, 6, nullptr), S_OK);
    EXPECT_STREQ(buffer, "012345");
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, nullptr), S_OK);
    // The length is given because a read of four bytes does not terminate the text, and bytes of
    // the earlier read may still follow.
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, nullptr), S_FALSE);
    stream->Release();
}

TEST_F(FileStreamTest, MissingFileFailsEveryReadAndStillDies)
{
    auto* stream = new CFileStream;
    EXPECT_EQ(CFileStream::LiveCount(), m_liveBefore + 1);
    EXPECT_FALSE(stream->Open(WidePath(m_folder.Path() / "missing.xml").c_str()));
    // The second round shows that the failure lasts: it does not turn into an end of file, and the
    // count is set to 0 again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        char buffer[4];
        ULONG count = 0xDEAD;
        EXPECT_EQ(stream->Read(buffer, sizeof buffer, &count), E_FAIL);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(stream->Read(buffer, sizeof buffer, nullptr), E_FAIL);
    }
    EXPECT_EQ(stream->Release(), 0u);
    EXPECT_EQ(CFileStream::LiveCount(), m_liveBefore);
    // The failed open must not have created the file.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "missing.xml"));
}

TEST_F(FileStreamTest, ReadBeforeOpenFails)
{
    auto* stream = new CFileStream;
    char byte;
    ULONG count = 0xDEAD;
    EXPECT_EQ(stream->Read(&byte, 1, &count), E_FAIL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream->Release(), 0u);
}

TEST_F(FileStreamTest, QueryInterfaceGivesTheStreamForIUnknownAndIStreamOnly)
{
    CFileStream* stream = OpenStream(m_folder.Write("ten.xml", kTenBytes));
    void* object = nullptr;
    EXPECT_EQ(stream->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<IUnknown*>(stream));
    EXPECT_EQ(stream->QueryInterface(IID_IStream, &object), S_OK);
    EXPECT_EQ(object, static_cast<IStream*>(stream));
    // One reference from the creator, two from the queries above and this one make four, which the
    // four calls to Release below take back down to 0.
    EXPECT_EQ(stream->AddRef(), 4u) << "each successful query adds one reference";

    // Identifiers that differ from IStream's in the first or in the last byte only.
    IID firstByte = IID_IStream;
    // Flipping one bit at either end catches a comparison that looks at only part of the
    // identifier.
    firstByte.Data1 ^= 1;
    IID lastByte = IID_IStream;
    lastByte.Data4[7] ^= 1;
    // ISequentialStream is refused too, although it is a base of IStream.
    for (const IID& iid : {IID_ISequentialStream, firstByte, lastByte}) {
        // Set to something other than null, so the check below proves that a refused query clears
        // the pointer.
        object = stream;
        EXPECT_EQ(stream->QueryInterface(iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);
    EXPECT_EQ(stream->Release(), 3u) << "refused queries added no reference";
    EXPECT_EQ(stream->Release(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(CFileStream::LiveCount(), m_liveBefore + 1);
    EXPECT_EQ(stream->Release(), 0u);
}

TEST_F(FileStreamTest, UnsupportedOperationsFailAndWriteNothing)
{
    const auto path = m_folder.Write("ten.xml", kTenBytes);
    CFileStream* stream = OpenStream(path);
    // Every output starts with a recognisable pattern, so a refused call that still writes to one
    // of them is noticed.
    constexpr ULONGLONG kSentinel = 0x5A5A5A5A5A5A5A5Aull;
    ULARGE_INTEGER first{kSentinel};
    ULARGE_INTEGER second{kSentinel};
    ULONG written = 0x5A5A;
    STATSTG statistics;
    // Filled as raw memory, padding included, because the two structures are compared with memcmp
    // afterwards.
    std::memset(&statistics, 0x5A, sizeof statistics);
    STATSTG untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    // A made-up address, compared but never dereferenced.
    IStream* clone = reinterpret_cast<IStream*>(0x5A5A);

    EXPECT_EQ(stream->Write("xy", 2, &written), E_FAIL);
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{0}, 0, &first), E_FAIL);
    EXPECT_EQ(stream->SetSize(ULARGE_INTEGER{0}), E_FAIL);
    EXPECT_EQ(stream->CopyTo(stream, ULARGE_INTEGER{10}, &first, &second), E_FAIL);
    EXPECT_EQ(stream->Commit(0), E_FAIL);
    EXPECT_EQ(stream->Revert(), E_FAIL);
    EXPECT_EQ(stream->LockRegion(ULARGE_INTEGER{0}, ULARGE_INTEGER{10}, 0), E_FAIL);
    EXPECT_EQ(stream->UnlockRegion(ULARGE_INTEGER{0}, ULARGE_INTEGER{10}, 0), E_FAIL);
    EXPECT_EQ(stream->Stat(&statistics, 0), E_FAIL);
    EXPECT_EQ(stream->Clone(&clone), E_FAIL);

    EXPECT_EQ(written, 0x5A5Au);
    EXPECT_EQ(first.QuadPart, kSentinel);
    EXPECT_EQ(second.QuadPart, kSentinel);
    EXPECT_EQ(std::memcmp(&statistics, &untouched, sizeof statistics), 0);
    EXPECT_EQ(clone, reinterpret_cast<IStream*>(0x5A5A));
    EXPECT_EQ(stream->AddRef(), 2u) << "no operation took a reference";
    // Takes back the reference just added to read the count, so the last Release below destroys
    // the stream.
    stream->Release();

    // The position did not move either: the next read starts at the front.
    char buffer[4];
    ULONG count = 0;
    EXPECT_EQ(stream->Read(buffer, 4, &count), S_OK);
    EXPECT_EQ(std::string(buffer, count), "0123");
    stream->Release();
    EXPECT_EQ(ReadAll(path), kTenBytes);
}

TEST_F(FileStreamTest, TwoStreamsReadTheSameFileEachFromTheFront)
{
    const auto path = m_folder.Write("ten.xml", kTenBytes);
    auto* first = new CFileStream;
    auto* second = new CFileStream;
    EXPECT_TRUE(first->Open(WidePath(path).c_str()));
    EXPECT_TRUE(second->Open(WidePath(path).c_str()));
    std::string firstContent;
    std::string secondContent;
    char buffer[3];
    ULONG count = 0;
    // Leaves the first stream at offset 3 while the second is drained. If they shared a position,
    // the first would not go on with "3456789".
    ASSERT_EQ(first->Read(buffer, 3, &count), S_OK);
    firstContent.append(buffer, count);
    ReadToTheEnd(second, 4, secondContent);
    ReadToTheEnd(first, 4, firstContent);
    EXPECT_EQ(firstContent, kTenBytes);
    EXPECT_EQ(secondContent, kTenBytes);
    first->Release();
    second->Release();
}

TEST_F(FileStreamTest, HeldFileCannotBeOpenedForWritingHereOrInAnotherProcess)
{
    const auto path = m_folder.Write("held.xml", kTenBytes);
    CFileStream* stream = OpenStream(path);
    CFileStream* again = OpenStream(path);

    // Two accesses, three share modes and four dispositions make 24 combinations, each tried from
    // this process and from another one. Even the most generous sharing by the newcomer must not
    // help, since the streams already open do not allow writing.
    for (DWORD access : {GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
        for (DWORD share : {0u, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}) {
            for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_EXISTING, OPEN_ALWAYS}) {
                SCOPED_TRACE(testing::Message() << "access " << std::hex << access << " share " << share
                                                << " disposition " << disposition);
                EXPECT_EQ(OpenFile(path, access, share, disposition), INVALID_HANDLE_VALUE);
                // Read straight after the open, because later calls may overwrite the last error.
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
                EXPECT_EQ(OpenInOtherProcess(path, access, share, disposition), ERROR_SHARING_VIOLATION);
                // CREATE_ALWAYS and TRUNCATE_EXISTING empty a file they open, so the content shows
                // that the refusal came before any change.
                EXPECT_EQ(ReadAll(path), kTenBytes);
            }
        }
    }
    // Readers that let others read are still welcome, here and elsewhere.
    const HANDLE reader = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(OpenInOtherProcess(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), ERROR_SUCCESS);

    // Both streams read the whole file still.
    std::string content;
    ReadToTheEnd(stream, 64, content);
    EXPECT_EQ(content, kTenBytes);
    stream->Release();
    EXPECT_EQ(OpenInOtherProcess(path, GENERIC_WRITE, 0, OPEN_EXISTING), ERROR_SHARING_VIOLATION)
        << "the second stream holds the file too";
    again->Release();

    // The last release closed the file.
    EXPECT_EQ(OpenInOtherProcess(path, GENERIC_WRITE, 0, OPEN_EXISTING), ERROR_SUCCESS);
    // The same truncation that was refused above now succeeds and leaves the file empty.
    const HANDLE writer = OpenFile(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_EQ(ReadAll(path), "");
}

// What a save reads of the stream of the document shown: its byte count, bytes at an offset
// (without disturbing the reader), and which file it holds.
TEST(FileStream_Copy, CountsWhatItReadAndReadsAtOffsetsOfTheFileItHolds)
{
    TempDir folder;
    const auto path = folder.Write("ten.xml", kTenBytes);
    const auto link = folder.Path() / "hard-link.xml";
    std::filesystem::create_hard_link(path, link);
    // The same ten bytes as the first file, so that IsFile cannot pass by comparing content.
    const auto other = folder.Write("other.xml", kTenBytes);
    CFileStream* stream = OpenStream(path);

    char buffer[16] = {};
    ULONG count = 0;
    ASSERT_EQ(stream->Read(buffer, 4, &count), S_OK);
    EXPECT_EQ(stream->GetBytesRead(), 4u);
    // Only three bytes lie beyond offset 7, so the read is short but still S_OK. At offset 10, the
    // end of the file, the next call gives S_FALSE.
    EXPECT_EQ(stream->ReadAt(7, buffer, sizeof buffer, &count), S_OK);
    EXPECT_EQ(std::string(buffer, count), "789");
    EXPECT_EQ(stream->ReadAt(10, buffer, sizeof buffer, &count), S_FALSE);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(stream->Read(buffer, sizeof buffer, &count), S_OK);
    EXPECT_EQ(std::string(buffer, count), "456789") << "Read goes on where it was";
    // 4 + 6 from the two calls to Read; the three bytes from ReadAt are not counted.
    EXPECT_EQ(stream->GetBytesRead(), 10u);

    auto identity = [](const std::filesystem::path& file) {
        FILE_ID_INFO info{};
        // Access 0 asks for no reading or writing, just enough to query the file's identity, so it
        // does not clash with the stream's hold.
        HANDLE handle = OpenFile(file, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        EXPECT_TRUE(GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof(info)));
        CloseHandle(handle);
        return info;
    };
    EXPECT_TRUE(stream->IsFile(identity(path)));
    EXPECT_TRUE(stream->IsFile(identity(link))) << "a second name of the same file";
    EXPECT_FALSE(stream->IsFile(identity(other)));
    stream->Release();

    // A stream without a file fails offset reads and matches no identity, rather than comparing
    // against an invalid handle.
    auto* closed = new CFileStream;
    EXPECT_FALSE(closed->Open(WidePath(folder.Path() / "missing.xml").c_str()));
    EXPECT_EQ(closed->ReadAt(0, buffer, sizeof buffer, &count), E_FAIL);
    EXPECT_FALSE(closed->IsFile(identity(path)));
    closed->Release();
}
