/*
 * Answers DOM calls on node objects that hold little more than a form, an index and an optional
 * `via`, while the data stays in a CDomStore. The functions of DomNodeOperations take such a
 * handle, read the store and make further objects through HandOut. Entity content is stored once
 * and shared, so a node in it carries in `via` the reference it was reached through, and moves
 * within that content pass it on. Each object holds the store and its `via` until its last
 * Release.
 */
#include "platform/xmldom/DomNode.h"

#include <new>
#include <string>
#include <vector>

#include "platform/xmldom/DomAttributeMap.h"
#include "platform/xmldom/DomPlace.h"
#include "platform/xmldom/XmlWhiteSpace.h"

namespace {

// The joined text of an element may not outgrow what a BSTR can sensibly hold; a document whose
// entities repeat text a billion times would otherwise take all memory here.
constexpr std::size_t kLargestJoinedText = std::size_t{1} << 30;

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsXmlWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

HRESULT ToBstr(std::string_view text, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = SysAllocStringFromUtf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The first child of a record, looking through an entity reference into its shared content.
std::uint32_t FirstChildRecord(const CDomStore& store, std::uint32_t index)
{
    const NodeRecord& record = store.Node(index);
    // A reference keeps the index of its entity in `second`; kNoIndex there, or an entity without
    // content, counts as having no children. The record returned has the shared content as its
    // parent, not this reference.
    if (record.Kind() == NodeKind::EntityReference) {
        if (record.second == kNoIndex) return kNoIndex;
        const std::uint32_t content = store.EntityContent(record.second);
        return content == kNoIndex ? kNoIndex : store.FirstChild(content);
    }
    return store.FirstChild(index);
}

// S_FALSE for kNoIndex leaves `*out` alone, so callers null it beforehand. A node handed out
// carries one reference that belongs to the caller.
HRESULT HandOut(CDomStore* store, NodeForm form, std::uint32_t index, CDomNode* via, IXMLDOMNode** out)
{
    if (index == kNoIndex) return S_FALSE;
    CDomNode* node = CDomNode::Create(store, form, index, via);
    if (!node) return E_OUTOFMEMORY;
    *out = node;
    return S_OK;
}

// The text of every text and CDATA node below `index`, in document order, without recursion.
HRESULT JoinDescendantText(const CDomStore& store, std::uint32_t index, std::string& out)
{
    // Holds the records descended through. For an entity reference that is the reference itself,
    // not its shared content, so the climb back goes on with the right sibling.
    std::vector<std::uint32_t> ancestors;
    std::uint32_t current = FirstChildRecord(store, index);
    for (;;) {
        if (current == kNoIndex) {
            if (ancestors.empty()) return S_OK;
            // Take an element holding x, a child b around y, then z: the walk adds x, pushes b,
            // adds y, finds no sibling, pops b and adds z. The stack is then empty and the result
            // is xyz.
            current = store.Node(ancestors.back()).NextSibling();
            ancestors.pop_back();
            continue;
        }
        const NodeRecord& record = store.Node(current);
        if (record.Kind() == NodeKind::Text || record.Kind() == NodeKind::CdataSection) {
            // Checked before appending, so the string does not grow past the limit; a total of
            // exactly 2^30 bytes still passes.
            if (out.size() + record.second > kLargestJoinedText) return E_OUTOFMEMORY;
            out += store.Text(record.first, record.second);
        }
        const std::uint32_t child = FirstChildRecord(store, current);
        if (child != kNoIndex) {
            ancestors.push_back(current);
            current = child;
        } else {
            current = record.NextSibling();
        }
    }
}

}  // namespace

namespace DomNodeOperations {

HRESULT GetNodeName(const DomNodeHandle& node, BSTR* name)
{
    if (!name) return E_POINTER;
    try {
        const CDomStore& store = *node.store;
        // In the two attribute forms the index counts attributes, not records, so both must be
        // dealt with before store.Node is asked.
        if (node.form == NodeForm::Attribute) return ToBstr(store.Name(store.Attribute(node.index).name), name);
        if (node.form == NodeForm::AttributeText) return ToBstr("#text", name);
        const NodeRecord& record = store.Node(node.index);
        switch (record.Kind()) {
        case NodeKind::Document: return ToBstr("#document", name);
        case NodeKind::Text: return ToBstr("#text", name);
        case NodeKind::CdataSection: return ToBstr("#cdata-section", name);
        case NodeKind::Comment: return ToBstr("#comment", name);
        case NodeKind::Element:
        case NodeKind::ProcessingInstruction:
        case NodeKind::EntityReference: return ToBstr(store.Name(record.first), name);
        case NodeKind::EntityContent: break;
        }
        return ToBstr("", name);
    } catch (const std::bad_alloc&) {
        *name = nullptr;
        return E_OUTOFMEMORY;
    }
}

HRESULT GetNodeType(const DomNodeHandle& node, DOMNodeType* type)
{
    if (!type) return E_POINTER;
    if (node.form == NodeForm::Attribute) {
        *type = NODE_ATTRIBUTE;
        return S_OK;
    }
    if (node.form == NodeForm::AttributeText) {
        *type = NODE_TEXT;
        return S_OK;
    }
    switch (node.store->Node(node.index).Kind()) {
    case NodeKind::Document: *type = NODE_DOCUMENT; break;
    case NodeKind::Element: *type = NODE_ELEMENT; break;
    case NodeKind::Text: *type = NODE_TEXT; break;
    case NodeKind::CdataSection: *type = NODE_CDATA_SECTION; break;
    case NodeKind::Comment: *type = NODE_COMMENT; break;
    case NodeKind::ProcessingInstruction: *type = NODE_PROCESSING_INSTRUCTION; break;
    case NodeKind::EntityReference: *type = NODE_ENTITY_REFERENCE; break;
    case NodeKind::EntityContent: *type = NODE_INVALID; break;
    }
    return S_OK;
}

HRESULT GetNodeTypeString(const DomNodeHandle& node, BSTR* kind)
{
    if (!kind) return E_POINTER;
    DOMNodeType type = NODE_INVALID;
    RETURN_IF_FAILED(GetNodeType(node, &type));
    switch (type) {
    case NODE_ELEMENT: return ToBstr("element", kind);
    case NODE_ATTRIBUTE: return ToBstr("attribute", kind);
    case NODE_TEXT: return ToBstr("text", kind);
    case NODE_CDATA_SECTION: return ToBstr("cdatasection", kind);
    case NODE_ENTITY_REFERENCE: return ToBstr("entityreference", kind);
    case NODE_PROCESSING_INSTRUCTION: return ToBstr("processinginstruction", kind);
    case NODE_COMMENT: return ToBstr("comment", kind);
    case NODE_DOCUMENT: return ToBstr("document", kind);
    default: return ToBstr("", kind);
    }
}

HRESULT GetText(const DomNodeHandle& node, BSTR* text)
{
    if (!text) return E_POINTER;
    *text = nullptr;
    try {
        const CDomStore& store = *node.store;
        // Both attribute forms share the attribute's index, so an attribute and its text node give
        // the same trimmed value.
        if (node.form != NodeForm::Record) return ToBstr(Trim(store.Text(store.Attribute(node.index))), text);
        const NodeRecord& record = store.Node(node.index);
        switch (record.Kind()) {
        case NodeKind::Text:
        case NodeKind::CdataSection:
        case NodeKind::Comment: return ToBstr(Trim(store.Text(record.first, record.second)), text);
        case NodeKind::ProcessingInstruction: {
            const TextSpan span = store.ProcessingInstructionData(record.second);
            return ToBstr(Trim(store.Text(span.offset, span.length)), text);
        }
        // Comments and processing instructions below a container add nothing. Trimming applies to
        // the joined whole, so white space between inner pieces stays.
        default: {
            std::string joined;
            RETURN_IF_FAILED(JoinDescendantText(store, node.index, joined));
            return ToBstr(Trim(joined), text);
        }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT HasChildNodes(const DomNodeHandle& node, VARIANT_BOOL* hasChildren)
{
    if (!hasChildren) return E_POINTER;
    bool has = false;
    // An attribute's only child is a text node made from its value, so an empty value means no
    // child; that text node itself has none.
    if (node.form == NodeForm::Attribute) has = !node.store->Text(node.store->Attribute(node.index)).empty();
    else if (node.form == NodeForm::Record) has = FirstChildRecord(*node.store, node.index) != kNoIndex;
    *hasChildren = has ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GetParentNode(const DomNodeHandle& node, IXMLDOMNode** parent)
{
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (node.form == NodeForm::Attribute) return S_FALSE;
    if (node.form == NodeForm::AttributeText)
        return HandOut(node.store, NodeForm::Attribute, node.index, node.via, parent);
    const std::uint32_t index = node.store->Node(node.index).parent;
    if (index != kNoIndex && node.store->Node(index).Kind() == NodeKind::EntityContent) {
        // Shared entity content: its parent on this path is the reference it was reached through.
        if (!node.via) return S_FALSE;
        node.via->AddRef();
        *parent = node.via;
        return S_OK;
    }
    // `via` is passed on because a parent inside shared content was reached through the same
    // reference. A record without a parent has kNoIndex, which HandOut turns into S_FALSE.
    return HandOut(node.store, NodeForm::Record, index, node.via, parent);
}

HRESULT GetFirstChild(const DomNodeHandle& node, IXMLDOMNode** child)
{
    if (!child) return E_POINTER;
    *child = nullptr;
    if (node.form == NodeForm::AttributeText) return S_FALSE;
    if (node.form == NodeForm::Attribute) {
        if (node.store->Text(node.store->Attribute(node.index)).empty()) return S_FALSE;
        return HandOut(node.store, NodeForm::AttributeText, node.index, node.via, child);
    }
    const NodeRecord& record = node.store->Node(node.index);
    if (record.Kind() == NodeKind::EntityReference) {
        // The content below this reference is reached through it.
        const std::uint32_t first = FirstChildRecord(*node.store, node.index);
        if (first == kNoIndex) return S_FALSE;
        CDomNode* self = nullptr;
        // The handle does not give the object it came from, so another object for this reference
        // is made to serve as the child's `via`.
        RETURN_IF_FAILED(
            HandOut(node.store, NodeForm::Record, node.index, node.via, reinterpret_cast<IXMLDOMNode**>(&self)));
        const HRESULT result = HandOut(node.store, NodeForm::Record, first, self, child);
        // The child has taken its own reference on `self`, which is now the only one left; if the
        // child could not be made, `self` is destroyed here.
        self->Release();
        return result;
    }
    return HandOut(node.store, NodeForm::Record, node.store->FirstChild(node.index), node.via, child);
}

HRESULT GetNextSibling(const DomNodeHandle& node, IXMLDOMNode** sibling)
{
    if (!sibling) return E_POINTER;
    *sibling = nullptr;
    if (node.form != NodeForm::Record) return S_FALSE;
    // Siblings in shared content sit below the same reference and so keep `via`. The last of them
    // ends with S_FALSE and does not run on into what follows the reference.
    return HandOut(node.store, NodeForm::Record, node.store->Node(node.index).NextSibling(), node.via, sibling);
}

HRESULT GetAttributes(const DomNodeHandle& node, IXMLDOMNamedNodeMap** attributes)
{
    if (!attributes) return E_POINTER;
    *attributes = nullptr;
    if (node.form != NodeForm::Record) return S_FALSE;
    const NodeRecord& record = node.store->Node(node.index);
    if (record.Kind() != NodeKind::Element) return S_FALSE;
    CDomAttributeMap* map = CDomAttributeMap::Create(node.store, record.second,
                                                     node.store->ElementAttributeCount(record.second), node.via);
    if (!map) return E_OUTOFMEMORY;
    *attributes = map;
    return S_OK;
}

}  // namespace DomNodeOperations

CDomNode* CDomNode::Create(CDomStore* store, NodeForm form, std::uint32_t index, CDomNode* via)
{
    void* block = nullptr;
    try {
        // Either call may throw. `block` is still null if the first did and must be freed if the
        // second did; the references are taken only afterwards, so a failure has none to undo.
        block = store->AllocateObject(PlaceWord(form, index, via != nullptr));
        if (via) store->SetObjectVia(block, via);
    } catch (const std::bad_alloc&) {
        if (block) store->FreeObject(block);
        return nullptr;
    }
    store->AddRef();
    if (via) via->AddRef();
    return new (block) CDomNode();
}

bool CDomNode::IsElement() const
{
    // Form and index are packed in one word, the form from kFormShift up. It is tested first
    // because an attribute's index would pick an unrelated record.
    const std::uint32_t place = PlaceWord();
    return static_cast<NodeForm>(place >> kFormShift) == NodeForm::Record &&
           Store()->Node(place & kIndexMask).Kind() == NodeKind::Element;
}

HRESULT CDomNode::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    // IXMLDOMElement is answered for element records only, although every node object is built on
    // that interface and the same pointer serves for its bases.
    if (iid == IID_IUnknown || iid == IID_IXMLDOMNode || (iid == IID_IXMLDOMElement && IsElement())) {
        *object = static_cast<IXMLDOMElement*>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_DomNodeObject) {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDomNode::AddRef() { return CDomStore::AddObjectReference(this); }

ULONG CDomNode::Release()
{
    const ULONG count = CDomStore::ReleaseObjectReference(this);
    if (count != 0) return count;
    // A chain of entity references held through `via` is let go in a loop, not by recursion.
    CDomNode* node = this;
    while (node) {
        CDomStore* store = node->Store();
        // The store keeps `via` for the object, so it must be taken out while the object's block
        // is still allocated.
        CDomNode* via = (node->PlaceWord() & kHasVia) ? store->TakeObjectVia(node) : nullptr;
        node->~CDomNode();
        store->FreeObject(node);
        // Comes last because the block just freed belonged to the store, and this may be the final
        // reference to it.
        store->Release();
        // Dropping the reference on `via` may end that object too, which makes it the next to go.
        // For a node in entity b, referenced from within entity a, the loop frees the node, then
        // the reference to b, then the one to a, stopping early at any that is still held
        // elsewhere.
        node = via && CDomStore::ReleaseObjectReference(via) == 0 ? via : nullptr;
    }
    return 0;
}
