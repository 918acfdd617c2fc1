// CProfileStore: the application's settings, kept as sections of named text entries in an INI
// file under the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config):
// <config>/<settings key>/<application name>.ini, or <config>/<application name>.ini without a
// key. Writes go through to the file at once; there is nothing to flush. A write that cannot
// reach the file leaves both the file and what the store reads unchanged, so nothing the user
// had is lost. Text that holds bytes of a name which are not UTF-8 (CString::FromNameBytes) is
// kept as those bytes (@ByteArray in the file) and reads back the same; all other text is kept
// as text.
#pragma once

#include <memory>
#include <span>

#include "platform/framework/String.h"

// One entry of a batch write: its name and its new text, or a null `value` to remove it.
struct ProfileEntry {
    CString name;
    const WCHAR* value;
};

class CProfileStore {
public:
    // A closed store: reads give the defaults, writes fail.
    CProfileStore();
    // Opens at once, as Open does.
    CProfileStore(const CString& registryKey, const CString& applicationName);
    ~CProfileStore();
    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    // Reads the file for `registryKey` (empty: none) and `applicationName`, closing any file open
    // before; a missing or unparseable file reads as what could be parsed of it. A '/' in either name
    // becomes '_', and a name "." or ".." becomes "_". FALSE, and the store closed, for an empty
    // application name or when there is no configuration folder.
    BOOL Open(const CString& registryKey, const CString& applicationName);
    BOOL IsOpen() const;
    // The settings file's path; empty while closed. The file exists only once something is written.
    CString GetFilePath() const;

    // The entry's text, or `defaultValue` when the store is closed, the entry is missing, or its
    // value is not text. Section and entry names are taken literally ('/', '\\', spaces and all).
    CString GetProfileString(const CString& section, const CString& entry,
                             const CString& defaultValue = CString()) const;
    // The entry read as a decimal number; `defaultValue` when missing, not a number, or out of range.
    int GetProfileInt(const CString& section, const CString& entry, int defaultValue) const;
    // Writes the entry and the file; a null `value` removes the entry. FALSE, and nothing changed,
    // when the store is closed, a name is empty, or the file cannot be written.
    BOOL WriteProfileString(const CString& section, const CString& entry, const WCHAR* value);
    // Writes or removes every entry of `entries` in `section`, then the file once. FALSE, and none
    // of them changed, when the store is closed, a name is empty, or the file cannot be written.
    BOOL WriteProfileStrings(const CString& section, std::span<const ProfileEntry> entries);
    BOOL WriteProfileInt(const CString& section, const CString& entry, int value);

private:
    struct Settings;
    BOOL Commit();

    std::unique_ptr<Settings> m_settings;
};
