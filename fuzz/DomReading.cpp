/*
 * Turns a document's bytes into the flat list of items that a reading is compared by, taking them
 * from the tree the DOM builds. ReadWithDom loads the bytes into a fresh store, and only after a
 * successful load does ReadTree walk the records and feed a CReadingBuilder. A refused load keeps
 * the DOM's reason. A lack of memory or a full builder leaves the outcome as DocumentReading
 * starts out, with only a message set.
 */
#include "DomReading.h"

#include <string>
#include <vector>

#include "../tests/platform/xmldom/MemoryStream.h"
#include "platform/com/ComPtr.h"
#include "platform/xmldom/DomBuilder.h"
#include "platform/xmldom/DomStore.h"

namespace {

// What closes when the children of a node have been read.
enum class Closing { Nothing, Element, EntityContent };

struct Level {
    std::uint32_t next;  // the next child to read, kNoIndex when none is left
    Closing closing;
};

// Reads the tree below the document node in document order, an entity reference with content
// as that content between two boundaries, without recursion. False when the reading is full.
bool ReadTree(const CDomStore& store, CReadingBuilder& builder)
{
    // An explicit stack, so that deep nesting costs heap and not call stack. For <a>x</a> the
    // bottom level yields a and a second level yields x; when that one runs out it is popped and
    // EndElement is written, then the bottom level ends and closes nothing.
    std::vector<Level> levels{{store.FirstChild(0), Closing::Nothing}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == kNoIndex) {
            const Closing closing = level.closing;
            levels.pop_back();
            if (closing == Closing::Element && !builder.EndElement()) return false;
            if (closing == Closing::EntityContent && !builder.EntityBoundary()) return false;
            continue;
        }
        const std::uint32_t index = level.next;
        const NodeRecord& record = store.Node(index);
        // Must happen before the switch: a push_back below may move the vector's storage and leave
        // `level` dangling. It also makes the walk resume at the sibling once the pushed children
        // are done.
        level.next = record.NextSibling();
        bool room = true;
        switch (record.Kind()) {
        case NodeKind::Element: {
            std::vector<std::pair<std::string, std::string>> attributes;
            // An element's attributes lie side by side in the store: with record.second 5 and a
            // count of 2, records 5 and 6 are read.
            const std::uint32_t count = store.ElementAttributeCount(record.second);
            for (std::uint32_t i = 0; i < count; ++i) {
                const AttributeRecord& attribute = store.Attribute(record.second + i);
                attributes.emplace_back(store.Name(attribute.name), store.Text(attribute));
            }
            room = builder.StartElement(store.Name(record.first), std::move(attributes));
            levels.push_back({store.FirstChild(index), Closing::Element});
            break;
        }
        case NodeKind::Text: room = builder.Text(store.Text(record.first, record.second), false); break;
        case NodeKind::CdataSection: room = builder.CdataSection(store.Text(record.first, record.second)); break;
        case NodeKind::Comment: room = builder.Comment(store.Text(record.first, record.second)); break;
        case NodeKind::ProcessingInstruction: {
            const TextSpan data = store.ProcessingInstructionData(record.second);
            room = builder.ProcessingInstruction(store.Name(record.first), store.Text(data.offset, data.length));
            break;
        }
        case NodeKind::EntityReference: {
            // kNoIndex can come from either step, and both give a reference without content.
            const std::uint32_t content = record.second == kNoIndex ? kNoIndex : store.EntityContent(record.second);
            if (content == kNoIndex) {
                room = builder.EmptyReference(store.Name(record.first));
                break;
            }
            room = builder.EntityBoundary();
            // Content shared by several references is walked again for each one, so a small store
            // can still fill the builder.
            levels.push_back({store.FirstChild(content), Closing::EntityContent});
            break;
        }
        case NodeKind::Document:
        case NodeKind::EntityContent:
            // Neither stands among children; if one did, the difference shows as a missing item.
            break;
        }
        if (!room) return false;
    }
    return true;
}

}  // namespace

DocumentReading ReadWithDom(std::string_view bytes)
{
    DocumentReading reading;
    CDomStore* store = CDomStore::Create();
    if (!store) {
        reading.message = "no memory for a store";
        return reading;
    }
    auto stream = AdoptRef(CMemoryStream::Create(std::string(bytes)));
    const LoadOutcome outcome = BuildDocument(stream.Get(), *store);
    if (outcome.code == XmlParseError::kOutOfMemory) {
        reading.message = outcome.reason;
    } else if (outcome.code != 0) {
        reading.outcome = ReadingOutcome::Refused;
        reading.message = outcome.reason;
    } else {
        CReadingBuilder builder(CReadingBuilder::WhiteSpaceRuns::Kept);
        // Items are taken only after a complete walk; a partial one is dropped with the builder.
        if (ReadTree(*store, builder)) {
            reading.outcome = ReadingOutcome::Accepted;
            reading.items = builder.Finish();
        } else {
            reading.message = "the tree, entity content repeated, is larger than a reading may be";
        }
    }
    // Create's reference is given back here, after the last use of the records.
    store->Release();
    return reading;
}
