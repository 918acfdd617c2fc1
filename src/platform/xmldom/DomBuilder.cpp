#include "platform/xmldom/DomBuilder.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/win/Unicode.h"
#include "platform/xmldom/EncodingLabels.h"
#include "platform/xmldom/ExpansionStack.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "platform/xmldom/ReadRelay.h"
#include "platform/xmldom/UnknownEncoding.h"
#include "platform/xmldom/XmlWhiteSpace.h"

namespace {

// Separates namespace name, local name and prefix in the names the parser reports; a control
// character cannot stand in an XML 1.0 name or namespace name.
constexpr XML_Char kSeparator = '\x01';
constexpr float kLargestAmplification = 16.0f;
// What expansion may add to a document before its size bounds it (see Expand).
constexpr std::uint64_t kExpansionAllowance = std::uint64_t{64} << 20;
// What a node that expansion adds counts beside its text.
constexpr std::uint64_t kExpandedNodeWeight = 16;
// The most that one buffer handed to the parser brings (a whole number of read chunks).
constexpr std::uint64_t kLargestBuffer = std::uint64_t{256} << 20;
// After the document element the parser judges a token cut by the end of a buffer differently
// from a whole one, so what follows it comes in one buffer with the end of the input, up to this
// many bytes (beyond that in buffers of this size).
constexpr std::size_t kLargestEpilog = std::size_t{16} << 20;
constexpr const char* kTooManyNodes = "The document has more nodes than can be held in memory.";
constexpr const char* kTooMuchText = "The document has more text than can be held in memory.";
constexpr std::string_view kXmlSpaceName = "http://www.w3.org/XML/1998/namespace\x01space\x01xml";
constexpr const char* kDefaultsRefusal =
    "The document's attribute defaults expand to far more text than the document itself, so it was refused.";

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

}  // namespace

bool CDomBuilder::CreateParser(const XML_Char* encoding)
{
    if (m_parser) XML_ParserFree(m_parser);
    static constexpr XML_Char kSeparatorText[] = {kSeparator, '\0'};
    m_parser = XML_ParserCreate_MM(encoding, CParserHeap::Suite(), kSeparatorText);
    if (!m_parser) return false;
    XML_SetReturnNSTriplet(m_parser, XML_TRUE);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The parser expands entities only in attribute values; its default lets a file expand a
    // hundredfold before it is stopped, which is more memory than a viewer should give a file.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(m_parser, kLargestAmplification);
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Trampoline<&CDomBuilder::OnStartElement>::Call,
                          Trampoline<&CDomBuilder::OnEndElement>::Call);
    XML_SetCharacterDataHandler(m_parser, Trampoline<&CDomBuilder::OnCharacterData>::Call);
    XML_SetCommentHandler(m_parser, Trampoline<&CDomBuilder::OnComment>::Call);
    XML_SetProcessingInstructionHandler(m_parser, Trampoline<&CDomBuilder::OnProcessingInstruction>::Call);
    XML_SetCdataSectionHandler(m_parser, Trampoline<&CDomBuilder::OnStartCdata>::Call,
                               Trampoline<&CDomBuilder::OnEndCdata>::Call);
    XML_SetNamespaceDeclHandler(m_parser, Trampoline<&CDomBuilder::OnStartNamespace>::Call,
                                Trampoline<&CDomBuilder::OnEndNamespace>::Call);
    XML_SetSkippedEntityHandler(m_parser, Trampoline<&CDomBuilder::OnSkippedEntity>::Call);
    // Set so that references to internal entities in content reach us unexpanded.
    XML_SetDefaultHandler(m_parser, Trampoline<&CDomBuilder::OnDefault>::Call);
    XML_SetNotStandaloneHandler(m_parser, Trampoline<&CDomBuilder::OnNotStandalone>::Call);
    XML_SetDoctypeDeclHandler(m_parser, Trampoline<&CDomBuilder::OnStartDoctype>::Call,
                              Trampoline<&CDomBuilder::OnEndDoctype>::Call);
    XML_SetNotationDeclHandler(m_parser, Trampoline<&CDomBuilder::OnNotationDeclaration>::Call);
    if (!m_pass.inEntity) {
        XML_SetXmlDeclHandler(m_parser, Trampoline<&CDomBuilder::OnXmlDeclaration>::Call);
        XML_SetEntityDeclHandler(m_parser, Trampoline<&CDomBuilder::OnEntityDeclaration>::Call);
        XML_SetAttlistDeclHandler(m_parser, Trampoline<&CDomBuilder::OnAttributeList>::Call);
        XML_SetUnknownEncodingHandler(m_parser, Trampoline<&CDomBuilder::OnUnknownEncoding>::Call, this);
    }
    return true;
}

