/*
 * Registers three resources, builds CImageList wrappers from them and checks ownership through the
 * live counts that the image list and GDI code keep. The fixture records both counts before each
 * test and expects them back afterwards, so a leaked list or bitmap fails the test that left it.
 * The tests take the wrapper through creation, refused creation, deletion, refill, detaching and
 * attaching, and then call the bitmap and icon loaders directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>

#include "platform/framework/ImageList.h"
#include "platform/framework/Resources.h"
#include "res/ResImages.h"

namespace {

constexpr UINT kNodeBitmap = 130;
constexpr UINT kBrokenBitmap = 131;
// Never registered, so a lookup of this id has to fail.
constexpr UINT kMissingBitmap = 132;
constexpr UINT kIconGroup = 128;
constexpr COLORREF kWhite = 0x00FFFFFF;

// The node bitmap, a bitmap cut off inside its header, and the icon group, as the program
// registers its own.
class CImageListTest : public testing::Test {
protected:
    void SetUp() override
    {
        static const ResourceEntry entries[] = {
            {RT_BITMAP, kNodeBitmap, kLanguageEnglishUnitedStates, kBitmap130, kBitmap130Size},
            {RT_BITMAP, kBrokenBitmap, kLanguageEnglishUnitedStates, kBitmap130, 30},
            {RT_GROUP_ICON, kIconGroup, kLanguageEnglishUnitedStates, kIcon128, kIcon128Size},
        };
        AfxRegisterResources(entries, std::size(entries));
        // Baselines, not zeros: the tests compare against whatever was already alive, so they hold
        // whichever test ran before them.
        m_liveLists = ImageList_GetLiveCount();
        m_liveImages = GdiGetLiveObjectCount();
    }
    void TearDown() override
    {
        // Nothing a test made outlives it, and no bitmap is left behind by a Create.
        EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists);
        EXPECT_EQ(GdiGetLiveObjectCount(), m_liveImages);
        AfxClearResources();
    }

    int m_liveLists = 0;
    int m_liveImages = 0;
};

TEST_F(CImageListTest, CreateBuildsMaskedListFromBitmapResource)
{
    CImageList images;
    EXPECT_EQ(images.GetSafeHandle(), nullptr);
    // The arguments are the width of one image, the grow count and the colour that becomes
    // transparent. The height and the number of images come from the bitmap: it is 96 by 16, so 96
    // / 16 = 6 images.
    ASSERT_TRUE(images.Create(kNodeBitmap, 16, 4, kWhite));
    const HIMAGELIST list = images.GetSafeHandle();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(images.m_hImageList, list);
    EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists + 1);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    EXPECT_NE(ImageList_GetFlags(list) & ILC_MASK, 0u);
    EXPECT_EQ(ImageList_GetGrowCount(list), 4);
    // Pixels are read as rows of 16 values with alpha in the top byte. Index 2 * 16 + 1 is row 2,
    // column 1, an opaque black pixel, while index 0 matched the white mask and became fully
    // transparent.
    const std::uint32_t* image = ImageList_GetImageArgb(list, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[0], 0u);                    // the white margin
    EXPECT_EQ(image[2 * 16 + 1], 0xFF000000u);  // the frame

    // A second Create does not replace what is held.
    EXPECT_FALSE(images.Create(kNodeBitmap, 16, 4, kWhite));
    EXPECT_EQ(images.GetSafeHandle(), list);
    EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists + 1);
}

struct FailureCase {
    const char* name;
    UINT bitmapId;
    int cx;
};
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

// Inherits the fixture's checks, so each refused Create is also tested for a bitmap loaded on the
// way and not released.
class CImageListCreateFailure : public CImageListTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(CImageListCreateFailure, HoldsNothing)
{
    CImageList images;
    EXPECT_FALSE(images.Create(GetParam().bitmapId, GetParam().cx, 4, kWhite));
    EXPECT_EQ(images.GetSafeHandle(), nullptr);
    EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists);
}

// The rows fail at different stages: no resource with the id, an id registered under another type,
// data that cannot be decoded, and a good bitmap with an unusable width. 97 is one more than the
// bitmap's 96 pixels, so not even one image fits.
INSTANTIATE_TEST_SUITE_P(Resources, CImageListCreateFailure,
                         testing::Values(FailureCase{"MissingId", kMissingBitmap, 16},
                                         FailureCase{"IconGroupIsNoBitmap", kIconGroup, 16},
                                         FailureCase{"Undecodable", kBrokenBitmap, 16},
                                         FailureCase{"NarrowerThanOneImage", kNodeBitmap, 97},
                                         FailureCase{"ZeroWidth", kNodeBitmap, 0}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CImageListTest, DeleteImageListDestroysTheHeldList)
{
    CImageList images;
    // With nothing held, deleting reports FALSE, both before the first Create and after a
    // successful delete.
    EXPECT_FALSE(images.DeleteImageList());
    ASSERT_TRUE(images.Create(kNodeBitmap, 16, 4, kWhite));
    const HIMAGELIST list = images.GetSafeHandle();
    EXPECT_TRUE(images.DeleteImageList());
    EXPECT_EQ(images.GetSafeHandle(), nullptr);
    EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists);
    // The old handle value must no longer lead to any images, which shows that the list itself was
    // destroyed and not just forgotten by the wrapper.
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_FALSE(images.DeleteImageList());

    // Emptied, it can be filled again: the view renews its list this way.
    ASSERT_TRUE(images.Create(kNodeBitmap, 16, 4, kWhite));
    EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists + 1);
}

TEST_F(CImageListTest, DestructorDestroysTheHeldListOnly)
{
    {
        CImageList images;
        ASSERT_TRUE(images.Create(kNodeBitmap, 16, 4, kWhite));
        EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists + 1);
    }
    EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists);

    // A detached list is the caller's; an attached one is the wrapper's.
    HIMAGELIST detached = nullptr;
    {
        CImageList images;
        ASSERT_TRUE(images.Create(kNodeBitmap, 16, 4, kWhite));
        detached = images.Detach();
        EXPECT_EQ(images.GetSafeHandle(), nullptr);
    }
    // The wrapper that made the list is gone by now, yet all six images remain, because Detach
    // took the list out of its hands.
    EXPECT_EQ(ImageList_GetImageCount(detached), 6);
    {
        CImageList images;
        EXPECT_FALSE(images.Attach(nullptr));
        ASSERT_TRUE(images.Attach(detached));
        HIMAGELIST other = ImageList_Create(16, 16, ILC_MASK, 0, 4);
        EXPECT_FALSE(images.Attach(other));
        EXPECT_EQ(images.GetSafeHandle(), detached);
        // A refused Attach leaves ownership with the caller. Without this call the live count
        // checked below would be one too high.
        ImageList_Destroy(other);
    }
    EXPECT_EQ(ImageList_GetLiveCount(), m_liveLists);
}

TEST_F(CImageListTest, LoadersDecodeRegisteredResources)
{
    HBITMAP bitmap = AfxLoadBitmap(kNodeBitmap);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetBitmapSize(bitmap, &width, &height));
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 16);
    // The loader hands the bitmap to its caller, and TearDown would count it as left behind if it
    // were not deleted here.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(AfxLoadBitmap(kMissingBitmap), nullptr);
    EXPECT_EQ(AfxLoadBitmap(kBrokenBitmap), nullptr);

    for (const int size : {16, 32}) {
        HICON icon = AfxLoadIcon(kIconGroup, size);
        ASSERT_TRUE(GetIconSize(icon, &width, &height));
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        EXPECT_TRUE(DestroyIcon(icon));
    }
    // The id exists, but only as a bitmap; the icon loader must match the resource type as well as
    // the id.
    EXPECT_EQ(AfxLoadIcon(kNodeBitmap, 16), nullptr);
}

}  // namespace
