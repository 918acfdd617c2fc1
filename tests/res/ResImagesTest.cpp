/*
 * Checks the two embedded 16-colour bitmaps and the icon, first as files and then as drawings. The
 * byte views below feed Read16 and Read32 for raw header fields, and a DibView for palette entries
 * and pixels. Both bitmaps are strips of 16-pixel tiles, so tile t covers x from t * 16 to t * 16
 * + 15. Parameterised cases name a tile and the palette indices expected in it.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "BmpReader.h"
#include "res/ResImages.h"

namespace {

// Written as 0xRRGGBB, so index 9 is pure red and index 12 pure blue. The order matters: pixels
// are compared by index, and the tests expect these entries at these positions in the bitmaps and
// in both icon images.
constexpr std::array<std::uint32_t, 16> kStandardPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Positions in kStandardPalette, not colour values: kTeal is 6, where the table holds 0x008080.
constexpr int kBlack = 0, kOlive = 3, kDarkBlue = 4, kTeal = 6, kLightGrey = 7, kGrey = 8;
constexpr int kYellow = 11, kBlue = 12, kMagenta = 13, kCyan = 14, kWhite = 15;

std::string_view Bytes(const unsigned char* data, std::size_t size)
{
    // The view points at the array and copies nothing. The size has to be passed because image
    // data contains zero bytes, which would end a C string early.
    return {reinterpret_cast<const char*>(data), size};
}

std::string_view Bitmap128() { return Bytes(kBitmap128, kBitmap128Size); }
std::string_view Bitmap130() { return Bytes(kBitmap130, kBitmap130Size); }
std::string_view Icon128() { return Bytes(kIcon128, kIcon128Size); }

// The info header follows the 14-byte file header. The icon tests pass true as the last argument,
// since their images carry a mask as well.
DibView BitmapDib(std::string_view file) { return {file, 14, false}; }

// The palette indices that occur in the 16 by 16 tile `tile`, within the given inset.
std::set<int> TileColours(const DibView& dib, int tile, int inset = 0)
{
    // With no inset, tile 2 is read from x 32 to 47. Repeats collapse in the set, so it tells
    // which indices occur, not how often.
    std::set<int> colours;
    for (int y = inset; y < 16 - inset; ++y) {
        for (int x = inset; x < 16 - inset; ++x) colours.insert(dib.Pixel(tile * 16 + x, y));
    }
    return colours;
}

struct BitmapCase {
    const char* name;
    // A function rather than a view, so the bytes are fetched when the test runs and not while the
    // case list is built.
    std::string_view (*file)();
    int width;
};

// googletest finds this through the argument's namespace and prints the name instead of the raw
// bytes of the case.
void PrintTo(const BitmapCase& item, std::ostream* out) { *out << item.name; }

class BitmapFile : public testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapFile, HasFileAndInfoHeaders)
{
    const std::string_view file = GetParam().file();
    // Four bits a pixel, rounded up to whole 32-bit words: width 112 needs 448 bits or 56 bytes,
    // width 96 needs 384 bits or 48 bytes.
    const std::uint32_t rowBytes = (GetParam().width * 4 + 31) / 32 * 4;
    // Fatal, so that the field checks below do not run on a file shorter than its headers and
    // palette.
    ASSERT_GE(file.size(), 118u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Read32(file, 2), file.size());
    // The pixels start after the file header (14), the info header (40) and 16 palette entries of
    // 4 bytes (64).
    EXPECT_EQ(Read32(file, 10), 14u + 40 + 64);
    EXPECT_EQ(Read32(file, 14), 40u);
    EXPECT_EQ(Read32(file, 18), static_cast<std::uint32_t>(GetParam().width));
    EXPECT_EQ(Read32(file, 22), 16u) << "positive height: rows bottom-up";
    EXPECT_EQ(Read16(file, 26), 1u);
    EXPECT_EQ(Read16(file, 28), 4u);
    EXPECT_EQ(Read32(file, 30), 0u) << "BI_RGB";
    EXPECT_EQ(Read32(file, 34), rowBytes * 16);
    // Nothing may follow the pixels: 118 + 56 * 16 makes 1014 bytes for width 112, and 118 + 48 *
    // 16 makes 886 for width 96.
    EXPECT_EQ(file.size(), 118u + rowBytes * 16);
}

TEST_P(BitmapFile, CarriesTheStandardPalette)
{
    const DibView dib = BitmapDib(GetParam().file());
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(dib.PaletteColour(index), kStandardPalette[index]) << "index " << index;
}

INSTANTIATE_TEST_SUITE_P(Images, BitmapFile,
                         testing::Values(BitmapCase{"Bitmap128", Bitmap128, 112},
                                         BitmapCase{"Bitmap130", Bitmap130, 96}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bitmap128, GroundIsLightGreyAtEveryTileCorner)
{
    const DibView dib = BitmapDib(Bitmap128());
    for (int tile = 0; tile < 7; ++tile) {
        for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
            EXPECT_EQ(dib.Pixel(tile * 16 + x, y), kLightGrey) << "tile " << tile << " at " << x << "," << y;
    }
}

struct ToolCase {
    const char* name;
    int tile;
    std::set<int> mustHave;
};

void PrintTo(const ToolCase& item, std::ostream* out) { *out << item.name; }

class Bitmap128Tool : public testing::TestWithParam<ToolCase> {};

TEST_P(Bitmap128Tool, IsDrawnInItsColours)
{
    const std::set<int> colours = TileColours(BitmapDib(Bitmap128()), GetParam().tile);
    // A one-way check: a tile may hold colours beyond those listed, such as the light grey ground
    // at its corners.
    for (int colour : GetParam().mustHave) EXPECT_TRUE(colours.contains(colour)) << "colour " << colour;
}

INSTANTIATE_TEST_SUITE_P(Images, Bitmap128Tool,
                         testing::Values(ToolCase{"New", 0, {kBlack, kWhite}},
                                         ToolCase{"Open", 1, {kBlack, kYellow, kOlive}},
                                         ToolCase{"Save", 2, {kBlack, kTeal, kWhite}}, ToolCase{"Cut", 3, {kDarkBlue}},
                                         ToolCase{"Copy", 4, {kBlack, kDarkBlue, kWhite}},
                                         ToolCase{"Paste", 5, {kBlack, kDarkBlue, kWhite}},
                                         ToolCase{"About", 6, {kYellow}}),
                         [](const auto& info) { return std::string(info.param.name); });

// What one tile of the strip must show: `frame` is the outline of the box, `fill` the ground
// inside it and `ink` the sign on that ground, all as palette indices.
struct NodeCase {
    const char* name;
    int tile;
    int frame;
    int fill;
    int ink;
};

void PrintTo(const NodeCase& item, std::ostream* out) { *out << item.name; }

class Bitmap130Node : public testing::TestWithParam<NodeCase> {};

TEST_P(Bitmap130Node, HasAWhiteMargin)
{
    const DibView dib = BitmapDib(Bitmap130());
    const int left = GetParam().tile * 16;
    // One index serves both directions, along the outer rows and down the outer columns. The
    // margin is two pixels high but one wide, which leaves 14 by 12 for the box.
    for (int i = 0; i < 16; ++i) {
        for (int y : {0, 1, 14, 15}) EXPECT_EQ(dib.Pixel(left + i, y), kWhite) << "x " << i << " y " << y;
        for (int x : {0, 15}) EXPECT_EQ(dib.Pixel(left + x, i), kWhite) << "x " << x << " y " << i;
    }
}

TEST_P(Bitmap130Node, IsABoxOf14By12InItsFrameColour)
{
    const DibView dib = BitmapDib(Bitmap130());
    const int left = GetParam().tile * 16;
    // For tile 3, `left` is 48, so the frame runs from x 49 to x 62.
    for (int x = 1; x <= 14; ++x) {
        EXPECT_EQ(dib.Pixel(left + x, 2), GetParam().frame) << "top, x " << x;
        EXPECT_EQ(dib.Pixel(left + x, 13), GetParam().frame) << "bottom, x " << x;
    }
    for (int y = 2; y <= 13; ++y) {
        EXPECT_EQ(dib.Pixel(left + 1, y), GetParam().frame) << "left, y " << y;
        EXPECT_EQ(dib.Pixel(left + 14, y), GetParam().frame) << "right, y " << y;
    }
    // The ground of the box runs round the sign inside it.
    for (auto [x, y] : {std::pair{2, 3}, {13, 3}, {2, 12}, {13, 12}})
        EXPECT_EQ(dib.Pixel(left + x, y), GetParam().fill) << "inside at " << x << "," << y;
}

TEST_P(Bitmap130Node, HoldsOnlyItsGroundAndSignInside)
{
    const DibView dib = BitmapDib(Bitmap130());
    std::set<int> inside;
    for (int y = 3; y <= 12; ++y) {
        for (int x = 2; x <= 13; ++x) inside.insert(dib.Pixel(GetParam().tile * 16 + x, y));
    }
    // Comparing whole sets fails on a stray colour and also on a missing sign. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(inside, (std::set<int>{GetParam().fill, GetParam().ink}));
}

INSTANTIATE_TEST_SUITE_P(Images, Bitmap130Node,
                         testing::Values(NodeCase{"DocumentElement", 0, kBlack, kBlue, kWhite},
                                         NodeCase{"Element", 1, kBlack, kMagenta, kWhite},
                                         NodeCase{"Text", 2, kBlack, kCyan, kWhite},
                                         NodeCase{"OtherKind", 3, kBlack, kGrey, kBlack},
                                         NodeCase{"Attribute", 4, kLightGrey, kWhite, kBlack},
                                         NodeCase{"Comment", 5, kLightGrey, kWhite, kBlack}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Icon128, HoldsImagesOf32And16In16Colours)
{
    const std::string_view file = Icon128();
    ASSERT_GE(file.size(), 6u + 2 * 16);
    EXPECT_EQ(Read16(file, 0), 0u);
    EXPECT_EQ(Read16(file, 2), 1u) << "type: icon";
    ASSERT_EQ(Read16(file, 4), 2u);
    // The images must lie back to back after the directory, so the first starts at 38 and the
    // second where the first ends.
    std::uint32_t expectedOffset = 6 + 2 * 16;
    const int sides[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        const int side = sides[i];
        // Half a byte a pixel: 16 * 32 = 512 for side 32 and 8 * 16 = 128 for side 16. Both row
        // lengths are multiples of four already, so there is no padding.
        const std::uint32_t xorBytes = static_cast<std::uint32_t>(side) / 2 * side;
        // One bit a pixel in rows padded to 4 bytes: a 16-pixel row needs 2 bytes but takes 4.
        // That gives 128 for side 32 and 64 for side 16.
        const std::uint32_t andBytes = 4u * side;
        EXPECT_EQ(static_cast<unsigned char>(file[entry]), side);
        EXPECT_EQ(static_cast<unsigned char>(file[entry + 1]), side);
        EXPECT_EQ(static_cast<unsigned char>(file[entry + 2]), 16) << "colour count";
        EXPECT_EQ(Read16(file, entry + 4), 1u);
        EXPECT_EQ(Read16(file, entry + 6), 4u);
        EXPECT_EQ(Read32(file, entry + 8), 40u + 64 + xorBytes + andBytes);
        EXPECT_EQ(Read32(file, entry + 12), expectedOffset);

        const std::size_t header = Read32(file, entry + 12);
        EXPECT_EQ(Read32(file, header), 40u);
        EXPECT_EQ(Read32(file, header + 4), static_cast<std::uint32_t>(side));
        EXPECT_EQ(Read32(file, header + 8), 2u * side) << "XOR bitmap and mask";
        EXPECT_EQ(Read16(file, header + 14), 4u);
        EXPECT_EQ(Read32(file, header + 16), 0u);
        const DibView dib{file, header, true};
        for (int index = 0; index < 16; ++index)
            EXPECT_EQ(dib.PaletteColour(index), kStandardPalette[index]) << "index " << index;
        expectedOffset += Read32(file, entry + 8);
    }
    // 38 + 744 + 296 = 1078, so no bytes are left over behind the second image.
    EXPECT_EQ(expectedOffset, file.size());
}

TEST(Icon128, MasksTheCornersAndShowsTheMiddle)
{
    const std::string_view file = Icon128();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const DibView dib{file, Read32(file, 6 + 16 * static_cast<std::size_t>(i) + 12), true};
        const int last = dib.Width() - 1;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            EXPECT_TRUE(dib.Transparent(x, y)) << x << "," << y;
            // Drawing keeps the background where the mask is set and then XORs this pixel onto it,
            // so an index other than black would discolour the background.
            EXPECT_EQ(dib.Pixel(x, y), kBlack) << "a masked pixel is black in the XOR bitmap";
        }
        EXPECT_FALSE(dib.Transparent(dib.Width() / 2, dib.Height() / 2));
        std::set<int> colours;
        for (int y = 0; y < dib.Height(); ++y) {
            for (int x = 0; x < dib.Width(); ++x) {
                if (!dib.Transparent(x, y)) colours.insert(dib.Pixel(x, y));
            }
        }
        EXPECT_GE(colours.size(), 4u) << "a drawing, not a flat patch";
    }
}

}  // namespace
