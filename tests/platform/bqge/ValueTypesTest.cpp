/*
 * Exercises the vector, matrix, plane and bound block value types through GoogleTest, mixing
 * hand-worked cases with random ones. Two helpers supply random matrices and vectors from a
 * generator that the calling test owns and seeds with a fixed number, so a rerun sees the same
 * inputs. Tests share only the constants copied at namespace scope and can run in any order. Exact
 * comparison is used where a result must be exact, such as the identity fallback, and a small
 * tolerance where rounding is expected.
 */
#include "bqge/BoundBlock2d.h"
#include "bqge/BoundBlock3d.h"
#include "bqge/Matrix3d.h"
#include "bqge/Plane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// Constant initialisation: these must be usable before any dynamic initialiser runs.
constinit const BqGeTol gCopiedTol = BqGeContext::gTol;
// constinit turns a non-constant initialiser into a build error, so compiling these copies is
// already part of the check.
constinit const BqGeMatrix3d gCopiedIdentity = BqGeMatrix3d::kIdentity;
constinit const BqGePlane gCopiedXY = BqGePlane::kXYPlane;

// Fills the top three rows and leaves the bottom row as the default constructor set it. Nothing
// prevents a singular result, so a caller that inverts must check first.
BqGeMatrix3d RandomAffine(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    BqGeMatrix3d m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.entry[r][c] = u(rng);
    return m;
}

BqGeVector3d RandomVector(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Braces evaluate left to right, which fixes the draw order as x, y, z. The result is not unit
    // length, so tests compare against its normal().
    return {u(rng), u(rng), u(rng)};
}

} // namespace

TEST(BqGeValues, GlobalToleranceAndIdentityAreConstants) {
    EXPECT_EQ(gCopiedTol.equalPoint(), 1e-10);
    EXPECT_EQ(gCopiedTol.equalVector(), 1e-10);
    EXPECT_TRUE(gCopiedIdentity.isExactlyIdentity());
    EXPECT_EQ(gCopiedXY.normal().z, 1.0);
}

TEST(BqGeValues, ZeroVectorNormalisesToZero) {
    EXPECT_TRUE(BqGeVector3d().normal().isZeroLength());
    // A length of 1e-12 is below the 1e-10 tolerance, so it counts as zero and is not blown up to
    // a unit vector.
    EXPECT_TRUE(BqGeVector3d(1e-12, 0, 0).normal().isZeroLength());
    EXPECT_TRUE(BqGeVector2d().normal().isZeroLength());
    EXPECT_NEAR(BqGeVector3d(3, 4, 0).normal().length(), 1.0, 1e-15);
}

TEST(BqGeValues, PerpVectorAndLargestElement) {
    for (const BqGeVector3d v :
         {BqGeVector3d(1, 0, 0), BqGeVector3d(0, 0, -1), BqGeVector3d(1, 2, 3), BqGeVector3d(-5, 0.1, 0.1)}) {
        const BqGeVector3d p = v.perpVector();
        // Without this lower bound a zero vector would pass the dot product check below.
        EXPECT_GT(p.length(), 0.5 * v.length());
        EXPECT_NEAR(p.dotProduct(v), 0.0, 1e-12);
    }
    EXPECT_EQ(BqGeVector3d(1, -3, 2).largestElement(), 1);
    // Magnitudes are compared, and a tie goes to the lowest index: 2, 2 and -2 give 0.
    EXPECT_EQ(BqGeVector3d(2, 2, -2).largestElement(), 0);
    EXPECT_EQ(BqGeVector3d(0, 1, -2).largestElement(), 2);
}

TEST(BqGeValues, AngleToAboutReferenceRunsCounterClockwise) {
    const BqGeVector3d x = BqGeVector3d::kXAxis, y = BqGeVector3d::kYAxis, z = BqGeVector3d::kZAxis;
    EXPECT_NEAR(x.angleTo(y, z), kPi / 2, 1e-14);
    // Flipping the reference turns the quarter turn into three quarters, so results run past pi
    // instead of folding back.
    EXPECT_NEAR(x.angleTo(y, -z), 3 * kPi / 2, 1e-14);
    EXPECT_NEAR(x.angleTo(-x, z), kPi, 1e-14);
    EXPECT_EQ(x.angleTo(x, z), 0.0);
}

