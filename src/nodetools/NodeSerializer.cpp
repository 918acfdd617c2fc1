/*
 * Turns one place in the store into XML text. Write resets the progress count and picks the form:
 * an attribute as name="value", an element through WriteElement, other nodes through WriteLeaf.
 * WriteElement builds the start tag, lets NeededDeclarations add the namespace bindings that the
 * copy would lose, and lets WriteContent write the children. WriteContent also gathers the entity
 * references it passes, and WriteElement turns that list into a DOCTYPE put in front. The progress
 * function and count are members shared by these steps, so one serializer can do one Write at a
 * time.
 */
#include "nodetools/NodeSerializer.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "nodetools/NodeDetails.h"

namespace {

// Nodes between two calls of the progress function. A stop takes effect only at such a call, and a
// copy with fewer nodes below its element makes none.
constexpr std::uint64_t kNodesPerReport = 4096;

// The colon is part of the test: an attribute named xmlnsfoo is an ordinary one.
bool DeclaresNamespace(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// The prefix a name uses: "" for an unprefixed element name (the default namespace); nothing
// (false) for an unprefixed attribute, a declaration, or the always-bound prefix xml.
bool UsedPrefix(std::string_view name, bool isAttribute, std::string& prefix)
{
    if (isAttribute && DeclaresNamespace(name)) return false;
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        // The default namespace does not apply to attributes, so an unprefixed one needs no
        // binding.
        if (isAttribute) return false;
        prefix.clear();
        return true;
    }
    // `prefix` is overwritten here even when the answer is false for xml, so callers must test the
    // result before they use it.
    prefix = name.substr(0, colon);
    return prefix != "xml";
}

// The prefix that a declaration binds ("" for xmlns).
std::string DeclaredPrefix(std::string_view name)
{
    // The name must have passed DeclaresNamespace: 6 is the length of "xmlns:", so xmlns:svg gives
    // svg.
    return name == "xmlns" ? std::string() : std::string(name.substr(6));
}

void AppendCdata(std::string_view text, std::string& out)
{
    out += "<![CDATA[";
    // The cut falls between "]]" and ">", so neither section holds the full end mark. "a]]>b"
    // becomes <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as two sections with the same text
    // in all.
    for (std::size_t at; (at = text.find("]]>")) != std::string_view::npos;) {
        out.append(text.substr(0, at + 2));
        out += "]]><![CDATA[";
        text.remove_prefix(at + 2);
    }
    out.append(text);
    out += "]]>";
}

}  // namespace

// Escaping every > keeps "]]>" out of character data, where XML forbids it. A bare carriage return
// would be read back as a line feed. UTF-8 bytes beyond ASCII match no case and pass through
// unchanged.
void AppendEscapedCharacterData(std::string_view text, std::string& out)
{
    for (const char character : text) {
        switch (character) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += character; break;
        }
    }
}

// Attribute value normalization would turn a literal tab or line feed into a space, so both go out
// as character references. The apostrophe can stay because the callers put the value in double
// quotation marks.
void AppendEscapedAttributeValue(std::string_view text, std::string& out)
{
    for (const char character : text) {
        switch (character) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += character; break;
        }
    }
}

// Counts the nodes that WriteContent visits, entity content included, and passes on the answer of
// the progress function. Without one, the work always goes on.
bool CNodeSerializer::Tick()
{
    ++m_done;
    if (!m_progress || m_done % kNodesPerReport != 0) return true;
    return m_progress(m_done, m_store.NodeCount());
}

bool CNodeSerializer::Write(const NodeStop& stop, std::string& out, const Progress& progress)
{
    m_progress = progress;
    m_done = 0;
    out.clear();
    // This test must come before Record(), which takes the last entry of the path.
    if (stop.IsEmpty()) return true;
    if (stop.IsAttribute()) {
        const AttributeRecord& attribute = m_store.Attribute(stop.attribute);
        out += m_store.Name(attribute.name);
        out += "=\"";
        AppendEscapedAttributeValue(m_store.Text(attribute), out);
        out += '"';
        return true;
    }
    if (m_store.Node(stop.Record()).Kind() == NodeKind::Element) return WriteElement(stop, out);
    WriteLeaf(m_store.Node(stop.Record()), out);
    return true;
}