// On the path of every start tag: inline, as the array's own check is.
inline bool CDomBuilder::PushFrame(const Frame& frame)
{
    if (m_pass.frames.Push(frame)) [[likely]]
        return true;
    Fail(XmlParseError::kOutOfMemory, kOutOfMemoryReason);
    return false;
}

LoadOutcome CDomBuilder::Run(ISequentialStream* stream)
{
    try {
        if (!CreateParser(nullptr)) {
            FailAt(XmlParseError::kOutOfMemory, kOutOfMemoryReason, 0, 0);
            return m_outcome;
        }
        if (!PushFrame(Frame{0, kNoIndex, false})) return m_outcome;
        const bool parsed = ParseStream(stream);
        if ((parsed || WaitsForEarlierErrors(m_outcome.code)) && ReadEntityContents(parsed)) return LoadOutcome{};
    } catch (const std::bad_alloc&) {
        FailAt(XmlParseError::kOutOfMemory, kOutOfMemoryReason, m_outcome.line, m_outcome.position);
    }
    return m_outcome;
}

// The set that the XML declaration names, when the parser does not know it, is described to
// the parser, or else the document is read again from its start in another of the parser's own
// sets or as UTF-8 made from it; that is possible only while all that was read is in the first
// buffer.
int CDomBuilder::OnUnknownEncoding(const XML_Char* name, XML_Encoding* info)
{
    EncodingReading reading = ChooseEncodingReading(name, info);
    switch (reading.kind) {
    case EncodingReading::Kind::Described: return XML_STATUS_OK;
    case EncodingReading::Kind::Refused:
        m_unknownEncoding = name;
        m_encodingRefusal = std::move(reading.refusal);
        return XML_STATUS_ERROR;
    case EncodingReading::Kind::Native:
    case EncodingReading::Kind::Transcoded: break;
    }
    if (!FitsTheBytes(reading.kind == EncodingReading::Kind::Native ? reading.name : "UTF-8")) {
        m_encodingMismatch = true;
        return XML_STATUS_ERROR;
    }
    if (m_input.Offset() != 0) {
        m_unknownEncoding = name;
        m_encodingRefusal = "it is read only when the XML declaration ends within the first " +
                            std::to_string(kReadChunk / 1024) + " KiB of the document";
        return XML_STATUS_ERROR;
    }
    m_encodingReading = std::move(reading);
    return XML_STATUS_ERROR;
}

// As for the parser's own names: a 16-bit set only in UTF-16, and in the byte order the first
// bytes show, an 8-bit one only outside it.
bool CDomBuilder::FitsTheBytes(std::string_view native) const
{
    const bool utf16 = m_input.Utf16();
    if (native == "UTF-16LE") return utf16 && !m_input.BigEndian();
    if (native == "UTF-16BE") return utf16 && m_input.BigEndian();
    if (native == "UTF-16") return utf16;
    return !utf16;
}

