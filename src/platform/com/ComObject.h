// ComObject: the IUnknown trio written once for a COM class. A class derives from
// ComObject<Self, ComInterfaces<Answered...>, Bases...> in place of its bases and gets:
//   - a reference count that starts at 1, the creator's reference, for the caller to adopt;
//   - AddRef, which returns the new count;
//   - Release, which returns the new count and deletes the object (as Self) at 0;
//   - QueryInterface, which answers IUnknown (through the first of `Answered`) and each of
//     `Answered`, exactly those: an interface's own bases are answered only when listed. Null
//     with E_NOINTERFACE for any other iid; E_POINTER, and nothing written, for a null `object`.
// Self must be made with new. Its destructor may stay private when Self names the base a friend
// (`friend ComObject;`).
#pragma once

#include <atomic>

#include "platform/com/Unknown.h"

// The interfaces that QueryInterface answers, in the order they are tried.
template <class... Interfaces>
struct ComInterfaces {
};

template <class Self, class Answered, class... Bases>
class ComObject;

template <class Self, class First, class... Others, class... Bases>
class ComObject<Self, ComInterfaces<First, Others...>, Bases...> : public Bases... {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = Find(iid);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override
    {
        const ULONG count = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) delete static_cast<Self*>(this);
        return count;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    // The interface pointer for `iid`, or null.
    void* Find(REFIID iid)
    {
        Self* self = static_cast<Self*>(this);
        if (iid == IID_IUnknown || iid == First::Iid()) return static_cast<First*>(self);
        void* found = nullptr;
        static_cast<void>(((iid == Others::Iid() && (found = static_cast<Others*>(self))) || ...));
        return found;
    }

    std::atomic<ULONG> m_references{1};
};
