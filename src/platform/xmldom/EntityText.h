// An internal entity's replacement text read as what it is where it is referenced in content:
// XML's [43] content, markup and character data. ScanEntityText tells what the text needs from
// where it is read (names, references, white space), WriteEntityBody writes it out for a parser
// that reads it on its own. Both read well-formed content exactly and anything else without
// harm, in time linear in its length: what is not well-formed is the parser's to report.
// Internal to the component.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What ScanEntityText finds; the names are views of the text it read.
struct EntityTextFacts {
    // Each once, in no set order. Element types and names as written (with their prefix).
    std::vector<std::string_view> elementTypes;
    // General entities named by references in character data, and in attribute values (which
    // the parser expands itself); never the five predefined ones nor character references.
    std::vector<std::string_view> contentReferences;
    std::vector<std::string_view> attributeReferences;
    // The prefixes of element and attribute names, the empty one for an element without one;
    // never xml or xmlns, which no declaration binds.
    std::vector<std::string_view> prefixes;
    // White space in character data: whether it stays depends on the xml:space in force.
    bool spaceInCharacterData = false;
    // A carriage return (which only a character reference in the entity's value gives) in a
    // CDATA section, comment or processing instruction's data: it needs a stand-in there.
    bool returnInSealedText = false;
};

EntityTextFacts ScanEntityText(std::string_view text);
// The prefixes alone (as in the facts, but repeats too), for many texts at little cost.
void ForEachPrefix(std::string_view text, const std::function<void(std::string_view)>& found);

// Appends `text` to `out` so that a parser reading it as a document's content sees the same
// characters: a carriage return in character data becomes "&#13;" (a bare one would be read as
// a line end), one in a CDATA section, comment or processing instruction's data `standIn`, and
// one in a tag stays, where it reads as a space as it should. `standIn` may be empty when the
// facts say no such return is there.
void WriteEntityBody(std::string_view text, std::string_view standIn, std::string& out);

// A character, as UTF-8, that `text` does not contain and that may stand where a carriage return
// stood in a CDATA section, comment or processing instruction: one of the private use area.
std::string StandInForReturn(std::string_view text);

// True for amp, lt, gt, quot and apos.
bool IsPredefinedEntity(std::string_view name);

// True when `text` refers to a general entity anywhere (not a predefined one).
bool RefersToEntities(std::string_view text);

// The general entities that `text` refers to anywhere, as an attribute value reads it (in order,
// repeats too; neither predefined entities nor character references), appended to `names` as
// views of `text`.
void CollectEntityReferences(std::string_view text, std::vector<std::string_view>& names);
