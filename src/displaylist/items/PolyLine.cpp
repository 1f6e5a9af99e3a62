/*
 * Holds lines as single-precision points in model space and draws, bounds, picks, copies and dumps
 * them. The base class reads its points as one strip or as disjoint pairs; the set divides them by
 * a list of lengths, and the enhanced form adds a normal at each end. Picks walk segments through
 * a callback that returns false to stop; base and set share `RayQualify` and `ModelPickPoint` but
 * bring their own walks. Code that changes the points of an existing line must also drop its
 * cached render geometry, above all when it writes through `MutablePoints`, as `AddPolyline` does.
 */
#include "displaylist/items/PolyLine.h"

#include "bqge/LinearEnt3d.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/ListModelProxy.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/picking/FrustumContext.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "primattr/BillboardAttrs.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <limits>

namespace {

/// The graphics-system support level at which the draw target hears ids.
constexpr std::int32_t kRetainedSupport = 2;
/// Render style under which the polyline set passes no render geometry.
constexpr std::uint32_t kNoGeometryResourceStyle = 0x4;

BqGePoint3d Widen(const QGxPoint3f& p) { return p.ToPoint3d(); }

/// The closest pair of the pick ray (a half-line from its start) and the segment (a point when its ends
/// meet): the point on the segment and its distance to the ray.
struct ClosestToRay {
    BqGePoint3d onItem{};
    double distance = 0.0;
};
ClosestToRay ClosestOnSegment(const BqGeRay3d& ray, const BqGePoint3d& a, const BqGePoint3d& b) {
    // Equal ends give a segment without a direction, so this case is settled before a
    // `BqGeLineSeg3d` is built from them.
    if (a.isEqualTo(b))
        return {a, a.distanceTo(ray.closestPointTo(a))};
    const BqGeLineSeg3d segment(a, b);
    double tRay = 0, tSeg = 0;
    BqGeLinearEnt3d::closestParams(ray, segment, tRay, tSeg);
    const BqGePoint3d onItem = segment.evalPoint(tSeg);
    return {onItem, onItem.distanceTo(ray.evalPoint(tRay))};
}

double DistanceToSegment(const BqGePoint3d& p, const BqGePoint3d& a, const BqGePoint3d& b) {
    if (a.isEqualTo(b))
        return a.distanceTo(p);
    return BqGeLineSeg3d(a, b).closestPointTo(p).distanceTo(p);
}

} // namespace

// ---- Construction ----

TNxDisplayListPolyLine::TNxDisplayListPolyLine(const std::vector<BqGePoint3d>& points) {
    // `emplace_back` narrows each double coordinate to float, so what `GetPoints` returns later
    // may differ slightly from the input: 16777217 is kept as 16777216.
    m_vPoints.reserve(points.size());
    for (const BqGePoint3d& p : points)
        m_vPoints.emplace_back(p);
}

TNxDisplayListPolyLine::TNxDisplayListPolyLine(const BqArray<BqGePoint3d>& points) {
    // `length()` is signed; a negative value cast to `size_t` would ask for an enormous reserve,
    // hence the clamp to 0.
    m_vPoints.reserve(static_cast<std::size_t>(std::max(points.length(), 0)));
    for (std::int32_t i = 0; i < points.length(); ++i)
        m_vPoints.emplace_back(points[i]);
}

TNxDisplayListPolyLine::TNxDisplayListPolyLine(const BqGePolyline3d& polyline) {
    const int n = polyline.numFitPoints();
    if (n < 1)
        return;
    m_vPoints.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        m_vPoints.emplace_back(polyline.fitPointAt(i));
}

TNxDisplayListPolyLine::TNxDisplayListPolyLine(const TNxDisplayListPolyLine* source)
    : TNxDisplayListItem(*source), m_bDisjoint(source->m_bDisjoint) {
    // Points and mode are copied, the geometry resource is not: the new line makes its own when
    // first asked, so the two do not share render geometry.
    m_vPoints.assign(source->m_vPoints.begin(), source->m_vPoints.end());
}

TNxDisplayListPolyLine::TNxDisplayListPolyLine(const TNxDisplayListPolyLine& other) : TNxDisplayListPolyLine(&other) {}

