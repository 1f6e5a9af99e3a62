/*
 * Replaces indexed meshes with the line segments where one plane, or the bent profile of two
 * planes, cuts their triangles; the other primitives handled here are dropped. Each indexed-mesh
 * call hands its points and coordinate indices to one loop, which slices triangle by triangle. For
 * each plane, the slicer counts the triangle edges that cross it within the part the other plane
 * keeps, and the counts select a full chord or a two-segment corner. The planes and the side flag
 * are set at construction, so every triangle is tested against the same profile. Finished segments
 * go to the downstream draw target.
 */
#include "displaylist/SliceOutlineDT.h"

#include "bqge/LinearEnt3d.h"
#include "qg/SlicerCapper.h"

#include <algorithm>

namespace {

// Overload resolution picks the right version, so the templated loop can treat both point types
// alike and the slicing code needs only BqGePoint3d.
BqGePoint3d Widen(const BqGePoint3d& p) { return p; }
BqGePoint3d Widen(const QGxPoint3f& p) { return {p.x, p.y, p.z}; }

} // namespace

// Reads nothing from a null capper. At most two planes are used: a count of one takes plane 0
// alone, and any other count also reads plane 1 and the flag that picks the kept side.
TNxSliceOutlineDT::TNxSliceOutlineDT(QGxSlicerCapper* capper, QGxColor& color) : m_color(color) {
    if (!capper)
        return;
    m_planeCount = static_cast<std::uint32_t>(capper->GetNumberOfPlanes());
    m_planes[0] = capper->GetPlane(0);
    if (m_planeCount != 1) {
        m_otherSide = capper->GetOtherSide();
        m_planes[1] = capper->GetPlane(1);
    }
}

TNxSliceOutlineDT::~TNxSliceOutlineDT() = default;

// ---- swallowed ----

