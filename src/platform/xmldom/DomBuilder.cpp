#include "platform/xmldom/DomBuilder.h"

#include <expat.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/win/Unicode.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "platform/xmldom/UnknownEncoding.h"

namespace {

// Separates namespace name, local name and prefix in the names the parser reports; a control
// character cannot stand in an XML 1.0 name or namespace name.
constexpr XML_Char kSeparator = '\x01';
constexpr std::string_view kXmlSpaceName = "http://www.w3.org/XML/1998/namespace\x01space\x01xml";

bool IsXmlWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "uri SEP local SEP prefix" -> "prefix:local"; "uri SEP local" -> "local"; "local" as it is.
std::string WrittenName(std::string_view raw)
{
    const auto first = raw.find(kSeparator);
    if (first == std::string_view::npos) return std::string(raw);
    const auto second = raw.find(kSeparator, first + 1);
    if (second == std::string_view::npos) return std::string(raw.substr(first + 1));
    std::string name(raw.substr(second + 1));
    name += ':';
    name += raw.substr(first + 1, second - first - 1);
    return name;
}

void AppendEscaped(std::string& out, std::string_view text, bool forEntityValue)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&#38;"; break;
        case '%': out += forEntityValue ? "&#37;" : "%"; break;
        case '"': out += "&#34;"; break;
        case '<': out += forEntityValue ? "<" : "&#60;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += forEntityValue ? "\n" : "&#10;"; break;
        case '\t': out += forEntityValue ? "\t" : "&#9;"; break;
        default: out += c;
        }
    }
}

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

class CDomBuilder {
public:
    explicit CDomBuilder(CDomStore& store) : m_store(store) {}
    ~CDomBuilder()
    {
        if (m_parser) XML_ParserFree(m_parser);
    }

    LoadOutcome Run(ISequentialStream* stream);

private:
    bool CreateParser(const XML_Char* encoding);
    bool ParseStream(ISequentialStream* stream);
    bool ParseEntities();
    bool ParseEntity(std::uint32_t index);
    bool CheckEntityCycles();
    bool EntityDocument(std::uint32_t index, std::string& document);

    void Fail(LONG code, std::string reason);
    void FailAt(LONG code, std::string reason, LONG line, LONG position);
    void FailFromParser();
    std::string ContextText(bool fromTagStart) const;
    void NoteEncodingForm();
    LONG Column() const;
    std::string ParserReason(XML_Error error);

    void FlushText();
    bool Link(std::uint32_t node);
    std::uint32_t AddNode(NodeKind kind, std::uint32_t first, std::uint32_t second);
    bool AddAttribute(std::uint32_t name, std::string_view value, std::uint32_t& firstAttribute);
    void AddEntityReference(std::string_view name);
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
            Fail(XmlParseError::kOutOfMemory, "There is not enough memory to load the document.");
        }
    }

    static CDomBuilder* Self(void* data) { return static_cast<CDomBuilder*>(data); }

    CDomStore& m_store;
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
    std::size_t m_entityBudget = 0;
    bool m_byteOrderMark = false;
    bool m_utf16 = false;
    bool m_bigEndian = false;
    std::string m_unknownEncoding;

    bool m_standalone = false;
    bool m_hasExternalSubset = false;
    bool m_sawParameterEntity = false;
    std::unordered_map<std::string, EntityDeclaration> m_entities;
    std::vector<EntityUse> m_uses;
    std::deque<std::uint32_t> m_queue;
    std::vector<AttributeListDeclaration> m_attributeLists;
};

