/*
 * Gathers a document's content into a size-bounded flat list of items and decides whether two such
 * lists agree. CReadingBuilder's methods append to one list: text joins the open run at its end,
 * and an item of another kind closes that run through Push. Finish comes last, since it closes the
 * final run before handing the list over. FirstDifference checks the outcomes, then the items pair
 * by pair, then the item counts, and builds its report from the same lines that DumpReading
 * prints.
 */
#include "DocumentReading.h"

#include <algorithm>

#include "platform/win/EscapedText.h"

namespace {

// What one reading may hold: far more than a 16 KiB input gives without entities, and a bound on
// the time and memory that shared entity content, repeated by the reading, may take.
constexpr std::size_t kLargestReading = std::size_t{4} << 20;
// Per item, over its texts: enough that a long list of empty items also meets the bound.
constexpr std::size_t kItemCost = 32;
// The lines of each reading shown with a difference.
constexpr std::size_t kLinesShown = 400;

// [3] S
bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True for an empty text as well, so CloseRun also drops a reference run that holds nothing.
bool IsAllWhiteSpace(std::string_view text) { return std::all_of(text.begin(), text.end(), IsWhiteSpace); }

// The text in quotes, escaped as the print mode escapes a label, and the quote too.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    // Each pass escapes the stretch before the next quote, then writes the quote with a backslash:
    // a"b becomes "a\"b". When the text ends in a quote, start equals its size, which find and
    // substr both accept, and the last stretch is empty.
    for (std::size_t start = 0;;) {
        const std::size_t quote = text.find('"', start);
        AppendEscapedText(text.substr(start, quote == std::string_view::npos ? quote : quote - start), out);
        if (quote == std::string_view::npos) break;
        out += "\\\"";
        start = quote + 1;
    }
    out += '"';
}

// An end item stores no name, so the caller passes the closed element's name in element; other
// kinds ignore it. The kinds that break out of the switch share the quoted text at the end.
std::string ItemLine(const ReadingItem& item, const std::string& element)
{
    std::string line;
    switch (item.kind) {
    case ReadingItemKind::StartElement:
        line = "<" + item.name;
        for (const auto& [name, value] : item.attributes) {
            line += " " + name + "=";
            AppendQuoted(line, value);
        }
        return line + ">";
    case ReadingItemKind::EndElement: return "</" + element + ">";
    case ReadingItemKind::Text:
        line = "text ";
        for (std::size_t i = 0; i < item.pieces.size(); ++i) {
            if (i > 0) line += " | ";
            AppendQuoted(line, item.pieces[i]);
        }
        if (item.preserve) line += " (preserve)";
        if (item.adjacentNodes) line += " (adjacent text nodes)";
        return line;
    case ReadingItemKind::CdataSection: line = "cdata "; break;
    case ReadingItemKind::Comment: line = "comment "; break;
    case ReadingItemKind::ProcessingInstruction: line = "pi " + item.name + " "; break;
    case ReadingItemKind::EmptyReference: return "&" + item.name + "; (no content)";
    }
    AppendQuoted(line, item.text);
    return line;
}

// The lines of a reading: one per item, indented two spaces per open element.
std::vector<std::string> ReadingLines(const DocumentReading& reading)
{
    // Exactly one line is pushed per item, so line i describes item i; FirstDifference indexes the
    // lines that way.
    std::vector<std::string> lines;
    std::vector<const std::string*> open;
    for (const ReadingItem& item : reading.items) {
        // The name is popped before the indent is computed, which puts an end line in the same
        // column as its start line. With no element open, the end item takes the path below and
        // shows an empty name.
        if (item.kind == ReadingItemKind::EndElement && !open.empty()) {
            const std::string& element = *open.back();
            open.pop_back();
            lines.push_back(std::string(open.size() * 2, ' ') + ItemLine(item, element));
            continue;
        }
        lines.push_back(std::string(open.size() * 2, ' ') + ItemLine(item, {}));
        if (item.kind == ReadingItemKind::StartElement) open.push_back(&item.name);
    }
    return lines;
}

const char* OutcomeName(ReadingOutcome outcome)
{
    switch (outcome) {
    case ReadingOutcome::Accepted: return "accepted";
    case ReadingOutcome::Refused: return "refused";
    case ReadingOutcome::NotCompared: return "not compared";
    }
    return "?";
}

