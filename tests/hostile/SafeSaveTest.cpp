// Saving never damages a file. Save and Save As are refused for a file that a load of this run
// holds, or that another process holds; a failing write (a full disk) leaves the old bytes and
// no temporary file behind; a save that succeeds replaces the file in one step, keeps its
// permissions and leaves symbolic links as links. Where a document's serialization has to write
// something to show this, a test document does (the program's own writes a copy of the file shown).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "HostileSupport.h"
#include "platform/files/Files.h"
#include "platform/files/HelperProcess.h"
#include "platform/framework/Document.h"
#include "stream/FileStream.h"

namespace {

// Gives a save known bytes to write, so a test can tell the new content from the old by reading
// the file back.
class CWritingDocument : public CDocument {
public:
    explicit CWritingDocument(std::string content) : m_content(std::move(content)) {}
    void Serialize(CArchive& archive) override
    {
        // An archive that is loading leaves the content as it was constructed.
        if (archive.IsStoring()) archive.Write(m_content.data(), static_cast<UINT>(m_content.size()));
    }

private:
    std::string m_content;
};

// These 28 bytes differ from every content the tests save, so finding them afterwards shows that
// the save did not replace the file.
const std::string kOldContent = "<old>every byte of it</old>\n";

// Lists every entry of the folder, so a leftover temporary file shows up as an extra name. The
// names are sorted because directory iteration has no set order, and the tests compare whole
// lists.
std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The full text expected for a failed save. Nothing follows the reason, not even a newline, since
// the tests compare whole messages for equality.
std::string SaveError(const std::filesystem::path& path, const char* reason)
{
    return "Could not save \u201C" + path.string() + "\u201D.\n\n" + reason;
}

class SafeSave : public testing::Test {
protected:
    // Runs even when an assertion ends a test early, so a simulated write failure cannot spill
    // over into the next test.
    void TearDown() override { SetWriteFailureForTesting(ERROR_SUCCESS); }

    // Saves a test document that writes `content` to `path`, as the framework's Save would.
    BOOL SaveWriting(const std::filesystem::path& path, const std::string& content = "<new/>")
    {
        // Each call makes a new document, so a second save in the same test carries nothing over
        // from the first.
        CWritingDocument document(content);
        return document.OnSaveDocument(CString(WidePath(path)));
    }

    TempDir m_folder;
    // Made afresh for each test, so the messages read from it through MessageTexts belong to that
    // test alone.
    CHeadlessUserInterface m_ui;
};

}  // namespace

TEST_F(SafeSave, ASuccessfulSaveReplacesTheWholeFileAndLeavesNothingElse)
{
    const auto target = m_folder.Write("doc.xml", kOldContent);
    EXPECT_EQ(SaveWriting(target, "<new/>"), TRUE);
    EXPECT_EQ(ReadAll(target), "<new/>");
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string>{"doc.xml"});
    EXPECT_TRUE(MessageTexts(m_ui).empty());
}

TEST_F(SafeSave, TheReplacedFileKeepsItsPermissions)
{
    const auto target = m_folder.Write("doc.xml", kOldContent);
    // 0640 differs from the 0644 that a new file usually gets under the common umask 022, so a
    // replacement that merely took the default mode would be noticed.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    EXPECT_EQ(SaveWriting(target), TRUE);
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission and special bits: 0100640 & 07777 is
    // 0640.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(SafeSave, ASymbolicLinkStaysALinkAndItsFileGetsTheContent)
{
    const auto real = m_folder.Write("real.xml", kOldContent);
    const auto link = m_folder.Path() / "link.xml";
    // The link's target is relative and resolves against the link's own folder. A save that put
    // its new file in place of the link would turn link.xml into a regular file and leave real.xml
    // with the old bytes.
    std::filesystem::create_symlink("real.xml", link);
    EXPECT_EQ(SaveWriting(link, "<through/>"), TRUE);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "<through/>");
    EXPECT_EQ(Names(m_folder.Path()), (std::vector<std::string>{"link.xml", "real.xml"}));
}

TEST_F(SafeSave, AFullDiskKeepsEveryByteAndRemovesTheTemporaryFile)
{
    const auto target = m_folder.Write("doc.xml", kOldContent);
    SetWriteFailureForTesting(ERROR_DISK_FULL);
    // A megabyte against the 28 old bytes: a save that wrote straight into the target would leave
    // it truncated or overwritten.
    EXPECT_EQ(SaveWriting(target, std::string(1 << 20, 'x')), FALSE);
    EXPECT_EQ(ReadAll(target), kOldContent);
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string>{"doc.xml"});
    EXPECT_EQ(MessageTexts(m_ui), std::vector<std::string>{SaveError(target, "The disk is full.")});
}

