/*
 * Shows one framework frame as a Qt main window and turns what the user does there into messages
 * to that frame. Buttons, menus and most shortcuts end in SendCommand, which sends WM_COMMAND and
 * then lets the user interface catch up through AfterCommand. In the other direction, Refresh
 * reads title, menus, active view and visibility from the frame and applies them here. The frame
 * can be destroyed by a message it handles, so methods look it up anew through FrameObject and
 * cope with null. Files reach the program by Reload or by a drop, and FollowShownFile keeps the
 * file watch and the change bar on the document shown.
 */
#include "platform/gui/qt/QtMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHideEvent>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

#include "platform/framework/CommandIds.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ProfileStore.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "platform/gui/qt/QtChangeBar.h"
#include "platform/gui/qt/QtDetailsPane.h"
#include "platform/gui/qt/QtFindBar.h"
#include "platform/gui/qt/QtFileWatch.h"
#include "platform/gui/qt/QtImages.h"
#include "platform/gui/qt/QtTreeState.h"
#include "platform/gui/qt/QtTreeView.h"
#include "platform/gui/qt/QtUserInterface.h"
#include "platform/gui/qt/QtWindowPlacement.h"
#include "platform/treectrl/TreeControl.h"
#include "platform/win/WinMenu.h"

namespace {

// A cross for the close button, sharp at every scale: drawn at twice the size it is shown.
QIcon DrawnCloseIcon(const QColor& colour)
{
    // At a ratio of 2 the 32 pixel picture is painted in coordinates from 0 to 16, so strokes from
    // 4 to 12 leave a margin of 4 on each side.
    QPixmap picture(32, 32);
    picture.setDevicePixelRatio(2.0);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(picture);
}

// The ground colour of the button bitmaps, which BuildCommandBar has made transparent.
constexpr std::uint32_t kButtonGround = 0xC0C0C0;
constexpr unsigned kIconId = 128;

// Text as the window shows it: a name's bytes that are not UTF-8 as U+FFFD.
QString ToQString(const WCHAR* text) { return text ? ToQString(CString(text).ForDisplay()) : QString(); }

// The title is one line: a file name's control characters are shown as U+FFFD too.
QString TitleText(const WCHAR* text)
{
    // A null text gives an empty title.
    QString title = ToQString(text);
    for (QChar& c : title)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(0xFFFD);
    return title;
}

// The command's short name, the part of its prompt after the line break.
QString ShortName(UINT command)
{
    // A prompt of "Opens a file\nOpen" gives "Open"; one without a line break gives an empty name.
    const QString prompt = ToQString(AfxLoadString(command));
    const qsizetype cut = prompt.indexOf(u'\n');
    return cut < 0 ? QString() : prompt.mid(cut + 1);
}

// The part of the prompt before the line break. Without a break indexOf gives -1, and left(-1)
// returns the whole prompt.
QString Description(UINT command)
{
    const QString prompt = ToQString(AfxLoadString(command));
    return prompt.left(prompt.indexOf(u'\n'));
}

}  // namespace

