// The translations between a rendering style's legacy values and Generic materials, and the rescaling of
// texture maps.

#include "appearance/rendering/RenderingStyle.h"
#include "appearance/rendering/RenderingStyleAssets.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinUnits.h"
#include "jp/MavrinUtil.h"
#include "qg/DriverSettings.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "wbx/Host.h"
#include "wbx/Path.h"

#include <string>
#include <vector>

using namespace FWxRenderingStyleAssets;
using U = JPxMavrinUtil;

namespace {

/// Legacy real-world sizes are inches of the texture's scale: 2.54 centimetres each.
constexpr double kCentimetresPerInch = 2.54;
// A transparency below this is written to the material as 0: a diffuse alpha of 0.7 gives about
// 0.3 and so an opaque material.
constexpr float kOpaqueBelow = 0.34f;
// Ceiling for a derived opacity that is not fully opaque; only an exact 1.0 stays above it.
constexpr float kTranslucentAlpha = 0.66f;
// Scales at or below this, zero and negative ones included, use kLargeScaleFactor in place of a
// division. The two constants are reciprocal, so the factor does not jump at the limit.
constexpr double kMinimumScale = 1e-6;
constexpr double kLargeScaleFactor = 1e6;

// The property names by which one kind of texture map stores its placement. `angle` also serves to
// recognise the kind, `scale2` is empty when one property holds the scale, and `threeComponents`
// marks maps whose angle and tiling are three-part values.
struct TextureMapRow {
    std::string angle;
    std::string scale1;
    std::string scale2;
    bool threeComponents = false;
};

// The vector is allocated once and never destroyed, so it stays usable while other statics are
// torn down at exit. It starts empty, which is how RescaleTextureMaps knows that it must be
// filled.
std::vector<TextureMapRow>& TextureMapTable() {
    static std::vector<TextureMapRow>* const table = new std::vector<TextureMapRow>();
    return *table;
}

// Assigns the whole table, so a second call gives the same rows and no duplicates. Row order
// matters to RescaleTextureMaps, which stops at the first row that matches.
void BuildTextureMapPropertyTable() {
    TextureMapTable() = {
        {"unifiedbitmap_WAngle", "unifiedbitmap_UScale", "unifiedbitmap_VScale", false},
        {"checker_WAngle", "checker_UVScale", "", false},
        {"colormap_WAngle", "colormap_UVScale", "", false},
        {"decalbumpmap_WAngle", "decalbumpmap_UVScale", "", false},
        {"decalmap_WAngle", "decalmap_UVScale", "", false},
        {"gradient_WAngle", "gradient_UVScale", "", false},
        {"tile_WAngle", "tile_UVScale", "", false},
        {"marble_Angle", "marble_Tiling", "", true},
        {"noise_Angle", "noise_Tiling", "", true},
        {"speckle_Angle", "speckle_Tiling", "", true},
        {"wave_Angle", "wave_Tiling", "", true},
        {"wood_Angle", "wood_Tiling", "", true},
        {"bitmap_WAngle", "bitmap_UVScale", "", false},
        {"bumpmap_WAngle", "bumpmap_UVScale", "", false},
    };
}

using veltrin::platform::assets::AssetProperty;
using veltrin::platform::assets::PropertyType;

// Gives null for a null asset, an empty name, a missing property or one that does not hold
// doubles. Otherwise the pointer refers to the property itself, and callers edit its components in
// place. They must still check the component count.
AssetProperty* Numeric(const JPxMavrinAssetPtr& asset, const std::string& name) {
    AssetProperty* p = asset && !name.empty() ? asset->FindProperty(WBxString16::FromUtf8(name)) : nullptr;
    return p && p->type == PropertyType::eDoubles ? p : nullptr;
}

// The result says whether the asset is this row's kind of map, not whether a number changed. An
// angle property of the wrong type still counts as a match.
bool RescaleTextureMapRow(const TextureMapRow& row, const JPxMavrinAssetPtr& asset, float angleOffset, double f) {
    if (!asset || !asset->FindProperty(WBxString16::FromUtf8(row.angle)))
        return false;
    AssetProperty* angle = Numeric(asset, row.angle);
    AssetProperty* first = Numeric(asset, row.scale1);
    AssetProperty* second = row.scale2.empty() ? nullptr : Numeric(asset, row.scale2);
    // Flat maps keep their angle and scale in the first component. Three-part maps turn about the
    // third component only and scale all three, and are left alone unless exactly three components
    // are present.
    if (!row.threeComponents) {
        if (angle && !angle->components.empty())
            angle->components[0] += angleOffset;
        if (first && !first->components.empty())
            first->components[0] *= f;
        if (second && !second->components.empty())
            second->components[0] *= f;
    } else {
        if (angle && angle->components.size() == 3)
            angle->components[2] += angleOffset;
        if (first && first->components.size() == 3)
            for (double& c : first->components)
                c *= f;
    }
    return true;
}

// Returns the fallback itself when the lookup fails, so whatever a failed call may have left in
// `v` is not used.
double Read(const JPxMavrinAssetPtr& asset, const wchar_t* name, double fallback) {
    double v = fallback;
    return U::GetPropertyValue(asset, name, v) ? v : fallback;
}

// Adds a single turn, so -90 becomes 270 while 0 and above pass unchanged.
double PositiveDegrees(double v) { return v < 0.0 ? v + 360.0 : v; }

/// The size of an image file in pixels, 1 by 1 when it cannot be loaded.
void ImageSize(const WBxString16& file, double& w, double& h, bool* transparent = nullptr) {
    std::int32_t session = -1;
    const QGxImage* image = file.IsEmpty() ? nullptr : FWxRenderingStyle::GetTextureImage(file, session);
    // The floor of 1 matters to mapScale, which divides by the width, and it leaves a scale
    // unchanged when it is multiplied by the size.
    w = image && image->GetWidth() > 0 ? image->GetWidth() : 1.0;
    h = image && image->GetHeight() > 0 ? image->GetHeight() : 1.0;
    // An image that could not be loaded is reported as not transparent, whatever its chroma key.
    if (transparent)
        *transparent = image && QGxTextureStyle::HasChromaKey(file);
}

} // namespace

