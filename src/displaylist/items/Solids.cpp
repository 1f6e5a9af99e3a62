/*
 * Draws, picks and bounds cones, cylinders and spheres built as triangles in unit space. Unit
 * cones use one shared tessellation, a refined cone may hold its own, and cylinders and spheres
 * keep indexed arrays per item. The placed forms add a matrix from unit to model space: drawing
 * multiplies it onto the modelling matrix, while picking carries the ray back into unit space and
 * the hit out again. The same unit code therefore serves both the bare and the placed solids.
 */
#include "displaylist/items/Solids.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/MeshActions.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace {

/// Filled triangles: what the indexed solids hand the draw target.
constexpr std::uint32_t kFilledTriangles = 0x103;

// The span only views the vector's storage, so the vector must outlive the call it is passed to
// and must not grow meanwhile.
template <class V> auto SpanOf(const V& v) { return std::span<const typename V::value_type>(v.data(), v.size()); }

/// Unit space to model space: T(p) x R x T(0, 0, offset) x S(radius, radius, length), R taking the z axis
/// onto `axis`.
BqGeMatrix3d AxialPlacement(const BqGePoint3d& p, const BqGeVector3d& axis, double offset, double radius,
                            double length) {
    BqGeMatrix3d scale;
    scale.entry[0][0] = radius;
    scale.entry[1][1] = radius;
    scale.entry[2][2] = length;
    // The factors act on a point from right to left. With offset 1, radius 2 and length 5, the
    // unit point (1, 0, 1) is scaled to (2, 0, 5), shifted to (2, 0, 6), then turned onto the axis
    // and moved to `p`. Scaling has to come first, or it would stretch the offset as well.
    return BqGeMatrix3d::translation(p.asVector()) * BqGeMatrix3d::rotateOnto(BqGeVector3d::kZAxis, axis) *
           BqGeMatrix3d::translation(BqGeVector3d(0, 0, offset)) * scale;
}

// An empty box is handed back untransformed, so that it stays empty.
BBox WorldBox(const TNxDisplayListItem& item, const BBox& box) {
    BqGeMatrix3d net;
    item.GetNetXform(net);
    return box.IsEmpty() ? box : TNxDataUtil::BBoxTransformBy(box, net);
}

/// The draw target of `graphics`, or null.
QGxDrawTarget* TargetOf(TNxGraphicsContext* graphics) { return graphics ? graphics->GetDrawTarget() : nullptr; }

/// Holds the modelling matrix multiplied by `placement` while it lives.
class PlacementScope {
public:
    // The push has to precede the change, since the pop in the destructor is what brings the old
    // matrix back. The placement goes on the right, so it acts on the unit points before the
    // matrix already in force. The target must not be null: callers test it first.
    PlacementScope(QGxDrawTarget* target, const BqGeMatrix3d& placement) : m_target(target) {
        m_target->Push(QGxState::kModelingMatrix, 0);
        m_target->SetModelingMatrix(m_target->GetModelingMatrix() * placement);
    }
    ~PlacementScope() { m_target->Pop(nullptr); }
    PlacementScope(const PlacementScope&) = delete;
    PlacementScope& operator=(const PlacementScope&) = delete;

private:
    QGxDrawTarget* m_target = nullptr;
};

/// Runs `unitPick` with the context's ray, and frustum, carried into unit space by the inverse placement;
/// puts the context's own back and carries the hit, and the hits found, back into model space. A singular
/// placement squashes the solid flat: nothing of it can be hit.
template <class F>
bool QualifyPlaced(TNxDLSelectionContext* context, BqGePoint3d& hit, const BqGeMatrix3d& placement, F&& unitPick) {
    BqGeMatrix3d inverse;
    // This leaves before the context is touched, so there is nothing to put back.
    if (placement.isSingular() || !placement.inverse(inverse))
        return false;
    if (context->IsUsingAreaSelect()) {
        // The frustum is saved by value because TransformFrustum writes its result into the
        // context's own.
        const FrustumTraverserContext saved = context->GetFrustum();
        bool r = false;
        if (TransformFrustum(saved, context->GetFrustum(), inverse))
            r = unitPick();
        // Restored even when the transform failed, as the context's frustum may have been written
        // by then. An area pick yields no point here, so `hit` is not converted.
        context->GetFrustum().SetHalfspaces(saved);
        return r;
    }
    // The ray is swapped in the context itself because the unit pick reads it from there.
    const BqGeLineSeg3d saved = context->GetRay();
    context->SetRay(TransformPickSegment(saved, inverse));
    const bool r = unitPick();
    context->SetRay(saved);
    // On a miss `hit` may hold nothing of this pick, so it is left alone.
    if (r)
        hit = placement * hit;
    // The intersection set is converted whatever `r` is, since points can be gathered there apart
    // from the nearest hit.
    for (BqGePoint3d& p : context->GetIntersectionSet())
        p = placement * p;
    return r;
}

