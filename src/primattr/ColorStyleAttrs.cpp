/*
 * Draws with rendering styles: takes a style's material and its texture, cut-out, bump and
 * reflection images, and sets them on a draw target inside a pushed state. Images live in a
 * texture store shared by the styles, and a style keeps only a session id for each, so the getters
 * load a file on demand and write the id back. The single attribute notes in the context's applied
 * word what it pushed, and OnUnApply undoes just that. The multi-style attribute holds a list of
 * references, each counted for its owner when added and given back when released.
 */
#include "primattr/ColorStyleAttrs.h"

#include "bqge/Matrix3d.h"
#include "bqge/Vector3d.h"
#include "jp/GlobalStyleList.h"
#include "jp/StylesManager.h"
#include "pke/Segment.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "qg/ImmediateContexts.h"

#include <algorithm>
#include <numbers>

namespace {

/// Colour, material, both texture parts, transparency and blending.
constexpr std::uint32_t kStyleState = QGxState::kColor | QGxState::kMaterial | QGxState::kTextures |
                                      QGxState::kTextureMatrices | QGxState::kTransparency | QGxState::kBlending;
/// The texture-coordinate set and the texture channels' options, saved by the single attribute.
constexpr std::uint32_t kStyleStateOptions = 3132;
constexpr std::uint32_t kMultiStyleStateOptions = 5;

/// Texture channels of the style's images.
constexpr std::int32_t kCutoutChannel = 80;
constexpr std::int32_t kBumpChannel = 16;
constexpr std::int32_t kReflectionChannel = 32;
constexpr std::int32_t kMultiStyleChannel = 6;

constexpr std::int32_t kFullSupport = 2;       // the graphics system is active
constexpr std::int32_t kReflectionOption = 30; // the driver option that draws reflection maps
constexpr double kOpaqueAbove = 0.66;          // an alpha above this is drawn opaque
constexpr double kMirrorOnceLeastScale = 1.01;

// Cut pixels are painted in this colour, and it is then declared the image's transparent colour.
const QGxColor kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

bool GraphicsSystemActive() { return GetVXRSupport() == kFullSupport; }

/// What a colour-style application did, in its word of the attribute context: it pushed the state; it
/// applied the material context.
constexpr std::uint64_t kAppliedPushed = 0x1;
// Kept apart from the push flag because the material context is applied only when the graphics
// system is active.
constexpr std::uint64_t kAppliedMaterial = 0x2;

QGxMaterial WithOpacity(QGxMaterial material, float alpha) {
    material.SetOpacity(alpha);
    return material;
}

/// A style's material as drawn: an alpha strictly between the opaque cut-off and 1 becomes 1.
QGxMaterial DrawnMaterial(const FWxRenderingStyle& style) {
    const QGxMaterial& m = style.GetRenderAttributes();
    const float a = m.GetOpacity();
    // 0.8 becomes 1 and 0.5 stays; 1 and above are returned untouched.
    return (a > kOpaqueAbove && a < 1.0f) ? WithOpacity(m, 1.0f) : m;
}

/// One of a style's four images, for the session-id getters.
struct ImageSlot {
    std::int32_t (FWxRenderingStyle::*get)() const;
    void (FWxRenderingStyle::*set)(std::int32_t) const;
    WBxString16 (FWxRenderingStyle::*file)() const;
};
constexpr ImageSlot kTextureSlot{&FWxRenderingStyle::GetTextureSessionID, &FWxRenderingStyle::SetTextureSessionID,
                                 &FWxRenderingStyle::GetTextureFileName};
constexpr ImageSlot kCutoutSlot{&FWxRenderingStyle::GetCutoutMaskSessionID, &FWxRenderingStyle::SetCutoutMaskSessionID,
                                &FWxRenderingStyle::GetCutoutImageFileName};
constexpr ImageSlot kBumpSlot{&FWxRenderingStyle::GetBumpTextureSessionID, &FWxRenderingStyle::SetBumpTextureSessionID,
                              &FWxRenderingStyle::GetBumpMapImageFile};
constexpr ImageSlot kReflectionSlot{&FWxRenderingStyle::GetReflectiomMapSessionID,
                                    &FWxRenderingStyle::SetReflectiomMapSessionID,
                                    &FWxRenderingStyle::GetReflectionImageFilename};

bool HoldsImage(std::int32_t id) {
    const QGxTextureStyle* ts = FWxRenderingStyle::GetStyleTextures(false);
    return ts && ts->HasImage(id);
}

/// The id of a slot's image, loading the file when the id asks for it (-1) or its image is gone. Every
/// slot, the reflection map's included, checks that a positive id still has its image.
std::int32_t SessionID(const FWxRenderingStyle* style, const ImageSlot& slot, bool share) {
    if (!style)
        return 0;
    const std::int32_t id = (style->*slot.get)();
    if (id > 0 && HoldsImage(id))
        return id;
    // A 0 is a settled answer, no image, and is handed back without touching the file; so are
    // negative ids other than -1.
    if (id <= 0 && id != -1)
        return id;
    // Stays 0 when the style names no file, and storing that 0 ends further attempts. Without a
    // texture store -1 is stored, so the next call tries again.
    std::int32_t fresh = 0;
    if (const WBxString16 file = (style->*slot.file)(); !file.IsEmpty()) {
        QGxTextureStyle* ts = FWxRenderingStyle::GetStyleTextures(true);
        fresh = ts ? ts->LoadImage(file, share, 0) : -1;
    }
    (style->*slot.set)(fresh);
    return fresh;
}

/// Whether the slot's image must be loaded before it is drawn: its id asks for a load, or its image is gone.
bool NeedsLoad(const FWxRenderingStyle* style, const ImageSlot& slot) {
    // Has to be asked before SessionID, which stores a new id and so makes a just loaded image
    // look like an old one.
    const std::int32_t id = (style->*slot.get)();
    return id <= 0 || !HoldsImage(id);
}

void DumpMaterialColorLine(CStringArray& lines, const wchar_t* header, const wchar_t* name, const QGxColor& c) {
    lines.Add(CString(header));
    CString line;
    line.Format(L"%s = %6.2f %6.2f %6.2f %6.2f", name, static_cast<double>(c.r), static_cast<double>(c.g),
                static_cast<double>(c.b), static_cast<double>(c.a));
    lines.Add(line);
}

/// The material and texture lines of one style in a dump.
void DumpStyleLines(CStringArray& lines, const FWxRenderingStyle& style) {
    const QGxMaterial& m = style.GetRenderAttributes();
    DumpMaterialColorLine(lines, L"material:", L"diffuse", m.GetDiffuseColor());
    DumpMaterialColorLine(lines, L"", L"ambient", m.GetAmbientColor());
    DumpMaterialColorLine(lines, L"", L"specular", m.GetSpecularColor());
    DumpMaterialColorLine(lines, L"", L"emissive", m.GetEmissiveColor());
    const WBxString16 texture = style.GetTextureFileName();
    if (texture.IsEmpty())
        return;
    lines.Add(CString(L"texture:"));
    lines.Add(CString(texture.c_str()));
    lines.Add(CString(L""));
    CString line;
    line.Format(L"rotn = %6.2f   scale = %6.2f", static_cast<double>(style.GetTextureRotation()),
                static_cast<double>(style.GetTextureScale()));
    lines.Add(line);
}

} // namespace

