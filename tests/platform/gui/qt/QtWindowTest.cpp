// The main window driven as a user would: menus, tool buttons, keys and the tree, offscreen.
#include "QtWindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "platform/treectrl/ImageList.h"
#include "platform/treectrl/TreeControl.h"
#include "res/Resource.h"
#include "support/GeneratedXml.h"
#include "support/TreeDump.h"

namespace {

// Several tests spell out the rows of this document, so a change here changes their expected
// strings. The root's `version` attribute has no row in them. The first book yields three rows
// (id, title, comment), the second two (id, title), and the line break in the second title is
// there to show how labels with breaks are displayed.
constexpr const char* kCatalogue =
    "<catalogue version='2'>"
    "<book id='b1'><title>First</title><!-- note --></book>"
    "<book id='b2'><title>Second\nline</title></book>"
    "</catalogue>";

// The handle lets DumpTree read the control itself, past the view and its model, so a test can
// compare what the control holds with what the view shows.
HWND TreeWindow(CQtMainWindow& window) { return window.TreeView()->TreeModel()->Tree(); }

// Walks down from the invalid index, which stands for the parent of the top rows: {0, 1} is the
// second child of the first top row. A branch never expanded has no rows in the model yet, so
// expand the parent before asking for a row below it.
QModelIndex Row(CQtTreeView& view, std::initializer_list<int> path)
{
    QModelIndex index;
    for (int row : path) index = view.model()->index(row, 0, index);
    return index;
}

TEST_F(QtWindow, StartsShownWithTheTitleAndAnEmptyTree)
{
    Run({}, [&](CQtMainWindow& window) {
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Untitled - Tarnquill"));
        EXPECT_FALSE(window.windowIcon().isNull());
        // The control exists before any document does; the empty tree is a control without items,
        // not a missing one.
        EXPECT_NE(TreeWindow(window), nullptr);
        EXPECT_EQ(ShownRows(*window.TreeView()), "");
    });
}

TEST_F(QtWindow, OpensAFileThroughTheFileMenuAndShowsItsRootExpanded)
{
    const auto file = m_files.Write("catalogue.xml", kCatalogue);
    Run({}, [&](CQtMainWindow& window) {
        // Attached before the file is opened, so that the rows the opening inserts are checked
        // too.
        TestModel(window);
        OpenThroughMenu(window, file);
        // One answered dialog shows that the file came in through the menu item and its dialog.
        EXPECT_EQ(m_fileDialogs, 1);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("catalogue.xml - Tarnquill"));
        // The opening expands the root and stops there: both books are rows, but their attributes
        // and titles are not. The leading digit is the image number, 0 for the root and 1 for an
        // element below it.
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 catalogue\n  1 book\n  1 book\n");
        // The root is the current and selected row, as the control's caret.
        const QModelIndex root = Row(*window.TreeView(), {0});
        EXPECT_EQ(window.TreeView()->currentIndex(), root);
        EXPECT_TRUE(window.TreeView()->selectionModel()->isSelected(root));
    });
}

TEST_F(QtWindow, AFirstExpansionArrivesAsOneRangeOfRows)
{
    // With a thousand children, an insertion row by row would leave a thousand entries in
    // `inserts` instead of one.
    std::string xml = "<wide>";
    for (int i = 0; i < 1000; ++i) xml += "<i/>";
    xml += "</wide>";
    const auto file = m_files.Write("wide.xml", xml);
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        QAbstractItemModel* model = window.TreeView()->model();
        std::vector<std::string> inserts;
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
            // An entry reads like "wide 0..999": the parent's label, then the first and last row
            // inserted. Insertion at the top level has an invalid parent, which has no label,
            // hence "top".
            inserts.push_back((parent.isValid() ? parent.data().toString().toStdString() : "top") + " " +
                              std::to_string(first) + ".." + std::to_string(last));
        });
        OpenThroughMenu(window, file);
        // Before it the root's placeholder may come and go on its own.
        ASSERT_FALSE(inserts.empty());
        EXPECT_EQ(inserts.back(), "wide 0..999") << testing::PrintToString(inserts);
        // Room for the root's own insertion, one for a placeholder and the range of children, and
        // for nothing more.
        EXPECT_LE(inserts.size(), 3u) << testing::PrintToString(inserts);
        EXPECT_EQ(model->rowCount(model->index(0, 0)), 1000);
    });
}

