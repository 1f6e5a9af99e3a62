/*
 * Places geometry relative to the viewport by replacing the draw target's modelling matrix while
 * an attribute is in force. The view placements share GenerateModelingMatrix, which pushes the
 * matrix state, applies a logical context when enabled and works out the new matrix; its caller
 * then sets that matrix and later owes the pop. The word kept in the attribute context carries the
 * enabled state from OnApply to OnUnApply. The relative position attribute stands apart: it pushes
 * the matrix and scales it by the viewport size.
 */
#include "primattr/ViewPlacementAttrs.h"

#include "graphics/GraphicsContext.h"
#include "module/ClientContext.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrXML.h"
#include "qg/Camera.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/ImmediateContexts.h"

#include <cmath>

namespace {
/// The depth at which the anchor is placed in front of the viewer.
constexpr double kPlacementDepth = 0.001;
/// The word an application leaves in the attribute context when it applied the view-placement context.
constexpr std::uint64_t kPlaced = 0x1;

// With several tiles the corners are those of the full viewport extent, so that a placement refers
// to the whole picture and not to the tile being drawn.
CRect PlacementRect(const QGxDrawTarget& target) {
    return target.GetNumberOfTiles() > 1 ? target.GetFullViewportExtent() : target.GetViewport();
}
} // namespace

void TNxViewPlacementPrimAttr::GenerateModelingMatrix(QGxDrawTarget& target, const BqGePoint2d& screenPoint,
                                                      const BqGePoint3d& anchor, BqGeMatrix3d& result) {
    // This comes before the enabled test so that callers can pop once in either case.
    target.Push(QGxState::kModelingMatrix, 0);
    if (!m_enabled)
        return;
    QGxViewPlacementDrawConetxt context(m_screenPoint, m_anchor, m_relativeTo);
    target.ApplyLogicalContext(&context);
    // Read after the context is applied, so that any change the context makes to the matrix is
    // carried into the result.
    const BqGeMatrix3d model = target.GetModelingMatrix();
    const bool tiled = target.GetNumberOfTiles() > 1;
    const CRect rect = PlacementRect(target);
    const long width = rect.right - rect.left;
    const long height = rect.bottom - rect.top;
    // The fraction is dropped toward zero: with a viewport 800 wide starting at 0, 10.7 becomes
    // 10, and eRightTop then puts the device x at 800 - 10 = 790.
    const double x = std::trunc(screenPoint.x) + rect.left;
    const double y = std::trunc(screenPoint.y) + rect.top;
    BqGePoint3d device(0.0, 0.0, 0.0);
    switch (m_relativeTo) {
    case TNxViewPlacementPrimAttrType::eLeftTop: device.set(x, y, kPlacementDepth); break;
    case TNxViewPlacementPrimAttrType::eRightTop: device.set(width - x, y, kPlacementDepth); break;
    case TNxViewPlacementPrimAttrType::eLeftBottom: device.set(x, height - y, kPlacementDepth); break;
    case TNxViewPlacementPrimAttrType::eRightBottom: device.set(width - x, height - y, kPlacementDepth); break;
    default: break;
    }
    BqGePoint3d world;
    if (tiled) {
        // The rectangle above spans all tiles, so the device point must be converted with the full
        // camera; the tile's own camera is put back for the drawing that follows.
        const QGxWorldCamera current = target.GetDirectCamera();
        target.SetCamera(target.GetFullDirectCamera());
        world = target.DeviceToModel(device);
        target.SetCamera(current);
    } else {
        world = target.DeviceToModel(device);
    }
    // The translation acts first, in model space: an anchor at (1, 0, 0) and a world point at (5,
    // 2, 0) give a shift of (4, 2, 0), which carries the anchor onto the point.
    result = model * BqGeMatrix3d::translation(world - anchor);
}

void TNxViewPlacementPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Records the state at application, so that a SetEnabled call before OnUnApply can't unbalance
    // the context.
    ctx->AppliedWord(GetPrimitiveType()) = m_enabled ? kPlaced : 0;
    BqGeMatrix3d result;
    GenerateModelingMatrix(*target, m_screenPoint, m_anchor, result);
    target->SetModelingMatrix(result);
}

void TNxViewPlacementPrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    if (ctx->AppliedWord(GetPrimitiveType()) & kPlaced) {
        // The context that was applied was a local of GenerateModelingMatrix and no longer exists,
        // so a new one of the view placement kind ends it.
        QGxImmediateDrawConetxt context(QGxImmediateDrawConetxt::kViewPlacement);
        target->UnApplyLogicalContext(&context);
    }
    target->Pop(nullptr);
}

BqGeMatrix3d TNxViewPlacementPrimAttr::GetViewPlacementXform(const QGxWorldCamera& camera, const BqGeMatrix3d&) {
    TNxSVxClientContext* client = TNxSVxClientContext::Get();
    TNxGraphicsContext* gc = client ? client->GetPlacementGraphicsContext() : nullptr;
    QGxDrawTarget* target = gc ? gc->GetDrawTarget() : nullptr;
    if (!target)
        return BqGeMatrix3d::kIdentity;
    // This push protects the target's matrix from the camera matrix set next;
    // GenerateModelingMatrix adds a second push, hence the two pops below.
    target->Push(QGxState::kModelingMatrix, 0);
    target->SetModelingMatrix(camera.GetViewingMatrix().inverse());
    const bool placed = m_enabled;
    BqGeMatrix3d result;
    GenerateModelingMatrix(*target, m_screenPoint, m_anchor, result);
    target->Pop(nullptr);
    target->Pop(nullptr);
    // A query leaves no context in force on the placement target.
    if (placed) {
        QGxImmediateDrawConetxt context(QGxImmediateDrawConetxt::kViewPlacement);
        target->UnApplyLogicalContext(&context);
    }
    return result;
}

bool TNxViewPlacementPrimAttr::operator==(TNxPrimitiveAttr& other) {
    return TNxSameKindAs<TNxViewPlacementPrimAttr>(*this, other) != nullptr;
}

void TNxViewPlacementPrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxViewPlacementPrimAttr"));
    lines.Add(CString(L""));
    AddBaseDumpLines(lines);
}

void TNxRelativeViewPlacementPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    ctx->AppliedWord(GetPrimitiveType()) = GetEnabled() ? kPlaced : 0;
    BqGePoint2d screen = GetScreenPoint();
    const CRect rect = target->GetViewport();
    // Only the local copy is scaled, so the stored fractions follow a resized viewport at the next
    // application: (0.5, 0.25) in 800 by 600 gives (400, 150).
    screen.set(screen.x * (rect.right - rect.left), screen.y * (rect.bottom - rect.top));
    BqGeMatrix3d result;
    GenerateModelingMatrix(*target, screen, GetAnchor(), result);
    target->SetModelingMatrix(result);
}

void TNxRelativePositionPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->Push(QGxState::kModelingMatrix, 0);
    const CRect rect = target->GetViewport();
    BqGeMatrix3d scale;
    scale.entry[0][0] = rect.right - rect.left;
    scale.entry[1][1] = rect.bottom - rect.top;
    // The scale is the right-hand factor, so it acts before the existing matrix: x = 0.5 in a
    // viewport 800 wide becomes 400 first.
    target->SetModelingMatrix(target->GetModelingMatrix() * scale);
}

// The class has no fields of its own, so there is nothing to compare beyond the kind.
bool TNxRelativePositionPrimAttr::operator==(TNxPrimitiveAttr& other) {
    return TNxSameKindAs<TNxRelativePositionPrimAttr>(*this, other) != nullptr;
}

void TNxRelativePositionPrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxRelativePositionPrimAttr"));
    lines.Add(CString(L""));
    AddBaseDumpLines(lines);
}

void TNxRelativePositionPrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    TNxBeginPrimAttrXML(context, node, this, L"TNxRelativePositionPrimAttr");
}
