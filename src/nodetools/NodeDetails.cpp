/*
 * Turns one place in the document, a NodeStop, into readable text from the DOM store's records. An
 * empty stop leads to the summary of the document itself, an attribute stop is read through its
 * attribute record, and for any other stop the kind of the path's last record decides. DetailsOf
 * builds the pane's text from the same small methods that serve the copies, and takes location
 * paths from m_paths. Namespace lookup climbs the stop's path, so that path must hold the
 * ancestors in order, outermost first.
 */
#include "nodetools/NodeDetails.h"

namespace {

constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr const char* kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Gives "a" for "a:b" and an empty string for "b"; the lookup below takes the empty string as a
// request for the default namespace.
std::string PrefixOf(const std::string& name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

// Follows the sibling links, so the cost grows with the number of children. It enters through
// FirstChildThrough, as CNodeFinder::Step does, so the count covers the same children that a
// search visits.
std::uint32_t ChildCount(const CDomStore& store, std::uint32_t record)
{
    std::uint32_t count = 0;
    for (std::uint32_t child = FirstChildThrough(store, record); child != kNoIndex;
         child = store.Node(child).NextSibling())
        ++count;
    return count;
}

const char* KindName(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Element: return "Element";
    case NodeKind::Text: return "Text";
    case NodeKind::CdataSection: return "CDATA section";
    case NodeKind::Comment: return "Comment";
    case NodeKind::ProcessingInstruction: return "Processing instruction";
    case NodeKind::EntityReference: return "Entity reference";
    default: return "Node";
    }
}

}  // namespace

// Works from the element at `index` outwards, so the nearest declaration wins. `index` must be a
// valid position in `path`.
std::string ResolveNamespacePrefix(const CDomStore& store, const std::vector<std::uint32_t>& path, std::size_t index,
                                   const std::string& prefix)
{
    // XML binds these two prefixes itself, so they resolve even in a document that declares
    // neither.
    if (prefix == "xml") return kXmlNamespace;
    if (prefix == "xmlns") return kXmlnsNamespace;
    const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    // The decrement sits in the condition because `at` is unsigned: with index 2 the body sees 2,
    // 1, 0 and then stops without running below zero.
    for (std::size_t at = index + 1; at-- > 0;) {
        const AttributeRange attributes = AttributesOf(store, path[at]);
        for (std::uint32_t attribute = attributes.first; attribute < attributes.end; ++attribute) {
            const AttributeRecord& record = store.Attribute(attribute);
            // The first hit ends the search even when its value is empty. An inner xmlns="" thus
            // hides an outer default namespace, and the result is the same as for an unbound
            // prefix.
            if (store.Name(record.name) == declaration) return std::string(store.Text(record));
        }
    }
    return {};
}

std::string CNodeDetails::ResolvePrefix(const std::string& prefix, const NodeStop& stop) const
{
    // For an attribute stop the path ends at the element that carries it, so that element's own
    // declarations are looked at first. The path must not be empty, or the subtraction would wrap;
    // NamespaceOf rules that out before it calls.
    return ResolveNamespacePrefix(m_store, stop.path, stop.path.size() - 1, prefix);
}

std::string CNodeDetails::NamespaceOf(const NodeStop& stop) const
{
    if (stop.IsEmpty()) return {};
    if (stop.IsAttribute()) {
        const std::string& name = m_store.Name(m_store.Attribute(stop.attribute).name);
        // Declarations are tested before the prefix is split off, because a plain "xmlns" has no
        // colon and would otherwise count as an attribute in no namespace.
        if (name == "xmlns" || name.starts_with("xmlns:")) return kXmlnsNamespace;
        const std::string prefix = PrefixOf(name);
        // An attribute without a prefix is in no namespace.
        return prefix.empty() ? std::string() : ResolvePrefix(prefix, stop);
    }
    const NodeRecord& record = m_store.Node(stop.Record());
    if (record.Kind() != NodeKind::Element) return {};
    // Unlike an attribute, an element without a prefix does take the default namespace, so the
    // empty prefix is looked up too.
    return ResolvePrefix(PrefixOf(m_store.Name(record.first)), stop);
}

// Reads only the kind and copies no text, which keeps it cheap for deciding whether a command is
// enabled. A change to the kinds that ValueOf serves must be made here as well; HasName and NameOf
// form such a pair too.
bool CNodeDetails::HasValue(const NodeStop& stop) const
{
    if (stop.IsEmpty()) return false;
    if (stop.IsAttribute()) return true;
    const NodeKind kind = m_store.Node(stop.Record()).Kind();
    return kind != NodeKind::Element && kind != NodeKind::EntityReference;
}

