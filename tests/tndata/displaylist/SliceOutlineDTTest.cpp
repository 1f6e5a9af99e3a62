/*
 * Sends triangles through TNxSliceOutlineDT into a RecordingDrawTarget and checks the line
 * segments that arrive there. Capper sets up one or two cutting planes, Outline draws a mesh and
 * gathers the recorded lines, and Joins compares a segment with its expected ends whatever its
 * direction. The tests go from one plane to two that limit each other, then to index ranges and to
 * drawing calls that must leave no trace below.
 */
#include "displaylist/SliceOutlineDT.h"

#include "bqge/Plane.h"
#include "qg/SlicerCapper.h"
#include "tests/support/RecordingDrawTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Segment = std::pair<BqGePoint3d, BqGePoint3d>;

/// A capper of one plane, or of two when `second` is given.
QGxSlicerCapper Capper(const BqGePlane& first, const BqGePlane* second = nullptr, bool otherSide = false) {
    QGxSlicerCapper capper(second ? QGxSlicerCapper::eCutByEither : QGxSlicerCapper::eOnePlane);
    capper.SetPlane(0, first);
    if (second)
        capper.SetPlane(1, *second);
    capper.SetOtherSide(otherSide);
    return capper;
}

/// The segments drawn on the bound target when the triangles are drawn as one indexed mesh.
std::vector<Segment> Outline(QGxSlicerCapper& capper, const std::vector<BqGePoint3d>& points,
                             std::vector<std::uint32_t> indices = {}, std::int32_t first = 0, std::int32_t count = -1) {
    // An empty list stands for the points in order, three to a triangle, so a mesh without indices
    // cannot be drawn through this helper.
    if (indices.empty())
        for (std::uint32_t i = 0; i < points.size(); ++i)
            indices.push_back(i);
    // Declared before the outline so that it outlives it: locals are destroyed in reverse order,
    // and the outline is given a pointer to this one.
    RecordingDrawTarget below;
    QGxColor color(1, 0, 0);
    TNxSliceOutlineDT outline(&capper, color);
    outline.SetTarget(&below);
    outline.DrawIndexedMesh(3, points, indices, {}, {}, {}, first, count);
    std::vector<Segment> out;
    for (const RecordedPrimitive* line : below.OfKind(RecordedPrimitive::eLine))
        out.emplace_back(line->m_world[0], line->m_world[1]);
    return out;
}

bool Same(const BqGePoint3d& a, const BqGePoint3d& b) { return a.distanceTo(b) < 1e-9; }

/// The segment joins `a` and `b`, in either direction.
bool Joins(const Segment& s, const BqGePoint3d& a, const BqGePoint3d& b) {
    return (Same(s.first, a) && Same(s.second, b)) || (Same(s.first, b) && Same(s.second, a));
}

const BqGePlane kZ0(BqGePoint3d::kOrigin, BqGeVector3d(0, 0, 1));
const BqGePlane kX0(BqGePoint3d::kOrigin, BqGeVector3d(1, 0, 0));
const BqGePlane kY0(BqGePoint3d::kOrigin, BqGeVector3d(0, 1, 0));

} // namespace

