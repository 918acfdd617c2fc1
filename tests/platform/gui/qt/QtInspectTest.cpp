// The window's find bar, details pane, context menu and clipboard, driven by keys and clicks.
// They do nothing themselves but send the view's commands and show what the view hands back, so
// the view here is the program's view with a small stand-in for those commands: a search through
// every item's label, filled on the way through the control's own expansion, the label and node
// text as details, and the label as what Copy copies. What is checked is the window's side: the
// keys, what reaches the view, where the answers show and how the tree is left.
#include "QtWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <ostream>
#include <set>
#include <string>

#include "app/TarnquillApp.h"
#include "inspect/InspectCommandIds.h"
#include "platform/com/Bstr.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/CommandLineInfo.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ProfileStore.h"
#include "platform/framework/QtText.h"
#include "platform/framework/UserInterface.h"
#include "platform/framework/WinApp.h"
#include "platform/gui/qt/QtDetailsPane.h"
#include "platform/gui/qt/QtFindBar.h"
#include "platform/treectrl/TreeControl.h"
#include "platform/xmldom/XmlDom.h"
#include "res/Resource.h"
#include "shell/MainFrame.h"
#include "shell/TarnquillDoc.h"
#include "shell/TarnquillView.h"

// Failures print text as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Takes over the BSTR: the text is copied by its stored length, so a null inside it would not cut
// it short, and only then freed. The getters in DetailsOf hand out strings the caller must free,
// so their results go straight through here. A null BSTR has length 0 and gives an empty text.
QString TextOf(BSTR text)
{
    const QString copy = QString::fromUtf16(text, SysStringLen(text));
    SysFreeString(text);
    return copy;
}

// The program's view with a stand-in for the inspect commands.
class CInspectingView final : public CTarnquillView {
    // The document template in CInspectingApp names this class through RUNTIME_CLASS and creates
    // the view from it, which needs the dynamic creation declared here and implemented below the
    // class.
    DECLARE_DYNCREATE(CInspectingView)

public:
    // The base class fills the tree first; then the window is told which commands its keys and its
    // context menu are to send to this view.
    void OnInitialUpdate() override
    {
        CTarnquillView::OnInitialUpdate();
        ViewCommandSet commands;
        commands.findNext = ID_INSPECT_FIND_NEXT;
        commands.findPrevious = ID_INSPECT_FIND_PREVIOUS;
        commands.toggleDetails = ID_INSPECT_TOGGLE_DETAILS;
        // The menu shows these entries in this order, and the tests rely on it when they reach for
        // an entry by position. Id 0 makes a separator. Copy Path is listed although the message
        // map has no handler for it, so it must come up disabled.
        commands.contextMenu = {{ID_EDIT_COPY, CString(u"&Copy")},
                                {ID_INSPECT_COPY_VALUE, CString(u"Copy &Value")},
                                {ID_INSPECT_COPY_XML, CString(u"Copy &XML")},
                                {ID_INSPECT_COPY_PATH, CString(u"Copy &Path")},
                                {0, CString()},
                                {ID_INSPECT_EXPAND_ALL_BELOW, CString(u"&Expand All Below")},
                                {ID_INSPECT_TOGGLE_DETAILS, CString(u"Show/Hide &Details")}};
        AfxGetUserInterface()->SetViewCommands(m_hWnd, commands);
    }

    // What the details pane shows for `item`: its label, its node's kind and text.
    CString DetailsOf(HTREEITEM item) const
    {
        // No selection gives an empty text, so the pane is emptied rather than left with the
        // details of the item selected before.
        if (!item) return CString();
        QString details = QStringLiteral("Label: ") + ToQString(GetTreeCtrl().GetItemText(item));
        // The tree keeps each item's DOM node as its item data. The pointer is only borrowed here
        // and so not released. An item without a node gets its label line alone.
        if (auto* node = reinterpret_cast<IXMLDOMNode*>(GetTreeCtrl().GetItemData(item))) {
            // Both start as null, so a getter that sets nothing still leaves TextOf a value it can
            // measure and free.
            BSTR kind = nullptr;
            BSTR text = nullptr;
            node->get_nodeTypeString(&kind);
            node->get_text(&text);
            details += QStringLiteral("\nKind: ") + TextOf(kind) + QStringLiteral("\nText: ") + TextOf(text);
        }
        return FromQString(details);
    }

protected:
    void OnFindNext() { Find(true); }
    void OnFindPrevious() { Find(false); }