TEST_F(QtWindow, AFileThatCannotBeOpenedAtStartUpIsReportedAndEndsTheRun)
{
    std::vector<std::string> texts;
    // The hook has to end the dialog, or the start-up would wait in it for a user. The text is
    // kept for message boxes alone, while other dialogs are just accepted.
    m_ui->SetDialogHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts.push_back(box->text().toStdString());
        dialog.accept();
    });
    int shown = 0;
    // `shown` counts entries into the message loop with a main window; it stays 0 when start-up
    // gives up before that.
    const int status = Run({m_files.Path() / "missing.xml"}, [&](CQtMainWindow&) { ++shown; });
    EXPECT_NE(status, 0);
    EXPECT_EQ(shown, 0);
    // Asserted rather than expected, because the next line reads texts[0].
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("missing.xml"), std::string::npos) << texts[0];
    // A closed window may still be listed among the top-level widgets until it is deleted, so the
    // check is for a visible main window, not for its absence from the list.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CQtMainWindow*>(widget) && widget->isVisible()) << "no window stays up";
    // The next run starts afresh.
    const auto file = m_files.Write("there.xml", "<there/>");
    // A second run in the same process: state left over from the failed start would show up here.
    Run({file}, [&](CQtMainWindow& window) { EXPECT_EQ(ShownRows(*window.TreeView()), "0 there\n"); });
}

TEST_F(QtWindow, KeysExpandAndCollapseThroughTheControl)
{
    const auto file = m_files.Write("catalogue.xml", kCatalogue);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        view.setFocus();
        // The root is the current row after opening, so one Down lands on the first book.
        QTest::keyClick(&view, Qt::Key_Down);
        const QModelIndex first = Row(view, {0, 0});
        EXPECT_EQ(view.currentIndex(), first);
        EXPECT_EQ(view.TreeModel()->Control()->Selection(), view.TreeModel()->ItemOf(first))
            << "the arrow keys move the control's caret";

        QTest::keyClick(&view, Qt::Key_Plus);
        // Attributes come before child nodes, so `id` stands first, then the title and the
        // comment. Their own children stay hidden, as one level is opened.
        EXPECT_EQ(ShownRows(view), "0 catalogue\n  1 book\n    4 id\n    1 title\n    5 #comment\n  1 book\n");
        QTest::keyClick(&view, Qt::Key_Minus);
        EXPECT_EQ(ShownRows(view), "0 catalogue\n  1 book\n  1 book\n");
        // Collapsing keeps the items in the control.
        EXPECT_EQ(DumpTree(TreeWindow(window)),
                  "0 catalogue\n  1 book\n    4 id\n      4 <placeholder>\n    1 title\n      1 <placeholder>\n"
                  "    5 #comment\n  1 book\n    1 <placeholder>\n    4 id\n      4 <placeholder>\n");
        // Right opens and Left closes, while Return toggles: it opens the closed book the first
        // time and closes it again the second.
        QTest::keyClick(&view, Qt::Key_Right);
        EXPECT_TRUE(view.isExpanded(first));
        QTest::keyClick(&view, Qt::Key_Left);
        EXPECT_FALSE(view.isExpanded(first));
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_TRUE(view.isExpanded(first));
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_FALSE(view.isExpanded(first));

        // "*" opens the whole subtree, level by level.
        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Asterisk);
        // The view writes the title's line break as the symbol U+21B5, whereas the dump below
        // reads the control's label and writes the same break as a backslash and an n.
        EXPECT_EQ(ShownRows(view),
                  "0 catalogue\n  1 book\n  1 book\n    4 id\n      2 b2\n    1 title\n      2 Second\u21B5line\n");
        // DumpSubtree counts levels from the item it is given, so the book starts at the margin
        // here though it is one level down in the tree.
        EXPECT_EQ(DumpSubtree(TreeWindow(window), view.TreeModel()->ItemOf(Row(view, {0, 1}))),
                  "1 book\n  4 id\n    2 b2\n  1 title\n    2 Second\\nline\n");
    });
}

