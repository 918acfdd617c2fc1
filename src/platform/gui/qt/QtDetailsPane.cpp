#include "platform/gui/qt/QtDetailsPane.h"

#include <QFontDatabase>

#include "platform/framework/ProfileStore.h"

namespace {

const CString kSection(u"Main Window");
const CString kDetails(u"Details");

}  // namespace

CQtDetailsPane::CQtDetailsPane(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("detailsPane"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Values are shown with their white space as it is: a fixed-width font lines them up.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Lines wrap, so that nothing lies out of sight to the right.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void CQtDetailsPane::ShowText(const QString& text)
{
    setPlainText(text);
    moveCursor(QTextCursor::Start);
}

bool LoadDetailsShown(const CProfileStore& store) { return store.GetProfileInt(kSection, kDetails, 0) == 1; }

bool SaveDetailsShown(CProfileStore& store, bool shown)
{
    return store.WriteProfileInt(kSection, kDetails, shown ? 1 : 0) != FALSE;
}
