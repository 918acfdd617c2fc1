// Command targets and message maps. A class's message map is a static table of entries chained
// to its base class's map; a message goes to the first entry that matches, searching the class's
// own map first. Entries call member functions through small generated thunks.
#pragma once

#include <new>
#include <typeinfo>

#include "platform/framework/Object.h"
#include "platform/win/WinUser.h"

class CCmdTarget;
struct MessageMapEntry;

// Calls the entry's handler; TRUE when the message was handled, with the result in *result.
using MessageThunk = BOOL (*)(CCmdTarget& target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageMapEntry {
    UINT message;  // WM_*, or WM_REFLECT_BASE + WM_* for a message a parent hands back to its child
    UINT code;     // the notification code of WM_NOTIFY or WM_COMMAND entries
    UINT id;       // the first command or control id, 0 for window messages
    UINT lastId;   // the last id of a range; equal to id for one command
    MessageThunk thunk;
};

// What a class's chain of maps has entries for, made on the first search: each (message, code)
// pair with the first entry for it in the chain's order, and whether that entry is the only one.
// Most messages a window gets are in no map (the tree control's own messages reach the view this
// way), and most that are have one entry: the summary answers both without a search or a look-up.
// A chain of more pairs than it holds is searched for every message. `pairBits` has two bits set
// for each pair held, at places hashed from it: a message whose two bits are not both set is in
// no map, answered with one test. Two bits rather than one, so that a chain's handful of pairs
// leaves few other messages (one of the tree control's was one) to a search.
struct MessageMapSummary {
    struct Pair {
        UINT message;
        UINT code;
        const MessageMapEntry* first;
        bool only;
    };
    static constexpr int kCapacity = 8;
    int count = -1;  // -1: not made yet; kCapacity + 1: too many to hold
    unsigned long long pairBits = 0;
    Pair pairs[kCapacity] = {};
    // The pair of one entry that was asked for last: a window gets runs of the same notification
    // (one per item deleted), and the maps never change, so this never names a wrong entry.
    const Pair* lastFound = nullptr;

    // The two bits of a (message, code) pair in pairBits (one, when they fall together).
    static unsigned long long BitsOf(UINT message, UINT code)
    {
        const unsigned long long mixed = ((static_cast<unsigned long long>(message) << 32) | code) *
                                         0x9E3779B97F4A7C15ull;
        return (1ull << (mixed >> 58)) | (1ull << ((mixed >> 52) & 63));
    }
    // Whether the pair is in none of the maps of a summary that is made and holds the whole chain.
    bool SaysAbsent(UINT message, UINT code) const
    {
        const unsigned long long bits = BitsOf(message, code);
        return static_cast<unsigned>(count) <= static_cast<unsigned>(kCapacity) && (pairBits & bits) != bits;
    }
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;  // ends with an entry whose thunk is null
    // The map's own class when it takes each step of a window's message as CWnd does (it
    // overrides none of them), else null: an object of exactly that class has its messages routed
    // by those steps without their virtual calls.
    const std::type_info* plainRoutingType = nullptr;
    mutable MessageMapSummary summary{};
};

// Reflected messages: a parent hands a child's notification back to the child's own object.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Command notification codes of OnCmdMsg.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

// What an update handler says of a command before its menu item or button is shown or it is
// carried out: enabled (the default) or not.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    void Enable(BOOL on = TRUE) { m_bEnabled = on ? TRUE : FALSE; }

    UINT m_nID;
    BOOL m_bEnabled = TRUE;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)

public:
    // Runs the handler of a command (code CN_COMMAND), or (code CN_UPDATE_COMMAND_UI, `extra` a
    // CCmdUI* or null) runs its update handler on `extra`, or, without one, leaves a command that
    // has a handler enabled. TRUE when this target has the command or its update handler.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra);

    // Counted: the wait cursor shows while more begins than ends have been made.
    void BeginWaitCursor();
    void EndWaitCursor();

    virtual const MessageMap* GetMessageMap() const;
    // The first entry of this class's chain that matches, or null.
    const MessageMapEntry* FindMessageEntry(UINT message, UINT code, UINT id) const
    {
        return FindMessageEntry(*GetMessageMap(), message, code, id);
    }
    // The same in `map`, the chain's own map. The summary's one test for a message in no map is
    // made here, inline, since most of a window's messages are such.
    static const MessageMapEntry* FindMessageEntry(const MessageMap& map, UINT message, UINT code, UINT id)
    {
        const MessageMapSummary& summary = map.summary;
        if (summary.SaysAbsent(message, code)) return nullptr;
        if (const MessageMapSummary::Pair* last = summary.lastFound;
            last && last->message == message && last->code == code)
            return id >= last->first->id && id <= last->first->lastId ? last->first : nullptr;
        return FindEntryInChain(map, message, code, id);
    }

