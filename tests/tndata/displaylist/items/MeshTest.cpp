/*
 * Tests display list meshes by comparing independent routes to the same triangles: what a draw
 * sends to the recording target, what a walk reports, what the bounding box encloses and what ray,
 * area and point picks hit. Random meshes of several kinds feed the comparisons, with brute-force
 * crossings or frustum tests over the drawn triangles as the reference. Small fixed cases then
 * settle counts, tolerances, hidden geometry, texture coordinate sets, packed values, dump texts
 * and the refreshing of the box. The recording target is shared within a test, so it must be
 * cleared before a draw whose output is read.
 */
#include "displaylist/items/Mesh.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/EnhancedMesh.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/picking/RTree.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <algorithm>
#include <array>
#include <random>

namespace {

using Triangle = std::array<BqGePoint3d, 3>;

/// A triangle as an unordered set of corners, so that windings compare equal.
std::vector<std::array<double, 9>> Canonical(const std::vector<Triangle>& triangles) {
    std::vector<std::array<double, 9>> out;
    // The triangle is copied, so sorting its corners leaves the caller's list alone. Repeated
    // triangles stay repeated in the result, which makes a comparison sensitive to their number
    // too.
    for (Triangle t : triangles) {
        std::sort(t.begin(), t.end(), [](const BqGePoint3d& a, const BqGePoint3d& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        });
        out.push_back({t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Gathers the corners a walk reports. The mesh must be set before the walk, and the indices are
// used unchecked, so the walk itself has to leave out triangles that reach past the points.
struct Collect : TNxDisplayListMeshAction {
    const TNxDisplayListMesh* mesh = nullptr;
    std::vector<Triangle> triangles;
    void OnTriangle(int a, int b, int c) override {
        const auto& p = mesh->GetPointsRef();
        triangles.push_back({p[a].ToPoint3d(), p[b].ToPoint3d(), p[c].ToPoint3d()});
    }
};

} // namespace

class MeshTest : public DisplayListTest {
protected:
    /// The triangles the recording target was given by one draw of `mesh`.
    std::vector<Triangle> Drawn(TNxDisplayListMesh* mesh) {
        // The target keeps adding primitives until it is told to forget them, so triangles of an
        // earlier draw would otherwise be counted again.
        target->Forget();
        mesh->OnDraw(&graphics, nullptr);
        std::vector<Triangle> out;
        // Recorded corners are world positions. No test of this fixture sets a modeling matrix, so
        // they can be compared directly with the mesh's own points.
        for (const RecordedPrimitive* p : target->OfKind(RecordedPrimitive::eTriangle))
            out.push_back({p->m_world[0], p->m_world[1], p->m_world[2]});
        return out;
    }
    std::vector<Triangle> Walked(const TNxDisplayListMesh* mesh) {
        Collect c;
        c.mesh = mesh;
        mesh->TraverseMesh(&c);
        return c.triangles;
    }
    /// A ray pick of `mesh` along `dir` from `origin` with `tolerance`.
    bool RayPick(TNxDisplayListMesh* mesh, const BqGePoint3d& origin, const BqGeVector3d& dir, double tolerance,
                 BqGePoint3d& hit) {
        TestSelectionContext sc(&graphics);
        // The ray is a segment of 100 times dir. The callers pass unit directions and start at z =
        // 10, so it runs well past meshes that lie within a few units of the origin.
        TNxDLSelectionContext context(&sc, nullptr, BqGeLineSeg3d(origin, origin + dir * 100.0), origin, tolerance);
        return mesh->OnQualify(&context, hit);
    }

    /// Random meshes of every kind: triangles, strips and fans, direct (with and without lengths, some
    /// reaching past the points) and indexed (some indices out of range).
    std::vector<TNxDisplayListMesh*> Meshes(std::mt19937& rng, bool grid) {
        std::uniform_real_distribution<double> u(-3, 3);
        std::uniform_int_distribution<int> g(-3, 3);
        std::vector<TNxDisplayListMesh*> meshes;
        // Style 3 is separate triangles, 4 a strip and 5 a fan. Variants 0 and 1 have no
        // connectivity, 2 has valid indices and 3 draws from n + 2 numbers, so n and n + 1 turn up
        // as indices past the last point. That makes 12 meshes a call.
        for (int kind = 3; kind <= 5; ++kind)
            for (int variant = 0; variant < 4; ++variant) {
                std::vector<BqGePoint3d> points;
                const int n = 5 + int(rng() % 20);
                // Grid points fall on few positions, which brings repeated points, triangles
                // without area and faces in the same plane. The free points practically never do.
                for (int i = 0; i < n; ++i)
                    points.push_back(grid ? BqGePoint3d(g(rng), g(rng), g(rng) * 0.5)
                                          : BqGePoint3d(u(rng), u(rng), u(rng)));
                std::vector<std::uint32_t> connectivity;
                if (variant >= 2)
                    for (int i = 0; i < 3 * n; ++i)
                        connectivity.push_back(std::uint32_t(rng() % (variant == 3 ? n + 2 : n)));
                auto* mesh = Make<TNxDisplayListMesh>(points, variant >= 2 ? &connectivity : nullptr, nullptr);
                mesh->SetStyle(kind);
                // The length 2 is there on purpose: it takes up two points but gives no triangle.
                // Separate triangles have no use for lengths, so for style 3 this variant repeats
                // the plain one.
                if (variant == 1 && kind != 3)
                    mesh->SetMultiplePrimLen({4, 2, 3, std::uint32_t(n)}); // the last reaches past the points
                meshes.push_back(mesh);
            }
        return meshes;
    }
};

TEST_F(MeshTest, WhatIsWalkedIsWhatIsDrawnCountedAndBounded) {
    std::mt19937 rng(3);
    for (bool grid : {false, true})
        for (TNxDisplayListMesh* mesh : Meshes(rng, grid)) {
            const std::vector<Triangle> drawn = Drawn(mesh), walked = Walked(mesh);
            // The order of triangles and their winding may differ between a walk and a draw, so
            // only the canonical lists are compared.
            EXPECT_EQ(Canonical(walked), Canonical(drawn)) << "style " << mesh->GetStyle();
            const BBox box = mesh->BoundingBox(nullptr);
            for (const Triangle& t : drawn)
                for (const BqGePoint3d& p : t)
                    EXPECT_TRUE(p.x >= box.Min().x && p.y >= box.Min().y && p.z >= box.Min().z && p.x <= box.Max().x &&
                                p.y <= box.Max().y && p.z <= box.Max().z);
            // The count is held against the drawn triangles only for meshes with valid indices and
            // no lengths. Triangles that name a missing point are not drawn, so the two numbers
            // need not agree elsewhere.
            bool inRange = true;
            for (std::uint32_t i : mesh->GetConnectivityRef())
                inRange = inRange && i < mesh->GetPointsRef().size();
            if (inRange && mesh->GetMultiplePrimLenRef().empty()) {
                EXPECT_EQ(mesh->GetTriangleCount(), int(drawn.size()));
            }
        }
}

TEST_F(MeshTest, TriangleCountsAndWalksOfShortStripsAndLengths) {
    const std::vector<BqGePoint3d> five{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}};
    struct Case {
        int kind;
        std::vector<std::uint32_t> lengths, connectivity;
        int triangles;
    };
    // A strip or fan of n points gives n - 2 triangles, never less than 0. Lengths 5 and 3 on five
    // points give 3, since no points are left for the second fan; 3 and 2 give 1 + 0. Four indices
    // of separate triangles give 1, with the last index left over.
    for (const Case& k : {Case{4, {}, {}, 3}, Case{5, {5, 3}, {}, 3}, Case{5, {3, 2}, {}, 1}, Case{4, {2, 2}, {}, 0},
                          Case{4, {}, {0, 1}, 0}, Case{5, {}, {0, 1, 2, 3}, 2}, Case{3, {}, {0, 1, 2, 3}, 1}}) {
        // A null connectivity makes the mesh direct, so the points are used in their own order.
        auto* mesh = Make<TNxDisplayListMesh>(five, k.connectivity.empty() ? nullptr : &k.connectivity, nullptr);
        mesh->SetStyle(k.kind);
        mesh->SetMultiplePrimLen(k.lengths);
        EXPECT_EQ(mesh->GetTriangleCount(), k.triangles) << k.kind;
        EXPECT_EQ(int(Walked(mesh).size()), k.triangles) << k.kind;
    }
    // The strip of five points in order: (0,1,2), (1,2,3), (2,3,4), drawn with no lengths.
    auto* strip = Make<TNxDisplayListMesh>(five, nullptr, nullptr);
    strip->SetStyle(4);
    const std::vector<Triangle> walked = Walked(strip);
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_TRUE(walked[2][0].isEqualTo(five[2]) && walked[2][2].isEqualTo(five[4]));
    Drawn(strip);
    ASSERT_FALSE(target->m_primitives.empty());
    // The strip goes to the target in one call instead of three separate triangles.
    EXPECT_EQ(target->m_primitives[0].m_call, "DrawTriStrip");
}

TEST_F(MeshTest, RayPicksAgreeWithABruteForceCrossing) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-3, 3);
    int hits = 0;
    for (bool grid : {false, true})
        for (TNxDisplayListMesh* mesh : Meshes(rng, grid)) {
            const std::vector<Triangle> drawn = Drawn(mesh);
            for (int q = 0; q < 30; ++q) {
                // The start lies above every mesh, whose points stay within z = -3 to 3.
                const BqGePoint3d origin(u(rng), u(rng), 10);
                const BqGeVector3d dir =
                    grid ? BqGeVector3d(0, 0, -1) : BqGeVector3d(u(rng) * 0.1, u(rng) * 0.1, -1).normal();
                // -1 stands for no crossing. As dir has unit length, a crossing value is the
                // distance along the ray and the smallest one is the nearest triangle.
                double best = -1;
                for (const Triangle& t : drawn) {
                    const double s = BruteForceCrossing(t[0], t[1], t[2], origin, dir);
                    if (s >= 0 && (best < 0 || s < best))
                        best = s;
                }
                BqGePoint3d hit;
                // A tolerance of 0 shuts out near hits, which the brute-force search does not
                // know.
                const bool picked = RayPick(mesh, origin, dir, 0.0, hit);
                ASSERT_EQ(picked, best >= 0) << "query " << q;
                if (picked) {
                    ++hits;
                    EXPECT_LT(hit.distanceTo(origin + dir * best), 1e-6);
                }
            }
        }
    // Guards against a run in which nearly all rays miss and the comparison proves little.
    EXPECT_GT(hits, 50);
}

TEST_F(MeshTest, RayTriangleTestCases) {
    // A slanted triangle, whose long edges leave a and b in different directions. This separates
    // being near an edge from being near the endless line through it.
    const BqGePoint3d a(0, 0, 0), b(1, 0, 0), c(5, 5, 0);
    // The ray crosses the triangle's plane z = 0 halfway, straight at (x, y).
    const auto down = [](double x, double y) { return BqGeLineSeg3d({x, y, 5}, {x, y, -5}); };
    struct Case {
        const char* what;
        BqGeLineSeg3d ray;
        double tolerance;
        // A near hit is still a hit: the ray misses the area but passes within the tolerance of
        // the outline, and the point reported lies on the triangle.
        bool hit, nearHit;
        BqGePoint3d point;
        // Switched off where only the kind of hit matters and no expected point is given.
        bool checkPoint = true;
    };
    for (const Case& k : {
             Case{"inside", down(2, 1.5), 0, true, false, {2, 1.5, 0}},
             Case{"on the line through a and b, outside", down(3, 0), 0, false, false, {}},
             Case{"on the edge ab", down(0.5, 0), 0, true, false, {0.5, 0, 0}},
             Case{"near the edge ab", down(0.5, -0.05), 0.1, true, true, {0.5, 0, 0}},
             Case{"near the edge bc", down(3.1, 2.0), 0.5, true, true, {}, false},
             Case{"near the edge ca", down(2.0, 2.1), 0.2, true, true, {2.05, 2.05, 0}},
             Case{"near vertex a, clamped", down(-0.05, -0.05), 0.1, true, true, {0, 0, 0}},
             Case{"near vertex b, outside both of its edges", down(1.05, -0.05), 0.1, true, true, {1, 0, 0}},
             Case{"too far", down(0.5, -0.5), 0.1, false, false, {}},
             Case{"starts beyond", BqGeLineSeg3d({2, 1, -1}, {2, 1, -5}), 0, false, false, {}},
             Case{"parallel", BqGeLineSeg3d({0, 0, 0.01}, {5, 0, 0.01}), 1.0, false, false, {}},
         }) {
        // Near cases traced: (2.0, 2.1) is 0.07 from edge ca, so the foot (2.05, 2.05) is
        // reported. (1.05, -0.05) is 0.07 from b and projects onto neither edge there, so the
        // answer is b itself. The parallel ray runs 0.01 above the plane and gives no hit even
        // with a tolerance of 1.
        const TNxRayTriangleHit h = TNxRayTriangle(a, b, c, k.ray, k.tolerance);
        EXPECT_EQ(h.hit, k.hit) << k.what;
        EXPECT_EQ(h.nearHit, k.nearHit) << k.what;
        if (k.hit && k.checkPoint) {
            EXPECT_LT(h.point.distanceTo(k.point), 1e-9) << k.what;
        }
    }
}

TEST_F(MeshTest, ExactHitsBeatNearHitsAndTheNearerStartWins) {
    // Two squares at z = 0 and z = 2, and a sliver at z = 4 that the ray misses by 0.05.
    const std::vector<BqGePoint3d> points{{0, 0, 0}, {2, 0, 0},     {0, 2, 0},   {0, 0, 2}, {2, 0, 2},
                                          {0, 2, 2}, {0.6, 0.6, 4}, {3, 0.6, 4}, {3, 3, 4}};
    // Without connectivity the nine points make three triangles, taken three at a time.
    auto* mesh = Make<TNxDisplayListMesh>(points, nullptr, nullptr);
    BqGePoint3d hit;
    // The ray meets the sliver at z = 4 first, but only within the tolerance, 0.14 from its
    // vertex. The exact hits at z = 2 and z = 0 take precedence, and of these z = 2 is nearer to
    // the start.
    ASSERT_TRUE(RayPick(mesh, {0.5, 0.5, 10}, {0, 0, -1}, 0.2, hit));
    EXPECT_TRUE(hit.isEqualTo({0.5, 0.5, 2}));
    // Only the sliver: a near hit at its closest edge point, clamped to the vertex.
    auto* sliver =
        Make<TNxDisplayListMesh>(std::vector<BqGePoint3d>(points.begin() + 6, points.end()), nullptr, nullptr);
    // This ray passes 0.07 from the vertex, inside the tolerance of 0.2, and no exact hit competes
    // with it.
    ASSERT_TRUE(RayPick(sliver, {0.55, 0.55, 10}, {0, 0, -1}, 0.2, hit));
    EXPECT_LT(hit.distanceTo({0.6, 0.6, 4}), 1e-6);
    EXPECT_FALSE(RayPick(sliver, {0.55, 0.55, 10}, {0, 0, -1}, 0.0, hit));
}

TEST_F(MeshTest, AreaPicksMeetWhatIsDrawn) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-3, 3), w(0.05, 1.0);
    int hits = 0;
    for (TNxDisplayListMesh* mesh : Meshes(rng, false)) {
        const std::vector<Triangle> drawn = Drawn(mesh);
        for (int q = 0; q < 20; ++q) {
            const double x = u(rng), y = u(rng), r = w(rng);
            // The frustum is built from two opposite corners of a square with half side r, between
            // 0.05 and 1, so some picks are small enough to fall between triangles.
            const TNxFrustumContext frustum(BqGePoint3d(x - r, y - r, 0), BqGePoint3d(x + r, y + r, 0));
            TestSelectionContext sc(&graphics);
            sc.area = true;
            TNxDLSelectionContext context(&sc, nullptr, frustum);
            // The reference puts the frustum's own triangle test to the drawn triangles. What is
            // checked is therefore which triangles the mesh tries, not the geometry of that test.
            bool expected = false;
            for (const Triangle& t : drawn)
                expected = expected || frustum.IntersectsTriangle(t[0], t[1], t[2]);
            BqGePoint3d hit;
            EXPECT_EQ(mesh->OnQualify(&context, hit), expected);
            hits += expected;
        }
    }
    EXPECT_GT(hits, 10);
    // A point that no triangle uses does not make the mesh qualify.
    const std::vector<BqGePoint3d> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}};
    // The fourth point is left over from the only triangle, yet the box is made from the points
    // and reaches it. A pick that stopped at the box would accept the mesh.
    auto* spare = Make<TNxDisplayListMesh>(points, nullptr, nullptr);
    TestSelectionContext sc(&graphics);
    sc.area = true;
    TNxDLSelectionContext context(&sc, nullptr, TNxFrustumContext(BqGePoint3d(4.9, 4.9, 0), BqGePoint3d(5.1, 5.1, 0)));
    BqGePoint3d hit;
    EXPECT_FALSE(spare->OnQualify(&context, hit));
}

