#include "platform/xmldom/MappedBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>

namespace {

// Sizes are whole steps; a buffer grows by a quarter of its size, at least a step.
constexpr std::size_t kGrowthStep = std::size_t{1} << 20;
// More than any address space holds, and far from overflowing the arithmetic below.
constexpr std::size_t kLargestSize = std::size_t{1} << 48;

std::atomic<std::size_t> g_limitForTesting{0};

std::size_t WholeSteps(std::size_t bytes) { return (bytes + kGrowthStep - 1) / kGrowthStep * kGrowthStep; }

}  // namespace

void CMappedBuffer::LimitForTesting(std::size_t bytes) { g_limitForTesting.store(bytes, std::memory_order_relaxed); }

CMappedBuffer::~CMappedBuffer()
{
    if (m_base) munmap(m_base, m_capacity);
}

std::uint8_t* CMappedBuffer::Grow(std::size_t bytes)
{
    if (bytes > kLargestSize - m_size) return nullptr;
    const std::size_t needed = m_size + bytes;
    const std::size_t limit = g_limitForTesting.load(std::memory_order_relaxed);
    if (limit != 0 && needed > limit) return nullptr;
    // Within the capacity nothing is checked again, so the limit bounds the capacity.
    const auto bounded = [limit](std::size_t size) { return limit != 0 ? std::min(size, limit) : size; };
    const std::size_t smallest = bounded(WholeSteps(needed));
    std::size_t target = bounded(std::max(smallest, WholeSteps(m_capacity + std::max(kGrowthStep, m_capacity / 4))));
    for (;;) {
        void* base = m_base ? mremap(m_base, m_capacity, target, MREMAP_MAYMOVE)
                            : mmap(nullptr, target, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base != MAP_FAILED) {
            m_base = static_cast<std::uint8_t*>(base);
            m_capacity = target;
            return m_base + m_size;
        }
        if (target == smallest) return nullptr;
        // Where address space is short, try half the step, down to what is needed. The step
        // taken is then at least half the room left, so near the limit the buffer grows only a
        // logarithmic number of times more, and the failed tries cost little: growth stays linear.
        const std::size_t half = std::max(smallest, WholeSteps(m_capacity + (target - m_capacity) / 2));
        target = half < target ? half : smallest;
    }
}
