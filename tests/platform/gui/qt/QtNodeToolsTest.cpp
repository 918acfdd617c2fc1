// The window's find bar, details pane, context menu and clipboard, driven by keys and clicks on
// the program itself. The window does nothing but send the view's commands and show what the view
// hands back; what is checked is what a user meets: the keys, where the answers show, the
// clipboard, and how the tree is left (selection, expansion, scroll position).
#include "QtWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <ostream>
#include <string>

#include "nodetools/NodeCommandIds.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/ProfileStore.h"
#include "platform/gui/qt/QtDetailsPane.h"
#include "platform/gui/qt/QtFindBar.h"
#include "platform/treectrl/TreeControl.h"

// Failures print text as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Adds to the base fixture's run loop an active window, a checked model and ways to read the
// selection. CurrentLabel asks the Qt view, while SelectedItem and SelectedLabel ask the tree
// control behind it, so a test can tell when the two have come apart.
class NodeTools : public QtWindow {
protected:
    int RunNodeCommand(const std::vector<std::filesystem::path>& files,
                       const std::function<void(CQtMainWindow&)>& whileRunning)
    {
        // The window's keys are shortcuts, which only the active window takes.
        return Run(files, [&](CQtMainWindow& window) {
            window.activateWindow();
            // A failed ASSERT leaves just this lambda: the test's script is skipped, but Run still
            // closes the window and the message loop ends.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // The model tester is attached before the script starts, so the changes the script
            // causes are checked; Run drops it again before closing the window.
            TestModel(window);
            whileRunning(window);
        });
    }

    static QString CurrentLabel(CQtMainWindow& window) { return window.TreeView()->currentIndex().data().toString(); }
    static HTREEITEM SelectedItem(CQtMainWindow& window)
    {
        // The handle tells apart items that carry the same label, which the labels alone cannot
        // do.
        return window.TreeView()->TreeModel()->Control()->Selection();
    }
    static QString SelectedLabel(CQtMainWindow& window)
    {
        const CSysTreeView* control = window.TreeView()->TreeModel()->Control();
        const std::u16string_view label = control->LabelOf(control->Selection());
        // The label is a view of characters with a length, so the length is passed on instead of
        // relying on a terminating zero.
        return QString::fromUtf16(label.data(), static_cast<qsizetype>(label.size()));
    }
    // True when the selected row is wholly inside the tree's viewport.
    static bool SelectionInView(CQtMainWindow& window)
    {
        CQtTreeView& view = *window.TreeView();
        const QRect row = view.visualRect(view.currentIndex());
        // QRect::bottom() is the last row of pixels inside the rectangle: a row of 20 pixels at
        // 380 has its bottom at 399 and is still in view in a viewport 400 high. An item under a
        // collapsed parent has no valid rectangle and counts as out of view.
        return row.isValid() && row.top() >= 0 && row.bottom() < view.viewport()->height();
    }
    static void ClickRow(CQtTreeView& view, const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // view. The row's parents must be expanded first, or there is no rectangle to click.
        QTest::mouseClick(view.viewport(), button, Qt::NoModifier, view.visualRect(index).center());
    }
    static QModelIndex Row(CQtTreeView& view, std::initializer_list<int> path)
    {
        QModelIndex index;
        // The path starts at the invisible top level: {0, 2, 0} is the root item, its third child,
        // and that one's first child. Every step but the last must exist, because an invalid index
        // stands for the top level and the next step would start from there again.
        for (int row : path) index = view.model()->index(row, 0, index);
        return index;
    }
};

// Two <hit> elements: one right below the root, one at the end, ten levels down below 200 others.
std::string TwoHits()
{
    std::string xml = "<r><hit/>";
    // Far more rows than a small window can show, so the second match cannot come into view
    // without scrolling.
    for (int i = 0; i < 200; ++i) xml += "<i/>";
    // With the root at depth 0, d0 is at depth 1 and d9 at depth 10, which puts the second hit at
    // depth 11, the number the find test expects.
    for (int i = 0; i < 10; ++i) xml += "<d" + std::to_string(i) + ">";
    xml += "<hit/>";
    for (int i = 9; i >= 0; --i) xml += "</d" + std::to_string(i) + ">";
    return xml + "</r>";
}

