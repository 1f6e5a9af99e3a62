/*
 * Checks the pick accelerators of indexed meshes against answers reached in other ways. MeshOf
 * turns a MeshData into a display-list mesh, whose coordinate and index arrays then go by pointer
 * to the parallel scan and, for segments, the k-d tree. Their picks are compared with a
 * brute-force loop, a walk over the mesh and the mesh's own OnQualify. Other tests use hand-made
 * arrays for edge cases, follow the accelerator a mesh keeps while its data change, and compare
 * picks with the vector side test on and off. The switches are shared state that outlives a test,
 * so whoever turns one has to turn it back.
 */
#include "displaylist/picking/MeshPickAccel.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/MeshActions.h"
#include "qg/NamedObject.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace {

using Coords = TNxCoordinateSet::Array;
using Indices = TNxIndexSet::Array;

struct MeshData {
    // 1 stands for segments with two corners, 3 for triangles with three. The value goes unchanged
    // to MakeParallelAccel, so it is a kind and not a corner count.
    int primitive = 3;
    // Set when the points lie on a lattice; the agreement test then sends every second ray
    // straight down, along the lattice lines.
    bool grid = false;
    std::vector<BqGePoint3d> points;
    std::vector<std::uint32_t> indices; ///< empty: coordinates in order
};

} // namespace

class MeshPickAccelTest : public DisplayListTest {
protected:
    // Runs even when an ASSERT ends a test early, so the k-d tree switch never leaks into the next
    // test.
    void TearDown() override { SetNamed(L"UseKdTree", false); }
    static void SetNamed(const wchar_t* name, bool on) {
        // The results of these two calls are dropped. They come first for their side effect, since
        // Find has to return an object for the name.
        TNxUseMeshPickKdTree();
        TNxUseMeshPickAccelerators();
        Corvane::Graphics::Utility::NamedObject::Find(name)->FromString(on ? L"true" : L"false");
    }
    // A mesh without indices gets no index set at all, so GetCoordinateIndexSet gives null and the
    // accelerators are handed a null index array, which means coordinates in order.
    TNxDisplayListIndexedMesh* MeshOf(const MeshData& d) {
        auto* coords = Make<TNxCoordinateSet>();
        coords->Set(d.points);
        auto* mesh = Make<TNxDisplayListIndexedMesh>();
        mesh->SetCoordinateSet(coords);
        if (!d.indices.empty()) {
            auto* indices = Make<TNxIndexSet>();
            for (std::uint32_t i : d.indices)
                indices->Add(i);
            mesh->SetCoordinateIndexSet(indices);
        }
        mesh->SetStyle(d.primitive == 1 ? QGxDrawTarget::eLines : (0x100 | QGxDrawTarget::eTriangles));
        return mesh;
    }
    /// Random or grid-aligned meshes of segments and triangles, direct and indexed (some indices outside
    /// the coordinates).
    static std::vector<MeshData> Meshes(std::mt19937& rng) {
        std::uniform_real_distribution<double> u(-3, 3);
        std::uniform_int_distribution<int> g(-3, 3);
        std::vector<MeshData> out;
        // Two kinds, two ways to place points and three index variants make 12 meshes, each with
        // 40 to 239 points.
        for (int primitive : {1, 3})
            for (bool grid : {false, true})
                for (int variant = 0; variant < 3; ++variant) {
                    MeshData d;
                    d.primitive = primitive;
                    d.grid = grid;
                    const int n = 40 + int(rng() % 200);
                    for (int i = 0; i < n; ++i)
                        d.points.push_back(grid ? BqGePoint3d(g(rng), g(rng), g(rng) * 0.5)
                                                : BqGePoint3d(u(rng), u(rng), u(rng)));
                    // Variant 1 stays within the points, while variant 2 draws from n + 3 values
                    // and so can reach up to three past the end. The count 2n + 1 is odd, so
                    // segments leave one index over: n = 40 gives 81 indices, which are 40
                    // segments and a spare.
                    if (variant > 0)
                        for (int i = 0; i < 2 * n + 1; ++i)
                            d.indices.push_back(std::uint32_t(rng() % (variant == 2 ? n + 3 : n)));
                    out.push_back(d);
                }
        return out;
    }
    /// Vertex k of the primitive sequence, false outside the coordinates.
    static bool Vertex(const MeshData& d, std::size_t k, BqGePoint3d& p) {
        // The caller keeps k below the length of the index list; only the value found there is
        // checked against the points.
        const std::size_t v = d.indices.empty() ? k : d.indices[k];
        if (v >= d.points.size())
            return false;
        // Goes through single precision and back, because the mesh stores its coordinates as
        // floats. With the unrounded doubles the brute force would test slightly different
        // geometry and disagree near edges.
        p = BqGePoint3d(QGxPoint3f(d.points[v]).ToPoint3d());
        return true;
    }
};

