/*
 * Holds a VXRSpatialDB against a plain model: random edits go both to the database and to two
 * containers of bounded and unbounded nodes, and after each round the counts, the extent and a set
 * of ray walks must agree with testing the boxes one by one. Nodes are made-up addresses that
 * serve only as keys. When a node is shown without a box, the database takes one from OwnBox,
 * which reads the OwnBoxes map. That map is static, so entries written by one test are still there
 * for the next test in the same process. The shorter tests pin removal, culling and stopping with
 * hand-picked boxes.
 */
#include "vxr/SpatialDB.h"

#include "displaylist/picking/TraverserContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace {

// Stand-ins for compiled nodes: the database never reaches into a node, it asks the box source.
std::map<const TNxCompiledSceneNode*, BBox>& OwnBoxes() {
    static std::map<const TNxCompiledSceneNode*, BBox> boxes;
    return boxes;
}
// A node without an entry gets a default box, which counts as empty, so it stands for a node with
// no content.
BBox OwnBox(TNxCompiledSceneNode* node) {
    const auto it = OwnBoxes().find(node);
    return it == OwnBoxes().end() ? BBox() : it->second;
}
// Adding one keeps Node(0) from being null: it is address 16, Node(1) is 32. Nothing lives at
// these addresses, so they must not be dereferenced.
TNxCompiledSceneNode* Node(std::size_t i) { return reinterpret_cast<TNxCompiledSceneNode*>((i + 1) * 16); }

constexpr double kInf = std::numeric_limits<double>::infinity();

/// Collects what a walk meets; stops after a number of nodes when told.
class Collector : public RayTraverserContext {
public:
    using RayTraverserContext::RayTraverserContext;
    // The node is recorded before the limit is tested, so with stopAfter = 2 the second node is
    // kept and answered with 0. A limit of 0 means the walk is not stopped.
    int DataNodeCallback(const BBox& box, void* data) override {
        met.push_back(static_cast<TNxCompiledSceneNode*>(data));
        boxes.push_back(box);
        return stopAfter && met.size() >= stopAfter ? 0 : 1;
    }
    std::vector<TNxCompiledSceneNode*> met;
    std::vector<BBox> boxes;
    std::size_t stopAfter = 0;
};

// The tolerance of 1000 does the work here: a box at the origin lies about 69 units from this line
// (49 in y and 49 in z), yet it must still be met.
Collector EverythingRay() { return Collector({-500, 50, 50}, {500, 50, 50}, {1, 0, 0}, 1000.0); }

