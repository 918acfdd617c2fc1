// The application driven as a user would: start-up, the commands of the menu and the buttons,
// the recent-file list, saving and the About box, with the headless user interface answering.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files/Files.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/Resources.h"
#include "platform/framework/WinApp.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/treectrl/ImageList.h"
#include "platform/win/WinMenu.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "shell/MainFrame.h"
#include "shell/TarnquillDoc.h"
#include "shell/TarnquillView.h"
#include "support/AppDriver.h"
#include "support/TempDir.h"

namespace {

// Runs the whole application in the test process and checks what its user would see: title, tree,
// menu states, dialogs and message boxes. A test hands `Run` the command-line files and a
// callback, which gets the main frame once it is up; commands go in as window messages and their
// effects are read back from the frame, the active view or the headless user interface. That
// interface records dialogs and message boxes, and answers or scripts are set on it before the
// command that needs them. One driver can run twice, which is how the recent-file list is followed
// across a restart.
class AppScenario : public testing::Test {
protected:
    // The command goes through the frame's message handling, as one from a menu or button does,
    // and is sent rather than posted, so its effects can be checked on the next line.
    static void Command(CMainFrame& frame, UINT id) { frame.SendMessage(WM_COMMAND, id, 0); }
    // Gives null when the active view is missing or of another class, so a test that dereferences
    // the result relies on a tree view being active.
    static CTarnquillView* View(CMainFrame& frame) { return DYNAMIC_DOWNCAST(CTarnquillView, frame.GetActiveView()); }
    std::vector<std::string> RecentFiles() const
    {
        std::vector<std::string> paths;
        // Without an application or a list the loop body never runs and the result is empty.
        // Otherwise the paths come in the list's order, the latest opened first.
        CRecentFileList* list = AfxGetApp() ? AfxGetApp()->GetRecentFileList() : nullptr;
        for (int i = 0; list && i < list->GetCount(); ++i) paths.push_back(list->GetPath(i).ToUtf8());
        return paths;
    }

    // Declared before the driver because members are destroyed in reverse order: the folder and
    // its files outlast the application that opened them.
    TempDir m_files;
    AppDriver m_app;
    // Refers to an object reached through `m_app`, so it has to stay declared after it.
    CHeadlessUserInterface& m_ui = m_app.UserInterface();
};

}  // namespace

TEST_F(AppScenario, StartsWithAnUntitledDocumentAndAnEmptyTree)
{
    const int status = m_app.Run({}, [&](CMainFrame& frame) {
        EXPECT_TRUE(IsWindowVisible(frame.m_hWnd));
        EXPECT_EQ(frame.GetWindowText(), u"Untitled - Tarnquill");
        // An ASSERT inside the callback leaves only the callback. It guards the view calls below
        // it, while the checks after `Run` are still made.
        ASSERT_NE(View(frame), nullptr);
        EXPECT_EQ(AppDriver::Tree(frame), "");
        EXPECT_NE(DYNAMIC_DOWNCAST(CTarnquillDoc, frame.GetActiveDocument()), nullptr);
        // The view's styles and its image list.
        EXPECT_EQ(View(frame)->GetStyle() & 0xF0FF00FF, 0x50800027u);
        EXPECT_NE(View(frame)->SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL), 0);
    });
    EXPECT_EQ(status, 0);
    // Read after the run has ended, so a message shown during start-up or closing would count as
    // well.
    EXPECT_TRUE(m_ui.MessageBoxes().empty());
}

TEST_F(AppScenario, AFileOnTheCommandLineOpensAtStartUp)
{
    const auto file = m_files.Write("start.xml", "<start><child/></start>");
    m_app.Run({file}, [&](CMainFrame& frame) {
        // The tree is compared as text, one line for an item: two spaces for each level, a number,
        // then the label. The root `start` has number 0 and its child `child` has number 1, one
        // level in.
        EXPECT_EQ(AppDriver::Tree(frame), "0 start\n  1 child\n");
        EXPECT_EQ(frame.GetWindowText(), u"start.xml - Tarnquill");
        EXPECT_EQ(RecentFiles(), std::vector<std::string>{file.string()});
    });
}

TEST_F(AppScenario, AFileThatCannotBeOpenedAtStartUpEndsTheProgramWithoutAWindow)
{
    // Counts calls of the callback. It stays 0 when start-up ends before there is a frame to hand
    // over, which tells a refused start from one that opened a window and then failed.
    int shown = 0;
    const int status = m_app.Run({m_files.Path() / "missing.xml"}, [&](CMainFrame&) { ++shown; });
    EXPECT_NE(status, 0);
    EXPECT_EQ(shown, 0);
    // Asserted, not just expected, because the next line indexes the first box.
    ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
    EXPECT_NE(m_ui.MessageBoxes()[0].text.ToUtf8().find("missing.xml"), std::string::npos);
}

