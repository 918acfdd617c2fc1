/*
 * Finds the next, the previous or all matches of a text in a document, in slices so that the
 * caller can stay responsive. One of the Start methods sets the search up, and Run is then called
 * until it no longer answers Running. The first search scans the store's text arena and its names
 * once; later searches reuse those results. After that, Walk moves m_stop through the document in
 * order and IsMatch checks each stop against the scan's results. All progress is kept in members,
 * so a search can pause between calls.
 */
#include "nodetools/NodeFinder.h"

#include <algorithm>
#include <utility>

namespace {

// Past this many matches in the arena the walk searches each text itself: they are common.
constexpr std::size_t kMostArenaMatches = 4096;
// How much of the arena one slice of the scan covers, and how many bytes count as one stop.
constexpr std::size_t kScanSlice = std::size_t{4} << 20;
// Turns scanned bytes into the unit of m_done and m_total, so scanning and walking add up in one
// progress count.
constexpr std::size_t kBytesPerUnit = 64;
// What the anchor is chosen from: the start of the arena.
constexpr std::size_t kSampleSize = std::size_t{1} << 20;

}  // namespace

CNodeFinder::CNodeFinder(const CDomStore& store, CTextMatcher matcher) : m_store(store), m_matcher(std::move(matcher))
{
    // One unit for each node, two for each attribute (its name and its value are separate stops),
    // and the scan's share. With 1000 nodes, 300 attributes and 64000 bytes of text that is 1000 +
    // 600 + 1000 = 2600. The cast makes the doubling 64 bits wide.
    m_total = m_store.NodeCount() + 2 * static_cast<std::uint64_t>(m_store.AttributeCount()) +
              m_store.TextSize() / kBytesPerUnit;
}

void CNodeFinder::StartNext(const NodeStop& after) { Start(Mode::Next, after); }

void CNodeFinder::StartPrevious(const NodeStop& before) { Start(Mode::Previous, before); }

void CNodeFinder::StartAll() { Start(Mode::All, NodeStop{}); }

// Resets what belongs to one search and keeps the scan's results. If an earlier scan was left
// unfinished, m_scanAt still marks its place and the scan goes on from there.
void CNodeFinder::Start(Mode mode, const NodeStop& start)
{
    m_mode = mode;
    m_start = start;
    m_haveMatch = false;
    m_wrapped = false;
    m_walking = false;
    m_done = 0;
    m_phase = m_scanned ? (mode == Mode::Next && !start.IsEmpty() ? Phase::AfterStart : Phase::ToStart) : Phase::Scan;
    // Credits the scan's share at once, so progress is measured against the same total with or
    // without a new scan.
    if (m_scanned) m_done = m_store.TextSize() / kBytesPerUnit;
}

bool CNodeFinder::ScanSlice()
{
    if (!m_prepared) {
        m_prepared = true;
        const std::string_view arena = m_store.Text(0, static_cast<std::uint32_t>(m_store.TextSize()));
        m_matcher.ChooseAnchor(arena.substr(0, std::min(arena.size(), kSampleSize)));
        m_nameMatches.assign(m_store.NameCount(), 0);
        for (std::size_t id = 0; id < m_store.NameCount(); ++id) {
            // Each distinct name is tested once here, so the walk needs only a lookup by name id
            // however often a name occurs.
            m_nameMatches[id] = m_matcher.Contains(m_store.Name(static_cast<std::uint32_t>(id))) ? 1 : 0;
            m_anyNameMatches = m_anyNameMatches || m_nameMatches[id] != 0;
        }
    }
    const std::string_view arena = m_store.Text(0, static_cast<std::uint32_t>(m_store.TextSize()));
    const std::size_t limit = std::min(arena.size(), m_scanAt + kScanSlice);
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t anchor = 0;
    while (m_arenaMatchesComplete && m_matcher.FindAnchored(arena, 0, m_scanAt, limit, begin, end, anchor)) {
        // A list of exactly 4096 is kept; one match more discards it. From then on an empty list
        // no longer means that there are no matches, so tests for emptiness also check
        // m_arenaMatchesComplete.
        if (m_arenaMatches.size() == kMostArenaMatches) {
            m_arenaMatchesComplete = false;
            m_arenaMatches.clear();
            break;
        }
        m_arenaMatches.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
        // Goes on just after the anchor, not after the match, so overlapping matches are kept.
        // Take "aa" with the texts "ba" and "aac" side by side as "baaac": the match at 1
        // straddles both texts, and skipping past it would lose the one at 2, which lies inside
        // the second.
        m_scanAt = anchor + 1;
    }
    m_done = limit / kBytesPerUnit;
    m_scanAt = limit;
    // Once the list has been given up, the rest of the arena need not be scanned.
    if (m_arenaMatchesComplete && m_scanAt < arena.size()) return false;
    // Matches arrive in the order of their anchors, while SpanMatches searches by where they
    // begin.
    std::sort(m_arenaMatches.begin(), m_arenaMatches.end(),
              [](const ArenaMatch& a, const ArenaMatch& b) { return a.begin < b.begin; });
    m_scanned = true;
    m_done = arena.size() / kBytesPerUnit;
    return true;
}

