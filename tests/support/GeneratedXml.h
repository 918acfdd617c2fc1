// Documents made by the tests rather than written out, for sizes no one writes by hand.
#pragma once

#include <string>
#include <string_view>

// `depth` elements <d>, each inside the one before, with `innermost` as the deepest one's content.
inline std::string Nested(int depth, std::string_view innermost = {})
{
    std::string xml;
    xml.reserve(static_cast<std::size_t>(depth) * 7 + innermost.size());
    for (int i = 0; i < depth; ++i) xml += "<d>";
    xml += innermost;
    for (int i = 0; i < depth; ++i) xml += "</d>";
    return xml;
}