TEST_F(AppScenario, FileOpenShowsGoodFilesAndReportsBrokenAndMissingOnes)
{
    const auto good = m_files.Write("good.xml", "<good a='1'><b/></good>");
    const auto broken = m_files.Write("broken.xml", "<broken>");
    m_app.Run({}, [&](CMainFrame& frame) {
        m_app.OpenThroughDialog(frame, good);
        EXPECT_EQ(AppDriver::Tree(frame), "0 good\n  1 b\n");
        ASSERT_EQ(m_ui.FileDialogs().size(), 1u);
        EXPECT_EQ(m_ui.FileDialogs()[0].kind, FileDialogKind::Open);

        // The framework cannot open it: its own message, and the tree keeps the last file.
        m_app.OpenThroughDialog(frame, m_files.Path() / "missing.xml");
        EXPECT_EQ(AppDriver::Tree(frame), "0 good\n  1 b\n");
        // The user interface keeps its boxes for the whole run, so the counts add up: 1 after the
        // missing file, 2 after the broken one, and still 2 after the cancelled dialog.
        ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
        EXPECT_NE(m_ui.MessageBoxes()[0].text.ToUtf8().find("does not exist"), std::string::npos)
            << m_ui.MessageBoxes()[0].text.ToUtf8();

        // The parser's message, and an empty tree.
        m_app.OpenThroughDialog(frame, broken);
        EXPECT_EQ(AppDriver::Tree(frame), "");
        ASSERT_EQ(m_ui.MessageBoxes().size(), 2u);
        EXPECT_EQ(m_ui.MessageBoxes()[1].caption, u"Error Loading XML");

        // Cancelling the dialog changes nothing.
        m_ui.QueueFileDialogAnswer(std::nullopt);
        Command(frame, ID_FILE_OPEN);
        EXPECT_EQ(m_ui.MessageBoxes().size(), 2u);
    });
}

TEST_F(AppScenario, NewEmptiesTheTreeAndRenewsTheImageList)
{
    const auto file = m_files.Write("kept.xml", "<kept><inner><leaf/></inner></kept>");
    m_app.Run({file}, [&](CMainFrame& frame) {
        CTarnquillView* view = View(frame);
        // Counts live image lists, not handles: if New made a list without destroying the earlier
        // one, the count after the command would be one higher.
        const int listsBefore = ImageList_GetLiveCount();
        Command(frame, ID_FILE_NEW);
        EXPECT_EQ(frame.GetWindowText(), u"Untitled - Tarnquill");
        EXPECT_EQ(frame.GetActiveDocument()->GetPathName(), u"");
        EXPECT_EQ(AppDriver::Tree(frame), "") << "an untitled document shows nothing of the last file";
        EXPECT_FALSE(frame.IsCommandEnabled(ID_FILE_SAVE));
        // The handle is fetched again after New, because the one the view held before has been
        // destroyed by then.
        const auto list = reinterpret_cast<HIMAGELIST>(view->SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL));
        EXPECT_EQ(ImageList_GetImageCount(list), 6);
        EXPECT_EQ(ImageList_GetLiveCount(), listsBefore) << "the earlier list is destroyed before the next is made";
    });
}

