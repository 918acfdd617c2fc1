// The parser's memory: a block keeps its bytes and its alignment through every change of size,
// across the bound between small blocks and the C library's, and freed small blocks serve again
// rather than taking more memory. The parser's own use of it is shown by every DOM test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xmldom/ParserHeap.h"

namespace {

constexpr std::size_t kSmall = CParserHeap::kLargestSmall;

bool Aligned(const void* block) { return reinterpret_cast<std::uintptr_t>(block) % 16 == 0; }

void FillPattern(void* block, std::size_t bytes, unsigned seed)
{
    auto* at = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(i * 7 + seed);
}

std::size_t FirstWrongByte(const void* block, std::size_t bytes, unsigned seed)
{
    const auto* at = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (at[i] != static_cast<unsigned char>(i * 7 + seed)) return i;
    return bytes;
}

struct ResizeCase {
    const char* name;
    std::size_t from;
    std::size_t to;
};

class ParserHeapResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(ParserHeapResize, KeepsTheBytesBothSizesHoldAndTheAlignment)
{
    const ResizeCase& resize = GetParam();
    CParserHeap heap;
    // Neighbours on both sides show a block written past its end.
    void* before = heap.Allocate(resize.from);
    void* block = heap.Allocate(resize.from);
    void* after = heap.Allocate(resize.from);
    ASSERT_TRUE(before && block && after);
    FillPattern(before, resize.from, 1);
    FillPattern(block, resize.from, 2);
    FillPattern(after, resize.from, 3);
    void* resized = heap.Reallocate(block, resize.to);
    ASSERT_NE(resized, nullptr);
    EXPECT_TRUE(Aligned(resized));
    const std::size_t kept = std::min(resize.from, resize.to);
    EXPECT_EQ(FirstWrongByte(resized, kept, 2), kept);
    FillPattern(resized, resize.to, 4);
    EXPECT_EQ(FirstWrongByte(before, resize.from, 1), resize.from);
    EXPECT_EQ(FirstWrongByte(after, resize.from, 3), resize.from);
    EXPECT_EQ(FirstWrongByte(resized, resize.to, 4), resize.to);
    heap.Free(before);
    heap.Free(resized);
    heap.Free(after);
}

const ResizeCase kResizeCases[] = {
    {"EmptyBlockGrows", 0, 40},
    {"SmallGrowsWithinItsClass", 17, 24},
    {"SmallGrowsToAnotherClass", 32, 200},
    {"SmallShrinks", 500, 3},
    {"LargestSmallGrowsLarge", kSmall, kSmall + 1},
    {"SmallGrowsLarge", 64, 600'000},
    {"LargeGrows", 5'000, 300'000},
    {"LargeShrinksSmall", 70'000, 100},
    {"LargeShrinksToTheLargestSmall", kSmall + 1, kSmall},
};
INSTANTIATE_TEST_SUITE_P(Cases, ParserHeapResize, testing::ValuesIn(kResizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// A parser that opens and closes many elements frees and takes blocks of a few sizes over and
// over: the memory mapped must stay what was in use at once, not grow with the number of rounds.
TEST(ParserHeap, FreedBlocksServeTheirSizeAgain)
{
    if (!CParserHeap::kSmallBlocksInSlabs) GTEST_SKIP() << "every block comes from the C library here";
    CParserHeap heap;
    std::vector<void*> blocks;
    std::size_t mapped = 0;
    for (int round = 0; round < 50; ++round) {
        for (std::size_t i = 0; i < 20'000; ++i) {
            void* block = heap.Allocate(8 + i % 7 * 40);
            ASSERT_NE(block, nullptr);
            ASSERT_TRUE(Aligned(block));
            blocks.push_back(block);
        }
        for (void* block : blocks) heap.Free(block);
        blocks.clear();
        if (round == 0) mapped = heap.MappedBytes();
        ASSERT_EQ(heap.MappedBytes(), mapped) << "in round " << round;
    }
    EXPECT_GT(mapped, 0u);
}

// As with free and realloc: freeing null does nothing, reallocating null allocates.
TEST(ParserHeap, NullIsFreedWithoutEffectAndReallocatedAsANewBlock)
{
    CParserHeap heap;
    heap.Free(nullptr);
    void* block = heap.Reallocate(nullptr, 10);
    ASSERT_NE(block, nullptr);
    FillPattern(block, 10, 5);
    EXPECT_EQ(FirstWrongByte(block, 10, 5), 10u);
    heap.Free(block);
    if (CParserHeap::kSmallBlocksInSlabs) {
        void* again = heap.Allocate(10);
        EXPECT_EQ(again, block);
        heap.Free(again);
    }
}

}  // namespace
