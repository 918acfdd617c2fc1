#include "platform/framework/ProfileStore.h"

#include <new>

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "platform/framework/QtText.h"
#include "platform/win/Unicode.h"

struct CProfileStore::Settings {
    QString filePath;
    std::unique_ptr<QSettings> file;
};

namespace {

// QSettings reads '/' and '\\' in a key as group separators; escaping them (and the escape
// character itself) keeps every section and entry name a single literal key part.
QString EscapedName(const CString& name)
{
    QString escaped;
    escaped.reserve(name.GetLength());
    for (const char16_t c : name.View()) {
        if (c == u'%') escaped += QStringLiteral("%25");
        else if (c == u'/') escaped += QStringLiteral("%2F");
        else if (c == u'\\') escaped += QStringLiteral("%5C");
        else escaped += QChar(c);
    }
    return escaped;
}

QString KeyOf(const CString& section, const CString& entry) { return EscapedName(section) + u'/' + EscapedName(entry); }

// A name becomes one folder or file name: it may not climb out of the configuration folder.
QString PathPiece(const CString& name)
{
    QString part = ToQString(name);
    part.replace(u'/', u'_');
    part.replace(QChar(u'\0'), u'_');
    if (part == QStringLiteral(".") || part == QStringLiteral("..")) part = QStringLiteral("_");
    return part;
}

// The form in which a value goes to the file. QSettings writes text as UTF-8 and drops a string
// with an unpaired surrogate; a value that holds a name's bytes which are not UTF-8 (U+DC80 to
// U+DCFF, CString::FromNameBytes) is written as those bytes, which it keeps whole.
QVariant StoredValue(const CString& value)
{
    std::string bytes;
    if (!IsWellFormedUtf16(value.View()) && value.ToNameBytes(bytes))
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return ToQString(value);
}

}  // namespace

CProfileStore::CProfileStore() = default;

CProfileStore::CProfileStore(const CString& registryKey, const CString& applicationName)
{
    Open(registryKey, applicationName);
}

CProfileStore::~CProfileStore() = default;

BOOL CProfileStore::Open(const CString& registryKey, const CString& applicationName)
{
    m_settings.reset();
    if (applicationName.IsEmpty()) return FALSE;
    try {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (config.isEmpty()) return FALSE;
        QString folder = config;
        if (!registryKey.IsEmpty()) folder += u'/' + PathPiece(registryKey);
        auto settings = std::make_unique<Settings>();
        settings->filePath = QDir::cleanPath(folder + u'/' + PathPiece(applicationName) + QStringLiteral(".ini"));
        settings->file = std::make_unique<QSettings>(settings->filePath, QSettings::IniFormat);
        m_settings = std::move(settings);
        return TRUE;
    } catch (const std::bad_alloc&) {
        m_settings.reset();
        return FALSE;
    }
}

BOOL CProfileStore::IsOpen() const { return m_settings ? TRUE : FALSE; }

CString CProfileStore::GetFilePath() const { return m_settings ? FromQString(m_settings->filePath) : CString(); }

CString CProfileStore::GetProfileString(const CString& section, const CString& entry, const CString& defaultValue) const
{
    if (!m_settings || section.IsEmpty() || entry.IsEmpty()) return defaultValue;
    try {
        const QVariant value = m_settings->file->value(KeyOf(section, entry));
        if (!value.isValid()) return defaultValue;
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            return CString::FromNameBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
        // An unquoted value with commas, as a person might type it, reads back as a list.
        if (value.typeId() == QMetaType::QStringList) return FromQString(value.toStringList().join(u','));
        if (value.typeId() != QMetaType::QString && !value.canConvert<QString>()) return defaultValue;
        return FromQString(value.toString());
    } catch (const std::bad_alloc&) {
        return defaultValue;
    }
}

int CProfileStore::GetProfileInt(const CString& section, const CString& entry, int defaultValue) const
{
    const CString text = GetProfileString(section, entry, CString());
    bool ok = false;
    const int value = ToQString(text).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

BOOL CProfileStore::WriteProfileString(const CString& section, const CString& entry, const WCHAR* value)
{
    try {
        const ProfileEntry one{entry, value};
        return WriteProfileStrings(section, std::span(&one, 1));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CProfileStore::WriteProfileStrings(const CString& section, std::span<const ProfileEntry> entries)
{
    if (!m_settings || section.IsEmpty()) return FALSE;
    for (const ProfileEntry& entry : entries)
        if (entry.name.IsEmpty()) return FALSE;
    try {
        // Checked first because QSettings keeps only the first error it meets: after a file that
        // read with a format error, a later failed write would go unreported.
        if (!m_settings->file->isWritable()) return FALSE;
        for (const ProfileEntry& entry : entries) {
            const QString key = KeyOf(section, entry.name);
            if (entry.value) m_settings->file->setValue(key, StoredValue(CString(entry.value)));
            else m_settings->file->remove(key);
        }
        return Commit();
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CProfileStore::WriteProfileInt(const CString& section, const CString& entry, int value)
{
    CString text;
    text.Format(u"%d", value);
    return WriteProfileString(section, entry, text);
}

BOOL CProfileStore::Commit()
{
    m_settings->file->sync();
    if (m_settings->file->status() != QSettings::AccessError) return TRUE;
    // The file was left as it was (QSettings replaces it whole or not at all); read it again so
    // that the store shows what the file holds and not the change that failed.
    m_settings->file = std::make_unique<QSettings>(m_settings->filePath, QSettings::IniFormat);
    return FALSE;
}
