#include "platform/gui/qt/QtUserInterface.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include "platform/files/ReadProgress.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/QtText.h"
#include "platform/framework/WinApp.h"
#include "platform/gui/qt/QtDetailsPane.h"
#include "platform/gui/qt/QtDialog.h"
#include "platform/gui/qt/QtFileDialog.h"
#include "platform/gui/qt/QtFindBar.h"
#include "platform/gui/qt/QtMainWindow.h"
#include "platform/gui/qt/QtTreeView.h"
#include "platform/treectrl/TreeControl.h"
#include "platform/win/WinMenu.h"

namespace {

constexpr UINT kButtonsMask = 0x0F;
constexpr UINT kIconMask = 0xF0;

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonAnswer> ButtonsOf(UINT type)
{
    switch (type & kButtonsMask) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & kIconMask) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// What a person does with keys, the mouse, a pen or a finger.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

}  // namespace

int VirtualKeyOf(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

CQtUserInterface::CQtUserInterface(int& argc, char** argv)
{
    if (!QApplication::instance()) m_ownApplication = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnquill"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnquill"));
    // The frame decides when the program ends, not the last window that closes.
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
    // A cancel makes the load's next read fail, which ends the load and frees what it has read.
    m_loadProgress.SetCancelListener([] { SetReadsCancelled(true); });
    m_previous = AfxSetUserInterface(this);
}

CQtUserInterface::~CQtUserInterface()
{
    AfxSetUserInterface(m_previous);
    if (m_waitCursorShown) {
        SetReadProgressListener(nullptr, nullptr);
        SetTreeInsertListener(nullptr, nullptr);
        SetReadsCancelled(false);
        QApplication::restoreOverrideCursor();
    }
    for (auto& [frame, window] : m_windows) delete window.data();
    if (qApp) qApp->removeEventFilter(this);
}

CQtMainWindow* CQtUserInterface::MainWindowOf(HWND frame) const
{
    const auto found = m_windows.find(frame);
    return found == m_windows.end() ? nullptr : found->second.data();
}

CQtMainWindow* CQtUserInterface::MainWindowOfView(HWND view) const
{
    for (HWND window = view; window; window = GetParent(window))
        if (CQtMainWindow* main = MainWindowOf(window)) return main;
    return nullptr;
}

const ViewCommandSet* CQtUserInterface::ViewCommandsOf(HWND view) const
{
    const auto found = m_viewCommands.find(view);
    return view && found != m_viewCommands.end() ? &found->second : nullptr;
}

QWidget* CQtUserInterface::OwnerWindow(HWND owner) const
{
    // The owner may be a view inside a frame: its frame's window owns the box.
    for (HWND window = owner; window; window = GetParent(window))
        if (CQtMainWindow* main = MainWindowOf(window)) return main;
    for (const auto& [frame, window] : m_windows)
        if (window && window->isVisible()) return window;
    return nullptr;
}

int CQtUserInterface::RunDialog(QDialog& dialog)
{
    if (m_dialogHook) {
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            m_dialogHook(dialog);
            // A hook that pressed nothing must not leave the test waiting for a person.
            if (dialog.isVisible()) dialog.reject();
            if (dialog.isVisible()) dialog.done(QDialog::Rejected);
        });
    }
    ++m_loopDepth;
    const int result = dialog.exec();
    --m_loopDepth;
    return result;
}

int CQtUserInterface::ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    // Work the user has cancelled is being undone, and what went wrong in it is the cancel's
    // doing: its boxes are answered as Escape would answer them, without being shown. The
    // program cannot tell a cancelled load from a failed one (the file could not be read);
    // this is where the difference is known.
    if (m_loadProgress.IsActive() && m_loadProgress.IsCancelRequested()) return ButtonsOf(type).back().answer;
    // A name in the text may hold bytes that are not UTF-8; they are shown as U+FFFD.
    QString message = ToQString(text.ForDisplay());
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(IconOf(type), ToQString(caption.ForDisplay()), message, QMessageBox::NoButton, OwnerWindow(owner));
    box.setObjectName(QStringLiteral("messageBox"));
    box.setTextFormat(Qt::PlainText);
    const std::vector<ButtonAnswer> buttons = ButtonsOf(type);
    for (const ButtonAnswer& button : buttons) box.addButton(button.button);
    box.setDefaultButton(buttons.front().button);
    box.setEscapeButton(buttons.back().button);
    const bool waiting = m_waitCursorShown;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int chosen = RunDialog(box);
    if (waiting) QApplication::restoreOverrideCursor();
    for (const ButtonAnswer& button : buttons)
        if (chosen == button.button) return button.answer;
    // Closed without a button: the answer of Escape.
    return buttons.back().answer;
}

