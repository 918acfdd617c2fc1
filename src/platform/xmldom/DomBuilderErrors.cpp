#include "platform/xmldom/DomBuilder.h"

#include <algorithm>

#include "platform/win/Unicode.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "platform/xmldom/XmlWhiteSpace.h"

namespace {

// Lines and columns past what a LONG holds (a line of more than 2^31 characters, in a file of
// several gigabytes) are reported as the largest LONG, never wrapped round.
LONG Saturated(std::uint64_t value)
{
    constexpr std::uint64_t kLargest = 0x7FFFFFFF;
    return static_cast<LONG>(value > kLargest ? kLargest : value);
}

}  // namespace

// The 1-based column of the parser's position, in characters.
LONG CDomBuilder::Column() const
{
    std::uint64_t column = static_cast<std::uint64_t>(XML_GetCurrentColumnNumber(m_parser)) + 1;
    if (!m_pass.inEntity && m_input.ByteOrderMark() && XML_GetCurrentLineNumber(m_parser) == 1 && column > 1) --column;
    return Saturated(column);
}

// The 1-based line of the parser's position.
LONG CDomBuilder::Line() const
{
    return Saturated(static_cast<std::uint64_t>(XML_GetCurrentLineNumber(m_parser)));
}

void CDomBuilder::Fail(LONG code, std::string reason)
{
    if (m_failed) return;
    LONG line = 0;
    LONG position = 0;
    if (m_pass.inEntity && m_pass.reading != kNoIndex) {
        line = m_pass.line;
        position = m_pass.position;
    } else if (m_parser) {
        line = Line();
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
    if (m_failed) return;
    XML_Error error = XML_GetErrorCode(m_parser);
    if (error == XML_ERROR_UNKNOWN_ENCODING && m_encodingMismatch) error = XML_ERROR_INCORRECT_ENCODING;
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
    // UTF-16 with an odd number of bytes ends in half a character, whatever markup it cuts.
    if (error == XML_ERROR_UNCLOSED_TOKEN && ReadsUtf16() && m_input.BytesRead() % 2 == 1) {
        code = XmlParseError::kPartialCharacter;
        reason = ParserReason(XML_ERROR_PARTIAL_CHAR);
    }
    if (m_pass.inEntity && m_pass.reading != kNoIndex) {
        const std::string& name = *m_internalEntities[m_readings[m_pass.reading].entity].name;
        FailAt(XmlParseError::kEntityContent,
               "The replacement text of the entity '" + name + "' is not well-formed content: " + reason, m_pass.line,
               m_pass.position);
        return;
    }
    FailAt(code, std::move(reason), Line(),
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
    const bool utf16 = ReadsUtf16();
    const bool bigEndian = m_input.BigEndian();
    if (fromTagStart) {
        const int unit = utf16 ? 2 : 1;
        int start = offset;
        while (start >= unit) {
            const auto* at = reinterpret_cast<const unsigned char*>(context + start);
            const bool isOpen = !utf16 ? at[0] == '<' : (bigEndian ? at[0] == 0 && at[1] == '<' : at[0] == '<' && at[1] == 0);
            if (isOpen) break;
            start -= unit;
        }
        offset = start;
    }
    const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(size - offset), 1024);
    const auto* bytes = reinterpret_cast<const unsigned char*>(context + offset);
    if (!utf16) return std::string(reinterpret_cast<const char*>(bytes), available);
    std::u16string units;
    for (std::size_t at = 0; at + 1 < available; at += 2)
        units += static_cast<char16_t>(bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at + 1] << 8 | bytes[at]));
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
    case XML_ERROR_NO_MEMORY: return kOutOfMemoryReason;
    case XML_ERROR_SYNTAX: return "The document has a syntax error.";
    case XML_ERROR_NO_ELEMENTS:
        if (!m_input.SawBytes() && !m_pass.inEntity) return "The document is empty.";
        if (m_pass.frames.size() > 1)
            return "The document ends before the end tag of <" + m_store.Name(m_store.Node(m_pass.frames.back().node).first) +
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
        if (!m_pass.frames.empty() && m_store.Node(m_pass.frames.back().node).Kind() == NodeKind::Element)
            reason += " <" + m_store.Name(m_store.Node(m_pass.frames.back().node).first) + ">";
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
               "' is not supported" + (m_encodingRefusal.empty() ? "." : ": " + m_encodingRefusal + ".");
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
            bool bound = m_namespaces.Lookup(prefix) != nullptr;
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
