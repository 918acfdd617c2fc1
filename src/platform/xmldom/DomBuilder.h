// Parses a byte stream into a CDomStore with expat: the document's own content first, then the
// replacement text of each internal entity referenced in content, once for each context its
// references see (the namespace bindings and xml:space in force, where the text depends on them),
// in the order a reader meets them. Never reads an external DTD subset or an external entity.
// Nothing recurses in the depth of the document or of the entities.
// Internal to the component: it includes expat, which nothing outside this folder may.
#pragma once

#include <expat.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/xmldom/BindingStack.h"
#include "platform/xmldom/DomStore.h"
#include "platform/xmldom/EntityText.h"
#include "platform/xmldom/MappedBuffer.h"
#include "platform/xmldom/ParserHeap.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "platform/xmldom/PreparedInput.h"
#include "platform/xmldom/UnknownEncoding.h"

struct LoadOutcome {
    LONG code = 0;  // 0 or one of ParseErrorCodes.h
    LONG line = 0;  // 1-based, in characters; 0 on success
    LONG position = 0;
    std::string reason;  // UTF-8; empty on success
};

// Reads `stream` with Read alone, in chunks of kReadChunk bytes (PreparedInput.h), until it reports the end, and
// fills `store` (a fresh one). On failure the store holds whatever was built and is to be dropped.
// The parse runs on a thread of its own with a large stack (see ExpansionStack.h) while the reads
// stay on the calling thread (see ReadRelay.h); returns when both are done. Throws nothing.
LoadOutcome BuildDocument(ISequentialStream* stream, CDomStore& store);

// The reason given whenever memory runs out during a load.
inline constexpr const char* kOutOfMemoryReason = "There is not enough memory to load the document.";
// The reason given when entities expand past the bound, whether the parser's or the builder's.
inline constexpr const char* kEntitiesRefusal =
    "The document's entities expand to far more text than the document itself, so it was refused.";

// The parse behind BuildDocument: the expat handlers and the state of one load.
class CDomBuilder {
public:
    // `nestingLevels`: how many nested entity expansions the stack the parse runs on holds.
    CDomBuilder(CDomStore& store, std::size_t nestingLevels) : m_store(store), m_nestingLevels(nestingLevels) {}
    ~CDomBuilder()
    {
        if (m_parser) XML_ParserFree(m_parser);
    }

    LoadOutcome Run(ISequentialStream* stream);

private:
    struct EntityDeclaration {
        bool internal = false;
        bool unparsed = false;
        std::string value;
        std::uint32_t internalIndex = kNoIndex;  // into m_internalEntities
    };

    // What content reading an internal entity's replacement text needs, found the first time
    // content refers to it.
    struct EntityContentFacts {
        EntityTextFacts text;
        std::string standIn;                    // for a carriage return in sealed text (EntityText.h)
        std::vector<std::uint32_t> references;  // the internal entities its content refers to
    };

    struct InternalEntity {
        const std::string* name;
        const std::string* value;
        std::unique_ptr<EntityContentFacts> facts;
        // Whether its content, with the content of all it refers to, can read otherwise under
        // other namespace bindings (it has elements) or another xml:space (it has white space).
        enum class Dependence : std::uint8_t { Unknown, Judging, Known } dependence = Dependence::Unknown;
        bool dependsOnBindings = false;
        bool dependsOnSpace = false;
        std::uint32_t expanding = 0;  // readings of it on the path from the document to the one being read
    };

    // One reading of an entity's replacement text: the content that every reference seeing the
    // same context shares. Indexed like the store's entity contents.
    struct ContentReading {
        std::uint32_t entity;    // into m_internalEntities
        std::uint32_t bindings;  // a CBindingStack state; kNoBindings when the content does not depend on them
        bool preserve;
        bool read = false;
    };
    struct ReadingKey {
        std::uint32_t entity;
        std::uint32_t bindings;
        bool preserve;
        bool operator==(const ReadingKey&) const = default;
    };
    struct ReadingKeyHash {
        std::size_t operator()(const ReadingKey& key) const
        {
            return std::hash<std::uint64_t>{}(
                (std::uint64_t{key.entity} << 33 | std::uint64_t{key.bindings} << 1 | key.preserve) *
                0x9E3779B97F4A7C15ull);
        }
    };

