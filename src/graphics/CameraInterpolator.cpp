/*
 * Turns a driving value into the done fraction of a view transition and computes the camera at
 * such a fraction between two views. The profiles share Fraction, whose marks for values outside
 * the domain each GetParameter turns into 0 or 1. GetCamera blends target, distance, orientation
 * and field of view separately, then builds the position from them, overwriting one member camera
 * on each call.
 */
#include "graphics/CameraInterpolator.h"

#include "bqge/Matrix3d.h"
#include "bqge/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMinimumDistance = 1e-6;

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

double TNxInterpolatorProfile::Fraction(double x) const {
    // The marks -1 and 2 lie outside the normal range, so callers can tell them from a real
    // fraction. With a domain of 2 to 6, x = 3 gives 0.25.
    if (x < m_a)
        return -1.0;
    if (x > m_b)
        return 2.0;
    if (m_b == m_a)
        return 1.0; // x is the domain's only value
    return (x - m_a) / (m_b - m_a);
}

double TNxInterpolatorProfileLinear::GetParameter(double x) const {
    const double u = Fraction(x);
    return u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u;
}

double TNxInterpolatorProfileSinusoidal::GetParameter(double x) const {
    const double u = Fraction(x);
    if (u < 0.0)
        return 0.0;
    if (u > 1.0)
        return 1.0;
    // For u = 0.25 the sine is about -0.707, which gives about 0.146, less than the linear
    // profile's 0.25.
    return (std::sin((u - 0.5) * std::numbers::pi) + 1.0) / 2.0;
}

double TNxInterpolatorProfileParabolic::GetParameter(double x) const {
    const double u = Fraction(x);
    return u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u;
}

const QGxWorldCamera& TNxWorldCameraInterpolator::GetCamera(float t) {
    const double f = t;
    // Extrapolation can push the distance below zero: from 10 to 2 at t = 1.5 it would be -2. The
    // floor keeps the eye behind the target.
    const double distance = std::max(Lerp(m_start.GetDistance(), m_end.GetDistance(), f), kMinimumDistance);
    const BqGePoint3d target = m_start.GetTarget() + (m_end.GetTarget() - m_start.GetTarget()) * f;

    // The frames (direction, corrected up, side) of both cameras, and the share t of the turn between them.
    const BqGeVector3d d1 = m_start.GetViewDirection();
    const BqGeVector3d d2 = m_end.GetViewDirection();
    const BqGeVector3d u1 = m_start.GetUpVector().normal();
    const BqGeVector3d u2 = m_end.GetUpVector().normal();
    const BqGeVector3d s1 = d1.crossProduct(u1).normal();
    const BqGeVector3d s2 = d2.crossProduct(u2).normal();
    // The up vectors need not be perpendicular to the view directions, so each is rebuilt as side
    // cross direction before the frames are aligned.
    const BqGeMatrix3d align = BqGeMatrix3d::alignCoordSys(BqGePoint3d::kOrigin, d1, s1.crossProduct(d1), s1,
                                                           BqGePoint3d::kOrigin, d2, s2.crossProduct(d2), s2);
    double angle = 0.0;
    BqGeVector3d axis;
    BqGeQuaternion(align).getAngleAndAxis(angle, axis);
    // A turn of 270 degrees becomes -90. This must precede the scaling by f, because half of 270
    // would pass as a valid 135.
    if (angle > std::numbers::pi)
        angle -= 2.0 * std::numbers::pi;
    else if (angle < -std::numbers::pi)
        angle += 2.0 * std::numbers::pi;
    angle *= f;
    BqGeMatrix3d rotation; // identity
    if (angle != 0.0 && !axis.isZeroLength())
        rotation.setToRotation(angle, axis);

    m_result.SetView(target - (rotation * d1) * distance, target, rotation * m_start.GetUpVector().normal());
    // A projection type cannot be blended, so the end camera's type applies at every fraction,
    // even at 0.
    m_result.SetProjectionType(m_end.GetProjectionType());
    double l1 = 0, r1 = 0, b1 = 0, t1 = 0, l2 = 0, r2 = 0, b2 = 0, t2 = 0;
    m_start.GetFieldOfView(l1, r1, b1, t1);
    m_end.GetFieldOfView(l2, r2, b2, t2);
    m_result.SetFieldOfView(Lerp(l1, l2, f), Lerp(r1, r2, f), Lerp(b1, b2, f), Lerp(t1, t2, f));
    return m_result;
}