TNxDisplayListPolyLine& TNxDisplayListPolyLine::operator=(const TNxDisplayListPolyLine& other) {
    // A vector must not be assigned from its own iterators, so self-assignment has to leave before
    // the `assign` below.
    if (this == &other)
        return *this;
    TNxDisplayListItem::operator=(other);
    m_vPoints.assign(other.m_vPoints.begin(), other.m_vPoints.end());
    m_bDisjoint = other.m_bDisjoint;
    InvalidateCachedGeometry();
    return *this;
}

TNxDisplayListPolyLine::~TNxDisplayListPolyLine() = default;

// ---- Points ----

void TNxDisplayListPolyLine::InvalidateCachedGeometry() {
    // Only the render geometry inside the resource is dropped. The resource object survives, so a
    // pointer obtained from `EnsureGeometryResource` remains valid.
    if (m_pGeometryResource)
        m_pGeometryResource->SetRenderGeom(nullptr);
}

QGxGeometryResource* TNxDisplayListPolyLine::EnsureGeometryResource() {
    if (!m_pGeometryResource)
        m_pGeometryResource = std::make_unique<QGxGeometryResource>();
    return m_pGeometryResource.get();
}

void TNxDisplayListPolyLine::AppendPoint(const BqGePoint3d& p) {
    m_vPoints.emplace_back(p);
    InvalidateCachedGeometry();
    Edited();
}

// `AppendPoint` holds the shared work; the set's `AddPoint` calls it too and then updates its
// lengths.
void TNxDisplayListPolyLine::AddPoint(const BqGePoint3d& p) { AppendPoint(p); }

void TNxDisplayListPolyLine::Clear() {
    m_vPoints.clear();
    InvalidateCachedGeometry();
    Edited();
}

void TNxDisplayListPolyLine::SetNumPoints(std::int32_t count) {
    // The count is a capacity, not a size: `SetNumPoints(5)` drops the old points and leaves the
    // line empty with room for five. A negative count reserves nothing.
    m_vPoints.clear();
    m_vPoints.reserve(static_cast<std::size_t>(std::max(count, 0)));
    InvalidateCachedGeometry();
    Edited();
}

BqGePoint3d TNxDisplayListPolyLine::GetStartPt() const {
    // An empty line answers with a default-constructed point, because `front` on an empty vector
    // is undefined.
    return m_vPoints.empty() ? BqGePoint3d() : Widen(m_vPoints.front());
}

BqGePoint3d TNxDisplayListPolyLine::GetEndPt() const {
    return m_vPoints.empty() ? BqGePoint3d() : Widen(m_vPoints.back());
}

std::vector<BqGePoint3d> TNxDisplayListPolyLine::GetPoints() const {
    std::vector<BqGePoint3d> out;
    GetPoints(out);
    return out;
}

void TNxDisplayListPolyLine::GetPoints(std::vector<BqGePoint3d>& out) const {
    out.clear();
    out.reserve(m_vPoints.size());
    for (const QGxPoint3f& p : m_vPoints)
        out.push_back(Widen(p));
}

void TNxDisplayListPolyLine::GetPoints(std::vector<QGxPoint3f>& out) const {
    out.assign(m_vPoints.begin(), m_vPoints.end());
}

void TNxDisplayListPolyLine::SetPoints(const std::vector<BqGePoint3d>& points) {
    m_vPoints.clear();
    m_vPoints.reserve(points.size());
    for (const BqGePoint3d& p : points)
        m_vPoints.emplace_back(p);
    InvalidateCachedGeometry();
    Edited();
}

void TNxDisplayListPolyLine::SetPoints(const std::vector<QGxPoint3f>& points) {
    m_vPoints.assign(points.begin(), points.end());
    InvalidateCachedGeometry();
    Edited();
}

// ---- Model proxy ----

SmartPtr<TNxModelProxy> TNxDisplayListPolyLine::GetModelProxy() const { return TNxListModelProxy::Get(*this); }

void TNxDisplayListPolyLine::SetModelProxy(SmartPtr<TNxModelProxy> proxy) {
    TNxListModelProxy::Set(*this, std::move(proxy));
}

// ---- Drawing and bounds ----