// Whether the DOM's text pieces are what the DOM makes of the reference's text: the same text
// where there is a piece; where a piece is empty, white space alone, as long as xml:space does not
// ask to keep it. "" when they are, else why not.
std::string CompareText(const ReadingItem& dom, const ReadingItem& reference)
{
    if (dom.adjacentNodes) return "two text nodes stand side by side";
    const std::string& text = reference.pieces.front();
    // Nothing may be left out under preserve, so the cuts between pieces do not matter and the
    // joined pieces must equal the text exactly.
    if (reference.preserve) {
        std::string joined;
        for (const std::string& piece : dom.pieces) joined += piece;
        return joined == text ? std::string() : "the text differs (xml:space=\"preserve\" is in force)";
    }
    // at is how much of the reference text has been matched. With the pieces "a", "", " b" and a
    // text of a, three spaces, b: "a" moves at to 1, the empty piece sets dropped, three white
    // characters against one leading one move at to 3, and " b" then matches up to 5.
    std::size_t at = 0;
    bool dropped = false;
    for (const std::string& piece : dom.pieces) {
        if (piece.empty()) {
            dropped = true;
            continue;
        }
        // This test must come before the count of leading white space below, which stops only
        // because the piece holds some other character.
        if (IsAllWhiteSpace(piece)) return "a text node of white space alone is kept without xml:space=\"preserve\"";
        if (dropped) {
            // The dropped piece and this one's leading white space make up the white space here.
            std::size_t white = 0;
            while (at + white < text.size() && IsWhiteSpace(text[at + white])) ++white;
            std::size_t leading = 0;
            while (IsWhiteSpace(piece[leading])) ++leading;
            // Without this check the unsigned subtraction below would wrap around.
            if (white < leading) return "the text differs";
            at += white - leading;
            dropped = false;
        }
        if (text.compare(at, piece.size(), piece) != 0) return "the text differs";
        at += piece.size();
    }
    // An empty last piece may stand for white space at the end of the text; anything else left
    // over is a difference.
    if (dropped)
        while (at < text.size() && IsWhiteSpace(text[at])) ++at;
    return at == text.size() ? std::string() : "the text differs";
}

// Returns "" for items that agree. The kinds are compared first because CompareText reads the
// reference's first piece, which only text items have.
std::string CompareItems(const ReadingItem& dom, const ReadingItem& reference)
{
    if (dom.kind != reference.kind) return "the items differ";
    if (dom.name != reference.name) return "the names differ";
    switch (dom.kind) {
    case ReadingItemKind::StartElement:
        // Order counts here: the same attributes in another order are a difference.
        return dom.attributes == reference.attributes ? std::string() : "the attributes differ";
    case ReadingItemKind::Text: return CompareText(dom, reference);
    case ReadingItemKind::CdataSection:
    case ReadingItemKind::Comment:
    case ReadingItemKind::ProcessingInstruction: return dom.text == reference.text ? std::string() : "the texts differ";
    case ReadingItemKind::EndElement:
    case ReadingItemKind::EmptyReference: break;
    }
    return {};
}

ReadingItem NewItem(ReadingItemKind kind)
{
    ReadingItem item;
    item.kind = kind;
    return item;
}

}  // namespace

// m_full stays set once the bound is passed. The size is not reduced when CloseRun drops a run, so
// discarded text counts too. At 32 bytes each, 131072 end items reach the bound exactly and the
// next one exceeds it.
bool CReadingBuilder::Count(std::size_t bytes)
{
    m_size += bytes;
    if (m_size > kLargestReading) m_full = true;
    return !m_full;
}

// The open run is closed first, because CloseRun and Text expect it to be the last item. When the
// bound is passed, the new item is left out.
bool CReadingBuilder::Push(ReadingItem item)
{
    CloseRun();
    if (!Count(kItemCost + item.name.size() + item.text.size())) return false;
    for (const auto& [name, value] : item.attributes)
        if (!Count(kItemCost + name.size() + value.size())) return false;
    m_items.push_back(std::move(item));
    return true;
}

void CReadingBuilder::CloseRun()
{
    if (!m_runOpen) return;
    m_runOpen = false;
    const ReadingItem& run = m_items.back();
    bool empty = true;
    for (const std::string& piece : run.pieces) empty = empty && piece.empty();
    // A reference run has a single piece, so the first decides. Under Kept only a run without any
    // text goes, such as the three empty pieces left by an entity that begins and ends with
    // nothing in it.
    const bool dropped =
        m_rule == WhiteSpaceRuns::DroppedUnlessPreserved ? !run.preserve && IsAllWhiteSpace(run.pieces.front()) : empty;
    if (dropped) m_items.pop_back();
}

bool CReadingBuilder::StartElement(std::string name, std::vector<std::pair<std::string, std::string>> attributes)
{
    ReadingItem item = NewItem(ReadingItemKind::StartElement);
    item.name = std::move(name);
    item.attributes = std::move(attributes);
    return Push(std::move(item));
}

bool CReadingBuilder::EndElement() { return Push(NewItem(ReadingItemKind::EndElement)); }

