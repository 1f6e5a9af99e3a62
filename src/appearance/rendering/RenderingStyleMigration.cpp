// The migration of legacy rendering styles to materials: which material replaces a style, its name, and
// the comparison of legacy values.

#include "appearance/rendering/ColorMigrationHelper.h"
#include "appearance/rendering/RenderingStyle.h"
#include "appearance/rendering/RenderingStyleAssets.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"
#include "jp/StylesManager.h"
#include "kpl/String.h"
#include "pke/Segment.h"
#include "wbx/Host.h"
#include "wbx/StyleNameMappingHelper.h"
#include "win/System.h"

#include <cmath>
#include <mutex>

using namespace FWxRenderingStyleAssets;
using U = JPxMavrinUtil;

namespace {

constexpr std::uint32_t kRepairedName = 0xA02F0018;
constexpr std::uint32_t kNoName = 0xE02F0005;
constexpr std::uint32_t kAddedToCollection = 0xA02F0019;
// The low ten bits of a Windows language id hold the primary language, the rest the regional
// variant. 0x0409 and 0x0809 both give 9 under this mask, so US and UK English count as one
// family.
constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t kEnglish = 9;
/// Rendering styles in the style-name mapping.
constexpr std::int32_t kRenderingStyleType = 1;

// MigrateStyle looks this name up under kDefaultLegacyName, so both legacy names lead to the same
// material.
const WBxString16 kGenericLegacyName = L"1:Generic\n";
const WBxString16 kDefaultLegacyName = L"1:Default\n";

// The tolerance is absolute, not relative to the size of the values. A NaN on either side is never
// near anything, because the comparison with it is false.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-6f; }
bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

/// The text of the first "Name" child in the installed language; empty when there is none.
WBxString16 LocalisedName(const JPxXmlElement& element) {
    const auto language = static_cast<std::int32_t>(WBxUtil::GetCorvaneLangIDInstatlled());
    for (const JPxXmlElement& child : element.children())
        if (child.name() == L"Name" && child[L"Language"].as_int() == language)
            return child.text();
    return {};
}

/// A carriage return before every line feed that has none.
WBxString16 WithCarriageReturns(const WBxString16& text) {
    std::wstring out;
    const std::wstring& in = text.str();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The test looks at the input, not at the output built so far. "a\nb" becomes "a\r\nb",
        // "\n\n" becomes "\r\n\r\n", and an existing "\r\n" passes through unchanged.
        if (in[i] == L'\n' && (i == 0 || in[i - 1] != L'\r'))
            out += L'\r';
        out += in[i];
    }
    return WBxString16(std::move(out));
}

// The result can be null, and MigrateStyleFromXML then leaves the style out of any collection.
FWxStylesCollection* RenderingCollection(const WBxString16& libraryId) {
    return JPxGlobalStylesManager::GetInstance()->GetCollection(JPxStylesManager::c_RenderingCollection, libraryId,
                                                                false);
}

} // namespace

// Takes a snapshot of the members for the table's customization check and for MigrateStyle. The
// refresh must come first, or the copy could hold values that no longer match the style. Image
// files are stored as full names, built from the file and its path index.
FWxRenderingStyle::LegacyValues FWxRenderingStyle::CurrentLegacyValues() const {
    RefreshLegacyValues();
    LegacyValues v;
    v.internalName = GetInternalName();
    v.editFlag = GetEditFlag();
    v.material = m_material;
    v.textureFile = FullFileName(ImageKind::kTexture, m_textureFile, m_texturePathIndex);
    v.textureMasked = m_textureMasked;
    v.textureMask = m_textureMask;
    v.textureOpacity = m_textureOpacity;
    v.textureScale = m_textureScale;
    v.textureRotation = m_textureRotation;
    v.showBackFaces = m_showBackFaces;
    v.category = m_categoryCopy;
    v.reflectionFile = FullFileName(ImageKind::kReflection, m_reflectionFile, m_reflectionPathIndex);
    v.refraction = m_refraction;
    v.bumpFile = FullFileName(ImageKind::kBump, m_bumpFile, m_bumpPathIndex);
    v.bumpAmount = m_bumpAmount;
    v.bumpScale = m_bumpScale;
    v.bumpRotation = m_bumpRotation;
    v.cutoutFile = FullFileName(ImageKind::kCutout, m_cutoutFile, m_cutoutPathIndex);
    v.cutoutScale = m_cutoutScale;
    v.cutoutRotation = m_cutoutRotation;
    v.cutoutInverted = m_cutoutInverted;
    v.mavrinMaterialId = GetMavrinMaterialId();
    v.mavrinScale = m_mavrinScale;
    v.mavrinRotation = m_mavrinRotation;
    return v;
}