    // The work left after the document's own parse, a stack: read a content where its first
    // reference stands in reading order, end a reading once all its content refers to is read,
    // or report a failure once everything a reader meets before it has been read.
    struct Step {
        enum class Kind : std::uint8_t { Read, Finish, Report } kind;
        std::uint32_t index;  // the reading, or into m_deferredFailures
        LONG line;            // where a reader meets the content: its outermost reference
        LONG position;
    };

    struct AttributeDeclaration {
        std::string element;
        std::string attribute;
        std::string type;
        std::string defaultValue;
        bool hasDefault = false;
        bool required = false;
        std::uint32_t next = kNoIndex;  // the element type's next one
    };
    // The attribute lists of one element type: its declarations in m_attributeDeclarations, in
    // the order declared.
    struct ElementDeclarations {
        std::uint32_t first = kNoIndex;
        std::uint32_t last = kNoIndex;
        bool defaultsNamespace = false;  // an xmlns attribute with a default
    };
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    template <class Value>
    using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

    struct Frame {
        std::uint32_t node;
        std::uint32_t lastChild;
        bool preserve;
    };

    // What one parse works on, the document's and then each entity content's: the next parse
    // starts from a new one.
    struct Pass {
        bool inEntity = false;
        std::uint32_t reading = kNoIndex;  // in an entity's parse, the content read
        LONG line = 0;                     // where a reader meets it
        LONG position = 0;
        std::string standIn{};  // of its entity
        // The open elements, below them the document or content node. In a mapping of its own,
        // not on the heap: a deep document's stack, grown there, would raise the allocator's
        // threshold for mapping large blocks, the parser's buffer would then come from the heap
        // too, and freeing that buffer after the parser's million small blocks makes the
        // allocator merge them all at once.
        CMappedArray<Frame> frames{};
        bool textPending = false;
        bool textAllWhite = true;
        std::size_t textStart = 0;
        bool inCdata = false;
        std::size_t cdataStart = 0;
        bool inDoctype = false;
        std::vector<std::pair<std::string, std::string>> pendingNamespaces{};
        std::vector<Step> met{};  // readings that the parse met, not read yet, in order
    };

    bool CreateParser(const XML_Char* encoding);
    bool ParseStream(ISequentialStream* stream);
    bool FitsTheBytes(std::string_view native) const;
    // Reads the document again from its start, as m_encodingReading says; `handed` is what the
    // parser was given. False after Fail.
    bool ReadAgain(std::string_view handed);
    // Whether the parse in progress reads UTF-16 (the document's may; an entity's small document
    // is UTF-8).
    bool ReadsUtf16() const { return !m_pass.inEntity && m_input.Utf16(); }
    // After the document's parse (`documentParsed` false: it failed with a kind of error that
    // content read before it may precede): reads every entity content its references need, in
    // reading order. False after Fail.
    bool ReadEntityContents(bool documentParsed);
    void ReadContent(const Step& step);
    bool ComposeEntityDocument(const ContentReading& reading, std::string& document);
    // The reading that a reference to internal entity `entity` made now shares: a new one for the
    // first reference in its context.
    std::uint32_t ReadingFor(std::uint32_t entity);
    EntityContentFacts& FactsOf(InternalEntity& entity);
    void JudgeDependence(std::uint32_t entity);
    // Counts `bytes` (text and nodes that no input byte of their own stands for) towards the
    // amplification bound; false, with the load failed for `reason`, past it.
    bool Expand(std::uint64_t bytes, const char* reason);
    static bool WaitsForEarlierErrors(LONG code);
    // The attribute lists of `element`, or null; they are indexed by element type the first time
    // they are looked up (after the internal subset), so a document that never looks pays nothing.
    const ElementDeclarations* DeclarationsOf(std::string_view element);