TEST_F(QtWindow, TheViewsExpansionReachesTheControlAndTheBranchIndicatorTakesAClick)
{
    const auto file = m_files.Write("catalogue.xml", kCatalogue);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        const CSysTreeView* control = view.TreeModel()->Control();
        // As a program would: through the view's own expand().
        const QModelIndex first = Row(view, {0, 0});
        view.expand(first);
        // The control's own state bit is read, not the view's: the two must agree whichever side
        // started the expansion.
        EXPECT_TRUE(control->StateOf(view.TreeModel()->ItemOf(first)) & TVIS_EXPANDED);
        EXPECT_EQ(view.model()->rowCount(first), 3);
        view.collapse(first);
        EXPECT_FALSE(control->StateOf(view.TreeModel()->ItemOf(first)) & TVIS_EXPANDED);

        // As a person would: a click on the branch indicator left of the second book's icon.
        const QModelIndex second = Row(view, {0, 1});
        // visualRect leaves out the indentation, so the branch indicator lies outside it, half an
        // indentation before its leading edge. With an indentation of 20 and a left edge at 40 the
        // click goes to x = 30. In a right-to-left layout the indicator is on the other side.
        const QRect item = view.visualRect(second);
        const QPoint indicator(view.isRightToLeft() ? item.right() + view.indentation() / 2
                                                    : item.left() - view.indentation() / 2,
                               item.center().y());
        // The click goes to the viewport, because visualRect gives viewport coordinates and an
        // item view takes its mouse events there.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, indicator);
        EXPECT_TRUE(view.isExpanded(second));
        EXPECT_EQ(ShownRows(view), "0 catalogue\n  1 book\n  1 book\n    4 id\n    1 title\n");
        EXPECT_TRUE(control->StateOf(view.TreeModel()->ItemOf(second)) & TVIS_EXPANDED);
    });
}

TEST_F(QtWindow, AFirstExpansionLeavesTheViewWhereItWas)
{
    std::string xml = "<wide>";
    // The inner <j/> gives each <i> a child, so that the last one can be expanded; 200 rows are
    // there to overflow the window.
    for (int i = 0; i < 200; ++i) xml += "<i><j/></i>";
    xml += "</wide>";
    const auto file = m_files.Write("wide.xml", xml);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        view.scrollToBottom();
        // Pending layout work is done first, so that the scroll bar's value is settled before it
        // is taken as the reference.
        QCoreApplication::processEvents();
        const int bottom = view.verticalScrollBar()->value();
        // If the rows fitted into the window, nothing could scroll and the test would prove
        // nothing.
        ASSERT_GT(bottom, 0);
        // The expansion deletes the item's placeholder; the selected root must not be scrolled
        // back into view for that.
        const QModelIndex last = Row(view, {0, 199});
        view.expand(last);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.model()->rowCount(last), 1);
        // Not an equality: the new row makes the content longer, so the view may move further
        // down, but it must not move up towards the root.
        EXPECT_GE(view.verticalScrollBar()->value(), bottom);
        EXPECT_EQ(view.currentIndex(), Row(view, {0}));
    });
}

