#include "platform/gui/qt/QtFindBar.h"

#include <QCheckBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {

QIcon ThemedIcon(const char* name, const QIcon& otherwise)
{
    const QString themed = QString::fromLatin1(name);
    return QIcon::hasThemeIcon(themed) ? QIcon::fromTheme(themed) : otherwise;
}

}  // namespace

CQtFindBar::CQtFindBar(QWidget* parent)
    : QToolBar(parent), m_field(new QLineEdit(this)), m_previous(new QToolButton(this)), m_next(new QToolButton(this)),
      m_matchCase(new QCheckBox(tr("Match &case"), this)), m_status(new QLabel(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBar"));
    setWindowTitle(tr("Find"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(16, 16));

    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setPlaceholderText(tr("Find in the document"));
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(fontMetrics().averageCharWidth() * 20);
    m_field->setMaximumWidth(fontMetrics().averageCharWidth() * 40);
    m_field->installEventFilter(this);
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setText(tr("Previous"));
    m_previous->setToolTip(tr("Find the previous match (Shift+F3)"));
    m_previous->setIcon(ThemedIcon("go-up", style()->standardIcon(QStyle::SP_ArrowUp)));
    m_previous->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setText(tr("Next"));
    m_next->setToolTip(tr("Find the next match (F3)"));
    m_next->setIcon(ThemedIcon("go-down", style()->standardIcon(QStyle::SP_ArrowDown)));
    m_next->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_matchCase->setObjectName(QStringLiteral("findMatchCase"));
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_close->setObjectName(QStringLiteral("findClose"));
    m_close->setToolTip(tr("Close the find bar (Escape)"));
    m_close->setAutoRaise(true);
    m_close->setIcon(ThemedIcon("window-close", style()->standardIcon(QStyle::SP_DialogCloseButton)));

    addWidget(m_field);
    addWidget(m_previous);
    addWidget(m_next);
    addWidget(m_matchCase);
    addSeparator();
    // The answer takes the room up to the close button at the far end. A long one is cut short
    // there (its tooltip has it whole) rather than asking for its whole width, which would send
    // the label and the close button into the bar's overflow menu, out of sight.
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_status->setMinimumWidth(fontMetrics().averageCharWidth() * 8);
    addWidget(m_status);
    addWidget(m_close);

    connect(m_next, &QToolButton::clicked, this, &CQtFindBar::NextRequested);
    connect(m_previous, &QToolButton::clicked, this, &CQtFindBar::PreviousRequested);
    connect(m_close, &QToolButton::clicked, this, &CQtFindBar::Close);
    // An answer is about the text it was found for.
    connect(m_field, &QLineEdit::textEdited, this, [this] { ShowStatus(QString()); });
    hide();
}

void CQtFindBar::Open()
{
    m_opened = true;
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void CQtFindBar::Close()
{
    hide();
    Q_EMIT Closed();
}

QString CQtFindBar::Text() const { return m_field->text(); }

bool CQtFindBar::MatchesCase() const { return m_matchCase->isChecked(); }

void CQtFindBar::ShowStatus(const QString& text)
{
    m_status->setText(text);
    // Whole, for a narrow window that cuts the label short.
    m_status->setToolTip(text);
}

bool CQtFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->modifiers() & Qt::ShiftModifier) Q_EMIT PreviousRequested();
            else Q_EMIT NextRequested();
            return true;
        case Qt::Key_Escape: Close(); return true;
        default: break;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

void CQtFindBar::keyPressEvent(QKeyEvent* event)
{
    // Escape on a button or the toggle closes the bar as it does in the field.
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QToolBar::keyPressEvent(event);
}
