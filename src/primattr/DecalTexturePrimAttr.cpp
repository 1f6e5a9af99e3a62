/*
 * Draws a decal by keeping a copy of an image node's picture in a texture image and applying it
 * with a transparent border. Changing the mapping data, sketch or image nodes invalidates the
 * attribute, and Generate later refills the texture from the node's image provider. When the
 * provider is not current, the picture size comes from the view or the provider, is limited, and
 * is compared with the present image before anything is copied. OnApply then corrects the texture
 * matrix for the border that Generate added, so both depend on the same border width.
 */
#include "primattr/DecalTexturePrimAttr.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DisplayListItem.h"
#include "graphics/ImageNode.h"
#include "primattr/MultiPassPrimAttr.h"
#include "qg/Camera.h"
#include "qg/Device.h"
#include "qg/DrawTarget.h"
#include "qg/Image.h"
#include "qg/Resources.h"

#include <algorithm>

namespace {

/// Decal texture options of the display preferences.
constexpr std::uint32_t kSizeFromView = 0x1;
constexpr std::uint32_t kRegenerateAlways = 0x2;
// Border pixels on each side. Generate adds them and OnApply computes its correction from them.
constexpr std::int32_t kBorder = 1;
/// The picture drawn when the decal has no single image node; it need not exist.
constexpr const wchar_t* kPlaceholderFile = L"m:\\decals\\testDecal1.bmp";
const QGxColor kMagenta{1.0f, 0.0f, 1.0f, 1.0f};

// Apply and unapply must pass the same context object, so one static instance serves all decal
// attributes.
TNxMultiPassLogicContext& DecalPassContext() {
    static TNxMultiPassLogicContext context(1);
    return context;
}

// Converting an out-of-range double to an integer is undefined, so values are clamped to fit 32
// bits first; NaN and infinity become 0.
std::int32_t Truncate(double v) { return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(v, -2e9, 2e9)) : 0; }

} // namespace

TNxDecalTexturePrimAttr::TNxDecalTexturePrimAttr(std::int32_t texcoordSet, const BqGeMatrix3d* transform, int priority)
    : TNxDynamicTexturePrimAttr(TNxTextureStyleIds::kDecal, texcoordSet, transform, priority) {}

TNxDecalTexturePrimAttr::~TNxDecalTexturePrimAttr() {
    m_sketchItems.clear();
    m_imageNodes.clear();
    m_sketchNode = nullptr;
}

void TNxDecalTexturePrimAttr::SetDecalMappingData(const TNxDecalMappingData& data) {
    m_mappingData = data;
    Invalidate();
}
void TNxDecalTexturePrimAttr::SetSketchNode(const PKeRef<TNxSceneNode>& node) {
    m_sketchNode = node;
    Invalidate();
}
void TNxDecalTexturePrimAttr::SetSketchItems(const ItemRefs& items) {
    m_sketchItems.assign(items.begin(), items.end());
    Invalidate();
}
void TNxDecalTexturePrimAttr::SetImageNodes(const NodeRefs& nodes) {
    m_imageNodes.assign(nodes.begin(), nodes.end());
    Invalidate();
}

bool TNxDecalTexturePrimAttr::DoRegenerate() {
    const TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    return prefs && (prefs->GetDecalTextureOptions() & kRegenerateAlways) != 0;
}

