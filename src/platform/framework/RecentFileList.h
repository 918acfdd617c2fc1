// CRecentFileList: the most recently opened files, most recent first, as the File menu shows them
// and the settings keep them. Paths are kept absolute and cleaned; two spellings of one file (a
// relative path, a symbolic link, "." and ".." parts) are one entry. A path is a name as
// CString::FromNameBytes gives it: bytes that are not UTF-8 are kept, through the settings file
// too, and shown as U+FFFD.
#pragma once

#include <vector>

#include "platform/framework/String.h"
#include "platform/win/WinMenu.h"

class CProfileStore;

class CRecentFileList {
public:
    // The menu shows entry i as command firstId + i; the settings keep it as the entry named by
    // `entryFormat` (with %d, counted from 1) in `section`. A size below 1 is taken as 1.
    CRecentFileList(UINT firstId, const CString& section, const CString& entryFormat, int size);

    // Puts `path` at the front, removing the entry it replaces and cutting the list to its size.
    // The path is made absolute against the current folder. An empty path, one with a null
    // character or one longer than kMaxPathLength, or a relative one while there is no current
    // folder, is refused and the list stays as it is.
    void Add(const CString& path);
    // Removes entry `index`; an index out of range does nothing.
    void Remove(int index);

    // The most entries the list keeps.
    int GetSize() const { return m_size; }
    // The entries in use, at most GetSize().
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    // The entry's path; empty for an index out of range.
    CString GetPath(int index) const;
    CString operator[](int index) const { return GetPath(index); }
    // The entry as the menu shows it: the home folder as "~", control characters and bytes that
    // are not UTF-8 as U+FFFD, and past kMaxDisplayLength characters the middle folders (then the
    // middle of the file name) elided with "…". Empty for an index out of range.
    CString GetDisplayName(int index) const;

    // Replaces the list with the entries kept in the settings, in order. Entries that are missing,
    // empty, relative, overlong or repeat an earlier one are skipped; entries beyond the size are
    // not read.
    void ReadList(const CProfileStore& store);
    // Writes entries 1..GetSize(), removing those past GetCount(), in one write of the settings
    // file. FALSE, and every entry left as it was, when the write fails.
    BOOL WriteList(CProfileStore& store) const;

    // Shows the list in `menu` (searched at any depth) where the items of this list stand, or the
    // grayed "Recent File" item with id firstId stood: "&1 name", "&2 name", ... with ids firstId,
    // firstId + 1, ..., or that one grayed item when the list is empty. Earlier items of the list
    // are replaced, wherever they are. Does nothing when the menu holds none of the list's ids.
    void UpdateMenu(HMENU menu) const;

    // The longest path the list takes, in UTF-16 units (the system's own limit in bytes).
    static constexpr int kMaxPathLength = 4096;
    // The longest name GetDisplayName gives, in UTF-16 units.
    static constexpr int kMaxDisplayLength = 48;

private:
    UINT m_firstId;
    CString m_section;
    CString m_entryFormat;
    int m_size;
    std::vector<CString> m_paths;
};