TEST(BqGeMatrix, InverseUndoesRandomAffineMaps) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        const BqGeMatrix3d m = RandomAffine(rng);
        // inverse() falls back to the identity for a singular matrix, so the product below would
        // be m itself and the check would fail.
        if (m.isSingular())
            continue;
        EXPECT_TRUE((m * m.inverse()).isEqualTo(BqGeMatrix3d::kIdentity, BqGeTol(1e-9, 1e-9)));
        const BqGePoint3d p(0.3, -1.2, 2.5);
        EXPECT_NEAR((m.inverse() * (m * p)).distanceTo(p), 0.0, 1e-9);
    }
}

// Singularity can't be a plain determinant cutoff at the 1e-10 tolerance: scaling by 1e-6 has
// determinant 1e-18 and must still count as invertible.
TEST(BqGeMatrix, SingularMatricesAreSafe) {
    BqGeMatrix3d flat;
    flat.entry[2][2] = 0.0;
    BqGeMatrix3d zero;
    for (auto& row : zero.entry)
        for (double& e : row)
            e = 0.0;
    BqGeMatrix3d rankTwo; // third column equals the first
    rankTwo.entry[0][2] = 1.0;
    rankTwo.entry[2][2] = 0.0;
    for (const BqGeMatrix3d& m : {flat, zero, rankTwo}) {
        EXPECT_TRUE(m.isSingular());
        // Starts with a recognisable translation, so a failed inverse that wrote to its output
        // would show.
        BqGeMatrix3d out = BqGeMatrix3d::translation({1, 2, 3});
        EXPECT_FALSE(m.inverse(out));
        EXPECT_EQ(out.translation().z, 3.0); // untouched
        EXPECT_TRUE(m.inverse().isExactlyIdentity());
    }
    // Tiny but well-conditioned scales are not singular.
    EXPECT_FALSE(BqGeMatrix3d::scaling(1e-6).isSingular());
}

TEST(BqGeMatrix, TranslationLivesInColumnThreeAndProductsApplyRightFirst) {
    const BqGeMatrix3d t = BqGeMatrix3d::translation({1, 2, 3});
    EXPECT_EQ(t.entry[0][3], 1.0);
    EXPECT_EQ(t.entry[2][3], 3.0);
    const BqGeMatrix3d r = BqGeMatrix3d::rotation(kPi / 2, BqGeVector3d::kZAxis);
    // (t * r) rotates first, then moves.
    const BqGePoint3d p = (t * r) * BqGePoint3d(1, 0, 0);
    // (1, 0, 0) turns to (0, 1, 0), then moves to (1, 3, 3). The opposite order would give (-2, 2,
    // 3).
    EXPECT_NEAR(p.distanceTo({1, 3, 3}), 0.0, 1e-15);
    // Vectors ignore the translation.
    EXPECT_TRUE((t * BqGeVector3d(1, 0, 0)).isEqualTo(BqGeVector3d(1, 0, 0)));
    // Rotation about an off-origin centre keeps the centre.
    const BqGePoint3d c(2, -1, 5);
    EXPECT_NEAR((BqGeMatrix3d::rotation(1.1, {1, 1, 0}, c) * c).distanceTo(c), 0.0, 1e-14);
}