// ---- Rescaling ----

void FWxRenderingStyle::RescaleTextureMaps(const JPxMavrinAssetPtr& asset, float rotation, float scale) {
    // Also ends the recursion below at a null connection.
    if (!asset)
        return;
    // Sizes are multiplied by the inverse of the scale: a scale of 2 gives 0.5, a scale of 0 gives
    // 1000000.
    const double f = scale <= kMinimumScale ? kLargeScaleFactor : 1.0 / scale;
    // The metal pattern is not in the table and does not count as a match, so the search for
    // texture maps goes on after it.
    if (AssetProperty* metal = Numeric(asset, "metal_pattern_scale"); metal && !metal->components.empty())
        metal->components[0] *= f;
    if (TextureMapTable().empty())
        BuildTextureMapPropertyTable();
    // Once the asset is recognised as a map the work is done, and assets connected to it are not
    // visited.
    for (const TextureMapRow& row : TextureMapTable())
        if (RescaleTextureMapRow(row, asset, rotation, f))
            return;
    // An asset that is no map itself, such as a material, passes the request to everything
    // connected to its properties. The original scale is handed on, not `f`, because each call
    // inverts it for itself.
    for (std::size_t i = 0; i < asset->GetPropertyCount(); ++i)
        for (const JPxMavrinAssetPtr& connected : asset->GetProperty(i).connected)
            RescaleTextureMaps(connected, rotation, scale);
}

// ---- Conversion from legacy values ----