// ---- the single style ----

PMxColorStylePrimAttr::PMxColorStylePrimAttr(const PKeRef<FWxRenderingStyle>& style, int priority)
    : TNxColorMaterialPrimAttr(priority), m_colorStyle(style) {}

QGxColor PMxColorStylePrimAttr::GetColor() const { return QGxColor(0.0f, 0.0f, 0.0f, 0.0f); }

// An unreachable style gives the default material. The opacity is that of the style, cut-off
// applied, whereas OnApply uses the opacity in force on the target.
QGxMaterial PMxColorStylePrimAttr::GetMaterial() const {
    const FWxRenderingStyle* style = m_colorStyle.GetTarget();
    return style ? DrawnMaterial(*style) : QGxMaterial();
}

// Pass share as false to get a private copy whose pixels may be changed; this matters only when
// the call really loads, as an id whose image is held is returned as it is.
std::int32_t PMxColorStylePrimAttr::GetSessionTextureID(const FWxRenderingStyle* style, bool share) {
    return SessionID(style, kTextureSlot, share);
}
std::int32_t PMxColorStylePrimAttr::GetSessionCutoutMaskID(const FWxRenderingStyle* style, bool share) {
    return SessionID(style, kCutoutSlot, share);
}
std::int32_t PMxColorStylePrimAttr::GetSessionBumpTextureID(const FWxRenderingStyle* style) {
    return SessionID(style, kBumpSlot, true);
}
std::int32_t PMxColorStylePrimAttr::GetSessionReflectionMapID(const FWxRenderingStyle* style) {
    return SessionID(style, kReflectionSlot, true);
}

