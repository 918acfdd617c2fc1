/*
 * Implements the run-time class test and creation by class record, following the links from each
 * record to its base.
 */
#include "platform/framework/Object.h"

CRuntimeClass CObject::classCObject{"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Records are compared by address, not by name; a null `base` matches none and gives FALSE.
    for (const CRuntimeClass* current = this; current; current = current->GetBaseClass())
        if (current == base) return TRUE;
    return FALSE;
}