bool CNodeDetails::HasName(const NodeStop& stop) const
{
    if (stop.IsEmpty()) return false;
    if (stop.IsAttribute()) return true;
    const NodeKind kind = m_store.Node(stop.Record()).Kind();
    return kind == NodeKind::Element || kind == NodeKind::ProcessingInstruction || kind == NodeKind::EntityReference;
}

bool CNodeDetails::HasPath(const NodeStop& stop) const
{
    return !stop.IsEmpty() && (stop.IsAttribute() || m_store.Node(stop.Record()).Kind() != NodeKind::EntityReference);
}

// On false, `value` keeps what it held before, so a caller must check the result before using it.
bool CNodeDetails::ValueOf(const NodeStop& stop, std::string& value) const
{
    if (stop.IsEmpty()) return false;
    if (stop.IsAttribute()) {
        value = m_store.Text(m_store.Attribute(stop.attribute));
        return true;
    }
    const NodeRecord& record = m_store.Node(stop.Record());
    switch (record.Kind()) {
    case NodeKind::Text:
    case NodeKind::CdataSection:
    // For these kinds `first` and `second` are the text's offset and length. A processing
    // instruction uses the same fields differently: `first` is its name and `second` leads to its
    // data.
    case NodeKind::Comment: value = m_store.Text(record.first, record.second); return true;
    case NodeKind::ProcessingInstruction: {
        const TextSpan data = m_store.ProcessingInstructionData(record.second);
        value = m_store.Text(data.offset, data.length);
        return true;
    }
    default: return false;
    }
}

bool CNodeDetails::NameOf(const NodeStop& stop, std::string& name) const
{
    if (stop.IsEmpty()) return false;
    if (stop.IsAttribute()) {
        name = m_store.Name(m_store.Attribute(stop.attribute).name);
        return true;
    }
    const NodeRecord& record = m_store.Node(stop.Record());
    switch (record.Kind()) {
    case NodeKind::Element:
    case NodeKind::ProcessingInstruction:
    case NodeKind::EntityReference: name = m_store.Name(record.first); return true;
    default: return false;
    }
}

bool CNodeDetails::PathOf(const NodeStop& stop, std::string& path)
{
    if (!HasPath(stop)) return false;
    // Location paths come from m_paths, whose answer is taken only after HasPath has turned away
    // empty stops and entity references.
    path = m_paths.PathOf(stop);
    return true;
}

std::string CNodeDetails::DetailsOf(const NodeStop& stop)
{
    if (stop.IsEmpty()) return DocumentDetails();
    std::string out;
    const auto line = [&out](std::string_view label, std::string_view text) {
        out += label;
        out += ": ";
        out += text;
        out += '\n';
    };
    std::string text;
    if (stop.IsAttribute()) {
        out += "Attribute\n";
        NameOf(stop, text);
        line("Name", text);
        if (const std::string uri = NamespaceOf(stop); !uri.empty()) line("Namespace", uri);
        line("Path", m_paths.PathOf(stop));
        ValueOf(stop, text);
        line("Value", text);
        return out;
    }
    const NodeRecord& record = m_store.Node(stop.Record());
    out += KindName(record.Kind());
    out += '\n';
    switch (record.Kind()) {
    case NodeKind::Element: {
        line("Name", m_store.Name(record.first));
        if (const std::string uri = NamespaceOf(stop); !uri.empty()) line("Namespace", uri);
        line("Path", m_paths.PathOf(stop));
        const AttributeRange attributes = AttributesOf(m_store, stop.Record());
        // The range is half open, so first 5 and end 8 give 3. Namespace declarations are counted
        // and listed too, since they are stored as ordinary attributes.
        line("Attributes", std::to_string(attributes.end - attributes.first));
        for (std::uint32_t attribute = attributes.first; attribute < attributes.end; ++attribute) {
            const AttributeRecord& attributeRecord = m_store.Attribute(attribute);
            out += "  ";
            out += m_store.Name(attributeRecord.name);
            out += "=\"";
            // The value is added as stored, without escaping, so a quotation mark inside it
            // appears as it is.
            out += m_store.Text(attributeRecord);
            out += "\"\n";
        }
        line("Child nodes", std::to_string(ChildCount(m_store, stop.Record())));
        break;
    }
    case NodeKind::ProcessingInstruction:
        line("Target", m_store.Name(record.first));
        line("Path", m_paths.PathOf(stop));
        ValueOf(stop, text);
        line("Data", text);
        break;
    case NodeKind::EntityReference:
        line("Name", m_store.Name(record.first));
        // PathOf would refuse an entity reference, so m_paths is asked directly and the label
        // differs from the other kinds' "Path".
        line("In", m_paths.PathOf(stop));
        line("Child nodes", std::to_string(ChildCount(m_store, stop.Record())));
        break;
    default:
        line("Path", m_paths.PathOf(stop));
        ValueOf(stop, text);
        // Content starts on a line of its own because it may run over several lines.
        out += "Content:\n";
        out += text;
        out += '\n';
        break;
    }
    if (stop.path.size() == 1 && stop.Record() == m_store.DocumentElement()) {
        out += '\n';
        out += DocumentDetails();
    }
    return out;
}