bool CDomBuilder::CreateParser(const XML_Char* encoding)
{
    if (m_parser) XML_ParserFree(m_parser);
    m_parser = XML_ParserCreateNS(encoding, kSeparator);
    if (!m_parser) return false;
    XML_SetReturnNSTriplet(m_parser, XML_TRUE);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(
        m_parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            Self(data)->Guard([&] { Self(data)->OnStartElement(name, attributes); });
        },
        [](void* data, const XML_Char*) { Self(data)->Guard([&] { Self(data)->OnEndElement(); }); });
    XML_SetCharacterDataHandler(m_parser, [](void* data, const XML_Char* text, int length) {
        Self(data)->Guard([&] { Self(data)->OnCharacterData(text, length); });
    });
    XML_SetCommentHandler(m_parser, [](void* data, const XML_Char* text) {
        Self(data)->Guard([&] { Self(data)->OnComment(text); });
    });
    XML_SetProcessingInstructionHandler(m_parser, [](void* data, const XML_Char* target, const XML_Char* text) {
        Self(data)->Guard([&] { Self(data)->OnProcessingInstruction(target, text); });
    });
    XML_SetCdataSectionHandler(
        m_parser, [](void* data) { Self(data)->Guard([&] { Self(data)->OnStartCdata(); }); },
        [](void* data) { Self(data)->Guard([&] { Self(data)->OnEndCdata(); }); });
    XML_SetNamespaceDeclHandler(
        m_parser,
        [](void* data, const XML_Char* prefix, const XML_Char* uri) {
            Self(data)->Guard([&] { Self(data)->OnStartNamespace(prefix, uri); });
        },
        [](void* data, const XML_Char*) { Self(data)->Guard([&] { Self(data)->OnEndNamespace(); }); });
    XML_SetSkippedEntityHandler(m_parser, [](void* data, const XML_Char* name, int isParameterEntity) {
        Self(data)->Guard([&] { Self(data)->OnSkippedEntity(name, isParameterEntity); });
    });
    // Set so that references to internal entities in content reach us unexpanded.
    XML_SetDefaultHandler(m_parser, [](void* data, const XML_Char* text, int length) {
        Self(data)->Guard([&] { Self(data)->OnDefault(text, length); });
    });
    XML_SetStartDoctypeDeclHandler(
        m_parser, [](void* data, const XML_Char*, const XML_Char* systemId, const XML_Char*, int) {
            Self(data)->m_inDoctype = true;
            if (systemId && !Self(data)->m_inEntity) Self(data)->m_hasExternalSubset = true;
        });
    XML_SetEndDoctypeDeclHandler(m_parser, [](void* data) { Self(data)->m_inDoctype = false; });
    XML_SetNotationDeclHandler(
        m_parser, [](void* data, const XML_Char* name, const XML_Char*, const XML_Char*, const XML_Char*) {
            if (std::string_view(name).find(':') != std::string_view::npos)
                Self(data)->Fail(XmlParseError::kColonInName,
                                 "The notation name '" + std::string(name) + "' contains a colon.");
        });
    if (!m_inEntity) {
        XML_SetXmlDeclHandler(m_parser, [](void* data, const XML_Char*, const XML_Char* encoding, int standalone) {
            if (standalone == 1) Self(data)->m_standalone = true;
            Self(data)->Guard([&] { Self(data)->OnEncodingDeclaration(encoding); });
        });
        XML_SetEntityDeclHandler(m_parser, [](void* data, const XML_Char* name, int isParameterEntity,
                                              const XML_Char* value, int valueLength, const XML_Char*,
                                              const XML_Char*, const XML_Char*, const XML_Char* notation) {
            Self(data)->Guard(
                [&] { Self(data)->OnEntityDeclaration(name, isParameterEntity, value, valueLength, notation); });
        });
        XML_SetAttlistDeclHandler(m_parser, [](void* data, const XML_Char* element, const XML_Char* attribute,
                                               const XML_Char* type, const XML_Char* defaultValue, int required) {
            Self(data)->Guard([&] { Self(data)->OnAttributeList(element, attribute, type, defaultValue, required); });
        });
        XML_SetUnknownEncodingHandler(
            m_parser,
            [](void* data, const XML_Char* name, XML_Encoding* info) {
                const int result = HandleUnknownEncoding(nullptr, name, info);
                if (result != XML_STATUS_OK) Self(data)->m_unknownEncoding = name;
                return result;
            },
            this);
    }
    return true;
}

LoadOutcome CDomBuilder::Run(ISequentialStream* stream)
{
    try {
        if (!CreateParser(nullptr)) {
            FailAt(XmlParseError::kOutOfMemory, "There is not enough memory to load the document.", 0, 0);
            return m_outcome;
        }
        m_frames.push_back(Frame{0, kNoIndex, false});
        if (ParseStream(stream) && ParseEntities() && CheckEntityCycles()) return LoadOutcome{};
    } catch (const std::bad_alloc&) {
        FailAt(XmlParseError::kOutOfMemory, "There is not enough memory to load the document.", m_outcome.line,
               m_outcome.position);
    }
    return m_outcome;
}

bool CDomBuilder::ParseStream(ISequentialStream* stream)
{
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, static_cast<int>(kReadChunk));
        if (!buffer) {
            FailFromParser();
            return false;
        }
        ULONG read = 0;
        const HRESULT result = stream->Read(buffer, kReadChunk, &read);
        if (FAILED(result)) {
            char text[96];
            std::snprintf(text, sizeof(text), "The file could not be read (error 0x%.8X).",
                          static_cast<unsigned>(result));
            Fail(XmlParseError::kUnreadableStream, text);
            return false;
        }
        if (read > kReadChunk) read = kReadChunk;
        const bool last = result == S_FALSE || read == 0;
        if (read > 0) m_sawBytes = true;
        m_bytesRead += read;
        if (m_head.size() < 4) {
            m_head.append(static_cast<const char*>(buffer), std::min<std::size_t>(read, 4 - m_head.size()));
            NoteEncodingForm();
        }
        if (XML_ParseBuffer(m_parser, static_cast<int>(read), last) == XML_STATUS_ERROR) {
            FailFromParser();
            return false;
        }
        if (m_failed) return false;
        if (last) return true;
    }
}

// What the first bytes tell: UTF-16 and its byte order (for reading error context) and whether a
// byte order mark stands first, which the parser counts as a column of the first line.
void CDomBuilder::NoteEncodingForm()
{
    const auto byte = [&](std::size_t i) { return i < m_head.size() ? static_cast<unsigned char>(m_head[i]) : 0x100u; };
    m_utf16 = m_bigEndian = m_byteOrderMark = false;
    if (byte(0) == 0xFE && byte(1) == 0xFF) m_utf16 = m_bigEndian = m_byteOrderMark = true;
    else if (byte(0) == 0xFF && byte(1) == 0xFE) m_utf16 = m_byteOrderMark = true;
    else if (byte(0) == 0 && byte(1) == '<') m_utf16 = m_bigEndian = true;
    else if (byte(0) == '<' && byte(1) == 0) m_utf16 = true;
    else if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) m_byteOrderMark = true;
}