protected:
    static const MessageMap* GetThisMessageMap();
    // The map's plainRoutingType for class T: no class but a window's routes messages.
    template <class T>
    static constexpr const std::type_info* PlainRoutingType()
    {
        return nullptr;
    }

private:
    static const MessageMapEntry* FindEntryInChain(const MessageMap& ownMap, UINT message, UINT code, UINT id);
};

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const MessageMap* GetThisMessageMap(); \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass = theClass;                                                   \
        using TheBaseClass = baseClass;                                               \
        static const MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                                             \
    {                                                                                                                 \
        0, 0, 0, 0, nullptr                                                                                           \
    }                                                                                                                 \
    }                                                                                                                 \
    ;                                                                                                                 \
    static_assert(sizeof(ThisClass) > 0, "a map belongs to a complete class");                                        \
    static const MessageMap map{&TheBaseClass::GetThisMessageMap, entries, ThisClass::PlainRoutingType<ThisClass>()}; \
    return &map;                                                                                                      \
    }

// A command: WM_COMMAND with a menu, accelerator or button id; void handler().
#define ON_COMMAND(id, memberFunction)                                                        \
    {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id), \
     [](CCmdTarget& target, UINT, WPARAM, LPARAM, LRESULT*) -> BOOL {                         \
         static_cast<ThisClass&>(target).memberFunction();                                    \
         return TRUE;                                                                         \
     }},

// A command's update handler: void handler(CCmdUI*), which enables or disables the command.
#define ON_UPDATE_COMMAND_UI(id, memberFunction)                                                        \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id), \
     [](CCmdTarget& target, UINT, WPARAM, LPARAM lParam, LRESULT*) -> BOOL {                            \
         static_cast<ThisClass&>(target).memberFunction(reinterpret_cast<CCmdUI*>(lParam));             \
         return TRUE;                                                                                   \
     }},

// A notification from a child control, handled by the parent: void handler(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, memberFunction)                                                        \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),             \
     [](CCmdTarget& target, UINT, WPARAM, LPARAM lParam, LRESULT* result) -> BOOL {                \
         static_cast<ThisClass&>(target).memberFunction(reinterpret_cast<NMHDR*>(lParam), result); \
         return TRUE;                                                                              \
     }},

// A control's own notification, handed back by its parent: void handler(NMHDR*, LRESULT*).
#define ON_NOTIFY_REFLECT(code, memberFunction)                                                    \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0,                                   \
     [](CCmdTarget& target, UINT, WPARAM, LPARAM lParam, LRESULT* result) -> BOOL {                \
         static_cast<ThisClass&>(target).memberFunction(reinterpret_cast<NMHDR*>(lParam), result); \
         return TRUE;                                                                              \
     }},

// WM_CREATE: int OnCreate(LPCREATESTRUCT), 0 to go on, -1 to fail the creation.
#define ON_WM_CREATE()                                                                                  \
    {WM_CREATE, 0, 0, 0, [](CCmdTarget& target, UINT, WPARAM, LPARAM lParam, LRESULT* result) -> BOOL { \
         *result = static_cast<ThisClass&>(target).OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));  \
         return TRUE;                                                                                   \
     }},

// A range of commands: BOOL handler(UINT id), TRUE when it handled the command.
#define ON_COMMAND_EX_RANGE(firstId, lastId, memberFunction)                                           \
    {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(firstId), static_cast<UINT>(lastId), \
     [](CCmdTarget& target, UINT, WPARAM wParam, LPARAM, LRESULT*) -> BOOL {                           \
         return static_cast<ThisClass&>(target).memberFunction(static_cast<UINT>(wParam));             \
     }},

// WM_CLOSE: void OnClose().
#define ON_WM_CLOSE()                                                                           \
    {WM_CLOSE, 0, 0, 0, [](CCmdTarget& target, UINT, WPARAM, LPARAM, LRESULT* result) -> BOOL { \
         static_cast<ThisClass&>(target).OnClose();                                             \
         *result = 0;                                                                           \
         return TRUE;                                                                           \
     }},

// WM_PAINT: void OnPaint().
#define ON_WM_PAINT()                                                                           \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget& target, UINT, WPARAM, LPARAM, LRESULT* result) -> BOOL { \
         static_cast<ThisClass&>(target).OnPaint();                                             \
         *result = 0;                                                                           \
         return TRUE;                                                                           \
     }},

// Turns the wait cursor on, and off again when it goes.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Adds `delta` (1 or -1) to the application's wait-cursor count and tells the user interface when
// the cursor comes or goes. Returns the new count, never below 0.
int AfxDoWaitCursor(int delta);
int AfxGetWaitCursorCount();
