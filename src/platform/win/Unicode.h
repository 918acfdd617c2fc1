// Conversions between UTF-8 and UTF-16 text, and between a file name's bytes and UTF-16.
//
// Text: ill-formed input (an invalid UTF-8 sequence, an unpaired surrogate) becomes U+FFFD.
//
// Names: a file name is bytes, which need not be UTF-8 (Latin-1 or Shift_JIS names from older
// disks and archives). On the UTF-16 side each byte that is not part of a valid UTF-8 sequence is
// kept as one unpaired surrogate, U+DC80 to U+DCFF (the byte 0x80 to 0xFF), so that the name turns
// back into the same bytes; a name that is UTF-8 comes out exactly as the text conversion gives it.
// Such units are shown as U+FFFD (DisplayText) wherever a name is displayed.
//
// Nothing throws except on allocation failure.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of `text` to `out`.
void AppendUtf16AsUtf8(std::u16string_view text, std::string& out);
// Appends the UTF-16 form of `text` to `out`.
void AppendUtf8AsUtf16(std::string_view text, std::u16string& out);

// The UTF-16 form of a name's bytes, every byte kept (see above).
std::u16string NameBytesToUtf16(std::string_view name);
// The bytes of a name given as NameBytesToUtf16 gives it: true, with the bytes in `name`. False,
// and `name` unspecified, for text that no bytes give: an unpaired surrogate outside U+DC80 to
// U+DCFF, or escaped bytes that would read back as UTF-8 (U+DCC3 U+DCA9 is not "é").
bool Utf16ToNameBytes(std::u16string_view text, std::string& name);

// True when `text` holds no unpaired surrogate.
bool IsWellFormedUtf16(std::u16string_view text);
// `text` with each unpaired surrogate as U+FFFD: how a name is shown.
std::u16string DisplayText(std::u16string_view text);
