#include "platform/xmldom/EntityText.h"

#include <algorithm>

#include "platform/xmldom/XmlWhiteSpace.h"

namespace {

// Where a name ends: characters that no name holds and that end one in markup.
bool EndsName(char c)
{
    // Bytes from 0x80 up reach the default, so a UTF-8 name stays whole. So do ':' and '#': a name
    // keeps its prefix, and the "#13" of a character reference is read like a name.
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '<':
    case '>':
    case '/':
    case '=':
    case '&':
    case ';':
    case '"':
    case '\'':
    case '?': return true;
    default: return false;
    }
}

// Returns `at` itself when no name starts there, which is how callers recognise an empty name.
std::size_t NameEnd(std::string_view text, std::size_t at)
{
    while (at < text.size() && !EndsName(text[at])) ++at;
    return at;
}

std::size_t SkipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsXmlWhiteSpace(text[at])) ++at;
    return at;
}

// Past the first `terminator` at or after `at`, or the end of `text`.
std::size_t PastTerminator(std::string_view text, std::size_t at, std::string_view terminator)
{
    const std::size_t found = text.find(terminator, at);
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

enum class Region {
    CharacterData,  // outside markup
    Tag,            // start and end tags with their attribute values, a PI's target
    Sealed,         // what a CDATA section, comment or PI's data holds, kept as written
};

// Walks `text` as content and hands `visitor` its regions in order, covering all of it
// (Region(begin, end, kind)), the names of elements and attributes as met (Element(name),
// Attribute(name)), references to general entities (Reference(name, inAttribute)) and character
// references (CharacterReference()).
template <class Visitor>
void Walk(std::string_view text, Visitor& visitor)
{
    const std::size_t size = text.size();
    // Where the character data not yet reported as a region begins.
    std::size_t dataStart = 0;
    std::size_t at = 0;
    // A reference at `at` (an '&'): returns where reading goes on.
    const auto reference = [&](std::size_t at, bool inAttribute) {
        const std::size_t end = NameEnd(text, at + 1);
        // Without a name or a ';' this is no reference. Reading resumes at the character that
        // ended the name, at least one past the '&', so the walk still advances. In an attribute
        // value that character may be the closing quote, which must not be skipped.
        if (end >= size || text[end] != ';' || end == at + 1) return end;
        const std::string_view name = text.substr(at + 1, end - at - 1);
        // Predefined entities are passed over silently: for "&lt;" at 0, `end` is 3, the name is
        // "lt", no visitor is called and reading goes on at 4.
        if (name[0] == '#') visitor.CharacterReference(inAttribute);
        else if (!IsPredefinedEntity(name)) visitor.Reference(name, inAttribute);
        return end + 1;
    };
    while (at < size) {
        const char c = text[at];
        if (c == '&') {
            at = reference(at, false);
            continue;
        }
        if (c != '<') {
            visitor.Data(c);
            ++at;
            continue;
        }
        // Pending data goes out before the markup, which keeps the regions in order; the test
        // avoids an empty region between adjacent tags.
        if (at > dataStart) visitor.Region(dataStart, at, Region::CharacterData);
        const std::string_view rest = text.substr(at);
        std::size_t end = at;
        // Comments and CDATA sections must be tested before the plain "<!" below, which would end
        // them at their first '>'.
        if (rest.starts_with("<!--")) {
            // The search starts past the opening, so that the dashes of "<!-->" do not also serve
            // as the end.
            end = PastTerminator(text, at + 4, "-->");
            visitor.Region(at, end, Region::Sealed);
        } else if (rest.starts_with("<![CDATA[")) {
            end = PastTerminator(text, at + 9, "]]>");
            visitor.Region(at, end, Region::Sealed);
        } else if (rest.starts_with("<?")) {
            // The white space after the target separates; the data starts after it.
            const std::size_t data = SkipSpace(text, NameEnd(text, at + 2));
            // For "<?t  x?>", `data` is 5: [0, 5) is reported as Tag and [5, 8) as Sealed, closing
            // "?>" included.
            visitor.Region(at, data, Region::Tag);
            end = PastTerminator(text, data, "?>");
            visitor.Region(data, end, Region::Sealed);
        } else if (rest.starts_with("</") || rest.starts_with("<!")) {
            end = PastTerminator(text, at + 2, ">");
            visitor.Region(at, end, Region::Tag);
        } else {
            // What is left is a start tag. Each early `break` below ends it at the point reached,
            // and the rest is read as content; a lone '<' becomes a Tag region of one character.
            end = NameEnd(text, at + 1);
            if (end > at + 1) visitor.Element(text.substr(at + 1, end - at - 1));
            for (;;) {
                end = SkipSpace(text, end);
                if (end >= size) break;
                if (text[end] == '>') {
                    ++end;
                    break;
                }
                if (text[end] == '/') {
                    ++end;
                    if (end < size && text[end] == '>') ++end;
                    break;
                }
                const std::size_t nameEnd = NameEnd(text, end);
                if (nameEnd == end) break;
                visitor.Attribute(text.substr(end, nameEnd - end));
                end = SkipSpace(text, nameEnd);
                if (end >= size || text[end] != '=') break;
                end = SkipSpace(text, end + 1);
                if (end >= size || (text[end] != '"' && text[end] != '\'')) break;
                // Only the same quote ends the value, so a '>' or the other kind of quote inside
                // it does not end the tag.
                const char quote = text[end++];
                while (end < size && text[end] != quote) end = text[end] == '&' ? reference(end, true) : end + 1;
                if (end < size) ++end;
            }
            visitor.Region(at, end, Region::Tag);
        }
        // Each branch leaves `end` past `at`, even for broken markup, so the loop finishes.
        at = dataStart = end;
    }
    if (size > dataStart) visitor.Region(dataStart, size, Region::CharacterData);
}

// Without a colon, an element gives an empty view with a non-null pointer, since the default
// namespace applies to it, and an attribute gives a null view, since it does not. Callers tell the
// two apart with data(), not empty(). "a:b" gives "a" for both.
std::string_view PrefixOf(std::string_view name, bool isElement)
{
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return isElement ? std::string_view("") : std::string_view();
    return name.substr(0, colon);
}

class CFactsVisitor {
public:
    explicit CFactsVisitor(std::string_view text) : m_text(text) {}

    void Data(char c)
    {
        if (IsXmlWhiteSpace(c)) facts.spaceInCharacterData = true;
    }
    void CharacterReference(bool inAttribute)
    {
        // It may stand for white space.
        if (!inAttribute) facts.spaceInCharacterData = true;
    }
    void Reference(std::string_view name, bool inAttribute)
    {
        (inAttribute ? facts.attributeReferences : facts.contentReferences).push_back(name);
    }
    void Element(std::string_view name)
    {
        facts.elementTypes.push_back(name);
        AddPrefix(PrefixOf(name, true));
    }
    void Attribute(std::string_view name)
    {
        // A namespace declaration binds a prefix rather than using one, so it adds nothing to the
        // prefixes.
        if (name == "xmlns" || name.starts_with("xmlns:")) return;
        const std::string_view prefix = PrefixOf(name, false);
        if (prefix.data()) AddPrefix(prefix);
    }
    void Region(std::size_t begin, std::size_t end, ::Region kind)
    {
        if (kind == ::Region::Sealed && m_text.substr(begin, end - begin).find('\r') != std::string_view::npos)
            facts.returnInSealedText = true;
    }

    // Each name once.
    EntityTextFacts Take()
    {
        // Sorting brings equal names together, as std::unique drops only neighbours. Views are
        // reordered here, not the text they refer to.
        for (auto* names :
             {&facts.elementTypes, &facts.contentReferences, &facts.attributeReferences, &facts.prefixes}) {
            std::sort(names->begin(), names->end());
            names->erase(std::unique(names->begin(), names->end()), names->end());
        }
        // Moves the facts out, so this is for one call at the end of the walk.
        return std::move(facts);
    }

private:
    void AddPrefix(std::string_view prefix)
    {
        if (prefix != "xml" && prefix != "xmlns") facts.prefixes.push_back(prefix);
    }

    EntityTextFacts facts;
    std::string_view m_text;
};

class CPrefixVisitor {
public:
    explicit CPrefixVisitor(const std::function<void(std::string_view)>& found) : m_found(found) {}

    void Data(char) {}
    void CharacterReference(bool) {}
    void Reference(std::string_view, bool) {}
    void Element(std::string_view name) { Found(PrefixOf(name, true)); }
    void Attribute(std::string_view name)
    {
        if (name == "xmlns" || name.starts_with("xmlns:")) return;
        const std::string_view prefix = PrefixOf(name, false);
        if (prefix.data()) Found(prefix);
    }
    void Region(std::size_t, std::size_t, ::Region) {}

private:
    void Found(std::string_view prefix)
    {
        if (prefix != "xml" && prefix != "xmlns") m_found(prefix);
    }

    // Held by reference: the function must outlive the visitor, as it does within ForEachPrefix.
    const std::function<void(std::string_view)>& m_found;
};

class CBodyWriter {
public:
    CBodyWriter(std::string_view text, std::string_view standIn, std::string& out)
        : m_text(text), m_standIn(standIn), m_out(out)
    {
    }

    void Data(char) {}
    void CharacterReference(bool) {}
    void Reference(std::string_view, bool) {}
    void Element(std::string_view) {}
    void Attribute(std::string_view) {}
    // All output happens here. Regions arrive in order and cover the whole text, so appending each
    // one reproduces it apart from the replaced returns.
    void Region(std::size_t begin, std::size_t end, ::Region kind)
    {
        const std::string_view part = m_text.substr(begin, end - begin);
        const std::string_view forReturn = kind == ::Region::CharacterData                  ? std::string_view("&#13;")
                                           : kind == ::Region::Sealed && !m_standIn.empty() ? m_standIn
                                                                                            : std::string_view("\r");
        for (std::size_t from = 0;;) {
            const std::size_t found = part.find('\r', from);
            // When no return is left, the count is huge and substr clamps it to the rest of the
            // part. "a\rb" in character data becomes "a&#13;b".
            m_out.append(part.substr(from, found - from));
            if (found == std::string_view::npos) break;
            m_out.append(forReturn);
            from = found + 1;
        }
    }

private:
    std::string_view m_text;
    std::string_view m_standIn;
    std::string& m_out;
};

// Handles three and four byte forms only, so `c` must be at least 0x800. U+E000 becomes EE 80 80
// and U+F0000 becomes F3 B0 80 80.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    }
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

bool IsPredefinedEntity(std::string_view name)
{
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

EntityTextFacts ScanEntityText(std::string_view text)
{
    CFactsVisitor visitor(text);
    Walk(text, visitor);
    return visitor.Take();
}

void ForEachPrefix(std::string_view text, const std::function<void(std::string_view)>& found)
{
    // Without markup there are no names.
    if (text.find('<') == std::string_view::npos) return;
    CPrefixVisitor visitor(found);
    Walk(text, visitor);
}

void WriteEntityBody(std::string_view text, std::string_view standIn, std::string& out)
{
    // The common case is copied whole, with no walk.
    if (text.find('\r') == std::string_view::npos) {
        out.append(text);
        return;
    }
    CBodyWriter writer(text, standIn, out);
    Walk(text, writer);
}

std::string StandInForReturn(std::string_view text)
{
    // The private use areas: U+E000 to U+F8FF, then planes 15 and 16.
    constexpr char32_t kRanges[][2] = {{0xE000, 0xF8FF}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}};
    // One flag for each candidate: 6,400 in the first range and 65,534 in each of the other two,
    // 137,468 in all.
    std::vector<bool> taken(0xF8FF - 0xE000 + 1 + 2 * 0xFFFE, false);
    // Maps the three ranges onto consecutive indexes: U+E000 is 0, U+F0000 is 0x1900. Other
    // characters give taken.size(), which means no slot.
    const auto slot = [&](char32_t c) -> std::size_t {
        if (c >= 0xE000 && c <= 0xF8FF) return c - 0xE000;
        if (c >= 0xF0000 && c <= 0xFFFFD) return 0x1900 + (c - 0xF0000);
        if (c >= 0x100000 && c <= 0x10FFFD) return 0x1900 + 0xFFFE + (c - 0x100000);
        return taken.size();
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Advancing by single bytes is enough: continuation bytes match neither lead pattern, so `c`
    // stays 0 and marks nothing.
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t c = 0;
        if ((bytes[at] & 0xF0) == 0xE0 && at + 2 < text.size()) {
            c = (char32_t{bytes[at]} & 0x0F) << 12 | (char32_t{bytes[at + 1]} & 0x3F) << 6 | (bytes[at + 2] & 0x3F);
        } else if ((bytes[at] & 0xF8) == 0xF0 && at + 3 < text.size()) {
            c = (char32_t{bytes[at]} & 0x07) << 18 | (char32_t{bytes[at + 1]} & 0x3F) << 12 |
                (char32_t{bytes[at + 2]} & 0x3F) << 6 | (bytes[at + 3] & 0x3F);
        }
        if (const std::size_t index = slot(c); index < taken.size()) taken[index] = true;
    }
    // The lowest free character wins, so three-byte ones are used up before four-byte ones.
    for (const auto& range : kRanges) {
        for (char32_t c = range[0]; c <= range[1]; ++c) {
            if (taken[slot(c)]) continue;
            std::string standIn;
            AppendUtf8(standIn, c);
            return standIn;
        }
    }
    // Reached only when the text holds every candidate.
    return {};
}

namespace {

// Calls `found` with each general entity that `text` refers to; stops when it returns false.
template <class Found>
void ForEachReference(std::string_view text, Found found)
{
    // Looks at each '&' wherever it stands, so unlike Walk it also counts "&a;" inside a comment
    // or CDATA section.
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at)) {
        const std::size_t end = NameEnd(text, at + 1);
        if (end < text.size() && text[end] == ';' && end > at + 1 && text[at + 1] != '#') {
            const std::string_view name = text.substr(at + 1, end - at - 1);
            if (!IsPredefinedEntity(name) && !found(name)) return;
        }
        // Resumes at the character that ended the name, which may itself be an '&': "&a&b;" yields
        // just "b".
        at = end;
    }
}

}  // namespace

bool RefersToEntities(std::string_view text)
{
    bool refers = false;
    // The assignment yields true and its negation false, so the scan stops at the first reference.
    ForEachReference(text, [&](std::string_view) { return !(refers = true); });
    return refers;
}

void CollectEntityReferences(std::string_view text, std::vector<std::string_view>& names)
{
    ForEachReference(text, [&](std::string_view name) {
        names.emplace_back(name);
        return true;
    });
}