TEST_F(QtWindow, RowsShowTheImagesOfTheControlsListWithTheirTransparentGround)
{
    // The node kinds are chosen so that the rows use the images 0 to 5: root, element, text,
    // processing instruction, attribute and comment. An attribute's value shares the text's image.
    const auto file = m_files.Write("kinds.xml", "<r><e a='v'/>text<!--c--><?pi x?></r>");
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        // The order matters: {0, 0, 0} is the attribute below `e` and becomes a row only once `e`
        // has been expanded.
        view.expand(Row(view, {0, 0}));
        view.expand(Row(view, {0, 0, 0}));
        EXPECT_EQ(ShownRows(view), "0 r\n  1 e\n    4 a\n      2 v\n  2 text\n  5 #comment\n  3 pi\n");
        const CSysTreeView* control = view.TreeModel()->Control();
        HIMAGELIST list = control->ImageList();
        ASSERT_NE(list, nullptr);
        // indexBelow goes from one visible row to the next, whatever its level, so the loop covers
        // the seven rows listed above and ends at an invalid index.
        for (QModelIndex index = Row(view, {0}); index.isValid(); index = view.indexBelow(index)) {
            const int image = control->ImageOf(view.TreeModel()->ItemOf(index));
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            // The ratio is given as 1.0 so that the picture is 16 by 16 pixels whatever the
            // screen, and can be compared pixel by pixel with the control's image.
            const QPixmap pixmap = icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal);
            ASSERT_FALSE(pixmap.isNull()) << image;
            const QImage selected =
                icon.pixmap(QSize(16, 16), 1.0, QIcon::Selected).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(shown.size(), QSize(16, 16) * pixmap.devicePixelRatio());
            // The image is 256 values, row after row: the pixel at x = 3, y = 2 is at 2 * 16 + 3 =
            // 35.
            const std::uint32_t* expected = ImageList_GetImageArgb(list, image);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(shown.pixel(x, y), expected[y * 16 + x]) << "image " << image << " at " << x << "," << y;
            // Selected, the picture is not tinted and its letters are white, not the highlight.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (qAlpha(shown.pixel(x, y)) != 0) {
                        // Pixels that are transparent in the normal picture are left out here,
                        // since the selected one may fill them: that is how the letters inside the
                        // box become white. The checks below pin one point outside the box and one
                        // inside it.
                        ASSERT_EQ(selected.pixel(x, y), shown.pixel(x, y)) << image;
                    }
            EXPECT_EQ(qAlpha(selected.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(selected.pixel(8, 8)), 255) << "inside the box nothing is transparent";
            EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the white margin is transparent";
        }
    });
}

TEST_F(QtWindow, HighDensityScreensGetTheImagesScaledByWholeFactorsWithoutBlur)
{
    const auto file = m_files.Write("one.xml", "<one/>");
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeModel& model = *window.TreeView()->TreeModel();
        // The picture at ratio 1.0 is the reference for the scaled ones.
        const QPixmap single = model.ImagePixmap(0, 1.0);
        for (const qreal ratio : {2.0, 2.5, 3.0}) {
            const QPixmap scaled = model.ImagePixmap(0, ratio);
            // The cast drops the fraction: at a ratio of 2.5 the factor is 2 and the picture 32 by
            // 32 pixels, not 40 by 40, since a fractional factor could not repeat all pixels
            // equally often.
            const int factor = static_cast<int>(ratio);
            ASSERT_EQ(scaled.size(), QSize(16, 16) * factor) << ratio;
            // The pixmap carries the factor, not the ratio asked for, so its logical size stays 16
            // by 16.
            EXPECT_EQ(scaled.devicePixelRatio(), factor);
            const QImage big = scaled.toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage small = single.toImage().convertToFormat(QImage::Format_ARGB32);
            // Each source pixel must become a square block of equal pixels. At factor 2 the pixel
            // (5, 3) comes from (2, 1) by integer division; smoothing would put mixed colours at
            // the edges.
            for (int y = 0; y < big.height(); ++y)
                for (int x = 0; x < big.width(); ++x)
                    ASSERT_EQ(big.pixel(x, y), small.pixel(x / factor, y / factor)) << ratio << " at " << x << "," << y;
        }
    });
}

TEST_F(QtWindow, LabelsShowLineBreaksAsSymbolsAndTheWholeTextInATooltip)
{
    const auto file = m_files.Write("text.xml", "<t>first\n\tsecond &lt;b&gt;</t>");
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        const QModelIndex text = Row(view, {0, 0});
        // The break becomes U+21B5 and the tab U+2409, so the label stays on one line, and the
        // parsed `<b>` appears as plain characters.
        EXPECT_EQ(text.data().toString(), QString::fromUtf16(u"first\u21B5\u2409second <b>"));
        const QString tip = text.data(Qt::ToolTipRole).toString();
        // The tooltip keeps the real break and tab but escapes the angle brackets, so that rich
        // text display shows `<b>` instead of applying it. It is searched, not compared, as markup
        // may surround the text.
        EXPECT_TRUE(tip.contains(QStringLiteral("first\n\tsecond &lt;b&gt;"))) << tip.toStdString();
        // The control's label is untouched.
        EXPECT_EQ(view.TreeModel()->Control()->LabelOf(view.TreeModel()->ItemOf(text)), u"first\n\tsecond <b>");
    });
}

