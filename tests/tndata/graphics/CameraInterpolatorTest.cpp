/*
 * Checks the interpolation between two cameras and the profiles that map a range of values onto 0
 * to 1. Expected positions, distances and fields are worked out by hand from linear blending,
 * while orientations are compared with a quaternion slerp between frames built from the two
 * cameras. The helpers build a camera from eye, target and up, compare vectors by the length of
 * their difference, and turn a camera into such a frame.
 */
#include "graphics/CameraInterpolator.h"

#include "bqge/Matrix3d.h"
#include "bqge/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// The up vector need not be perpendicular to the view direction for Frame, which corrects it.
QGxWorldCamera Camera(const BqGePoint3d& eye, const BqGePoint3d& target, const BqGeVector3d& up) {
    QGxWorldCamera camera(2.0, 2.0);
    camera.SetView(eye, target, up);
    return camera;
}

void ExpectNear(const BqGeVector3d& a, const BqGeVector3d& b, const char* what) {
    EXPECT_NEAR((a - b).length(), 0.0, 1e-9)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

/// The rotation of a camera's frame (direction as x, corrected up as y, side as z) as a quaternion.
BqGeQuaternion Frame(const QGxWorldCamera& camera) {
    // Direction cross up gives the side, and side cross direction gives an up that is exactly
    // perpendicular. For a camera looking along (0, 0, -1) with up (0, 1, 0) the side is (1, 0, 0)
    // and the corrected up is (0, 1, 0) again.
    const BqGeVector3d d = camera.GetViewDirection();
    const BqGeVector3d s = d.crossProduct(camera.GetUpVector().normal()).normal();
    const BqGeVector3d u = s.crossProduct(d);
    BqGeMatrix3d m;
    // The matrix takes the x axis to the direction and the y axis to the up vector, so rotating
    // those axes by an interpolated quaternion gives the expected direction and up.
    m.setToAlignCoordSys(BqGePoint3d::kOrigin, BqGeVector3d::kXAxis, BqGeVector3d::kYAxis, BqGeVector3d::kZAxis,
                         BqGePoint3d::kOrigin, d, u, s);
    return BqGeQuaternion(m);
}

} // namespace

TEST(CameraInterpolator, ProfilesMapTheDomainOntoZeroToOne) {
    TNxInterpolatorProfileLinear linear;
    TNxInterpolatorProfileSinusoidal sinusoidal;
    TNxInterpolatorProfileParabolic parabolic;
    for (TNxInterpolatorProfile* profile :
         {static_cast<TNxInterpolatorProfile*>(&linear), static_cast<TNxInterpolatorProfile*>(&sinusoidal),
          static_cast<TNxInterpolatorProfile*>(&parabolic)})
        profile->SetDomain(2.0, 4.0);
    struct Case {
        double x, linear, sinusoidal;
    };
    // On the domain 2 to 4 the value 2.5 lies a quarter of the way along. The sine runs from -pi/2
    // to pi/2, so it is taken at -pi/4: (-0.7071 + 1) / 2 = 0.1464.
    const double quarter = (std::sin(-0.25 * std::numbers::pi) + 1.0) / 2.0; // about 0.1464
    // The values 1 and 5 lie outside the domain and are held at 0 and 1.
    for (const Case c : {Case{1.0, 0.0, 0.0}, Case{2.0, 0.0, 0.0}, Case{2.5, 0.25, quarter}, Case{3.0, 0.5, 0.5},
                         Case{4.0, 1.0, 1.0}, Case{5.0, 1.0, 1.0}}) {
        EXPECT_DOUBLE_EQ(linear.GetParameter(c.x), c.linear) << c.x;
        // With its default settings the parabolic profile gives the same values as the linear one
        // at these points, so it shares that column.
        EXPECT_DOUBLE_EQ(parabolic.GetParameter(c.x), c.linear) << c.x;
        EXPECT_NEAR(sinusoidal.GetParameter(c.x), c.sinusoidal, 1e-12) << c.x;
    }
    EXPECT_NEAR(quarter, 0.1464, 1e-4);

    // A domain of one value: before it 0, at it and after it 1, never a division by zero.
    linear.SetDomain(3.0, 3.0);
    sinusoidal.SetDomain(3.0, 3.0);
    EXPECT_EQ(linear.GetParameter(2.0), 0.0);
    EXPECT_EQ(linear.GetParameter(3.0), 1.0);
    EXPECT_EQ(sinusoidal.GetParameter(3.0), 1.0);

    const TNxInterpolatorProfileParabolic copy = TNxInterpolatorProfileParabolic(0.1, 0.9);
    EXPECT_EQ(copy.GetP(), 0.1);
    EXPECT_EQ(copy.GetQ(), 0.9);
    EXPECT_EQ(TNxInterpolatorProfileParabolic().GetP(), 0.25);
}

