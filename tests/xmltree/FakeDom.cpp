/*
 * Implements a small DOM whose answers come from fields that a test sets, not from parsing.
 * FakeNode objects are linked into a tree with Append and AppendAttribute, and a parent holds one
 * reference to each node it is given. FakeDocument and FakeParseError take their scripted results
 * from the one object CurrentFakeScript returns, and the document also records there what was
 * called on it. A test therefore fills the script before the code under test creates and loads a
 * document through FakeDocumentFactory.
 */
#include "xmltree/FakeDom.h"

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"

namespace {

// Gives the caller a new string to free. The length is passed along, so embedded nulls survive and
// empty text becomes an empty BSTR, not a null one.
HRESULT GiveText(const std::u16string& text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

// Hands out a node with a reference of its own for the caller. A null node gives a null pointer
// and S_FALSE, which still passes SUCCEEDED, so a caller has to look at the pointer too.
template <class T>
HRESULT GiveNode(T* node, IXMLDOMNode** out)
{
    *out = node;
    if (!node) return S_FALSE;
    node->AddRef();
    return S_OK;
}

// The reference count and the queries for IUnknown and the one interface a fake answers to.
template <class Interface>
class FakeObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, Interface::Iid())) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        // The count is copied first because m_count is gone once the object has deleted itself.
        const ULONG left = --m_count;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Virtual, so that the delete in Release reaches the derived destructor; FakeAttributeMap
    // relies on this to release its owner.
    virtual ~FakeObject() = default;

private:
    // The first reference belongs to whoever called new.
    ULONG m_count = 1;
};

}  // namespace

// A live view of the owner's attribute vector, not a copy. The reference it holds on the owner
// keeps that vector alive for as long as the map is.
class FakeAttributeMap final : public FakeObject<IXMLDOMNamedNodeMap> {
public:
    explicit FakeAttributeMap(FakeNode* owner) : m_owner(owner) { m_owner->AddRef(); }

    HRESULT get_length(LONG* length) override
    {
        *length = static_cast<LONG>(m_owner->m_attributes.size());
        return S_OK;
    }
    HRESULT get_item(LONG index, IXMLDOMNode** item) override
    {
        // An index out of range is answered with S_FALSE and null, not with a failure. The type is
        // named because T cannot be deduced from nullptr.
        if (index < 0 || static_cast<std::size_t>(index) >= m_owner->m_attributes.size())
            return GiveNode<FakeNode>(nullptr, item);
        return GiveNode(m_owner->m_attributes[static_cast<std::size_t>(index)], item);
    }

private:
    ~FakeAttributeMap() override { m_owner->Release(); }
    FakeNode* m_owner;
};

FakeNode::FakeNode(std::u16string kind, std::u16string name, std::u16string text)
    : m_kind(std::move(kind)), m_name(std::move(name)), m_text(std::move(text))
{
    ++liveNodes;
}

// Releases the nodes instead of deleting them, so a child or attribute that someone else still
// references outlives this node.
FakeNode::~FakeNode()
{
    for (FakeNode* child : m_children) child->Release();
    for (FakeNode* attribute : m_attributes) attribute->Release();
    --liveNodes;
}

FakeNode* FakeNode::Make(std::u16string kind, std::u16string name, std::u16string text)
{
    return new FakeNode(std::move(kind), std::move(name), std::move(text));
}

// The index is taken before push_back, so it equals the child's position: 0 for the first, 1 for
// the second. get_nextSibling relies on that. A node has room for one parent and one index, so it
// can be appended once.
FakeNode* FakeNode::Append(FakeNode* child)
{
    child->m_parent = this;
    child->m_index = m_children.size();
    m_children.push_back(child);
    return child;
}

// Sets neither parent nor index, so an attribute reports no parent and no next sibling. A test can
// also set hasAttributeMap by itself to get a map of length 0.
FakeNode* FakeNode::AppendAttribute(FakeNode* attribute)
{
    hasAttributeMap = true;
    m_attributes.push_back(attribute);
    return attribute;
}