// A parser of its own reads the document again from the start, with the set given, so that the
// XML declaration's is not used; the bytes that the first one was given come first.
bool CDomBuilder::ReadAgain(std::string_view handed)
{
    const EncodingReading reading = std::move(*m_encodingReading);
    m_encodingReading.reset();
    const bool transcoded = reading.kind == EncodingReading::Kind::Transcoded;
    const bool restarted = m_input.ReadAgain(handed, transcoded ? reading.name.c_str() : nullptr,
                                             transcoded && !reading.superset.empty() ? reading.superset.c_str()
                                                                                     : nullptr);
    if (!restarted || !CreateParser(transcoded ? "UTF-8" : reading.name.c_str())) {
        FailAt(XmlParseError::kOutOfMemory, kOutOfMemoryReason, 1, 1);
        return false;
    }
    return true;
}

bool CDomBuilder::ParseStream(ISequentialStream* stream)
{
    m_input.Attach(stream);
    // The parser scans a token that is still open at the end of a buffer again from its start
    // with the next one, so one name or text of many chunks would cost time quadratic in its
    // length. Each buffer therefore brings at least as many new bytes as are pending, which
    // keeps the scanning linear.
    std::size_t wanted = kReadChunk;
    for (;;) {
        auto* buffer = static_cast<char*>(XML_GetBuffer(m_parser, static_cast<int>(wanted + m_input.Held())));
        if (!buffer) {
            FailFromParser();
            return false;
        }
        std::size_t length = 0;
        bool last = false;
        if (const HRESULT result = m_input.Fill(buffer, wanted, length, last); FAILED(result)) {
            FailUnreadable(result);
            return false;
        }
        if (XML_ParseBuffer(m_parser, static_cast<int>(length), last) == XML_STATUS_ERROR) {
            if (m_encodingReading && !m_failed) {
                if (!ReadAgain(std::string_view(buffer, length))) return false;
                wanted = kReadChunk;
                continue;
            }
            FailFromParser();
            return false;
        }
        if (m_failed) return false;
        if (last) return true;
        if (m_store.DocumentElement() != kNoIndex && m_pass.frames.Size() == 1) {
            wanted = kLargestEpilog;
            continue;
        }
        const XML_Index scanned = XML_GetCurrentByteIndex(m_parser);
        const std::uint64_t handed = m_input.Handed();
        const std::uint64_t pending = scanned >= 0 && static_cast<std::uint64_t>(scanned) <= handed
                                          ? handed - static_cast<std::uint64_t>(scanned)
                                          : 0;
        wanted = static_cast<std::size_t>(std::clamp<std::uint64_t>(
            (pending + kReadChunk - 1) / kReadChunk * kReadChunk, kReadChunk, kLargestBuffer));
    }
}

void CDomBuilder::FailUnreadable(HRESULT result)
{
    char text[96];
    std::snprintf(text, sizeof(text), "The file could not be read (error 0x%.8X).", static_cast<unsigned>(result));
    Fail(XmlParseError::kUnreadableStream, text);
}

std::uint32_t CDomBuilder::InternNewParserName(std::string_view raw, RecentName& recent)
{
    std::uint32_t id = m_store.FindName(raw);
    if (id == kNoIndex) id = m_store.InternName(raw, WrittenName(raw));
    recent.raw.assign(raw);
    recent.id = id;
    return id;
}

void CDomBuilder::FlushText()
{
    if (!m_pass.textPending) return;
    m_pass.textPending = false;
    const std::size_t length = m_store.TextSize() - m_pass.textStart;
    if (m_pass.textAllWhite && !m_pass.frames.Back().preserve) {
        m_store.TruncateText(m_pass.textStart);
        return;
    }
    AddChild(NodeKind::Text, static_cast<std::uint32_t>(m_pass.textStart), static_cast<std::uint32_t>(length));
}