TEST_F(NodeTools, CtrlFTypingAndEnterRevealEachMatchInViewAndTheStatusSaysWhenItWrapped)
{
    const auto file = m_files.Write("hits.xml", TwoHits());
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        // A fixed small size makes the scrolling part of the test: the last match lies more than
        // 200 rows below the first.
        window.resize(500, 400);
        CQtTreeView& view = *window.TreeView();
        CQtFindBar& bar = *window.FindBar();
        view.setFocus();
        EXPECT_FALSE(bar.isVisible());
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(bar.isVisible());
        EXPECT_TRUE(bar.Field()->hasFocus());
        QTest::keyClicks(bar.Field(), "hit");

        struct Step {
            Qt::KeyboardModifiers modifiers;
            int depth;  // of the match
            const char* status;
        };
        // The steps depend on their order, as each search goes on from where the last one ended:
        // down to depth 1, down to 11, past the end back to 1, then with Shift past the top back
        // to 11. A match found without wrapping leaves the status empty.
        const Step steps[] = {
            {Qt::NoModifier, 1, ""},
            {Qt::NoModifier, 11, ""},
            {Qt::NoModifier, 1, "Reached the end; continued from the top"},
            {Qt::ShiftModifier, 11, "Reached the top; continued from the bottom"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "depth " << step.depth << (step.modifiers ? " with Shift" : ""));
            QTest::keyClick(bar.Field(), Qt::Key_Return, step.modifiers);
            // Scrolling to the match is put off to the event loop, so it has to run once before
            // SelectionInView measures the row.
            QCoreApplication::processEvents();
            EXPECT_EQ(SelectedLabel(window), QStringLiteral("hit"));
            EXPECT_EQ(CurrentLabel(window), QStringLiteral("hit")) << "the view follows the control's caret";
            // Counts the ancestors of the current row: the hit right below the root has one, r,
            // and so depth 1. As both matches have the same label, the depth is what tells which
            // one was found.
            int depth = 0;
            for (QModelIndex up = view.currentIndex().parent(); up.isValid(); up = up.parent()) ++depth;
            EXPECT_EQ(depth, step.depth);
            EXPECT_TRUE(SelectionInView(window))
                << "row " << view.visualRect(view.currentIndex()).top() << " scroll "
                << view.verticalScrollBar()->value() << " of " << view.verticalScrollBar()->maximum();
            EXPECT_EQ(bar.Status()->text(), QString::fromUtf8(step.status));
            EXPECT_TRUE(bar.Status()->isVisible() && bar.CloseButton()->isVisible())
                << "in the bar, not in its overflow menu";
            EXPECT_TRUE(bar.Field()->hasFocus()) << "the keyboard stays in the bar";
        }

        // Match case reaches the request.
        bar.MatchCaseBox()->setChecked(true);
        bar.Field()->setText(QStringLiteral("HIT"));
        // The document holds the word in small letters alone, so a search that ignored case would
        // find it; "Not found" shows that the box was heeded.
        QTest::mouseClick(bar.NextButton(), Qt::LeftButton);
        EXPECT_EQ(bar.Status()->text(), QStringLiteral("Not found"));
        bar.MatchCaseBox()->setChecked(false);

        // Escape closes the bar and hands the keyboard back to the tree.
        bar.Field()->setFocus();
        // The field was given the focus first, because the click on the Next button may have moved
        // it, and the key is meant to come from the field.
        QTest::keyClick(bar.Field(), Qt::Key_Escape);
        EXPECT_FALSE(bar.isVisible());
        EXPECT_TRUE(view.hasFocus());
    });
}