TEST_F(QtWindow, TheCommandBarIsOneRowInTheCommandBarsOrder)
{
    Run({}, [&](CQtMainWindow& window) {
        std::vector<std::string> entries;
        // Turns the bar into a list of strings that can be compared in one go: "|" for a
        // separator, "menus ..." for the menu bar, "<space>" for the stretching filler and the
        // action's text for the rest. An action without a widget in the bar is skipped.
        for (QAction* action : window.CommandBar()->actions()) {
            if (action->isSeparator()) {
                entries.push_back("|");
            } else if (auto* widget = qobject_cast<QWidgetAction*>(action);
                       widget || window.CommandBar()->widgetForAction(action)) {
                QWidget* shown = window.CommandBar()->widgetForAction(action);
                if (auto* menus = qobject_cast<QMenuBar*>(shown)) {
                    std::string titles;
                    for (QAction* menu : menus->actions())
                        titles += (titles.empty() ? "" : ",") + menu->text().toStdString();
                    entries.push_back("menus " + titles);
                } else if (shown && shown->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding) {
                    entries.push_back("<space>");
                } else {
                    entries.push_back(action->text().toStdString());
                }
            }
        }
        EXPECT_EQ(entries, (std::vector<std::string>{"menus &File,&Edit,&Help", "|", "New", "Open", "Save", "|", "Cut",
                                                     "Copy", "Paste", "|", "About", "|", "<space>", "Close"}));
        EXPECT_EQ(window.MenuBar()->parentWidget(), window.CommandBar()) << "the menus sit in the same row";
        // The tooltips are the prompts' short names; commands that nothing handles are greyed, and
        // so is Save while no document is shown.
        struct Button {
            UINT command;
            const char* tip;
            bool enabled;
        };
        // No document is open in this run, so Save is off; Cut, Copy and Paste are off because
        // they have no handler.
        for (const Button& button :
             {Button{ID_FILE_NEW, "New", true}, Button{ID_FILE_OPEN, "Open", true}, Button{ID_FILE_SAVE, "Save", false},
              Button{ID_EDIT_CUT, "Cut", false}, Button{ID_EDIT_COPY, "Copy", false},
              Button{ID_EDIT_PASTE, "Paste", false}, Button{ID_APP_ABOUT, "About", true}}) {
            QAction* action = window.ButtonAction(button.command);
            ASSERT_NE(action, nullptr) << button.tip;
            EXPECT_EQ(action->toolTip().toStdString(), button.tip);
            EXPECT_EQ(action->isEnabled(), button.enabled) << button.tip;
            const QImage image = action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull()) << button.tip;
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << button.tip << ": the light grey ground is transparent";
        }
        // The menus show the same states, and the shortcut after the tab.
        EXPECT_FALSE(window.MenuAction(ID_EDIT_UNDO)->isEnabled());
        EXPECT_TRUE(window.MenuAction(ID_APP_EXIT)->isEnabled());
        // QMenu sets the part after the tab in the shortcut column; it is part of the action's
        // text, so it has to be in the comparison.
        EXPECT_EQ(window.MenuAction(ID_FILE_OPEN)->text(), QStringLiteral("&Open...\tCtrl+O"));
    });
}

