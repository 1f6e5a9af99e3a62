/*
 * Picks meshes by testing their triangles and lines one at a time against a ray, a frustum or a
 * point. The free functions hold the geometry; the action classes apply them to the point indices
 * a traversal hands over, and keep the outcome as state to be read once the traversal ends. The
 * ray action gathers candidates and ranks them afterwards, while the frustum and point actions
 * stop testing once their answer is settled. An area pick that leaves out hidden items also walks
 * the spatial index from the corners of touched triangles towards the eye.
 */
#include "displaylist/items/MeshActions.h"

#include "bqge/Matrix3d.h"
#include "bqge/Tol.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListItem.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/picking/FrustumContext.h"
#include "displaylist/picking/RTree.h"
#include "displaylist/picking/SelectAction.h"
#include "graphics/GraphicsContext.h"
#include "qg/Camera.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/SelectionContextBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Widens a stored point to double precision. The index is used unchecked, so a traversal must hand
// over only indices inside the span.
BqGePoint3d At(std::span<const QGxPoint3f> points, int i) { return points[static_cast<std::size_t>(i)].ToPoint3d(); }

/// The edge test of a near miss: whether P (at `w` from the edge's start) lies within `t` of the edge `e`
/// measured across the ray; `u` the parameter of the closest point.
bool EdgeTest(const BqGeVector3d& dir, const BqGeVector3d& e, const BqGeVector3d& w, double t, double& u) {
    // P lies on the ray, so its component along the common normal of ray and edge is the gap
    // between the two lines. If that alone exceeds `t`, no point of the edge is near enough.
    const double h = std::fabs(dir.crossProduct(e).normal().dotProduct(w));
    if (h > t)
        return false;
    const double length = e.length();
    if (length == 0.0)
        return false;
    // The distance along the edge to P's projection. Beyond an end, the overshoot is combined with
    // the gap: with t = 1 and h = 0.7, q = -0.6 gives 0.36 + 0.49 = 0.85 and snaps to the start,
    // while q = -0.8 gives 1.13 and is refused.
    const double q = e.dotProduct(w) / length;
    if (q < 0) {
        if (q * q + h * h > t * t)
            return false;
        u = 0;
    } else if (q > length) {
        if ((q - length) * (q - length) + h * h > t * t)
            return false;
        u = 1;
    } else {
        u = q / length;
    }
    return true;
}

} // namespace

// ---- Shared tests ----

BqGePoint3d TNxClosestOnSegment(const BqGeLineSeg3d& ray, const BqGePoint3d& a, const BqGePoint3d& b,
                                double& distance) {
    // The end point only gives the direction: the ray runs on past it.
    const BqGeRay3d halfLine(ray.startPoint(), ray.endPoint() - ray.startPoint());
    // Coincident ends give a segment no direction, so the point itself is measured against the
    // ray.
    if (a.isEqualTo(b)) {
        distance = a.distanceTo(halfLine.closestPointTo(a));
        return a;
    }
    const BqGeLineSeg3d segment(a, b);
    double tRay = 0, tSeg = 0;
    BqGeLinearEnt3d::closestParams(halfLine, segment, tRay, tSeg);
    const BqGePoint3d onSegment = segment.evalPoint(tSeg);
    distance = onSegment.distanceTo(halfLine.evalPoint(tRay));
    return onSegment;
}

// Finds a plane containing the ray, so that a triangle wholly on one side can be dismissed with
// three dot products. Two components of the normal are 1 and the third is solved to make it
// perpendicular to the ray: direction (2, 1, 1) gives (-1, 1, 1), and -2 + 1 + 1 = 0.
void TNxRayPlane(const BqGeLineSeg3d& ray, BqGeVector3d& normal, double& offset) {
    const BqGeVector3d d = ray.endPoint() - ray.startPoint();
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // Dividing by the largest component keeps the quotient between -2 and 2. If the largest is 0
    // the ray has no length, and a fixed normal avoids the division.
    if (ax >= ay && ax >= az)
        normal = ax == 0.0 ? BqGeVector3d(1, 0, 0) : BqGeVector3d(-(d.z + d.y) / d.x, 1, 1);
    else if (ay >= ax && ay >= az)
        normal = BqGeVector3d(1, -(d.z + d.x) / d.y, 1);
    else
        normal = BqGeVector3d(1, 1, -(d.y + d.x) / d.z);
    offset = normal.dotProduct(ray.startPoint().asVector());
}

bool TNxTriangleOnOneSide(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c, const BqGeVector3d& n,
                          double d, double tolerance) {
    // The sign tells the side of the plane. Corners on both sides, or one within the tolerance,
    // leave the triangle for the exact test.
    const double da = n.dotProduct(a.asVector()) - d;
    const double db = n.dotProduct(b.asVector()) - d;
    const double dc = n.dotProduct(c.asVector()) - d;
    return (da > tolerance && db > tolerance && dc > tolerance) ||
           (da < -tolerance && db < -tolerance && dc < -tolerance);
}

