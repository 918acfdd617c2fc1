#include "DomTestSupport.h"

#include "platform/win/Unicode.h"
#include "platform/xmldom/DomDocument.h"
#include "platform/xmldom/DomDump.h"

LoadResult LoadFrom(IUnknown* stream)
{
    LoadResult result;
    if (FAILED(CreateDomDocument(IID_IXMLDOMDocument, result.document.ReleaseAndGetVoidAddress()))) return result;
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = stream;
    VARIANT_BOOL ok = VARIANT_FALSE;
    result.status = result.document->load(source, &ok);
    result.succeeded = ok != VARIANT_FALSE;
    ComPtr<IXMLDOMParseError> error;
    result.document->get_parseError(error.ReleaseAndGetAddressOf());
    error->get_errorCode(&result.code);
    error->get_line(&result.line);
    error->get_linepos(&result.position);
    BSTR reason = nullptr;
    error->get_reason(&reason);
    result.reason = Take(reason);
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

std::string Take(BSTR text)
{
    std::string result = Utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text)));
    SysFreeString(text);
    return result;
}

std::string NameOf(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    node->get_nodeName(&text);
    return Take(text);
}

std::string KindOf(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    node->get_nodeTypeString(&text);
    return Take(text);
}

std::string TextOf(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    node->get_text(&text);
    return Take(text);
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
    return ComPtr<IXMLDOMNode>(element.Get());
}