// The 1-based column of the parser's position, in characters.
LONG CDomBuilder::Column() const
{
    LONG column = static_cast<LONG>(XML_GetCurrentColumnNumber(m_parser)) + 1;
    if (!m_inEntity && m_byteOrderMark && XML_GetCurrentLineNumber(m_parser) == 1 && column > 1) --column;
    return column;
}

bool CDomBuilder::ParseEntities()
{
    m_inEntity = true;
    m_entityBudget = (std::size_t{64} << 20) + 16 * m_bytesRead;
    while (!m_queue.empty()) {
        const std::uint32_t index = m_queue.front();
        m_queue.pop_front();
        if (!ParseEntity(index)) return false;
    }
    return true;
}

bool CDomBuilder::ParseEntity(std::uint32_t index)
{
    m_entity = index;
    m_frames.clear();
    m_bindings.clear();
    m_pendingNamespaces.clear();
    m_textPending = m_inCdata = m_inDoctype = false;
    m_utf16 = m_byteOrderMark = false;
    if (!CreateParser("UTF-8")) {
        Fail(XmlParseError::kOutOfMemory, "There is not enough memory to load the document.");
        return false;
    }
    std::string document;
    if (!EntityDocument(index, document)) return false;
    // Each entity is parsed once, but its small document repeats the declarations it needs:
    // bound the total so that no set of declarations makes this endless.
    if (document.size() > m_entityBudget) {
        Fail(XmlParseError::kAmplificationLimit,
             "The document's entities expand to far more text than the document itself, so it was refused.");
        return false;
    }
    m_entityBudget -= document.size();
    if (XML_Parse(m_parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_ERROR) {
        FailFromParser();
        return false;
    }
    return !m_failed;
}

namespace {

// The general entity references in `text`; with `attributeValuesOnly` just those inside quoted
// values within markup, which the parser expands itself and so needs declared.
void CollectReferences(std::string_view text, bool attributeValuesOnly, std::vector<std::string>& names)
{
    bool inMarkup = false;
    char quote = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (attributeValuesOnly) {
            if (!inMarkup) {
                inMarkup = c == '<';
                continue;
            }
            if (!quote) {
                if (c == '"' || c == '\'') quote = c;
                else if (c == '>') inMarkup = false;
                continue;
            }
            if (c == quote) {
                quote = 0;
                continue;
            }
        }
        if (c != '&') continue;
        const auto end = text.find(';', at);
        if (end == std::string_view::npos) return;
        const std::string_view name = text.substr(at + 1, end - at - 1);
        if (!name.empty() && name[0] != '#') names.emplace_back(name);
    }
}

}  // namespace

// The replacement text as the content of a small document of its own, with the declarations it
// may need (the entities its attribute values name, the attribute defaults of the elements it
// names) and the namespace bindings and xml:space of its first reference on its root. References
// in content reach us unexpanded, as in the document. False after Fail.
bool CDomBuilder::EntityDocument(std::uint32_t index, std::string& document)
{
    const EntityUse& use = m_uses[index];
    const std::string& value = m_entities.at(use.name).value;
    std::string mentioned = value;
    std::vector<const std::string*> declared;
    std::unordered_set<std::string> seen;
    std::vector<std::string> pending;
    CollectReferences(value, true, pending);
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert(name).second) continue;
        auto found = m_entities.find(name);
        if (found == m_entities.end()) {
            if (UndeclaredEntitiesAllowed()) continue;
            Fail(XmlParseError::kEntityContent, "The replacement text of the entity '" + use.name +
                                                    "' is not well-formed content: The entity '" + name +
                                                    "' is not declared.");
            return false;
        }
        declared.push_back(&found->first);
        if (found->second.internal) {
            CollectReferences(found->second.value, false, pending);
            mentioned += found->second.value;
        }
    }
    document = "<!DOCTYPE r SYSTEM \"none\" [\n";
    for (const std::string* name : declared) {
        const EntityDeclaration& declaration = m_entities.at(*name);
        document += "<!ENTITY " + *name;
        if (declaration.internal) {
            document += " \"";
            AppendEscaped(document, declaration.value, true);
            document += "\">\n";
        } else {
            document += declaration.unparsed ? " SYSTEM \"none\" NDATA none>\n" : " SYSTEM \"none\">\n";
        }
    }
    for (const AttributeListDeclaration& list : m_attributeLists) {
        if (mentioned.find("<" + list.element) == std::string::npos) continue;
        document += "<!ATTLIST " + list.element + " " + list.attribute + " ";
        if (list.type.rfind("NOTATION", 0) == 0) document += "NOTATION " + list.type.substr(8);
        else document += list.type;
        if (!list.hasDefault) {
            document += list.required ? " #REQUIRED" : " #IMPLIED";
        } else {
            document += list.required ? " #FIXED \"" : " \"";
            AppendEscaped(document, list.defaultValue, false);
            document += "\"";
        }
        document += ">\n";
    }
    document += "]><r";
    for (const auto& [prefix, uri] : use.bindings) {
        document += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
        AppendEscaped(document, uri, false);
        document += "\"";
    }
    if (use.preserve) document += " xml:space=\"preserve\"";
    document += ">";
    document += value;
    document += "</r>";
    return true;
}

