/*
 * Checks the BqGe geometry classes, mostly by brute force: a curve is sampled densely through its
 * parametrisation, and closest points, distances and boxes are compared with the samples. Curves3d
 * lists bounded curves as factories, so one test body runs over arcs, ellipses, splines, a segment
 * and a polyline, and gets fresh objects that it may transform. Many bounds are uneven: a result
 * may be worse than the best sample only by rounding, but better by as much as the sampling can
 * miss. The remaining tests use figures whose answers can be worked out by hand. Random input
 * comes from seeded generators, and SCOPED_TRACE puts the curve's name into a failure.
 */
#include "bqge/BoundedPlane.h"
#include "bqge/CircArc2d.h"
#include "bqge/CircArc3d.h"
#include "bqge/EllipArc2d.h"
#include "bqge/EllipArc3d.h"
#include "bqge/ExternalCurve3d.h"
#include "bqge/LinearEnt3d.h"
#include "bqge/Matrix3d.h"
#include "bqge/NurbCurve2d.h"
#include "bqge/NurbCurve3d.h"
#include "bqge/Plane.h"
#include "bqge/Polyline3d.h"
#include "bqge/Quaternion.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;
// The polyline below has four points and so three segments, which makes 24000 / 3 = 8000 steps on
// each. A new count must still divide by three, or the corners fall between samples and the bounds
// get too tight.
constexpr int kDense = 24000; // a multiple of the polyline's segment count, so its vertices are samples

// The curve is made on demand rather than stored, so a test that transforms its curve does not
// affect the next one.
struct Curve3dCase {
    const char* name;
    std::function<std::unique_ptr<BqGeCurve3d>()> make;
};

// Dense points of a bounded curve, straight from its parametrisation.
std::vector<BqGePoint3d> Dense(const BqGeCurve3d& c, int n = kDense) {
    // Both ends are sampled, so n steps give n + 1 points. The curve must have a finite interval;
    // an unbounded line cannot be passed here.
    double lo, hi;
    c.getInterval(lo, hi);
    std::vector<BqGePoint3d> pts;
    for (int i = 0; i <= n; ++i)
        pts.push_back(c.evalPoint(lo + (hi - lo) * i / n));
    return pts;
}

// The fit test further down relies on these values: six points, start tangent (1, 0, 0) and end
// tangent (0, -1, 0).
BqGeNurbCurve3d FitSpline() {
    return BqGeNurbCurve3d(BqArray<BqGePoint3d>{{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 0.5, 0}, {5, 3, -1}, {6, 0, 0}},
                           BqGeVector3d(1, 0, 0), BqGeVector3d(0, -1, 0));
}

// A quarter of the unit circle as a rational quadratic.
BqGeNurbCurve3d RationalQuarter() {
    // The middle weight is cos 45 degrees, which is what bends the quadratic into a true circle.
    // Halfway, x = (0.25 + 0.3536) / 0.8536 = 0.7071, and y is the same.
    return BqGeNurbCurve3d(2, BqGeKnotVector(BqArray<double>{0, 0, 0, 1, 1, 1}),
                           BqArray<BqGePoint3d>{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                           BqArray<double>{1.0, std::sqrt(0.5), 1.0});
}

std::vector<Curve3dCase> Curves3d() {
    // A slanted unit normal, so that no coordinate axis lines up with the arcs built on it.
    const BqGeVector3d n = BqGeVector3d(1, 2, 3).normal();
    return {
        {"partial arc",
         [=] { return std::make_unique<BqGeCircArc3d>(BqGePoint3d(1, 2, 3), n, n.perpVector(), 2.0, 0.3, 2.2); }},
        {"wrapping arc",
         [] {
             // The end angle is below the start, so the arc runs through the zero angle with a
             // sweep of 1.0 - 5.5 + 2 pi, about 1.78. The normal points down and the reference
             // vector is not of unit length, which the constructor has to cope with.
             return std::make_unique<BqGeCircArc3d>(BqGePoint3d(), BqGeVector3d(0, 0, -1), BqGeVector3d(1, 1, 0), 1.5,
                                                    5.5, 1.0);
         }},
        {"full circle", [=] { return std::make_unique<BqGeCircArc3d>(BqGePoint3d(0, 1, 0), n, 3.0); }},
        {"partial ellipse",
         [=] {
             return std::make_unique<BqGeEllipArc3d>(BqGePoint3d(-1, 0, 2), n.perpVector(),
                                                     n.crossProduct(n.perpVector()), 4.0, 0.5, -1.0, 2.5);
         }},
        {"full flat ellipse",
         [] {
             // With radii of 5 and 0.05 the two long sides are at most 0.1 apart. Nearly every
             // point has a near foot on each side, so a search that settles for the first local
             // minimum gets caught.
             return std::make_unique<BqGeEllipArc3d>(BqGePoint3d(), BqGeVector3d(1, 0, 0), BqGeVector3d(0, 0, 1), 5.0,
                                                     0.05);
         }},
        {"fit spline", [] { return std::make_unique<BqGeNurbCurve3d>(FitSpline()); }},
        {"rational quarter", [] { return std::make_unique<BqGeNurbCurve3d>(RationalQuarter()); }},
        {"segment", [] { return std::make_unique<BqGeLineSeg3d>(BqGePoint3d(1, 1, 1), BqGePoint3d(-2, 3, 0.5)); }},
        {"polyline",
         [] {
             // The second segment turns back close beside the first, and the third leaves again,
             // so several segments compete for the nearest point and the corners are often the
             // answer.
             return std::make_unique<BqGePolyline3d>(
                 BqArray<BqGePoint3d>{{0, 0, 0}, {3, 0, 0}, {0, 0.1, 0}, {3, 0.2, 1}});
         }},
    };
}

// The draws sit in a braced list, which is evaluated from left to right, so x, y and z come from
// the generator in that order with any compiler.
BqGePoint3d RandomPoint(std::mt19937& rng, double range = 6.0) {
    std::uniform_real_distribution<double> u(-range, range);
    return {u(rng), u(rng), u(rng)};
}

} // namespace

