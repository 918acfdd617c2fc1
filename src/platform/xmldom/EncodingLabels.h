// What a character set's label in an XML declaration means beyond iconv's own reading of it:
// the other labels of the parser's own sets, and the web's labels of sets that the web reads as
// a superset of the label's own table. Labels are matched without regard to case.
#pragma once

#include <string_view>

// The parser's own name ("UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "ISO-8859-1" or "US-ASCII")
// of the set that `label` names when it is another label of one of them ("utf8" gives "UTF-8");
// null for every other label, the parser's own names included.
const char* NativeEncodingOf(std::string_view label);

// iconv's name of the set that the web reads `label` as when that set is a strict superset of
// the label's own table ("tis-620" gives "CP874"); null for every other label.
const char* WebSupersetOf(std::string_view label);