TEST_F(MeshPickAccelTest, WalkScanAndKdTreeAgreeWithABruteForceTest) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-3, 3), tol(0.02, 0.3);
    int hits = 0, queries = 0;
    for (const MeshData& d : Meshes(rng)) {
        TNxDisplayListIndexedMesh* mesh = MeshOf(d);
        const Coords* coords = &mesh->GetCoordinateSet()->GetRef();
        const Indices* indices = mesh->GetCoordinateIndexSet() ? &mesh->GetCoordinateIndexSet()->GetRef() : nullptr;
        const std::unique_ptr<Utility::Accel> scan = Utility::MakeParallelAccel(d.primitive, coords, indices);
        // The k-d tree is made for segments only, so it stays null for triangles and its checks
        // below are skipped.
        const std::unique_ptr<Utility::Accel> tree =
            d.primitive == 1 ? Utility::MakeKdTreeAccel(coords, indices) : nullptr;
        const bool grid = d.grid;
        for (int q = 0; q < 60; ++q) {
            const BqGePoint3d origin(u(rng), u(rng), 10);
            // The tilt is at most 0.3 in x and y before normalising. The direction has unit
            // length, so a brute-force result s is a distance along the ray, and 30 units from z =
            // 10 pass well below the lowest point.
            const BqGeVector3d dir =
                grid && q % 2 ? BqGeVector3d(0, 0, -1) : BqGeVector3d(u(rng) * 0.1, u(rng) * 0.1, -1).normal();
            const double t = d.primitive == 1 ? tol(rng) : 0.0;
            const BqGeLineSeg3d ray(origin, origin + dir * 30.0);
            // Brute force over every primitive.
            const std::size_t corners = d.primitive == 1 ? 2 : 3;
            // Integer division drops an incomplete primitive at the end, as the accelerators are
            // expected to do.
            const std::size_t count = (d.indices.empty() ? d.points.size() : d.indices.size()) / corners;
            // Negative means no hit so far. For triangles it becomes the least distance along the
            // ray, for segments merely the flag 1.
            double best = -1;
            bool borderline = false;
            for (std::size_t i = 0; i < count; ++i) {
                BqGePoint3d v[3];
                bool inside = true;
                for (std::size_t k = 0; k < corners; ++k)
                    inside = inside && Vertex(d, corners * i + k, v[k]);
                // One corner outside the coordinates discards the whole primitive, not just that
                // corner.
                if (!inside)
                    continue;
                double s = -1;
                if (d.primitive == 3) {
                    s = BruteForceCrossing(v[0], v[1], v[2], origin, dir);
                } else {
                    const double distance = BruteForceDistance(v[0], v[1], origin, dir);
                    // A distance this close to the tolerance may round to either side in the
                    // different methods. One such segment could flip the answer, so the whole
                    // query is dropped.
                    borderline = borderline || std::fabs(distance - t) < 1e-7;
                    s = distance <= t ? 1 : -1;
                }
                if (s >= 0 && (best < 0 || s < best))
                    best = s;
            }
            if (borderline)
                continue;
            ++queries;
            // The whole walk, the scan, the tree and the mesh's own pick.
            MeshQualifyAction::PointVector walkHits;
            MeshQualifyAction walk(ray, std::span<const QGxPoint3f>(coords->data(), coords->size()), &walkHits, t);
            mesh->TraverseMesh(&walk, -1, -1);
            BqGePoint3d walked, scanned, treed, picked = origin;
            const bool byWalk = walk.GetNearestHit(walked);
            const bool byScan = scan->Intersect(ray, scanned, t);
            TestSelectionContext sc(&graphics);
            TNxDLSelectionContext context(&sc, nullptr, ray, origin, t);
            const bool byMesh = mesh->OnQualify(&context, picked);
            ASSERT_EQ(byWalk, best >= 0) << "primitive " << d.primitive << " query " << q;
            ASSERT_EQ(byScan, best >= 0) << "primitive " << d.primitive << " query " << q;
            ASSERT_EQ(byMesh, best >= 0) << "primitive " << d.primitive << " query " << q;
            // The tree must agree on whether there is a hit, but its point is only held to the
            // tolerance and not compared with the walk's point.
            if (tree) {
                ASSERT_EQ(tree->Intersect(ray, treed, t), best >= 0) << "query " << q;
                if (best >= 0) {
                    EXPECT_LE(BqGeLine3d(ray.startPoint(), ray.endPoint()).distanceTo(treed), t + 1e-9);
                }
            }
            if (best < 0)
                continue;
            ++hits;
            // The scan and the mesh have to give the same point as the walk, so all three must
            // choose the same primitive, or points that coincide.
            EXPECT_LT(scanned.distanceTo(walked), 1e-9);
            EXPECT_LT(picked.distanceTo(walked), 1e-9);
            // Only triangles have a brute-force distance to compare with. A segment hit lies on
            // the segment, up to t away from the ray, so there the distance to the ray's line is
            // checked.
            if (d.primitive == 3)
                EXPECT_LT(scanned.distanceTo(origin + dir * best), 1e-6);
            else
                EXPECT_LE(BqGeLine3d(ray.startPoint(), ray.endPoint()).distanceTo(scanned), t + 1e-9);
        }
    }
    // These guard against a test that passes by testing nothing. There are 12 * 60 = 720 queries,
    // so at most 119 may be dropped as borderline.
    EXPECT_GT(hits, 100);
    EXPECT_GT(queries, 600);
}