TEST(BqGeMatrix, ProductWithTheIdentityConstantHasTheBitsOfTheFullProduct) {
    // The full product, against a copy of the identity that the shortcut does not recognise.
    const auto full = [](const BqGeMatrix3d& a) {
        BqGeMatrix3d out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                // Starting at +0.0 matters: an entry of -0.0 comes out as +0.0. An infinity also
                // meets the zeros of the identity and leaves NaN in the other columns of its row.
                // A shortcut that merely copied the matrix would differ in both cases.
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += a.entry[r][k] * BqGeMatrix3d().entry[k][c];
                out.entry[r][c] = sum;
            }
        return out;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The first seven values are finite, and the index limit of 7 below relies on that order.
    const double special[] = {0.0,     -0.0,  1.0, -3.5, 1e-310,
                              -1e-310, 1e308, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(special) - 1);
    std::uniform_int_distribution<int> cell(0, 15);
    for (int trial = 0; trial < 400; ++trial) {
        BqGeMatrix3d a = RandomAffine(rng);
        // Mostly finite matrices with signed zeros, some with a single infinity or NaN.
        for (int n = trial % 5; n-- > 0;) {
            const int at = cell(rng);
            // A cell number splits into row and column, so 14 is row 3, column 2, and the bottom
            // row can be hit too. Every third trial draws from the whole table; the others wrap at
            // 7 and stay finite. Trial 9 makes four such writes, trial 10 none.
            a.entry[at / 4][at % 4] = special[pick(rng) % (trial % 3 == 0 ? std::size(special) : 7)];
        }
        const BqGeMatrix3d expected = full(a);
        const BqGeMatrix3d product = a * BqGeMatrix3d::kIdentity;
        BqGeMatrix3d assigned = a;
        assigned *= BqGeMatrix3d::kIdentity;
        // Bytes are compared because == treats -0.0 and 0.0 as equal and a NaN as unequal to
        // itself.
        EXPECT_EQ(std::memcmp(&product, &expected, sizeof expected), 0) << "trial " << trial;
        EXPECT_EQ(std::memcmp(&assigned, &expected, sizeof expected), 0) << "trial " << trial;
    }
}

TEST(BqGeMatrix, PlaneToWorldIsARigidMapOfZOntoEveryAxis) {
    std::mt19937 rng(3);
    std::vector<BqGeVector3d> normals = {BqGeVector3d::kZAxis, -BqGeVector3d::kZAxis, BqGeVector3d::kXAxis,
                                         -BqGeVector3d::kYAxis, BqGeVector3d(1e-3, 0, -1)};
    for (int i = 0; i < 30; ++i)
        normals.push_back(RandomVector(rng));
    for (const BqGeVector3d& n : normals) {
        const BqGeMatrix3d m = BqGeMatrix3d::planeToWorld(n);
        EXPECT_TRUE((m * BqGeVector3d::kZAxis).isEqualTo(n.normal(), BqGeTol(1e-12, 1e-12)));
        // A mirrored frame would also pass the transpose check below; only the determinant of +1
        // rules it out.
        EXPECT_NEAR(m.det(), 1.0, 1e-12);
        EXPECT_TRUE((m * m.transpose()).isEqualTo(BqGeMatrix3d::kIdentity, BqGeTol(1e-12, 1e-12)));
        EXPECT_TRUE((BqGeMatrix3d::worldToPlane(n) * m).isEqualTo(BqGeMatrix3d::kIdentity, BqGeTol(1e-12, 1e-12)));
    }
    // A zero normal gives no direction to build a frame from, and the result is the identity.
    EXPECT_TRUE(BqGeMatrix3d::planeToWorld(BqGeVector3d()).isExactlyIdentity());
}

TEST(BqGeMatrix, AlignCoordSysMapsOneFrameOntoTheOther) {
    const BqGePoint3d o1(1, 2, 3), o2(-4, 0, 1);
    const BqGeVector3d x1(0, 1, 0), y1(-1, 0, 0), z1(0, 0, 1);
    const BqGeVector3d x2(0, 0, 1), y2(1, 0, 0), z2(0, 1, 0);
    // Both frames are right-handed and orthonormal. The point o1 + x1 = (1, 3, 3) therefore lands
    // on o2 + x2 = (-4, 0, 2).
    const BqGeMatrix3d a = BqGeMatrix3d::alignCoordSys(o1, x1, y1, z1, o2, x2, y2, z2);
    EXPECT_NEAR((a * o1).distanceTo(o2), 0.0, 1e-14);
    EXPECT_TRUE((a * x1).isEqualTo(x2));
    EXPECT_TRUE((a * y1).isEqualTo(y2));
    EXPECT_TRUE((a * z1).isEqualTo(z2));
}