// Builds the fixed parts of the window and connects them; what depends on the frame's contents
// waits for Refresh. m_commandBar and m_splitter must be initialised before m_menuBar and
// m_details, which take them as parents, and C++ follows the order of declaration in the class,
// not the order written here.
CQtMainWindow::CQtMainWindow(CQtUserInterface& userInterface, HWND frame)
    : m_userInterface(userInterface), m_frame(frame), m_commandBar(new QToolBar(this)),
      m_menuBar(new QMenuBar(m_commandBar)), m_treeView(new CQtTreeView(this)), m_changeBar(new CQtChangeBar(this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)), m_details(new CQtDetailsPane(m_splitter)),
      m_findBar(new CQtFindBar(this)), m_fileWatch(new CQtFileWatch(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    m_commandBar->setObjectName(QStringLiteral("commandBar"));
    m_commandBar->setWindowTitle(tr("Command bar"));
    m_commandBar->setMovable(false);
    m_commandBar->setFloatable(false);
    m_commandBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_commandBar->setIconSize(QSize(16, 16));
    m_commandBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, m_commandBar);
    // The menu bar stays in the command bar, also on desktops that would move it elsewhere.
    m_menuBar->setNativeMenuBar(false);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    m_commandBar->addWidget(m_menuBar);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->SetLongWork(&userInterface.LoadProgress());
    // The change bar sits above the tree, hidden until the file changes; the details pane beside
    // it, a third of the width, hidden until asked for.
    m_splitter->setObjectName(QStringLiteral("treeSplitter"));
    m_splitter->setChildrenCollapsible(false);
    // The details pane joined the splitter when it was created as its child, so inserting at 0
    // puts the tree in front of it.
    m_splitter->insertWidget(0, m_treeView);
    m_splitter->setStretchFactor(0, 2);
    m_splitter->setStretchFactor(1, 1);
    m_details->hide();
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("centralArea"));
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_changeBar);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(centre);
    // The find bar along the bottom, below the tree: the bar of long work, over the bottom of the
    // tree, leaves it in view.
    addToolBar(Qt::BottomToolBarArea, m_findBar);
    // The command is looked up at each click, not when connecting, because it depends on the tree
    // attached at that time.
    connect(m_findBar, &CQtFindBar::NextRequested, this, [this] { SendCommand(ViewCommands().findNext); });
    connect(m_findBar, &CQtFindBar::PreviousRequested, this, [this] { SendCommand(ViewCommands().findPrevious); });
    connect(m_findBar, &CQtFindBar::Closed, this, [this] { m_treeView->setFocus(Qt::OtherFocusReason); });
    // The commands that act on the selected item (Copy first) are enabled by it.
    connect(m_treeView->TreeModel(), &CQtTreeModel::SelectedItemChanged, this, [this] { UpdateCommandStates(); });
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_treeView, &QWidget::customContextMenuRequested, this, &CQtMainWindow::ShowContextMenu);
    connect(m_changeBar, &CQtChangeBar::ReloadClicked, this, &CQtMainWindow::Reload);
    // Accept takes the file as it is now as the known one, so a dismissed change is not reported
    // again until the file changes once more.
    connect(m_changeBar, &CQtChangeBar::Dismissed, m_fileWatch, &CQtFileWatch::Accept);
    connect(m_fileWatch, &CQtFileWatch::StateChanged, this, [this](CQtFileWatch::FileState state) {
        m_changeBar->ShowState(TitleText(AfxGetFileName(m_fileWatch->Path()).GetString()), state);
    });
    AddShortcuts();

    QIcon icon;
    for (int size : {16, 32}) {
        // A size whose image is missing is left out, so the icon may hold one picture or none.
        const QImage image = LoadIconImage(kIconId, size);
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    setWindowIcon(icon);
    // The default size comes before the stored placement, so that it cannot undo what is restored.
    resize(640, 480);
    if (CWinApp* app = AfxGetApp(); app && app->GetProfileStore()) {
        RestoreWindowPlacement(*this, *app->GetProfileStore());
        m_detailsShown = LoadDetailsShown(*app->GetProfileStore());
        m_details->setVisible(m_detailsShown);
    }
    setAcceptDrops(true);
}

