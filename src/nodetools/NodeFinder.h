// CNodeFinder: the search of a document for the find bar and `--find`, over the DOM's store
// itself, in slices. It searches element and attribute names as written (qualified), attribute
// values, the content of text, CDATA sections and comments, processing instructions' targets and
// data, everywhere in the walk of NodeStop.h: the document element's attributes, the nodes
// outside the document element and entity references' content included.
//
// Before walking, it scans the store's text arena once for the text (and each interned name):
// when neither holds it, the search is over without a walk, as fast as the scan. When the arena
// holds a few matches, the walk tests each text against their places; when it holds many, the
// walk searches each text itself. Either way the work is linear in the document.
//
// The store must outlive the finder, and the store must not change meanwhile
// (a loaded store never does).
#pragma once

#include <cstdint>
#include <vector>

#include "nodetools/NodeStop.h"
#include "nodetools/TextMatcher.h"

enum class FindStatus { Running, Found, NotFound };

class CNodeFinder {
public:
    CNodeFinder(const CDomStore& store, CTextMatcher matcher);

    // The first match after `after` in document order; from the end it goes on at the top (the
    // match may then be `after` itself, when nothing else matches). An empty `after` searches
    // from the top, without wrapping.
    void StartNext(const NodeStop& after);
    // The last match before `before`; from the top it goes on at the end (the match may then be
    // `before` itself). An empty `before` searches for the last match of all.
    void StartPrevious(const NodeStop& before);
    // Every match in document order: each Run that answers Found has the next one, until NotFound.
    void StartAll();

    // Works through about `budget` stops (or a slice of the arena's scan): Running while not done.
    // After Found, Match() is the match and Wrapped() says whether the search went past the end
    // (the top, searching backwards) to reach it.
    FindStatus Run(std::size_t budget);
    const NodeStop& Match() const { return m_match; }
    bool Wrapped() const { return m_wrapped; }

    // How far the search is, in units of work: done of total (done may stop short of total, and
    // stays at it where entity content visited below many references makes more work).
    std::uint64_t Done() const { return m_done < m_total ? m_done : m_total; }
    std::uint64_t Total() const { return m_total; }

private:
    enum class Mode { Next, Previous, All };
    enum class Phase { Scan, ToStart, AfterStart, Finished };

    void Start(Mode mode, const NodeStop& start);
    bool ScanSlice();
    bool Begin();
    bool Step();
    bool AtStart() const;
    bool IsMatch();
    // A backward search's match: the walk again from the top to the last match's stop.
    void TakeMatch();
    bool SpanMatches(std::uint32_t offset, std::uint32_t length);
    FindStatus Walk(std::size_t budget);

    struct ArenaMatch {
        std::uint32_t begin;
        std::uint32_t end;
    };

    const CDomStore& m_store;
    CTextMatcher m_matcher;
    Mode m_mode = Mode::All;
    Phase m_phase = Phase::Finished;
    NodeStop m_start;
    NodeStop m_stop;  // where the walk is
    NodeStop m_match;
    bool m_haveMatch = false;
    bool m_wrapped = false;
    bool m_walking = false;            // m_stop is a place of the walk (not yet begun otherwise)
    std::uint64_t m_ordinal = 0;       // how many stops the walk is past the first
    std::uint64_t m_matchOrdinal = 0;  // where a backward search's last match was

    // The arena's scan: every name that matches, the matches in the arena while they are few.
    std::vector<std::uint8_t> m_nameMatches;
    bool m_anyNameMatches = false;
    std::vector<ArenaMatch> m_arenaMatches;
    bool m_arenaMatchesComplete = true;
    std::size_t m_scanAt = 0;
    bool m_prepared = false;  // the anchor chosen and the names searched
    bool m_scanned = false;
    std::size_t m_cursor = 0;

    std::uint64_t m_done = 0;
    std::uint64_t m_total = 0;
};
