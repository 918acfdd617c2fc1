/*
 * Turns a failed parse into the load's outcome: a code, a reason in words and a 1-based line and
 * position. Fail takes the failures that the builder finds itself and FailFromParser those that
 * the parser reports; both keep an earlier failure and end in FailAt, which writes m_outcome. For
 * a parser error the table gives the code and a general sentence, and ContextReason tries for a
 * more exact one by scanning the input around the error again, so the parser must still hold its
 * buffer. While an entity's content is read, the place comes from m_pass, since the parser's own
 * position lies in the small composed document.
 */
#include "platform/xmldom/DomBuilder.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/win/Unicode.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "platform/xmldom/XmlWhiteSpace.h"

namespace {

// Every kind of error the parser reports that has a code of its own, in the parser's order, with
// the reason given for it (null: the parser's own words); ContextReason says more where the input
// at the error tells more. A kind that is not here gets kInternal and the parser's own words.
struct ParserErrorKind {
    XML_Error error;
    LONG code;
    // Null is allowed only for kinds outside IsEntityKind, because ContextReason builds on the
    // text of those without a check.
    const char* reason;
};

// A new row goes at its place in the parser's numbering and takes the code that its number gives;
// otherwise the assertion below stops the build.
constexpr ParserErrorKind kParserErrorKinds[] = {
    {XML_ERROR_NO_MEMORY, XmlParseError::kOutOfMemory, kOutOfMemoryReason},
    {XML_ERROR_SYNTAX, XmlParseError::kSyntax, "The document has a syntax error."},
    {XML_ERROR_NO_ELEMENTS, XmlParseError::kNoElements, "The document has no document element."},
    {XML_ERROR_INVALID_TOKEN, XmlParseError::kInvalidToken,
     "The document contains a character or markup that is not allowed here."},
    {XML_ERROR_UNCLOSED_TOKEN, XmlParseError::kUnclosedToken, "The document ends inside markup that is not closed."},
    {XML_ERROR_PARTIAL_CHAR, XmlParseError::kPartialCharacter, "The document ends in the middle of a character."},
    {XML_ERROR_TAG_MISMATCH, XmlParseError::kTagMismatch, "The end tag does not match the start tag."},
    {XML_ERROR_DUPLICATE_ATTRIBUTE, XmlParseError::kDuplicateAttribute,
     "An attribute appears more than once in a start tag."},
    {XML_ERROR_JUNK_AFTER_DOC_ELEMENT, XmlParseError::kJunkAfterDocumentElement,
     "There is content after the end of the document element."},
    {XML_ERROR_PARAM_ENTITY_REF, XmlParseError::kParameterEntityReference,
     "A parameter entity reference is not allowed here."},
    {XML_ERROR_UNDEFINED_ENTITY, XmlParseError::kUndefinedEntity, "An entity is not declared."},
    {XML_ERROR_RECURSIVE_ENTITY_REF, XmlParseError::kRecursiveEntityReference, "An entity refers to itself."},
    {XML_ERROR_ASYNC_ENTITY, XmlParseError::kAsynchronousEntity,
     "An entity's replacement text is not properly nested with the markup around it."},
    {XML_ERROR_BAD_CHAR_REF, XmlParseError::kBadCharacterReference,
     "A character reference refers to a character that is not allowed."},
    {XML_ERROR_BINARY_ENTITY_REF, XmlParseError::kBinaryEntityReference,
     "An entity is an unparsed entity and cannot be referenced here."},
    {XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF, XmlParseError::kAttributeExternalEntityReference,
     "An attribute value refers to an external entity."},
    {XML_ERROR_MISPLACED_XML_PI, XmlParseError::kMisplacedXmlDeclaration,
     "The XML declaration is allowed only at the very start of the document."},
    {XML_ERROR_UNKNOWN_ENCODING, XmlParseError::kUnknownEncoding,
     "The encoding named in the XML declaration is not supported."},
    {XML_ERROR_INCORRECT_ENCODING, XmlParseError::kIncorrectEncoding,
     "The encoding named in the XML declaration does not match the document's bytes."},
    {XML_ERROR_UNCLOSED_CDATA_SECTION, XmlParseError::kUnclosedCdataSection, "A CDATA section is not closed."},
    {XML_ERROR_EXTERNAL_ENTITY_HANDLING, XmlParseError::kExternalEntityHandling,
     "An external entity could not be processed."},
    {XML_ERROR_NOT_STANDALONE, XmlParseError::kNotStandalone, "The document is not standalone."},
    {XML_ERROR_UNEXPECTED_STATE, XmlParseError::kUnexpectedState, nullptr},
    {XML_ERROR_ENTITY_DECLARED_IN_PE, XmlParseError::kEntityDeclaredInParameterEntity,
     "An entity is declared in a parameter entity that was not read."},
    {XML_ERROR_UNBOUND_PREFIX, XmlParseError::kUnboundPrefix, "A namespace prefix is not declared."},
    {XML_ERROR_UNDECLARING_PREFIX, XmlParseError::kUndeclaringPrefix,
     "A namespace prefix cannot be bound to the empty namespace name."},
    {XML_ERROR_INCOMPLETE_PE, XmlParseError::kIncompleteParameterEntity,
     "A parameter entity's replacement text is incomplete."},
    {XML_ERROR_XML_DECL, XmlParseError::kXmlDeclaration, "The XML declaration is not well-formed."},
    {XML_ERROR_TEXT_DECL, XmlParseError::kTextDeclaration, "The text declaration is not well-formed."},
    {XML_ERROR_PUBLICID, XmlParseError::kPublicId, "The public identifier contains a character that is not allowed."},
    {XML_ERROR_RESERVED_PREFIX_XML, XmlParseError::kReservedPrefixXml,
     "The prefix 'xml' is bound to its own namespace name alone and cannot be bound to another."},
    {XML_ERROR_RESERVED_PREFIX_XMLNS, XmlParseError::kReservedPrefixXmlns, "The prefix 'xmlns' cannot be declared."},
    {XML_ERROR_RESERVED_NAMESPACE_URI, XmlParseError::kReservedNamespaceUri,
     "The namespace name of the prefix 'xml' or 'xmlns' cannot be bound to another prefix."},
    {XML_ERROR_AMPLIFICATION_LIMIT_BREACH, XmlParseError::kAmplificationLimit, kEntitiesRefusal},
};

// The reasons of the kinds that name an entity start so; ContextReason puts its name there.
constexpr std::string_view kAnEntity = "An entity";

// These are the same four kinds that share one branch in ContextReason; a kind added there belongs
// here too, so that its reason is checked for the opening words that the branch cuts off.
constexpr bool IsEntityKind(XML_Error error)
{
    return error == XML_ERROR_UNDEFINED_ENTITY || error == XML_ERROR_RECURSIVE_ENTITY_REF ||
           error == XML_ERROR_BINARY_ENTITY_REF || error == XML_ERROR_ENTITY_DECLARED_IN_PE;
}

constexpr bool TableIsSound()
{
    // XML_ERROR_NONE is 0, so the first row passes the order test with any real error.
    XML_Error previous = XML_ERROR_NONE;
    for (const ParserErrorKind& kind : kParserErrorKinds) {
        // Strictly rising numbers rule out both a misplaced row and a duplicate.
        if (kind.error <= previous) return false;
        // XML_ERROR_SYNTAX is 2, for example, so its code has to be 0xC00CE502.
        if (kind.code != XmlParseError::Code(0xC00CE500u + static_cast<unsigned>(kind.error))) return false;
        if (IsEntityKind(kind.error) && !std::string_view(kind.reason).starts_with(kAnEntity)) return false;
        previous = kind.error;
    }
    return true;
}
static_assert(TableIsSound(), "each kind once, in order, with the code 0xC00CE500 plus its number");

// Null for a kind without a row, which FailFromParser turns into kInternal; otherwise a pointer
// into the static table, which stays valid.
const ParserErrorKind* KindOf(XML_Error error)
{
    const auto found = std::find_if(std::begin(kParserErrorKinds), std::end(kParserErrorKinds),
                                    [&](const ParserErrorKind& kind) { return kind.error == error; });
    return found == std::end(kParserErrorKinds) ? nullptr : found;
}

// Lines and columns past what a LONG holds (a line of more than 2^31 characters, in a file of
// several gigabytes) are reported as the largest LONG, never wrapped round.
LONG Saturated(std::uint64_t value)
{
    constexpr std::uint64_t kLargest = 0x7FFFFFFF;
    // Without the limit, 2^31 would turn into a negative LONG, which FailAt would then report as
    // 1.
    return static_cast<LONG>(value > kLargest ? kLargest : value);
}

}  // namespace