TEST_F(MeshPickAccelTest, KdTreeFindsSegmentsWithinTheToleranceOfACellItsRayMisses) {
    // Parallel segments one unit apart: splits fall on them, and a ray just beside a split plane (or just
    // outside the whole set) is within the tolerance of a segment that lies in the other cell.
    Coords coords;
    // Segment i runs from (i, 0, 0) to (i, 1, 0), which gives a set that spans x = 0 to 999.
    for (int i = 0; i < 1000; ++i) {
        coords.emplace_back(float(i), 0.0f, 0.0f);
        coords.emplace_back(float(i), 1.0f, 0.0f);
    }
    const std::unique_ptr<Utility::Accel> tree = Utility::MakeKdTreeAccel(&coords, nullptr);
    int checked = 0;
    for (int i = -1; i <= 1000; ++i)
        for (double offset : {-0.05, 0.05}) {
            const double x = i + offset;
            // Keeps the rays just outside both ends, at -0.05 and 999.05, and drops those with no
            // segment in reach, such as -0.95 and 999.95. That leaves 2000 positions.
            if (x < -0.06 || x > 999.06)
                continue;
            BqGePoint3d hit;
            // Across the segments, and along them.
            EXPECT_TRUE(tree->Intersect(BqGeLineSeg3d({x, 0.5, 5}, {x, 0.5, -5}), hit, 0.1)) << x;
            EXPECT_TRUE(tree->Intersect(BqGeLineSeg3d({x, -5, 0}, {x, 5, 0}), hit, 0.1)) << x;
            // Reads the point of the ray along the segments, the last one to write hit. The point
            // lies on the segment and not on the ray, so x = 4.95 must give 5.
            EXPECT_LE(std::fabs(hit.x - std::round(x)), 1e-9);
            // The nearest segment is 0.05 away, so a tolerance of 0.04 has to miss. This keeps the
            // tree from passing by widening its search and forgetting the exact check.
            EXPECT_FALSE(tree->Intersect(BqGeLineSeg3d({x, 0.5, 5}, {x, 0.5, -5}), hit, 0.04)) << x;
            ++checked;
        }
    EXPECT_GT(checked, 1900);
}

