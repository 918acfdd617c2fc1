#include "platform/framework/RecentFileList.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include <QDir>
#include <QString>

#include "platform/framework/ProfileStore.h"
#include "platform/framework/QtText.h"

namespace {

constexpr WCHAR kPlaceholderText[] = u"Recent File";
constexpr char16_t kEllipsis = u'\u2026';
constexpr char16_t kReplacement = u'\uFFFD';

bool IsAcceptablePath(const CString& path)
{
    return !path.IsEmpty() && path.GetLength() <= CRecentFileList::kMaxPathLength &&
           path.View().find(u'\0') == std::u16string_view::npos;
}

// Paths are names, bytes that need not be UTF-8: they go to the system and come back through
// CString's name conversions, never through Qt's, which turns such bytes into U+FFFD.

// The path made absolute against the current folder and cleaned; empty when there is no current
// folder to make it absolute against.
QString AbsoluteCleaned(const CString& path)
{
    std::u16string absolute = path.Str();
    if (!absolute.starts_with(u'/')) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        if (error || folder.empty()) return QString();
        absolute = CString::FromNameBytes(folder.native()).Str() + u'/' + absolute;
    }
    return QDir::cleanPath(ToQString(CString(std::move(absolute))));
}

// What makes two entries one file: the canonical path while the file exists (symbolic links
// resolved), the cleaned absolute path once it is gone.
QString IdentityOf(const QString& absolutePath)
{
    std::string name;
    if (!FromQString(absolutePath).ToNameBytes(name)) return absolutePath;
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(name, error);
    return error ? absolutePath : ToQString(CString::FromNameBytes(canonical.native()));
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The middle of `name` replaced by one ellipsis so that `available` characters remain, cutting
// between surrogate pairs, never inside one.
std::u16string ElideMiddle(const std::u16string& name, std::size_t available)
{
    if (name.size() <= available) return name;
    if (available < 2) return std::u16string(1, kEllipsis);
    const std::size_t keep = available - 1;
    std::size_t front = keep / 2;
    std::size_t back = keep - front;
    if (front > 0 && IsHighSurrogate(name[front - 1])) --front;
    std::size_t backStart = name.size() - back;
    if (backStart > 0 && backStart < name.size() && IsHighSurrogate(name[backStart - 1])) ++backStart;
    return name.substr(0, front) + kEllipsis + name.substr(backStart);
}

}  // namespace

CRecentFileList::CRecentFileList(UINT firstId, const CString& section, const CString& entryFormat, int size)
    : m_firstId(firstId), m_section(section), m_entryFormat(entryFormat), m_size(size < 1 ? 1 : size)
{
}

void CRecentFileList::Add(const CString& path)
{
    if (!IsAcceptablePath(path)) return;
    try {
        const QString absolute = AbsoluteCleaned(path);
        if (absolute.isEmpty()) return;
        const QString identity = IdentityOf(absolute);
        std::erase_if(m_paths, [&](const CString& kept) { return IdentityOf(ToQString(kept)) == identity; });
        m_paths.insert(m_paths.begin(), FromQString(absolute));
        if (GetCount() > m_size) m_paths.resize(static_cast<std::size_t>(m_size));
    } catch (const std::bad_alloc&) {
        // Out of memory: the list keeps what it could.
    }
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetCount()) return;
    m_paths.erase(m_paths.begin() + index);
}

CString CRecentFileList::GetPath(int index) const
{
    if (index < 0 || index >= GetCount()) return CString();
    return m_paths[static_cast<std::size_t>(index)];
}

CString CRecentFileList::GetDisplayName(int index) const
{
    if (index < 0 || index >= GetCount()) return CString();
    std::u16string text = m_paths[static_cast<std::size_t>(index)].ForDisplay().Str();
    try {
        const std::u16string home = QDir::cleanPath(QDir::homePath()).toStdU16String();
        if (home.size() > 1 && text.starts_with(home) && (text.size() == home.size() || text[home.size()] == u'/'))
            text = u"~" + text.substr(home.size());
    } catch (const std::bad_alloc&) {
        // Without the home folder the full path is shown.
    }
    // A tab would start the shortcut column and a line break would split the item.
    for (char16_t& c : text)
        if (c < 0x20 || c == 0x7F) c = kReplacement;
    const std::size_t limit = kMaxDisplayLength;
    if (text.size() <= limit) return CString(std::move(text));

    // Keep the head ("~" or the root) and as many trailing parts as fit after "/…/".
    const std::size_t firstSlash = text.find(u'/');
    const std::size_t lastSlash = text.rfind(u'/');
    if (firstSlash == std::u16string::npos || firstSlash == lastSlash)
        return CString(text.substr(0, firstSlash + 1) +
                       ElideMiddle(text.substr(firstSlash + 1), limit - (firstSlash + 1)));
    const std::u16string head = text.substr(0, firstSlash) + u'/' + kEllipsis;
    std::size_t tailStart = lastSlash;
    for (std::size_t slash = lastSlash; slash > firstSlash;) {
        const std::size_t previous = text.rfind(u'/', slash - 1);
        if (previous == std::u16string::npos || previous <= firstSlash) break;
        if (head.size() + (text.size() - previous) > limit) break;
        tailStart = previous;
        slash = previous;
    }
    if (head.size() + (text.size() - tailStart) <= limit) return CString(head + text.substr(tailStart));
    const std::u16string fileName = text.substr(lastSlash + 1);
    return CString(head + u'/' + ElideMiddle(fileName, limit - head.size() - 1));
}