QGxImage* PMxColorStylePrimAttr::GetSessionImage(std::int32_t id) {
    if (id == 0)
        return nullptr;
    const QGxTextureStyle* ts = FWxRenderingStyle::GetStyleTextures(false);
    return ts ? ts->GetImage(id) : nullptr;
}

BqGeMatrix3d PMxColorStylePrimAttr::StyleTextureMatrix(const QGxImage& image, double rotation, double su, double sv,
                                                       bool scale) {
    std::int32_t u = 0;
    std::int32_t v = 0;
    image.GetAddressModes(u, v);
    // One axis in the mode is enough, so an image that clamps in u alone gets the identity too,
    // and its rotation and scale are ignored.
    const auto isMode = [&](std::int32_t mode) { return u == mode || v == mode; };
    if (isMode(QGxImage::eClamp) || isMode(QGxImage::eBorder))
        return BqGeMatrix3d::kIdentity;
    const double angle = rotation * std::numbers::pi / 180.0;
    BqGeMatrix3d s = BqGeMatrix3d::kIdentity;
    if (isMode(QGxImage::eMirrorOnce)) {
        // With su 2 and no rotation the matrix maps x to 0.25 x + 0.5 and every y to v 0: x from
        // -2 to 2 spans the image once. A su of 0.5 is raised to 1.01. sv and the scale flag play
        // no part.
        const double least = su < kMirrorOnceLeastScale ? kMirrorOnceLeastScale : su;
        s(0, 0) = 0.5 / least;
        s(0, 3) = 0.5;
        s(1, 1) = 0.0;
        return s * BqGeMatrix3d::rotation(-angle, BqGeVector3d::kZAxis);
    }
    if (scale) {
        double width = 0.0;
        double height = 0.0;
        // The image's model size multiplies the scale: scale 2 and a size of 3 by 4 give 6 by 8,
        // so factors of 1/6 and 1/8. Without a model size the scale stands alone.
        if (image.GetModelSize(width, height)) {
            su *= width;
            sv *= height;
        }
        // A zero or negative scale on either axis leaves both unscaled, which also avoids dividing
        // by zero.
        if (su > 0.0 && sv > 0.0) {
            s(0, 0) = 1.0 / su;
            s(1, 1) = 1.0 / sv;
        }
    }
    // The rotation is the right-hand factor, so a point is turned first and scaled afterwards.
    return s * BqGeMatrix3d::rotation(angle, BqGeVector3d::kZAxis);
}

// Judges by the first byte alone: 0 to 9 is cut, or 251 to 255 when inverted, so that nearly black
// or nearly white mask pixels count as well.
bool PMxColorStylePrimAttr::IsCutPixel(const std::uint8_t* pixel, bool inverted) {
    return inverted ? pixel[0] > 250 : pixel[0] < 10;
}

bool PMxColorStylePrimAttr::ComputeStyleTextureXform(QGxDrawTarget* target, QGxImage* image, double rotation, double su,
                                                     double sv) const {
    if (!image)
        return false;
    target->EnableTexture(true, image, false);
    target->SetTextureMatrix(StyleTextureMatrix(*image, rotation, su, sv, m_bEnableTextureScaling));
    return true;
}