    // Every item in pre-order, filled through TVM_EXPAND on the way; those opened only to look
    // inside are closed again, but for the match's ancestors.
    void Find(bool next)
    {
        IUserInterface& ui = *AfxGetUserInterface();
        FindRequest request;
        // Without a text to look for there is nothing to search: the bar is opened for the user to
        // type in, and the tree and its selection stay untouched. This is the path F3 takes before
        // anything was ever typed.
        if (!ui.GetFindRequest(m_hWnd, request)) {
            ui.OpenFindBar(m_hWnd);
            return;
        }
        CTreeCtrl tree = GetTreeCtrl();
        std::vector<HTREEITEM> order;
        std::vector<HTREEITEM> opened;
        // A stack instead of recursion. In an empty tree the root is null, which the loop
        // condition catches, so nothing is visited and the search ends with an empty order.
        std::vector<HTREEITEM> pending{tree.GetRootItem()};
        bool stopped = false;
        while (!pending.empty() && pending.back()) {
            HTREEITEM item = pending.back();
            pending.pop_back();
            order.push_back(item);
            // The total is passed as 0 because the number of items is not known until the walk is
            // over. A false answer means the user asked to stop.
            if (!ui.ShowWorkProgress(m_hWnd, order.size(), 0)) {
                stopped = true;
                break;
            }
            // Items already open are left alone and not recorded, so closing the recorded ones
            // later brings back just what the user had open. Expanding comes before the children
            // are read below, since it is what fills them in.
            if (tree.GetChildItem(item) && !(tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
                tree.Expand(item, TVE_EXPAND);
                opened.push_back(item);
            }
            // Children are pushed in order and that stretch of the stack is then reversed, so that
            // the first child is popped first and its whole subtree comes before its next sibling.
            // With children hit, i, d0 the stack ends in d0, i, hit, and hit is visited next.
            const std::size_t first = pending.size();
            for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) pending.push_back(child);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
        }
        HTREEITEM match = nullptr;
        bool wrapped = false;
        if (!stopped) {
            // The search starts from the selected item's place in the order. With nothing selected
            // it counts from the root at 0.
            const auto at = std::find(order.begin(), order.end(), tree.GetSelectedItem());
            const std::ptrdiff_t start = at == order.end() ? 0 : at - order.begin();
            const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(order.size());
            const QString wanted = ToQString(request.text);
            // Steps run from 1 to count, so the item the search started from is looked at last and
            // a sole match is found again, as wrapped. An empty order skips the loop, and with it
            // the division by count.
            for (std::ptrdiff_t step = 1; step <= count && !match; ++step) {
                const std::ptrdiff_t index = next ? start + step : start - step;
                // The second addition of count keeps the place positive when searching backwards.
                // With 213 items, going back from place 1 reaches index -1 at the second step: -1
                // % 213 is -1, plus 213 is 212, the last item. Because the index was below 0, the
                // match counts as wrapped.
                HTREEITEM item = order[static_cast<std::size_t>((index % count + count) % count)];
                if (ToQString(tree.GetItemText(item)).contains(wanted, request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
                    match = item;
                    wrapped = next ? index >= count : index < 0;
                }
            }
        }
        // Holds the match's ancestors, which have to stay open for it to be visible. A stopped or
        // failed search has no match, so the set is empty and everything the search opened is
        // closed again.
        std::set<HTREEITEM> path;
        for (HTREEITEM up = match ? tree.GetParentItem(match) : nullptr; up; up = tree.GetParentItem(up)) path.insert(up);
        // Parents were opened before their descendants, so going backwards closes the inner items
        // first. TVE_COLLAPSE alone hides the children without deleting them, which keeps the item
        // handles valid, the match's among them.
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            if (!path.count(*it)) tree.Expand(*it, TVE_COLLAPSE);
        // The match is selected while the work is still on, as the program may reveal it.
        if (match) tree.SelectItem(match);
        // A search that ran through reports its count as both done and total, then gives its
        // status, which is empty for a plain match so that an older message goes away. A stopped
        // search does neither.
        if (!stopped) ui.ShowWorkProgress(m_hWnd, order.size(), order.size());
        if (!stopped)
            ui.ShowFindStatus(m_hWnd, !match    ? CString(u"Not found")
                                      : wrapped ? CString(next ? u"Reached the end; continued from the top"
                                                               : u"Reached the top; continued from the end")
                                                : CString());
    }

    // The label is read from the selected item without a check of its own; OnUpdateCopy below
    // disables the command while nothing is selected.
    void OnCopy() { AfxGetUserInterface()->SetClipboardText(GetTreeCtrl().GetItemText(GetTreeCtrl().GetSelectedItem())); }
    void OnUpdateCopy(CCmdUI* state) { state->Enable(GetTreeCtrl().GetSelectedItem() != nullptr); }
    // The prefix lets a test tell from the clipboard that Copy Value ran and not Copy.
    void OnCopyValue() { AfxGetUserInterface()->SetClipboardText(CString(u"value of ") + GetTreeCtrl().GetItemText(GetTreeCtrl().GetSelectedItem())); }
    // A value is what a text, a comment or an attribute has.
    void OnUpdateCopyValue(CCmdUI* state)
    {
        int image = -1;
        int selected = -1;
        HTREEITEM item = GetTreeCtrl().GetSelectedItem();
        // The item is checked before the control is asked about it, and the image is looked at
        // only once the control has filled it in. The kind of node is told by its image number
        // alone.
        state->Enable(item && GetTreeCtrl().GetItemImage(item, image, selected) && (image == 2 || image == 4 || image == 5));
    }
    // Long work under the wait cursor, as copying a large element's XML is.
    void OnCopyXml()
    {
        // Ends the wait cursor when the function is left, on the early return after a stop as well
        // as at the end.
        CWaitCursor wait;
        IUserInterface& ui = *AfxGetUserInterface();
        constexpr ULONGLONG kSteps = 50;
        // Reports 0 to 50 inclusive, 51 calls in all. A stop returns before the clipboard is
        // written, so its former content survives.
        for (ULONGLONG done = 0; done <= kSteps; ++done)
            if (!ui.ShowWorkProgress(m_hWnd, done, kSteps)) return;
        ui.SetClipboardText(CString(u"<xml/>"));
    }
    // Only counts its calls; the context menu test reads the counter to see that the command
    // arrived.
    void OnExpandAllBelow() { ++m_expandAllBelow; }
    void OnToggleDetails()
    {
        IUserInterface& ui = *AfxGetUserInterface();
        // The new state is worked out before the pane changes. Details are sent on showing because
        // OnSelectionChanged sends none while the pane is hidden, so it would otherwise hold the
        // details of some earlier selection, or none.
        const bool shown = !ui.IsDetailsPaneShown(m_hWnd);
        ui.ShowDetailsPane(m_hWnd, shown);
        if (shown) ui.ShowDetails(m_hWnd, DetailsOf(GetTreeCtrl().GetSelectedItem()));
    }
    // Reflected from the tree control, so it runs for a selection changed by a click, by a key or
    // by Find alike. While the pane is hidden no details are put together.
    void OnSelectionChanged(NMHDR*, LRESULT*)
    {
        IUserInterface& ui = *AfxGetUserInterface();
        if (ui.IsDetailsPaneShown(m_hWnd)) ui.ShowDetails(m_hWnd, DetailsOf(GetTreeCtrl().GetSelectedItem()));
    }

public:
    int m_expandAllBelow = 0;

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CInspectingView, CTarnquillView)

BEGIN_MESSAGE_MAP(CInspectingView, CTarnquillView)
    ON_COMMAND(ID_INSPECT_FIND_NEXT, OnFindNext)
    ON_COMMAND(ID_INSPECT_FIND_PREVIOUS, OnFindPrevious)
    ON_COMMAND(ID_EDIT_COPY, OnCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCopy)
    ON_COMMAND(ID_INSPECT_COPY_VALUE, OnCopyValue)
    ON_UPDATE_COMMAND_UI(ID_INSPECT_COPY_VALUE, OnUpdateCopyValue)
    ON_COMMAND(ID_INSPECT_COPY_XML, OnCopyXml)
    ON_COMMAND(ID_INSPECT_EXPAND_ALL_BELOW, OnExpandAllBelow)
    ON_COMMAND(ID_INSPECT_TOGGLE_DETAILS, OnToggleDetails)
    ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelectionChanged)
