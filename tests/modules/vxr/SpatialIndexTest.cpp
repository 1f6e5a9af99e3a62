/*
 * Drives a VXRSpatialIndex with random inserts, moves and removals and compares its walks with
 * testing the stored boxes one by one. Fixture makes each edit in the index and in a map, so the
 * map is the reference. Recorder adds callbacks to a ray or frustum context that note what is
 * handed over and can stop the walk or prune a group, and Walked runs one such walk and returns
 * the entries met. The other tests bound the tree's height, pin the answers 0, 1 and 2, and check
 * the edits that must be refused. Keys are small numbers cast to pointers and must not be
 * dereferenced.
 */
#include "vxr/SpatialIndex.h"

#include "displaylist/picking/TraverserContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

using Key = VXRSpatialIndex::Key;

/// Records what a walk hands over, stopping or pruning as told.
template <class Region> class Recorder : public Region {
public:
    // Copies the region, so one constant region can serve several recorders, and the walk uses the
    // same box test as BruteForce.
    explicit Recorder(const Region& region) : Region(region) {}

    // The entry is stored before the limit is tested, so the one answered with 0 still counts:
    // stopAfter = 5 leaves five entries.
    int DataNodeCallback(const BBox& box, void* data) override {
        visited.push_back(data);
        EXPECT_FALSE(box.IsEmpty());
        return stopAfter > 0 && static_cast<int>(visited.size()) >= stopAfter ? 0 : 1;
    }
    // Answers 2, which skips the group's content, when the box is smaller than skipBelow, and 1 to
    // go on. With skipBelow left at 0 no group is skipped, as a length below zero does not occur.
    int GroupNodeCallback(const BBox& box) override {
        ++groups;
        if (box.DiagonalLength() < skipBelow) {
            skipped.push_back(box);
            return 2;
        }
        return 1;
    }

    std::vector<void*> visited;
    std::vector<BBox> skipped;
    int groups = 0;
    int stopAfter = 0;
    double skipBelow = 0.0;
};

// Adding one keeps index 0 from becoming a null key.
Key KeyOf(std::size_t i) { return reinterpret_cast<Key>(i + 1); }

/// The index beside a plain list of its boxes, kept in step by the same random edits.
class Fixture {
public:
    explicit Fixture(unsigned seed) : m_random(seed) {}

    BBox RandomBox() {
        std::uniform_real_distribution<double> at(0.0, 100.0), size(0.0, 8.0);
        std::bernoulli_distribution flat(0.2);
        const BqGePoint3d a(at(m_random), at(m_random), at(m_random));
        // Some boxes are flat or points: their areas are all zero.
        const double dz = flat(m_random) ? 0.0 : size(m_random);
        // One draw flattens x and y together: the box is then a line along z, or a point if dz is
        // zero as well, which happens in about 0.2 * 0.2 = 4% of the boxes.
        const double dxy = flat(m_random) ? 0.0 : size(m_random);
        return BBox(a, a + BqGeVector3d(dxy, size(m_random) * (dxy > 0 ? 1 : 0), dz));
    }

    // Six edits in ten insert, two move and two remove; an empty index can only be inserted into.
    // A failed ASSERT returns from this method alone, so the calling test carries on.
    void Edit(int steps) {
        std::uniform_int_distribution<int> what(0, 9);
        for (int s = 0; s < steps; ++s) {
            const int w = what(m_random);
            if (w < 6 || m_boxes.empty()) {
                // The counter only grows, so a key is not used again after its removal and Insert
                // has no ground to refuse it.
                const Key k = KeyOf(m_next++);
                const BBox box = RandomBox();
                ASSERT_TRUE(m_index.Insert(k, box));
                m_boxes[k] = box;
            } else {
                auto it = m_boxes.begin();
                // The distribution includes its upper end, hence size - 1. The map cannot be empty
                // in this branch, so that does not wrap round.
                std::advance(it, std::uniform_int_distribution<std::size_t>(0, m_boxes.size() - 1)(m_random));
                if (w < 8) {
                    const BBox box = RandomBox();
                    ASSERT_TRUE(m_index.Update(it->first, box));
                    it->second = box;
                } else {
                    // The index must be told first, because erase invalidates the iterator that
                    // holds the key.
                    ASSERT_TRUE(m_index.Remove(it->first));
                    m_boxes.erase(it);
                }
            }
        }
    }

