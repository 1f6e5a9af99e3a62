/*
 * Creates, copies and edits material styles, keeping legacy values in step with a material asset.
 * The setters for asset-backed values ask for an editable asset, write the converted value there
 * if they get one, and then store the legacy member; several also record an edit flag, which
 * UpdateDependents passes on in an event. In the other direction, legacy getters call
 * RefreshLegacyValues first, which derives the members again when they are marked stale. The
 * static creators place styles in a segment, and a factory object registers the XML and library
 * creators with the styles framework.
 */
#include "appearance/rendering/RenderingStyle.h"

#include "appearance/rendering/RenderingStyleAssets.h"
#include "graphics/NamedValue.h"
#include "jp/LocalStylesManager.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"
#include "jp/StylesManager.h"
#include "pke/Dump.h"
#include "pke/Meta.h"
#include "pke/Notifier.h"
#include "pke/Segment.h"
#include "qg/ImageStyle.h"
#include "wbx/Message.h"

using namespace FWxRenderingStyleAssets;

const wchar_t* const FWxRenderingStyle::kDefaultMaterialId = L"CvnGen-071";

namespace {

/// The display name of the rendering collection in the message resources.
constexpr std::uint32_t kCollectionNameMessage = 0x60050151;

using NamedBool = Corvane::Graphics::Utility::NamedValue<bool>;

// Built on the first call and never deleted, so the setting is usable whatever the order in which
// static objects start up or go away. The default lets cut-out surfaces show their insides; the
// transparency setting below defaults to off.
const NamedBool& ShowCutoutInteriorFaces() {
    static const auto* setting = new NamedBool(L"ShowCutoutInteriorFaces", true);
    return *setting;
}
const NamedBool& ShowTransparencyInteriorFaces() {
    static const auto* setting = new NamedBool(L"ShowTransparencyInteriorFaces", false);
    return *setting;
}

// The named settings are known to the settings store from the start, like every setting of the module.
const bool kSettingsRegistered = (ShowCutoutInteriorFaces(), ShowTransparencyInteriorFaces(), true);

// Gives 0 when the class has no meta type, so the factory can ask for the version without a check
// of its own.
std::int32_t StoredVersion() {
    const PKeMetaType* meta = _InitMeta(static_cast<const FWxRenderingStyle*>(nullptr));
    return meta ? meta->GetRevID() : 0;
}
// CreateStyle is overloaded; this wrapper fixes the XML overload and gives the factory a plain
// function to point at.
FWxStyle* CreateFromXml(const JPxXmlElement& element, std::int32_t version) {
    return FWxRenderingStyle::CreateStyle(element, version);
}

/// The factory of rendering styles, registered while the module is loaded.
const JPxStylesFactory kFactory(JPxStylesManager::c_RenderingCollection, &CreateFromXml, &StoredVersion, nullptr,
                                &FWxRenderingStyle::CreateStyleFromLib, nullptr);

/// 1 / v for a scale; a scale of 0 writes a large finite factor instead of infinity.
double InverseScale(double v) { return v == 0.0 ? FWxRenderingStyle::kZeroScaleInverse : 1.0 / v; }

// Adds a single turn to a negative angle: -90 becomes 270, while 0 and positive angles pass
// unchanged, even above 360.
double PositiveDegrees(double v) { return v < 0.0 ? v + 360.0 : v; }

PKeMetaType* Meta() { return _InitMeta(static_cast<const FWxRenderingStyle*>(nullptr)); }

// A null segment means the caller has no home for the style, which then goes to a transient
// segment.
PKeSegment* Home(PKeSegment* segment) { return segment ? segment : PKe::TransientSegment(1); }

} // namespace

// The caller owns the heap copy. UpdateDependents keeps its event on the stack, so whoever holds
// on to an event after the notification needs such a copy.
std::unique_ptr<PKeEvent> FWxStyleEditEvent::Clone() const {
    return std::unique_ptr<PKeEvent>(new (*this) FWxStyleEditEvent(*this));
}

// ---- Creation ----

FWxRenderingStyle::FWxRenderingStyle(const WBxString16& name, std::int32_t editFlag)
    : FWxMavrinStyleBase(name, editFlag) {
    SetHidden(true);
}

