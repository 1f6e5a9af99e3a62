/*
 * Exercises the image set, which keeps its bitmaps as images of a marker style held by the scene
 * manager's style manager. The tests look at both sides, the set's own answers and the style
 * behind it, because an entry's position in the set and its index in the style can differ. Sets
 * are deleted by the tests themselves, and so are the bitmap handles passed in.
 */
#include "displaylist/data/ImageSet.h"

#include "appearance/styles/MarkerStyleManager.h"
#include "graphics/DataUtil.h"
#include "pke/Meta.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "win/Gdi.h"

#include <vector>

namespace {

/// A 32-bit bitmap whose every pixel holds blue, green, red, alpha = 1, 2, 3, 200.
HBITMAP Bitmap(int width, int height, UINT bitsPerPixel = 32) {
    // Always four bytes per pixel, whatever depth is asked for, so a shallower bitmap reads just
    // part of the buffer. The cast comes first so that the product is formed in size_t.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i + 3 < bits.size(); i += 4) {
        bits[i] = 1;
        bits[i + 1] = 2;
        bits[i + 2] = 3;
        bits[i + 3] = 200;
    }
    // CreateBitmap copies the bits, so the local buffer may go away on return. The caller owns the
    // handle and must pass it to DeleteObject.
    return CreateBitmap(width, height, 1, bitsPerPixel, bits.data());
}

} // namespace

class ImageSetTest : public DisplayListTest {
protected:
    TNxImageSet* NewSet() { return new (PKeMeta<TNxImageSet>::Get(), PKe::TransientSegment()) TNxImageSet(); }
    // The style is registered under the set's own address, so it can be found without asking the
    // set. The lookup is meaningful only while the set is alive.
    QGxMarkerStyle* StyleOf(const TNxImageSet* set) {
        return TNxDataUtil::GetSceneManager()->GetMarkerStyleMgr()->GetStyle(
            static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(set)));
    }
};

TEST_F(ImageSetTest, AddsCopiesOfBitmapsWithTheirColourAndHotSpot) {
    TNxImageSet* set = NewSet();
    HBITMAP bitmap = Bitmap(40, 30);
    // A hot spot coordinate of -1 stands for the middle of the image in that direction, each axis
    // on its own: here x becomes 40 / 2 = 20 and y stays 7, while the second entry keeps x = 3 and
    // gets y = 30 / 2 = 15.
    ASSERT_TRUE(set->Add(bitmap, QGxColor(1, 0, 0), -1, 7, 0));
    ASSERT_TRUE(set->Add(bitmap, QGxColor(0, 1, 0), 3, -1, 1));
    EXPECT_EQ(set->Size(), 2);

    QGxMarkerStyle* style = StyleOf(set);
    ASSERT_NE(style, nullptr);
    std::int32_t internal = -1;
    // The style is asked by its own index, so the position in the set has to be translated first.
    ASSERT_TRUE(set->GetInternalIndex(0, internal));
    QGxColor color;
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(style->GetImageColorAndHotSpot(internal, color, x, y));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(color.r, 1.0f);
    ASSERT_TRUE(set->GetInternalIndex(1, internal));
    ASSERT_TRUE(style->GetImageColorAndHotSpot(internal, color, x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 15);

    QGxImage* image = nullptr;
    ASSERT_TRUE(set->Get(0, image));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 40);
    EXPECT_EQ(image->GetHeight(), 30);
    // The last pixel is read, so a wrong stride or size would show. The bitmap stores blue first,
    // while the image packs red into the lowest byte.
    EXPECT_EQ(image->GetPixel(39, 29), 3u | 2u << 8 | 1u << 16 | 200u << 24); // red, green, blue, alpha
    DeleteObject(bitmap);
    delete set;
}

