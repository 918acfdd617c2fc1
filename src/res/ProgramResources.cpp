/*
 * Keeps the program's menu, accelerators, strings, About dialog, toolbar and version block as
 * constant tables and hands them to the framework's registry. The menu, accelerator, dialog and
 * version tables are each wrapped in a template struct that adds the item count, and the registry
 * entry points at that struct. The toolbar is instead turned into bytes at compile time and
 * registered with its byte size, as the bitmaps and the icon are. RegisterProgramResources joins
 * it all in two calls, one for the typed resources and one for the strings.
 */
#include "res/ProgramResources.h"

#include <array>
#include <iterator>

#include "platform/framework/Resources.h"
#include "platform/win/WinMenu.h"
#include "platform/win/WinUser.h"
#include "res/ResImages.h"
#include "res/Resource.h"
#include "res/ResourceStyles.h"
#include "res/Version.h"

// The extern declaration in the header gives this const array external linkage. The About box and
// the version block both point to it, so the two cannot drift apart.
const WCHAR kCopyrightNotice[] = u"Copyright (C) 2026 The Tarnquill developers";

namespace {

// Menu 128. Each level's last item carries MF_END, the Help pop-up closing the bar itself.
constexpr MenuTemplateItem kMainMenuItems[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_STRING, ID_FILE_NEW, u"&New\tCtrl+N"},
    {MF_STRING, ID_FILE_OPEN, u"&Open...\tCtrl+O"},
    {MF_STRING, ID_FILE_SAVE, u"&Save\tCtrl+S"},
    {MF_STRING, ID_FILE_SAVE_AS, u"Save &As..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_GRAYED, ID_FILE_MRU_FILE1, u"Recent File"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, ID_APP_EXIT, u"E&xit"},
    {MF_POPUP, 0, u"&Edit"},
    {MF_STRING, ID_EDIT_UNDO, u"&Undo\tCtrl+Z"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_CUT, u"Cu&t\tCtrl+X"},
    {MF_STRING, ID_EDIT_COPY, u"&Copy\tCtrl+C"},
    {MF_END, ID_EDIT_PASTE, u"&Paste\tCtrl+V"},
    {MF_POPUP | MF_END, 0, u"&Help"},
    {MF_END, ID_APP_ABOUT, u"&About Tarnquill..."},
};
// The item array is flat, and MF_END alone marks where a level stops: Exit ends the File pop-up,
// Paste ends Edit, and About is the single item under Help. An item appended after one of these
// has to take MF_END over from it.
constexpr MenuTemplate kMainMenu = {kMainMenuItems, std::size(kMainMenuItems)};

// Accelerator table 128: the Ctrl letters first, then the older keys for the same edit commands,
// then the pane keys, which no menu item names.
constexpr ACCEL kMainAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},       {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},      {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},       {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},     {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},   {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE}, {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};
// Taking the count from the array lets a new key be added without a second edit; the array itself
// has no end mark.
constexpr AcceleratorTemplate kMainAccelerator = {kMainAccelerators, std::size(kMainAccelerators)};

// One string table row. Type and language are the same for every string, so they are added only
// when the registry entries are built.
struct StringResource {
    UINT id;
    const WCHAR* text;
};

// Shared by all sixteen recent-file ids. It has no line feed, so it carries no short name for a
// tooltip.
constexpr const WCHAR* kRecentFilePrompt = u"Open this document";

// A command's prompt is its status-bar description, a line feed, then the short name that its
// tool button's tooltip shows.
constexpr StringResource kStrings[] = {
    {IDR_MAINFRAME, u"Tarnquill\n\nTarnquill\n\n\nTarnquill.Document\nTarnquill Document"},
    {AFX_IDS_IDLEMESSAGE, u"Ready"},
    {ID_FILE_NEW, u"Create a new document\nNew"},
    {ID_FILE_OPEN, u"Open an existing document\nOpen"},
    {ID_FILE_CLOSE, u"Close the active document\nClose"},
    {ID_FILE_SAVE, u"Save the active document\nSave"},
    {ID_FILE_SAVE_AS, u"Save the active document with a new name\nSave As"},
    {ID_FILE_MRU_FILE1 + 0, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 1, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 2, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 3, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 4, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 5, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 6, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 7, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 8, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 9, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 10, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 11, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 12, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 13, kRecentFilePrompt},
    {ID_FILE_MRU_FILE1 + 14, kRecentFilePrompt},
    {ID_FILE_MRU_LAST, kRecentFilePrompt},
    {ID_EDIT_CLEAR, u"Erase the selection\nErase"},
    {ID_EDIT_CLEAR_ALL, u"Erase everything\nErase All"},
    {ID_EDIT_COPY, u"Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, u"Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_FIND, u"Find the specified text\nFind"},
    {ID_EDIT_PASTE, u"Insert Clipboard contents\nPaste"},
    {ID_EDIT_REPEAT, u"Repeat the last action\nRepeat"},
    {ID_EDIT_REPLACE, u"Replace specific text with different text\nReplace"},
    {ID_EDIT_SELECT_ALL, u"Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, u"Undo the last action\nUndo"},
    {ID_EDIT_REDO, u"Redo the previously undone action\nRedo"},
    {ID_WINDOW_SPLIT, u"Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, u"Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, u"Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, u"Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, u"Switch back to the previous window pane\nPrevious Pane"},
    {ID_INDICATOR_CAPS, u"CAP"},
    {AFX_IDS_SCCLOSE, u"Close the active window and prompts to save the documents"},
    {AFX_IDS_SCTASKLIST, u"Activate Task List"},
};
// The table lists offsets 0 to 14 and then ID_FILE_MRU_LAST by name. This holds the last id to
// offset 15, so the sixteen rows neither leave a gap nor repeat an id.
static_assert(ID_FILE_MRU_FILE1 + 15 == ID_FILE_MRU_LAST);

// Dialog 100. It has no push button: WS_EX_CAPTIONOKBTN puts OK in the caption bar.
constexpr DialogItemTemplate kAboutBoxItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20, IDC_STATIC, u"Static", nullptr, IDR_MAINFRAME},
    {WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0, 40, 10, 65, 8, IDC_STATIC, u"Static",
     u"Tarnquill Version " TARNQUILL_VERSION_SHORT, 0},
    {WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0, 40, 25, 65, 8, IDC_STATIC, u"Static", kCopyrightNotice, 0},
};
// The box is 125 by 55 dialog units, so the texts, which start at 40 and are 65 wide, end at 105.
// DS_SETFONT goes with the 8-point System font named below. The position stays 0, 0 because
// CAboutBox centres the window when it initialises.
constexpr DialogTemplate kAboutBox = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_CAPTIONOKBTN,
    0,
    0,
    125,
    55,
    u"About Tarnquill",
    8,
    u"System",
    kAboutBoxItems,
    std::size(kAboutBoxItems),
};