/// Hands the triangles (i, i + 1, i + 2), i = 0, 3, ..., of a triangle list to `action`.
void WalkTriangleList(std::size_t points, TNxDisplayListMeshAction& action) {
    // Comparing i + 2 drops an incomplete last triangle and also copes with fewer than three
    // points: 7 points give triangles at 0 and 3, and the seventh is ignored.
    for (std::size_t i = 0; i + 2 < points; i += 3)
        action.OnTriangle(static_cast<int>(i), static_cast<int>(i + 1), static_cast<int>(i + 2));
}

/// Hands the index triples to `action`, skipping those that name a point outside the array.
void WalkIndexedTriangles(std::span<const std::uint32_t> indices, std::size_t points,
                          TNxDisplayListMeshAction& action) {
    // One bad index drops the whole triple, because the action looks points up by these numbers. A
    // trailing one or two indices are ignored as well.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        if (indices[i] < points && indices[i + 1] < points && indices[i + 2] < points)
            action.OnTriangle(static_cast<int>(indices[i]), static_cast<int>(indices[i + 1]),
                              static_cast<int>(indices[i + 2]));
}

// Dump lines come in twos, a label followed by its value, so an empty value still has to be added
// to keep the two in step.
void AddPair(CStringArray& lines, const wchar_t* label, const wchar_t* value) {
    lines.Add(CString(label));
    lines.Add(CString(value));
}

void SolidToXML(const TNxDisplayListItem& item, TNxXMLContext* context, const wchar_t* type) {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(type);
    context->nextIsBase();
    // The qualified call bypasses virtual dispatch. A plain AddToXML would land in the solid's own
    // override, which calls this function, and recurse without end.
    item.TNxDisplayListItem::AddToXML(context);
}

} // namespace

// ---- Unit cone ----

void TNxDisplayListUnitCone::BuildConeTessellation(std::int32_t segments, PointVector& points, NormalVector& normals) {
    // Both arrays are emptied first, so a count of 0 or less leaves no geometry rather than the
    // old one. Points are not shared between triangles: the list has three per segment, drawn
    // without indices, and no base disc is made.
    points.clear();
    normals.clear();
    if (segments <= 0)
        return;
    const auto n = static_cast<std::size_t>(segments);
    points.reserve(3 * n);
    normals.reserve(3 * n);
    const double step = 2 * std::numbers::pi / segments;
    // The modulo makes the last segment end at angle 0 exactly. With 4 segments, k = 4 gives 0
    // instead of 2 pi, whose computed sine is not quite 0, so the last edge meets the first
    // without a crack.
    const auto angle = [&](std::size_t k) { return static_cast<double>(k % n) * step; };
    const auto radial = [](double a) {
        return QGxVector3f(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f);
    };
    for (std::size_t k = 1; k <= n; ++k) {
        const double a0 = angle(k - 1), a1 = angle(k);
        points.emplace_back(0.0f, 0.0f, 1.0f);
        // The apex has no single radial direction, so each triangle takes the one at the middle of
        // its segment. With 4 segments the first apex normal points at 45 degrees, between the
        // ring normals at 0 and 90.
        normals.push_back(radial(a0 + std::numbers::pi / segments));
        for (double a : {a0, a1}) {
            const QGxVector3f r = radial(a);
            points.emplace_back(r.x, r.y, 0.0f);
            normals.push_back(r);
        }
    }
}