// Makes one window-wide action for each entry of a table. The actions sit in no menu; adding them
// to the window is what makes their keys work.
void CQtMainWindow::AddShortcuts()
{
    struct Shortcut {
        const char* name;
        QString text;
        QList<QKeySequence> keys;
        std::function<void()> run;
    };
    // Ctrl+Q is File > Exit; Ctrl+W closes the window as its close button does. The find, details
    // and context-menu keys send the view's commands, and do nothing where it offers none.
    const Shortcut shortcuts[] = {
        {"reloadAction",
         tr("Reload"),
         {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)},
         [this] { Reload(); }},
        {"quitAction", tr("Quit"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { SendCommand(ID_APP_EXIT); }},
        {"closeWindowAction", tr("Close Window"), {QKeySequence(Qt::CTRL | Qt::Key_W)}, [this] { close(); }},
        {"findAction", tr("Find"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { m_findBar->Open(); }},
        {"findNextAction", tr("Find Next"), {QKeySequence(Qt::Key_F3)}, [this] { FindAgain(true); }},
        {"findPreviousAction",
         tr("Find Previous"),
         {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         [this] { FindAgain(false); }},
        {"detailsAction",
         tr("Details"),
         {QKeySequence(Qt::Key_F4)},
         [this] { SendCommand(ViewCommands().toggleDetails); }},
        {"contextMenuAction",
         tr("Context Menu"),
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)},
         [this] {
             // At the selected row, as a right click there would open it.
             const QRect row = m_treeView->visualRect(m_treeView->currentIndex());
             // The point is in the viewport's coordinates, as ShowContextMenu expects. Without a
             // current row visualRect is not valid and the menu opens at the top left corner.
             ShowContextMenu(row.isValid() ? QPoint(row.left(), row.bottom()) : QPoint(0, 0));
         }},
    };
    for (const Shortcut& shortcut : shortcuts) {
        auto* action = new QAction(shortcut.text, this);
        action->setObjectName(QString::fromLatin1(shortcut.name));
        action->setShortcuts(shortcut.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        // The connection keeps its own copy of the function, so the local table may go when this
        // method returns.
        connect(action, &QAction::triggered, this, shortcut.run);
    }
}

// Finds the first URL that names a local file and writes its path; later ones are ignored, so
// dropping three files opens one. `path` is left alone when the answer is false.
bool DroppedFilePath(const QMimeData& data, CString& path)
{
    if (!data.hasUrls()) return false;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        // A file URL may name a host; only an empty one or localhost, in any case, means this
        // machine.
        if (!url.host().isEmpty() && url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
            continue;
        // The path's own bytes: QUrl::toLocalFile would decode them as UTF-8 and lose the others.
        const QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // The path must be absolute, and a "%00" in it is refused because a C string would end
        // there and name another file.
        if (!name.startsWith('/') || name.contains('\0')) continue;
        path = CString::FromNameBytes(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        return true;
    }
    return false;
}

// The frame behind the handle, or null once its window is gone or when the object is of another
// class. Ask again after sending a message instead of keeping the pointer, since the handler may
// have destroyed the frame.
CFrameWnd* CQtMainWindow::FrameObject() const
{
    return IsWindow(m_frame) ? DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(m_frame)) : nullptr;
}

// Brings the Qt window in line with the frame. Without a frame it changes nothing, so the last
// title and contents stay.
void CQtMainWindow::Refresh()
{
    CFrameWnd* frame = FrameObject();
    if (!frame) return;
    setWindowTitle(TitleText(GetWindowTextPointer(m_frame)));
    if (!m_commandBarBuilt) BuildCommandBar();
    // Menus are rebuilt later, never under an action that is being triggered.
    QTimer::singleShot(0, this, [this] {
        if (FrameObject()) RebuildMenuBar();
    });
    CView* view = frame->GetActiveView();
    m_treeView->Attach(view ? view->m_hWnd : nullptr);
    // Must follow Attach: FollowShownFile reads the first root item from the control the tree has
    // just been given.
    UpdateCommandStates();
    const bool visible = IsWindowVisible(m_frame);
    // Acts only on a difference, so a refresh of a window already in view does not pull the focus
    // back to the tree.
    if (visible != isVisible()) {
        setVisible(visible);
        if (visible) m_treeView->setFocus();
    }
}

// Fills the command bar once, from the frame's own bar. The frame must exist, as Refresh has
// checked.
void CQtMainWindow::BuildCommandBar()
{
    CFrameWnd* frame = FrameObject();
    const CCommandBar& bar = *frame->GetCommandBar();
    // Nothing to show yet: the flag stays false, so the next Refresh tries again.
    if (!bar.GetMenu() && bar.GetButtons().empty() && !bar.HasAdornments()) return;
    m_commandBarBuilt = true;
    RebuildMenuBar();
    for (const TBBUTTON& button : bar.GetButtons()) {
        if (button.fsStyle & TBSTYLE_SEP) {
            m_commandBar->addSeparator();
            continue;
        }
        const UINT command = static_cast<UINT>(button.idCommand);
        const QImage image = LoadBitmapImage(bar.GetBitmapId(), button.iBitmap, 16, kButtonGround);
        // One crisp picture per whole screen scale, so that none is smoothed.
        QIcon icon;
        // A 16 pixel picture becomes 16, 32, 48 and 64 pixels wide, each tagged with its ratio.
        for (const qreal ratio : {1.0, 2.0, 3.0, 4.0}) icon.addPixmap(CrispPixmap(image, ratio));
        QAction* action = m_commandBar->addAction(icon, ShortName(command));
        action->setObjectName(QStringLiteral("button%1").arg(command));
        // UpdateCommandStates and ButtonAction read the command back from here.
        action->setData(command);
        action->setToolTip(ShortName(command));
        action->setStatusTip(Description(command));
        action->setEnabled(button.fsState & TBSTATE_ENABLED);
        connect(action, &QAction::triggered, this, [this, command] { SendCommand(command); });
        // Only these buttons get their state from the frame; the adornments added below are not in
        // the list.
        m_buttons.push_back(action);
    }
    if (bar.HasAdornments()) {
        // The empty widget takes the spare width and pushes the adornments to the far end of the
        // bar.
        auto* spacer = new QWidget(m_commandBar);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_commandBar->addWidget(spacer);
        struct Adornment {
            DWORD flag;
            const char* name;
            QString tip;
            QStyle::StandardPixmap picture;
            UINT message;
            WPARAM command;
        };
        const Adornment adornments[] = {
            {CMDBAR_HELP, "helpButton", tr("Help"), QStyle::SP_TitleBarContextHelpButton, WM_COMMAND, 0xE146},
            {CMDBAR_OK, "okButton", tr("OK"), QStyle::SP_DialogOkButton, WM_COMMAND, IDOK},
            {0, "closeButton", tr("Close"), QStyle::SP_TitleBarCloseButton, WM_CLOSE, 0},
        };
        for (const Adornment& adornment : adornments) {
            // A flag of 0 marks the close button, which appears whenever the bar has adornments.
            if (adornment.flag && !(bar.GetAdornmentFlags() & adornment.flag)) continue;
            // The desktop's own close icon where its theme has one; otherwise a cross drawn in the
            // palette's text colour, since some styles draw theirs for a title bar's colours and
            // it vanishes on a light tool bar.
            const QIcon themed = adornment.flag != 0 ? style()->standardIcon(adornment.picture)
                                 : QIcon::hasThemeIcon(QStringLiteral("window-close"))
                                     ? QIcon::fromTheme(QStringLiteral("window-close"))
                                     : DrawnCloseIcon(palette().color(QPalette::WindowText));
            QAction* action = m_commandBar->addAction(themed, adornment.tip);
            action->setObjectName(QString::fromLatin1(adornment.name));
            const UINT message = adornment.message;
            const WPARAM command = adornment.command;
            connect(action, &QAction::triggered, this, [this, message, command] {
                // close() goes through closeEvent, so this button asks the frame just as the
                // desktop's own close button does.
                if (message == WM_CLOSE) close();
                else SendCommand(static_cast<UINT>(command));
            });
        }
    }
}

// Keeps the existing QMenu objects while the source handle, the number of menus and their titles
// are the same, and only refills them; otherwise it builds the bar anew. Without a frame or a menu
// the bar ends up empty.
void CQtMainWindow::RebuildMenuBar()
{
    CFrameWnd* frame = FrameObject();
    HMENU source = frame ? frame->GetCommandBar()->GetMenu() : nullptr;
    const int count = source ? GetMenuItemCount(source) : 0;
    bool same = source == m_shownMenu && static_cast<int>(m_menus.size()) == count;
    // The loop stops at the first title that differs. The sizes were compared before, so
    // m_menus[i] is within range.
    for (int i = 0; same && i < count; ++i)
        same = m_menus[i]->title() == ToQString(GetMenuTextPointer(source, static_cast<UINT>(i), MF_BYPOSITION));
    if (!same) {
        m_menuBar->clear();
        m_menus.clear();
        m_shownMenu = source;
        for (int i = 0; i < count; ++i) {
            const QString title = ToQString(GetMenuTextPointer(source, static_cast<UINT>(i), MF_BYPOSITION));
            HMENU popup = GetSubMenu(source, i);
            if (!popup) continue;
            QMenu* menu = m_menuBar->addMenu(title);
            menu->setObjectName(QStringLiteral("menu%1").arg(i));
            // Filled again on opening, so that enabled states are current. The popup is fetched
            // from the frame by position, because the handle read while building may no longer be
            // the right one.
            connect(menu, &QMenu::aboutToShow, this, [this, menu, i] {
                if (CFrameWnd* shown = FrameObject()) FillMenu(menu, GetSubMenu(shown->GetCommandBar()->GetMenu(), i));
            });
            m_menus.push_back(menu);
        }
    }
    // Filled now as well, so that MenuAction finds commands in menus that were never opened.
    for (std::size_t i = 0; i < m_menus.size(); ++i) FillMenu(m_menus[i], GetSubMenu(source, static_cast<int>(i)));
}

// Replaces the menu's entries with those of `source`, calling itself for submenus; a null source
// leaves the menu empty. Pointers to the earlier actions must not be used afterwards, since clear
// deletes those the menu owns.
void CQtMainWindow::FillMenu(QMenu* menu, HMENU source)
{
    menu->clear();
    CFrameWnd* frame = FrameObject();
    const int count = source ? GetMenuItemCount(source) : 0;
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
        const QString text = ToQString(GetMenuTextPointer(source, static_cast<UINT>(i), MF_BYPOSITION));
        if (state & MF_SEPARATOR) {
            menu->addSeparator();
        } else if (state & MF_POPUP) {
            QMenu* submenu = menu->addMenu(text);
            FillMenu(submenu, GetSubMenu(source, i));
        } else {
            const UINT command = GetMenuItemID(source, i);
            // The text after a tab is the shortcut, which the menu shows in its own column.
            QAction* action = menu->addAction(text);
            action->setObjectName(QStringLiteral("item%1").arg(command));
            action->setData(command);
            action->setStatusTip(Description(command));
            // Both must agree: an item greyed in the menu itself stays off even when the frame
            // would allow its command.
            action->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)) && frame && frame->IsCommandEnabled(command));
            connect(action, &QAction::triggered, this, [this, command] { SendCommand(command); });
        }
    }
}

