/*
 * Checks how text styles measure and rasterize text, how font managers hand out styles, what a
 * factory creates, and how images are built in, loaded, bordered and resized. A template is bound
 * to a font manager, which gives back an index, and the index gives the style that measures and
 * draws. Expected values come mostly from comparing two results, such as two heights of one text,
 * so the tests don't depend on the exact glyph shapes of the installed font. The text tests do
 * need a font that Fontconfig can find. The image loading tests share a fixture that puts a good
 * and a broken picture in a temporary folder and removes it afterwards.
 */
#include "qg/BuiltInImages.h"
#include "qg/DrawTarget.h"
#include "qg/Factory.h"
#include "qg/FontManager.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Measures one word at heights 12 and 24 and a longer text at 12, so height and length are each
// varied alone. The later parts use the same styles for model-space metrics and for rasterizing.
TEST(TextStyle, MeasuresRealExtentsThatGrowWithHeightAndText) {
    QGxGenericFontManager fm;
    QGxTextStyleTemplate small;
    small.SetHeight(12.0f);
    QGxTextStyleTemplate large = small;
    large.SetHeight(24.0f);
    QGxTextStyle* s = fm.GetStyle(fm.Bind(small));
    QGxTextStyle* l = fm.GetStyle(fm.Bind(large));
    ASSERT_TRUE(s && l);
    ASSERT_TRUE(s->HasFont()) << "no font found through Fontconfig";
    BqGePoint3d smin, smax, lmin, lmax, wmin, wmax;
    ASSERT_TRUE(s->GetExtentsInDevice(L"Hello", smin, smax));
    ASSERT_TRUE(l->GetExtentsInDevice(L"Hello", lmin, lmax));
    ASSERT_TRUE(s->GetExtentsInDevice(L"Hello, world", wmin, wmax));
    EXPECT_GT(smax.x, 0.0);
    EXPECT_LT(smin.y, 0.0) << "the ascent lies above the baseline (device y down)";
    // 24 / 12 gives a ratio of 2; the tolerance leaves room for widths that don't scale exactly
    // with the height.
    EXPECT_NEAR(lmax.x / smax.x, 2.0, 0.15);
    EXPECT_GT(wmax.x, smax.x);
    // Empty text fails, yet still writes its outputs: smax.x was above zero from the first call
    // and has to be 0 now.
    EXPECT_FALSE(s->GetExtentsInDevice(L"", smin, smax));
    EXPECT_EQ(smax.x, 0.0);

    // Model-space text scales to its height in model units, independent of the target.
    QGxTextStyleTemplate model = small;
    model.SetImplementation(QGxTextStyleTemplate::kTextured);
    // The height is now in model units, so the top of the text must come out near 0.5 rather than
    // near 12. The bounds 0.3 and 0.6 allow for the font's own proportions.
    model.SetHeight(0.5f);
    QGxTextStyle* m = fm.GetStyle(fm.Bind(model));
    QGxDrawTarget target;
    BqGePoint3d mmin, mmax;
    ASSERT_TRUE(m->GetExtents(L"Hello", target, mmin, mmax));
    EXPECT_TRUE(m->Is3D());
    EXPECT_GT(mmax.y, 0.3);
    EXPECT_LT(mmax.y, 0.6);
    QGxTextStyleMetrics metrics;
    ASSERT_TRUE(m->GetMetrics(metrics));
    // The ascent of the metrics and the top of the extents describe the same height, so they must
    // agree to rounding, not just roughly.
    EXPECT_NEAR(metrics.GetAscent(), mmax.y, 1e-9);

    QGxImage raster;
    double baseline = 0;
    ASSERT_TRUE(s->Rasterize(L"Hi", 16.0, raster, baseline));
    // Counts pixels whose alpha, the top byte, is over half. A raster of the right size but with
    // nothing drawn in it would give 0.
    int covered = 0;
    for (int y = 0; y < raster.GetHeight(); ++y)
        for (int x = 0; x < raster.GetWidth(); ++x)
            covered += (raster.GetPixel(x, y) >> 24) > 128;
    EXPECT_GT(covered, 10);

    // A raster of more than 64 MiB (a few letters at a stored height of 10,000 pixels) is refused before
    // any pixel is made; the image keeps what it had.
    const std::int32_t width = raster.GetWidth();
    EXPECT_FALSE(s->Rasterize(L"WWWWW", 10000.0, raster, baseline));
    EXPECT_EQ(raster.GetWidth(), width);
    EXPECT_TRUE(s->Rasterize(L"W", 10000.0, raster, baseline)) << "one letter at the largest size is drawn";
}

