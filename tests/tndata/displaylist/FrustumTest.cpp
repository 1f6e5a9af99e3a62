/*
 * Checks how a frustum region and a ray with a tolerance classify boxes, points and segments. Two
 * helpers build fixed frusta, a cube and a truncated pyramid, and a third samples a box point by
 * point to give an independent answer. Hand-computed cases fix the boundary behaviour, while
 * seeded random boxes compare the exact answers with sampling. Every test builds its own contexts,
 * so no state passes between tests and their order does not matter.
 */
#include "displaylist/picking/TraverserContext.h"

#include <gtest/gtest.h>

#include <random>

namespace {

/// The unit cube [0,1]^3 as six inward half-spaces.
FrustumTraverserContext UnitCube() {
    FrustumTraverserContext f;
    // Arguments are a point on the plane, then a normal pointing to the side that is kept: this
    // one keeps x >= 0, the next keeps x <= 1.
    f.AddHalfspace({0, 0, 0}, {1, 0, 0});
    f.AddHalfspace({1, 0, 0}, {-1, 0, 0});
    f.AddHalfspace({0, 0, 0}, {0, 1, 0});
    f.AddHalfspace({0, 1, 0}, {0, -1, 0});
    f.AddHalfspace({0, 0, 0}, {0, 0, 1});
    f.AddHalfspace({0, 0, 1}, {0, 0, -1});
    return f;
}

/// A slanted wedge: four planes through the z axis tilted apart, closed by near and far planes.
FrustumTraverserContext Pyramid() {
    FrustumTraverserContext f;
    // Keeps x + z/2 >= 0. With the next three planes the region is |x| <= z/2 and |y| <= z/2, so
    // at z = 4 it spans -2 to 2 on both axes.
    f.AddHalfspace({0, 0, 0}, BqGeVector3d(1, 0, 0.5).normal());
    f.AddHalfspace({0, 0, 0}, BqGeVector3d(-1, 0, 0.5).normal());
    f.AddHalfspace({0, 0, 0}, BqGeVector3d(0, 1, 0.5).normal());
    f.AddHalfspace({0, 0, 0}, BqGeVector3d(0, -1, 0.5).normal());
    // Keeps z from 1 to 10, which cuts off the apex at the origin.
    f.AddHalfspace({0, 0, 1}, {0, 0, 1});
    f.AddHalfspace({0, 0, 10}, {0, 0, -1});
    return f;
}

/// Brute force: a dense grid of points of the box, any of them inside the region.
bool SampledIntersects(const FrustumTraverserContext& f, const BBox& b, int n = 24) {
    // Both ends are included, so faces and corners are sampled: n = 24 gives 25 points per axis. A
    // true result shows a common point; a false one only says that no grid point fell inside.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            for (int k = 0; k <= n; ++k) {
                // Multiplying by i before dividing by n keeps the arithmetic in double; i / n
                // alone would be an integer division.
                const BqGePoint3d p(b.Min().x + (b.Max().x - b.Min().x) * i / n,
                                    b.Min().y + (b.Max().y - b.Min().y) * j / n,
                                    b.Min().z + (b.Max().z - b.Min().z) * k / n);
                if (f.ContainsPoint(p))
                    return true;
            }
    return false;
}

} // namespace

// With no half-space there is nothing to fail, so the region is all of space.
TEST(FrustumTraverserContext, WithoutHalfspacesHoldsEverything) {
    const FrustumTraverserContext f;
    const BBox b({-5, -5, -5}, {5, 5, 5});
    EXPECT_TRUE(f.ContainsBox(b));
    EXPECT_TRUE(f.MayIntersectBox(b));
    EXPECT_TRUE(f.IntersectsBox(b));
    EXPECT_TRUE(f.ContainsPoint({1e9, 0, 0}));
}

TEST(FrustumTraverserContext, BoxTestsOfAStraddlingAndAnEdgeBox) {
    const FrustumTraverserContext f = Pyramid();
    const BBox inside({-0.1, -0.1, 4}, {0.1, 0.1, 5});
    // Crosses the far plane z = 10, so part of it is inside and part beyond.
    const BBox straddling({-0.1, -0.1, 9}, {0.1, 0.1, 11});
    EXPECT_TRUE(f.ContainsBox(inside));
    EXPECT_TRUE(f.IntersectsBox(straddling));
    EXPECT_FALSE(f.ContainsBox(straddling));
    // A wedge x <= -|y|: each plane alone keeps a corner of the box beside its edge, the wedge none.
    FrustumTraverserContext wedge;
    wedge.AddHalfspace({0, 0, 0}, {-1, -1, 0});
    wedge.AddHalfspace({0, 0, 0}, {-1, 1, 0});
    // Corner (0.5, -2) satisfies x <= -y and corner (0.5, 2) satisfies x <= y, so neither plane
    // rejects the box by itself. The wedge needs x <= 0, though, and the box starts at 0.5. This
    // is the case that separates the conservative test from the exact one.
    const BBox nearEdge({0.5, -2, 0}, {1, 2, 1});
    EXPECT_TRUE(wedge.MayIntersectBox(nearEdge));
    EXPECT_FALSE(wedge.IntersectsBox(nearEdge));
    EXPECT_FALSE(SampledIntersects(wedge, nearEdge));
    // Moving the low x to -0.5 brings in points such as (-0.5, 0, 0), which satisfy both planes.
    EXPECT_TRUE(wedge.IntersectsBox(BBox({-0.5, -2, 0}, {1, 2, 1})));
}