namespace {

// Leaves out geometry that lies behind other geometry; apart from that it is the ordinary test
// context.
class HiddenExcludingContext : public TestSelectionContext {
public:
    using TestSelectionContext::TestSelectionContext;
    bool IsSelectingHidden() override { return false; }
};

// Hands the pick a spatial tree in which to look for items that may cover the mesh. The tree is
// only pointed to, so it must outlive the selector.
class TreeSelector : public RecordingSelector {
public:
    TreeSelector(std::set<const TNxDisplayListItem*>* hits, const CRTree* tree)
        : RecordingSelector(hits), m_tree(tree) {}
    const CRTree* GetSpatialDB() const override { return m_tree; }

private:
    const CRTree* m_tree;
};

} // namespace

TEST_F(MeshTest, AreaPicksThatExcludeHiddenGeometrySkipMeshesBehindOthers) {
    // A small triangle at z = 0 behind a large square at z = 1, seen from +z; a second one beside it.
    auto square = [&](double z, double h) {
        // Six points without connectivity give two triangles that meet along the diagonal from
        // (-h, -h) to (h, h).
        return Make<TNxDisplayListMesh>(
            std::vector<BqGePoint3d>{{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, -h, z}, {h, h, z}, {-h, h, z}}, nullptr,
            nullptr);
    };
    TNxDisplayListMesh* front = square(1, 2);
    TNxDisplayListMesh* behind = square(0, 0.5);
    auto* aside = Make<TNxDisplayListMesh>(std::vector<BqGePoint3d>{{5, 5, 0}, {6, 5, 0}, {5, 6, 0}}, nullptr, nullptr);
    CRTree tree;
    // Only items in the tree can hide others. The meshes made further down are tested against it
    // without being inserted themselves.
    for (TNxDisplayListMesh* m : {front, behind, aside})
        tree.Insert(m->BoundingBox(nullptr), m);
    // The camera stands at z = 20, so the square at z = 1 is in front of the one at z = 0.
    graphics.GetCamera()->SetView({0, 0, 20}, {0, 0, 0}, {0, 1, 0});
    std::set<const TNxDisplayListItem*> picked;
    TreeSelector selector(&picked, &tree);
    // Picks one mesh through the frustum between a and b. The flag hidden decides whether covered
    // geometry may qualify, and a new context is made for each call.
    const auto qualifies = [&](TNxDisplayListMesh* mesh, bool hidden, const BqGePoint3d& a, const BqGePoint3d& b) {
        std::unique_ptr<TestSelectionContext> sc = hidden ? std::make_unique<TestSelectionContext>(&graphics)
                                                          : std::make_unique<HiddenExcludingContext>(&graphics);
        sc->area = true;
        TNxDLSelectionContext context(sc.get(), nullptr, TNxFrustumContext(a, b));
        context.SetSelector(&selector);
        BqGePoint3d hit;
        return mesh->OnQualify(&context, hit);
    };
    // The same frustum three times: the covered square qualifies while hidden geometry is allowed
    // and not otherwise, and the front one qualifies although it is in the tree itself, so a mesh
    // does not hide itself.
    EXPECT_TRUE(qualifies(behind, true, {-0.2, -0.2, 0}, {0.2, 0.2, 0}));
    EXPECT_FALSE(qualifies(behind, false, {-0.2, -0.2, 0}, {0.2, 0.2, 0}));
    EXPECT_TRUE(qualifies(front, false, {-0.2, -0.2, 0}, {0.2, 0.2, 0}));
    // This triangle begins at x = 5, beyond the front square, which ends at 2, so nothing covers
    // it.
    EXPECT_TRUE(qualifies(aside, false, {4, 4, 0}, {5.5, 5.5, 0}));
    // A triangle outside the frustum does not stand in for one inside.
    EXPECT_FALSE(qualifies(aside, false, {-0.2, -0.2, 0}, {0.2, 0.2, 0}));
    // Nor does a visible one of the same mesh, met after a hidden one inside.
    auto* mixed = Make<TNxDisplayListMesh>(
        std::vector<BqGePoint3d>{{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0, 0.5, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}},
        nullptr, nullptr);
    // The first triangle is inside the frustum but covered, the second is visible but outside.
    // Both conditions have to hold for one and the same triangle.
    EXPECT_FALSE(qualifies(mixed, false, {-0.2, -0.2, 0}, {0.2, 0.2, 0}));
    EXPECT_TRUE(qualifies(mixed, true, {-0.2, -0.2, 0}, {0.2, 0.2, 0}));
    // Segments count only where a vertex of one inside is visible.
    auto* coords = Make<TNxCoordinateSet>();
    // With the line style the points pair up: one segment under the front square and one at y =
    // 5.5, clear of it.
    coords->Set(std::vector<BqGePoint3d>{{-0.4, 0, 0}, {0.4, 0, 0}, {5, 5.5, 0}, {6, 5.5, 0}});
    auto* lines = Make<TNxDisplayListIndexedMesh>();
    lines->SetCoordinateSet(coords);
    lines->SetStyle(QGxDrawTarget::eLines);
    const auto linesQualify = [&](const BqGePoint3d& a, const BqGePoint3d& b) {
        HiddenExcludingContext sc(&graphics);
        sc.area = true;
        TNxDLSelectionContext context(&sc, nullptr, TNxFrustumContext(a, b));
        context.SetSelector(&selector);
        BqGePoint3d hit;
        return lines->OnQualify(&context, hit);
    };
    // The segment crosses the frustum, but both its ends, at x = -0.4 and 0.4, are behind the
    // front square.
    EXPECT_FALSE(linesQualify({-0.2, -0.2, 0}, {0.2, 0.2, 0}));
    // The frustum spans x = 5.2 to 5.8 and holds neither end of the segment, at 5 and 6. The ends
    // still decide visibility, while the segment only has to cross the frustum.
    EXPECT_TRUE(linesQualify({5.2, 5.2, 0}, {5.8, 5.8, 0}));
}

