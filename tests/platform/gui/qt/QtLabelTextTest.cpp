// The pure pieces of the window: labels on one line and in tooltips, virtual keys, file filters.
#include <gtest/gtest.h>

#include "platform/gui/qt/QtFileDialog.h"
#include "platform/gui/qt/QtLabelText.h"
#include "platform/gui/qt/QtUserInterface.h"
#include "platform/win/WinMenu.h"

namespace {

// These tests pin down text conversions that need no window on screen. Labels go through two
// functions: one turns control characters into visible symbols and cuts long text for a single
// line, the other escapes markup and keeps line breaks for a tooltip. Further tests check the
// mapping from Qt key codes to Windows virtual keys and the filter string of the file dialog. The
// label cases come from a table in which each row names itself; the other tests loop over local
// tables or check one value directly.
struct LabelCase {
    const char* name;
    std::u16string label;
    std::u16string shown;
    friend void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }
};

class DisplayLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(DisplayLabelTest, ShowsControlCharactersAsSymbols)
{
    const LabelCase& c = GetParam();
    const QString shown = DisplayLabel(c.label);
    EXPECT_EQ(shown, QString::fromStdU16String(c.shown)) << shown.toStdString();
}

// The Nul row passes its length of 3, because a string built from the bare pointer would end at
// the embedded zero. A carriage return with a line feed gives two symbols, one for each character.
// The row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Labels, DisplayLabelTest,
    testing::Values(LabelCase{"Plain", u"book id", u"book id"}, LabelCase{"Empty", u"", u""},
                    LabelCase{"LineFeed", u"a\nb", u"a\u21B5b"},
                    LabelCase{"CarriageReturnLineFeed", u"a\r\nb", u"a\u240D\u21B5b"},
                    LabelCase{"Tab", u"\tx", u"\u2409x"}, LabelCase{"Nul", std::u16string(u"a\0b", 3), u"a\u2400b"},
                    LabelCase{"Escape", u"\x1B", u"\u241B"}, LabelCase{"Delete", u"\x7F", u"\u2421"},
                    LabelCase{"Unicode", u"Gr\u00FC\u00DFe \U0001F600", u"Gr\u00FC\u00DFe \U0001F600"},
                    LabelCase{"Markup", u"<a href='x'>&amp;", u"<a href='x'>&amp;"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// The limit counts the kept characters without the ellipsis: 10000 characters cut at 100 give 100
// plus one U+2026, so 101.
TEST(DisplayLabel, CutsVeryLongLabelsWithAnEllipsis)
{
    const std::u16string label(10000, u'x');
    const QString shown = DisplayLabel(label, 100);
    EXPECT_EQ(shown.size(), 101);
    EXPECT_EQ(shown.back(), QChar(0x2026));
}

TEST(TooltipLabel, KeepsLineBreaksAndShowsMarkupAsTyped)
{
    EXPECT_EQ(TooltipLabel(u""), QString());
    const QString tip = TooltipLabel(u"<b>bold</b> & \r\nnext");
    // The carriage return is gone and a bare line feed is left, which the pre-wrap style then
    // shows as a break.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; \nnext"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("pre-wrap")));
}

TEST(VirtualKeyOf, NamesTheKeysOfTheAcceleratorTables)
{
    struct Key {
        int qt;
        int virtualKey;
    };
    // Letters and digits have their ASCII code as virtual key. A key without a counterpart here,
    // such as Plus or Shift, must give 0.
    for (const Key& key : {Key{Qt::Key_N, 'N'}, Key{Qt::Key_O, 'O'}, Key{Qt::Key_Z, 'Z'}, Key{Qt::Key_0, '0'},
                           Key{Qt::Key_Backspace, VK_BACK}, Key{Qt::Key_Insert, VK_INSERT},
                           Key{Qt::Key_Delete, VK_DELETE}, Key{Qt::Key_F6, VK_F6}, Key{Qt::Key_Return, VK_RETURN},
                           Key{Qt::Key_Plus, 0}, Key{Qt::Key_Asterisk, 0}, Key{Qt::Key_Shift, 0}})
        EXPECT_EQ(VirtualKeyOf(key.qt), key.virtualKey) << std::hex << key.qt;
}

TEST(FileDialogFilter, OffersXmlFilesFirstThenTheTemplatesTypeAndAlwaysAllFiles)
{
    // The XML entry of the default filter is taken as the expected prefix, so a kind added to its
    // list does not break the cases below.
    const std::string xml = FileDialogFilter(FileDialogRequest{}).section(QStringLiteral(";;"), 0, 0).toStdString();
    ASSERT_EQ(xml.rfind("XML files (*.xml *.xsd ", 0), 0u) << xml;
    struct Case {
        const char16_t* name;
        const char16_t* extension;
        std::string filter;
    };
    // A name without an extension adds no entry. The spellings .note, *.note and note must all end
    // up as *.note.
    for (const Case& c : {Case{u"", u"", xml + ";;All files (*)"}, Case{u"Notes", u"", xml + ";;All files (*)"},
                          Case{u"Notes", u".note", xml + ";;Notes (*.note);;All files (*)"},
                          Case{u"Notes", u"*.note", xml + ";;Notes (*.note);;All files (*)"},
                          Case{u"Notes", u"note", xml + ";;Notes (*.note);;All files (*)"}}) {
        const FileDialogRequest request{FileDialogKind::Open, nullptr, CString(), CString(), CString(c.name),
                                        CString(c.extension)};
        EXPECT_EQ(FileDialogFilter(request).toStdString(), c.filter);
    }
}

}  // namespace