bool PMxColorStylePrimAttr::ApplyStyleTextureAndCutout(QGxDrawTarget* target, const FWxRenderingStyle* style) const {
    // Returning false from this method sends OnApply to the plain texture. With no cut-out the
    // channel is switched off, or a mask from an outer state could stay bound.
    if (style->GetCutoutImageFileName().IsEmpty()) {
        target->EnableTexture(kCutoutChannel, false, nullptr);
        return false;
    }
    const bool hasTexture = !style->GetTextureFileName().IsEmpty();
    // An image that is loaded now (for the first time, or again because it is gone) is loaded as a
    // private copy and cut once.
    const bool textureFresh = hasTexture && NeedsLoad(style, kTextureSlot);
    // The mask's own pixels are rewritten only when there is no texture to cut, so only then does
    // it need a private copy. Both flags must be set before the getters below store new ids.
    const bool cutoutFresh = !hasTexture && NeedsLoad(style, kCutoutSlot);
    const std::int32_t cutId = GetSessionCutoutMaskID(style, !cutoutFresh);
    if (cutId == 0)
        return false;
    QGxImage* cutout = GetSessionImage(cutId);
    if (!cutout)
        return false;
    const std::int32_t texId = GetSessionTextureID(style, !textureFresh);
    QGxImage* texture = GetSessionImage(texId);
    const bool inverted = style->IsCutoutImageInverted();
    if (QGxFactory::GetFaceUsedEffectType() != 0) {
        target->EnableTexture(kCutoutChannel, true, cutout);
        target->SetTextureMatrix(
            kCutoutChannel, StyleTextureMatrix(*cutout, style->GetCutoutMaskRotation(), style->GetCutoutMaskScale(),
                                               style->GetCutoutMaskScale(), m_bEnableTextureScaling));
    }
    if (!texture) {
        // A shared image has no writable pixels: it is drawn as it is.
        std::uint8_t* pixels = cutoutFresh ? cutout->GetPixels() : nullptr;
        if (pixels && cutout->IsUsable()) {
            const std::size_t count =
                static_cast<std::size_t>(cutout->GetWidth()) * static_cast<std::size_t>(cutout->GetHeight());
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t* p = pixels + 4 * i;
                // Not inverted, a first byte of 5 turns black and keeps its alpha, while 200 keeps
                // its colour and gets alpha 0. Inverted, 255 turns black and 100 becomes white
                // with alpha 0.
                if (IsCutPixel(p, inverted)) {
                    p[0] = p[1] = p[2] = 0;
                } else {
                    p[3] = 0;
                    if (inverted)
                        p[0] = p[1] = p[2] = 255;
                }
            }
            cutout->SetTransparentColor(kOpaqueBlack);
        }
        const double scale = style->GetCutoutMaskScale();
        return ComputeStyleTextureXform(target, cutout, style->GetCutoutMaskRotation(), scale, scale);
    }
    if (textureFresh) {
        std::uint8_t* pixels = texture->GetPixels();
        // The const overload is used because the mask may be shared, and a shared image gives no
        // writable pixels; reading is enough here.
        const std::uint8_t* mask = static_cast<const QGxImage*>(cutout)->GetPixels();
        if (pixels && mask && texture->IsUsable() && cutout->IsUsable()) {
            const std::int32_t mw = cutout->GetWidth();
            const std::int32_t mh = cutout->GetHeight();
            for (std::int32_t y = 0; y < texture->GetHeight(); ++y)
                for (std::int32_t x = 0; x < texture->GetWidth(); ++x) {
                    // The mask is repeated pixel for pixel over the texture: with a mask 64 wide,
                    // texture column 100 reads mask column 36. The mask's rotation and scale play
                    // no part.
                    const std::uint8_t* m =
                        mask + 4 * (static_cast<std::size_t>(y % mh) * static_cast<std::size_t>(mw) +
                                    static_cast<std::size_t>(x % mw));
                    if (IsCutPixel(m, inverted)) {
                        std::uint8_t* p =
                            pixels + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(texture->GetWidth()) +
                                          static_cast<std::size_t>(x));
                        p[0] = p[1] = p[2] = 0;
                    }
                }
            texture->SetTransparentColor(kOpaqueBlack);
        }
    }
    // On later draws the texture is held, so the loop is skipped and the cut already made in its
    // pixels is used.
    const double scale = style->GetTextureScale();
    return ComputeStyleTextureXform(target, texture, style->GetTextureRotation(), scale, scale);
}