TEST_F(MeshPickAccelTest, ScanEdgeCases) {
    struct Case {
        const char* what;
        int primitive;
        std::vector<BqGePoint3d> points;
        BqGeLineSeg3d ray;
        double tolerance;
        bool hit;
        BqGePoint3d at;
    };
    // Crosses the plane z = 0 at (3, 0, 0), which the triangles below are placed around.
    const BqGeLineSeg3d down({3, 0, 5}, {3, 0, -5});
    // A collinear segment is hit at its near end, but only with a positive tolerance. For the edge
    // from (0, 0, 0) to (1, 0, 0), x = 3 is on its line yet outside the triangle, while for the
    // edge up to x = 6 it counts as a hit. The ray starting at z = -1 would meet its triangle only
    // if extended backwards. Of two segments equally near, the first in order wins, and swapping
    // them swaps the answer. Seven points make three segments, so the last point is ignored
    // although the ray runs through it.
    const std::vector<Case> cases = {
        {"collinear segment, positive tolerance",
         1,
         {{1, 0, 0}, {2, 0, 0}},
         {{0, 0, 0}, {10, 0, 0}},
         1e-6,
         true,
         {1, 0, 0}},
        {"collinear segment, tolerance 0", 1, {{1, 0, 0}, {2, 0, 0}}, {{0, 0, 0}, {10, 0, 0}}, 0.0, false, {}},
        {"point on the line of an edge, outside", 3, {{0, 0, 0}, {1, 0, 0}, {5, 5, 0}}, down, 0.0, false, {}},
        {"exactly on an edge", 3, {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}}, down, 0.0, true, {3, 0, 0}},
        {"starts beyond the triangle",
         3,
         {{0, -1, 0}, {6, -1, 0}, {0, 6, 0}},
         {{3, 0, -1}, {3, 0, -5}},
         0.0,
         false,
         {}},
        {"equal distances: the lower primitive",
         1,
         {{5, 0.05, -1}, {5, 0.05, 1}, {5, -0.05, -1}, {5, -0.05, 1}},
         {{0, 0, 0}, {10, 0, 0}},
         0.1,
         true,
         {5, 0.05, 0}},
        {"equal distances, swapped",
         1,
         {{5, -0.05, -1}, {5, -0.05, 1}, {5, 0.05, -1}, {5, 0.05, 1}},
         {{0, 0, 0}, {10, 0, 0}},
         0.1,
         true,
         {5, -0.05, 0}},
        {"seven points: the last is no segment",
         1,
         {{9, 9, 9}, {9, 8, 9}, {8, 9, 9}, {8, 8, 9}, {7, 9, 9}, {7, 8, 9}, {4, 0, 0}},
         {{0, 0, 0}, {10, 0, 0}},
         0.1,
         false,
         {}},
    };
    for (const Case& c : cases) {
        Coords coords;
        for (const BqGePoint3d& p : c.points)
            coords.emplace_back(p);
        BqGePoint3d hit;
        EXPECT_EQ(Utility::MakeParallelAccel(c.primitive, &coords, nullptr)->Intersect(c.ray, hit, c.tolerance), c.hit)
            << c.what;
        // Cases that miss leave their expected point empty, so it is compared for hits only.
        if (c.hit) {
            EXPECT_LT(hit.distanceTo(c.at), 1e-9) << c.what;
        }
    }
}