// The 1-based column of the parser's position, in characters.
LONG CDomBuilder::Column() const
{
    // The parser counts columns from 0.
    std::uint64_t column = static_cast<std::uint64_t>(XML_GetCurrentColumnNumber(m_parser)) + 1;
    if (!m_pass.inEntity && m_input.ByteOrderMark() && XML_GetCurrentLineNumber(m_parser) == 1 && column > 1) --column;
    return Saturated(column);
}

// The 1-based line of the parser's position.
LONG CDomBuilder::Line() const { return Saturated(static_cast<std::uint64_t>(XML_GetCurrentLineNumber(m_parser))); }

// For failures found while the parser may be running, such as in its handlers. The first failure
// stands and later calls do nothing. Unlike FailFromParser, it keeps the caller's code even inside
// an entity's content.
void CDomBuilder::Fail(LONG code, std::string reason)
{
    if (m_failed) return;
    LONG line = 0;
    LONG position = 0;
    // The place of the reference in the document, which ReadContent copied from the step.
    if (m_pass.inEntity && m_pass.reading != kNoIndex) {
        line = m_pass.line;
        position = m_pass.position;
    } else if (m_parser) {
        line = Line();
        position = Column();
    }
    // The failure is recorded before the parser stops: XML_Parse then returns an error, and the
    // FailFromParser call that follows finds m_failed set and leaves this outcome alone.
    FailAt(code, std::move(reason), line, position);
    // XML_FALSE makes the stop final, so the parse cannot be resumed.
    if (m_parser) XML_StopParser(m_parser, XML_FALSE);
}