bool PMxColorStylePrimAttr::ApplyStyleBumpMap(QGxDrawTarget* target, const FWxRenderingStyle* style) const {
    QGxImage* image = GetSessionImage(GetSessionBumpTextureID(style));
    if (!image) {
        target->EnableTexture(kBumpChannel, false, nullptr);
        return false;
    }
    target->EnableTexture(kBumpChannel, true, image);
    const double scale = style->GetBumpMapScale();
    BqGeMatrix3d m = StyleTextureMatrix(*image, style->GetBumpMapRotation(), scale, scale, m_bEnableTextureScaling);
    std::int32_t u = 0;
    std::int32_t v = 0;
    image->GetAddressModes(u, v);
    const auto isMode = [&](std::int32_t mode) { return u == mode || v == mode; };
    // The amount travels in the matrix's u translation, which is 0 for the remaining modes.
    // Mirror-once images need that cell for their 0.5 offset, and clamped or bordered ones keep
    // the identity, so none of these carry an amount.
    if (!isMode(QGxImage::eClamp) && !isMode(QGxImage::eBorder) && !isMode(QGxImage::eMirrorOnce))
        m(0, 3) = style->GetBumpMapAmount();
    target->SetTextureMatrix(kBumpChannel, m);
    return true;
}

bool PMxColorStylePrimAttr::ApplyStyleReflectionMap(QGxDrawTarget* target, const FWxRenderingStyle* style) const {
    QGxImage* image = GetSessionImage(GetSessionReflectionMapID(style));
    target->EnableTexture(kReflectionChannel, image != nullptr, image);
    return image != nullptr;
}

void PMxColorStylePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // ctx must not be null here. The word is cleared first, so an attribute whose style is gone
    // leaves nothing for OnUnApply to pop.
    std::uint64_t& applied = ctx->AppliedWord(GetPrimitiveType());
    applied = 0;
    FWxRenderingStyle* style = m_colorStyle.GetTarget();
    if (!style)
        return;
    const bool graphics = GraphicsSystemActive();
    applied = kAppliedPushed | (graphics ? kAppliedMaterial : 0);
    if (graphics) {
        TNxFWxStyleLogicalContext named(style->GetStyleName());
        target->ApplyLogicalContext(&named);
    }
    target->Push(kStyleState, kStyleStateOptions);
    const QGxMaterial& m = style->GetRenderAttributes();
    // The opacity in force before the style's material is set; it, not the style's own, goes into
    // the material.
    const float inherited = target->GetMaterial().GetOpacity();
    target->EnableTransparency(inherited < 1.0f);
    const float own = m.GetOpacity();
    const float drawnOwn = own > kOpaqueAbove ? 1.0f : own;
    // -1 stands for no override. Own 0.8 counts as 1, so an inherited 1 gives -1 and an inherited
    // 0.4 gives 0.4; own 0.5 with inherited 1 gives 1.
    const float alphaOverride = inherited != drawnOwn ? inherited : -1.0f;
    target->SetMaterial(inherited == own ? m : WithOpacity(m, inherited));
    if (graphics) {
        ApplyStyleBumpMap(target, style);
        if (QGxDriverSettings::GetUserOption(kReflectionOption))
            ApplyStyleReflectionMap(target, style);
    }
    // Falls back to the plain, shared texture; with no image either, texturing is switched off so
    // that an outer texture does not cover the style.
    if (!ApplyStyleTextureAndCutout(target, style)) {
        QGxImage* image = GetSessionImage(GetSessionTextureID(style, true));
        const double scale = style->GetTextureScale();
        if (!ComputeStyleTextureXform(target, image, style->GetTextureRotation(), scale, scale))
            target->EnableTexture(false, nullptr, false);
    }
    if (graphics) {
        QGxMavrinMaterialLogicalContext material(WBxString16(L"<Mavrin>") + style->GetStyleName(), 0.0f, 1.0f,
                                                 alphaOverride, static_cast<QGxStyleAssetProxy*>(style));
        target->ApplyLogicalContext(&material);
    }
}

void PMxColorStylePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // What this application did, whatever became of the style and the graphics system since.
    const std::uint64_t applied = ctx->AppliedWord(GetPrimitiveType());
    // Without this test a draw that pushed nothing would pop a state belonging to someone else.
    if (!(applied & kAppliedPushed))
        return;
    // Undone before Pop, the reverse of the order in OnApply. The style may be gone by now, and
    // the name is then just the prefix.
    if (applied & kAppliedMaterial) {
        const FWxRenderingStyle* style = m_colorStyle.GetTarget();
        QGxMavrinMaterialLogicalContext material(
            WBxString16(L"<Mavrin>") + (style ? style->GetStyleName() : WBxString16()), 0.0f, 1.0f, -1.0f, nullptr);
        target->UnApplyLogicalContext(&material);
    }
    target->Pop();
}