// Follows the accelerator through its life: made by the first pick, kept by the second, and
// dropped as soon as the coordinates are replaced or the mesh is cleared.
TEST_F(MeshPickAccelTest, MeshesBuildTheirAcceleratorOnceAndDropItWhenTheirDataChange) {
    MeshData d;
    d.points = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    TNxDisplayListIndexedMesh* mesh = MeshOf(d);
    BqGePoint3d hit;
    TestSelectionContext sc(&graphics);
    // Every pick starts with hit at the ray's start, so a point left by an earlier pick cannot
    // satisfy a later check.
    const auto pick = [&](double x, double y) {
        TNxDLSelectionContext context(&sc, nullptr, BqGeLineSeg3d({x, y, 5}, {x, y, -5}), {x, y, 5}, 0.01);
        hit = BqGePoint3d(x, y, 5);
        return mesh->OnQualify(&context, hit);
    };
    // Building the mesh does not create an accelerator; the first pick does.
    EXPECT_EQ(mesh->GetPickAccel(), nullptr);
    EXPECT_TRUE(pick(1, 1));
    const MeshPickAccelHolder* first = mesh->GetPickAccel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsBuilt());
    EXPECT_TRUE(pick(2, 1));
    // The same holder after a second pick shows that it was reused and not built again.
    EXPECT_EQ(mesh->GetPickAccel(), first);

    // New coordinates, then a draw before the next pick: the pick sees the new triangle.
    auto* moved = Make<TNxCoordinateSet>();
    moved->Set(std::vector<BqGePoint3d>{{10, 0, 0}, {14, 0, 0}, {10, 4, 0}});
    mesh->SetCoordinateSet(moved);
    // The old accelerator has to go at once, since it was built from the previous coordinate set.
    EXPECT_EQ(mesh->GetPickAccel(), nullptr);
    mesh->OnDraw(&graphics, nullptr);
    // (1, 1) lies in the old triangle only and (11, 1) in the new one only, so picking from
    // outdated data would fail both checks.
    EXPECT_FALSE(pick(1, 1));
    EXPECT_TRUE(pick(11, 1));
    EXPECT_LT(hit.distanceTo({11, 1, 0}), 1e-9);

    // A strip kind has no accelerator; a segment kind gets one of its own.
    mesh->SetStyle(QGxDrawTarget::eTriangleStrip);
    // Three points form the same triangle as a strip, so the pick still succeeds, but without an
    // accelerator.
    EXPECT_TRUE(pick(11, 1));
    EXPECT_EQ(mesh->GetPickAccel(), nullptr);
    SetNamed(L"UseKdTree", true);
    // As segments the three points give one, from (10, 0, 0) to (14, 0, 0), and a spare point. The
    // pick at y = 0.005 is within the tolerance of 0.01.
    mesh->SetStyle(QGxDrawTarget::eLines);
    EXPECT_TRUE(pick(12, 0.005));
    ASSERT_NE(mesh->GetPickAccel(), nullptr);
    mesh->Clear();
    EXPECT_EQ(mesh->GetPickAccel(), nullptr);

    // With "UseAccel" off the mesh is walked.
    SetNamed(L"UseAccel", false);
    mesh->SetCoordinateSet(moved);
    // Changes the set already attached to the mesh, and the pick has to use the new points.
    moved->Set(std::vector<BqGePoint3d>{{10, 0, 0}, {14, 0, 0}});
    EXPECT_TRUE(pick(12, 0.005));
    EXPECT_EQ(mesh->GetPickAccel(), nullptr);
    // TearDown resets only "UseKdTree", so this switch is turned back on here; otherwise later
    // tests would walk their meshes.
    SetNamed(L"UseAccel", true);
}