END_MESSAGE_MAP()

// The program with the view above in its template.
class CInspectingApp final : public CTarnquillApp {
public:
    // Stands in for the base class's start and does not call it, since that would bring its own
    // template. The order matters: the settings key before the settings are loaded, the template
    // before the command line opens a document with it, and that before m_pMainWnd is used, as the
    // main window is created on the way.
    BOOL InitInstance() override
    {
        // The F4 test opens its profile store under this same name to read what the window saved,
        // so the two must stay equal.
        SetRegistryKey(u"Local AppWizard-Generated Applications");
        LoadStdProfileSettings(4);
        AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTarnquillDoc), RUNTIME_CLASS(CMainFrame),
                                              RUNTIME_CLASS(CInspectingView)));
        CCommandLineInfo commandLine;
        ParseCommandLine(commandLine);
        if (!ProcessShellCommand(commandLine)) return FALSE;
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
        return TRUE;
    }
};

// Adds to the window fixture a run with the inspecting view, and ways to look at the tree from
// both sides: the Qt view's current row and the selection held by the control behind it.
class Inspect : public QtWindow {
protected:
    // Each call builds a new application and window, so whatever a later run still knows has come
    // through the stored profile.
    int RunInspecting(const std::vector<std::filesystem::path>& files, const std::function<void(CQtMainWindow&)>& whileRunning)
    {
        CInspectingApp app;
        // The window's keys are shortcuts, which only the active window takes.
        return Run(app, files, [&](CQtMainWindow& window) {
            window.activateWindow();
            // A failed assertion here leaves only this lambda, so the test's own steps are skipped
            // while the application still runs to its end.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            TestModel(window);
            whileRunning(window);
        });
    }