// Glyphs are set at most 2048 pixels high, and so are the underline and strike-out drawn with them: a text
// at a larger stored height is drawn as at that size, whatever the height (up to the largest a float holds).
TEST(TextStyle, ATextTallerThanTheLargestFontSizeIsRuledAsAtThatSize) {
    // Each style is rasterized at 2048 as the reference, then at larger heights, and every raster
    // must equal the reference in size, baseline and pixels.
    QGxGenericFontManager fm;
    for (const std::int32_t rules : {QGxTextStyleTemplate::eUnderline, QGxTextStyleTemplate::eStrikeOut}) {
        QGxTextStyleTemplate ruled;
        ruled.SetHeight(12.0f);
        ruled.SetFontStyle(rules);
        QGxTextStyle* s = fm.GetStyle(fm.Bind(ruled));
        ASSERT_TRUE(s && s->HasFont()) << "no font found through Fontconfig";
        QGxImage largest;
        double largestBaseline = 0;
        ASSERT_TRUE(s->Rasterize(L"i", 2048.0, largest, largestBaseline));
        // The heights step past the ranges a conversion could overflow: 3.0065e10 is beyond 32-bit
        // integers, 1e20 beyond 64-bit ones, and 3.4e38 is just below the largest float.
        for (const double height : {5000.0, 3.0065e10, 1e20, 3.4e38}) {
            QGxImage raster;
            double baseline = 0;
            ASSERT_TRUE(s->Rasterize(L"i", height, raster, baseline)) << height;
            // The sizes are asserted, not merely expected, because the loop below reads both
            // images at the same coordinates.
            ASSERT_EQ(raster.GetWidth(), largest.GetWidth()) << height;
            ASSERT_EQ(raster.GetHeight(), largest.GetHeight()) << height;
            EXPECT_EQ(baseline, largestBaseline) << height;
            int differing = 0;
            for (int y = 0; y < raster.GetHeight(); ++y)
                for (int x = 0; x < raster.GetWidth(); ++x)
                    differing += raster.GetPixel(x, y) != largest.GetPixel(x, y);
            EXPECT_EQ(differing, 0) << "style " << rules << " at " << height << " pixels";
        }
    }
}

// Two managers are used side by side because a generation must differ between managers as well as
// between states of one manager.
TEST(FontManager, BindingsAreIdempotentAndGenerationsUniqueAndNonZero) {
    QGxGenericFontManager a, b;
    QGxTextStyleTemplate t;
    t.SetFaceName(L"DejaVu Sans");
    QGxTextStyleTemplate sameIgnoringCase = t;
    sameIgnoringCase.SetFaceName(L"dejavu sans");
    QGxTextStyleTemplate other = t;
    other.SetHeight(30.0f);
    // Binding an equal template again gives back the existing index, and face names are compared
    // without regard to case. A different height makes it another style.
    EXPECT_EQ(a.Bind(t), a.Bind(sameIgnoringCase));
    EXPECT_NE(a.Bind(t), a.Bind(other));
    EXPECT_EQ(a.GetStyle(a.Bind(t))->GetFontManager(), &a);
    EXPECT_EQ(QGxGenericFontManager::GetFromTextStyle(a.GetStyle(0)), &a);
    // An index past the bindings or below zero gives null, so a caller has to check the result
    // before using it.
    EXPECT_EQ(a.GetStyle(99), nullptr);
    EXPECT_EQ(a.GetStyle(-1), nullptr);
    // Collects four values: both managers at the start, a after OnUndoRedo and b after Reset. A
    // set drops duplicates, so a size of 4 means that no two of them were equal.
    std::set<std::uint32_t> generations{a.GetGeneration(), b.GetGeneration()};
    a.OnUndoRedo();
    generations.insert(a.GetGeneration());
    b.Reset();
    generations.insert(b.GetGeneration());
    EXPECT_EQ(generations.size(), 4u);
    EXPECT_EQ(generations.count(0u), 0u);
    EXPECT_EQ(b.GetStyle(0), nullptr) << "Reset forgets bindings";
}