// Tries three sources in order: the material the table maps to the style, the style's own
// material, and a new material converted from the legacy values. changed tells the caller that the
// result is no longer the library's own asset, because it was renamed, cloned and scaled, or
// converted. The result is empty only when the conversion fails too.
JPxMavrinAssetPtr FWxRenderingStyle::MigrateStyle(const LegacyValues& v, bool& changed) {
    changed = false;
    JPxMavrinAssetPtr result;
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    const JPxMavrinLib* lib = manager ? manager->GetSystemPhysicalLib() : nullptr;
    FWxColorMigrationHelper& table = FWxColorMigrationHelper::Get();
    // Without the system library, or when colour styles are to become generic materials, both
    // library lookups are skipped and the conversion below does the work.
    if (lib && !U::MigrateColorStylesToGeneric()) {
        const bool customized = HasFlags(kCustomized);
        const WBxString16 key = v.internalName == kGenericLegacyName ? kDefaultLegacyName : v.internalName;
        const WBxString16 mapped = table.GetMappingMavrinMaterialId(key);
        const WBxString16 defaultId = table.GetMavrinMaterialId(key);
        // The mapped material stands in for a style the user has not altered. If the library lacks
        // it, the next block is not entered either, since mapped is not empty, and the style is
        // converted.
        if (!mapped.IsEmpty() && !customized) {
            result = lib->GetAssetInstance(mapped);
            if (result)
                SetupMavrinInfo(lib, mapped);
        }
        const WBxString16& own = v.mavrinMaterialId;
        // The style's own material counts only if it differs from the table's default for this
        // style and the style was not renamed. With a default of "A" and an own id of "B", "B" is
        // looked up; with "A" in both, the conversion takes over.
        if ((mapped.IsEmpty() || customized) && !own.IsEmpty() && own != defaultId &&
            !table.IsStyleNameChanged(GetInternalName(), GetStyleName())) {
            if (const JPxMavrinLib* ownLib = GetSystemLibForAsset(own)) {
                result = ownLib->GetAssetInstance(own);
                if (result) {
                    // The asset takes the style's name. When the rename yields nothing, the asset
                    // found stays in use under its own name and changed is left alone.
                    if (JPxMavrinAssetPtr renamed = U::RenameAssetInstance(result, GetStyleName())) {
                        result = renamed;
                        changed = true;
                    }
                    SetupMavrinInfo(ownLib, own);
                }
            }
        }
        // Scale 1 and rotation 0 need no work, so the library asset can be shared. If no clone can
        // be made, the result stays unscaled.
        if (result && (!Near(v.mavrinScale, 1.0f) || !Near(v.mavrinRotation, 0.0f))) {
            // Scaling changes the asset: only a copy of the library's own is scaled.
            if (JPxMavrinAssetPtr clone = U::CloneGlobalAssetInstance(result)) {
                result = clone;
                changed = true;
                RescaleTextureMaps(result, v.mavrinRotation, v.mavrinScale);
            }
        }
    }
    if (!result) {
        result = ConvertToMavrinMaterial(v, false);
        if (result) {
            // When the id set up for the new material differs from the recorded one, the recorded
            // id is put back, so the style keeps the id it came with.
            if (SetupMavrinId(result) != v.mavrinMaterialId)
                SetMavrinMaterialId(v.mavrinMaterialId);
            result->SetName(kplStringW(GetStyleName().str()));
            changed = true;
        }
    }
    return result;
}

