/*
 * Checks a settings store against the .ini file it keeps on disk, and a command line parser
 * against argument lists. Each store test points XDG_CONFIG_HOME at a folder of its own. A restart
 * is played by opening another store with the same key and application name, so a value read there
 * must have passed through the file. Refused writes are checked both in the store that refused
 * them and, where a file exists, in the file or a fresh store, since neither may keep a part of
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/framework/CommandLineInfo.h"
#include "platform/framework/ProfileStore.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {

const CString kKey(u"Local AppWizard-Generated Applications");
const CString kApp(u"tarnquill");

// Every test keeps its settings in a configuration folder of its own.
class ProfileStore : public testing::Test {
protected:
    // Only names the configuration folder and does not create it; a store must make the folders it
    // needs when it first writes.
    ProfileStore() { m_configHome.Set(ConfigFolder().string()); }
    std::filesystem::path ConfigFolder() const { return m_folder.Path() / "config"; }
    // Spells out the expected place independently of the store, so tests can prepare or inspect
    // the file without asking GetFilePath.
    std::filesystem::path SettingsFile() const { return ConfigFolder() / kKey.ToUtf8() / "tarnquill.ini"; }
    // The settings file and its folder made read-only: no write can reach the file.
    void MakeSettingsReadOnly() const
    {
        std::filesystem::permissions(SettingsFile(), std::filesystem::perms::owner_read);
        // Without write permission on the folder the file cannot be replaced by renaming a new one
        // over it either. The execute bit stays, as the file could not be reached for reading
        // without it.
        std::filesystem::permissions(SettingsFile().parent_path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }

    TempDir m_folder;
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME"};
    // Given a value only by the location tests, where the home folder decides the path once
    // XDG_CONFIG_HOME is unset.
    ScopedEnvironment m_home{"HOME"};
};

struct LocationCase {
    const char* name;
    bool withKey;
    bool withConfigHome;
    const char* expected;  // under the test's folder
};

class ProfileStoreLocation : public ProfileStore, public testing::WithParamInterface<LocationCase> {};

// The key adds one folder level and the application name gives the .ini file; with an empty key
// the file lies directly in the configuration folder. When XDG_CONFIG_HOME is unset, .config under
// the home folder takes its place.
TEST_P(ProfileStoreLocation, FileLiesUnderTheKeyAndTheApplicationName)
{
    const LocationCase& c = GetParam();
    m_home.Set((m_folder.Path() / "home").string());
    if (!c.withConfigHome) m_configHome.Unset();
    CProfileStore store(c.withKey ? kKey : CString(), kApp);
    // The write has to come first: it creates the folders and the file that the last check looks
    // for.
    ASSERT_TRUE(store.WriteProfileString(u"Settings", u"Entry", u"value"));

    const std::filesystem::path expected = m_folder.Path() / c.expected;
    EXPECT_EQ(store.GetFilePath().ToUtf8(), expected.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(expected)) << expected;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileStoreLocation,
    testing::Values(LocationCase{"underKey", true, true, "config/Local AppWizard-Generated Applications/tarnquill.ini"},
                    LocationCase{"withoutKey", false, true, "config/tarnquill.ini"},
                    LocationCase{"homeConfigWhenUnset", true, false,
                                 "home/.config/Local AppWizard-Generated Applications/tarnquill.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileStore, ValuesSurviveARestart)
{
    {
        CProfileStore store(kKey, kApp);
        ASSERT_TRUE(store.WriteProfileString(u"Recent File List", u"File1", u"/data/a.xml"));
        ASSERT_TRUE(store.WriteProfileInt(u"Settings", u"Width", -640));
        ASSERT_TRUE(store.WriteProfileString(u"Settings", u"Gone", u"soon"));
        // A null value deletes the entry, so the read after the restart must give the default and
        // not an empty string.
        ASSERT_TRUE(store.WriteProfileString(u"Settings", u"Gone", nullptr));
    }
    CProfileStore store;
    // Opening a default-constructed store must reach the same file as the constructor that takes
    // the names.
    ASSERT_TRUE(store.Open(kKey, kApp));
    EXPECT_EQ(store.GetProfileString(u"Recent File List", u"File1", u"none"), u"/data/a.xml");
    EXPECT_EQ(store.GetProfileInt(u"Settings", u"Width", 0), -640);
    EXPECT_EQ(store.GetProfileString(u"Settings", u"Gone", u"none"), u"none");
    EXPECT_EQ(store.GetProfileString(u"Settings", u"Never", u"none"), u"none");
    // Another application under the same key has settings of its own.
    CProfileStore other(kKey, u"other");
    EXPECT_EQ(other.GetProfileString(u"Recent File List", u"File1", u"none"), u"none");
}

// Joined with a slash, section "a/b" with entry "x" and section "a" with entry "b/x" would both
// become a/b/x. The "a%2Fb" pair catches an escape that is not itself escaped, and "General" is a
// section name that QSettings treats specially.
TEST_F(ProfileStore, NamesAreTakenLiterally)
{
    // Pairs that a store treating '/' or '\\' as a path would mix up.
    const std::pair<CString, CString> names[] = {
        {u"a/b", u"x"},
        {u"a", u"b/x"},
        {u"a\\b", u"x"},
        {u"a%2Fb", u"x"},
        {u"a", u"b\\x"},
        {u"/a", u"x/"},
        {u" spaced section ", u" spaced entry "},
        {u"General", u"x"},
        {u"Ünï [c]", u"=;#"},
    };
    {
        CProfileStore store(kKey, kApp);
        // Each pair stores its own index, so if two pairs shared one place the later write would
        // show up under the earlier name.
        for (std::size_t i = 0; i < std::size(names); ++i)
            ASSERT_TRUE(store.WriteProfileInt(names[i].first, names[i].second, static_cast<int>(i)));
    }
    CProfileStore store(kKey, kApp);
    // Reading starts only after all pairs are written, and the default of -1 is never a stored
    // index, so a lost entry differs from a mixed-up one.
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(store.GetProfileInt(names[i].first, names[i].second, -1), static_cast<int>(i))
            << names[i].first.ToUtf8() << " / " << names[i].second.ToUtf8();
}

struct ValueCase {
    const char* name;
    std::u16string value;
};

class ProfileStoreValue : public ProfileStore, public testing::WithParamInterface<ValueCase> {};

// Each store is a temporary that ends with its statement, so the value is written out before the
// second store reads it. No case holds the text "default", so the empty case proves that a stored
// empty string is not taken for a missing entry.
TEST_P(ProfileStoreValue, RoundTripsThroughTheFile)
{
    ASSERT_TRUE(CProfileStore(kKey, kApp).WriteProfileString(u"S", u"E", GetParam().value.c_str()));
    EXPECT_EQ(CProfileStore(kKey, kApp).GetProfileString(u"S", u"E", u"default").Str(), GetParam().value);
}

// Values that the file format could misread: a comma can split a list, a semicolon starts a
// comment, a backslash starts an escape, and @Variant( is the mark QSettings puts before
// serialised values. All must come back as plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileStoreValue,
    testing::Values(ValueCase{"empty", u""}, ValueCase{"outerSpaces", u"  a  "}, ValueCase{"commas", u"a, b,c"},
                    ValueCase{"quotes", u"\"a\" 'b'"}, ValueCase{"lineBreaks", u"a\nb\r\nc\t"},
                    ValueCase{"variantLookalike", u"@Variant(\\0\\0)"}, ValueCase{"commentLookalike", u";x=y #z"},
                    ValueCase{"backslashes", u"C:\\dir\\"}, ValueCase{"nonAscii", u"Ünïcödé \U0001F600"},
                    ValueCase{"long", std::u16string(20000, u'x')}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const WCHAR* text;
    int expected;
};

class ProfileStoreNumber : public ProfileStore, public testing::WithParamInterface<NumberCase> {};

// Numbers are written as text and read as integers. The default of 7 is not a value that any
// accepted text yields, so getting 7 means the text was refused.
TEST_P(ProfileStoreNumber, ReadsDecimalOrTheDefault)
{
    CProfileStore store(kKey, kApp);
    ASSERT_TRUE(store.WriteProfileString(u"S", u"N", GetParam().text));
    EXPECT_EQ(store.GetProfileInt(u"S", u"N", 7), GetParam().expected);
}

// Outer spaces are allowed, but the rest must be a decimal number as a whole: "12px" does not give
// 12, nor "0x10" 16 or 0. 99999999999 is above 2147483647, the largest 32-bit int, and gives the
// default instead of a wrapped value.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileStoreNumber,
                         testing::Values(NumberCase{"plain", u"42", 42}, NumberCase{"padded", u" -3 ", -3},
                                         NumberCase{"empty", u"", 7}, NumberCase{"word", u"twelve", 7},
                                         NumberCase{"trailingText", u"12px", 7}, NumberCase{"hex", u"0x10", 7},
                                         NumberCase{"tooLarge", u"99999999999", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GarbageCase {
    const char* name;
    std::string bytes;
};

class ProfileStoreGarbage : public ProfileStore, public testing::WithParamInterface<GarbageCase> {};

// A damaged file must neither yield a value for File1 nor block later writes: the same store reads
// defaults, writes the entry, and a new store finds it.
TEST_P(ProfileStoreGarbage, ReadsAsDefaultsAndCanBeWrittenAgain)
{
    // The damaged file is in place before any store has run, so its folder has to be made here.
    std::filesystem::create_directories(SettingsFile().parent_path());
    m_folder.Write(std::filesystem::relative(SettingsFile(), m_folder.Path()).string(), GetParam().bytes);
    {
        CProfileStore store(kKey, kApp);
        EXPECT_EQ(store.GetProfileString(u"Recent File List", u"File1", u"none"), u"none");
        EXPECT_EQ(store.GetProfileInt(u"Recent File List", u"File1", 5), 5);
        EXPECT_TRUE(store.WriteProfileString(u"Recent File List", u"File1", u"/data/a.xml"));
    }
    EXPECT_EQ(CProfileStore(kKey, kApp).GetProfileString(u"Recent File List", u"File1", u"none"), u"/data/a.xml");
}

// The first case passes a length because its bytes include nulls, which would otherwise end the
// string. The quote case damages File2 and still expects no File1, while the variant case puts a
// broken serialised value in File1 itself. The last case is a single line of 1048576 characters.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileStoreGarbage,
                         testing::Values(GarbageCase{"binary", std::string("\x00\xff\xfe\x01[\x80\x00=\x02", 10)},
                                         GarbageCase{"brackets", "[[[\n]]]\n[\n=\n==\n"},
                                         GarbageCase{"unterminatedQuote", "[Recent%20File%20List]\nFile2=\"/a.xml\n"},
                                         GarbageCase{"badVariant",
                                                     "[Recent%20File%20List]\nFile1=@Variant(\\0\\0\\0\\x7f\\xff)\n"},
                                         GarbageCase{"hugeLine", std::string(1 << 20, 'k')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileStore, ClosedOrUnnamedRefusesWrites)
{
    CProfileStore closed;
    EXPECT_FALSE(closed.WriteProfileString(u"S", u"E", u"v"));
    EXPECT_EQ(closed.GetProfileString(u"S", u"E", u"none"), u"none");
    // An empty key is accepted elsewhere, but an empty application name is not, as it would leave
    // the file without a name; the store stays closed.
    EXPECT_FALSE(closed.Open(kKey, CString()));
    EXPECT_FALSE(closed.IsOpen());

    CProfileStore store(kKey, kApp);
    EXPECT_FALSE(store.WriteProfileString(CString(), u"E", u"v"));
    EXPECT_FALSE(store.WriteProfileString(u"S", CString(), u"v"));
    // Neither opening a store nor a refused write may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// A slash in a name becomes an underscore, so "../escape" turns into the single file name
// ".._escape", and a key that is just ".." becomes "_". Neither can then climb out of the
// configuration folder.
TEST_F(ProfileStore, NamesCannotLeaveTheConfigurationFolder)
{
    CProfileStore store(u"..", u"../escape");
    ASSERT_TRUE(store.WriteProfileString(u"S", u"E", u"v"));
    EXPECT_EQ(store.GetFilePath().ToUtf8(), (ConfigFolder() / "_" / ".._escape.ini").string());
}

TEST_F(ProfileStore, BlockedFolderFailsTheWriteAndKeepsNothing)
{
    // A file where the key's folder should be: nothing can be written beneath it.
    std::filesystem::create_directories(ConfigFolder());
    // A regular file now occupies the name of the key's folder, so creating that folder must fail.
    m_folder.Write(("config/" + kKey.ToUtf8()).c_str(), "not a folder");
    CProfileStore store(kKey, kApp);
    EXPECT_FALSE(store.WriteProfileString(u"S", u"E", u"v"));
    // Asked of the same store, which shows that the failed value was not kept in memory either.
    EXPECT_EQ(store.GetProfileString(u"S", u"E", u"none"), u"none");
}

TEST_F(ProfileStore, ReadOnlyFileKeepsTheOtherSettings)
{
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    {
        CProfileStore store(kKey, kApp);
        ASSERT_TRUE(store.WriteProfileString(u"Recent File List", u"File1", u"/data/a.xml"));
        ASSERT_TRUE(store.WriteProfileString(u"Settings", u"Kept", u"yes"));
    }
    // Taken after the writing store is gone and before the permissions change, so it is the text
    // the failed write must leave as it was.
    const std::string before = ReadAll(SettingsFile());
    MakeSettingsReadOnly();

    CProfileStore store(kKey, kApp);
    EXPECT_FALSE(store.WriteProfileString(u"Recent File List", u"File1", u"/data/b.xml"));
    // The store that failed to write must go back to the old value and not answer with the one it
    // could not save.
    EXPECT_EQ(store.GetProfileString(u"Recent File List", u"File1", u"none"), u"/data/a.xml");
    EXPECT_EQ(ReadAll(SettingsFile()), before);
    EXPECT_EQ(CProfileStore(kKey, kApp).GetProfileString(u"Settings", u"Kept", u"none"), u"yes");
}

TEST_F(ProfileStore, BatchWithAnEmptyNameChangesNothing)
{
    CProfileStore store(kKey, kApp);
    ASSERT_TRUE(store.WriteProfileString(u"S", u"A", u"kept"));
    // The entry without a name comes last, so a store that wrote entries one at a time would
    // already have changed A and added B when it met the bad one. Names must be checked before
    // anything is written.
    const ProfileEntry batch[] = {{u"A", u"changed"}, {u"B", u"added"}, {CString(), u"v"}};
    EXPECT_FALSE(store.WriteProfileStrings(u"S", batch));
    EXPECT_FALSE(store.WriteProfileStrings(CString(), batch));
    EXPECT_EQ(store.GetProfileString(u"S", u"A", u"none"), u"kept");
    EXPECT_EQ(store.GetProfileString(u"S", u"B", u"none"), u"none");
}

TEST_F(ProfileStore, ReadOnlyFileRefusesTheWholeBatch)
{
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    {
        CProfileStore store(kKey, kApp);
        const ProfileEntry entries[] = {{u"File1", u"/data/a.xml"}, {u"File2", u"/data/b.xml"}};
        ASSERT_TRUE(store.WriteProfileStrings(u"Recent File List", entries));
    }
    const std::string before = ReadAll(SettingsFile());
    MakeSettingsReadOnly();

    CProfileStore store(kKey, kApp);
    // Mixes a change, a deletion through a null value and a new entry, so the refusal has to undo
    // each kind.
    const ProfileEntry batch[] = {{u"File1", u"/data/c.xml"}, {u"File2", nullptr}, {u"File3", u"/data/a.xml"}};
    EXPECT_FALSE(store.WriteProfileStrings(u"Recent File List", batch));
    EXPECT_EQ(ReadAll(SettingsFile()), before);
    // Neither the store nor the file took any part of the batch.
    CProfileStore restarted(kKey, kApp);
    // The store that refused the batch shows what is in memory, and the one opened afterwards
    // shows what is in the file.
    for (const CProfileStore* reader : {&store, &restarted}) {
        EXPECT_EQ(reader->GetProfileString(u"Recent File List", u"File1", u"none"), u"/data/a.xml");
        EXPECT_EQ(reader->GetProfileString(u"Recent File List", u"File2", u"none"), u"/data/b.xml");
        EXPECT_EQ(reader->GetProfileString(u"Recent File List", u"File3", u"none"), u"none");
    }
}

struct CommandLineCase {
    const char* name;
    // Plain pointers, so that a case can include a null argument.
    std::vector<const char*> arguments;  // after the program's name
    CCommandLineInfo::ShellCommand command;
    std::u16string fileName;
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ParsesNoArgumentOrOneFileName)
{
    // The first element stands for the program's name, which the parser must not take for a file.
    std::vector<const char*> argv{"tarnquill"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    CCommandLineInfo info;
    ParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(info.m_nShellCommand, GetParam().command);
    EXPECT_EQ(info.m_strFileName.Str(), GetParam().fileName);
}

// The first argument that is neither empty, null nor a flag becomes the file name, and later ones
// are ignored. A lone "-" counts as a flag, while "--" ends the flags, so "-a.xml" after it is a
// name. A byte that is not UTF-8 is kept as a lone surrogate: 0xFF becomes U+DCFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(CommandLineCase{"none", {}, CCommandLineInfo::FileNew, u""},
                    CommandLineCase{"oneFile", {"dir/a b.xml"}, CCommandLineInfo::FileOpen, u"dir/a b.xml"},
                    CommandLineCase{"flagsIgnored", {"-x", "a.xml", "--wide"}, CCommandLineInfo::FileOpen, u"a.xml"},
                    CommandLineCase{"onlyFlags", {"-", "-x"}, CCommandLineInfo::FileNew, u""},
                    CommandLineCase{"secondFileIgnored", {"a.xml", "b.xml"}, CCommandLineInfo::FileOpen, u"a.xml"},
                    CommandLineCase{"dashNameAfterEnd", {"--", "-a.xml"}, CCommandLineInfo::FileOpen, u"-a.xml"},
                    CommandLineCase{"emptyIgnored", {"", "a.xml"}, CCommandLineInfo::FileOpen, u"a.xml"},
                    CommandLineCase{"nullSkipped", {nullptr, "a.xml"}, CCommandLineInfo::FileOpen, u"a.xml"},
                    CommandLineCase{"utf8", {"\xc3\xbc.xml"}, CCommandLineInfo::FileOpen, u"ü.xml"},
                    CommandLineCase{"notUtf8KeepsTheByte", {"\xff.xml"}, CCommandLineInfo::FileOpen, u"\xDCFF.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCommandLine, NullArgumentsMeanANewFile)
{
    CCommandLineInfo info;
    // The count claims three arguments but the array is null, so the parser must check the pointer
    // before relying on the count.
    ParseCommandLine(info, 3, nullptr);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileNew);
}

}  // namespace
