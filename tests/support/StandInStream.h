// The common part of the tests' stand-in streams: the reference count, the interface queries
// (IUnknown, ISequentialStream, IStream), and every operation but Read refused with E_FAIL. A
// stand-in derives from it, supplies Read, and is made with new (one reference, to be adopted).
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/Stream.h"

class CStandInStream : public ComObject<CStandInStream, ComInterfaces<IStream, ISequentialStream>, IStream> {
public:
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_FAIL; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_FAIL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_FAIL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_FAIL; }
    HRESULT Commit(DWORD) override { return E_FAIL; }
    HRESULT Revert() override { return E_FAIL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_FAIL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_FAIL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_FAIL; }
    HRESULT Clone(IStream**) override { return E_FAIL; }

protected:
    friend ComObject;
    CStandInStream() = default;
    virtual ~CStandInStream() = default;
};