// Appends `first`, its following siblings and all their descendants to `out`. A kNoIndex means
// that a list of siblings has ended: the innermost open element is closed and the walk goes on
// after it, or ends when none is open. On false, `out` holds a partial text.
bool CNodeSerializer::WriteContent(std::uint32_t first, std::string& out, std::vector<std::uint32_t>& entities)
{
    // The elements open, innermost last; the walk never recurses.
    std::vector<std::uint32_t> open;
    std::uint32_t current = first;
    for (;;) {
        if (current == kNoIndex) {
            if (open.empty()) return true;
            out += "</";
            out += m_store.Name(m_store.Node(open.back()).first);
            out += '>';
            // The sibling is read before the pop, while the closed element is still at the back of
            // the stack.
            current = m_store.Node(open.back()).NextSibling();
            open.pop_back();
            continue;
        }
        if (!Tick()) return false;
        const NodeRecord& record = m_store.Node(current);
        switch (record.Kind()) {
        case NodeKind::Element: {
            out += '<';
            out += m_store.Name(record.first);
            const AttributeRange attributes = AttributesOf(m_store, current);
            for (std::uint32_t attribute = attributes.first; attribute < attributes.end; ++attribute) {
                const AttributeRecord& attributeRecord = m_store.Attribute(attribute);
                out += ' ';
                out += m_store.Name(attributeRecord.name);
                out += "=\"";
                AppendEscapedAttributeValue(m_store.Text(attributeRecord), out);
                out += '"';
            }
            if (m_store.FirstChild(current) == kNoIndex) {
                out += "/>";
                break;
            }
            out += '>';
            open.push_back(current);
            current = m_store.FirstChild(current);
            continue;
        }
        case NodeKind::EntityReference:
            WriteLeaf(record, out);
            // The walk does not enter the reference, so the copy keeps &name; and its content goes
            // into the DOCTYPE. The same entity may be listed many times; WriteElement drops the
            // repeats.
            entities.push_back(current);
            break;
        default: WriteLeaf(record, out); break;
        }
        current = record.NextSibling();
    }
}

// Walks the subtree while keeping count of the prefixes declared by the elements now open, and
// notes each prefix used while its count is zero. What it appends belongs inside a start tag that
// is still open.
void CNodeSerializer::NeededDeclarations(const NodeStop& stop, std::string& out)
{
    // The prefixes that the subtree uses where none of its own elements declares them.
    std::unordered_map<std::string, int> declared;
    std::unordered_set<std::string> needed;
    struct Open {
        std::uint32_t record;
        std::size_t declarations;  // how many prefixes it declared, kept in `scope`
    };
    std::vector<Open> open;
    std::vector<std::string> scope;
    std::string prefix;
    std::uint32_t current = stop.Record();
    const std::uint32_t top = current;
    for (;;) {
        if (current == kNoIndex) {
            if (open.empty()) break;
            // Closing an element takes back just its own declarations. Counts are needed because
            // nested elements may declare the same prefix: when the inner one closes, 2 becomes 1
            // and the outer binding still holds.
            for (std::size_t i = 0; i < open.back().declarations; ++i) {
                --declared[scope.back()];
                scope.pop_back();
            }
            // The siblings of the top element are outside the copy, so the walk ends there instead
            // of following them.
            current = open.back().record == top ? kNoIndex : m_store.Node(open.back().record).NextSibling();
            const bool atTop = open.back().record == top;
            open.pop_back();
            if (atTop) break;
            continue;
        }
        const NodeRecord& record = m_store.Node(current);
        if (record.Kind() != NodeKind::Element) {
            current = record.NextSibling();
            continue;
        }
        const AttributeRange attributes = AttributesOf(m_store, current);
        std::size_t declarations = 0;
        // All declarations of the element are counted before any name is tested, since they also
        // hold for its own name and for attributes written before them, as in <p:a xmlns:p="u">.
        for (std::uint32_t attribute = attributes.first; attribute < attributes.end; ++attribute) {
            const std::string& name = m_store.Name(m_store.Attribute(attribute).name);
            if (!DeclaresNamespace(name)) continue;
            scope.push_back(DeclaredPrefix(name));
            ++declared[scope.back()];
            ++declarations;
        }
        if (UsedPrefix(m_store.Name(record.first), false, prefix) && declared[prefix] == 0) needed.insert(prefix);
        for (std::uint32_t attribute = attributes.first; attribute < attributes.end; ++attribute)
            if (UsedPrefix(m_store.Name(m_store.Attribute(attribute).name), true, prefix) && declared[prefix] == 0)
                needed.insert(prefix);
        open.push_back({current, declarations});
        current = m_store.FirstChild(current);
    }
    // Bound where the element stands: by its ancestors, outside the copy.
    std::vector<std::string> prefixes(needed.begin(), needed.end());
    // The set has no fixed order; sorting gives the same text for the same element each time.
    std::sort(prefixes.begin(), prefixes.end());
    for (const std::string& name : prefixes) {
        // A path of one entry has no ancestor that could bind a prefix.
        if (stop.path.size() < 2) break;
        // The index is that of the entry just above the element: 1 in a path of three.
        const std::string uri = ResolveNamespacePrefix(m_store, stop.path, stop.path.size() - 2, name);
        // Nothing needs to be written for an empty URI: a document starts without a default
        // namespace, and Namespaces in XML 1.0 does not allow xmlns:p="".
        if (uri.empty()) continue;
        out += name.empty() ? " xmlns=\"" : " xmlns:" + name + "=\"";
        AppendEscapedAttributeValue(uri, out);
        out += '"';
    }
}

