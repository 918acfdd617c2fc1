/*
 * Passes one read request at a time between two threads, through fields guarded by a mutex and a
 * state that goes from Idle to Asked to Answered and back. Read posts the request and sleeps until
 * Serve has filled the buffer. Both sides wait on the state rather than on the signal alone, so a
 * request posted before Serve starts waiting is not missed.
 */
#include "platform/xmldom/ReadRelay.h"

#include <algorithm>

void CReadRelay::Serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_state == State::Asked || m_state == State::Finished; });
        if (m_state == State::Finished) return;
        // The parse waits meanwhile: its buffer is the stream's to fill.
        auto* into = static_cast<char*>(m_buffer);
        ULONG filled = 0;
        HRESULT result = S_OK;
        // The stream is read without the lock. The request's fields stay put meanwhile, because
        // the thread that set them is waiting for Answered.
        lock.unlock();
        while (filled < m_size) {
            ULONG read = 0;
            result = m_stream->Read(into + filled, m_size - filled, &read);
            if (FAILED(result)) break;
            filled += std::min(read, m_size - filled);
            // If 100 bytes are asked for and the stream gives 60 and then none, the answer is
            // S_FALSE with a count of 60.
            if (result == S_FALSE || read == 0) {
                result = S_FALSE;
                break;
            }
        }
        lock.lock();
        m_read = filled;
        m_result = result;
        m_state = State::Answered;
        m_changed.notify_all();
    }
}

void CReadRelay::Finish()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Serve returns on this state, so a Read made afterwards would wait for an answer that nobody
    // gives.
    m_state = State::Finished;
    m_changed.notify_all();
}

HRESULT CReadRelay::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ISequentialStream)) {
        *object = static_cast<ISequentialStream*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CReadRelay::Read(void* buffer, ULONG size, ULONG* read)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_buffer = buffer;
    m_size = size;
    m_state = State::Asked;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_state == State::Answered; });
    m_state = State::Idle;
    if (read) *read = m_read;
    return m_result;
}

HRESULT CReadRelay::Write(const void*, ULONG, ULONG* written)
{
    if (written) *written = 0;
    return E_FAIL;
}