TEST_F(MeshPickAccelTest, ABuildFailsWithoutCoordinatesOrForAnotherKind) {
    MeshPickAccelHolder empty;
    // Null, a mesh without a coordinate set and a strip are each refused by returning false, so a
    // caller has to check the result.
    EXPECT_FALSE(empty.Build(nullptr));
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    EXPECT_FALSE(empty.Build(mesh));
    MeshData d;
    d.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh = MeshOf(d);
    mesh->SetStyle(QGxDrawTarget::eTriangleStrip);
    MeshPickAccelHolder strips;
    // The refusal is reported on stderr. Capturing it lets the exact text be compared, line end
    // included.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(strips.Build(mesh));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not Supported Primitive Type\n");
    // A failed build leaves the holder unbuilt and its record without an accelerator.
    EXPECT_FALSE(strips.IsBuilt());
    EXPECT_EQ(strips.GetRecord().GetAccel(), nullptr);
}

TEST_F(MeshPickAccelTest, ScansSpreadOverWorkersKeepTheNearestHitAndTheLowerOfEquals) {
    // Many segments across the ray at falling distances, with two at an equal, least distance far apart in
    // the order: whichever worker meets them, the lower primitive wins.
    for (bool swapped : {false, true}) {
        Coords coords;
        // Each segment runs parallel to z and passes the ray's height z = 0 at (x, y), so its
        // distance along the ray is x.
        const auto add = [&](double x, double y) {
            coords.emplace_back(float(x), float(y), -1.0f);
            coords.emplace_back(float(x), float(y), 1.0f);
        };
        // The filler segments cycle through x = 3 to 12.96 at 0.03 from the ray, so all of them
        // are within the tolerance of 0.1. The two at x = 2 are nearest and equally far from the
        // ray, and number 700 must beat number 17000.
        for (int i = 0; i < 20000; ++i) {
            if (i == 700)
                add(2, swapped ? -0.05 : 0.05);
            else if (i == 17000)
                add(2, swapped ? 0.05 : -0.05);
            else
                add(3 + (i % 997) * 0.01, i % 2 ? 0.03 : -0.03);
        }
        BqGePoint3d hit;
        ASSERT_TRUE(Utility::MakeParallelAccel(1, &coords, nullptr)
                        ->Intersect(BqGeLineSeg3d({0, 0, 0}, {100, 0, 0}), hit, 0.1));
        // Both orders expect the y of segment 700. Without the swap a rule that preferred one side
        // of the ray would go unnoticed.
        EXPECT_LT(hit.distanceTo({2, swapped ? -0.05 : 0.05, 0}), 1e-6);
    }
}