TEST(CameraInterpolator, EndsAtBothCamerasAndMovesTargetDistanceAndFieldLinearly) {
    QGxWorldCamera start = Camera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    QGxWorldCamera end = Camera({4, 2, 2}, {4, 2, -2}, {0, 1, 0}); // same orientation, distance 4
    start.SetFieldOfView(-1, 1, -2, 2);
    end.SetFieldOfView(-3, 3, -4, 4);
    end.SetPerspective(true);
    TNxWorldCameraInterpolator interpolator(start, end);

    // GetCamera returns a reference. Each camera is checked before the next call, so the checks do
    // not depend on an earlier result staying as it was.
    const QGxWorldCamera& at0 = interpolator.GetCamera(0.0f);
    ExpectNear(at0.GetPosition() - BqGePoint3d::kOrigin, start.GetPosition() - BqGePoint3d::kOrigin, "eye at 0");
    ExpectNear(at0.GetUpVector(), start.GetUpVector(), "up at 0");

    const QGxWorldCamera& half = interpolator.GetCamera(0.5f);
    ExpectNear(half.GetTarget() - BqGePoint3d::kOrigin, BqGeVector3d(2, 1, -1), "target halfway");
    // The distance goes from 10 to 4, so 7 halfway. In the same way the left edge goes from -1 to
    // -3 and gives -2, and the top from 2 to 4 and gives 3.
    EXPECT_NEAR(half.GetDistance(), 7.0, 1e-9);
    ExpectNear(half.GetViewDirection(), BqGeVector3d(0, 0, -1), "an unchanged orientation stays");
    double l = 0, r = 0, b = 0, t = 0;
    half.GetFieldOfView(l, r, b, t);
    EXPECT_DOUBLE_EQ(l, -2.0);
    EXPECT_DOUBLE_EQ(t, 3.0);
    EXPECT_TRUE(half.IsPerspective()) << "the projection is the end camera's";

    const QGxWorldCamera& at1 = interpolator.GetCamera(1.0f);
    ExpectNear(at1.GetPosition() - BqGePoint3d::kOrigin, end.GetPosition() - BqGePoint3d::kOrigin, "eye at 1");
    ExpectNear(at1.GetTarget() - BqGePoint3d::kOrigin, end.GetTarget() - BqGePoint3d::kOrigin, "target at 1");

    // The distance never reaches zero, even where the cameras would pass through their target.
    TNxWorldCameraInterpolator shrinking(Camera({0, 0, 1}, {0, 0, 0}, {0, 1, 0}),
                                         Camera({0, 0, 3}, {0, 0, 2}, {0, 1, 0}));
    EXPECT_GE(shrinking.GetCamera(-1.0f).GetDistance(), 1e-6 * 0.999);
}

// Turns one front camera towards several end cameras and compares direction and up with the slerp
// at three points on the way. Both ends lie 10 from the target, so the distance has to stay at 10
// throughout.
TEST(CameraInterpolator, TurnsTheShortWayAsASphericalInterpolationDoes) {
    const QGxWorldCamera front = Camera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    struct Case {
        const char* name;
        QGxWorldCamera end;
    };
    const Case cases[] = {
        {"quarter turn about y", Camera({10, 0, 0}, {0, 0, 0}, {0, 1, 0})},
        {"three quarters the other way", Camera({-10, 0, 0}, {0, 0, 0}, {0, 1, 0})},
        {"roll and tilt", Camera({0, 10, 0}, {0, 0, 0}, {1, 0, 0})},
        {"half turn", Camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0})},
    };
    for (const Case& c : cases) {
        TNxWorldCameraInterpolator interpolator(front, c.end);
        const BqGeQuaternion a = Frame(front);
        const BqGeQuaternion b = Frame(c.end);
        for (const float t : {0.25f, 0.5f, 0.75f}) {
            const QGxWorldCamera& camera = interpolator.GetCamera(t);
            // The spherical interpolation between the frames along the shorter arc. At a half turn both
            // ways are equally short: there the direction must still sweep evenly from front to back.
            const BqGeQuaternion shorter = BqGeQuaternion::slerp(a, b, t);
            const BqGeVector3d direction = camera.GetViewDirection();
            const BqGeVector3d up = camera.GetUpVector();
            const bool matchesShorter = (direction - shorter.rotate(BqGeVector3d::kXAxis)).length() < 1e-6 &&
                                        (up - shorter.rotate(BqGeVector3d::kYAxis)).length() < 1e-6;
            if (std::string(c.name) == "half turn") {
                // The front camera looks along z = -1 and the back one along z = 1. An even sweep
                // gives -cos(pi t): about -0.707 at a quarter, 0 halfway and 0.707 at three
                // quarters.
                EXPECT_NEAR(direction.z, -std::cos(std::numbers::pi * t), 1e-6) << c.name << " at " << t;
                // Only the length of the up vector is checked here, because the axis of a half
                // turn is not fixed by its two ends.
                EXPECT_NEAR(up.length(), 1.0, 1e-9);
            } else {
                EXPECT_TRUE(matchesShorter) << c.name << " at " << t;
            }
            EXPECT_NEAR(camera.GetDistance(), 10.0, 1e-9) << c.name;
        }
    }
}
