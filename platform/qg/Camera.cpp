/*
 * Holds a view as eye, target, up vector, window and depth limits, and derives the viewing and
 * projection matrices from them on request. The setters store values unchecked; degenerate input
 * is dealt with when a matrix is built. View space has the eye at the origin looking along -z, so
 * depth limits in front of the eye are negative z values. The projection first widens the window
 * to the aspect and then maps depth to 0 at the near limit and 1 at the far one.
 */
#include "qg/Camera.h"

#include <algorithm>
#include <cmath>

namespace {
// How far in front of the eye a perspective near limit must stay, as a fraction of the far distance.
constexpr double kMinNearFraction = 1e-4;
} // namespace

QGxCamera::QGxCamera(double width, double height) { SetViewExtents(width, height); }

// `up` need be neither of unit length nor perpendicular to the view; `GetViewingMatrix`
// straightens it.
void QGxCamera::SetView(const BqGePoint3d& eye, const BqGePoint3d& target, const BqGeVector3d& up) {
    m_position = eye;
    m_target = target;
    m_up = up;
}

BqGeVector3d QGxCamera::GetViewDirection() const {
    const BqGeVector3d d = (m_target - m_position).normal();
    // With eye and target at the same point the view looks down -z, so callers get a usable
    // direction.
    return d.isZeroLength() ? BqGeVector3d(0.0, 0.0, -1.0) : d;
}

void QGxCamera::SetFieldOfView(double left, double right, double bottom, double top) {
    m_left = left;
    m_right = right;
    m_bottom = bottom;
    m_top = top;
}

void QGxCamera::GetFieldOfView(double& left, double& right, double& bottom, double& top) const {
    left = m_left;
    right = m_right;
    bottom = m_bottom;
    top = m_top;
}

void QGxCamera::SetViewExtents(double width, double height) {
    SetFieldOfView(-0.5 * width, 0.5 * width, -0.5 * height, 0.5 * height);
}

void QGxCamera::SetDepthLimits(double nearZ, double farZ) {
    m_near = nearZ;
    m_far = farZ;
}

void QGxCamera::GetDepthLimits(double& nearZ, double& farZ) const {
    nearZ = m_near;
    farZ = m_far;
}

BqGeMatrix3d QGxCamera::GetViewingMatrix() const {
    const BqGeVector3d back = -GetViewDirection(); // view +z
    BqGeVector3d right = m_up.crossProduct(back).normal();
    // An up vector parallel to the view direction gives a zero cross product; any perpendicular
    // then serves as right.
    if (right.isZeroLength())
        right = back.perpVector().normal();
    // Already of unit length, since `back` and `right` are perpendicular unit vectors.
    const BqGeVector3d up = back.crossProduct(right);
    BqGeMatrix3d m;
    const BqGeVector3d axes[3] = {right, up, back};
    const BqGeVector3d eye = m_position.asVector();
    for (int row = 0; row < 3; ++row) {
        m(row, 0) = axes[row].x;
        m(row, 1) = axes[row].y;
        m(row, 2) = axes[row].z;
        // Moves the eye to the origin. With the eye at (0, 0, 10) looking at the origin, the third
        // row ends in -10 and the target lands at z = -10.
        m(row, 3) = -axes[row].dotProduct(eye);
    }
    return m;
}

void QGxCamera::GetFittedFieldOfView(double aspect, double& left, double& right, double& bottom, double& top) const {
    GetFieldOfView(left, right, bottom, top);
    const double w = right - left;
    const double h = top - bottom;
    // Written as negated comparisons so that NaN is caught too; the window is then returned
    // unfitted.
    if (!(aspect > 0.0) || !(w > 0.0) || !(h > 0.0) || !std::isfinite(aspect))
        return;
    // The window only grows, about its centre, so nothing inside it is cut off. A 4 by 2 window
    // becomes 6 by 2 for aspect 3 and 4 by 4 for aspect 1.
    if (w / h < aspect) {
        const double half = 0.5 * h * aspect;
        const double c = 0.5 * (left + right);
        left = c - half;
        right = c + half;
    } else if (w / h > aspect) {
        const double half = 0.5 * w / aspect;
        const double c = 0.5 * (bottom + top);
        bottom = c - half;
        top = c + half;
    }
}

void QGxCamera::GetPerspectiveDepths(double& nearDistance, double& farDistance) const {
    // Turns view z into distances, in whichever order the limits were set: -1 and -100 give 1 and
    // 100.
    farDistance = std::max(-m_far, -m_near);
    nearDistance = std::min(-m_far, -m_near);
    // The whole range lies at or behind the eye, so the target distance, at least 1, stands in for
    // the far one.
    if (!(farDistance > 0.0))
        farDistance = std::max(1.0, GetDistance());
    // A near limit at or behind the eye would break the perspective division. With limits 5 and
    // -100, near becomes 0.01.
    nearDistance = std::max(nearDistance, farDistance * kMinNearFraction);
}

BqGeMatrix3d QGxCamera::GetProjectionMatrix(double aspect) const {
    double l = 0, r = 0, b = 0, t = 0;
    GetFittedFieldOfView(aspect, l, r, b, t);
    const double w = r - l != 0.0 ? r - l : 1.0;
    const double h = t - b != 0.0 ? t - b : 1.0;
    BqGeMatrix3d p;
    if (IsPerspective()) {
        const double d = std::max(GetDistance(), 1e-12);
        double n = 0, f = 0;
        GetPerspectiveDepths(n, f);
        // The window is measured at the target's distance d: a point there on the right edge gets
        // clip x = d, and dividing by w = d gives 1.
        p(0, 0) = 2.0 * d / w;
        p(0, 2) = (r + l) / w;
        p(1, 1) = 2.0 * d / h;
        p(1, 2) = (t + b) / h;
        // Equal limits would divide by zero; depth is then 0 throughout.
        if (f > n) {
            p(2, 2) = -f / (f - n);
            p(2, 3) = -f * n / (f - n);
        } else {
            p(2, 2) = 0.0;
            p(2, 3) = 0.0;
        }
        p(3, 2) = -1.0;
        p(3, 3) = 0.0;
    } else {
        p(0, 0) = 2.0 / w;
        p(0, 3) = -(r + l) / w;
        p(1, 1) = 2.0 / h;
        p(1, 3) = -(t + b) / h;
        // Signed and used as set, unlike in perspective: with near -1 and far -101 the range is
        // -100, z = -1 maps to 0 and z = -101 to 1. Swapped limits reverse the depth.
        const double range = m_far - m_near;
        if (range != 0.0) {
            p(2, 2) = 1.0 / range;
            p(2, 3) = -m_near / range;
        } else {
            p(2, 2) = 0.0;
            p(2, 3) = 0.0;
        }
    }
    return p;
}

// Exact comparison without tolerance, on the stored values and not the fitted window. Cameras that
// give the same matrices can still differ, for example by up vectors of different length.
bool operator==(const QGxCamera& a, const QGxCamera& b) {
    auto same = [](const BqGeVector3d& u, const BqGeVector3d& v) { return u.x == v.x && u.y == v.y && u.z == v.z; };
    return same(a.m_position.asVector(), b.m_position.asVector()) &&
           same(a.m_target.asVector(), b.m_target.asVector()) && same(a.m_up, b.m_up) &&
           a.m_projection == b.m_projection && a.m_left == b.m_left && a.m_right == b.m_right &&
           a.m_bottom == b.m_bottom && a.m_top == b.m_top && a.m_near == b.m_near && a.m_far == b.m_far;
}