TEST_F(MeshPickAccelTest, VectorSideTestGivesTheScalarBits) {
    if (!Utility::HasVectorSideTest())
        GTEST_SKIP() << "no vector units for the side test on this processor";
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(-3, 3);
    std::uniform_int_distribution<int> g(-2, 2);
    // Magnitudes run from 1e-30 to 1e38, which is still below the largest float, so the huge
    // points stay finite.
    std::uniform_real_distribution<double> exponent(-30, 38);
    // Random points, grid points (many exactly on axis planes) and huge ones of both signs.
    std::vector<QGxPoint3f> points;
    for (int i = 0; i < 300; ++i) {
        points.emplace_back(u(rng), u(rng), u(rng));
        points.emplace_back(float(g(rng)), float(g(rng)), float(g(rng)));
        const auto huge = [&] { return float((rng() % 2 ? 1 : -1) * std::pow(10.0, exponent(rng))); };
        points.emplace_back(huge(), huge(), huge());
    }
    // Planes through rays: random ones, axis-aligned ones through the grid (edge-on triangles), and rays
    // through a vertex or along an edge of the point set.
    std::vector<BqGeLineSeg3d> rays;
    for (int i = 0; i < 200; ++i) {
        const BqGePoint3d a = points[rng() % points.size()].ToPoint3d(), b = points[rng() % points.size()].ToPoint3d();
        const BqGePoint3d o(u(rng), u(rng), 10);
        rays.emplace_back(o, o + BqGeVector3d(u(rng), u(rng), -5));
        rays.emplace_back(BqGePoint3d(g(rng), g(rng), 10), BqGePoint3d(g(rng), g(rng), -10));
        rays.emplace_back(BqGePoint3d(a.x, a.y, 10), a);
        // Two equal points give no direction and so no ray.
        if (!a.isEqualTo(b))
            rays.emplace_back(a, b);
    }
    int above = 0, below = 0, on = 0;
    for (const BqGeLineSeg3d& ray : rays) {
        BqGeVector3d normal;
        double offset = 0;
        // Gives a plane that contains the ray; each point is then sorted to one side of it or onto
        // it.
        TNxRayPlane(ray, normal, offset);
        // Every length up to two blocks past the start, so that the tail after the last block is covered.
        for (std::size_t first : {std::size_t{0}, std::size_t{5}})
            for (std::size_t count : {std::size_t{3}, std::size_t{8}, std::size_t{21}, points.size() - first}) {
                // Starting at 5 shifts the points against the blocks. Both results begin filled
                // with 9, so an entry that just one path writes shows up as a difference.
                std::vector<std::uint8_t> vector(count, 9), scalar(count, 9);
                Utility::PointSides(points.data() + first, count, normal, offset, vector.data(), true);
                Utility::PointSides(points.data() + first, count, normal, offset, scalar.data(), false);
                ASSERT_EQ(vector, scalar);
                // 1 counts as above, 2 as below and everything else as on the plane.
                for (std::uint8_t side : scalar)
                    (side == 1 ? above : side == 2 ? below : on) += 1;
            }
    }
    // Makes sure all three outcomes occurred often enough, above all points exactly on a plane,
    // where rounding differences would show first.
    EXPECT_GT(above, 1000);
    EXPECT_GT(below, 1000);
    EXPECT_GT(on, 100);
}

TEST_F(MeshPickAccelTest, ScanPicksTheSameWithAndWithoutTheVectorSideTest) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-3, 3);
    int hits = 0;
    for (const MeshData& d : Meshes(rng)) {
        if (d.primitive != 3)
            continue;
        TNxDisplayListIndexedMesh* mesh = MeshOf(d);
        const Coords* coords = &mesh->GetCoordinateSet()->GetRef();
        const Indices* indices = mesh->GetCoordinateIndexSet() ? &mesh->GetCoordinateIndexSet()->GetRef() : nullptr;
        const std::unique_ptr<Utility::Accel> scan = Utility::MakeParallelAccel(3, coords, indices);
        for (int q = 0; q < 60; ++q) {
            // Random rays, and rays straight down through a vertex or the middle of an edge.
            const BqGePoint3d a = (*coords)[rng() % coords->size()].ToPoint3d();
            const BqGePoint3d b = (*coords)[rng() % coords->size()].ToPoint3d();
            const BqGePoint3d through = q % 3 == 0   ? BqGePoint3d(u(rng), u(rng), 0)
                                        : q % 3 == 1 ? a
                                                     : a + (b - a) * 0.5;
            // Only x and y of the chosen point matter. The ray runs from z = 10 to -10 and so
            // passes the whole mesh.
            const BqGeLineSeg3d ray(BqGePoint3d(through.x, through.y, 10), BqGePoint3d(through.x, through.y, -10));
            BqGePoint3d vector, scalar;
            // The same scan answers twice with just the switch changed, so a difference can come
            // only from the side test.
            Utility::UseVectorSideTest(true);
            const bool byVector = scan->Intersect(ray, vector, 0.0);
            Utility::UseVectorSideTest(false);
            const bool byScalar = scan->Intersect(ray, scalar, 0.0);
            // Turned back on before the ASSERT, which could leave the test and keep the switch off
            // for the tests that follow.
            Utility::UseVectorSideTest(true);
            ASSERT_EQ(byVector, byScalar) << "query " << q;
            if (!byScalar)
                continue;
            ++hits;
            // Compared exactly, with no tolerance: the side test may change the speed but not the
            // point.
            EXPECT_EQ(vector.x, scalar.x);
            EXPECT_EQ(vector.y, scalar.y);
            EXPECT_EQ(vector.z, scalar.z);
        }
    }
    EXPECT_GT(hits, 50);
}