TEST_F(SafeSave, AFullDiskLeavesNoNewFileBehind)
{
    // The target does not exist yet, so an empty folder afterwards rules out both a partial
    // new.xml and a temporary file.
    const auto target = m_folder.Path() / "new.xml";
    SetWriteFailureForTesting(ERROR_DISK_FULL);
    EXPECT_EQ(SaveWriting(target), FALSE);
    EXPECT_TRUE(Names(m_folder.Path()).empty());
    EXPECT_EQ(MessageTexts(m_ui), std::vector<std::string>{SaveError(target, "The disk is full.")});
}

TEST_F(SafeSave, AWriteFaultWhileFlushingKeepsTheFileToo)
{
    // The program's own serialization writes nothing; the file still has to reach the disk.
    const auto target = m_folder.Write("doc.xml", kOldContent);
    SetWriteFailureForTesting(ERROR_WRITE_FAULT);
    // Even with no content the save has to return FALSE, or an empty file could take the place of
    // the old one unnoticed.
    EXPECT_EQ(SaveWriting(target, ""), FALSE);
    EXPECT_EQ(ReadAll(target), kOldContent);
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string>{"doc.xml"});
    EXPECT_EQ(MessageTexts(m_ui),
              std::vector<std::string>{SaveError(target, "The file could not be written to the disk.")});
}

TEST_F(SafeSave, AFileThatAStreamHoldsIsRefusedBeforeAnythingIsWritten)
{
    const auto target = m_folder.Write("doc.xml", kOldContent);
    auto* stream = new CFileStream;
    // The stream has to stay open across the save, because its hold on the file is what causes the
    // refusal; it is released only after the checks.
    ASSERT_TRUE(stream->Open(WidePath(target).c_str()));
    EXPECT_EQ(SaveWriting(target), FALSE);
    EXPECT_EQ(ReadAll(target), kOldContent);
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string>{"doc.xml"});
    // The wording names another program even though the holder here is a stream of this same
    // process.
    EXPECT_EQ(MessageTexts(m_ui),
              std::vector<std::string>{SaveError(target, "The file is in use by another program.")});
    stream->Release();
}

TEST_F(SafeSave, AHardLinkToAHeldFileIsTheSameFileAndRefusedToo)
{
    const auto target = m_folder.Write("doc.xml", kOldContent);
    const auto other = m_folder.Path() / "other-name.xml";
    // Both names lead to one file, so the hold has to be recognised by the file's identity:
    // comparing paths would let this save through.
    std::filesystem::create_hard_link(target, other);
    auto* stream = new CFileStream;
    ASSERT_TRUE(stream->Open(WidePath(target).c_str()));
    EXPECT_EQ(SaveWriting(other), FALSE);
    EXPECT_EQ(ReadAll(target), kOldContent);
    EXPECT_EQ(Names(m_folder.Path()), (std::vector<std::string>{"doc.xml", "other-name.xml"}));
    stream->Release();
}

TEST_F(SafeSave, AFileThatASecondInstanceHoldsIsRefused)
{
    const auto target = m_folder.Write("doc.xml", kOldContent);
    HolderProcess holder(target, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // Confirms that the other process really has the file open; otherwise the save below would be
    // tested against no holder at all.
    ASSERT_EQ(holder.OpenError(), 0u);
    EXPECT_EQ(SaveWriting(target), FALSE);
    EXPECT_EQ(ReadAll(target), kOldContent);
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string>{"doc.xml"});
    EXPECT_EQ(MessageTexts(m_ui),
              std::vector<std::string>{SaveError(target, "The file is in use by another program.")});
    // The holder must be gone before the second save, which shows that the refusal lasts only as
    // long as the hold.
    holder.Finish();
    // Once the other instance has let go, the save goes through.
    EXPECT_EQ(SaveWriting(target, "<after/>"), TRUE);
    EXPECT_EQ(ReadAll(target), "<after/>");
}

TEST_F(SafeSave, AFolderIsRefused)
{
    const auto folder = m_folder.Path() / "folder.xml";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(SaveWriting(folder), FALSE);
    // The folder is empty, so a save that removed or renamed it to make room for the file would
    // meet no obstacle; this check would catch it.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string>{"folder.xml"});
    EXPECT_EQ(MessageTexts(m_ui), std::vector<std::string>{SaveError(folder, "This is a folder, not a file.")});
}

