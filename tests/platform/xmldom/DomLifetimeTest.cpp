// The objects' lives and contracts: interfaces, references, the store's memory, deep documents,
// reading the source, object safety and the class registration.
#include <gtest/gtest.h>

#include <vector>

#include "DomTestSupport.h"
#include "platform/com/ComRuntime.h"
#include "platform/xmldom/DomStore.h"
#include "platform/xmldom/MappedBuffer.h"
#include "platform/xmldom/ParseErrorCodes.h"

namespace {

TEST(DomLifetime, StoreGoesWithTheLastNodeNotWithTheDocument)
{
    // Other tests in the same process may leave stores alive, so the checks compare with this
    // starting count rather than with zero.
    const long before = CDomStore::LiveCount();
    ComPtr<IXMLDOMNode> text;
    {
        LoadResult result = LoadXml("<a><b>t</b></a>");
        ASSERT_TRUE(result.succeeded);
        // The text is reached through a and b, and the temporary pointers to both are gone after
        // this statement.
        text = FirstChild(FirstChild(DocumentElement(result.document.Get()).Get()).Get());
    }
    // The document went with the block above, so the one store still alive is held by the text
    // node alone. It must keep the whole tree, not just its own node: the walk up from "t" through
    // b still reaches a.
    EXPECT_EQ(CDomStore::LiveCount(), before + 1);
    EXPECT_EQ(TextOf(text.Get()), "t");
    EXPECT_EQ(NameOf(Parent(Parent(text.Get()).Get()).Get()), "a");
    text.Reset();
    EXPECT_EQ(CDomStore::LiveCount(), before);
}

// Node objects come in slabs that name their store; objects of two documents, many slabs of
// them, each answer from their own document and let each store go with its own last object.
TEST(DomLifetime, ManyNodeObjectsOfTwoDocumentsKeepTheirOwnStores)
{
    constexpr int kChildren = 50000;
    std::string first = "<first>";
    std::string second = "<second>";
    for (int i = 0; i < kChildren; ++i) {
        first += "<a/>";
        second += "<b>t</b>";
    }
    first += "</first>";
    second += "</second>";
    const long before = CDomStore::LiveCount();
    std::vector<ComPtr<IXMLDOMNode>> firstNodes;
    std::vector<ComPtr<IXMLDOMNode>> secondNodes;
    {
        LoadResult a = LoadXml(first);
        LoadResult b = LoadXml(second);
        ASSERT_TRUE(a.succeeded && b.succeeded);
        // Made in turn, so that the two stores' slabs interleave.
        ComPtr<IXMLDOMNode> x = FirstChild(DocumentElement(a.document.Get()).Get());
        ComPtr<IXMLDOMNode> y = FirstChild(DocumentElement(b.document.Get()).Get());
        // The walk ends when either list runs out, so both sizes are checked afterwards. Each
        // push_back keeps a reference of its own, which leaves x and y free to move on.
        while (x && y) {
            firstNodes.push_back(x);
            secondNodes.push_back(y);
            x = NextSibling(x.Get());
            y = NextSibling(y.Get());
        }
    }
    ASSERT_EQ(firstNodes.size(), std::size_t{kChildren});
    ASSERT_EQ(secondNodes.size(), std::size_t{kChildren});
    EXPECT_EQ(CDomStore::LiveCount(), before + 2);
    EXPECT_EQ(NameOf(firstNodes.back().Get()), "a");
    EXPECT_EQ(TextOf(secondNodes.back().Get()), "t");
    EXPECT_EQ(NameOf(Parent(secondNodes[kChildren / 2].Get()).Get()), "second");
    // Frees the objects at even indexes, so the remaining ones have released neighbours on both
    // sides. The node at index 1 must still find its parent, which shows that freeing part of the
    // objects does not release the store.
    for (std::size_t i = 0; i < firstNodes.size(); i += 2) firstNodes[i].Reset();
    EXPECT_EQ(NameOf(Parent(firstNodes[1].Get()).Get()), "first");
    // Drops the odd-indexed objects, the last ones of the first document. The count falls by
    // exactly one, and the second document's nodes must still answer.
    firstNodes.clear();
    EXPECT_EQ(CDomStore::LiveCount(), before + 1);
    EXPECT_EQ(NameOf(secondNodes.front().Get()), "b");
    secondNodes.clear();
    EXPECT_EQ(CDomStore::LiveCount(), before);
}

// A second load into the same document replaces the tree even when it fails, while a node taken
// from the earlier tree stays usable.
TEST(DomLifetime, EachLoadStartsFromACleanDocument)
{
    const long before = CDomStore::LiveCount();
    LoadResult result = LoadXml("<first/>");
    ASSERT_TRUE(result.succeeded);
    ComPtr<IXMLDOMNode> first = DocumentElement(result.document.Get());
    // Starts as true so that the check below proves that the failing load wrote false.
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(LoadInto(result.document.Get(), "<second><unclosed></second>", &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_FALSE(DocumentElement(result.document.Get()));
    EXPECT_FALSE(FirstChild(result.document.Get()));
    EXPECT_EQ(NameOf(first.Get()), "first");
    first.Reset();
    // Releasing the old node frees the first tree's store; the one that remains belongs to the
    // document, which is still alive here.
    EXPECT_EQ(CDomStore::LiveCount(), before + 1);
}

// Guards against work that recurses once per level, which could exhaust the stack at this depth in
// parsing, in collecting text or in freeing.
TEST(DomLifetime, MillionDeepDocumentLoadsWalksAndFrees)
{
    constexpr int kDepth = 1000000;
    std::string xml;
    // Each level takes seven characters, three for the start tag and four for the end tag; the
    // spare 16 cover the text in the middle.
    xml.reserve(kDepth * 7 + 16);
    for (int i = 0; i < kDepth; ++i) xml += "<e>";
    xml += "deep";
    for (int i = 0; i < kDepth; ++i) xml += "</e>";
    const long before = CDomStore::LiveCount();
    {
        LoadResult result = LoadXml(xml);
        ASSERT_TRUE(result.succeeded) << result.reason;
        ComPtr<IXMLDOMNode> node = DocumentElement(result.document.Get());
        int depth = 0;
        // The walk starts on the outermost element, so it takes 999,999 steps to the innermost one
        // and one more to the text node, which makes depth equal kDepth. The text node has no
        // child and ends the loop.
        while (ComPtr<IXMLDOMNode> child = FirstChild(node.Get())) {
            node = child;
            ++depth;
        }
        EXPECT_EQ(depth, kDepth);
        EXPECT_EQ(TextOf(node.Get()), "deep");
        // Asking the outermost element for its text has to descend through all the levels to find
        // the one text node.
        EXPECT_EQ(TextOf(DocumentElement(result.document.Get()).Get()), "deep");
    }
    EXPECT_EQ(CDomStore::LiveCount(), before);
}

TEST(DomLoad_Source, ReadsInLargeChunksUntilTheEnd)
{
    auto stream = AdoptRef(CMemoryStream::Create("<a/>"));
    LoadResult result = LoadFrom(stream.Get());
    ASSERT_TRUE(result.succeeded);
    EXPECT_GE(stream->LargestRequest(), 65536u);
    // One read takes the four bytes and a second one learns that the stream has ended.
    EXPECT_EQ(stream->ReadCount(), 2);
}

// A stream that offers ISequentialStream alone and ends with S_FALSE on its last bytes.
class CSequentialOnly final : public ISequentialStream {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_ISequentialStream) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the counts are fixed and Release never destroys it.
    // That is also why QueryInterface can hand out the pointer without counting.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        // Every call delivers the same seven bytes, whatever size is asked for, so the buffer must
        // hold at least that many. A reader that went on after S_FALSE would get a second document
        // element and fail the load.
        const std::string bytes = "<only/>";
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buffer));
        *read = static_cast<ULONG>(bytes.size());
        ++reads;
        return S_FALSE;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    int reads = 0;
};

