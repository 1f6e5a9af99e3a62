/*
 * Checks the two ways between a style's legacy values and a Mavrin material. In one direction
 * ConvertToMavrinMaterial builds a new asset from a plain struct of values, and the asset's
 * properties and connected images are read back. In the other, a style is created from an asset or
 * bound to a library material, and its legacy getters are compared with what the material holds.
 * The tests own the styles they create and delete them before the PKeDatabase goes out of scope,
 * because deleting a style is also what releases its entries in the document's path table.
 */
#include "jp/MavrinLib.h"
#include "jp/MavrinLibPathUtil.h"
#include "jp/MavrinUtil.h"
#include "jp/StylesManager.h"
#include "pke/Database.h"
#include "tndata/appearance/rendering/RenderingStyleFixture.h"

namespace {

using U = JPxMavrinUtil;
using RenderingStyleLegacy = RenderingStyleTest;
using Values = FWxRenderingStyle::LegacyValues;

// The result of the read is dropped: v starts at the fallback, so a read that writes nothing
// yields -1, a value that no expectation in these tests equals.
double Number(const JPxMavrinAssetPtr& asset, const wchar_t* name, double fallback = -1.0) {
    double v = fallback;
    U::GetPropertyValue(asset, name, v);
    return v;
}

// The alpha goes into the diffuse colour, which is where the conversion takes the opacity from.
// Texture opacity 100 and scale 1 are the same values a new style starts with.
Values WithMaterial(float shininess, float alpha, const QGxColor& specular = QGxColor(0, 0, 0, 1),
                    const QGxColor& emissive = QGxColor(0, 0, 0, 1)) {
    Values v;
    v.material =
        QGxMaterial(QGxColor(0.2f, 0.2f, 0.2f, 1.0f), QGxColor(0.6f, 0.4f, 0.2f, alpha), specular, emissive, shininess);
    v.textureOpacity = 100.0f;
    v.textureScale = 1.0f;
    return v;
}

} // namespace

TEST_F(RenderingStyleLegacy, ConversionTurnsShininessAndOpacityIntoGenericValues) {
    // A negative reflectivity marks a row whose conversion must not write that property; the check
    // below then expects 0.0 instead.
    struct Row {
        float shininess, alpha;
        double gloss, reflectivity, transparency;
    };
    // Opaque rows take glossiness as shininess / 100: 50 gives 0.5 and 75 gives 0.75. An alpha
    // below 1 gives full glossiness instead. Alpha 0.7 still counts as opaque for the
    // transparency, which stays 0.0, while 0.6 gives 1 - 0.6 = 0.4. Only the row with shininess 75
    // gets a reflectivity.
    for (const Row& r : {Row{50, 1.0f, 0.5, -1.0, 0.0}, Row{50, 0.7f, 1.0, -1.0, 0.0}, Row{50, 0.6f, 1.0, -1.0, 0.4},
                         Row{75, 1.0f, 0.75, 0.5, 0.0}}) {
        SCOPED_TRACE(std::to_string(r.shininess) + " " + std::to_string(r.alpha));
        const JPxMavrinAssetPtr a =
            FWxRenderingStyle::ConvertToMavrinMaterial(WithMaterial(r.shininess, r.alpha), false);
        ASSERT_TRUE(a);
        EXPECT_NEAR(Number(a, L"generic_glossiness"), r.gloss, 1e-6);
        if (r.reflectivity < 0)
            EXPECT_EQ(Number(a, L"generic_reflectivity_at_0deg"), 0.0) << "left at the schema's value";
        else
            EXPECT_NEAR(Number(a, L"generic_reflectivity_at_0deg"), r.reflectivity, 1e-6);
        EXPECT_NEAR(Number(a, L"generic_transparency"), r.transparency, 1e-6);
        // The conversion has to close the edit it makes on the new asset before handing it out.
        EXPECT_TRUE(a->IsEditComplete());
    }
    // Full shininess: the specular colour, opaque, a metal, and no glow from the emissive colour.
    const JPxMavrinAssetPtr chrome = FWxRenderingStyle::ConvertToMavrinMaterial(
        WithMaterial(100, 1.0f, QGxColor(0.9f, 0.8f, 0.7f, 1), QGxColor(1, 0, 0, 1)), false);
    QGxColor diffuse;
    ASSERT_TRUE(U::GetPropertyValue(chrome, L"generic_diffuse", diffuse));
    EXPECT_EQ(diffuse, QGxColor(0.9f, 0.8f, 0.7f, 1.0f));
    bool metal = false;
    EXPECT_TRUE(U::GetPropertyValue(chrome, L"generic_is_metal", metal) && metal);
    EXPECT_EQ(Number(chrome, L"generic_self_illum_luminance"), 0.0);
}