TEST_F(SafeSave, APipeIsRefusedAndStaysAPipe)
{
    const auto pipe = m_folder.Path() / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // O_NONBLOCK lets this open return although the pipe has no writer. With a reader present, a
    // save that wrongly opened the pipe for writing would not hang the test either, and its bytes
    // could be read below.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(SaveWriting(pipe), FALSE);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string>{"pipe.xml"});
    EXPECT_EQ(MessageTexts(m_ui), std::vector<std::string>{SaveError(pipe, "This is a device or a pipe, not a file.")});
    char byte;
    // Without a writer read returns 0, and with one that has sent nothing it returns -1; only a
    // byte that was really written gives 1.
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    close(reader);
}

TEST_F(SafeSave, ADeviceIsRefusedAndStaysADevice)
{
    // A node for the null device in our own folder (making one needs privileges).
    const auto device = m_folder.Path() / "device.xml";
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
    EXPECT_EQ(SaveWriting(device), FALSE);
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link left in the node's place would not pass
    // for the device.
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(MessageTexts(m_ui),
              std::vector<std::string>{SaveError(device, "This is a device or a pipe, not a file.")});
}

TEST_F(SafeSave, AMissingFolderIsReported)
{
    // The folder "absent" is never created, and the empty listing below shows that the save does
    // not create it either.
    const auto target = m_folder.Path() / "absent" / "doc.xml";
    EXPECT_EQ(SaveWriting(target), FALSE);
    EXPECT_TRUE(Names(m_folder.Path()).empty());
    EXPECT_EQ(MessageTexts(m_ui),
              std::vector<std::string>{SaveError(target, "The folder that should hold the file does not exist.")});
}

TEST_F(SafeSave, AFolderThatCannotBeWrittenLeavesTheFileAlone)
{
    // Permission bits do not stop the superuser, so the save would not be refused and the test
    // would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any folder";
    const auto inner = m_folder.Path() / "locked";
    std::filesystem::create_directory(inner);
    const auto target = inner / "doc.xml";
    {
        std::FILE* file = std::fopen(target.c_str(), "w");
        std::fputs(kOldContent.c_str(), file);
        std::fclose(file);
    }
    // 0500 lets the owner enter and list the folder but not add, rename or remove entries. It
    // comes after doc.xml is written, since the file could not be created under it. The file's own
    // mode is untouched, so the refusal stems from the folder.
    ASSERT_EQ(chmod(inner.c_str(), 0500), 0);
    EXPECT_EQ(SaveWriting(target), FALSE);
    // Write permission comes back before the checks, because doc.xml could not be deleted from the
    // folder without it.
    chmod(inner.c_str(), 0700);
    EXPECT_EQ(ReadAll(target), kOldContent);
    EXPECT_EQ(Names(inner), std::vector<std::string>{"doc.xml"});
}

// The whole program: Save and Save As onto the loaded file write nothing, and a new file gets
// every byte of it.
TEST(SafeSave_Program, TheLoadedFileKeepsEveryByteUnderSaveAndSaveAs)
{
    TempDir folder;
    const auto loaded = folder.Write("loaded.xml", kOldContent);
    const auto fresh = folder.Path() / "fresh.xml";
    AppDriver app;
    // All three saves happen in one run, while the load still holds loaded.xml. The two onto that
    // file must leave it alone without a message, unlike the test document's saves onto a held
    // file, which fail with one.
    app.Run({loaded}, [&](CMainFrame& frame) {
        app.Save(frame);
        app.SaveAs(frame, loaded);
        app.SaveAs(frame, fresh);
    });
    EXPECT_EQ(ReadAll(loaded), kOldContent);
    EXPECT_TRUE(app.Messages().empty());
    EXPECT_EQ(ReadAll(fresh), kOldContent);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"fresh.xml", "loaded.xml"}));
}

TEST(SafeSave_Program, AFullDiskUnderSaveAsOfTheProgramLeavesNoFile)
{
    TempDir folder;
    const auto loaded = folder.Write("loaded.xml", kOldContent);
    const auto fresh = folder.Path() / "fresh.xml";
    AppDriver app;
    app.Run({loaded}, [&](CMainFrame& frame) {
        // Set only after the file is loaded and cleared before the run goes on, so that just this
        // Save As meets the full disk. These tests do not use the SafeSave fixture, so no TearDown
        // would clear it for them.
        SetWriteFailureForTesting(ERROR_DISK_FULL);
        app.SaveAs(frame, fresh);
        SetWriteFailureForTesting(ERROR_SUCCESS);
    });
    // Exactly one message is expected, so a failure reported twice would fail here as well.
    EXPECT_EQ(app.Messages(), std::vector<std::string>{SaveError(fresh, "The disk is full.")});
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"loaded.xml"});
}