TEST_F(MeshTest, PointPicksHitOnlyTheTriangle) {
    auto* mesh = Make<TNxDisplayListMesh>(std::vector<BqGePoint3d>{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, nullptr, nullptr);
    // The tolerance is 0.1 in every direction. (1, 1, 0.05) is 0.05 above the face and hits, (1,
    // 1, 0.5) is too high. (2.05, 2.05) lies 0.07 outside the slanted edge x + y = 4 and hits,
    // while (-0.3, 1) is 0.3 away.
    struct Case {
        BqGePoint3d point;
        bool hit;
    };
    // (3, 3) lies in the parallelogram the corners span, but 1.41 from the triangle.
    for (const Case& k : {Case{{1, 1, 0.05}, true}, Case{{2.05, 2.05, 0}, true}, Case{{3, 3, 0}, false},
                          Case{{-0.3, 1, 0}, false}, Case{{1, 1, 0.5}, false}}) {
        TestSelectionContext sc(&graphics);
        sc.point = k.point;
        sc.tolerance = 0.1;
        TNxDLSelectionContext context(&sc, nullptr, BqGeLineSeg3d({0, 0, 5}, {0, 0, -5}), {0, 0, 5}, 0.1);
        // The context's ray goes straight through the corner (0, 0, 0), so every case would hit if
        // the ray were used. Point selection makes the context's point decide instead.
        context.SetPointSelect(true);
        BqGePoint3d hit;
        EXPECT_EQ(mesh->OnQualify(&context, hit), k.hit) << k.point.x << " " << k.point.y;
    }
}

TEST_F(MeshTest, TextureCoordinateSetsInterleaveTransientFirst) {
    const std::vector<BqGePoint3d> four{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    auto* mesh = Make<TNxDisplayListMesh>(four, nullptr, nullptr);
    // The second component, 0 or 9, tells which set a value came from, and the first tells the
    // point.
    const std::vector<QGxTexCoord2> p0{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, t1{{0, 9}, {1, 9}, {2, 9}, {3, 9}};
    mesh->AddTextureCoordinateSet(p0);
    EXPECT_EQ(mesh->GetNumTextureCoordinateSets(), 1);
    mesh->AddTransientTextureCoordinateSet(t1);
    EXPECT_EQ(mesh->GetNumTextureCoordinateSets(), 2);
    EXPECT_EQ(mesh->GetNumTransientTextureCoordinateSets(), 1);
    // The sets are stored point by point. Entries 0 and 1 both belong to point 0: first its
    // transient value, then its persistent one.
    EXPECT_EQ(mesh->GetTextureCoordinates()[0], t1[0]);
    EXPECT_EQ(mesh->GetTextureCoordinates()[1], p0[0]);
    std::vector<QGxTexCoord2> got;
    // Persistent sets are numbered from 0, and the transient set is reached as -1. Index 1 fails
    // below, because there is only one persistent set.
    EXPECT_TRUE(mesh->GetTextureCoordinates(-1, got));
    EXPECT_EQ(got, t1);
    // Emptied between calls, so that values left by an earlier one cannot pass for a new result.
    got.clear();
    EXPECT_FALSE(mesh->GetTextureCoordinates(1, got));
    EXPECT_EQ(mesh->GetPersistentTextureCoordinates(got), 1);
    EXPECT_EQ(got, p0);
    // A set beyond the last is padded; an existing one is overwritten in place.
    mesh->SetTextureCoordinateSet(2, t1);
    // Only sets 0 and 2 were given values. Set 1 came into being to fill the gap, and holds four
    // default coordinates, as checked below.
    EXPECT_EQ(mesh->GetNumPersistentTextureCoordinateSets(), 3);
    mesh->SetTextureCoordinateSet(0, t1);
    got.clear();
    mesh->GetTextureCoordinates(0, got);
    EXPECT_EQ(got, t1);
    got.clear();
    mesh->GetTextureCoordinates(1, got);
    EXPECT_EQ(got, std::vector<QGxTexCoord2>(4));
    // A shorter set is padded with defaults.
    mesh->AddTextureCoordinateSet({{7, 7}});
    got.clear();
    mesh->GetTextureCoordinates(3, got);
    // The set was added after 0, 1 and 2, so it is number 3. One value for four points leaves
    // three defaults.
    EXPECT_EQ(got, (std::vector<QGxTexCoord2>{{7, 7}, {}, {}, {}}));

    // New counts start without transient sets: a set added afterwards is persistent.
    mesh->AddTransientTextureCoordinateSet(t1);
    // The persistent sets go as well: four existed before, and after one new set the count is 1.
    mesh->SetCounts(4, 0, true);
    mesh->SetPoints(four);
    mesh->AddTextureCoordinateSet(p0);
    EXPECT_EQ(mesh->GetNumTransientTextureCoordinateSets(), 0);
    EXPECT_EQ(mesh->GetNumPersistentTextureCoordinateSets(), 1);

    // Without points a transient set replaces the coordinates and still counts.
    auto* empty = Make<TNxDisplayListMesh>();
    empty->AddTransientTextureCoordinateSet(t1);
    // All four coordinates are kept although the mesh has no point to attach them to.
    EXPECT_EQ(empty->GetTextureCoordinates().size(), 4u);
    empty->SetNumTransientTextureCoordSets(5);
    EXPECT_EQ(empty->GetNumTransientTextureCoordinateSets(), 0); // no points, no sets
}

TEST_F(MeshTest, DrawingSwitchesTheTextureSetAndSendsWhatTheMeshHas) {
    const std::vector<BqGePoint3d> four{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<std::uint32_t> connectivity{0, 1, 2, 2, 1, 3};
    auto* mesh = Make<TNxDisplayListMesh>(four, &connectivity, nullptr);
    const std::vector<QGxTexCoord2> set(4);
    mesh->AddTransientTextureCoordinateSet(set);
    mesh->AddTransientTextureCoordinateSet(set);
    mesh->AddTextureCoordinateSet(set);
    // The target starts at set 0 and has to be back there after the draw, so that the next item
    // does not inherit this mesh's choice.
    target->SetTextureCoordinateSet(0);
    Drawn(mesh);
    EXPECT_EQ(target->GetTextureCoordinateSet(), 0);
    EXPECT_EQ(target->OfKind(RecordedPrimitive::eTriangle).size(), 2u);
    EXPECT_EQ(target->m_primitives[0].m_call, "DrawIndexedMesh");
    EXPECT_EQ(target->m_primitives[0].m_style, 0x103u);
    // The draw leaves the mesh with a geometry resource, which the steps below need.
    ASSERT_NE(mesh->GetGeometryResource(), nullptr);

    // Edits drop the render geometry; a primitive length does not.
    struct Geom : QGxGeometryResource::RenderGeom {};
    // An object without content is enough to make the resource count as filled, so its loss can be
    // seen through IsEmpty.
    mesh->GetGeometryResource()->SetRenderGeom(new Geom);
    mesh->AddPrimLen(3);
    EXPECT_FALSE(mesh->GetGeometryResource()->IsEmpty());
    mesh->AddPoint({2, 2, 0});
    EXPECT_TRUE(mesh->GetGeometryResource()->IsEmpty());

    // The style keeps the silhouettes bit.
    mesh->SetEnableSilhouettes(true);
    mesh->SetStyle(4);
    // The top bit of the style word marks silhouettes as enabled, and the style sits in the low
    // bits. GetStyle leaves the flag out, so callers that need the bit must read the whole word.
    EXPECT_EQ(mesh->GetStyleWord(), 0x80000004u);
    EXPECT_EQ(mesh->GetStyle(), 4u);
}

TEST_F(MeshTest, NormalsAndThreeComponentValuesPackIntoOneWord) {
    using E = TNxDisplayListEnhancedMesh;
    // For vectors along an axis the top two bits name the axis: 0 for z, 1 for y, 2 for x. Bit 29
    // is set for the negative direction, and the remaining bits are equal for both signs of z.
    EXPECT_EQ(E::PackNormal({0, 0, 1}), 0x0FFFBFFFu);
    EXPECT_EQ(E::PackNormal({0, 0, -1}), 0x2FFFBFFFu);
    EXPECT_EQ(E::PackNormal({0, 1, 0}) >> 30, 1u);
    EXPECT_EQ(E::PackNormal({1, 0, 0}) >> 30, 2u);
    // Each component takes ten bits, with -1 stored as 0, 0 as 511 and 1 as 1022. Three times 511,
    // at bits 20, 10 and 0, gives 0x1FF7FDFF.
    EXPECT_EQ(E::PackUV({0, 0, 0}), 0x1FF7FDFFu);
    EXPECT_EQ(E::PackUV({1, -1, 1}), (1022u << 20) | (0u << 10) | 1022u);
    std::mt19937 rng(2);
    std::normal_distribution<float> g;
    for (int i = 0; i < 200; ++i) {
        // Normally distributed components, once scaled to unit length, spread evenly over the
        // sphere, so each axis gets to be the dominant one.
        BqGeVector3d v(g(rng), g(rng), g(rng));
        v.normalize();
        const QGxVector3f n(float(v.x), float(v.y), float(v.z));
        const QGxVector3f back = E::UnpackNormal(E::PackNormal(n));
        EXPECT_NEAR(back.x, n.x, 2e-3);
        EXPECT_NEAR(back.y, n.y, 2e-3);
        EXPECT_NEAR(back.z, n.z, 2e-3);
        const QGxVector3f uv = E::UnpackUV(E::PackUV(QGxVector3f(n.x, n.y, n.z)));
        // One step of the ten-bit code is 1/511, about 0.00196, so the limit of 2.5e-3 allows an
        // error of one step but not of two.
        EXPECT_NEAR(uv.x, n.x, 2.5e-3);
        EXPECT_NEAR(uv.z, n.z, 2.5e-3);
    }
}

TEST_F(MeshTest, DumpsNameTheMeshKind) {
    const std::vector<BqGePoint3d> ten(10);
    const std::vector<std::uint32_t> six{0, 1, 2, 3, 4, 5};
    struct Case {
        int kind;
        bool indexed;
        std::vector<std::uint32_t> lengths;
        // The text is compared exactly, including the space that ends the line for a single direct
        // fan.
        const wchar_t* line;
    };
    // Ten points give 8 triangles as a strip or fan and 3 as separate triangles with one point
    // over. Fans of 5 and 3 points give 3 + 1 = 4. Six indices give 2 separate triangles or a
    // strip of 4. Styles 7 and 1 have no text of their own.
    for (const Case& k : {Case{4, false, {}, L"direct triangle strip of 8 triangles"},
                          Case{5, false, {}, L"triangle fan, 8 direct triangles "},
                          Case{5, false, {5, 3}, L"2 direct triangle fan sets, total 4 triangles"},
                          Case{3, false, {}, L"direct mesh of 3 triangles"}, Case{3, true, {}, L"2 indexed triangles"},
                          Case{4, true, {}, L"indexed strip of 4 triangles"},
                          Case{7, true, {}, L"UNKNOWN indexed format"}, Case{1, false, {}, L"UNKNOWN direct format"}}) {
        auto* m = Make<TNxDisplayListEnhancedMesh>();
        m->SetPoints(ten);
        if (k.indexed)
            m->SetConnectivity(six);
        m->SetStyle(k.kind);
        m->SetMultiplePrimLen(k.lengths);
        CStringArray lines;
        m->AddToDump(lines);
        ASSERT_GE(lines.GetSize(), 2);
        // The dumped object is an enhanced mesh, and the part for the plain mesh comes at the end:
        // first the class name, then the description.
        EXPECT_STREQ(lines[lines.GetSize() - 2].GetString(), L"TNxDisplayListMesh");
        EXPECT_STREQ(lines[lines.GetSize() - 1].GetString(), k.line);
    }
}

TEST_F(MeshTest, TheBoxFollowsEveryChangeOfThePoints) {
    auto* mesh = Make<TNxDisplayListMesh>(std::vector<BqGePoint3d>{{0, 0, 0}, {1, 1, 1}}, nullptr, nullptr);
    // Every call asks the mesh for its box, so each edit that follows is made after a box has
    // already been worked out. A box kept too long would show in the next check.
    const auto expectBox = [&](const BqGePoint3d& lo, const BqGePoint3d& hi, const char* after) {
        const BBox box = mesh->BoundingBox(nullptr);
        EXPECT_TRUE(box.Min().isEqualTo(lo) && box.Max().isEqualTo(hi)) << "after " << after;
    };
    expectBox({0, 0, 0}, {1, 1, 1}, "construction");
    expectBox({0, 0, 0}, {1, 1, 1}, "a second query");
    mesh->AddPoint({-2, 0, 3});
    expectBox({-2, 0, 0}, {1, 1, 3}, "AddPoint");
    // Replacing the points must also let the box shrink: nothing of the old range from -2 to 3 may
    // stay.
    mesh->SetPoints(std::vector<BqGePoint3d>{{5, 5, 5}, {6, 7, 8}});
    expectBox({5, 5, 5}, {6, 7, 8}, "SetPoints");
    mesh->SetPoints(std::vector<QGxPoint3f>{{1, 2, 3}});
    // A single point gives a box without extent, with equal corners, which is not the same as an
    // empty box.
    expectBox({1, 2, 3}, {1, 2, 3}, "SetPoints of floats");
    mesh->SetCounts(4, 0, false);
    // The counts announce four points but supply none, so there is nothing to enclose and the box
    // of the earlier point must be gone.
    EXPECT_TRUE(mesh->BoundingBox(nullptr).IsEmpty());
}