// Reads the legacy values from XML, then hands over to the overload above. Data that cannot be
// parsed gives an empty asset and leaves the members untouched.
JPxMavrinAssetPtr FWxRenderingStyle::MigrateStyle(const JPxXmlElement& element, std::int32_t version, bool& changed) {
    changed = false;
    LegacyValues v;
    v.textureOpacity = 0.0f;
    v.textureScale = 0.0f;
    if (!ParseStyleDataFromXml(element, version, v))
        return {};
    m_showBackFaces = v.showBackFaces;
    m_material.SetAmbientColor(v.material.GetAmbientColor());
    m_material.SetSpecularColor(v.material.GetSpecularColor());
    m_textureMasked = v.textureMasked;
    m_mavrinRotation = v.mavrinRotation;
    m_mavrinScale = v.mavrinScale;
    // The flag must be set before the call below, which reads kCustomized to choose between the
    // mapped and the own material. It is only set here, never cleared.
    if (FWxColorMigrationHelper::Get().IsStyleCustomized(v.internalName, v, LocalisedName(element)))
        SetFlagBits(kCustomized, true);
    return MigrateStyle(v, changed);
}

// Builds a style from its XML element in a fixed order: translations, current name, name
// migration, material, collection. The style is handed back in every case, even when no material
// was found or an equal one is already in the collection. The result carries a single message, so
// a later warning replaces an earlier one.
WBxResult FWxRenderingStyle::MigrateStyleFromXML(const JPxXmlElement& element, std::int32_t version,
                                                 const WBxString16& libraryId, FWxRenderingStyle*& style,
                                                 bool& nameMigrated, bool& alreadyInCollection) {
    WBxResult result;
    nameMigrated = false;
    alreadyInCollection = false;
    const auto userLocale = static_cast<std::uint16_t>(GetUserDefaultLCID());
    const WBxString16 url = element.document_url();
    style = CreateStyle(PKe::TransientSegment(1), WBxString16(), 0);
    style->AssignInternalName(element[L"InternalName"].as_str());

    for (const JPxXmlElement& child : element.children()) {
        if (child.name() != L"Name")
            continue;
        const auto language = static_cast<std::uint16_t>(child[L"Language"].as_int());
        WBxString16 name = child.text();
        // RepairStyleName changes name in place, so the text as read is kept for the warning,
        // which reports both.
        const WBxString16 stored = name;
        if (!name.IsEmpty() && RepairStyleName(name))
            result = WBxWarningN(kRepairedName, stored, url, name);
        style->AddNameTranslation({language, name});
        style->AddDescriptionTranslation({language, WithCarriageReturns(child[L"Description"].as_str())});
        if (child.has_attribute(L"Category"))
            style->AddCategoryTranslation({language, child[L"Category"].as_str()});
    }
    // The empty entry added here guarantees that the choice below has at least one translation to
    // fall back on.
    if (style->GetTranslations().empty()) {
        result = WBxErrorN(kNoName, WBxString16(L"Name"), url);
        const auto lcid = static_cast<std::uint16_t>(FWxStylesCollection::GetCurrentLCID());
        style->AddNameTranslation({lcid, WBxString16()});
    }

    // One translation: the current language, its family, the user's locale, English, the first named, the
    // lowest id; among those with a name, the last of each kind wins.
    const auto current = static_cast<std::uint16_t>(FWxStylesCollection::GetCurrentLCID());
    // These point into the style's own translations, so the map must not change until the choice
    // has been copied.
    const FWxStyle::Translation* exact = nullptr;
    const FWxStyle::Translation* family = nullptr;
    const FWxStyle::Translation* user = nullptr;
    const FWxStyle::Translation* english = nullptr;
    const FWxStyle::Translation* first = nullptr;
    for (const auto& [language, t] : style->GetTranslations()) {
        if (t.name.IsEmpty())
            continue;
        if (language == current)
            exact = &t;
        if ((language & kPrimaryLanguageMask) == (current & kPrimaryLanguageMask))
            family = &t;
        if (language == userLocale)
            user = &t;
        if ((language & kPrimaryLanguageMask) == kEnglish)
            english = &t;
        if (!first)
            first = &t;
    }
    // Suppose the current language is 0x0C07 and there are names for 0x0407 and 0x0409. There is
    // no exact match, but 0x0407 shares primary language 7 and is chosen ahead of English.
    const FWxStyle::Translation* chosen = exact ? exact : family ? family : user ? user : english ? english : first;
    // Reached when every translation has an empty name. The entry with the lowest id then still
    // supplies the description and category.
    if (!chosen)
        chosen = &style->GetTranslations().begin()->second;
    WBxString16 name = chosen->name;
    RepairStyleName(name);
    // A copy, so that the description and category do not depend on what SetStyleName does to the
    // translations.
    const FWxStyle::Translation picked = *chosen;
    style->SetStyleName(name);
    style->SetStyleDescription(picked.description);
    if (!picked.category.IsEmpty())
        style->SetCategory(picked.category, true);

    style->PostLoadStyle(version);
    WBxString16 oldName, newName;
    // Needs the style name set above, since it starts from GetStyleName. The new name must in turn
    // be in place before MigrateStyle, which gives that name to renamed and converted assets.
    nameMigrated = style->MigrateStyleName(oldName, newName);
    if (newName != oldName)
        style->SetStyleName(newName);

    bool changed = false;
    const JPxMavrinAssetPtr asset = style->MigrateStyle(element, version, changed);
    // Without a material the style is not offered to the collection, and the caller gets any
    // message from reading the names.
    if (!asset)
        return result;
    // The second argument says whether the asset is the library's own, which holds exactly when
    // the migration changed nothing.
    style->SetMavrinAssetInstance(asset, !changed);
    if (FWxStylesCollection* collection = RenderingCollection(libraryId)) {
        alreadyInCollection = U::ContainMavrinStyle(*collection, *style);
        if (!alreadyInCollection && collection->AddStyleUnique(style)) {
            // The name is read back from the style after it was added, not taken from newName, so
            // the map records the name it has in the collection.
            collection->AddMigratedStyleNameMap(oldName, style->GetStyleName());
            // An error found earlier stays the answer.
            if (!result.IsError())
                result = WBxWarningN(kAddedToCollection, oldName, url, style->GetStyleName());
        }
    }
    return result;
}