// The manager is destroyed at the end of the inner scope while the target still holds the style.
// The style must then report no manager but keep measuring text.
TEST(FontManager, StylesSurviveTheirManagerSoTargetsHoldingThemDo) {
    QGxDrawTarget target;
    QGxTextStyle* style = nullptr;
    {
        QGxGenericFontManager fm;
        style = fm.GetStyle(fm.Bind(QGxTextStyleTemplate()));
        // Saves the text style in force before it is replaced, so that the Pop at the end takes
        // the new style out of the target again.
        target.Push(QGxState::kTextStyle);
        target.SetTextStyle(style);
    }
    EXPECT_EQ(target.GetTextStyle(), style);
    EXPECT_EQ(style->GetFontManager(), nullptr);
    BqGePoint3d min, max;
    EXPECT_TRUE(style->GetExtentsInDevice(L"still measurable", min, max));
    target.Pop();
}

// Besides giving each caller its own objects, this checks lifetimes: a target taken out of its
// unique_ptr outlives both the font manager and the factory.
TEST(Factory, EachCallerGetsItsOwnFontManagerAndStyleSources) {
    auto f = QGxFactoryFactory().CreateFactory(L"GDI");
    auto fm1 = f->CreateFontManager(), fm2 = f->CreateFontManager();
    EXPECT_NE(fm1.get(), fm2.get());
    EXPECT_NE(fm1->GetGeneration(), fm2->GetGeneration());
    auto ms = f->CreateMarkerSource();
    auto ts = f->CreateTextureSource();
    ASSERT_TRUE(ms && ts);
    QGxDrawTarget* target = nullptr;
    {
        auto t = f->CreateDrawTarget();
        fm1->RegisterDrawTarget(t.get());
        EXPECT_EQ(fm1->GetDrawTarget(), t.get());
        // The manager keeps a plain pointer to the target, so the target is unregistered before
        // its ownership is given up.
        fm1->UnregisterDrawTarget(t.get());
        target = t.release();
    }
    fm1.reset();
    f.reset();
    // The target's link to its factory has to be null once the factory is gone, not left dangling.
    // The target was released from its unique_ptr, so the test deletes it by hand.
    EXPECT_EQ(target->GetFactory(), nullptr);
    delete target;
}

// Each image must exist, have at least one covered pixel and differ from the ones before it.
// Otherwise two ids could show the same symbol unnoticed.
TEST(BuiltInImages, AllMarkerAndTextureResourcesAreDrawnAndDistinct) {
    const std::int32_t ids[] = {11418, 11400, 11401, 11402, 11403, 11409, 11410, 11406, 11405,
                                11404, 11413, 11414, 11412, 11411, 11419, 11420, 11428, 11429,
                                11430, 11407, 11408, 11415, 11416, 11417, 11431};
    std::set<std::vector<std::uint8_t>> seen;
    for (std::int32_t id : ids) {
        std::unique_ptr<QGxImage> image = QGxMakeBuiltInImage(id);
        ASSERT_TRUE(image) << id;
        ASSERT_TRUE(image->IsUsable()) << id;
        const std::uint8_t* p = image->GetPixels();
        // Copies the four bytes of each pixel. The width is widened to size_t first, so the
        // product is not computed in 32 bits.
        std::vector<std::uint8_t> bytes(p, p + static_cast<std::size_t>(image->GetWidth()) * image->GetHeight() * 4);
        bool anyCovered = false;
        // Starts at byte 3 and steps by 4, so it looks only at the alpha bytes.
        for (std::size_t i = 3; i < bytes.size(); i += 4)
            anyCovered |= bytes[i] != 0;
        EXPECT_TRUE(anyCovered) << id;
        // insert reports false when the same bytes are already in the set. The width and height
        // are not part of the key, so only the pixel bytes tell images apart.
        EXPECT_TRUE(seen.insert(bytes).second) << id << " looks like another image";
    }
    // A number that names no built-in image gives null rather than an empty image.
    EXPECT_FALSE(QGxMakeBuiltInImage(1));
}

