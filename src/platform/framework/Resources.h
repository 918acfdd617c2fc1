// The program's resources: a registry of entries by type, id and language, and the typed forms
// of the kinds the framework reads. Binary kinds (bitmaps, icon groups as .ico bytes, toolbars)
// hold their bytes; menus, accelerator tables, strings, dialog templates and version blocks hold
// one of the structures below. Entries point to static data that lives for the run.
#pragma once

#include <cstddef>

#include "platform/framework/String.h"
#include "platform/win/WinMenu.h"

inline constexpr WORD RT_BITMAP = 2;
inline constexpr WORD RT_ICON = 3;
inline constexpr WORD RT_MENU = 4;
inline constexpr WORD RT_DIALOG = 5;
inline constexpr WORD RT_STRING = 6;
inline constexpr WORD RT_ACCELERATOR = 9;
inline constexpr WORD RT_GROUP_ICON = 14;
inline constexpr WORD RT_VERSION = 16;
inline constexpr WORD RT_TOOLBAR = 241;

inline constexpr WORD kLanguageEnglishUnitedStates = 0x0409;

// A menu as its resource lays it out: items in order; an MF_POPUP item opens a level that its
// following items fill, and MF_END on an item closes the level it stands in.
struct MenuTemplateItem {
    UINT flags;  // MF_POPUP, MF_END, MF_GRAYED, MF_SEPARATOR
    UINT id;     // 0 for pop-ups and separators
    const WCHAR* text;
};
struct MenuTemplate {
    const MenuTemplateItem* items;
    std::size_t count;
};

struct AcceleratorTemplate {
    const ACCEL* entries;
    std::size_t count;
};

struct DialogItemTemplate {
    DWORD style;
    DWORD exStyle;
    short x;
    short y;
    short cx;
    short cy;
    int id;                  // -1: no id of its own
    const WCHAR* className;  // u"Static", u"Button", ...
    const WCHAR* text;       // the text, or null when `resourceId` names what it shows
    WORD resourceId;         // an icon resource for an SS_ICON control
};
struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x;
    short y;
    short cx;  // dialog units
    short cy;
    const WCHAR* caption;
    WORD pointSize;
    const WCHAR* fontName;
    const DialogItemTemplate* items;
    std::size_t itemCount;
};

struct VersionString {
    const WCHAR* key;
    const WCHAR* value;
};
struct VersionTemplate {
    WORD fileVersion[4];
    WORD productVersion[4];
    DWORD fileFlagsMask;
    DWORD fileFlags;
    DWORD fileOs;
    DWORD fileType;
    DWORD fileSubtype;
    DWORD fileDateMs;
    DWORD fileDateLs;
    const WCHAR* stringBlock;  // e.g. u"040904B0"
    const VersionString* strings;
    std::size_t stringCount;
    WORD translationLanguage;
    WORD translationCodePage;
};

struct ResourceEntry {
    WORD type;
    UINT id;
    WORD language;
    const void* data;  // bytes, a typed structure above, or for RT_STRING the text (const WCHAR*)
    std::size_t size;  // bytes of binary data; 0 for typed entries
};

// Adds entries to the registry; a later entry with the same type, id and language wins.
void AfxRegisterResources(const ResourceEntry* entries, std::size_t count);
// Empties the registry (for tests).
void AfxClearResources();
// The entry, or null. Language 0 matches any language.
const ResourceEntry* AfxFindResource(WORD type, UINT id, WORD language = kLanguageEnglishUnitedStates);
// How many entries of a type are registered.
std::size_t AfxCountResources(WORD type);

// Typed look-ups; null (or empty) when there is no such resource.
CString AfxLoadString(UINT id);
const MenuTemplate* AfxLoadMenuTemplate(UINT id);
const AcceleratorTemplate* AfxLoadAcceleratorTemplate(UINT id);
const DialogTemplate* AfxLoadDialogTemplate(UINT id);
const VersionTemplate* AfxLoadVersionTemplate(UINT id);