TEST_F(NodeTools, AMatchThatNoItemShowsOpensTheDetailsWhereTheStatusSaysItIs)
{
    // The document element's attributes and the prolog have no items: the root item stands for
    // them, and the details show them.
    const auto file = m_files.Write("root.xml", "<!-- a heron --><r k='heron'><e/></r>");
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        CQtFindBar& bar = *window.FindBar();
        CQtDetailsPane& pane = *window.DetailsPane();
        ASSERT_FALSE(pane.isVisible());
        window.TreeView()->setFocus();
        QTest::keyClick(window.TreeView(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(bar.Field(), "heron");
        // The search starts at the selected root, whose attribute comes next in the document. The
        // comment stands before the root element, so it takes a second search that wraps to reach
        // it.
        QTest::keyClick(bar.Field(), Qt::Key_Return);
        EXPECT_EQ(bar.Status()->text(), QStringLiteral("Found at /r/@k, shown in the details"));
        // The root is selected before and after the search, so the selection alone would not show
        // the user that anything was found; the status and the details have to.
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("r"));
        EXPECT_TRUE(pane.isVisible());
        EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("k=\"heron\""))) << pane.toPlainText().toStdString();
        EXPECT_TRUE(bar.Field()->hasFocus()) << "the keyboard stays in the bar";
        // The selected item is still r, yet this search must not find the attribute again: it has
        // to go on from the match itself, which is finer than the item that stands for it.
        QTest::keyClick(bar.Field(), Qt::Key_Return);
        EXPECT_EQ(bar.Status()->text(),
                  QStringLiteral("Reached the end; continued from the top; found at /comment(), shown in the details"));
        EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("a heron"))) << pane.toPlainText().toStdString();
    });
}

TEST_F(NodeTools, F3OpensAClosedBarAndFindsAgainShiftF3FindsBackwards)
{
    const auto file = m_files.Write("hits.xml", TwoHits());
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        CQtFindBar& bar = *window.FindBar();
        view.setFocus();
        // Never opened: F3 opens it, and the view, finding no text, leaves it open and empty.
        QTest::keyClick(&view, Qt::Key_F3);
        ASSERT_TRUE(bar.isVisible());
        EXPECT_TRUE(bar.Field()->hasFocus());
        // With no text there is nothing to look for, so the selection stays on the root, where
        // loading put it.
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("r"));
        QTest::keyClicks(bar.Field(), "hit");
        // Closing the bar before any search has run leaves its text in place for the next F3 to
        // use.
        QTest::keyClick(bar.Field(), Qt::Key_Escape);
        ASSERT_FALSE(bar.isVisible());

        // One key does two things here: it opens the closed bar and at once searches for the text
        // kept in it.
        QTest::keyClick(&view, Qt::Key_F3);
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(bar.Field()->selectedText(), QStringLiteral("hit")) << "the text is kept, all selected";
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("hit"));
        // Both matches are labelled "hit", so from here on the handles are compared.
        const HTREEITEM first = SelectedItem(window);
        QTest::keyClick(bar.Field(), Qt::Key_F3);
        const HTREEITEM second = SelectedItem(window);
        EXPECT_NE(second, first);
        QTest::keyClick(bar.Field(), Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(SelectedItem(window), first);
        // Going backwards from the first match wraps to the last one, which is the second. The key
        // is sent to the tree this time, as F3 has to work from there as well as from the field.
        QTest::keyClick(&view, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(SelectedItem(window), second);
        // The view scrolls once the search's work is over, in the next pass of the event loop.
        QCoreApplication::processEvents();
        EXPECT_TRUE(SelectionInView(window));
    });
}

// A file whose search takes many slices of work: `count` elements in a subtree that is not
// expanded, then one <hit/> right below the root.
std::string LongWalkThenHit(int count)
{
    // The hit comes after the whole of <many>, so a forward search from the root has to pass all
    // `count` elements before it gets there.
    std::string xml = "<r><many>";
    for (int i = 0; i < count; ++i) xml += "<i/>";
    return xml + "</many><hit/></r>";
}

