// The namespace bindings in force, and the states by which entity references name them: equal
// bindings made alike must give one state, or content shared between references is read again
// for each of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/xmldom/BindingStack.h"

namespace {

std::vector<std::string> BindingsOf(CBindingStack& stack, std::uint32_t state)
{
    std::vector<std::pair<const std::string*, const std::string*>> bindings;
    stack.Bindings(state, bindings);
    std::vector<std::string> written;
    for (const auto& [prefix, uri] : bindings) written.push_back(*prefix + "=" + *uri);
    std::sort(written.begin(), written.end());
    return written;
}

}  // namespace

TEST(BindingStack, BindingsMadeAlikeGiveOneState)
{
    CBindingStack stack;
    stack.Track("p");
    stack.Track("");
    stack.Declare("p", "urn:1");
    const std::uint32_t first = stack.State();
    EXPECT_NE(first, CBindingStack::kNoBindings);
    stack.Undeclare();
    EXPECT_EQ(stack.State(), CBindingStack::kNoBindings);
    // A sibling that declares alike.
    stack.Declare("p", "urn:1");
    EXPECT_EQ(stack.State(), first);
    // The binding the prefix has already.
    stack.Declare("p", "urn:1");
    EXPECT_EQ(stack.State(), first);
    // A binding that hides the one the state added goes on that state's parent.
    stack.Declare("p", "urn:2");
    const std::uint32_t hidden = stack.State();
    stack.UndeclareAll();
    stack.Declare("p", "urn:2");
    EXPECT_EQ(stack.State(), hidden);
    stack.Declare("", "urn:d");
    EXPECT_EQ(BindingsOf(stack, stack.State()), (std::vector<std::string>{"=urn:d", "p=urn:2"}));
}

TEST(BindingStack, UntrackedPrefixesAreBoundWithoutAStateOfTheirOwn)
{
    CBindingStack stack;
    stack.Track("p");
    stack.Declare("q", "urn:q");
    EXPECT_EQ(stack.State(), CBindingStack::kNoBindings);
    ASSERT_NE(stack.Lookup("q"), nullptr);
    EXPECT_EQ(*stack.Lookup("q"), "urn:q");
    EXPECT_EQ(stack.Lookup("p"), nullptr);
    stack.Undeclare();
    EXPECT_EQ(stack.Lookup("q"), nullptr);
}

TEST(BindingStack, AStateHoldsTheLatestBindingOfEachPrefixAndNoUnboundOne)
{
    CBindingStack stack;
    stack.Track("p");
    stack.Track("");
    stack.Declare("", "urn:d");
    stack.Declare("p", "urn:1");
    stack.Declare("", "");
    stack.Declare("p", "urn:2");
    EXPECT_EQ(BindingsOf(stack, stack.State()), (std::vector<std::string>{"p=urn:2"}));
    EXPECT_EQ(stack.Lookup(""), nullptr);
    // Content entered at a state reads on from its bindings, declared without a state of their own.
    const std::uint32_t state = stack.State();
    stack.UndeclareAll();
    stack.Declare("p", "urn:2", false);
    EXPECT_EQ(stack.State(), CBindingStack::kNoBindings);
    stack.Enter(state);
    stack.Declare("p", "urn:2");
    EXPECT_EQ(stack.State(), state);
}