TEST(DomLoad_Source, TakesASequentialStreamAndItsLastBytesWithSFalse)
{
    CSequentialOnly stream;
    LoadResult result = LoadFrom(&stream);
    ASSERT_TRUE(result.succeeded) << result.reason;
    EXPECT_EQ(NameOf(DocumentElement(result.document.Get()).Get()), "only");
    EXPECT_EQ(stream.reads, 1);
}

TEST(DomLoad_Source, RefusesWhatIsNotAStream)
{
    LoadResult result = LoadXml("<a/>");
    VARIANT source;
    VariantInit(&source);
    VARIANT_BOOL ok = VARIANT_TRUE;
    // VariantInit leaves the source as VT_EMPTY, which holds no object at all; the second call
    // passes an object that is not a stream.
    EXPECT_EQ(result.document->load(source, &ok), E_INVALIDARG);
    EXPECT_EQ(ok, VARIANT_FALSE);
    source.vt = VT_UNKNOWN;
    // The pointer is borrowed: no reference is added for the VARIANT, so it must not be passed to
    // VariantClear.
    source.punkVal = result.document.Get();
    EXPECT_EQ(result.document->load(source, &ok), E_INVALIDARG);
}

TEST(DomInterfaces, QueryInterfaceAnswersOnlyWhatEachObjectIs)
{
    LoadResult result = LoadXml("<a>t</a>");
    // A non-null start value makes it visible when a refused query sets the pointer to null.
    void* object = reinterpret_cast<void*>(1);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(result.document->QueryInterface(IID_IObjectSafety, &object), S_OK);
    // A successful query hands over a reference, released here through the interface that was
    // asked for, since a void pointer can only be cast back to that type.
    static_cast<IObjectSafety*>(object)->Release();
    EXPECT_EQ(result.document->QueryInterface(IID_IXMLDOMNode, &object), S_OK);
    static_cast<IXMLDOMNode*>(object)->Release();
    EXPECT_EQ(result.document->QueryInterface(IID_IXMLDOMElement, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    ComPtr<IXMLDOMNode> element = DocumentElement(result.document.Get());
    EXPECT_EQ(element->QueryInterface(IID_IXMLDOMElement, &object), S_OK);
    static_cast<IXMLDOMElement*>(object)->Release();
    ComPtr<IXMLDOMNode> text = FirstChild(element.Get());
    EXPECT_EQ(text->QueryInterface(IID_IXMLDOMElement, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(text->QueryInterface(IID_IXMLDOMDocument, &object), E_NOINTERFACE);
    EXPECT_EQ(text->get_nodeName(nullptr), E_POINTER);
    EXPECT_EQ(result.document->get_documentElement(nullptr), E_POINTER);
}

TEST(DomInterfaces, ObjectSafetyRecordsTheOptions)
{
    LoadResult result = LoadXml("<a/>");
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(result.document.As(safety), S_OK);
    DWORD supported = 0;
    DWORD enabled = 0;
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IXMLDOMDocument, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA);
    EXPECT_EQ(enabled, 0u);
    // The second argument is the mask of options to change and the third their new values. The
    // mask names both options, so this call turns one on and the later call with 0 turns both off.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IXMLDOMDocument, supported, INTERFACESAFE_FOR_UNTRUSTED_DATA),
              S_OK);
    safety->GetInterfaceSafetyOptions(IID_IXMLDOMDocument, &supported, &enabled);
    EXPECT_EQ(enabled, INTERFACESAFE_FOR_UNTRUSTED_DATA);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IXMLDOMDocument, supported, 0), S_OK);
    safety->GetInterfaceSafetyOptions(IID_IXMLDOMDocument, &supported, &enabled);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IStream, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IStream, 1, 1), E_NOINTERFACE);
}