namespace {
struct SharedCone {
    TNxDisplayListUnitCone::PointVector points;
    TNxDisplayListUnitCone::NormalVector normals;
    SharedCone() {
        TNxDisplayListUnitCone::BuildConeTessellation(TNxDisplayListUnitCone::kSharedSegments, points, normals);
    }
};
// The tessellation is made on first use, and the static's initialisation runs once even with
// several threads. It is never freed, so the references handed out stay valid.
const SharedCone& Cone() {
    static const SharedCone* cone = new SharedCone(); // drawn until the process ends
    return *cone;
}
} // namespace

const TNxDisplayListUnitCone::PointVector& TNxDisplayListUnitCone::SharedPoints() { return Cone().points; }
const TNxDisplayListUnitCone::NormalVector& TNxDisplayListUnitCone::SharedNormals() { return Cone().normals; }

void TNxDisplayListUnitCone::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    OnDraw(graphics, attrs, nullptr, nullptr);
}

// Null `points` selects the shared cone together with its normals, whatever `normals` held, so the
// two arrays always match. Own points may come without normals and are then drawn with an empty
// normal span.
void TNxDisplayListUnitCone::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*, const PointVector* points,
                                    const NormalVector* normals) {
    QGxDrawTarget* dt = TargetOf(graphics);
    if (!dt)
        return;
    if (!points) {
        points = &SharedPoints();
        normals = &SharedNormals();
    }
    dt->DrawTriangles(SpanOf(*points), normals ? SpanOf(*normals) : std::span<const QGxVector3f>(), {}, {}, nullptr);
}

bool TNxDisplayListUnitCone::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    return OnQualify(context, hit, nullptr, nullptr);
}

// Null `points` means the shared cone here as well, so a pick meets the triangles that were drawn.
// The ray or frustum is taken from the context and must already be in unit space; a placed cone
// sees to that through QualifyPlaced.
bool TNxDisplayListUnitCone::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit, const PointVector* points,
                                       const NormalVector*) {
    const PointVector& p = points ? *points : SharedPoints();
    if (context->IsUsingAreaSelect()) {
        if (!points)
            return OnFrustumQualify(context, nullptr);
        // Own geometry is tested as it is drawn.
        MeshFrustumQualifyAction action(SpanOf(p), context->GetFrustum());
        WalkTriangleList(p.size(), action);
        return action.IsHit();
    }
    MeshQualifyAction action(context->GetRay(), SpanOf(p), &context->GetIntersectionSet(), 0.0);
    WalkTriangleList(p.size(), action);
    // The action collects the hits during the walk, so the nearest is known only once the walk is
    // over.
    return action.GetNearestHit(hit);
}

// The frustum argument is ignored and the context's is used, which is why OnQualify can pass null.
bool TNxDisplayListUnitCone::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    const PointVector& p = SharedPoints();
    MeshFrustumQualifyAction action(SpanOf(p), context->GetFrustum());
    WalkTriangleList(p.size(), action);
    return action.IsHit();
}

// The base ring has radius 1 at z = 0 and the apex is at z = 1. The box is that of the ideal cone,
// independent of the tessellation.
BBox TNxDisplayListUnitCone::BoundingBox(TNxDLContext*) { return BBox({-1, -1, 0}, {1, 1, 1}); }

BBox TNxDisplayListUnitCone::BoundingBoxInWorld(TNxDLContext* context) { return WorldBox(*this, BoundingBox(context)); }

PKeRef<TNxDisplayListItem> TNxDisplayListUnitCone::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListUnitCone>(segment));
}

void TNxDisplayListUnitCone::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxDisplayListUnitCone"));
    TNxDisplayListItem::AddToDump(lines);
}

void TNxDisplayListUnitCone::AddToXML(TNxXMLContext* context) const {
    SolidToXML(*this, context, L"TNxDisplayListUnitCone");
}

// Each name becomes a label with an empty value, in the order given, and the item part follows.
// Derived classes list their own name before their base's.
void TNxDisplayListUnitCone::DumpAs(CStringArray& lines, std::initializer_list<const wchar_t*> names) const {
    for (const wchar_t* name : names)
        AddPair(lines, name, L"");
    TNxDisplayListItem::AddToDump(lines);
}

