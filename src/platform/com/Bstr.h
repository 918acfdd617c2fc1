// BSTR: length-prefixed UTF-16 text, terminated by a NUL that is not counted. A null BSTR reads
// as the empty text. Whoever receives a BSTR frees it with SysFreeString.
#pragma once

#include <string_view>

#include "platform/win/WinTypes.h"

using BSTR = WCHAR*;

// A copy of the NUL-terminated `text`; null for null text or when memory runs out.
BSTR SysAllocString(const WCHAR* text);
// A copy of `length` characters of `text` (uninitialised when `text` is null); null when memory runs out.
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
// A BSTR holding the UTF-16 form of UTF-8 `text`; null when memory runs out.
BSTR SysAllocStringFromUtf8(std::string_view text);
// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
// The length in characters; 0 for null.
UINT SysStringLen(BSTR text);
