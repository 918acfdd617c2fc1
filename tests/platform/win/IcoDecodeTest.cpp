/*
 * Checks the icon decoder: which image of a file it picks for a wanted size, how alpha and mask
 * combine into ARGB pixels, and which inputs it refuses. The resource icon serves the choice, the
 * known pixels and, as an edited copy, the broken files; tiny generated 2x2 icons serve the alpha
 * rules. Refused files must give a null handle for both sizes and leave the count of live GDI
 * objects unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/ImageBytes.h"
#include "res/ResImages.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Destroys the icon when the scope ends, also when an ASSERT leaves the test early. The handle may
// be null, for which DestroyIcon just returns FALSE.
struct IconHolder {
    HICON handle;
    explicit IconHolder(HICON icon) : handle(icon) {}
    ~IconHolder() { DestroyIcon(handle); }
};

struct ChoiceCase {
    const char* name;
    int desiredSize;
    int expectedSize;
};
void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }

class IcoDecodeChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(IcoDecodeChoice, TakesNearestImage)
{
    IconHolder icon(CreateIconFromIcoBytes(kIcon128, kIcon128Size, GetParam().desiredSize));
    ASSERT_NE(icon.handle, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetIconSize(icon.handle, &width, &height));
    EXPECT_EQ(width, GetParam().expectedSize);
    EXPECT_EQ(height, GetParam().expectedSize);
}

// The file offers 16 and 32. A wanted 20 is 4 away from 16 and 12 from 32, so 16 wins; 24 is 8
// away from both, and the larger is taken. Zero and negative sizes stand for the standard 32, and
// sizes beyond either end get the nearest image unscaled.
INSTANTIATE_TEST_SUITE_P(Sizes, IcoDecodeChoice,
                         testing::Values(ChoiceCase{"Exact16", 16, 16}, ChoiceCase{"Exact32", 32, 32},
                                         ChoiceCase{"Standard", 0, 32}, ChoiceCase{"Negative", -5, 32},
                                         ChoiceCase{"Nearer16", 20, 16}, ChoiceCase{"TieTakesLarger", 24, 32},
                                         ChoiceCase{"Tiny", 1, 16}, ChoiceCase{"Huge", 1000, 32}),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(IcoDecode, ResourceIconHasMaskedCornersAndOpaqueColours)
{
    for (const int size : {16, 32}) {
        // Adds the size to any failure message inside the loop, since both passes run the same
        // checks.
        SCOPED_TRACE(size);
        IconHolder icon(CreateIconFromIcoBytes(kIcon128, kIcon128Size, size));
        int width = 0;
        int height = 0;
        const std::uint32_t* pixels = GetIconArgbPixels(icon.handle, &width, &height);
        ASSERT_NE(pixels, nullptr);
        // The index y * width + x below relies on this width.
        ASSERT_EQ(width, size);
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{size - 1, 0}, std::pair{0, size - 1}, std::pair{size - 1, size - 1}}) {
            // A masked pixel must be zero in all four bytes, not just in alpha, and the
            // single-pixel call and the pixel array must agree on it.
            EXPECT_EQ(Hex(GetIconPixelArgb(icon.handle, x, y)), Hex(0)) << x << "," << y;
            EXPECT_EQ(pixels[y * width + x], 0u);
        }
    }
    IconHolder small(CreateIconFromIcoBytes(kIcon128, kIcon128Size, 16));
    EXPECT_EQ(Hex(GetIconPixelArgb(small.handle, 2, 0)), Hex(0xFF000000));  // the sheet's frame
    EXPECT_EQ(Hex(GetIconPixelArgb(small.handle, 3, 1)), Hex(0xFFFFFFFF));
    EXPECT_EQ(Hex(GetIconPixelArgb(small.handle, 4, 1)), Hex(0xFF0000FF));   // blue
    EXPECT_EQ(Hex(GetIconPixelArgb(small.handle, 2, 15)), Hex(0xFF000000));  // bottom row, stored first
    // The two images differ at the same point: 4, 1 is blue in the small one and black here. This
    // shows that the large image is decoded from its own data and not scaled from the small one.
    IconHolder large(CreateIconFromIcoBytes(kIcon128, kIcon128Size, 32));
    EXPECT_EQ(Hex(GetIconPixelArgb(large.handle, 4, 1)), Hex(0xFF000000));
    EXPECT_EQ(Hex(GetIconPixelArgb(large.handle, 8, 4)), Hex(0xFF0000FF));
    EXPECT_EQ(Hex(GetIconPixelArgb(large.handle, 3, 1)), Hex(0));
}

// The four pixels of a 2x2 icon as ARGB in hex: the top row left to right, then the bottom row.
using HexPixels = std::vector<std::string>;
// Reads in the same order in which the tests below list their source pixels, so results and input
// can be compared position by position.
HexPixels PixelsOf2x2(HICON icon)
{
    HexPixels pixels;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
        pixels.push_back(Hex(GetIconPixelArgb(icon, x, y)));
    return pixels;
}

TEST(IcoDecode, ThirtyTwoBitAlphaWinsOverMask)
{
    // Alpha 0 is transparent whatever the mask says; other alpha values are kept as they are.
    const std::vector<std::uint32_t> argb{0xFF102030, 0x80405060, 0x00708090, 0x40A0B0C0};
    const Bytes withoutMask = test::MakeIco32(2, 2, argb, {});
    // Size 0 asks for the standard 32, yet the 2x2 image is returned at its own size because it is
    // the nearest there is.
    IconHolder icon(CreateIconFromIcoBytes(withoutMask.data(), withoutMask.size(), 0));
    ASSERT_NE(icon.handle, nullptr);
    // 0x80405060 keeps its colour bytes; multiplied by its alpha it would be about 0x80202830. The
    // parentheses around the list keep the macro from splitting it at its commas.
    EXPECT_EQ(PixelsOf2x2(icon.handle), (HexPixels{"0xFF102030", "0x80405060", "0x00000000", "0x40A0B0C0"}));
}

TEST(IcoDecode, ThirtyTwoBitWithoutAlphaUsesMask)
{
    // Alpha is 0 in every pixel, which the decoder takes as no alpha at all rather than as a fully
    // transparent image.
    const std::vector<std::uint32_t> argb{0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
    // True marks a transparent pixel. The second and third therefore become 0, while the others
    // are made opaque: 0x00102030 turns into 0xFF102030.
    const Bytes file = test::MakeIco32(2, 2, argb, {false, true, true, false});
    IconHolder icon(CreateIconFromIcoBytes(file.data(), file.size(), 0));
    ASSERT_NE(icon.handle, nullptr);
    EXPECT_EQ(PixelsOf2x2(icon.handle), (HexPixels{"0xFF102030", "0x00000000", "0x00000000", "0xFFA0B0C0"}));

    // Without alpha and without a mask nothing says what is transparent.
    const Bytes bare = test::MakeIco32(2, 2, argb, {});
    EXPECT_EQ(CreateIconFromIcoBytes(bare.data(), bare.size(), 0), nullptr);
}

// Offsets in the icon file: the directory, then one 16-byte entry per image.
constexpr std::size_t kFirstEntry = 6;
// The second entry starts at 6 + 16 = 22. Within an entry, offset 8 holds the length of the
// image's data and offset 12 its position in the file.
constexpr std::size_t kEntrySize = 16;

// Lowest byte first, so 28 00 00 00 in hex gives 40. The top byte is cast before its shift because
// a value of 0x80 or more would not fit a signed int. The caller must make sure that four bytes
// exist at the offset.
std::uint32_t ReadU32(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Both entries of icon 128 are broken the same way, so whichever is chosen shows the fault.
void ForEachImage(Bytes& file, const std::function<void(std::size_t entry, std::size_t dib)>& change)
{
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t entry = kFirstEntry + i * kEntrySize;
        // The image's position is read before the callback runs, so a callback may overwrite the
        // entry itself. It is passed on unchecked, so the file must still be intact at this point.
        change(entry, ReadU32(file, entry + 12));
    }
}

struct BrokenCase {
    const char* name;
    std::function<void(Bytes&)> breakFile;
};
void PrintTo(const BrokenCase& row, std::ostream* out) { *out << row.name; }

class IcoDecodeBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(IcoDecodeBroken, GivesNullHandle)
{
    // Works on a copy, so that an edit for one case cannot reach another.
    Bytes file(kIcon128, kIcon128 + kIcon128Size);
    GetParam().breakFile(file);
    const int liveBefore = GdiGetLiveObjectCount();
    // Asking for both sizes makes the decoder choose each of the two images in turn.
    for (const int size : {16, 32}) {
        HICON icon = CreateIconFromIcoBytes(file.data(), file.size(), size);
        EXPECT_EQ(icon, nullptr) << "size " << size;
        DestroyIcon(icon);
    }
    EXPECT_EQ(GdiGetLiveObjectCount(), liveBefore);
}

// The directory's three 16-bit fields are a reserved zero, the type, which is 1 for icons and 2
// for cursors, and the number of images. TruncatedEntries keeps 6 + 16 + 3 = 25 bytes, which cuts
// into the second entry.
INSTANTIATE_TEST_SUITE_P(
    Inputs, IcoDecodeBroken,
    testing::Values(
        BrokenCase{"Empty", [](Bytes& f) { f.clear(); }},
        BrokenCase{"TruncatedDirectory", [](Bytes& f) { f.resize(5); }},
        BrokenCase{"TruncatedEntries", [](Bytes& f) { f.resize(kFirstEntry + kEntrySize + 3); }},
        BrokenCase{"CursorType", [](Bytes& f) { test::PutU16(f, 2, 2); }},
        BrokenCase{"ReservedSet", [](Bytes& f) { test::PutU16(f, 0, 1); }},
        BrokenCase{"NoImages", [](Bytes& f) { test::PutU16(f, 4, 0); }},
        BrokenCase{"ImageOffsetPastEnd",
                   [](Bytes& f) {
                       // So close to the top of 32 bits that adding a length can wrap round:
                       // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would look like a position
                       // inside the file.
                       ForEachImage(f, [&](std::size_t e, std::size_t) { test::PutU32(f, e + 12, 0xFFFFFFF0u); });
                   }},
        BrokenCase{"ImageSizePastEnd",
                   [](Bytes& f) {
                       ForEachImage(f, [&](std::size_t e, std::size_t) { test::PutU32(f, e + 8, 0xFFFFFFF0u); });
                   }},
        BrokenCase{"StoredAsPng",
                   [](Bytes& f) {
                       ForEachImage(f, [&](std::size_t, std::size_t d) {
                           // The first four bytes of the PNG signature, written where the info
                           // header's size would stand.
                           f[d] = 0x89;
                           f[d + 1] = 'P';
                           f[d + 2] = 'N';
                           f[d + 3] = 'G';
                       });
                   }},
        BrokenCase{"ZeroHeight",
                   [](Bytes& f) {
                       ForEachImage(f, [&](std::size_t, std::size_t d) { test::PutU32(f, d + test::kHeightField, 0); });
                   }},
        BrokenCase{"TopDown",
                   [](Bytes& f) {
                       ForEachImage(f, [&](std::size_t, std::size_t d) {
                           // An icon's height field counts the colour rows and the mask rows
                           // together, so 32 is the usual value for the 16-pixel image; only the
                           // sign is out of place there.
                           test::PutU32(f, d + test::kHeightField, static_cast<std::uint32_t>(-32));
                       });
                   }},
        BrokenCase{"WidthAboveLimit",
                   [](Bytes& f) {
                       // The largest positive int, so a row size worked out from it in int would
                       // overflow unless the width is refused first.
                       ForEachImage(
                           f, [&](std::size_t, std::size_t d) { test::PutU32(f, d + test::kWidthField, 0x7FFFFFFF); });
                   }},
        BrokenCase{"PaletteIndexOutOfRange",
                   [](Bytes& f) {
                       ForEachImage(
                           f, [&](std::size_t, std::size_t d) { test::PutU32(f, d + test::kColorsUsedField, 1); });
                   }},
        // The image's bytes end one short of its mask.
        BrokenCase{"TruncatedMask",
                   [](Bytes& f) {
                       // Only the length in the entry shrinks, not the file. The decoder has to
                       // keep to the entry's length even though the missing byte is still there in
                       // memory.
                       ForEachImage(f,
                                    [&](std::size_t e, std::size_t) { test::PutU32(f, e + 8, ReadU32(f, e + 8) - 1); });
                   }},
        BrokenCase{"TruncatedColourRows",
                   [](Bytes& f) {
                       // 40 bytes of header, 64 of palette and only 10 of colour rows: 114 in all,
                       // so the data ends before the mask begins.
                       ForEachImage(f, [&](std::size_t e, std::size_t) { test::PutU32(f, e + 8, 40 + 64 + 10); });
                   }}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(IcoDecode, RefusesNullAndDestroyedHandles)
{
    EXPECT_EQ(CreateIconFromIcoBytes(nullptr, 100, 16), nullptr);
    EXPECT_FALSE(DestroyIcon(nullptr));
    HICON icon = CreateIconFromIcoBytes(kIcon128, kIcon128Size, 16);
    ASSERT_NE(icon, nullptr);
    // The image is 16 wide, so x 16 is the first column outside. The result 0 is also what a
    // transparent pixel gives, so a caller cannot tell the two apart by value.
    EXPECT_EQ(GetIconPixelArgb(icon, 16, 0), 0u);
    EXPECT_EQ(GetIconPixelArgb(icon, -1, 2), 0u);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(GetIconSize(icon, nullptr, nullptr));
    EXPECT_EQ(GetIconArgbPixels(icon, nullptr, nullptr), nullptr);
    // This pixel was opaque black while the icon lived, as checked in an earlier test, so 0 here
    // means that the handle was refused.
    EXPECT_EQ(GetIconPixelArgb(icon, 2, 0), 0u);
}

}  // namespace