void TNxSliceOutlineDT::DrawLine(const BqGePoint3d&, const BqGePoint3d&, const QGxTexCoord2*) {}
void TNxSliceOutlineDT::DrawLineStrip(std::span<const QGxPoint3f>, std::span<const QGxVector3f>,
                                      std::span<const QGxColor>, std::span<const QGxTexCoord2>,
                                      std::span<const std::int32_t>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawLineStrip(std::span<const BqGePoint3d>, std::span<const QGxVector3f>,
                                      std::span<const QGxColor>, std::span<const QGxTexCoord2>,
                                      std::span<const std::int32_t>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawLineSet(std::span<const QGxPoint3f>, std::span<const QGxVector3f>,
                                    std::span<const QGxColor>, std::span<const QGxTexCoord2>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawLineSet(std::span<const BqGePoint3d>, std::span<const QGxVector3f>,
                                    std::span<const QGxColor>, std::span<const QGxTexCoord2>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawCurve(QGxCurve&, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawCurve(QGxCurve2&, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawCurve(const BqGeCurve3d&, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawTriMesh(std::span<const QGxPoint3f>, std::span<const std::uint32_t>,
                                    std::span<const QGxVector3f>, std::span<const QGxColor>,
                                    std::span<const QGxTexCoord2>, std::int32_t, std::int32_t, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawTriMesh(std::span<const BqGePoint3d>, std::span<const std::uint32_t>,
                                    std::span<const QGxVector3f>, std::span<const QGxColor>,
                                    std::span<const QGxTexCoord2>, std::int32_t, std::int32_t, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawLineMesh(std::span<const QGxPoint3f>, std::span<const std::uint32_t>,
                                     std::span<const QGxVector3f>, std::span<const QGxColor>,
                                     std::span<const QGxTexCoord2>, std::int32_t, std::int32_t, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawLineMesh(std::span<const BqGePoint3d>, std::span<const std::uint32_t>,
                                     std::span<const QGxVector3f>, std::span<const QGxColor>,
                                     std::span<const QGxTexCoord2>, std::int32_t, std::int32_t, QGxGeometryResource*) {}
// Loose triangles, strips and fans yield no outline even where a plane cuts them; slicing happens
// only in the DrawIndexedMesh overloads.
void TNxSliceOutlineDT::DrawTriangles(std::span<const QGxPoint3f>, std::span<const QGxVector3f>,
                                      std::span<const QGxColor>, std::span<const QGxTexCoord2>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawTriangles(std::span<const BqGePoint3d>, std::span<const QGxVector3f>,
                                      std::span<const QGxColor>, std::span<const QGxTexCoord2>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawTriStrip(std::span<const QGxPoint3f>, std::span<const QGxVector3f>,
                                     std::span<const QGxColor>, std::span<const QGxTexCoord2>,
                                     std::span<const std::int32_t>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawTriStrip(std::span<const BqGePoint3d>, std::span<const QGxVector3f>,
                                     std::span<const QGxColor>, std::span<const QGxTexCoord2>,
                                     std::span<const std::int32_t>, QGxGeometryResource*) {}
void TNxSliceOutlineDT::DrawTriFan(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                                   std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) {
}
void TNxSliceOutlineDT::DrawTriFan(std::span<const BqGePoint3d>, std::span<const QGxVector3f>,
                                   std::span<const QGxColor>, std::span<const QGxTexCoord2>,
                                   std::span<const std::int32_t>, QGxGeometryResource*) {}

// ---- sliced ----

void TNxSliceOutlineDT::DrawIndexedMesh(std::uint32_t, std::span<const QGxPoint3f> points,
                                        std::span<const std::uint32_t> indices, std::span<const QGxVector3f>,
                                        std::span<const QGxColor>, std::span<const QGxTexCoord2>, std::int32_t first,
                                        std::int32_t count, QGxGeometryResource*) {
    SliceTriangleOutline(points, indices, first, count);
}

// Normals, colours and texture coordinates have index arrays of their own here. None is read,
// because the cut depends only on the positions and coordIndices.
void TNxSliceOutlineDT::DrawIndexedMesh(std::uint32_t, std::span<const QGxPoint3f> points,
                                        std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f>,
                                        std::span<const std::uint32_t>, std::int32_t, std::span<const QGxColor>,
                                        std::span<const std::uint32_t>, std::int32_t, std::span<const QGxTexCoord2>,
                                        std::span<const std::uint32_t>, std::int32_t, std::int32_t first,
                                        std::int32_t count, QGxGeometryResource*) {
    SliceTriangleOutline(points, coordIndices, first, count);
}

void TNxSliceOutlineDT::DrawIndexedMesh(std::uint32_t, std::span<const BqGePoint3d> points,
                                        std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f>,
                                        std::span<const std::uint32_t>, std::int32_t, std::span<const QGxColor>,
                                        std::span<const std::uint32_t>, std::int32_t, std::span<const QGxTexCoord2>,
                                        std::span<const std::uint32_t>, std::int32_t, std::int32_t first,
                                        std::int32_t count, QGxGeometryResource*) {
    SliceTriangleOutline(points, coordIndices, first, count);
}

void TNxSliceOutlineDT::DrawIndexedMesh(std::uint32_t, std::span<const BqGePoint3d> points,
                                        std::span<const std::uint32_t> indices, std::span<const QGxVector3f>,
                                        std::span<const QGxColor>, std::span<const QGxTexCoord2>, std::int32_t first,
                                        std::int32_t count, QGxGeometryResource*) {
    SliceTriangleOutline(points, indices, first, count);
}

template <class Point>
void TNxSliceOutlineDT::SliceTriangleOutline(std::span<const Point> points, std::span<const std::uint32_t> indices,
                                             std::int32_t first, std::int32_t count) {
    const std::size_t size = indices.size();
    // A negative start becomes 0 and one past the end becomes the size, which leaves an empty
    // range.
    const std::size_t begin = first < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(first), size);
    // A count of -1 means up to the last index. Lower values must leave here, before the cast
    // below would turn them into huge unsigned numbers.
    if (count < -1)
        return;
    const std::size_t end = count == -1 ? size : std::min<std::size_t>(begin + static_cast<std::size_t>(count), size);
    // Only whole triples are sliced. With 9 indices, first 3 and count 5, end is 8: the triple at
    // 3 is taken, and the one at 6 is not because it would need end 9.
    for (std::size_t i = begin; i + 3 <= end; i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // An index outside the points drops its own triangle only; the loop goes on with the next.
        if (a >= points.size() || b >= points.size() || c >= points.size())
            continue;
        SliceTriangle({Widen(points[a]), Widen(points[b]), Widen(points[c])});
    }
}

// Chooses what to draw from the number of outline edges per plane. Going round a triangle, the
// side of a plane changes either never or twice, so a single plane gives 0 or 2.
void TNxSliceOutlineDT::SliceTriangle(const Triangle& t) {
    const auto edges = [&](int plane) {
        int n = 0;
        for (int e = 0; e < 3; ++e)
            n += IsOutlineEdge(t[e], t[(e + 1) % 3], plane) ? 1 : 0;
        return n;
    };
    if (m_planeCount == 1) {
        if (edges(0) == 2)
            DrawPlaneChord(t, 0);
        return;
    }
    const int c0 = edges(0), c1 = edges(1);
    // With two planes, the drawable pairs (c0, c1) are (2, 0) and (0, 2) for one chord, (2, 2) for
    // two separate chords, and (1, 1) for an outline that bends inside the triangle. Any other
    // total leaves a segment end without a partner, so nothing is drawn.
    if (c0 > 2 || c1 > 2 || (c0 + c1 != 2 && c0 + c1 != 4))
        return;
    if (c0 == 2)
        DrawPlaneChord(t, 0);
    if (c1 == 2)
        DrawPlaneChord(t, 1);
    if (c0 == 1)
        DrawCornerOutline(t);
}

// A point exactly on the plane counts as non-negative. Distances 0, 0, 5 therefore give no
// crossing, while 0, 0, -5 give two and draw the edge lying in the plane, so two triangles that
// share such an edge from opposite sides draw it once.
bool TNxSliceOutlineDT::NonNegative(const BqGePoint3d& p, int plane) const {
    return m_planes[static_cast<std::size_t>(plane)].signedDistanceTo(p) >= 0.0;
}

// Needs both planes, since 1 - plane swaps index 0 and 1; IsOutlineEdge returns before this call
// when there is one plane. With the flag set the negative side is kept, and points on the other
// plane are then not kept.
bool TNxSliceOutlineDT::OnKeptSideOfOther(const BqGePoint3d& p, int plane) const {
    const bool nonNegative = NonNegative(p, 1 - plane);
    return m_otherSide ? !nonNegative : nonNegative;
}

// Works on the infinite line through p and q, so the result lies between them only when they are
// on opposite sides of the plane. The matching point on the line is written to onLine and not
// needed.
BqGePoint3d TNxSliceOutlineDT::PlaneLineIntersection(const BqGePoint3d& p, const BqGePoint3d& q, int plane) const {
    BqGePoint3d onLine;
    return m_planes[static_cast<std::size_t>(plane)].closestPointToLinearEnt(BqGeLine3d(p, q), onLine);
}

// True when the edge crosses the plane at a point the other plane keeps. If both ends are kept, so
// is everything between them, and if neither is, nothing between them is; the crossing point is
// computed only for mixed ends.
bool TNxSliceOutlineDT::IsOutlineEdge(const BqGePoint3d& p, const BqGePoint3d& q, int plane) const {
    if (NonNegative(p, plane) == NonNegative(q, plane))
        return false;
    if (m_planeCount == 1)
        return true;
    const bool pKept = OnKeptSideOfOther(p, plane), qKept = OnKeptSideOfOther(q, plane);
    if (pKept && qKept)
        return true;
    if (!pKept && !qKept)
        return false;
    return OnKeptSideOfOther(PlaneLineIntersection(p, q, plane), plane);
}

// Returns k such that t[k] and t[k + 1] (wrapping) lie on the same side, so in a cut triangle the
// vertex on its own is t[(k + 2) % 3]. Distances 2, 1, -1 give k = 0, with vertex 2 alone.
int TNxSliceOutlineDT::LoneVertexIndex(const Triangle& t, int plane) const {
    const bool s0 = NonNegative(t[0], plane), s1 = NonNegative(t[1], plane), s2 = NonNegative(t[2], plane);
    return s0 == s1 ? 0 : s1 == s2 ? 1 : 2;
}

// Expects a triangle that the plane cuts. The two edges meeting at the lone vertex are the crossed
// ones: for k = 0 these are 1-2 and 2-0.
void TNxSliceOutlineDT::DrawPlaneChord(const Triangle& t, int plane) {
    const int k = LoneVertexIndex(t, plane);
    const BqGePoint3d a = PlaneLineIntersection(t[(k + 1) % 3], t[(k + 2) % 3], plane);
    const BqGePoint3d b = PlaneLineIntersection(t[(k + 2) % 3], t[k], plane);
    Emit(a, b);
}

// Requires exactly one outline edge per plane, as SliceTriangle ensures; the loop below finds them
// as e and f.
void TNxSliceOutlineDT::DrawCornerOutline(const Triangle& t) {
    int e = 0, f = 0;
    for (int i = 0; i < 3; ++i) {
        if (IsOutlineEdge(t[i], t[(i + 1) % 3], 0))
            e = i;
        if (IsOutlineEdge(t[i], t[(i + 1) % 3], 1))
            f = i;
    }
    const BqGePoint3d& pe = t[e];
    const BqGePoint3d& pe1 = t[(e + 1) % 3];
    const BqGePoint3d& pe2 = t[(e + 2) % 3];
    const BqGePoint3d x = PlaneLineIntersection(pe, pe1, 0);
    // Plane 0 also crosses a second edge, at a point the other plane cuts away. If pe1 and pe2
    // share a side, that edge is pe2-pe, otherwise pe1-pe2. With sides +, -, - and e = 0 it is
    // edge 2-0.
    const BqGePoint3d y = NonNegative(pe1, 0) == NonNegative(pe2, 0) ? PlaneLineIntersection(pe2, pe, 0)
                                                                     : PlaneLineIntersection(pe1, pe2, 0);
    // x is kept by plane 1 and y is not, so the line between them meets plane 1 at the bend, where
    // both planes cut the triangle. The outline runs from there to x along plane 0 and to w along
    // plane 1.
    const BqGePoint3d z = PlaneLineIntersection(x, y, 1);
    const BqGePoint3d w = PlaneLineIntersection(t[f], t[(f + 1) % 3], 1);
    Emit(z, x);
    Emit(z, w);
}

// The segment must go to the target's DrawLine, because this class's own DrawLine discards what it
// gets. Without a target the segment is dropped.
void TNxSliceOutlineDT::Emit(const BqGePoint3d& a, const BqGePoint3d& b) {
    if (QGxDrawTarget* target = GetTarget())
        target->DrawLine(a, b);
}
