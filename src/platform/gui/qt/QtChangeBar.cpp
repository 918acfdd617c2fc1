/*
 * Turns a file state into a strip with an icon, a message and buttons. The constructor builds the
 * widgets once and leaves them hidden; ShowState then sets the text, icon and Reload button before
 * showing the strip. A click on Reload only emits a signal, so loading is up to whoever is
 * connected. The colours are derived from the palette at construction and again whenever it
 * changes.
 */
#include "platform/gui/qt/QtChangeBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

CQtChangeBar::CQtChangeBar(QWidget* parent)
    : QFrame(parent), m_icon(new QLabel(this)), m_message(new QLabel(this)),
      m_reload(new QPushButton(tr("&Reload"), this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("changeBar"));
    setFrameShape(QFrame::StyledPanel);
    // A child widget does not fill its background by default; the Window colour set in
    // ApplyPalette needs this to be painted.
    setAutoFillBackground(true);
    m_message->setObjectName(QStringLiteral("changeMessage"));
    // A file name may contain characters such as "<b>", which a label would otherwise be free to
    // take for rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_reload->setObjectName(QStringLiteral("changeReload"));
    m_reload->setToolTip(tr("Load the file again as it is on disk now (F5)"));
    m_close->setObjectName(QStringLiteral("changeClose"));
    m_close->setToolTip(tr("Close this bar and keep what is shown"));
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon::hasThemeIcon(QStringLiteral("window-close"))
                         ? QIcon::fromTheme(QStringLiteral("window-close"))
                         : style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Showing the bar must not take the keyboard from the tree.
    m_reload->setFocusPolicy(Qt::TabFocus);
    m_close->setFocusPolicy(Qt::TabFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(m_icon);
    // The stretch of 1 gives the message all spare width and keeps the buttons at the far edge.
    layout->addWidget(m_message, 1);
    layout->addWidget(m_reload);
    layout->addWidget(m_close);

    connect(m_reload, &QPushButton::clicked, this, &CQtChangeBar::ReloadClicked);
    connect(m_close, &QToolButton::clicked, this, [this] {
        // Hiding comes before the signal, so a slot that calls ShowState can bring the bar back
        // without it being hidden again afterwards.
        hide();
        Q_EMIT Dismissed();
    });
    ApplyPalette();
    // Hidden explicitly, so that showing the parent does not show the bar with it.
    hide();
}

void CQtChangeBar::ShowState(const QString& fileName, CQtFileWatch::FileState state)
{
    if (state == CQtFileWatch::FileState::Unchanged) {
        hide();
        return;
    }
    const bool missing = state == CQtFileWatch::FileState::Missing;
    m_message->setText(
        missing ? tr("\u201C%1\u201D is no longer on disk. What is shown is the file as it was loaded.").arg(fileName)
                : tr("\u201C%1\u201D has changed on disk. What is shown is the file as it was loaded.").arg(fileName));
    // A file that is gone cannot be loaded again; the bar only says so.
    m_reload->setVisible(!missing);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_icon->setPixmap(style()
                          ->standardIcon(missing ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation)
                          .pixmap(side, side));
    show();
}

void CQtChangeBar::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // setPalette in ApplyPalette sends a PaletteChange back here while it is still running; the
    // flag keeps that from starting ApplyPalette again inside itself.
    if (event->type() == QEvent::PaletteChange && !m_applyingPalette) ApplyPalette();
}

void CQtChangeBar::ApplyPalette()
{
    // The desktop's colours for a notice (those of a tooltip), so that the bar stands out in a
    // light palette and a dark one alike.
    m_applyingPalette = true;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    m_applyingPalette = false;
}
