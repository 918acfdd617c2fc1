/*
 * Mirrors a framework dialog window in Qt widgets, reading the class, style, text and rectangle of
 * each child window once, during construction. Clicks and key presses do not close the Qt dialog
 * directly while the framework window exists: they travel to it as WM_COMMAND, and the dialog
 * closes when Finish is called in return.
 */
#include "platform/gui/qt/QtDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "platform/gui/qt/QtImages.h"

namespace {

// The low bits of a static control's style hold one type number, not separate flags: SS_ICON (3)
// contains the bits of SS_CENTER (1) and SS_RIGHT (2), so types are compared whole after masking.
constexpr DWORD kStaticTypeMask = 0x1F;

QString TextOf(HWND window) { return QString::fromUtf16(GetWindowTextPointer(window)); }

// "&&" is an ampersand, a lone "&" marks the mnemonic, which a static text does not show.
QString WithoutPrefix(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps whatever follows it: "Save && &Exit" becomes "Save & Exit".
        // An ampersand at the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

QRect RectOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace

CQtDialog::CQtDialog(HWND dialog, QWidget* parent) : QDialog(parent), m_dialog(dialog)
{
    setObjectName(QStringLiteral("dialog"));
    setWindowTitle(TextOf(dialog));
    setModal(true);
    Build();
}

void CQtDialog::Build()
{
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("dialogContent"));
    const QRect frame = RectOf(m_dialog);
    QSize extent(frame.width(), frame.height());
    // Starts at the full width so that the minimum taken in the loop ends as the left edge of the
    // leftmost control.
    int margin = extent.width();
    bool hasButton = false;

    // The first call only obtains the count, which sizes the vector the second call fills; a
    // negative count is treated as none.
    const int count = GetChildWindows(m_dialog, nullptr, 0);
    std::vector<HWND> children(static_cast<std::size_t>(std::max(count, 0)));
    GetChildWindows(m_dialog, children.data(), count);
    for (HWND child : children) {
        const QString className = QString::fromUtf16(GetWindowClassName(child));
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        const QString text = TextOf(child);
        QRect place = RectOf(child);
        QWidget* widget = nullptr;
        if (className.compare(QStringLiteral("Button"), Qt::CaseInsensitive) == 0) {
            auto* button = new QPushButton(text, content);
            const int id = GetDlgCtrlID(child);
            connect(button, &QPushButton::clicked, this,
                    [this, id] { SendMessageW(m_dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); });
            widget = button;
            hasButton = true;
        } else if ((style & kStaticTypeMask) == SS_ICON) {
            auto* label = new QLabel(content);
            // The control names its icon as "#id"; it takes the icon's own size, as an icon control does.
            const unsigned iconId = text.startsWith(u'#') ? text.mid(1).toUInt() : 0;
            // "#101" asks for icon 101; text without "#" or without a valid number asks for 0.
            // When no image comes back, the label stays empty at the template's size.
            const QImage icon = LoadIconImage(iconId, 32);
            if (!icon.isNull()) {
                label->setPixmap(CrispPixmap(icon, devicePixelRatioF()));
                place.setSize(icon.size());
            }
            label->setObjectName(QStringLiteral("icon"));
            widget = label;
        } else {
            auto* label = new QLabel(style & SS_NOPREFIX ? text : WithoutPrefix(text), content);
            label->setTextFormat(Qt::PlainText);
            const DWORD kind = style & kStaticTypeMask;
            label->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                                 : kind == SS_RIGHT ? Qt::AlignRight
                                                    : Qt::AlignLeft) |
                                Qt::AlignTop);
            // The template's sizes come from another font: a text is given the room it needs.
            place.setSize(place.size().expandedTo(label->sizeHint()));
            widget = label;
        }
        widget->setGeometry(place);
        margin = std::min(margin, place.left());
        // QRect::right() is the last column inside, so a control at 10 that is 50 wide has right()
        // 59 and needs an extent of 60.
        extent = extent.expandedTo(QSize(place.right() + 1, place.bottom() + 1));
    }
    // Repeats the left margin on the right: an extent of 200 with the leftmost control at 10 gives
    // 210. Without children the margin still holds the whole frame width and would double the
    // size, hence the 0.
    content->setMinimumSize(extent.width() + (children.empty() ? 0 : margin), extent.height());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content);
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(m_dialog, GWL_EXSTYLE));
    // A dialog without any button of its own gets an OK button too, so that there is something to
    // press.
    if ((exStyle & WS_EX_CAPTIONOKBTN) || !hasButton) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        buttons->setObjectName(QStringLiteral("dialogButtons"));
        connect(buttons, &QDialogButtonBox::accepted, this, &CQtDialog::accept);
        layout->addWidget(buttons);
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    }
    // Ties the dialog to its layout's size hint, so the user cannot resize it away from the fixed
    // control positions.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CQtDialog::accept()
{
    // Once the framework window is gone nothing would answer the command, so the dialog closes
    // itself with the same result.
    if (IsWindow(m_dialog)) SendMessageW(m_dialog, WM_COMMAND, IDOK, 0);
    else Finish(IDOK);
}

void CQtDialog::reject()
{
    if (IsWindow(m_dialog)) SendMessageW(m_dialog, WM_COMMAND, IDCANCEL, 0);
    else Finish(IDCANCEL);
}
