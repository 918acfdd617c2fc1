/*
 * Serves a string's bytes in order through Read, counting calls and noting the largest request
 * before the outcome of each is decided.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

CMemoryStream* CMemoryStream::Create(std::string bytes, ULONG chunk, int failingRead, HRESULT failure)
{
    return new CMemoryStream(std::move(bytes), chunk, failingRead, failure);
}

HRESULT CMemoryStream::Read(void* buffer, ULONG size, ULONG* read)
{
    ++m_readCount;
    m_largestRequest = std::max(m_largestRequest, size);
    if (read) *read = 0;
    // A failing Read leaves m_position alone, so a later call continues from the same byte.
    if (m_readCount == m_failingRead) return m_failure;
    const std::size_t count = std::min<std::size_t>({size, m_chunk, m_bytes.size() - m_position});
    std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    if (read) *read = static_cast<ULONG>(count);
    return count == 0 ? S_FALSE : S_OK;
}
