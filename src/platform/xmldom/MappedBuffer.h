// A growable byte buffer in an anonymous mapping of its own, which takes address space only for
// about what it holds: it grows in steps of a quarter of its size, and a step that has to move the
// mapping moves its pages (mremap), never copies them, so growing costs time linear in the size
// overall and the peak is the size in use. Because it may move, Data() and every pointer into the
// buffer are valid only until the next Reserve; keep offsets. A buffer that no longer grows stays
// where it is until it goes. Not copyable; a move hands the mapping over and leaves the source empty.
#pragma once

#include <cstddef>
#include <cstdint>

class CMappedBuffer {
public:
    CMappedBuffer() = default;
    ~CMappedBuffer();
    CMappedBuffer(const CMappedBuffer&) = delete;
    CMappedBuffer& operator=(const CMappedBuffer&) = delete;
    CMappedBuffer(CMappedBuffer&& other) noexcept { Swap(other); }
    CMappedBuffer& operator=(CMappedBuffer&& other) noexcept
    {
        CMappedBuffer taken(static_cast<CMappedBuffer&&>(other));
        Swap(taken);
        return *this;
    }

    // Makes room for `bytes` more bytes past Size() and returns where they start (the buffer may
    // have moved); null, with the buffer as it was, when the system refuses memory or address
    // space. Size() does not change.
    std::uint8_t* Reserve(std::size_t bytes)
    {
        return m_base && bytes <= m_capacity - m_size ? m_base + m_size : Grow(bytes);
    }
    // Adds `bytes` to Size(); Reserve must have made room for them.
    void Commit(std::size_t bytes) { m_size += bytes; }
    // Drops everything past `size` (keeps the pages for reuse).
    void Truncate(std::size_t size) { m_size = size; }

    // Null until the first Reserve.
    std::uint8_t* Data() const { return m_base; }
    std::size_t Size() const { return m_size; }
    // The bytes mapped, Size() included.
    std::size_t Capacity() const { return m_capacity; }

    // Lets tests run out of memory: no buffer grows past `bytes` (0: no limit) from now on.
    static void LimitForTesting(std::size_t bytes);

private:
    std::uint8_t* Grow(std::size_t bytes);
    void Swap(CMappedBuffer& other) noexcept
    {
        std::uint8_t* const base = m_base;
        const std::size_t capacity = m_capacity;
        const std::size_t size = m_size;
        m_base = other.m_base;
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        other.m_base = base;
        other.m_capacity = capacity;
        other.m_size = size;
    }

    std::uint8_t* m_base = nullptr;
    std::size_t m_capacity = 0;  // mapped, readable and writable
    std::size_t m_size = 0;
};

// An array of trivially copyable records in a CMappedBuffer: references to its records are valid
// until the next Push. It serves as a stack too (Back, Pop).
template <class T>
class CMappedArray {
public:
    // False, with the array as it was, when memory runs out.
    bool Push(const T& value)
    {
        auto* slot = m_buffer.Reserve(sizeof(T));
        if (!slot) return false;
        *reinterpret_cast<T*>(slot) = value;
        m_buffer.Commit(sizeof(T));
        return true;
    }
    // Takes off the last record; the array must not be empty.
    void Pop() { m_buffer.Truncate(m_buffer.Size() - sizeof(T)); }
    // Empties the array and keeps its pages for reuse.
    void Clear() { m_buffer.Truncate(0); }
    T& operator[](std::size_t index) { return reinterpret_cast<T*>(m_buffer.Data())[index]; }
    const T& operator[](std::size_t index) const { return reinterpret_cast<const T*>(m_buffer.Data())[index]; }
    std::size_t Size() const { return m_buffer.Size() / sizeof(T); }
    bool Empty() const { return m_buffer.Size() == 0; }
    // The last record; the array must not be empty.
    T& Back() { return reinterpret_cast<T*>(m_buffer.Data() + m_buffer.Size())[-1]; }
    const T& Back() const { return reinterpret_cast<const T*>(m_buffer.Data() + m_buffer.Size())[-1]; }

private:
    CMappedBuffer m_buffer;
};
