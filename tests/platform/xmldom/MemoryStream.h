// An IStream over bytes in memory for tests: hands out at most `chunk` bytes per Read and can
// fail the k-th Read (1-based) with a given status. Seeking and writing are not supported.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "support/StandInStream.h"

class CMemoryStream final : public CStandInStream {
public:
    // A new stream with one reference, to be adopted.
    static CMemoryStream* Create(std::string bytes, ULONG chunk = 0xFFFFFFFFu, int failingRead = 0,
                                 HRESULT failure = E_FAIL);

    // How many Read calls were made, and the largest size asked for.
    int ReadCount() const { return m_readCount; }
    ULONG LargestRequest() const { return m_largestRequest; }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;

private:
    CMemoryStream(std::string bytes, ULONG chunk, int failingRead, HRESULT failure)
        : m_bytes(std::move(bytes)), m_chunk(chunk), m_failingRead(failingRead), m_failure(failure)
    {
    }
    ~CMemoryStream() override = default;

    std::string m_bytes;
    std::size_t m_position = 0;
    ULONG m_chunk;
    int m_failingRead;
    HRESULT m_failure;
    int m_readCount = 0;
    ULONG m_largestRequest = 0;
};
