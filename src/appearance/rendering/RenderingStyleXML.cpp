// The XML form of rendering styles: the attributes a style writes to its element, and the reader that
// makes a style, a migration record or a migrated material from an element.

#include "appearance/rendering/ColorMigrationHelper.h"
#include "appearance/rendering/RenderingStyle.h"
#include "jp/XmlUtil.h"
#include "pke/MetaType.h"
#include "pke/Segment.h"
#include "wbx/Path.h"

namespace {

/// The style version from which stored paths carry their sub-folder themselves.
constexpr std::int32_t kVersionWithTextureSubfolders = 17;
/// The first versions that carry a material id of their own, and cutout images.
constexpr std::int32_t kVersionWithMaterialId = 13;
constexpr std::int32_t kVersionWithCutout = 16;

/// A path of a relative kind made whole again with its folder; true when the kind was 2 or 3.
bool PrefixRelative(std::int32_t kind, WBxString16& path) {
    // On true the path is already complete, so callers must not add the texture folder as well.
    // Any other kind leaves the path as it was.
    if (kind == FWxRenderingStyle::eContentCenterPath) {
        path = WBxUtil::AddPaths(WBx::GetContentCenterFolder(1), path);
        return true;
    }
    if (kind == FWxRenderingStyle::eStylesPath) {
        path = WBxUtil::AddPaths(WBx::GetStylesFolder(1), path);
        return true;
    }
    return false;
}

WBxString16 FileNameOnly(const WBxString16& path) {
    WBxString16 folder, file;
    WBx::SplitPath(path, folder, file);
    return file;
}

} // namespace

// Writes this style's attributes after those of the base class and returns the revision of the
// meta type, or 0 without one. ParseStyleDataFromXml reads many of the same names, so a renamed
// attribute must change in both places.
std::int32_t FWxRenderingStyle::SaveAttributes(JPxXmlElement& e) const {
    FWxMavrinStyleBase::SaveAttributes(e);
    const QGxMaterial& m = m_material;
    e[L"Ambient"] = XmlUtil::ToString(m.GetAmbientColor());
    e[L"Diffuse"] = XmlUtil::ToString(m.GetDiffuseColor());
    e[L"Specular"] = XmlUtil::ToString(m.GetSpecularColor());
    e[L"Emissive"] = XmlUtil::ToString(m.GetEmissiveColor());
    e[L"Shininess"] = m.GetShininess();
    e[L"IsMasked"] = static_cast<std::int32_t>(m_textureMasked);
    e[L"Mask"] = XmlUtil::ToString(m_textureMask);
    e[L"Opacity"] = m_textureOpacity;
    e[L"Scale"] = m_textureScale;
    e[L"Rotation"] = m_textureRotation;

    auto writePath = [&](ImageKind kind, const wchar_t* fileAttribute, const wchar_t* kindAttribute) {
        WBxString16& stored = StoredPath(kind);
        const std::int32_t state = PathState(kind);
        // A path known only by its table index is fetched first; otherwise it would look empty and
        // be written as no path. The fetched string stays in the style, although this method is
        // const.
        if (state >= 1 && stored.IsEmpty())
            stored = GetExternalizedPathAbsolute(state);
        WBxString16 value = stored;
        // The code tells the reader which folder to put in front of the value. Absolute is the
        // fallback for a path that matches none of the cases below.
        std::int32_t code = eAbsolutePath;
        WBxString16 relative;
        // In the texture-folder state the string is already relative and goes out unchanged. Other
        // paths are tested against the styles folder before the content center folder, so the
        // styles folder wins if a file lies below both.
        if (value.IsEmpty())
            code = eNoPath;
        else if (state == kPathInTextureFolder)
            code = eAppTexturePath;
        else if (IsRelativeToDirectory(eStylesPath, value, relative))
            code = eStylesPath, value = relative;
        else if (IsRelativeToDirectory(eContentCenterPath, value, relative))
            code = eContentCenterPath, value = relative;
        e[fileAttribute] = value;
        e[kindAttribute] = code;
    };

    writePath(ImageKind::kTexture, L"TextureFile", L"TexturePath");
    e[L"ShowBackFaces"] = static_cast<std::int32_t>(m_showBackFaces);
    writePath(ImageKind::kReflection, L"ReflectionImageFile", L"ReflectionImagePath");
    e[L"Refraction"] = m_refraction;
    writePath(ImageKind::kBump, L"BumpMapImageFile", L"BumpMapImagePath");
    e[L"BumpMapAmount"] = m_bumpAmount;
    e[L"BumpMapScale"] = m_bumpScale;
    e[L"BumpMapRotation"] = m_bumpRotation;
    writePath(ImageKind::kCutout, L"CutoutImageFile", L"CutoutImagePath");
    e[L"CutoutScale"] = m_cutoutScale;
    e[L"CutoutRotation"] = m_cutoutRotation;
    // The reader fills cutoutInverted from this name, so the two spellings belong together.
    e[L"CutoutReverted"] = static_cast<std::int32_t>(m_cutoutInverted);
    e[L"MavrinMaterialScale"] = m_mavrinScale;
    e[L"MavrinMaterialRotation"] = m_mavrinRotation;
    e[L"MavrinMaterialHidden"] = static_cast<std::int32_t>(IsHidden());
    e[L"MavrinTintColor"] = XmlUtil::ToString(m_tintColor);
    e[L"MavrinGenericDiffuse"] = XmlUtil::ToString(m_genericDiffuse);
    e[L"MavrinGenericDiffuseImageFade"] = m_genericDiffuseFade;
    e[L"MavrinGenericGlossiness"] = m_genericGlossiness;
    e[L"MavrinGenericIsMetal"] = static_cast<std::int32_t>(m_genericIsMetal);
    e[L"MavrinGenericReflectivityAt0Deg"] = m_genericReflectivity0;
    e[L"MavrinGenericReflectivityAt90Deg"] = m_genericReflectivity90;
    e[L"MavrinGenericTransparency"] = m_genericTransparency;
    e[L"MavrinGenericTranslucency"] = m_genericTranslucency;
    e[L"MavrinGenericrefraction"] = m_genericRefraction;
    e[L"MavrinGenericSelfIllumLuminance"] = m_genericSelfIllumLuminance;
    e[L"MavrinGenericSelfIllumColorTemperature"] = m_genericSelfIllumTemp;
    const PKeMetaType* meta = GetMeta();
    return meta ? meta->GetRevID() : 0;
}

