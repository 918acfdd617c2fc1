/*
 * Checks the image list functions: a bitmap is cut into images of the list's size, pixels of the
 * mask colour become transparent, and unusable sizes, indexes and handles are refused. Tests on
 * the ImageList fixture get two loaded bitmaps and build the list themselves, then read pixels
 * back through Pixel. The parameterised ImageListMask tests load their own bitmap and vary only
 * the list's flags and the mask colour. Pixels read back are ARGB words, while mask colours are
 * COLORREF values, so the two must not be compared directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/treectrl/ImageList.h"
#include "platform/win/Gdi.h"
#include "res/ResImages.h"
#include "support/Hex.h"

namespace {

// A masked pixel reads back as a zero word, colour bits included, so the tests compare whole words
// and not just alpha.
constexpr std::uint32_t kTransparent = 0;
// COLORREF leaves its top byte zero, so this is not the same number as the opaque white pixel
// 0xFFFFFFFF.
constexpr COLORREF kWhite = 0x00FFFFFF;

// A list and the bitmap it was filled from, freed at the end of each test.
class ImageList : public testing::Test {
protected:
    // A fatal failure here skips the test body. The list stays null because the tests need
    // different sizes and flags.
    void SetUp() override
    {
        m_nodes = CreateBitmapFromBmpBytes(kBitmap130, kBitmap130Size);
        m_buttons = CreateBitmapFromBmpBytes(kBitmap128, kBitmap128Size);
        ASSERT_NE(m_nodes, nullptr);
        ASSERT_NE(m_buttons, nullptr);
    }
    void TearDown() override
    {
        ImageList_Destroy(m_list);
        DeleteObject(m_nodes);
        DeleteObject(m_buttons);
    }

    // Assumes images 16 pixels wide: (5, 4) is word 4 * 16 + 5 = 69. When the list has no such
    // image the answer is a colour that no test expects, so the comparison fails instead of
    // reading through null.
    std::uint32_t Pixel(int image, int x, int y) const
    {
        const std::uint32_t* pixels = ImageList_GetImageArgb(m_list, image);
        return pixels ? pixels[y * 16 + x] : 0xDEADBEEFu;
    }

    HBITMAP m_nodes = nullptr;
    HBITMAP m_buttons = nullptr;
    HIMAGELIST m_list = nullptr;
};

TEST_F(ImageList, NodeBitmapGivesSixMaskedImages)
{
    // Six images are more than the grow count of 4, so adding them also exercises growth from an
    // empty list.
    m_list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR4, 0, 4);
    ASSERT_NE(m_list, nullptr);
    // The result is the index of the first image added, so 0 is success here and -1 is failure.
    EXPECT_EQ(ImageList_AddMasked(m_list, m_nodes, kWhite), 0);
    ASSERT_EQ(ImageList_GetImageCount(m_list), 6);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(m_list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    // Every pixel: white ones transparent, all others opaque with the bitmap's colour.
    const std::uint32_t* source = GetBitmapArgbPixels(m_nodes, nullptr, nullptr);
    for (int image = 0; image < 6; ++image)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The bitmap is one strip of 96 / 16 = 6 images. Pixel (3, 1) of image 2 is source
                // word 1 * 96 + 2 * 16 + 3 = 131.
                const std::uint32_t original = source[y * 96 + image * 16 + x];
                const std::uint32_t expected = original == 0xFFFFFFFFu ? kTransparent : original;
                ASSERT_EQ(Hex(Pixel(image, x, y)), Hex(expected)) << "image " << image << " at " << x << "," << y;
            }

    // The pictures as they are drawn: margins and letters show through, frames and boxes do not.
    for (int image = 0; image < 6; ++image) {
        SCOPED_TRACE(image);
        EXPECT_EQ(Pixel(image, 0, 0), kTransparent);
        EXPECT_EQ(Pixel(image, 15, 15), kTransparent);
        EXPECT_EQ(Pixel(image, 1, 2), image < 4 ? 0xFF000000u : 0xFFC0C0C0u);
    }
    EXPECT_EQ(Hex(Pixel(0, 2, 3)), Hex(0xFF0000FF));
    EXPECT_EQ(Pixel(0, 5, 4), kTransparent);  // inside the R
    EXPECT_EQ(Hex(Pixel(1, 2, 3)), Hex(0xFFFF00FF));
    EXPECT_EQ(Hex(Pixel(2, 2, 3)), Hex(0xFF00FFFF));
    EXPECT_EQ(Hex(Pixel(3, 2, 3)), Hex(0xFF808080));
    EXPECT_EQ(Pixel(4, 2, 3), kTransparent);  // the white ground of the attribute box

    // The bitmap stays the caller's and unchanged.
    EXPECT_EQ(GetBitmapPixel(m_nodes, 0, 0), kWhite);
}

TEST_F(ImageList, SecondAddAppends)
{
    // The initial size of 6 only reserves room: the first add still returns index 0.
    m_list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR4, 6, 4);
    ASSERT_EQ(ImageList_AddMasked(m_list, m_nodes, kWhite), 0);
    const std::uint32_t firstNodePixel = Pixel(0, 2, 3);
    // The new images start after the six already there, and 13 in total means the button bitmap
    // supplies seven.
    EXPECT_EQ(ImageList_AddMasked(m_list, m_buttons, kWhite), 6);
    EXPECT_EQ(ImageList_GetImageCount(m_list), 13);
    EXPECT_EQ(Pixel(0, 2, 3), firstNodePixel);
    EXPECT_EQ(Hex(Pixel(6, 0, 0)), Hex(0xFFC0C0C0));  // the buttons' grey ground, not the mask colour
    EXPECT_EQ(Pixel(6, 3, 2), kTransparent);          // the New sheet's white
}

TEST_F(ImageList, PartialLastImageIsLeftOut)
{
    // 96 / 40 gives two whole images; the 16 columns left over make no third one.
    m_list = ImageList_Create(40, 16, ILC_MASK, 0, 0);
    EXPECT_EQ(ImageList_AddMasked(m_list, m_nodes, kWhite), 0);
    EXPECT_EQ(ImageList_GetImageCount(m_list), 2);
    EXPECT_EQ(ImageList_GetImageArgb(m_list, 2), nullptr);
}

struct MaskCase {
    const char* name;
    UINT flags;
    COLORREF mask;
    bool groundTransparent;  // bitmap 128's light grey ground at (0, 0)
    bool whiteTransparent;   // the New sheet's white at (3, 2)
};
// GoogleTest finds this overload by its argument type and prints the case name instead of the raw
// bytes.
void PrintTo(const MaskCase& row, std::ostream* out) { *out << row.name; }

class ImageListMask : public testing::TestWithParam<MaskCase> {};

TEST_P(ImageListMask, ChoosesTransparentPixels)
{
    HBITMAP buttons = CreateBitmapFromBmpBytes(kBitmap128, kBitmap128Size);
    HIMAGELIST list = ImageList_Create(16, 16, GetParam().flags, 0, 4);
    ASSERT_EQ(ImageList_AddMasked(list, buttons, GetParam().mask), 0);
    const std::uint32_t* image = ImageList_GetImageArgb(list, 0);
    ASSERT_NE(image, nullptr);
    // Comparing the two booleans catches both mistakes: a pixel wrongly left opaque and one
    // wrongly made transparent.
    EXPECT_EQ(image[0] == kTransparent, GetParam().groundTransparent) << Hex(image[0]);
    EXPECT_EQ(image[2 * 16 + 3] == kTransparent, GetParam().whiteTransparent) << Hex(image[2 * 16 + 3]);
    // Black is not the mask colour in any case, so this pixel has to stay opaque throughout.
    EXPECT_EQ(Hex(image[1 * 16 + 2]), Hex(0xFF000000));
    ImageList_Destroy(list);
    DeleteObject(buttons);
}

// CLR_DEFAULT takes the mask colour from the bitmap's top-left pixel, which is the light grey
// ground, so it expects the same as LightGrey. CLR_NONE masks nothing, and without ILC_MASK the
// given colour has no effect.
INSTANTIATE_TEST_SUITE_P(Masks, ImageListMask,
                         testing::Values(MaskCase{"White", ILC_MASK | ILC_COLOR4, kWhite, false, true},
                                         MaskCase{"LightGrey", ILC_MASK, 0x00C0C0C0, true, false},
                                         MaskCase{"TopLeftPixel", ILC_MASK, CLR_DEFAULT, true, false},
                                         MaskCase{"NoMaskColour", ILC_MASK, CLR_NONE, false, false},
                                         MaskCase{"ListWithoutMask", ILC_COLOR4, kWhite, false, false}),
                         [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST_F(ImageList, RefusesBadArguments)
{
    for (const auto& [cx, cy] :
         {std::pair{0, 16}, std::pair{16, 0}, std::pair{-16, 16}, std::pair{kMaxImageSide + 1, 16}})
        EXPECT_EQ(ImageList_Create(cx, cy, ILC_MASK, 0, 4), nullptr) << cx << " by " << cy;
    EXPECT_EQ(ImageList_Create(16, 16, ILC_MASK, -1, 4), nullptr);

    m_list = ImageList_Create(16, 16, ILC_MASK, 0, 4);
    EXPECT_EQ(ImageList_AddMasked(nullptr, m_nodes, kWhite), -1);
    EXPECT_EQ(ImageList_AddMasked(m_list, nullptr, kWhite), -1);
    // One column wider than the bitmap: 96 / 97 leaves no whole image, which counts as failure and
    // not as an add of zero images.
    HIMAGELIST wide = ImageList_Create(97, 16, ILC_MASK, 0, 4);
    EXPECT_EQ(ImageList_AddMasked(wide, m_nodes, kWhite), -1);
    HIMAGELIST tall = ImageList_Create(16, 17, ILC_MASK, 0, 4);
    EXPECT_EQ(ImageList_AddMasked(tall, m_nodes, kWhite), -1);
    EXPECT_EQ(ImageList_GetImageCount(wide), 0);
    ImageList_Destroy(wide);
    ImageList_Destroy(tall);

    ASSERT_EQ(ImageList_AddMasked(m_list, m_nodes, kWhite), 0);
    EXPECT_EQ(ImageList_GetImageArgb(m_list, -1), nullptr);
    EXPECT_EQ(ImageList_GetImageArgb(m_list, 6), nullptr);
    EXPECT_NE(ImageList_GetImageArgb(m_list, 5), nullptr);
}

TEST_F(ImageList, DestroyedListIsRefused)
{
    // Counts are compared with this starting value, so lists that are alive for other reasons do
    // not matter.
    const int live = ImageList_GetLiveCount();
    // Kept out of m_list because the test destroys it itself, and TearDown would otherwise destroy
    // it again.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR4, 0, 4);
    ASSERT_EQ(ImageList_AddMasked(list, m_nodes, kWhite), 0);
    EXPECT_EQ(ImageList_GetLiveCount(), live + 1);
    EXPECT_EQ(ImageList_GetFlags(list), ILC_MASK | ILC_COLOR4);
    EXPECT_EQ(ImageList_GetGrowCount(list), 4);

    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetLiveCount(), live);
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(nullptr));
    // From here on the handle names a list that is gone, and the calls answer with their failure
    // values: 0, false, null or -1.
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_FALSE(ImageList_GetIconSize(list, nullptr, nullptr));
    EXPECT_EQ(ImageList_GetImageArgb(list, 0), nullptr);
    EXPECT_EQ(ImageList_AddMasked(list, m_nodes, kWhite), -1);
}

}  // namespace