    void Fail(LONG code, std::string reason);
    void FailUnreadable(HRESULT result);
    void FailAt(LONG code, std::string reason, LONG line, LONG position);
    // Fails with the parser's error, by the table of its kinds (DomBuilderErrors.cpp).
    void FailFromParser();
    std::string ContextText(bool fromTagStart) const;
    // A reason more particular than the table's for `error`, told by the input and the state at
    // the error; empty when there is none.
    std::string ContextReason(XML_Error error) const;
    // The target of the processing instruction whose colon the parser stopped at; empty when it
    // stopped elsewhere.
    std::string TargetWithColon() const;
    // The reason for entity content that is not well-formed, `what` saying how.
    std::string EntityContentReason(std::string_view what) const;
    // "The `what` '`name`' contains a colon."
    static std::string ColonReason(std::string_view what, std::string_view name);
    LONG Column() const;
    LONG Line() const;

    // Text of a CDATA section, comment or PI with each stand-in for a carriage return back as
    // one; valid until the next call.
    std::string_view RestoreReturns(std::string_view text);
    void FlushText();
    // Opens an element or content node; false, with the load failed, when memory runs out.
    bool PushFrame(const Frame& frame);
    // Appends a node as the last child of the open element or entity content; kNoIndex, with the
    // load failed, when the store can hold no more nodes.
    std::uint32_t AddChild(NodeKind kind, std::uint32_t first, std::uint32_t second);
    // Appends `text` to the arena and gives where it starts in `offset`; false, with the load
    // failed, when the arena is full.
    bool AppendText(std::string_view text, std::uint32_t& offset);
    bool AddAttribute(std::uint32_t name, std::string_view value, std::uint32_t& firstAttribute);
    void AddEntityReference(std::string_view name);
    // The id of a name as the parser reports it; its written form is made only the first time. A
    // name without a namespace (an entity's, a target's, an xmlns attribute's) is its own key.
    [[gnu::always_inline]] std::uint32_t InternParserName(std::string_view raw);
    bool UndeclaredEntitiesAllowed() const { return !m_standalone && (m_hasExternalSubset || m_sawParameterReference); }

    // The parser's handlers, each with the parameters of its handler type after the user data.
    void OnStartElement(const XML_Char* name, const XML_Char** attributes);
    void OnEndElement(const XML_Char* name);
    void OnCharacterData(const XML_Char* data, int length);
    void OnComment(const XML_Char* data);
    void OnProcessingInstruction(const XML_Char* target, const XML_Char* data);
    void OnStartCdata();
    void OnEndCdata();
    void OnStartNamespace(const XML_Char* prefix, const XML_Char* uri);
    void OnEndNamespace(const XML_Char* prefix);
    // The prolog's declarations, kept in the store for a reader (DomBuilderProlog.cpp).
    void NoteXmlDeclaration(const XML_Char* version, const XML_Char* encoding, int standalone);
    void NoteDocumentType(const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId);
    void OnSkippedEntity(const XML_Char* name, int isParameterEntity);
    void OnDefault(const XML_Char* data, int length);
    int OnNotStandalone();
    void OnStartDoctype(const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId,
                        int hasInternalSubset);
    void OnEndDoctype();
    void OnNotationDeclaration(const XML_Char* name, const XML_Char* base, const XML_Char* systemId,
                               const XML_Char* publicId);
    void OnXmlDeclaration(const XML_Char* version, const XML_Char* encoding, int standalone);
    void OnEntityDeclaration(const XML_Char* name, int isParameterEntity, const XML_Char* value, int valueLength,
                             const XML_Char* base, const XML_Char* systemId, const XML_Char* publicId,
                             const XML_Char* notation);
    void OnAttributeList(const XML_Char* element, const XML_Char* attribute, const XML_Char* type,
                         const XML_Char* defaultValue, int required);
    int OnUnknownEncoding(const XML_Char* name, XML_Encoding* info);

    // Runs a handler unless the load has failed already; memory running out in it fails the load.
    template <class Body>
    void Guard(Body body)
    {
        if (m_failed) return;
        try {
            body();
        } catch (const std::bad_alloc&) {
            Fail(XmlParseError::kOutOfMemory, kOutOfMemoryReason);
        }
    }

