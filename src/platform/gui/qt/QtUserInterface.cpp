#include "platform/gui/qt/QtUserInterface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "platform/files/ReadProgress.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/QtText.h"
#include "platform/framework/WinApp.h"
#include "platform/gui/qt/QtDialog.h"
#include "platform/gui/qt/QtFileDialog.h"
#include "platform/gui/qt/QtMainWindow.h"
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
    case MB_ABORTRETRYIGNORE: return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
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
    m_previous = AfxSetUserInterface(this);
}

CQtUserInterface::~CQtUserInterface()
{
    AfxSetUserInterface(m_previous);
    if (m_waitCursorShown) {
        SetReadProgressListener(nullptr, nullptr);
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
    if (shown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QWidget* window = nullptr;
        for (const auto& [frame, mainWindow] : m_windows)
            if (mainWindow) {
                window = mainWindow.data();
                break;
            }
        m_loadProgress.Begin(window);
        SetReadProgressListener(
            [](void* context, ULONGLONG position, ULONGLONG size) {
                static_cast<CQtLoadProgress*>(context)->Report(position, size);
            },
            &m_loadProgress);
    } else {
        SetReadProgressListener(nullptr, nullptr);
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
    const int alphabet = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    width = (alphabet / 26 + 1) / 2;
    height = metrics.height();
}

void CQtUserInterface::OnFrameChanged(HWND frame)
{
    if (!IsWindow(frame)) return;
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

bool CQtUserInterface::eventFilter(QObject* watched, QEvent* event)
{
    // A load repainting its progress bar is still running under this event: the window stays.
    if (event->type() == QEvent::Close && m_loadProgress.IsRepainting() && qobject_cast<CQtMainWindow*>(watched)) {
        event->ignore();
        return true;
    }
    // Key presses in a main window meet the frame's accelerator table before any widget. A press
    // that travels on to the parents is looked up again there, and again matches nothing.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* window = qobject_cast<CQtMainWindow*>(static_cast<QWidget*>(watched)->window());
        auto* key = static_cast<QKeyEvent*>(event);
        if (window && !QApplication::activePopupWidget() && TranslateAccelerator(*window, key->key(), key->modifiers()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
