/*
 * Keeps a parsed XML document behind COM interfaces and swaps in a new node store with each
 * completed load. A load reads a stream through BuildDocument into a store of its own, wraps the
 * outcome in a parse error object, and only then replaces the two members together. The document
 * element is handed out as a node over the store current at that moment. The async flag and the
 * safety options are kept and reported but steer nothing here.
 */
#include "platform/xmldom/DomDocument.h"

#include "platform/com/ComRuntime.h"
#include "platform/xmldom/DomBuilder.h"
#include "platform/xmldom/DomParseError.h"

namespace {

constexpr DWORD kSupportedSafetyOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

bool IsSafetyInterface(REFIID iid)
{
    return iid == IID_IXMLDOMDocument || iid == IID_IXMLDOMNode || iid == IID_IUnknown;
}

}  // namespace

CDomDocument* CDomDocument::Create()
{
    ComPtr<CDomStore> store = AdoptRef(CDomStore::Create());
    if (!store) return nullptr;
    // Code 0 stands for no error, so get_parseError has an object to hand out even before the
    // first load.
    ComPtr<IXMLDOMParseError> parseError = AdoptRef<IXMLDOMParseError>(CDomParseError::Create(0, 0, 0, {}));
    if (!parseError) return nullptr;
    return new (std::nothrow) CDomDocument(std::move(store), std::move(parseError));
}

CDomDocument::CDomDocument(ComPtr<CDomStore> store, ComPtr<IXMLDOMParseError> parseError)
    : m_store(std::move(store)), m_parseError(std::move(parseError))
{
}

HRESULT CDomDocument::get_documentElement(IXMLDOMElement** element)
{
    if (!element) return E_POINTER;
    *element = nullptr;
    const std::uint32_t index = m_store->DocumentElement();
    if (index == kNoIndex) return S_FALSE;
    CDomNode* node = CDomNode::Create(m_store.Get(), NodeForm::Record, index, nullptr);
    if (!node) return E_OUTOFMEMORY;
    *element = node;
    return S_OK;
}

// The temporary copy takes a reference of its own and Detach passes it to the caller, so
// m_parseError keeps the document's.
HRESULT CDomDocument::get_parseError(IXMLDOMParseError** error)
{
    if (!error) return E_POINTER;
    *error = ComPtr(m_parseError).Detach();
    return S_OK;
}

HRESULT CDomDocument::get_async(VARIANT_BOOL* isAsync)
{
    if (!isAsync) return E_POINTER;
    *isAsync = m_async;
    return S_OK;
}

HRESULT CDomDocument::put_async(VARIANT_BOOL isAsync)
{
    // Loads are always synchronous; the flag is only kept.
    m_async = isAsync ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CDomDocument::load(VARIANT source, VARIANT_BOOL* isSuccessful)
{
    // Set first so that every early return below reports failure to a caller who passed the flag.
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    if (source.vt != VT_UNKNOWN || !source.punkVal) return E_INVALIDARG;
    ComPtr<ISequentialStream> stream;
    if (FAILED(source.punkVal->QueryInterface(IID_IStream, stream.ReleaseAndGetVoidAddress())) &&
        FAILED(source.punkVal->QueryInterface(IID_ISequentialStream, stream.ReleaseAndGetVoidAddress())))
        return E_INVALIDARG;
    if (!stream) return E_INVALIDARG;

    ComPtr<CDomStore> store = AdoptRef(CDomStore::Create());
    if (!store) return E_OUTOFMEMORY;
    LoadOutcome outcome = BuildDocument(stream.Get(), *store.Get());
    if (outcome.code != 0) {
        // A failed load leaves an empty document, not a part of the tree; the part goes first.
        store.Reset();
        store = AdoptRef(CDomStore::Create());
        if (!store) return E_OUTOFMEMORY;
    }
    ComPtr<IXMLDOMParseError> parseError = AdoptRef<IXMLDOMParseError>(
        CDomParseError::Create(outcome.code, outcome.line, outcome.position, std::move(outcome.reason)));
    if (!parseError) return E_OUTOFMEMORY;
    // The members are untouched up to here, so a bad argument or lack of memory leaves the
    // previous document and its error in place.
    m_store = std::move(store);
    m_parseError = std::move(parseError);
    const bool succeeded = outcome.code == 0;
    if (isSuccessful) *isSuccessful = succeeded ? VARIANT_TRUE : VARIANT_FALSE;
    // A parse failure gives S_FALSE, which FAILED() does not catch; callers must compare with S_OK
    // or read the flag.
    return succeeded ? S_OK : S_FALSE;
}

HRESULT CDomDocument::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled)
{
    if (!supported || !enabled) return E_POINTER;
    if (!IsSafetyInterface(iid)) {
        *supported = *enabled = 0;
        return E_NOINTERFACE;
    }
    *supported = kSupportedSafetyOptions;
    *enabled = m_safetyOptions;
    return S_OK;
}

HRESULT CDomDocument::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled)
{
    if (!IsSafetyInterface(iid)) return E_NOINTERFACE;
    if (mask & ~kSupportedSafetyOptions) return E_FAIL;
    // Only bits in `mask` change: with 1 stored, mask 2 and enabled 2 give 3, while mask 2 and
    // enabled 0 give 1.
    m_safetyOptions = (m_safetyOptions & ~mask) | (enabled & mask);
    return S_OK;
}

HRESULT CreateDomDocument(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    ComPtr<IXMLDOMDocument> document;
    document.Attach(CDomDocument::Create());
    if (!document) return E_OUTOFMEMORY;
    // The caller's reference comes from this call; the creation reference goes with `document` on
    // return, so an unsupported iid destroys the new object.
    return document->QueryInterface(iid, object);
}

void RegisterXmlDomClasses() { RegisterInprocClass(CLSID_DOMDocument, CreateDomDocument); }
