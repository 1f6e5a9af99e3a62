/*
 * Implements the region tests that steer a walk of a box hierarchy, for a convex set of
 * half-spaces and for a segment with a tolerance. Half-space box tests first look at one extreme
 * corner per plane, and the finer test then clips the box's faces plane by plane. The segment
 * region measures corner distances for containment and clips its parameter range for intersection.
 * Points on a boundary count as inside throughout, and empty boxes fail each box test.
 */
#include "displaylist/picking/TraverserContext.h"

#include <algorithm>
#include <cmath>

namespace {

/// The corner of a box that is not empty that maximises normal · p; the minimising one when `maximise` is
/// false.
BqGePoint3d ExtremeCorner(const BBox& box, const BqGeVector3d& n, bool maximise) {
    const BqGePoint3d& lo = box.Min();
    const BqGePoint3d& hi = box.Max();
    const auto pick = [maximise](double component, double l, double h) {
        // For normal (1, -2, 0) and a box from 0 to 1 on each axis, maximising picks (1, 0, 0) and
        // minimising (0, 1, 1). A zero component adds nothing to the product, so either end
        // serves.
        return (component > 0.0) == maximise ? h : l;
    };
    return {pick(n.x, lo.x, hi.x), pick(n.y, lo.y, hi.y), pick(n.z, lo.z, hi.z)};
}

/// The point where the plane of `h` cuts the edge from `outside` to `inside`.
BqGePoint3d Cut(const BqGePoint3d& outside, const BqGePoint3d& inside, const Halfspace3& h) {
    const BqGeVector3d d = inside - outside;
    // The two points must lie on different sides, which keeps the divisor from being zero. For the
    // plane x >= 0, outside x = -1 and inside x = 3, t is 1 / 4 and the cut lands on x = 0.
    const double t = (h.offset - h.normal.dotProduct(outside.asVector())) / h.normal.dotProduct(d);
    return outside + d * t;
}

/// Corner index bits: 1 x, 2 y, 4 z; a set bit takes the minimum on that axis.
constexpr int kBoxTriangles[12][3] = {{0, 1, 2}, {2, 1, 3}, {0, 1, 4}, {4, 1, 5}, {1, 3, 5}, {5, 3, 7},
                                      {3, 2, 7}, {7, 2, 6}, {2, 0, 6}, {6, 0, 4}, {4, 5, 6}, {6, 5, 7}};

} // namespace

void FrustumTraverserContext::SetCount(int count) { m_count = std::clamp(count, 0, kMaxHalfspaces); }

void FrustumTraverserContext::AddHalfspace(const BqGePoint3d& point, const BqGeVector3d& normal) {
    if (m_count >= kMaxHalfspaces)
        return;
    // The offset is computed only here, so code that changes point or normal through the mutable
    // Halfspace accessor must update it too.
    m_halfspaces[m_count++] = {point, normal, normal.dotProduct(point.asVector())};
}

void FrustumTraverserContext::SetHalfspaces(const FrustumTraverserContext& other) {
    std::copy(std::begin(other.m_halfspaces), std::end(other.m_halfspaces), std::begin(m_halfspaces));
    m_count = other.m_count;
}

bool FrustumTraverserContext::ContainsBox(const BBox& box) const {
    if (box.IsEmpty())
        return false;
    // If the corner deepest against the normal is inside, the whole box is. With no half-spaces,
    // every box that is not empty is contained.
    for (int i = 0; i < m_count; ++i)
        if (!m_halfspaces[i].Contains(ExtremeCorner(box, m_halfspaces[i].normal, false)))
            return false;
    return true;
}

bool FrustumTraverserContext::MayIntersectBox(const BBox& box) const {
    if (box.IsEmpty())
        return false;
    // Rejects a box only when a single plane has it wholly outside. For the region y >= x and y >=
    // -x, a box with x from -3 to 3 and y from -2 to -1 passes, though the region has no point
    // below y = 0.
    for (int i = 0; i < m_count; ++i)
        if (!m_halfspaces[i].Contains(ExtremeCorner(box, m_halfspaces[i].normal, true)))
            return false;
    return true;
}

bool FrustumTraverserContext::IntersectsBox(const BBox& box) const {
    // Drops boxes that one plane rules out before the costlier clipping.
    if (!MayIntersectBox(box))
        return false;
    BqGePoint3d corners[8];
    const BqGePoint3d& lo = box.Min();
    const BqGePoint3d& hi = box.Max();
    // The bit order must match kBoxTriangles: corner 5 is low x, high y, low z.
    for (int i = 0; i < 8; ++i)
        corners[i].set((i & 1) ? lo.x : hi.x, (i & 2) ? lo.y : hi.y, (i & 4) ? lo.z : hi.z);
    for (const auto& t : kBoxTriangles)
        if (ClipTriangleToFrustum({corners[t[0]], corners[t[1]], corners[t[2]]}, 0))
            return true;
    return false;
}

bool FrustumTraverserContext::IntersectsTriangle(const BqGePoint3d& a, const BqGePoint3d& b,
                                                 const BqGePoint3d& c) const {
    return ClipTriangleToFrustum({a, b, c}, 0);
}