TEST_F(NodeTools, ALongSearchShowsItsProgressKeepsPaintingDropsInputAndStopsOnEscape)
{
    // The name "hit" is in the document, so the search walks every node before the match.
    const auto file = m_files.Write("many.xml", LongWalkThenHit(500000));
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        CQtFindBar& bar = *window.FindBar();
        qint64 now = 0;
        int repaints = 0;
        bool barShown = false;
        bool escape = true;
        // A made-up clock that moves on by 100 at each reading, so the search seems slow on a fast
        // machine too and the progress comes up without any real waiting.
        m_ui->LoadProgress().SetClock([&] { return now += 100; });
        // Called from inside the running search. Handling events here is what lets the keys below
        // arrive while the search is still at work.
        m_ui->LoadProgress().SetRepaint([&] {
            ++repaints;
            // Remembered as soon as it is seen once, since the progress bar is gone again by the
            // time the command returns and the test can look.
            barShown = barShown || m_ui->LoadProgress().Bar() != nullptr;
            QCoreApplication::processEvents();
            // The keys are sent on the first repaint alone, so the search is stopped once and
            // early; the counter was raised just above, so the first call sees 1.
            if (escape && repaints == 1) {
                // Typing is dropped, Escape stops the search rather than closing the bar.
                QTest::keyClicks(bar.Field(), "zz");
                QTest::keyClick(bar.Field(), Qt::Key_Escape);
            }
        });
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(bar.Field(), "hit");
        QTest::keyClick(bar.Field(), Qt::Key_Return);

        EXPECT_TRUE(barShown);
        EXPECT_GE(repaints, 1);
        // Had the "zz" typed during the search been taken or queued for later, the field would not
        // read just "hit" now.
        EXPECT_EQ(bar.Field()->text(), QStringLiteral("hit"));
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(bar.Status()->text(), QStringLiteral("Search stopped"));
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("r")) << "a stopped search moves nothing";
        // The path {0, 0} is <many>, the collapsed subtree the search was walking through when it
        // was stopped.
        EXPECT_FALSE(view.isExpanded(Row(view, {0, 0}))) << "nor expands anything";
        EXPECT_FALSE(m_ui->LoadProgress().IsActive()) << "the progress ends with the command";
        EXPECT_EQ(m_ui->LoadProgress().Bar(), nullptr);

        // The next search runs to its end, with its progress shown on the way.
        escape = false;
        // Counted afresh, so that the check below speaks of the second search and is not met by
        // repaints of the first.
        repaints = 0;
        QTest::keyClick(bar.Field(), Qt::Key_Return);
        // The clock and the repaint callback refer to local variables of this lambda, so both are
        // emptied before those variables go away.
        m_ui->LoadProgress().SetClock({});
        m_ui->LoadProgress().SetRepaint({});
        EXPECT_GE(repaints, 1);
        // An empty status means an ordinary match, and it also shows that "Search stopped" does
        // not linger from the search before.
        EXPECT_EQ(bar.Status()->text(), QString());
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("hit"));
        EXPECT_FALSE(view.isExpanded(Row(view, {0, 0}))) << "the subtree walked through stays as it was";
        EXPECT_FALSE(m_ui->LoadProgress().IsActive());
        EXPECT_EQ(m_ui->LoadProgress().Bar(), nullptr);
    });
}

// The text each of the context menu's entries puts on the clipboard, from a row of
// <r><e a='v'/><!-- note --><t>a &amp; b</t></r>; an empty text: the entry is off for that row.
struct MenuCase {
    // Ends the name of the test and stands for the case in failure messages.
    const char* name;
    // The path handed to Row(). The list does not own its numbers: copies of a case refer to the
    // arrays behind kMenuCases, which live as long as the program.
    std::initializer_list<int> row;
    // The label of the row the right click has to select, as the control reports it.
    const char* label;
    const char* copy;
    const char* value;
    // The markup of the node, where the value is plain text: the text row is "a & b" as a value
    // but "a &amp; b" here. Attribute values come out in double quotes although the document has
    // them in single ones.
    const char* xml;
    // Empty for comments and text, which have no name of their own to copy.
    const char* nodeName;
    const char* path;
};

