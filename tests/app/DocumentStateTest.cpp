// What the document stands for, driven as a user would: Save As writes a copy of the file shown,
// byte for byte; Save of the shown file writes nothing; a file that an earlier load holds is
// refused in words that say so; and New and a failed load leave no trace of the file shown before
// (tree, title, Save).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/files/Files.h"
#include "platform/framework/Document.h"
#include "res/Resource.h"
#include "shell/MainFrame.h"
#include "support/AppDriver.h"
#include "support/TempDir.h"

namespace {

std::string Repeated(std::size_t size)
{
    // More than one copy chunk and one archive flush, and not a multiple of either.
    std::string text = "<big>";
    while (text.size() + 6 < size) text += "<r a='" + std::to_string(text.size() % 9973) + "'/>\n";
    return text + "</big>";
}

struct stat Status(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

class DocumentState : public testing::Test {
protected:
    static void Command(CMainFrame& frame, UINT id) { frame.SendMessage(WM_COMMAND, id, 0); }
    static std::string Title(CMainFrame& frame) { return frame.GetWindowText().ToUtf8(); }

    TempDir m_files;
    AppDriver m_app;
};

}  // namespace

TEST_F(DocumentState, SaveAsWritesTheLoadedBytesToANewFileAndTheTitleNamesIt)
{
    // CR LF line ends, a byte-order mark and an encoding that the DOM turns into other text: the
    // copy is the file's bytes, not a rendering of the tree.
    const std::string content = "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<a>\r\n  <b x='1'/>\r\n</a>\r\n";
    const auto loaded = m_files.Write("loaded.xml", content);
    const auto copy = m_files.Path() / "copy.xml";
    m_app.Run({loaded}, [&](CMainFrame& frame) {
        m_app.SaveAs(frame, copy);
        EXPECT_EQ(Title(frame), "copy.xml - Tarnquill");
        EXPECT_EQ(frame.GetActiveDocument()->GetPathName(), CString(WidePath(copy)));
    });
    EXPECT_TRUE(m_app.Messages().empty());
    EXPECT_EQ(ReadAll(copy), content);
    EXPECT_EQ(ReadAll(loaded), content);
}

TEST_F(DocumentState, SaveAsOverAnExistingFileReplacesItAndKeepsItsPermissions)
{
    const std::string content = Repeated(2'500'000);
    const auto loaded = m_files.Write("big.xml", content);
    const auto existing = m_files.Write("existing.xml", "<old/>");
    ASSERT_EQ(chmod(existing.c_str(), 0604), 0);
    m_app.Run({loaded}, [&](CMainFrame& frame) { m_app.SaveAs(frame, existing); });
    EXPECT_TRUE(m_app.Messages().empty());
    EXPECT_TRUE(ReadAll(existing) == content) << "the copy differs from the loaded file";
    EXPECT_EQ(Status(existing).st_mode & 07777, 0604u);
}

TEST_F(DocumentState, SaveAsCopiesTheFileAsItWasLoadedWhenItHasBeenReplacedSince)
{
    const auto loaded = m_files.Write("doc.xml", "<as-loaded/>");
    const auto copy = m_files.Path() / "copy.xml";
    m_app.Run({loaded}, [&](CMainFrame& frame) {
        // Another program writes a new file and renames it over the shown one.
        const auto replacement = m_files.Write("doc.xml.new", "<replaced-since/>");
        std::filesystem::rename(replacement, loaded);
        m_app.SaveAs(frame, copy);
    });
    EXPECT_EQ(ReadAll(copy), "<as-loaded/>");
    EXPECT_EQ(ReadAll(loaded), "<replaced-since/>");
}

TEST_F(DocumentState, SaveOfTheShownFileWritesNothingAndSaysNothing)
{
    const auto loaded = m_files.Write("doc.xml", "<doc/>");
    const auto link = m_files.Path() / "link.xml";
    std::filesystem::create_symlink(loaded, link);
    const struct stat before = Status(loaded);
    m_app.Run({loaded}, [&](CMainFrame& frame) {
        m_app.Save(frame);
        // The same file under another name is the shown file too.
        m_app.SaveAs(frame, link);
        EXPECT_EQ(Title(frame), "link.xml - Tarnquill");
        m_app.Save(frame);
    });
    EXPECT_TRUE(m_app.Messages().empty());
    const struct stat after = Status(loaded);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(loaded), "<doc/>");
}