TEST(SliceOutlineDT, OnePlaneCutsEachCrossedTriangleOnce) {
    QGxSlicerCapper capper = Capper(kZ0);
    const std::vector<Segment> chord = Outline(capper, {{0, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
    ASSERT_EQ(chord.size(), 1u);
    // Both crossed edges run from z = -1 to z = 1, so they are cut at their midpoints, x = 0.5 and
    // x = -0.5.
    EXPECT_TRUE(Joins(chord[0], {-0.5, 0, 0}, {0.5, 0, 0}));

    EXPECT_TRUE(Outline(capper, {{0, 0, 0}, {1, 0, 1}, {-1, 0, 1}}).empty()) << "a vertex on the plane is above it";
    EXPECT_TRUE(Outline(capper, {{0, 0, 1}, {1, 0, 2}, {-1, 0, 3}}).empty());

    // A unit cube's twelve triangles cut by z = 0.5: the outline is the square of side 1, length 4.
    std::vector<BqGePoint3d> corners;
    // Bits 0, 1 and 2 of the index give x, y and z: corner 5 is (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    const std::vector<std::uint32_t> cube = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                             2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    // The top and bottom faces are not crossed. Each of the four sides is two triangles, whose
    // shared diagonal splits the side's cut of length 1 into two of 0.5.
    QGxSlicerCapper middle = Capper(BqGePlane(BqGePoint3d(0, 0, 0.5), BqGeVector3d(0, 0, 1)));
    double length = 0.0;
    for (const Segment& s : Outline(middle, corners, cube)) {
        EXPECT_NEAR(s.first.z, 0.5, 1e-12);
        length += s.first.distanceTo(s.second);
    }
    EXPECT_NEAR(length, 4.0, 1e-9);
}

TEST(SliceOutlineDT, TwoPlanesKeepEachOutlineOnOneSideOfTheOther) {
    struct Case {
        const char* name;
        double dy; // the triangle is moved by this in y
        bool otherSide;
        bool chord;
    };
    // The triangle meets x = 0 from y = dy - 0.5 to dy + 0.5 and never reaches y = 0: with dy = 5
    // it spans y from 4 to 6. So the second plane keeps or drops the whole chord, and the
    // other-side flag swaps which.
    for (const Case c : {Case{"below y = 0", -5, false, false}, Case{"above y = 0", 5, false, true},
                         Case{"below, other side", -5, true, true}, Case{"above, other side", 5, true, false}}) {
        QGxSlicerCapper capper = Capper(kX0, &kY0, c.otherSide);
        const std::vector<Segment> out = Outline(capper, {{-1, c.dy, 0}, {1, c.dy - 1, 0}, {1, c.dy + 1, 0}});
        ASSERT_EQ(out.size(), c.chord ? 1u : 0u) << c.name;
        if (c.chord) {
            EXPECT_TRUE(Joins(out[0], {0, c.dy - 0.5, 0}, {0, c.dy + 0.5, 0})) << c.name;
        }
    }

    // A triangle around the planes' common line: both outlines stop where the planes meet.
    QGxSlicerCapper capper = Capper(kX0, &kY0);
    // Uncut, the chords would run from (0, -1) to (0, 2) and from (-1, 0) to (2, 0); each loses
    // its part on the negative side of the other plane. The first plane's segment comes first.
    const std::vector<Segment> corner = Outline(capper, {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}});
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_TRUE(Joins(corner[0], {0, 0, 0}, {0, 2, 0}));
    EXPECT_TRUE(Joins(corner[1], {0, 0, 0}, {2, 0, 0}));
}

TEST(SliceOutlineDT, ReadsOnlyWholeTrianglesInsideTheRangeAndSwallowsOtherDrawing) {
    QGxSlicerCapper capper = Capper(kZ0);
    const std::vector<BqGePoint3d> points = {{0, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    const std::vector<std::uint32_t> seven = {0, 1, 2, 0, 1, 2, 0};
    struct Case {
        std::vector<std::uint32_t> indices;
        std::int32_t first, count;
        std::size_t segments;
    };
    // Seven indices are two triangles and one left over. Starting at 3 leaves four, hence one
    // triangle; a count of 5 also holds one; a count of 100 ends at the last index. A count of -1
    // means up to the end, while -7 draws nothing, as does a start past the end.
    for (const Case& c : {Case{seven, 0, -1, 2}, Case{seven, 3, -1, 1}, Case{seven, 0, 5, 1}, Case{seven, 0, 0, 0},
                          Case{seven, 0, 100, 2}, Case{seven, 9, -1, 0}, Case{seven, 0, -7, 0},
                          Case{{0, 1, 9, 0, 1, 2}, 0, -1, 1}}) // an index past the points skips its triangle
        EXPECT_EQ(Outline(capper, points, c.indices, c.first, c.count).size(), c.segments)
            << "first " << c.first << " count " << c.count;

    RecordingDrawTarget below;
    QGxColor color(0, 1, 0);
    TNxSliceOutlineDT outline(&capper, color);
    outline.SetTarget(&below);
    // The line and the triangles cross z = 0, yet neither an outline nor the drawing itself may
    // reach the target below.
    outline.DrawLine({0, 0, -1}, {0, 0, 1});
    outline.DrawTriangles(std::span<const BqGePoint3d>(points), {}, {}, {}, nullptr);
    outline.DrawTriMesh(std::span<const BqGePoint3d>(points), std::vector<std::uint32_t>{0, 1, 2}, {}, {}, {}, 0, -1,
                        nullptr);
    EXPECT_TRUE(below.m_primitives.empty());
    EXPECT_EQ(outline.GetOutlineColor().g, 1.0f);
}