// An entity whose content refers to itself, directly or through others, would be endless.
bool CDomBuilder::CheckEntityCycles()
{
    enum : std::uint8_t { kUnseen, kOnPath, kDone };
    std::vector<std::uint8_t> state(m_uses.size(), kUnseen);
    for (std::uint32_t start = 0; start < m_uses.size(); ++start) {
        if (state[start] != kUnseen) continue;
        std::vector<std::pair<std::uint32_t, std::size_t>> path{{start, 0}};
        state[start] = kOnPath;
        while (!path.empty()) {
            auto& [entity, next] = path.back();
            if (next == m_uses[entity].references.size()) {
                state[entity] = kDone;
                path.pop_back();
                continue;
            }
            const std::uint32_t target = m_uses[entity].references[next++];
            if (state[target] == kOnPath) {
                const EntityUse& use = m_uses[target];
                FailAt(XmlParseError::kRecursiveEntityReference,
                       "The entity '" + use.name + "' refers to itself, directly or through other entities.",
                       use.line, use.position);
                return false;
            }
            if (state[target] == kUnseen) {
                state[target] = kOnPath;
                path.emplace_back(target, 0);
            }
        }
    }
    return true;
}

void CDomBuilder::Fail(LONG code, std::string reason)
{
    if (m_failed) return;
    LONG line = 0;
    LONG position = 0;
    if (m_inEntity && m_entity != kNoIndex) {
        line = m_uses[m_entity].line;
        position = m_uses[m_entity].position;
    } else if (m_parser) {
        line = static_cast<LONG>(XML_GetCurrentLineNumber(m_parser));
        position = Column();
    }
    FailAt(code, std::move(reason), line, position);
    if (m_parser) XML_StopParser(m_parser, XML_FALSE);
}

void CDomBuilder::FailAt(LONG code, std::string reason, LONG line, LONG position)
{
    m_failed = true;
    m_outcome.code = code;
    m_outcome.reason = std::move(reason);
    m_outcome.line = line > 0 ? line : 1;
    m_outcome.position = position > 0 ? position : 1;
}

void CDomBuilder::FailFromParser()
{
    const XML_Error error = XML_GetErrorCode(m_parser);
    if (error == XML_ERROR_ABORTED && m_failed) return;
    if (m_failed) return;
    LONG code = XmlParseError::kInternal;
    switch (error) {
    case XML_ERROR_NO_MEMORY: case XML_ERROR_SYNTAX: case XML_ERROR_NO_ELEMENTS: case XML_ERROR_INVALID_TOKEN:
    case XML_ERROR_UNCLOSED_TOKEN: case XML_ERROR_PARTIAL_CHAR: case XML_ERROR_TAG_MISMATCH:
    case XML_ERROR_DUPLICATE_ATTRIBUTE: case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: case XML_ERROR_PARAM_ENTITY_REF:
    case XML_ERROR_UNDEFINED_ENTITY: case XML_ERROR_RECURSIVE_ENTITY_REF: case XML_ERROR_ASYNC_ENTITY:
    case XML_ERROR_BAD_CHAR_REF: case XML_ERROR_BINARY_ENTITY_REF: case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
    case XML_ERROR_MISPLACED_XML_PI: case XML_ERROR_UNKNOWN_ENCODING: case XML_ERROR_INCORRECT_ENCODING:
    case XML_ERROR_UNCLOSED_CDATA_SECTION: case XML_ERROR_EXTERNAL_ENTITY_HANDLING: case XML_ERROR_NOT_STANDALONE:
    case XML_ERROR_UNEXPECTED_STATE: case XML_ERROR_ENTITY_DECLARED_IN_PE: case XML_ERROR_UNBOUND_PREFIX:
    case XML_ERROR_UNDECLARING_PREFIX: case XML_ERROR_INCOMPLETE_PE: case XML_ERROR_XML_DECL:
    case XML_ERROR_TEXT_DECL: case XML_ERROR_PUBLICID: case XML_ERROR_RESERVED_PREFIX_XML:
    case XML_ERROR_RESERVED_PREFIX_XMLNS: case XML_ERROR_RESERVED_NAMESPACE_URI:
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        code = static_cast<LONG>(0xC00CE500u + static_cast<unsigned>(error));
        break;
    default:
        break;
    }
    std::string reason = ParserReason(error);
    if (m_inEntity && m_entity != kNoIndex) {
        const EntityUse& use = m_uses[m_entity];
        FailAt(XmlParseError::kEntityContent,
               "The replacement text of the entity '" + use.name + "' is not well-formed content: " + reason,
               use.line, use.position);
        return;
    }
    FailAt(code, std::move(reason), static_cast<LONG>(XML_GetCurrentLineNumber(m_parser)),
           Column());
}