TEST_F(QtWindow, AnAcceleratorReachesItsCommandFromTheTree)
{
    const auto file = m_files.Write("a.xml", "<a/>");
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        // The answer must be queued before the key is sent, because the dialog opens and is
        // answered while keyClick is still running.
        AnswerFileDialogs({file});
        window.TreeView()->setFocus();
        QTest::keyClick(window.TreeView(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(m_fileDialogs, 1) << "Ctrl+O asked for a file";
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 a\n");
        // The count stays at 1, so the letter needs its modifier to become the command.
        QTest::keyClick(window.TreeView(), Qt::Key_O);
        EXPECT_EQ(m_fileDialogs, 1) << "a plain O is no command";
        // Shift+Insert is Paste, which nothing handles: taken by the table, with no effect.
        QTest::keyClick(window.TreeView(), Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 a\n");
    });
}

TEST_F(QtWindow, AltAndAMnemonicOpenThatMenu)
{
    Run({}, [&](CQtMainWindow& window) {
        // The window must be active before the key is sent. Activation is asynchronous, so the
        // test waits for it and stops here if it does not come.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.TreeView(), Qt::Key_E, Qt::AltModifier);
        // An open menu is the application's active popup, so this finds it without knowing which
        // menu it should be; the title check then tells.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Alt+E opened no menu";
        EXPECT_EQ(menu->title(), QStringLiteral("&Edit"));
        std::vector<std::string> items;
        for (QAction* action : menu->actions())
            items.push_back(action->isSeparator() ? "|" : action->text().toStdString());
        EXPECT_EQ(items,
                  (std::vector<std::string>{"&Undo\tCtrl+Z", "|", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}));
        // An open popup holds the keyboard and mouse, so it is closed before the run goes on to
        // close the window.
        menu->close();
    });
}

TEST_F(QtWindow, TheRecentFilesFollowTheOpensAndSurviveARestart)
{
    std::vector<std::filesystem::path> files;
    for (const char* name : {"one.xml", "two.xml", "three.xml"}) files.push_back(m_files.Write(name, "<r/>"));
    // Reads the four menu ids from ID_FILE_MRU_FILE1 on and keeps the entries that exist and are
    // enabled, so a greyed entry in an empty list does not count as a recent file.
    auto recentTexts = [](CQtMainWindow& window) {
        std::vector<std::string> texts;
        for (UINT id = ID_FILE_MRU_FILE1; id < ID_FILE_MRU_FILE1 + 4; ++id)
            if (QAction* action = window.MenuAction(id); action && action->isEnabled())
                texts.push_back(action->text().toStdString());
        return texts;
    };
    // The count must match and each text must contain the name at the same position. A search is
    // enough, as an entry may hold more than the bare file name.
    auto containsInOrder = [](const std::vector<std::string>& texts, std::vector<std::string> names) {
        if (texts.size() != names.size()) return false;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(names[i]) == std::string::npos) return false;
        return true;
    };
    // The first run starts with an empty list and fills it; the newest file comes first, so
    // opening one, two, three gives three, two, one. The list reaches the second run through the
    // settings in m_config, which lasts for the whole test.
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        EXPECT_TRUE(recentTexts(window).empty());
        for (const auto& file : files) OpenThroughMenu(window, file);
        const auto texts = recentTexts(window);
        EXPECT_TRUE(containsInOrder(texts, {"three.xml", "two.xml", "one.xml"})) << testing::PrintToString(texts);
    });
    // Counted afresh, so that the 0 at the end shows that picking an entry opened no file dialog.
    m_fileDialogs = 0;
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        const auto texts = recentTexts(window);
        EXPECT_TRUE(containsInOrder(texts, {"three.xml", "two.xml", "one.xml"})) << testing::PrintToString(texts);
        // Picking an entry opens that file and moves it to the front.
        window.MenuAction(ID_FILE_MRU_FILE1 + 2)->trigger();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("one.xml - Tarnquill"));
        // Lets pending events run before the entries are read again.
        QApplication::processEvents();
        const auto after = recentTexts(window);
        EXPECT_TRUE(containsInOrder(after, {"one.xml", "three.xml", "two.xml"})) << testing::PrintToString(after);
        EXPECT_EQ(m_fileDialogs, 0);
    });
}