JPxMavrinAssetPtr FWxRenderingStyle::ConvertToMavrinMaterial(const LegacyValues& v, bool keepPaths) {
    // Builds a Generic asset from the legacy values, or returns null when the asset cannot be
    // created or any single write fails. `keepPaths` changes more than paths: it also leaves
    // texture and bump sizes unmultiplied by the pixel count and stores the metal flag as false.
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    if (!manager)
        return {};
    // The physical library is preferred, then the appearance library; with neither, the manager
    // instantiates the asset from its schema.
    const JPxMavrinLib* lib = manager->GetSystemPhysicalLib();
    if (!lib)
        lib = manager->GetSystemAppearanceLib();
    const JPxMavrinLib* appearance = manager->GetSystemAppearanceLib();
    JPxMavrinAssetPtr generic =
        lib ? lib->InstantiateAsset(L"Generic") : manager->InstantiateAsset(L"GenericSchema", L"", L"Generic");
    if (!generic)
        return {};
    auto newBitmap = [&]() {
        return appearance ? appearance->InstantiateAsset(L"UnifiedBitmap")
                          : manager->InstantiateAsset(L"UnifiedBitmapSchema", L"", L"UnifiedBitmap");
    };
    auto path = [&](const WBxString16& p, bool keep) { return keep ? p : MakeAbsoluteAppPathRelative(p); };
    // Gathers the outcome of every write. `&=` does not short-circuit, so later steps still run
    // after a failure and the result is judged once at the end.
    bool ok = true;

    const QGxMaterial& m = v.material;
    // Shininess of 0 to 100 becomes `s` of 0 to 1, and its upper half is stretched into `t`. A
    // shininess of 75 gives s = 0.75 and t = 0.5, while 50 or less gives t = 0.
    const double s = static_cast<double>(m.GetShininess() / 100.0f);
    const double t = s < 0.5 ? 0.0 : (s - 0.5) * 2.0;
    const float transparency = 1.0f - m.GetDiffuseColor().a;
    const QGxColor& a = m.GetAmbientColor();
    const QGxColor& d = m.GetDiffuseColor();
    // The base colour is the even mix of ambient and diffuse.
    QGxColor c(a.r * 0.5f + d.r * 0.5f, a.g * 0.5f + d.g * 0.5f, a.b * 0.5f + d.b * 0.5f, a.a * 0.5f + d.a * 0.5f);
    bool metal = m.GetDiffuseColor() == m.GetSpecularColor();
    // Above half shininess the base colour moves towards the specular colour by `t`, reaching it
    // at 100, and the material counts as metal even if diffuse and specular differ. The alpha
    // becomes 1 on this path.
    if (s > 0.5) {
        const QGxColor& sp = m.GetSpecularColor();
        const auto tf = static_cast<float>(t);
        c = QGxColor(sp.r * tf + c.r * (1.0f - tf), sp.g * tf + c.g * (1.0f - tf), sp.b * tf + c.b * (1.0f - tf), 1.0f);
        metal = true;
    }
    ok &= U::SetPropertyValue(generic, L"generic_diffuse", c);

    if (!v.textureFile.IsEmpty()) {
        double w = 1.0, h = 1.0;
        bool transparent = false;
        ImageSize(v.textureFile, w, h, &transparent);
        // Inches per pixel: a texture scale of 2.54 gives k = 1, so an image 512 pixels wide
        // becomes 512 inches wide.
        const float k = v.textureScale / static_cast<float>(kCentimetresPerInch);
        JPxMavrinAssetPtr bitmap = newBitmap();
        // Works on whatever `bitmap` currently points to, since it is captured by reference; the
        // cutout companion below relies on this. The companion also takes the size measured from
        // the main texture, not from its own file.
        auto imageBitmap = [&](const WBxString16& file) {
            ok &= static_cast<bool>(bitmap);
            ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_Bitmap", path(file, keepPaths));
            ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_WAngle", PositiveDegrees(v.textureRotation));
            ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_RealWorldScaleX", keepPaths ? k : k * w);
            ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_RealWorldScaleY", keepPaths ? k : k * h);
        };
        imageBitmap(v.textureFile);
        ok &= U::SetConnectedAsset(generic, L"generic_diffuse", bitmap);
        // An opacity of 0 is taken as full strength, not as an invisible image; otherwise 50
        // becomes 0.5.
        ok &= U::SetPropertyValue(generic, L"generic_diffuse_image_fade",
                                  WBxUtil::FUZZ_EQ(v.textureOpacity, 0.0f, 1e-6f) ? 1.0 : v.textureOpacity / 100.0);
        // The tint repeats the base colour because a fully faded-in image hides the diffuse
        // colour. DeriveLegacyValues gets the colour back this way: a fade of 1 turns diffuse into
        // white, and white times the tint is `c`.
        ok &= U::SetPropertyValue(generic, L"common_Tint_color", c);
        ok &= U::SetPropertyValue(generic, L"common_Tint_toggle", true);
        // A transparent texture may come with a cutout companion: the name with "_cutout" before its
        // extension. A name too short to have one has none.
        const std::wstring& name = v.textureFile.str();
        // The last four characters are taken as the extension, so leaf.png looks for
        // leaf_cutout.png. The companion is connected only if that file exists.
        if (transparent && name.size() >= 4) {
            const WBxString16 companion(name.substr(0, name.size() - 4) + L"_cutout" + name.substr(name.size() - 4));
            if (WBxUtil::FileExists(companion)) {
                bitmap = newBitmap();
                imageBitmap(companion);
                ok &= U::SetConnectedAsset(generic, L"generic_cutout_opacity", bitmap);
            }
        }
    }
    ok &= U::SetPropertyValue(generic, L"generic_is_metal", keepPaths ? false : metal);
    // Any transparency at all, even one that is stored as 0 below, gives full gloss.
    ok &= U::SetPropertyValue(generic, L"generic_glossiness", transparency > 0.0f ? 1.0 : s);
    const QGxColor& e = m.GetEmissiveColor();
    // Black emission writes nothing, and neither does full shininess, where the luminance would
    // come out as 0. Above half shininess the glow weakens: s = 0.75 leaves 0.25 of the
    // photometric scale.
    if (!(e == QGxColor(0.0f, 0.0f, 0.0f, 1.0f)) && !WBxUtil::FUZZ_EQ(s, 1.0, 1e-12)) {
        ok &= U::SetPropertyValue(generic, L"generic_self_illum_luminance",
                                  (s > 0.5 ? 1.0 - s : 1.0) * QGxDriverSettings::GetPhotometricScale());
        ok &= U::SetPropertyValue(generic, L"generic_self_illum_filter_map", e);
    }
    // The same reflectivity is used head-on and at grazing angles. At half shininess or less
    // neither property is touched and the asset's own values remain.
    if (t > 0.0) {
        ok &= U::SetPropertyValue(generic, L"generic_reflectivity_at_0deg", t);
        ok &= U::SetPropertyValue(generic, L"generic_reflectivity_at_90deg", t);
    }
    ok &= U::SetPropertyValue(generic, L"generic_transparency",
                              transparency < kOpaqueBelow ? 0.0 : static_cast<double>(transparency));
    // Only the path is set on this bitmap; it gets no angle or real-world size, unlike the other
    // images.
    if (!v.reflectionFile.IsEmpty()) {
        JPxMavrinAssetPtr bitmap = newBitmap();
        ok &= static_cast<bool>(bitmap);
        ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_Bitmap", path(v.reflectionFile, keepPaths));
        ok &= U::SetConnectedAsset(generic, L"generic_transparency", bitmap);
        ok &= U::SetPropertyValue(generic, L"generic_transparency_image_fade", 1.0);
    }
    ok &= U::SetPropertyValue(generic, L"generic_refraction_translucency_weight", 0.0);
    ok &= U::SetPropertyValue(generic, L"generic_refraction_index", v.refraction);
    ok &= U::SetPropertyValue(generic, L"generic_backface_cull", !v.showBackFaces);
    ok &= U::SetPropertyValue(generic, L"generic_bump_amount", v.bumpAmount);
    // Creates, measures and connects a bitmap of its own. `keep` governs the path and `multiply`
    // whether the size covers the whole image or one pixel. A null `invert` leaves the bitmap's
    // inversion untouched.
    auto mapBitmap = [&](const WBxString16& file, double rotation, double scale, bool keep, bool multiply,
                         const wchar_t* property, const bool* invert) {
        JPxMavrinAssetPtr bitmap = newBitmap();
        ok &= static_cast<bool>(bitmap);
        double w = 1.0, h = 1.0;
        ImageSize(file, w, h);
        const double k = scale / kCentimetresPerInch;
        ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_Bitmap", path(file, keep));
        ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_WAngle", PositiveDegrees(rotation));
        ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_RealWorldScaleX", multiply ? k * w : k);
        ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_RealWorldScaleY", multiply ? k * h : k);
        if (invert)
            ok &= U::SetPropertyValue(bitmap, L"unifiedbitmap_Invert", *invert);
        ok &= U::SetConnectedAsset(generic, property, bitmap);
    };
    // The bump map follows `keepPaths` for both its path and its size.
    if (!v.bumpFile.IsEmpty())
        mapBitmap(v.bumpFile, v.bumpRotation, v.bumpScale, keepPaths, !keepPaths, L"generic_bump_map", nullptr);
    // The cutout ignores `keepPaths`: its path always goes through the relative conversion and its
    // size is always multiplied by the pixels. It goes to the same property as the texture's
    // companion and is connected after it.
    if (!v.cutoutFile.IsEmpty())
        mapBitmap(v.cutoutFile, v.cutoutRotation, v.cutoutScale, false, true, L"generic_cutout_opacity",
                  &v.cutoutInverted);
    // A partly filled asset is not handed out; callers get either a complete material or null.
    if (!ok)
        return {};
    // Comes after the last write, and only on the path that returns the material.
    generic->EndEdit();
    return generic;
}

