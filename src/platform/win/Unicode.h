// Conversions between UTF-8 and UTF-16 text. Ill-formed input (an invalid UTF-8 sequence, an
// unpaired surrogate) becomes U+FFFD; nothing throws except on allocation failure.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of `text` to `out`.
void AppendUtf16AsUtf8(std::u16string_view text, std::string& out);
// Appends the UTF-16 form of `text` to `out`.
void AppendUtf8AsUtf16(std::string_view text, std::u16string& out);
