/*
 * Feeds byte strings to a DOM document through in-memory streams and turns COM out-parameters into
 * plain strings and smart pointers, so that a test can nest calls such as NameOf(Parent(x)). Every
 * load here ends in one stream-to-document helper, whether the document is new or already in use.
 * The node readers drop the HRESULT, so a test that needs to tell S_OK from S_FALSE must call the
 * interface itself.
 */
#include "DomTestSupport.h"

#include "platform/com/Bstr.h"
#include "platform/win/Unicode.h"
#include "platform/xmldom/DomDocument.h"
#include "platform/xmldom/DomDump.h"

namespace {

HRESULT LoadStreamInto(IXMLDOMDocument* document, IUnknown* stream, VARIANT_BOOL* ok)
{
    VARIANT source;
    VariantInit(&source);
    // The variant borrows the stream: no reference is added, so it must not be cleared here, and
    // the caller has to keep the stream alive through load().
    source.vt = VT_UNKNOWN;
    source.punkVal = stream;
    return document->load(source, ok);
}

}  // namespace

HRESULT LoadInto(IXMLDOMDocument* document, const std::string& bytes, VARIANT_BOOL* ok)
{
    auto stream = AdoptRef(CMemoryStream::Create(bytes));
    return LoadStreamInto(document, stream.Get(), ok);
}

LoadResult LoadFrom(IUnknown* stream)
{
    LoadResult result;
    // On this early return the defaults stand: status is E_FAIL, not the code of the failed
    // creation, and succeeded is false.
    if (FAILED(CreateDomDocument(IID_IXMLDOMDocument, result.document.ReleaseAndGetVoidAddress()))) return result;
    VARIANT_BOOL ok = VARIANT_FALSE;
    result.status = LoadStreamInto(result.document.Get(), stream, &ok);
    // Success comes from the flag, while status keeps the HRESULT apart, so a test can check both.
    result.succeeded = ok != VARIANT_FALSE;
    ComPtr<IXMLDOMParseError> error;
    result.document->get_parseError(error.ReleaseAndGetAddressOf());
    error->get_errorCode(&result.code);
    error->get_line(&result.line);
    error->get_linepos(&result.position);
    Bstr reason;
    error->get_reason(reason.ReleaseAndGetAddressOf());
    result.reason = Utf16ToUtf8(reason.View());
    return result;
}

LoadResult LoadXml(const std::string& bytes, ULONG chunk)
{
    auto stream = AdoptRef(CMemoryStream::Create(bytes, chunk));
    return LoadFrom(stream.Get());
}

std::string DumpXml(const std::string& bytes, ULONG chunk)
{
    LoadResult result = LoadXml(bytes, chunk);
    if (!result.succeeded) return "load failed: " + result.reason;
    return DumpDomTree(result.document.Get());
}

std::string NameOf(IXMLDOMNode* node)
{
    Bstr text;
    node->get_nodeName(text.ReleaseAndGetAddressOf());
    return Utf16ToUtf8(text.View());
}

std::string KindOf(IXMLDOMNode* node)
{
    Bstr text;
    node->get_nodeTypeString(text.ReleaseAndGetAddressOf());
    return Utf16ToUtf8(text.View());
}

std::string TextOf(IXMLDOMNode* node)
{
    Bstr text;
    node->get_text(text.ReleaseAndGetAddressOf());
    return Utf16ToUtf8(text.View());
}

ComPtr<IXMLDOMNode> FirstChild(IXMLDOMNode* node)
{
    ComPtr<IXMLDOMNode> child;
    node->get_firstChild(child.ReleaseAndGetAddressOf());
    return child;
}

ComPtr<IXMLDOMNode> NextSibling(IXMLDOMNode* node)
{
    ComPtr<IXMLDOMNode> sibling;
    node->get_nextSibling(sibling.ReleaseAndGetAddressOf());
    return sibling;
}

ComPtr<IXMLDOMNode> Parent(IXMLDOMNode* node)
{
    ComPtr<IXMLDOMNode> parent;
    node->get_parentNode(parent.ReleaseAndGetAddressOf());
    return parent;
}

ComPtr<IXMLDOMNode> DocumentElement(IXMLDOMDocument* document)
{
    ComPtr<IXMLDOMElement> element;
    document->get_documentElement(element.ReleaseAndGetAddressOf());
    // The returned pointer needs its own reference, because element gives its up on return.
    return ComPtr<IXMLDOMNode>(element.Get());
}