// Parses the element first and returns null if that fails. Converting with `keepPaths` false makes
// paths relative, multiplies sizes by the pixel count and keeps the computed metal flag.
JPxMavrinAssetPtr FWxRenderingStyle::ConvertToMavrinMaterial(const JPxXmlElement& element, std::int32_t version) {
    LegacyValues values;
    if (!ParseStyleDataFromXml(element, version, values))
        return {};
    return ConvertToMavrinMaterial(values, false);
}

// ---- Derivation of legacy values ----

void FWxRenderingStyle::UpdateLegacyAttributes() const {
    if (!HasFlags(kLegacyValuesStale))
        return;
    // The marks are cleared first: the derivation reads paths through getters that would derive again.
    FWxMavrinStyleBase::UpdateLegacyAttributes();
    // Without an asset the legacy members simply keep their previous values.
    if (const JPxMavrinAssetPtr asset = GetMavrinAssetInstance(true))
        // Getters derive the values: a style is never itself const, only the getter's view of it.
        const_cast<FWxRenderingStyle*>(this)->DeriveLegacyValues(asset);
}

// Same derivation as UpdateLegacyAttributes, but triggered by the flag for values from before R18.
// The base call again comes before the derivation, for the same reason.
void FWxRenderingStyle::UpdateLegacyAttributesForR18() const {
    if (!HasFlags(kLegacyValuesBeforeR18))
        return;
    FWxMavrinStyleBase::UpdateLegacyAttributes();
    if (const JPxMavrinAssetPtr asset = GetMavrinAssetInstance(true))
        const_cast<FWxRenderingStyle*>(this)->DeriveLegacyValues(asset);
}

