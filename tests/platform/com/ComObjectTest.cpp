/*
 * Checks how ComObject answers interface queries and counts references, with CTestObject as the
 * class built on it. The object reports its end through a bool that the test owns, so the test can
 * still look at it when the object has gone. A table of interface ids checks which pointer a query
 * gives and what it does to the count, and a separate test follows the references from creation to
 * the last release.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace {

constexpr IID IID_ITestBase{0x5E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr IID IID_ITestDerived{0x5E570002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr IID IID_ITestOther{0x5E570003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
// No interface in this test carries this id, so a query for it has to be refused.
constexpr IID IID_ITestUnknownToIt{0x5E570004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};

struct ITestBase : IUnknown {
    static constexpr const IID& Iid() { return IID_ITestBase; }
};
// Its Iid hides the one inherited from ITestBase, so asking the derived type gives the derived id.
struct ITestDerived : ITestBase {
    static constexpr const IID& Iid() { return IID_ITestDerived; }
};
struct ITestOther : IUnknown {
    static constexpr const IID& Iid() { return IID_ITestOther; }
};

// Two interfaces, of which the first has a base that is deliberately not answered (as the file
// stream refuses ISequentialStream).
class CTestObject final
    : public ComObject<CTestObject, ComInterfaces<ITestDerived, ITestOther>, ITestDerived, ITestOther> {
public:
    // The object keeps a reference to the flag and writes it in its destructor, so the flag must
    // outlive the object.
    explicit CTestObject(bool& destroyed) : m_destroyed(destroyed) {}

private:
    // The destructor is private, so a test can neither delete the object nor put it on the stack.
    // The friend declaration lets the base class reach it when the count runs out.
    friend ComObject;
    ~CTestObject() { m_destroyed = true; }
    bool& m_destroyed;
};

// Says which interface pointer of the object a query must give: ITestDerived, ITestOther or none.
enum class Answer { First, Other, None };

struct QueryCase {
    const char* name;
    const IID* iid;
    Answer answer;
};
void PrintTo(const QueryCase& given, std::ostream* out) { *out << given.name; }

class ComObjectQuery : public testing::TestWithParam<QueryCase> {};

}  // namespace

TEST_P(ComObjectQuery, AnswersExactlyTheListedInterfaces)
{
    bool destroyed = false;
    auto* object = new CTestObject(destroyed);
    // Starting from a pointer that is not null shows that a refused query writes null, and does
    // not merely leave the output alone.
    void* found = reinterpret_cast<void*>(1);
    const HRESULT result = object->QueryInterface(*GetParam().iid, &found);
    switch (GetParam().answer) {
    case Answer::First:
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(found, static_cast<ITestDerived*>(object));
        break;
    case Answer::Other:
        EXPECT_EQ(result, S_OK);
        // ITestOther is the second base, at another address than the first. The comparison fails
        // if the query gives the object's address without adjusting it.
        EXPECT_EQ(found, static_cast<ITestOther*>(object));
        break;
    case Answer::None:
        EXPECT_EQ(result, E_NOINTERFACE);
        EXPECT_EQ(found, nullptr);
        break;
    }
    // A successful query added one reference, a refused one none.
    const ULONG expected = GetParam().answer == Answer::None ? 0u : 1u;
    // This gives back the creator's reference. After a refused query that was the last one and the
    // object goes here; otherwise the reference from the query keeps it for one more line.
    EXPECT_EQ(object->Release(), expected);
    // Whichever interface was answered, its pointer begins with the methods of IUnknown, so it can
    // be released without knowing which one it is.
    if (expected) static_cast<IUnknown*>(found)->Release();
    EXPECT_TRUE(destroyed);
}

// A query for IUnknown is answered with the first listed interface. ITestBase is refused although
// ITestDerived inherits from it, because the list does not name it.
INSTANTIATE_TEST_SUITE_P(Cases, ComObjectQuery,
                         testing::Values(QueryCase{"IUnknownThroughTheFirst", &IID_IUnknown, Answer::First},
                                         QueryCase{"First", &IID_ITestDerived, Answer::First},
                                         QueryCase{"Second", &IID_ITestOther, Answer::Other},
                                         QueryCase{"UnlistedBase", &IID_ITestBase, Answer::None},
                                         QueryCase{"Unknown", &IID_ITestUnknownToIt, Answer::None}),
                         [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST(ComObject, StartsWithTheCreatorsReferenceAndGoesAtTheLastRelease)
{
    bool destroyed = false;
    // AdoptRef takes over the reference that the new object starts with and adds none, so the
    // AddRef below makes 2, not 3.
    ComPtr<ITestDerived> first = AdoptRef<ITestDerived>(new CTestObject(destroyed));
    EXPECT_EQ(first->AddRef(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    // With nowhere to put a pointer the query must add no reference either: one added here would
    // keep the object alive after the last Reset.
    EXPECT_EQ(first->QueryInterface(IID_ITestOther, nullptr), E_POINTER);

    // The last reference may be given back through any interface.
    ComPtr<ITestOther> other;
    ASSERT_EQ(first.As(other), S_OK);
    // The reference that As added still holds the object.
    first.Reset();
    EXPECT_FALSE(destroyed);
    other.Reset();
    EXPECT_TRUE(destroyed);
}
