// An owning reference to a COM interface. Attach adopts a reference that a creator handed out;
// copying adds one; destruction and Reset give it back. No call site counts references by hand.
#pragma once

#include <utility>

#include "platform/com/Unknown.h"

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adds a reference to `pointer`.
    explicit ComPtr(T* pointer) : m_pointer(pointer)
    {
        if (m_pointer) m_pointer->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_pointer) {}
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    // Adopts a reference the caller already owns.
    void Attach(T* pointer)
    {
        Reset();
        m_pointer = pointer;
    }
    // Hands the reference to the caller, who must give it back.
    [[nodiscard]] T* Detach() { return std::exchange(m_pointer, nullptr); }
    void Reset()
    {
        if (T* pointer = std::exchange(m_pointer, nullptr)) pointer->Release();
    }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    // Gives back what is held and returns the slot for an out-parameter to fill.
    T** ReleaseAndGetAddressOf()
    {
        Reset();
        return &m_pointer;
    }
    void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    // Queries for another interface of the same object.
    template <class U>
    HRESULT As(ComPtr<U>& other) const
    {
        if (!m_pointer) return E_POINTER;
        return m_pointer->QueryInterface(U::Iid(), other.ReleaseAndGetVoidAddress());
    }

private:
    T* m_pointer = nullptr;
};

// Adopts the reference with which an object was made.
template <class T>
ComPtr<T> AdoptRef(T* pointer)
{
    ComPtr<T> result;
    result.Attach(pointer);
    return result;
}
