/*
 * Implements two sibling items, an elliptic arc and a full ellipse, that draw, measure and pick
 * the same kind of geometry. Each holds the ellipse by value and a curve object that points at it,
 * so the ellipse is the data and the curve carries the fill flag and the tessellation. Whoever
 * changes the ellipse must call SetCurve afterwards, or the curve would go on using points of the
 * old shape. Picks split three ways: area selection goes to the shared frustum test, while point
 * and ray selection measure the distance to the rim.
 */
#include "displaylist/items/EllipArc.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/CurveQueries.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

namespace {
// The ellipse comes by value because it is transformed in place. Boxing after the transform keeps
// the box tight: a unit circle turned by 45 degrees still spans -1 to 1, whereas turning its box
// would spread the corners to about 1.41.
BBox WorldBoxOf(const TNxDisplayListItem& item, BqGeEllipArc3d ellipse) {
    BqGeMatrix3d net;
    item.GetNetXform(net);
    ellipse.transformBy(net);
    return TNxCurveQueries::BoxOf(ellipse);
}

/// The ray and point picks of the elliptic items: on the rim, filled or not.
bool RimQualify(const TNxDisplayListItem& item, const BqGeEllipArc3d& ellipse, TNxDLSelectionContext* context,
                BqGePoint3d& hit) {
    if (context->IsUsingPointSelect()) {
        BqGePoint3d p;
        if (!TNxCurveQueries::ModelPickPoint(item, context, p))
            return false;
        // Point and ellipse are both in model space here. A distance equal to the tolerance still
        // qualifies, and ModelPickPoint has already ruled out a null selection context.
        if (context->GetSelectionContext()->GetSelectionTol(p) < ellipse.distanceTo(p))
            return false;
        hit = p;
        return true;
    }
    BqGePoint3d onRay;
    // RayDistance writes the closest curve point to `hit` before the tolerance test, so `hit`
    // means something to the caller only when the answer is true.
    const double distance = TNxCurveQueries::RayDistance(ellipse, context, hit, onRay);
    return distance <= context->GetTolerance(hit);
}
} // namespace

// ---- Elliptic arc ----

TNxDisplayListEllipArc::TNxDisplayListEllipArc(const TNxDisplayListEllipArc& other)
    : TNxDisplayListItem(other), m_ellipse(other.m_ellipse), m_curve(&m_ellipse) {
    // The curve is bound to this item's own ellipse and not copied from `other`, which would leave
    // it pointing into another object. The fill flag lives in the curve, so it has to be carried
    // over separately.
    m_curve.SetFilled(other.GetFilled());
}

TNxDisplayListEllipArc& TNxDisplayListEllipArc::operator=(const TNxDisplayListEllipArc& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    m_ellipse = other.m_ellipse;
    // The address is the same as before, but the call is still needed: it drops the tessellation
    // made from the previous ellipse.
    m_curve.SetCurve(&m_ellipse);
    m_curve.SetFilled(other.GetFilled());
    return *this;
}

PKeMetaType* TNxDisplayListEllipArc::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListEllipArc::SetArc(const BqGeEllipArc3d& ellipse) {
    m_ellipse = ellipse;
    // Must follow the assignment, so that the points are rebuilt from the new shape.
    m_curve.SetCurve(&m_ellipse);
    Edited();
}

void TNxDisplayListEllipArc::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawCurve(m_curve);
}

BBox TNxDisplayListEllipArc::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_ellipse); }

BBox TNxDisplayListEllipArc::BoundingBoxInWorld(TNxDLContext*) { return WorldBoxOf(*this, m_ellipse); }

bool TNxDisplayListEllipArc::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    // The frustum context may be null because OnFrustumQualify ignores it and reads the frustum
    // from the selection context.
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    return RimQualify(m_ellipse, context, hit);
}

bool TNxDisplayListEllipArc::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    // The box is the model space one, matching the curve's points; the world box would not fit
    // them.
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

bool TNxDisplayListEllipArc::RimQualify(const BqGeEllipArc3d& ellipse, TNxDLSelectionContext* context,
                                        BqGePoint3d& hit) const {
    // The leading `::` is required: inside this class the plain name finds this member and hides
    // the free function.
    return ::RimQualify(*this, ellipse, context, hit);
}

PKeRef<TNxDisplayListItem> TNxDisplayListEllipArc::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListEllipArc>(segment, m_ellipse, GetFilled()));
}

void TNxDisplayListEllipArc::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListEllipArc", L"m_ellipse", m_ellipse);
}

// ---- Ellipse ----

TNxDisplayListEllipse::TNxDisplayListEllipse(const TNxDisplayListEllipse& other)
    : TNxDisplayListItem(other), m_ellipse(other.m_ellipse), m_curve(&m_ellipse) {
    // Same rule as for the arc: bind to the own ellipse, then take over the fill flag.
    m_curve.SetFilled(other.GetFilled());
}

TNxDisplayListEllipse& TNxDisplayListEllipse::operator=(const TNxDisplayListEllipse& other) {
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    m_ellipse = other.m_ellipse;
    // Rebinding to the unchanged address discards the points of the old ellipse.
    m_curve.SetCurve(&m_ellipse);
    m_curve.SetFilled(other.GetFilled());
    return *this;
}

PKeMetaType* TNxDisplayListEllipse::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListEllipse::SetEllipse(const BqGeEllipArc3d& ellipse) {
    m_ellipse = ellipse;
    // Assignment first, then the rebind, then the edit mark, as in SetArc.
    m_curve.SetCurve(&m_ellipse);
    Edited();
}

void TNxDisplayListEllipse::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawCurve(m_curve);
}

BBox TNxDisplayListEllipse::BoundingBox(TNxDLContext*) { return TNxCurveQueries::BoxOf(m_ellipse); }

BBox TNxDisplayListEllipse::BoundingBoxInWorld(TNxDLContext*) { return WorldBoxOf(*this, m_ellipse); }

bool TNxDisplayListEllipse::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    // No member of this class has that name, so the call reaches the free function without a
    // qualifier.
    return RimQualify(*this, m_ellipse, context, hit);
}

bool TNxDisplayListEllipse::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    return TNxCurveQueries::FrustumQualify(m_curve, BoundingBox(context), context);
}

PKeRef<TNxDisplayListItem> TNxDisplayListEllipse::Clone(PKeSegment* segment) {
    // The fill flag goes through the constructor, since the copy's curve is a new object bound to
    // the copy's ellipse.
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListEllipse>(segment, m_ellipse, GetFilled()));
}

void TNxDisplayListEllipse::AddToXML(TNxXMLContext* context) const {
    TNxCurveQueries::WriteItemXML(context, this, L"TNxDisplayListEllipse", L"m_ellipse", m_ellipse);
}