std::string CNodeDetails::DocumentDetails()
{
    const DocumentProlog& prolog = m_store.Prolog();
    std::string out = "Document\n";
    if (prolog.hasXmlDeclaration) {
        out += "XML declaration: version=\"" + prolog.version + "\"";
        if (!prolog.encoding.empty()) out += " encoding=\"" + prolog.encoding + "\"";
        // A negative value means that the declaration says nothing about standalone, so nothing is
        // written; 1 is yes and 0 is no.
        if (prolog.standalone >= 0) out += prolog.standalone == 1 ? " standalone=\"yes\"" : " standalone=\"no\"";
        out += '\n';
    } else {
        out += "XML declaration: none\n";
    }
    // The DOCTYPE is no node among the children, so its line is made in advance and put in when
    // the loop below reaches its place.
    std::string documentType;
    if (prolog.hasDocumentType) {
        documentType = "  DOCTYPE: " + prolog.documentTypeName;
        // PUBLIC may be followed by both identifiers and SYSTEM by one. With public "p" and system
        // "s" the line ends in PUBLIC "p" "s"; with only "s" it ends in SYSTEM "s"; with neither,
        // just the name is shown.
        if (!prolog.publicId.empty()) documentType += " PUBLIC \"" + prolog.publicId + "\"";
        else if (!prolog.systemId.empty()) documentType += " SYSTEM";
        if (!prolog.systemId.empty()) documentType += " \"" + prolog.systemId + "\"";
        documentType += '\n';
    }
    const auto outsideNode = [&](std::uint32_t index) {
        const NodeRecord& record = m_store.Node(index);
        if (record.Kind() == NodeKind::Comment) {
            out += "  Comment: ";
            out += m_store.Text(record.first, record.second);
        } else if (record.Kind() == NodeKind::ProcessingInstruction) {
            const TextSpan data = m_store.ProcessingInstructionData(record.second);
            out += "  Processing instruction: ";
            out += m_store.Name(record.first);
            if (data.length > 0) {
                out += ' ';
                out += m_store.Text(data.offset, data.length);
            }
        } else {
            out += "  ";
            out += KindName(record.Kind());
        }
        out += '\n';
    };
    out += "Before the document element:";
    // Marks the place of the line break that follows. If the text has grown by only that one
    // character when the section ends, the section is empty and the break is replaced by "
    // nothing".
    const std::size_t emptyBefore = out.size();
    out += '\n';
    // kNoIndex means that no node precedes the DOCTYPE, so it opens the section. Otherwise it
    // follows the node named: for a comment, the DOCTYPE and a second comment, the loop writes it
    // right after the first comment.
    if (prolog.hasDocumentType && prolog.nodeBeforeDocumentType == kNoIndex) out += documentType;
    std::uint32_t child = m_store.FirstChild(0);
    for (; child != kNoIndex && child != m_store.DocumentElement(); child = m_store.Node(child).NextSibling()) {
        outsideNode(child);
        if (prolog.hasDocumentType && prolog.nodeBeforeDocumentType == child) out += documentType;
    }
    if (out.size() == emptyBefore + 1) out.replace(emptyBefore, 1, " nothing\n");
    out += "After the document element:";
    const std::size_t emptyAfter = out.size();
    out += '\n';
    // The loop above stopped at the document element, which is stepped over here. Without a
    // document element it ran to the end, and the second section says "nothing".
    if (child != kNoIndex) child = m_store.Node(child).NextSibling();
    for (; child != kNoIndex; child = m_store.Node(child).NextSibling()) outsideNode(child);
    if (out.size() == emptyAfter + 1) out.replace(emptyAfter, 1, " nothing\n");
    return out;
}