bool PMxColorStylePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<PMxColorStylePrimAttr>(*this, other);
    // Compares references, so two styles with equal materials are still different.
    return o && o->m_colorStyle.GetStyleRef() == m_colorStyle.GetStyleRef();
}

void PMxColorStylePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"PMxColorStylePrimAttr"));
    lines.Add(CString(L""));
    // A style that is gone or not loaded has no lines of its own.
    if (const FWxRenderingStyle* style = m_colorStyle.GetTarget())
        DumpStyleLines(lines, *style);
    AddBaseDumpLines(lines);
}

void PMxColorStylePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxColorMaterialPrimAttr::Dump_Attributes(attrs);
    const FWxRenderingStyle* style = m_colorStyle.GetTarget();
    attrs.AddAttr(L"%FN4ColorStyle", style ? style->GetStyleName() : WBxString16(L"[NULL]"));
    attrs.AddAttrBool(L"EnableTextureScaling", m_bEnableTextureScaling);
}

// ---- several styles ----

PMxMultiColorStylePrimAttr::PMxMultiColorStylePrimAttr(const PMxMultiColorStylePrimAttr& other)
    : TNxColorMaterialPrimAttr(other) {
    // Each reference goes through _AddStyleRef rather than being copied as a list, so that it is
    // counted for this owner and carried over to this object's storage.
    for (const auto& style : other.m_colorStyles)
        _AddStyleRef(style, PKe::SegmentOf(this), PKe::SegmentOf(&other), false);
}

PMxMultiColorStylePrimAttr& PMxMultiColorStylePrimAttr::operator=(const PMxMultiColorStylePrimAttr& other) {
    // Without this test _ReleaseStyleRefs would empty the very list that is read next.
    if (this == &other)
        return *this;
    TNxColorMaterialPrimAttr::operator=(other);
    _ReleaseStyleRefs();
    for (const auto& style : other.m_colorStyles)
        _AddStyleRef(style, PKe::SegmentOf(this), PKe::SegmentOf(&other), false);
    return *this;
}

PMxMultiColorStylePrimAttr::~PMxMultiColorStylePrimAttr() { _ReleaseStyleRefs(); }

PMxMultiColorStylePrimAttr::EStorage PMxMultiColorStylePrimAttr::StorageOf(const PKeSegment* segment) {
    // The global list is tested first, so its segment is reported as global even if it has a
    // database. A null segment is other storage.
    if (segment && segment == JPxGlobalStyleList::GetGlobalStyleList()->GetSegment())
        return eGlobalStorage;
    return segment && segment->GetDatabase() ? eDocumentStorage : eOtherStorage;
}

void PMxMultiColorStylePrimAttr::_AddStyleRef(const PKeRef<FWxRenderingStyle>& style, const PKeSegment* target,
                                              const PKeSegment* source, bool force) {
    // A style already listed is not added again, unless force is set.
    if (!force && std::find(m_colorStyles.begin(), m_colorStyles.end(), style) != m_colorStyles.end())
        return;
    const PKeRef<FWxStyle> given(static_cast<const PKeRefBase&>(style));
    PKeRef<FWxStyle> used = given;
    const EStorage to = StorageOf(target);
    const EStorage from = StorageOf(source);
    // A reference is copied only when it crosses between the global list and a document: global to
    // document makes a local copy, document to global a global one. In other cases, including two
    // documents, the given reference is used as it is.
    if (from == eGlobalStorage && to == eDocumentStorage)
        used = JPxGlobalStyleList::CopyGlobalObjToLocalDocument(given, const_cast<PKeSegment*>(target));
    else if (from == eDocumentStorage && to == eGlobalStorage)
        used = JPxGlobalStyleList::CopyFromDocToGlobalRepository(given);
    // The count is taken on the reference that is kept, which may be the copy; _ReleaseStyleRefs
    // returns the same one.
    JPxStyleUtil::ReferenceCount(Owner(), nullptr, used);
    m_colorStyles.push_back(PKeRef<FWxRenderingStyle>(static_cast<const PKeRefBase&>(used)));
}