// Random points may have several local nearest points on a curve. Comparing with the best of all
// samples shows whether the search returned the overall nearest or stopped at one of the others.
TEST(BqGeCurve3d, ClosestPointToAPointIsTheGlobalOne) {
    std::mt19937 rng(11);
    for (const Curve3dCase& c : Curves3d()) {
        SCOPED_TRACE(c.name);
        const auto curve = c.make();
        const std::vector<BqGePoint3d> dense = Dense(*curve);
        for (int k = 0; k < 40; ++k) {
            const BqGePoint3d p = RandomPoint(rng);
            double brute = std::numeric_limits<double>::infinity();
            for (const BqGePoint3d& q : dense)
                brute = std::min(brute, q.distanceTo(p));
            const BqGePoint3d q = curve->closestPointTo(p);
            // The samples lie on the curve, so the best of them cannot be nearer than the true
            // closest point. Only rounding is allowed on this side.
            EXPECT_LE(q.distanceTo(p), brute + 1e-12);
            // The slack covers the gap between samples. With a spacing of about 8e-4 the nearest
            // sample is at most 4e-4 along the curve from the true foot, which lengthens a
            // distance of 1 by only (4e-4)^2 / 2 = 8e-8.
            EXPECT_GE(q.distanceTo(p), brute - 1e-5);
            // paramOf and closestPointTo must settle on the same foot, also when two feet are
            // almost equally near.
            EXPECT_NEAR(curve->evalPoint(curve->paramOf(p)).distanceTo(q), 0.0, 1e-12);
        }
    }
}

TEST(BqGeCurve3d, ClosestPairWithSegmentsRaysAndLinesIsTheGlobalOne) {
    std::mt19937 rng(5);
    for (const Curve3dCase& c : Curves3d()) {
        SCOPED_TRACE(c.name);
        const auto curve = c.make();
        const std::vector<BqGePoint3d> dense = Dense(*curve);
        for (int k = 0; k < 30; ++k) {
            const BqGePoint3d a = RandomPoint(rng), b = RandomPoint(rng);
            const BqGeLineSeg3d seg(a, b);
            // The ray starts at a and runs through b and beyond. The segment ends at b and the
            // line extends both ways, so the same two points test three kinds of end.
            const BqGeRay3d ray(a, b - a);
            const BqGeLine3d line(a, b);
            // The casts bring the three types to one pointer type, without which the braced list
            // has no common element type.
            for (const BqGeLinearEnt3d* lin :
                 {static_cast<const BqGeLinearEnt3d*>(&seg), static_cast<const BqGeLinearEnt3d*>(&ray),
                  static_cast<const BqGeLinearEnt3d*>(&line)}) {
                double brute = std::numeric_limits<double>::infinity();
                // Only the curve side is sampled; the linear entity is asked for its own distance
                // to each sample. The search is thus one-dimensional, and the bounds below are the
                // same as for single points.
                for (const BqGePoint3d& q : dense)
                    brute = std::min(brute, lin->distanceTo(q));
                BqGePoint3d onLine;
                // Returns the point on the curve and writes its partner on the linear entity into
                // the second argument.
                const BqGePoint3d onCurve = curve->closestPointTo(*lin, onLine);
                EXPECT_LE(onCurve.distanceTo(onLine), brute + 1e-12);
                EXPECT_GE(onCurve.distanceTo(onLine), brute - 1e-5);
                // A right distance is not enough: both points must also lie on their own entity,
                // within its ends.
                EXPECT_TRUE(curve->isOn(onCurve, BqGeTol(1e-9, 1e-9)));
                EXPECT_TRUE(lin->isOn(onLine, BqGeTol(1e-9, 1e-9)));
                // Asked the other way round, the same pair.
                BqGePoint3d onCurve2;
                const BqGePoint3d onLine2 = lin->closestPointTo(*curve, onCurve2);
                // Only the distances are compared, since two different pairs can be equally near.
                EXPECT_NEAR(onLine2.distanceTo(onCurve2), onCurve.distanceTo(onLine), 1e-9);
            }
        }
    }
}

TEST(BqGeCurve3d, RayThroughTheCurveMeetsIt) {
    // A pick ray aimed at a curve point reports distance zero there.
    for (const Curve3dCase& c : Curves3d()) {
        SCOPED_TRACE(c.name);
        const auto curve = c.make();
        double lo, hi;
        curve->getInterval(lo, hi);
        // A point 37% along the interval, away from the ends and the middle, where a wrong search
        // could hit by luck.
        const BqGePoint3d target = curve->evalPoint(lo + 0.37 * (hi - lo));
        // The direction is the offset with its sign turned, so the ray passes through the target
        // one direction length from its start, and the true distance is zero.
        const BqGeRay3d ray(target + BqGeVector3d(0.3, -5, 7), BqGeVector3d(-0.3, 5, -7));
        BqGePoint3d onRay;
        const BqGePoint3d onCurve = curve->closestPointTo(ray, onRay);
        EXPECT_LT(onCurve.distanceTo(onRay), 1e-9);
    }
}