TEST(BqGeMatrix, ScaleEqualityAndMirroring) {
    BqGeMatrix3d m = BqGeMatrix3d::scaling(3.0);
    m.entry[1][1] = 0.5;
    // The columns have lengths 3, 0.5 and 3. They stay perpendicular, so the matrix is scaled
    // orthogonal, but not uniformly.
    EXPECT_DOUBLE_EQ(m.scale(), 3.0);
    EXPECT_FALSE(m.isUniScaledOrtho());
    EXPECT_TRUE(m.isScaledOrtho());
    BqGeMatrix3d nearId;
    nearId.entry[0][3] = 5e-11;
    // Matrix == works within the 1e-10 tolerance: an offset of 5e-11 passes and 1e-9 does not.
    EXPECT_TRUE(nearId == BqGeMatrix3d::kIdentity);
    nearId.entry[0][3] = 1e-9;
    EXPECT_FALSE(nearId == BqGeMatrix3d::kIdentity);
    const BqGePlane mirror(BqGePoint3d(0, 0, 2), BqGeVector3d(0, 0, 5));
    // The point lies 1 above the plane z = 2 and lands 1 below it. The normal's length of 5 must
    // not affect that distance.
    EXPECT_NEAR((BqGeMatrix3d().setToMirroring(mirror) * BqGePoint3d(1, 1, 3)).distanceTo({1, 1, 1}), 0.0, 1e-15);
}

