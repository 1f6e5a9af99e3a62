#pragma once

#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "pke/Ref.h"
#include "qg/Vector3f.h"
#include "wbx/String16.h"

#include <cstdint>
#include <vector>

class BqGeCircArc2d;
class BqGeCircArc3d;
class BqGeCurve2d;
class BqGeCurve3d;
class BqGeEllipArc2d;
class BqGeEllipArc3d;
class BqGeLineSeg2d;
class BqGeLineSeg3d;
class BqGeNurbCurve2d;
class BqGeNurbCurve3d;
class BqGePolyline3d;
class TNxDisplayList;
class TNxDisplayListArc;
class TNxDisplayListArc2;
class TNxDisplayListCircle;
class TNxDisplayListEllipArc;
class TNxDisplayListEllipArc2;
class TNxDisplayListEllipse;
class TNxDisplayListItem;
class TNxDisplayListLine;
class TNxDisplayListMesh;
class TNxDisplayListPoint;
class TNxDisplayListPolyLine;
class TNxDisplayListSpline2d;
class TNxDisplayListSpline3d;
class TNxDisplayListText;

/// Fills a display list from geometry values without naming item classes or segments: each function makes
/// one item in the list's storage segment, appends it under item id 0 and returns it. 2D geometry lies in
/// the plane z = 0. A null or dead list gets nothing, and the functions answer null.
namespace TNxDisplayListBuilder {

PKeRef<TNxDisplayListArc2> GenItemArc(PKeRef<TNxDisplayList> list, const BqGeCircArc2d& arc);
PKeRef<TNxDisplayListArc> GenItemArc(PKeRef<TNxDisplayList> list, const BqGeCircArc3d& arc, bool filled);
PKeRef<TNxDisplayListCircle> GenItemCircle(PKeRef<TNxDisplayList> list, const BqGeCircArc3d& circle, bool filled);
PKeRef<TNxDisplayListEllipArc2> GenItemEllipArc(PKeRef<TNxDisplayList> list, const BqGeEllipArc2d& arc);
PKeRef<TNxDisplayListEllipArc> GenItemEllipArc(PKeRef<TNxDisplayList> list, const BqGeEllipArc3d& arc, bool filled);
PKeRef<TNxDisplayListEllipse> GenItemEllipse(PKeRef<TNxDisplayList> list, const BqGeEllipArc3d& ellipse, bool filled);
PKeRef<TNxDisplayListSpline2d> GenItemSpline2d(PKeRef<TNxDisplayList> list, const BqGeNurbCurve2d& spline);
PKeRef<TNxDisplayListSpline3d> GenItemSpline3d(PKeRef<TNxDisplayList> list, const BqGeNurbCurve3d& spline);

PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGeLineSeg3d& line);
PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGeLineSeg2d& line);
PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGePoint3d& a, const BqGePoint3d& b);
PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGePoint2d& a, const BqGePoint2d& b);

PKeRef<TNxDisplayListPolyLine> GenItemPolyLine(PKeRef<TNxDisplayList> list, const std::vector<BqGePoint3d>& points);
/// A polyline through the polyline's fit points.
PKeRef<TNxDisplayListPolyLine> GenItemPolyLine(PKeRef<TNxDisplayList> list, const BqGePolyline3d& polyline);

PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint3d& point);
PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint3d& point, std::int32_t symbol);
PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint2d& point);
PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint2d& point, std::int32_t symbol);
/// A plain point whose marker is `symbol` (the host's hot-point items are made by `DUxSceneUtilities`).
PKeRef<TNxDisplayListPoint> GenItemHotPoint(PKeRef<TNxDisplayList> list, const BqGePoint3d& point, std::int32_t symbol);
PKeRef<TNxDisplayListPoint> GenItemHotPoint(PKeRef<TNxDisplayList> list, const BqGePoint2d& point, std::int32_t symbol);

PKeRef<TNxDisplayListText> GenItemText(PKeRef<TNxDisplayList> list, const WBxString16& text,
                                       const BqGePoint3d& position, const BqGeVector3d& direction);
/// `indices` and `normals` may be null.
PKeRef<TNxDisplayListMesh> GenItemMesh(PKeRef<TNxDisplayList> list, const std::vector<BqGePoint3d>& points,
                                       const std::vector<std::uint32_t>* indices,
                                       const std::vector<QGxVector3f>* normals);

/// The item of the curve's kind: circular arcs (closed ones too) as arcs, elliptic arcs, line segments,
/// polylines and NURBS curves; an external curve as the spline of its native NURBS form. Null, and nothing added, for
/// any other kind or an external curve without a native NURBS form.
PKeRef<TNxDisplayListItem> GenItem(PKeRef<TNxDisplayList> list, const BqGeCurve3d& curve, bool filled);
/// 2D line segments and NURBS curves; null, and nothing added, for any other kind. `filled` is not used.
PKeRef<TNxDisplayListItem> GenItem(PKeRef<TNxDisplayList> list, const BqGeCurve2d& curve, bool filled);

} // namespace TNxDisplayListBuilder
