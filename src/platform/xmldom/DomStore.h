// The parsed document: fixed-size node records in arrays, interned names and all character data
// in one arena of UTF-8 texts (an attribute value stands behind its length, whose last byte is
// below 0x80, so each text still reads as UTF-8 on its own; see AttributeRecord). It is shared
// by the document object and every node object through an intrusive reference count and goes,
// with all its memory, when the last one lets go. The arrays and the arena grow in steps and may
// move while the document is built, so everything in the store refers by index and offset, and a
// reference or text from it is valid only until the next Add or Append; once loaded, the store
// no longer changes. Nothing in it recurses in the depth of the document. One thread at a time
// uses a document: only the reference count is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xmldom/MappedBuffer.h"

enum class NodeKind : std::uint8_t {
    Document,
    Element,
    Text,
    CdataSection,
    Comment,
    ProcessingInstruction,
    EntityReference,
    EntityContent,  // holds an entity's parsed replacement text; shared by all its references
};                  // at most 8 kinds: a record keeps the kind in 3 bits

inline constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

class CDomNode;

// What the prolog declared, beside the nodes: the XML declaration and the DOCTYPE, for a reader
// of the nodes outside the document element.
struct DocumentProlog {
    bool hasXmlDeclaration = false;
    std::string version;
    std::string encoding;  // empty when the declaration names none
    int standalone = -1;   // -1 when not declared, 0 for "no", 1 for "yes"
    bool hasDocumentType = false;
    std::string documentTypeName;
    std::string publicId;  // empty when there is none
    std::string systemId;
    // The document's child that the DOCTYPE follows, or kNoIndex when it comes before them all.
    std::uint32_t nodeBeforeDocumentType = kNoIndex;
};

// The records stand in document order, each one's subtree right after it, so a record's first
// child, when it has one, is the record that follows it (see CDomStore::FirstChild): the record
// keeps no index of it.
// Element: first = name id, second = first attribute index or kNoIndex.
// Text, CDATA section, comment: first = arena offset, second = length in bytes.
// Processing instruction: first = target name id, second = index into the PI data spans.
// Entity reference: first = name id, second = the index of the entity content it shares, or
// kNoIndex when it has no content.
struct NodeRecord {
    std::uint32_t parent;
    std::uint32_t first;
    std::uint32_t second;

    NodeKind Kind() const { return static_cast<NodeKind>(m_siblingAndKind >> kKindShift); }
    std::uint32_t NextSibling() const
    {
        const std::uint32_t sibling = m_siblingAndKind & kSiblingMask;
        return sibling == kSiblingMask ? kNoIndex : sibling;
    }
    void SetNextSibling(std::uint32_t sibling)
    {
        m_siblingAndKind = (m_siblingAndKind & ~kSiblingMask) | (sibling & kSiblingMask);
    }
    void SetKind(NodeKind kind)
    {
        m_siblingAndKind = (m_siblingAndKind & kSiblingMask) | (static_cast<std::uint32_t>(kind) << kKindShift);
    }

    // The kind shares a word with the next sibling: 3 bits and 29.
    static constexpr unsigned kKindShift = 29;
    static constexpr std::uint32_t kSiblingMask = (1u << kKindShift) - 1;
    std::uint32_t m_siblingAndKind;
};
static_assert(sizeof(NodeRecord) == 16);

struct TextSpan {
    std::uint32_t offset;
    std::uint32_t length;
};

// The attributes of one element stand together; the last one has kLastAttribute in its name.
// `value` is where the value stands in the arena behind its length, which the arena keeps there
// in 7-bit groups, lowest first, the top bit set on all but the last: a record of 8 bytes where
// one with the length would take 12, at the price of a byte in the arena for a value shorter
// than 128 bytes (an attribute-heavy file holds many short values). Read it with
// CDomStore::AttributeValue.
struct AttributeRecord {
    std::uint32_t name;
    std::uint32_t value;
};
inline constexpr std::uint32_t kLastAttribute = 0x80000000u;

