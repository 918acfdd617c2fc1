/*
 * Checks the menu, accelerators, strings, toolbar, About dialog, version block and images that the
 * program registers, table by table and then against one another. The fixture empties the shared
 * resource registry, registers the program's resources before a test body runs and empties the
 * registry again afterwards, so the lookups here depend on running inside it. Helpers flatten a
 * template into lines of text or lists of ids, and the tests compare those with literal expected
 * lists. Parameterised tests tie one command to its keys, label and prompt. Many facts are pinned
 * in more than one test, so a deliberate change to a resource can need several expected lists
 * updated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/framework/Resources.h"
#include "platform/win/WinMenu.h"
#include "res/ProgramResources.h"
#include "res/ResImages.h"
#include "res/Resource.h"

namespace {

// UTF-8 with tabs and line feeds written as \t and \n, so that dumps stay one line per item.
std::string Printable(const WCHAR* text)
{
    // A null pointer gets its own text, so that a dump tells it apart from an empty string; the
    // icon item of the About box is expected to print this way.
    if (!text) return "(null)";
    std::string out;
    // Going byte by byte cannot damage a character: the bytes of a multi-byte UTF-8 sequence are
    // 0x80 or above, so none of them equals a tab or line feed.
    for (char c : CString(text).ToUtf8()) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Keeps tabs and line feeds as they are, unlike Printable, so that callers can look for the tab in
// front of a menu shortcut.
std::string Utf8(const WCHAR* text) { return text ? CString(text).ToUtf8() : std::string("(null)"); }

// Ends each line with a line feed, so two lists compare as multi-line strings and a mismatch is
// reported line by line. An empty list gives an empty string.
std::string Join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Keeps empty fields, so n separators give n + 1 fields: "a\n\nb" split at the line feed gives
// "a", "" and "b". Tests that count fields depend on this.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one empty field makes back() valid from the first character on, and makes an
    // empty text give one empty field rather than none.
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == separator) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// Every registered entry of `type`, in the order of their ids (resource ids are 16-bit).
std::vector<const ResourceEntry*> EntriesOf(WORD type)
{
    std::vector<const ResourceEntry*> entries;
    // The counter is wider than 16 bits on purpose: a WORD would wrap from 0xFFFF to 0 and the
    // loop would not end. The walk upwards is what puts the result in id order, with at most one
    // entry for each id.
    for (UINT id = 0; id <= 0xFFFF; ++id)
        if (const ResourceEntry* entry = AfxFindResource(type, id, 0)) entries.push_back(entry);
    return entries;
}

// The ids of every registered entry of `type`.
std::vector<UINT> IdsOf(WORD type)
{
    // Inherits the ascending order of EntriesOf, so callers must write their expected lists in
    // ascending id order too.
    std::vector<UINT> ids;
    for (const ResourceEntry* entry : EntriesOf(type)) ids.push_back(entry->id);
    return ids;
}

// Every type of resource there is.
constexpr WORD kResourceTypes[] = {RT_BITMAP,      RT_ICON,       RT_MENU,    RT_DIALOG, RT_STRING,
                                   RT_ACCELERATOR, RT_GROUP_ICON, RT_VERSION, RT_TOOLBAR};

// Shared by the plain tests and, through inheritance, by the parameterised ones, so each parameter
// row also starts from a freshly filled registry.
class ProgramResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing comes first so that entries left by earlier code in the same process cannot be
        // mistaken for the program's own.
        AfxClearResources();
        RegisterProgramResources();
    }
    void TearDown() override { AfxClearResources(); }
};

// ---- Menu 128 -------------------------------------------------------------------------------

struct MenuLine {
    // 0 for the items of the menu bar, and one more inside each pop-up.
    int depth;
    // A copy of the template item with its flags untouched, MF_END included.
    MenuTemplateItem item;
};

// Reads one level of the template from `index` on, as the framework does: a pop-up's items follow
// it, and MF_END closes the level. Returns the index after the level, or -1 when the items run
// out before the level is closed.
long ReadMenuLevel(const MenuTemplate& menu, std::size_t index, int depth, std::vector<MenuLine>& lines)
{
    while (index < menu.count) {
        // The reference points into the template, not into `lines`, so it stays valid for the
        // MF_END test below even when the recursion makes `lines` grow.
        const MenuTemplateItem& item = menu.items[index++];
        lines.push_back({depth, item});
        // A pop-up's own items must be read before its MF_END is tested. The last pop-up of a
        // level carries MF_END and still has items after it: "&Help" closes the menu bar, yet its
        // About item follows. Testing MF_END first would return too early and leave those items
        // unread.
        if (item.flags & MF_POPUP) {
            long next = ReadMenuLevel(menu, index, depth + 1, lines);
            if (next < 0) return -1;
            // Continues after the pop-up's closing item, since the recursive call has already
            // recorded everything up to there.
            index = static_cast<std::size_t>(next);
        }
        if (item.flags & MF_END) return static_cast<long>(index);
    }
    // Reached when no item closed the level, which includes an empty template and a pop-up with
    // nothing after it.
    return -1;
}

std::vector<MenuLine> ReadMenu(const MenuTemplate& menu)
{
    std::vector<MenuLine> lines;
    long end = ReadMenuLevel(menu, 0, 0, lines);
    // Equality with the count catches both kinds of damage: -1 when a level stays open, and a
    // smaller index when items are left over after the menu bar has closed. EXPECT is used because
    // ASSERT needs a function returning void; the lines read so far are still returned.
    EXPECT_EQ(end, static_cast<long>(menu.count)) << "the menu's levels do not close at its last item";
    return lines;
}

// Writes one line for each item, indented two spaces for each level, so that nesting, order, ids,
// labels and flags can all be compared as text. A grayed command one level down reads `  57616
// "Recent File" GRAYED`.
std::vector<std::string> DumpMenu(const MenuTemplate& menu)
{
    std::vector<std::string> dump;
    for (const MenuLine& line : ReadMenu(menu)) {
        std::string text(2 * line.depth, ' ');
        // MF_END only marks structure, which the indentation already shows. Left in, it would make
        // the last item of each level print as having unexpected flags.
        const UINT flags = line.item.flags & ~MF_END;
        if (flags & MF_POPUP) text += "POPUP \"" + Printable(line.item.text) + "\"";
        else if (flags & MF_SEPARATOR) text += "SEPARATOR";
        else text += std::to_string(line.item.id) + " \"" + Printable(line.item.text) + "\"";
        if (flags & MF_GRAYED) text += " GRAYED";
        // A flag the dump has no word for appears as the whole number, so it causes a mismatch
        // instead of going unnoticed.
        if (flags & ~(MF_POPUP | MF_SEPARATOR | MF_GRAYED)) text += " flags=" + std::to_string(flags);
        // Pop-ups and separators are expected to have id 0, so an id is printed for them only when
        // it breaks that rule.
        if ((flags & (MF_POPUP | MF_SEPARATOR)) && line.item.id != 0) text += " id=" + std::to_string(line.item.id);
        dump.push_back(text);
    }
    return dump;
}

// The command items of the menu, in order.
std::vector<MenuTemplateItem> CommandItems(const MenuTemplate& menu)
{
    // Goes through ReadMenu, so a template with badly closed levels is reported here as well.
    std::vector<MenuTemplateItem> items;
    for (const MenuLine& line : ReadMenu(menu))
        if (!(line.item.flags & (MF_POPUP | MF_SEPARATOR))) items.push_back(line.item);
    return items;
}

// Scans the flat item array, which needs no knowledge of the nesting. Pop-ups and separators are
// skipped so that their ids cannot match a command. The result points into the template and is
// null when no command has the id.
const MenuTemplateItem* FindMenuItem(const MenuTemplate& menu, UINT id)
{
    for (std::size_t i = 0; i < menu.count; ++i)
        if (!(menu.items[i].flags & (MF_POPUP | MF_SEPARATOR)) && menu.items[i].id == id) return &menu.items[i];
    return nullptr;
}

TEST_F(ProgramResourcesTest, Menu_WholeStructure)
{
    const MenuTemplate* menu = AfxLoadMenuTemplate(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    // The doubled backslashes match what Printable writes, a backslash and a letter in place of
    // the real tab. Ids are in decimal, so 57600 here is 0xE100 in the toolbar bytes.
    const std::vector<std::string> expected = {
        "POPUP \"&File\"",
        "  57600 \"&New\\tCtrl+N\"",
        "  57601 \"&Open...\\tCtrl+O\"",
        "  57603 \"&Save\\tCtrl+S\"",
        "  57604 \"Save &As...\"",
        "  SEPARATOR",
        "  57616 \"Recent File\" GRAYED",
        "  SEPARATOR",
        "  57665 \"E&xit\"",
        "POPUP \"&Edit\"",
        "  57643 \"&Undo\\tCtrl+Z\"",
        "  SEPARATOR",
        "  57635 \"Cu&t\\tCtrl+X\"",
        "  57634 \"&Copy\\tCtrl+C\"",
        "  57637 \"&Paste\\tCtrl+V\"",
        "POPUP \"&Help\"",
        "  57664 \"&About Tarnquill...\"",
    };
    EXPECT_EQ(Join(DumpMenu(*menu)), Join(expected));
}

TEST_F(ProgramResourcesTest, Menu_OnlyRecentFileIsGrayed)
{
    const MenuTemplate* menu = AfxLoadMenuTemplate(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> grayed;
    // Looks at pop-ups and separators too, not just commands, and counts MF_DISABLED, so an item
    // that is disabled without being grayed would also be listed.
    for (std::size_t i = 0; i < menu->count; ++i)
        if (menu->items[i].flags & (MF_GRAYED | MF_DISABLED)) grayed.push_back(menu->items[i].id);
    EXPECT_EQ(grayed, std::vector<UINT>{ID_FILE_MRU_FILE1});
}

TEST_F(ProgramResourcesTest, Menu_ExactlySevenItemsShowAShortcut)
{
    const MenuTemplate* menu = AfxLoadMenuTemplate(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> withShortcut;
    // A tab in the label is what marks a shortcut. The ids are collected in menu order, so the
    // expected list has to follow that order.
    for (const MenuTemplateItem& item : CommandItems(*menu))
        if (Utf8(item.text).find('\t') != std::string::npos) withShortcut.push_back(item.id);
    EXPECT_EQ(withShortcut, (std::vector<UINT>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_CUT,
                                               ID_EDIT_COPY, ID_EDIT_PASTE}));
}

// ---- Accelerator table 128 ------------------------------------------------------------------

std::string KeyName(WORD key)
{
    switch (key) {
    case VK_BACK: return "Backspace";
    case VK_DELETE: return "Delete";
    case VK_INSERT: return "Insert";
    case VK_F6: return "F6";
    default:
        // The virtual-key codes of the letters equal their uppercase ASCII codes, so the code can
        // be used as the character. Other keys fall through to a number, which keeps an unexpected
        // key visible in the dump.
        if (key >= 'A' && key <= 'Z') return std::string(1, static_cast<char>(key));
        return "key" + std::to_string(key);
    }
}

// Adds the modifiers in the fixed order Ctrl, Shift, Alt, so the result can be compared with the
// shortcut text of a menu item: FCONTROL with 'N' gives "Ctrl+N". FVIRTKEY does not affect the
// text.
std::string KeyText(BYTE fVirt, WORD key)
{
    std::string text;
    if (fVirt & FCONTROL) text += "Ctrl+";
    if (fVirt & FSHIFT) text += "Shift+";
    if (fVirt & FALT) text += "Alt+";
    return text + KeyName(key);
}

std::vector<ACCEL> Accelerators()
{
    const AcceleratorTemplate* table = AfxLoadAcceleratorTemplate(IDR_MAINFRAME);
    // A missing table gives an empty list, which the test of the whole table then reports as a
    // mismatch.
    if (!table) return {};
    return {table->entries, table->entries + table->count};
}

TEST_F(ProgramResourcesTest, Accelerators_ThirteenVirtualKeyEntriesInOrder)
{
    std::vector<std::string> dump;
    for (const ACCEL& accel : Accelerators()) {
        std::string line = KeyText(accel.fVirt, accel.key) + " " + std::to_string(accel.cmd);
        // Without FVIRTKEY the key would be a character code instead of a virtual-key code, and
        // the name printed for it could mislead, so that case is marked. The next line does the
        // same for flag bits outside the four known ones.
        if (!(accel.fVirt & FVIRTKEY)) line += " NOT-VIRTKEY";
        if (accel.fVirt & ~(FVIRTKEY | FCONTROL | FSHIFT | FALT)) line += " fVirt=" + std::to_string(accel.fVirt);
        dump.push_back(line);
    }
    const std::vector<std::string> expected = {
        "Ctrl+N 57600",       "Ctrl+O 57601", "Ctrl+S 57603",        "Ctrl+Z 57643",       "Ctrl+X 57635",
        "Ctrl+C 57634",       "Ctrl+V 57637", "Alt+Backspace 57643", "Shift+Delete 57635", "Ctrl+Insert 57634",
        "Shift+Insert 57637", "F6 57680",     "Shift+F6 57681",
    };
    EXPECT_EQ(Join(dump), Join(expected));
}

// The pane commands can be reached by F6 and Shift+F6 but have no menu item, so nothing in the
// menu can be used to check them.
TEST_F(ProgramResourcesTest, Accelerators_PaneKeysHaveNoMenuItem)
{
    const MenuTemplate* menu = AfxLoadMenuTemplate(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    for (UINT id : {ID_NEXT_PANE, ID_PREV_PANE}) EXPECT_EQ(FindMenuItem(*menu, id), nullptr) << id;
}

TEST_F(ProgramResourcesTest, Accelerators_AboutHasNone)
{
    for (const ACCEL& accel : Accelerators()) EXPECT_NE(accel.cmd, ID_APP_ABOUT) << KeyText(accel.fVirt, accel.key);
}

// A binding is the pair of modifiers and key, so Ctrl+Insert and Shift+Insert count as different.
// The insertion reports false for a pair already in the set, and the message then names the
// repeated key.
TEST_F(ProgramResourcesTest, Accelerators_NoKeyIsBoundTwice)
{
    std::set<std::pair<int, int>> keys;
    for (const ACCEL& accel : Accelerators())
        EXPECT_TRUE(keys.insert({accel.fVirt, accel.key}).second) << KeyText(accel.fVirt, accel.key);
}

struct AlternateKeyCase {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters
    // and digits or underscores.
    const char* name;
    // Must include FVIRTKEY, because the lookup compares the whole flag byte.
    BYTE fVirt;
    WORD key;
    char ctrlLetter;  // the Ctrl letter key whose command it gives
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the row. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const AlternateKeyCase& row, std::ostream* os) { *os << row.name; }

class AlternateKeyTest : public ProgramResourcesTest, public ::testing::WithParamInterface<AlternateKeyCase> {};

// Matches the flags exactly rather than testing for bits, so asking for FCONTROL without FVIRTKEY
// finds nothing in a table of virtual keys. The pointer refers to the registered table.
const ACCEL* FindAccelerator(BYTE fVirt, WORD key)
{
    const AcceleratorTemplate* table = AfxLoadAcceleratorTemplate(IDR_MAINFRAME);
    if (!table) return nullptr;
    for (std::size_t i = 0; i < table->count; ++i)
        if (table->entries[i].fVirt == fVirt && table->entries[i].key == key) return &table->entries[i];
    return nullptr;
}

TEST_P(AlternateKeyTest, GivesTheCtrlLetterCommand)
{
    const AlternateKeyCase& row = GetParam();
    const ACCEL* alternate = FindAccelerator(row.fVirt, row.key);
    // The letter has to be uppercase, since it is used directly as a virtual-key code.
    const ACCEL* letter = FindAccelerator(FVIRTKEY | FCONTROL, static_cast<WORD>(row.ctrlLetter));
    ASSERT_NE(alternate, nullptr) << KeyText(row.fVirt, row.key);
    ASSERT_NE(letter, nullptr) << "Ctrl+" << row.ctrlLetter;
    // Compares the two entries with each other instead of with a fixed id: Alt+Backspace and
    // Ctrl+Z must both give the same command, 57643 in the table.
    EXPECT_EQ(alternate->cmd, letter->cmd);
}

INSTANTIATE_TEST_SUITE_P(ProgramResources, AlternateKeyTest,
                         ::testing::Values(AlternateKeyCase{"AltBackspaceUndo", FVIRTKEY | FALT, VK_BACK, 'Z'},
                                           AlternateKeyCase{"ShiftDeleteCut", FVIRTKEY | FSHIFT, VK_DELETE, 'X'},
                                           AlternateKeyCase{"CtrlInsertCopy", FVIRTKEY | FCONTROL, VK_INSERT, 'C'},
                                           AlternateKeyCase{"ShiftInsertPaste", FVIRTKEY | FSHIFT, VK_INSERT, 'V'}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Menu items against keys and prompts ----------------------------------------------------

struct MenuCommandCase {
    const char* name;
    // The key that joins the three tables: the menu item, the accelerator's command and the prompt
    // string all use this same id.
    UINT id;
    const char* shortcut;   // the text after the tab, "" for none
    const char* shortName;  // the prompt's short name, "" when the prompt has none
};

void PrintTo(const MenuCommandCase& row, std::ostream* os) { *os << row.name << " (" << row.id << ")"; }

class MenuCommandTest : public ProgramResourcesTest, public ::testing::WithParamInterface<MenuCommandCase> {};

// "&Open...\tCtrl+O" -> "Open...": the label as shown, without mnemonic marks or shortcut.
std::string ShownLabel(const std::string& text)
{
    // With no tab, find gives npos and substr then takes the whole text, so labels without a
    // shortcut need no special case.
    std::string label = text.substr(0, text.find('\t'));
    label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
    return label;
}

TEST_P(MenuCommandTest, ShortcutMatchesAcceleratorAndLabelMatchesPrompt)
{
    const MenuCommandCase& row = GetParam();
    const MenuTemplate* menu = AfxLoadMenuTemplate(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    const MenuTemplateItem* item = FindMenuItem(*menu, row.id);
    ASSERT_NE(item, nullptr);
    const std::string text = Utf8(item->text);
    const std::size_t tab = text.find('\t');
    // The npos test is needed because npos + 1 wraps to 0, and the whole label would then be taken
    // for a shortcut.
    const std::string shortcut = tab == std::string::npos ? "" : text.substr(tab + 1);
    EXPECT_EQ(shortcut, row.shortcut) << Printable(item->text);

    // The shortcut that the item shows is a key of the accelerator table for the same command.
    if (!shortcut.empty()) {
        // Items such as "Save As..." show no shortcut and have nothing to look up in the
        // accelerator table.
        bool found = false;
        // Each accelerator is turned into text and compared with the label's own: the entry for
        // Ctrl and 'O' becomes "Ctrl+O", and its command must then be the id of the Open item.
        for (const ACCEL& accel : Accelerators())
            if (KeyText(accel.fVirt, accel.key) == shortcut) found = accel.cmd == row.id;
        EXPECT_TRUE(found) << shortcut << " does not give command " << row.id;
    }

    // The prompt's short name is where the label starts: "About Tarnquill..." and "About".
    const std::vector<std::string> prompt = Split(AfxLoadString(row.id).ToUtf8(), '\n');
    // A prompt with a short name splits into exactly two fields. The recent-file prompt has no
    // line feed and gives one field, so its short name is taken as empty.
    const std::string shortName = prompt.size() == 2 ? prompt[1] : "";
    EXPECT_EQ(shortName, row.shortName);
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // test: "Open..." passes for "Open". An empty short name also matches at 0, which is how the
    // recent-file row passes.
    EXPECT_EQ(ShownLabel(text).rfind(shortName, 0), 0u) << ShownLabel(text);
}

INSTANTIATE_TEST_SUITE_P(ProgramResources, MenuCommandTest,
                         ::testing::Values(MenuCommandCase{"New", ID_FILE_NEW, "Ctrl+N", "New"},
                                           MenuCommandCase{"Open", ID_FILE_OPEN, "Ctrl+O", "Open"},
                                           MenuCommandCase{"Save", ID_FILE_SAVE, "Ctrl+S", "Save"},
                                           MenuCommandCase{"SaveAs", ID_FILE_SAVE_AS, "", "Save As"},
                                           MenuCommandCase{"RecentFile", ID_FILE_MRU_FILE1, "", ""},
                                           MenuCommandCase{"Exit", ID_APP_EXIT, "", "Exit"},
                                           MenuCommandCase{"Undo", ID_EDIT_UNDO, "Ctrl+Z", "Undo"},
                                           MenuCommandCase{"Cut", ID_EDIT_CUT, "Ctrl+X", "Cut"},
                                           MenuCommandCase{"Copy", ID_EDIT_COPY, "Ctrl+C", "Copy"},
                                           MenuCommandCase{"Paste", ID_EDIT_PASTE, "Ctrl+V", "Paste"},
                                           MenuCommandCase{"About", ID_APP_ABOUT, "", "About"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- String table ---------------------------------------------------------------------------

TEST_F(ProgramResourcesTest, Strings_EveryEntryWithItsText)
{
    // Keyed by id so that the whole table is compared at once: a missing, an extra and a changed
    // string all fail. The texts are in the form Printable gives, where \\n stands for one line
    // feed.
    std::map<UINT, std::string> expected = {
        {IDR_MAINFRAME, "Tarnquill\\n\\nTarnquill\\n\\n\\nTarnquill.Document\\nTarnquill Document"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {ID_FILE_NEW, "Create a new document\\nNew"},
        {ID_FILE_OPEN, "Open an existing document\\nOpen"},
        {ID_FILE_CLOSE, "Close the active document\\nClose"},
        {ID_FILE_SAVE, "Save the active document\\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\\nSave As"},
        {ID_EDIT_CLEAR, "Erase the selection\\nErase"},
        {ID_EDIT_CLEAR_ALL, "Erase everything\\nErase All"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\\nCopy"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\\nCut"},
        {ID_EDIT_FIND, "Find the specified text\\nFind"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\\nPaste"},
        {ID_EDIT_REPEAT, "Repeat the last action\\nRepeat"},
        {ID_EDIT_REPLACE, "Replace specific text with different text\\nReplace"},
        {ID_EDIT_SELECT_ALL, "Select the entire document\\nSelect All"},
        {ID_EDIT_UNDO, "Undo the last action\\nUndo"},
        {ID_EDIT_REDO, "Redo the previously undone action\\nRedo"},
        {ID_WINDOW_SPLIT, "Split the active window into panes\\nSplit"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\\nAbout"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\\nExit"},
        {ID_NEXT_PANE, "Switch to the next window pane\\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\\nPrevious Pane"},
        {ID_INDICATOR_CAPS, "CAP"},
        {AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents"},
        {AFX_IDS_SCTASKLIST, "Activate Task List"},
    };
    // The recent-file prompts run from 57616 to 57631 and share one text, so they are filled in by
    // a loop.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id) expected[id] = "Open this document";
    std::map<UINT, std::string> registered;
    // Reads the registered data directly as wide text, without AfxLoadString, so this checks what
    // is stored rather than what the loading function returns.
    for (const ResourceEntry* entry : EntriesOf(RT_STRING))
        registered[entry->id] = Printable(static_cast<const WCHAR*>(entry->data));
    EXPECT_EQ(registered, expected);
}

TEST_F(ProgramResourcesTest, Strings_SixteenIdenticalRecentFilePrompts)
{
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id)
        EXPECT_EQ(AfxLoadString(id).ToUtf8(), "Open this document") << id;
    // Both ends of the range are included, hence the + 1.
    EXPECT_EQ(ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1, 16u);
    // The two neighbours are checked differently. The id before the range must have no string at
    // all, while the id after it may have one as long as it is not this prompt.
    EXPECT_EQ(AfxFindResource(RT_STRING, ID_FILE_MRU_FILE1 - 1), nullptr);
    EXPECT_NE(AfxLoadString(ID_FILE_MRU_LAST + 1).ToUtf8(), "Open this document");
}

TEST_F(ProgramResourcesTest, Strings_DocumentTypeHasSevenFields)
{
    // The fields are told apart by position alone, so the empty ones matter: six line feeds give
    // seven fields, and dropping an empty one would shift every field after it.
    const std::vector<std::string> fields = Split(AfxLoadString(IDR_MAINFRAME).ToUtf8(), '\n');
    const std::vector<std::string> expected = {
        "Tarnquill",           // window title
        "",                    // document name
        "Tarnquill",           // type name offered by New
        "",                    // file filter name
        "",                    // file extension
        "Tarnquill.Document",  // registry type id
        "Tarnquill Document",  // registry type name
    };
    EXPECT_EQ(fields, expected);
}

// These texts have no line feed and so no short name. They are read through AfxLoadString, which
// covers the loading path that the whole-table test leaves out.
TEST_F(ProgramResourcesTest, Strings_FrameworkTexts)
{
    EXPECT_EQ(AfxLoadString(AFX_IDS_IDLEMESSAGE).ToUtf8(), "Ready");
    EXPECT_EQ(AfxLoadString(ID_INDICATOR_CAPS).ToUtf8(), "CAP");
    EXPECT_EQ(AfxLoadString(AFX_IDS_SCCLOSE).ToUtf8(), "Close the active window and prompts to save the documents");
    EXPECT_EQ(AfxLoadString(AFX_IDS_SCTASKLIST).ToUtf8(), "Activate Task List");
}

// One command prompt, stored as the description, a line feed and the short name.
struct PromptCase {
    const char* name;
    UINT id;
    const char* description;  // shown in the status bar
    const char* shortName;    // shown as the tooltip
};

void PrintTo(const PromptCase& row, std::ostream* os) { *os << row.name << " (" << row.id << ")"; }

class PromptTest : public ProgramResourcesTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, DescriptionThenShortName)
{
    const PromptCase& row = GetParam();
    const std::vector<std::string> fields = Split(AfxLoadString(row.id).ToUtf8(), '\n');
    // Comparing the whole list also fixes the count, so a prompt with a third field fails even
    // when the first two are right.
    EXPECT_EQ(fields, (std::vector<std::string>{row.description, row.shortName}));
}

// Includes commands that have a prompt but no menu item, key or tool button, such as Find and
// Replace. The recent-file prompts are absent because they have no second field to compare.
INSTANTIATE_TEST_SUITE_P(
    ProgramResources, PromptTest,
    ::testing::Values(
        PromptCase{"New", ID_FILE_NEW, "Create a new document", "New"},
        PromptCase{"Open", ID_FILE_OPEN, "Open an existing document", "Open"},
        PromptCase{"Close", ID_FILE_CLOSE, "Close the active document", "Close"},
        PromptCase{"Save", ID_FILE_SAVE, "Save the active document", "Save"},
        PromptCase{"SaveAs", ID_FILE_SAVE_AS, "Save the active document with a new name", "Save As"},
        PromptCase{"Erase", ID_EDIT_CLEAR, "Erase the selection", "Erase"},
        PromptCase{"EraseAll", ID_EDIT_CLEAR_ALL, "Erase everything", "Erase All"},
        PromptCase{"Copy", ID_EDIT_COPY, "Copy the selection and put it on the Clipboard", "Copy"},
        PromptCase{"Cut", ID_EDIT_CUT, "Cut the selection and put it on the Clipboard", "Cut"},
        PromptCase{"Find", ID_EDIT_FIND, "Find the specified text", "Find"},
        PromptCase{"Paste", ID_EDIT_PASTE, "Insert Clipboard contents", "Paste"},
        PromptCase{"Repeat", ID_EDIT_REPEAT, "Repeat the last action", "Repeat"},
        PromptCase{"Replace", ID_EDIT_REPLACE, "Replace specific text with different text", "Replace"},
        PromptCase{"SelectAll", ID_EDIT_SELECT_ALL, "Select the entire document", "Select All"},
        PromptCase{"Undo", ID_EDIT_UNDO, "Undo the last action", "Undo"},
        PromptCase{"Redo", ID_EDIT_REDO, "Redo the previously undone action", "Redo"},
        PromptCase{"Split", ID_WINDOW_SPLIT, "Split the active window into panes", "Split"},
        PromptCase{"About", ID_APP_ABOUT, "Display program information, version number and copyright", "About"},
        PromptCase{"Exit", ID_APP_EXIT, "Quit the application; prompts to save documents", "Exit"},
        PromptCase{"NextPane", ID_NEXT_PANE, "Switch to the next window pane", "Next Pane"},
        PromptCase{"PreviousPane", ID_PREV_PANE, "Switch back to the previous window pane", "Previous Pane"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Toolbar 128 ----------------------------------------------------------------------------

std::vector<WORD> ToolbarWords()
{
    const ResourceEntry* entry = AfxFindResource(RT_TOOLBAR, IDR_MAINFRAME);
    // A missing toolbar gives an empty list, so callers that index into the words must check the
    // size first.
    if (!entry) return {};
    const auto* bytes = static_cast<const unsigned char*>(entry->data);
    std::vector<WORD> words;
    // Joins each pair of bytes low byte first, whatever the byte order of the machine: 0x01 and
    // 0xE1 give 0xE101, which is 57601. The i + 1 bound keeps the second byte inside the data when
    // the size is odd.
    for (std::size_t i = 0; i + 1 < entry->size; i += 2)
        words.push_back(static_cast<WORD>(bytes[i] | bytes[i + 1] << 8));
    return words;
}

std::vector<WORD> ToolbarCommands()
{
    std::vector<WORD> words = ToolbarWords();
    // The first four words are the header: version, button width, button height and item count.
    // The rest are command ids, with 0 for a separator. The size test keeps begin() + 4 from
    // passing the end when the header is incomplete.
    return words.size() > 4 ? std::vector<WORD>(words.begin() + 4, words.end()) : std::vector<WORD>{};
}

TEST_F(ProgramResourcesTest, Toolbar_TwentySixBytes)
{
    const ResourceEntry* entry = AfxFindResource(RT_TOOLBAR, IDR_MAINFRAME);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(RT_TOOLBAR, 241);
    const auto* data = static_cast<const unsigned char*>(entry->data);
    const std::vector<unsigned char> bytes(data, data + entry->size);
    // Eight header bytes and nine items of two bytes make the 26 bytes. Each word is stored low
    // byte first, so 57600, or 0xE100, appears as 0x00, 0xE1.
    const std::vector<unsigned char> expected = {
        0x01, 0x00, 0x10, 0x00, 0x10, 0x00, 0x09, 0x00,  // version 1, 16 by 16, 9 items
        0x00, 0xE1, 0x01, 0xE1, 0x03, 0xE1, 0x00, 0x00,  // 57600, 57601, 57603, separator
        0x23, 0xE1, 0x22, 0xE1, 0x25, 0xE1, 0x00, 0x00,  // 57635, 57634, 57637, separator
        0x40, 0xE1,                                      // 57664
    };
    EXPECT_EQ(bytes, expected);
}

TEST_F(ProgramResourcesTest, Toolbar_MatchesTheCommandBarButtons)
{
    const std::vector<WORD> words = ToolbarWords();
    ASSERT_GE(words.size(), 4u);
    // The count stored in the header must agree with the number of ids that follow it, separators
    // included: 9 in both places.
    EXPECT_EQ(words[3], ToolbarCommands().size());
    EXPECT_EQ(ToolbarCommands(), (std::vector<WORD>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT,
                                                    ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_APP_ABOUT}));
}

TEST_F(ProgramResourcesTest, Toolbar_OneBitmapImagePerButton)
{
    const std::vector<WORD> words = ToolbarWords();
    ASSERT_GE(words.size(), 4u);
    const ResourceEntry* bitmap = AfxFindResource(RT_BITMAP, IDB_TOOLBAR);
    ASSERT_NE(bitmap, nullptr);
    // 26 bytes is the least that holds both fields read below, as the height takes up bytes 22 to
    // 25.
    ASSERT_GE(bitmap->size, 26u);
    const auto* bmp = static_cast<const unsigned char*>(bitmap->data);
    // Reads a signed 32-bit value stored low byte first. The top byte is widened to unsigned
    // before the shift, because shifting it into the sign bit of an int is best avoided; the final
    // cast restores the sign.
    auto int32At = [bmp](std::size_t offset) {
        return static_cast<std::int32_t>(bmp[offset] | bmp[offset + 1] << 8 | bmp[offset + 2] << 16 |
                                         static_cast<std::uint32_t>(bmp[offset + 3]) << 24);
    };
    const std::vector<WORD> commands = ToolbarCommands();
    // Separators have no picture in the bitmap, so of the 9 items only 7 count, and the expected
    // width is 7 * 16 = 112 pixels.
    const auto buttons = std::count_if(commands.begin(), commands.end(), [](WORD id) { return id != 0; });
    EXPECT_EQ(int32At(18), buttons * words[1]);           // width: the buttons side by side
    // A bitmap whose rows run from the top down stores its height as a negative number, so only
    // the size of the value is compared with the button height.
    EXPECT_EQ(std::abs(int32At(22)), int32_t{words[2]});  // height, whichever way the rows run
}

TEST_F(ProgramResourcesTest, Toolbar_TooltipsAreThePromptShortNames)
{
    std::vector<std::string> tooltips;
    for (WORD id : ToolbarCommands()) {
        if (id == 0) continue;
        const std::vector<std::string> prompt = Split(AfxLoadString(id).ToUtf8(), '\n');
        // A prompt without a short name puts a placeholder with its id into the list, so the
        // failed comparison shows which button is at fault.
        tooltips.push_back(prompt.size() == 2 ? prompt[1] : "(no short name for " + std::to_string(id) + ")");
    }
    EXPECT_EQ(tooltips, (std::vector<std::string>{"New", "Open", "Save", "Cut", "Copy", "Paste", "About"}));
}

// ---- Across the tables ----------------------------------------------------------------------

TEST_F(ProgramResourcesTest, Commands_EveryCommandHasAPromptWithAShortName)
{
    const MenuTemplate* menu = AfxLoadMenuTemplate(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    // A set, because most commands occur in more than one table. The menu gives 11 ids, the
    // accelerators add the two pane commands and the toolbar adds no new one, which makes 13.
    std::set<UINT> ids;
    for (const MenuTemplateItem& item : CommandItems(*menu)) ids.insert(item.id);
    for (const ACCEL& accel : Accelerators()) ids.insert(accel.cmd);
    for (WORD id : ToolbarCommands())
        if (id != 0) ids.insert(id);
    // Pins the combined set, so a command added to any of the three tables has to be added here as
    // well as being given a prompt.
    EXPECT_EQ(ids, (std::set<UINT>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_MRU_FILE1,
                                   ID_APP_EXIT, ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_APP_ABOUT,
                                   ID_NEXT_PANE, ID_PREV_PANE}));
    for (UINT id : ids) {
        const std::string prompt = AfxLoadString(id).ToUtf8();
        // The recent-file prompt is the one without a short name; it names no tool button.
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
            EXPECT_EQ(prompt, "Open this document");
            continue;
        }
        const std::vector<std::string> fields = Split(prompt, '\n');
        // Must be an ASSERT: the next two lines index both fields, which would run past the end if
        // the prompt had only one.
        ASSERT_EQ(fields.size(), 2u) << id << ": \"" << prompt << "\"";
        EXPECT_FALSE(fields[0].empty()) << id;
        EXPECT_FALSE(fields[1].empty()) << id;
    }
}

TEST_F(ProgramResourcesTest, Commands_EveryToolButtonIsAlsoAMenuItem)
{
    const MenuTemplate* menu = AfxLoadMenuTemplate(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    for (WORD id : ToolbarCommands()) {
        // 0 marks a separator, which has no command to look for.
        if (id != 0) {
            EXPECT_NE(FindMenuItem(*menu, id), nullptr) << id;
        }
    }
}

// ---- Dialog 100 -----------------------------------------------------------------------------

std::string DumpDialogItem(const DialogItemTemplate& item)
{
    // The formatted text is 30 characters, two values of ten with their labels, so it fits with
    // room to spare. Hexadecimal keeps the style bits readable.
    char style[64];
    std::snprintf(style, sizeof style, "style=0x%08X ex=0x%08X", static_cast<unsigned>(item.style),
                  static_cast<unsigned>(item.exStyle));
    // The conversion to std::string makes the first + a concatenation, since a char array cannot
    // be added to a string literal.
    return std::string(style) + " at " + std::to_string(item.x) + "," + std::to_string(item.y) + " size " +
           std::to_string(item.cx) + "x" + std::to_string(item.cy) + " id=" + std::to_string(item.id) + " " +
           Utf8(item.className) + " text=" + Printable(item.text) + " resource=" + std::to_string(item.resourceId);
}

TEST_F(ProgramResourcesTest, Dialog_AboutBoxTemplate)
{
    const DialogTemplate* dialog = AfxLoadDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(dialog, nullptr);
    // Adds up as 0x80000000 for popup, 0x00C00000 for caption, 0x00080000 for system menu, 0x80
    // for modal frame and 0x40 for set font.
    EXPECT_EQ(dialog->style, 0x80C800C0u);    // popup, caption, system menu, modal frame, set font
    EXPECT_EQ(dialog->exStyle, 0x80000000u);  // OK button in the caption
    // Position and size are in dialog units, not pixels. They scale with the dialog's font, so the
    // point size and font name checked below also decide how large the box appears.
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, 125);
    EXPECT_EQ(dialog->cy, 55);
    EXPECT_EQ(Utf8(dialog->caption), "About Tarnquill");
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(Utf8(dialog->fontName), "System");

    std::vector<std::string> items;
    for (std::size_t i = 0; i < dialog->itemCount; ++i) items.push_back(DumpDialogItem(dialog->items[i]));
    // All three items have 0x50000000, child and visible. The 3 in the first style makes that
    // static control an icon, which is why it has a null text and names its picture by resource id
    // 128 instead. The text items have resource id 0.
    const std::vector<std::string> expected = {
        "style=0x50000003 ex=0x00000000 at 11,17 size 20x20 id=-1 Static text=(null) resource=128",
        "style=0x50020080 ex=0x00000000 at 40,10 size 65x8 id=-1 Static text=Tarnquill Version 1.0 resource=0",
        "style=0x50020000 ex=0x00000000 at 40,25 size 65x8 id=-1 Static "
        "text=Copyright (C) 2026 The Tarnquill developers resource=0",
    };
    EXPECT_EQ(Join(items), Join(expected));
}

TEST_F(ProgramResourcesTest, Dialog_IconIsTheApplicationIcon)
{
    const DialogTemplate* dialog = AfxLoadDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(dialog, nullptr);
    // Protects the access to items[0] below, which is the icon in the order fixed by the template
    // test.
    ASSERT_GE(dialog->itemCount, 1u);
    EXPECT_NE(AfxFindResource(RT_GROUP_ICON, dialog->items[0].resourceId), nullptr);
}

// ---- Version block --------------------------------------------------------------------------

TEST_F(ProgramResourcesTest, Version_FixedFields)
{
    const VersionTemplate* version = AfxLoadVersionTemplate(VS_VERSION_INFO);
    ASSERT_NE(version, nullptr);
    // The version is an array of four words, copied into a vector so that all four compare and
    // print together.
    EXPECT_EQ(std::vector<WORD>(version->fileVersion, version->fileVersion + 4), (std::vector<WORD>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<WORD>(version->productVersion, version->productVersion + 4), (std::vector<WORD>{1, 0, 0, 1}));
    // The mask tells which bits of fileFlags carry meaning, so the 0 below states that none of
    // those flags is set.
    EXPECT_EQ(version->fileFlagsMask, 0x3Fu);
    EXPECT_EQ(version->fileFlags, 0u);
    EXPECT_EQ(version->fileOs, 4u);
    EXPECT_EQ(version->fileType, 1u);
    EXPECT_EQ(version->fileSubtype, 0u);
    EXPECT_EQ(version->fileDateMs, 0u);
    EXPECT_EQ(version->fileDateLs, 0u);
    // The block's name is the language and code page written as eight hexadecimal digits: 0409 and
    // then 04B0. The translation pair checked below must hold the same two numbers, because
    // readers of version information build the block name from it.
    EXPECT_EQ(Utf8(version->stringBlock), "040904B0");
    EXPECT_EQ(version->translationLanguage, 0x0409);
    EXPECT_EQ(version->translationCodePage, 0x04B0);
}

TEST_F(ProgramResourcesTest, Version_Strings)
{
    const VersionTemplate* version = AfxLoadVersionTemplate(VS_VERSION_INFO);
    ASSERT_NE(version, nullptr);
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < version->stringCount; ++i)
        strings.push_back(Utf8(version->strings[i].key) + "=" + Printable(version->strings[i].value));
    // The list is in stored order. An empty value shows as nothing after the equals sign, while a
    // null one would show as "(null)" and fail.
    const std::vector<std::string> expected = {
        "CompanyName=",
        "FileDescription=Tarnquill WCE MFC Application",
        "FileVersion=1, 0, 0, 1",
        "InternalName=Tarnquill",
        "LegalCopyright=Copyright (C) 2026 The Tarnquill developers",
        "LegalTrademarks=",
        "OriginalFilename=Tarnquill.EXE",
        "ProductName=Tarnquill Application",
        "ProductVersion=1, 0, 0, 1",
    };
    EXPECT_EQ(Join(strings), Join(expected));
}

TEST_F(ProgramResourcesTest, Version_CopyrightIsTheAboutBoxNotice)
{
    const VersionTemplate* version = AfxLoadVersionTemplate(VS_VERSION_INFO);
    const DialogTemplate* dialog = AfxLoadDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(dialog, nullptr);
    // The exact count matters because the notice is taken by position as items[2]; an added or
    // removed item has to be noticed before that access.
    ASSERT_EQ(dialog->itemCount, 3u);
    // The placeholder stays when no LegalCopyright string is found, so the comparisons below fail
    // with a clear text.
    std::string copyright = "(missing)";
    for (std::size_t i = 0; i < version->stringCount; ++i)
        if (Utf8(version->strings[i].key) == "LegalCopyright") copyright = Utf8(version->strings[i].value);
    EXPECT_EQ(copyright, Utf8(dialog->items[2].text));
    // Ties both places to the shared constant as well, so the notice has to be the same text in
    // all three.
    EXPECT_EQ(copyright, Utf8(kCopyrightNotice));
}

// ---- Registration ---------------------------------------------------------------------------

TEST_F(ProgramResourcesTest, Registration_ImagesAreTheGeneratedFiles)
{
    const ResourceEntry* toolButtons = AfxFindResource(RT_BITMAP, IDB_TOOLBAR);
    const ResourceEntry* nodeImages = AfxFindResource(RT_BITMAP, IDB_NODEIMAGES);
    const ResourceEntry* icon = AfxFindResource(RT_GROUP_ICON, IDR_MAINFRAME);
    ASSERT_NE(toolButtons, nullptr);
    ASSERT_NE(nodeImages, nullptr);
    ASSERT_NE(icon, nullptr);
    // This compares addresses, not contents: the registry must point at the image arrays
    // themselves and not at copies of them.
    EXPECT_EQ(toolButtons->data, kBitmap128);
    EXPECT_EQ(toolButtons->size, kBitmap128Size);
    EXPECT_EQ(nodeImages->data, kBitmap130);
    EXPECT_EQ(nodeImages->size, kBitmap130Size);
    EXPECT_EQ(icon->data, kIcon128);
    EXPECT_EQ(icon->size, kIcon128Size);
    // Lists every id of the type, so an extra image fails as well as a missing one. The icon is
    // registered under RT_GROUP_ICON alone, and so the RT_ICON list must be empty.
    EXPECT_EQ(IdsOf(RT_BITMAP), (std::vector<UINT>{IDB_TOOLBAR, IDB_NODEIMAGES}));
    EXPECT_EQ(IdsOf(RT_GROUP_ICON), (std::vector<UINT>{IDR_MAINFRAME}));
    EXPECT_EQ(IdsOf(RT_ICON), (std::vector<UINT>{}));
}

TEST_F(ProgramResourcesTest, Registration_EveryResourceInEnglishUnitedStatesOnly)
{
    // The ids are plain numbers here on purpose of the check: a changed value behind a name such
    // as IDR_MAINFRAME would pass the tests that use the name but fail this one.
    const std::pair<WORD, UINT> resources[] = {
        {RT_MENU, 128},  {RT_ACCELERATOR, 128}, {RT_STRING, 128}, {RT_DIALOG, 100},     {RT_TOOLBAR, 128},
        {RT_VERSION, 1}, {RT_BITMAP, 128},      {RT_BITMAP, 130}, {RT_GROUP_ICON, 128},
    };
    for (const auto& [type, id] : resources) {
        // The lookup is made with language 0, and the language the entry was registered with is
        // then read from the entry itself.
        const ResourceEntry* entry = AfxFindResource(type, id, 0);
        ASSERT_NE(entry, nullptr) << type << "/" << id;
        EXPECT_EQ(entry->language, 0x0409) << type << "/" << id;
    }
    // Nothing else, the string table aside (its entries are checked one by one), and every entry
    // in that one language.
    std::set<std::pair<WORD, UINT>> registered;
    std::set<std::pair<WORD, UINT>> expected;
    // The one string in the list is only looked up above. It is left out of the sets because the
    // string table has many more ids than that.
    for (const auto& [type, id] : resources)
        if (type != RT_STRING) expected.insert({type, id});
    for (WORD type : kResourceTypes) {
        for (const ResourceEntry* entry : EntriesOf(type)) {
            if (type != RT_STRING) registered.insert({type, entry->id});
            // Checked for strings too, although they are left out of the comparison of ids.
            EXPECT_EQ(entry->language, 0x0409) << type << "/" << entry->id;
        }
    }
    EXPECT_EQ(registered, expected);
}

TEST_F(ProgramResourcesTest, Registration_AgainAddsNothing)
{
    // Every entry of every type, with what it holds.
    const auto everything = [] {
        // The data pointer is part of the tuple, so an entry replaced by an equal one at another
        // address would also count as a change.
        std::vector<std::tuple<WORD, UINT, WORD, const void*, std::size_t>> entries;
        for (WORD type : kResourceTypes)
            for (const ResourceEntry* entry : EntriesOf(type))
                entries.emplace_back(entry->type, entry->id, entry->language, entry->data, entry->size);
        return entries;
    };
    const auto before = everything();
    // This is the second registration, as SetUp has already made the first. The snapshot before it
    // must therefore be taken with the registry already filled.
    RegisterProgramResources();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(IdsOf(RT_MENU), (std::vector<UINT>{IDR_MAINFRAME}));
}

}  // namespace
