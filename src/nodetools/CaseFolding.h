// Unicode simple case folding of single code points (CaseFolding.txt, statuses C and S), and the
// UTF-8 decoding the searches use. The table is ICU's.
#pragma once

#include <cstddef>
#include <string_view>

// The simple case folding of a code point from U+0080 up; itself when it has none.
char32_t FoldNonAsciiCase(char32_t codePoint);

// The simple case folding of `codePoint`; itself when it has none. ASCII is answered inline.
inline char32_t FoldCase(char32_t codePoint)
{
    if (codePoint < 0x80) return codePoint >= U'A' && codePoint <= U'Z' ? codePoint + 0x20 : codePoint;
    return FoldNonAsciiCase(codePoint);
}

// Decodes the code point that begins at `at` in `text` (at < text.size()) and its length in bytes.
// An ill-formed or cut-off sequence gives U+FFFD and a length of 1, so that a walk always moves on.
inline char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t count = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) count = 1, codePoint = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) count = 2, codePoint = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) count = 3, codePoint = lead & 0x07, least = 0x10000;
    else return U'\uFFFD';
    for (std::size_t i = 1; i <= count; ++i) {
        if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) return U'\uFFFD';
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return U'\uFFFD';
    length = count + 1;
    return codePoint;
}

// The start of the code point that ends just before `at` (at > 0) in well-formed UTF-8: `at`
// moved back over continuation bytes, by at most three of them.
inline std::size_t PreviousCodePointStart(std::string_view text, std::size_t at)
{
    std::size_t start = at - 1;
    for (int steps = 0; steps < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++steps)
        --start;
    return start;
}