TEST_F(AppScenario, TheRecentFileListKeepsFourAcrossARestartAndDropsWhatNoLongerOpens)
{
    // Five files for a list of four. Opening f1 to f5 leaves f5, f4, f3, f2, with f1 pushed out;
    // opening f4 (index 3) again moves it to the front without a second entry: f4, f5, f3, f2.
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= 5; ++i)
        files.push_back(m_files.Write("f" + std::to_string(i) + ".xml", "<f" + std::to_string(i) + "/>"));
    m_app.Run({}, [&](CMainFrame& frame) {
        for (const auto& file : files) m_app.OpenThroughDialog(frame, file);
        m_app.OpenThroughDialog(frame, files[3]);  // the same file again moves to the front
        EXPECT_EQ(RecentFiles(), (std::vector<std::string>{files[3].string(), files[4].string(), files[2].string(),
                                                           files[1].string()}));
        HMENU menu = frame.GetCommandBar()->GetMenu();
        // This also fails for a missing item: `GetMenuState` then returns all bits set, so the
        // masked value would not be 0.
        EXPECT_EQ(GetMenuState(menu, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
        // The four entries use the identifiers from the first one to the first plus 3. A fifth
        // must not exist, and -1 is how `GetMenuState` reports that.
        EXPECT_EQ(GetMenuState(menu, ID_FILE_MRU_FILE1 + 4, MF_BYCOMMAND), static_cast<UINT>(-1));
    });
    // Removed between the two runs, so the second one starts with f3 still listed but gone from
    // the disk.
    std::filesystem::remove(files[2]);
    m_app.Run({}, [&](CMainFrame& frame) {
        EXPECT_EQ(RecentFiles(), (std::vector<std::string>{files[3].string(), files[4].string(), files[2].string(),
                                                           files[1].string()}));
        // Entry 1 is f5. Opening it moves it to the front (f5, f4, f3, f2), which leaves f3 at
        // entry 2 for the next command and explains the final order f5, f4, f2.
        Command(frame, ID_FILE_MRU_FILE1 + 1);
        EXPECT_EQ(AppDriver::Tree(frame), "0 f5\n");
        Command(frame, ID_FILE_MRU_FILE1 + 2);  // f3 is gone: it leaves the list
        EXPECT_EQ(RecentFiles(), (std::vector<std::string>{files[4].string(), files[3].string(), files[1].string()}));
    });
}

TEST_F(AppScenario, AboutComesUpCentredFromItsTemplateAndClosesWithOk)
{
    m_app.Run({}, [&](CMainFrame& frame) {
        std::string caption;
        RECT dialogRect{};
        RECT frameRect{};
        int controls = 0;
        // Set before the command because `Command` does not return while the dialog is up. The
        // script runs with the dialog open and copies what it finds into the locals, which are
        // checked once the window is gone.
        m_ui.SetModalDialogScript([&](HWND dialog) {
            caption = CString(GetWindowTextPointer(dialog)).ToUtf8();
            GetWindowRect(dialog, &dialogRect);
            GetWindowRect(frame.m_hWnd, &frameRect);
            controls = GetChildWindows(dialog, nullptr, 0);
            // Only the low 32 bits count, as the style is returned in a pointer-sized signed
            // value, and the visible bit is cleared because it tells whether the dialog is shown,
            // not how it was defined.
            EXPECT_EQ(GetWindowLongPtrW(dialog, GWL_STYLE) & 0xFFFFFFFF & ~static_cast<LONG_PTR>(WS_VISIBLE),
                      static_cast<LONG_PTR>(0x80C800C0u));
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);  // the caption's OK button
        });
        Command(frame, ID_APP_ABOUT);
        EXPECT_EQ(m_ui.ModalDialogCount(), 1);
        EXPECT_EQ(m_ui.LastDialogResult(), IDOK);
        EXPECT_EQ(caption, "About Tarnquill");
        EXPECT_EQ(controls, 3);
        const int dialogCentre = (dialogRect.left + dialogRect.right) / 2;
        const int frameCentre = (frameRect.left + frameRect.right) / 2;
        // Halving whole numbers can lose half a pixel on either side: edges 10 and 21 give 15, not
        // 15.5. Hence the tolerance of 1.
        EXPECT_LE(std::abs(dialogCentre - frameCentre), 1) << "centred, although the template says 0, 0";
        EXPECT_GT(dialogRect.top, 0);
    });
}

TEST_F(AppScenario, TheCommandBarHoldsElevenRecordsAndOnlyTheCloseButton)
{
    m_app.Run({}, [&](CMainFrame& frame) {
        const CCommandBar& bar = *frame.GetCommandBar();
        ASSERT_EQ(bar.GetButtons().size(), 11u);
        std::vector<int> ids;
        for (const TBBUTTON& button : bar.GetButtons()) {
            ids.push_back(button.idCommand);
            EXPECT_EQ(button.fsState, TBSTATE_ENABLED);
        }
        // Eleven records: four with command 0 and seven with a real command, matching the seven
        // images checked below. The order is part of the check.
        EXPECT_EQ(ids, (std::vector<int>{0, 57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57664, 0}));
        EXPECT_EQ(bar.GetBitmapId(), 128u);
        EXPECT_EQ(bar.GetImageCount(), 7);
        EXPECT_TRUE(bar.HasAdornments());
        EXPECT_EQ(bar.GetAdornmentFlags(), 0u);
        // Commands nothing handles are shown disabled; the program's and the framework's are not,
        // but for saving, which waits for a document to be shown.
        for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_ABOUT, ID_APP_EXIT})
            EXPECT_TRUE(frame.IsCommandEnabled(id)) << id;
        for (UINT id :
             {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_NEXT_PANE})
            EXPECT_FALSE(frame.IsCommandEnabled(id)) << id;
    });
}