void CQtUserInterface::ShowWaitCursor(bool shown)
{
    if (shown == m_waitCursorShown) return;
    m_waitCursorShown = shown;
    // The wait cursor's progress takes the place of one that ShowWorkProgress began.
    m_workProgressShown = false;
    if (shown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        CQtMainWindow* window = nullptr;
        for (const auto& [frame, mainWindow] : m_windows)
            if (mainWindow) {
                window = mainWindow.data();
                break;
            }
        SetReadsCancelled(false);
        m_loadProgress.Begin(window);
        SetReadProgressListener([](void* context, ULONGLONG position,
                                   ULONGLONG size) { static_cast<CQtLoadProgress*>(context)->Report(position, size); },
                                &m_loadProgress);
        SetTreeInsertListener([](void* context) { static_cast<CQtLoadProgress*>(context)->Tick(); }, &m_loadProgress);
        // A window shown for this work (a file named on the command line) is drawn before it
        // starts, rather than only once the bar is due.
        if (window && window->isVisible() && !window->TreeView()->HasPainted()) QCoreApplication::processEvents();
    } else {
        SetReadProgressListener(nullptr, nullptr);
        SetTreeInsertListener(nullptr, nullptr);
        SetReadsCancelled(false);
        m_loadProgress.End();
        QApplication::restoreOverrideCursor();
    }
}

bool CQtUserInterface::ShowFileDialog(const FileDialogRequest& request, CString& path)
{
    if (m_fileDialogAnswerer) {
        const std::optional<CString> answer = m_fileDialogAnswerer(request);
        if (!answer || answer->IsEmpty()) return false;
        path = *answer;
        return true;
    }
    CWinApp* app = AfxGetApp();
    CQtFileDialog dialog(request, OwnerWindow(request.owner), app ? app->GetProfileStore() : nullptr);
    const bool waiting = m_waitCursorShown;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    RunDialog(dialog);
    if (waiting) QApplication::restoreOverrideCursor();
    return dialog.TakeAnswer(path);
}

void CQtUserInterface::RunModalDialog(HWND dialog)
{
    QWidget* owner = OwnerWindow(GetParent(dialog));
    CQtDialog window(dialog, owner);
    if (owner) {
        // Centred over the owner, frame on frame: the dialog's frame is taken to be as thick as
        // the owner's, which is known, where Qt would guess.
        window.adjustSize();
        const QRect outer = owner->frameGeometry();
        const QSize frame = window.size() + (outer.size() - owner->geometry().size());
        window.move(outer.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    m_dialogs[dialog] = &window;
    RunDialog(window);
    m_dialogs.erase(dialog);
}

void CQtUserInterface::EndModalDialog(HWND dialog, int result)
{
    const auto found = m_dialogs.find(dialog);
    if (found != m_dialogs.end() && found->second) found->second->Finish(result);
}

int CQtUserInterface::RunMessageLoop()
{
    if (m_pendingQuit) {
        const int code = *m_pendingQuit;
        m_pendingQuit.reset();
        return code;
    }
    ++m_loopDepth;
    const int code = QApplication::exec();
    --m_loopDepth;
    return code;
}

void CQtUserInterface::QuitMessageLoop(int exitCode)
{
    // Called from inside a command: the windows of frames that are gone go once it has returned.
    QTimer::singleShot(0, this, [this] { AfterCommand(); });
    if (m_loopDepth > 0) QCoreApplication::exit(exitCode);
    else m_pendingQuit = exitCode;
}

RECT CQtUserInterface::GetWorkArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

void CQtUserInterface::GetDialogBaseUnits(const CString&, int, int& width, int& height)
{
    // The template's font is a handheld's; the desktop's own font reads better here, and the
    // dialog is laid out for it.
    const QFontMetrics metrics(QApplication::font());
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    width = (alphabet / 26 + 1) / 2;
    height = metrics.height();
}

void CQtUserInterface::OnFrameChanged(HWND frame)
{
    if (!IsWindow(frame)) {
        // The frame went (an open that failed destroys the frame it made): so does its window.
        const auto found = m_windows.find(frame);
        if (found == m_windows.end()) return;
        if (CQtMainWindow* window = found->second.data()) {
            window->hide();
            window->deleteLater();
        }
        m_windows.erase(found);
        return;
    }
    QPointer<CQtMainWindow>& window = m_windows[frame];
    if (!window) {
        window = new CQtMainWindow(*this, frame);
        // A quit asked for before the loop ran belongs to an earlier run that never got that far.
        m_pendingQuit.reset();
    }
    window->Refresh();
}

void CQtUserInterface::AfterCommand()
{
    // The command has returned: work it reported is over, whether it said so or not. Not so for a
    // timer that runs while the work repaints the window.
    if (!m_loadProgress.IsRepainting()) EndWorkProgress();
    // The commands of views that are gone go too.
    for (auto it = m_viewCommands.begin(); it != m_viewCommands.end();) {
        if (IsWindow(it->first)) ++it;
        else it = m_viewCommands.erase(it);
    }
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        CQtMainWindow* window = it->second.data();
        if (window && window->FrameObject()) {
            window->UpdateCommandStates();
            ++it;
            continue;
        }
        if (window) {
            window->hide();
            window->deleteLater();
        }
        it = m_windows.erase(it);
    }
}

void CQtUserInterface::SetViewCommands(HWND view, const ViewCommandSet& commands)
{
    if (view) m_viewCommands[view] = commands;
}

bool CQtUserInterface::GetFindRequest(HWND view, FindRequest& request)
{
    const CQtMainWindow* window = MainWindowOfView(view);
    if (!window || !window->FindBar()->WasOpened() || window->FindBar()->Text().isEmpty()) return false;
    request.text = FromQString(window->FindBar()->Text());
    request.matchCase = window->FindBar()->MatchesCase();
    return true;
}

void CQtUserInterface::OpenFindBar(HWND view)
{
    if (CQtMainWindow* window = MainWindowOfView(view)) window->FindBar()->Open();
}

void CQtUserInterface::ShowFindStatus(HWND view, const CString& text)
{
    if (CQtMainWindow* window = MainWindowOfView(view)) window->FindBar()->ShowStatus(ToQString(text.ForDisplay()));
}

bool CQtUserInterface::ShowWorkProgress(HWND view, ULONGLONG done, ULONGLONG total)
{
    // Work under the wait cursor (a load) reports through the progress that is already there.
    if (!m_loadProgress.IsActive()) {
        SetReadsCancelled(false);
        m_loadProgress.Begin(MainWindowOfView(view));
        m_workProgressShown = true;
    }
    if (total == 0) m_loadProgress.Tick();
    else m_loadProgress.Report(done, total);
    const bool goOn = !m_loadProgress.IsCancelRequested();
    if (total != 0 && done >= total) EndWorkProgress();
    return goOn;
}

void CQtUserInterface::EndWorkProgress()
{
    if (!m_workProgressShown) return;
    m_workProgressShown = false;
    m_loadProgress.End();
    SetReadsCancelled(false);
}

bool CQtUserInterface::IsDetailsPaneShown(HWND view)
{
    if (const CQtMainWindow* window = MainWindowOfView(view)) return window->IsDetailsShown();
    const CWinApp* app = AfxGetApp();
    return app && app->GetProfileStore() && LoadDetailsShown(*app->GetProfileStore());
}

void CQtUserInterface::ShowDetailsPane(HWND view, bool shown)
{
    if (CQtMainWindow* window = MainWindowOfView(view)) window->ShowDetails(shown);
    else if (CWinApp* app = AfxGetApp(); app && app->GetProfileStore())
        SaveDetailsShown(*app->GetProfileStore(), shown);
}

void CQtUserInterface::ShowDetails(HWND view, const CString& text)
{
    if (CQtMainWindow* window = MainWindowOfView(view)) window->DetailsPane()->ShowText(ToQString(text.ForDisplay()));
}

void CQtUserInterface::SetClipboardText(const CString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(text.ForDisplay()));
}