void CRecentFileList::ReadList(const CProfileStore& store)
{
    m_paths.clear();
    try {
        std::vector<QString> identities;
        for (int number = 1; number <= m_size; ++number) {
            CString entry;
            entry.Format(m_entryFormat, number);
            const CString path = store.GetProfileString(m_section, entry, CString());
            if (!IsAcceptablePath(path) || !QDir::isAbsolutePath(ToQString(path))) continue;
            const QString absolute = AbsoluteCleaned(path);
            const QString identity = IdentityOf(absolute);
            if (std::find(identities.begin(), identities.end(), identity) != identities.end()) continue;
            identities.push_back(identity);
            m_paths.push_back(FromQString(absolute));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the list keeps the entries read so far.
    }
}

BOOL CRecentFileList::WriteList(CProfileStore& store) const
{
    try {
        std::vector<ProfileEntry> entries;
        entries.reserve(static_cast<std::size_t>(m_size));
        for (int number = 1; number <= m_size; ++number) {
            CString name;
            name.Format(m_entryFormat, number);
            const WCHAR* value = number <= GetCount() ? m_paths[static_cast<std::size_t>(number - 1)].GetString()
                                                      : nullptr;
            entries.push_back({std::move(name), value});
        }
        return store.WriteProfileStrings(m_section, entries);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

void CRecentFileList::UpdateMenu(HMENU menu) const
{
    if (!IsMenu(menu)) return;
    const UINT endId = m_firstId + static_cast<UINT>(m_size);
    struct Place {
        HMENU menu;
        int position;
    };
    // Every item of the list, each menu's items in rising position order; no recursion.
    std::vector<Place> places;
    std::vector<HMENU> pending{menu};
    while (!pending.empty()) {
        const HMENU current = pending.back();
        pending.pop_back();
        const int count = GetMenuItemCount(current);
        for (int position = 0; position < count; ++position) {
            if (const HMENU popup = GetSubMenu(current, position)) {
                pending.push_back(popup);
                continue;
            }
            const UINT id = GetMenuItemID(current, position);
            if (id >= m_firstId && id < endId) places.push_back({current, position});
        }
    }
    if (places.empty()) return;

    Place anchor = places.front();
    for (const Place& place : places) {
        if (GetMenuItemID(place.menu, place.position) == m_firstId) {
            anchor = place;
            break;
        }
    }
    int insertAt = anchor.position;
    for (const Place& place : places)
        if (place.menu == anchor.menu && place.position < anchor.position) --insertAt;
    for (auto place = places.rbegin(); place != places.rend(); ++place)
        DeleteMenu(place->menu, static_cast<UINT>(place->position), MF_BYPOSITION);

    if (m_paths.empty()) {
        InsertMenuW(anchor.menu, static_cast<UINT>(insertAt), MF_BYPOSITION | MF_STRING | MF_GRAYED, m_firstId,
                    kPlaceholderText);
        return;
    }
    for (int index = 0; index < GetCount(); ++index) {
        const CString shown = GetDisplayName(index);
        std::u16string name;
        for (const char16_t c : shown.View()) {
            // A lone ampersand would make the next character the item's mnemonic.
            if (c == u'&') name += u'&';
            name += c;
        }
        const int number = index + 1;
        CString text;
        if (number < 10) text.Format(u"&%d %s", number, name.c_str());
        else if (number == 10) text.Format(u"1&0 %s", name.c_str());
        else text.Format(u"%d %s", number, name.c_str());
        InsertMenuW(anchor.menu, static_cast<UINT>(insertAt + index), MF_BYPOSITION | MF_STRING | MF_ENABLED,
                    m_firstId + static_cast<UINT>(index), text);
    }
}