TEST_F(QtWindow, TheCloseButtonEndsTheProgram)
{
    bool closed = false;
    const int status = Run({}, [&](CQtMainWindow& window) {
        // The button is found by its object name, which does not depend on its place in the bar.
        // If it is missing, the assertion leaves this lambda and `closed` stays false.
        QAction* close = nullptr;
        for (QAction* action : window.CommandBar()->actions())
            if (action->objectName() == QStringLiteral("closeButton")) close = action;
        ASSERT_NE(close, nullptr);
        close->trigger();
        // Read straight after the trigger, with no event processed in between, so it shows that
        // the frame is destroyed within the click. Nothing after the trigger uses `window`.
        closed = AfxGetMainWnd() == nullptr;
    });
    EXPECT_TRUE(closed) << "the frame went at once";
    EXPECT_EQ(status, 0);
}

TEST_F(QtWindow, TheWaitCursorComesAndGoes)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    m_ui->ShowWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack, one restore for each set. Were the second request to
    // push another, the single false below would leave a wait cursor behind.
    m_ui->ShowWaitCursor(true);
    m_ui->ShowWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "one restore for one wait, however often it is asked";
}

TEST_F(QtWindow, ScreenshotOfTheSampleExpandedAFewLevels)
{
    Run({TARNQUILL_SAMPLE_FILE}, [&](CQtMainWindow& window) {
        TestModel(window);
        // A fixed size, so the pictures do not depend on the window's default size.
        window.resize(560, 520);
        CQtTreeView& view = *window.TreeView();
        // The first book opened as "*" opens it, the second one level deep, as a click would.
        view.setCurrentIndex(Row(view, {0, 0}));
        view.ExpandSubtree(Row(view, {0, 0}));
        view.expand(Row(view, {0, 1}));
        view.setFocus();
        // The resize lays the command bar out again and the deferred refresh greys its buttons:
        // let both happen before the picture is taken.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        // What the pictures show: the first book to its last row, the second one level deep.
        EXPECT_EQ(ShownRows(view),
                  "0 library\n"
                  "  1 book\n"
                  "    4 id\n"
                  "      2 b1\n"
                  "    4 lang\n"
                  "      2 en\n"
                  "    4 format\n"
                  "      2 paperback\n"
                  "    1 dc:title\n"
                  "      2 The Tarn and the Quill\n"
                  "    1 dc:creator\n"
                  "      2 A. Reed\n"
                  "    1 published\n"
                  "      3 publisher\n"
                  "        2 Quill & Tarn Press\n"
                  "    5 #comment\n"
                  "    1 note\n"
                  "      3 #cdata-section\n"
                  "    1 price\n"
                  "      4 currency\n"
                  "        2 EUR\n"
                  "      2 12.50\n"
                  "  1 book\n"
                  "    4 id\n"
                  "    4 format\n"
                  "    1 dc:title\n"
                  "    1 summary\n"
                  "    3 render\n"
                  "    1 empty\n");
        SaveScreenshot(window, "main-window");
        // The same in a dark palette: every colour but the images' comes from the palette.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
        dark.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::ButtonText, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::Highlight, QColor(0x3D, 0x6E, 0xA8));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::Mid, QColor(0x70, 0x70, 0x70));
        // The palette belongs to the application, not to this window. It is kept and put back at
        // the end, or later tests would run in dark colours.
        const QPalette light = QApplication::palette();
        QApplication::setPalette(dark);
        // Delivers the palette change and the repaints it causes before the picture is taken.
        QApplication::processEvents();
        SaveScreenshot(window, "main-window-dark");
        QApplication::setPalette(light);
    });
}