TEST(BqGeLinearEnt3d, SegmentPairsIncludingParallelAndZeroLength) {
    std::mt19937 rng(2);
    // Samples one segment and asks the other for its distance to each sample. Since the samples
    // lie on the first segment, the result is an upper bound for the true distance.
    const auto bruteDist = [](const BqGeLineSeg3d& a, const BqGeLineSeg3d& b) {
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i <= 400; ++i)
            best = std::min(best, b.distanceTo(a.evalPoint(i / 400.0)));
        return best;
    };
    // The distances can be checked by hand: 1 for the overlapping pair, sqrt(5) from (1, 0, 0) to
    // (3, 1, 0) for the pair apart, sqrt(8) from (2, 2, 2) to (2, 0, 0), and 1 for the two points.
    // Parallel or zero-length input makes the usual two equations for the nearest parameters
    // singular, so it needs its own path.
    std::vector<std::pair<BqGeLineSeg3d, BqGeLineSeg3d>> cases = {
        {{{0, 0, 0}, {1, 0, 0}}, {{0.5, 1, 0}, {2.5, 1, 0}}}, // parallel, overlapping
        {{{0, 0, 0}, {1, 0, 0}}, {{3, 1, 0}, {5, 1, 0}}},     // parallel, apart
        {{{2, 2, 2}, {2, 2, 2}}, {{0, 0, 0}, {4, 0, 0}}},     // zero length against a segment
        {{{1, 1, 1}, {1, 1, 1}}, {{1, 2, 1}, {1, 2, 1}}},     // two points
    };
    // General pairs in space, most of them skew, so that the ordinary path is covered too.
    for (int k = 0; k < 30; ++k)
        cases.push_back({{RandomPoint(rng), RandomPoint(rng)}, {RandomPoint(rng), RandomPoint(rng)}});
    for (const auto& [a, b] : cases) {
        BqGePoint3d onB;
        const BqGePoint3d onA = a.closestPointTo(b, onB);
        EXPECT_LE(onA.distanceTo(onB), bruteDist(a, b) + 1e-12);
        EXPECT_GE(onA.distanceTo(onB), bruteDist(a, b) - 1e-4);
    }
    // A zero-length segment is its start point.
    const BqGeLineSeg3d dot({1, 2, 3}, {1, 2, 3});
    EXPECT_TRUE(dot.closestPointTo(BqGePoint3d(9, 9, 9)).isEqualTo({1, 2, 3}));
    EXPECT_TRUE(dot.isDegenerate());
}

// A box must hold the curve and also fit it closely, so each side is bounded from both directions.
// The box of the full circle or of the control points would pass the first check and fail the
// second.
TEST(BqGeCurve3d, BoxesAreTightOnPartialArcsAndSplines) {
    for (const Curve3dCase& c : Curves3d()) {
        SCOPED_TRACE(c.name);
        const auto curve = c.make();
        BqGeBoundBlock3d dense;
        for (const BqGePoint3d& p : Dense(*curve))
            dense.extend(p);
        const BqGeBoundBlock3d box = curve->orthoBoundBlock();
        for (int axis = 0; axis < 3; ++axis) {
            // The box may lie inside the samples only by rounding, since a sample outside it would
            // be a curve point left out.
            EXPECT_LE(box.minPoint()[axis], dense.minPoint()[axis] + 1e-12);
            // The box may reach further out than the samples, because an extreme can fall between
            // two of them. A full ellipse of radius 5 in steps of 2.6e-4 radians misses its
            // extreme by at most 5 * (1.3e-4)^2 / 2, about 4e-8.
            EXPECT_GE(box.minPoint()[axis], dense.minPoint()[axis] - 1e-6);
            EXPECT_GE(box.maxPoint()[axis], dense.maxPoint()[axis] - 1e-12);
            EXPECT_LE(box.maxPoint()[axis], dense.maxPoint()[axis] + 1e-6);
        }
        // The plane block of an arc holds the curve, and its far corner is base + dir1 + dir2.
        const BqGeBoundBlock3d block = curve->boundBlock();
        for (const BqGePoint3d& p : Dense(*curve, 500))
            EXPECT_TRUE(block.contains(p, BqGeTol(1e-9, 1e-9)));
    }
    // A quarter arc in the xy plane: x and y from 0 to 1, not the full circle's box.
    const BqGeCircArc3d quarter(BqGePoint3d(), BqGeVector3d::kZAxis, BqGeVector3d::kXAxis, 1.0, 0.0, kPi / 2);
    EXPECT_TRUE(quarter.orthoBoundBlock().minPoint().isEqualTo({0, 0, 0}, BqGeTol(1e-15, 1e-15)));
    EXPECT_TRUE(quarter.orthoBoundBlock().maxPoint().isEqualTo({1, 1, 0}, BqGeTol(1e-15, 1e-15)));
}

TEST(BqGeCurve3d, TransformByMapsEveryPointOfTheCurve) {
    // The off-diagonal entry slants the space and the 3.0 stretches one axis, so neither angles
    // nor ratios of lengths survive. Ellipses have to find new axes under it.
    BqGeMatrix3d shear = BqGeMatrix3d::translation({1, -2, 0.5});
    shear.entry[0][1] = 0.7;
    shear.entry[2][2] = 3.0;
    BqGeMatrix3d mirror;
    // A mirror reverses the sense of rotation, so an arc has to adjust its frame or it would run
    // the other way from its start point.
    mirror.setToMirroring(BqGePlane(BqGePoint3d(1, 0, 0), BqGeVector3d(1, 1, 0)));
    // The factors apply from right to left: first the mirror, then the scaling by 2.5, then the
    // rotation. Shapes keep their proportions, so circles stay circles.
    const BqGeMatrix3d similarity =
        BqGeMatrix3d::rotation(0.8, {1, -1, 2}, {0, 1, 0}) * BqGeMatrix3d::scaling(2.5) * mirror;
    for (const Curve3dCase& c : Curves3d()) {
        const auto curve = c.make();
        // Asks for the actual type, so an ellipse is not skipped and must handle the shear as
        // well.
        const bool circular = dynamic_cast<const BqGeCircArc3d*>(curve.get()) != nullptr;
        for (const BqGeMatrix3d* m : {&similarity, static_cast<const BqGeMatrix3d*>(&shear)}) {
            if (circular && m == &shear)
                continue; // a circle cannot follow a shear
            SCOPED_TRACE(std::string(c.name) + (m == &shear ? " sheared" : " similar"));
            // The transform changes the object in place, so it is applied to a copy and the
            // original keeps supplying the reference points.
            auto mapped = curve->copy();
            mapped->transformBy(*m);
            // Start must map to start and end to end. The loop below could not tell if the curve
            // had been reversed, because it only measures distances to the whole curve.
            EXPECT_NEAR(mapped->startPoint().distanceTo(*m * curve->startPoint()), 0.0, 1e-9);
            EXPECT_NEAR(mapped->endPoint().distanceTo(*m * curve->endPoint()), 0.0, 1e-9);
            // Measures distance to the mapped curve instead of comparing equal parameters, as a
            // transformed curve may use another parametrisation for the same points.
            for (const BqGePoint3d& p : Dense(*curve, 50))
                EXPECT_LT(mapped->distanceTo(*m * p), 1e-9);
        }
    }
}

