// A DOM made by hand, for the paths a real parser never takes: a document whose creation, load or
// document element fails, kinds the view does not know, nodes whose calls fail. Every object
// counts its references; `FakeNode::liveNodes` tells how many are alive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xmldom/XmlDom.h"

class FakeNode final : public IXMLDOMElement {
public:
    static inline int liveNodes = 0;
    static inline int firstChildCalls = 0;

    // Makes a node with one reference, the caller's.
    static FakeNode* Make(std::u16string kind, std::u16string name, std::u16string text = u"");

    // Appends `child` (adopting the reference passed) and returns it.
    FakeNode* Append(FakeNode* child);
    FakeNode* AppendAttribute(FakeNode* attribute);

    HRESULT nextSiblingResult = S_OK;
    HRESULT firstChildResult = S_OK;
    HRESULT attributesResult = S_OK;
    HRESULT textResult = S_OK;  // of get_text, which then gives no text
    bool hasAttributeMap = false;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override;

    HRESULT get_nodeName(BSTR* name) override;
    HRESULT get_nodeType(DOMNodeType* type) override;
    HRESULT get_nodeTypeString(BSTR* kind) override;
    HRESULT get_text(BSTR* text) override;
    HRESULT hasChildNodes(VARIANT_BOOL* hasChildren) override;
    HRESULT get_parentNode(IXMLDOMNode** parent) override;
    HRESULT get_firstChild(IXMLDOMNode** child) override;
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override;
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override;
    HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }

private:
    FakeNode(std::u16string kind, std::u16string name, std::u16string text);
    ~FakeNode();

    ULONG m_count = 1;
    std::u16string m_kind;
    std::u16string m_name;
    std::u16string m_text;
    FakeNode* m_parent = nullptr;         // not owning
    std::vector<FakeNode*> m_children;    // owned: one reference each
    std::vector<FakeNode*> m_attributes;  // owned
    std::size_t m_index = 0;              // position among the parent's children

    friend class FakeAttributeMap;
};

// How the stand-in document behaves; set before the view loads.
struct FakeDocumentScript {
    bool offersObjectSafety = true;
    HRESULT getSafetyResult = S_OK;
    DWORD supportedOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    HRESULT loadResult = S_OK;
    VARIANT_BOOL loadSuccess = VARIANT_TRUE;
    HRESULT documentElementResult = S_OK;
    FakeNode* documentElement = nullptr;  // owned by the script's caller
    LONG errorCode = 0;
    LONG errorLine = 0;
    LONG errorPosition = 0;
    std::u16string errorReason;

    // What the view did.
    std::vector<std::string> calls;
    DWORD setMask = 0xDEAD;
    DWORD setEnabled = 0xDEAD;
    VARTYPE sourceType = 0;
    bool sourceWasStream = false;
};

// The script that FakeDocumentFactory's documents follow; one at a time.
FakeDocumentScript& CurrentFakeScript();
// A factory for ScopedClassRegistration: makes a document that follows the current script.
HRESULT FakeDocumentFactory(REFIID iid, void** object);
// A factory that makes nothing.
HRESULT FailingDocumentFactory(REFIID iid, void** object);
