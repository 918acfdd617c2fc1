#include "platform/gui/qt/QtLoadProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStyle>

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
    // Everything is handled, input too: the user interface drops the input meant for the window
    // (it would otherwise run once the work is over), but Escape and the Cancel button get through.
    m_repaint = repaint ? std::move(repaint) : std::function<void()>([] { QCoreApplication::processEvents(); });
}

CQtLoadProgress::~CQtLoadProgress()
{
    delete m_cancel.data();
    delete m_bar.data();
}

void CQtLoadProgress::Begin(QWidget* window)
{
    End();
    m_window = window;
    m_started = m_clock();
    m_nextRepaint = 0;
    m_active = true;
    m_cancelRequested = false;
}

void CQtLoadProgress::End()
{
    m_active = false;
    m_window = nullptr;
    if (m_bar) m_bar->hide();
    if (m_cancel) m_cancel->hide();
}

// Shown means not hidden: a window that is not on screen yet still gets its bar.
QProgressBar* CQtLoadProgress::Bar() const { return m_bar && !m_bar->isHidden() ? m_bar.data() : nullptr; }

QPushButton* CQtLoadProgress::CancelButton() const { return Bar() ? m_cancel.data() : nullptr; }

void CQtLoadProgress::Report(ULONGLONG position, ULONGLONG size)
{
    const ULONGLONG done = size == 0 ? 0 : std::min<ULONGLONG>(position, size) * kBarSteps / size;
    Show(static_cast<int>(done));
}

void CQtLoadProgress::Tick() { Show(-1); }

void CQtLoadProgress::RequestCancel()
{
    if (!m_active || m_cancelRequested) return;
    m_cancelRequested = true;
    if (m_cancel) m_cancel->setEnabled(false);
    if (m_cancelListener) m_cancelListener();
}

void CQtLoadProgress::Show(int value)
{
    if (!m_active || !m_window) return;
    const qint64 now = m_clock();
    if (now - m_started < kShowAfter) return;
    const bool shown = Bar() && m_bar->parentWidget() == m_window;
    if (shown && now < m_nextRepaint) return;

    if (!m_bar || m_bar->parentWidget() != m_window) {
        delete m_cancel.data();
        delete m_bar.data();
        m_bar = new QProgressBar(m_window);
        m_bar->setObjectName(QStringLiteral("workProgress"));
        m_bar->setTextVisible(true);
        m_bar->setFocusPolicy(Qt::NoFocus);
        m_cancel = new QPushButton(QCoreApplication::translate("CQtLoadProgress", "Cancel"), m_window);
        m_cancel->setObjectName(QStringLiteral("cancelWork"));
        // The focus stays in the tree, where Escape is pressed.
        m_cancel->setFocusPolicy(Qt::NoFocus);
        QObject::connect(m_cancel.data(), &QPushButton::clicked, m_cancel.data(), [this] { RequestCancel(); });
    }
    // Busy (an empty range) while the end is not known.
    if (value < 0) m_bar->setRange(0, 0);
    else {
        m_bar->setRange(0, kBarSteps);
        m_bar->setValue(value);
    }
    // Placed at each step, so that the bar follows the window when it is resized meanwhile.
    Place();
    if (!shown) {
        m_cancel->setEnabled(!m_cancelRequested);
        m_bar->show();
        m_cancel->show();
        m_bar->raise();
        m_cancel->raise();
    }
    m_repainting = true;
    m_repaint();
    m_repainting = false;
    const qint64 took = m_clock() - now;
    m_nextRepaint = now + std::max(kRepaintEvery, 4 * took);
}

void CQtLoadProgress::Place()
{
    // Over the bottom of the tree, where it hides the least of what the window shows; the button
    // at the right end.
    QRect area = m_window->rect();
    if (auto* mainWindow = qobject_cast<QMainWindow*>(m_window.data()); mainWindow && mainWindow->centralWidget())
        area = mainWindow->centralWidget()->geometry();
    const int margin = 8;
    const QSize button = m_cancel->sizeHint();
    const int height = std::max(kBarHeight, button.height());
    const int top = area.bottom() - height - margin;
    const int buttonLeft = area.right() - margin - button.width();
    m_cancel->setGeometry(QStyle::visualRect(m_window->layoutDirection(), m_window->rect(),
                                             QRect(buttonLeft, top, button.width(), height)));
    const QRect bar(area.left() + margin, top + (height - kBarHeight) / 2,
                    std::max(buttonLeft - margin - area.left() - margin, 1), kBarHeight);
    m_bar->setGeometry(QStyle::visualRect(m_window->layoutDirection(), m_window->rect(), bar));
}
