#include "platform/xmldom/MappedBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>

namespace {

// Address space only: pages cost nothing until they are made usable and touched.
constexpr std::size_t kLargestReservation = std::size_t{64} << 30;
constexpr std::size_t kSmallestReservation = std::size_t{64} << 20;
constexpr std::size_t kGrowthStep = std::size_t{1} << 20;

std::atomic<std::size_t> g_limitForTesting{0};

}  // namespace

void CMappedBuffer::LimitForTesting(std::size_t bytes)
{
    g_limitForTesting.store(bytes, std::memory_order_relaxed);
}

CMappedBuffer::~CMappedBuffer()
{
    if (m_base) munmap(m_base, m_reserved);
}

std::uint8_t* CMappedBuffer::Grow(std::size_t bytes)
{
    if (!m_base) {
        // Where address space is limited, settle for less.
        for (std::size_t size = kLargestReservation; size >= kSmallestReservation; size /= 2) {
            void* base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (base != MAP_FAILED) {
                m_base = static_cast<std::uint8_t*>(base);
                m_reserved = size;
                break;
            }
        }
        if (!m_base) return nullptr;
    }
    if (bytes > m_reserved - m_size) return nullptr;
    const std::size_t needed = m_size + bytes;
    const std::size_t limit = g_limitForTesting.load(std::memory_order_relaxed);
    if (limit != 0 && needed > limit) return nullptr;
    if (needed > m_usable) {
        // Grow by a quarter of what is in use, at least a step, rounded to whole steps.
        std::size_t target = std::max(needed, m_usable + std::max(kGrowthStep, m_usable / 4));
        target = (target + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
        target = std::min(target, m_reserved);
        // Within the usable part nothing is checked again, so the limit bounds that part.
        if (limit != 0) target = std::min(target, limit);
        if (mprotect(m_base + m_usable, target - m_usable, PROT_READ | PROT_WRITE) != 0) return nullptr;
        m_usable = target;
    }
    return m_base + m_size;
}
