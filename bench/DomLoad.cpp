// Loads one file into the DOM the way the tree view does (synchronous load through a file
// stream) and nothing more: no view, no items. Set beside the expat floor, it shows what the
// DOM's own load costs, without what the view builds on top of it.
// Exit status 0 when the file is well-formed, 1 with a one-line message otherwise.
// Usage: tq_dom_load FILE
#include <cstdio>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/win/Unicode.h"
#include "platform/xmldom/XmlDom.h"
#include "stream/FileStream.h"

namespace {

int Fail(const char* path, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", path, what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tq_dom_load FILE\n");
        return 2;
    }
    const char* path = argv[1];
    RegisterXmlDomClasses();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail(path, "COM would not start");

    ComPtr<IXMLDOMDocument> document;
    CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                     document.ReleaseAndGetVoidAddress());
    if (!document) return Fail(path, "no DOM document could be made");
    document->put_async(VARIANT_FALSE);

    auto* stream = new CFileStream;
    if (!stream->Open(Utf8ToUtf16(path).c_str())) {
        stream->Release();
        return Fail(path, "cannot be opened");
    }
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = stream;
    VARIANT_BOOL isSuccessful = VARIANT_FALSE;
    const HRESULT loaded = document->load(source, &isSuccessful);
    stream->Release();
    if (FAILED(loaded)) return Fail(path, "the load failed");

    if (isSuccessful == VARIANT_FALSE) {
        ComPtr<IXMLDOMParseError> error;
        document->get_parseError(error.ReleaseAndGetAddressOf());
        LONG line = 0;
        LONG position = 0;
        Bstr reason;
        if (error) {
            error->get_line(&line);
            error->get_linepos(&position);
            error->get_reason(reason.ReleaseAndGetAddressOf());
        }
        std::string text = Utf16ToUtf8(reason.View());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "%s: line %ld, position %ld: %s\n", path, static_cast<long>(line),
                     static_cast<long>(position), text.c_str());
        return 1;
    }
    document.Reset();
    CoUninitialize();
    return 0;
}