FWxRenderingStyle::FWxRenderingStyle(const WBxString16& name, std::int32_t editFlag, const JPxMavrinAssetPtr& asset)
    : FWxMavrinStyleBase(name, editFlag) {
    // A null asset leaves a plain hidden style without material ids.
    if (asset) {
        // The base version is named on purpose: inside a constructor the object is still being
        // built, and the one thing the override adds, emptying the cached thumbnail path, is done
        // on the next line.
        FWxMavrinStyleBase::SetMavrinAssetInstance(asset, true);
        m_thumbnailPath = WBxString16();
        SetMavrinMaterialId(JPxMavrinUtil::GetAssetInstanceId(asset));
        SetMavrinLibraryId(JPxMavrinUtil::GetAssetInstanceLibId(asset));
        SetStyleDescription(JPxMavrinUtil::GetAssetInstanceDescrip(asset));
        FWxStyle::SetCategory(JPxMavrinUtil::GetAssetInstanceCategories(asset));
        // Looks up the library by the id stored a few lines above, so the ids must be set first.
        // When the library is found, the instance is registered there under the material id and
        // GUID.
        const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
        if (JPxMavrinLib* lib = manager ? manager->GetLib(GetMavrinLibraryId()) : nullptr)
            lib->SetAssetInstance(GetMavrinMaterialId(), asset->GetGUID(), asset);
        SetMavrinAssetGUID(asset->GetGUID());
    }
    SetHidden(true);
}

FWxRenderingStyle::FWxRenderingStyle(const PKeStream* stream) : FWxMavrinStyleBase(stream) {}

FWxRenderingStyle::~FWxRenderingStyle() {
    for (std::int32_t index : {m_texturePathIndex, m_reflectionPathIndex, m_bumpPathIndex, m_cutoutPathIndex})
        ForgetExternalizedPath(index);
}

FWxRenderingStyle* FWxRenderingStyle::CreateStyle(PKeSegment* segment, const WBxString16& name, std::int32_t editFlag) {
    return new (Meta(), Home(segment)) FWxRenderingStyle(name, editFlag);
}

FWxRenderingStyle* FWxRenderingStyle::CreateStyle(PKeSegment* segment, const WBxString16& name, std::int32_t editFlag,
                                                  const FWxRenderingStyle* source) {
    FWxRenderingStyle* style = CreateStyle(segment, name, editFlag);
    // The copy is made by assignment after construction, so image paths get the treatment
    // operator= gives them. A null source leaves the new style with its defaults.
    if (source)
        *style = *source;
    return style;
}

FWxRenderingStyle* FWxRenderingStyle::CreateStyle(PKeSegment* segment, const WBxString16& name, std::int32_t editFlag,
                                                  const JPxMavrinAssetPtr& asset) {
    // Tested before allocation, so no half-made style is left in the segment. The overload below
    // relies on this null and reads the asset's names only after a style came back.
    if (!asset)
        return nullptr;
    return new (Meta(), Home(segment)) FWxRenderingStyle(name, editFlag, asset);
}

FWxRenderingStyle* FWxRenderingStyle::CreateStyle(PKeSegment* segment, std::int32_t editFlag,
                                                  const JPxMavrinAssetPtr& asset) {
    FWxRenderingStyle* style = CreateStyle(segment, WBxString16(), editFlag, asset);
    if (style) {
        style->AssignInternalName(JPxMavrinUtil::GetInternalName(asset));
        style->SetStyleName(JPxMavrinUtil::GetAssetInstanceUIName(asset));
    }
    return style;
}