TEST_F(MeshPickAccelTest, ScanByRunsPicksWhatEachTriangleAlonePicks) {
    // Wavy grids of thousands of triangles, so that runs of triangles share boxes; rays straight down
    // through vertices and edge middles put the ray's plane through many stored points exactly. Some
    // grids carry points that are not finite, or indices past the points.
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(0, 40);
    int hits = 0;
    // Variant 0 is flat, variant 1 wavy, and variant 2 wavy with one broken point and one broken
    // index.
    for (int variant = 0; variant < 3; ++variant) {
        constexpr int kSide = 41;
        MeshData d;
        d.primitive = 3;
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
                d.points.emplace_back(i, j, variant == 0 ? 0.0 : 0.25 * std::sin(i * 0.7) * std::cos(j * 0.3));
        // Spoils the six triangles that share the point in column 7 of row 5; they must not upset
        // their neighbours.
        if (variant == 2)
            d.points[5 * kSide + 7] = BqGePoint3d(std::nan(""), 7, 0);
        // Points are stored row by row, so column 7 of row 5 is 5 * 41 + 7 = 212.
        const auto at = [&](int i, int j) { return std::uint32_t(j * kSide + i); };
        for (int j = 0; j + 1 < kSide; ++j)
            for (int i = 0; i + 1 < kSide; ++i)
                for (std::uint32_t v :
                     {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                    d.indices.push_back(v);
        // The second corner of triangle 100 gets index 1686 while there are 1681 points. In
        // variant 2 that triangle has to be left out by both ways of scanning.
        if (variant == 2)
            d.indices[3 * 100 + 1] = std::uint32_t(d.points.size() + 5);
        TNxDisplayListIndexedMesh* mesh = MeshOf(d);
        const Coords* coords = &mesh->GetCoordinateSet()->GetRef();
        const Indices* indices = &mesh->GetCoordinateIndexSet()->GetRef();
        const std::unique_ptr<Utility::Accel> scan = Utility::MakeParallelAccel(3, coords, indices);
        for (int q = 0; q < 150; ++q) {
            const BqGePoint3d a = (*coords)[rng() % coords->size()].ToPoint3d();
            const BqGePoint3d b = (*coords)[rng() % coords->size()].ToPoint3d();
            const BqGePoint3d through = q % 3 == 0   ? BqGePoint3d(u(rng), u(rng), 0)
                                        : q % 3 == 1 ? a
                                                     : a + (b - a) * 0.5;
            // Straight down, and tilted so that the plane of the ray cuts the grid at a slant.
            const BqGeVector3d tilt = q % 2 ? BqGeVector3d(0, 0, 0) : BqGeVector3d(u(rng) * 0.02, u(rng) * 0.01, 0);
            // The ends move in opposite directions, so the ray still passes the chosen x and y at
            // z = 0. With the largest tilt the start moves by 8 in x and 4 in y.
            const BqGeLineSeg3d ray(BqGePoint3d(through.x, through.y, 10) + tilt * 10.0,
                                    BqGePoint3d(through.x, through.y, -10) - tilt * 10.0);
            BqGePoint3d byRuns, alone;
            Utility::UseVectorSideTest(true);
            const bool runs = scan->Intersect(ray, byRuns, 0.0);
            Utility::UseVectorSideTest(false);
            const bool each = scan->Intersect(ray, alone, 0.0);
            Utility::UseVectorSideTest(true);
            ASSERT_EQ(runs, each) << "variant " << variant << " query " << q;
            if (!each)
                continue;
            ++hits;
            EXPECT_EQ(byRuns.x, alone.x);
            EXPECT_EQ(byRuns.y, alone.y);
            EXPECT_EQ(byRuns.z, alone.z);
        }
    }
    // Out of 3 * 150 = 450 queries, more than 300 have to hit for the comparison to mean
    // something.
    EXPECT_GT(hits, 300);
}
