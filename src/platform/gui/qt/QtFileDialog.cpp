#include "platform/gui/qt/QtFileDialog.h"

#include <QApplication>
#include <QFileInfo>

#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ProfileStore.h"
#include "platform/framework/QtText.h"
#include "platform/win/Unicode.h"

namespace {

const CString kSection(u"File Dialog");
const CString kLastFolder(u"Last Folder");

// The kinds of file that are XML by their name: documents and schemas, feeds, drawings, maps and
// tracks, property lists, build and configuration files of .NET, and the like.
constexpr const char* kXmlPatterns =
    "*.xml *.xsd *.xsl *.xslt *.svg *.rss *.atom *.xhtml *.xht *.kml *.gpx *.plist *.csproj *.vbproj *.vcxproj "
    "*.fsproj *.props *.targets *.config *.nuspec *.resx *.xaml *.wsdl *.rdf *.owl *.xlf *.xliff *.xbel *.xspf "
    "*.mml *.dbk *.docbook *.fb2 *.gml *.smil *.xul *.opf *.ncx";

// A folder Qt can name: a name with bytes that are not UTF-8 would reach another folder.
QString ExistingFolder(const CString& folder)
{
    if (folder.IsEmpty() || !IsWellFormedUtf16(folder.View())) return QString();
    const QString name = ToQString(folder);
    return QFileInfo(name).isDir() ? name : QString();
}

}  // namespace

QString FileDialogFilter(const FileDialogRequest& request)
{
    QString filter = QApplication::translate("CQtFileDialog", "XML files") + QStringLiteral(" (") +
                     QString::fromLatin1(kXmlPatterns) + QStringLiteral(");;");
    QString extension = ToQString(request.filterExtension);
    if (!request.filterName.IsEmpty() && !extension.isEmpty()) {
        // The template writes ".xml" or "*.xml"; the pattern is "*.xml".
        if (extension.startsWith(u'*')) extension.remove(0, 1);
        if (!extension.startsWith(u'.')) extension.prepend(u'.');
        filter += ToQString(request.filterName) + QStringLiteral(" (*") + extension + QStringLiteral(");;");
    }
    return filter + QApplication::translate("CQtFileDialog", "All files (*)");
}

QString OpenDialogFolder(HWND owner, const CProfileStore* settings)
{
    for (HWND window = owner; window; window = GetParent(window)) {
        auto* frame = IsWindow(window) ? DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(window)) : nullptr;
        CDocument* document = frame ? frame->GetActiveDocument() : nullptr;
        if (!document || document->GetPathName().IsEmpty()) continue;
        const std::u16string& path = document->GetPathName().Str();
        const std::size_t cut = path.rfind(u'/');
        if (cut == std::u16string::npos) break;
        const QString folder = ExistingFolder(CString(path.substr(0, cut == 0 ? 1 : cut)));
        if (!folder.isEmpty()) return folder;
        break;
    }
    return settings ? ExistingFolder(settings->GetProfileString(kSection, kLastFolder)) : QString();
}

CQtFileDialog::CQtFileDialog(const FileDialogRequest& request, QWidget* owner, CProfileStore* settings)
    : QFileDialog(owner, ToQString(request.title)), m_settings(settings)
{
    setObjectName(QStringLiteral("fileDialog"));
    const bool open = request.kind == FileDialogKind::Open;
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setNameFilters(FileDialogFilter(request).split(QStringLiteral(";;")));
    // Qt carries names as QString, decoded from UTF-8: its own dialog does not list a name that is
    // not UTF-8, and whatever a dialog answers has lost such bytes already. The name proposed is
    // shown as the user will see it.
    if (!request.initialPath.IsEmpty()) {
        const QString initial = ToQString(request.initialPath.ForDisplay());
        const QFileInfo info(initial);
        if (info.isDir()) {
            setDirectory(initial);
        } else {
            if (initial.contains(u'/')) setDirectory(info.absolutePath());
            selectFile(info.fileName());
        }
    } else if (open) {
        const QString folder = OpenDialogFolder(request.owner, settings);
        if (!folder.isEmpty()) setDirectory(folder);
    }
}

bool CQtFileDialog::TakeAnswer(CString& path)
{
    const QStringList chosen = selectedFiles();
    if (result() != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty()) return false;
    path = FromQString(chosen.front());
    if (m_settings)
        m_settings->WriteProfileString(kSection, kLastFolder, FromQString(QFileInfo(chosen.front()).absolutePath()));
    return true;
}