void TNxDisplayListPolyLine::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* dt = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!dt)
        return;
    const std::span<const QGxPoint3f> points(m_vPoints.data(), m_vPoints.size());
    // Four points give two separate lines (0-1, 2-3) when disjoint and three joined ones
    // otherwise. `ForEachSegment` has to follow the same pairing, or picks would hit lines that
    // are not drawn.
    if (m_bDisjoint)
        dt->DrawLineSet(points, {}, {}, {}, nullptr);
    else
        dt->DrawLineStrip(points, {}, {}, {}, {}, nullptr);
}

BBox TNxDisplayListPolyLine::BoundingBox(TNxDLContext*) {
    BBox box;
    for (const QGxPoint3f& p : m_vPoints)
        box.Extend(Widen(p));
    return box;
}

BBox TNxDisplayListPolyLine::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    BBox box;
    for (const QGxPoint3f& p : m_vPoints)
        box.Extend(net * Widen(p));
    return box;
}

// ---- Picking ----

template <class F> void TNxDisplayListPolyLine::ForEachSegment(F&& f) const {
    const std::size_t n = m_vPoints.size();
    // With step 2, five points give 0-1 and 2-3, and the odd last point belongs to no segment;
    // with step 1 they give four segments. The bound `i + 1 < n` avoids the underflow that `n - 1`
    // would have on an empty line.
    const std::size_t step = m_bDisjoint ? 2 : 1;
    for (std::size_t i = 0; i + 1 < n; i += step)
        if (!f(i, i + 1))
            return;
}

template <class Segments>
bool TNxDisplayListPolyLine::RayQualify(TNxDLSelectionContext* context, BqGePoint3d& hit, Segments&& segments) {
    // The context's own list serves as the working store: it is emptied first and afterwards holds
    // the closest point of each segment within tolerance, not just the winner.
    auto& found = context->GetIntersectionSet();
    found.clear();
    const BqGeLineSeg3d& pick = context->GetRay();
    const BqGeRay3d ray(pick.startPoint(), pick.endPoint() - pick.startPoint());
    segments([&](std::size_t a, std::size_t b) {
        const ClosestToRay c = ClosestOnSegment(ray, Widen(m_vPoints[a]), Widen(m_vPoints[b]));
        if (c.distance <= context->GetTolerance(c.onItem))
            found.push_back(c.onItem);
        // Returning true keeps the walk going, since a later segment may lie nearer to the start
        // of the pick.
        return true;
    });
    if (found.empty())
        return false;
    const BqGePoint3d start = pick.startPoint();
    // The winner is the candidate nearest the start of the ray, not the one closest to the ray
    // itself. If both are within tolerance, a point 5 from the start and 0.2 off the ray beats one
    // that is 9 away and exactly on it.
    const auto nearest = std::min_element(found.begin(), found.end(), [&](const BqGePoint3d& x, const BqGePoint3d& y) {
        return x.distanceTo(start) < y.distanceTo(start);
    });
    hit = *nearest;
    return true;
}

bool TNxDisplayListPolyLine::ModelPickPoint(TNxDLSelectionContext* context, BqGePoint3d& p) const {
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (!selection)
        return false;
    BqGeMatrix3d net;
    GetNetXform(net);
    const TNxScenePath* path = selection->Path();
    const BqGeMatrix3d pathNet = path ? path->NetXform() : BqGeMatrix3d::kIdentity;
    // `net` applies before `pathNet`; inverting the product undoes both in the right order and
    // gives the pick point in the space of `m_vPoints`.
    p = (pathNet * net).inverse() * selection->GetSelectionPoint();
    return true;
}

bool TNxDisplayListPolyLine::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect())
        return OnPointQualify(context, hit);
    if (m_vPoints.size() < 2)
        return false;
    return RayQualify(context, hit, [&](auto&& f) { ForEachSegment(f); });
}