TEST(BqGePlane, DistancesIntersectionsAndDegeneratePlanes) {
    const BqGePlane p(BqGePoint3d(0, 0, 1), BqGeVector3d(0, 0, 2));
    // The normal of length 2 is brought to unit length; otherwise the distance would be 6, not 3.
    EXPECT_DOUBLE_EQ(p.signedDistanceTo({5, 5, 4}), 3.0);
    EXPECT_DOUBLE_EQ(p.signedDistanceTo({5, 5, -1}), -2.0);
    BqGePoint3d hit;
    ASSERT_TRUE(p.intersectWith({1, 1, 5}, {0, 1, -1}, hit));
    // The ray drops from z = 5 to z = 1 in four steps of its direction, which moves y from 1 to 5.
    EXPECT_NEAR(hit.distanceTo({1, 5, 1}), 0.0, 1e-14);
    EXPECT_FALSE(p.intersectWith({1, 1, 5}, {1, 0, 0}, hit));

    double a, b, c, d;
    BqGePlane(1, 2, 2, -6).getCoefficients(a, b, c, d);
    EXPECT_NEAR(a * 2 + b * 2 + c * 0 + d, 0.0, 1e-14); // (2, 2, 0) lies on x + 2y + 2z = 6

    BqGePoint3d linePoint;
    BqGeVector3d lineDir;
    ASSERT_TRUE(p.intersectWith(BqGePlane(BqGePoint3d(3, 0, 0), BqGeVector3d(1, 0, 0)), linePoint, lineDir));
    // The planes x = 3 and z = 1 meet in a line along Y, so y of the returned point is free and
    // goes unchecked.
    EXPECT_NEAR(linePoint.x, 3.0, 1e-14);
    EXPECT_NEAR(linePoint.z, 1.0, 1e-14);
    EXPECT_TRUE(lineDir.isParallelTo(BqGeVector3d::kYAxis));

    // Three collinear points define no normal. Such a plane reports distance 0 for a point and
    // refuses intersections.
    const BqGePlane degenerate(BqGePoint3d(1, 1, 1), BqGePoint3d(2, 2, 2), BqGePoint3d(3, 3, 3));
    EXPECT_TRUE(degenerate.isDegenerate());
    EXPECT_EQ(degenerate.signedDistanceTo({9, 0, 0}), 0.0);
    EXPECT_FALSE(degenerate.intersectWith({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_TRUE(BqGePlane(0, 0, 0, 1).isDegenerate());
}

TEST(BqGePlane, TransformKeepsThePlaneUnderNonUniformScaling) {
    const BqGePlane p(BqGePoint3d(1, 0, 0), BqGeVector3d(1, 1, 0));
    BqGeMatrix3d m = BqGeMatrix3d::scaling(1.0);
    m.entry[0][0] = 4.0;
    BqGePlane q = p;
    // The normal can't be mapped like an ordinary vector. Stretching x by 4 turns x + y = 1 into
    // x/4 + y = 1, with normal along (1, 4, 0), whereas mapping it directly gives (4, 1, 0) and
    // puts the test point about 3.6 off the plane.
    q.transformBy(m);
    // The image of a point on p lies on q.
    EXPECT_NEAR(q.signedDistanceTo(m * BqGePoint3d(0, 1, 7)), 0.0, 1e-14);
    EXPECT_NEAR(q.normal().length(), 1.0, 1e-15);
}

TEST(BqGeBoundBlock, BoxesGrowAndBlocksReportTheirCorners) {
    BqGeBoundBlock3d box;
    EXPECT_TRUE(box.isEmpty());
    EXPECT_FALSE(box.contains(BqGePoint3d::kOrigin));
    box.extend({1, 2, 3}).extend({-1, 5, 0});
    EXPECT_TRUE(box.minPoint().isEqualTo({-1, 2, 0}));
    EXPECT_TRUE(box.maxPoint().isEqualTo({1, 5, 3}));
    EXPECT_TRUE(box.contains({0, 3, 1}));
    EXPECT_FALSE(box.contains({0, 6, 1}));

    BqGeBoundBlock3d slanted(BqGePoint3d(0, 0, 0), BqGeVector3d(1, 1, 0), BqGeVector3d(-1, 1, 0),
                             BqGeVector3d(0, 0, 1));
    EXPECT_FALSE(slanted.isBox());
    EXPECT_TRUE(slanted.contains({0, 1, 0.5}));
    // In terms of the sides this point is 0.45 of the first and -0.45 of the second, hence
    // outside, although it is within the min and max corners. Once the block is turned into a box,
    // the same point is inside.
    EXPECT_FALSE(slanted.contains({0.9, 0.0, 0.5}));
    EXPECT_TRUE(slanted.minPoint().isEqualTo({-1, 0, 0}));
    EXPECT_TRUE(slanted.maxPoint().isEqualTo({1, 2, 1}));
    slanted.setToBox(true);
    EXPECT_TRUE(slanted.contains({0.9, 0.0, 0.5}));

    BqGeBoundBlock2d flat(BqGePoint2d(0, 0), BqGeVector2d(2, 0), BqGeVector2d(1, 1));
    // Half of the second side plus exactly one whole first side: the point sits on the edge, and
    // edges count as inside.
    EXPECT_TRUE(flat.contains({2.5, 0.5}));
    EXPECT_FALSE(flat.contains({0.2, 0.8}));
    EXPECT_TRUE(flat.isDisjoint(BqGeBoundBlock2d({4, 4}, {5, 5})));
}

TEST(BqGeMatrix, RotateOntoTakesZToEveryAxisMinusZIncluded) {
    std::mt19937 rng(13);
    // Opposite vectors have a zero cross product and so give no rotation axis. The last entry is
    // nearly opposite, with a cross product of only about 1e-9, yet must still meet the 1e-12
    // tolerance.
    std::vector<BqGeVector3d> targets = {BqGeVector3d::kZAxis, -BqGeVector3d::kZAxis, BqGeVector3d::kXAxis,
                                         BqGeVector3d(0, -3, 0), BqGeVector3d(1e-9, 0, -1)};
    for (int i = 0; i < 20; ++i)
        targets.push_back(RandomVector(rng));
    const BqGeTol tight(1e-12, 1e-12);
    for (const BqGeVector3d& t : targets) {
        const BqGeMatrix3d r = BqGeMatrix3d::rotateOnto(BqGeVector3d::kZAxis, t);
        EXPECT_TRUE((r * BqGeVector3d::kZAxis).isEqualTo(t.normal(), tight));
        EXPECT_NEAR(r.det(), 1.0, 1e-12);
        EXPECT_TRUE((r * r.transpose()).isEqualTo(BqGeMatrix3d::kIdentity, tight));
    }
    EXPECT_TRUE(BqGeMatrix3d::rotateOnto(BqGeVector3d::kZAxis, {0, 0, 5}).isExactlyIdentity());
    // A given axis decides the half turn.
    const BqGeMatrix3d half =
        BqGeMatrix3d::rotateOnto(BqGeVector3d::kZAxis, -BqGeVector3d::kZAxis, BqGeVector3d::kXAxis);
    EXPECT_TRUE((half * BqGeVector3d::kXAxis).isEqualTo(BqGeVector3d::kXAxis, tight));
    // A half turn about X keeps X and flips both Y and Z; one about Y would also take Z to -Z but
    // leave Y alone.
    EXPECT_TRUE((half * BqGeVector3d::kYAxis).isEqualTo(-BqGeVector3d::kYAxis, tight));
}
