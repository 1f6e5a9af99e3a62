#include "displaylist/picking/RTree.h"

#include "displaylist/items/Line.h"
#include "displaylist/picking/TraverserContext.h"
#include "pke/Segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

/// The item that entry `i` names: real items, since entries hold handles; made on first use and kept for
/// the process.
TNxDisplayListItem* Tag(std::size_t i) {
    static std::vector<TNxDisplayListItem*>* tags = new std::vector<TNxDisplayListItem*>();
    while (tags->size() <= i)
        tags->push_back(TNxNewIn<TNxDisplayListLine>(PKe::TransientSegment()));
    return (*tags)[i];
}

/// Collects the data entries a walk reaches.
class Collect : public FrustumTraverserContext {
public:
    int DataNodeCallback(const BBox&, void* data) override {
        found.insert(data);
        return stopAfter && int(found.size()) >= stopAfter ? 0 : 1;
    }
    std::set<void*> found;
    int stopAfter = 0;
};

struct Checked {
    int entries = 0;
    int depth = -1;
};

/// Checks every node's box and count and that all leaves lie at one depth.
void CheckNode(const CRTreeNode* n, int depth, Checked& out) {
    if (n->IsDataEntry()) {
        ++out.entries;
        if (out.depth < 0)
            out.depth = depth;
        EXPECT_EQ(out.depth, depth);
        return;
    }
    BBox u;
    int count = 0;
    ForEachRTreeChild(n, [&](const CRTreeNode* c) {
        u.Extend(c->box);
        ++count;
        EXPECT_EQ(c->IsDataEntry(), (n->flags & CRTreeNode::kHoldsEntries) != 0);
        CheckNode(c, depth + 1, out);
    });
    EXPECT_EQ(count, n->count);
    EXPECT_LE(count, 32);
    EXPECT_TRUE(u == n->box);
}

} // namespace

TEST(RTree, FirstSplitsRotateTheirSeeds) {
    CRTree::SetSplitCounter(0);
    CRTree tree;
    // Entries on a line, so that the seeds decide the halves.
    for (int i = 0; i < 33; ++i)
        tree.Insert(BBox({double(i), 0, 0}, {i + 0.5, 1, 1}), Tag(i));
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(CRTree::SplitCounter(), 1u);
    EXPECT_EQ(tree.Root()->flags, CRTreeNode::kHoldsNodes | CRTreeNode::kRoot);
    ASSERT_EQ(tree.Root()->count, 2);
    int total = 0;
    ForEachRTreeChild(tree.Root(), [&](const CRTreeNode* c) {
        EXPECT_GE(c->count, 1);
        EXPECT_EQ(c->flags, CRTreeNode::kHoldsEntries);
        total += c->count;
    });
    EXPECT_EQ(total, 33);
    // Children are listed newest first: the first child is entry 32, the 16th entry 17. These seeds sit in
    // different halves.
    const CRTreeNode* a = tree.Root()->First();
    const CRTreeNode* b = a->next;
    const auto holds = [](const CRTreeNode* n, TNxDisplayListItem* item) {
        bool found = false;
        ForEachRTreeChild(n, [&](const CRTreeNode* c) { found |= c->item == item; });
        return found;
    };
    // The old root keeps the first seed; the split-off node is added after it, so it is listed first.
    EXPECT_TRUE(holds(b, Tag(32)));
    EXPECT_TRUE(holds(a, Tag(17)));
    EXPECT_EQ(tree.Count(), 33u);
    tree.Cleanup();
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(tree.Count(), 0u);
}

TEST(RTree, StaysBalancedAndWalksLikeBruteForce) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> c(-100, 100), s(0.1, 5);
    for (const int n : {1, 33, 1000, 5000}) {
        CRTree tree;
        std::vector<BBox> boxes;
        for (int i = 0; i < n; ++i) {
            const BqGePoint3d lo(c(rng), c(rng), c(rng));
            boxes.emplace_back(lo, lo + BqGeVector3d(s(rng), s(rng), s(rng)));
            tree.Insert(boxes.back(), Tag(i));
        }
        Checked checked;
        CheckNode(tree.Root(), 0, checked);
        EXPECT_EQ(checked.entries, n);

        for (int q = 0; q < 20; ++q) {
            Collect query;
            const BqGePoint3d o(c(rng), c(rng), c(rng));
            const double r = 20;
            query.AddHalfspace(o - BqGeVector3d(r, 0, 0), {1, 0, 0});
            query.AddHalfspace(o + BqGeVector3d(r, 0, 0), {-1, 0, 0});
            query.AddHalfspace(o - BqGeVector3d(0, r, 0), BqGeVector3d(0.3, 1, 0));
            query.AddHalfspace(o + BqGeVector3d(0, r, 0), BqGeVector3d(0, -1, 0.4));
            query.AddHalfspace(o - BqGeVector3d(0, 0, r), {0, 0, 1});
            query.AddHalfspace(o + BqGeVector3d(0, 0, r), {0, 0, -1});
            tree.Traverse(query);
            std::set<void*> expected;
            for (int i = 0; i < n; ++i)
                if (query.MayIntersectBox(boxes[i]))
                    expected.insert(Tag(i));
            // The walk prunes with the conservative test only, so it yields exactly the entries that pass it.
            EXPECT_EQ(query.found, expected) << n;
        }
    }
}

TEST(RTree, WalkStopsAndSkipsAsTheCallbacksSay) {
    CRTree tree;
    for (int i = 0; i < 200; ++i)
        tree.Insert(BBox({double(i), 0, 0}, {i + 1.0, 1, 1}), Tag(i));
    Collect stop;
    stop.stopAfter = 5;
    EXPECT_EQ(tree.Traverse(stop), 0);
    EXPECT_EQ(stop.found.size(), 5u);

    class SkipGroups : public Collect {
    public:
        int GroupNodeCallback(const BBox& box) override { return box.Min().x > 50 ? 2 : 1; }
    } skip;
    EXPECT_EQ(tree.Traverse(skip), 1);
    EXPECT_LT(skip.found.size(), 200u);
    EXPECT_GT(skip.found.size(), 0u);
    std::set<void*> all;
    for (int i = 0; i < 200; ++i)
        all.insert(Tag(i));
    for (void* p : skip.found)
        EXPECT_TRUE(all.count(p));

    // The root flag makes the walk take the root as inside, so nothing is pruned.
    class Nothing : public Collect {
    public:
        bool ContainsBox(const BBox&) const override { return false; }
        bool MayIntersectBox(const BBox&) const override { return false; }
    } nothing;
    tree.Traverse(nothing);
    EXPECT_TRUE(nothing.found.empty());
    tree.SetFlags(CRTree::kRootInside);
    tree.Traverse(nothing);
    EXPECT_EQ(nothing.found.size(), 200u);
}