std::uint32_t CDomBuilder::AddChild(NodeKind kind, std::uint32_t first, std::uint32_t second)
{
    // Only in an entity's small document is there no open element: its content ended the root
    // that stands for the reference, and the parser lets a comment or an instruction follow.
    if (m_pass.frames.Empty()) {
        Fail(XmlParseError::kEntityContent, EntityContentReason("it ends an element that it did not start."));
        return kNoIndex;
    }
    Frame& frame = m_pass.frames.Back();
    const std::uint32_t node = m_store.AddNode(kind, frame.node, first, second);
    if (node == kNoIndex) {
        Fail(XmlParseError::kDocumentTooLarge, kTooManyNodes);
        return kNoIndex;
    }
    // A first child is the record after its parent's, which is how the store finds it.
    if (frame.lastChild != kNoIndex) m_store.Node(frame.lastChild).SetNextSibling(node);
    frame.lastChild = node;
    return node;
}

// On the path of every text and attribute value: inline, as the store's own check is.
inline bool CDomBuilder::AppendText(std::string_view text, std::uint32_t& offset)
{
    offset = static_cast<std::uint32_t>(m_store.TextSize());
    if (m_store.AppendText(text.data(), text.size())) return true;
    Fail(XmlParseError::kDocumentTooLarge, kTooMuchText);
    return false;
}

// Text and nodes that no byte of the input stands for (an entity's content parsed once more, a
// defaulted attribute) may add up to a fixed allowance and then to so many times what was read.
bool CDomBuilder::Expand(std::uint64_t bytes, const char* reason)
{
    m_expansion += bytes;
    if (m_expansion <= kExpansionAllowance + static_cast<std::uint64_t>(kLargestAmplification) * m_input.BytesRead())
        return true;
    Fail(XmlParseError::kAmplificationLimit, reason);
    return false;
}

bool CDomBuilder::AddAttribute(std::uint32_t name, std::string_view value, std::uint32_t& firstAttribute)
{
    std::uint32_t offset = 0;
    if (!m_store.AppendAttributeValue(value, offset)) {
        Fail(XmlParseError::kDocumentTooLarge, kTooMuchText);
        return false;
    }
    if (!m_store.AddAttribute(AttributeRecord{name, offset})) {
        Fail(XmlParseError::kDocumentTooLarge, kTooMuchText);
        return false;
    }
    if (firstAttribute == kNoIndex) firstAttribute = static_cast<std::uint32_t>(m_store.AttributeCount() - 1);
    return true;
}

void CDomBuilder::OnStartElement(const XML_Char* name, const XML_Char** attributes)
{
    FlushText();
    if (m_pass.inEntity && m_pass.frames.Empty()) {
        // The root of an entity's small document holds the entity's content, read in the context
        // of its references: their bindings (which its start tag declares) and xml:space.
        const ContentReading& reading = m_readings[m_pass.reading];
        const std::uint32_t node = m_store.AddNode(NodeKind::EntityContent, kNoIndex, m_pass.reading, 0);
        if (node == kNoIndex) {
            Fail(XmlParseError::kDocumentTooLarge, kTooManyNodes);
            return;
        }
        m_store.EntityContents()[m_pass.reading] = node;
        if (!PushFrame(Frame{node, kNoIndex, reading.preserve})) return;
        m_namespaces.Enter(reading.bindings);
        m_pass.pendingNamespaces.clear();
        return;
    }
    const std::string_view raw = name;
    const std::uint32_t nameId = InternParserName(raw);
    std::uint32_t firstAttribute = kNoIndex;
    bool preserve = m_pass.frames.Back().preserve;
    // Declarations that an attribute default makes count as expansion, as defaulted attributes do.
    bool defaultsNamespace = false;
    if (m_anyNamespaceDefault && !m_pass.pendingNamespaces.empty()) {
        const ElementDeclarations* declarations = DeclarationsOf(m_store.Name(nameId));
        defaultsNamespace = declarations && declarations->defaultsNamespace;
    }
    for (const auto& [prefix, uri] : m_pass.pendingNamespaces) {
        if (defaultsNamespace && !Expand(uri.size() + kExpandedNodeWeight, kDefaultsRefusal)) return;
        const std::string written = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
        if (!AddAttribute(InternParserName(written), uri, firstAttribute)) return;
    }
    m_pass.pendingNamespaces.clear();
    // The attributes past those specified are defaults, which no byte of the input stands for.
    const XML_Char** defaulted = attributes + XML_GetSpecifiedAttributeCount(m_parser);
    for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
        const std::string_view attributeName = attribute[0];
        const std::string_view value = attribute[1];
        if (attributeName == kXmlSpaceName) {
            if (value == "preserve") preserve = true;
            else if (value == "default") preserve = false;
        }
        if (attribute >= defaulted && !Expand(value.size() + kExpandedNodeWeight, kDefaultsRefusal)) return;
        if (!AddAttribute(InternParserName(attributeName), value, firstAttribute)) return;
    }
    if (firstAttribute != kNoIndex) m_store.Attribute(m_store.AttributeCount() - 1).name |= kLastAttribute;
    const std::uint32_t node = AddChild(NodeKind::Element, nameId, firstAttribute);
    if (node == kNoIndex) return;
    if (!m_pass.inEntity && m_pass.frames.Size() == 1) m_store.SetDocumentElement(node);
    PushFrame(Frame{node, kNoIndex, preserve});
}

