// The growable buffer under the DOM's records and text: what it holds survives every growth,
// including one that moves it, the address space it takes stays close to what it holds, and a
// growth it cannot make leaves it as it was. How it grows when the address space itself is short
// is shown under a real limit in tests/hostile/AddressSpaceLimitTest.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/xmldom/MappedBuffer.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The byte at `offset` of the pattern that Fill writes: different for each buffer and offset.
std::uint8_t PatternAt(std::size_t offset, unsigned seed)
{
    return static_cast<std::uint8_t>((offset * 131 + offset / 4093 + seed) & 0xFF);
}

// Appends `bytes` bytes of the pattern in pieces of `piece`; false when a Reserve fails.
bool Fill(CMappedBuffer& buffer, std::size_t bytes, std::size_t piece, unsigned seed)
{
    for (std::size_t done = 0; done < bytes; done += piece) {
        std::uint8_t* slot = buffer.Reserve(piece);
        if (!slot) return false;
        for (std::size_t i = 0; i < piece; ++i) slot[i] = PatternAt(buffer.Size() + i, seed);
        buffer.Commit(piece);
    }
    return true;
}

// The first offset whose byte is not the pattern's, or Size() when all are.
std::size_t FirstWrongByte(const CMappedBuffer& buffer, unsigned seed)
{
    for (std::size_t offset = 0; offset < buffer.Size(); ++offset)
        if (buffer.Data()[offset] != PatternAt(offset, seed)) return offset;
    return buffer.Size();
}

// Two buffers grown by turns stand in each other's way, so most growths move one of them.
TEST(MappedBuffer, KeepsItsBytesThroughGrowthsThatMoveIt)
{
    CMappedBuffer first;
    CMappedBuffer second;
    int moves = 0;
    for (int round = 0; round < 48; ++round) {
        const std::uint8_t* before = first.Data();
        ASSERT_TRUE(Fill(first, kMiB, 4096, 1));
        ASSERT_TRUE(Fill(second, kMiB, 4096, 2));
        if (before && first.Data() != before) ++moves;
    }
    EXPECT_GT(moves, 0) << "no growth moved the buffer, so the test shows nothing";
    EXPECT_EQ(FirstWrongByte(first, 1), first.Size());
    EXPECT_EQ(FirstWrongByte(second, 2), second.Size());
}

// The buffer once reserved the largest range the address space allowed, up to 64 GiB, so a
// limit of a few gigabytes refused a document of a few bytes.
TEST(MappedBuffer, TakesAddressSpaceForWhatItHoldsAndAQuarterMore)
{
    CMappedBuffer small;
    ASSERT_NE(small.Reserve(50), nullptr);
    small.Commit(50);
    EXPECT_LE(small.Capacity(), kMiB);

    CMappedBuffer large;
    for (std::size_t size = kMiB; size <= 64 * kMiB; size *= 2) {
        ASSERT_TRUE(Fill(large, size - large.Size(), 64 * 1024, 3));
        EXPECT_LE(large.Capacity(), large.Size() + large.Size() / 4 + 2 * kMiB) << "at " << large.Size();
    }
}

TEST(MappedBuffer, AGrowthPastTheLimitFailsAndLeavesTheBufferAsItWas)
{
    CMappedBuffer buffer;
    CMappedBuffer::LimitForTesting(3 * kMiB);
    const bool filled = Fill(buffer, 3 * kMiB, 4096, 4);
    const std::uint8_t* data = buffer.Data();
    const std::uint8_t* refused = buffer.Reserve(1);
    CMappedBuffer::LimitForTesting(0);
    ASSERT_TRUE(filled);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(buffer.Data(), data);
    EXPECT_EQ(buffer.Size(), 3 * kMiB);
    EXPECT_EQ(FirstWrongByte(buffer, 4), buffer.Size());
    // Without the limit it grows again from where it stood.
    ASSERT_TRUE(Fill(buffer, kMiB, 4096, 4));
    EXPECT_EQ(FirstWrongByte(buffer, 4), buffer.Size());
}

// The builder's stack of open elements: a move hands the records over and leaves the source
// empty and usable, and a stack cleared for the next parse pushes from the bottom again.
TEST(MappedArray, AMoveHandsTheRecordsOverAndAClearedStackStartsAgain)
{
    CMappedArray<std::uint32_t> stack;
    for (std::uint32_t value = 0; value < 300'000; ++value) ASSERT_TRUE(stack.Push(value));
    stack.Pop();
    EXPECT_EQ(stack.Back(), 299'998u);

    CMappedArray<std::uint32_t> taken = std::move(stack);
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(taken.Size(), 299'999u);
    EXPECT_EQ(taken[123'456], 123'456u);
    ASSERT_TRUE(stack.Push(7));
    EXPECT_EQ(stack.Back(), 7u);

    stack = std::move(taken);
    EXPECT_EQ(stack.Back(), 299'998u);
    stack.Clear();
    EXPECT_TRUE(stack.Empty());
    ASSERT_TRUE(stack.Push(5));
    EXPECT_EQ(stack.Size(), 1u);
    EXPECT_EQ(stack[0], 5u);
}

}  // namespace