TEST_F(RenderingStyleLegacy, ConversionConnectsImagesWithTheirTransforms) {
    Values v = WithMaterial(40, 1.0f);
    v.textureFile = L"C:\\Textures\\surfaces\\oak.png";
    // The asset is expected to hold the angle as a positive turn: -90 + 360 = 270.
    v.textureRotation = -90.0f;
    // The image counts as one pixel wide, so a scale of 2.54 becomes 2.54 / 2.54 = 1 inch of
    // real-world size.
    v.textureScale = 2.54f;
    // An opacity of 0 must not fade the image out: the asset is still expected to have an image
    // fade of 1.0, with its tint switched on.
    v.textureOpacity = 0.0f;
    v.bumpFile = L"D:\\b.png";
    v.bumpScale = 2.54;
    v.cutoutFile = L"C:\\Textures\\x.png";
    v.cutoutInverted = true;
    v.reflectionFile = L"D:\\r.png";
    const JPxMavrinAssetPtr a = FWxRenderingStyle::ConvertToMavrinMaterial(v, false);
    ASSERT_TRUE(a);
    const JPxMavrinAssetPtr texture = U::GetConnectedAsset(a, L"generic_diffuse");
    WBxString16 url;
    ASSERT_TRUE(U::GetTextureUrlPropertyValue(texture, url));
    // Only paths below C:\Textures are shortened, here and for the cutout image. The bump image on
    // D: keeps its full path.
    EXPECT_EQ(url, L"surfaces\\oak.png") << "made relative to the texture folder";
    EXPECT_EQ(Number(texture, L"unifiedbitmap_WAngle"), 270.0);
    EXPECT_NEAR(Number(texture, L"unifiedbitmap_RealWorldScaleX"), 1.0, 1e-6) << "one inch of a 1-pixel image";
    EXPECT_EQ(Number(a, L"generic_diffuse_image_fade"), 1.0);
    bool tint = false;
    EXPECT_TRUE(U::GetPropertyValue(a, L"common_Tint_toggle", tint) && tint);
    ASSERT_TRUE(U::GetTextureUrlPropertyValue(U::GetConnectedAsset(a, L"generic_bump_map"), url));
    EXPECT_EQ(url, L"D:\\b.png");
    const JPxMavrinAssetPtr cutout = U::GetConnectedAsset(a, L"generic_cutout_opacity");
    ASSERT_TRUE(U::GetTextureUrlPropertyValue(cutout, url));
    EXPECT_EQ(url, L"x.png");
    bool inverted = false;
    EXPECT_TRUE(U::GetPropertyValue(cutout, L"unifiedbitmap_Invert", inverted) && inverted);
    // None of the values set above names a transparency image, yet the conversion must leave one
    // connected in this slot.
    EXPECT_TRUE(U::GetConnectedAsset(a, L"generic_transparency"));

    Values tiny = WithMaterial(40, 1.0f);
    tiny.textureFile = L"a.b"; // too short for a cutout companion: none is looked for
    EXPECT_TRUE(FWxRenderingStyle::ConvertToMavrinMaterial(tiny, true));
}

TEST_F(RenderingStyleLegacy, DerivationTurnsTransparencyIntoTheDrawnOpacity) {
    PKeDatabase db(L"doc");
    // The drawn opacity is not simply 1 - transparency: 0.2 gives 0.66, not 0.8, and 0.9 still
    // gives 0.46, so a nearly clear material remains visible. Only the fully opaque case maps
    // straight to 1.0.
    for (auto [transparency, alpha] : {std::pair{0.2, 0.66f}, std::pair{0.0, 1.0f}, std::pair{0.9, 0.46f}}) {
        JPxMavrinAssetPtr generic = veltrin::platform::assets::IAssetInstance::Instantiate(L"GenericSchema", L"", L"");
        U::SetPropertyValue(generic, L"generic_transparency", transparency);
        U::SetPropertyValue(generic, L"generic_refraction_index", 1.4);
        FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"T", 1, generic);
        // Reading the attributes derives legacy values that are still stale, so the flags are
        // checked after this read and not before it.
        EXPECT_NEAR(s->GetRenderAttributes().GetOpacity(), alpha, 1e-6) << transparency;
        EXPECT_FALSE(s->HasFlags(FWxMavrinStyleBase::kLegacyValuesStale | FWxMavrinStyleBase::kLegacyValuesBeforeR18));
        EXPECT_NEAR(s->GetRefraction(), 1.4, 1e-12);
        // The material's own transparency is kept beside the drawn opacity, so the mapping above
        // loses nothing.
        EXPECT_NEAR(s->GetGenericTransparency(), transparency, 1e-6);
        delete s;
    }
}