// Starts at the first child of record 0, so the document's own record is not a stop. False means
// that the document has no nodes.
bool CNodeFinder::Begin()
{
    m_stop = NodeStop{};
    const std::uint32_t first = m_store.FirstChild(0);
    if (first == kNoIndex) return false;
    m_stop.path.push_back(first);
    return true;
}

// Goes through a node, its attributes (name, then value), its children and then its next sibling.
// For <a x="1"><b/></a> the stops are a, the name x, the value 1 and b. On false the path is
// empty, and m_stop must be set anew before another step.
bool CNodeFinder::Step()
{
    std::vector<std::uint32_t>& path = m_stop.path;
    const NodeRecord& record = m_store.Node(path.back());
    switch (m_stop.field) {
    case StopField::Node:
        if (record.Kind() == NodeKind::Element && record.second != kNoIndex) {
            m_stop.field = StopField::AttributeName;
            m_stop.attribute = record.second;
            return true;
        }
        break;
    case StopField::AttributeName: m_stop.field = StopField::AttributeValue; return true;
    case StopField::AttributeValue:
        // An element's attributes lie one after another, and a flag in the name field marks the
        // last of them.
        if (!(m_store.Attribute(m_stop.attribute).name & kLastAttribute)) {
            ++m_stop.attribute;
            m_stop.field = StopField::AttributeName;
            return true;
        }
        break;
    }
    m_stop.field = StopField::Node;
    m_stop.attribute = kNoIndex;
    if (const std::uint32_t child = FirstChildThrough(m_store, path.back()); child != kNoIndex) {
        path.push_back(child);
        return true;
    }
    // Climbs until some ancestor has a next sibling; running out of path is the end of the
    // document.
    for (;;) {
        if (const std::uint32_t next = m_store.Node(path.back()).NextSibling(); next != kNoIndex) {
            path.back() = next;
            return true;
        }
        path.pop_back();
        if (path.empty()) return false;
    }
}

// The cheap comparisons come first, since this runs for many stops. Comparing the sizes before the
// last records also keeps back() off an empty start path.
bool CNodeFinder::AtStart() const
{
    return m_stop.field == m_start.field && m_stop.attribute == m_start.attribute &&
           m_stop.path.size() == m_start.path.size() && m_stop.path.back() == m_start.path.back() &&
           m_stop.path == m_start.path;
}

// Says whether a match lies wholly inside the given text. When the text is not empty and the list
// is complete, m_cursor is brought to the first match that begins at or after `offset`.
bool CNodeFinder::SpanMatches(std::uint32_t offset, std::uint32_t length)
{
    if (length == 0) return false;
    if (!m_arenaMatchesComplete) return m_matcher.Contains(m_store.Text(offset, length));
    const std::size_t count = m_arenaMatches.size();
    if (count == 0) return false;
    // The texts come mostly in arena order: the cursor moves on a little, or is placed anew.
    if (m_cursor > 0 && m_arenaMatches[m_cursor - 1].begin >= offset) m_cursor = count;
    // Tries up to eight single steps, then a binary search over the rest.
    for (int steps = 0; m_cursor < count && m_arenaMatches[m_cursor].begin < offset; ++steps) {
        if (steps == 8) {
            m_cursor = static_cast<std::size_t>(
                std::lower_bound(m_arenaMatches.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_arenaMatches.end(),
                                 offset, [](const ArenaMatch& match, std::uint32_t at) { return match.begin < at; }) -
                m_arenaMatches.begin());
            break;
        }
        ++m_cursor;
    }
    // The cursor also stands at the end after a move backwards. With matches at 10, 50 and 90,
    // cursor 2 and offset 40, the match before the cursor begins at 50, so the cursor was set to 3
    // and is placed here at 1.
    if (m_cursor == count && (count == 0 || m_arenaMatches[count - 1].begin >= offset)) {
        m_cursor = static_cast<std::size_t>(
            std::lower_bound(m_arenaMatches.begin(), m_arenaMatches.end(), offset,
                             [](const ArenaMatch& match, std::uint32_t at) { return match.begin < at; }) -
            m_arenaMatches.begin());
    }
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + length;
    // A match may begin in this text and run on into the next. For the text from 100 to 120, a
    // match from 115 to 125 does not count, but one from 110 to 115 does.
    for (std::size_t at = m_cursor; at < count && m_arenaMatches[at].begin < end; ++at)
        if (m_arenaMatches[at].end <= end) return true;
    return false;
}

