// The window's desktop habits, offscreen: reloading with F5 and Ctrl+R, the bar that says the
// shown file changed on disk, Ctrl+Q and Ctrl+W, and the window's place across runs.
#include "QtWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/framework/ProfileStore.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/WinApp.h"
#include "platform/gui/qt/QtChangeBar.h"
#include "platform/gui/qt/QtTreeState.h"
#include "platform/treectrl/TreeControl.h"
#include "res/Resource.h"

namespace {

constexpr const char* kLibrary =
    "<library>"
    "<book id='b1'><title>First</title></book>"
    "<book id='b2'><title>Second</title><note>n</note></book>"
    "</library>";

QModelIndex Row(QAbstractItemView& view, std::initializer_list<int> path)
{
    QModelIndex index;
    for (int row : path) index = view.model()->index(row, 0, index);
    return index;
}

HWND TreeWindow(CQtMainWindow& window) { return window.TreeView()->TreeModel()->Tree(); }

HTREEITEM RootItem(CQtMainWindow& window) { return window.TreeView()->TreeModel()->Control()->ChildAt(nullptr, 0); }

std::string SelectedLabel(CQtMainWindow& window)
{
    const CSysTreeView* control = window.TreeView()->TreeModel()->Control();
    return QString::fromStdU16String(std::u16string(control->LabelOf(control->Selection()))).toStdString();
}

// Replaces the file's bytes in place, as an editor that writes over the file does.
void Rewrite(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Presses `key` in the tree of the active window, where the keyboard is while the window is used.
void Press(CQtMainWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.TreeView()->setFocus();
    QTest::keyClick(window.TreeView(), static_cast<Qt::Key>(key), modifiers);
}

// The user comes back to the window from another one.
void Reactivate(CQtMainWindow& window)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(&window, &change);
}

TEST_F(QtWindow, F5AndCtrlRReloadAndKeepTheExpandedAndSelectedItems)
{
    const auto file = m_files.Write("library.xml", kLibrary);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        view.expand(Row(view, {0, 1}));     // the second book
        view.expand(Row(view, {0, 1, 1}));  // its title
        view.expand(Row(view, {0, 1, 2}));  // its note
        view.setCurrentIndex(Row(view, {0, 1, 1, 0}));
        const std::string rows = ShownRows(view);
        EXPECT_EQ(CQtTreeState::Capture(TreeWindow(window)).Describe(),
                  "+ library[0]\n+ library[0]/book[1]\n+ library[0]/book[1]/title[0]\n+ library[0]/book[1]/note[0]\n"
                  "* library[0]/book[1]/title[0]/Second[0]\n");

        HTREEITEM before = RootItem(window);
        Press(window, Qt::Key_F5);
        EXPECT_NE(RootItem(window), before) << "the file was loaded again";
        EXPECT_EQ(ShownRows(view), rows);
        EXPECT_EQ(SelectedLabel(window), "Second");
        EXPECT_EQ(view.currentIndex(), Row(view, {0, 1, 1, 0})) << "the view follows the control's selection";
        EXPECT_EQ(m_fileDialogs, 0);
        EXPECT_EQ(AfxGetApp()->GetRecentFileList()->GetPath(0).Str(), WidePath(file))
            << "opened as a recent file opens";

        // An element comes before the books and the selected text goes: the books keep their
        // places among the books, and the selection falls back to the nearest item still there.
        Rewrite(file,
                "<library><shelf/><book id='b1'><title>First</title></book>"
                "<book id='b2'><title/><note>n</note></book></library>");
        before = RootItem(window);
        Press(window, Qt::Key_R, Qt::ControlModifier);
        EXPECT_NE(RootItem(window), before);
        EXPECT_EQ(ShownRows(view),
                  "0 library\n  1 shelf\n  1 book\n  1 book\n    4 id\n    1 title\n    1 note\n      2 n\n");
        EXPECT_EQ(SelectedLabel(window), "title");
    });
}

TEST_F(QtWindow, AReloadOfADeepTreeExpandsItAgainLevelByLevel)
{
    // Deep enough that a recursive walk of the places would show in the sanitizer's stack.
    constexpr int kDepth = 400;
    std::string xml;
    for (int level = 0; level < kDepth; ++level) xml += "<d>";
    for (int level = 0; level < kDepth; ++level) xml += "</d>";
    const auto file = m_files.Write("deep.xml", xml);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        view.ExpandSubtree(Row(view, {0}));
        const std::string rows = ShownRows(view);
        ASSERT_EQ(std::count(rows.begin(), rows.end(), '\n'), kDepth);
        Press(window, Qt::Key_F5);
        EXPECT_EQ(ShownRows(view), rows);
    });
}

TEST_F(QtWindow, AReloadThatFailsSaysWhyAndAReloadWithNoFileDoesNothing)
{
    const auto file = m_files.Write("library.xml", kLibrary);
    std::vector<std::string> texts;
    m_ui->SetDialogHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts.push_back(box->text().toStdString());
        dialog.accept();
    });
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        Press(window, Qt::Key_F5);
        EXPECT_TRUE(texts.empty());
        EXPECT_EQ(ShownRows(*window.TreeView()), "");
        EXPECT_EQ(m_fileDialogs, 0) << "reload asks for no file";

        OpenThroughMenu(window, file);
        Rewrite(file, "<library><book></library>");
        Press(window, Qt::Key_F5);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("line 1"), std::string::npos) << texts[0];
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Untitled - Tarnquill"));
    });
}