// Found by GoogleTest through the type's namespace; without it a failure would show the bytes of
// the structure.
void PrintTo(const MenuCase& row, std::ostream* out) { *out << row.name; }

class ContextMenu : public NodeTools, public testing::WithParamInterface<MenuCase> {};

// The attribute's text item stands for its attribute in all but the label: its name, XML and path
// are the attribute's.
const MenuCase kMenuCases[] = {
    {"Element", {0, 0}, "e", "e", "", "<e a=\"v\"/>", "e", "/r/e"},
    {"Attribute", {0, 0, 0}, "a", "a", "v", "a=\"v\"", "a", "/r/e/@a"},
    {"AttributeValue", {0, 0, 0, 0}, "v", "v", "v", "a=\"v\"", "a", "/r/e/@a"},
    {"Comment", {0, 1}, "#comment", "#comment", " note ", "<!-- note -->", "", "/r/comment()"},
    {"Text", {0, 2, 0}, "a & b", "a & b", "a & b", "a &amp; b", "", "/r/t/text()"},
};

TEST_P(ContextMenu, ARightClickSelectsTheRowAndEachCopyEntryPutsItsTextOnTheClipboard)
{
    const MenuCase& row = GetParam();
    const auto file = m_files.Write("kinds.xml", "<r><e a='v'/><!-- note --><t>a &amp; b</t></r>");
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        // The parents are opened whatever the case, as a click needs a row that is laid out: {0,
        // 0, 0, 0} lies below both the element and its attribute.
        view.expand(Row(view, {0, 0}));
        view.expand(Row(view, {0, 0, 0}));
        view.expand(Row(view, {0, 2}));
        const QModelIndex index = Row(view, row.row);
        ASSERT_TRUE(index.isValid());

        struct Entry {
            UINT command;
            const char* clipboard;
        };
        // Ties each command to the field of the case that holds its expected text. The menu is
        // opened anew for every entry, so no entry depends on the one before it.
        const Entry entries[] = {{ID_EDIT_COPY, row.copy},
                                 {ID_NODE_COPY_VALUE, row.value},
                                 {ID_NODE_COPY_XML, row.xml},
                                 {ID_NODE_COPY_NAME, row.nodeName},
                                 {ID_NODE_COPY_PATH, row.path}};
        for (const Entry& entry : entries) {
            SCOPED_TRACE(testing::Message() << "command " << entry.command);
            // A marker text, so that a clipboard left alone can be told from one that was set to
            // something wrong or empty.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            // A right click selects the row it is on and opens the menu there.
            ClickRow(view, index, Qt::RightButton);
            const QPoint at = view.visualRect(index).center();
            // The simulated click sends just the press and the release; the event that asks for a
            // context menu comes from the platform in real use, so it is made by hand, in both
            // viewport and screen coordinates.
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
            QApplication::sendEvent(view.viewport(), &click);
            // The event has been handled by now and the menu is open, without a loop of its own
            // that would hold up the test.
            QMenu* menu = window.ContextMenu();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(SelectedLabel(window), QString::fromUtf8(row.label));
            // The entries are found by object name, "context" followed by the command's number, so
            // the test does not depend on their order or wording.
            QAction* action = menu->findChild<QAction*>(QStringLiteral("context%1").arg(entry.command));
            ASSERT_NE(action, nullptr);
            const bool on = *entry.clipboard != '\0';
            EXPECT_EQ(action->isEnabled(), on);
            if (on) action->trigger();
            menu->close();
            // An entry that is off must leave the marker in place, which is how a row without a
            // value or a name is checked.
            EXPECT_EQ(QGuiApplication::clipboard()->text(),
                      on ? QString::fromUtf8(entry.clipboard) : QStringLiteral("before"));
        }
    });
}

