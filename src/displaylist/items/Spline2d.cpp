/*
 * Keeps a planar NURBS curve as a display-list item and draws, bounds, picks, copies and exports
 * it. m_curve does not own geometry: it points at this item's m_spline, so each constructor,
 * assignment and SetSpline binds it to the local spline. Drawing and frustum picks go through
 * m_curve, while boxes and the other picks read m_spline directly.
 */
#include "displaylist/items/Spline2d.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/CurveQueries.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <cmath>

TNxDisplayListSpline2d& TNxDisplayListSpline2d::operator=(const TNxDisplayListSpline2d& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    // Goes through SetSpline so that m_curve is bound to this item's spline and never to the one
    // inside other.
    SetSpline(other.m_spline);
    return *this;
}

PKeMetaType* TNxDisplayListSpline2d::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListSpline2d::SetSpline(const BqGeNurbCurve2d& curve) {
    m_spline = curve;
    m_curve.SetCurve(&m_spline);
    Edited();
}

void TNxDisplayListSpline2d::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawCurve(m_curve);
}

BBox TNxDisplayListSpline2d::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_spline); }

BBox TNxDisplayListSpline2d::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    // BoundingBox ignores its context, so passing null is fine here.
    const BBox box = BoundingBox(nullptr);
    if (box.IsEmpty())
        return box;
    // All four corners of the plane box, so that a rotation keeps the whole curve inside.
    BBox world;
    for (const double x : {box.Min().x, box.Max().x})
        for (const double y : {box.Min().y, box.Max().y})
            world.Extend(net * BqGePoint3d(x, y, 0));
    return TNxCurveQueries::Flattened(world);
}

bool TNxDisplayListSpline2d::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    // The frustum argument may be null because OnFrustumQualify does not read it.
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect())
        return TNxCurveQueries::PlanePointQualify(*this, m_spline, context, hit);
    return TNxCurveQueries::PlaneRayQualify(m_spline, context, hit);
}

bool TNxDisplayListSpline2d::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

PKeRef<TNxDisplayListItem> TNxDisplayListSpline2d::Clone(PKeSegment* segment) {
    // Only m_spline is handed over; the constructor binds the new item's m_curve to its own copy.
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListSpline2d>(segment, m_spline));
}

void TNxDisplayListSpline2d::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListSpline2d", L"m_spline", m_spline);
}