void PMxMultiColorStylePrimAttr::_ReleaseStyleRefs() {
    // The arguments are the reference given up and the one taken, so this is the mirror of the
    // call in _AddStyleRef. The list is cleared only after all are returned.
    for (const auto& style : m_colorStyles)
        JPxStyleUtil::ReferenceCount(Owner(), PKeRef<FWxStyle>(static_cast<const PKeRefBase&>(style)), nullptr);
    m_colorStyles.clear();
}

void PMxMultiColorStylePrimAttr::AddColorStyle(const PKeRef<FWxRenderingStyle>& style) {
    _AddStyleRef(style, PKe::SegmentOf(this), PKe::SegmentOf(style), false);
}

PKeRef<FWxRenderingStyle> PMxMultiColorStylePrimAttr::GetColorStyle(int index) const {
    if (index < 0 || index >= GetColorStyleCount())
        return {};
    return m_colorStyles[static_cast<std::size_t>(index)];
}

QGxColor PMxMultiColorStylePrimAttr::GetColor() const { return QGxColor(0.0f, 0.0f, 0.0f, 0.0f); }

QGxMaterial PMxMultiColorStylePrimAttr::GetMaterial() const {
    const FWxRenderingStyle* first = m_colorStyles.empty() ? nullptr : m_colorStyles.front().GetTarget();
    return first ? DrawnMaterial(*first) : QGxMaterial();
}

void PMxMultiColorStylePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    // Pushed before anything can return, so even a draw cut short leaves exactly one state to pop.
    target->Push(kStyleState, kMultiStyleStateOptions);
    const float inherited = target->GetMaterial().GetOpacity();
    QGxMaterial first;
    for (std::size_t i = 0; i < m_colorStyles.size(); ++i) {
        const PKeRef<FWxRenderingStyle>& entry = m_colorStyles[i];
        if (entry.IsNull())
            continue;
        const FWxRenderingStyle* style = entry.GetTarget();
        if (!style)
            return; // a style that cannot be reached ends the application
        const QGxMaterial& m = style->GetRenderAttributes();
        const float a = m.GetOpacity();
        // The first style takes the inherited opacity alone, later ones multiply their own by it:
        // with 0.5 inherited, a second style of 0.8 gets 0.4. With 1 inherited, 0.8 passes the
        // cut-off and becomes 1.
        float x = (i == 0 ? 1.0f : a) * inherited;
        if (x > kOpaqueAbove)
            x = 1.0f;
        target->SetMaterial(x == a ? m : WithOpacity(m, x));
        if (i == 0)
            first = target->GetMaterial();
        QGxImage* image =
            PMxColorStylePrimAttr::GetSessionImage(PMxColorStylePrimAttr::GetSessionTextureID(style, true));
        target->EnableTexture(kMultiStyleChannel, true, image);
        if (image) {
            const double scale = style->GetTextureScale();
            target->SetTextureMatrix(
                0, PMxColorStylePrimAttr::StyleTextureMatrix(*image, style->GetTextureRotation(), scale, scale, true));
        }
    }
    // The loop leaves the last style's material on the target; the first one's is put back for the
    // drawing.
    target->SetMaterial(first);
}

bool PMxMultiColorStylePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<PMxMultiColorStylePrimAttr>(*this, other);
    // The order counts: the same styles in another order are not equal. Passing both ends makes
    // lists of different length unequal instead of reading past the shorter.
    return o &&
           std::equal(m_colorStyles.begin(), m_colorStyles.end(), o->m_colorStyles.begin(), o->m_colorStyles.end());
}

void PMxMultiColorStylePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"PMxMultiColorStylePrimAttr"));
    lines.Add(CString(L""));
    for (const auto& entry : m_colorStyles) {
        if (const FWxRenderingStyle* style = entry.GetTarget()) {
            DumpStyleLines(lines, *style);
        } else {
            lines.Add(CString(L"NULL style"));
            lines.Add(CString(L""));
        }
    }
    AddBaseDumpLines(lines);
}

void PMxMultiColorStylePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxColorMaterialPrimAttr::Dump_Attributes(attrs);
    PKeDumpTableAttr table({WBxString16(L"Name")});
    for (const auto& entry : m_colorStyles) {
        // A style that is gone still gets a row, so rows match the indexes of GetColorStyle.
        const FWxRenderingStyle* style = entry.GetTarget();
        table.AddRow({style ? style->GetStyleName() : WBxString16(L"[NULL]")});
    }
    attrs.AddAttr(L"ColorStyles", std::move(table));
}