// ---- Cone ----

TNxDisplayListCone::TNxDisplayListCone(const BqGePoint3d& p, const BqGeVector3d& axis, float a, float b, float c)
    : m_Placement(AxialPlacement(p, axis, b, c, static_cast<double>(a - b))) {}

void TNxDisplayListCone::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, const PointVector* points,
                                const NormalVector* normals) {
    QGxDrawTarget* dt = TargetOf(graphics);
    if (!dt)
        return;
    // The scope's constructor uses the target at once, so the null test has to come before it. The
    // matrix stays in force through the base's draw and is popped on return.
    const PlacementScope placed(dt, m_Placement);
    TNxDisplayListUnitCone::OnDraw(graphics, attrs, points, normals);
}

bool TNxDisplayListCone::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit, const PointVector* points,
                                   const NormalVector* normals) {
    // The lambda writes its unit-space result into the same `hit` that QualifyPlaced then converts
    // to model space.
    return QualifyPlaced(context, hit, m_Placement,
                         [&] { return TNxDisplayListUnitCone::OnQualify(context, hit, points, normals); });
}

BBox TNxDisplayListCone::BoundingBox(TNxDLContext* context) {
    return TNxDataUtil::BBoxTransformBy(TNxDisplayListUnitCone::BoundingBox(context), m_Placement);
}

BBox TNxDisplayListCone::BoundingBoxInWorld(TNxDLContext* context) { return WorldBox(*this, BoundingBox(context)); }

PKeRef<TNxDisplayListItem> TNxDisplayListCone::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListCone>(segment);
    // The placement is all that a plain cone adds, since its triangles are the shared ones.
    copy->m_Placement = m_Placement;
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListCone::AddToDump(CStringArray& lines) const { DumpAs(lines, {L"TNxDisplayListCone"}); }

// ---- Refined cone ----

TNxDisplayListRefinedCone::TNxDisplayListRefinedCone(const BqGePoint3d& p, const BqGeVector3d& axis, float a, float b,
                                                     float c, std::int32_t segments)
    : TNxDisplayListCone(p, axis, a, b, c), m_NumSegments(segments) {
    // The arrays stay empty when the shared cone serves, and drawing and picking ask the same
    // question before using them. The base has set the placement by now: with a = 5, b = 1 and c =
    // 2 the ring of radius 2 lies 1 along the axis from `p` and the apex 5 along it.
    if (!UsingRawDLCone())
        BuildConeTessellation(segments, m_Points, m_Normals);
}

void TNxDisplayListRefinedCone::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    // These calls go to the overload with geometry arguments, which applies the placement, and not
    // back into this one.
    if (UsingRawDLCone())
        OnDraw(graphics, attrs, nullptr, nullptr);
    else
        OnDraw(graphics, attrs, &m_Points, &m_Normals);
}

bool TNxDisplayListRefinedCone::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (UsingRawDLCone())
        return OnQualify(context, hit, nullptr, nullptr);
    return OnQualify(context, hit, &m_Points, &m_Normals);
}

// The arrays are copied element by element, so the copy's vectors keep their own allocator and
// take no storage from the source. Count and arrays travel together because the choice between
// shared and own geometry must fit both.
void TNxDisplayListRefinedCone::CopyConeData(TNxDisplayListRefinedCone& copy) const {
    copy.SetPlacement(GetPlacement());
    copy.m_NumSegments = m_NumSegments;
    copy.m_Points.assign(m_Points.begin(), m_Points.end());
    copy.m_Normals.assign(m_Normals.begin(), m_Normals.end());
}

PKeRef<TNxDisplayListItem> TNxDisplayListRefinedCone::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListRefinedCone>(segment);
    CopyConeData(*copy);
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListRefinedCone::AddToDump(CStringArray& lines) const {
    DumpAs(lines, {L"TNxDisplayListRefinedCone", L"TNxDisplayListCone"});
}

// ---- Indexed solids ----