    /// The keys whose boxes the region meets, by testing every box.
    template <class Region> std::set<void*> BruteForce(const Region& region) const {
        // The const_cast below gives the pointer type the callbacks receive, so this set compares
        // directly with the one from Walked.
        std::set<void*> hits;
        for (const auto& [k, box] : m_boxes)
            if (region.IntersectsBox(box))
                hits.insert(const_cast<void*>(k));
        return hits;
    }

    RayTraverserContext RandomRay() {
        std::uniform_real_distribution<double> at(-10.0, 110.0), dir(-1.0, 1.0), tol(0.0, 4.0);
        const BqGePoint3d through(at(m_random), at(m_random), at(m_random));
        BqGeVector3d d(dir(m_random), dir(m_random), dir(m_random));
        if (d.length() < 1e-3)
            d = BqGeVector3d(1, 0, 0);
        d = d.normal();
        // The segment reaches well beyond every box, as the spanning segment of a pick does.
        return RayTraverserContext(through - d * 1000.0, through + d * 1000.0, d, tol(m_random));
    }

    // Each pair of opposed halfspaces leaves a layer between p and p + n * width, 1 to 40 thick.
    // Three such layers in random directions cut out a slanted block, which may miss all the
    // boxes.
    FrustumTraverserContext RandomSlab() {
        std::uniform_real_distribution<double> at(0.0, 100.0), width(1.0, 40.0), dir(-1.0, 1.0);
        FrustumTraverserContext f;
        for (int i = 0; i < 3; ++i) {
            BqGeVector3d n(dir(m_random), dir(m_random), dir(m_random));
            if (n.length() < 1e-3)
                n = BqGeVector3d(0, 0, 1);
            n = n.normal();
            const BqGePoint3d p(at(m_random), at(m_random), at(m_random));
            f.AddHalfspace(p, n);
            f.AddHalfspace(p + n * width(m_random), -n);
        }
        return f;
    }

    VXRSpatialIndex m_index;
    std::map<Key, BBox> m_boxes;
    std::mt19937 m_random;
    std::size_t m_next = 0;
};

template <class Region> std::set<void*> Walked(const VXRSpatialIndex& index, const Region& region) {
    Recorder<Region> r(region);
    // A walk that is not stopped must answer 1.
    EXPECT_EQ(index.Walk(r), 1);
    const std::set<void*> once(r.visited.begin(), r.visited.end());
    EXPECT_EQ(once.size(), r.visited.size()) << "an entry was handed over twice";
    return once;
}

TEST(VXRSpatialIndex, WalksMeetWhatBruteForceBoxTestsMeetThroughRandomEdits) {
    Fixture f(7);
    for (int round = 0; round < 30; ++round) {
        // Inserts outnumber removals by four in ten edits, so the first 600 edits leave around 240
        // entries. The later rounds edit less between checks.
        f.Edit(round < 10 ? 60 : 25);
        ASSERT_EQ(f.m_index.Size(), f.m_boxes.size());
        BBox all;
        for (const auto& [k, box] : f.m_boxes) {
            all.Extend(box);
            EXPECT_EQ(f.m_index.BoxOf(k), box);
        }
        // A union only picks minima and maxima of stored coordinates and rounds nothing, so plain
        // equality holds, provided the index also shrinks its boxes after a move or a removal.
        EXPECT_EQ(f.m_index.Extent(), all) << "the root box is the exact union after every edit";
        for (int q = 0; q < 8; ++q) {
            const RayTraverserContext ray = f.RandomRay();
            EXPECT_EQ(Walked(f.m_index, ray), f.BruteForce(ray)) << "round " << round << " ray " << q;
            const FrustumTraverserContext slab = f.RandomSlab();
            EXPECT_EQ(Walked(f.m_index, slab), f.BruteForce(slab)) << "round " << round << " slab " << q;
        }
    }
}