// The case's name becomes the end of the test's name, so the names must differ and hold no blanks
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, ContextMenu, testing::ValuesIn(kMenuCases),
                         [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST_F(NodeTools, TheContextMenuOffersTheViewsEntriesEnabledAsTheyApplyAndSendsThem)
{
    const auto file = m_files.Write("kinds.xml", "<r><e a='v'/><!-- note --></r>");
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();

        // On a comment, from a right click: no name, nothing below it to expand or collapse.
        const QModelIndex comment = Row(view, {0, 1});
        ClickRow(view, comment, Qt::RightButton);
        const QPoint at = view.visualRect(comment).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &click);
        QMenu* menu = window.ContextMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("#comment"));
        // Writes the menu as text, one line for each action: "-" for a separator, " (off)" after a
        // disabled entry. One comparison then covers order, wording, shortcuts and state together.
        const auto entries = [](QMenu& shown) {
            std::string text;
            for (QAction* action : shown.actions())
                text += action->isSeparator()
                            ? std::string("-\n")
                            : action->text().toStdString() + (action->isEnabled() ? "\n" : " (off)\n");
            return text;
        };
        EXPECT_EQ(entries(*menu),
                  "&Copy\tCtrl+C\nCopy &Value\nCopy &XML\nCopy &Name (off)\nCopy &Path\n-\n"
                  "&Expand All Below (off)\nC&ollapse (off)\n-\nShow/Hide &Details\tF4\n");
        menu->close();

        // From the keyboard, on an element: no value to copy, but its attribute to expand.
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        // Shift+F10 and the Menu key must open the same menu, so both go through the same checks.
        // The menu is closed at the end of each round for the next one to start clean.
        for (const Key key : {Key{Qt::Key_F10, Qt::ShiftModifier}, Key{Qt::Key_Menu, Qt::NoModifier}}) {
            SCOPED_TRACE(QKeySequence(key.key | key.modifiers).toString().toStdString());
            view.setCurrentIndex(Row(view, {0, 0}));
            view.setFocus();
            QTest::keyClick(&view, key.key, key.modifiers);
            menu = window.ContextMenu();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(SelectedLabel(window), QStringLiteral("e"));
            // Collapse is still off here, as the element has not been expanded yet; its attribute
            // is what turns Expand All Below on.
            EXPECT_EQ(entries(*menu),
                      "&Copy\tCtrl+C\nCopy &Value (off)\nCopy &XML\nCopy &Name\nCopy &Path\n-\n"
                      "&Expand All Below\nC&ollapse (off)\n-\nShow/Hide &Details\tF4\n");
            const QRect row = view.visualRect(view.currentIndex());
            // The rectangle is the row made 1 pixel wider and 2 taller, so a menu that opens right
            // under the row passes too: for a row 20 pixels high at 0, positions from 0 to 21 are
            // accepted.
            EXPECT_TRUE(
                QRect(view.viewport()->mapToGlobal(row.topLeft()), row.size() + QSize(1, 2)).contains(menu->pos()))
                << "at the selected row";
            menu->close();
        }

        // Expand All Below opens the element and its attribute; Collapse, now on, closes it.
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Menu);
        ASSERT_NE(window.ContextMenu(), nullptr);
        // The loop above left the element selected, so the command works on it. The menu is
        // fetched from the window at each use, not kept from an earlier opening.
        window.ContextMenu()->findChild<QAction*>(QStringLiteral("context%1").arg(ID_NODE_EXPAND_ALL_BELOW))->trigger();
        window.ContextMenu()->close();
        EXPECT_TRUE(view.isExpanded(Row(view, {0, 0})));
        EXPECT_TRUE(view.isExpanded(Row(view, {0, 0, 0})));
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("e"));
        // Opened again after expanding, because the state of the entries has to be that of the
        // tree at this moment.
        QTest::keyClick(&view, Qt::Key_Menu);
        ASSERT_NE(window.ContextMenu(), nullptr);
        QAction* collapse =
            window.ContextMenu()->findChild<QAction*>(QStringLiteral("context%1").arg(ID_NODE_COLLAPSE));
        EXPECT_TRUE(collapse->isEnabled());
        collapse->trigger();
        EXPECT_FALSE(view.isExpanded(Row(view, {0, 0})));
    });
}

