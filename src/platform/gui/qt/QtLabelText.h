// How a tree label is shown on one line: control characters as visible symbols, the stored label
// untouched.
#pragma once

#include <QString>

#include <string_view>

// The label for display: a line feed as U+21B5, every other character below U+0020 as its
// Control Pictures symbol (U+2400 + code), U+007F as U+2421; at most `maxLength` characters, the
// cut marked with U+2026.
QString DisplayLabel(std::u16string_view label, int maxLength = 4096);
// The label for a tooltip: the text as stored (line breaks kept), at most `maxLength`
// characters, escaped so that markup in it is shown as typed; empty for an empty label.
QString TooltipLabel(std::u16string_view label, int maxLength = 2000);