TEST_F(DocumentState, SaveAsOntoAFileThatAnEarlierLoadHoldsIsRefusedInPlainWords)
{
    const auto first = m_files.Write("first.xml", "<first/>");
    const auto second = m_files.Write("second.xml", "<second/>");
    m_app.Run({first}, [&](CMainFrame& frame) {
        m_app.OpenThroughDialog(frame, second);
        m_app.SaveAs(frame, first);
        EXPECT_EQ(Title(frame), "second.xml - Tarnquill") << "the document still stands for the file shown";
    });
    ASSERT_EQ(m_app.Messages().size(), 1u);
    EXPECT_EQ(m_app.Messages()[0], "Could not save \u201C" + first.string() +
                                       "\u201D.\n\n\u201C"
                                       "first.xml\u201D is open in Tarnquill, which keeps every file "
                                       "it has shown unchanged until it ends. Save the document under another name.");
    EXPECT_EQ(ReadAll(first), "<first/>");
}

TEST_F(DocumentState, AFullDiskDuringSaveAsLeavesTheTargetAsItWas)
{
    const auto loaded = m_files.Write("loaded.xml", "<loaded/>");
    const auto existing = m_files.Write("existing.xml", "<existing/>");
    m_app.Run({loaded}, [&](CMainFrame& frame) {
        SetWriteFailureForTesting(ERROR_DISK_FULL);
        m_app.SaveAs(frame, existing);
        SetWriteFailureForTesting(ERROR_SUCCESS);
        EXPECT_EQ(Title(frame), "loaded.xml - Tarnquill");
    });
    ASSERT_EQ(m_app.Messages().size(), 1u);
    EXPECT_NE(m_app.Messages()[0].find("The disk is full."), std::string::npos) << m_app.Messages()[0];
    EXPECT_EQ(ReadAll(existing), "<existing/>");
}

TEST_F(DocumentState, NewAndAFailedLoadLeaveNoTraceOfTheFileShownBefore)
{
    const auto good = m_files.Write("good.xml", "<good><child/></good>");
    const auto broken = m_files.Write("broken.xml", "<broken>");
    m_app.Run({good}, [&](CMainFrame& frame) {
        for (UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) EXPECT_TRUE(frame.IsCommandEnabled(id)) << id;

        m_app.OpenThroughDialog(frame, broken);
        EXPECT_EQ(AppDriver::Tree(frame), "");
        EXPECT_EQ(Title(frame), "Untitled - Tarnquill");
        EXPECT_EQ(frame.GetActiveDocument()->GetPathName(), u"");
        for (UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) EXPECT_FALSE(frame.IsCommandEnabled(id)) << id;
        // A disabled command does nothing, from a key or a stale menu alike: no file dialog.
        const std::size_t dialogs = m_app.UserInterface().FileDialogs().size();
        Command(frame, ID_FILE_SAVE);
        Command(frame, ID_FILE_SAVE_AS);
        EXPECT_EQ(m_app.UserInterface().FileDialogs().size(), dialogs);

        m_app.OpenThroughDialog(frame, good);
        EXPECT_EQ(Title(frame), "good.xml - Tarnquill");
        Command(frame, ID_FILE_NEW);
        EXPECT_EQ(AppDriver::Tree(frame), "");
        EXPECT_EQ(Title(frame), "Untitled - Tarnquill");
        for (UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) EXPECT_FALSE(frame.IsCommandEnabled(id)) << id;
    });
    // The failed load left the recent-file list alone; only the parse error was shown.
    ASSERT_EQ(m_app.Messages().size(), 1u);
    EXPECT_EQ(m_app.Messages()[0].rfind("Error 0x", 0), 0u) << m_app.Messages()[0];
    EXPECT_EQ(ReadAll(good), "<good><child/></good>");
}

TEST_F(DocumentState, SaveAsKeepsEveryByteOfNamesThatAreNotUtf8)
{
    // A Latin-1 name saved through a link of a Latin-1 name: the link stays a link and the file
    // it leads to gets the copy, under its own bytes.
    const auto loaded = m_files.Write("caf\xE9.xml", "<caf\xC3\xA9/>");
    const auto target = m_files.Write(
        "z\xFC"
        "rich.xml",
        "<old/>");
    const auto link = m_files.Path() / "l\xEEnk.xml";
    std::filesystem::create_symlink(target, link);
    m_app.Run({loaded}, [&](CMainFrame& frame) { m_app.SaveAs(frame, link); });
    EXPECT_TRUE(m_app.Messages().empty()) << m_app.Messages()[0];
    EXPECT_EQ(ReadAll(target), "<caf\xC3\xA9/>");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_files.Path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"caf\xE9.xml", "l\xEEnk.xml",
                                               "z\xFC"
                                               "rich.xml"}));
}