TEST_F(AppScenario, AnAcceleratorReachesItsCommand)
{
    m_app.Run({}, [&](CMainFrame& frame) {
        SetKeyboardModifiers(true, false, false);
        MSG key{frame.m_hWnd, WM_KEYDOWN, 'O', 0};
        EXPECT_TRUE(frame.PreTranslateMessage(&key));
        // Releases the key before the second message, which must be an unmodified O, and leaves no
        // modifier held for later tests.
        SetKeyboardModifiers(false, false, false);
        ASSERT_EQ(m_ui.FileDialogs().size(), 1u) << "Ctrl+O asked for a file";
        MSG plain{frame.m_hWnd, WM_KEYDOWN, 'O', 0};
        EXPECT_FALSE(frame.PreTranslateMessage(&plain));
    });
}

TEST_F(AppScenario, TheFourClassesAreDynamicallyCreatable)
{
    struct Record {
        CRuntimeClass* runtimeClass;
        const char* name;
        CRuntimeClass* base;
    };
    // A row gives a class, the name it must report and its direct base, so a class moved in the
    // hierarchy needs its row changed.
    for (const Record& record : {Record{RUNTIME_CLASS(CTarnquillDoc), "CTarnquillDoc", RUNTIME_CLASS(CDocument)},
                                 Record{RUNTIME_CLASS(CTarnquillView), "CTarnquillView", RUNTIME_CLASS(CXmlTreeView)},
                                 Record{RUNTIME_CLASS(CXmlTreeView), "CXmlTreeView", RUNTIME_CLASS(CTreeView)},
                                 Record{RUNTIME_CLASS(CMainFrame), "CMainFrame", RUNTIME_CLASS(CFrameWnd)}}) {
        EXPECT_STREQ(record.runtimeClass->m_lpszClassName, record.name);
        EXPECT_EQ(record.runtimeClass->m_wSchema, 0xFFFFu);
        EXPECT_EQ(record.runtimeClass->GetBaseClass(), record.base);
        // `CreateObject` hands ownership to the caller and gives null for a class that cannot be
        // created by name. The object is deleted through `CObject`, whose destructor is virtual.
        CObject* made = record.runtimeClass->CreateObject();
        ASSERT_NE(made, nullptr) << record.name;
        EXPECT_TRUE(made->IsKindOf(record.runtimeClass));
        delete made;
    }
    // Equal sizes mean that the derived view adds no data that enlarges the object. A new field in
    // it would normally break this.
    EXPECT_EQ(RUNTIME_CLASS(CTarnquillView)->m_nObjectSize, RUNTIME_CLASS(CXmlTreeView)->m_nObjectSize);
}

TEST_F(AppScenario, AFrameWhoseBaseCreationFailsGetsNoButtons)
{
    // Without the menu resource the framework's own creation step fails.
    static const ResourceEntry noMenu[] = {{RT_MENU, 128, kLanguageEnglishUnitedStates, nullptr, 0}};
    // Registers an entry for menu 128 with no data and zero size, in place of the program's menu.
    AfxRegisterResources(noMenu, 1);
    const int status = m_app.Run({}, [](CMainFrame&) { ADD_FAILURE() << "no window may be shown"; });
    EXPECT_NE(status, 0);
    // Registration outlives the test, so the real resources are put back for the tests that
    // follow. The checks above are EXPECTs, which do not return early and so cannot skip this
    // line.
    RegisterProgramResources();
}

TEST_F(AppScenario, TheOpenHookNeedsTheActiveViewToBeATreeView)
{
    const auto first = m_files.Write("first.xml", "<first/>");
    const auto second = m_files.Write("second.xml", "<second/>");
    m_app.Run({first}, [&](CMainFrame& frame) {
        // Kept so that the same view can be made active again. The second open then differs from
        // the first in nothing but the active view.
        CView* view = frame.GetActiveView();
        auto* document = DYNAMIC_DOWNCAST(CTarnquillDoc, frame.GetActiveDocument());
        ASSERT_NE(document, nullptr);
        frame.SetActiveView(nullptr);
        // With no active view the hook fails by its return value alone, without a message box, and
        // leaves the tree as it was.
        EXPECT_EQ(document->OnOpenDocument(CString(WidePath(second))), FALSE);
        EXPECT_EQ(document->FindTreeView(), nullptr);
        EXPECT_TRUE(m_ui.MessageBoxes().empty());
        frame.SetActiveView(view);
        EXPECT_EQ(AppDriver::Tree(frame), "0 first\n") << "the tree is unchanged";
        EXPECT_EQ(document->OnOpenDocument(CString(WidePath(second))), TRUE);
        EXPECT_EQ(AppDriver::Tree(frame), "0 second\n");
    });
}
