// The COM object for one node of a CDomStore: an element, text, CDATA section, comment,
// processing instruction, entity reference, attribute, or the text child of an attribute (made up
// on demand, not stored). Made only when a caller asks for a node, from a slab in the store, and
// holding a reference to the store, so the document lives as long as any of its nodes. Each call
// that hands out a node makes a new object; its reference count is kept by the store.
#pragma once

#include "platform/xmldom/DomStore.h"
#include "platform/xmldom/XmlDom.h"

// What a node object points at.
enum class NodeForm : std::uint8_t {
    Record,         // index into the node records
    Attribute,      // index into the attribute records
    AttributeText,  // the text child of the attribute at index
};

class CDomNode;

// A node without an object of its own: what the document object and node objects share.
// `via` is the entity reference node through which a node inside shared entity content was
// reached (null elsewhere): it is that content's parent for this path.
struct DomNodeHandle {
    CDomStore* store;
    NodeForm form;
    std::uint32_t index;
    CDomNode* via;
};

// The IXMLDOMNode operations on a handle; each answers as the interface says.
namespace DomNodeOperations {
HRESULT GetNodeName(const DomNodeHandle& node, BSTR* name);
HRESULT GetNodeType(const DomNodeHandle& node, DOMNodeType* type);
HRESULT GetNodeTypeString(const DomNodeHandle& node, BSTR* kind);
HRESULT GetText(const DomNodeHandle& node, BSTR* text);
HRESULT HasChildNodes(const DomNodeHandle& node, VARIANT_BOOL* hasChildren);
HRESULT GetParentNode(const DomNodeHandle& node, IXMLDOMNode** parent);
HRESULT GetFirstChild(const DomNodeHandle& node, IXMLDOMNode** child);
HRESULT GetNextSibling(const DomNodeHandle& node, IXMLDOMNode** sibling);
HRESULT GetAttributes(const DomNodeHandle& node, IXMLDOMNamedNodeMap** attributes);
}  // namespace DomNodeOperations

// The IXMLDOMNode methods of `Interface`, answered by DomNodeOperations on the handle that
// Self::Handle() gives (Self makes this a friend). It has no data, so it adds nothing to the size
// of a node object.
template <class Self, class Interface>
class CDomNodeMethods : public Interface {
public:
    HRESULT get_nodeName(BSTR* name) override { return DomNodeOperations::GetNodeName(Node(), name); }
    HRESULT get_nodeType(DOMNodeType* type) override { return DomNodeOperations::GetNodeType(Node(), type); }
    HRESULT get_nodeTypeString(BSTR* kind) override { return DomNodeOperations::GetNodeTypeString(Node(), kind); }
    HRESULT get_text(BSTR* text) override { return DomNodeOperations::GetText(Node(), text); }
    HRESULT hasChildNodes(VARIANT_BOOL* hasChildren) override
    {
        return DomNodeOperations::HasChildNodes(Node(), hasChildren);
    }
    HRESULT get_parentNode(IXMLDOMNode** parent) override { return DomNodeOperations::GetParentNode(Node(), parent); }
    HRESULT get_firstChild(IXMLDOMNode** child) override { return DomNodeOperations::GetFirstChild(Node(), child); }
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override
    {
        return DomNodeOperations::GetNextSibling(Node(), sibling);
    }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override
    {
        return DomNodeOperations::GetAttributes(Node(), attributes);
    }

protected:
    ~CDomNodeMethods() = default;

private:
    DomNodeHandle Node() const { return static_cast<const Self*>(this)->Handle(); }
};

class CDomNode final : public CDomNodeMethods<CDomNode, IXMLDOMElement> {
public:
    // A new object with one reference, or null when memory runs out. Adds references to `store`
    // and `via`.
    static CDomNode* Create(CDomStore* store, NodeForm form, std::uint32_t index, CDomNode* via);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }

    // Where the object points in its store (see DomPlace.h).
    DomNodeHandle Place() const { return Handle(); }

private:
    friend class CDomNodeMethods<CDomNode, IXMLDOMElement>;

    // The form, whether the object has a `via`, and the index share the place word that the
    // store keeps beside the object: 2, 1 and 29 bits (the store counts nodes and attributes in
    // 29 bits). With the store, the place word and the count found from the object's address and
    // `via` kept by the store, an object is its vtable pointer alone: the view holds one per item.
    static constexpr unsigned kFormShift = 30;
    static constexpr std::uint32_t kHasVia = 1u << 29;
    static constexpr std::uint32_t kIndexMask = kHasVia - 1;

    static std::uint32_t PlaceWord(NodeForm form, std::uint32_t index, bool hasVia)
    {
        return static_cast<std::uint32_t>(form) << kFormShift | (hasVia ? kHasVia : 0) | (index & kIndexMask);
    }
    CDomNode() = default;
    ~CDomNode() = default;

    CDomStore* Store() const { return CDomStore::OwnerOfObject(this); }
    std::uint32_t PlaceWord() const { return CDomStore::ObjectPlace(this); }
    DomNodeHandle Handle() const
    {
        CDomStore* store = Store();
        const std::uint32_t place = PlaceWord();
        return {store, static_cast<NodeForm>(place >> kFormShift), place & kIndexMask,
                (place & kHasVia) ? store->ObjectVia(this) : nullptr};
    }
    bool IsElement() const;
};
static_assert(sizeof(CDomNode) == CDomStore::kObjectSize);