bool FrustumTraverserContext::ClipTriangleToFrustum(const Triangle& triangle, int level) const {
    // Something has survived every half-space. Each level can at most double the pieces, so six
    // planes give 64 at worst, and the search ends at the first survivor.
    if (level >= m_count)
        return true;
    Triangle pieces[2];
    switch (ClipTriangleToHalfspace(triangle[0], triangle[1], triangle[2], m_halfspaces[level], pieces)) {
    case 0: return false;
    case 1: return ClipTriangleToFrustum(pieces[0], level + 1);
    default: return ClipTriangleToFrustum(pieces[0], level + 1) || ClipTriangleToFrustum(pieces[1], level + 1);
    }
}

int FrustumTraverserContext::ClipTriangleToHalfspace(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c,
                                                     const Halfspace3& h, Triangle (&pieces)[2]) {
    const BqGePoint3d v[3] = {a, b, c};
    const bool in[3] = {h.Contains(a), h.Contains(b), h.Contains(c)};
    const int inside = int(in[0]) + int(in[1]) + int(in[2]);
    if (inside == 3) {
        pieces[0] = {a, b, c};
        return 1;
    }
    if (inside == 0)
        return 0;
    if (inside == 1) {
        // The vertices are taken cyclically from the inside one, which keeps the triangle's
        // winding.
        const int i = in[0] ? 0 : in[1] ? 1 : 2;
        const BqGePoint3d& A = v[i];
        const BqGePoint3d& B = v[(i + 1) % 3];
        const BqGePoint3d& C = v[(i + 2) % 3];
        pieces[0] = {A, Cut(B, A, h), Cut(C, A, h)};
        return 1;
    }
    const int o = !in[0] ? 0 : !in[1] ? 1 : 2; // the outside vertex becomes C
    const BqGePoint3d& A = v[(o + 1) % 3];
    const BqGePoint3d& B = v[(o + 2) % 3];
    const BqGePoint3d& C = v[o];
    // Cutting off one corner leaves the quad A, B, p2, p1, which is split along A to p2.
    const BqGePoint3d p1 = Cut(C, A, h);
    const BqGePoint3d p2 = Cut(C, B, h);
    pieces[0] = {A, B, p2};
    pieces[1] = {A, p2, p1};
    return 2;
}

bool FrustumTraverserContext::ContainsPoint(const BqGePoint3d& p) const {
    for (int i = 0; i < m_count; ++i)
        if (!m_halfspaces[i].Contains(p))
            return false;
    return true;
}

bool FrustumTraverserContext::IntersectsSegment(const BqGePoint3d& a0, const BqGePoint3d& b0) const {
    if (ContainsPoint(a0) || ContainsPoint(b0))
        return true;
    BqGePoint3d a = a0, b = b0;
    // Each plane trims what the earlier ones left. For x >= 0 and y >= 0, the segment (-2, 1) to
    // (1, -2) is first cut to start at (0, -1); both ends then fail y >= 0, so it misses.
    for (int i = 0; i < m_count; ++i) {
        const Halfspace3& h = m_halfspaces[i];
        const bool inA = h.Contains(a), inB = h.Contains(b);
        if (!inA && !inB)
            return false;
        if (!inA)
            a = Cut(a, b, h);
        else if (!inB)
            b = Cut(b, a, h);
    }
    return true;
}

RayTraverserContext::RayTraverserContext(const BqGePoint3d& start, const BqGePoint3d& end,
                                         const BqGeVector3d& direction, double tolerance)
    : m_start(start), m_end(end), m_direction(direction), m_line(start, end), m_tolerance(tolerance) {}

double RayTraverserContext::DistanceToLine(const BqGePoint3d& p) const {
    const BqGeVector3d d = m_end - m_start;
    const BqGeVector3d w = p - m_start;
    const double dd = d.lengthSqrd();
    // A segment of zero length has no line to project on, so the distance to its start point is
    // used.
    if (dd == 0.0)
        return w.length();
    return (w - d * (w.dotProduct(d) / dd)).length();
}

bool RayTraverserContext::ContainsBox(const BBox& box) const {
    if (box.IsEmpty())
        return false;
    const BqGePoint3d& lo = box.Min();
    const BqGePoint3d& hi = box.Max();
    // Distance to a line is convex, so if the eight corners are within the tolerance, so is the
    // rest of the box.
    for (int i = 0; i < 8; ++i)
        if (DistanceToLine({(i & 1) ? lo.x : hi.x, (i & 2) ? lo.y : hi.y, (i & 4) ? lo.z : hi.z}) > m_tolerance)
            return false;
    return true;
}

bool RayTraverserContext::IntersectsBox(const BBox& box) const {
    if (box.IsEmpty())
        return false;
    // Slabs of the grown box, clipping the segment's parameter range [0, 1].
    double t0 = 0.0, t1 = 1.0;
    // A negative tolerance counts as zero, so the box is never shrunk.
    const double tol = std::max(m_tolerance, 0.0);
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = box.Min()[axis] - tol, hi = box.Max()[axis] + tol;
        const double s = m_start[axis], d = m_end[axis] - s;
        // The segment does not move along this axis, so dividing by d is impossible; it must
        // already lie within the slab.
        if (d == 0.0) {
            if (s < lo || s > hi)
                return false;
            continue;
        }
        // For x from 0 to 10, a box from 4 to 6 and tolerance 1, the slab 3 to 7 gives the range
        // 0.3 to 0.7. A segment running the other way yields the two values reversed, hence the
        // swap.
        double ta = (lo - s) / d, tb = (hi - s) / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}