bool CNodeFinder::IsMatch()
{
    const NodeRecord& record = m_store.Node(m_stop.path.back());
    switch (m_stop.field) {
    case StopField::Node:
        switch (record.Kind()) {
        case NodeKind::Element: return m_nameMatches[record.first] != 0;
        case NodeKind::Text:
        case NodeKind::CdataSection:
        case NodeKind::Comment: return SpanMatches(record.first, record.second);
        case NodeKind::ProcessingInstruction: {
            if (m_nameMatches[record.first] != 0) return true;
            const TextSpan data = m_store.ProcessingInstructionData(record.second);
            return SpanMatches(data.offset, data.length);
        }
        default: return false;
        }
    case StopField::AttributeName:
        // The name field also carries the last-attribute flag, which must be removed before it can
        // serve as an index.
        return m_nameMatches[m_store.Attribute(m_stop.attribute).name & ~kLastAttribute] != 0;
    case StopField::AttributeValue: {
        const TextSpan value = m_store.AttributeValue(m_store.Attribute(m_stop.attribute));
        return SpanMatches(value.offset, value.length);
    }
    }
    return false;
}

FindStatus CNodeFinder::Run(std::size_t budget)
{
    if (m_phase == Phase::Finished) return m_haveMatch ? FindStatus::Found : FindStatus::NotFound;
    if (m_phase == Phase::Scan) {
        // A call does one slice of the scan whatever the budget; the walk begins in a later call.
        if (!ScanSlice()) return FindStatus::Running;
        m_phase = m_mode == Mode::Next && !m_start.IsEmpty() ? Phase::AfterStart : Phase::ToStart;
        // Nothing in the names and nothing in the arena: nothing anywhere.
        if (m_arenaMatchesComplete && m_arenaMatches.empty() && !m_anyNameMatches) {
            m_phase = Phase::Finished;
            return FindStatus::NotFound;
        }
        return FindStatus::Running;
    }
    // A search that reuses an earlier scan skips the phase above, so the shortcut is needed here
    // too.
    if (m_arenaMatchesComplete && m_arenaMatches.empty() && !m_anyNameMatches) {
        m_phase = Phase::Finished;
        return FindStatus::NotFound;
    }
    return Walk(budget);
}

// Rebuilds the path of the last match by repeating the walk from the top: ordinal 0 is the first
// stop, ordinal 3 is three steps further. This holds because a backwards search begins at the top
// and counts without a break.
void CNodeFinder::TakeMatch()
{
    Begin();
    for (std::uint64_t ordinal = 0; ordinal < m_matchOrdinal; ++ordinal) Step();
    m_match = m_stop;
}

FindStatus CNodeFinder::Walk(std::size_t budget)
{
    for (std::size_t steps = 0; steps < budget; ++steps, ++m_done) {
        // Onto the next stop of the phase; the phases' ends are decided here.
        if (!m_walking) {
            m_walking = true;
            // A search for the next match begins after its start; every other walk at the top.
            if (m_phase == Phase::AfterStart) {
                m_stop = m_start;
                if (!Step()) {
                    m_phase = Phase::ToStart;
                    // The start was the document's last stop, so the search goes on from the top
                    // and the caller can tell that it wrapped.
                    m_wrapped = true;
                    m_walking = false;
                    continue;
                }
            } else if (!Begin()) {
                m_phase = Phase::Finished;
                return FindStatus::NotFound;
            }
            m_ordinal = 0;
        } else if (m_mode == Mode::Next && m_phase == Phase::ToStart && m_wrapped && AtStart()) {
            // The stop that the search began after was the last one to try.
            m_phase = Phase::Finished;
            // The start has itself been tested by now, so a match that is the only one in the
            // document is found again, as a wrapped match.
            return FindStatus::NotFound;
        } else if (!Step()) {
            if (m_mode == Mode::Next && m_phase == Phase::AfterStart) {
                m_phase = Phase::ToStart;
                m_wrapped = true;
                m_walking = false;
                continue;
            }
            m_phase = Phase::Finished;
            if (m_mode == Mode::Previous && m_haveMatch) {
                // Getting this far with a start given means that no match came before it. With
                // matches at ordinals 2 and 7, searching back from 5 stops at 5 and takes 2, while
                // searching back from 2 runs to the end and takes 7, wrapped.
                m_wrapped = !m_start.IsEmpty();
                TakeMatch();
                return FindStatus::Found;
            }
            return FindStatus::NotFound;
        } else {
            ++m_ordinal;
        }

        // Tested before IsMatch, so that the start does not count as a match before itself.
        if (m_mode == Mode::Previous && m_phase == Phase::ToStart && !m_start.IsEmpty() && AtStart()) {
            if (m_haveMatch) {
                m_phase = Phase::Finished;
                TakeMatch();
                return FindStatus::Found;
            }
            // Nothing before: the last match from here to the end, the start included.
            m_phase = Phase::AfterStart;
        }
        if (!IsMatch()) continue;
        if (m_mode == Mode::Previous) {
            // Only the last one counts: where it is, not a copy of its path each time.
            m_matchOrdinal = m_ordinal;
            m_haveMatch = true;
            continue;
        }
        m_match = m_stop;
        m_haveMatch = true;
        // A search for all matches stays in its phase, so the next Run steps on from this match.
        if (m_mode == Mode::Next) m_phase = Phase::Finished;
        return FindStatus::Found;
    }
    return FindStatus::Running;
}
