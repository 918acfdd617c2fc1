#include "platform/gui/qt/QtFileWatch.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <string>

#include "platform/framework/QtText.h"
#include "platform/win/Unicode.h"

CQtFileWatch::CQtFileWatch(QObject* parent) : QObject(parent)
{
    connect(&m_notices, &QFileSystemWatcher::fileChanged, this, [this] { Check(); });
    connect(&m_notices, &QFileSystemWatcher::directoryChanged, this, [this] { Check(); });
}

bool CQtFileWatch::Identity::operator==(const Identity& other) const
{
    if (exists != other.exists) return false;
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}

CQtFileWatch::Identity CQtFileWatch::Read() const
{
    Identity identity;
    std::string name;
    struct stat status {};
    // The name's own bytes, so that a name that is not UTF-8 is looked up as it is.
    if (m_path.IsEmpty() || !m_path.ToNameBytes(name) || ::stat(name.c_str(), &status) != 0) return identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    return identity;
}

void CQtFileWatch::Watch(const CString& path)
{
    if (!m_notices.files().isEmpty()) m_notices.removePaths(m_notices.files());
    if (!m_notices.directories().isEmpty()) m_notices.removePaths(m_notices.directories());
    m_path = path;
    m_noticePath.clear();
    // Qt passes names on as UTF-8: a name with other bytes would name another file.
    if (!path.IsEmpty() && IsWellFormedUtf16(path.View())) {
        m_noticePath = ToQString(path);
        m_notices.addPath(QFileInfo(m_noticePath).absolutePath());
        m_notices.addPath(m_noticePath);
    }
    Accept();
}

void CQtFileWatch::Accept()
{
    m_taken = Read();
    m_reported = FileState::Unchanged;
}

CQtFileWatch::FileState CQtFileWatch::Check()
{
    if (m_path.IsEmpty()) return FileState::Unchanged;
    const Identity now = Read();
    // A file replaced by another of its name loses its watch; the new one gets it.
    if (now.exists && !m_noticePath.isEmpty() && !m_notices.files().contains(m_noticePath))
        m_notices.addPath(m_noticePath);
    const FileState state = now == m_taken ? FileState::Unchanged
                            : now.exists   ? FileState::Changed
                                           : FileState::Missing;
    if (state != m_reported) {
        m_reported = state;
        Q_EMIT StateChanged(state);
    }
    return state;
}
