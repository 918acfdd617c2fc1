#include "platform/gui/qt/QtLoadProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>

#include <algorithm>

namespace {

constexpr int kBarHeight = 22;
// The bar counts in thousandths, so that files past 2 GiB fit its int range.
constexpr int kBarSteps = 1000;

qint64 MonotonicMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

}  // namespace

CQtLoadProgress::CQtLoadProgress(std::function<qint64()> clock, std::function<void()> repaint)
{
    SetClock(std::move(clock));
    SetRepaint(std::move(repaint));
}

void CQtLoadProgress::SetClock(std::function<qint64()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<qint64()>(&MonotonicMilliseconds);
}

void CQtLoadProgress::SetRepaint(std::function<void()> repaint)
{
    // Paint events and timers go on; clicks and keys wait until the load is over.
    m_repaint = repaint ? std::move(repaint)
                        : std::function<void()>([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

CQtLoadProgress::~CQtLoadProgress() { delete m_bar.data(); }

void CQtLoadProgress::Begin(QWidget* window)
{
    End();
    m_window = window;
    m_started = m_clock();
    m_active = true;
}

void CQtLoadProgress::End()
{
    m_active = false;
    m_window = nullptr;
    if (m_bar) m_bar->hide();
}

// Shown means not hidden: a window that is not on screen yet still gets its bar.
QProgressBar* CQtLoadProgress::Bar() const { return m_bar && !m_bar->isHidden() ? m_bar.data() : nullptr; }

void CQtLoadProgress::Report(ULONGLONG position, ULONGLONG size)
{
    if (!m_active || !m_window) return;
    const qint64 now = m_clock();
    if (now - m_started < kShowAfter) return;
    const bool shown = Bar() && m_bar->parentWidget() == m_window;
    if (shown && now - m_lastRepaint < kRepaintEvery) return;

    if (!m_bar || m_bar->parentWidget() != m_window) {
        delete m_bar.data();
        m_bar = new QProgressBar(m_window);
        m_bar->setRange(0, kBarSteps);
        m_bar->setTextVisible(true);
        m_bar->setFocusPolicy(Qt::NoFocus);
    }
    const ULONGLONG done = size == 0 ? 0 : std::min<ULONGLONG>(position, size) * kBarSteps / size;
    m_bar->setValue(static_cast<int>(done));
    if (!shown) {
        Place();
        m_bar->show();
        m_bar->raise();
    }
    m_lastRepaint = now;
    m_repainting = true;
    m_repaint();
    m_repainting = false;
}

void CQtLoadProgress::Place()
{
    // Over the bottom of the tree, where it hides the least of what the window shows.
    QRect area = m_window->rect();
    if (auto* mainWindow = qobject_cast<QMainWindow*>(m_window.data()); mainWindow && mainWindow->centralWidget())
        area = mainWindow->centralWidget()->geometry();
    const int margin = 8;
    m_bar->setGeometry(area.left() + margin, area.bottom() - kBarHeight - margin, std::max(area.width() - 2 * margin, 1), kBarHeight);
}