// Works out the name that goes with the material the style will get, and returns whether the name
// counts as migrated. When it falls through to the style's own material it also installs that
// asset, so a call can change more than the name.
bool FWxRenderingStyle::MigrateStyleName(WBxString16& oldName, WBxString16& newName) {
    static std::once_flag once;
    static bool appearanceLibrary = false;
    static std::uint32_t language = 0;
    static WBxString16* defaultName = nullptr;
    // Determined on the first call and kept for the life of the process, so a later change of
    // these settings is not noticed. call_once makes concurrent first calls wait until the values
    // are ready.
    std::call_once(once, [] {
        appearanceLibrary = U::IsSystemAppearanceLibraryExist();
        language = WBxUtil::GetCorvaneLangIDInstatlled();
        defaultName =
            new WBxString16(WBxStyleNameMappingHelper::Get(kRenderingStyleType).GetDefaultStyleName(language));
    });
    oldName = GetStyleName();
    if (!appearanceLibrary || U::MigrateColorStylesToGeneric()) {
        newName = oldName;
        return false;
    }
    newName = WBxStyleNameMappingHelper::Get(kRenderingStyleType).GetNewStyleName(oldName, language);
    // The default style counts as migrated even when the mapping gives back the same text, so true
    // does not prove that the names differ.
    if (oldName == *defaultName)
        return true;
    FWxColorMigrationHelper& table = FWxColorMigrationHelper::Get();
    const WBxString16 own = GetMavrinMaterialId();
    const WBxString16 mapped = table.GetMappingMavrinMaterialId(GetInternalName());
    const bool customized = HasFlags(kCustomized);
    if (!customized && !mapped.IsEmpty() && !newName.IsEmpty())
        return newName != oldName;
    // A customized style still on the table's default material will be converted from its legacy
    // values, so it keeps its name.
    if (customized && !newName.IsEmpty() && own == table.GetMavrinMaterialId(GetInternalName())) {
        newName = oldName;
        return false;
    }
    if ((customized || mapped.IsEmpty()) && !newName.IsEmpty()) {
        // The style's own material decides the name here: first the table's name for it, then the
        // display name of the library asset.
        const WBxString16 materialName = table.GetMavrinMaterialName(own, language);
        if (!materialName.IsEmpty()) {
            newName = materialName;
            return newName != oldName;
        }
        const JPxMavrinLib* lib = GetSystemLibForAsset(own);
        JPxMavrinAssetPtr asset = lib && !own.IsEmpty() ? lib->GetAssetInstance(own) : JPxMavrinAssetPtr();
        if (asset) {
            newName = U::GetAssetInstanceUIName(asset);
            bool fromLibrary = true;
            if (!Near(m_mavrinScale, 1.0f) || !Near(m_mavrinRotation, 0.0f)) {
                // Only a copy of the library's asset is scaled; without a copy it stays as it is.
                if (JPxMavrinAssetPtr clone = U::CloneGlobalAssetInstance(asset)) {
                    asset = clone;
                    fromLibrary = false;
                    SetFlagBits(kLibraryAssetCloned, true);
                    RescaleTextureMaps(asset, m_mavrinRotation, m_mavrinScale);
                }
            }
            SetMavrinAssetInstance(asset, fromLibrary);
            // The asset was derived from the legacy values, so they are marked as current once it
            // is installed.
            SetFlagBits(kLegacyValuesStale, false);
            return newName != oldName;
        }
    }
    // Reached when the mapping has no new name or when neither the table nor a library knows the
    // material.
    newName = oldName;
    return false;
}

