// Menus as records behind opaque handles, and accelerator tables.
#include "platform/win/WinMenu.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One menu, with its items in display order, so a position argument is an index into `items`. An
// item carries either a command id or a pop-up handle, and the other field stays 0 or null; a
// separator has neither. The pop-up is held as a handle rather than as a record, so it has to go
// through Live before its items are read.
struct HMENU__ {
    struct Item {
        UINT flags;
        UINT id;
        HMENU popup;
        std::u16string text;
        // Tells an item made with null text from one made with an empty string, since `text` is
        // empty in both cases.
        bool hasText;
    };
    std::vector<Item> items;
};

struct HACCEL__ {
    std::vector<ACCEL> entries;
};

namespace {

// Owns the menu records, keyed by each record's own address. Every record is its own heap
// allocation, so a pointer from Live stays good while other menus are added and ends when its
// entry is erased.
std::unordered_map<HMENU, std::unique_ptr<HMENU__>>& Menus()
{
    static std::unordered_map<HMENU, std::unique_ptr<HMENU__>> menus;
    return menus;
}

std::unordered_map<HACCEL, std::unique_ptr<HACCEL__>>& Tables()
{
    static std::unordered_map<HACCEL, std::unique_ptr<HACCEL__>> tables;
    return tables;
}

// The modifiers are kept per thread: TranslateAcceleratorW sees what SetKeyboardModifiers last
// stored on the same thread, and the values stay until the next such call.
thread_local bool t_control = false;
thread_local bool t_shift = false;
thread_local bool t_alt = false;

// Looks the handle up as a key and never dereferences it, so null or a handle absent from the map
// gives null.
HMENU__* Live(HMENU menu)
{
    auto found = Menus().find(menu);
    return found == Menus().end() ? nullptr : found->second.get();
}

HMENU MakeMenu()
{
    auto record = std::make_unique<HMENU__>();
    // Taken before the move below, which leaves `record` null.
    HMENU handle = record.get();
    Menus().emplace(handle, std::move(record));
    return handle;
}

// Finds an item by position, or by command id searching pop-ups too (no recursion: an explicit
// stack of menus).
HMENU__::Item* FindItem(HMENU menu, UINT item, UINT flags, HMENU__** owner = nullptr, std::size_t* index = nullptr)
{
    HMENU__* record = Live(menu);
    if (!record) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= record->items.size()) return nullptr;
        if (owner) *owner = record;
        if (index) *index = item;
        return &record->items[item];
    }
    // A menu's own items are all tested before any of its pop-ups, and the pop-up pushed last is
    // searched first. If pop-ups at positions 0 and 1 both hold id 7, the item in the one at
    // position 1 is returned.
    std::vector<HMENU__*> pending{record};
    while (!pending.empty()) {
        HMENU__* current = pending.back();
        pending.pop_back();
        for (std::size_t i = 0; i < current->items.size(); ++i) {
            HMENU__::Item& candidate = current->items[i];
            // Pop-ups and separators have id 0, so without the flag tests a search for id 0 could
            // stop at one of them.
            if (!(candidate.flags & MF_POPUP) && !(candidate.flags & MF_SEPARATOR) && candidate.id == item) {
                if (owner) *owner = current;
                if (index) *index = i;
                return &candidate;
            }
            if ((candidate.flags & MF_POPUP) && Live(candidate.popup)) pending.push_back(Live(candidate.popup));
        }
    }
    return nullptr;
}

HMENU__::Item MakeItem(UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    // MF_BYPOSITION says how the caller's argument is read and is no property of the item, so it
    // is not stored: flags 0x0410 are kept as 0x0010.
    HMENU__::Item item{flags & ~(MF_BYPOSITION | MF_END), 0, nullptr, {}, text != nullptr};
    if (flags & MF_POPUP) item.popup = reinterpret_cast<HMENU>(idOrPopup);
    else if (!(flags & MF_SEPARATOR)) item.id = static_cast<UINT>(idOrPopup);
    if (text) item.text = text;
    return item;
}

}  // namespace

HMENU CreateMenu() { return MakeMenu(); }

HMENU CreatePopupMenu() { return MakeMenu(); }

