// The DOMDocument class: an IXMLDOMDocument that is also the document node, with IObjectSafety.
// Each load parses into a fresh store and replaces the one before; nodes handed out earlier keep
// the store they came from.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/xmldom/DomNode.h"

// Answers IUnknown, IXMLDOMNode, IXMLDOMDocument and IObjectSafety.
class CDomDocument final : public ComObject<CDomDocument, ComInterfaces<IXMLDOMDocument, IXMLDOMNode, IObjectSafety>,
                                            CDomNodeMethods<CDomDocument, IXMLDOMDocument>, IObjectSafety> {
public:
    // A new document with one reference and nothing loaded, or null when memory runs out.
    static CDomDocument* Create();

    HRESULT get_documentElement(IXMLDOMElement** element) override;
    HRESULT get_parseError(IXMLDOMParseError** error) override;
    HRESULT get_async(VARIANT_BOOL* isAsync) override;
    HRESULT put_async(VARIANT_BOOL isAsync) override;
    HRESULT load(VARIANT source, VARIANT_BOOL* isSuccessful) override;

    // Supported: INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA, for
    // IID_IXMLDOMDocument, IID_IXMLDOMNode and IID_IUnknown; E_NOINTERFACE for any other iid.
    // The options are only recorded: external entities and DTDs are never read whatever they say.
    HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    // E_FAIL when `mask` names an option that is not supported.
    HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

private:
    friend ComObject;
    friend class CDomNodeMethods<CDomDocument, IXMLDOMDocument>;

    CDomDocument(ComPtr<CDomStore> store, ComPtr<IXMLDOMParseError> parseError);
    ~CDomDocument() = default;

    DomNodeHandle Handle() const { return {m_store.Get(), NodeForm::Record, 0, nullptr}; }

    ComPtr<CDomStore> m_store;
    ComPtr<IXMLDOMParseError> m_parseError;
    VARIANT_BOOL m_async = VARIANT_TRUE;
    DWORD m_safetyOptions = 0;
};

// The class factory registered for CLSID_DOMDocument.
HRESULT CreateDomDocument(REFIID iid, void** object);
