#include "displaylist/core/DLContext.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "pke/Persist.h"
#include "qg/Camera.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <random>

namespace {

/// One leaf of a random scene with its world-space end points.
struct Leaf {
    const TNxDisplayListItem* item;
    BqGePoint3d a, b;
};

BqGeMatrix3d RandomTransform(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1, 1), s(0.7, 1.4);
    BqGeMatrix3d m = BqGeMatrix3d::rotation(u(rng) * 3.1, BqGeVector3d(u(rng), u(rng), u(rng) + 2).normal());
    BqGeMatrix3d scale;
    scale[0][0] = s(rng);
    scale[1][1] = s(rng) * (u(rng) < 0 ? -1 : 1); // mirroring
    scale[2][2] = s(rng);
    m = m * scale;
    return BqGeMatrix3d::translation({u(rng) * 3, u(rng) * 3, u(rng) * 3}) * m;
}

/// Fills `list` with random lines and nested lists, two levels deep, and records the leaves in world space.
void Fill(TNxDisplayList* list, const BqGeMatrix3d& toWorld, int depth, std::mt19937& rng, PKeSegment* seg,
          std::vector<Leaf>& leaves) {
    std::uniform_real_distribution<double> u(-6, 6), d(-1, 1);
    for (int i = 0; i < 40; ++i) {
        const BqGePoint3d a(u(rng), u(rng), u(rng));
        const BqGePoint3d b = a + BqGeVector3d(d(rng), d(rng), d(rng));
        auto* line = TNxNewIn<TNxDisplayListLine>(seg, a, b);
        list->Add(line, i);
        leaves.push_back({line, toWorld * a, toWorld * b});
    }
    if (depth == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        auto* child = TNxNewIn<TNxDisplayList>(seg);
        const BqGeMatrix3d m = RandomTransform(rng);
        child->SetTransform(m);
        list->Add(child, 100 + i);
        Fill(child, toWorld * m, depth - 1, rng, seg, leaves);
    }
}

/// The distance between a half-line and a segment, and the segment's point of the closest pair.
double Distance(const BqGePoint3d& start, const BqGeVector3d& dir, const Leaf& leaf, BqGePoint3d& onLeaf) {
    const BqGeRay3d ray(start, dir);
    const BqGeLineSeg3d seg(leaf.a, leaf.b);
    double tr = 0, ts = 0;
    BqGeLinearEnt3d::closestParams(ray, seg, tr, ts);
    onLeaf = seg.evalPoint(ts);
    return ray.evalPoint(tr).distanceTo(onLeaf);
}

class PickTest : public DisplayListTest {
public:
    /// Builds the same random scene in a plain and a spatial node.
    void Build(unsigned seed) {
        std::mt19937 rng(seed);
        plain = Make<TNxDisplayListNode>();
        spatial = Make<TNxSpatialDLNode>();
        world = RandomTransform(rng);
        net = world;
        std::mt19937 copy = rng;
        Fill(plain->GetDisplayList().GetTarget(), world, 2, rng, seg(), plainLeaves);
        Fill(spatial->GetDisplayList().GetTarget(), world, 2, copy, seg(), spatialLeaves);
        plain->SetSelector(new RecordingSelector(&hits));
        spatial->SetSelector(new RecordingSelector(&hits));
    }

    std::set<const TNxDisplayListItem*> Pick(TNxDisplayListNode* node, TestSelectionContext& sc) {
        hits.clear();
        node->Select(&sc);
        return hits;
    }

public:
    BqGeMatrix3d Net() const { return net; }
    BqGeMatrix3d net;

protected:
    TNxDisplayListNode* plain = nullptr;
    TNxSpatialDLNode* spatial = nullptr;
    BqGeMatrix3d world;
    std::vector<Leaf> plainLeaves, spatialLeaves;
    std::set<const TNxDisplayListItem*> hits;
};

/// Compares a node's ray picks with brute force over its leaves, on clear hits and clear misses only.
void CheckRayPicks(PickTest& test, TNxDisplayListNode* node, const std::vector<Leaf>& leaves, TNxGraphicsContext& gc,
                   bool perspective, std::mt19937& rng, int& clearHits) {
    std::uniform_real_distribution<double> u(-5, 5);
    QGxWorldCamera* camera = gc.GetCamera();
    camera->SetPerspective(perspective);
    for (int q = 0; q < 25; ++q) {
        const BqGePoint3d target(u(rng), u(rng), u(rng));
        camera->SetView(target + BqGeVector3d(u(rng), u(rng), 30), target, {0, 1, 0});
        TestSelectionContext sc(&gc);
        sc.net = test.Net();
        sc.tolerance = 0.3;
        // The pick point lies on the near side of the scene, so that the whole scene is in front of it.
        const BqGeVector3d dir = camera->GetViewDirection();
        sc.point = target - dir * 12.0;
        sc.direction = dir;
        const BqGePoint3d eye = perspective ? camera->GetPosition() : sc.point - dir * (2 * 9.0);
        const BqGePoint3d start = sc.point; // in world space, since the node's net transform is applied
        const std::set<const TNxDisplayListItem*> got = test.Pick(node, sc);
        for (const Leaf& leaf : leaves) {
            BqGePoint3d onLeaf;
            const BqGePoint3d rayStart = perspective ? start : eye;
            const double dist = Distance(rayStart, dir, leaf, onLeaf);
            const double tol = perspective ? 0.3 * onLeaf.distanceTo(eye) / start.distanceTo(eye) : 0.3;
            if (dist < tol * 0.2) {
                EXPECT_TRUE(got.count(leaf.item)) << "clear hit missed, query " << q;
                ++clearHits;
            } else if (dist > tol * 5) {
                EXPECT_FALSE(got.count(leaf.item)) << "clear miss hit, query " << q;
            }
        }
    }
}

} // namespace

// The node's own net transform applies on top of the list transforms.
TEST_F(PickTest, PointPicksEqualBruteForceInPlainAndSpatialNodes) {
    for (const unsigned seed : {1u, 2u}) {
        plainLeaves.clear();
        spatialLeaves.clear();
        Build(seed);
        std::mt19937 rng(seed * 7);
        for (const bool perspective : {false, true}) {
            int clearHits = 0;
            CheckRayPicks(*this, plain, plainLeaves, graphics, perspective, rng, clearHits);
            CheckRayPicks(*this, spatial, spatialLeaves, graphics, perspective, rng, clearHits);
            EXPECT_GT(clearHits, 0);
        }
    }
}
