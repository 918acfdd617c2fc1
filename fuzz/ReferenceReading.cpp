#include "ReferenceReading.h"

#include <expat.h>
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

// Separates namespace name, local name and prefix; no XML 1.0 character can be a control one.
constexpr XML_Char kSeparator = '\x01';
// Expat stops an expansion that has grown a hundredfold once this much has been expanded; the
// DOM shares entity content instead of expanding it, so past this point there is nothing to compare.
constexpr unsigned long long kExpansionChecked = 1ull << 20;

// "uri SEP local SEP prefix" is written "prefix:local", "uri SEP local" just "local".
std::string WrittenName(std::string_view name)
{
    const auto local = name.find(kSeparator);
    if (local == std::string_view::npos) return std::string(name);
    const auto prefix = name.find(kSeparator, local + 1);
    if (prefix == std::string_view::npos) return std::string(name.substr(local + 1));
    return std::string(name.substr(prefix + 1)) + ":" + std::string(name.substr(local + 1, prefix - local - 1));
}

bool IsUtf8Name(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "UTF-8" || upper == "UTF8";
}

// Expat reads the bytes as UTF-16 when they start with a byte order mark for it or with '<' in it.
bool ReadsAsUtf16(std::string_view bytes, bool& bigEndian)
{
    if (bytes.size() < 2) return false;
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    bigEndian = (first == 0xFE && second == 0xFF) || (first == 0 && second == '<');
    return bigEndian || (first == 0xFF && second == 0xFE) || (first == '<' && second == 0);
}

// Expat takes a high surrogate and whatever unit follows it for a pair.
bool HasUnpairedHighSurrogate(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](std::size_t at) {
        const auto high = static_cast<unsigned char>(bytes[bigEndian ? at : at + 1]);
        const auto low = static_cast<unsigned char>(bytes[bigEndian ? at + 1 : at]);
        return static_cast<unsigned>(high << 8 | low);
    };
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 2) {
        const unsigned value = unit(at);
        if (value < 0xD800 || value > 0xDBFF) continue;
        const unsigned next = unit(at + 2);
        if (next < 0xDC00 || next > 0xDFFF) return true;
        at += 2;
    }
    return false;
}

// The whole of `bytes` in UTF-8, from the character set `name` as iconv reads it, shift states
// and all; false with why when iconv does not know the set or the bytes are not text in it.
bool Transcode(std::string_view bytes, const std::string& name, std::string& text, std::string& why)
{
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        why = "the encoding '" + name + "' is not known";
        return false;
    }
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    text.clear();
    bool converted = false;
    for (bool flushing = false;;) {
        // A byte may stand for several characters (TSCII): the output grows as it needs.
        char chunk[4096];
        char* out = chunk;
        std::size_t outLeft = sizeof(chunk);
        const std::size_t result = flushing ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                            : iconv(converter, &in, &inLeft, &out, &outLeft);
        text.append(chunk, sizeof(chunk) - outLeft);
        if (result == static_cast<std::size_t>(-1) && errno == E2BIG) continue;
        if (result == static_cast<std::size_t>(-1)) break;
        if (flushing) {
            converted = true;
            break;
        }
        flushing = true;
    }
    iconv_close(converter);
    if (!converted || inLeft != 0) {
        why = "the bytes are not text in the encoding '" + name + "'";
        return false;
    }
    return true;
}

// One parse of the bytes with expat and the handlers that make the items.
class CExpatReading {
public:
    CExpatReading() : m_builder(CReadingBuilder::WhiteSpaceRuns::DroppedUnlessPreserved) {}
    ~CExpatReading()
    {
        if (m_parser) XML_ParserFree(m_parser);
    }

    // `encoding` overrides what the document declares (null: as the document says).
    DocumentReading Parse(std::string_view bytes, const XML_Char* encoding);
    // The set the document names that expat does not know, after Parse refused it.
    const std::string& UnknownEncoding() const { return m_unknownEncoding; }

private:
    void Install();
    void Stop(std::string why);
    // Ends the parse once the reading is full.
    void StopWhenFull(bool room)
    {
        if (!room) XML_StopParser(m_parser, XML_FALSE);
    }
    bool Preserve() const { return !m_preserve.empty() && m_preserve.back(); }