// Angles are kept as given and not brought into a standard range, while the sweep is worked out
// from them. From 5.5 to 1.0 it is 1.0 - 5.5 + 2 pi, about 1.78; equal angles give 0 and not a
// full turn; from 0 to 2 pi it is a full turn; and -7.0 to -6.5 stays 0.5.
TEST(BqGeCircArc3d, AnglesComeBackAsSetAndTheArcFollowsThem) {
    struct Case {
        double start, end, sweep;
    } cases[] = {{0.0, kPi / 2, kPi / 2}, {5.5, 1.0, 1.0 - 5.5 + 2 * kPi},
                 {-1.0, 1.0, 2.0},        {0.0, 2 * kPi, 2 * kPi},
                 {1.0, 1.0, 0.0},         {-7.0, -6.5, 0.5}};
    for (const Case& c : cases) {
        const BqGeCircArc3d arc(BqGePoint3d(1, 0, 0), BqGeVector3d::kZAxis, BqGeVector3d::kYAxis, 2.0, c.start, c.end);
        // Compared without tolerance: reducing an angle by a multiple of 2 pi and adding it back
        // would already lose its last bits.
        EXPECT_EQ(arc.startAng(), c.start);
        EXPECT_EQ(arc.endAng(), c.end);
        EXPECT_NEAR(arc.sweepAngle(), c.sweep, 1e-14);
        // Angles measured from the reference vector, counter-clockwise about the normal.
        const BqGePoint3d expectStart(1 - 2 * std::sin(c.start), 2 * std::cos(c.start), 0);
        EXPECT_NEAR(arc.startPoint().distanceTo(expectStart), 0.0, 1e-14);
        const BqGePoint3d expectEnd(1 - 2 * std::sin(c.end), 2 * std::cos(c.end), 0);
        EXPECT_NEAR(arc.endPoint().distanceTo(expectEnd), 0.0, 1e-14);
        const BqGeEllipArc3d ellipse(BqGePoint3d(), BqGeVector3d::kXAxis, BqGeVector3d::kYAxis, 3.0, 1.0, c.start,
                                     c.end);
        EXPECT_EQ(ellipse.startAng(), c.start);
        EXPECT_EQ(ellipse.endAng(), c.end);
    }
    EXPECT_TRUE(BqGeCircArc3d(BqGePoint3d(), BqGeVector3d::kZAxis, 1.0).isClosed());
    // Start and end coincide here as well, but with a sweep of zero the arc is a single point and
    // must not count as closed.
    EXPECT_FALSE(BqGeCircArc3d(BqGePoint3d(), BqGeVector3d::kZAxis, BqGeVector3d::kXAxis, 1.0, 1.0, 1.0).isClosed());
}

TEST(BqGeCircArc3d, IsInsideProjectsOntoThePlaneOfTheCircle) {
    const BqGeVector3d n = BqGeVector3d(0, 1, 1).normal();
    const BqGeCircArc3d circle(BqGePoint3d(1, 1, 1), n, 2.0);
    EXPECT_TRUE(circle.isInside(BqGePoint3d(1, 1, 1) + n * 10.0)); // far above the centre
    // The x direction lies in the circle's plane, since n has no x part. The height along n drops
    // out, which leaves 1.9 against a radius of 2; the next line has 2.1 and is outside.
    EXPECT_TRUE(circle.isInside(BqGePoint3d(1, 1, 1) + n * -3.0 + BqGeVector3d(1.9, 0, 0)));
    EXPECT_FALSE(circle.isInside(BqGePoint3d(1, 1, 1) + n * 0.5 + BqGeVector3d(2.1, 0, 0)));
}

TEST(BqGeCircArc3d, ThreePointArcAndFullCircleFrames) {
    BqGeCircArc3d arc;
    // The arc runs through its middle argument: from (1, 0, 0) over (0, 1, 0) to (-1, 0, 0) it is
    // the upper half of the unit circle.
    ASSERT_TRUE(arc.set(BqGePoint3d(1, 0, 0), BqGePoint3d(0, 1, 0), BqGePoint3d(-1, 0, 0)));
    EXPECT_NEAR(arc.radius(), 1.0, 1e-14);
    EXPECT_TRUE(arc.center().isEqualTo(BqGePoint3d::kOrigin, BqGeTol(1e-14, 1e-14)));
    EXPECT_NEAR(arc.sweepAngle(), kPi, 1e-14);
    EXPECT_TRUE(arc.isOn(BqGePoint3d(0, 1, 0), BqGeTol(1e-12, 1e-12)));
    // Three points on one line have no circle through them, so set must refuse and say so.
    EXPECT_FALSE(arc.set(BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1), BqGePoint3d(2, 2, 2)));
    // Without a reference vector the class has to pick one perpendicular to the normal. A cross
    // product with Z would vanish for the first two normals, and the third is not of unit length.
    for (const BqGeVector3d& n : {BqGeVector3d::kZAxis, -BqGeVector3d::kZAxis, BqGeVector3d(1, 1, 0)}) {
        const BqGeCircArc3d c(BqGePoint3d(), n, 1.0);
        EXPECT_NEAR(c.refVec().dotProduct(c.normal()), 0.0, 1e-15);
        EXPECT_NEAR(c.refVec().length(), 1.0, 1e-15);
    }
}

