/*
 * Covers a rendering style by itself: its defaults, setters that write to both the legacy field
 * and the attached asset, the rules for back faces, comparison and assignment, and the average
 * colour of its image. A setter keeps the legacy value as it was given and stores a converted form
 * in the asset, so the tests read both sides. Legacy values are derived from a new asset on first
 * read, which is why tests that edit a style with an asset read the render attributes first.
 */
#include "graphics/NamedValue.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"
#include "pke/Database.h"
#include "scene/SceneManager.h"
#include "tndata/appearance/rendering/RenderingStyleFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using U = JPxMavrinUtil;

// Images are connected assets of their own: a material refers to one of these and does not hold
// the path itself.
JPxMavrinAssetPtr Bitmap(const WBxString16& url) {
    JPxMavrinAssetPtr bitmap = veltrin::platform::assets::IAssetInstance::Instantiate(L"UnifiedBitmapSchema", L"", L"");
    U::SetPropertyValue(bitmap, L"unifiedbitmap_Bitmap", url);
    return bitmap;
}

/// A Generic material with a texture and a bump image.
JPxMavrinAssetPtr TexturedMaterial() {
    JPxMavrinAssetPtr generic =
        veltrin::platform::assets::IAssetInstance::Instantiate(L"GenericSchema", L"", L"Textured");
    U::SetConnectedAsset(generic, L"generic_diffuse", Bitmap(L"C:\\Textures\\t.png"));
    U::SetConnectedAsset(generic, L"generic_bump_map", Bitmap(L"C:\\Textures\\b.png"));
    return generic;
}

// A missing property fails the test here, with its name, instead of passing as some default
// number.
double Number(const JPxMavrinAssetPtr& asset, const wchar_t* name) {
    double v = -12345;
    EXPECT_TRUE(U::GetPropertyValue(asset, name, v)) << WBxString16(name).ToUtf8();
    return v;
}

// Changes a named setting for the whole process. The value stays until the next call, so the order
// of the calls within a test counts.
void SetNamed(const wchar_t* name, const wchar_t* value) {
    Corvane::Graphics::Utility::NamedObject* setting = Corvane::Graphics::Utility::NamedObject::Find(name);
    ASSERT_NE(setting, nullptr);
    setting->FromString(value);
}

} // namespace

TEST_F(RenderingStyleTest, ANewStyleIsHiddenWithItsDefaults) {
    PKeDatabase db(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"New", 1);
    EXPECT_TRUE(s->IsHidden());
    EXPECT_EQ(s->GetTextureOpacity(), 100.0f);
    EXPECT_EQ(s->GetTextureScale(), 1.0f);
    // -1 is the id of an image that has no session entry yet.
    for (std::int32_t id : {s->GetTextureSessionID(), s->GetBumpTextureSessionID(), s->GetReflectiomMapSessionID(),
                            s->GetCutoutMaskSessionID()})
        EXPECT_EQ(id, -1);
    EXPECT_EQ(s->GetTintColor(), QGxColor::notAColor);
    EXPECT_EQ(s->GetGenericDiffuseColor(), QGxColor::notAColor);
    EXPECT_EQ(s->GetGenericReflectivityAt90Deg(), 1.0f);
    EXPECT_EQ(s->GetInternalStylesCollectionName(), "Rendering");
    delete s;

    FWxRenderingStyle* fromLibrary = FWxRenderingStyle::CreateDefaultStyle(db.GetSegment(), 1);
    ASSERT_NE(fromLibrary, nullptr);
    EXPECT_EQ(fromLibrary->GetMavrinMaterialId(), FWxRenderingStyle::kDefaultMaterialId);
    EXPECT_EQ(fromLibrary->GetStyleName(), L"Default");
    EXPECT_TRUE(fromLibrary->IsHidden());
    EXPECT_FALSE(fromLibrary->GetThumbnailPath().IsEmpty());
    delete fromLibrary;
    // A null asset gives no style at all, not one without a material.
    EXPECT_EQ(FWxRenderingStyle::CreateStyle(db.GetSegment(), L"x", 1, JPxMavrinAssetPtr()), nullptr);
}

