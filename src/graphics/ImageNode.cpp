/*
 * Draws a provider's picture as a flat rectangle in model space, x from 0 to m_width and y from
 * -m_height to 0, and picks against the same rectangle. Render tries the printer path on a printer
 * and takes the screen path otherwise, or when the printer path asks for it. Both order rasters
 * through Request, which remembers the size asked for, so that the screen path can keep a raster
 * while the size on screen stays close enough. Select carries the pick into model space and
 * reports a hit through OnSelect, which does nothing here.
 */
#include "graphics/ImageNode.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/picking/FrustumContext.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "pke/Segment.h"
#include "qg/Camera.h"
#include "qg/Device.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/Image.h"
#include "qg/Material.h"
#include "qg/Resources.h"
#include "qg/Util.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/SelectionContextBase.h"

#include <algorithm>
#include <cmath>

namespace {

/// Render style under which image nodes draw nothing.
constexpr std::uint32_t kNoImagesStyle = 0x100;
constexpr std::uint32_t kRectangleState = 0x0c1802b2;
constexpr std::uint32_t kRectangleStateInFront = 0x8c1802b2;
/// How near the rectangle may come to a raster it already has before asking for a new one, in pixels.
constexpr double kRasterSlack = 2.0;
constexpr double kPrintStep = 0.707;
constexpr double kPrintStop = 0.01;
/// Pixels per thousandth of a model unit on a plotter, and for small pictures.
constexpr double kPlotterPixels = 1.0 / 25.4;
constexpr double kSmallPlotterPixels = 3.0 / 25.4;
// In square model units: a 5 by 4 picture is small and gets 590 pixels across, while a 10 by 10
// one is not and gets 393.
constexpr double kSmallPictureArea = 100.0;

QGxDrawTarget* TopTarget(TNxSceneContext* context) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    return graphics ? graphics->GetDrawTarget() : nullptr;
}

// Cuts towards zero, so 393.7 becomes 393. The clamp matters because converting a double outside
// the int32 range is undefined; infinities and NaN give 0.
std::int32_t ToInt(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2e9, 2e9));
}

/// Whether the segment from p0 to p1 meets the triangle; the hit point in `hit`. Points on an edge count.
bool SegmentHitsTriangle(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c, const BqGePoint3d& p0,
                         const BqGePoint3d& p1, BqGePoint3d& hit) {
    const TNxRayTriangleHit h = TNxRayTriangle(a, b, c, BqGeLineSeg3d(p0, p1), 0.0);
    if (!h.hit || h.point.distanceTo(p0) > p1.distanceTo(p0))
        return false;
    hit = h.point;
    return true;
}

} // namespace

TNxImageNode::~TNxImageNode() {
    delete m_provider;
    m_provider = nullptr;
}

PKeMetaType* TNxImageNode::GetMeta() const { return _GetMeta(this); }

BBox TNxImageNode::BoundingBox(TNxSceneContext* context) {
    const BBox model(BqGePoint3d(0.0, -m_height, 0.0), BqGePoint3d(m_width, 0.0, 0.0));
    return context ? TNxDataUtil::BBoxTransformBy(model, context->NetXform()) : model;
}

void TNxImageNode::RealizeNode(TNxRealizationContext* context) {
    context->IsLODNode(false);
    context->SetRenderList(-1);
    context->RenderingMode(static_cast<TNxRealizationContext::ERenderingMode>(1));
}

void TNxImageNode::OnSelect(TNxSelectionContextBase*, BqGePoint3d&) {}

// Needs a provider. The cut values are stored, not the given ones, so later comparisons use the
// size the provider was told.
void TNxImageNode::Request(double width, double height) {
    m_provider->SetSize(ToInt(width), ToInt(height));
    m_requestedWidth = static_cast<double>(ToInt(width));
    m_requestedHeight = static_cast<double>(ToInt(height));
}

// ---- Drawing ----