// Toolbar 128: version, button width and height, item count, then the items' command ids with 0
// for a separator, each a little-endian 16-bit word.
constexpr WORD kToolbarWords[] = {
    1, 16, 16, 9, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_APP_ABOUT,
};
// Four header words and nine items make 13. The fourth word repeats the nine, separators included,
// so a new button changes that word, this sum and the size of kToolbar.
static_assert(std::size(kToolbarWords) == 4 + 9);

// Splits the words by arithmetic rather than by copying memory, so the result does not depend on
// the byte order of the machine.
constexpr std::array<unsigned char, 2 * std::size(kToolbarWords)> LittleEndianBytes()
{
    // The braces zero the array; before C++20 a constexpr function may not declare a variable
    // without initialising it.
    std::array<unsigned char, 2 * std::size(kToolbarWords)> bytes{};
    // Word i fills bytes 2i and 2i + 1, low byte first. The second word, 16, becomes 0x10 at index
    // 2 and 0x00 at index 3; a word of 0xE100 would become 0x00, 0xE1.
    for (std::size_t i = 0; i < std::size(kToolbarWords); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(kToolbarWords[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(kToolbarWords[i] >> 8);
    }
    return bytes;
}
// 26 is twice the 13 words. An array of another size does not convert to this type, so a changed
// word count stops the build here.
constexpr std::array<unsigned char, 26> kToolbar = LittleEndianBytes();

// The empty u"" before a version macro joins with its literal, making the whole a UTF-16 string.
constexpr VersionString kVersionStrings[] = {
    {u"CompanyName", u""},
    {u"FileDescription", u"Tarnquill WCE MFC Application"},
    {u"FileVersion", u"" TARNQUILL_VERSION_COMMAS},
    {u"InternalName", u"Tarnquill"},
    {u"LegalCopyright", kCopyrightNotice},
    {u"LegalTrademarks", u""},
    {u"OriginalFilename", u"Tarnquill.EXE"},
    {u"ProductName", u"Tarnquill Application"},
    {u"ProductVersion", u"" TARNQUILL_VERSION_COMMAS},
};
// The same four numbers serve as file version and product version. The key 040904B0 is the
// language 0x0409 followed by the code page 0x04B0, so it must agree with the last two fields.
constexpr VersionTemplate kVersion = {
    {kVersionMajor, kVersionMinor, kVersionPatch, kVersionTweak},
    {kVersionMajor, kVersionMinor, kVersionPatch, kVersionTweak},
    VS_FFI_FILEFLAGSMASK,
    0,
    VOS__WINDOWS32,
    VFT_APP,
    VFT2_UNKNOWN,
    0,
    0,
    u"040904B0",
    kVersionStrings,
    std::size(kVersionStrings),
    kLanguageEnglishUnitedStates,
    0x04B0,
};

constexpr WORD kLanguage = kLanguageEnglishUnitedStates;

}  // namespace

// The local tables may go when this returns, but what their entries point to may not, which is why
// the templates and texts are static.
void RegisterProgramResources()
{
    // The image arrays are defined in another translation unit, so the table is made here rather
    // than as a constant; the registry copies the entries.
    const ResourceEntry typed[] = {
        {RT_MENU, IDR_MAINFRAME, kLanguage, &kMainMenu, 0},
        {RT_ACCELERATOR, IDR_MAINFRAME, kLanguage, &kMainAccelerator, 0},
        {RT_DIALOG, IDD_ABOUTBOX, kLanguage, &kAboutBox, 0},
        {RT_TOOLBAR, IDR_MAINFRAME, kLanguage, kToolbar.data(), kToolbar.size()},
        {RT_VERSION, VS_VERSION_INFO, kLanguage, &kVersion, 0},
        {RT_BITMAP, IDB_TOOLBAR, kLanguage, kBitmap128, kBitmap128Size},
        {RT_BITMAP, IDB_NODEIMAGES, kLanguage, kBitmap130, kBitmap130Size},
        {RT_GROUP_ICON, IDR_MAINFRAME, kLanguage, kIcon128, kIcon128Size},
    };
    // Size 0 marks the entries whose data is a struct with its own count; raw byte data carries
    // its length.
    AfxRegisterResources(typed, std::size(typed));

    // Sized from kStrings, so a new row there is registered with no change here.
    ResourceEntry strings[std::size(kStrings)];
    for (std::size_t i = 0; i < std::size(kStrings); ++i)
        strings[i] = {RT_STRING, kStrings[i].id, kLanguage, kStrings[i].text, 0};
    AfxRegisterResources(strings, std::size(strings));
}