// Overwrites the outcome without looking at m_failed, so callers check that first. It does not
// stop the parser either.
void CDomBuilder::FailAt(LONG code, std::string reason, LONG line, LONG position)
{
    m_failed = true;
    m_outcome.code = code;
    m_outcome.reason = std::move(reason);
    // With no parser and no reading, Fail passes 0 for both; the outcome still gets a 1-based
    // place.
    m_outcome.line = line > 0 ? line : 1;
    m_outcome.position = position > 0 ? position : 1;
}

// For use after XML_Parse has returned an error. The error is first narrowed to a more exact kind,
// then given a code and a reason, and last placed in the document or at the entity's reference.
void CDomBuilder::FailFromParser()
{
    if (m_failed) return;
    XML_Error error = XML_GetErrorCode(m_parser);
    // Changed before the lookup, so that code and reason both follow the new kind.
    if (error == XML_ERROR_UNKNOWN_ENCODING && m_encodingMismatch) error = XML_ERROR_INCORRECT_ENCODING;
    // UTF-16 with an odd number of bytes ends in half a character, whatever markup it cuts.
    if (error == XML_ERROR_UNCLOSED_TOKEN && ReadsUtf16() && m_input.BytesRead() % 2 == 1)
        error = XML_ERROR_PARTIAL_CHAR;
    const ParserErrorKind* kind = KindOf(error);
    LONG code = kind ? kind->code : XmlParseError::kInternal;
    std::string reason = ContextReason(error);
    // The parser has no error of its own for a colon in a processing instruction's target; it gets
    // the code that OnEntityDeclaration gives a colon in an entity name.
    if (error == XML_ERROR_INVALID_TOKEN) {
        if (const std::string target = TargetWithColon(); !target.empty()) {
            code = XmlParseError::kColonInName;
            reason = ColonReason("processing instruction target", target);
        }
    }
    // The order of preference is the reason from the context, then the table's, then the parser's
    // own words.
    if (reason.empty())
        reason = kind && kind->reason ? kind->reason
                                      : std::string("The parser reported: ") + XML_ErrorString(error) + ".";
    // The kind's own code gives way to kEntityContent here, while its reason lives on inside the
    // longer sentence.
    if (m_pass.inEntity && m_pass.reading != kNoIndex) {
        FailAt(XmlParseError::kEntityContent, EntityContentReason(reason), m_pass.line, m_pass.position);
        return;
    }
    FailAt(code, std::move(reason), Line(), Column());
}

// Needs m_pass.reading to be a valid index, which FailFromParser checks before the call.
std::string CDomBuilder::EntityContentReason(std::string_view what) const
{
    return "The replacement text of the entity '" + *m_internalEntities[m_readings[m_pass.reading].entity].name +
           "' is not well-formed content: " + std::string(what);
}

std::string CDomBuilder::ColonReason(std::string_view what, std::string_view name)
{
    return "The " + std::string(what) + " '" + std::string(name) + "' contains a colon.";
}