class CDomStore {
public:
    // A new store holding the document node alone, with one reference; null when memory runs out.
    static CDomStore* Create();
    void AddRef() { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // How many stores exist: lets tests see that a document's memory went with its last reference.
    static long LiveCount();

    const NodeRecord& Node(std::uint32_t index) const { return m_nodes[index]; }
    std::size_t NodeCount() const { return m_nodes.Size(); }
    NodeRecord& Node(std::uint32_t index) { return m_nodes[index]; }
    // The first child of the record at `index`, or kNoIndex: the next record when it is a child.
    // An entity reference's children are those of its content (see EntityContent).
    std::uint32_t FirstChild(std::uint32_t index) const
    {
        const std::size_t next = std::size_t{index} + 1;
        return next < m_nodes.Size() && m_nodes[next].parent == index ? static_cast<std::uint32_t>(next) : kNoIndex;
    }
    // Appends a node; kNoIndex when memory or indices run out. Nodes come in document order (a
    // node after its parent and after all of its previous sibling's subtree), as FirstChild needs.
    std::uint32_t AddNode(NodeKind kind, std::uint32_t parent, std::uint32_t first, std::uint32_t second);

    const AttributeRecord& Attribute(std::uint32_t index) const { return m_attributes[index]; }
    AttributeRecord& Attribute(std::uint32_t index) { return m_attributes[index]; }
    std::size_t AttributeCount() const { return m_attributes.Size(); }
    // False when memory or indices run out: attributes are counted in the same 29 bits as nodes.
    bool AddAttribute(const AttributeRecord& record)
    {
        return m_attributes.Size() < NodeRecord::kSiblingMask - 1 && m_attributes.Push(record);
    }
    // The number of attributes of an element whose first attribute is `first` (kNoIndex: none).
    std::uint32_t ElementAttributeCount(std::uint32_t first) const;

    // The arena: text is appended at the end and can be taken back while it is still the last.
    std::size_t TextSize() const { return m_text.Size(); }
    // False when memory or 32-bit offsets run out. `data` must not lie in the arena, which may move.
    bool AppendText(const char* data, std::size_t length);
    void TruncateText(std::size_t size) { m_text.Truncate(size); }
    std::string_view Text(std::uint32_t offset, std::uint32_t length) const
    {
        return {reinterpret_cast<const char*>(m_text.Data()) + offset, length};
    }
    // Appends an attribute value, with its length ahead of it, and gives where that starts in
    // `offset` (for AttributeRecord::value); false as AppendText.
    bool AppendAttributeValue(std::string_view value, std::uint32_t& offset);
    // Where an attribute's value stands in the arena, its length not included.
    TextSpan AttributeValue(const AttributeRecord& record) const
    {
        const std::uint8_t* at = m_text.Data() + record.value;
        std::uint32_t length = 0;
        for (unsigned shift = 0;; shift += 7) {
            const std::uint8_t byte = *at++;
            length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        return {static_cast<std::uint32_t>(at - m_text.Data()), length};
    }
    std::string_view Text(const AttributeRecord& record) const
    {
        const TextSpan span = AttributeValue(record);
        return Text(span.offset, span.length);
    }

    // Names are interned under a key (the parser's form of the name) and kept in their written form.
    std::uint32_t InternName(std::string_view key, std::string_view writtenName);
    // The id interned under `key`, or kNoIndex.
    std::uint32_t FindName(std::string_view key) const
    {
        const auto found = m_nameIds.find(key);
        return found == m_nameIds.end() ? kNoIndex : found->second;
    }
    const std::string& Name(std::uint32_t id) const { return m_names[id & ~kLastAttribute]; }
    std::size_t NameCount() const { return m_names.size(); }

    std::uint32_t AddProcessingInstructionData(TextSpan span);
    TextSpan ProcessingInstructionData(std::uint32_t index) const { return m_processingInstructionData[index]; }

    // The content node of each reading of an internal entity's replacement text (one for each
    // context its references see), kNoIndex while not parsed.
    std::uint32_t EntityContent(std::uint32_t entity) const { return m_entityContent[entity]; }
    std::vector<std::uint32_t>& EntityContents() { return m_entityContent; }

    const DocumentProlog& Prolog() const { return m_prolog; }
    DocumentProlog& Prolog() { return m_prolog; }

    std::uint32_t DocumentElement() const { return m_documentElement; }
    void SetDocumentElement(std::uint32_t index) { m_documentElement = index; }

    // Node objects are kObjectSize bytes, their vtable pointer alone. They come in aligned slabs
    // that begin with their store; beside the objects a slab keeps each one's place word (what it
    // points at, as CDomNode reads it) and reference count, found from the object's address.
    // Freed with the store.
    static constexpr std::size_t kObjectSize = 8;
    // A block for an object whose place word is `place`, with one reference; throws
    // std::bad_alloc when memory runs out.
    void* AllocateObject(std::uint32_t place);
    // Takes back a block whose count has come to 0.
    void FreeObject(void* block);
    static CDomStore* OwnerOfObject(const void* block) { return SlabOf(block)->store; }
    static std::uint32_t ObjectPlace(const void* block)
    {
        const ObjectSlab* slab = SlabOf(block);
        return slab->places[SlotOf(slab, block)];
    }
    // Adds a reference to the object in `block` and gives the new count.
    static std::uint32_t AddObjectReference(const void* block)
    {
        ObjectSlab* slab = SlabOf(block);
        std::uint8_t& cell = slab->counts[SlotOf(slab, block)];
        std::atomic_ref<std::uint8_t> count(cell);
        std::uint8_t seen = count.load(std::memory_order_relaxed);
        while (seen + 1 < kCountPinned) {
            if (count.compare_exchange_weak(seen, static_cast<std::uint8_t>(seen + 1), std::memory_order_relaxed))
                return seen + 1u;
        }
        return slab->store->AddLargeReference(block, cell);
    }
    // Takes a reference from the object in `block` and gives the count left; at 0 the caller
    // frees the block.
    static std::uint32_t ReleaseObjectReference(const void* block)
    {
        ObjectSlab* slab = SlabOf(block);
        std::uint8_t& cell = slab->counts[SlotOf(slab, block)];
        std::atomic_ref<std::uint8_t> count(cell);
        std::uint8_t seen = count.load(std::memory_order_relaxed);
        while (seen < kCountPinned) {
            // The last release must see every write made through the object's other references.
            if (count.compare_exchange_weak(seen, static_cast<std::uint8_t>(seen - 1), std::memory_order_acq_rel))
                return seen - 1u;
        }
        return slab->store->ReleaseLargeReference(block, cell);
    }
    // The entity reference node through which a node object was reached, kept apart for the
    // few objects that have one.
    void SetObjectVia(const void* object, CDomNode* via) { m_objectVias[object] = via; }
    CDomNode* TakeObjectVia(const void* object);
    CDomNode* ObjectVia(const void* object) const { return m_objectVias.at(object); }

private:
    CDomStore() = default;
    ~CDomStore();

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::atomic<long> m_references{1};
    CMappedArray<NodeRecord> m_nodes;
    CMappedArray<AttributeRecord> m_attributes;
    CMappedBuffer m_text;
    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> m_nameIds;
    std::vector<TextSpan> m_processingInstructionData;
    std::vector<std::uint32_t> m_entityContent;
    std::uint32_t m_documentElement = kNoIndex;
    DocumentProlog m_prolog;

    // A slab of 256 KiB: its store, then the objects, their place words and their counts, side
    // by side, so that an object's slot indexes all three. A count of kCountInTable stands for
    // one kept in m_tableCounts (an object with that many references is rare, and a byte per
    // object is what the view's millions of items can afford); kCountPinned marks an object
    // whose count could not move to the table for want of memory, which then lives as long as
    // the process: a leak rather than an early free.
    static constexpr std::size_t kSlabSize = std::size_t{1} << 18;
    static constexpr std::size_t kSlabHeaderSize = 64;
    static constexpr std::size_t kObjectsPerSlab = (kSlabSize - kSlabHeaderSize) / (kObjectSize + 4 + 1);
    static constexpr std::uint8_t kCountInTable = 0xFF;
    static constexpr std::uint8_t kCountPinned = 0xFE;
    struct ObjectSlab {
        CDomStore* store;
        std::byte header[kSlabHeaderSize - sizeof(CDomStore*)];
        std::byte objects[kObjectsPerSlab * kObjectSize];
        std::uint32_t places[kObjectsPerSlab];
        std::uint8_t counts[kObjectsPerSlab];
    };
    static_assert(sizeof(ObjectSlab) <= kSlabSize);
    // The counts change through const objects: a reference count is not the object's value.
    static ObjectSlab* SlabOf(const void* block)
    {
        return reinterpret_cast<ObjectSlab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabSize - 1));
    }
    static std::size_t SlotOf(const ObjectSlab* slab, const void* block)
    {
        return static_cast<std::size_t>(static_cast<const std::byte*>(block) - slab->objects) / kObjectSize;
    }
    // The counts from kCountPinned - 1 up, through the table.
    std::uint32_t AddLargeReference(const void* block, std::uint8_t& count);
    std::uint32_t ReleaseLargeReference(const void* block, std::uint8_t& count);
    std::uint32_t AddTableReference(const void* block, std::uint8_t& count);
    std::uint32_t ReleaseTableReference(const void* block, std::uint8_t& count);

    struct FreeBlock {
        FreeBlock* next;
    };
    std::vector<ObjectSlab*> m_slabs;
    FreeBlock* m_freeBlocks = nullptr;
    std::size_t m_slabUsed = 0;  // the current slab's slots handed out so far
    std::mutex m_tableLock;
    std::unordered_map<const void*, std::uint32_t> m_tableCounts;
    std::unordered_map<const void*, CDomNode*> m_objectVias;
};