void TNxImageNode::Render(TNxRenderContext* context) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    QGxDrawTarget* target = TopTarget(context);
    if (!graphics || !target || !m_provider || graphics->IsRenderStyleOn(kNoImagesStyle))
        return;
    QGxDevice* device = target->GetDevice();
    if (!device)
        return;
    // The early returns of this method lie above this call, so the begin and end contexts stay
    // paired.
    target->ApplyLogicalContext(QGxDrawTarget::eBeginImmediateImage);
    const std::int32_t kind = device->GetKind();
    bool fallBack = kind != QGxDevice::ePrinter;
    if (kind == QGxDevice::ePrinter)
        RenderOnPrinter(context, target, fallBack);
    if (fallBack)
        RenderOnScreen(context, target, kind);
    target->ApplyLogicalContext(QGxDrawTarget::eEndImmediateImage);
}

void TNxImageNode::RenderOnPrinter(TNxRenderContext* context, QGxDrawTarget* target, bool& fallBack) {
    const QGxStateScope saved(target, QGxState::kModelingMatrix);
    target->SetModelingMatrix(context->NetXform());
    const BqGePoint3d a = target->ModelToDevice(BqGePoint3d(0.0, 0.0, 0.0));
    const BqGePoint3d b = target->ModelToDevice(BqGePoint3d(m_width, -m_height, 0.0));
    std::int32_t left = ToInt(a.x), top = ToInt(a.y), right = ToInt(b.x), bottom = ToInt(b.y);
    const bool reversed = bottom < top || right < left;
    if (bottom < top)
        std::swap(bottom, top);
    if (right < left)
        std::swap(right, left);
    const std::uint32_t options = QGxUtil::GetPreferences().GetDisplayPreferences().GetPrintDrawingOptions();
    fallBack = false;
    if (reversed && (options & 0x2) != 0) {
        const BqGePoint3d origin = target->ModelToDevice(BqGePoint3d::kOrigin);
        const double dH = (target->ModelToDevice(BqGePoint3d(0.0, m_height, 0.0)) - origin).length();
        const double dW = (target->ModelToDevice(BqGePoint3d(m_width, 0.0, 0.0)) - origin).length();
        // Bits 4 to 7 hold the divisor of the first raster size, with 0 read as 3. With options
        // 0x22 the divisor is 2: s starts at 0.5 / 0.707 so that the first pass of the loop brings
        // it to 0.5, a 1000 pixel side is ordered at 500, and the image is drawn at 1 / 0.5 = 2
        // times its size. If that image is not usable, the next try is at 0.3535.
        std::uint32_t q = (options >> 4) & 0xF;
        if (q == 0)
            q = 3;
        double s = 1.0 / q / kPrintStep;
        QGxImage* image = nullptr;
        // The test comes before the step, so the last size tried can be just under 0.01. If none
        // is usable, nothing is drawn and the screen path is not taken.
        while (s > kPrintStop) {
            s *= kPrintStep;
            Request(s * dW, s * dH);
            image = m_provider->GetImage();
            if (image && image->IsUsable())
                break;
            image = nullptr;
        }
        if (image)
            target->DrawImage2D(BqGePoint3d(0.0, -m_height, 0.0), image, 1.0 / s);
        return;
    }
    fallBack = !m_provider->DrawToDevice(target, left, top, right, bottom);
}