void TNxDisplayListIndexedSolid::DrawUnit(TNxGraphicsContext* graphics) const {
    if (QGxDrawTarget* dt = TargetOf(graphics))
        dt->DrawIndexedMesh(kFilledTriangles, SpanOf(m_Points), SpanOf(m_Indices), SpanOf(m_Normals), {}, {}, 0, -1,
                            nullptr);
}

// Only ray picks are answered. An area selection gets false before the ray is read.
bool TNxDisplayListIndexedSolid::QualifyUnit(TNxDLSelectionContext* context, BqGePoint3d& hit) const {
    if (context->IsUsingAreaSelect())
        return false;
    MeshQualifyAction action(context->GetRay(), SpanOf(m_Points), &context->GetIntersectionSet(), 0.0);
    WalkIndexedTriangles(SpanOf(m_Indices), m_Points.size(), action);
    return action.GetNearestHit(hit);
}

void TNxDisplayListIndexedSolid::CopySolidData(TNxDisplayListIndexedSolid& copy) const {
    // Assigning by range replaces the contents yet keeps the copy's allocator. All three arrays
    // have to be copied together, since the indices refer to positions in the points.
    copy.m_Points.assign(m_Points.begin(), m_Points.end());
    copy.m_Normals.assign(m_Normals.begin(), m_Normals.end());
    copy.m_Indices.assign(m_Indices.begin(), m_Indices.end());
    copy.m_NumSegments = m_NumSegments;
}

// ---- Cylinder ----

TNxDisplayListUnitCylinder::TNxDisplayListUnitCylinder(std::int32_t segments) {
    // Smaller counts, zero and negative ones included, are raised to the minimum, which also keeps
    // the division by n below valid.
    const std::int32_t n = std::max(segments, kMinSegments);
    m_NumSegments = n;
    const auto count = static_cast<std::size_t>(n);
    m_Points.reserve(4 * count);
    m_Normals.reserve(4 * count);
    m_Indices.reserve(12 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const double a = static_cast<double>(i) * 2 * std::numbers::pi / n;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        // Each step adds four points at two places. The first two carry the radial normal for the
        // side and the other two the axial normal for the end discs, so the rim is shaded as a
        // sharp edge.
        m_Points.insert(m_Points.end(), {{c, s, 0}, {c, s, 1}, {c, s, 0}, {c, s, 1}});
        m_Normals.insert(m_Normals.end(), {{c, s, 0}, {c, s, 0}, {0, 0, -1}, {0, 0, 1}});
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The modulo joins the last step to the first: with 8 segments, i = 7 gives p = 28 and q =
        // 0.
        const auto p = static_cast<std::uint32_t>(4 * i), q = static_cast<std::uint32_t>(4 * ((i + 1) % count));
        // Two triangles make the side, and one each goes to the bottom and top discs, which fan
        // out from points 2 and 3. The first and last steps name the fan's centre twice, as in 2,
        // 6, 2 for i = 0, and add triangles without area. The bottom runs the other way round so
        // that it faces down.
        m_Indices.insert(m_Indices.end(), {p, q, p + 1, p + 1, q, q + 1, 2, q + 2, p + 2, 3, p + 3, q + 3});
    }
}

void TNxDisplayListUnitCylinder::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) { DrawUnit(graphics); }

bool TNxDisplayListUnitCylinder::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    return QualifyUnit(context, hit);
}

BBox TNxDisplayListUnitCylinder::BoundingBox(TNxDLContext*) { return BBox({-1, -1, 0}, {1, 1, 1}); }

BBox TNxDisplayListUnitCylinder::BoundingBoxInWorld(TNxDLContext* context) {
    return WorldBox(*this, BoundingBox(context));
}

PKeRef<TNxDisplayListItem> TNxDisplayListUnitCylinder::Clone(PKeSegment* segment) {
    // The arrays are copied rather than rebuilt from the count, so that a loaded cylinder's copy draws
    // exactly what it drew.
    auto* copy = TNxNewIn<TNxDisplayListUnitCylinder>(segment, static_cast<const PKeStream*>(nullptr));
    // The arrays are assigned whole here, so nothing rests on what the stream constructor left in
    // them.
    CopySolidData(*copy);
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListUnitCylinder::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxDisplayListUnitCylinder"));
    TNxDisplayListItem::AddToDump(lines);
}

