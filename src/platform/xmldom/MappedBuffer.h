// A growable byte buffer that never moves: it reserves a large range of address space once and
// makes pages usable as it grows, so growing copies nothing and the peak is the size in use.
// Pointers into it stay valid until the buffer goes. Not copyable.
#pragma once

#include <cstddef>
#include <cstdint>

class CMappedBuffer {
public:
    CMappedBuffer() = default;
    ~CMappedBuffer();
    CMappedBuffer(const CMappedBuffer&) = delete;
    CMappedBuffer& operator=(const CMappedBuffer&) = delete;

    // Makes room for `bytes` more bytes past Size() and returns where they start; null when the
    // reservation is exhausted or the system refuses memory. Size() does not change.
    std::uint8_t* Reserve(std::size_t bytes)
    {
        return m_base && bytes <= m_usable - m_size ? m_base + m_size : Grow(bytes);
    }
    // Adds `bytes` to Size(); Reserve must have made room for them.
    void Commit(std::size_t bytes) { m_size += bytes; }
    // Drops everything past `size` (keeps the pages for reuse).
    void Truncate(std::size_t size) { m_size = size; }

    std::uint8_t* Data() const { return m_base; }

    // Lets tests run out of memory: no buffer grows past `bytes` (0: no limit) from now on.
    static void LimitForTesting(std::size_t bytes);
    std::size_t Size() const { return m_size; }

private:
    std::uint8_t* Grow(std::size_t bytes);

    std::uint8_t* m_base = nullptr;
    std::size_t m_reserved = 0;   // address space taken
    std::size_t m_usable = 0;     // of which readable and writable
    std::size_t m_size = 0;
};

// An array of trivially copyable records in a CMappedBuffer.
template <class T>
class CMappedArray {
public:
    // False when memory runs out.
    bool Push(const T& value)
    {
        auto* slot = m_buffer.Reserve(sizeof(T));
        if (!slot) return false;
        *reinterpret_cast<T*>(slot) = value;
        m_buffer.Commit(sizeof(T));
        return true;
    }
    T& operator[](std::size_t index) { return reinterpret_cast<T*>(m_buffer.Data())[index]; }
    const T& operator[](std::size_t index) const { return reinterpret_cast<const T*>(m_buffer.Data())[index]; }
    std::size_t Size() const { return m_buffer.Size() / sizeof(T); }

private:
    CMappedBuffer m_buffer;
};