TEST(VXRSpatialDB, WalksMeetBruteForceBoxTestsAndEveryUnboundedNodeThroughRandomEdits) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(0.0, 100.0), size(0.0, 10.0), tol(0.0, 3.0), dir(-1.0, 1.0);
    // With 200 possible nodes and 1600 steps in all, the same node is placed, moved and removed
    // many times over.
    std::uniform_int_distribution<int> kindOf(0, 9), pick(0, 199);

    // What each stand-in node is now, kept beside the database: placed by a box, unbounded, or out.
    std::map<TNxCompiledSceneNode*, BBox> bounded;
    std::set<TNxCompiledSceneNode*> unbounded;
    VXRSpatialDB db(16, &OwnBox);
    // One draw in ten gives an empty box, one an infinite box and one a box with a NaN; the other
    // seven give a finite box with sides of at most 10. The order in which the coordinate draws
    // are evaluated is up to the compiler, so a failing round may not repeat elsewhere.
    auto randomBox = [&]() -> BBox {
        switch (kindOf(random)) {
        case 0: return BBox();
        case 1: return BBox({0, 0, 0}, {kInf, 1, 1});
        case 2: return BBox({std::nan(""), 0, 0}, {1, 1, 1});
        default: {
            const BqGePoint3d p(at(random), at(random), at(random));
            return BBox(p, p + BqGeVector3d(size(random), size(random), size(random)));
        }
        }
    };
    // The model's rule: drop the node from both containers first, so it is in one of them at most,
    // then file it by its box. A single coordinate that is infinite or NaN makes it unbounded, as
    // with the box from the origin to (inf, 1, 1).
    auto place = [&](TNxCompiledSceneNode* n, const BBox& box) {
        bounded.erase(n);
        unbounded.erase(n);
        if (box.IsEmpty())
            return;
        const double c[] = {box.Min().x, box.Min().y, box.Min().z, box.Max().x, box.Max().y, box.Max().z};
        if (std::all_of(std::begin(c), std::end(c), [](double v) { return std::isfinite(v); }))
            bounded[n] = box;
        else
            unbounded.insert(n);
    };

    for (int round = 0; round < 40; ++round) {
        for (int step = 0; step < 40; ++step) {
            TNxCompiledSceneNode* n = Node(pick(random));
            // Read before the edit, since place changes the answer.
            const bool placed = bounded.count(n) || unbounded.count(n);
            switch (kindOf(random)) {
            case 0:
            case 1:
            case 2: { // the tree's road for a node with a finite box
                const BBox box = randomBox();
                // The box has to be set before the node is marked visible, or the database would
                // ask OwnBox for one instead.
                db.SetNodeBox(box, n);
                db.MarkNodeVisible(n);
                place(n, box);
                break;
            }
            case 3:
            case 4: { // groups and unbounded nodes come without a box
                OwnBoxes()[n] = randomBox();
                db.MarkNodeVisible(n);
                // A node already placed keeps its old box here, although OwnBoxes has just
                // changed. The model therefore stays as it is, and the database must not ask
                // again.
                if (!placed)
                    place(n, OwnBoxes()[n]);
                break;
            }
            case 5:
                db.MarkNodeCulled(n);
                place(n, BBox());
                break;
            case 6: { // removal by node, whatever box comes with it
                const BBox stale = randomBox();
                // Half of the removals pass no box and half pass an unrelated one; neither may
                // change the outcome.
                db.RemoveNode(n, kindOf(random) < 5 ? nullptr : &stale);
                place(n, BBox());
                break;
            }
            // Draws 7 to 9 land here. A node that is not placed is skipped, as the first cases
            // already cover placing.
            default: { // a placed node moves
                if (!placed)
                    break;
                const BBox box = randomBox();
                db.SetNodeBox(box, n);
                db.MarkNodeVisible(n);
                place(n, box);
                break;
            }
            }
        }
        ASSERT_EQ(db.BoundedCount(), bounded.size());
        ASSERT_EQ(db.UnboundedCount(), unbounded.size());
        EXPECT_EQ(db.IsEmpty(), bounded.empty() && unbounded.empty());
        // Unbounded nodes are left out of the expected extent.
        BBox extent;
        for (const auto& [n, box] : bounded)
            extent.Extend(box);
        EXPECT_EQ(db.Extent(), extent);

        for (int q = 0; q < 10; ++q) {
            BqGeVector3d d(dir(random), dir(random), dir(random));
            d = d.length() < 1e-3 ? BqGeVector3d(0, 1, 0) : d.normal();
            const BqGePoint3d through(at(random), at(random), at(random));
            // The segment reaches 1000 units either way from a point inside the 0 to 100 cube.
            // Finite boxes end at 110 at the latest, so both ends lie outside them all and the
            // ends cannot hide a hit.
            Collector walk(through - d * 1000.0, through + d * 1000.0, d, tol(random));
            db.Traverse(&walk, nullptr);
            // Unbounded nodes are expected from any ray, without testing their boxes.
            std::set<TNxCompiledSceneNode*> expected(unbounded);
            for (const auto& [n, box] : bounded)
                if (walk.IntersectsBox(box))
                    expected.insert(n);
            const std::set<TNxCompiledSceneNode*> met(walk.met.begin(), walk.met.end());
            // The set drops duplicates, so a difference in size means a repeated node.
            EXPECT_EQ(met.size(), walk.met.size()) << "a node was met twice";
            EXPECT_EQ(met, expected) << "round " << round << " ray " << q;
            for (std::size_t i = 0; i < walk.met.size(); ++i) {
                if (unbounded.count(walk.met[i])) {
                    EXPECT_TRUE(std::isinf(walk.boxes[i].DiagonalLength())) << "unbounded nodes come with all space";
                }
            }
        }
    }
}

