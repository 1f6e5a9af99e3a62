/*
 * Handles circular arcs held as 2D geometry, raising them to z = 0 where 3D points or boxes are
 * needed. The item's curve object points at its own arc and serves drawing and area selection,
 * while point and ray picks hand the 2D arc to the shared plane queries. Assignment and later
 * edits both go through SetArc, which keeps arc and curve in step.
 */
#include "displaylist/items/Arc2.h"

#include "bqge/CircArc3d.h"
#include "bqge/LinearEnt3d.h"
#include "bqge/Plane.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/CurveQueries.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <cmath>

namespace {
constexpr std::int32_t kDumpPrecision = 3;

BqGePoint3d Lift(const BqGePoint2d& p) { return BqGePoint3d(p.x, p.y, 0); }

} // namespace

TNxDisplayListArc2& TNxDisplayListArc2::operator=(const TNxDisplayListArc2& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    // SetArc sets the curve on this item's own arc and also reports the edit, so neither needs
    // repeating here.
    SetArc(other.m_arc);
    return *this;
}

PKeMetaType* TNxDisplayListArc2::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListArc2::SetArc(const BqGeCircArc2d& arc) {
    m_arc = arc;
    m_curve.SetCurve(&m_arc);
    Edited();
}

void TNxDisplayListArc2::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawCurve(m_curve);
}

BBox TNxDisplayListArc2::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_arc); }

BBox TNxDisplayListArc2::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    // Start and end angles are left out, so the box can exceed the arc: a quarter arc of radius 2
    // about the origin, with an identity transform, gives x and y from -2 to 2.
    const BqGeCircArc3d circle(Lift(m_arc.center()), BqGeVector3d(0, 0, 1), m_arc.radius());
    return TNxCurveQueries::Flattened(TNxCurveQueries::BoxOf(circle, net));
}

bool TNxDisplayListArc2::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    // Reached only when area selection is off; the ray test is the fallback when point selection
    // is off too.
    if (context->IsUsingPointSelect())
        return TNxCurveQueries::PlanePointQualify(*this, m_arc, context, hit);
    return TNxCurveQueries::PlaneRayQualify(m_arc, context, hit);
}

bool TNxDisplayListArc2::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

PKeRef<TNxDisplayListItem> TNxDisplayListArc2::Clone(PKeSegment* segment) {
    // The new item copies the arc and binds its curve to that copy, so it does not depend on this
    // item's lifetime.
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListArc2>(segment, m_arc));
}

void TNxDisplayListArc2::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListItem::Dump_Attributes(attrs);
    attrs.AddAttrPoint(L"Center", Lift(m_arc.center()));
    attrs.AddAttr(L"Radius", m_arc.radius(), kDumpPrecision);
    // A closed arc gets no angles or end points in the dump.
    if (m_arc.isClosed())
        return;
    attrs.AddAttr(L"StartAngle", m_arc.startAng(), kDumpPrecision);
    attrs.AddAttr(L"EndAngle", m_arc.endAng(), kDumpPrecision);
    attrs.AddAttrPoint(L"StartPnt", Lift(m_arc.startPoint()));
    attrs.AddAttrPoint(L"EndPnt", Lift(m_arc.endPoint()));
}

void TNxDisplayListArc2::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListArc2", L"m_arc", m_arc);
}