TEST(FrustumTraverserContext, ExactBoxTestMatchesSampling) {
    // The fixed seed repeats the same boxes on each run of a build, but another standard library
    // may draw different ones.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> c(-6, 12), s(0.05, 3);
    const FrustumTraverserContext f = Pyramid();
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        // Halving x and y keeps the low corner within -3 to 6 there, nearer the pyramid's axis, so
        // that enough boxes hit it.
        const BqGePoint3d lo(c(rng) * 0.5, c(rng) * 0.5, c(rng));
        const BBox b(lo, lo + BqGeVector3d(s(rng), s(rng), s(rng)));
        const bool exact = f.IntersectsBox(b);
        // Sampling may miss a thin overlap, never invent one.
        if (SampledIntersects(f, b)) {
            EXPECT_TRUE(exact);
        } else if (exact) {
            // The coarse grid can step over a sliver, so a disputed hit is tried again with 121
            // points per axis. For the largest side, 3, the spacing drops from 0.125 to 0.025.
            EXPECT_TRUE(SampledIntersects(f, b, 120)) << "box " << i;
        }
        (exact ? hits : misses)++;
        if (f.ContainsBox(b)) {
            EXPECT_TRUE(exact);
        }
    }
    // Guards against a one-sided sample: agreement would mean little if nearly all boxes hit or
    // nearly all missed.
    EXPECT_GT(hits, 40);
    EXPECT_GT(misses, 40);
}

// An empty box holds nothing: no region contains or meets it, not even one that holds the origin or all of
// space. A box of one point, at the origin too, is a real box.
TEST(FrustumTraverserContext, BoxTestsOfEmptyPointFlatAndOrdinaryBoxes) {
    enum Volume { kCube, kPyramid, kAllSpace };
    struct Case {
        const char* name;
        BBox box;
        Volume volume;
        // Containing implies intersecting, which implies that the conservative test says yes, so a
        // new row must keep that order.
        bool contains, mayIntersect, intersects;
    };
    const BBox empty;
    const auto point = [](double x, double y, double z) { return BBox({x, y, z}, {x, y, z}); };
    const Case cases[] = {
        {"empty, cube", empty, kCube, false, false, false},
        {"empty, pyramid", empty, kPyramid, false, false, false},
        {"empty, all space", empty, kAllSpace, false, false, false},
        {"point inside", point(0.5, 0.5, 0.5), kCube, true, true, true},
        {"point at the origin, a corner", point(0, 0, 0), kCube, true, true, true},
        {"point outside", point(2, 0.5, 0.5), kCube, false, false, false},
        {"point, all space", point(0, 0, 0), kAllSpace, true, true, true},
        {"flat inside", BBox({0.2, 0.2, 0.5}, {0.8, 0.8, 0.5}), kCube, true, true, true},
        {"flat crossing", BBox({0.5, 0.5, 0.5}, {1.5, 0.8, 0.5}), kCube, false, true, true},
        {"flat outside", BBox({0.2, 0.2, 1.5}, {0.8, 0.8, 1.5}), kCube, false, false, false},
        {"ordinary inside", BBox({0.1, 0.1, 0.1}, {0.9, 0.9, 0.9}), kCube, true, true, true},
        {"ordinary crossing", BBox({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}), kCube, false, true, true},
        {"ordinary outside", BBox({2, 2, 2}, {3, 3, 3}), kCube, false, false, false},
        {"point inside the pyramid", point(0, 0, 5), kPyramid, true, true, true},
        {"point at the apex, outside the near plane", point(0, 0, 0), kPyramid, false, false, false},
        {"ordinary, all space", BBox({-5, -5, -5}, {5, 5, 5}), kAllSpace, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrustumTraverserContext f = c.volume == kCube      ? UnitCube()
                                          : c.volume == kPyramid ? Pyramid()
                                                                 : FrustumTraverserContext();
        EXPECT_EQ(f.ContainsBox(c.box), c.contains);
        EXPECT_EQ(f.MayIntersectBox(c.box), c.mayIntersect);
        EXPECT_EQ(f.IntersectsBox(c.box), c.intersects);
    }

    // A ray along the z axis, through the origin, with a tolerance.
    const RayTraverserContext ray({0, 0, -10}, {0, 0, 10}, {0, 0, 1}, 0.1);
    struct RayCase {
        const char* name;
        BBox box;
        bool contains, intersects;
    };
    const RayCase rayCases[] = {
        {"empty", empty, false, false},
        {"point on the ray", point(0, 0, 3), true, true},
        {"point off the ray", point(2, 0, 0), false, false},
        {"flat, around the ray", BBox({-0.05, -0.05, 0}, {0.05, 0.05, 0}), true, true},
        {"ordinary crossing", BBox({0, 0, 0}, {1, 1, 1}), false, true},
        {"ordinary beside", BBox({2, 2, 0}, {3, 3, 1}), false, false},
    };
    for (const RayCase& c : rayCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ray.ContainsBox(c.box), c.contains);
        EXPECT_EQ(ray.IntersectsBox(c.box), c.intersects);
    }
}