// Asks the frame about each button's command, then checks whether another file is shown. It runs
// on Refresh and whenever the selected item changes.
void CQtMainWindow::UpdateCommandStates()
{
    CFrameWnd* frame = FrameObject();
    if (!frame) return;
    for (QAction* action : m_buttons) action->setEnabled(frame->IsCommandEnabled(action->data().toUInt()));
    FollowShownFile();
}

// Starts a new watch only when the path or the first root item differs from last time. This runs
// at every change of selection; without the early return each click in the tree would accept the
// file as it is now and hide a change already reported.
void CQtMainWindow::FollowShownFile()
{
    CFrameWnd* frame = FrameObject();
    CDocument* document = frame ? frame->GetActiveDocument() : nullptr;
    const CString path = document ? document->GetPathName() : CString();
    const CSysTreeView* control = m_treeView->TreeModel()->Control();
    // The root tells two loads of one path apart. The handle is kept only for this comparison and
    // is not followed later.
    HTREEITEM root = control ? control->ChildAt(nullptr, 0) : nullptr;
    if (path == m_fileWatch->Path() && root == m_shownRoot) return;
    m_shownRoot = root;
    m_fileWatch->Watch(path);
    // Watch forgets the earlier state without emitting StateChanged, so the bar has to be cleared
    // here.
    m_changeBar->ShowState(QString(), CQtFileWatch::FileState::Unchanged);
}

