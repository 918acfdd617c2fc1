// Globally unique identifiers of interfaces and classes, compared as 16 bytes.
#pragma once

#include <cstring>

#include "platform/win/WinTypes.h"

// Holds an identifier in fields that fill 16 bytes without padding, as the size check confirms, so
// equality can compare raw memory; operator== and the macros all go through that one comparison.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

static_assert(sizeof(GUID) == 16);

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
#define IsEqualIID IsEqualGUID
#define IsEqualCLSID IsEqualGUID
