// A read-only ISequentialStream over a file, for feeding suite documents to the DOM.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/Stream.h"

class CFileReadStream final : public ISequentialStream {
public:
    // A new stream with one reference; a file that cannot be opened makes every Read fail.
    static CFileReadStream* Open(const std::string& path);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

private:
    explicit CFileReadStream(int descriptor) : m_descriptor(descriptor) {}
    ~CFileReadStream();

    std::atomic<ULONG> m_references{1};
    int m_descriptor;
};