bool TNxDisplayListPolyLine::OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    BqGePoint3d p;
    if (!ModelPickPoint(context, p))
        return false;
    // `ModelPickPoint` has returned true, so the selection context is known to be non-null here.
    const double tolerance = context->GetSelectionContext()->GetSelectionTol(p);
    bool found = false;
    ForEachSegment([&](std::size_t a, std::size_t b) {
        // The walk stops at the first segment within tolerance, which need not be the nearest.
        // That is enough, because `hit` receives the pick point itself and not a point on the
        // line.
        found = DistanceToSegment(p, Widen(m_vPoints[a]), Widen(m_vPoints[b])) < tolerance;
        return !found;
    });
    if (found)
        hit = p;
    return found;
}

bool TNxDisplayListPolyLine::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    const FrustumTraverserContext& frustum = context->GetFrustum();
    const bool hidden = context->IsSelectingHidden();
    const BqGePoint3d first = GetStartPt(), last = GetEndPt();
    // A two-point line has one segment, and it starts at an end, so the rule below that skips ends
    // must be lifted or the line could not be picked while hidden items are excluded. With
    // distinct points A, B and C, segment A-B decides nothing and B-C is judged by whether B is
    // hidden.
    const bool few = m_vPoints.size() <= 2;
    bool found = false;
    ForEachSegment([&](std::size_t a, std::size_t b) {
        const BqGePoint3d start = Widen(m_vPoints[a]);
        if (!frustum.IntersectsSegment(start, Widen(m_vPoints[b])))
            return true;
        if (hidden) {
            found = true;
        } else if (few || (!start.isEqualTo(first) && !start.isEqualTo(last))) {
            // An end of the polyline is shared with its neighbours and decides nothing.
            found = !TNxIsPointHidden(context, this, start);
        }
        return !found;
    });
    return found;
}

// ---- Copies ----

PKeRef<TNxDisplayListItem> TNxDisplayListPolyLine::Clone(PKeSegment* segment) {
    // Points and mode are taken over but, unlike in the copy constructor, the item part is not.
    auto* copy = TNxNewIn<TNxDisplayListPolyLine>(segment);
    copy->m_vPoints.assign(m_vPoints.begin(), m_vPoints.end());
    copy->m_bDisjoint = m_bDisjoint;
    return PKeRef<TNxDisplayListItem>(copy);
}

// ---- Debug forms ----

void TNxDisplayListPolyLine::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListItem::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"Disjoint", m_bDisjoint);
    attrs.AddAttr(L"Segments", static_cast<std::uint32_t>(m_vPoints.size()));
    PKeDumpTableAttr table({WBxString16(L"X"), WBxString16(L"Y"), WBxString16(L"Z")});
    CString x, y, z;
    for (const QGxPoint3f& p : m_vPoints) {
        x.Format(L"%.3f", static_cast<double>(p.x)); // three digits a coordinate
        y.Format(L"%.3f", static_cast<double>(p.y));
        z.Format(L"%.3f", static_cast<double>(p.z));
        table.AddRow({WBxString16(x.GetString()), WBxString16(y.GetString()), WBxString16(z.GetString())});
    }
    attrs.AddAttr(L"Points", std::move(table));
}

void TNxDisplayListPolyLine::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    CString v;
    v.Format(L"number of segments: %d   %s", static_cast<std::int32_t>(m_vPoints.size()),
             m_bDisjoint ? L"(disjoint)" : L"");
    lines.Add(CString(L"TNxDisplayListPolyLine"));
    lines.Add(v);
}

void TNxDisplayListPolyLine::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListPolyLine");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
    member[L"name"] = WBxString16(L"m_vPoints");
    WriteContainerToXML(member, m_vPoints);
}

// ---- Enhanced polyline ----

TNxDisplayListEnhancedPolyline::TNxDisplayListEnhancedPolyline(const std::vector<BqGePoint3d>& points,
                                                               const QGxVector3f& startNormal,
                                                               const QGxVector3f& endNormal)
    : TNxDisplayListPolyLine(points), m_startPointNormal(startNormal), m_endPointNormal(endNormal) {}

void TNxDisplayListEnhancedPolyline::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListPolyLine::Dump_Attributes(attrs);
    // `AddAttrPoint` takes a point, so the components of each normal are repacked as one; they are
    // still directions, not positions.
    const BqGeVector3d start = m_startPointNormal.ToVector3d(), end = m_endPointNormal.ToVector3d();
    attrs.AddAttrPoint(L"StartPointNormal", BqGePoint3d(start.x, start.y, start.z));
    attrs.AddAttrPoint(L"EndPointNormal", BqGePoint3d(end.x, end.y, end.z));
}