// The plane counterpart of the closest point and box tests above, with the same sampling and the
// same uneven bounds on the distance.
TEST(BqGeCurve2d, ClosestPointsOnPlaneCurves) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BqGeCurve2d>()> make;
    };
    const std::vector<Case> cases = {
        {"ccw arc", [] { return std::make_unique<BqGeCircArc2d>(BqGePoint2d(1, 1), 2.0, 0.5, 2.0); }},
        {"cw arc off axis",
         [] { return std::make_unique<BqGeCircArc2d>(BqGePoint2d(0, 0), 1.5, 0.2, 4.0, BqGeVector2d(0, 1), true); }},
        {"ellipse arc",
         [] {
             // The axes are not of unit length, and the minor axis lies clockwise from the major
             // one, so the arc from 1.0 to 5.0 runs clockwise.
             return std::make_unique<BqGeEllipArc2d>(BqGePoint2d(0, 0), BqGeVector2d(1, 1), BqGeVector2d(1, -1), 3.0,
                                                     0.4, 1.0, 5.0);
         }},
        {"spline",
         [] {
             return std::make_unique<BqGeNurbCurve2d>(BqArray<BqGePoint2d>{{0, 0}, {1, 3}, {2, -2}, {3, 0}, {5, 1}});
         }},
        {"segment", [] { return std::make_unique<BqGeLineSeg2d>(BqGePoint2d(0, 0), BqGePoint2d(2, 3)); }},
    };
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto curve = c.make();
        double lo, hi;
        curve->getInterval(lo, hi);
        std::vector<BqGePoint2d> dense;
        BqGeBoundBlock2d denseBox;
        for (int i = 0; i <= kDense; ++i) {
            dense.push_back(curve->evalPoint(lo + (hi - lo) * i / kDense));
            // One pass fills both the points and their box, so the distance and the box checks
            // rest on the same samples.
            denseBox.extend(dense.back());
        }
        for (int k = 0; k < 40; ++k) {
            const BqGePoint2d p(u(rng), u(rng));
            double brute = std::numeric_limits<double>::infinity();
            for (const BqGePoint2d& q : dense)
                brute = std::min(brute, q.distanceTo(p));
            // As in space, the first bound allows only rounding and the second the spacing of the
            // samples.
            EXPECT_LE(curve->distanceTo(p), brute + 1e-12);
            EXPECT_GE(curve->distanceTo(p), brute - 1e-5);
        }
        const BqGeBoundBlock2d box = curve->boundBlock();
        for (int axis = 0; axis < 2; ++axis) {
            // One symmetric tolerance serves here: it catches a box that cuts the curve as well as
            // one that is too large.
            EXPECT_NEAR(box.minPoint()[axis], denseBox.minPoint()[axis], 1e-6);
            EXPECT_NEAR(box.maxPoint()[axis], denseBox.maxPoint()[axis], 1e-6);
        }
    }
}

TEST(BqGeCircArc2d, ClockwiseArcsRunFromTheReferenceVectorClockwise) {
    // A quarter turn clockwise from +x ends at (0, -1); counter-clockwise it would end at (0, 1).
    const BqGeCircArc2d cw(BqGePoint2d(0, 0), 1.0, 0.0, kPi / 2, BqGeVector2d(1, 0), true);
    EXPECT_TRUE(cw.endPoint().isEqualTo({0, -1}, BqGeTol(1e-15, 1e-15)));
    // The reference vector has length 2 but gives only the direction of angle zero. The arc starts
    // at (0, 1) on the unit circle, and a quarter turn counter-clockwise takes it to (-1, 0).
    const BqGeCircArc2d ref(BqGePoint2d(0, 0), 1.0, 0.0, kPi / 2, BqGeVector2d(0, 2), false);
    EXPECT_TRUE(ref.startPoint().isEqualTo({0, 1}, BqGeTol(1e-15, 1e-15)));
    EXPECT_TRUE(ref.endPoint().isEqualTo({-1, 0}, BqGeTol(1e-15, 1e-15)));
    // There is no clockwise flag here: the minor axis pointing down from a major axis along +x
    // decides it. The axis comes back with unit length, so (0, -3) reads as (0, -1).
    const BqGeEllipArc2d e(BqGePoint2d(0, 0), BqGeVector2d(1, 0), BqGeVector2d(0, -3), 2.0, 1.0);
    EXPECT_TRUE(e.isClockWise());
    EXPECT_TRUE(e.minorAxis().isEqualTo({0, -1}));
}

