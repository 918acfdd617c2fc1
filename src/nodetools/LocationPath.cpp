/*
 * Builds a node's location path by walking the records of its stop from the document node down.
 * PathOf splits the records into steps, has Fill list and number the children at each level, finds
 * the stop's own child with FindEntry and writes it with AppendStep. The levels stay in m_levels
 * between calls, and a level is filled again only when its parent, or a level above it, has
 * changed.
 */
#include "nodetools/LocationPath.h"

#include <unordered_map>

namespace {

// The 64-bit underlying type lets a kind be shifted into the upper half of a step key, above a
// 32-bit name index. Kinds start at 1, so no real step has the key 0.
enum StepKind : std::uint64_t { kElementStep = 1, kTextStep = 2, kCommentStep = 3, kInstructionStep = 4 };

}  // namespace

// Siblings with equal keys are counted together, so text and CDATA sections share one key while
// elements and instructions also need the same name index. Key 0 means that the node is no step
// and gets no ordinal.
std::uint64_t CLocationPath::StepKey(std::uint32_t record) const
{
    const NodeRecord& node = m_store.Node(record);
    switch (node.Kind()) {
    case NodeKind::Element: return kElementStep << 32 | node.first;
    case NodeKind::Text:
    case NodeKind::CdataSection: return kTextStep << 32;
    case NodeKind::Comment: return kCommentStep << 32;
    case NodeKind::ProcessingInstruction: return kInstructionStep << 32 | node.first;
    default: return 0;
    }
}

// Lists the children in document order, going into each entity reference where it stands. For a
// text, an element b and a reference holding another b, the entries are the text (1 of 1), b (1 of
// 2), the reference (0) and, via entry 2, b (2 of 2).
void CLocationPath::Fill(Level& level, std::uint32_t parent, std::uint32_t parentEntry)
{
    level.parent = parent;
    level.parentEntry = parentEntry;
    level.entries.clear();
    level.cursor = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> totals;
    // The entries of the references the fill is inside of, innermost last.
    std::vector<std::uint32_t> references;
    std::uint32_t current = m_store.FirstChild(parent);
    for (;;) {
        // The content of the innermost reference is used up, so the walk goes on after the
        // reference itself; with no reference open, the parent's children are done. References are
        // kept as indexes because a growing vector moves its entries.
        if (current == kNoIndex) {
            if (references.empty()) break;
            current = m_store.Node(level.entries[references.back()].record).NextSibling();
            references.pop_back();
            continue;
        }
        const std::uint32_t via = references.empty() ? kNoIndex : references.back();
        if (m_store.Node(current).Kind() == NodeKind::EntityReference) {
            references.push_back(static_cast<std::uint32_t>(level.entries.size()));
            level.entries.push_back({current, via, 0, 0});
            current = FirstChildThrough(m_store, current);
            continue;
        }
        const std::uint64_t key = StepKey(current);
        const std::uint32_t ordinal = key == 0 ? 0 : ++totals[key];
        level.entries.push_back({current, via, ordinal, 0});
        current = m_store.Node(current).NextSibling();
    }
    // A total is known only once the whole level has been walked, so it is filled in by a second
    // pass.
    for (Entry& entry : level.entries)
        if (entry.ordinal != 0) entry.total = totals[StepKey(entry.record)];
    level.entries.shrink_to_fit();
}

// Comparing the record alone is not enough, since the same record may be reached through more than
// one reference. The chain of `via` entries must therefore match the stop's references from the
// innermost out, and end at a direct child of the parent.
std::uint32_t CLocationPath::FindEntry(Level& level, const NodeStop& stop, std::size_t first, std::size_t last)
{
    // The entry of path[last] reached through the references path[first, last).
    const auto matches = [&](std::size_t at) {
        const Entry* entry = &level.entries[at];
        if (entry->record != stop.path[last]) return false;
        for (std::size_t index = last; index-- > first;) {
            if (entry->via == kNoIndex) return false;
            entry = &level.entries[entry->via];
            if (entry->record != stop.path[index]) return false;
        }
        return entry->via == kNoIndex;
    };
    const std::size_t count = level.entries.size();
    // The search begins at the last hit and wraps to the start. Nodes asked for in document order
    // are thus found a few entries on, and asking for the same node again succeeds at once.
    for (std::size_t at = level.cursor; at < count; ++at)
        if (matches(at)) return static_cast<std::uint32_t>(level.cursor = at);
    for (std::size_t at = 0; at < level.cursor && at < count; ++at)
        if (matches(at)) return static_cast<std::uint32_t>(level.cursor = at);
    return kNoIndex;
}

void CLocationPath::AppendStep(std::string& out, std::uint32_t record, const Entry& entry) const
{
    const NodeRecord& node = m_store.Node(record);
    out += '/';
    switch (node.Kind()) {
    case NodeKind::Element: out += m_store.Name(node.first); break;
    case NodeKind::Text:
    case NodeKind::CdataSection: out += "text()"; break;
    case NodeKind::Comment: out += "comment()"; break;
    case NodeKind::ProcessingInstruction:
        out += "processing-instruction('";
        out += m_store.Name(node.first);
        out += "')";
        break;
    default: break;
    }
    if (entry.total > 1) {
        out += '[';
        out += std::to_string(entry.ordinal);
        out += ']';
    }
}

std::string CLocationPath::PathOf(const NodeStop& stop)
{
    std::string out;
    std::size_t depth = 0;
    std::uint32_t parent = 0;
    std::uint32_t parentEntry = kNoIndex;
    bool reused = true;  // every level so far was the one kept from before
    // The path's records from `first`: references, then the node of the next step.
    for (std::size_t first = 0; first < stop.path.size();) {
        // Skips over the references that lead to the next step: for the records reference,
        // reference, element, `first` stays at 0 and `last` becomes 2.
        std::size_t last = first;
        while (last + 1 < stop.path.size() && m_store.Node(stop.path[last]).Kind() == NodeKind::EntityReference) ++last;
        if (m_store.Node(stop.path[last]).Kind() == NodeKind::EntityReference) break;  // the stop is a reference
        if (m_levels.size() <= depth) m_levels.emplace_back();
        Level& level = m_levels[depth];
        // Once a level has been refilled, the entry numbers kept by the levels below refer to its
        // old contents. They could equal the new ones by chance, so every deeper level is filled
        // again too.
        if (!reused || level.parent != parent || level.parentEntry != parentEntry) {
            Fill(level, parent, parentEntry);
            reused = false;
        }
        const std::uint32_t entry = FindEntry(level, stop, first, last);
        if (entry == kNoIndex) break;  // not a place of this document
        AppendStep(out, stop.path[last], level.entries[entry]);
        parent = stop.path[last];
        parentEntry = entry;
        ++depth;
        first = last + 1;
    }
    if (stop.IsAttribute()) {
        out += "/@";
        out += m_store.Name(m_store.Attribute(stop.attribute).name);
    }
    if (out.empty()) out.assign(1, '/');
    return out;
}
