#include "platform/xmldom/UnknownEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/xmldom/EncodingLabels.h"

namespace {

// Several: the sequence makes more than one character, which the parser cannot be told.
enum class Outcome { Character, Incomplete, Invalid, Several };

struct Converter {
    iconv_t handle;
};

// Converts exactly the `length` bytes to one character, and leaves the converter in its initial
// state. A converter that holds a character back in case a combining mark follows (windows-1255,
// windows-1258, TCVN) gives it up in the flush that ends every conversion.
Outcome ConvertSequence(iconv_t handle, const unsigned char* bytes, std::size_t length, int* character)
{
    char input[4];
    std::memcpy(input, bytes, length);
    char* in = input;
    std::size_t inLeft = length;
    unsigned char output[64];
    char* out = reinterpret_cast<char*>(output);
    std::size_t outLeft = sizeof(output);
    if (iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        const int error = errno;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        if (error == E2BIG) return Outcome::Several;
        return error == EINVAL && outLeft == sizeof(output) ? Outcome::Incomplete : Outcome::Invalid;
    }
    if (iconv(handle, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        return Outcome::Invalid;
    }
    const std::size_t produced = sizeof(output) - outLeft;
    if (inLeft != 0 || produced == 0 || produced % 4 != 0) return Outcome::Invalid;
    if (produced > 4) return Outcome::Several;
    *character = output[0] | (output[1] << 8) | (output[2] << 16) | (output[3] << 24);
    return Outcome::Character;
}

// The length of the sequences that start with `prefix`, found by extending it one trail byte at
// a time (the first trail that keeps it incomplete leads on); 0 when that finds no sequence of at
// most four bytes.
int SequenceLength(iconv_t handle, unsigned char* prefix, std::size_t length)
{
    for (int trail = 0x21; trail <= 0xFF; ++trail) {
        prefix[length] = static_cast<unsigned char>(trail);
        int character = 0;
        const Outcome outcome = ConvertSequence(handle, prefix, length + 1, &character);
        if (outcome == Outcome::Character) return static_cast<int>(length + 1);
        if (outcome == Outcome::Incomplete) return length + 1 < 4 ? SequenceLength(handle, prefix, length + 1) : 0;
    }
    return 0;
}

// The length of every sequence that `lead` starts: 0 when none, -1 when they differ in length
// (GB18030) or one of two bytes makes two characters (Big5-HKSCS), which the parser cannot be told.
int LeadSequenceLength(iconv_t handle, unsigned char lead)
{
    unsigned char sequence[4] = {lead};
    bool twoBytes = false;
    int longer = -1;
    for (int trail = 0x21; trail <= 0xFF; ++trail) {
        sequence[1] = static_cast<unsigned char>(trail);
        int character = 0;
        const Outcome outcome = ConvertSequence(handle, sequence, 2, &character);
        if (outcome == Outcome::Several) return -1;
        if (outcome == Outcome::Character) twoBytes = true;
        else if (outcome == Outcome::Incomplete && longer < 0) longer = trail;
    }
    if (twoBytes && longer >= 0) return -1;
    if (twoBytes) return 2;
    if (longer < 0) return 0;
    sequence[1] = static_cast<unsigned char>(longer);
    return SequenceLength(handle, sequence, 2);
}

int ConvertCharacter(void* data, const char* bytes)
{
    auto* converter = static_cast<Converter*>(data);
    const auto* sequence = reinterpret_cast<const unsigned char*>(bytes);
    // The parser has checked the length against the map; try the lengths in turn.
    for (std::size_t length = 2; length <= 4; ++length) {
        int character = 0;
        const Outcome outcome = ConvertSequence(converter->handle, sequence, length, &character);
        if (outcome == Outcome::Character) return character;
        if (outcome != Outcome::Incomplete) return -1;
    }
    return -1;
}

void ReleaseConverter(void* data)
{
    auto* converter = static_cast<Converter*>(data);
    iconv_close(converter->handle);
    delete converter;
}

bool IsXmlSignificantAscii(int byte)
{
    // What the parser requires to stay itself: markup characters, name characters and white
    // space. A few sets put other signs at 0x5C and 0x7E; those may differ.
    if (byte == '\t' || byte == '\n' || byte == '\r') return true;
    return byte >= 0x20 && byte < 0x7F && byte != 0x5C && byte != 0x7E;
}

// Fills `info` for the set and takes `handle` over, or returns false, with `handle` closed, when
// the parser cannot be told the set. Every byte below 0x80 must be a character of its own, the
// markup characters themselves, and no byte above may be one of those: this leaves out sets
// with shift states (ISO-2022, UTF-7, HZ) and those of wider units (UTF-16, UTF-32).
bool DescribeEncoding(iconv_t handle, XML_Encoding* info)
{
    for (int byte = 0; byte < 0x80; ++byte) {
        unsigned char sequence[1] = {static_cast<unsigned char>(byte)};
        int character = 0;
        if (ConvertSequence(handle, sequence, 1, &character) != Outcome::Character ||
            (IsXmlSignificantAscii(byte) && character != byte)) {
            iconv_close(handle);
            return false;
        }
        info->map[byte] = character;
    }
    bool multiByte = false;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        unsigned char sequence[4] = {static_cast<unsigned char>(byte)};
        int character = 0;
        switch (ConvertSequence(handle, sequence, 1, &character)) {
        case Outcome::Character:
            if (character < 0x80 && IsXmlSignificantAscii(character)) {
                iconv_close(handle);
                return false;
            }
            info->map[byte] = character;
            break;
        case Outcome::Incomplete: {
            const int length = LeadSequenceLength(handle, static_cast<unsigned char>(byte));
            if (length < 0) {
                iconv_close(handle);
                return false;
            }
            info->map[byte] = length >= 2 ? -length : -1;
            multiByte = multiByte || length >= 2;
            break;
        }
        case Outcome::Invalid: info->map[byte] = -1; break;
        case Outcome::Several: iconv_close(handle); return false;
        }
    }
    if (!multiByte) {
        iconv_close(handle);
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return true;
    }
    auto* converter = new (std::nothrow) Converter{handle};
    if (!converter) {
        // The caller reports it as memory running out.
        iconv_close(handle);
        throw std::bad_alloc();
    }
    info->data = converter;
    info->convert = ConvertCharacter;
    info->release = ReleaseConverter;
    return true;
}

// `bytes` read in `set` from its initial state, as UTF-8; empty when they are not all of the set.
std::string Decoded(const char* set, std::string_view bytes)
{
    iconv_t handle = iconv_open("UTF-8", set);
    if (handle == reinterpret_cast<iconv_t>(-1)) return {};
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char output[256];
    char* out = output;
    std::size_t outLeft = sizeof(output);
    const bool whole = iconv(handle, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                       iconv(handle, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(handle);
    return whole ? std::string(output, out) : std::string();
}

// The parser has read the XML declaration as ASCII (or UTF-8); the set is read from the start
// again only when it writes every character a declaration can hold as ASCII does.
bool WritesTheDeclarationAsAscii(const char* set)
{
    constexpr std::string_view kDeclarationCharacters =
        "<?xml version=\"1.0\" encoding='ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789._-'\t\r\n"
        "standalone='yes'?>";
    return Decoded(set, kDeclarationCharacters) == kDeclarationCharacters;
}

// UTF-7 writes '<' as "+ADw-" and its IMAP form as "&ADw-": markup that no one sees in the bytes.
bool EscapesCanWriteMarkup(const char* set) { return Decoded(set, "+ADw-") == "<" || Decoded(set, "&ADw-") == "<"; }

}  // namespace

EncodingReading ChooseEncodingReading(const XML_Char* label, XML_Encoding* info)
{
    EncodingReading reading;
    if (const char* native = NativeEncodingOf(label)) {
        reading.kind = EncodingReading::Kind::Native;
        reading.name = native;
        return reading;
    }
    iconv_t handle = iconv_open("UTF-32LE", label);
    const bool known = handle != reinterpret_cast<iconv_t>(-1);
    if (const char* superset = WebSupersetOf(label)) {
        if (known) iconv_close(handle);
        reading.kind = EncodingReading::Kind::Transcoded;
        reading.name = known ? label : superset;
        if (known) reading.superset = superset;
        return reading;
    }
    if (!known) return reading;
    if (DescribeEncoding(handle, info)) {
        reading.kind = EncodingReading::Kind::Described;
        return reading;
    }
    if (EscapesCanWriteMarkup(label)) {
        reading.refusal = "its escapes can hide markup";
    } else if (!WritesTheDeclarationAsAscii(label)) {
        reading.refusal = "it does not write the XML declaration as ASCII does";
    } else {
        reading.kind = EncodingReading::Kind::Transcoded;
        reading.name = label;
    }
    return reading;
}
