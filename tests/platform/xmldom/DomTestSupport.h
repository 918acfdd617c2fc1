// Loading inline XML into a fresh DOM document for the tests, and reading what came of it.
#pragma once

#include <string>

#include "MemoryStream.h"
#include "platform/com/ComPtr.h"
#include "platform/xmldom/XmlDom.h"

struct LoadResult {
    ComPtr<IXMLDOMDocument> document;
    HRESULT status = E_FAIL;
    bool succeeded = false;
    LONG code = 0;
    LONG line = 0;
    LONG position = 0;
    std::string reason;
};

// Loads `bytes` handed out `chunk` bytes per Read.
LoadResult LoadXml(const std::string& bytes, ULONG chunk = 0xFFFFFFFFu);
// Loads from a given stream object; `document` is null when none could be made.
LoadResult LoadFrom(IUnknown* stream);
// Loads `bytes` into an existing document, as load() with a stream; what load() returns, with
// its success in `ok`.
HRESULT LoadInto(IXMLDOMDocument* document, const std::string& bytes, VARIANT_BOOL* ok);
// The whole dump of the document (see DomDump.h); "load failed: <reason>" when it did not load.
std::string DumpXml(const std::string& bytes, ULONG chunk = 0xFFFFFFFFu);
// A node's name, kind and text.
std::string NameOf(IXMLDOMNode* node);
std::string KindOf(IXMLDOMNode* node);
std::string TextOf(IXMLDOMNode* node);
// A node's neighbours; null when there is none.
ComPtr<IXMLDOMNode> FirstChild(IXMLDOMNode* node);
ComPtr<IXMLDOMNode> NextSibling(IXMLDOMNode* node);
ComPtr<IXMLDOMNode> Parent(IXMLDOMNode* node);
ComPtr<IXMLDOMNode> DocumentElement(IXMLDOMDocument* document);
// The bytes of a string literal, NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}