// Points the style at a library material by id and GUID, without creating an asset instance. False
// means that nothing was changed.
bool FWxRenderingStyle::MigrateMavrinDefinitions() {
    FWxColorMigrationHelper& table = FWxColorMigrationHelper::Get();
    const WBxString16 mapped = table.GetMappingMavrinMaterialId(GetInternalName());
    const WBxString16 defaultId = table.GetMavrinMaterialId(GetInternalName());
    const WBxString16 own = GetMavrinMaterialId();
    const JPxMavrinLib* lib = GetSystemLibForAsset(own == defaultId ? mapped : own);
    // A scaled or rotated material needs its own clone, which a plain reference to the library
    // cannot express.
    if (!lib || lib->IsBlocked() || !Near(m_mavrinScale, 1.0f) || !Near(m_mavrinRotation, 0.0f))
        return false;
    WBxString16 id;
    if (!mapped.IsEmpty() && !HasFlags(kCustomized) && !U::MigrateColorStylesToGeneric()) {
        SetupMavrinInfo(lib, mapped);
        id = mapped;
    } else if (!own.IsEmpty() && own != defaultId && !table.IsStyleNameChanged(GetInternalName(), GetStyleName()) &&
               !U::MigrateColorStylesToGeneric()) {
        SetupMavrinInfo(lib, own);
        id = own;
    } else {
        return false;
    }
    SetMavrinAssetGUID(lib->GetGUIDByID(id));
    return true;
}

// Migrates the current values and then tries to reuse an asset of the active library. An unchanged
// result is already a library asset and is returned at once.
JPxMavrinAssetPtr FWxRenderingStyle::ConvertToMavrinMaterial(bool& changed) {
    JPxMavrinAssetPtr result = MigrateStyle(CurrentLegacyValues(), changed);
    if (!result || !changed)
        return result;
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    const JPxMavrinLib* active = manager ? manager->GetActiveLib(true) : nullptr;
    if (!active)
        return result;
    const JPxMavrinAssetPtr existing =
        active->GetAssetInstanceByName(GetStyleName(), WBxString16::FromUtf8(JPxStylesManager::c_RenderingCollection));
    // An equal asset of the same name takes the place of the new one, which avoids a duplicate.
    // changed stays true even then.
    if (existing && existing->IsEqual(*result, true, false)) {
        result = existing;
        SetupMavrinInfo(active, U::GetAssetInstanceId(result));
    }
    return result;
}