void TNxDisplayListUnitCylinder::AddToXML(TNxXMLContext* context) const {
    SolidToXML(*this, context, L"TNxDisplayListUnitCylinder");
}

TNxDisplayListCylinder::TNxDisplayListCylinder(const BqGePoint3d& p, const BqGeVector3d& axis, float a, float b,
                                               float c, std::int32_t segments)
    : TNxDisplayListUnitCylinder(segments), m_Placement(AxialPlacement(p, axis, a, c, static_cast<double>(b - a))) {}

void TNxDisplayListCylinder::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* dt = TargetOf(graphics);
    if (!dt)
        return;
    // The constructor's placement takes the unit cylinder's ends z = 0 and z = 1 to the distances
    // a and b along the axis: a = 2 and b = 5 give offset 2 and length 3.
    const PlacementScope placed(dt, m_Placement);
    DrawUnit(graphics);
}

bool TNxDisplayListCylinder::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    // QualifyUnit would refuse an area selection anyway; leaving now spares inverting the
    // placement and carrying the frustum over.
    if (context->IsUsingAreaSelect())
        return false;
    return QualifyPlaced(context, hit, m_Placement, [&] { return QualifyUnit(context, hit); });
}

BBox TNxDisplayListCylinder::BoundingBox(TNxDLContext* context) {
    // The box comes from the ideal unit cylinder, so it does not depend on the segment count.
    return TNxDataUtil::BBoxTransformBy(TNxDisplayListUnitCylinder::BoundingBox(context), m_Placement);
}

BBox TNxDisplayListCylinder::BoundingBoxInWorld(TNxDLContext* context) { return WorldBox(*this, BoundingBox(context)); }

PKeRef<TNxDisplayListItem> TNxDisplayListCylinder::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListCylinder>(segment, static_cast<const PKeStream*>(nullptr));
    CopySolidData(*copy);
    copy->m_Placement = m_Placement;
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListCylinder::AddToDump(CStringArray& lines) const {
    AddPair(lines, L"TNxDisplayListCylinder", L"");
    TNxDisplayListItem::AddToDump(lines);
}

// ---- Sphere ----

TNxDisplayListUnitSphere::TNxDisplayListUnitSphere(std::int32_t level) {
    // A level of 0 or less leaves the starting tetrahedron, whose corners are four of a cube's
    // eight.
    m_NumSegments = std::max(level, 0);
    m_Points.assign({{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}});
    m_Indices.assign({0, 2, 1, 3, 0, 1, 1, 2, 3, 2, 0, 3});
    // The scratch vectors take the members' allocator because swapping vectors with unequal
    // allocators is undefined unless the allocator type propagates on swap.
    PointVector points(m_Points.get_allocator());
    IndexVector indices(m_Indices.get_allocator());
    // Midpoints are read from `m_Points`, which does not change during a pass while new points go
    // to `points`. They stay on the flat faces until the end: between (1, 1, 1) and (-1, 1, -1)
    // lies (0, 1, 0).
    const auto mid = [&](std::uint32_t a, std::uint32_t b) {
        const BqGePoint3d p = m_Points[a].ToPoint3d(), q = m_Points[b].ToPoint3d();
        return QGxPoint3f(p + (q - p) * 0.5);
    };
    for (std::int32_t l = 0; l < m_NumSegments; ++l) {
        // The old points keep their positions at the front, so the corner indices i0, i1 and i2
        // remain valid in the new array.
        points.assign(m_Points.begin(), m_Points.end());
        points.reserve(points.size() + 3 * m_Indices.size());
        indices.clear();
        indices.reserve(4 * m_Indices.size());
        for (std::size_t t = 0; t + 2 < m_Indices.size(); t += 3) {
            const std::uint32_t i0 = m_Indices[t], i1 = m_Indices[t + 1], i2 = m_Indices[t + 2];
            const auto n = static_cast<std::uint32_t>(points.size());
            // A midpoint is added for each triangle's edge without looking for the neighbour's, so
            // edges shared by two triangles get two equal points. Level 1 thus has 4 + 12 = 16
            // points and level 2 has 16 + 48 = 64.
            points.push_back(mid(i0, i1));
            points.push_back(mid(i1, i2));
            points.push_back(mid(i2, i0));
            const std::uint32_t m01 = n, m12 = n + 1, m20 = n + 2;
            // Three corner triangles and the middle one replace the old triangle, each running
            // round in its direction. The indices grow fourfold: 12, 48, 192.
            indices.insert(indices.end(), {i0, m01, m20, m01, i1, m12, m20, m12, i2, m01, m12, m20});
        }
        m_Points.swap(points);
        m_Indices.swap(indices);
    }
    m_Normals.clear();
    m_Normals.reserve(m_Points.size());
    for (QGxPoint3f& p : m_Points) {
        // Points are pushed out to radius 1 only after the last pass, and on a unit sphere the
        // position doubles as the normal. The corner (1, 1, 1) becomes about (0.577, 0.577,
        // 0.577). The tetrahedron's faces lie about 0.577 from the origin, so no zero vector is
        // ever normalised.
        const BqGeVector3d unit = p.ToPoint3d().asVector().normal();
        p = QGxPoint3f(BqGePoint3d::kOrigin + unit);
        m_Normals.emplace_back(unit);
    }
}