void CDomBuilder::OnEndElement(const XML_Char*)
{
    FlushText();
    m_pass.frames.Pop();
}

// In an entity's content a carriage return in sealed text came through as its stand-in.
std::string_view CDomBuilder::RestoreReturns(std::string_view text)
{
    if (m_pass.standIn.empty() || text.find(m_pass.standIn) == std::string_view::npos) return text;
    m_restored.clear();
    for (std::size_t from = 0;;) {
        const std::size_t found = text.find(m_pass.standIn, from);
        m_restored.append(text.substr(from, found - from));
        if (found == std::string_view::npos) break;
        m_restored += '\r';
        from = found + m_pass.standIn.size();
    }
    return m_restored;
}

void CDomBuilder::OnCharacterData(const XML_Char* data, int length)
{
    std::uint32_t offset = 0;
    std::string_view text(data, static_cast<std::size_t>(length));
    if (m_pass.inCdata) text = RestoreReturns(text);
    if (!AppendText(text, offset)) return;
    if (!m_pass.inCdata && !m_pass.textPending) {
        m_pass.textPending = true;
        m_pass.textAllWhite = true;
        m_pass.textStart = offset;
    }
    if (m_pass.textAllWhite && !m_pass.inCdata) {
        for (int i = 0; i < length; ++i) {
            if (!IsXmlWhiteSpace(data[i])) {
                m_pass.textAllWhite = false;
                break;
            }
        }
    }
}

void CDomBuilder::OnComment(const XML_Char* data)
{
    if (m_pass.inDoctype) return;
    FlushText();
    const std::string_view text = RestoreReturns(data);
    std::uint32_t offset = 0;
    if (!AppendText(text, offset)) return;
    AddChild(NodeKind::Comment, offset, static_cast<std::uint32_t>(text.size()));
}

// A target with a colon never comes here: the parser refuses it where the colon stands (see
// TargetWithColon).
void CDomBuilder::OnProcessingInstruction(const XML_Char* target, const XML_Char* data)
{
    const std::string_view name = target;
    if (m_pass.inDoctype) return;
    FlushText();
    const std::string_view text = RestoreReturns(data);
    std::uint32_t offset = 0;
    if (!AppendText(text, offset)) return;
    const std::uint32_t dataIndex =
        m_store.AddProcessingInstructionData(TextSpan{offset, static_cast<std::uint32_t>(text.size())});
    AddChild(NodeKind::ProcessingInstruction, InternParserName(name), dataIndex);
}

void CDomBuilder::OnStartCdata()
{
    FlushText();
    m_pass.inCdata = true;
    m_pass.cdataStart = m_store.TextSize();
}

void CDomBuilder::OnEndCdata()
{
    m_pass.inCdata = false;
    AddChild(NodeKind::CdataSection, static_cast<std::uint32_t>(m_pass.cdataStart),
             static_cast<std::uint32_t>(m_store.TextSize() - m_pass.cdataStart));
}