TEST_F(ImageSetTest, RefusesWhatItCannotDoAndChangesNothing) {
    TNxImageSet* set = NewSet();
    HBITMAP bitmap = Bitmap(4, 4);
    ASSERT_TRUE(set->Add(bitmap, QGxColor(), 0, 0, 0));
    ASSERT_TRUE(set->Add(bitmap, QGxColor(), 0, 0, 5)); // any index from the count on appends
    EXPECT_FALSE(set->Add(bitmap, QGxColor(), 0, 0, 1)) << "an index below the count";
    HBITMAP grey = Bitmap(4, 4, 8);
    // Index 2 equals the count and would be accepted for appending, so the 8-bit depth is the only
    // reason for refusal.
    EXPECT_FALSE(set->Add(grey, QGxColor(), 0, 0, 2)) << "a depth the style cannot read";
    // Index 0 exists, yet inserting and replacing are refused all the same: this set grows only
    // through Add.
    EXPECT_FALSE(set->Insert(0, bitmap));
    EXPECT_FALSE(set->Set(0, bitmap));
    EXPECT_EQ(set->Size(), 2);
    EXPECT_EQ(StyleOf(set)->GetImageCount(), 2);

    // Starts as a non-null pointer that is never dereferenced, so the null check below proves that
    // a failed Get writes to its output.
    QGxImage* image = reinterpret_cast<QGxImage*>(this);
    std::int32_t internal = -1;
    for (std::int32_t bad : {-1, 2}) {
        EXPECT_FALSE(set->Get(bad, image));
        EXPECT_EQ(image, nullptr);
        EXPECT_FALSE(set->GetInternalIndex(bad, internal));
        EXPECT_FALSE(set->Remove(bad));
    }
    std::int32_t second = -1;
    // Read before the removal, because the entry at 1 then moves to 0. It must still lead to the
    // same image in the style.
    ASSERT_TRUE(set->GetInternalIndex(1, second));
    EXPECT_TRUE(set->Remove(0));
    EXPECT_EQ(set->Size(), 1);
    ASSERT_TRUE(set->GetInternalIndex(0, internal));
    EXPECT_EQ(internal, second);
    EXPECT_EQ(StyleOf(set)->GetImageCount(), 2) << "the style keeps a removed entry's image";
    DeleteObject(grey);
    DeleteObject(bitmap);
    delete set;
}

TEST_F(ImageSetTest, ClearGivesAFreshStyleAndDeletionRemovesIt) {
    TNxMarkerStyleManager* styles = TNxDataUtil::GetSceneManager()->GetMarkerStyleMgr();
    // Taken before the set exists, so the comparison after its deletion covers every style the set
    // brought in.
    const std::size_t before = styles->GetCount();
    TNxImageSet* set = NewSet();
    HBITMAP bitmap = Bitmap(2, 2);
    ASSERT_TRUE(set->Add(bitmap, QGxColor(), 1, 1, 0));
    EXPECT_EQ(styles->GetCount(), before + 1);
    set->Clear();
    EXPECT_EQ(set->Size(), 0);
    // Clearing must leave a usable style with no images, so that the next Add can start again at
    // index 0.
    ASSERT_NE(StyleOf(set), nullptr);
    EXPECT_EQ(StyleOf(set)->GetImageCount(), 0);
    ASSERT_TRUE(set->Add(bitmap, QGxColor(), 1, 1, 0));
    EXPECT_EQ(set->Size(), 1);
    delete set;
    EXPECT_EQ(styles->GetCount(), before);
    DeleteObject(bitmap);
}

TEST_F(ImageSetTest, UtilityLooksImagesUpFromOneAndForgetsADeletedSet) {
    TNxImageSet* set = NewSet();
    HBITMAP small = Bitmap(2, 2);
    // The widths differ so that the lookup can tell which of the two images it returned.
    HBITMAP large = Bitmap(6, 4);
    ASSERT_TRUE(set->Add(small, QGxColor(), 1, 1, 0));
    ASSERT_TRUE(set->Add(large, QGxColor(), 1, 1, 1));
    const PKeRef<TNxImageSet> ref(set);

    struct Case {
        std::int32_t index;
        int width; // 0: no image
    };
    // Indices count from one here: 1 gives the set's entry 0 with width 2, and 2 gives entry 1
    // with width 6. Zero, a negative index and one past the end give null.
    for (const Case c : {Case{1, 2}, Case{2, 6}, Case{0, 0}, Case{3, 0}, Case{-1, 0}}) {
        QGxImage* image = TNxDataUtil::GetImageFromSet(ref, c.index);
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr) << "index " << c.index;
        } else {
            ASSERT_NE(image, nullptr) << "index " << c.index;
            EXPECT_EQ(image->GetWidth(), c.width) << "index " << c.index;
        }
    }
    delete set;
    // The reference outlives the set, so the lookup must notice the deleted target and return
    // null, as it does for a reference that never had one.
    EXPECT_EQ(TNxDataUtil::GetImageFromSet(ref, 1), nullptr);
    EXPECT_EQ(TNxDataUtil::GetImageFromSet(PKeRef<TNxImageSet>(), 1), nullptr);
    DeleteObject(small);
    DeleteObject(large);
}
