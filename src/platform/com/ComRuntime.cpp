/*
 * Keeps one list of class ids with their factories for the process and, for each thread, a count
 * of initialisations with the model chosen. CoCreateInstance checks that count, looks the class up
 * and lets its factory make the object. Registering a known class swaps its factory in place and
 * returns the old one, which ScopedClassRegistration puts back; nested scopes for one class must
 * therefore end in reverse order.
 */
#include "platform/com/ComRuntime.h"

#include <vector>

namespace {

struct ThreadState {
    int initialisations = 0;
    DWORD model = 0;
};

thread_local ThreadState t_state;

struct ClassEntry {
    CLSID clsid;
    ClassFactoryFunction factory;
};

// The registry is filled at start-up, before any thread but the user-interface thread exists.
std::vector<ClassEntry>& Registry()
{
    static std::vector<ClassEntry> registry;
    return registry;
}

// The pointer lasts only until an entry is added or erased, since either can move the vector's
// elements.
ClassEntry* Find(REFCLSID clsid)
{
    for (ClassEntry& entry : Registry())
        if (IsEqualGUID(entry.clsid, clsid)) return &entry;
    return nullptr;
}

// Only this bit tells models apart: 0x6 and 0x2 both give 0x2.
constexpr DWORD ModelOf(DWORD coInit) { return coInit & COINIT_APARTMENTTHREADED; }

}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD coInit)
{
    if (reserved) return E_INVALIDARG;
    if (t_state.initialisations > 0) {
        if (t_state.model != ModelOf(coInit)) return RPC_E_CHANGED_MODE;
        ++t_state.initialisations;
        return S_FALSE;
    }
    // Also reached once the count is back at 0, so the thread may then choose another model.
    t_state.model = ModelOf(coInit);
    t_state.initialisations = 1;
    return S_OK;
}

void CoUninitialize()
{
    if (t_state.initialisations > 0) --t_state.initialisations;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_state.initialisations == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    ClassEntry* entry = Find(clsid);
    if (!entry || !(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const HRESULT hr = entry->factory(iid, object);
    // Clears whatever a failing factory left in the slot.
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

ClassFactoryFunction RegisterInprocClass(REFCLSID clsid, ClassFactoryFunction factory)
{
    if (ClassEntry* entry = Find(clsid)) {
        const ClassFactoryFunction previous = entry->factory;
        entry->factory = factory;
        return previous;
    }
    Registry().push_back({clsid, factory});
    return nullptr;
}

void UnregisterInprocClass(REFCLSID clsid)
{
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (IsEqualGUID(it->clsid, clsid)) {
            // Erasing invalidates the iterator, so the loop must end here; registration keeps one
            // entry per class.
            registry.erase(it);
            return;
        }
    }
}

ScopedClassRegistration::ScopedClassRegistration(REFCLSID clsid, ClassFactoryFunction factory)
    : m_clsid(clsid), m_previous(RegisterInprocClass(clsid, factory))
{
}

ScopedClassRegistration::~ScopedClassRegistration()
{
    if (m_previous) RegisterInprocClass(m_clsid, m_previous);
    else UnregisterInprocClass(m_clsid);
}
