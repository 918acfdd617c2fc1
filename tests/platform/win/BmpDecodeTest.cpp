/*
 * Checks the BMP decoder from bytes to handle to pixels. Two resource bitmaps are compared at
 * known points, and small generated images are compared pixel by pixel through both the
 * single-pixel call and the ARGB copy. Broken inputs each start from one valid generated file,
 * change it in one way and must give a null handle without leaving a GDI object behind. The last
 * test covers null and deleted handles and points outside the image.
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

// Deletes the bitmap at the end of a test, so that a failing check does not leak it.
struct BitmapHolder {
    // Owned by this holder alone. It may be null after a failed decode, since DeleteObject then
    // just returns FALSE.
    HBITMAP handle;
    explicit BitmapHolder(HBITMAP bitmap) : handle(bitmap) {}
    ~BitmapHolder() { DeleteObject(handle); }
};

TEST(BmpDecode, ResourceImagesHaveKnownSizesAndPixels)
{
    BitmapHolder buttons(CreateBitmapFromBmpBytes(kBitmap128, kBitmap128Size));
    ASSERT_NE(buttons.handle, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetBitmapSize(buttons.handle, &width, &height));
    EXPECT_EQ(width, 112);
    EXPECT_EQ(height, 16);
    // Six digits suffice, as a COLORREF has no alpha. Its red is in the lowest byte, so pure blue
    // reads as 0xFF0000 here but as 0xFF0000FF in the ARGB copy further down.
    EXPECT_EQ(Hex(GetBitmapPixel(buttons.handle, 0, 0), 6), Hex(RGB(0xC0, 0xC0, 0xC0), 6));
    EXPECT_EQ(Hex(GetBitmapPixel(buttons.handle, 2, 1), 6), Hex(RGB(0, 0, 0), 6));  // the New sheet's frame
    EXPECT_EQ(Hex(GetBitmapPixel(buttons.handle, 3, 2), 6), Hex(RGB(0xFF, 0xFF, 0xFF), 6));

    BitmapHolder nodes(CreateBitmapFromBmpBytes(kBitmap130, kBitmap130Size));
    ASSERT_NE(nodes.handle, nullptr);
    ASSERT_TRUE(GetBitmapSize(nodes.handle, &width, &height));
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(Hex(GetBitmapPixel(nodes.handle, 0, 0), 6), Hex(RGB(0xFF, 0xFF, 0xFF), 6));
    EXPECT_EQ(Hex(GetBitmapPixel(nodes.handle, 95, 15), 6), Hex(RGB(0xFF, 0xFF, 0xFF), 6));
    EXPECT_EQ(Hex(GetBitmapPixel(nodes.handle, 1, 2), 6), Hex(RGB(0, 0, 0), 6));         // image 0's frame
    EXPECT_EQ(Hex(GetBitmapPixel(nodes.handle, 2, 3), 6), Hex(RGB(0, 0, 0xFF), 6));      // its blue box
    EXPECT_EQ(Hex(GetBitmapPixel(nodes.handle, 18, 3), 6), Hex(RGB(0xFF, 0, 0xFF), 6));  // image 1's magenta

    // Top row first in the ARGB copy, opaque, red in bits 16 to 23.
    const std::uint32_t* pixels = GetBitmapArgbPixels(nodes.handle, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    // Index 3 * 96 + 2 = 290 is the pixel at x 2, y 3, the blue one read above through
    // GetBitmapPixel; both ways of reading must agree.
    EXPECT_EQ(pixels[3 * 96 + 2], 0xFF0000FFu);
    EXPECT_EQ(pixels[3 * 96 + 18], 0xFFFF00FFu);
}

struct LayoutCase {
    const char* name;
    test::DibShape shape;
    bool withFileHeader;
};
// Makes a failure print the case's name instead of the bytes of the structure.
void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.name; }

class BmpDecodeLayout : public testing::TestWithParam<LayoutCase> {};

// Every pixel of a small image whose rows need padding, so that bit order, row order and row
// padding all show.
TEST_P(BmpDecodeLayout, EveryPixelHasItsColour)
{
    const LayoutCase& layout = GetParam();
    const Bytes file = test::MakeBmp(layout.shape, layout.withFileHeader);
    BitmapHolder bitmap(CreateBitmapFromBmpBytes(file.data(), file.size()));
    ASSERT_NE(bitmap.handle, nullptr);
    // A negative height marks an image stored top row first; its magnitude is the number of rows,
    // so -3 gives 3.
    const int rows = layout.shape.height < 0 ? -layout.shape.height : layout.shape.height;
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GetBitmapArgbPixels(bitmap.handle, &width, &height);
    ASSERT_NE(pixels, nullptr);
    // The sizes must hold before the loop, because the index into pixels is built from width and
    // would otherwise read the wrong place or past the end.
    ASSERT_EQ(width, layout.shape.width);
    ASSERT_EQ(height, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF expected = test::TestColour(layout.shape, x, y);
            EXPECT_EQ(Hex(GetBitmapPixel(bitmap.handle, x, y), 6), Hex(expected, 6)) << "at " << x << "," << y;
            // Red and blue change places between the two formats: RGB(1, 2, 3) is 0x030201 as a
            // COLORREF and becomes 0xFF010203 here.
            const std::uint32_t argb = 0xFF000000u | (GetRValue(expected) << 16) | (GetGValue(expected) << 8) |
                                       GetBValue(expected);
            EXPECT_EQ(pixels[y * width + x], argb) << "at " << x << "," << y;
        }
}

// The shape is width, height and bits per pixel. Rows are padded to 4 bytes: 9 pixels of 1 bit
// take 2 bytes and fill 4, 5 of 8 bits fill 8, and 3 of 24 bits take 9 and fill 12. The packed
// cases start at the info header. The names become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, BmpDecodeLayout,
    testing::Values(LayoutCase{"Bits1", {9, 3, 1}, true}, LayoutCase{"Bits4", {3, 2, 4}, true},
                    LayoutCase{"Bits8", {5, 3, 8}, true}, LayoutCase{"Bits24", {3, 2, 24}, true},
                    LayoutCase{"Bits32", {3, 2, 32}, true}, LayoutCase{"Bits1TopDown", {9, -3, 1}, true},
                    LayoutCase{"Bits4TopDown", {3, -2, 4}, true}, LayoutCase{"Bits24TopDown", {3, -2, 24}, true},
                    LayoutCase{"PackedDib4", {3, 2, 4}, false}, LayoutCase{"PackedDib24TopDown", {3, -2, 24}, false}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    std::function<void(Bytes&)> breakFile;
};
void PrintTo(const BrokenCase& row, std::ostream* out) { *out << row.name; }

class BmpDecodeBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(BmpDecodeBroken, GivesNullHandle)
{
    // A 3 by 2 file of 4 bits per pixel: 14 + 40 header bytes, 64 of palette, two rows of 4.
    Bytes file = test::MakeBmp({3, 2, 4});
    // The edits below use fixed offsets and lengths that are right only for this layout, so a
    // change in MakeBmp has to stop the test here.
    ASSERT_EQ(file.size(), 126u);
    GetParam().breakFile(file);
    const int liveBefore = GdiGetLiveObjectCount();
    HBITMAP bitmap = CreateBitmapFromBmpBytes(file.data(), file.size());
    EXPECT_EQ(bitmap, nullptr);
    // A refused file must also release whatever the decoder had already created for it.
    EXPECT_EQ(GdiGetLiveObjectCount(), liveBefore);
    // Frees the bitmap if the decoder wrongly accepted the file; for the expected null it has no
    // effect.
    DeleteObject(bitmap);
}

// The info header follows the file header, and the field offsets such as kWidthField count from
// here.
constexpr std::size_t kInfo = test::kFileHeaderSize;

// Several cases sit just past a limit. Four bits allow 16 colours, so 17 is refused; a pixel
// offset of 14 + 40 + 8 = 62 lies inside the palette, which ends at 118. 0x80000000 is the
// smallest int, whose magnitude does not fit an int. TruncatedLastRow removes only a padding byte,
// as 3 pixels of 4 bits use 2 of the row's 4 bytes, so the padding has to be present too.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BmpDecodeBroken,
    testing::Values(
        BrokenCase{"Empty", [](Bytes& f) { f.clear(); }},
        BrokenCase{"TruncatedFileHeader", [](Bytes& f) { f.resize(10); }},
        BrokenCase{"TruncatedInfoHeader", [](Bytes& f) { f.resize(kInfo + 30); }},
        BrokenCase{"WrongMagic", [](Bytes& f) { f[1] = 'N'; }},
        BrokenCase{"InfoHeaderSizeTooSmall", [](Bytes& f) { test::PutU32(f, kInfo, 12); }},
        BrokenCase{"InfoHeaderSizePastEnd", [](Bytes& f) { test::PutU32(f, kInfo, 4000); }},
        BrokenCase{"ZeroWidth", [](Bytes& f) { test::PutU32(f, kInfo + test::kWidthField, 0); }},
        BrokenCase{"NegativeWidth",
                   [](Bytes& f) { test::PutU32(f, kInfo + test::kWidthField, static_cast<std::uint32_t>(-3)); }},
        BrokenCase{"ZeroHeight", [](Bytes& f) { test::PutU32(f, kInfo + test::kHeightField, 0); }},
        BrokenCase{"WidthAboveLimit", [](Bytes& f) { test::PutU32(f, kInfo + test::kWidthField, kMaxImageSide + 1); }},
        BrokenCase{"SmallestHeight", [](Bytes& f) { test::PutU32(f, kInfo + test::kHeightField, 0x80000000u); }},
        BrokenCase{"HugeAreaWithoutPixels",
                   [](Bytes& f) {
                       // Each side is exactly at the limit and so allowed by itself; the refusal
                       // has to come from comparing the area with the bytes the file really holds.
                       test::PutU32(f, kInfo + test::kWidthField, kMaxImageSide);
                       test::PutU32(f, kInfo + test::kHeightField, kMaxImageSide);
                   }},
        BrokenCase{"TwoPlanes", [](Bytes& f) { test::PutU16(f, kInfo + test::kPlanesField, 2); }},
        BrokenCase{"SixteenBitsPerPixel", [](Bytes& f) { test::PutU16(f, kInfo + test::kBitCountField, 16); }},
        BrokenCase{"RunLengthCompressed", [](Bytes& f) { test::PutU32(f, kInfo + test::kCompressionField, 2); }},
        BrokenCase{"PaletteLargerThanDepth", [](Bytes& f) { test::PutU32(f, kInfo + test::kColorsUsedField, 17); }},
        BrokenCase{"PaletteLargerThanFile", [](Bytes& f) { f.resize(kInfo + 40 + 20); }},
        // The pixels use indexes up to 5; a palette of 2 lacks them.
        BrokenCase{"PaletteIndexOutOfRange", [](Bytes& f) { test::PutU32(f, kInfo + test::kColorsUsedField, 2); }},
        BrokenCase{"PixelOffsetPastEnd", [](Bytes& f) { test::PutU32(f, 10, 4000); }},
        BrokenCase{"PixelOffsetInsidePalette", [](Bytes& f) { test::PutU32(f, 10, kInfo + 40 + 8); }},
        BrokenCase{"TruncatedLastRow", [](Bytes& f) { f.pop_back(); }},
        BrokenCase{"MissingLastRow", [](Bytes& f) { f.resize(f.size() - 4); }}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(BmpDecode, RefusesNullDeletedAndOutsideHandles)
{
    EXPECT_EQ(CreateBitmapFromBmpBytes(nullptr, 100), nullptr);
    EXPECT_FALSE(DeleteObject(static_cast<HBITMAP>(nullptr)));
    EXPECT_EQ(GetBitmapPixel(nullptr, 0, 0), CLR_INVALID);

    // Held without a BitmapHolder because the test deletes it itself and goes on using the dead
    // handle.
    HBITMAP bitmap = CreateBitmapFromBmpBytes(kBitmap130, kBitmap130Size);
    ASSERT_NE(bitmap, nullptr);
    // The image is 96 by 16, so 96 and 16 are the first coordinates outside. The corner at 95, 15
    // must still be readable, which shows that the limits are not one too tight.
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{96, 0}, std::pair{0, 16}})
        EXPECT_EQ(GetBitmapPixel(bitmap, x, y), CLR_INVALID) << x << "," << y;
    EXPECT_NE(GetBitmapPixel(bitmap, 95, 15), CLR_INVALID);

    // Taken while the bitmap exists, so deleting it must lower the count by exactly one.
    const int live = GdiGetLiveObjectCount();
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GdiGetLiveObjectCount(), live - 1);
    // A deleted handle is refused, not read.
    EXPECT_FALSE(DeleteObject(bitmap));
    // A start value no real width can have shows that the refused call leaves the output
    // untouched.
    int width = -1;
    EXPECT_FALSE(GetBitmapSize(bitmap, &width, nullptr));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(GetBitmapArgbPixels(bitmap, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetBitmapPixel(bitmap, 0, 0), CLR_INVALID);
}

}  // namespace