// Expand All opens every item that has a child, through the control, and the model hears of it
// as one layout change: no row of it goes through Qt's removal or insertion, whose cost grows
// with the rows expanded so far.
struct ExpandAllCase {
    // Also becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    std::string name;
    std::string xml;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExpandAllCase. It prints the name where the test's parameter is shown, instead of a dump of the
// whole structure.
void PrintTo(const ExpandAllCase& expandAllCase, std::ostream* out) { *out << expandAllCase.name; }

class ExpandAll : public QtWindow, public testing::WithParamInterface<ExpandAllCase> {};

TEST_P(ExpandAll, OpensEveryItemWithAChildAsOneLayoutChange)
{
    const auto file = m_files.Write("expand.xml", GetParam().xml);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        QAbstractItemModel& model = *view.model();
        // The "*" key works on the current row, so the root is made current to have the whole tree
        // opened.
        view.setCurrentIndex(Row(view, {0}));
        view.setFocus();
        // The spies are made after the file has been loaded, so the insertions of the loading are
        // not counted.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QTest::keyClick(&view, Qt::Key_Asterisk);
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(inserted.count(), 0);
        EXPECT_EQ(layouts.count(), 1);
        // Every item of the control is a row, in its order, and none is a placeholder.
        const std::string tree = DumpTree(TreeWindow(window));
        EXPECT_EQ(tree.find("<placeholder>"), std::string::npos);
        // The two texts can be compared because they share one format. That holds as long as no
        // label has a line break, which the view and the dump write differently.
        EXPECT_EQ(ShownRows(view), tree);
    });
}

// An item gives five rows when fully open: the item, its attribute `n`, the number, `part` and its
// text. With the root that makes 1501 rows for 300 items.
std::string WideDocument(int items)
{
    std::string xml = "<wide>";
    for (int i = 0; i < items; ++i) xml += "<item n='" + std::to_string(i) + "'><part>text</part></item>";
    return xml + "</wide>";
}

// The two shapes strain different things: Wide has 300 siblings under one parent, Deep nests its
// elements 300 levels down, where work done anew at each level would add up.
INSTANTIATE_TEST_SUITE_P(Shapes, ExpandAll,
                         testing::Values(ExpandAllCase{"Wide", WideDocument(300)},
                                         ExpandAllCase{"Deep", Nested(300, "leaf")}),
                         [](const testing::TestParamInfo<ExpandAllCase>& info) { return info.param.name; });

TEST_F(QtWindow, AnItemsFirstExpansionIsOneInsertionAndItsPlaceholderNeverARemoval)
{
    const auto file = m_files.Write("catalogue.xml", kCatalogue);
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        const QModelIndex book = Row(view, {0, 0});
        // The model reports no rows and yet hasChildren is true. The view needs the latter to draw
        // a branch indicator, without which the user could not open the item.
        EXPECT_EQ(view.model()->rowCount(book), 0) << "the rows of an item never expanded are not in the model";
        EXPECT_TRUE(view.model()->hasChildren(book));
        QSignalSpy removed(view.model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
        view.expand(book);
        EXPECT_EQ(removed.count(), 0);
        ASSERT_EQ(inserted.count(), 1);
        // The signal's arguments are the parent, the first row and the last row, both inclusive: 0
        // to 2 are the three rows id, title and comment.
        EXPECT_EQ(inserted[0][0].toModelIndex(), book);
        EXPECT_EQ(inserted[0][1].toInt(), 0);
        EXPECT_EQ(inserted[0][2].toInt(), 2);
        EXPECT_EQ(view.model()->rowCount(book), 3);
    });
}

}  // namespace

TEST_F(QtWindow, SaveIsOfferedOnlyWhileADocumentIsShown)
{
    const auto file = m_files.Write("shown.xml", "<shown/>");
    Run({file}, [&](CQtMainWindow& window) {
        EXPECT_TRUE(window.ButtonAction(ID_FILE_SAVE)->isEnabled());
        EXPECT_TRUE(window.MenuAction(ID_FILE_SAVE_AS)->isEnabled());
        // New replaces the shown document by an untitled one without content. The states below are
        // read with no event processing in between, so they must already be right when the trigger
        // returns.
        window.ButtonAction(ID_FILE_NEW)->trigger();
        EXPECT_EQ(window.windowTitle().toStdString(), "Untitled - Tarnquill");
        EXPECT_EQ(ShownRows(*window.TreeView()), "");
        EXPECT_FALSE(window.ButtonAction(ID_FILE_SAVE)->isEnabled());
        EXPECT_FALSE(window.MenuAction(ID_FILE_SAVE)->isEnabled());
        EXPECT_FALSE(window.MenuAction(ID_FILE_SAVE_AS)->isEnabled());
    });
}