// Loads the shown file again and puts the tree's state back. It does nothing without a document
// that has a path, or while a load is repainting the window, because that load is still on the
// stack.
void CQtMainWindow::Reload()
{
    CFrameWnd* frame = FrameObject();
    CDocument* document = frame ? frame->GetActiveDocument() : nullptr;
    CWinApp* app = AfxGetApp();
    if (!document || !app || document->GetPathName().IsEmpty() || m_userInterface.LoadProgress().IsRepainting()) return;
    // A copy: the document gives up its path when the load fails.
    const CString path = document->GetPathName();
    // Captured before opening, since the load replaces the items the state is read from.
    const CQtTreeState shown = CQtTreeState::Capture(m_treeView->TreeModel()->Tree());
    if (app->OpenDocumentFile(path)) shown.Restore(m_treeView->TreeModel()->Tree());
    // Needed after a failed load too, as the document has changed by then.
    m_userInterface.AfterCommand();
}

// The commands of the view whose tree is attached, or a shared default set when there is none, so
// callers need no null check.
const ViewCommandSet& CQtMainWindow::ViewCommands() const
{
    static const ViewCommandSet kNone;
    const ViewCommandSet* commands = m_userInterface.ViewCommandsOf(m_treeView->TreeModel()->Tree());
    return commands ? *commands : kNone;
}