bool CNodeSerializer::WriteElement(const NodeStop& stop, std::string& out)
{
    const std::uint32_t element = stop.Record();
    const NodeRecord& record = m_store.Node(element);
    // Built apart from `out`, because whether a DOCTYPE must come first is known only after the
    // content is written.
    std::string body = "<";
    body += m_store.Name(record.first);
    const AttributeRange attributes = AttributesOf(m_store, element);
    for (std::uint32_t attribute = attributes.first; attribute < attributes.end; ++attribute) {
        const AttributeRecord& attributeRecord = m_store.Attribute(attribute);
        body += ' ';
        body += m_store.Name(attributeRecord.name);
        body += "=\"";
        AppendEscapedAttributeValue(m_store.Text(attributeRecord), body);
        body += '"';
    }
    // Must run before the start tag is closed below.
    NeededDeclarations(stop, body);
    std::vector<std::uint32_t> references;
    if (m_store.FirstChild(element) == kNoIndex) {
        body += "/>";
    } else {
        body += '>';
        if (!WriteContent(m_store.FirstChild(element), body, references)) return false;
        body += "</";
        body += m_store.Name(record.first);
        body += '>';
    }
    if (references.empty()) {
        out = std::move(body);
        return true;
    }
    // The entities the copy refers to, each declared once with its content; content may refer to
    // further entities, which are declared too.
    std::string declarations;
    std::unordered_set<std::uint32_t> declaredNames;
    // Goes by index because WriteContent may append to `references` while the loop runs, which can
    // move the vector's storage. If a's content refers to b, b joins the list and is declared in a
    // later round.
    for (std::size_t next = 0; next < references.size(); ++next) {
        const NodeRecord& reference = m_store.Node(references[next]);
        // Each name is declared once, which also makes the loop end: a repeated reference adds
        // nothing to the list.
        if (!declaredNames.insert(reference.first).second) continue;
        std::string content;
        const std::uint32_t first = FirstChildThrough(m_store, references[next]);
        // An entity without content is still declared, with an empty value, so that its reference
        // can be resolved.
        if (first != kNoIndex && !WriteContent(first, content, references)) return false;
        declarations += "<!ENTITY ";
        declarations += m_store.Name(reference.first);
        declarations += " \"";
        // In an entity value a character reference is read at once and % starts a parameter
        // entity; entity references are kept for the content to read.
        for (std::size_t at = 0; at < content.size(); ++at) {
            // Only the ampersand is replaced; the # follows in the next round. So &#13; is stored
            // as &#38;#13;, which becomes &#13; again when the declaration is read and a carriage
            // return when the content is.
            if (content.compare(at, 2, "&#") == 0) declarations += "&#38;";
            else if (content[at] == '%') declarations += "&#37;";
            else if (content[at] == '"') declarations += "&#34;";
            else declarations += content[at];
        }
        declarations += "\">\n";
    }
    // The DOCTYPE carries the copied element's name, as a valid document's must match its root.
    out = "<!DOCTYPE " + m_store.Name(record.first) + " [\n" + declarations + "]>\n" + body;
    return true;
}

void CNodeSerializer::WriteLeaf(const NodeRecord& record, std::string& out) const
{
    switch (record.Kind()) {
    case NodeKind::Text: AppendEscapedCharacterData(m_store.Text(record.first, record.second), out); break;
    case NodeKind::CdataSection: AppendCdata(m_store.Text(record.first, record.second), out); break;
    case NodeKind::Comment:
        out += "<!--";
        out += m_store.Text(record.first, record.second);
        out += "-->";
        break;
    case NodeKind::ProcessingInstruction: {
        const TextSpan data = m_store.ProcessingInstructionData(record.second);
        out += "<?";
        out += m_store.Name(record.first);
        // The space separates the target from the data, so it is left out when there is none.
        if (data.length > 0) {
            out += ' ';
            out += m_store.Text(data.offset, data.length);
        }
        out += "?>";
        break;
    }
    case NodeKind::EntityReference:
        out += '&';
        out += m_store.Name(record.first);
        out += ';';
        break;
    default: break;
    }
}