// Takes over the image path of a bitmap into the style's members for `kind`, and gives the
// resolved path in `file`. False means the url was empty or could not be resolved; then `file`,
// the stored path and its state are untouched, and the caller decides whether to clear them.
bool FWxRenderingStyle::DeriveImagePath(ImageKind kind, const JPxMavrinAssetPtr& bitmap, WBxString16& file,
                                        std::int32_t* otherSession) {
    WBxString16 url;
    U::GetTextureUrlPropertyValue(bitmap, url);
    WBxString16& stored = StoredPath(kind);
    std::int32_t& state = PathState(kind);
    WBxString16 resolved;
    if (url.IsEmpty() || !U::ResolveMavrinFilePath(url, resolved))
        return false;
    file = resolved;
    // An unchanged url keeps its session and path state, so nothing is reset needlessly.
    if (url == stored)
        return true;
    // -1 is also the value ImageSize starts from before it asks for an image. Texture and cutout
    // each pass the other's session, so a new path for one resets both.
    Session(kind) = -1;
    if (otherSession)
        *otherSession = -1;
    // Must run before `state` is overwritten below, because it works from the old path's state.
    ForgetExternalizedPath(state);
    // A url that resolves to itself is a plain file path. One that resolves to something else is
    // kept in its unresolved form and marked as a library path.
    if (url == resolved) {
        WBxString16 relative;
        // A file under the application's texture folder is stored relative to it; other files keep
        // their full path.
        if (IsRelativeToDirectory(eAppTexturePath, resolved, relative)) {
            state = kPathInTextureFolder;
            stored = relative;
        } else {
            stored = resolved;
            // For a style that lives inside documents, the state is whatever AddExternalizedPath
            // returns for the path.
            state = LivesOutsideDocuments() ? kPathAbsolute : AddExternalizedPath(resolved);
        }
    } else {
        state = kPathMavrinLibrary;
        stored = url;
    }
    return true;
}