// Scales up only when both sides are below the minimum: 8 x 4 with minimum 16 becomes 16 x 8,
// while 100 x 4 stays. The maximum is applied afterwards and therefore wins: 4096 x 1024 with
// maximum 2048 becomes 2048 x 512. A side that truncates to 0 ends as 1.
void TNxDecalTexturePrimAttr::LimitSize(std::int32_t& width, std::int32_t& height, std::int32_t minimum,
                                        std::int32_t maximum) {
    // A needed size of nothing has no ratio to keep: it ends as the smallest image.
    if (width < minimum && height < minimum && (width > 0 || height > 0)) {
        if (width > height) {
            height = static_cast<std::int32_t>(std::int64_t{height} * minimum / width);
            width = minimum;
        } else {
            width = static_cast<std::int32_t>(std::int64_t{width} * minimum / height);
            height = minimum;
        }
    }
    const std::int32_t larger = std::max(width, height);
    if (larger > maximum && larger > 0 && maximum > 0) {
        const double scale = double(maximum) / larger;
        width = Truncate(width * scale);
        height = Truncate(height * scale);
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
}

// Bits 12-15 hold the growth factor, at least 2, and bits 8-11 the shrink threshold in sixteenths.
// With a current size of 100 and growth 2, 201 needs a new image but 200 does not; with shrink 4,
// 24 does but 25 does not. Shrink 0 never asks for a smaller image.
bool TNxDecalTexturePrimAttr::NeedsNewImage(std::int32_t current, std::int32_t needed, std::uint32_t options) {
    std::uint32_t growth = (options >> 12) & 0xF;
    if (growth <= 1)
        growth = 2;
    const std::uint32_t shrink = (options >> 8) & 0xF;
    return double(needed) > double(current) * growth || double(current) * shrink / 16.0 > double(needed);
}

// Returns true only when a new picture has been copied in and given its border.
bool TNxDecalTexturePrimAttr::Generate(QGxImage* image, QGxDrawTarget* target) {
    if (!image)
        return false;
    const TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    const std::uint32_t options = prefs ? prefs->GetDecalTextureOptions() : 0;
    TNxSceneNode* node = m_imageNodes.size() == 1 ? m_imageNodes.front().operator->() : nullptr;
    if (!node) {
        (void)image->LoadFile(kPlaceholderFile, false);
        return false;
    }
    auto* imageNode = dynamic_cast<TNxImageNode*>(node);
    QGxImageProvider* provider = imageNode ? imageNode->GetImageProvider() : nullptr;
    if (!provider)
        return false;
    const bool current = provider->IsCurrent();
    // A current provider with an unusable texture image skips the sizing below and has its picture
    // copied as it is.
    if (current && image->IsUsable())
        return false;
    if (!current) {
        std::int32_t width = 0, height = 0;
        if ((options & kSizeFromView) != 0 && target) {
            QGxDrawTarget* sizing = target;
            if (QGxDevice* device = target->GetDevice(); device && device->GetKind() == QGxDevice::eWindow)
                sizing = target->GetInnermostTarget();
            const double distance = sizing->GetDirectCamera().GetDistance();
            width = Truncate(sizing->ModelToDevice(m_mappingData.m_modelWidth * 1.0, distance));
            height = Truncate(sizing->ModelToDevice(m_mappingData.m_modelHeight * 1.0, distance));
        } else {
            provider->GetSize(width, height);
        }
        LimitSize(width, height, prefs ? prefs->GetMinDecalTextureSize() : 1,
                  prefs ? prefs->GetMaxOLERenderSize() : QGxImage::kMaxSide);
        // Only the width is compared; the height follows it without a test of its own.
        if (!NeedsNewImage(image->GetWidth(), width, options))
            return false;
        provider->SetSize(width, height);
        provider->SetDrawTarget(target);
    }
    // The picture goes into the texture image; a copy that fails leaves the image as it was.
    const QGxImage* source = provider->GetImage();
    if (!source || !image->SetSize(source->GetWidth(), source->GetHeight()))
        return false;
    QGxCopyImageFilter copy(source);
    if (!QGxApplyImageFilter(*image, copy))
        return false;
    image->SetTextureFilter(static_cast<std::int32_t>((options >> 4) & 0x3));
    image->SetAddressModes(0, 0);
    if (m_bTransparent)
        image->SetTransparentColor(kMagenta);
    image->AddBorder(kBorder, QGxColor(0.0f, 0.0f, 0.0f, 0.0f));
    return true;
}

void TNxDecalTexturePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    TNxDynamicTexturePrimAttr::OnApply(target, ctx);
    target->ApplyLogicalContext(&DecalPassContext());
    const QGxImage* image = GetTextureImage();
    if (!image)
        return;
    const double w = image->GetWidth(), h = image->GetHeight();
    // An image of two pixels or less across is all border: it takes no correction.
    if (w <= 2.0 * kBorder || h <= 2.0 * kBorder)
        return;
    BqGeMatrix3d s;
    s[0][0] = w / (w - 2 * kBorder);
    // For a width of 10 the inverse maps 0 to 0.1 and 1 to 0.9, the inner edges of the border.
    s[0][3] = -kBorder / (w - 2 * kBorder);
    s[1][1] = h / (h - 2 * kBorder);
    s[1][3] = -kBorder / (h - 2 * kBorder);
    BqGeMatrix3d inverse;
    // Multiplying from the left makes the correction act after the texture matrix already in
    // force.
    if (!s.isSingular() && s.inverse(inverse))
        target->SetTextureMatrix(inverse * target->GetTextureMatrix());
}

// Undoes OnApply in reverse order: the context goes first, then the base class state.
void TNxDecalTexturePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    target->UnApplyLogicalContext(&DecalPassContext());
    TNxDynamicTexturePrimAttr::OnUnApply(target, ctx);
}
