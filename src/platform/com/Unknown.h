// The root interface of every COM object: reference counting and interface queries.
#pragma once

#include "platform/com/Guid.h"

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    static constexpr const IID& Iid() { return IID_IUnknown; }

    // S_OK and an added reference in *object, or E_NOINTERFACE and null for an interface the
    // object does not have.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Returns the new count.
    virtual ULONG AddRef() = 0;
    // Returns the new count; at 0 the object is gone.
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