// <r><big> with `count` empty elements </big></r>, as written: its copy is the same text.
std::string BigElement(int count)
{
    std::string xml = "<r><big>";
    for (int i = 0; i < count; ++i) xml += "<e/>";
    return xml + "</big></r>";
}

TEST_F(NodeTools, CopyXmlShowsTheWaitCursorAndItsProgressKeepsPaintingAndStopsOnEscape)
{
    // The root is selected after loading, so copying its XML has to give back this whole string.
    const std::string xml = BigElement(100000);
    const auto file = m_files.Write("copy.xml", xml);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape pressed" : "to its end");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        RunNodeCommand({file}, [&](CQtMainWindow& window) {
            qint64 now = 0;
            int repaints = 0;
            // This one starts true and must hold at every repaint, while seeing the bar once is
            // enough for barShown.
            bool waiting = true;
            bool barShown = false;
            m_ui->LoadProgress().SetClock([&] { return now += 100; });
            m_ui->LoadProgress().SetRepaint([&] {
                ++repaints;
                // The override cursor is null when none is set, so that is tested before its shape
                // is read.
                waiting = waiting && QApplication::overrideCursor() &&
                          QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                barShown = barShown || m_ui->LoadProgress().Bar() != nullptr;
                QCoreApplication::processEvents();
                if (escape && repaints == 1) QTest::keyClick(window.TreeView(), Qt::Key_Escape);
            });
            window.TreeView()->setFocus();
            QTest::keyClick(window.TreeView(), Qt::Key_Menu);
            ASSERT_NE(window.ContextMenu(), nullptr);
            window.ContextMenu()->findChild<QAction*>(QStringLiteral("context%1").arg(ID_NODE_COPY_XML))->trigger();
            m_ui->LoadProgress().SetClock({});
            m_ui->LoadProgress().SetRepaint({});

            // Also guards the next check: without a single repaint, `waiting` would still be true
            // and prove nothing.
            EXPECT_GE(repaints, 1);
            EXPECT_TRUE(waiting) << "the wait cursor throughout";
            EXPECT_TRUE(barShown);
            // The copy runs inside trigger(), so its result can be read right after that call.
            const QString copied = QGuiApplication::clipboard()->text();
            if (escape) EXPECT_EQ(copied, QStringLiteral("before")) << "a stopped copy leaves the clipboard alone";
            else EXPECT_TRUE(copied == QString::fromStdString(xml)) << copied.size() << " characters copied";
            // The cursor has to be given back whether the copy ended or was stopped.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_FALSE(m_ui->LoadProgress().IsActive());
            EXPECT_EQ(m_ui->LoadProgress().Bar(), nullptr);
        });
    }
}

