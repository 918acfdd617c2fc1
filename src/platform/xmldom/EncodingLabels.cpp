/*
 * Two fixed tables turn a character set's label into the name to read it by: one holds further
 * spellings of encodings that the parser reads itself, the other trades a label for a wider set.
 * Each public function is the same linear search over its own table; they share no state and can
 * be called in either order. Null says only that this table has no entry, not that the label is
 * unknown.
 */
#include "platform/xmldom/EncodingLabels.h"

#include <cctype>

namespace {

// Both members refer to string literals, so a meaning handed out stays valid for the whole run and
// is not the caller's to free.
struct Label {
    // Must be in lower case: only the caller's label is folded before the comparison, so an entry
    // with a capital could not match.
    std::string_view label;
    const char* meaning;
};

// iconv's other names of the parser's own sets, and the web's labels of UTF-8 and UTF-16. UCS-2
// is UTF-16 without surrogates, so it is read as UTF-16, in the byte order the document shows.
constexpr Label kNativeLabels[] = {
    {"utf8", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    {"iso-ir-193", "UTF-8"},
    {"osf05010001", "UTF-8"},
    {"utf16", "UTF-16"},
    {"ucs-2", "UTF-16"},
    {"ucs2", "UTF-16"},
    {"iso-10646-ucs-2", "UTF-16"},
    {"csunicode", "UTF-16"},
    {"unicode", "UTF-16"},
    {"utf16le", "UTF-16LE"},
    {"ucs-2le", "UTF-16LE"},
    {"unicodelittle", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf16be", "UTF-16BE"},
    {"ucs-2be", "UTF-16BE"},
    {"unicodebig", "UTF-16BE"},
    {"unicodefffe", "UTF-16BE"},
    {"latin1", "ISO-8859-1"},
    {"l1", "ISO-8859-1"},
    {"iso8859-1", "ISO-8859-1"},
    {"iso88591", "ISO-8859-1"},
    {"iso_8859-1", "ISO-8859-1"},
    {"iso-ir-100", "ISO-8859-1"},
    {"ibm819", "ISO-8859-1"},
    {"cp819", "ISO-8859-1"},
    {"csisolatin1", "ISO-8859-1"},
    {"8859_1", "ISO-8859-1"},
    {"osf00010001", "ISO-8859-1"},
    {"ascii", "US-ASCII"},
    {"us", "US-ASCII"},
    {"ansi_x3.4-1968", "US-ASCII"},
    {"ansi_x3.4-1986", "US-ASCII"},
    {"ansi_x3.4", "US-ASCII"},
    {"iso-ir-6", "US-ASCII"},
    {"iso646-us", "US-ASCII"},
    {"ibm367", "US-ASCII"},
    {"cp367", "US-ASCII"},
    {"csascii", "US-ASCII"},
    {"osf00010020", "US-ASCII"},
};

// The web's labels of windows-874, Shift_JIS (windows-31j), EUC-KR (windows-949), GBK and Big5
// (Big5-HKSCS), leaving out those whose own table is the superset already (windows-31j, ms932,
// gbk, big5-hkscs).
constexpr Label kSupersetLabels[] = {
    {"dos-874", "CP874"},
    {"iso-8859-11", "CP874"},
    {"iso8859-11", "CP874"},
    {"iso885911", "CP874"},
    {"tis-620", "CP874"},
    {"csshiftjis", "WINDOWS-31J"},
    {"ms_kanji", "WINDOWS-31J"},
    {"shift-jis", "WINDOWS-31J"},
    {"shift_jis", "WINDOWS-31J"},
    {"sjis", "WINDOWS-31J"},
    {"x-sjis", "WINDOWS-31J"},
    {"cseuckr", "CP949"},
    {"csksc56011987", "CP949"},
    {"euc-kr", "CP949"},
    {"iso-ir-149", "CP949"},
    {"korean", "CP949"},
    {"ks_c_5601-1987", "CP949"},
    {"ks_c_5601-1989", "CP949"},
    {"ksc5601", "CP949"},
    {"ksc_5601", "CP949"},
    {"windows-949", "CP949"},
    {"chinese", "GBK"},
    {"csgb2312", "GBK"},
    {"csiso58gb231280", "GBK"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"},
    {"big5", "BIG5-HKSCS"},
    {"cn-big5", "BIG5-HKSCS"},
    {"csbig5", "BIG5-HKSCS"},
    {"x-x-big5", "BIG5-HKSCS"},
};

bool EqualsIgnoringCase(std::string_view label, std::string_view lowerCase)
{
    // Equal lengths keep the loop inside both views. Nothing is trimmed, so " utf8" with its 5
    // characters fails here against "utf8" with 4.
    if (label.size() != lowerCase.size()) return false;
    for (std::size_t i = 0; i < label.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(label[i])) != lowerCase[i]) return false;
    return true;
}

// N is deduced from the array, so a table can gain rows without a count to update. The first match
// wins.
template <std::size_t N>
const char* Find(const Label (&labels)[N], std::string_view label)
{
    for (const Label& entry : labels)
        if (EqualsIgnoringCase(label, entry.label)) return entry.meaning;
    return nullptr;
}

}  // namespace

// "Latin1" folds to "latin1" and gives "ISO-8859-1".
const char* NativeEncodingOf(std::string_view label) { return Find(kNativeLabels, label); }

// "Shift_JIS" folds to "shift_jis" and gives "WINDOWS-31J".
const char* WebSupersetOf(std::string_view label) { return Find(kSupersetLabels, label); }