TEST(DomRegistration, CoCreateInstanceMakesADocument)
{
    // S_FALSE, for a thread that is already initialized, also passes, and like S_OK it has to be
    // balanced by CoUninitialize.
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
    RegisterXmlDomClasses();
    ComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                               IID_IXMLDOMDocument, document.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_TRUE(document);
    EXPECT_EQ(KindOf(document.Get()), "document");
    EXPECT_EQ(NameOf(document.Get()), "#document");
    EXPECT_EQ(document->put_async(VARIANT_FALSE), S_OK);
    // Takes the class out again so that the registration does not carry over into other tests.
    UnregisterInprocClass(CLSID_DOMDocument);
    CoUninitialize();
}

// Memory that runs out part way gives a parse error and frees what was built.
TEST(DomLifetime, RunningOutOfMemoryIsAParseErrorAndLeaksNothing)
{
    std::string xml = "<r>";
    while (xml.size() < 3'000'000) xml += "<item name='value'>some text</item>\n";
    xml += "</r>";
    const long before = CDomStore::LiveCount();
    // One MiB is well below the three million characters of the source, so the load runs out part
    // way.
    CMappedBuffer::LimitForTesting(std::size_t{1} << 20);
    LoadResult result = LoadXml(xml);
    // Zero lifts the limit. This comes before the checks because the setting outlives the load and
    // would affect later ones.
    CMappedBuffer::LimitForTesting(0);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kDocumentTooLarge);
    EXPECT_NE(result.reason.find("memory"), std::string::npos) << result.reason;
    EXPECT_FALSE(DocumentElement(result.document.Get()));
    result.document.Reset();
    EXPECT_EQ(CDomStore::LiveCount(), before);
    // The same text loads once the limit is gone, so the failure came from the limit and left
    // nothing behind that blocks a later load.
    EXPECT_TRUE(LoadXml(xml).succeeded);
}

}  // namespace
