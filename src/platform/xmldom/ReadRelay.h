// The reads of a parse that runs on a thread of its own (see ExpansionStack.h), made on the
// thread that started the load: the stream was handed to the load there, and the file layer
// reports its progress on the thread that reads, where a window repaints. Read, called on the
// parse's thread, hands the request over and waits; Serve, on the loading thread, reads until the
// parse calls Finish. Internal to the component.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/com/Stream.h"

// Lives on the loading thread's stack for one load: AddRef and Release count nothing.
class CReadRelay final : public ISequentialStream {
public:
    // `stream` is only read, and only in Serve; it must outlive the relay.
    explicit CReadRelay(ISequentialStream* stream) : m_stream(stream) {}
    CReadRelay(const CReadRelay&) = delete;
    CReadRelay& operator=(const CReadRelay&) = delete;

    // On the loading thread: answers each Read until Finish.
    void Serve();
    // On the parse's thread, after its last Read.
    void Finish();

    // S_OK and this for IUnknown and ISequentialStream; E_NOINTERFACE otherwise.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Fills `buffer` as far as the stream goes, with as many of its reads as that takes (as the
    // parse would make them itself): S_OK when full, S_FALSE when a read found the end (an empty
    // S_OK read counts as one), or the status of a read that failed. *read gets the count.
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    // E_FAIL: the parse never writes.
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;

private:
    enum class State { Idle, Asked, Answered, Finished };

    ISequentialStream* m_stream;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Idle;
    void* m_buffer = nullptr;
    ULONG m_size = 0;
    ULONG m_read = 0;
    HRESULT m_result = S_OK;
};