// Opens a hidden bar first, so that the search text and the answer are in sight, and then sends
// the command without waiting for Enter.
void CQtMainWindow::FindAgain(bool next)
{
    if (m_findBar->isHidden()) m_findBar->Open();
    SendCommand(next ? ViewCommands().findNext : ViewCommands().findPrevious);
}

// Shows or hides the pane and stores the choice at once, for the constructor to read on the next
// run.
void CQtMainWindow::ShowDetails(bool shown)
{
    m_detailsShown = shown;
    m_details->setVisible(shown);
    if (!shown && m_details->hasFocus()) m_treeView->setFocus(Qt::OtherFocusReason);
    if (CWinApp* app = AfxGetApp(); app && app->GetProfileStore()) SaveDetailsShown(*app->GetProfileStore(), shown);
}

// The menu object is kept between uses, so it counts only while it is on screen.
QMenu* CQtMainWindow::ContextMenu() const
{
    return m_contextMenu && m_contextMenu->isVisible() ? m_contextMenu.data() : nullptr;
}

// Opens the menu at `point`, given in the viewport's coordinates. It stays shut during long work,
// even between repaints, and when the view offers no entries.
void CQtMainWindow::ShowContextMenu(const QPoint& point)
{
    CFrameWnd* frame = FrameObject();
    const std::vector<ContextMenuEntry>& entries = ViewCommands().contextMenu;
    if (!frame || entries.empty() || m_userInterface.LoadProgress().IsActive()) return;
    // One menu, filled anew each time: what applies depends on the item selected now.
    if (!m_contextMenu) {
        m_contextMenu = new QMenu(this);
        m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
    }
    m_contextMenu->clear();
    for (const ContextMenuEntry& entry : entries) {
        if (entry.command == 0) {
            m_contextMenu->addSeparator();
            continue;
        }
        // Copied, because popup returns at once and the action is triggered later, when the entry
        // may be gone.
        const UINT command = entry.command;
        QAction* action = m_contextMenu->addAction(ToQString(entry.text.GetString()));
        action->setObjectName(QStringLiteral("context%1").arg(command));
        action->setData(command);
        action->setEnabled(frame->IsCommandEnabled(command));
        connect(action, &QAction::triggered, this, [this, command] { SendCommand(command); });
    }
    m_contextMenu->popup(m_treeView->viewport()->mapToGlobal(point));
}

