#include "platform/framework/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->thunk; ++entry) {
            if (entry->message == message && entry->code == code && id >= entry->id && id <= entry->lastId)
                return entry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra)
{
    const MessageMapEntry* entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(CN_COMMAND), id);
    if (!entry) return FALSE;
    if (code == CN_UPDATE_COMMAND_UI) return TRUE;  // a handler exists: the command is enabled
    if (code != CN_COMMAND) return FALSE;
    LRESULT ignored = 0;
    return entry->thunk(*this, WM_COMMAND, id, 0, &ignored);
}

void CCmdTarget::BeginWaitCursor() { AfxDoWaitCursor(1); }

void CCmdTarget::EndWaitCursor() { AfxDoWaitCursor(-1); }

CWaitCursor::CWaitCursor() { AfxDoWaitCursor(1); }

CWaitCursor::~CWaitCursor() { AfxDoWaitCursor(-1); }