BOOL DestroyMenu(HMENU menu)
{
    if (!Live(menu)) return FALSE;
    std::vector<HMENU> pending{menu};
    while (!pending.empty()) {
        HMENU current = pending.back();
        pending.pop_back();
        if (HMENU__* record = Live(current)) {
            // The pop-up handles are collected before the erase, which frees the record they are
            // read from. A handle that is no longer live, or that is reached a second time, fails
            // the Live test above and is skipped.
            for (const auto& item : record->items)
                if (item.flags & MF_POPUP) pending.push_back(item.popup);
            Menus().erase(current);
        }
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return Live(menu) ? TRUE : FALSE; }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    HMENU__* record = Live(menu);
    if (!record) return FALSE;
    if ((flags & MF_POPUP) && !Live(reinterpret_cast<HMENU>(idOrPopup))) return FALSE;
    record->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    if ((flags & MF_POPUP) && !Live(reinterpret_cast<HMENU>(idOrPopup))) return FALSE;
    HMENU__* record = Live(menu);
    if (!record) return FALSE;
    if (flags & MF_BYPOSITION) {
        // Clamped to the end: position 5 in a menu of 3 items becomes 3, which appends.
        const std::size_t position = item < record->items.size() ? item : record->items.size();
        record->items.insert(record->items.begin() + static_cast<std::ptrdiff_t>(position),
                             MakeItem(flags, idOrPopup, text));
        return TRUE;
    }
    HMENU__* owner = nullptr;
    std::size_t index = 0;
    if (!FindItem(menu, item, flags, &owner, &index)) return FALSE;
    // The match may lie in a nested pop-up, so the new item goes into `owner`, which need not be
    // the record of `menu`.
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags)
{
    HMENU__* owner = nullptr;
    std::size_t index = 0;
    HMENU__::Item* found = FindItem(menu, item, flags, &owner, &index);
    if (!found) return FALSE;
    // Copied out before the erase, because `found` points into the vector that the erase changes.
    const HMENU popup = (found->flags & MF_POPUP) ? found->popup : nullptr;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (popup) DestroyMenu(popup);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    HMENU__* record = Live(menu);
    return record ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    HMENU__* record = Live(menu);
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size())
        return static_cast<UINT>(-1);
    const auto& item = record->items[static_cast<std::size_t>(position)];
    return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    HMENU__* record = Live(menu);
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size()) return nullptr;
    const auto& item = record->items[static_cast<std::size_t>(position)];
    return (item.flags & MF_POPUP) ? item.popup : nullptr;
}

LPCWSTR GetMenuTextPointer(HMENU menu, UINT item, UINT flags)
{
    HMENU__::Item* found = FindItem(menu, item, flags);
    return found && found->hasText ? found->text.c_str() : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    HMENU__::Item* found = FindItem(menu, item, flags);
    // An enabled, unchecked text item gives 0, so a caller has to compare with (UINT)-1 to learn
    // that nothing was found.
    return found ? found->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)
                 : static_cast<UINT>(-1);
}

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count)
{
    if (!entries || count <= 0) return nullptr;
    auto record = std::make_unique<HACCEL__>();
    // The entries are copied, so the caller's array is not needed after the call.
    record->entries.assign(entries, entries + count);
    HACCEL handle = record.get();
    Tables().emplace(handle, std::move(record));
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table) { return Tables().erase(table) ? TRUE : FALSE; }

void SetKeyboardModifiers(bool control, bool shift, bool alt)
{
    t_control = control;
    t_shift = shift;
    t_alt = alt;
}

int TranslateAcceleratorW(HWND window, HACCEL table, const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return 0;
    auto found = Tables().find(table);
    if (found == Tables().end()) return 0;
    const BYTE held = static_cast<BYTE>((t_control ? FCONTROL : 0) | (t_shift ? FSHIFT : 0) | (t_alt ? FALT : 0));
    for (const ACCEL& entry : found->second->entries) {
        if (!(entry.fVirt & FVIRTKEY) || entry.key != message->wParam) continue;
        // The modifiers must be equal, not merely included: with Control and Shift held, `held` is
        // 0x0C, and an entry for Control alone gives 0x08 and is passed over.
        if ((entry.fVirt & (FCONTROL | FSHIFT | FALT)) != held) continue;
        // The first matching entry wins. Returning straight after the send means the loop does not
        // touch the table again, even if the window's handler has destroyed it.
        SendMessageW(window, WM_COMMAND, MAKELONG(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}
