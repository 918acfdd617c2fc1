// The DOMDocument class: an IXMLDOMDocument that is also the document node, with IObjectSafety.
// Each load parses into a fresh store and replaces the one before; nodes handed out earlier keep
// the store they came from.
#pragma once

#include <atomic>

#include "platform/com/ComPtr.h"
#include "platform/xmldom/DomNode.h"

class CDomDocument final : public CDomNodeMethods<CDomDocument, IXMLDOMDocument>, public IObjectSafety {
public:
    // A new document with one reference and nothing loaded, or null when memory runs out.
    static CDomDocument* Create();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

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
    friend class CDomNodeMethods<CDomDocument, IXMLDOMDocument>;

    CDomDocument(CDomStore* store, ComPtr<IXMLDOMParseError> parseError);
    ~CDomDocument();

    DomNodeHandle Handle() const { return {m_store, NodeForm::Record, 0, nullptr}; }

    std::atomic<ULONG> m_references{1};
    CDomStore* m_store;
    ComPtr<IXMLDOMParseError> m_parseError;
    VARIANT_BOOL m_async = VARIANT_TRUE;
    DWORD m_safetyOptions = 0;
};

// The class factory registered for CLSID_DOMDocument.
HRESULT CreateDomDocument(REFIID iid, void** object);