FWxRenderingStyle* FWxRenderingStyle::CreateStyle(
    PKeSegment* segment, const WBxString16& name, std::int32_t editFlag, const QGxMaterial& material,
    const WBxString16& textureFile, bool textureMasked, const QGxColor& textureMask, float textureOpacity,
    float textureScale, float textureRotation, bool showBackFaces, const WBxString16& category,
    const WBxString16& reflectionFile, double refraction, const WBxString16& bumpFile, double bumpAmount,
    double bumpScale, double bumpRotation, const WBxString16& cutoutFile, double cutoutScale, double cutoutRotation,
    bool cutoutInverted, const WBxString16& mavrinMaterialId, float mavrinScale, float mavrinRotation) {
    FWxRenderingStyle* s = new (Meta(), Home(segment)) FWxRenderingStyle(name, editFlag);
    s->SetMavrinMaterialId(mavrinMaterialId);
    // Plain values go straight into the members. The setters would look for an editable asset and
    // raise edit flags, neither of which is wanted while the style is being filled from given
    // values.
    s->m_material = material;
    s->m_textureMasked = textureMasked;
    s->m_textureMask = textureMask;
    s->m_textureOpacity = textureOpacity;
    s->m_textureScale = textureScale;
    s->m_textureRotation = textureRotation;
    s->m_showBackFaces = showBackFaces;
    s->m_refraction = refraction;
    s->m_bumpAmount = bumpAmount;
    s->m_bumpScale = bumpScale;
    s->m_bumpRotation = bumpRotation;
    s->m_cutoutScale = cutoutScale;
    s->m_cutoutRotation = cutoutRotation;
    s->m_cutoutInverted = cutoutInverted;
    s->m_mavrinScale = mavrinScale;
    s->m_mavrinRotation = mavrinRotation;
    // Images do go through their setters, because a path has to be stored together with its path
    // state. The false keeps the asset out of it.
    s->SetTextureFileName(textureFile, false);
    s->SetBumpMapImageFile(bumpFile, false);
    s->SetCutoutImageFileName(cutoutFile, false);
    s->SetReflectionImageFilename(reflectionFile);
    s->FWxStyle::SetCategory(category);
    // GetCategory answers from this copy and not from the base, so both have to be set.
    s->m_categoryCopy = category;
    s->SetHidden(true);
    return s;
}

// Gives null when the library manager, the system library or the default material is absent;
// callers must check.
FWxRenderingStyle* FWxRenderingStyle::CreateDefaultStyle(PKeSegment* segment, std::int32_t editFlag) {
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    const JPxMavrinLib* lib = manager ? manager->GetSystemPhysicalLib() : nullptr;
    if (!lib)
        return nullptr;
    const JPxMavrinAssetPtr asset = lib->GetAssetInstance(kDefaultMaterialId, lib->GetGUIDByID(kDefaultMaterialId));
    return asset ? CreateStyle(segment, editFlag, asset) : nullptr;
}

FWxStyle* FWxRenderingStyle::CreateStyleFromLib(const WBxString16& materialId, const WBxString16& libraryId) {
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    const JPxMavrinLib* lib = manager ? manager->GetLib(libraryId) : nullptr;
    if (!lib)
        return nullptr;
    // The style only names its material: ids, GUID and display names are recorded, but no asset
    // instance is fetched or attached here.
    FWxRenderingStyle* style = CreateStyle(PKe::TransientSegment(1), WBxString16(), 0);
    style->AssignInternalName(lib->GetInternalNameByID(materialId));
    style->SetStyleName(lib->GetUINameByID(materialId));
    style->SetMavrinMaterialId(materialId);
    style->SetMavrinLibraryId(libraryId);
    style->SetMavrinAssetGUID(lib->GetGUIDByID(materialId));
    return style;
}

// ---- Assignment and comparison ----

