// CObject and runtime class records: a class's name, size, schema number, creation function and
// base, used for dynamic creation and for the run-time class test.
#pragma once

#include <new>

#include "platform/win/WinTypes.h"

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();

    // A new object of the class, or null when the class is not creatable or memory runs out.
    CObject* CreateObject() const;
    // TRUE when this class is `base` or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    // TRUE when the object is of `runtimeClass` or of a class derived from it.
    BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(className) (&className::class##className)

#define DECLARE_DYNAMIC(className)         \
public:                                    \
    static CRuntimeClass class##className; \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(className) \
    DECLARE_DYNAMIC(className)       \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(className, baseClassName, schema, creator)  \
    CRuntimeClass className::class##className {                             \
#className, static_cast < int>(sizeof(className)), schema, creator, \
            [] { return RUNTIME_CLASS(baseClassName); }                     \
    };                                                                      \
    CRuntimeClass* className::GetRuntimeClass() const { return RUNTIME_CLASS(className); }

#define IMPLEMENT_DYNAMIC(className, baseClassName) IMPLEMENT_RUNTIMECLASS_(className, baseClassName, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(className, baseClassName)                           \
    CObject* className::CreateObject() { return new (std::nothrow) className; } \
    IMPLEMENT_RUNTIMECLASS_(className, baseClassName, 0xFFFF, className::CreateObject)

// The object when it is of `runtimeClass` or a class derived from it, else null.
inline CObject* AfxDynamicDownCast(const CRuntimeClass* runtimeClass, CObject* object)
{
    return object && object->IsKindOf(runtimeClass) ? object : nullptr;
}
#define DYNAMIC_DOWNCAST(className, object) \
    static_cast<className*>(AfxDynamicDownCast(RUNTIME_CLASS(className), object))
