/*
 * Empties tagged values; the tag decides whether the union holds a string to free or a reference
 * to release.
 */
#include "platform/com/Variant.h"

void VariantInit(VARIANT* variant)
{
    if (!variant) return;
    variant->vt = VT_EMPTY;
    variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
    variant->punkVal = nullptr;
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant) return E_INVALIDARG;
    if (variant->vt == VT_BSTR) SysFreeString(variant->bstrVal);
    else if (variant->vt == VT_UNKNOWN && variant->punkVal) variant->punkVal->Release();
    // Resetting the tag keeps a second clear from freeing the value again.
    VariantInit(variant);
    return S_OK;
}