FWxRenderingStyle& FWxRenderingStyle::operator=(const FWxRenderingStyle& s) {
    FWxMavrinStyleBase::operator=(s);
    if (this == &s)
        return *this;
    m_material = s.m_material;
    for (ImageKind kind : {ImageKind::kTexture, ImageKind::kBump, ImageKind::kCutout, ImageKind::kReflection}) {
        // States below 1 describe the path by themselves, so path, state and image session are
        // copied as they are. A state such as 3 is entry 3 of the source document's path table and
        // means nothing in another document; that path is resolved to its name and stored anew
        // through SetPath.
        const std::int32_t state = s.PathState(kind);
        if (state < 1) {
            // Release the entry this style held; the source's state is not one of this document's.
            ForgetExternalizedPath(PathState(kind));
            StoredPath(kind) = s.StoredPath(kind);
            PathState(kind) = state;
            Session(kind) = s.Session(kind);
        } else {
            SetPath(kind, s.ResolvePath(kind), false);
        }
    }
    m_textureMasked = s.m_textureMasked;
    m_textureMask = s.m_textureMask;
    m_textureOpacity = s.m_textureOpacity;
    m_textureScale = s.m_textureScale;
    m_textureRotation = s.m_textureRotation;
    m_showBackFaces = s.m_showBackFaces;
    m_categoryCopy = s.m_categoryCopy;
    m_refraction = s.m_refraction;
    m_bumpAmount = s.m_bumpAmount;
    m_bumpScale = s.m_bumpScale;
    m_bumpRotation = s.m_bumpRotation;
    m_cutoutScale = s.m_cutoutScale;
    m_cutoutRotation = s.m_cutoutRotation;
    m_cutoutInverted = s.m_cutoutInverted;
    m_mavrinScale = s.m_mavrinScale;
    m_mavrinRotation = s.m_mavrinRotation;
    m_tintColor = s.m_tintColor;
    m_genericDiffuse = s.m_genericDiffuse;
    m_genericDiffuseFade = s.m_genericDiffuseFade;
    m_genericGlossiness = s.m_genericGlossiness;
    m_genericIsMetal = s.m_genericIsMetal;
    m_genericReflectivity0 = s.m_genericReflectivity0;
    m_genericReflectivity90 = s.m_genericReflectivity90;
    m_genericTransparency = s.m_genericTransparency;
    m_genericTranslucency = s.m_genericTranslucency;
    m_genericRefraction = s.m_genericRefraction;
    m_genericSelfIllumLuminance = s.m_genericSelfIllumLuminance;
    m_genericSelfIllumTemp = s.m_genericSelfIllumTemp;
    return *this;
}

FWxStyle& FWxRenderingStyle::operator=(const FWxStyle& other) {
    // A style of another class leaves this one unchanged, without any error.
    if (const auto* style = dynamic_cast<const FWxRenderingStyle*>(&other))
        *this = *style;
    return *this;
}

bool FWxRenderingStyle::operator==(const FWxStyle& other) const { return FWxMavrinStyleBase::operator==(other); }

// ---- Legacy values ----

void FWxRenderingStyle::RefreshLegacyValues() const {
    // The getters are const yet may change the object here. Code that reads a legacy member
    // directly must call this first or it may see values from before the last asset change.
    if (HasFlags(kLegacyValuesStale))
        UpdateLegacyAttributes();
}

// The reference points at the member itself, so later edits or a new derivation show through it;
// copy the material to keep its present state.
const QGxMaterial& FWxRenderingStyle::GetRenderAttributes() const {
    RefreshLegacyValues();
    return m_material;
}
float FWxRenderingStyle::GetTextureOpacity() const {
    RefreshLegacyValues();
    return m_textureOpacity;
}
float FWxRenderingStyle::GetTextureScale() const {
    RefreshLegacyValues();
    return m_textureScale;
}
float FWxRenderingStyle::GetTextureRotation() const {
    RefreshLegacyValues();
    return m_textureRotation;
}
double FWxRenderingStyle::GetRefraction() const {
    RefreshLegacyValues();
    return m_refraction;
}
double FWxRenderingStyle::GetBumpMapAmount() const {
    RefreshLegacyValues();
    return m_bumpAmount;
}
double FWxRenderingStyle::GetBumpMapScale() const {
    RefreshLegacyValues();
    return m_bumpScale;
}
double FWxRenderingStyle::GetBumpMapRotation() const {
    RefreshLegacyValues();
    return m_bumpRotation;
}
double FWxRenderingStyle::GetCutoutMaskScale() const {
    RefreshLegacyValues();
    return m_cutoutScale;
}
double FWxRenderingStyle::GetCutoutMaskRotation() const {
    RefreshLegacyValues();
    return m_cutoutRotation;
}
bool FWxRenderingStyle::IsCutoutImageInverted() const {
    RefreshLegacyValues();
    return m_cutoutInverted;
}

