// CQtLoadProgress: the progress of long work in a window (a load, a level filled with a great many
// items, Expand All). While the wait cursor is shown it hears how far the file has been read, or
// that the work goes on without a known end; once the work has taken longer than kShowAfter it
// shows a bar with a Cancel button over the bottom of the window's tree and lets the window
// repaint, by letting Qt handle its events. A repaint comes at most once per kRepaintEvery, and
// never sooner after the last than three times as long as that one took, so that a window whose
// drawing grows with the work costs it a bounded share. The user interface drops every input to
// the window meanwhile except Escape and the Cancel button, which ask the work to stop, and
// refuses requests to close it. The bar goes when the wait cursor goes.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "platform/win/WinTypes.h"

class CQtLoadProgress {
public:
    static constexpr qint64 kShowAfter = 500;    // milliseconds
    static constexpr qint64 kRepaintEvery = 50;  // milliseconds

    // `clock` gives milliseconds from any fixed point, `repaint` lets the window draw; by default
    // a monotonic clock and QCoreApplication::processEvents.
    explicit CQtLoadProgress(std::function<qint64()> clock = {}, std::function<void()> repaint = {});
    ~CQtLoadProgress();
    CQtLoadProgress(const CQtLoadProgress&) = delete;
    CQtLoadProgress& operator=(const CQtLoadProgress&) = delete;

    // For tests: another clock or repaint step (empty: the default one).
    void SetClock(std::function<qint64()> clock);
    void SetRepaint(std::function<void()> repaint);
    // Told once per piece of work when a cancel is first asked for; empty: nothing.
    void SetCancelListener(std::function<void()> listener) { m_cancelListener = std::move(listener); }

    // The wait cursor came: the bar may appear over `window` (null: nowhere) from now on, and no
    // cancel is asked.
    void Begin(QWidget* window);
    // The wait cursor went: the bar goes, and nothing shows until the next Begin.
    void End();
    // How far the file is read; ignored outside Begin and End.
    void Report(ULONGLONG position, ULONGLONG size);
    // The work goes on without a known end (items made, items expanded): the bar shows it busy.
    void Tick();

    // Escape or the Cancel button: ignored outside Begin and End.
    void RequestCancel();
    // True from a cancel until the next Begin.
    bool IsCancelRequested() const { return m_cancelRequested; }
    // True between Begin and End.
    bool IsActive() const { return m_active; }
    // The window of the work in progress, or null.
    QWidget* Window() const { return m_active ? m_window.data() : nullptr; }

    // The bar while it is shown, or null; the Cancel button beside it.
    QProgressBar* Bar() const;
    QPushButton* CancelButton() const;
    // True while the window repaints from inside the work: the work is still on the stack, so
    // nothing may close the window now.
    bool IsRepainting() const { return m_repainting; }

private:
    // Shows `value` in thousandths, or busy for -1, and repaints when one is due.
    void Show(int value);
    void Place();

    std::function<qint64()> m_clock;
    std::function<void()> m_repaint;
    std::function<void()> m_cancelListener;
    QPointer<QWidget> m_window;
    QPointer<QProgressBar> m_bar;
    QPointer<QPushButton> m_cancel;
    qint64 m_started = 0;
    qint64 m_nextRepaint = 0;
    bool m_active = false;
    bool m_repainting = false;
    bool m_cancelRequested = false;
};