    static QString CurrentLabel(CQtMainWindow& window) { return window.TreeView()->currentIndex().data().toString(); }
    // The handle tells apart items whose labels are equal, such as the two hits.
    static HTREEITEM SelectedItem(CQtMainWindow& window) { return window.TreeView()->TreeModel()->Control()->Selection(); }
    static QString SelectedLabel(CQtMainWindow& window)
    {
        const CTreeControl* control = window.TreeView()->TreeModel()->Control();
        // The label is a view into text that the control owns and need not end in a null, so it is
        // copied by its length.
        const std::u16string_view label = control->LabelOf(control->Selection());
        return QString::fromUtf16(label.data(), static_cast<qsizetype>(label.size()));
    }
    // True when the selected row is wholly inside the tree's viewport.
    static bool SelectionInView(CQtMainWindow& window)
    {
        CQtTreeView& view = *window.TreeView();
        const QRect row = view.visualRect(view.currentIndex());
        // The rectangle of a row hidden under a collapsed parent is not valid, which counts as out
        // of view. QRect's bottom is the last pixel row inside it, so it has to be less than the
        // height and not merely equal to it.
        return row.isValid() && row.top() >= 0 && row.bottom() < view.viewport()->height();
    }
    static void ClickRow(CQtTreeView& view, const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
    {
        // The click goes to the viewport, which is what visualRect's coordinates refer to. The row
        // must be visible at the time, because a hidden one has no place to click.
        QTest::mouseClick(view.viewport(), button, Qt::NoModifier, view.visualRect(index).center());
    }
    static QModelIndex Row(CQtTreeView& view, std::initializer_list<int> path)
    {
        // Walks down from the invisible top, one row number for each level: {0, 1} is the second
        // child of the first root item. For deeper paths the tests expand the parent first.
        QModelIndex index;
        for (int row : path) index = view.model()->index(row, 0, index);
        return index;
    }
};

// Two <hit> elements: one right below the root, one at the end, ten levels down below 200 others.
std::string TwoHits()
{
    // In the order of Find, r is at 0, the first hit at 1, the 200 i elements at 2 to 201, d0 to
    // d9 at 202 to 211 and the second hit at 212, which makes 213 items.
    std::string xml = "<r><hit/>";
    for (int i = 0; i < 200; ++i) xml += "<i/>";
    for (int i = 0; i < 10; ++i) xml += "<d" + std::to_string(i) + ">";
    xml += "<hit/>";
    for (int i = 9; i >= 0; --i) xml += "</d" + std::to_string(i) + ">";
    return xml + "</r>";
}

TEST_F(Inspect, CtrlFTypingAndEnterRevealEachMatchInViewAndTheStatusSaysWhenItWrapped)
{
    const auto file = m_files.Write("hits.xml", TwoHits());
    RunInspecting({file}, [&](CQtMainWindow& window) {
        // Small enough that the 200 rows between the matches cannot all fit, so showing the second
        // one takes a real scroll.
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
        // Starting at r, place 0, Enter finds places 1 and 212. The third search runs past the
        // end, to index 214, which is place 1 again and wrapped. With Shift it then goes below 0
        // and comes back to 212, wrapped the other way.
        const Step steps[] = {
            {Qt::NoModifier, 1, ""},
            {Qt::NoModifier, 11, ""},
            {Qt::NoModifier, 1, "Reached the end; continued from the top"},
            {Qt::ShiftModifier, 11, "Reached the top; continued from the end"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "depth " << step.depth << (step.modifiers ? " with Shift" : ""));
            QTest::keyClick(bar.Field(), Qt::Key_Return, step.modifiers);
            // Lets the view do the scrolling it puts off, so that the check of the selected row
            // sees its final place.
            QCoreApplication::processEvents();
            EXPECT_EQ(SelectedLabel(window), QStringLiteral("hit"));
            EXPECT_EQ(CurrentLabel(window), QStringLiteral("hit")) << "the view follows the control's caret";
            int depth = 0;
            // Counts the ancestors: the first hit has only r, the second has r and d0 to d9, which
            // is 11.
            for (QModelIndex up = view.currentIndex().parent(); up.isValid(); up = up.parent()) ++depth;
            EXPECT_EQ(depth, step.depth);
            EXPECT_TRUE(SelectionInView(window)) << "row " << view.visualRect(view.currentIndex()).top() << " scroll "
                                                 << view.verticalScrollBar()->value() << " of " << view.verticalScrollBar()->maximum();
            EXPECT_EQ(bar.Status()->text(), QString::fromUtf8(step.status));
            EXPECT_TRUE(bar.Field()->hasFocus()) << "the keyboard stays in the bar";
        }

        // Match case reaches the request.
        bar.MatchCaseBox()->setChecked(true);
        // The capitals would match both hits if case were ignored, so "Not found" proves that the
        // checked box took part in the search.
        bar.Field()->setText(QStringLiteral("HIT"));
        QTest::mouseClick(bar.NextButton(), Qt::LeftButton);
        EXPECT_EQ(bar.Status()->text(), QStringLiteral("Not found"));
        bar.MatchCaseBox()->setChecked(false);

        // Escape closes the bar and hands the keyboard back to the tree.
        bar.Field()->setFocus();
        QTest::keyClick(bar.Field(), Qt::Key_Escape);
        EXPECT_FALSE(bar.isVisible());
        EXPECT_TRUE(view.hasFocus());
    });
}

TEST_F(Inspect, F3OpensAClosedBarAndFindsAgainShiftF3FindsBackwards)
{
    const auto file = m_files.Write("hits.xml", TwoHits());
    RunInspecting({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        CQtFindBar& bar = *window.FindBar();
        view.setFocus();
        // Never opened: F3 opens it, and the view, finding no text, leaves it open and empty.
        QTest::keyClick(&view, Qt::Key_F3);
        ASSERT_TRUE(bar.isVisible());
        EXPECT_TRUE(bar.Field()->hasFocus());
        // The root is still selected, so the first F3 only opened the bar and did not search.
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("r"));
        QTest::keyClicks(bar.Field(), "hit");
        QTest::keyClick(bar.Field(), Qt::Key_Escape);
        ASSERT_FALSE(bar.isVisible());

        QTest::keyClick(&view, Qt::Key_F3);
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(bar.Field()->selectedText(), QStringLiteral("hit")) << "the text is kept, all selected";
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("hit"));
        // Both matches have the label "hit", so from here on the handles are compared.
        const HTREEITEM first = SelectedItem(window);
        QTest::keyClick(bar.Field(), Qt::Key_F3);
        const HTREEITEM second = SelectedItem(window);
        EXPECT_NE(second, first);
        QTest::keyClick(bar.Field(), Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(SelectedItem(window), first);
        // From the first match, searching backwards wraps round to the second, this time with the
        // key sent to the tree instead of the field.
        QTest::keyClick(&view, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(SelectedItem(window), second);
        // The view scrolls once the search's work is over, in the next pass of the event loop.
        QCoreApplication::processEvents();
        EXPECT_TRUE(SelectionInView(window));
    });
}

TEST_F(Inspect, ALongSearchShowsItsProgressKeepsPaintingDropsInputAndStopsOnEscape)
{
    std::string xml = "<r>";
    for (int i = 0; i < 100; ++i) xml += "<i/>";
    xml += "</r>";
    const auto file = m_files.Write("many.xml", xml);
    RunInspecting({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        CQtFindBar& bar = *window.FindBar();
        qint64 now = 0;
        int repaints = 0;
        bool barShown = false;
        // The clock moves on by 100 at each reading, so the search looks long to the progress
        // without the test having to wait.
        m_ui->LoadProgress().SetClock([&] { return now += 100; });
        m_ui->LoadProgress().SetRepaint([&] {
            ++repaints;
            // Remembered from inside the search, because the progress bar is gone again by the
            // time the command returns.
            barShown = barShown || m_ui->LoadProgress().Bar() != nullptr;
            QCoreApplication::processEvents();
            // The keys are sent once, in the first repaint, while the search is still on the stack
            // below this call.
            if (repaints == 1) {
                // Typing is dropped, Escape stops the search rather than closing the bar.
                QTest::keyClicks(bar.Field(), "zz");
                QTest::keyClick(bar.Field(), Qt::Key_Escape);
            }
        });
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(bar.Field(), "absent");
        QTest::keyClick(bar.Field(), Qt::Key_Return);
        // Both hooks refer to local variables of this lambda and are removed before those go; the
        // second search below then runs without the keys being sent again.
        m_ui->LoadProgress().SetClock({});
        m_ui->LoadProgress().SetRepaint({});

        EXPECT_TRUE(barShown);
        EXPECT_GE(repaints, 1);
        EXPECT_EQ(bar.Field()->text(), QStringLiteral("absent"));
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(bar.Status()->text(), QString()) << "a stopped search says nothing";
        // A stopped search has no match, so the selection stays where it was.
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("r"));
        EXPECT_FALSE(m_ui->LoadProgress().IsActive()) << "the progress ends with the command";
        EXPECT_EQ(m_ui->LoadProgress().Bar(), nullptr);
        // The next search runs to its end.
        QTest::keyClick(bar.Field(), Qt::Key_Return);
        EXPECT_EQ(bar.Status()->text(), QStringLiteral("Not found"));
        EXPECT_FALSE(m_ui->LoadProgress().IsActive());
    });
}