TEST(FrustumTraverserContext, HoldsAtMostSixHalfspaces) {
    FrustumTraverserContext f = UnitCube();
    // The zero normal would be a degenerate plane, but the call must leave the count at six.
    f.AddHalfspace({0, 0, 0}, {0, 0, 0}); // ignored: all six in use
    EXPECT_EQ(f.Count(), 6);
}

TEST(FrustumTraverserContext, Segments) {
    const FrustumTraverserContext f = UnitCube();
    struct Case {
        // In the fourth row x + y stays at -0.8, below the cube's minimum of 0, yet each end is
        // outside a different plane, so no single plane rejects it. In the fifth x + y is 0.5 and
        // the segment enters at (0, 0.5).
        BqGePoint3d a, b;
        bool hit;
    } cases[] = {
        {{-1, 0.5, 0.5}, {2, 0.5, 0.5}, true},   // through, both ends outside
        {{0.5, 0.5, 0.5}, {9, 9, 9}, true},      // one end inside
        {{-1, 1.5, 0.5}, {2, 1.5, 0.5}, false},  // passes above the top face
        {{-1, 0.2, 0.5}, {0.2, -1, 0.5}, false}, // cuts the corner region outside
        {{-1, 1.5, 0.5}, {1.5, -1, 0.5}, true},  // cuts the corner inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.IntersectsSegment(c.a, c.b), c.hit) << c.a.x << "," << c.a.y;
        // Swapping the ends must not change the answer.
        EXPECT_EQ(f.IntersectsSegment(c.b, c.a), c.hit);
    }
}

TEST(RayTraverserContext, BoxTestsMatchDistanceToTheSegment) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> c(-4, 4), s(0.01, 2);
    const BqGePoint3d start(-3, -1, 0.5), end(3, 2, -1);
    const RayTraverserContext ray(start, end, (end - start).normal(), 0.3);
    for (int i = 0; i < 500; ++i) {
        const BqGePoint3d lo(c(rng), c(rng), c(rng));
        const BBox b(lo, lo + BqGeVector3d(s(rng), s(rng), s(rng)));
        // Brute force over the grown box: sample the segment densely.
        bool hit = false;
        for (int k = 0; k <= 4000 && !hit; ++k) {
            // The segment is about 6.9 long, so samples lie under 0.002 apart, both ends included.
            const BqGePoint3d p = start + (end - start) * (k / 4000.0);
            hit = p.x >= b.Min().x - 0.3 && p.x <= b.Max().x + 0.3 && p.y >= b.Min().y - 0.3 &&
                  p.y <= b.Max().y + 0.3 && p.z >= b.Min().z - 0.3 && p.z <= b.Max().z + 0.3;
        }
        // Only a sampled hit is checked, since a segment that grazes a corner can pass between two
        // samples.
        if (hit) {
            EXPECT_TRUE(ray.IntersectsBox(b)) << i;
        }
        if (ray.ContainsBox(b)) {
            EXPECT_TRUE(ray.IntersectsBox(b));
        }
    }
    EXPECT_FALSE(ray.IntersectsBox(BBox()));
    // Axis-parallel segment: exact at the grown face.
    const RayTraverserContext axis({0, 0, 0}, {0, 0, 10}, {0, 0, 1}, 0.5);
    // Growing by 0.5 moves the low x face to 0, exactly on the segment, and touching counts. From
    // 0.5001 a gap of 0.0001 remains.
    EXPECT_TRUE(axis.IntersectsBox(BBox({0.5, 0, 3}, {1, 1, 4})));
    EXPECT_FALSE(axis.IntersectsBox(BBox({0.5001, 0, 3}, {1, 1, 4})));
    // Growing lowers the box's z only to 10.1, past the segment's end at 10.
    EXPECT_FALSE(axis.IntersectsBox(BBox({0, 0, 10.6}, {1, 1, 11})));
    // Containment goes by the corners' distance from the axis: 0.3 * sqrt(2) is about 0.42, within
    // 0.5, whereas 0.4 gives about 0.57. The z range of -50 to 50 shows that the segment's ends do
    // not limit it.
    EXPECT_TRUE(axis.ContainsBox(BBox({-0.3, -0.3, -50}, {0.3, 0.3, 50})));
    EXPECT_FALSE(axis.ContainsBox(BBox({-0.4, -0.4, 0}, {0.4, 0.4, 1})));
}