    void OnStartElement(const XML_Char* name, const XML_Char** attributes);
    void OnEndElement();
    void OnCharacterData(const XML_Char* data, int length);
    void OnDefault(const XML_Char* data, int length);
    void OnXmlDeclaration(const XML_Char* encoding);

    static CExpatReading* Self(void* data) { return static_cast<CExpatReading*>(data); }

    XML_Parser m_parser = nullptr;
    CReadingBuilder m_builder;
    bool m_byteOrderMark = false;
    bool m_inDoctype = false;
    bool m_inCdata = false;
    std::string m_cdata;
    std::vector<bool> m_preserve;                                   // per open element
    std::vector<std::pair<std::string, std::string>> m_namespaces;  // declared on the next element
    std::string m_unknownEncoding;
    std::string m_failure;  // a rule of our own that the document breaks
};

void CExpatReading::Stop(std::string why)
{
    if (m_failure.empty()) m_failure = std::move(why);
    XML_StopParser(m_parser, XML_FALSE);
}

void CExpatReading::Install()
{
    XML_SetUserData(m_parser, this);
    XML_SetReturnNSTriplet(m_parser, XML_TRUE);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(m_parser, kExpansionChecked);
    XML_SetElementHandler(
        m_parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            Self(data)->OnStartElement(name, attributes);
        },
        [](void* data, const XML_Char*) { Self(data)->OnEndElement(); });
    XML_SetCharacterDataHandler(
        m_parser, [](void* data, const XML_Char* text, int length) { Self(data)->OnCharacterData(text, length); });
    XML_SetCommentHandler(m_parser, [](void* data, const XML_Char* text) {
        if (!Self(data)->m_inDoctype) Self(data)->StopWhenFull(Self(data)->m_builder.Comment(text));
    });
    XML_SetProcessingInstructionHandler(m_parser, [](void* data, const XML_Char* target, const XML_Char* text) {
        if (!Self(data)->m_inDoctype)
            Self(data)->StopWhenFull(Self(data)->m_builder.ProcessingInstruction(target, text));
    });
    XML_SetCdataSectionHandler(
        m_parser,
        [](void* data) {
            Self(data)->m_inCdata = true;
            Self(data)->m_cdata.clear();
        },
        [](void* data) {
            Self(data)->m_inCdata = false;
            Self(data)->StopWhenFull(Self(data)->m_builder.CdataSection(Self(data)->m_cdata));
        });
    XML_SetStartNamespaceDeclHandler(m_parser, [](void* data, const XML_Char* prefix, const XML_Char* uri) {
        Self(data)->m_namespaces.emplace_back(prefix ? std::string("xmlns:") + prefix : std::string("xmlns"),
                                              uri ? uri : "");
    });
    XML_SetDoctypeDeclHandler(
        m_parser,
        [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) { Self(data)->m_inDoctype = true; },
        [](void* data) { Self(data)->m_inDoctype = false; });
    XML_SetXmlDeclHandler(m_parser, [](void* data, const XML_Char*, const XML_Char* encoding, int) {
        Self(data)->OnXmlDeclaration(encoding);
    });
    // Undeclared entities where the document may use them (a subset or a parameter entity left
    // unread): a reference without content.
    XML_SetSkippedEntityHandler(m_parser, [](void* data, const XML_Char* name, int isParameterEntity) {
        if (!isParameterEntity) Self(data)->StopWhenFull(Self(data)->m_builder.EmptyReference(name));
    });
    // Internal entities are still expanded; references to external ones reach this handler.
    XML_SetDefaultHandlerExpand(
        m_parser, [](void* data, const XML_Char* text, int length) { Self(data)->OnDefault(text, length); });
    XML_SetUnknownEncodingHandler(
        m_parser,
        [](void* data, const XML_Char* name, XML_Encoding*) -> int {
            Self(data)->m_unknownEncoding = name;
            return XML_STATUS_ERROR;
        },
        this);
}