TEST_F(RenderingStyleLegacy, DerivationReadsALibraryMaterialAndItsImage) {
    // The library path is static state shared with other tests, so it is saved here and put back
    // at the end.
    const WBxString16 saved = JPxMavrinLibPathUtil::GetSystemTextureLibraryPath();
    JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(L"L:\\Library");
    const JPxMavrinLib* lib = JPxMavrinLibManager::GetMavrinLibManager(1)->GetSystemPhysicalLib();
    ASSERT_NE(lib, nullptr);
    PKeDatabase db(L"doc");
    FWxRenderingStyle* oak = FWxRenderingStyle::CreateStyle(db.GetSegment(), 1, lib->GetAssetInstance(L"CvnGen-045"));
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->GetStyleName(), L"Oak");
    // The material names its image relative to the library, and the getter answers with the
    // library path set above in front of it.
    EXPECT_EQ(oak->GetTextureFileName(), L"L:\\Library\\Surfaces\\oak.png");
    EXPECT_EQ(oak->GetTexturePathState(), FWxRenderingStyle::kPathMavrinLibrary);
    // The reverse of the conversion: 10 inches * 2.54 = 25.4 for an image counted as one pixel.
    EXPECT_NEAR(oak->GetTextureScale(), 25.4, 1e-4) << "10 inches of a 1-pixel image";
    EXPECT_NEAR(oak->GetRenderAttributes().GetShininess(), 20.0f, 1e-4);
    // A library image is marked by its path state alone and must not take an entry in the
    // document's path table.
    EXPECT_TRUE(db.ExternalizedPaths().empty());

    // A tinted physical material takes its colour from the tint.
    FWxRenderingStyle* walnut =
        FWxRenderingStyle::CreateStyle(db.GetSegment(), 1, lib->GetAssetInstance(L"CvnHwd-001"));
    EXPECT_EQ(walnut->GetRenderAttributes().GetDiffuseColor(), QGxColor(0.4f, 0.25f, 0.15f, 1.0f));
    EXPECT_EQ(walnut->GetGenericDiffuseFade(), 0.5f);
    delete oak;
    delete walnut;
    JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(saved);
}

