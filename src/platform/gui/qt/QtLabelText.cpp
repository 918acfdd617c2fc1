/*
 * Prepares tree labels for the screen. Both public functions first shorten the label through Cut
 * and then change only that QString copy: the one-line form swaps control characters for symbols,
 * the tooltip form escapes the text and wraps it in HTML.
 */
#include "platform/gui/qt/QtLabelText.h"

namespace {

constexpr char16_t kEllipsis = u'\u2026';

QString Cut(std::u16string_view label, int maxLength, bool& cut)
{
    cut = label.size() > static_cast<std::size_t>(maxLength);
    const std::size_t length = cut ? static_cast<std::size_t>(maxLength) : label.size();
    return QString(reinterpret_cast<const QChar*>(label.data()), static_cast<qsizetype>(length));
}

}  // namespace

QString DisplayLabel(std::u16string_view label, int maxLength)
{
    bool cut = false;
    QString text = Cut(label, maxLength, cut);
    for (QChar& character : text) {
        const char16_t code = character.unicode();
        // The line feed is tested first because the range below would also match it; a tab (0x09)
        // becomes U+2409.
        if (code == u'\n') character = QChar(0x21B5);
        else if (code < 0x20) character = QChar(0x2400 + code);
        else if (code == 0x7F) character = QChar(0x2421);
    }
    // Added after the cut, so a shortened text is maxLength + 1 characters long.
    if (cut) text += kEllipsis;
    return text;
}

QString TooltipLabel(std::u16string_view label, int maxLength)
{
    if (label.empty()) return QString();
    bool cut = false;
    QString text = Cut(label, maxLength, cut);
    if (cut) text += kEllipsis;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Rich text with pre-wrap keeps the label's own spaces and line breaks and shows a "<" as typed.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