TEST_F(NodeTools, F4ShowsTheDetailsOfTheSelectedNodeBesideTheTreeAndTheChoiceIsKept)
{
    // Long enough to overflow a pane in a window 400 pixels high, which the scroll bar check
    // relies on.
    std::string longText;
    for (int i = 0; i < 400; ++i) longText += "line " + std::to_string(i) + "\n";
    const auto file = m_files.Write("details.xml", "<r><e a='v'/><!-- note --><t>" + longText + "end</t></r>");
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        window.resize(600, 400);
        CQtTreeView& view = *window.TreeView();
        CQtDetailsPane& pane = *window.DetailsPane();
        EXPECT_FALSE(pane.isVisible());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F4);
        ASSERT_TRUE(pane.isVisible());
        EXPECT_EQ(window.Splitter()->indexOf(&pane), 1) << "beside the tree";
        // The root item stands for the document too, so its details have a second part about the
        // document. The three child nodes are e, the comment and t.
        EXPECT_EQ(pane.toPlainText().toStdString(),
                  "Element\nName: r\nPath: /r\nAttributes: 0\nChild nodes: 3\n\n"
                  "Document\nXML declaration: none\nBefore the document element: nothing\nAfter the document element: "
                  "nothing\n");

        struct Case {
            std::initializer_list<int> row;
            const char* details;
        };
        const Case cases[] = {
            {{0, 1}, "Comment\nPath: /r/comment()\nContent:\n note \n"},
            {{0, 0, 0}, "Attribute\nName: a\nPath: /r/e/@a\nValue: v\n"},
        };
        // The attribute's row can be clicked once its element is open; the rows are looked up
        // afterwards, at the moment of each click.
        view.expand(Row(view, {0, 0}));
        for (const Case& row : cases) {
            ClickRow(view, Row(view, row.row));
            EXPECT_EQ(pane.toPlainText().toStdString(), row.details);
        }
        // Long content is all there, and scrolls.
        view.expand(Row(view, {0, 2}));
        ClickRow(view, Row(view, {0, 2, 0}));
        EXPECT_TRUE(pane.toPlainText().contains(QString::fromStdString(longText + "end")));
        EXPECT_GT(pane.verticalScrollBar()->maximum(), 0);
        // The pane must show new content from the top, not from where the end of the text would
        // leave it.
        EXPECT_EQ(pane.verticalScrollBar()->value(), 0) << "from its start";
        // Sets the scene for the screenshot: short details beside the tree and a find bar whose
        // text occurs nowhere, so the selection stays on the comment.
        ClickRow(view, Row(view, {0, 1}));
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(window.FindBar()->Field(), "absent");
        QTest::keyClick(window.FindBar()->Field(), Qt::Key_Return);
        SaveScreenshot(window, "details-and-find-bar");
    });
    // The next window starts with the pane shown; F4 hides it, for the one after too.
    CProfileStore store(CString(u"Local AppWizard-Generated Applications"), CString(u"tarnquill"));
    // The fallback of -1 differs from both shown and hidden, so a choice that was not stored
    // cannot pass for one that was.
    EXPECT_EQ(store.GetProfileInt(CString(u"Main Window"), CString(u"Details"), -1), 1);
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        EXPECT_TRUE(window.DetailsPane()->isVisible());
        EXPECT_TRUE(window.DetailsPane()->toPlainText().startsWith(QStringLiteral("Element\nName: r\n")))
            << "the root, selected by the load before the window was made";
        window.TreeView()->setFocus();
        QTest::keyClick(window.TreeView(), Qt::Key_F4);
        EXPECT_FALSE(window.DetailsPane()->isVisible());
    });
    // A third window is needed to show that hiding is stored as well, not just showing.
    RunNodeCommand({file}, [&](CQtMainWindow& window) { EXPECT_FALSE(window.DetailsPane()->isVisible()); });
}

TEST_F(NodeTools, CtrlCCopiesTheSelectedLabelAndCopyIsEnabledExactlyWhileAnItemIsSelected)
{
    const auto file = m_files.Write("copy.xml", "<r><e>a long label of text</e></r>");
    RunNodeCommand({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        QAction* button = window.ButtonAction(ID_EDIT_COPY);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("r"));

        // The selection goes, as a program may take it away: the button and the menu item follow.
        SendMessageW(view.TreeModel()->Tree(), TVM_SELECTITEM, TVGN_CARET, 0);
        // Selecting a null item as the caret clears the selection. The states are read without
        // running the event loop, so button and menu item have to follow at once.
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(window.MenuAction(ID_EDIT_COPY)->isEnabled());
        // A click selects again; Ctrl+Insert copies too.
        view.expand(Row(view, {0, 0}));
        // The text item has a label other than the root's, so the copy below cannot pass with what
        // the first Ctrl+C left on the clipboard.
        ClickRow(view, Row(view, {0, 0, 0}));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(window.MenuAction(ID_EDIT_COPY)->isEnabled());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a long label of text"));

        // In the find bar's field Ctrl+C copies what is selected there, not the tree's item.
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(window.FindBar()->Field(), "typed");
        window.FindBar()->Field()->selectAll();
        QTest::keyClick(window.FindBar()->Field(), Qt::Key_C, Qt::ControlModifier);
        // The same keys are a shortcut of the window, so the field must get them first while it
        // has the focus; otherwise the tree's label would be here.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("typed"));
    });
}

}  // namespace