TEST_F(RenderingStyleLegacy, RescalingReachesTheFirstTextureMapRowOnly) {
    JPxMavrinAssetPtr generic = veltrin::platform::assets::IAssetInstance::Instantiate(L"GenericSchema", L"", L"");
    JPxMavrinAssetPtr bitmap = veltrin::platform::assets::IAssetInstance::Instantiate(L"UnifiedBitmapSchema", L"", L"");
    JPxMavrinAssetPtr marble = veltrin::platform::assets::IAssetInstance::Instantiate(L"MarbleSchema", L"", L"");
    U::SetConnectedAsset(generic, L"generic_diffuse", bitmap);
    U::SetConnectedAsset(generic, L"generic_bump_map", marble);
    // Given a material, the call goes on to the images connected to it and changes them in place.
    // A texture scale of 2 is stored as its inverse, 1 / 2 = 0.5, and the angle as it is.
    FWxRenderingStyle::RescaleTextureMaps(generic, 10.0f, 2.0f);
    EXPECT_EQ(Number(bitmap, L"unifiedbitmap_UScale"), 0.5);
    EXPECT_EQ(Number(bitmap, L"unifiedbitmap_VScale"), 0.5);
    EXPECT_EQ(Number(bitmap, L"unifiedbitmap_WAngle"), 10.0);
    const auto* tiling = marble->FindProperty(L"marble_Tiling");
    ASSERT_NE(tiling, nullptr);
    // The marble pattern has no separate U and V scale: all three tiling components take the
    // inverse, and the angle goes into the third component of marble_Angle.
    EXPECT_EQ(tiling->components, (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(marble->FindProperty(L"marble_Angle")->components[2], 10.0);

    // An image asset can also be passed directly. The factor multiplies the 0.5 left by the first
    // call, and for a scale this small it is held at 1e6 instead of 1 / 1e-7 = 1e7, so the result
    // is 500000.
    FWxRenderingStyle::RescaleTextureMaps(bitmap, 0.0f, 1e-7f);
    EXPECT_EQ(Number(bitmap, L"unifiedbitmap_UScale"), 0.5 * 1e6);
}

TEST_F(RenderingStyleLegacy, StylesStoredBeforeTheirMaterialsDeriveOnceWhenAsked) {
    const JPxMavrinLib* lib = JPxMavrinLibManager::GetMavrinLibManager(1)->GetSystemPhysicalLib();
    ASSERT_NE(lib, nullptr);
    PKeDatabase db(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"Old", 1);
    s->SetupMavrinInfo(lib, L"CvnGen-012");
    // Set by hand to imitate a stored style that has a material but still carries its own older
    // legacy values.
    s->SetFlags(FWxMavrinStyleBase::kLegacyValuesBeforeR18);
    // This read must not derive anything. The colour is kept to show that the explicit update
    // below is what changes it.
    const QGxColor before = s->GetRenderAttributes().GetDiffuseColor();
    EXPECT_TRUE(s->HasFlags(FWxMavrinStyleBase::kLegacyValuesBeforeR18)) << "getters derive only stale values";
    // Derives the values from the material and clears the flag, which is why a second call has
    // nothing left to do.
    s->UpdateLegacyAttributesForR18();
    EXPECT_FALSE(s->HasFlags(FWxMavrinStyleBase::kLegacyValuesBeforeR18));
    EXPECT_NE(s->GetRenderAttributes().GetDiffuseColor(), before);
    EXPECT_EQ(s->GetRenderAttributes().GetDiffuseColor(), QGxColor(0.75f, 0.05f, 0.05f, 1.0f));
    EXPECT_EQ(s->GetGenericReflectivityAt0Deg(), 0.1f);
    delete s;
}

// Image paths derived from a material keep their folders wherever the style lives: in a document through
// its path table, elsewhere as they are.
TEST_F(RenderingStyleLegacy, DerivedPathsKeepTheirFoldersWhereNoPathTableApplies) {
    enum class Home { kDocument, kTransient, kGlobal };
    for (const Home home : {Home::kDocument, Home::kTransient, Home::kGlobal}) {
        SCOPED_TRACE(static_cast<int>(home));
        PKeDatabase db(L"doc");
        // The segment decides how a path is stored: only the one from db has a document's path
        // table behind it.
        PKeSegment* segment = home == Home::kDocument    ? db.GetSegment()
                              : home == Home::kTransient ? PKe::TransientSegment(1)
                                                         : JPxGlobalStylesManager::GetInstance()->GetSegment();
        JPxMavrinAssetPtr generic =
            veltrin::platform::assets::IAssetInstance::Instantiate(L"GenericSchema", L"", L"Wall");
        for (const auto& [property, url] : {std::pair{L"generic_diffuse", L"D:\\images\\wall.png"},
                                            std::pair{L"generic_bump_map", L"D:\\images\\bump.png"}}) {
            JPxMavrinAssetPtr bitmap =
                veltrin::platform::assets::IAssetInstance::Instantiate(L"UnifiedBitmapSchema", L"", L"");
            U::SetPropertyValue(bitmap, L"unifiedbitmap_Bitmap", WBxString16(url));
            ASSERT_TRUE(U::SetConnectedAsset(generic, property, bitmap));
        }
        FWxRenderingStyle* style = FWxRenderingStyle::CreateStyle(segment, L"Wall", 1, generic);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->GetTextureFileName(), L"D:\\images\\wall.png");
        EXPECT_EQ(style->GetBumpMapImageFile(), L"D:\\images\\bump.png");
        // In a document the state is the number of a table entry, counted from 1. Elsewhere there
        // is no table, so the style keeps the whole path itself and says so with kPathAbsolute.
        if (home == Home::kDocument) {
            EXPECT_GE(style->GetTexturePathState(), 1);
            EXPECT_GE(style->GetBumpPathState(), 1);
        } else {
            EXPECT_EQ(style->GetTexturePathState(), FWxRenderingStyle::kPathAbsolute);
            EXPECT_EQ(style->GetBumpPathState(), FWxRenderingStyle::kPathAbsolute);
        }
        delete style;
        // In the document case this holds only because deleting the style has released both
        // entries, so the order of these two lines matters.
        EXPECT_TRUE(db.ExternalizedPaths().empty());
    }
}