// The input from the error on (or from the start of the tag it stands in), as UTF-8, up to the
// end of the parser's buffer or about a thousand bytes.
std::string CDomBuilder::ContextText(bool fromTagStart) const
{
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(m_parser, &offset, &size);
    if (!context || offset < 0 || offset >= size) return {};
    if (fromTagStart) {
        const int unit = m_utf16 ? 2 : 1;
        int start = offset;
        while (start >= unit) {
            const auto* at = reinterpret_cast<const unsigned char*>(context + start);
            const bool isOpen = !m_utf16 ? at[0] == '<'
                                         : (m_bigEndian ? at[0] == 0 && at[1] == '<' : at[0] == '<' && at[1] == 0);
            if (isOpen) break;
            start -= unit;
        }
        offset = start;
    }
    const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(size - offset), 1024);
    const auto* bytes = reinterpret_cast<const unsigned char*>(context + offset);
    if (!m_utf16) return std::string(reinterpret_cast<const char*>(bytes), available);
    std::u16string units;
    for (std::size_t at = 0; at + 1 < available; at += 2)
        units += static_cast<char16_t>(m_bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at + 1] << 8 | bytes[at]));
    return Utf16ToUtf8(units);
}

namespace {

bool IsNameEnd(char c) { return IsXmlWhiteSpace(c) || c == '>' || c == '/' || c == '=' || c == ';' || c == '<'; }

std::string_view ReadName(std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    while (at < text.size() && !IsNameEnd(text[at])) ++at;
    return text.substr(start, at - start);
}

// The element name and the attribute names of the start tag at the start of `text`.
std::vector<std::string_view> StartTagNames(std::string_view text)
{
    std::vector<std::string_view> names;
    if (text.empty() || text[0] != '<') return names;
    std::size_t at = 1;
    names.push_back(ReadName(text, at));
    for (;;) {
        while (at < text.size() && IsXmlWhiteSpace(text[at])) ++at;
        if (at >= text.size() || text[at] == '>' || text[at] == '/') break;
        std::string_view name = ReadName(text, at);
        if (name.empty()) break;
        names.push_back(name);
        while (at < text.size() && text[at] != '"' && text[at] != '\'') ++at;
        if (at >= text.size()) break;
        const char quote = text[at];
        at = text.find(quote, at + 1);
        if (at == std::string_view::npos) break;
        ++at;
    }
    return names;
}

}  // namespace

