/*
 * Draws, boxes, picks, clones and dumps arcs and circles that lie in 3D model space. Each item
 * owns its geometry and a curve object that points at it; drawing and area selection use the
 * curve, while boxes, point picks and ray picks use the geometry directly. Whatever replaces the
 * geometry must therefore also set the curve again. Picking tries area selection first, then point
 * selection, and falls back to a ray.
 */
#include "displaylist/items/Arc.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/CurveQueries.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

#include <cmath>

namespace {
/// Start and end angles closer than this make an arc that no ray picks.
constexpr double kDegenerateSweep = 1e-8;
constexpr std::int32_t kDumpPrecision = 3;

// Draws nothing when there is no graphics context or the context has no draw target.
void DrawCurveOn(TNxGraphicsContext* graphics, QGxCurve& curve) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawCurve(curve);
}

// The net transform goes into the box computation with the arc itself, so the curve is boxed after
// the transform instead of a finished model box being transformed.
BBox WorldBoxOf(const TNxDisplayListItem& item, const BqGeCircArc3d& arc) {
    BqGeMatrix3d net;
    item.GetNetXform(net);
    return TNxCurveQueries::BoxOf(arc, net);
}

} // namespace

// ---- Arc ----

TNxDisplayListArc::TNxDisplayListArc(const TNxDisplayListArc& other)
    : TNxDisplayListItem(other), m_arc(other.m_arc), m_curve(&m_arc) {
    // The curve was built on this item's arc, so the fill flag is the one curve setting carried
    // over here. Copying the source's curve could leave a pointer to the source's arc, which may
    // be destroyed first.
    m_curve.SetFilled(other.GetFilled());
}

TNxDisplayListArc& TNxDisplayListArc::operator=(const TNxDisplayListArc& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    m_arc = other.m_arc;
    // The address is the same as before, but the geometry behind it has changed, so the curve is
    // set anew.
    m_curve.SetCurve(&m_arc);
    m_curve.SetFilled(other.GetFilled());
    return *this;
}

PKeMetaType* TNxDisplayListArc::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListArc::SetArc(const BqGeCircArc3d& arc) {
    m_arc = arc;
    // Must follow the assignment, so that the curve is set on the new geometry.
    m_curve.SetCurve(&m_arc);
    Edited();
}

void TNxDisplayListArc::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) { DrawCurveOn(graphics, m_curve); }

BBox TNxDisplayListArc::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_arc); }

BBox TNxDisplayListArc::BoundingBoxInWorld(TNxDLContext*) { return WorldBoxOf(*this, m_arc); }

bool TNxDisplayListArc::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    // The frustum argument may be null because OnFrustumQualify ignores it and works from the
    // selection context.
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect()) {
        BqGePoint3d p;
        if (!TNxCurveQueries::ModelPickPoint(*this, context, p))
            return false;
        // A distance equal to the tolerance still counts as a hit: with both at 0.5 the arc is
        // picked.
        if (context->GetSelectionContext()->GetSelectionTol(p) < m_arc.distanceTo(p))
            return false;
        // Written only once the pick has succeeded, so a failed point pick leaves the caller's
        // point alone.
        hit = p;
        return true;
    }
    // Applies to ray picks alone, since area and point picks have returned by now. The angles are
    // compared as they stand, without wrapping, so a sweep from 0 to 2π differs by about 6.28 and
    // passes.
    if (std::abs(m_arc.startAng() - m_arc.endAng()) < kDegenerateSweep)
        return false;
    BqGePoint3d onRay;
    const double distance = TNxCurveQueries::RayDistance(m_arc, context, hit, onRay);
    // The tolerance is taken at the hit point, so this has to come after the RayDistance call that
    // receives it.
    return distance <= context->GetTolerance(hit);
}

bool TNxDisplayListArc::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

PKeRef<TNxDisplayListItem> TNxDisplayListArc::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListArc>(segment, m_arc, GetFilled()));
}

void TNxDisplayListArc::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListItem::Dump_Attributes(attrs);
    attrs.AddAttrPoint(L"Center", m_arc.center());
    attrs.AddAttr(L"Radius", m_arc.radius(), kDumpPrecision);
    // A closed arc is described by centre and radius alone; angles and end points are added only
    // for an open one.
    if (m_arc.isClosed())
        return;
    attrs.AddAttr(L"StartAngle", m_arc.startAng(), kDumpPrecision);
    attrs.AddAttr(L"EndAngle", m_arc.endAng(), kDumpPrecision);
    attrs.AddAttrPoint(L"StartPnt", m_arc.startPoint());
    attrs.AddAttrPoint(L"EndPnt", m_arc.endPoint());
}

void TNxDisplayListArc::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListArc", L"m_arc", m_arc);
}

// ---- Circle ----

TNxDisplayListCircle::TNxDisplayListCircle(const TNxDisplayListCircle& other)
    : TNxDisplayListItem(other), m_circle(other.m_circle), m_curve(&m_circle) {
    // As with the arc, the curve stays bound to this item's own circle and only the fill flag is
    // taken from the source.
    m_curve.SetFilled(other.GetFilled());
}

TNxDisplayListCircle& TNxDisplayListCircle::operator=(const TNxDisplayListCircle& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    m_circle = other.m_circle;
    // Set again after the circle is replaced, so that the curve does not keep results from the old
    // geometry.
    m_curve.SetCurve(&m_circle);
    m_curve.SetFilled(other.GetFilled());
    return *this;
}

PKeMetaType* TNxDisplayListCircle::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListCircle::SetCircle(const BqGeCircArc3d& circle) {
    m_circle = circle;
    m_curve.SetCurve(&m_circle);
    Edited();
}

void TNxDisplayListCircle::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) { DrawCurveOn(graphics, m_curve); }

BBox TNxDisplayListCircle::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_circle); }

BBox TNxDisplayListCircle::BoundingBoxInWorld(TNxDLContext*) { return WorldBoxOf(*this, m_circle); }

bool TNxDisplayListCircle::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect()) {
        BqGePoint3d p;
        if (!TNxCurveQueries::ModelPickPoint(*this, context, p))
            return false;
        // The hit is the circle's own pick point, not whatever the previous item left.
        if (!(context->GetSelectionContext()->GetSelectionTol(p) > m_circle.distanceTo(p)))
            return false;
        hit = p;
        return true;
    }
    BqGePoint3d onRay;
    const double distance = TNxCurveQueries::RayDistance(m_circle, context, hit, onRay);
    // For a filled circle the point on the ray decides and the tolerance plays no part. With
    // radius 10 and tolerance 0.05, a point in the circle's plane 10.01 from the centre misses
    // when filled, yet the bare rim would be hit.
    if (GetFilled())
        return m_circle.isInside(onRay);
    return distance <= context->GetTolerance(hit);
}

bool TNxDisplayListCircle::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

PKeRef<TNxDisplayListItem> TNxDisplayListCircle::Clone(PKeSegment* segment) {
    // Only the geometry and fill flag are handed to the new item, whose constructor binds its
    // curve to its own circle; nothing from the base item is passed on.
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListCircle>(segment, m_circle, GetFilled()));
}

void TNxDisplayListCircle::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListCircle", L"m_circle", m_circle);
}
