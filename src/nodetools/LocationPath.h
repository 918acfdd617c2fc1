// CLocationPath: the location path of a node, as Copy Path, the details and `--find` give it:
// "/library/book[2]/@lang". Each step is an element's qualified name as written, text(),
// comment() or processing-instruction('target'), with a position among the siblings of the same
// step ([2]) only when there is more than one of them; CDATA sections count as text(). Entity
// references are no steps: the nodes of their content are counted among the children of the
// element that the reference stands in. An attribute (its name or its value) ends in "/@name".
// An entity reference itself has the path of the node it stands in.
//
// It keeps what it learnt of each level of the last path it gave, so that the paths of many
// nodes asked for in document order (every match of `--find`) cost time linear in the
// document's levels that they pass through, not in the siblings before them each time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nodetools/NodeStop.h"

class CLocationPath {
public:
    explicit CLocationPath(const CDomStore& store) : m_store(store) {}

    // The path in UTF-8; "/" for an empty stop. May throw std::bad_alloc.
    std::string PathOf(const NodeStop& stop);

private:
    // The children of one parent, with entity references' content put in their place.
    struct Entry {
        std::uint32_t record;
        std::uint32_t via;      // the entry of the entity reference it was reached through, or kNoIndex
        std::uint32_t ordinal;  // its position among the entries of its step, from 1; 0 for a reference
        std::uint32_t total;    // how many entries its step has
    };
    // A level holds its entries alone, so that the levels of a deep document stay small.
    struct Level {
        std::uint32_t parent = kNoIndex;       // the parent record (0 for the document node)
        std::uint32_t parentEntry = kNoIndex;  // the entry the parent is in the level above
        std::vector<Entry> entries;
        std::size_t cursor = 0;  // where the last entry was found
    };

    void Fill(Level& level, std::uint32_t parent, std::uint32_t parentEntry);
    std::uint32_t FindEntry(Level& level, const NodeStop& stop, std::size_t first, std::size_t last);
    std::uint64_t StepKey(std::uint32_t record) const;
    void AppendStep(std::string& out, std::uint32_t record, const Entry& entry) const;

    const CDomStore& m_store;
    std::vector<Level> m_levels;
};
