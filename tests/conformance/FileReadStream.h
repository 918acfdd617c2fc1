// A read-only stream over a file, for feeding suite documents to the DOM.
#pragma once

#include <string>

#include "support/StandInStream.h"

class CFileReadStream final : public CStandInStream {
public:
    // A new stream with one reference; a file that cannot be opened makes every Read fail.
    static CFileReadStream* Open(const std::string& path);

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;

private:
    explicit CFileReadStream(int descriptor) : m_descriptor(descriptor) {}
    ~CFileReadStream() override;

    int m_descriptor;
};