TEST_F(QtWindow, AChangedFileRaisesTheBarAndItsReloadLoadsTheFileAgain)
{
    const auto file = m_files.Write("library.xml", kLibrary);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtChangeBar& bar = *window.ChangeBar();
        EXPECT_TRUE(bar.isHidden());
        const std::string rows = ShownRows(*window.TreeView());

        // The desktop's notice of the write raises the bar without the user doing anything.
        Rewrite(file, "<library><magazine/></library>");
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isHidden(), 20000);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        // In the window's coordinates: the tree sits in a splitter beside the details pane.
        EXPECT_LT(bar.mapTo(&window, QPoint(0, bar.height() - 1)).y(),
                  window.TreeView()->mapTo(&window, QPoint(0, 0)).y())
            << "above the tree";
        EXPECT_TRUE(bar.Message()->text().contains(QStringLiteral("\u201Clibrary.xml\u201D has changed on disk")))
            << bar.Message()->text().toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no modal box";
        EXPECT_EQ(ShownRows(*window.TreeView()), rows) << "nothing is reloaded without asking";

        QTest::mouseClick(bar.ReloadButton(), Qt::LeftButton);
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 library\n  1 magazine\n");
        EXPECT_TRUE(bar.isHidden());

        // Closed, the bar stays away for that change, and comes back for the next one.
        Rewrite(file, "<library><magazine/><book/></library>");
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isHidden(), 20000);
        QTest::mouseClick(bar.CloseButton(), Qt::LeftButton);
        EXPECT_TRUE(bar.isHidden());
        Reactivate(window);
        EXPECT_TRUE(bar.isHidden());
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 library\n  1 magazine\n");
        Rewrite(file, "<library/>");
        Reactivate(window);
        EXPECT_FALSE(bar.isHidden());

        // A file that is gone cannot be reloaded: the bar says so and offers only to close.
        std::filesystem::remove(file);
        Reactivate(window);
        EXPECT_FALSE(bar.isHidden());
        EXPECT_TRUE(bar.Message()->text().contains(QStringLiteral("no longer on disk")))
            << bar.Message()->text().toStdString();
        EXPECT_TRUE(bar.ReloadButton()->isHidden());
    });
}

TEST_F(QtWindow, AFileReplacedUnderANameThatIsNotUtf8IsNoticedWhenTheWindowIsActivated)
{
    // The desktop's notices cannot take such a name; coming back to the window looks all the same.
    const std::string name = "caf\xE9.xml";
    const auto file = m_files.Write(name, "<old/>");
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        Reactivate(window);
        EXPECT_TRUE(window.ChangeBar()->isHidden()) << "nothing changed yet";
        // Written beside it and renamed over it, as many editors save.
        const auto written = m_files.Write("saved.tmp", "<new/>");
        std::filesystem::rename(written, file);
        Reactivate(window);
        ASSERT_FALSE(window.ChangeBar()->isHidden());
        EXPECT_TRUE(window.ChangeBar()->Message()->text().contains(QStringLiteral("caf\uFFFD.xml")));
        QTest::mouseClick(window.ChangeBar()->ReloadButton(), Qt::LeftButton);
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 new\n");
    });
}

TEST_F(QtWindow, CtrlQQuitsAsFileExitDoesAndCtrlWClosesAsTheCloseButtonDoes)
{
    for (const int key : {Qt::Key_Q, Qt::Key_W}) {
        SCOPED_TRACE(key == Qt::Key_Q ? "Ctrl+Q" : "Ctrl+W");
        bool ended = false;
        const int status = Run({}, [&](CQtMainWindow& window) {
            TestModel(window);
            Press(window, key, Qt::ControlModifier);
            ended = AfxGetMainWnd() == nullptr;
        });
        EXPECT_TRUE(ended) << "the frame went at once";
        EXPECT_EQ(status, 0);
    }
}

TEST_F(QtWindow, TheWindowsPlaceAndSizeSurviveARestart)
{
    const auto file = m_files.Write("a.xml", "<a/>");
    const QRect placed(30, 70, 520, 410);
    std::filesystem::path settings;
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        settings = AfxGetApp()->GetProfileStore()->GetFilePath().ToUtf8();
        window.setGeometry(placed);
        Press(window, Qt::Key_W, Qt::ControlModifier);
    });
    const std::string written = ReadAll(settings);
    EXPECT_NE(written.find("[Main%20Window]\nHeight=410\nLeft=30\nMaximized=0\nTop=70\nWidth=520\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("[Recent%20File%20List]\nFile1="), std::string::npos)
        << "the recent files are kept as they were";

    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        EXPECT_EQ(window.geometry(), placed);
        EXPECT_EQ(AfxGetApp()->GetRecentFileList()->GetCount(), 1);
        window.setWindowState(Qt::WindowMaximized);
        Press(window, Qt::Key_W, Qt::ControlModifier);
    });
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        EXPECT_TRUE(window.isMaximized());
        EXPECT_EQ(window.normalGeometry(), placed) << "the size it comes back to";
        window.setWindowState(Qt::WindowNoState);
        Press(window, Qt::Key_W, Qt::ControlModifier);
    });

    // A place on a screen that is not there any more comes back on the one there is.
    CProfileStore store;
    ASSERT_TRUE(store.Open(CString(u"Local AppWizard-Generated Applications"), CString(u"tarnquill")));
    ASSERT_TRUE(store.WriteProfileInt(u"Main Window", u"Left", 5000));
    ASSERT_TRUE(store.WriteProfileInt(u"Main Window", u"Top", -3000));
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        const QRect area = window.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y();
        EXPECT_EQ(window.size(), placed.size());
    });
}

}  // namespace