bool FWxRenderingStyle::GetShowBackFaces() const {
    RefreshLegacyValues();
    if (m_showBackFaces)
        return true;
    // With this setting on, a texture with a chroma key or any cutout image is enough to show back
    // faces, since the inside can be seen through the holes.
    if (ShowCutoutInteriorFaces().GetValue()) {
        const WBxString16 texture = GetTextureFileName();
        if (!texture.IsEmpty() && QGxTextureStyle::HasChromaKey(texture))
            return true;
        if (!GetCutoutImageFileName().IsEmpty())
            return true;
    }
    // Needs both the setting and a diffuse alpha below 1. With the default setting of false, an
    // alpha of 0.5 does not show back faces. m_material can be read directly because the refresh
    // ran at the top.
    return ShowTransparencyInteriorFaces().GetValue() && m_material.GetDiffuseColor().a < 1.0f;
}

void FWxRenderingStyle::SetRenderAttributes(const QGxMaterial& material) {
    // Work on a copy, because shininess and opacity are put back after conversion and the stored
    // material should hold those converted values.
    QGxMaterial copy = material;
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true)) {
        for (auto [definition, colour] : {std::pair{JPxMavrinDefs::s_ambientColor, copy.GetAmbientColor()},
                                          std::pair{JPxMavrinDefs::s_diffuseColor, copy.GetDiffuseColor()}}) {
            // An asset may have no property for this definition; the colour is then left out of
            // the asset but still reaches m_material below.
            const WBxString16 name = JPxMavrinUtil::FindMavrinPropertyName(asset, definition);
            if (!name.IsEmpty())
                JPxMavrinUtil::SetPropertyValue(asset, name, colour);
        }
        m_genericDiffuse = copy.GetDiffuseColor();
        WriteAssetValue(asset, JPxMavrinDefs::s_specularColor, copy.GetSpecularColor(), false);
        WriteAssetValue(asset, JPxMavrinDefs::s_emissiveColor, copy.GetEmissiveColor(), false);
        // Shininess runs to 100 in the legacy material and to 1 in the asset: 50 gives g = 0.5.
        // The same g also becomes the reflectivity at both angles.
        const float g = copy.GetShininess() / 100.0f;
        WriteAssetValue(asset, JPxMavrinDefs::s_shininess, static_cast<double>(g), false);
        copy.SetShininess(g * 100.0f);
        m_genericGlossiness = g;
        JPxMavrinUtil::SetPropertyValue(asset, L"generic_reflectivity_at_0deg", static_cast<double>(g));
        JPxMavrinUtil::SetPropertyValue(asset, L"generic_reflectivity_at_90deg", static_cast<double>(g));
        m_genericReflectivity0 = g;
        m_genericReflectivity90 = g;
        // The asset stores transparency, the complement of alpha: a diffuse alpha of 0.75 writes
        // 0.25, and the copy's opacity is set back to 0.75.
        const float t = 1.0f - copy.GetDiffuseColor().a;
        WriteAssetValue(asset, JPxMavrinDefs::s_transparency, static_cast<double>(t), false);
        m_genericTransparency = t;
        copy.SetOpacity(1.0f - t);
    }
    m_material = copy;
    MarkEdited(kEditMaterial);
}

void FWxRenderingStyle::SetTextureOpacity(float v) {
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true))
        WriteAssetValue(asset, JPxMavrinDefs::s_textureOpacity, 1.0 - static_cast<double>(v), true);
    m_textureOpacity = v;
    MarkEdited(kEditTextureOpacity);
}

void FWxRenderingStyle::SetTextureScale(float v) {
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true)) {
        // The asset holds the reciprocal of the scale, the same for U and V: a scale of 4 writes
        // 0.25. A scale of 0 writes kZeroScaleInverse, as 1 / 0 would be infinite.
        const double inverse = InverseScale(v);
        WriteAssetValue(asset, JPxMavrinDefs::s_textureScaleU, inverse, true);
        WriteAssetValue(asset, JPxMavrinDefs::s_textureScaleV, inverse, true);
        // The member takes the value after a trip through the reciprocal, so rounding can move it
        // slightly away from v. Zero is handled apart to avoid the division and stays 0.
        m_textureScale = v == 0.0f ? 0.0f : 1.0f / (1.0f / v);
    } else {
        m_textureScale = v;
    }
    MarkEdited(kEditTextureScale);
}