void TNxImageNode::RenderOnScreen(TNxRenderContext* context, QGxDrawTarget* target, std::int32_t kind) {
    TNxGraphicsContext* graphics = context->GraphicsContext();
    const TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    const bool inFront = IsFlagOn(kInFrontFlag);
    const QGxStateScope saved(target, inFront ? kRectangleStateInFront : kRectangleState);
    // Has to come before the ModelToDevice calls and the alignment test, which both depend on it.
    target->SetModelingMatrix(context->NetXform());
    target->SetFaceCulling(QGxDrawTarget::eCullNone);
    target->EnableDepthModify(true);
    target->SetDepthPriority(m_priority);
    target->SetDepthOffset(static_cast<float>(prefs->GetWireframeDepthOffsetL() * 0.95), 1.0f);
    if (inFront)
        target->SetDepthRange(0.0f, 0.05f);
    target->EnableTransparency(true);
    target->SetBlendFunction(QGxDrawTarget::eBlendSourceAlpha, QGxDrawTarget::eBlendInvSourceAlpha);

    const QGxWorldCamera& camera = target->GetDirectCamera();
    double depth = 0.0;
    // In perspective the size in pixels depends on the distance, so the whole picture is measured
    // at the depth of its origin; in a parallel view the depth stays 0.
    if (camera.IsPerspective())
        depth = (camera.GetViewingMatrix() * (target->GetModelingMatrix() * BqGePoint3d::kOrigin)).z;
    double devW = target->ModelToDevice(m_width, depth);
    double devH = target->ModelToDevice(m_height, depth);
    double devMax = std::max(devW, devH);
    const double r = prefs->GetMinOLETextureRatio();
    const bool animating = graphics->GetIsAnimating();
    const std::int32_t maxRender = prefs->GetMaxOLERenderSize();

    // Only an exact identity in the upper 3 by 3 part counts as aligned: a shift is allowed, but a
    // turn, a scale or even a rounding difference leads to the textured path.
    const BqGeMatrix3d axes = camera.GetViewingMatrix() * target->GetModelingMatrix();
    bool aligned = true;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            aligned = aligned && axes[row][col] == (row == col ? 1.0 : 0.0);
    // A negative r switches off the animation and texture-size reasons for a texture, but its
    // absolute value still scales the raster size further down. With r = 0.5, a longer side of
    // 3000 and a texture limit of 2048, 1500 fits and the picture is textured.
    bool textured = (animating && r >= 0.0) || GetLightingPreference() || devMax > maxRender || !aligned ||
                    target->GetWorkaround(1) || kind == QGxDevice::ePlotter;
    if (r >= 0.0 && target->GetMaxTextureSize() > std::fabs(r) * devMax)
        textured = true;

    if (!textured) {
        // With 300 requested and 301.5 on screen the raster is kept; 303 orders a new one.
        if (std::fabs(m_requestedWidth - devW) > kRasterSlack || std::fabs(m_requestedHeight - devH) > kRasterSlack)
            Request(devW, devH);
        m_provider->SetDrawTarget(target);
        QGxImage* image = m_provider->GetImage();
        if (image && image->IsUsable())
            target->DrawImage2D(BqGePoint3d(0.0, -m_height, 0.0), image, 1.0);
        return;
    }

    if (kind == QGxDevice::ePlotter) {
        const double f = m_width * m_height < kSmallPictureArea ? kSmallPlotterPixels : kPlotterPixels;
        Request(ToInt(m_width * 1000) * f, ToInt(m_height * 1000) * f);
        m_provider->SetModelSize(m_width, m_height);
    }
    m_provider->SetDrawTarget(target);
    QGxImage* image = m_provider->GetImage();
    if (!image)
        return;
    if (!m_provider->HasFixedRaster()) {
        if (kind != QGxDevice::ePlotter) {
            devW *= std::fabs(r);
            devH *= std::fabs(r);
            devMax *= std::fabs(r);
        }
        // Bits 12 to 15 say how far the picture may grow past its raster, with 0 and 1 read as 2;
        // bits 8 to 11 give the lower limit in sixteenths. With options 0x4300 and 400 pixels
        // requested, the raster is stale above 4 * 400 = 1600 or below 3 / 16 * 400 = 75.
        // Animation doubles the room both ways, to 3200 and 37.5. A lower limit of 0 never calls
        // for a smaller raster.
        const std::uint32_t options = prefs->GetDecalTextureOptions();
        const std::uint32_t upBits = (options >> 12) & 0xF;
        const double up = upBits > 1 ? double(upBits) : 2.0;
        const double down = double((options >> 8) & 0xF) * 0.0625;
        const double a = animating ? 2.0 : 1.0;
        const bool stale = devW > a * up * m_requestedWidth || devH > a * up * m_requestedHeight ||
                           down * m_requestedWidth > a * devW || down * m_requestedHeight > a * devH;
        if (stale && kind != QGxDevice::ePlotter) {
            // Keeps the proportions: 3000 by 1500 with a limit of 1000 becomes 1000 by 500.
            if (devMax > maxRender && devMax > 0.0) {
                devW *= maxRender / devMax;
                devH *= maxRender / devMax;
            }
            if (devMax < 2.0) {
                devW = 2.0;
                devH = 2.0;
            }
            // A picture zoomed far beyond the limit stays stale on every draw, but its capped size
            // no longer changes; this check stops the same raster from being ordered again.
            if (std::fabs(devW - m_requestedWidth) > kRasterSlack ||
                std::fabs(devH - m_requestedHeight) > kRasterSlack) {
                Request(devW, devH);
                image = m_provider->GetImage();
                if (!image)
                    return;
                image->SetTextureFilter(static_cast<std::int32_t>((options >> 4) & 0x3));
            }
        }
    }
    if (GetLightingPreference()) {
        target->SetMaterial(QGxMaterial(QGxColor(1.0f, 1.0f, 1.0f, 1.0f)));
        image->SetUseLighting(true);
    } else {
        target->SetColor(QGxColor(1.0f, 1.0f, 1.0f, 1.0f));
        image->SetUseLighting(false);
    }
    target->ApplyLogicalContext(QGxDrawTarget::eBeginTexturedImage);
    {
        const QGxStateScope textures(target, QGxState::kTextures);
        target->EnableTexture(true, image, false);
        // Runs counter-clockwise from the lower left in step with uv, so v is 0 on the lower edge
        // and 1 at y = 0.
        const QGxPoint3f corners[4] = {{0.0f, float(-m_height), 0.0f},
                                       {float(m_width), float(-m_height), 0.0f},
                                       {float(m_width), 0.0f, 0.0f},
                                       {0.0f, 0.0f, 0.0f}};
        const QGxVector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const QGxTexCoord2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        target->DrawTriFan(corners, normals, {}, uv, {});
    }
    target->ApplyLogicalContext(QGxDrawTarget::eEndTexturedImage);
}

