/*
 * Draws, bounds, picks and dumps an elliptic arc that lives in the plane z = 0. The 2D ellipse is
 * the data, and a curve object pointing at it supplies the tessellation for drawing and area
 * picks. Where 3D is needed, as for transforms and dumped points, the 2D values are lifted by
 * adding z = 0. SetArc is the one place here that changes the geometry, and it keeps ellipse,
 * curve and edit mark in step.
 */
#include "displaylist/items/EllipArc2.h"

#include "bqge/EllipArc3d.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/CurveQueries.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <cmath>

TNxDisplayListEllipArc2& TNxDisplayListEllipArc2::operator=(const TNxDisplayListEllipArc2& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    // Going through SetArc leaves the curve bound to this item's ellipse and drops the old points;
    // copying the curve member could tie it to `other`.
    SetArc(other.m_ellipse);
    return *this;
}

PKeMetaType* TNxDisplayListEllipArc2::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListEllipArc2::SetArc(const BqGeEllipArc2d& curve) {
    m_ellipse = curve;
    // The pointer does not change, but the call makes the curve forget points made from the
    // previous arc.
    m_curve.SetCurve(&m_ellipse);
    Edited();
}

void TNxDisplayListEllipArc2::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawCurve(m_curve);
}

BBox TNxDisplayListEllipArc2::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_ellipse); }

BBox TNxDisplayListEllipArc2::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    const auto lift = [](const BqGeVector2d& v) { return BqGeVector3d(v.x, v.y, 0); };
    // Lifted into z = 0, carried exactly, and brought back into the plane.
    BqGeEllipArc3d carried(BqGePoint3d(m_ellipse.center().x, m_ellipse.center().y, 0), lift(m_ellipse.majorAxis()),
                           lift(m_ellipse.minorAxis()), m_ellipse.majorRadius(), m_ellipse.minorRadius(),
                           m_ellipse.startAng(), m_ellipse.endAng());
    // The transform must come before the boxing, since a box taken first would grow under
    // rotation.
    carried.transformBy(net);
    // Any height the transforms add is dropped: a list that lifts the arc by 5 in z still gives a
    // box at z = 0.
    return TNxCurveQueries::Flattened(TNxCurveQueries::BoxOf(carried));
}

bool TNxDisplayListEllipArc2::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    // Area selection is handled above, so what remains is a point pick, or else a ray pick. The
    // point pick counts the height above the plane, while the ray pick measures inside it.
    if (context->IsUsingPointSelect())
        return TNxCurveQueries::PlanePointQualify(*this, m_ellipse, context, hit);
    return TNxCurveQueries::PlaneRayQualify(m_ellipse, context, hit);
}

bool TNxDisplayListEllipArc2::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    // Box and curve points both lie in the item's own plane, as the shared test requires.
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

PKeRef<TNxDisplayListItem> TNxDisplayListEllipArc2::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListEllipArc2>(segment, m_ellipse));
}

void TNxDisplayListEllipArc2::Dump_Attributes(PKeDumpAttrs& attrs) const {
    constexpr std::int32_t kDumpPrecision = 3;
    const auto lift = [](const BqGePoint2d& p) { return BqGePoint3d(p.x, p.y, 0); };
    TNxDisplayListItem::Dump_Attributes(attrs);
    attrs.AddAttrPoint(L"Center", lift(m_ellipse.center()));
    attrs.AddAttr(L"MajorRadius", m_ellipse.majorRadius(), kDumpPrecision);
    attrs.AddAttr(L"MinorRadius", m_ellipse.minorRadius(), kDumpPrecision);
    // A closed ellipse ends here with its centre and radii; only an open arc adds the two angles
    // and the two end points.
    if (m_ellipse.isClosed())
        return;
    attrs.AddAttr(L"StartAngle", m_ellipse.startAng(), kDumpPrecision);
    attrs.AddAttr(L"EndAngle", m_ellipse.endAng(), kDumpPrecision);
    attrs.AddAttrPoint(L"StartPnt", lift(m_ellipse.startPoint()));
    attrs.AddAttrPoint(L"EndPnt", lift(m_ellipse.endPoint()));
}

void TNxDisplayListEllipArc2::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListEllipArc2", L"m_ellipse", m_ellipse);
}