    // The function the parser calls for the member `Handler`: the user data is the builder, the
    // other arguments are the member's, and the call runs within Guard. A handler with a result
    // gives the parser XML_STATUS_ERROR when it does not run, as the load has failed.
    template <auto Handler>
    struct Trampoline;
    template <class Result, class... Arguments, Result (CDomBuilder::*Handler)(Arguments...)>
    struct Trampoline<Handler> {
        static Result Call(void* data, Arguments... arguments)
        {
            CDomBuilder& self = *static_cast<CDomBuilder*>(data);
            if constexpr (std::is_void_v<Result>) {
                self.Guard([&] { (self.*Handler)(arguments...); });
            } else {
                Result result = XML_STATUS_ERROR;
                self.Guard([&] { result = (self.*Handler)(arguments...); });
                return result;
            }
        }
    };

    CDomStore& m_store;
    // The names met last, by their length and first and last bytes: a record shape repeats a
    // handful of names millions of times, and this spares hashing each one again.
    struct RecentName {
        std::string raw;
        std::uint32_t id = kNoIndex;
    };
    static constexpr unsigned kRecentNameBits = 6;
    static constexpr std::size_t kRecentNames = std::size_t{1} << kRecentNameBits;
    RecentName m_recentNames[kRecentNames];
    // InternParserName for a name that its slot does not hold: found or interned, then held there.
    std::uint32_t InternNewParserName(std::string_view raw, RecentName& recent);
    // Before the parser, which lives in it.
    CParserHeap m_parserHeap;
    XML_Parser m_parser = nullptr;
    LoadOutcome m_outcome;
    bool m_failed = false;

    // One parse at a time: the document, then each entity content.
    Pass m_pass;
    std::string m_restored;  // see RestoreReturns
    // The bindings in force; their states outlive the parse that made them, as readings name them.
    CBindingStack m_namespaces;
    std::uint64_t m_expansion = 0;  // see Expand
    // What the parser reads: the stream, or the stream again as the XML declaration says.
    CPreparedInput m_input;
    // Set when the XML declaration names a set to be read again from the start another way.
    std::optional<EncodingReading> m_encodingReading;
    std::string m_unknownEncoding;
    std::string m_encodingRefusal;
    // The declaration names a set that the document's bytes (UTF-16 or not) cannot be in.
    bool m_encodingMismatch = false;

    bool m_standalone = false;
    bool m_hasExternalSubset = false;
    bool m_sawParameterReference = false;
    StringMap<EntityDeclaration> m_entities;
    std::vector<InternalEntity> m_internalEntities;
    const std::size_t m_nestingLevels;
    std::size_t m_referringEntities = 0;  // internal entities whose text refers to another
    std::vector<AttributeDeclaration> m_attributeDeclarations;
    StringMap<ElementDeclarations> m_elementDeclarations;
    bool m_declarationsIndexed = false;
    bool m_anyNamespaceDefault = false;
    std::string m_wrapperName;  // of the element that holds an entity's text in its document

    std::vector<ContentReading> m_readings;
    std::unordered_map<ReadingKey, std::uint32_t, ReadingKeyHash> m_readingIds;
    std::vector<Step> m_steps;
    std::vector<LoadOutcome> m_deferredFailures;
};

// On the path of every name: inline, with the names not met lately out of line.
inline std::uint32_t CDomBuilder::InternParserName(std::string_view raw)
{
    // The slot comes from the length and the first and last four bytes: the names of one
    // namespace share their first bytes (its URI), and the last ones are the local name's.
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    if (raw.size() >= 4) {
        std::memcpy(&head, raw.data(), 4);
        std::memcpy(&tail, raw.data() + raw.size() - 4, 4);
    } else {
        for (const char c : raw) head = head << 8 | static_cast<unsigned char>(c);
    }
    const std::uint64_t key =
        ((std::uint64_t{head} << 32 | (tail ^ static_cast<std::uint32_t>(raw.size()))) * 0x9E3779B97F4A7C15ull);
    RecentName& recent = m_recentNames[key >> (64 - kRecentNameBits)];
    if (recent.id != kNoIndex && recent.raw == raw) [[likely]]
        return recent.id;
    return InternNewParserName(raw, recent);
}