bool FWxRenderingStyle::ParseStyleDataFromXml(const JPxXmlElement& e, std::int32_t version, LegacyValues& v) {
    // Fills `v` and turns relative paths from the element into full ones. Where an attribute is
    // tested with has_attribute and no default is set just before, a missing attribute leaves the
    // field as `v` held it. Every return gives true.
    const float shininess = e[L"Shininess"].as_float();
    v.material = QGxMaterial(XmlUtil::GetColor(e, L"Ambient"), XmlUtil::GetColor(e, L"Diffuse"),
                             XmlUtil::GetColor(e, L"Specular"), XmlUtil::GetColor(e, L"Emissive"), shininess);
    v.textureMasked = e[L"IsMasked"].as_bool();
    v.textureMask = XmlUtil::GetColor(e, L"Mask");
    v.textureOpacity = e[L"Opacity"].as_float();
    v.textureScale = e[L"Scale"].as_float();
    v.textureRotation = e[L"Rotation"].as_float();
    v.internalName = e[L"InternalName"].as_str();
    v.textureFile = e[L"TextureFile"].as_str();

    if (!v.textureFile.IsEmpty()) {
        const bool hasKind = e.has_attribute(L"TexturePath");
        const std::int32_t kind = e[L"TexturePath"].as_int();
        // PrefixRelative changes the path as part of this test, so it must run only once. The
        // branch is for a path without a kind or with the texture-folder kind; an absolute path is
        // left alone.
        if (!PrefixRelative(kind, v.textureFile) && (!hasKind || kind == eAppTexturePath)) {
            // Below version 17 the sub-folder is implied: `brick.png` from version 12 becomes
            // `surfaces\brick.png` under the texture folder. From version 17 on, `brick.png` means
            // a file directly in that folder.
            if (version < kVersionWithTextureSubfolders)
                v.textureFile = WBxString16(L"surfaces\\") + v.textureFile;
            v.textureFile = MakeAppTexturePath(v.textureFile);
        }
    }

    v.showBackFaces = false;
    if (e.has_attribute(L"ShowBackFaces"))
        v.showBackFaces = e[L"ShowBackFaces"].as_bool();
    v.editFlag = e[L"EditFlag"].as_int();
    if (e.has_attribute(L"Category"))
        v.category = e[L"Category"].as_str();

    if (e.has_attribute(L"ReflectionImageFile"))
        v.reflectionFile = e[L"ReflectionImageFile"].as_str();
    if (!v.reflectionFile.IsEmpty()) {
        const bool hasKind = e.has_attribute(L"ReflectionImagePath");
        const std::int32_t kind = e[L"ReflectionImagePath"].as_int();
        // Without a kind only the file name counts: `C:\old\sky.png` becomes `sky.png` directly in
        // the texture folder. Reflection paths get no sub-folder in any version, unlike texture
        // and bump paths.
        if (!hasKind)
            v.reflectionFile = MakeAppTexturePath(FileNameOnly(v.reflectionFile));
        else if (!PrefixRelative(kind, v.reflectionFile) && kind == eAppTexturePath)
            v.reflectionFile = MakeAppTexturePath(v.reflectionFile);
    }

    v.refraction = 1.0;
    if (e.has_attribute(L"Refraction"))
        v.refraction = e[L"Refraction"].as_double();

    if (e.has_attribute(L"BumpMapImageFile"))
        v.bumpFile = e[L"BumpMapImageFile"].as_str();
    if (!v.bumpFile.IsEmpty()) {
        const bool hasKind = e.has_attribute(L"BumpMapImagePath");
        const std::int32_t kind = e[L"BumpMapImagePath"].as_int();
        if (!hasKind)
            v.bumpFile = FileNameOnly(v.bumpFile);
        // Without a kind PrefixRelative is not called, and the name stripped above goes straight
        // into the texture folder. With a kind, the texture folder is added only if PrefixRelative
        // has not already completed the path.
        if (!hasKind || (!PrefixRelative(kind, v.bumpFile) && kind == eAppTexturePath)) {
            // Here the implied sub-folder is another one: `dots.png` from version 12 becomes
            // `bumpmaps\dots.png`.
            if (version < kVersionWithTextureSubfolders)
                v.bumpFile = WBxString16(L"bumpmaps\\") + v.bumpFile;
            v.bumpFile = MakeAppTexturePath(v.bumpFile);
        }
    }

    // Missing attributes give an amount and a scale of 1 and no rotation.
    v.bumpAmount = e[L"BumpMapAmount"].as_double(1.0);
    v.bumpScale = e[L"BumpMapScale"].as_double(1.0);
    v.bumpRotation = e[L"BumpMapRotation"].as_double(0.0);

    // Below version 13 the material id is looked up by the internal name, which must have been
    // read by now. The early return leaves the material scale and rotation and the cutout values
    // as `v` held them.
    if (version < kVersionWithMaterialId) {
        v.mavrinMaterialId = FWxColorMigrationHelper::Get().GetMavrinMaterialId(v.internalName);
        return true;
    }
    if (e.has_attribute(L"MavrinMaterialId"))
        v.mavrinMaterialId = e[L"MavrinMaterialId"].as_str();
    if (e.has_attribute(L"MavrinMaterialScale"))
        v.mavrinScale = e[L"MavrinMaterialScale"].as_float();
    if (e.has_attribute(L"MavrinMaterialRotation"))
        v.mavrinRotation = e[L"MavrinMaterialRotation"].as_float();
    // Versions 13 to 15 end here, with the cutout values untouched.
    if (version < kVersionWithCutout)
        return true;

    if (e.has_attribute(L"CutoutScale"))
        v.cutoutScale = e[L"CutoutScale"].as_float();
    if (e.has_attribute(L"CutoutRotation"))
        v.cutoutRotation = e[L"CutoutRotation"].as_float();
    v.cutoutFile = e[L"CutoutImageFile"].as_str();
    if (!v.cutoutFile.IsEmpty()) {
        const bool hasKind = e.has_attribute(L"CutoutImagePath");
        const std::int32_t kind = e[L"CutoutImagePath"].as_int();
        // No sub-folder is added in any version, even though version 16 is still below the limit
        // used for texture and bump paths. A path without a kind also keeps its folder part, where
        // bump and reflection paths are cut to the file name.
        if (!PrefixRelative(kind, v.cutoutFile) && (!hasKind || kind == eAppTexturePath))
            v.cutoutFile = MakeAppTexturePath(v.cutoutFile);
    }
    v.cutoutInverted = false;
    if (e.has_attribute(L"CutoutReverted"))
        v.cutoutInverted = e[L"CutoutReverted"].as_bool();
    return true;
}

// Makes a style with an empty name in the transient segment. The parser's result is not tested, as
// it is true on every path.
FWxStyle* FWxRenderingStyle::CreateStyle(const JPxXmlElement& element, std::int32_t version) {
    LegacyValues values;
    values.material = QGxMaterial();
    ParseStyleDataFromXml(element, version, values);
    return CreateStyle(PKe::TransientSegment(1), WBxString16(), values);
}

// Unpacks the values in the order of the long overload's parameters. Several neighbours are plain
// numbers, so two swapped arguments could compile without an error.
FWxRenderingStyle* FWxRenderingStyle::CreateStyle(PKeSegment* segment, const WBxString16& name, const LegacyValues& v) {
    return CreateStyle(segment, name, v.editFlag, v.material, v.textureFile, v.textureMasked, v.textureMask,
                       v.textureOpacity, v.textureScale, v.textureRotation, v.showBackFaces, v.category,
                       v.reflectionFile, v.refraction, v.bumpFile, v.bumpAmount, v.bumpScale, v.bumpRotation,
                       v.cutoutFile, v.cutoutScale, v.cutoutRotation, v.cutoutInverted, v.mavrinMaterialId,
                       v.mavrinScale, v.mavrinRotation);
}
