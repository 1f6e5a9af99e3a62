#include "displaylist/items/CurveQueries.h"

#include "bqge/CircArc3d.h"
#include "bqge/EllipArc3d.h"
#include "bqge/LinearEnt3d.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListItem.h"
#include "graphics/GraphicsContext.h"
#include "qg/Curve.h"
#include "scene/traversal/SelectionContextBase.h"

namespace TNxCurveQueries {

BBox BoxOf(const BqGeCurve3d& curve) {
    BqGePoint3d min, max;
    curve.orthoBoundBlock().getMinMaxPoints(min, max);
    return BBox(min, max);
}

BBox BoxOf(const BqGeCircArc3d& arc, const BqGeMatrix3d& m) {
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
    p = (pathNet * net).inverse() * selection->GetSelectionPoint();
    return true;
}

bool FrustumQualify(QGxCurve& curve, const BBox& box, TNxDLSelectionContext* context) {
    const FrustumTraverserContext& frustum = context->GetFrustum();
    if (box.IsEmpty())
        return false;
    if (frustum.ContainsBox(box))
        return true;
    if (!frustum.MayIntersectBox(box))
        return false;
    TNxGraphicsContext* graphics = context->GetGraphicsContext();
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    const std::vector<QGxPoint3f>& points = target ? curve.Tessellate(*target) : curve.GetPoints();
    if (points.size() == 1)
        return frustum.ContainsPoint(points[0].ToPoint3d());
    for (std::size_t i = 1; i < points.size(); ++i)
        if (frustum.IntersectsSegment(points[i - 1].ToPoint3d(), points[i].ToPoint3d()))
            return true;
    return false;
}

} // namespace TNxCurveQueries
