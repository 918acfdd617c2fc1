// One reading of a document, in the form in which the DOM's reading and the reference reading
// are compared: whether the document was accepted and, if so, its content in document order as a
// flat list of items. An entity reference with content stands as that content; the text between
// two pieces of markup is one item. The DOM's text item keeps the texts of its text nodes apart,
// cut where an entity's content begins or ends, because the DOM drops white-space-only text
// nodes and so may leave out a piece that the reference keeps (fuzz/README.md: what differs by
// design).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class ReadingItemKind {
    StartElement,
    EndElement,
    Text,
    CdataSection,
    Comment,
    ProcessingInstruction,
    EmptyReference,  // an entity reference without content: external, or undeclared and allowed
};

struct ReadingItem {
    ReadingItemKind kind;
    std::string name;                                             // element, processing instruction target, entity
    std::string text;                                             // CDATA section, comment, processing instruction data
    std::vector<std::pair<std::string, std::string>> attributes;  // names as written, in order
    // Text: the texts cut at the starts and ends of entity content, "" where there is none. The
    // reference reading has exactly one.
    std::vector<std::string> pieces;
    bool preserve = false;       // Text from the reference: xml:space="preserve" is in force
    bool adjacentNodes = false;  // Text from the DOM: two text nodes stood side by side
};

enum class ReadingOutcome {
    Accepted,
    Refused,
    NotCompared,  // past a bound of the reading (size, amplification, memory)
};

struct DocumentReading {
    ReadingOutcome outcome = ReadingOutcome::NotCompared;
    std::string message;  // why it was refused or not compared
    std::vector<ReadingItem> items;
};

// Collects the items of one reading, joining text into runs, up to a bound on what it holds.
class CReadingBuilder {
public:
    // Reference readings drop a run of white space alone where xml:space="preserve" is not in
    // force, as the DOM drops such text nodes; the DOM's own runs are kept as they come.
    enum class WhiteSpaceRuns { Kept, DroppedUnlessPreserved };
    explicit CReadingBuilder(WhiteSpaceRuns rule) : m_rule(rule) {}

    // Each returns false once the reading holds more than the bound; it is then to be left.
    bool StartElement(std::string name, std::vector<std::pair<std::string, std::string>> attributes);
    bool EndElement();
    // Character data: a DOM text node, or the parser's text (which it may hand out in pieces).
    bool Text(std::string_view text, bool preserve);
    // An entity's content begins or ends here (the DOM's reading).
    bool EntityBoundary();
    bool CdataSection(std::string_view text);
    bool Comment(std::string_view text);
    bool ProcessingInstruction(std::string_view target, std::string_view data);
    bool EmptyReference(std::string_view name);

    bool Full() const { return m_full; }
    // The items, the last run closed.
    std::vector<ReadingItem> Finish();

private:
    void CloseRun();
    bool Push(ReadingItem item);
    bool Count(std::size_t bytes);

    WhiteSpaceRuns m_rule;
    std::vector<ReadingItem> m_items;
    bool m_runOpen = false;
    bool m_lastWasText = false;
    std::size_t m_size = 0;
    bool m_full = false;
};

// "" when the two readings agree (see fuzz/README.md), else a description of the first
// difference followed by both readings.
std::string FirstDifference(const DocumentReading& dom, const DocumentReading& reference);
// The reading as indented lines, for a person.
std::string DumpReading(const DocumentReading& reading);