PKeRef<TNxDisplayListItem> TNxDisplayListEnhancedPolyline::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListEnhancedPolyline>(segment);
    // The points can be written straight through `MutablePoints`, as the fresh copy has no render
    // geometry to invalidate.
    copy->MutablePoints().assign(GetPointsRef().begin(), GetPointsRef().end());
    copy->SetDisjoint(GetDisjoint());
    copy->m_startPointNormal = m_startPointNormal;
    copy->m_endPointNormal = m_endPointNormal;
    return PKeRef<TNxDisplayListItem>(copy);
}

// ---- Polyline set ----

TNxDisplayListPolyLineSet::TNxDisplayListPolyLineSet() : m_pMeshIds(std::make_unique<IdVector>()) {}

TNxDisplayListPolyLineSet::~TNxDisplayListPolyLineSet() = default;

void TNxDisplayListPolyLineSet::AddPoint(const BqGePoint3d& p) {
    // `AppendPoint` stores the point and the lengths then follow: it joins the last polyline, so
    // {3, 2} becomes {3, 3}. In a set without polylines it begins the first, with length 1.
    AppendPoint(p);
    if (m_lengths.empty())
        m_lengths.push_back(1);
    else
        ++m_lengths.back();
}

void TNxDisplayListPolyLineSet::AddPolyline(const std::vector<BqGePoint3d>& points) {
    PointVector& own = MutablePoints();
    own.reserve(own.size() + points.size());
    for (const BqGePoint3d& p : points)
        own.emplace_back(p);
    // An empty input still adds an entry, of length 0. Points and lengths must grow together,
    // because the lengths alone say where one polyline ends and the next begins.
    m_lengths.push_back(static_cast<std::uint32_t>(points.size()));
    InvalidateCachedGeometry();
    Edited();
}

void TNxDisplayListPolyLineSet::AddIds(const QGxDisplayListMeshIds& ids) {
    if (m_pMeshIds)
        m_pMeshIds->push_back(ids);
}

void TNxDisplayListPolyLineSet::Clear() {
    // The base call deals with the points and the render geometry; the lengths must go as well, or
    // they would describe points that no longer exist.
    TNxDisplayListPolyLine::Clear();
    m_lengths.clear();
    if (m_pMeshIds)
        m_pMeshIds->clear();
}

void TNxDisplayListPolyLineSet::SetCounts(std::int32_t points, std::int32_t polylines) {
    // Unlike `SetNumPoints`, this keeps the existing points and lengths and only makes room;
    // negative counts are treated as 0.
    MutablePoints().reserve(static_cast<std::size_t>(std::max(points, 0)));
    m_lengths.reserve(static_cast<std::size_t>(std::max(polylines, 0)));
}

void TNxDisplayListPolyLineSet::Trim() {
    m_lengths.shrink_to_fit();
    MutablePoints().shrink_to_fit();
}

void TNxDisplayListPolyLineSet::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* dt = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!dt)
        return;
    QGxGeometryResource* resource = EnsureGeometryResource();
    // Only the local pointer is nulled; the item keeps its resource for later draws without this
    // style.
    if (graphics->IsRenderStyleOn(kNoGeometryResourceStyle))
        resource = nullptr;
    // The lengths as the picks see them: cut at the last point. Only lengths that need it are copied.
    std::span<const std::int32_t> lengths(reinterpret_cast<const std::int32_t*>(m_lengths.data()), m_lengths.size());
    std::vector<std::int32_t> clamped;
    std::size_t i = 0;
    ForEachPolyline([&](std::size_t, std::size_t n) {
        // The whole list is copied at the first length that was cut. Lengths {3, 4} over 5 points
        // arrive as 3 and then 2: the second call copies {3, 4} and changes it to {3, 2}. `i`
        // counts the calls, so this relies on one call per length, in order.
        if (n != m_lengths[i] && clamped.empty())
            clamped.assign(lengths.begin(), lengths.end());
        if (!clamped.empty())
            clamped[i] = static_cast<std::int32_t>(n);
        ++i;
    });
    // `lengths` now views `clamped`, so that vector has to live until the draw call is done.
    if (!clamped.empty())
        lengths = clamped;
    const PointVector& points = GetPointsRef();
    const std::span<const QGxPoint3f> all(points.data(), points.size());
    TNxDisplayListItemDrawContext ids(m_pMeshIds.get());
    // The apply and unapply calls both hang on this one flag, which keeps them paired around the
    // draw.
    const bool withIds = m_pMeshIds && !m_pMeshIds->empty() && GetVXRSupport() == kRetainedSupport;
    if (withIds)
        dt->ApplyLogicalContext(&ids);
    dt->DrawLineStrip(all, {}, {}, {}, lengths, resource);
    if (withIds)
        dt->UnApplyLogicalContext(&ids);
}