bool CQtUserInterface::TranslateAccelerator(CQtMainWindow& window, int key, Qt::KeyboardModifiers modifiers)
{
    CFrameWnd* frame = window.FrameObject();
    const int virtualKey = VirtualKeyOf(key);
    if (!frame || virtualKey == 0) return false;
    const bool alt = modifiers & Qt::AltModifier;
    SetKeyboardModifiers(modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier, alt);
    MSG message{frame->m_hWnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0};
    const BOOL translated = frame->PreTranslateMessage(&message);
    SetKeyboardModifiers(false, false, false);
    if (translated) AfterCommand();
    return translated;
}

bool CQtUserInterface::FiltersWorkInput(QObject* watched, QEvent* event)
{
    QWidget* window = m_loadProgress.Window();
    if (!window || !IsUserInput(event->type())) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Shortcuts go to actions, not to widgets: the window's are not to run now.
    if (!widget) return event->type() == QEvent::Shortcut && !QApplication::activeModalWidget();
    // A box or dialog that the work brings up takes its input as usual.
    if (widget->window() != window) return false;
    QPushButton* cancel = m_loadProgress.CancelButton();
    if (cancel && (widget == cancel || cancel->isAncestorOf(widget))) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed, so that no shortcut runs; the key press that follows is handled below.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_loadProgress.RequestCancel();
    // Dropped: input is not kept for after the work.
    return true;
}

bool CQtUserInterface::eventFilter(QObject* watched, QEvent* event)
{
    // Long work is still running under this event: the window stays.
    if (event->type() == QEvent::Close && (m_loadProgress.IsRepainting() || m_loadProgress.IsActive()) &&
        qobject_cast<CQtMainWindow*>(watched)) {
        event->ignore();
        return true;
    }
    if (FiltersWorkInput(watched, event)) return true;
    // Key presses in a main window meet the frame's accelerator table before any widget. A press
    // that travels on to the parents is looked up again there, and again matches nothing. A text
    // field (the find bar's, the details pane) takes its own editing keys (Ctrl+C copies what is
    // selected in it); those it leaves travel on to its parents and meet the table there.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && !qobject_cast<QLineEdit*>(watched) &&
        !qobject_cast<QPlainTextEdit*>(watched)) {
        auto* window = qobject_cast<CQtMainWindow*>(static_cast<QWidget*>(watched)->window());
        auto* key = static_cast<QKeyEvent*>(event);
        if (window && !QApplication::activePopupWidget() && TranslateAccelerator(*window, key->key(), key->modifiers()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