std::string CDomBuilder::ParserReason(XML_Error error)
{
    const std::string context = ContextText(false);
    const std::string_view text = context;
    const std::string tagContext =
        error == XML_ERROR_DUPLICATE_ATTRIBUTE || error == XML_ERROR_UNBOUND_PREFIX ? ContextText(true) : std::string();
    switch (error) {
    case XML_ERROR_NO_MEMORY: return "There is not enough memory to load the document.";
    case XML_ERROR_SYNTAX: return "The document has a syntax error.";
    case XML_ERROR_NO_ELEMENTS:
        if (!m_sawBytes && !m_inEntity) return "The document is empty.";
        if (m_frames.size() > 1)
            return "The document ends before the end tag of <" + m_store.Name(m_store.Node(m_frames.back().node).first) +
                   ">.";
        return "The document has no document element.";
    case XML_ERROR_INVALID_TOKEN: return "The document contains a character or markup that is not allowed here.";
    case XML_ERROR_UNCLOSED_TOKEN: return "The document ends inside markup that is not closed.";
    case XML_ERROR_PARTIAL_CHAR: return "The document ends in the middle of a character.";
    case XML_ERROR_TAG_MISMATCH: {
        std::string reason = "The end tag ";
        std::size_t at = text.rfind("</", 0) == 0 ? 2 : 0;
        if (const std::string_view name = ReadName(text, at); !name.empty()) reason += "</" + std::string(name) + "> ";
        reason += "does not match the start tag";
        if (!m_frames.empty() && m_store.Node(m_frames.back().node).kind == NodeKind::Element)
            reason += " <" + m_store.Name(m_store.Node(m_frames.back().node).first) + ">";
        return reason + ".";
    }
    case XML_ERROR_DUPLICATE_ATTRIBUTE: {
        const auto names = StartTagNames(tagContext);
        for (std::size_t i = 1; i < names.size(); ++i)
            for (std::size_t j = 1; j < i; ++j)
                if (names[i] == names[j])
                    return "The attribute '" + std::string(names[i]) + "' appears more than once in the start tag <" +
                           std::string(names[0]) + ">.";
        if (!names.empty())
            return "Two attributes of the start tag <" + std::string(names[0]) +
                   "> have the same namespace and local name.";
        return "An attribute appears more than once in a start tag.";
    }
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "There is content after the end of the document element.";
    case XML_ERROR_PARAM_ENTITY_REF: return "A parameter entity reference is not allowed here.";
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_RECURSIVE_ENTITY_REF:
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ENTITY_DECLARED_IN_PE: {
        std::string name;
        if (auto at = text.find('&'); at != std::string_view::npos && at < 8) {
            ++at;
            name = ReadName(text, at);
        }
        const std::string entity = name.empty() ? "An entity" : "The entity '" + name + "'";
        if (error == XML_ERROR_UNDEFINED_ENTITY) return entity + " is not declared.";
        if (error == XML_ERROR_RECURSIVE_ENTITY_REF) return entity + " refers to itself.";
        if (error == XML_ERROR_BINARY_ENTITY_REF) return entity + " is an unparsed entity and cannot be referenced here.";
        return entity + " is declared in a parameter entity that was not read.";
    }
    case XML_ERROR_ASYNC_ENTITY: return "An entity's replacement text is not properly nested with the markup around it.";
    case XML_ERROR_BAD_CHAR_REF: return "A character reference refers to a character that is not allowed.";
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF: return "An attribute value refers to an external entity.";
    case XML_ERROR_MISPLACED_XML_PI: return "The XML declaration is allowed only at the very start of the document.";
    case XML_ERROR_UNKNOWN_ENCODING:
        return "The encoding '" + (m_unknownEncoding.empty() ? std::string("?") : m_unknownEncoding) +
               "' is not supported.";
    case XML_ERROR_INCORRECT_ENCODING: return "The encoding named in the XML declaration does not match the document's bytes.";
    case XML_ERROR_UNCLOSED_CDATA_SECTION: return "A CDATA section is not closed.";
    case XML_ERROR_EXTERNAL_ENTITY_HANDLING: return "An external entity could not be processed.";
    case XML_ERROR_NOT_STANDALONE: return "The document is not standalone.";
    case XML_ERROR_UNBOUND_PREFIX: {
        const auto names = StartTagNames(tagContext);
        for (std::string_view name : names) {
            const auto colon = name.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string_view prefix = name.substr(0, colon);
            if (prefix == "xml" || prefix == "xmlns") continue;
            bool bound = false;
            for (const auto& binding : m_bindings) bound = bound || binding.first == prefix;
            for (std::string_view other : names) bound = bound || other == "xmlns:" + std::string(prefix);
            if (!bound) return "The namespace prefix '" + std::string(prefix) + "' is not declared.";
        }
        return "A namespace prefix is not declared.";
    }
    case XML_ERROR_UNDECLARING_PREFIX: return "A namespace prefix cannot be bound to the empty namespace name.";
    case XML_ERROR_INCOMPLETE_PE: return "A parameter entity's replacement text is incomplete.";
    case XML_ERROR_XML_DECL: return "The XML declaration is not well-formed.";
    case XML_ERROR_TEXT_DECL: return "The text declaration is not well-formed.";
    case XML_ERROR_PUBLICID: return "The public identifier contains a character that is not allowed.";
    case XML_ERROR_RESERVED_PREFIX_XML:
        return "The prefix 'xml' is bound to its own namespace name alone and cannot be bound to another.";
    case XML_ERROR_RESERVED_PREFIX_XMLNS: return "The prefix 'xmlns' cannot be declared.";
    case XML_ERROR_RESERVED_NAMESPACE_URI:
        return "The namespace name of the prefix 'xml' or 'xmlns' cannot be bound to another prefix.";
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        return "The document's entities expand to far more text than the document itself, so it was refused.";
    default: return std::string("The parser reported: ") + XML_ErrorString(error) + ".";
    }
}

void CDomBuilder::FlushText()
{
    if (!m_textPending) return;
    m_textPending = false;
    const std::size_t length = m_store.TextSize() - m_textStart;
    if (m_textAllWhite && !m_frames.back().preserve) {
        m_store.TruncateText(m_textStart);
        return;
    }
    const std::uint32_t node =
        AddNode(NodeKind::Text, static_cast<std::uint32_t>(m_textStart), static_cast<std::uint32_t>(length));
    if (node != kNoIndex) Link(node);
}

bool CDomBuilder::Link(std::uint32_t node)
{
    Frame& frame = m_frames.back();
    if (frame.lastChild == kNoIndex) m_store.Node(frame.node).firstChild = node;
    else m_store.Node(frame.lastChild).nextSibling = node;
    frame.lastChild = node;
    return true;
}

std::uint32_t CDomBuilder::AddNode(NodeKind kind, std::uint32_t first, std::uint32_t second)
{
    const std::uint32_t node = m_store.AddNode(kind, m_frames.back().node, first, second);
    if (node == kNoIndex)
        Fail(XmlParseError::kDocumentTooLarge, "The document has more nodes than can be held in memory.");
    return node;
}

bool CDomBuilder::AddAttribute(std::uint32_t name, std::string_view value, std::uint32_t& firstAttribute)
{
    const std::size_t offset = m_store.TextSize();
    if (!m_store.AppendText(value.data(), value.size()) ||
        !m_store.AddAttribute(AttributeRecord{name, static_cast<std::uint32_t>(offset),
                                              static_cast<std::uint32_t>(value.size())})) {
        Fail(XmlParseError::kDocumentTooLarge, "The document has more text than can be held in memory.");
        return false;
    }
    if (firstAttribute == kNoIndex) firstAttribute = static_cast<std::uint32_t>(m_store.AttributeCount() - 1);
    return true;
}

