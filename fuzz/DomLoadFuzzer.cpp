// Feeds the DOM's load with the input through a memory stream, then walks what it built. The
// first byte picks how many bytes each Read hands out (0: everything at once), so that chunk
// boundaries fall everywhere; the rest is the document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/platform/xmldom/DomTestSupport.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/xmldom/DomStore.h"

namespace {

// Enough to touch every kind of node of a small document; shared entity content can make the
// tree seen through the interfaces exponentially larger than the store, so the walk is bounded.
constexpr int kLargestWalk = 20000;

// Every text the component hands out is well-formed UTF-16: a surrogate only in a pair.
void CheckText(const Bstr& owned)
{
    const std::u16string_view text = owned.View();
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) __builtin_trap();
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            __builtin_trap();
        }
    }
}

void Touch(IXMLDOMNode* node)
{
    Bstr text;
    node->get_nodeName(text.ReleaseAndGetAddressOf());
    CheckText(text);
    node->get_nodeTypeString(text.ReleaseAndGetAddressOf());
    node->get_text(text.ReleaseAndGetAddressOf());
    CheckText(text);
    VARIANT_BOOL hasChildren = VARIANT_FALSE;
    node->hasChildNodes(&hasChildren);
    ComPtr<IXMLDOMNode> parent;
    node->get_parentNode(parent.ReleaseAndGetAddressOf());
}

void Walk(IXMLDOMNode* top)
{
    int budget = kLargestWalk;
    std::vector<ComPtr<IXMLDOMNode>> pending{ComPtr<IXMLDOMNode>(top)};
    while (!pending.empty() && budget-- > 0) {
        ComPtr<IXMLDOMNode> node = std::move(pending.back());
        pending.pop_back();
        Touch(node.Get());
        ComPtr<IXMLDOMNamedNodeMap> attributes;
        if (node->get_attributes(attributes.ReleaseAndGetAddressOf()) == S_OK && attributes) {
            LONG length = 0;
            attributes->get_length(&length);
            for (LONG i = 0; i < length && i < 64; ++i) {
                ComPtr<IXMLDOMNode> attribute;
                if (attributes->get_item(i, attribute.ReleaseAndGetAddressOf()) == S_OK) pending.push_back(attribute);
            }
        }
        ComPtr<IXMLDOMNode> child;
        node->get_firstChild(child.ReleaseAndGetAddressOf());
        while (child && budget > 0) {
            pending.push_back(child);
            ComPtr<IXMLDOMNode> next;
            child->get_nextSibling(next.ReleaseAndGetAddressOf());
            child = next;
            --budget;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const ULONG chunk = data[0] == 0 ? 0xFFFFFFFFu : data[0];
    {
        const LoadResult result = LoadXml(std::string(reinterpret_cast<const char*>(data + 1), size - 1), chunk);
        if (!result.document) return 0;
        // The contract of the parse-error object: a failure always says where and why.
        if ((result.status == S_OK) != result.succeeded) __builtin_trap();
        if (!result.succeeded && (result.code >= 0 || result.line < 1 || result.position < 1 || result.reason.empty()))
            __builtin_trap();
        if (result.succeeded && (result.code != 0 || result.line != 0 || result.position != 0)) __builtin_trap();
        if (result.succeeded) Walk(result.document.Get());
    }
    // Every node and the document let go: the store must be gone with them.
    if (CDomStore::LiveCount() != 0) __builtin_trap();
    return 0;
}