void CExpatReading::OnStartElement(const XML_Char* name, const XML_Char** attributes)
{
    std::vector<std::pair<std::string, std::string>> written = std::move(m_namespaces);
    m_namespaces.clear();
    bool preserve = Preserve();
    for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
        written.emplace_back(WrittenName(attribute[0]), attribute[1]);
        if (written.back().first == "xml:space") {
            if (written.back().second == "preserve") preserve = true;
            else if (written.back().second == "default") preserve = false;
        }
    }
    m_preserve.push_back(preserve);
    StopWhenFull(m_builder.StartElement(WrittenName(name), std::move(written)));
}

void CExpatReading::OnEndElement()
{
    m_preserve.pop_back();
    StopWhenFull(m_builder.EndElement());
}

void CExpatReading::OnCharacterData(const XML_Char* data, int length)
{
    const std::string_view text(data, static_cast<std::size_t>(length));
    if (m_inCdata) m_cdata += text;
    else StopWhenFull(m_builder.Text(text, Preserve()));
}

void CExpatReading::OnDefault(const XML_Char* data, int length)
{
    if (m_preserve.empty() || m_inDoctype || length < 3 || data[0] != '&' || data[length - 1] != ';') return;
    StopWhenFull(m_builder.EmptyReference(std::string_view(data + 1, static_cast<std::size_t>(length - 2))));
}

// 4.3.3: a UTF-8 byte order mark and a declaration of another encoding contradict each other,
// which expat lets pass (the mark wins).
void CExpatReading::OnXmlDeclaration(const XML_Char* encoding)
{
    if (m_byteOrderMark && encoding && !IsUtf8Name(encoding))
        Stop(std::string("a UTF-8 byte order mark and the declared encoding '") + encoding + "'");
}

DocumentReading CExpatReading::Parse(std::string_view bytes, const XML_Char* encoding)
{
    DocumentReading reading;
    m_parser = XML_ParserCreateNS(encoding, kSeparator);
    if (!m_parser) {
        reading.message = "no memory for a parser";
        return reading;
    }
    Install();
    m_byteOrderMark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    const XML_Status status = XML_Parse(m_parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    const XML_Error error = XML_GetErrorCode(m_parser);
    if (!m_failure.empty()) {
        reading.outcome = ReadingOutcome::Refused;
        reading.message = m_failure;
    } else if (m_builder.Full()) {
        reading.message = "the expansion is larger than a reading may be";
    } else if (status == XML_STATUS_ERROR &&
               (error == XML_ERROR_AMPLIFICATION_LIMIT_BREACH || error == XML_ERROR_NO_MEMORY)) {
        reading.message = XML_ErrorString(error);
    } else if (status == XML_STATUS_ERROR) {
        reading.outcome = ReadingOutcome::Refused;
        reading.message = std::string(XML_ErrorString(error)) + " at line " +
                          std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column " +
                          std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1);
    } else {
        reading.outcome = ReadingOutcome::Accepted;
        reading.items = m_builder.Finish();
    }
    return reading;
}

}  // namespace

DocumentReading ReadWithExpat(std::string_view bytes)
{
    bool bigEndian = false;
    if (ReadsAsUtf16(bytes, bigEndian) && HasUnpairedHighSurrogate(bytes, bigEndian))
        return DocumentReading{ReadingOutcome::Refused, "a UTF-16 high surrogate without its low one", {}};
    std::string unknownEncoding;
    {
        CExpatReading parse;
        DocumentReading reading = parse.Parse(bytes, nullptr);
        if (parse.UnknownEncoding().empty()) return reading;
        unknownEncoding = parse.UnknownEncoding();
    }
    // A set that expat does not know: the document read through iconv as a whole, with the
    // declaration's encoding overridden.
    std::string text;
    std::string why;
    // Both readings refuse a set whose escapes write markup (UTF-7's "+ADw-" is '<'): markup that
    // cannot be seen in the bytes is refused by design.
    for (const std::string_view escape : {"+ADw-", "&ADw-"})
        if (Transcode(escape, unknownEncoding, text, why) && text == "<")
            return DocumentReading{
                ReadingOutcome::Refused, "the escapes of '" + unknownEncoding + "' write markup", {}};
    if (!Transcode(bytes, unknownEncoding, text, why)) return DocumentReading{ReadingOutcome::Refused, why, {}};
    CExpatReading parse;
    return parse.Parse(text, "UTF-8");
}
