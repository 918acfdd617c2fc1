// Parses a byte stream into a CDomStore with expat: the document's own content first, then the
// replacement text of each internal entity referenced in content, once per entity. Never reads
// an external DTD subset or an external entity. Nothing recurses in the depth of the document.
// Internal to the component: it includes expat, which nothing outside this folder may.
#pragma once

#include <expat.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/xmldom/DomStore.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "platform/xmldom/TranscodingReader.h"
#include "platform/xmldom/UnknownEncoding.h"

struct LoadOutcome {
    LONG code = 0;       // 0 or one of ParseErrorCodes.h
    LONG line = 0;       // 1-based, in characters; 0 on success
    LONG position = 0;
    std::string reason;  // UTF-8; empty on success
};

// Reads `stream` with Read alone, in chunks of kReadChunk bytes, until it reports the end, and
// fills `store` (a fresh one). On failure the store holds whatever was built and is to be dropped.
// Throws nothing.
LoadOutcome BuildDocument(ISequentialStream* stream, CDomStore& store);

inline constexpr unsigned kReadChunk = 256 * 1024;

// The reason given whenever memory runs out during a load.
inline constexpr const char* kOutOfMemoryReason = "There is not enough memory to load the document.";

// The parse behind BuildDocument: the expat handlers and the state of one load.
class CDomBuilder {
public:
    explicit CDomBuilder(CDomStore& store) : m_store(store) {}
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
        std::uint32_t index = kNoIndex;  // into the store's entity contents once referenced in content
    };

    // What an entity's replacement text is parsed with: where it was first referenced and the
    // namespace bindings and xml:space in force there.
    struct EntityUse {
        std::string name;
        LONG line = 0;
        LONG position = 0;
        std::vector<std::pair<std::string, std::string>> bindings;
        bool preserve = false;
        std::vector<std::uint32_t> references;  // entities its content refers to
    };

    struct AttributeListDeclaration {
        std::string element;
        std::string attribute;
        std::string type;
        std::string defaultValue;
        bool hasDefault = false;
        bool required = false;
    };

    struct Frame {
        std::uint32_t node;
        std::uint32_t lastChild;
        bool preserve;
    };

    bool CreateParser(const XML_Char* encoding);
    bool ParseStream(ISequentialStream* stream);
    int OnUnknownEncoding(const XML_Char* name, XML_Encoding* info);
    bool FitsTheBytes(std::string_view native) const;
    bool ReadAgain(std::string replay, bool sourceEnded);
    std::size_t MarkUnpairedSurrogates(char* data, std::size_t length, std::uint64_t offset, bool last) const;
    bool ParseEntities();
    bool ParseEntity(std::uint32_t index);
    bool CheckEntityCycles();
    bool EntityDocument(std::uint32_t index, std::string& document);

    void Fail(LONG code, std::string reason);
    void FailUnreadable(HRESULT result);
    void FailAt(LONG code, std::string reason, LONG line, LONG position);
    void FailFromParser();
    std::string ContextText(bool fromTagStart) const;
    void NoteEncodingForm();
    LONG Column() const;
    LONG Line() const;
    std::string ParserReason(XML_Error error);

    void FlushText();
    // Appends a node as the last child of the open element or entity content; kNoIndex, with the
    // load failed, when the store can hold no more nodes.
    std::uint32_t AddChild(NodeKind kind, std::uint32_t first, std::uint32_t second);
    // Appends `text` to the arena and gives where it starts in `offset`; false, with the load
    // failed, when the arena is full.
    bool AppendText(std::string_view text, std::uint32_t& offset);
    bool AddAttribute(std::uint32_t name, std::string_view value, std::uint32_t& firstAttribute);
    void AddEntityReference(std::string_view name);
    // The id of a name as the parser reports it; its written form is made only the first time.
    std::uint32_t InternParserName(std::string_view raw);
    bool UndeclaredEntitiesAllowed() const { return !m_standalone && (m_hasExternalSubset || m_sawParameterEntity); }

    void OnStartElement(const XML_Char* name, const XML_Char** attributes);
    void OnEndElement();
    void OnCharacterData(const XML_Char* data, int length);
    void OnComment(const XML_Char* data);
    void OnProcessingInstruction(const XML_Char* target, const XML_Char* data);
    void OnStartCdata();
    void OnEndCdata();
    void OnStartNamespace(const XML_Char* prefix, const XML_Char* uri);
    void OnEndNamespace();
    void OnEncodingDeclaration(const XML_Char* encoding);
    void OnSkippedEntity(const XML_Char* name, int isParameterEntity);
    void OnDefault(const XML_Char* data, int length);
    void OnEntityDeclaration(const XML_Char* name, int isParameterEntity, const XML_Char* value, int valueLength,
                             const XML_Char* notation);
    void OnAttributeList(const XML_Char* element, const XML_Char* attribute, const XML_Char* type,
                         const XML_Char* defaultValue, int required);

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

    static CDomBuilder* Self(void* data) { return static_cast<CDomBuilder*>(data); }

    CDomStore& m_store;
    // The names met last, by their first bytes and length: a record shape repeats a handful of
    // names millions of times, and this spares hashing each one again.
    struct RecentName {
        std::string raw;
        std::uint32_t id = kNoIndex;
    };
    static constexpr std::size_t kRecentNames = 64;
    RecentName m_recentNames[kRecentNames];
    XML_Parser m_parser = nullptr;
    LoadOutcome m_outcome;
    bool m_failed = false;

    // One parse at a time: the document, then each entity's content.
    bool m_inEntity = false;
    std::uint32_t m_entity = kNoIndex;
    std::vector<Frame> m_frames;
    bool m_textPending = false;
    bool m_textAllWhite = true;
    std::size_t m_textStart = 0;
    bool m_inCdata = false;
    std::size_t m_cdataStart = 0;
    bool m_inDoctype = false;
    std::vector<std::pair<std::string, std::string>> m_pendingNamespaces;
    std::vector<std::pair<std::string, std::string>> m_bindings;
    bool m_sawBytes = false;
    std::string m_head;  // the first bytes of the stream
    std::size_t m_bytesRead = 0;
    std::uint64_t m_bytesParsed = 0;  // of the stream, handed to the parser
    std::size_t m_entityBudget = 0;
    bool m_byteOrderMark = false;
    bool m_utf16 = false;
    bool m_bigEndian = false;
    // What the parser reads: the stream, or the stream again as the XML declaration says.
    CTranscodingReader m_input;
    // Set when the XML declaration names a set to be read again from the start another way.
    std::optional<EncodingReading> m_reading;
    std::string m_unknownEncoding;
    std::string m_encodingRefusal;
    // The declaration names a set that the document's bytes (UTF-16 or not) cannot be in.
    bool m_encodingMismatch = false;

    bool m_standalone = false;
    bool m_hasExternalSubset = false;
    bool m_sawParameterEntity = false;
    std::unordered_map<std::string, EntityDeclaration> m_entities;
    std::vector<EntityUse> m_uses;
    std::deque<std::uint32_t> m_queue;
    std::vector<AttributeListDeclaration> m_attributeLists;
};