void FWxRenderingStyle::SetTextureRotation(float v) {
    // Only the asset gets the angle without a sign. For v = -90 it receives 270, while the member
    // below keeps -90, so the two forms differ by a full turn.
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true))
        WriteAssetValue(asset, JPxMavrinDefs::s_textureRotation, PositiveDegrees(v), true);
    m_textureRotation = v;
    MarkEdited(kEditTextureRotation);
}

// EEditFlags has no bit for bump values, so the bump setters and SetRefraction do not call
// MarkEdited, and such an edit alone adds nothing for UpdateDependents to report.
void FWxRenderingStyle::SetBumpMapAmount(double v) {
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true))
        WriteAssetValue(asset, JPxMavrinDefs::s_bumpMapAmount, v, true);
    m_bumpAmount = v;
}

void FWxRenderingStyle::SetBumpMapScale(double v) {
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true)) {
        const double inverse = InverseScale(v);
        WriteAssetValue(asset, JPxMavrinDefs::s_bumpMapScaleU, inverse, true);
        WriteAssetValue(asset, JPxMavrinDefs::s_bumpMapScaleV, inverse, true);
        // Same round trip as for the texture scale, in double precision; the plain value is kept
        // when there is no editable asset.
        m_bumpScale = v == 0.0 ? 0.0 : 1.0 / (1.0 / v);
    } else {
        m_bumpScale = v;
    }
}

void FWxRenderingStyle::SetBumpMapRotation(double v) {
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true))
        WriteAssetValue(asset, JPxMavrinDefs::s_bumpMapRotation, PositiveDegrees(v), true);
    m_bumpRotation = v;
}

void FWxRenderingStyle::SetRefraction(double v) {
    if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true)) {
        const WBxString16 name = JPxMavrinUtil::FindMavrinPropertyName(asset, JPxMavrinDefs::s_refraction);
        // The member is set even if the asset lacks a refraction property, so the getter returns v
        // until the values are next derived from the asset.
        if (!name.IsEmpty())
            JPxMavrinUtil::SetPropertyValue(asset, name, v);
    }
    m_refraction = v;
}

void FWxRenderingStyle::SetTextureMask(const QGxColor& color) {
    m_textureMask = color;
    MarkEdited(kEditTextureMask);
}

void FWxRenderingStyle::SetShowBackFaces(bool on) {
    // Compares with the style's own switch and not with GetShowBackFaces, which the named settings
    // can turn true. Setting the same value again raises no flag and so causes no notification.
    if (on != m_showBackFaces) {
        m_showBackFaces = on;
        MarkEdited(kEditShowBackFaces);
    }
}

void FWxRenderingStyle::SetCategory(const WBxString16& name, bool updateAsset) {
    if (updateAsset) {
        WBxString16 current;
        // The current category is read from the ordinary instance first, so an editable one is
        // requested only when the name really differs.
        ReadAssetValue(GetMavrinAssetInstance(false), JPxMavrinDefs::s_category, current, false);
        if (current != name) {
            if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(false)) {
                const WBxString16 property = JPxMavrinUtil::FindMavrinPropertyName(asset, JPxMavrinDefs::s_category);
                if (!property.IsEmpty())
                    JPxMavrinUtil::SetPropertyValue(asset, property, name);
            }
        }
    }
    FWxStyle::SetCategory(name);
    m_categoryCopy = name;
}

bool FWxRenderingStyle::UsesTextures() const {
    const bool uses =
        !GetTextureFileName().IsEmpty() || !GetBumpMapImageFile().IsEmpty() || !GetReflectionImageFilename().IsEmpty();
    RefreshLegacyValues();
    return uses;
}

// ---- Framework operations ----

bool FWxRenderingStyle::SetMavrinAssetInstance(const JPxMavrinAssetPtr& asset, bool fromLibrary) const {
    const bool set = FWxMavrinStyleBase::SetMavrinAssetInstance(asset, fromLibrary);
    // The cached thumbnail belongs to the previous material. It is dropped whatever the base
    // answered; the member is mutable, so this const method may do it.
    m_thumbnailPath = WBxString16();
    return set;
}