TEST(BqGeNurbCurve, FitThroughPointsWithTangentsAndKeepTheFitData) {
    const BqGeNurbCurve3d spline = FitSpline();
    ASSERT_TRUE(spline.isValid());
    EXPECT_EQ(spline.degree(), 3);
    // An interpolating spline passes through its fit points, unlike its control points, so the
    // distance may only be rounding error.
    for (int i = 0; i < spline.numFitPoints(); ++i)
        EXPECT_LT(spline.distanceTo(spline.fitPointAt(i)), 1e-12);
    BqGePoint3d p;
    BqGeVector3d d1, d2;
    double lo, hi;
    spline.getInterval(lo, hi);
    // At the two ends the first derivative must point along the given tangent. Its length is not
    // checked, because the tangent fixes only the direction.
    spline.evalDerivs(lo, p, d1, d2);
    EXPECT_TRUE(d1.isCodirectionalTo(BqGeVector3d(1, 0, 0), BqGeTol(1e-12, 1e-12)));
    spline.evalDerivs(hi, p, d1, d2);
    EXPECT_TRUE(d1.isCodirectionalTo(BqGeVector3d(0, -1, 0), BqGeTol(1e-12, 1e-12)));

    BqArray<BqGePoint3d> fit;
    BqGeTol fitTol;
    bool tangents = false;
    BqGeVector3d st, et;
    // The fit data must come back as it went in, with the flag saying that tangents were given.
    ASSERT_TRUE(spline.getFitData(fit, fitTol, tangents, st, et));
    EXPECT_EQ(fit.length(), 6);
    EXPECT_TRUE(tangents);
    EXPECT_TRUE(st.isEqualTo({1, 0, 0}));

    // The definition data rebuilds the same curve.
    int degree;
    bool rational, periodic;
    BqGeKnotVector knots(BqGeKnotVector::globalKnotTolerance);
    BqArray<BqGePoint3d> ctrl;
    BqArray<double> weights;
    // Fills degree, knots, control points and weights, which are enough to define the curve. A
    // curve that is not rational returns an empty weight list, and the constructor below must
    // accept that as no weights.
    spline.getDefinitionData(degree, rational, periodic, knots, ctrl, weights);
    EXPECT_FALSE(rational);
    EXPECT_TRUE(weights.isEmpty());
    const BqGeNurbCurve3d rebuilt(degree, knots, ctrl, weights, periodic);
    // Compares at equal parameters, not just as point sets, since the same knots must give the
    // same parametrisation.
    for (int i = 0; i <= 20; ++i) {
        const double t = lo + (hi - lo) * i / 20;
        EXPECT_NEAR(rebuilt.evalPoint(t).distanceTo(spline.evalPoint(t)), 0.0, 1e-14);
    }
    // Rebuilt from control points, the curve has no record of the fit points, so asking for them
    // must fail rather than return made-up ones.
    EXPECT_FALSE(rebuilt.hasFitData());
    BqArray<BqGePoint3d> none;
    EXPECT_FALSE(rebuilt.getFitData(none, fitTol, tangents, st, et));

    // Few points lower the degree; fewer than two distinct points make no curve.
    EXPECT_EQ(BqGeNurbCurve3d(BqArray<BqGePoint3d>{{0, 0, 0}, {1, 1, 0}}).degree(), 1);
    // Three points define at most a parabola, so the cubic that six points get is lowered to
    // degree 2.
    EXPECT_EQ(BqGeNurbCurve3d(BqArray<BqGePoint3d>{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}).degree(), 2);
    EXPECT_FALSE(BqGeNurbCurve3d(BqArray<BqGePoint3d>{{1, 1, 1}, {1, 1, 1}}).isValid());
}

TEST(BqGeNurbCurve, RationalCurvesAndInvalidDefinitionsAreSafe) {
    const BqGeNurbCurve3d quarter = RationalQuarter();
    ASSERT_TRUE(quarter.isRational());
    // The control points of this curve lie at (1, 0), (1, 1) and (0, 1). If the weights were
    // ignored, the middle would be (0.75, 0.75), at a distance of 1.06 from the origin instead of
    // 1.
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(quarter.evalPoint(i / 10.0).asVector().length(), 1.0, 1e-14);
    // Inconsistent counts, decreasing knots, zero weights: invalid, but every query answers.
    const BqGeNurbCurve3d bad[] = {
        BqGeNurbCurve3d(3, BqGeKnotVector(BqArray<double>{0, 1}), BqArray<BqGePoint3d>{{1, 2, 3}, {4, 5, 6}}),
        BqGeNurbCurve3d(1, BqGeKnotVector(BqArray<double>{0, 0, 1, 0.5}), BqArray<BqGePoint3d>{{1, 2, 3}, {4, 5, 6}}),
        BqGeNurbCurve3d(1, BqGeKnotVector(BqArray<double>{0, 0, 1, 1}), BqArray<BqGePoint3d>{{1, 2, 3}, {4, 5, 6}},
                        BqArray<double>{1.0, 0.0}),
        BqGeNurbCurve3d(),
    };
    for (const BqGeNurbCurve3d& c : bad) {
        EXPECT_FALSE(c.isValid());
        // An invalid curve has no right answer, so only a finite result is asked for, which shows
        // that nothing was divided by zero or read from an empty array into the result.
        const BqGePoint3d p = c.closestPointTo(BqGePoint3d(0, 0, 0));
        EXPECT_TRUE(std::isfinite(p.x));
        BqGePoint3d onSeg;
        c.closestPointTo(BqGeLineSeg3d({0, 0, 0}, {1, 1, 1}), onSeg);
        EXPECT_TRUE(std::isfinite(onSeg.x));
        (void)c.orthoBoundBlock();
    }
}

// At a half turn the scalar part of the quaternion is zero, so a conversion that divides by it
// breaks down. The angle pi - 1e-9 sits right beside that point, where the same division would
// merely lose its digits.
TEST(BqGeQuaternion, HalfTurnsAndGeneralRotationsRoundTrip) {
    const BqGeVector3d axes[] = {BqGeVector3d(1, 0, 0), BqGeVector3d(0, 0, 1), BqGeVector3d(1, 2, -2).normal(),
                                 BqGeVector3d(0, -1, 1).normal()};
    for (const BqGeVector3d& axis : axes)
        for (double angle : {kPi, 0.5, 2.0, kPi - 1e-9}) {
            const BqGeMatrix3d m = BqGeMatrix3d::rotation(angle, axis);
            const BqGeQuaternion q(m);
            double a;
            BqGeVector3d k;
            q.getAngleAndAxis(a, k);
            // The same rotation, whichever sign the axis came out with.
            const BqGeMatrix3d back = BqGeMatrix3d::rotation(a, k);
            // Turning by a about k equals turning by 2 pi - a about -k, so the matrices are
            // compared and not the axes.
            EXPECT_TRUE(back.isEqualTo(m, BqGeTol(1e-9, 1e-9))) << angle;
            // Folds the angle into 0 to pi before comparing: if 0.5 came back as 5.783 about the
            // opposite axis, 2 pi - 5.783 is 0.5 again.
            EXPECT_NEAR(std::min(a, 2 * kPi - a), angle, 1e-7);
            EXPECT_TRUE(q.getMatrix().isEqualTo(m, BqGeTol(1e-9, 1e-9)));
        }
    double a;
    BqGeVector3d k;
    BqGeQuaternion(BqGeMatrix3d::kIdentity).getAngleAndAxis(a, k);
    EXPECT_EQ(a, 0.0);
    // Without a rotation any axis would do, but it still has to be a unit vector, so that a caller
    // can use it without a check.
    EXPECT_TRUE(k.isUnitLength());
}