void CDomBuilder::OnStartElement(const XML_Char* name, const XML_Char** attributes)
{
    FlushText();
    if (m_inEntity && m_frames.empty()) {
        // The root of an entity's small document holds the entity's content.
        const std::uint32_t node = m_store.AddNode(NodeKind::EntityContent, kNoIndex, m_entity, 0);
        if (node == kNoIndex) {
            Fail(XmlParseError::kDocumentTooLarge, "The document has more nodes than can be held in memory.");
            return;
        }
        m_store.EntityContents()[m_entity] = node;
        m_frames.push_back(Frame{node, kNoIndex, m_uses[m_entity].preserve});
        m_pendingNamespaces.clear();
        return;
    }
    const std::string_view raw = name;
    const std::uint32_t nameId = m_store.InternName(raw, WrittenName(raw));
    std::uint32_t firstAttribute = kNoIndex;
    bool preserve = m_frames.back().preserve;
    for (const auto& [prefix, uri] : m_pendingNamespaces) {
        const std::string written = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
        if (!AddAttribute(m_store.InternName(written, written), uri, firstAttribute)) return;
    }
    m_pendingNamespaces.clear();
    for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
        const std::string_view attributeName = attribute[0];
        const std::string_view value = attribute[1];
        if (attributeName == kXmlSpaceName) {
            if (value == "preserve") preserve = true;
            else if (value == "default") preserve = false;
        }
        if (!AddAttribute(m_store.InternName(attributeName, WrittenName(attributeName)), value, firstAttribute)) return;
    }
    if (firstAttribute != kNoIndex) m_store.Attribute(m_store.AttributeCount() - 1).name |= kLastAttribute;
    const std::uint32_t node = AddNode(NodeKind::Element, nameId, firstAttribute);
    if (node == kNoIndex) return;
    Link(node);
    if (!m_inEntity && m_frames.size() == 1) m_store.SetDocumentElement(node);
    m_frames.push_back(Frame{node, kNoIndex, preserve});
}

void CDomBuilder::OnEndElement()
{
    FlushText();
    m_frames.pop_back();
}

void CDomBuilder::OnCharacterData(const XML_Char* data, int length)
{
    if (!m_inCdata && !m_textPending) {
        m_textPending = true;
        m_textAllWhite = true;
        m_textStart = m_store.TextSize();
    }
    if (!m_store.AppendText(data, static_cast<std::size_t>(length))) {
        Fail(XmlParseError::kDocumentTooLarge, "The document has more text than can be held in memory.");
        return;
    }
    if (m_textAllWhite && !m_inCdata) {
        for (int i = 0; i < length; ++i) {
            if (!IsXmlWhiteSpace(data[i])) {
                m_textAllWhite = false;
                break;
            }
        }
    }
}

void CDomBuilder::OnComment(const XML_Char* data)
{
    if (m_inDoctype) return;
    FlushText();
    const std::size_t offset = m_store.TextSize();
    const std::string_view text = data;
    if (!m_store.AppendText(text.data(), text.size())) {
        Fail(XmlParseError::kDocumentTooLarge, "The document has more text than can be held in memory.");
        return;
    }
    const std::uint32_t node =
        AddNode(NodeKind::Comment, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(text.size()));
    if (node != kNoIndex) Link(node);
}

void CDomBuilder::OnProcessingInstruction(const XML_Char* target, const XML_Char* data)
{
    const std::string_view name = target;
    if (name.find(':') != std::string_view::npos) {
        Fail(XmlParseError::kColonInName,
             "The processing instruction target '" + std::string(name) + "' contains a colon.");
        return;
    }
    if (m_inDoctype) return;
    FlushText();
    const std::size_t offset = m_store.TextSize();
    const std::string_view text = data;
    if (!m_store.AppendText(text.data(), text.size())) {
        Fail(XmlParseError::kDocumentTooLarge, "The document has more text than can be held in memory.");
        return;
    }
    const std::uint32_t dataIndex = m_store.AddProcessingInstructionData(
        TextSpan{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(text.size())});
    const std::uint32_t node = AddNode(NodeKind::ProcessingInstruction, m_store.InternName(name, name), dataIndex);
    if (node != kNoIndex) Link(node);
}

void CDomBuilder::OnStartCdata()
{
    FlushText();
    m_inCdata = true;
    m_cdataStart = m_store.TextSize();
}

void CDomBuilder::OnEndCdata()
{
    m_inCdata = false;
    const std::uint32_t node = AddNode(NodeKind::CdataSection, static_cast<std::uint32_t>(m_cdataStart),
                                       static_cast<std::uint32_t>(m_store.TextSize() - m_cdataStart));
    if (node != kNoIndex) Link(node);
}

void CDomBuilder::OnStartNamespace(const XML_Char* prefix, const XML_Char* uri)
{
    std::string prefixText = prefix ? prefix : "";
    std::string uriText = uri ? uri : "";
    m_pendingNamespaces.emplace_back(prefixText, uriText);
    m_bindings.emplace_back(std::move(prefixText), std::move(uriText));
}