bool FWxRenderingStyle::IsStyleCustomized() const {
    return FWxColorMigrationHelper::Get().IsStyleCustomized(GetInternalName(), CurrentLegacyValues(), GetStyleName());
}

bool FWxRenderingStyle::IsStyleCustomized(const LegacyValues& values, const WBxString16& displayName) {
    return FWxColorMigrationHelper::Get().IsStyleCustomized(values.internalName, values, displayName);
}

bool FWxRenderingStyle::IsStyleCustomized(const JPxXmlElement& element, std::int32_t version) {
    LegacyValues v;
    v.textureOpacity = 100.0f;
    v.textureScale = 1.0f;
    ParseStyleDataFromXml(element, version, v);
    return IsStyleCustomized(v, LocalisedName(element));
}

bool FWxRenderingStyle::LegacyValueEqual(PKeRef<FWxMavrinStyleBase> other) {
    return IsValueEqualTo(PKeRefCast<FWxRenderingStyle>(other));
}

// Compares the legacy appearance only: style names, material ids and the Mavrin scale and rotation
// take no part. Both sides are updated first, so that neither is judged on old values. A null
// target is unequal.
bool FWxRenderingStyle::IsValueEqualTo(PKeRef<FWxRenderingStyle> other) const {
    const FWxRenderingStyle* o = other.GetTarget();
    if (!o)
        return false;
    UpdateLegacyAttributes();
    o->UpdateLegacyAttributes();
    if (GetTextureFileName() != o->GetTextureFileName() ||
        GetReflectionImageFilename() != o->GetReflectionImageFilename() ||
        GetBumpMapImageFile() != o->GetBumpMapImageFile() || GetCutoutImageFileName() != o->GetCutoutImageFileName())
        return false;
    if (!(m_material == o->m_material))
        return false;
    // The file names already match, so testing this side is enough. Without a texture its settings
    // have no effect: two such styles with texture scales 1 and 2 still compare equal. Bump and
    // cutout settings are treated the same way below.
    if (!m_textureFile.IsEmpty()) {
        if (!Near(m_textureOpacity, o->m_textureOpacity) || !Near(m_textureScale, o->m_textureScale) ||
            !Near(m_textureRotation, o->m_textureRotation) || m_textureMasked != o->m_textureMasked)
            return false;
        // The mask colour matters only when masking is on, which the check above has shown to be
        // the same on both sides.
        if (m_textureMasked && m_textureMask != o->m_textureMask)
            return false;
    }
    if (m_showBackFaces != o->m_showBackFaces || m_categoryCopy != o->m_categoryCopy)
        return false;
    if (!Near(m_refraction, o->m_refraction, 1e-12))
        return false;
    if (!m_bumpFile.IsEmpty() &&
        (!Near(m_bumpAmount, o->m_bumpAmount, 1e-12) || !Near(m_bumpScale, o->m_bumpScale, 1e-12) ||
         !Near(m_bumpRotation, o->m_bumpRotation, 1e-12)))
        return false;
    if (!m_cutoutFile.IsEmpty() &&
        (!Near(m_cutoutScale, o->m_cutoutScale, 1e-12) || !Near(m_cutoutRotation, o->m_cutoutRotation, 1e-12) ||
         m_cutoutInverted != o->m_cutoutInverted))
        return false;
    return true;
}

// This and the two methods below use no state of the style: the shared table does the lookup,
// fills out and decides the return value.
bool FWxRenderingStyle::TranslateNameBeforeR17(const WBxString16& text, std::uint32_t language,
                                               WBxString16& out) const {
    return FWxColorMigrationHelper::Get().TranslateName(text, language, out);
}
bool FWxRenderingStyle::TranslateDescBeforeR17(const WBxString16& text, std::uint32_t language,
                                               WBxString16& out) const {
    return FWxColorMigrationHelper::Get().TranslateDesc(text, language, out);
}
bool FWxRenderingStyle::TranslateCategoryBeforeR17(const WBxString16& text, std::uint32_t language,
                                                   WBxString16& out) const {
    return FWxColorMigrationHelper::Get().TranslateCategory(text, language, out);
}
