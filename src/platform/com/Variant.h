// VARIANT: a tagged value passed to automation calls.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

using VARTYPE = WORD;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
    };
};

#define V_VT(variant) ((variant)->vt)
#define V_UNKNOWN(variant) ((variant)->punkVal)
#define V_BSTR(variant) ((variant)->bstrVal)

// Makes the variant VT_EMPTY; what it held before is not freed.
void VariantInit(VARIANT* variant);
// Frees what the variant holds (a BSTR, a reference) and makes it VT_EMPTY.
HRESULT VariantClear(VARIANT* variant);