// A UTF-8 byte order mark with another encoding declared is a contradiction the parser lets
// pass (the mark wins); 4.3.3 makes it an error.
void CDomBuilder::OnEncodingDeclaration(const XML_Char* encoding)
{
    if (!encoding || !m_byteOrderMark || m_utf16) return;
    std::string name = encoding;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "UTF-8" && name != "UTF8")
        Fail(XmlParseError::kIncorrectEncoding, "The document starts with a UTF-8 byte order mark but declares the encoding '" +
                                                    std::string(encoding) + "'.");
}

void CDomBuilder::OnEndNamespace()
{
    if (!m_bindings.empty()) m_bindings.pop_back();
}

void CDomBuilder::OnSkippedEntity(const XML_Char* name, int isParameterEntity)
{
    if (isParameterEntity) {
        m_sawParameterEntity = true;
        return;
    }
    AddEntityReference(name);
}

void CDomBuilder::OnDefault(const XML_Char* data, int length)
{
    // Inside content only references to external entities come here.
    if (m_frames.empty() || (!m_inEntity && m_frames.size() < 2)) return;
    if (length >= 3 && data[0] == '&' && data[length - 1] == ';')
        AddEntityReference(std::string_view(data + 1, static_cast<std::size_t>(length - 2)));
}

void CDomBuilder::AddEntityReference(std::string_view name)
{
    FlushText();
    std::uint32_t entity = kNoIndex;
    auto found = m_entities.find(std::string(name));
    if (found == m_entities.end()) {
        // In the document the parser has judged this; in an entity's content we judge alike.
        if (m_inEntity && !UndeclaredEntitiesAllowed()) {
            Fail(XmlParseError::kUndefinedEntity, "The entity '" + std::string(name) +
                                                      "' is not declared (in the replacement text of the entity '" +
                                                      m_uses[m_entity].name + "').");
            return;
        }
    } else if (found->second.unparsed) {
        Fail(XmlParseError::kBinaryEntityReference,
             "The entity '" + std::string(name) + "' is an unparsed entity and cannot be referenced here.");
        return;
    } else if (found->second.internal) {
        EntityDeclaration& declaration = found->second;
        if (declaration.index == kNoIndex) {
            declaration.index = static_cast<std::uint32_t>(m_uses.size());
            EntityUse use;
            use.name = found->first;
            if (m_inEntity) {
                use.line = m_uses[m_entity].line;
                use.position = m_uses[m_entity].position;
            } else {
                use.line = static_cast<LONG>(XML_GetCurrentLineNumber(m_parser));
                use.position = Column();
            }
            // The bindings in force: the latest of each prefix.
            for (auto binding = m_bindings.rbegin(); binding != m_bindings.rend(); ++binding) {
                bool shadowed = false;
                for (const auto& taken : use.bindings) shadowed = shadowed || taken.first == binding->first;
                if (!shadowed) use.bindings.push_back(*binding);
            }
            use.preserve = m_frames.back().preserve;
            m_uses.push_back(std::move(use));
            m_store.EntityContents().push_back(kNoIndex);
            m_queue.push_back(declaration.index);
        }
        entity = declaration.index;
        if (m_inEntity) m_uses[m_entity].references.push_back(entity);
    }
    const std::uint32_t node = AddNode(NodeKind::EntityReference, m_store.InternName(name, name), entity);
    if (node != kNoIndex) Link(node);
}

void CDomBuilder::OnEntityDeclaration(const XML_Char* name, int isParameterEntity, const XML_Char* value,
                                      int valueLength, const XML_Char* notation)
{
    if (std::string_view(name).find(':') != std::string_view::npos) {
        Fail(XmlParseError::kColonInName, "The entity name '" + std::string(name) + "' contains a colon.");
        return;
    }
    if (isParameterEntity) {
        m_sawParameterEntity = true;
        return;
    }
    auto [entry, added] = m_entities.try_emplace(name);
    if (!added) return;
    entry->second.internal = value != nullptr;
    entry->second.unparsed = notation != nullptr;
    if (value) entry->second.value.assign(value, static_cast<std::size_t>(valueLength));
}

void CDomBuilder::OnAttributeList(const XML_Char* element, const XML_Char* attribute, const XML_Char* type,
                                  const XML_Char* defaultValue, int required)
{
    AttributeListDeclaration list;
    list.element = element;
    list.attribute = attribute;
    list.type = type;
    list.hasDefault = defaultValue != nullptr;
    if (defaultValue) list.defaultValue = defaultValue;
    list.required = required != 0;
    m_attributeLists.push_back(std::move(list));
}

}  // namespace

LoadOutcome BuildDocument(ISequentialStream* stream, CDomStore& store)
{
    try {
        CDomBuilder builder(store);
        return builder.Run(stream);
    } catch (const std::bad_alloc&) {
        LoadOutcome outcome;
        outcome.code = XmlParseError::kOutOfMemory;
        outcome.line = outcome.position = 1;
        outcome.reason = "There is not enough memory to load the document.";
        return outcome;
    }
}
