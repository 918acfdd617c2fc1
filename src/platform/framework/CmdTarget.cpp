/*
 * Finds the message map entry for a message and runs commands through it. A lookup starts in the
 * inline FindMessageEntry, which falls to FindEntryInChain when its quick tests cannot answer;
 * that makes the map's summary on first use and turns to SearchChain only when the summary cannot
 * decide. The summaries and the cache are shared, unlocked state, so lookups belong on one thread.
 * Both keep pointers to entries, which therefore have to be static and unchanging.
 */
#include "platform/framework/CmdTarget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    // The null thunk ends the table and the null base below ends the chain, so this map is where a
    // walk stops.
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

// Every message a window gets is looked up along its class's chain of maps. Past the filter of
// the class's messages, a small direct-mapped cache of recent answers, found and not found, keeps
// that walk off the hot paths.
struct CachedLookup {
    const MessageMap* map = nullptr;
    UINT message = 0;
    UINT code = 0;
    UINT id = 0;
    const MessageMapEntry* entry = nullptr;
};

constexpr std::size_t kCacheSize = 512;
// A new answer simply replaces whatever held its slot.
CachedLookup g_lookupCache[kCacheSize];

std::size_t CacheSlot(const MessageMap* map, UINT message, UINT code, UINT id)
{
    std::size_t hash = reinterpret_cast<std::uintptr_t>(map) >> 4;
    hash = hash * 31 + message;
    hash = hash * 31 + code;
    hash = hash * 31 + id;
    return (hash ^ (hash >> 9)) % kCacheSize;
}

// Walks from the class's own map towards the base, so `first` is the entry that overrides the
// others. A ninth different pair is not stored but takes count to 9, which stops both loops and
// marks the chain as too large.
[[gnu::noinline]] void MakeSummary(const MessageMap& ownMap)
{
    constexpr int kCapacity = MessageMapSummary::kCapacity;
    MessageMapSummary& summary = ownMap.summary;
    int count = 0;
    for (const MessageMap* map = &ownMap; map && count <= kCapacity; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->thunk && count <= kCapacity; ++entry) {
            MessageMapSummary::Pair* const end = summary.pairs + count;
            MessageMapSummary::Pair* const known =
                std::find_if(summary.pairs, end, [entry](const MessageMapSummary::Pair& pair) {
                    return pair.message == entry->message && pair.code == entry->code;
                });
            // A second entry for the pair, such as another WM_COMMAND id: the pair alone no longer
            // tells which entry applies.
            if (known != end) known->only = false;
            else if (count++ < kCapacity) {
                *known = {entry->message, entry->code, entry, true};
                summary.pairBits |= MessageMapSummary::BitsOf(entry->message, entry->code);
            }
        }
    }
    // Set last: until then count is -1, which SaysAbsent reads as a huge unsigned number, so it
    // denies nothing from a half-made summary.
    summary.count = count;
}

// The chain's walk, through the cache of recent answers: for chains the summary cannot hold, and
// pairs with more than one entry, whose ids decide.
[[gnu::noinline]] const MessageMapEntry* SearchChain(const MessageMap* ownMap, UINT message, UINT code, UINT id)
{
    CachedLookup& cached = g_lookupCache[CacheSlot(ownMap, message, code, id)];
    // Different lookups can share a slot, so the whole key is compared, not just the hash.
    if (cached.map == ownMap && cached.message == message && cached.code == code && cached.id == id)
        return cached.entry;

    const MessageMapEntry* found = nullptr;
    for (const MessageMap* map = ownMap; map && !found; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->thunk; ++entry) {
            if (entry->message == message && entry->code == code && id >= entry->id && id <= entry->lastId) {
                found = entry;
                break;
            }
        }
    }
    cached = {ownMap, message, code, id, found};
    return found;
}

}  // namespace

const MessageMapEntry* CCmdTarget::FindEntryInChain(const MessageMap& ownMap, UINT message, UINT code, UINT id)
{
    MessageMapSummary& summary = ownMap.summary;
    if (summary.count < 0) MakeSummary(ownMap);
    if (summary.count <= MessageMapSummary::kCapacity) {
        // The inline test is made only once the summary is.
        const unsigned long long bits = MessageMapSummary::BitsOf(message, code);
        // Both bits set proves nothing, as other pairs may have set them; the list below decides.
        if ((summary.pairBits & bits) != bits) return nullptr;
        const MessageMapSummary::Pair* const end = summary.pairs + summary.count;
        const MessageMapSummary::Pair* const pair = std::find_if<const MessageMapSummary::Pair*>(
            summary.pairs, end,
            [&](const MessageMapSummary::Pair& known) { return known.message == message && known.code == code; });
        if (pair == end) return nullptr;
        if (pair->only) {
            // Only a pair with a single entry may be remembered here, because FindMessageEntry
            // answers from it without trying further entries.
            summary.lastFound = pair;
            return id >= pair->first->id && id <= pair->first->lastId ? pair->first : nullptr;
        }
    }
    return SearchChain(&ownMap, message, code, id);
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra)
{
    LRESULT ignored = 0;
    if (code == CN_UPDATE_COMMAND_UI) {
        // The cast turns -1 into 0xFFFFFFFF, just as the map macros do, so the two compare equal.
        if (const MessageMapEntry* update = FindMessageEntry(WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), id)) {
            // With a null `extra` the caller only asks whether the command is known, and the
            // handler has no CCmdUI to work on.
            if (extra) update->thunk(*this, WM_COMMAND, id, reinterpret_cast<LPARAM>(extra), &ignored);
            return TRUE;
        }
        // A handler without an update handler: the command is enabled.
        return FindMessageEntry(WM_COMMAND, static_cast<UINT>(CN_COMMAND), id) ? TRUE : FALSE;
    }
    if (code != CN_COMMAND) return FALSE;
    const MessageMapEntry* entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(CN_COMMAND), id);
    // The thunk's own answer is passed on: an ON_COMMAND_EX_RANGE handler can return FALSE to
    // decline a command that its range covers.
    return entry ? entry->thunk(*this, WM_COMMAND, id, 0, &ignored) : FALSE;
}

void CCmdTarget::BeginWaitCursor() { AfxDoWaitCursor(1); }

void CCmdTarget::EndWaitCursor() { AfxDoWaitCursor(-1); }

CWaitCursor::CWaitCursor() { AfxDoWaitCursor(1); }

CWaitCursor::~CWaitCursor() { AfxDoWaitCursor(-1); }