TEST_F(Inspect, TheContextMenuOffersTheViewsEntriesEnabledAsItsHandlersSayAndSendsThem)
{
    const auto file = m_files.Write("kinds.xml", "<r><e a='v'/><!-- note --></r>");
    RunInspecting({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        // Gives null if the active view is of another class, which would mean that the program's
        // own template was used.
        auto* inspecting = DYNAMIC_DOWNCAST(CInspectingView, window.FrameObject()->GetActiveView());
        ASSERT_NE(inspecting, nullptr);

        // A right click selects the row it is on and opens the menu there.
        const QModelIndex comment = Row(view, {0, 1});
        ClickRow(view, comment, Qt::RightButton);
        const QPoint at = view.visualRect(comment).center();
        // The menu request is sent as an event of its own after the click, with the same point
        // given both in the viewport and on the screen.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &click);
        QMenu* menu = window.ContextMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(SelectedLabel(window), QStringLiteral("#comment"));
        std::string entries;
        for (QAction* action : menu->actions())
            entries += action->isSeparator() ? std::string("-\n") : action->text().toStdString() + (action->isEnabled() ? "\n" : " (off)\n");
        EXPECT_EQ(entries, "&Copy\nCopy &Value\nCopy &XML\nCopy &Path (off)\n-\n&Expand All Below\nShow/Hide &Details\n")
            << "Copy Path has no handler in this view";
        // The window names each menu action "context" followed by its command id, which finds the
        // entry whatever its label says.
        menu->findChild<QAction*>(QStringLiteral("context%1").arg(ID_INSPECT_COPY_VALUE))->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("value of #comment"));
        menu->close();

        // From the keyboard, on an element: no value to copy.
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        for (const Key key : {Key{Qt::Key_F10, Qt::ShiftModifier}, Key{Qt::Key_Menu, Qt::NoModifier}}) {
            SCOPED_TRACE(QKeySequence(key.key | key.modifiers).toString().toStdString());
            view.setCurrentIndex(Row(view, {0, 0}));
            view.setFocus();
            QTest::keyClick(&view, key.key, key.modifiers);
            menu = window.ContextMenu();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(SelectedLabel(window), QStringLiteral("e"));
            EXPECT_FALSE(menu->actions().at(1)->isEnabled()) << "Copy Value of an element";
            EXPECT_TRUE(menu->actions().at(0)->isEnabled());
            const QRect row = view.visualRect(view.currentIndex());
            // The row's rectangle is widened by one pixel and heightened by two, so a menu just
            // below the row still counts: for a row at top 40 and 20 high, positions 40 to 61
            // pass.
            EXPECT_TRUE(QRect(view.viewport()->mapToGlobal(row.topLeft()), row.size() + QSize(1, 2)).contains(menu->pos()))
                << "at the selected row";
            menu->close();
        }
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Menu);
        window.ContextMenu()->findChild<QAction*>(QStringLiteral("context%1").arg(ID_INSPECT_EXPAND_ALL_BELOW))->trigger();
        EXPECT_EQ(inspecting->m_expandAllBelow, 1);
    });
}

