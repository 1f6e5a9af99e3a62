/*
 * Turns geometry values into display list items. The typed functions choose the item class and
 * pass their arguments to one shared template, which checks the list, allocates the item and
 * appends it. The two curve dispatchers sit on top: they read the runtime kind of a curve, cast it
 * and call the matching typed function. No state is kept between calls, so items land in the list
 * in call order.
 */
#include "displaylist/DisplayListBuilder.h"

#include "bqge/CircArc2d.h"
#include "bqge/CircArc3d.h"
#include "bqge/Curve2d.h"
#include "bqge/EllipArc2d.h"
#include "bqge/EllipArc3d.h"
#include "bqge/EntityId.h"
#include "bqge/ExternalCurve3d.h"
#include "bqge/LinearEnt3d.h"
#include "bqge/NurbCurve2d.h"
#include "bqge/NurbCurve3d.h"
#include "bqge/Polyline3d.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Arc2.h"
#include "displaylist/items/EllipArc.h"
#include "displaylist/items/EllipArc2.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "displaylist/items/Text.h"
#include "pke/Segment.h"

#include <memory>

namespace TNxDisplayListBuilder {
namespace {

// The plane of 2D input is fixed here: (3, 4) becomes (3, 4, 0).
BqGePoint3d Lifted(const BqGePoint2d& p) { return BqGePoint3d(p.x, p.y, 0.0); }

/// Makes a `T` in the list's segment and appends it under id 0; null without a live list.
template <class T, class... Args> PKeRef<T> Append(const PKeRef<TNxDisplayList>& list, Args&&... args) {
    // The target is resolved once and tested before anything is allocated, so a null or dead list
    // leaves no stray item behind.
    TNxDisplayList* target = list.GetTarget();
    if (!target)
        return {};
    // The item must be allocated in the segment that holds the list, which is why the segment is
    // taken from the target and not from the caller.
    T* item = TNxNewIn<T>(PKe::SegmentOf(static_cast<const PKeVMeta*>(target)), std::forward<Args>(args)...);
    target->Add(PKeRef<TNxDisplayListItem>(item), 0);
    // The concrete type is handed back, although the list took the item through its base class, so
    // a caller can go on setting what only that class offers.
    return PKeRef<T>(item);
}

// Converts a typed result to the common type of the dispatchers. A null result stays null, so a
// dead list shows through them too.
template <class T> PKeRef<TNxDisplayListItem> AsItem(const PKeRef<T>& ref) {
    return PKeRef<TNxDisplayListItem>(ref.GetTarget());
}

} // namespace

// The 2D arc is not lifted: its item class takes the 2D geometry itself, as the 2D elliptic arc
// and 2D spline items do.
PKeRef<TNxDisplayListArc2> GenItemArc(PKeRef<TNxDisplayList> list, const BqGeCircArc2d& arc) {
    return Append<TNxDisplayListArc2>(list, arc);
}
PKeRef<TNxDisplayListArc> GenItemArc(PKeRef<TNxDisplayList> list, const BqGeCircArc3d& arc, bool filled) {
    return Append<TNxDisplayListArc>(list, arc, filled);
}
// Takes the same geometry type as the 3D arc function, so the caller decides between circle and
// arc; whether the curve is closed is not tested here.
PKeRef<TNxDisplayListCircle> GenItemCircle(PKeRef<TNxDisplayList> list, const BqGeCircArc3d& circle, bool filled) {
    return Append<TNxDisplayListCircle>(list, circle, filled);
}
PKeRef<TNxDisplayListEllipArc2> GenItemEllipArc(PKeRef<TNxDisplayList> list, const BqGeEllipArc2d& arc) {
    return Append<TNxDisplayListEllipArc2>(list, arc);
}
PKeRef<TNxDisplayListEllipArc> GenItemEllipArc(PKeRef<TNxDisplayList> list, const BqGeEllipArc3d& arc, bool filled) {
    return Append<TNxDisplayListEllipArc>(list, arc, filled);
}
PKeRef<TNxDisplayListEllipse> GenItemEllipse(PKeRef<TNxDisplayList> list, const BqGeEllipArc3d& ellipse, bool filled) {
    return Append<TNxDisplayListEllipse>(list, ellipse, filled);
}
PKeRef<TNxDisplayListSpline2d> GenItemSpline2d(PKeRef<TNxDisplayList> list, const BqGeNurbCurve2d& spline) {
    return Append<TNxDisplayListSpline2d>(list, spline);
}
PKeRef<TNxDisplayListSpline3d> GenItemSpline3d(PKeRef<TNxDisplayList> list, const BqGeNurbCurve3d& spline) {
    return Append<TNxDisplayListSpline3d>(list, spline);
}

PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGeLineSeg3d& line) {
    return Append<TNxDisplayListLine>(list, line.startPoint(), line.endPoint());
}
// There is no separate 2D line item: both ends are lifted and the 3D line class is used.
PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGeLineSeg2d& line) {
    return Append<TNxDisplayListLine>(list, Lifted(line.startPoint()), Lifted(line.endPoint()));
}
PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGePoint3d& a, const BqGePoint3d& b) {
    return Append<TNxDisplayListLine>(list, a, b);
}
PKeRef<TNxDisplayListLine> GenItemLine(PKeRef<TNxDisplayList> list, const BqGePoint2d& a, const BqGePoint2d& b) {
    return Append<TNxDisplayListLine>(list, Lifted(a), Lifted(b));
}