void CDomBuilder::OnStartNamespace(const XML_Char* prefix, const XML_Char* uri)
{
    std::string prefixText = prefix ? prefix : "";
    std::string uriText = uri ? uri : "";
    // Those of the root of an entity's document restore the state that its reading names.
    m_namespaces.Declare(prefixText, uriText, !(m_pass.inEntity && m_pass.frames.Empty()));
    m_pass.pendingNamespaces.emplace_back(std::move(prefixText), std::move(uriText));
}

// A UTF-8 byte order mark with another encoding declared is a contradiction the parser lets
// pass (the mark wins); 4.3.3 makes it an error.
void CDomBuilder::OnXmlDeclaration(const XML_Char* version, const XML_Char* encoding, int standalone)
{
    if (standalone == 1) m_standalone = true;
    NoteXmlDeclaration(version, encoding, standalone);
    if (!encoding || !m_input.ByteOrderMark() || m_input.Utf16()) return;
    const char* native = NativeEncodingOf(encoding);
    std::string name = native ? native : encoding;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "UTF-8")
        Fail(XmlParseError::kIncorrectEncoding,
             "The document starts with a UTF-8 byte order mark but declares the encoding '" + std::string(encoding) +
                 "'.");
}

void CDomBuilder::OnEndNamespace(const XML_Char*) { m_namespaces.Undeclare(); }

void CDomBuilder::OnSkippedEntity(const XML_Char* name, int isParameterEntity)
{
    if (isParameterEntity) {
        m_sawParameterReference = true;
        return;
    }
    AddEntityReference(name);
}

void CDomBuilder::OnDefault(const XML_Char* data, int length)
{
    // In content the parser hands references to external entities here; those to internal and
    // undeclared ones go to the skipped-entity handler.
    if (m_pass.frames.Empty() || (!m_pass.inEntity && m_pass.frames.Size() < 2)) return;
    if (length >= 3 && data[0] == '&' && data[length - 1] == ';')
        AddEntityReference(std::string_view(data + 1, static_cast<std::size_t>(length - 2)));
}

// A reference to a parameter entity, which is never read, lets entities go undeclared: the
// parser reports it here (and for an external subset), not as a skipped entity.
int CDomBuilder::OnNotStandalone()
{
    if (!m_pass.inEntity) m_sawParameterReference = true;
    return XML_STATUS_OK;
}

void CDomBuilder::OnStartDoctype(const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId, int)
{
    m_pass.inDoctype = true;
    if (m_pass.inEntity) return;
    if (systemId) m_hasExternalSubset = true;
    NoteDocumentType(name, systemId, publicId);
}

void CDomBuilder::OnNotationDeclaration(const XML_Char* name, const XML_Char*, const XML_Char*, const XML_Char*)
{
    if (std::string_view(name).find(':') != std::string_view::npos)
        Fail(XmlParseError::kColonInName, ColonReason("notation name", name));
}

LoadOutcome BuildDocument(ISequentialStream* stream, CDomStore& store)
{
    LoadOutcome outcome;
    const auto build = [&](ISequentialStream* from, std::size_t levels) {
        try {
            CDomBuilder builder(store, levels);
            outcome = builder.Run(from);
        } catch (const std::bad_alloc&) {
            outcome.code = XmlParseError::kOutOfMemory;
            outcome.line = outcome.position = 1;
            outcome.reason = kOutOfMemoryReason;
        }
    };
    // The parse runs on a stack made for long chains of entities; its reads stay on this thread.
    CReadRelay relay(stream);
    CExpansionThread thread;
    if (thread.Start([&] {
            build(&relay, LargeExpansionStackLevels());
            relay.Finish();
        })) {
        relay.Serve();
        thread.Join();
    } else {
        build(stream, ExpansionLevelsLeftHere());
    }
    return outcome;
}