// Rebuilds the legacy members from the asset's Generic instance; without one they stay as they
// were. The order of the sections matters: the colour step needs to know whether a texture was
// found, and the specular step uses the finished colour. Most values are overwritten only when
// their property can be read.
void FWxRenderingStyle::DeriveLegacyValues(const JPxMavrinAssetPtr& asset) {
    const WBxString16 schema = asset->GetSchemaName();
    const JPxMavrinAssetPtr g = GetGenericAssetInstance(asset);
    if (!g)
        return;
    // The old state is given to ForgetExternalizedPath before it is reset; the other way round,
    // the path to forget would be lost.
    auto clearImage = [&](ImageKind kind) {
        StoredPath(kind) = WBxString16();
        Session(kind) = -1;
        ForgetExternalizedPath(PathState(kind));
        PathState(kind) = kPathAsGiven;
    };
    // The scale of an image map: its real-world size in centimetres per pixel, over its own scale.
    auto mapScale = [](const JPxMavrinAssetPtr& bitmap, const WBxString16& image, double& scale) {
        double w = 1.0, h = 1.0;
        ImageSize(image, w, h);
        double size = 0.0;
        // A bitmap without a real-world size leaves `scale` alone, and the callers then keep their
        // previous scale.
        if (!U::GetPropertyValue(bitmap, L"unifiedbitmap_RealWorldScaleX", size))
            return false;
        std::int32_t units = U::GetPropertyUnits(bitmap, L"unifiedbitmap_RealWorldScaleX");
        // Unspecified units are taken as inches, the unit in which ConvertToMavrinMaterial writes
        // sizes.
        if (units == 0)
            units = JPxMavrinUnits::kInches;
        // Undoes the conversion to a material: 512 inches over 512 pixels is 512 * 2.54 / 512 =
        // 2.54, the legacy scale that gave one inch per pixel. Only the horizontal size is used.
        scale = U::ConvertToUnits(size, units, JPxMavrinUnits::kCentimetres) / w;
        const double uScale = Read(bitmap, L"unifiedbitmap_UScale", 1.0);
        // A zero scale is skipped to avoid dividing by it.
        if (uScale != 0.0)
            scale /= uScale;
        return true;
    };

    // Texture.
    JPxMavrinAssetPtr texture;
    WBxString16 textureFile;
    // FindBitmapAsset must succeed first, since it supplies the `texture` that DeriveImagePath
    // reads. An image that is found but cannot be resolved counts as no texture and is cleared.
    const bool hasTexture = FindBitmapAsset(g, L"generic_diffuse", texture) &&
                            DeriveImagePath(ImageKind::kTexture, texture, textureFile, &m_cutoutSession);
    if (hasTexture) {
        double scale = 0.0;
        if (mapScale(texture, textureFile, scale))
            m_textureScale = static_cast<float>(scale);
        double angle = 0.0;
        if (U::GetPropertyValue(texture, L"unifiedbitmap_WAngle", angle))
            m_textureRotation = static_cast<float>(angle);
    } else {
        clearImage(ImageKind::kTexture);
    }
    double opacity = 0.0;
    if (ReadAssetValue(g, JPxMavrinDefs::s_textureOpacity, opacity, true))
        m_textureOpacity = static_cast<float>(opacity);

    // Cutout.
    JPxMavrinAssetPtr cutout;
    WBxString16 cutoutFile;
    if (FindBitmapAsset(g, L"generic_cutout_opacity", cutout) &&
        DeriveImagePath(ImageKind::kCutout, cutout, cutoutFile, &m_textureSession)) {
        double scale = 0.0;
        if (mapScale(cutout, cutoutFile, scale))
            m_cutoutScale = scale;
        double angle = 0.0;
        if (U::GetPropertyValue(cutout, L"unifiedbitmap_WAngle", angle))
            m_cutoutRotation = angle;
        bool inverted = false;
        // A change of inversion resets both sessions even when the path is the same, a case in
        // which DeriveImagePath leaves them alone.
        if (U::GetPropertyValue(cutout, L"unifiedbitmap_Invert", inverted) && inverted != m_cutoutInverted) {
            m_cutoutInverted = inverted;
            m_textureSession = m_cutoutSession = -1;
        }
    } else {
        clearImage(ImageKind::kCutout);
    }

    // Colour and tint.
    m_genericDiffuse = QGxColor::notAColor;
    m_genericDiffuseFade = 1.0f;
    QGxColor c(1.0f, 1.0f, 1.0f, 1.0f);
    // The hardwood tint is read from the asset itself, not from its Generic instance. For other
    // schemas, or if the read fails, this stays 0 and the Generic colour is used.
    std::int32_t tinted = 0;
    if (schema == L"HardwoodSchema")
        U::GetPropertyValue(asset, L"hardwood_tint_enabled", tinted);
    if (tinted == 1) {
        U::GetPropertyValue(asset, L"hardwood_tint_color", c);
        m_genericDiffuse = c;
        m_genericDiffuseFade = 0.5f;
    } else {
        // If this read fails, `c` should not be relied on to be anything but its starting white.
        U::GetPropertyValue(g, L"generic_diffuse", c);
        m_genericDiffuse = c;
        if (hasTexture) {
            const double fade = Read(g, L"generic_diffuse_image_fade", 1.0);
            m_genericDiffuseFade = static_cast<float>(fade);
            // The diffuse colour is lightened towards white by the image's share: a channel of 0.2
            // at a fade of 0.75 becomes 0.2 * 0.25 + 0.75 = 0.8. `m_genericDiffuse` keeps the
            // colour from before this step.
            if (fade > 0.0) {
                const auto f = static_cast<float>(fade);
                c = QGxColor(c.r * (1.0f - f) + f, c.g * (1.0f - f) + f, c.b * (1.0f - f) + f, c.a);
            }
        }
    }
    bool tint = false;
    // The tint multiplies the colour channel by channel and leaves alpha alone. With the toggle
    // off or missing, the member is set to notAColor so that no old tint lingers.
    if (U::GetPropertyValue(g, L"common_Tint_toggle", tint) && tint) {
        U::GetPropertyValue(g, L"common_Tint_color", m_tintColor);
        c = QGxColor(c.r * m_tintColor.r, c.g * m_tintColor.g, c.b * m_tintColor.b, c.a);
    } else {
        m_tintColor = QGxColor::notAColor;
    }
    m_material.SetDiffuseColor(c);

    // Gloss, specular and emission.
    const double r0 = Read(g, L"generic_reflectivity_at_0deg", 0.0);
    // Grazing reflectivity and gloss fall back to the style's previous values, whereas head-on
    // reflectivity falls back to 0.
    const double r90 = Read(g, L"generic_reflectivity_at_90deg", m_genericReflectivity90);
    const double gloss = Read(g, L"generic_glossiness", m_genericGlossiness);
    m_genericReflectivity0 = static_cast<float>(r0);
    m_genericReflectivity90 = static_cast<float>(r90);
    m_genericGlossiness = static_cast<float>(gloss);
    // With values of 0 to 1, a surface without reflectivity lands in 0 to 50 and a reflective one
    // in 50 to 100. Gloss 0.8 alone gives 40; gloss 1 with reflectivity 0.5 gives 100 * 0.5 * 1.5
    // = 75.
    m_material.SetShininess(static_cast<float>(100.0 * 0.5 * (r0 > 0.0 ? gloss * r0 + 1.0 : gloss)));
    m_material.SetAmbientColor(c);
    m_genericIsMetal = false;
    QGxColor specular(0.0f, 0.0f, 0.0f, 1.0f);
    // Without head-on reflectivity the specular colour stays black and the metal flag false,
    // whatever the asset says. A metal reflects in its own colour, other materials in white.
    if (r0 > 0.0) {
        U::GetPropertyValue(g, L"generic_is_metal", m_genericIsMetal);
        specular = m_genericIsMetal ? c : QGxColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    m_material.SetSpecularColor(specular);
    m_genericSelfIllumLuminance = static_cast<float>(Read(g, L"generic_self_illum_luminance", 0.0));
    m_genericSelfIllumTemp = 0.0f;
    QGxColor emissive(0.0f, 0.0f, 0.0f, 1.0f);
    // The filter colour counts only when there is luminance; otherwise emission is black and the
    // temperature 0.
    if (m_genericSelfIllumLuminance > 0.0f) {
        U::GetPropertyValue(g, L"generic_self_illum_filter_map", emissive);
        m_genericSelfIllumTemp = static_cast<float>(Read(g, L"generic_self_illum_color_temperature", 0.0));
    }
    m_material.SetEmissiveColor(emissive);

    // Bump.
    JPxMavrinAssetPtr bump;
    WBxString16 bumpUrl;
    if (FindBitmapAsset(g, L"generic_bump_map", bump) && U::GetTextureUrlPropertyValue(bump, bumpUrl) &&
        !bumpUrl.IsEmpty()) {
        WBxString16 bumpFile;
        // Unlike texture and cutout, a bump url that cannot be resolved does not clear the image.
        // The raw url is used for measuring, with a size of 1 by 1 if it cannot be loaded.
        if (!DeriveImagePath(ImageKind::kBump, bump, bumpFile, nullptr))
            bumpFile = bumpUrl;
        double scale = 0.0;
        if (mapScale(bump, bumpFile, scale))
            m_bumpScale = scale;
        double angle = 0.0;
        if (U::GetPropertyValue(bump, L"unifiedbitmap_WAngle", angle))
            m_bumpRotation = angle;
    } else {
        clearImage(ImageKind::kBump);
    }
    double amount = 0.0;
    if (U::GetPropertyValue(g, L"generic_bump_amount", amount))
        m_bumpAmount = amount;

    // Transparency, translucency, refraction.
    double transparency = 0.0;
    // With a map connected, the transparency is the map's fade and `m_genericTransparency` keeps
    // its earlier value.
    const bool transparencyMapped = static_cast<bool>(U::GetConnectedAsset(g, L"generic_transparency"));
    if (transparencyMapped) {
        transparency = Read(g, L"generic_transparency_image_fade", 0.0);
    } else {
        transparency = Read(g, L"generic_transparency", 0.0);
        m_genericTransparency = static_cast<float>(transparency);
    }
    // Translucency is refreshed only for a material that lets light through and has no map on that
    // property; otherwise the old value stays.
    if ((transparencyMapped || m_genericTransparency > 1e-6f) &&
        !U::GetConnectedAsset(g, L"generic_refraction_translucency_weight"))
        m_genericTranslucency = static_cast<float>(Read(g, L"generic_refraction_translucency_weight", 0.0));
    m_genericRefraction = static_cast<float>(Read(g, L"generic_refraction_index", 1.0));
    // Opacity runs from 0.4 at full transparency to 1.0 at none. A transparency of 0.3 gives 0.82,
    // which is lowered to 0.66, while 0.6 gives 0.64 and is kept.
    float alpha = static_cast<float>((1.0 - transparency) * 0.6 + 0.4);
    if (alpha > kTranslucentAlpha && alpha < 1.0f)
        alpha = kTranslucentAlpha;
    m_material.SetOpacity(alpha);

    WBxString16 category;
    if (U::GetPropertyValue(g, L"category", category))
        m_categoryCopy = category;
    // The same property as `m_genericRefraction`, but a failed read keeps the previous value here
    // and gives 1.0 there.
    m_refraction = Read(g, L"generic_refraction_index", m_refraction);
}