TEST(BqGeBoundedPlane, NearestPointFallsInsideOrOnTheBorder) {
    // The middle argument is the corner and the other two are its neighbours, so this is the
    // square from 0 to 2 in x and y at z = 0.
    const BqGeBoundedPlane quad(BqGePoint3d(2, 0, 0), BqGePoint3d(0, 0, 0), BqGePoint3d(0, 2, 0));
    EXPECT_TRUE(quad.closestPointTo({1, 1, 5}).isEqualTo({1, 1, 0}));
    // The point is first dropped onto the plane at (3, 1, 0) and then moved to the border, as x
    // ends at 2. On the next line both coordinates are outside and the answer is the corner.
    EXPECT_TRUE(quad.closestPointTo({3, 1, 5}).isEqualTo({2, 1, 0}));
    EXPECT_TRUE(quad.closestPointTo({-1, -1, 0}).isEqualTo({0, 0, 0}));
    EXPECT_TRUE(quad.isOn({0.5, 1.5, 0}));
    EXPECT_FALSE(quad.isOn({0.5, 1.5, 0.1}));
    // All three points lie on the x axis, so the patch has no area and no normal. It must still
    // behave as the segment it has shrunk to and answer with the foot (1, 0, 0).
    const BqGeBoundedPlane flat(BqGePoint3d(1, 0, 0), BqGePoint3d(0, 0, 0), BqGePoint3d(2, 0, 0));
    EXPECT_TRUE(flat.closestPointTo({1, 1, 0}).isEqualTo({1, 0, 0}));
}

TEST(BqGePlane, ClosestPointToALinearEntity) {
    const BqGePlane plane(BqGePoint3d(0, 0, 1), BqGeVector3d::kZAxis);
    BqGePoint3d onLine;
    // The line loses one unit of z for each unit of x, so from z = 5 it reaches the plane at z = 1
    // after four steps, at (5, 1, 1). As the two meet there, both returned points are the same.
    EXPECT_TRUE(plane.closestPointToLinearEnt(BqGeLine3d(BqGePoint3d(1, 1, 5), BqGeVector3d(1, 0, -1)), onLine)
                    .isEqualTo({5, 1, 1}));
    EXPECT_TRUE(onLine.isEqualTo({5, 1, 1}));
    // A segment that stops short gives its nearer end and the foot below it.
    EXPECT_TRUE(plane.closestPointToLinearEnt(BqGeLineSeg3d({0, 0, 5}, {0, 0, 3}), onLine).isEqualTo({0, 0, 1}));
    EXPECT_TRUE(onLine.isEqualTo({0, 0, 3}));
    BqGePoint3d hit;
    // Intersection respects the ends of the entity: the ray pointing down hits, while the one
    // pointing up and the segment that stops at z = 3 do not, although their infinite lines would.
    EXPECT_TRUE(plane.intersectWith(BqGeRay3d(BqGePoint3d(1, 1, 5), BqGeVector3d(0, 0, -1)), hit));
    EXPECT_TRUE(hit.isEqualTo({1, 1, 1}));
    EXPECT_FALSE(plane.intersectWith(BqGeRay3d(BqGePoint3d(1, 1, 5), BqGeVector3d(0, 0, 1)), hit));
    EXPECT_FALSE(plane.intersectWith(BqGeLineSeg3d({0, 0, 5}, {0, 0, 3}), hit));
    // This line lies in the plane and meets it everywhere, so there is no single point to return
    // and the answer is false.
    EXPECT_FALSE(plane.intersectWith(BqGeLine3d(BqGePoint3d(0, 0, 1), BqGeVector3d(1, 0, 0)), hit));
    // Parallel: the foot of the line's point.
    EXPECT_TRUE(plane.closestPointToLinearEnt(BqGeLine3d(BqGePoint3d(1, 2, 4), BqGeVector3d(1, 0, 0)), onLine)
                    .isEqualTo({1, 2, 1}));
}

TEST(BqGeExternalCurve3d, HandsOutACopyOfItsNativeCurve) {
    const BqGeExternalCurve3d external{BqGeNurbCurve3d(FitSpline())};
    EXPECT_EQ(external.type(), BqGe::kExternalCurve3d);
    BqGeCurve3d* native = nullptr;
    ASSERT_TRUE(external.isNativeCurve(native));
    // The curve handed out is a new object that belongs to the caller, so it is put into a
    // unique_ptr at once.
    const std::unique_ptr<BqGeCurve3d> owned(native);
    EXPECT_EQ(owned->type(), BqGe::kNurbCurve3d);
    // The tolerance is zero: the copy must evaluate to the same bits as the external curve.
    EXPECT_NEAR(owned->evalPoint(0.4).distanceTo(external.evalPoint(0.4)), 0.0, 0.0);
    BqGeCurve3d* none = nullptr;
    // Without a curve inside, the call must report failure and leave the pointer null, so a caller
    // has nothing to delete.
    EXPECT_FALSE(BqGeExternalCurve3d().isNativeCurve(none));
    EXPECT_EQ(none, nullptr);
}