TEST(VXRSpatialDB, RemovesByNodeWhateverBoxComesWithIt) {
    VXRSpatialDB db(16, &OwnBox);
    const BBox first({0, 0, 0}, {1, 1, 1});
    const BBox moved({50, 50, 50}, {51, 51, 51});
    db.SetNodeBox(first, Node(0));
    db.MarkNodeVisible(Node(0));
    // From here the node lies at 50 to 51, and the first box no longer says where to find it.
    db.SetNodeBox(moved, Node(0));
    db.MarkNodeVisible(Node(0));
    db.RemoveNode(Node(0), &first); // stale
    EXPECT_TRUE(db.IsEmpty());
    Collector walk = EverythingRay();
    db.Traverse(&walk, nullptr);
    EXPECT_TRUE(walk.met.empty());

    OwnBoxes()[Node(1)] = BBox({0, 0, 0}, {kInf, kInf, kInf});
    db.MarkNodeVisible(Node(1));
    EXPECT_FALSE(db.IsEmpty()) << "an unbounded node is met by every walk";
    EXPECT_TRUE(db.Extent().IsEmpty()) << "but has no extent";
    db.RemoveNode(Node(1), nullptr);
    EXPECT_TRUE(db.IsEmpty());
}

TEST(VXRSpatialDB, CulledAndEmptyNodesAreNeverMet) {
    VXRSpatialDB db(16, &OwnBox);
    db.SetNodeBox(BBox({0, 0, 0}, {1, 1, 1}), Node(2));
    db.MarkNodeVisible(Node(2));
    // Culling must take the node out again, not just flag it, because IsEmpty is checked below.
    db.MarkNodeCulled(Node(2));
    OwnBoxes()[Node(3)] = BBox();
    db.MarkNodeVisible(Node(3)); // a group without content
    db.MarkNodeCulled(Node(4));  // never seen before
    EXPECT_TRUE(db.IsEmpty());
    EXPECT_FALSE(db.TakesPart(Node(2)) || db.TakesPart(Node(3)) || db.TakesPart(Node(4)));
    Collector walk = EverythingRay();
    db.Traverse(&walk, nullptr);
    EXPECT_TRUE(walk.met.empty());

    // Shown again, a culled node is placed afresh.
    db.SetNodeBox(BBox({0, 0, 0}, {1, 1, 1}), Node(2));
    db.MarkNodeVisible(Node(2));
    EXPECT_TRUE(db.TakesPart(Node(2)));
}

// Three bounded and three unbounded nodes give six. Whichever kind the walk takes first, limits 1
// and 2 stop inside it, 3 at its end, and 4 and 5 inside the other kind; 6 is the full walk.
TEST(VXRSpatialDB, AZeroAnswerStopsTheWalkAlsoAmongUnboundedNodes) {
    VXRSpatialDB db(16, &OwnBox);
    for (std::size_t i = 0; i < 6; ++i) {
        OwnBoxes()[Node(10 + i)] = i < 3 ? BBox({0, 0, 0}, {double(i + 1), 1, 1}) : BBox({0, 0, 0}, {kInf, 1, 1});
        db.MarkNodeVisible(Node(10 + i));
    }
    for (std::size_t stop = 1; stop <= 6; ++stop) {
        Collector walk = EverythingRay();
        walk.stopAfter = stop;
        db.Traverse(&walk, nullptr);
        EXPECT_EQ(walk.met.size(), stop);
    }
    // A null context has to be accepted and ignored.
    db.Traverse(nullptr, nullptr);
    // Both kinds of node are present at this point, so both must be cleared for IsEmpty to hold.
    db.RemoveAllNodes();
    EXPECT_TRUE(db.IsEmpty());
}

} // namespace
