// The stack a parse runs on. The parser expands an entity reference in an attribute value (and in
// an attribute's default) by recursion, one level per entity of the chain, about 150 bytes each:
// a chain of 60,000 entities overflows the usual 8 MiB stack. A parse therefore runs on a thread
// of its own with a large stack, reserved as address space and taking memory only as deep as it
// is used, and is told how many levels that stack holds; the builder refuses a document before it
// declares more entities that refer to others than that (a chain can be no longer). Where no such
// thread can be made (an address-space limit, no threads left) the parse runs on the caller's
// thread and is told what the rest of that stack holds. Internal to the component.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

// How many nested expansions a CExpansionThread's stack holds safely.
std::size_t LargeExpansionStackLevels();
// How many the rest of the calling thread's stack holds safely.
std::size_t ExpansionLevelsLeftHere();

// One thread with the large stack, for one body of work.
class CExpansionThread {
public:
    CExpansionThread() = default;
    CExpansionThread(const CExpansionThread&) = delete;
    CExpansionThread& operator=(const CExpansionThread&) = delete;
    // Joins a thread still running.
    ~CExpansionThread();

    // Runs `body` (which must throw nothing) on the thread; false, with nothing run, when the
    // thread or its stack cannot be had. At most once.
    bool Start(std::function<void()> body);
    // Waits for the body to return; does nothing when none was started.
    void Join();

private:
    std::function<void()> m_body;
    void* m_stack = nullptr;
    pthread_t m_thread{};
    bool m_running = false;
};
