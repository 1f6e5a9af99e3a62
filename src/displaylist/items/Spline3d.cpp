/*
 * Keeps a NURBS curve in space as a display-list item and draws, bounds, picks, copies and exports
 * it. m_curve points at this item's own m_spline, so a change of spline has to go through
 * SetSpline, which rebinds the curve and marks the item edited.
 */
#include "displaylist/items/Spline3d.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/CurveQueries.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

TNxDisplayListSpline3d& TNxDisplayListSpline3d::operator=(const TNxDisplayListSpline3d& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    // Copying other's m_curve instead would leave this item drawing from a spline it does not own.
    SetSpline(other.m_spline);
    return *this;
}

PKeMetaType* TNxDisplayListSpline3d::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListSpline3d::SetSpline(const BqGeNurbCurve3d& spline) {
    m_spline = spline;
    m_curve.SetCurve(&m_spline);
    Edited();
}

void TNxDisplayListSpline3d::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawCurve(m_curve);
}

BBox TNxDisplayListSpline3d::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_spline); }

BBox TNxDisplayListSpline3d::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    // Works on a copy, since transformBy changes the curve in place and m_spline must stay in
    // model space.
    BqGeNurbCurve3d carried(m_spline);
    carried.transformBy(net);
    return TNxCurveQueries::BoxOf(carried);
}

bool TNxDisplayListSpline3d::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect()) {
        BqGePoint3d p;
        if (!TNxCurveQueries::ModelPickPoint(*this, context, p))
            return false;
        // The tolerance is taken at the pick point itself, and hit is left untouched when the
        // curve lies farther away than that.
        if (context->GetSelectionContext()->GetSelectionTol(p) < m_spline.distanceTo(p))
            return false;
        hit = p;
        return true;
    }
    BqGePoint3d onRay;
    // Must run before the return below, because onRay is the point at which the tolerance is
    // evaluated.
    const double distance = TNxCurveQueries::RayDistance(m_spline, context, hit, onRay);
    return distance <= context->GetTolerance(onRay);
}

bool TNxDisplayListSpline3d::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

PKeRef<TNxDisplayListItem> TNxDisplayListSpline3d::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListSpline3d>(segment, m_spline));
}

void TNxDisplayListSpline3d::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListSpline3d", L"m_spline", m_spline);
}