namespace {
/// Consecutive points inside each polyline of the set.
template <class F> void SetSegments(const TNxDisplayListPolyLineSet& set, F&& f) {
    // The callback cannot stop `ForEachPolyline`, so `go` makes the remaining polylines pass
    // without calling `f`. Segments stay inside one polyline: lengths {3, 2} give 0-1, 1-2 and 3-4
    // but not 2-3, and a length of 0 or 1 gives none.
    bool go = true;
    set.ForEachPolyline([&](std::size_t first, std::size_t n) {
        for (std::size_t i = first; go && i + 1 < first + n; ++i)
            go = f(i, i + 1);
    });
}
} // namespace

bool TNxDisplayListPolyLineSet::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect())
        return OnPointQualify(context, hit);
    // No check of the point count is needed: a set without segments yields no candidate, and
    // `RayQualify` returns false.
    return RayQualify(context, hit, [&](auto&& f) { SetSegments(*this, f); });
}

bool TNxDisplayListPolyLineSet::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    const FrustumTraverserContext& frustum = context->GetFrustum();
    const PointVector& points = GetPointsRef();
    bool found = false;
    SetSegments(*this, [&](std::size_t a, std::size_t b) {
        found = frustum.IntersectsSegment(Widen(points[a]), Widen(points[b]));
        return !found;
    });
    return found;
}

bool TNxDisplayListPolyLineSet::OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    BqGePoint3d p;
    if (!ModelPickPoint(context, p))
        return false;
    const double tolerance = context->GetSelectionContext()->GetSelectionTol(p);
    bool found = false;
    const auto* nonScalable =
        dynamic_cast<const TNxNonScalablePrimAttr*>(FindAttribute(TNxPrimitiveAttrType::eNonScalable).Get());
    // The anchor test needs all three: the attribute, a model proxy and an origin away from
    // `kOrigin`. If one is missing, the segments are tested instead.
    if (nonScalable && GetModelProxy() && !nonScalable->GetOrigin().isEqualTo(BqGePoint3d::kOrigin)) {
        // Drawn at a fixed screen size about its anchor: picked near the anchor.
        found = nonScalable->GetOrigin().distanceTo(p) < tolerance;
    } else {
        const PointVector& points = GetPointsRef();
        SetSegments(*this, [&](std::size_t a, std::size_t b) {
            found = DistanceToSegment(p, Widen(points[a]), Widen(points[b])) < tolerance;
            return !found;
        });
    }
    if (found)
        hit = p;
    return found;
}

PKeRef<TNxDisplayListItem> TNxDisplayListPolyLineSet::Clone(PKeSegment* segment) {
    // The constructor gives the copy its own empty id list; the source's ids are not carried over.
    auto* copy = TNxNewIn<TNxDisplayListPolyLineSet>(segment);
    copy->MutablePoints().assign(GetPointsRef().begin(), GetPointsRef().end());
    copy->m_lengths.assign(m_lengths.begin(), m_lengths.end());
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListPolyLineSet::AddToDump(CStringArray& lines) const {
    // The item's version is called, not the polyline's, so the dump does not get a second class
    // heading.
    TNxDisplayListItem::AddToDump(lines);
    CString v;
    v.Format(L"number of polylines: %d", static_cast<std::int32_t>(m_lengths.size()));
    lines.Add(CString(L"TNxDisplayListPolyLineSet"));
    lines.Add(v);
}