TEST_F(Inspect, CopyXmlShowsTheWaitCursorAndItsProgressKeepsPaintingAndStopsOnEscape)
{
    const auto file = m_files.Write("copy.xml", "<r><e/></r>");
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape pressed" : "to its end");
        // A known text beforehand shows in the Escape round that the stopped copy left the
        // clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        RunInspecting({file}, [&](CQtMainWindow& window) {
            qint64 now = 0;
            int repaints = 0;
            // Starts true and turns false at the first repaint without the wait cursor, so it
            // holds only if the cursor was there each time. The check for at least one repaint
            // keeps it from passing without having been tested.
            bool waiting = true;
            bool barShown = false;
            m_ui->LoadProgress().SetClock([&] { return now += 100; });
            m_ui->LoadProgress().SetRepaint([&] {
                ++repaints;
                waiting = waiting && QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                barShown = barShown || m_ui->LoadProgress().Bar() != nullptr;
                QCoreApplication::processEvents();
                if (escape && repaints == 1) QTest::keyClick(window.TreeView(), Qt::Key_Escape);
            });
            window.TreeView()->setFocus();
            QTest::keyClick(window.TreeView(), Qt::Key_Menu);
            ASSERT_NE(window.ContextMenu(), nullptr);
            window.ContextMenu()->findChild<QAction*>(QStringLiteral("context%1").arg(ID_INSPECT_COPY_XML))->trigger();
            m_ui->LoadProgress().SetClock({});
            m_ui->LoadProgress().SetRepaint({});

            EXPECT_GE(repaints, 1);
            EXPECT_TRUE(waiting) << "the wait cursor throughout";
            EXPECT_TRUE(barShown);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), escape ? QStringLiteral("before") : QStringLiteral("<xml/>"));
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_FALSE(m_ui->LoadProgress().IsActive());
        });
    }
}

