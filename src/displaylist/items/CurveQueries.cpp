/*
 * Answers the pick, bounds and XML questions that the curve items have in common, so that each
 * item only supplies its geometry and its context. Ray and point picks work in the item's model
 * space and compare a closest distance with a tolerance taken from the context. Area picks go
 * through a cheap box test first and look at the curve's points only when the box leaves the
 * answer open. Nothing is kept between calls: the ray, frustum, tolerance and draw target are read
 * from the context each time.
 */
#include "displaylist/items/CurveQueries.h"

#include "bqge/BoundBlock2d.h"
#include "bqge/CircArc3d.h"
#include "bqge/Curve2d.h"
#include "bqge/EllipArc3d.h"
#include "bqge/LinearEnt3d.h"
#include "bqge/Plane.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListItem.h"
#include "graphics/GraphicsContext.h"
#include "qg/Curve.h"
#include "scene/traversal/SelectionContextBase.h"

#include <cmath>

namespace TNxCurveQueries {

BBox BoxOf(const BqGeCurve3d& curve) {
    BqGePoint3d min, max;
    curve.orthoBoundBlock().getMinMaxPoints(min, max);
    return BBox(min, max);
}

BBox BoxOf(const BqGeCurve2d& curve) {
    BqGePoint2d min, max;
    curve.boundBlock().getMinMaxPoints(min, max);
    return BBox(BqGePoint3d(min.x, min.y, 0), BqGePoint3d(max.x, max.y, 0));
}

BBox Flattened(const BBox& box) {
    // An empty box goes back untouched, so that it still reads as empty instead of being rebuilt
    // from corners that bound nothing.
    if (box.IsEmpty())
        return box;
    return BBox(BqGePoint3d(box.Min().x, box.Min().y, 0), BqGePoint3d(box.Max().x, box.Max().y, 0));
}

bool PlaneRayQualify(const BqGeCurve2d& curve, TNxDLSelectionContext* context, BqGePoint3d& hit) {
    const BqGeLineSeg3d& ray = context->GetRay();
    // The segment gives only a start and a direction, so a crossing beyond its end point still
    // counts and one behind its start does not.
    const BqGeRay3d halfLine(ray.startPoint(), ray.endPoint() - ray.startPoint());
    BqGePoint3d p;
    if (!BqGePlane::kXYPlane.intersectWith(halfLine, p))
        return false;
    const BqGePoint2d q = curve.closestPointTo(BqGePoint2d(p.x, p.y));
    hit = BqGePoint3d(q.x, q.y, 0);
    // The distance is measured within the plane, from the crossing point to the curve: a crossing
    // at (3, 4) whose closest curve point is (0, 0) lies 5 away and needs a tolerance of at least
    // 5. `hit` is already written when the answer is false.
    return std::hypot(p.x - q.x, p.y - q.y) <= context->GetTolerance(p);
}

bool PlanePointQualify(const TNxDisplayListItem& item, const BqGeCurve2d& curve, TNxDLSelectionContext* context,
                       BqGePoint3d& hit) {
    BqGePoint3d p;
    if (!ModelPickPoint(item, context, p))
        return false;
    const BqGePoint2d q = curve.closestPointTo(BqGePoint2d(p.x, p.y));
    const double dx = p.x - q.x, dy = p.y - q.y;
    // Height and in-plane distance combine: p = (0, 3, 4) with the closest point (0, 0) gives
    // sqrt(16 + 9) = 5. The selection context is not null here, because ModelPickPoint has
    // returned true.
    if (context->GetSelectionContext()->GetSelectionTol(p) < std::sqrt(p.z * p.z + dx * dx + dy * dy))
        return false;
    // Unlike the ray pick, this reports the pick point itself, not the curve's closest point.
    hit = p;
    return true;
}

BBox BoxOf(const BqGeCircArc3d& arc, const BqGeMatrix3d& m) {
    // The arc becomes an ellipse before the transform, since a non-uniform scale turns a circle
    // into an ellipse.
    BqGeEllipArc3d carried(arc);
    carried.transformBy(m);
    return BoxOf(carried);
}

double RayDistance(const BqGeCurve3d& curve, TNxDLSelectionContext* context, BqGePoint3d& onCurve, BqGePoint3d& onRay) {
    const BqGeLineSeg3d& ray = context->GetRay();
    const BqGeRay3d halfLine(ray.startPoint(), ray.endPoint() - ray.startPoint());
    onCurve = curve.closestPointTo(halfLine, onRay);
    return onCurve.distanceTo(onRay);
}

bool ModelPickPoint(const TNxDisplayListItem& item, TNxDLSelectionContext* context, BqGePoint3d& p) {
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (!selection)
        return false;
    BqGeMatrix3d net;
    item.GetNetXform(net);
    const TNxScenePath* path = selection->Path();
    const BqGeMatrix3d pathNet = path ? path->NetXform() : BqGeMatrix3d::kIdentity;
    // `net` applies first and the path's transform second, so the inverse of the product undoes
    // both. With `net` moving by (1, 0, 0) and the path by (0, 2, 0), the host point (1, 2, 0)
    // becomes (0, 0, 0).
    p = (pathNet * net).inverse() * selection->GetSelectionPoint();
    return true;
}

namespace {
/// 1 or 0 when the box decides the area test, -1 when the curve must.
int BoxDecides(const BBox& box, TNxDLSelectionContext* context) {
    const FrustumTraverserContext& frustum = context->GetFrustum();
    if (box.IsEmpty())
        return 0;
    if (frustum.ContainsBox(box))
        return 1;
    return frustum.MayIntersectBox(box) ? -1 : 0;
}

QGxDrawTarget* TargetOf(TNxDLSelectionContext* context) {
    TNxGraphicsContext* graphics = context->GetGraphicsContext();
    return graphics ? graphics->GetDrawTarget() : nullptr;
}

bool TessellationMeets(const std::vector<QGxPoint3f>& points, TNxDLSelectionContext* context) {
    const FrustumTraverserContext& frustum = context->GetFrustum();
    // A lone point forms no segment and would otherwise never be tested; no points at all gives
    // false.
    if (points.size() == 1)
        return frustum.ContainsPoint(points[0].ToPoint3d());
    // Segments are tested rather than points, because one can cross the frustum with both of its
    // ends outside.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (frustum.IntersectsSegment(points[i - 1].ToPoint3d(), points[i].ToPoint3d()))
            return true;
    return false;
}

// A template, so that the 3D and the 2D curve class share one body through Tessellate and
// GetPoints. `box` has to be in the same space as the curve's points, or the two stages would
// disagree.
template <class Curve> bool CurveFrustumQualify(Curve& curve, const BBox& box, TNxDLSelectionContext* context) {
    if (const int decided = BoxDecides(box, context); decided >= 0)
        return decided == 1;
    QGxDrawTarget* target = TargetOf(context);
    // Without a draw target there is nothing to tessellate for, so the points the curve already
    // holds decide.
    return TessellationMeets(target ? curve.Tessellate(*target) : curve.GetPoints(), context);
}
} // namespace

bool FrustumQualify(QGxCurve& curve, const BBox& box, TNxDLSelectionContext* context) {
    return CurveFrustumQualify(curve, box, context);
}

bool FrustumQualify(QGxCurve2& curve, const BBox& box, TNxDLSelectionContext* context) {
    return CurveFrustumQualify(curve, box, context);
}

} // namespace TNxCurveQueries