// Gives each test a folder of its own, with a 2 × 2 picture in Sub and a file that has a picture's
// name but no picture in it.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so different tests of this fixture don't
        // share files or delete each other's.
        m_dir = std::filesystem::temp_directory_path() /
                ("qg-images-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir / "Sub");
        // Four R, G, B, A pixels: red and green on top, blue and a half-transparent white below. A
        // row takes 2 × 4 = 8 bytes, the stride passed to the writer.
        const std::uint8_t px[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
        ASSERT_TRUE(stbi_write_png((m_dir / "Sub" / "Red.png").c_str(), 2, 2, 4, px, 8));
        std::ofstream(m_dir / "broken.png") << "not a picture";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // Joins plain strings instead of path parts, so p has to begin with its own separator. That
    // lets a test pass backslashes through unchanged.
    WBxString16 Path(const std::string& p) const { return WBxString16::FromUtf8((m_dir.string() + p).c_str()); }
    std::filesystem::path m_dir;
};

// Follows the ids of one style through built-in, shared, private and failed additions. The numbers
// depend on this order of calls, so a call added in between shifts the ones after it.
TEST_F(ImageFiles, IdsFollowBuiltInsNeverRepeatAndSharingGoesByName) {
    QGxTextureStyle style;
    // Ids count up from 0 in the order of adding, whatever the resource number. A number that is
    // not accepted gives -1.
    EXPECT_EQ(style.AddResourceImage(nullptr, 11408), 0);
    EXPECT_EQ(style.AddResourceImage(nullptr, 11407), 1);
    EXPECT_EQ(style.AddResourceImage(nullptr, 4), -1);
    // A stored path: backslashes and another case still find the file.
    const WBxString16 stored = Path("\\sub\\red.PNG");
    const std::int32_t shared = style.LoadImage(stored, true);
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(style.LoadImage(stored, true), shared);
    // A private load of the same file gets an id and an image of its own, while the shared load
    // before it gave back the id already there.
    const std::int32_t priv = style.LoadImage(stored, false);
    EXPECT_EQ(priv, 3);
    EXPECT_EQ(style.LoadImage(Path("/missing.png"), true), -1);
    // Neither failed load uses up an id: the last one given was 3, and the next image added below
    // gets 4.
    EXPECT_EQ(style.LoadImage(Path("/broken.png"), false), -1);
    QGxImage* s = style.GetImage(shared);
    QGxImage* p = style.GetImage(priv);
    ASSERT_TRUE(s && p);
    // The first pixel was stored as the bytes 255, 0, 0, 255. Read as one number, red is the
    // lowest byte and alpha the highest.
    EXPECT_EQ(p->GetPixel(0, 0), 0xFF0000FFu) << "R, G, B, A bytes";
    EXPECT_EQ(s->GetPixels(), nullptr) << "a shared image is read-only";
    ASSERT_NE(p->GetPixels(), nullptr);
    EXPECT_TRUE(QGxTextureStyle::HasChromaKey(stored));
    EXPECT_TRUE(style.RemoveImage(priv, true));
    EXPECT_FALSE(style.HasImage(priv));
    // Id 3 was freed just before, but the next image gets 4. An old reference to 3 therefore can't
    // come to mean another image.
    EXPECT_EQ(style.AddImage(std::make_unique<QGxImage>(4, 4)), 4) << "ids are never reused";

    QGxMarkerStyle empty;
    EXPECT_EQ(empty.AddImage(std::make_unique<QGxImage>(1, 1)), 1) << "0 is kept for no image";
}

// A border of 1 around 2 × 1 pixels gives 4 × 3, and the old pixel (0, 0) moves to (1, 1). The
// refusals after that must leave the image as it was.
TEST(Image, BorderAndResizeReallyChangeThePixels) {
    QGxImage image(2, 1);
    image.SetPixel(0, 0, 0xFF0000FF);
    image.SetPixel(1, 0, 0xFF00FF00);
    ASSERT_TRUE(image.AddBorder(1, QGxColor(0, 0, 1, 1)));
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 3);
    // The border colour is blue with full alpha, which packs to 0xFFFF0000 because blue is the
    // third byte.
    EXPECT_EQ(image.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.GetPixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(image.GetPixel(2, 1), 0xFF00FF00u);
    EXPECT_FALSE(image.AddBorder(-1, QGxColor()));
    ASSERT_TRUE(image.Resize(8, 6));
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(image.GetPixel(0, 0) >> 24, 0xFFu);
    EXPECT_FALSE(image.Resize(0, 5));
    EXPECT_FALSE(image.Resize(QGxImage::kMaxSide + 1, 5));
    // Each side is allowed on its own here; it is the product of the two that is too large.
    EXPECT_FALSE(image.Resize(QGxImage::kMaxSide, QGxImage::kMaxSide)) << "1 GiB of pixels";
    // At the greatest width, one row more than the pixel limit is refused. The check of
    // IsValidSize below shows that the limit itself is still allowed.
    EXPECT_FALSE(image.SetSize(QGxImage::kMaxSide, QGxImage::kMaxPixels / QGxImage::kMaxSide + 1));
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_TRUE(QGxImage::IsValidSize(QGxImage::kMaxSide, QGxImage::kMaxPixels / QGxImage::kMaxSide));
    EXPECT_FALSE(QGxImage::IsValidSize(QGxImage::kMaxSide, QGxImage::kMaxSide));
}

} // namespace
