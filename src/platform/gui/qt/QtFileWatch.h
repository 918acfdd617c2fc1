// CQtFileWatch: notices that the shown file has changed on disk since it was loaded. It keeps what
// the file was when it was taken (device and inode, size, modification time) and compares at each
// Check. The desktop's change notices call Check at once (a watch on the file, and one on its
// folder, which sees a file replaced by another of the same name); the window also calls it when
// it becomes active, which covers names the notices cannot take (not UTF-8) and file systems that
// send none.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>

#include <sys/types.h>

#include <ctime>

#include "platform/framework/String.h"

class CQtFileWatch final : public QObject {
    Q_OBJECT

public:
    enum class FileState { Unchanged, Changed, Missing };

    explicit CQtFileWatch(QObject* parent = nullptr);

    // Watches `path`, taking the file as it is now (empty: watches nothing); what was noticed of an
    // earlier file is forgotten.
    void Watch(const CString& path);
    // The file watched; empty for none.
    const CString& Path() const { return m_path; }
    // Takes the file as it is now as the one shown: only a later change is noticed.
    void Accept();
    // The file against the one taken: Unchanged (also when nothing is watched), Changed, or Missing
    // when no file has the name now. Emits StateChanged when that differs from the last answer.
    FileState Check();

Q_SIGNALS:
    void StateChanged(CQtFileWatch::FileState state);

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const Identity& other) const;
    };
    Identity Read() const;

    QFileSystemWatcher m_notices;
    CString m_path;
    QString m_noticePath;  // the path as the notices take it; empty when they cannot
    Identity m_taken;
    FileState m_reported = FileState::Unchanged;
};
