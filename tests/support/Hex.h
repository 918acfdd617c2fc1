// A value as "0x" and at least `digits` upper-case hexadecimal digits: colours compared as text
// print as colours when they differ.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string Hex(std::uint32_t value, int digits = 8)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}