bool CReadingBuilder::Text(std::string_view text, bool preserve)
{
    if (!Count(text.size())) return false;
    if (!m_runOpen) {
        if (!Count(kItemCost)) return false;
        ReadingItem run = NewItem(ReadingItemKind::Text);
        run.pieces.emplace_back();
        run.preserve = preserve;
        m_items.push_back(std::move(run));
        m_runOpen = true;
        // Clears what an earlier run left behind, so texts on either side of a tag do not count as
        // adjacent.
        m_lastWasText = false;
    }
    ReadingItem& run = m_items.back();
    // Only under Kept does a second call in a row mean a second text node; a parser may split one
    // text over several calls.
    if (m_rule == WhiteSpaceRuns::Kept && m_lastWasText) run.adjacentNodes = true;
    m_lastWasText = true;
    run.pieces.back() += text;
    return true;
}

// Cuts the run by starting a new piece: "a", a boundary, "b" and another boundary give "a", "b",
// "". A boundary right after markup opens a run whose first piece is empty.
bool CReadingBuilder::EntityBoundary()
{
    if (!Count(kItemCost)) return false;
    if (!m_runOpen) {
        ReadingItem run = NewItem(ReadingItemKind::Text);
        run.pieces.emplace_back();
        m_items.push_back(std::move(run));
        m_runOpen = true;
    }
    m_items.back().pieces.emplace_back();
    // Texts on the two sides of a boundary are not adjacent nodes.
    m_lastWasText = false;
    return true;
}

bool CReadingBuilder::CdataSection(std::string_view text)
{
    ReadingItem item = NewItem(ReadingItemKind::CdataSection);
    item.text = text;
    return Push(std::move(item));
}

bool CReadingBuilder::Comment(std::string_view text)
{
    ReadingItem item = NewItem(ReadingItemKind::Comment);
    item.text = text;
    return Push(std::move(item));
}

// The target goes into name and the data into text, so CompareItems reports a difference in either
// separately.
bool CReadingBuilder::ProcessingInstruction(std::string_view target, std::string_view data)
{
    ReadingItem item = NewItem(ReadingItemKind::ProcessingInstruction);
    item.name = target;
    item.text = data;
    return Push(std::move(item));
}

bool CReadingBuilder::EmptyReference(std::string_view name)
{
    ReadingItem item = NewItem(ReadingItemKind::EmptyReference);
    item.name = name;
    return Push(std::move(item));
}

std::vector<ReadingItem> CReadingBuilder::Finish()
{
    CloseRun();
    return std::move(m_items);
}

// A reading of 450 lines shows 400 and then a note of 50 more; one of exactly 400 gets no note.
std::string DumpReading(const DocumentReading& reading)
{
    std::string out = OutcomeName(reading.outcome);
    if (!reading.message.empty()) out += ": " + reading.message;
    out += '\n';
    const std::vector<std::string> lines = ReadingLines(reading);
    for (std::size_t i = 0; i < lines.size() && i < kLinesShown; ++i) out += lines[i] + '\n';
    if (lines.size() > kLinesShown) out += "... (" + std::to_string(lines.size() - kLinesShown) + " more lines)\n";
    return out;
}

std::string FirstDifference(const DocumentReading& dom, const DocumentReading& reference)
{
    // A reading that met a bound says nothing about agreement, so the pair counts as having no
    // difference.
    if (dom.outcome == ReadingOutcome::NotCompared || reference.outcome == ReadingOutcome::NotCompared) return {};
    const std::string both = "--- the DOM's reading\n" + DumpReading(dom) + "--- the reference reading\n" +
                             DumpReading(reference);
    if (dom.outcome != reference.outcome)
        return std::string("The DOM ") + (dom.outcome == ReadingOutcome::Accepted ? "accepts" : "refuses") +
               " the document, the reference " +
               (reference.outcome == ReadingOutcome::Accepted ? "accepts" : "refuses") + " it.\n" + both;
    // Two refusals agree even if their messages differ.
    if (dom.outcome == ReadingOutcome::Refused) return {};
    const std::vector<std::string> domLines = ReadingLines(dom);
    const std::vector<std::string> referenceLines = ReadingLines(reference);
    const std::size_t common = std::min(dom.items.size(), reference.items.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::string why = CompareItems(dom.items[i], reference.items[i]);
        if (!why.empty())
            return "Item " + std::to_string(i + 1) + ": " + why + ".\n  DOM:       " + domLines[i] +
                   "\n  reference: " + referenceLines[i] + "\n" + both;
    }
    // Reached only when all items up to the shorter length agree, so one reading is the beginning
    // of the other.
    if (dom.items.size() != reference.items.size())
        return "The DOM's reading has " + std::to_string(dom.items.size()) + " items, the reference's " +
               std::to_string(reference.items.size()) + ".\n" + both;
    return {};
}
