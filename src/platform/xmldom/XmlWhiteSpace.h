// XML's white space, [3] S: space, tab, CR and LF. Internal to the component.
#pragma once

inline bool IsXmlWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
