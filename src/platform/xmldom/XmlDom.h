// The XML DOM component's interfaces, reached through COM: the document, its nodes, attribute
// maps, the parse-error object and the object-safety interface. Every text handed out is a new
// BSTR that the caller frees; every interface handed out carries a reference the caller releases.
// A node keeps its whole document alive; once the last reference to any of them goes, the
// document's memory goes with it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr CLSID CLSID_DOMDocument{0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument{0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNode{0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMElement{0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNamedNodeMap{
    0x2933BF83, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMParseError{
    0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
inline constexpr IID IID_IObjectSafety{0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// Object-safety options.
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

struct IXMLDOMNamedNodeMap;

struct IXMLDOMNode : IUnknown {
    static constexpr const IID& Iid() { return IID_IXMLDOMNode; }

    // The qualified name as written; "#text", "#cdata-section", "#comment", "#document"; a
    // processing instruction's target; an entity reference's entity name.
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    // "element", "attribute", "text", "cdatasection", "entityreference",
    // "processinginstruction", "comment", "document".
    virtual HRESULT get_nodeTypeString(BSTR* kind) = 0;
    // The node's text with leading and trailing white space removed: for a text node its
    // character data, for an element or attribute the text of all its descendants joined.
    virtual HRESULT get_text(BSTR* text) = 0;
    // Writes VARIANT_TRUE or VARIANT_FALSE; S_OK either way.
    virtual HRESULT hasChildNodes(VARIANT_BOOL* hasChildren) = 0;
    // S_OK and the node, or S_FALSE and null when there is none.
    virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
    // S_OK and the map for an element (possibly of length 0), S_FALSE and null for any other node.
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;

protected:
    ~IXMLDOMNode() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
    static constexpr const IID& Iid() { return IID_IXMLDOMElement; }

    virtual HRESULT get_tagName(BSTR* name) = 0;

protected:
    ~IXMLDOMElement() = default;
};

struct IXMLDOMNamedNodeMap : IUnknown {
    static constexpr const IID& Iid() { return IID_IXMLDOMNamedNodeMap; }

    virtual HRESULT get_length(LONG* length) = 0;
    // S_OK and the attribute node, or S_FALSE and null for an index out of range.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;

protected:
    ~IXMLDOMNamedNodeMap() = default;
};

struct IXMLDOMParseError : IUnknown {
    static constexpr const IID& Iid() { return IID_IXMLDOMParseError; }

    // 0 after a successful load; otherwise one of the negative codes in ParseErrorCodes.h.
    virtual HRESULT get_errorCode(LONG* code) = 0;
    // 1-based, counted in characters; 0 after a successful load.
    virtual HRESULT get_line(LONG* line) = 0;
    virtual HRESULT get_linepos(LONG* position) = 0;
    // An English sentence; empty after a successful load.
    virtual HRESULT get_reason(BSTR* reason) = 0;

protected:
    ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
    static constexpr const IID& Iid() { return IID_IXMLDOMDocument; }

    // S_OK and the root element, or S_FALSE and null when no document is loaded.
    virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
    // The outcome of the last load; a fresh object that stays as it is after later loads.
    virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
    virtual HRESULT get_async(VARIANT_BOOL* isAsync) = 0;
    virtual HRESULT put_async(VARIANT_BOOL isAsync) = 0;
    // Parses the whole source before returning. `source` is VT_UNKNOWN holding an IStream (or
    // ISequentialStream) read front to back with Read only. S_OK and VARIANT_TRUE on success;
    // S_FALSE and VARIANT_FALSE when the document is not well-formed or cannot be read (the
    // parse-error object says why); E_INVALIDARG for another kind of source.
    virtual HRESULT load(VARIANT source, VARIANT_BOOL* isSuccessful) = 0;

protected:
    ~IXMLDOMDocument() = default;
};

// The document supports INTERFACESAFE_FOR_UNTRUSTED_CALLER and INTERFACESAFE_FOR_UNTRUSTED_DATA
// for IID_IXMLDOMDocument, IID_IXMLDOMNode and IID_IUnknown (E_NOINTERFACE for any other iid). The
// options are only recorded: the component never reads an external DTD subset or entity.
struct IObjectSafety : IUnknown {
    static constexpr const IID& Iid() { return IID_IObjectSafety; }

    virtual HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) = 0;

protected:
    ~IObjectSafety() = default;
};

// Puts the DOMDocument class into the COM class registry (replacing what was registered for it).
void RegisterXmlDomClasses();
