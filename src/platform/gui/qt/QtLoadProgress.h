// CQtLoadProgress: the progress bar of a long load. While the wait cursor is shown it hears how
// far the file has been read; once the work has taken longer than kShowAfter it shows a bar over
// the bottom of the window's tree and repaints it, at most once per kRepaintEvery, by letting Qt
// handle every event but the user's input (which waits until the load ends); the user interface
// refuses requests to close a window meanwhile. The bar goes when the wait cursor goes.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <functional>

#include "platform/win/WinTypes.h"

class CQtLoadProgress {
public:
    static constexpr qint64 kShowAfter = 500;    // milliseconds
    static constexpr qint64 kRepaintEvery = 50;  // milliseconds

    // `clock` gives milliseconds from any fixed point, `repaint` lets the window draw; by default
    // a monotonic clock and QCoreApplication::processEvents without user input.
    explicit CQtLoadProgress(std::function<qint64()> clock = {}, std::function<void()> repaint = {});
    ~CQtLoadProgress();
    CQtLoadProgress(const CQtLoadProgress&) = delete;
    CQtLoadProgress& operator=(const CQtLoadProgress&) = delete;

    // For tests: another clock or repaint step (empty: the default one).
    void SetClock(std::function<qint64()> clock);
    void SetRepaint(std::function<void()> repaint);

    // The wait cursor came: the bar may appear over `window` (null: nowhere) from now on.
    void Begin(QWidget* window);
    // The wait cursor went: the bar goes, and nothing shows until the next Begin.
    void End();
    // How far the file is read; ignored outside Begin and End.
    void Report(ULONGLONG position, ULONGLONG size);

    // The bar while it is shown, or null.
    QProgressBar* Bar() const;
    // True while the window repaints from inside a load: the load is still on the stack, so
    // nothing may close the window now.
    bool IsRepainting() const { return m_repainting; }

private:
    void Place();

    std::function<qint64()> m_clock;
    std::function<void()> m_repaint;
    QPointer<QWidget> m_window;
    QPointer<QProgressBar> m_bar;
    qint64 m_started = 0;
    qint64 m_lastRepaint = 0;
    bool m_active = false;
    bool m_repainting = false;
};