TEST_F(RenderingStyleTest, SettersWriteThroughToTheAssetAndNeverInfinity) {
    PKeDatabase db(L"doc");
    const JPxMavrinAssetPtr material = TexturedMaterial();
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"T", 1, material);
    ASSERT_NE(s, nullptr);
    // The setters write to the edit instance, so the images are looked up through it and not
    // through the material passed in.
    const JPxMavrinAssetPtr asset = s->GetEditMavrinAssetInstance(true);
    const JPxMavrinAssetPtr texture = U::GetConnectedAsset(asset, L"generic_diffuse");
    const JPxMavrinAssetPtr bump = U::GetConnectedAsset(asset, L"generic_bump_map");
    (void)s->GetRenderAttributes(); // derives the legacy values of the new asset; the setters edit them after

    s->SetTextureRotation(-90.0f);
    // The asset takes the angle as a positive turn, -90 + 360 = 270, while the legacy field keeps
    // -90.
    EXPECT_EQ(Number(texture, L"unifiedbitmap_WAngle"), 270.0);
    EXPECT_EQ(s->GetTextureRotation(), -90.0f);
    s->SetTextureScale(4.0f);
    // The asset stores the inverse, 1 / 4 = 0.25, in both directions.
    EXPECT_EQ(Number(texture, L"unifiedbitmap_UScale"), 0.25);
    EXPECT_EQ(Number(texture, L"unifiedbitmap_VScale"), 0.25);
    EXPECT_EQ(s->GetTextureScale(), 4.0f);
    // The inverse of 0 would be infinity, so the asset gets a fixed finite number in its place.
    // The legacy field still answers 0, which is why the scale must not be worked back from the
    // asset here.
    s->SetTextureScale(0.0f);
    EXPECT_EQ(Number(texture, L"unifiedbitmap_UScale"), FWxRenderingStyle::kZeroScaleInverse);
    EXPECT_EQ(s->GetTextureScale(), 0.0f);
    s->SetBumpMapScale(0.0);
    EXPECT_EQ(Number(bump, L"unifiedbitmap_VScale"), FWxRenderingStyle::kZeroScaleInverse);
    EXPECT_EQ(s->GetBumpMapScale(), 0.0);
    s->SetBumpMapRotation(-30.0);
    EXPECT_EQ(Number(bump, L"unifiedbitmap_WAngle"), 330.0);
    s->SetTextureOpacity(40.0f);
    EXPECT_EQ(Number(texture, L"unifiedbitmap_Blend"), 1.0 - 40.0);
    EXPECT_EQ(Number(asset, L"generic_diffuse_image_fade"), 1.0) << "the fade is not the texture's opacity";
    s->SetTextureFileName(L"C:\\Textures\\new.png", true);
    WBxString16 url;
    EXPECT_TRUE(U::GetTextureUrlPropertyValue(texture, url));
    EXPECT_EQ(url, L"C:\\Textures\\new.png");
    // An exact comparison: only the three texture setters leave a bit. The bump setters and the
    // change of file name leave none.
    EXPECT_EQ(s->GetEditedFlags(), FWxRenderingStyle::kEditTextureRotation | FWxRenderingStyle::kEditTextureScale |
                                       FWxRenderingStyle::kEditTextureOpacity);

    // Without an asset only the legacy field changes.
    FWxRenderingStyle* plain = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"P", 1);
    plain->SetTextureScale(4.0f);
    EXPECT_EQ(plain->GetTextureScale(), 4.0f);
    delete plain;
    delete s;
}

TEST_F(RenderingStyleTest, TheMaterialWritesGlossinessAndTransparency) {
    PKeDatabase db(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(
        db.GetSegment(), L"G", 1, veltrin::platform::assets::IAssetInstance::Instantiate(L"GenericSchema", L"", L""));
    // Shininess 50 becomes a glossiness of 0.5, and both reflectivities follow with the same
    // value. The alpha of 0.25 becomes a transparency of 1 - 0.25 = 0.75.
    QGxMaterial m(QGxColor(0.1f, 0.1f, 0.1f, 1.0f), QGxColor(0.5f, 0.4f, 0.3f, 0.25f), QGxColor(), QGxColor(), 50.0f);
    (void)s->GetRenderAttributes();
    // Comes after the read above. Otherwise the first getter could derive the values from the
    // asset again and replace what is set here.
    s->SetRenderAttributes(m);
    const JPxMavrinAssetPtr asset = s->GetMavrinAssetInstance(false);
    EXPECT_EQ(Number(asset, L"generic_glossiness"), 0.5);
    EXPECT_EQ(Number(asset, L"generic_reflectivity_at_0deg"), 0.5);
    EXPECT_EQ(Number(asset, L"generic_reflectivity_at_90deg"), 0.5);
    EXPECT_EQ(Number(asset, L"generic_transparency"), 0.75);
    EXPECT_EQ(s->GetGenericGlossiness(), 0.5f);
    EXPECT_EQ(s->GetGenericTransparency(), 0.75f);
    EXPECT_EQ(s->GetGenericDiffuseColor(), m.GetDiffuseColor());
    EXPECT_EQ(s->GetRenderAttributes(), m);

    FWxRenderingStyle* plain = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"P", 1);
    plain->SetRenderAttributes(m);
    EXPECT_EQ(plain->GetRenderAttributes(), m);
    // Without an asset the generic values are not touched: only the legacy material changes.
    EXPECT_EQ(plain->GetGenericGlossiness(), 0.0f);
    delete plain;
    delete s;
}

TEST_F(RenderingStyleTest, BackFacesFollowTheInteriorFaceSettings) {
    PKeDatabase db(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"B", 1);
    QGxMaterial m;
    // Just below opaque is enough for the style to count as transparent; at exactly 1.0 it no
    // longer does.
    m.SetOpacity(0.99f);
    s->SetRenderAttributes(m);
    SetNamed(L"ShowTransparencyInteriorFaces", L"true");
    EXPECT_TRUE(s->GetShowBackFaces());
    m.SetOpacity(1.0f);
    s->SetRenderAttributes(m);
    EXPECT_FALSE(s->GetShowBackFaces());
    // With the transparency rule switched off, only the cutout image can make the back faces show.
    SetNamed(L"ShowTransparencyInteriorFaces", L"false");
    s->SetCutoutImageFileName(L"C:\\Textures\\holes.png", false);
    EXPECT_TRUE(s->GetShowBackFaces()) << "a cutout image shows the inside";
    SetNamed(L"ShowCutoutInteriorFaces", L"false");
    EXPECT_FALSE(s->GetShowBackFaces());
    SetNamed(L"ShowCutoutInteriorFaces", L"true");
    s->SetShowBackFaces(true);
    EXPECT_TRUE(s->GetShowBackFaces());
    delete s;
}

