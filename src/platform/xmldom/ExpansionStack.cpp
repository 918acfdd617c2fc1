#include "platform/xmldom/ExpansionStack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kStackBytes = std::size_t{256} << 20;
// What one level of the parser's expansion may take: expat 2.5 takes about 150 bytes.
constexpr std::size_t kBytesPerLevel = 256;
// For everything above the recursion: the builder, the parser's other frames, the thread's own
// records at the top of its stack and the guard page at the bottom.
constexpr std::size_t kReservedBytes = std::size_t{256} << 10;

std::size_t LevelsIn(std::size_t bytes)
{
    return bytes > kReservedBytes ? (bytes - kReservedBytes) / kBytesPerLevel : 0;
}

void* RunBody(void* thread)
{
    (*static_cast<std::function<void()>*>(thread))();
    return nullptr;
}

}  // namespace

std::size_t LargeExpansionStackLevels() { return LevelsIn(kStackBytes); }

std::size_t ExpansionLevelsLeftHere()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* lowest = nullptr;
    std::size_t size = 0;
    const int result = pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    if (result != 0) return 0;
    // The stack grows down, from here towards its lowest address.
    const char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    const auto bottom = reinterpret_cast<std::uintptr_t>(lowest);
    return std::min(LevelsIn(at > bottom ? at - bottom : 0), LargeExpansionStackLevels());
}

CExpansionThread::~CExpansionThread() { Join(); }

bool CExpansionThread::Start(std::function<void()> body)
{
    if (m_stack) return false;
    void* stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return false;
    m_stack = stack;
    // A guard page at the far end, so that an overflow faults rather than writes past it.
    mprotect(stack, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
    m_body = std::move(body);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        m_running = pthread_attr_setstack(&attributes, stack, kStackBytes) == 0 &&
                    pthread_create(&m_thread, &attributes, RunBody, &m_body) == 0;
        pthread_attr_destroy(&attributes);
    }
    // Without a thread the stack goes at once: the caller then runs the work on its own.
    if (!m_running) Join();
    return m_running;
}

void CExpansionThread::Join()
{
    if (m_running) pthread_join(m_thread, nullptr);
    m_running = false;
    if (m_stack) munmap(m_stack, kStackBytes);
    m_stack = nullptr;
}