HRESULT FakeNode::QueryInterface(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IXMLDOMNode) || IsEqualGUID(iid, IID_IXMLDOMElement)) {
        *object = static_cast<IXMLDOMElement*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeNode::Release()
{
    const ULONG left = --m_count;
    if (left == 0) delete this;
    return left;
}

HRESULT FakeNode::get_nodeName(BSTR* name) { return GiveText(m_name, name); }

// The same answer for each node, whatever its kind. The kind is told by get_nodeTypeString alone,
// which can therefore return strings that no DOMNodeType value matches.
HRESULT FakeNode::get_nodeType(DOMNodeType* type)
{
    *type = NODE_INVALID;
    return S_OK;
}

HRESULT FakeNode::get_nodeTypeString(BSTR* kind) { return GiveText(m_kind, kind); }

HRESULT FakeNode::get_text(BSTR* text)
{
    if (FAILED(textResult)) {
        *text = nullptr;
        return textResult;
    }
    return GiveText(m_text, text);
}

// Does not look at firstChildResult, so a node can claim children and then fail to give the first
// one.
HRESULT FakeNode::hasChildNodes(VARIANT_BOOL* hasChildren)
{
    *hasChildren = m_children.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT FakeNode::get_parentNode(IXMLDOMNode** parent) { return GiveNode(m_parent, parent); }

HRESULT FakeNode::get_firstChild(IXMLDOMNode** child)
{
    // Shared by all nodes, and raised before the failure check, so failed calls count as well.
    ++firstChildCalls;
    if (FAILED(firstChildResult)) {
        *child = nullptr;
        return firstChildResult;
    }
    return GiveNode(m_children.empty() ? nullptr : m_children.front(), child);
}

HRESULT FakeNode::get_nextSibling(IXMLDOMNode** sibling)
{
    if (FAILED(nextSiblingResult)) {
        *sibling = nullptr;
        return nextSiblingResult;
    }
    // With three children, index 1 leads on to child 2, while index 2 gives 3 >= 3 and so S_FALSE
    // with null.
    if (!m_parent || m_index + 1 >= m_parent->m_children.size()) return GiveNode<FakeNode>(nullptr, sibling);
    return GiveNode(m_parent->m_children[m_index + 1], sibling);
}

HRESULT FakeNode::get_attributes(IXMLDOMNamedNodeMap** attributes)
{
    *attributes = nullptr;
    if (FAILED(attributesResult)) return attributesResult;
    if (!hasAttributeMap) return S_FALSE;
    *attributes = new FakeAttributeMap(this);
    return S_OK;
}

namespace {

// Reads the script at each call instead of keeping a copy, so a later change to the script shows
// through an error object already handed out.
class FakeParseError final : public FakeObject<IXMLDOMParseError> {
public:
    HRESULT get_errorCode(LONG* code) override
    {
        *code = CurrentFakeScript().errorCode;
        return S_OK;
    }
    HRESULT get_line(LONG* line) override
    {
        *line = CurrentFakeScript().errorLine;
        return S_OK;
    }
    HRESULT get_linepos(LONG* position) override
    {
        *position = CurrentFakeScript().errorPosition;
        return S_OK;
    }
    HRESULT get_reason(BSTR* reason) override { return GiveText(CurrentFakeScript().errorReason, reason); }
};

// Has two interface bases but one count: the single AddRef and Release override both bases, so
// references taken through either pointer keep the same object alive.
class FakeDocument final : public IXMLDOMDocument, public IObjectSafety {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        FakeDocumentScript& script = CurrentFakeScript();
        // IUnknown is answered through the IXMLDOMDocument base each time, because COM compares
        // IUnknown pointers to tell whether two interfaces belong to one object.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IXMLDOMNode) ||
            IsEqualGUID(iid, IID_IXMLDOMDocument)) {
            *object = static_cast<IXMLDOMDocument*>(this);
        } else if (IsEqualGUID(iid, IID_IObjectSafety) && script.offersObjectSafety) {
            *object = static_cast<IObjectSafety*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        const ULONG left = --m_count;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetInterfaceSafetyOptions(REFIID, DWORD* supported, DWORD* enabled) override
    {
        FakeDocumentScript& script = CurrentFakeScript();
        // Recorded before the result is checked, so a call that is scripted to fail still appears
        // in the list.
        script.calls.push_back("GetInterfaceSafetyOptions");
        if (FAILED(script.getSafetyResult)) return script.getSafetyResult;
        *supported = script.supportedOptions;
        *enabled = script.supportedOptions;
        return S_OK;
    }
    // Notes the arguments and changes nothing else; GetInterfaceSafetyOptions goes on reporting
    // supportedOptions.
    HRESULT SetInterfaceSafetyOptions(REFIID, DWORD mask, DWORD enabled) override
    {
        FakeDocumentScript& script = CurrentFakeScript();
        script.calls.push_back("SetInterfaceSafetyOptions");
        script.setMask = mask;
        script.setEnabled = enabled;
        return S_OK;
    }

    HRESULT get_documentElement(IXMLDOMElement** element) override
    {
        FakeDocumentScript& script = CurrentFakeScript();
        script.calls.push_back("documentElement");
        *element = nullptr;
        if (FAILED(script.documentElementResult)) return script.documentElementResult;
        if (!script.documentElement) return S_FALSE;
        *element = script.documentElement;
        // The caller gets a reference of its own; the one behind script.documentElement stays with
        // the test.
        script.documentElement->AddRef();
        return S_OK;
    }
    HRESULT get_parseError(IXMLDOMParseError** error) override
    {
        CurrentFakeScript().calls.push_back("parseError");
        *error = new FakeParseError;
        return S_OK;
    }
    HRESULT get_async(VARIANT_BOOL* isAsync) override
    {
        *isAsync = m_async;
        return S_OK;
    }
    HRESULT put_async(VARIANT_BOOL isAsync) override
    {
        // Lands in the same list as "load", so a test can check which of the two came first.
        CurrentFakeScript().calls.push_back(isAsync ? "async on" : "async off");
        m_async = isAsync;
        return S_OK;
    }
    HRESULT load(VARIANT source, VARIANT_BOOL* isSuccessful) override
    {
        FakeDocumentScript& script = CurrentFakeScript();
        script.calls.push_back("load");
        script.sourceType = source.vt;
        // Gives the queried reference back on return, so the document does not hold on to the
        // stream. Nothing is read from it.
        ComPtr<IStream> stream;
        script.sourceWasStream =
            source.vt == VT_UNKNOWN && source.punkVal &&
            SUCCEEDED(source.punkVal->QueryInterface(IID_IStream, stream.ReleaseAndGetVoidAddress()));
        // Loading can fail in two ways: a failing loadResult leaves isSuccessful untouched, while
        // S_OK with loadSuccess set to VARIANT_FALSE stands for a load that ran but did not
        // succeed.
        if (FAILED(script.loadResult)) return script.loadResult;
        *isSuccessful = script.loadSuccess;
        return S_OK;
    }

    HRESULT get_nodeName(BSTR* name) override { return GiveText(u"#document", name); }
    HRESULT get_nodeType(DOMNodeType* type) override
    {
        *type = NODE_DOCUMENT;
        return S_OK;
    }
    HRESULT get_nodeTypeString(BSTR* kind) override { return GiveText(u"document", kind); }
    HRESULT get_text(BSTR* text) override { return GiveText(u"", text); }
    // As a node the document looks empty even when the script has a root; that element is reached
    // through get_documentElement.
    HRESULT hasChildNodes(VARIANT_BOOL* hasChildren) override
    {
        *hasChildren = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_parentNode(IXMLDOMNode** parent) override { return GiveNode<FakeNode>(nullptr, parent); }
    HRESULT get_firstChild(IXMLDOMNode** child) override { return GiveNode<FakeNode>(nullptr, child); }
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override { return GiveNode<FakeNode>(nullptr, sibling); }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override
    {
        *attributes = nullptr;
        return S_FALSE;
    }

private:
    ~FakeDocument() = default;
    ULONG m_count = 1;
    // Starts on, as in MSXML, so a caller that wants load to finish before it returns has to
    // switch it off.
    VARIANT_BOOL m_async = VARIANT_TRUE;
};

}  // namespace

// Made on first use and then kept for the whole process, so recorded calls and settings carry over
// until a test resets them.
FakeDocumentScript& CurrentFakeScript()
{
    static FakeDocumentScript script;
    return script;
}

HRESULT FakeDocumentFactory(REFIID iid, void** object)
{
    auto* document = new FakeDocument;
    const HRESULT hr = static_cast<IXMLDOMDocument*>(document)->QueryInterface(iid, object);
    // Drops the reference from new. After a successful query the count goes from 2 to 1, the
    // caller's; after a refused one it goes from 1 to 0 and the document is gone.
    static_cast<IXMLDOMDocument*>(document)->Release();
    return hr;
}

HRESULT FailingDocumentFactory(REFIID, void** object)
{
    *object = nullptr;
    return E_OUTOFMEMORY;
}