TNxRayTriangleHit TNxRayTriangle(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c,
                                 const BqGeLineSeg3d& ray, double tolerance) {
    TNxRayTriangleHit result;
    const BqGeVector3d dir = (ray.endPoint() - ray.startPoint()).normal();
    // Points the same way as (b - a) x (c - a), so the edge tests below are positive for an inside
    // point whichever way the corners wind.
    const BqGeVector3d n = (a - b).crossProduct(a - c);
    const double nd = n.dotProduct(dir);
    // Near zero when the ray runs parallel to the triangle or the triangle has no area. There is
    // then no single crossing point to divide out, and no near hit is tried either.
    if (std::fabs(nd) < BqGeContext::gTol.equalVector())
        return result;
    // `dir` has unit length, so this is the distance from the ray's start to the triangle's plane.
    // A negative value lies behind the start.
    const double s = n.dotProduct(a - ray.startPoint()) / nd;
    if (s < 0)
        return result;
    const BqGePoint3d p = ray.startPoint() + dir * s;
    // P is inside when it lies on the inner side of every edge, as the triangle's normal sees it; a zero
    // cross product (P on an edge's line) counts as inside.
    const double c1 = (b - a).crossProduct(p - a).dotProduct(n);
    const double c2 = (c - b).crossProduct(p - b).dotProduct(n);
    const double c3 = (a - c).crossProduct(p - c).dotProduct(n);
    if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
        result.hit = true;
        result.point = p;
        return result;
    }
    if (tolerance <= 0)
        return result;
    // A near miss: the closest of the edges within the tolerance.
    const BqGePoint3d* starts[3] = {&a, &b, &c};
    const BqGePoint3d* ends[3] = {&b, &c, &a};
    double best = DBL_MAX;
    for (int k = 0; k < 3; ++k) {
        const BqGeVector3d e = *ends[k] - *starts[k];
        double u = 0;
        if (!EdgeTest(dir, e, p - *starts[k], tolerance, u))
            continue;
        const BqGePoint3d candidate = *starts[k] + e * u;
        const double distance = candidate.distanceTo(p);
        // The strict comparison keeps the earlier edge on a tie, as when two edges offer their
        // shared corner.
        if (distance < best) {
            best = distance;
            result.hit = true;
            result.nearHit = true;
            result.point = candidate;
        }
    }
    return result;
}