// The input from the error on (or from the start of the tag it stands in), as UTF-8, up to the
// end of the parser's buffer or about a thousand bytes.
std::string CDomBuilder::ContextText(bool fromTagStart) const
{
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(m_parser, &offset, &size);
    // An error at the very end of the input has offset equal to size and leaves no text; callers
    // then fall back to a general reason.
    if (!context || offset < 0 || offset >= size) return {};
    const bool utf16 = ReadsUtf16();
    const bool bigEndian = m_input.BigEndian();
    if (fromTagStart) {
        // UTF-16 is walked two bytes at a time from the error, so that the halves of a unit are
        // never paired wrongly.
        const int unit = utf16 ? 2 : 1;
        int start = offset;
        // When no '<' is found the walk ends at the start of the buffer, and the text begins
        // there; StartTagNames gives no names for text that does not begin with '<'.
        while (start >= unit) {
            const auto* at = reinterpret_cast<const unsigned char*>(context + start);
            const bool isOpen = !utf16 ? at[0] == '<'
                                       : (bigEndian ? at[0] == 0 && at[1] == '<' : at[0] == '<' && at[1] == 0);
            if (isOpen) break;
            start -= unit;
        }
        offset = start;
    }
    const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(size - offset), 1024);
    const auto* bytes = reinterpret_cast<const unsigned char*>(context + offset);
    if (!utf16) return std::string(reinterpret_cast<const char*>(bytes), available);
    std::u16string units;
    // A half unit left at the end is dropped. The bytes 00 3C in big-endian order, or 3C 00 in
    // little-endian, both give '<'.
    for (std::size_t at = 0; at + 1 < available; at += 2)
        units += static_cast<char16_t>(bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at + 1] << 8 | bytes[at]));
    return Utf16ToUtf8(units);
}