TEST(VXRSpatialIndex, StaysShallowWhateverOrderBoxesArriveIn) {
    // Sorted, identical and point boxes are the inputs that degrade an unbalanced hierarchy into a list.
    for (int kind = 0; kind < 3; ++kind) {
        VXRSpatialIndex index;
        const int n = 4096;
        for (int i = 0; i < n; ++i) {
            // Kind 0 gives unit boxes in rising order that touch, kind 1 puts all boxes in one
            // place, and kind 2 gives points half a unit apart.
            const double x = kind == 0 ? i : kind == 1 ? 5.0 : i * 0.5;
            const BqGePoint3d p(x, 0, 0);
            index.Insert(KeyOf(i), kind == 2 ? BBox(p, p) : BBox(p, p + BqGeVector3d(1, 1, 1)));
        }
        // 4096 is 2^12, so halving down to single entries takes 12 levels. The limit allows about
        // twice that, 25, where a list would be thousands deep.
        EXPECT_LE(index.Height(), 2 * 12 + 1) << "kind " << kind;
        for (int i = 0; i < n; i += 2)
            index.Remove(KeyOf(i));
        EXPECT_EQ(index.Size(), static_cast<std::size_t>(n / 2));
        // The 2048 entries left are 2^11, so the limit drops to 23: the tree has to get lower as
        // it empties.
        EXPECT_LE(index.Height(), 2 * 11 + 1) << "kind " << kind << " after removals";
    }
}

TEST(VXRSpatialIndex, StopsAtZeroAndPrunesAtTwo) {
    Fixture f(11);
    f.Edit(400);
    FrustumTraverserContext everything;
    // Holds all points with x of at least -1. The random boxes start at 0 or above, so this region
    // takes them all and only the callback answers shape the walk.
    everything.AddHalfspace({-1, -1, -1}, {1, 0, 0});
    const std::set<void*> all = f.BruteForce(everything);
    ASSERT_EQ(all.size(), f.m_boxes.size());

    Recorder<FrustumTraverserContext> stop(everything);
    stop.stopAfter = 5;
    EXPECT_EQ(f.m_index.Walk(stop), 0);
    EXPECT_EQ(stop.visited.size(), 5u) << "nothing is handed over after a 0";

    // A group answered with 2 is not entered, but the walk goes on beside it: every entry is either
    // handed over or lies inside a skipped group's box.
    Recorder<FrustumTraverserContext> prune(everything);
    // An entry's diagonal is at most 8 * sqrt(3), about 14, while the whole set spans around 100 a
    // side. A limit of 30 therefore prunes low groups and still lets the walk enter the top ones.
    prune.skipBelow = 30.0;
    EXPECT_EQ(f.m_index.Walk(prune), 1);
    EXPECT_FALSE(prune.skipped.empty());
    EXPECT_LT(prune.visited.size(), all.size());
    const std::set<void*> visited(prune.visited.begin(), prune.visited.end());
    for (const auto& [k, box] : f.m_boxes) {
        if (visited.count(const_cast<void*>(k)))
            continue;
        // Extending a copy of the group's box by the entry changes nothing just when the entry
        // lies inside it.
        const bool covered = std::any_of(prune.skipped.begin(), prune.skipped.end(),
                                         [&](const BBox& g) { return BBox(g).Extend(box) == g; });
        EXPECT_TRUE(covered) << "an entry outside every skipped group was left out";
    }
}

TEST(VXRSpatialIndex, RefusesEmptyBoxesAndDoubleEntries) {
    VXRSpatialIndex index;
    const BBox unit({0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(index.Insert(KeyOf(0), BBox()));
    EXPECT_TRUE(index.Insert(KeyOf(0), unit));
    EXPECT_FALSE(index.Insert(KeyOf(0), unit));
    EXPECT_FALSE(index.Update(KeyOf(0), BBox())) << "an entry cannot be moved to nowhere";
    // The refused insert and the refused update must both leave the stored box alone.
    EXPECT_EQ(index.BoxOf(KeyOf(0)), unit);
    EXPECT_FALSE(index.Update(KeyOf(1), unit));
    EXPECT_FALSE(index.Remove(KeyOf(1)));
    EXPECT_TRUE(index.Remove(KeyOf(0)));
    EXPECT_TRUE(index.IsEmpty());
    EXPECT_TRUE(index.Extent().IsEmpty());
    // The braces matter: with parentheses this line would declare a function.
    Recorder<FrustumTraverserContext> r{FrustumTraverserContext()};
    // An empty index has nothing to stop at, so its walk counts as finished.
    EXPECT_EQ(index.Walk(r), 1);
    EXPECT_TRUE(r.visited.empty());
}

} // namespace