TEST_F(Inspect, F4ShowsTheDetailsOfTheSelectedNodeBesideTheTreeAndTheChoiceIsKept)
{
    std::string longText;
    for (int i = 0; i < 400; ++i) longText += "line " + std::to_string(i) + "\n";
    const auto file = m_files.Write("details.xml", "<r><e a='v'/><!-- note --><t>" + longText + "end</t></r>");
    RunInspecting({file}, [&](CQtMainWindow& window) {
        window.resize(600, 400);
        CQtTreeView& view = *window.TreeView();
        CQtDetailsPane& pane = *window.DetailsPane();
        EXPECT_FALSE(pane.isVisible());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F4);
        ASSERT_TRUE(pane.isVisible());
        EXPECT_EQ(window.Splitter()->indexOf(&pane), 1) << "beside the tree";
        // The root's text is that of the elements below it: neither the attribute's "v" nor the
        // comment's "note" is part of it.
        EXPECT_EQ(pane.toPlainText().toStdString(), "Label: r\nKind: element\nText: " + longText + "end");

        struct Case {
            std::initializer_list<int> row;
            const char* details;
        };
        const Case cases[] = {
            {{0, 1}, "Label: #comment\nKind: comment\nText: note"},
            {{0, 0, 0}, "Label: a\nKind: attribute\nText: v"},
        };
        // The attribute's row can be clicked only once its element is open. Opening it moves the
        // rows below, which does no harm, as ClickRow looks up the row's place for each click.
        view.expand(Row(view, {0, 0}));
        for (const Case& row : cases) {
            ClickRow(view, Row(view, row.row));
            EXPECT_EQ(pane.toPlainText().toStdString(), row.details);
        }
        // Long content is all there, and scrolls.
        view.expand(Row(view, {0, 2}));
        ClickRow(view, Row(view, {0, 2, 0}));
        EXPECT_TRUE(pane.toPlainText().endsWith(QStringLiteral("line 399\nend")));
        EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("Text: line 0\n")));
        EXPECT_GT(pane.verticalScrollBar()->maximum(), 0);
        // Going from one text to another must not keep an old scroll position.
        EXPECT_EQ(pane.verticalScrollBar()->value(), 0) << "from its start";
        ClickRow(view, Row(view, {0, 1}));
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(window.FindBar()->Field(), "absent");
        QTest::keyClick(window.FindBar()->Field(), Qt::Key_Return);
        SaveScreenshot(window, "details-and-find-bar");
    });
    // The next window starts with the pane shown; F4 hides it, for the one after too.
    CProfileStore store(CString(u"Local AppWizard-Generated Applications"), CString(u"tarnquill"));
    // The default of -1 cannot be mistaken for a stored 0, so a missing entry fails as clearly as
    // a wrong one.
    EXPECT_EQ(store.GetProfileInt(CString(u"Main Window"), CString(u"Details"), -1), 1);
    RunInspecting({file}, [&](CQtMainWindow& window) {
        EXPECT_TRUE(window.DetailsPane()->isVisible());
        EXPECT_TRUE(window.DetailsPane()->toPlainText().startsWith(QStringLiteral("Label: r\n")))
            << "the root, selected by the load before the window was made";
        window.TreeView()->setFocus();
        QTest::keyClick(window.TreeView(), Qt::Key_F4);
        EXPECT_FALSE(window.DetailsPane()->isVisible());
    });
    // A third window, to see that hiding the pane is remembered just as showing it was.
    RunInspecting({file}, [&](CQtMainWindow& window) { EXPECT_FALSE(window.DetailsPane()->isVisible()); });
}

TEST_F(Inspect, CtrlCCopiesTheSelectedLabelAndCopyIsEnabledExactlyWhileAnItemIsSelected)
{
    const auto file = m_files.Write("copy.xml", "<r><e>a long label of text</e></r>");
    RunInspecting({file}, [&](CQtMainWindow& window) {
        CQtTreeView& view = *window.TreeView();
        QAction* button = window.ButtonAction(ID_EDIT_COPY);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("r"));

        // The selection goes, as a program may take it away: the button and the menu item follow.
        SendMessageW(view.TreeModel()->Tree(), TVM_SELECTITEM, TVGN_CARET, 0);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(window.MenuAction(ID_EDIT_COPY)->isEnabled());
        // A click selects again; Ctrl+Insert copies too.
        view.expand(Row(view, {0, 0}));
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
        // The field holds the keyboard focus here, and its own copy must win over the window's
        // command for the same key; otherwise the clipboard would hold the tree item's label.
        QTest::keyClick(window.FindBar()->Field(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("typed"));
    });
}

}  // namespace