// ---- Picking ----

void TNxImageNode::Select(TNxSelectionContextBase* context) {
    if (!context)
        return;
    const BqGeMatrix3d net = context->NetXform();
    const BqGePoint3d corners[4] = {
        {0.0, -m_height, 0.0}, {m_width, -m_height, 0.0}, {m_width, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    if (context->IsUsingAreaSelect()) {
        // The frustum is a world-space volume: carry it into the rectangle's model space.
        TNxFrustumContext world(context, nullptr);
        FrustumTraverserContext model;
        BqGeMatrix3d toModel;
        // A transform without an inverse, such as one with a zero scale, makes the node impossible
        // to pick.
        if (!net.inverse(toModel) || !TransformFrustum(world, model, toModel))
            return;
        BBox box;
        for (const BqGePoint3d& c : corners)
            box.Extend(c);
        if (model.IntersectsBox(box)) {
            // An area has no single hit point, so the model origin is reported.
            BqGePoint3d origin = BqGePoint3d::kOrigin;
            OnSelect(context, origin);
        }
        return;
    }
    BqGeMatrix3d toModel;
    if (!net.inverse(toModel))
        return;
    const BqGePoint3d point = toModel * context->GetSelectionPoint();
    const BqGeVector3d direction = (toModel * context->GetViewDirection()).normal();
    // These values stand when there is no graphics context: the pick segment is then 9 units long.
    double nearZ = -1.0, farZ = -10.0;
    if (TNxGraphicsContext* graphics = context->GraphicsContext())
        graphics->GetCamera()->GetDepthLimits(nearZ, farZ);
    const BqGePoint3d end = point + direction * std::fabs(farZ - nearZ);
    // The triangles share the diagonal from corner 0 to corner 2, so a point on it can hit both,
    // and either result will do. For a 4 by 2 picture, (3, -1.5) lies in the first and (1, -0.5)
    // in the second.
    BqGePoint3d hit, second;
    const bool first = SegmentHitsTriangle(corners[0], corners[1], corners[2], point, end, hit);
    const bool other = SegmentHitsTriangle(corners[2], corners[3], corners[0], point, end, second);
    if (other)
        hit = second;
    if (first || other)
        OnSelect(context, hit);
}