BqGePoint3d TNxClosestPointOnTriangle(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c,
                                      const BqGePoint3d& p) {
    // Voronoi regions of the vertices, edges and face.
    const BqGeVector3d ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dotProduct(ap), d2 = ac.dotProduct(ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const BqGeVector3d bp = p - b;
    const double d3 = ab.dotProduct(bp), d4 = ac.dotProduct(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const double vc = d1 * d4 - d3 * d2;
    // d1 - d3 is the squared length of ab, so the quotient is the fraction along the edge. With a
    // (0,0,0), b (4,0,0), c (0,4,0) and p (1,-1,0), d1 = 4, d3 = -12 and vc = -64, giving 4/16 and
    // the point (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const BqGeVector3d cp = p - c;
    const double d5 = ab.dotProduct(cp), d6 = ac.dotProduct(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The squared length of the triangle's cross product, which turns vb and vc into the weights
    // of b and c. For the same triangle and p (1,1,5), va = 128 and vb = vc = 64, so both weights
    // are 0.25 and the result is (1,1,0).
    const double sum = va + vb + vc;
    if (sum == 0.0) // degenerate: the nearest of the three edges' points
    {
        BqGePoint3d best = a;
        for (const BqGeLineSeg3d& edge : {BqGeLineSeg3d(a, b), BqGeLineSeg3d(b, c), BqGeLineSeg3d(c, a)}) {
            const BqGePoint3d q =
                edge.startPoint().isEqualTo(edge.endPoint()) ? edge.startPoint() : edge.closestPointTo(p);
            if (q.distanceTo(p) < best.distanceTo(p))
                best = q;
        }
        return best;
    }
    return a + ab * (vb / sum) + ac * (vc / sum);
}

// ---- Ray action ----

MeshQualifyAction::MeshQualifyAction(const BqGeLineSeg3d& ray, std::span<const QGxPoint3f> points, PointVector* hits,
                                     double tolerance)
    : m_points(points), m_ray(ray), m_hits(hits), m_tolerance(tolerance) {
    // The caller owns this vector and must keep it alive as long as the action. Hits from an
    // earlier pick are dropped.
    m_hits->clear();
    TNxRayPlane(ray, m_planeNormal, m_planeOffset);
}

void MeshQualifyAction::OnTriangle(int i0, int i1, int i2) {
    const BqGePoint3d a = At(m_points, i0), b = At(m_points, i1), c = At(m_points, i2);
    // Near misses matter only until something is hit properly. From then on a zero tolerance makes
    // the side test stricter and skips the edge search.
    const double t = m_hits->empty() ? m_tolerance : 0.0;
    if (TNxTriangleOnOneSide(a, b, c, m_planeNormal, m_planeOffset, t))
        return;
    const TNxRayTriangleHit h = TNxRayTriangle(a, b, c, m_ray, t);
    if (!h.hit)
        return;
    // Kept apart from the real hits, so that a near miss found early cannot compete with a real
    // hit found later.
    if (h.nearHit)
        m_nearHits.push_back(h.point);
    else
        m_hits->push_back(h.point);
}

void MeshQualifyAction::OnLine(int i0, int i1) {
    double distance = 0;
    // A line has no inside, so coming within the tolerance counts as a full hit and also ends the
    // search for near misses.
    const BqGePoint3d candidate = TNxClosestOnSegment(m_ray, At(m_points, i0), At(m_points, i1), distance);
    if (distance <= m_tolerance)
        m_hits->push_back(candidate);
}

bool MeshQualifyAction::GetNearestHit(BqGePoint3d& out) const {
    const bool nearOnly = m_hits->empty();
    if (nearOnly) {
        if (m_nearHits.empty())
            return false;
        // Near hits stand in only when there is no real hit; the caller then finds them in its own
        // vector.
        m_hits->assign(m_nearHits.begin(), m_nearHits.end());
    }
    const double eps = BqGeContext::gTol.equalPoint();
    const BqGeLine3d line(m_ray.startPoint(), m_ray.endPoint());
    double bestLine = DBL_MAX, bestStart = DBL_MAX;
    for (const BqGePoint3d& p : *m_hits) {
        if (nearOnly) {
            const double l = line.distanceTo(p);
            // Near hits are ranked first by their distance from the ray's line. A clearly closer
            // one takes over even if it lies farther from the start, and resetting `bestStart`
            // makes its own start distance the new mark for later ties.
            if (bestLine - l > eps) {
                bestLine = l;
                bestStart = DBL_MAX;
                out = p;
            } else if (l - bestLine > eps) {
                continue;
            }
        }
        // Among real hits, or near hits equally close to the line, the one nearest the ray's start
        // wins. The distance is left squared, as only the order counts.
        const BqGeVector3d v = p - m_ray.startPoint();
        const double s = v.dotProduct(v);
        if (bestStart - s > eps) {
            bestStart = s;
            out = p;
        }
    }
    return true;
}

// ---- Area actions ----

MeshFrustumQualifyAction::MeshFrustumQualifyAction(std::span<const QGxPoint3f> points,
                                                   const FrustumTraverserContext& frustum)
    : m_points(points), m_frustum(frustum) {}

void MeshFrustumQualifyAction::OnTriangle(int i0, int i1, int i2) {
    if (m_hit)
        return;
    const BqGePoint3d a = At(m_points, i0), b = At(m_points, i1), c = At(m_points, i2);
    // A contained first corner already settles the answer, so the triangle test runs only when
    // that corner is outside.
    m_hit = m_frustum.ContainsPoint(a) || m_frustum.IntersectsTriangle(a, b, c);
}

void MeshFrustumQualifyAction::OnLine(int i0, int i1) {
    if (!m_hit)
        m_hit = m_frustum.IntersectsSegment(At(m_points, i0), At(m_points, i1));
}

ExcludeHiddenMeshFrustumQualifyAction::ExcludeHiddenMeshFrustumQualifyAction(std::span<const QGxPoint3f> points,
                                                                             const BqGeVector3d& viewDirection,
                                                                             const FrustumTraverserContext& frustum,
                                                                             TNxDLSelectionContext* context,
                                                                             TNxDisplayListItem* item)
    : m_points(points), m_viewDirection(viewDirection), m_frustum(frustum), m_context(context), m_item(item) {}

void ExcludeHiddenMeshFrustumQualifyAction::TestVertex(int i) {
    // The hidden test walks the spatial index, so it is skipped once one visible corner has been
    // found.
    if (!m_visible && !TNxIsPointHidden(m_context, m_item, At(m_points, i)))
        m_visible = true;
}

void ExcludeHiddenMeshFrustumQualifyAction::OnTriangle(int i0, int i1, int i2) {
    if (m_visible)
        return;
    if (!m_frustum.IntersectsTriangle(At(m_points, i0), At(m_points, i1), At(m_points, i2)))
        return;
    // Being touched and being visible are recorded separately. If all three corners are hidden,
    // `m_visible` stays false and later triangles are still tried.
    m_hit = true;
    TestVertex(i0);
    TestVertex(i1);
    TestVertex(i2);
}

void ExcludeHiddenMeshFrustumQualifyAction::OnLine(int i0, int i1) {
    if (m_visible)
        return;
    if (!m_frustum.IntersectsSegment(At(m_points, i0), At(m_points, i1)))
        return;
    m_hit = true;
    TestVertex(i0);
    TestVertex(i1);
}

// ---- Point action ----

MeshPointQualifyAction::MeshPointQualifyAction(std::span<const QGxPoint3f> points, const BqGePoint3d& point,
                                               double tolerance)
    : m_points(points), m_point(point), m_tolerance(tolerance) {}

void MeshPointQualifyAction::OnTriangle(int i0, int i1, int i2) {
    if (m_found)
        return;
    const BqGePoint3d q = TNxClosestPointOnTriangle(At(m_points, i0), At(m_points, i1), At(m_points, i2), m_point);
    // The point kept lies on the triangle, not at the pick point. A distance equal to the
    // tolerance still counts.
    if (q.distanceTo(m_point) <= m_tolerance) {
        m_found = true;
        m_foundPoint = q;
    }
}

// ---- Hidden-point test ----

namespace {
/// How far towards the eye the hidden-point test looks for meshes in front, in the index's units.
constexpr double kHiddenTestLength = 50.0;
} // namespace

bool TNxIsPointHidden(TNxDLSelectionContext* context, TNxDisplayListItem* item, const BqGePoint3d& point) {
    TNxDisplayListSelector* selector = context ? context->GetSelector() : nullptr;
    const CRTree* tree = selector ? selector->GetSpatialDB() : nullptr;
    TNxGraphicsContext* graphics = context ? context->GetGraphicsContext() : nullptr;
    QGxWorldCamera* camera = graphics ? graphics->GetCamera() : nullptr;
    // Without an index, a camera or an item nothing can be shown to be in front, so the point
    // counts as visible.
    if (!tree || !camera || !tree->Root() || !item)
        return false;
    // The tree holds its items' boxes in the space of the items' root list.
    BqGeMatrix3d net;
    item->GetNetXform(net);
    const BqGePoint3d start = net * point;
    BqGeVector3d view = camera->GetViewDirection();
    // The scene path's transform leads out of the root list's space, so its inverse brings the
    // camera's direction into the space of the boxes. `context` is not null here, since a camera
    // was reached through it.
    if (TNxSelectionContextBase* selection = context->GetSelectionContext())
        if (const TNxScenePath* path = selection->Path())
            view = path->NetXform().inverse() * view;
    // Reversed to point from the surface back to the viewer, because only what lies on that side
    // can cover the point.
    const BqGeVector3d eye = -view.normal();
    CRTreeTraverseContext record;
    record.start = start;
    record.end = start + eye * kHiddenTestLength;
    record.tolerance = context->GetTolerance();
    const TNxFrustumContext tube(eye, start, record.tolerance, start, false);
    // The walk holds a pointer to `record`, which must therefore outlive it. The cast gives null
    // for an item that is not a mesh.
    TNxExcludeHiddenRTreeFrustumSelectionContext walk(tube, &record, dynamic_cast<TNxDisplayListMesh*>(item));
    tree->Traverse(walk);
    return walk.IsHidden();
}

// ---- Area pick ----

bool TNxMeshFrustumQualifyTemplate::Qualify(TNxDLSelectionContext* context) {
    const FrustumTraverserContext frustum = context->GetFrustum();
    if (context->IsSelectingHidden()) {
        // When hidden items may be picked, touching the frustum is enough and no visibility walk
        // is made.
        MeshFrustumQualifyAction action(m_points, frustum);
        Traverse(&action);
        return action.IsHit();
    }
    // Looks down the negative z axis when there is no camera to ask.
    BqGeVector3d view(0, 0, -1);
    if (TNxGraphicsContext* graphics = context->GetGraphicsContext())
        if (QGxWorldCamera* camera = graphics->GetCamera())
            view = camera->GetViewDirection();
    BqGeMatrix3d net;
    m_item->GetNetXform(net);
    if (TNxSelectionContextBase* selection = context->GetSelectionContext())
        if (const TNxScenePath* path = selection->Path())
            net = path->NetXform() * net;
    // The points are in the item's space, so the direction is brought there too. A singular
    // transform has no inverse, and the direction then stays as it was.
    if (!net.isSingular())
        view = net.inverse() * view;
    ExcludeHiddenMeshFrustumQualifyAction action(m_points, view, frustum, context, m_item);
    Traverse(&action);
    return action.IsHit() && action.IsVisible();
}