bool FWxRenderingStyle::SetMavrinData(JPxAssetPropDataSet* values) {
    const bool set = FWxMavrinStyleBase::SetMavrinData(values);
    // Runs only after the base accepted the data, because the new values may bring image paths of
    // their own that have to be made relative again.
    if (set)
        MakeTexturePathsRelative(GetMavrinAssetInstance(true));
    return set;
}

void FWxRenderingStyle::UpdateDependents() {
    // Without recorded edits no event goes out. The flags are copied into the event before
    // MarkEdited(0) is called, so the observers still see what changed.
    if (GetEditedFlags() != 0) {
        const FWxStyleEditEvent event(this, GetEditedFlags());
        PKeNotifier::NotifyOf(event, PKeNotifier::kHardwareSupportMask);
        MarkEdited(0);
    }
}

void FWxRenderingStyle::ReConnectAsset(PKeRef<FWxMavrinStyleBase> other) {
    FWxMavrinStyleBase* style = other.GetTarget();
    // The call is turned round: the other style is asked to reconnect to this one. A null target
    // is ignored, and so is another rendering style, which keeps two of them from calling each
    // other back and forth.
    if (style && !dynamic_cast<FWxRenderingStyle*>(style))
        style->ReConnectAsset(PKeRef<FWxMavrinStyleBase>(this));
}

void FWxRenderingStyle::ReConnectAsset() {
    const FWxStylesCollection* collection = GetOwningCollection();
    auto* manager = dynamic_cast<JPxLocalStylesManager*>(collection ? collection->GetStylesManager() : nullptr);
    // Only a local styles manager is handled. Past this point the collection is known to be
    // non-null as well, since the manager was obtained through it.
    if (!manager)
        return;
    FWxStylesCollection* materials =
        manager->GetCollection(JPxStylesManager::c_MaterialCollection, collection->GetLibraryId(), false);
    if (!materials)
        return;
    // Each material style of the same library id is passed to the overload above, which filters
    // out rendering styles. The dynamic_cast makes the static_cast below valid by skipping styles
    // of other classes.
    for (FWxStyle* style : materials->GetStyles())
        if (dynamic_cast<FWxMavrinStyleBase*>(style) && style != this)
            ReConnectAsset(PKeRef<FWxMavrinStyleBase>(static_cast<FWxMavrinStyleBase*>(style)));
}

WBxString16 FWxRenderingStyle::GetStylesCollectionName() const { return WBx::LoadWBxMessage(kCollectionNameMessage); }

// The fixed key under which the factory is registered. GetStylesCollectionName returns text from
// the message resources instead, so it is for display and not for lookups.
std::string FWxRenderingStyle::GetInternalStylesCollectionName() const {
    return JPxStylesManager::c_RenderingCollection;
}

veltrin::platform::assets::IAssetInstance* FWxRenderingStyle::GetStyleAssetInstance(WBxGUID& guid) const {
    // The GUID is filled in first, whether or not there is an asset, so a null result can still
    // come with an id.
    guid = GetMavrinAssetGUID();
    return GetMavrinAssetInstance(true).get();
}

void FWxRenderingStyle::Dump_Attributes(PKeDumpAttrs& attrs) const {
    FWxMavrinStyleBase::Dump_Attributes(attrs);
    // This part reads the members directly and does not refresh stale values, so it shows the
    // stored state: raw paths next to their states, where 1 or more is a path table index.
    const QGxColor& d = m_material.GetDiffuseColor();
    attrs.AddAttr(L"Diffuse", WBxString16::FromUtf8(std::to_string(d.r) + " " + std::to_string(d.g) + " " +
                                                    std::to_string(d.b) + " " + std::to_string(d.a)));
    attrs.AddAttr(L"TextureFile", m_textureFile);
    attrs.AddAttr(L"TexturePathState", m_texturePathIndex);
    attrs.AddAttr(L"ReflectionFile", m_reflectionFile);
    attrs.AddAttr(L"ReflectionPathState", m_reflectionPathIndex);
    attrs.AddAttr(L"BumpFile", m_bumpFile);
    attrs.AddAttr(L"BumpPathState", m_bumpPathIndex);
    attrs.AddAttr(L"CutoutFile", m_cutoutFile);
    attrs.AddAttr(L"CutoutPathState", m_cutoutPathIndex);
    attrs.AddAttr(L"Category", m_categoryCopy);
}