void TNxDisplayListUnitSphere::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) { DrawUnit(graphics); }

bool TNxDisplayListUnitSphere::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    return QualifyUnit(context, hit);
}

// This is the true sphere's box; a coarse tessellation lies well inside it, at level 0 reaching
// only about 0.577 along each axis.
BBox TNxDisplayListUnitSphere::BoundingBox(TNxDLContext*) { return BBox({-1, -1, -1}, {1, 1, 1}); }

BBox TNxDisplayListUnitSphere::BoundingBoxInWorld(TNxDLContext* context) {
    return WorldBox(*this, BoundingBox(context));
}

PKeRef<TNxDisplayListItem> TNxDisplayListUnitSphere::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListUnitSphere>(segment, static_cast<const PKeStream*>(nullptr));
    CopySolidData(*copy);
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListUnitSphere::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxDisplayListUnitSphere"));
    TNxDisplayListItem::AddToDump(lines);
}

void TNxDisplayListUnitSphere::AddToXML(TNxXMLContext* context) const {
    SolidToXML(*this, context, L"TNxDisplayListUnitSphere");
}

TNxDisplayListSphere::TNxDisplayListSphere(const BqGePoint3d& p, float r, std::int32_t level)
    : TNxDisplayListUnitSphere(level),
      m_Placement(BqGeMatrix3d::translation(p.asVector()) * BqGeMatrix3d::scaling(static_cast<double>(r))) {}

void TNxDisplayListSphere::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* dt = TargetOf(graphics);
    if (!dt)
        return;
    const PlacementScope placed(dt, m_Placement);
    DrawUnit(graphics);
}

bool TNxDisplayListSphere::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return false;
    // A sphere of radius 0 has a singular placement, so QualifyPlaced reports a miss without
    // testing a triangle.
    return QualifyPlaced(context, hit, m_Placement, [&] { return QualifyUnit(context, hit); });
}

BBox TNxDisplayListSphere::BoundingBox(TNxDLContext* context) {
    return TNxDataUtil::BBoxTransformBy(TNxDisplayListUnitSphere::BoundingBox(context), m_Placement);
}

BBox TNxDisplayListSphere::BoundingBoxInWorld(TNxDLContext* context) { return WorldBox(*this, BoundingBox(context)); }

PKeRef<TNxDisplayListItem> TNxDisplayListSphere::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListSphere>(segment, static_cast<const PKeStream*>(nullptr));
    CopySolidData(*copy);
    // The copied arrays are still in unit space, so without the placement the clone would be a
    // sphere of radius 1 at the origin.
    copy->m_Placement = m_Placement;
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListSphere::AddToDump(CStringArray& lines) const {
    AddPair(lines, L"TNxDisplayListSphere", L"");
    TNxDisplayListItem::AddToDump(lines);
}
