// The COM run time: per-thread initialisation and object creation through a registry of
// in-process classes. A class is registered with the function that makes its objects; a test can
// put a stand-in in place of a class for as long as a ScopedClassRegistration lives.
#pragma once

#include "platform/com/Unknown.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

// Makes a new object and queries it for `iid`: S_OK with an added reference, or a failure status and null.
using ClassFactoryFunction = HRESULT (*)(REFIID iid, void** object);

// S_OK the first time on a thread, S_FALSE after with the same model, RPC_E_CHANGED_MODE with
// another model, E_INVALIDARG for a non-null reserved pointer.
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
// Undoes one successful CoInitializeEx of this thread.
void CoUninitialize();

// CO_E_NOTINITIALIZED before CoInitializeEx on this thread; CLASS_E_NOAGGREGATION with an outer
// object; REGDB_E_CLASSNOTREG for an unknown class or a context without CLSCTX_INPROC_SERVER;
// otherwise what the class's factory returns. *object is null on every failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Registers (or replaces) a class; returns the factory it replaced, or null.
ClassFactoryFunction RegisterInprocClass(REFCLSID clsid, ClassFactoryFunction factory);
// Takes a class out of the registry.
void UnregisterInprocClass(REFCLSID clsid);

// Puts a stand-in factory in place of a class and restores the previous one when it goes.
class ScopedClassRegistration {
public:
    ScopedClassRegistration(REFCLSID clsid, ClassFactoryFunction factory);
    ~ScopedClassRegistration();
    ScopedClassRegistration(const ScopedClassRegistration&) = delete;
    ScopedClassRegistration& operator=(const ScopedClassRegistration&) = delete;

private:
    CLSID m_clsid;
    ClassFactoryFunction m_previous;
};