// The points go to the item as given; their number is not checked here, even when the vector is
// empty.
PKeRef<TNxDisplayListPolyLine> GenItemPolyLine(PKeRef<TNxDisplayList> list, const std::vector<BqGePoint3d>& points) {
    return Append<TNxDisplayListPolyLine>(list, points);
}
PKeRef<TNxDisplayListPolyLine> GenItemPolyLine(PKeRef<TNxDisplayList> list, const BqGePolyline3d& polyline) {
    return Append<TNxDisplayListPolyLine>(list, polyline);
}

PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint3d& point) {
    return Append<TNxDisplayListPoint>(list, point);
}
PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint3d& point, std::int32_t symbol) {
    return Append<TNxDisplayListPoint>(list, point, symbol);
}
PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint2d& point) {
    return Append<TNxDisplayListPoint>(list, Lifted(point));
}
PKeRef<TNxDisplayListPoint> GenItemPoint(PKeRef<TNxDisplayList> list, const BqGePoint2d& point, std::int32_t symbol) {
    return Append<TNxDisplayListPoint>(list, Lifted(point), symbol);
}
// The list reference is a by-value parameter that is not used again, so it can be moved on.
PKeRef<TNxDisplayListPoint> GenItemHotPoint(PKeRef<TNxDisplayList> list, const BqGePoint3d& point,
                                            std::int32_t symbol) {
    return GenItemPoint(std::move(list), point, symbol);
}
PKeRef<TNxDisplayListPoint> GenItemHotPoint(PKeRef<TNxDisplayList> list, const BqGePoint2d& point,
                                            std::int32_t symbol) {
    return GenItemPoint(std::move(list), point, symbol);
}

PKeRef<TNxDisplayListText> GenItemText(PKeRef<TNxDisplayList> list, const WBxString16& text,
                                       const BqGePoint3d& position, const BqGeVector3d& direction) {
    return Append<TNxDisplayListText>(list, text, position, direction);
}

// Both pointers are passed on untested, so the item's constructor is what handles null, and
// indices are not compared with the number of points here.
PKeRef<TNxDisplayListMesh> GenItemMesh(PKeRef<TNxDisplayList> list, const std::vector<BqGePoint3d>& points,
                                       const std::vector<std::uint32_t>* indices,
                                       const std::vector<QGxVector3f>* normals) {
    return Append<TNxDisplayListMesh>(list, points, indices, normals);
}

// Each static cast relies on the kind tested by its case, so a new case must pair the kind with
// its exact class. The fill flag reaches only circular and elliptic arcs; the other kinds drop it.
PKeRef<TNxDisplayListItem> GenItem(PKeRef<TNxDisplayList> list, const BqGeCurve3d& curve, bool filled) {
    switch (curve.type()) {
    case BqGe::kCircArc3d: return AsItem(GenItemArc(list, static_cast<const BqGeCircArc3d&>(curve), filled));
    case BqGe::kEllipArc3d: return AsItem(GenItemEllipArc(list, static_cast<const BqGeEllipArc3d&>(curve), filled));
    case BqGe::kLineSeg3d: return AsItem(GenItemLine(list, static_cast<const BqGeLineSeg3d&>(curve)));
    case BqGe::kPolyline3d: return AsItem(GenItemPolyLine(list, static_cast<const BqGePolyline3d&>(curve)));
    case BqGe::kNurbCurve3d: return AsItem(GenItemSpline3d(list, static_cast<const BqGeNurbCurve3d&>(curve)));
    case BqGe::kExternalCurve3d: {
        BqGeCurve3d* native = nullptr;
        // The returned status is not read: the pointer starts null, and the test below covers a
        // curve that was not delivered.
        static_cast<const BqGeExternalCurve3d&>(curve).isNativeCurve(native);
        const std::unique_ptr<BqGeCurve3d> owned(native); // freed once the spline is made
        // Only a NURBS form is accepted. An external curve whose native form is, say, a line
        // segment gives null, although a plain line segment has its own case above. The test comes
        // before the item is made, so the list stays unchanged.
        if (!owned || owned->type() != BqGe::kNurbCurve3d)
            return {};
        return AsItem(GenItemSpline3d(list, static_cast<const BqGeNurbCurve3d&>(*owned)));
    }
    // Null here looks the same to a caller as null from a dead list.
    default: return {};
    }
}

// Circular and elliptic 2D arcs reach the default case and give null; a caller holding one uses
// the typed arc functions directly.
PKeRef<TNxDisplayListItem> GenItem(PKeRef<TNxDisplayList> list, const BqGeCurve2d& curve, bool) {
    switch (curve.type()) {
    case BqGe::kLineSeg2d: return AsItem(GenItemLine(list, static_cast<const BqGeLineSeg2d&>(curve)));
    case BqGe::kNurbCurve2d: return AsItem(GenItemSpline2d(list, static_cast<const BqGeNurbCurve2d&>(curve)));
    default: return {};
    }
}

} // namespace TNxDisplayListBuilder
