/*
 * Moves bytes between a document and its file, keeping the failure code in m_error. Nothing
 * flushes on destruction, so a storing caller has to end with Flush and check its result.
 */
#include "platform/framework/Archive.h"

#include "platform/files/Files.h"

UINT CArchive::Read(void* buffer, UINT size)
{
    if (!IsLoading()) return 0;
    DWORD read = 0;
    if (!ReadFile(m_file, buffer, size, &read, nullptr)) {
        m_error = GetLastError();
        return 0;
    }
    return read;
}

namespace {

constexpr std::size_t kFlushThreshold = std::size_t{1} << 20;

}  // namespace

void CArchive::Write(const void* buffer, UINT size)
{
    if (!IsStoring() || m_error) return;
    m_pending.append(static_cast<const char*>(buffer), size);
    if (m_pending.size() >= kFlushThreshold) Flush();
}

BOOL CArchive::Flush()
{
    if (m_error) return FALSE;
    std::size_t done = 0;
    while (done < m_pending.size()) {
        const std::size_t left = m_pending.size() - done;
        // WriteFile counts in a DWORD, so 2.5 GB goes out as 1, 1 and 0.5 GB.
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(m_file, m_pending.data() + done, chunk, &written, nullptr)) {
            // Bytes already sent stay in m_pending, but m_error stops any later Flush from sending
            // them again.
            m_error = GetLastError();
            return FALSE;
        }
        done += written;
    }
    m_pending.clear();
    return TRUE;
}
