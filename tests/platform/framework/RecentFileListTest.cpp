/*
 * Exercises a recent file list from adding paths to storing, reading back, showing and opening
 * them. The tests mostly use files in a temporary folder that also serves as home, so relative
 * spellings resolve there and menu texts begin with ~. Paths enter through Add, with the newest at
 * index 0, and are checked directly, through a settings store that a second list reads, or through
 * a menu rebuilt by UpdateMenu. The store finds its file through the environment, so the fixture
 * sets the variables before a test opens one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/framework/ProfileStore.h"
#include "platform/framework/RecentFileList.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {

constexpr UINT kFirstId = 57616;
const CString kSection(u"Recent File List");
const CString kKey(u"Local AppWizard-Generated Applications");

// A folder of files that the tests open; it is the current folder, the home folder and holds the
// configuration folder, and the list has the program's four entries.
class RecentFileList : public testing::Test {
protected:
    RecentFileList()
    {
        m_configHome.Set((m_folder.Path() / "config").string());
        m_home.Set(m_folder.Path().string());
        std::filesystem::current_path(m_folder.Path());
    }
    // This body runs before the members are destroyed, so the process has already left the
    // temporary folder when m_folder goes away.
    ~RecentFileList() override { std::filesystem::current_path(m_previousFolder); }

    // Writes the file again on every call but gives the same path for the same name, so an
    // expectation can call it a second time instead of keeping the first result.
    CString File(const char* name) const
    {
        m_folder.Write(name, "<a/>");
        return CString::FromUtf8((m_folder.Path() / name).string());
    }
    // Builds the path without creating anything, for entries whose file must not exist.
    CString Missing(const char* name) const { return CString::FromUtf8((m_folder.Path() / name).string()); }
    std::vector<std::u16string> Paths() const
    {
        std::vector<std::u16string> paths;
        for (int i = 0; i < m_list.GetCount(); ++i) paths.push_back(m_list[i].Str());
        return paths;
    }

    // Initialised before the constructor body changes the current folder, so the destructor has
    // the earlier one to return to.
    std::filesystem::path m_previousFolder = std::filesystem::current_path();
    TempDir m_folder;
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME"};
    ScopedEnvironment m_home{"HOME"};
    // Stored names count from 1 while indexes count from 0: entry 0 is kept as File1 and entry 3
    // as File4.
    CRecentFileList m_list{kFirstId, kSection, u"File%d", 4};
};

TEST_F(RecentFileList, KeepsTheFourMostRecentFirst)
{
    const CString files[] = {File("1.xml"), File("2.xml"), File("3.xml"), File("4.xml"), File("5.xml")};
    // The fifth Add exceeds the size of four, so the oldest entry, 1.xml, drops off the end.
    for (const CString& file : files) m_list.Add(file);
    EXPECT_EQ(m_list.GetSize(), 4);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{files[4].Str(), files[3].Str(), files[2].Str(), files[1].Str()}));
    // With four entries the valid indexes are 0 to 3; one past the end and a negative index both
    // give an empty path.
    EXPECT_EQ(m_list.GetPath(4), u"");
    EXPECT_EQ(m_list.GetPath(-1), u"");
}

struct SpellingCase {
    const char* name;
    const char* spelling;  // of a.xml in the current folder, or of gone.xml that does not exist
    const char* kept;      // the entry's path afterwards, in the folder
};

class RecentFileSpelling : public RecentFileList, public testing::WithParamInterface<SpellingCase> {};

// Before the spelling under test is added the list reads b, gone, a. Adding it must replace the
// matching entry and not grow the list, so the count stays 3 and b moves from index 0 to 1,
// whichever of the other two was named.
TEST_P(RecentFileSpelling, SameFileIsOneEntryMovedToTheFront)
{
    const CString a = File("a.xml");
    // The file system resolves "sub/../a.xml" only if sub exists.
    std::filesystem::create_directory(m_folder.Path() / "sub");
    // The link and a.xml are one file, so adding the link replaces the entry for a.xml; the entry
    // then holds the link's own path, not its target.
    std::filesystem::create_symlink(m_folder.Path() / "a.xml", m_folder.Path() / "link.xml");
    m_list.Add(a);
    // There is no file here to compare by identity, so the spellings of gone.xml can only be
    // matched through the path itself.
    m_list.Add(Missing("gone.xml"));
    m_list.Add(File("b.xml"));

    m_list.Add(CString::FromUtf8(GetParam().spelling));
    ASSERT_EQ(m_list.GetCount(), 3);
    EXPECT_EQ(m_list[0].ToUtf8(), (m_folder.Path() / GetParam().kept).string());
    EXPECT_EQ(m_list[1], File("b.xml"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentFileSpelling,
                         testing::Values(SpellingCase{"bareName", "a.xml", "a.xml"},
                                         SpellingCase{"dotSlash", "./a.xml", "a.xml"},
                                         SpellingCase{"throughSubfolder", "sub/../a.xml", "a.xml"},
                                         SpellingCase{"doubledSlashes", "sub//..//a.xml", "a.xml"},
                                         SpellingCase{"symbolicLink", "link.xml", "link.xml"},
                                         SpellingCase{"missingBareName", "gone.xml", "gone.xml"},
                                         SpellingCase{"missingThroughSubfolder", "./sub/../gone.xml", "gone.xml"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecentFileList, RefusesPathsThatNameNoFile)
{
    m_list.Add(File("a.xml"));
    m_list.Add(CString());
    // The explicit length of 4 carries the embedded null into the string; without it the text
    // would end at "/x", an ordinary path.
    m_list.Add(CString(std::u16string(u"/x\0y", 4)));
    // The leading slash makes this one character longer than kMaxPathLength.
    m_list.Add(CString(u"/" + std::u16string(CRecentFileList::kMaxPathLength, u'x')));
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{File("a.xml").Str()}));
}

TEST_F(RecentFileList, RemoveTakesOutOneEntry)
{
    const CString a = File("a.xml"), b = File("b.xml"), c = File("c.xml");
    for (const CString& file : {a, b, c}) m_list.Add(file);
    // The list reads c, b, a, so index 1 is b.
    m_list.Remove(1);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{c.Str(), a.Str()}));
    // Two entries remain, so index 2 is just past the end; it and the negative index must be
    // ignored.
    m_list.Remove(2);
    m_list.Remove(-1);
    EXPECT_EQ(m_list.GetCount(), 2);
    // Later entries move up after a removal, so taking index 0 twice empties the list.
    m_list.Remove(0);
    m_list.Remove(0);
    EXPECT_EQ(m_list.GetCount(), 0);
}

TEST_F(RecentFileList, ListReadBackIsTheListWritten)
{
    // The file of gone.xml does not exist, yet its entry must survive the round trip: reading back
    // does not drop entries for missing files.
    const CString a = File("a.xml"), b = File("b.xml"), c = Missing("gone.xml");
    for (const CString& file : {a, b, c}) m_list.Add(file);
    {
        // The block destroys the writing store before another one opens the same settings.
        CProfileStore store(kKey, u"tarnquill");
        ASSERT_TRUE(m_list.WriteList(store));
    }
    CRecentFileList restarted(kFirstId, kSection, u"File%d", 4);
    restarted.ReadList(CProfileStore(kKey, u"tarnquill"));
    ASSERT_EQ(restarted.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(restarted[i], m_list[i]);

    // A shorter list leaves no entries of the longer one behind.
    m_list.Remove(0);
    m_list.Remove(0);
    {
        CProfileStore store(kKey, u"tarnquill");
        ASSERT_TRUE(m_list.WriteList(store));
        EXPECT_EQ(store.GetProfileString(kSection, u"File2", u"none"), u"none");
    }
    // restarted still holds three entries from the first read; ReadList must replace them, not add
    // to them.
    restarted.ReadList(CProfileStore(kKey, u"tarnquill"));
    EXPECT_EQ(restarted.GetCount(), 1);
    EXPECT_EQ(restarted[0], a);
}

// Stored entries are checked one by one, and a bad one is passed over without ending the read. In
// the first round only File2 qualifies: File1 is empty, File3 is not an absolute path, File4 is
// absent and File5 lies beyond the list's four places.
TEST_F(RecentFileList, ReadListSkipsEntriesThatNameNoFile)
{
    const CString a = File("a.xml"), b = File("b.xml");
    {
        CProfileStore store(kKey, u"tarnquill");
        store.WriteProfileString(kSection, u"File1", u"");
        store.WriteProfileString(kSection, u"File2", a);
        store.WriteProfileString(kSection, u"File3", u"relative.xml");
        // File4 missing; File5 past the size.
        store.WriteProfileString(kSection, u"File5", b);
    }
    CProfileStore store(kKey, u"tarnquill");
    m_list.ReadList(store);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{a.Str()}));

    // At 100001 characters this path is too long to be accepted, so File1 is still skipped.
    store.WriteProfileString(kSection, u"File1", (u"/" + std::u16string(100000, u'x')).c_str());
    // Another spelling of the path in File2. It must merge with that entry, leaving a and b as the
    // whole list.
    store.WriteProfileString(kSection, u"File3", (u"/./" + a.Str()).c_str());
    store.WriteProfileString(kSection, u"File4", b);
    m_list.ReadList(store);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{a.Str(), b.Str()}));

    // A closed store reads as no entries.
    m_list.ReadList(CProfileStore());
    EXPECT_EQ(m_list.GetCount(), 0);
}

TEST_F(RecentFileList, ReadsTheEntriesOfTodaysSettingsFilesUnchanged)
{
    // As the settings files of earlier versions hold them: UTF-8, Qt's escapes, quoted text.
    const std::string folder = "config/" + kKey.ToUtf8();
    std::filesystem::create_directories(m_folder.Path() / folder);
    // Doubled backslashes in these literals reach the file as single ones, so the reader meets
    // escapes such as \n and \x1b and must decode them. The section name is percent-encoded, and
    // the quotes keep the comma in File3 from splitting the value into a list. None of the paths
    // needs to exist.
    m_folder.Write(folder + "/tarnquill.ini",
                   "[Recent%20File%20List]\n"
                   "File1=/data/caf\xC3\xA9.xml\n"
                   "File2=/data/two\\nlines\\t\\x1b.xml\n"
                   "File3=\"/data/a, b.xml\"\n"
                   "File4=\"/data/\xE6\x97\xA5 \\\"q\\\" \\\\x @a;b.xml\"\n");
    m_list.ReadList(CProfileStore(kKey, u"tarnquill"));
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{u"/data/caf\u00E9.xml", u"/data/two\nlines\t\x1B.xml",
                                                    u"/data/a, b.xml", u"/data/\u65E5 \"q\" \\x @a;b.xml"}));
}

struct StoredNameCase {
    const char* name;
    // The file name as raw bytes, which need not be valid UTF-8.
    std::string bytes;
    bool keptAsBytes;  // in the settings file, rather than as text
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of dumping the object.
void PrintTo(const StoredNameCase& given, std::ostream* out) { *out << given.name; }

class RecentFileName : public RecentFileList, public testing::WithParamInterface<StoredNameCase> {};

// Follows a file name from the disk into the list, through the settings file into a second list,
// and back to the disk by opening the file. A byte lost at any stage would make the path differ or
// the open fail.
TEST_P(RecentFileName, RoundTripsThroughTheSettingsFileAndOpens)
{
    const std::filesystem::path file = m_folder.Write(GetParam().bytes, "<named/>");
    const CString path(WidePath(file));
    m_list.Add(path);
    // Added last, so it takes index 0 and the name under test sits at index 1 in the checks below.
    m_list.Add(File("plain.xml"));
    std::filesystem::path written;
    {
        CProfileStore store(kKey, u"tarnquill");
        ASSERT_TRUE(m_list.WriteList(store));
        written = store.GetFilePath().ToUtf8();
    }
    const std::string text = ReadAll(written);
    // QSettings writes a byte array as @ByteArray(...), so this marker tells whether the name was
    // stored as bytes or as text.
    EXPECT_EQ(text.find("@ByteArray(") != std::string::npos, GetParam().keptAsBytes) << text;

    // What another process reads: QSettings shares what it has read within a process, so the copy
    // goes where this process has read nothing.
    const std::filesystem::path otherConfig = m_folder.Path() / "other-config";
    // The copy keeps the key's folder and the file name, because the store looks for those same
    // two parts beneath the new configuration folder.
    std::filesystem::create_directories(otherConfig / written.parent_path().filename());
    std::filesystem::copy_file(written, otherConfig / written.parent_path().filename() / written.filename());
    // Must come before the next store is opened, which then looks in the copied folder.
    m_configHome.Set(otherConfig.string());
    CRecentFileList restarted(kFirstId, kSection, u"File%d", 4);
    restarted.ReadList(CProfileStore(kKey, u"tarnquill"));
    ASSERT_EQ(restarted.GetCount(), 2);
    EXPECT_EQ(restarted[1].Str(), path.Str());

    HANDLE opened = CreateFileW(restarted[1].GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE) << GetLastError();
    // Larger than the 8 bytes of "<named/>", so extra content would show up in the comparison.
    char buffer[16];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(opened, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "<named/>");
    CloseHandle(opened);
}

// Names that are valid UTF-8, the one with a newline included, are stored as text. The rest hold
// bytes that do not form UTF-8 and must be stored as bytes. The last name has 255 bytes, the usual
// limit for a file name on Linux.
INSTANTIATE_TEST_SUITE_P(Names, RecentFileName,
                         testing::Values(StoredNameCase{"utf8", "caf\xC3\xA9.xml", false},
                                         StoredNameCase{"latin1", "caf\xE9.xml", true},
                                         StoredNameCase{"shiftJis", "\x83\x65\x83\x58\x83\x67.xml", true},
                                         StoredNameCase{"loneFF", "\xFF", true},
                                         StoredNameCase{"newline", "two\nlines.xml", false},
                                         StoredNameCase{"longest", std::string(255, '\xE9'), true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DisplayCase {
    const char* name;
    std::u16string path;      // "~" stands for the home folder
    std::u16string expected;  // empty: the path itself
};

class RecentFileDisplay : public RecentFileList, public testing::WithParamInterface<DisplayCase> {};

TEST_P(RecentFileDisplay, ShowsAShortPlainName)
{
    std::u16string path = GetParam().path;
    // Only the tilde is cut off, so "~x/a.xml" becomes a path that begins with the home folder's
    // text but lies in a sibling folder; it must not be shortened to ~.
    if (path.starts_with(u"~")) path = CString::FromUtf8(m_folder.Path().string()).Str() + path.substr(1);
    m_list.Add(path);
    const CString shown = m_list.GetDisplayName(0);
    EXPECT_EQ(shown.Str(), GetParam().expected.empty() ? path : GetParam().expected);
    EXPECT_LE(shown.GetLength(), CRecentFileList::kMaxDisplayLength);
}

// Long paths lose whole leading folders first. A file name still too long is cut in the middle: 64
// characters keep 22 at each end, and "/…/" plus 22 + 1 + 22 gives 48. A surrogate pair lying
// across a cut is left out whole, so that side keeps 21 characters instead of 22. Control
// characters, and the lone surrogates that stand for undecodable bytes, each become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFileDisplay,
    testing::Values(DisplayCase{"inHome", u"~/docs/a.xml", u"~/docs/a.xml"},
                    DisplayCase{"outsideHome", u"/srv/data/a.xml", u"/srv/data/a.xml"},
                    DisplayCase{"homePrefixIsNotAFolder", u"~x/a.xml", u""},
                    DisplayCase{"longFoldersElided", u"~/projects/customers/northwind/2024/exports/orders.xml",
                                u"~/…/customers/northwind/2024/exports/orders.xml"},
                    DisplayCase{"longFromRoot", u"/var/lib/someservice/cache/deeply/nested/folder/x.xml",
                                u"/…/someservice/cache/deeply/nested/folder/x.xml"},
                    DisplayCase{"longFileName", u"/data/" + std::u16string(60, u'n') + u".xml",
                                u"/…/" + std::u16string(22, u'n') + u"…" + std::u16string(18, u'n') + u".xml"},
                    DisplayCase{"controlCharacters", u"/data/a\tb\nc.xml", u"/data/a\uFFFDb\uFFFDc.xml"},
                    DisplayCase{"bytesThatAreNotUtf8", u"/data/caf\xDCE9\xDCFF.xml", u"/data/caf\uFFFD\uFFFD.xml"},
                    DisplayCase{"pairBeforeTheCutKeptWhole",
                                u"/d/" + std::u16string(21, u'a') + u"\U0001F600" + std::u16string(40, u'b'),
                                u"/…/" + std::u16string(21, u'a') + u"…" + std::u16string(22, u'b')},
                    DisplayCase{"pairAfterTheCutKeptWhole",
                                u"/d/" + std::u16string(40, u'a') + u"\U0001F600" + std::u16string(21, u'b'),
                                u"/…/" + std::u16string(22, u'a') + u"…" + std::u16string(21, u'b')}),
    [](const auto& info) { return std::string(info.param.name); });

// The File menu as the program's resource has it, with the list's place in the middle.
class RecentFileMenu : public RecentFileList {
protected:
    RecentFileMenu()
    {
        AppendMenuW(m_file, MF_STRING, 57600, u"&New\tCtrl+N");
        AppendMenuW(m_file, MF_STRING, 57601, u"&Open...\tCtrl+O");
        AppendMenuW(m_file, MF_SEPARATOR, 0, nullptr);
        // This item's id marks where the list belongs; UpdateMenu puts the entries in its place.
        AppendMenuW(m_file, MF_STRING | MF_GRAYED, kFirstId, u"Recent File");
        AppendMenuW(m_file, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(m_file, MF_STRING, 57665, u"E&xit");
        AppendMenuW(m_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_file), u"&File");
        HMENU help = CreatePopupMenu();
        AppendMenuW(help, MF_STRING, 57664, u"&About Tarnquill...");
        AppendMenuW(m_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), u"&Help");
    }
    // Destroying the bar is enough, since DestroyMenu also destroys the submenus attached to it.
    ~RecentFileMenu() override { DestroyMenu(m_bar); }

    // The File menu, one line per item: id, "grayed" when so, the text.
    std::vector<std::string> FileMenu() const
    {
        std::vector<std::string> lines;
        for (int position = 0; position < GetMenuItemCount(m_file); ++position) {
            const UINT state = GetMenuState(m_file, static_cast<UINT>(position), MF_BYPOSITION);
            if (state & MF_SEPARATOR) {
                lines.push_back("----");
                continue;
            }
            const LPCWSTR text = GetMenuTextPointer(m_file, static_cast<UINT>(position), MF_BYPOSITION);
            lines.push_back(std::to_string(GetMenuItemID(m_file, position)) + ((state & MF_GRAYED) ? " grayed " : " ") +
                            CString(text).ToUtf8());
        }
        return lines;
    }
    // Frames the given entry lines with the fixed items around the list's place, so each
    // comparison also proves that those items were not touched.
    std::vector<std::string> Expected(std::vector<std::string> entries) const
    {
        std::vector<std::string> lines{"57600 &New\tCtrl+N", "57601 &Open...\tCtrl+O", "----"};
        lines.insert(lines.end(), entries.begin(), entries.end());
        lines.insert(lines.end(), {"----", "57665 E&xit"});
        return lines;
    }

    // Both handles are created before the constructor body, which appends to them.
    HMENU m_bar = CreateMenu();
    HMENU m_file = CreatePopupMenu();
};

TEST_F(RecentFileMenu, EmptyListShowsTheGrayedPlaceholder)
{
    m_list.UpdateMenu(m_bar);
    // The second update must find the place again and leave a single placeholder.
    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), Expected({"57616 grayed Recent File"}));
}

// An entry's command id is 57616 plus its index, and its shown number is the index plus one.
TEST_F(RecentFileMenu, EntriesStandInPlaceInOrderAndFollowChanges)
{
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) m_list.Add(File(name));
    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), Expected({"57616 &1 ~/c.xml", "57617 &2 ~/b.xml", "57618 &3 ~/a.xml"}));

    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), Expected({"57616 &1 ~/c.xml", "57617 &2 ~/b.xml", "57618 &3 ~/a.xml"}));

    // From c, b, a: adding a moves it to the front, then d and e go before it and b falls off,
    // which leaves e, d, a, c.
    for (const char* name : {"a.xml", "d.xml", "e.xml"}) m_list.Add(File(name));
    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), Expected({"57616 &1 ~/e.xml", "57617 &2 ~/d.xml", "57618 &3 ~/a.xml", "57619 &4 ~/c.xml"}));

    // Removes e, which leaves d, a, c; index 2 is then c.
    m_list.Remove(0);
    m_list.Remove(2);
    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), Expected({"57616 &1 ~/d.xml", "57617 &2 ~/a.xml"}));

    // Emptying the list must bring back the grayed placeholder, or later updates would have no
    // place to fill.
    m_list.Remove(0);
    m_list.Remove(0);
    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), Expected({"57616 grayed Recent File"}));
}

// In menu text a single & marks the next character as the access key and && shows one ampersand.
// Those in file names are therefore doubled, while the one before the entry's number stays single.
TEST_F(RecentFileMenu, AmpersandsInNamesAreDoubled)
{
    m_list.Add(File("R&D.xml"));
    m_list.Add(File("&&.xml"));
    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), Expected({"57616 &1 ~/&&&&.xml", "57617 &2 ~/R&&D.xml"}));
}

TEST_F(RecentFileMenu, MenuWithoutThePlaceIsLeftAlone)
{
    m_list.Add(File("a.xml"));
    // By command, the item is found through the bar although it sits in the File submenu.
    DeleteMenu(m_bar, kFirstId, MF_BYCOMMAND);
    const std::vector<std::string> before = FileMenu();
    m_list.UpdateMenu(m_bar);
    EXPECT_EQ(FileMenu(), before);
    // Nothing can be compared here; the call only has to return when given no menu.
    m_list.UpdateMenu(nullptr);
}

}  // namespace
