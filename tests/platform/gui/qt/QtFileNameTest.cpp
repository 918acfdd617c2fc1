// File names in the window: bytes that are not UTF-8 are shown as U+FFFD and kept whole
// underneath, and a file dropped on the window opens with every byte of its URL's path.
#include "QtWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/framework/RecentFileList.h"
#include "platform/framework/WinApp.h"
#include "platform/win/Unicode.h"
#include "res/Resource.h"

namespace {

// The QString shown for a name's bytes where the window displays them: U+FFFD for the bytes that
// are not UTF-8, nothing else changed.
QString Shown(const std::string& bytes) { return QString::fromStdU16String(DisplayText(NameBytesToUtf16(bytes))); }

bool HasLoneSurrogate(const QString& text) { return !IsWellFormedUtf16(text.toStdU16String()); }

// The file: URL of a path, its bytes percent-encoded as a file manager sends them.
QUrl FileUrl(const std::filesystem::path& path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/"));
}

// Drags `urls` into the window and drops them there, as the desktop delivers a drop: Qt hands the
// drop to the widget that took the drag's entry.
void Drop(CQtMainWindow& window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

}  // namespace

TEST_F(QtWindow, ANameThatIsNotUtf8ShowsReplacementsInTheTitleAndTheRecentFiles)
{
    const std::string name = "caf\xE9\x83\x65.xml";
    const auto file = m_files.Write(name, "<r/>");
    Run({file}, [&](CQtMainWindow& window) {
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 r\n");
        EXPECT_EQ(window.windowTitle(), Shown(name) + QStringLiteral(" - Tarnquill"));
        QAction* recent = window.MenuAction(ID_FILE_MRU_FILE1);
        ASSERT_NE(recent, nullptr);
        EXPECT_TRUE(recent->text().endsWith(Shown(name))) << recent->text().toStdString();
        EXPECT_FALSE(HasLoneSurrogate(recent->text()));
        // Underneath, the list keeps the bytes.
        EXPECT_EQ(AfxGetApp()->GetRecentFileList()->GetPath(0).Str(), WidePath(file));
    });
}

TEST_F(QtWindow, TheTitleShowsAControlCharacterOfTheNameAsAReplacement)
{
    const auto file = m_files.Write("two\nlines.xml", "<r/>");
    Run({file}, [&](CQtMainWindow& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("two\uFFFDlines.xml - Tarnquill"));
    });
}

TEST_F(QtWindow, AMessageAboutANameThatIsNotUtf8ShowsReplacements)
{
    std::vector<QString> texts;
    m_ui->SetDialogHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts.push_back(box->text());
        dialog.accept();
    });
    const std::string name = "gone\xFF.xml";
    Run({m_files.Path() / name}, [&](CQtMainWindow&) {});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].contains(Shown(name))) << texts[0].toStdString();
    EXPECT_FALSE(HasLoneSurrogate(texts[0]));
}

TEST_F(QtWindow, ADroppedFileOpensAsFileOpenWouldOpenIt)
{
    const std::string name = "dropped\xE9.xml";
    const auto file = m_files.Write(name, "<dropped><a/></dropped>");
    const auto other = m_files.Write("other.xml", "<other/>");
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        EXPECT_TRUE(window.acceptDrops());
        // Of several files the first local one opens.
        Drop(window, {QUrl(QStringLiteral("https://example.org/remote.xml")), FileUrl(file), FileUrl(other)});
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 dropped\n  1 a\n");
        EXPECT_EQ(window.windowTitle(), Shown(name) + QStringLiteral(" - Tarnquill"));
        EXPECT_EQ(AfxGetApp()->GetRecentFileList()->GetPath(0).Str(), WidePath(file));

        // Anything that is not a local file is ignored.
        Drop(window, {QUrl(QStringLiteral("https://example.org/remote.xml")),
                      QUrl(QStringLiteral("file://server/share/x.xml"))});
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 dropped\n  1 a\n");
        EXPECT_EQ(m_fileDialogs, 0);
    });
}

namespace {

struct DropCase {
    const char* name;
    QList<QUrl> urls;
    std::u16string path;  // empty: the drop names no file
};
void PrintTo(const DropCase& given, std::ostream* out) { *out << given.name; }

class DroppedFile : public testing::TestWithParam<DropCase> {};

}  // namespace

TEST_P(DroppedFile, IsTheFirstLocalFileWithTheBytesOfItsPath)
{
    QMimeData data;
    data.setUrls(GetParam().urls);
    CString path;
    EXPECT_EQ(DroppedFilePath(data, path), !GetParam().path.empty());
    if (!GetParam().path.empty()) {
        EXPECT_EQ(path.Str(), GetParam().path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedFile,
    testing::Values(DropCase{"utf8", {QUrl::fromEncoded("file:///data/caf%C3%A9.xml")}, u"/data/caf\u00E9.xml"},
                    DropCase{"latin1", {QUrl::fromEncoded("file:///data/caf%E9.xml")}, u"/data/caf\xDCE9.xml"},
                    DropCase{"newlineAndSpace", {QUrl::fromEncoded("file:///data/a%20b%0Ac.xml")}, u"/data/a b\nc.xml"},
                    DropCase{"localhost", {QUrl::fromEncoded("file://localhost/data/a.xml")}, u"/data/a.xml"},
                    DropCase{"firstOfSeveral",
                             {QUrl::fromEncoded("file:///one.xml"), QUrl::fromEncoded("file:///two.xml")},
                             u"/one.xml"},
                    DropCase{"firstLocalAfterARemoteOne",
                             {QUrl::fromEncoded("https://example.org/a.xml"), QUrl::fromEncoded("file:///b.xml")},
                             u"/b.xml"},
                    DropCase{"otherHost", {QUrl::fromEncoded("file://server/share/a.xml")}, u""},
                    DropCase{"remote", {QUrl::fromEncoded("https://example.org/a.xml")}, u""},
                    DropCase{"nullByte", {QUrl::fromEncoded("file:///a%00b.xml")}, u""}, DropCase{"none", {}, u""}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });
