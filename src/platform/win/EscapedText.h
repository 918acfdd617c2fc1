// Text written on one line of output whatever it holds: the print mode's labels, the tests' tree
// dumps and the DOM's debug dump all write it this way. A backslash becomes `\\`, a line feed
// `\n`, a carriage return `\r`, a tab `\t`, and every other character below U+0020, and U+007F,
// `\xHH` with two upper-case hexadecimal digits; everything else stays as it is, in UTF-8.
#pragma once

#include <string>
#include <string_view>

// Appends `text` escaped to `out`; an unpaired surrogate becomes U+FFFD.
void AppendEscapedText(std::u16string_view text, std::string& out);
// The same for UTF-8 `text`, whose other bytes are appended as they are.
void AppendEscapedText(std::string_view text, std::string& out);