TEST(BqGeArcs, RebuildingFromTheAccessorsGivesTheSameArcBitForBit) {
    // A stored arc is rebuilt with `set` from what its accessors returned; saving it again must write the
    // same values.
    const BqGeMatrix3d m = BqGeMatrix3d::rotation(0.7, {1, 2, 3}) * BqGeMatrix3d::translation({0.1, 0.2, 0.3});
    BqGeCircArc3d arc(BqGePoint3d(1, 2, 3), BqGeVector3d(1, 1, 1), BqGeVector3d(1, 0, 0), 2.0, 0.4, 5.0);
    // The transform fills the vectors with rounded values. A vector that has been normalised once
    // is often off unit length by a last digit, and normalising it again inside set could change
    // it.
    arc.transformBy(m);
    BqGeCircArc3d arcAgain;
    arcAgain.set(arc.center(), arc.normal(), arc.refVec(), arc.radius(), arc.startAng(), arc.endAng());
    for (int i = 0; i < 3; ++i) {
        // Equality without tolerance is the point of the test: a drift in the last digit would
        // build up with each save and load.
        EXPECT_EQ(arcAgain.normal()[i], arc.normal()[i]);
        EXPECT_EQ(arcAgain.refVec()[i], arc.refVec()[i]);
    }
    BqGeEllipArc3d ellipse(BqGePoint3d(1, 2, 3), BqGeVector3d(1, 1, 0), BqGeVector3d(0, 0, 1), 3.0, 1.0, 0.2, 1.2);
    BqGeMatrix3d stretch = m;
    // Stretching one axis takes away the right angle between the mapped axes, so the ellipse must
    // work out new ones. Those computed axes are what has to survive the rebuild.
    stretch.entry[0][0] *= 2.0;
    ellipse.transformBy(stretch);
    const BqGeEllipArc3d ellipseAgain(ellipse.center(), ellipse.majorAxis(), ellipse.minorAxis(), ellipse.majorRadius(),
                                      ellipse.minorRadius(), ellipse.startAng(), ellipse.endAng());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ellipseAgain.majorAxis()[i], ellipse.majorAxis()[i]);
        EXPECT_EQ(ellipseAgain.minorAxis()[i], ellipse.minorAxis()[i]);
    }
    EXPECT_EQ(ellipseAgain.startAng(), ellipse.startAng());
}

// Fixed tolerances inside a search fail when the whole figure is as small as the tolerance or so
// large that rounding exceeds it. The same curves are therefore tested at 1e-5 and 1e5 times their
// size.
TEST(BqGeCurve3d, ClosestPairHoldsAtTinyAndHugeScalesAndForSpecialRays) {
    std::mt19937 rng(21);
    for (double scale : {1e-5, 1e5}) {
        const BqGeMatrix3d s = BqGeMatrix3d::scaling(scale);
        for (const Curve3dCase& c : Curves3d()) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            auto curve = c.make();
            curve->transformBy(s);
            const std::vector<BqGePoint3d> dense = Dense(*curve);
            for (int k = 0; k < 10; ++k) {
                // Only the start point is scaled with the curve; the length of the direction has
                // no effect on a ray.
                const BqGeRay3d ray(s * RandomPoint(rng), RandomPoint(rng) - BqGePoint3d::kOrigin);
                double brute = std::numeric_limits<double>::infinity();
                for (const BqGePoint3d& q : dense)
                    brute = std::min(brute, ray.distanceTo(q));
                BqGePoint3d onRay;
                const double d = curve->closestPointTo(ray, onRay).distanceTo(onRay);
                // The slack is relative here, as a fixed 1e-12 would be too loose for the small
                // curves and too strict for the large ones. The tiny constant only matters when
                // the best sample has distance zero.
                EXPECT_LE(d, brute * (1 + 1e-12) + 1e-300);
                // The sampling error grows with the figure, so the allowance does too: 1e-11 at
                // the small scale and 0.1 at the large one.
                EXPECT_GE(d, brute - 1e-6 * scale);
            }
        }
    }
    // Along the axis of a circle every point is equally near; the distance is still right.
    const BqGeCircArc3d circle(BqGePoint3d(1, 1, 1), BqGeVector3d::kZAxis, 2.0);
    BqGePoint3d onRay;
    const BqGePoint3d onCircle = circle.closestPointTo(BqGeRay3d(BqGePoint3d(1, 1, 9), -BqGeVector3d::kZAxis), onRay);
    // The ray runs down the axis and passes the centre, so the distance is the radius. The next
    // check makes sure the returned point is on the circle and not at its centre.
    EXPECT_NEAR(onCircle.distanceTo(onRay), 2.0, 1e-12);
    EXPECT_NEAR(onCircle.distanceTo(circle.center()), 2.0, 1e-12);
    // A ray in the circle's plane through it, and one tangent to it.
    EXPECT_LT(circle.distanceTo(BqGeRay3d(BqGePoint3d(-5, 1, 1), BqGeVector3d::kXAxis)), 1e-12);
    // At y = 3 the ray just touches the circle, whose centre has y = 1 and whose radius is 2. Two
    // crossings merge into one there, which is harder to find exactly, so the bound is looser than
    // for the ray through the circle.
    EXPECT_LT(circle.distanceTo(BqGeRay3d(BqGePoint3d(-5, 3, 1), BqGeVector3d::kXAxis)), 1e-9);
    // A ray pointing away from the circle is nearest at its start.
    const BqGeRay3d away(BqGePoint3d(5, 1, 1), BqGeVector3d::kXAxis);
    // Traced backwards the line would cross the circle, but the ray starts at x = 5 and heads
    // away. The nearest pair is therefore its start and the circle's point (3, 1, 1).
    circle.closestPointTo(away, onRay);
    EXPECT_TRUE(onRay.isEqualTo(away.pointOnLine()));
}