namespace {

// Covers what follows a name in the places read here: '=' after an attribute, ';' after an entity
// reference, '>' or '/' after a tag's name.
bool IsNameEnd(char c) { return IsXmlWhiteSpace(c) || c == '>' || c == '/' || c == '=' || c == ';' || c == '<'; }

// Leaves `at` on the character that ended the name, or at the end of the text. The result is empty
// when `at` already stands on such a character. It is a view into `text`, so the string behind it
// must outlive it.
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
    // A non-empty result has the element name first, so callers start at index 1 for attributes.
    // From `<a x="1" y='>'>` come a, x and y: values are skipped whole, so the '>' in quotes does
    // not end the scan.
    if (text.empty() || text[0] != '<') return names;
    std::size_t at = 1;
    names.push_back(ReadName(text, at));
    for (;;) {
        while (at < text.size() && IsXmlWhiteSpace(text[at])) ++at;
        if (at >= text.size() || text[at] == '>' || text[at] == '/') break;
        std::string_view name = ReadName(text, at);
        // A stray '=', ';' or '<' where a name should begin ends the scan with the names found so
        // far.
        if (name.empty()) break;
        // Added before its value is looked at, so a tag cut off inside a value still yields this
        // name.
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

// An empty result means that the context tells nothing more, and FailFromParser uses the table's
// reason.
std::string CDomBuilder::ContextReason(XML_Error error) const
{
    switch (error) {
    case XML_ERROR_NO_ELEMENTS:
        // SawBytes speaks of the main input, so it says nothing about an entity's composed
        // document.
        if (!m_input.SawBytes() && !m_pass.inEntity) return "The document is empty.";
        // With more than one frame an element is still open; the innermost one is named.
        if (m_pass.frames.Size() > 1)
            return "The document ends before the end tag of <" +
                   m_store.Name(m_store.Node(m_pass.frames.Back().node).first) + ">.";
        return {};
    case XML_ERROR_TAG_MISMATCH: {
        const std::string context = ContextText(false);
        const std::string_view text = context;
        // The text may begin at the "</" or at the name itself: "</b>" and "b>" both give b.
        std::size_t at = text.rfind("</", 0) == 0 ? 2 : 0;
        const std::string_view endName = ReadName(text, at);
        // The innermost frame need not be an element, and only an element has a start tag to name.
        const bool inElement = !m_pass.frames.Empty() &&
                               m_store.Node(m_pass.frames.Back().node).Kind() == NodeKind::Element;
        if (endName.empty() && !inElement) return {};
        std::string reason = "The end tag ";
        if (!endName.empty()) reason += "</" + std::string(endName) + "> ";
        reason += "does not match the start tag";
        if (inElement) reason += " <" + m_store.Name(m_store.Node(m_pass.frames.Back().node).first) + ">";
        return reason + ".";
    }
    case XML_ERROR_DUPLICATE_ATTRIBUTE: {
        const std::string tag = ContextText(true);
        const auto names = StartTagNames(tag);
        // Compares names as written, each with those before it: `<a x="1" x="2">` matches at i =
        // 2, j = 1.
        for (std::size_t i = 1; i < names.size(); ++i)
            for (std::size_t j = 1; j < i; ++j)
                if (names[i] == names[j])
                    return "The attribute '" + std::string(names[i]) + "' appears more than once in the start tag <" +
                           std::string(names[0]) + ">.";
        // No name is repeated as written, so the clash comes from two prefixes bound to one
        // namespace, as with p:x and q:x.
        if (!names.empty())
            return "Two attributes of the start tag <" + std::string(names[0]) +
                   "> have the same namespace and local name.";
        return {};
    }
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_RECURSIVE_ENTITY_REF:
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ENTITY_DECLARED_IN_PE: {
        const std::string context = ContextText(false);
        const std::string_view text = context;
        std::string_view name;
        // The reference must begin within the first 8 bytes; an '&' further on could belong to
        // another reference, and naming that entity would mislead.
        if (auto at = text.find('&'); at != std::string_view::npos && at < 8) {
            ++at;
            name = ReadName(text, at);
        }
        if (name.empty()) return {};
        // KindOf cannot return null here, as all four kinds have rows. For "&foo;" the name is
        // foo, and cutting "An entity" from "An entity is not declared." gives "The entity 'foo'
        // is not declared."
        return "The entity '" + std::string(name) + "'" +
               std::string(std::string_view(KindOf(error)->reason).substr(kAnEntity.size()));
    }
    case XML_ERROR_UNKNOWN_ENCODING:
        if (m_unknownEncoding.empty()) return {};
        return "The encoding '" + m_unknownEncoding + "' is not supported" +
               (m_encodingRefusal.empty() ? "." : ": " + m_encodingRefusal + ".");
    case XML_ERROR_UNBOUND_PREFIX: {
        const std::string tag = ContextText(true);
        const auto names = StartTagNames(tag);
        // The element's own name is checked along with the attributes, and the first prefix
        // without a binding is reported.
        for (std::string_view name : names) {
            const auto colon = name.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string_view prefix = name.substr(0, colon);
            // These two prefixes need no declaration.
            if (prefix == "xml" || prefix == "xmlns") continue;
            bool bound = m_namespaces.Lookup(prefix) != nullptr;
            // A declaration in the failing tag itself counts wherever it stands: in `<p:a
            // xmlns:p="u" q:b="">` p is bound and q is reported.
            for (std::string_view other : names) bound = bound || other == "xmlns:" + std::string(prefix);
            if (!bound) return "The namespace prefix '" + std::string(prefix) + "' is not declared.";
        }
        return {};
    }
    default: return {};
    }
}

// Namespaces forbid a colon in a processing instruction's target, and the parser stops at it as
// at any character not allowed where it stands: the error is the colon's when the parser stopped
// at one with nothing but name characters back to "<?". Its data may hold colons.
std::string CDomBuilder::TargetWithColon() const
{
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(m_parser, &offset, &size);
    if (!context || offset < 0 || offset >= size) return {};
    const bool utf16 = ReadsUtf16();
    const int unit = utf16 ? 2 : 1;
    const auto unitAt = [&](int at) -> unsigned {
        const auto* bytes = reinterpret_cast<const unsigned char*>(context + at);
        if (!utf16) return bytes[0];
        return m_input.BigEndian() ? static_cast<unsigned>(bytes[0] << 8 | bytes[1])
                                   : static_cast<unsigned>(bytes[1] << 8 | bytes[0]);
    };
    // The test for ASCII comes before the cast, which would cut a UTF-16 unit to its low byte:
    // U+013E would pass for '>' (3E). The '?' is added because IsNameEnd does not have it.
    const auto endsTarget = [](unsigned c) { return c < 0x80 && (c == '?' || IsNameEnd(static_cast<char>(c))); };
    // The size test keeps unitAt from reading past the buffer when half a UTF-16 unit is left.
    if (offset + unit > size || unitAt(offset) != ':') return {};
    int start = offset;
    while (start >= unit && !endsTarget(unitAt(start - unit))) start -= unit;
    // For "<?a:b c?>" the colon is at 3, the walk stops at 2, and '?' and '<' stand before it. In
    // "<?a b:c?>" it would stop after the space, which is no target.
    if (start < 2 * unit || unitAt(start - unit) != '?' || unitAt(start - 2 * unit) != '<') return {};
    // The text from the "<?" on, as UTF-8.
    const std::string tag = ContextText(true);
    // Only name characters lie between the colon and the "<?", so the '<' that ContextText finds
    // is the same one. Index 2 skips the "<?", and the example above gives "a:b".
    std::size_t end = 2;
    while (end < tag.size() && !endsTarget(static_cast<unsigned char>(tag[end]))) ++end;
    return tag.substr(2, end - 2);
}
