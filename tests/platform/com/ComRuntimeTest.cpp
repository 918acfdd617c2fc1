/*
 * Checks the COM runtime's per-thread initialization and its class registration, and the reference
 * handling of ComPtr and VARIANT. CountedObject is the class under creation: it deletes itself
 * when its count reaches zero and keeps a shared tally of live objects, which shows a lost
 * reference as a number other than 0. MakeCounted is the factory that a registration ties to
 * kTestClass. The tests that initialize COM do so in threads of their own and join them, so that
 * no such state stays behind on the test runner's thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Variant.h"

namespace {

constexpr CLSID kTestClass{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

struct CountedObject final : IUnknown {
    // A plain int is enough, since the test that makes objects in another thread joins it before
    // it ends.
    static inline int liveObjects = 0;
    // The first reference belongs to whoever called new.
    ULONG count = 1;
    CountedObject() { ++liveObjects; }
    ~CountedObject() { --liveObjects; }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!IsEqualGUID(iid, IID_IUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override
    {
        // The count is copied first, because after `delete this` the member can no longer be read.
        const ULONG left = --count;
        if (left == 0) delete this;
        return left;
    }
};

// The query adds the caller's reference and Release drops the factory's: 1, 2, 1. When the query
// is refused the count goes from 1 to 0 and the object is deleted, so failure needs no path of its
// own.
HRESULT MakeCounted(REFIID iid, void** object)
{
    auto* made = new CountedObject;
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
}

}  // namespace

TEST(CoInitializeEx, FirstCallOnAThreadIsOkThenFalseAndAnotherModelIsRefused)
{
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // S_FALSE is a success code too: the thread was already initialized with this model.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        int reserved = 0;
        EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
    }).join();
    // Each thread has its own state.
    std::thread([] { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }).join();
}

TEST(CoCreateInstance, MakesRegisteredClassesAndRefusesTheRest)
{
    std::thread([] {
        void* object = reinterpret_cast<void*>(1);
        // Creation is refused before the class is even looked up, and the output is set to null.
        EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
        // Accepts both S_OK and S_FALSE.
        ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);

        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
        {
            // The class is known as long as this object lives. After the block the same call finds
            // no class again.
            ScopedClassRegistration registration(kTestClass, MakeCounted);
            ComPtr<IUnknown> made;
            // The context is a mask: the in-process bit is enough, whatever else is set. The
            // local-server bit alone, further down, finds no class.
            EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                       made.ReleaseAndGetVoidAddress()),
                      S_OK);
            EXPECT_TRUE(made);
            // The factory's own reference has gone, so `made` holds the last one.
            EXPECT_EQ(CountedObject::liveObjects, 1);
            // An outer object asks for aggregation, which is refused.
            EXPECT_EQ(CoCreateInstance(kTestClass, made.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                      CLASS_E_NOAGGREGATION);
            EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
                      REGDB_E_CLASSNOTREG);
            constexpr IID kOther{0x9, 0, 0, {0}};
            // The factory does run here and makes an object, which its Release deletes once the
            // query is refused. The tally after the block would show one left over.
            EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kOther, &object), E_NOINTERFACE);
            EXPECT_EQ(object, nullptr);
        }
        EXPECT_EQ(CountedObject::liveObjects, 0);
        EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  REGDB_E_CLASSNOTREG);
    }).join();
}

TEST(Guid, ComparesAllSixteenBytes)
{
    GUID a = IID_IUnknown;
    GUID b = IID_IUnknown;
    EXPECT_TRUE(IsEqualGUID(a, b));
    // Flips one bit of the last byte, which a comparison that stopped short of it would miss.
    b.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(a, b));
}

TEST(ComPtr, CopyAddsAReferenceAndAttachAdoptsOne)
{
    auto* object = new CountedObject;
    {
        ComPtr<IUnknown> owner = AdoptRef<IUnknown>(object);
        EXPECT_EQ(object->count, 1u);
        ComPtr<IUnknown> copy = owner;
        EXPECT_EQ(object->count, 2u);
        // A move hands the reference on, so the count stays at 2, while As below adds a third.
        ComPtr<IUnknown> moved = std::move(copy);
        EXPECT_EQ(object->count, 2u);
        ComPtr<IUnknown> queried;
        EXPECT_EQ(owner.As(queried), S_OK);
        EXPECT_EQ(object->count, 3u);
    }
    // The object is deleted by now, so the static tally is read and not its count.
    EXPECT_EQ(CountedObject::liveObjects, 0);
}

TEST(Variant, ClearGivesBackTheReferenceItHolds)
{
    auto* object = new CountedObject;
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    // Now there are two references, the variant's and the test's, so `object` stays valid after
    // VariantClear. The final Release then reaches 0 only if the clearing gave back exactly one.
    object->AddRef();
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(object->Release(), 0u);
}
