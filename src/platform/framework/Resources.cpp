/*
 * Keeps one process-wide table of resource entries and answers look-ups by walking it from the
 * front. Registration copies each entry but not the data it points to. The typed loaders all go
 * through AfxFindResource with its default language, so an entry registered only under another
 * language is not found by them.
 */
#include "platform/framework/Resources.h"

#include <vector>

namespace {

std::vector<ResourceEntry>& Registry()
{
    // Built on first use, so static constructors elsewhere can register entries whatever order
    // they run in.
    static std::vector<ResourceEntry> registry;
    return registry;
}

// The cast is unchecked: `type` must be a kind whose entries point to a T.
template <class T>
const T* Typed(WORD type, UINT id)
{
    const ResourceEntry* entry = AfxFindResource(type, id);
    return entry ? static_cast<const T*>(entry->data) : nullptr;
}

}  // namespace

void AfxRegisterResources(const ResourceEntry* entries, std::size_t count)
{
    auto& registry = Registry();
    for (std::size_t i = 0; i < count; ++i) {
        const ResourceEntry& entry = entries[i];
        bool replaced = false;
        for (ResourceEntry& existing : registry) {
            if (existing.type == entry.type && existing.id == entry.id && existing.language == entry.language) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        // Growing the vector can move its entries, so a pointer from AfxFindResource holds only
        // until the next registration.
        if (!replaced) registry.push_back(entry);
    }
}

void AfxClearResources() { Registry().clear(); }

const ResourceEntry* AfxFindResource(WORD type, UINT id, WORD language)
{
    // With language 0 the entry registered first wins.
    for (const ResourceEntry& entry : Registry())
        if (entry.type == type && entry.id == id && (language == 0 || entry.language == language)) return &entry;
    return nullptr;
}

std::size_t AfxCountResources(WORD type)
{
    std::size_t count = 0;
    for (const ResourceEntry& entry : Registry())
        if (entry.type == type) ++count;
    return count;
}

CString AfxLoadString(UINT id)
{
    const ResourceEntry* entry = AfxFindResource(RT_STRING, id);
    return entry ? CString(static_cast<const WCHAR*>(entry->data)) : CString();
}

const MenuTemplate* AfxLoadMenuTemplate(UINT id) { return Typed<MenuTemplate>(RT_MENU, id); }

const AcceleratorTemplate* AfxLoadAcceleratorTemplate(UINT id)
{
    return Typed<AcceleratorTemplate>(RT_ACCELERATOR, id);
}

const DialogTemplate* AfxLoadDialogTemplate(UINT id) { return Typed<DialogTemplate>(RT_DIALOG, id); }

const VersionTemplate* AfxLoadVersionTemplate(UINT id) { return Typed<VersionTemplate>(RT_VERSION, id); }
