#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "scene/BBox.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

class BqGeCircArc3d;
class BqGeCurve2d;
class BqGeCurve3d;
class QGxCurve;
class QGxCurve2;
class TNxDLSelectionContext;
class TNxDisplayListItem;

// What the curve items share in their picks and bounds.
namespace TNxCurveQueries {

/// The curve's axis-aligned box in its own space.
BBox BoxOf(const BqGeCurve3d& curve);
/// The arc's box after `m`: exact for every affine map (the arc is carried as an ellipse).
BBox BoxOf(const BqGeCircArc3d& arc, const BqGeMatrix3d& m);

/// The curve's box in its plane, with z = 0.
BBox BoxOf(const BqGeCurve2d& curve);
/// The box with z = 0.
BBox Flattened(const BBox& box);
/// The ray pick of a curve in the plane z = 0: where the ray meets the plane, the curve's closest point.
bool PlaneRayQualify(const BqGeCurve2d& curve, TNxDLSelectionContext* context, BqGePoint3d& hit);
/// The point pick of a curve in the plane z = 0, the height above the plane included.
bool PlanePointQualify(const TNxDisplayListItem& item, const BqGeCurve2d& curve, TNxDLSelectionContext* context,
                       BqGePoint3d& hit);

/// The closest pair of the curve and the context's pick ray (a half-line from its start): the curve's
/// point goes to `onCurve`; answers the pair's distance.
double RayDistance(const BqGeCurve3d& curve, TNxDLSelectionContext* context, BqGePoint3d& onCurve, BqGePoint3d& onRay);

/// The host's point pick carried into the item's model space (through its scene path and its lists).
/// False without a host selection context.
bool ModelPickPoint(const TNxDisplayListItem& item, TNxDLSelectionContext* context, BqGePoint3d& p);

/// The area test of a curve item of box `box`: a frustum that holds the box qualifies, one that cannot
/// meet it fails, and otherwise the curve's tessellation for the context's draw target decides,
/// segment by segment.
bool FrustumQualify(QGxCurve& curve, const BBox& box, TNxDLSelectionContext* context);
bool FrustumQualify(QGxCurve2& curve, const BBox& box, TNxDLSelectionContext* context);

/// The XML form of a curve item: a "dlitem" of `type`, the item part as its base, the curve as `member`.
template <class Curve>
void WriteItemXML(TNxXMLContext* context, const TNxDisplayListItem* item, const wchar_t* type, const wchar_t* member,
                  const Curve& curve) {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(type);
    context->nextIsBase();
    item->TNxDisplayListItem::AddToXML(context);
    WriteMemberToXML(context, member, curve);
}

} // namespace TNxCurveQueries