TEST_F(RenderingStyleTest, ComparisonIgnoresLegacyValuesAndAssignmentNeedsARenderingStyle) {
    PKeDatabase db(L"doc");
    FWxRenderingStyle* a = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"Same", 1);
    FWxRenderingStyle* b = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"Same", 1);
    // These two values differ between the styles, but the comparison looks past them. The name
    // does count, as the next check shows.
    b->SetTextureOpacity(10.0f);
    b->SetRefraction(2.0);
    EXPECT_TRUE(*a == *b);
    b->SetStyleName(L"Other");
    EXPECT_FALSE(*a == *b);

    FWxMavrinStyleBase base(L"Base", 1);
    // Assigning through the base type reaches the style's own assignment, which has to find out
    // what kind of object is on the right.
    FWxStyle& asStyle = *a;
    asStyle = base;
    EXPECT_EQ(a->GetStyleName(), L"Same") << "only a rendering style is assigned";
    asStyle = *b;
    EXPECT_EQ(a->GetStyleName(), L"Other");
    // The refraction comes along too, although the comparison above ignores it.
    EXPECT_EQ(a->GetRefraction(), 2.0);
    delete a;
    delete b;
}

TEST_F(RenderingStyleTest, AverageColourTruncatesTheChannelMeans) {
    // A 2 x 1 bitmap: red, then black.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tnd-average-colour.bmp";
    {
        const std::uint8_t header[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                       2,   0,   0,  0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 8, 0,
                                       0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
        const std::uint8_t pixels[] = {0, 0, 255, 0, 0, 0, 0, 0}; // blue, green, red; padded to 4 bytes
        // The inner block closes the stream at its end, so the whole file is on disk before the
        // style reads it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(pixels), sizeof pixels);
    }
    PKeDatabase db(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"A", 1);
    // A marker no image average can produce. It shows that a failed call leaves the caller's
    // colour alone.
    QGxColor colour(9, 9, 9, 9);
    EXPECT_FALSE(s->GetTextureAverageColor(colour));
    EXPECT_EQ(colour, QGxColor(9, 9, 9, 9));
    // The style has no texture, so the average is taken from the reflection image.
    s->SetReflectionImageFilename(WBxString16::FromUtf8(file.string()));
    ASSERT_TRUE(s->GetTextureAverageColor(colour));
    // The mean of red is (255 + 0) / 2 = 127.5, which is cut to 127 and not rounded to 128. The
    // alpha is 1 whatever the image.
    EXPECT_EQ(colour, QGxColor(127.0f / 255.0f, 0.0f, 0.0f, 1.0f));
    delete s;
    TNxSceneManager::TerminateClass();
    std::filesystem::remove(file);
}

TEST_F(RenderingStyleTest, AverageColourOfALargeImageDoesNotOverflow) {
    // Enough full-red pixels that their sum no longer fits in 32 bits: a 24-bit bitmap whose rows need no
    // padding.
    constexpr std::uint32_t kWidth = 4200, kHeight = 4100;
    constexpr std::uint32_t kRowBytes = kWidth * 3, kPixelBytes = kRowBytes * kHeight;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tnd-average-colour-large.bmp";
    {
        // Writes the lowest byte first whatever the byte order of the machine.
        auto le32 = [](std::uint8_t* at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        std::uint8_t header[54] = {'B', 'M'};
        le32(header + 2, 54 + kPixelBytes);
        le32(header + 10, 54);
        le32(header + 14, 40);
        le32(header + 18, kWidth);
        le32(header + 22, kHeight);
        header[26] = 1;
        header[28] = 24;
        le32(header + 34, kPixelBytes);
        // One row is built and written for every line, so the test never holds the 51,660,000
        // bytes of pixels in memory.
        std::vector<char> row(kRowBytes, 0);
        for (std::uint32_t x = 0; x < kWidth; ++x)
            row[3 * x + 2] = static_cast<char>(0xFF); // blue, green, red
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    PKeDatabase db(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"Large", 1);
    s->SetTextureFileName(WBxString16::FromUtf8(file.string()), false);
    QGxColor colour;
    ASSERT_TRUE(s->GetTextureAverageColor(colour));
    // A sum that wrapped at 32 bits would leave 96,132,704, a mean of about 5 instead of 255, so
    // the red channel would come out almost black.
    EXPECT_EQ(colour, QGxColor(1.0f, 0.0f, 0.0f, 1.0f));
    delete s;
    TNxSceneManager::TerminateClass();
    std::filesystem::remove(file);
}