// The tool bar action for `command`, or null; it does not find the Help, OK and close adornments.
QAction* CQtMainWindow::ButtonAction(UINT command) const
{
    for (QAction* action : m_buttons)
        if (action->data().toUInt() == command) return action;
    return nullptr;
}

// Refills the menus and then searches them, submenus included, for `command`. The action found
// lives only until its menu is filled again, so use it at once. If a command occurs in two menus,
// the one further to the right is found.
QAction* CQtMainWindow::MenuAction(UINT command) const
{
    const_cast<CQtMainWindow*>(this)->RebuildMenuBar();
    std::vector<QMenu*> pending(m_menus.begin(), m_menus.end());
    while (!pending.empty()) {
        QMenu* menu = pending.back();
        pending.pop_back();
        for (QAction* action : menu->actions()) {
            // A separator carries no data and would read as command 0, so it is passed over.
            if (action->menu()) pending.push_back(action->menu());
            else if (!action->isSeparator() && action->data().toUInt() == command) return action;
        }
    }
    return nullptr;
}

// Sends `command` to the frame and waits until it has been handled. Command 0 stands for one the
// view does not offer and is ignored. The frame may be gone after the message, so only the user
// interface is used from there on.
void CQtMainWindow::SendCommand(UINT command)
{
    if (command == 0 || !FrameObject()) return;
    SendMessageW(m_frame, WM_COMMAND, command, 0);
    m_userInterface.AfterCommand();
}

// The path is read last, so `path` is written only when a drop would be taken.
bool CQtMainWindow::IsDropWelcome(const QMimeData* data, CString& path) const
{
    // Not while a load runs (it repaints inside the event loop) or a modal window is up.
    return data && FrameObject() && !m_userInterface.LoadProgress().IsRepainting() &&
           !QApplication::activeModalWidget() && DroppedFilePath(*data, path);
}

void CQtMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    CString path;
    if (IsDropWelcome(event->mimeData(), path)) event->acceptProposedAction();
}

// Asked again at each move, since a modal window may open or a repaint begin while the drag is
// under way.
void CQtMainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    CString path;
    if (IsDropWelcome(event->mimeData(), path)) event->acceptProposedAction();
    else event->ignore();
}

// Checks once more before opening, because conditions may have changed since the last move, and
// takes the path from this event.
void CQtMainWindow::dropEvent(QDropEvent* event)
{
    CString path;
    if (!IsDropWelcome(event->mimeData(), path)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // As File > Open does once the dialog has answered.
    if (CWinApp* app = AfxGetApp()) app->OpenDocumentFile(path);
    m_userInterface.AfterCommand();
}

void CQtMainWindow::changeEvent(QEvent* event)
{
    // Coming back to the window is when a change made elsewhere is looked for.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) m_fileWatch->Check();
    QMainWindow::changeEvent(event);
}

// Saves the placement when the program hides the window after the frame has gone. A hide that
// comes from the window system, such as minimising, is spontaneous and does not count, nor does
// one while the frame still exists.
void CQtMainWindow::hideEvent(QHideEvent* event)
{
    // Hidden because its frame is gone: the window's place is kept for the next run, once.
    if (!event->spontaneous() && !m_placementSaved && !FrameObject()) {
        m_placementSaved = true;
        if (CWinApp* app = AfxGetApp(); app && app->GetProfileStore())
            SaveWindowPlacement(*this, *app->GetProfileStore());
    }
    QMainWindow::hideEvent(event);
}

// Passes the request on as WM_CLOSE. The event is ignored in every case, so close() never hides
// the window by itself; without a frame nothing more happens.
void CQtMainWindow::closeEvent(QCloseEvent* event)
{
    // The frame decides: it may keep the window, or destroy itself and end the program.
    event->ignore();
    if (!FrameObject()) return;
    SendMessageW(m_frame, WM_CLOSE, 0, 0);
    m_userInterface.AfterCommand();
}
