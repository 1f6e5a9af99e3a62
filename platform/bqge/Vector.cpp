/*
 * Computes angles, direction tests, rotations and projections for 2D and 3D vectors. Angles come
 * from atan2 of cross and dot products, which needs no unit vectors and stays accurate near 0 and
 * pi. The direction tests reject zero vectors first, then compare a sine or cosine with the vector
 * tolerance, so the lengths do not affect the threshold.
 */
#include "bqge/Matrix3d.h"
#include "bqge/Vector2d.h"
#include "bqge/Vector3d.h"

#include <algorithm>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sine of the angle between two vectors of any length; 0 when either is zero.
template <class V> double SinOfAngle(const V& a, const V& b, double crossLength) {
    const double la = a.length(), lb = b.length();
    return la == 0.0 || lb == 0.0 ? 0.0 : crossLength / (la * lb);
}

} // namespace

// --- 2D ---

double BqGeVector2d::angle() const {
    const double a = std::atan2(y, x);
    // atan2 gives negative angles below the x axis: (0, -1) gives -pi/2, which becomes 3pi/2.
    return a < 0.0 ? a + kTwoPi : a;
}

double BqGeVector2d::angleTo(const BqGeVector2d& v) const {
    return std::fabs(std::atan2(crossProduct(v), dotProduct(v)));
}

bool BqGeVector2d::isParallelTo(const BqGeVector2d& v, const BqGeTol& tol) const {
    // A zero vector has no direction. Without this check, the 0 that SinOfAngle returns for it
    // would pass as parallel.
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    return std::fabs(SinOfAngle(*this, v, crossProduct(v))) <= tol.equalVector();
}

bool BqGeVector2d::isCodirectionalTo(const BqGeVector2d& v, const BqGeTol& tol) const {
    // Opposite vectors are parallel too; the sign of the dot product rules them out.
    return isParallelTo(v, tol) && dotProduct(v) > 0.0;
}

bool BqGeVector2d::isPerpendicularTo(const BqGeVector2d& v, const BqGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    return std::fabs(normal().dotProduct(v.normal())) <= tol.equalVector();
}

// --- 3D ---

BqGeVector3d BqGeVector3d::perpVector() const {
    // Crossing with the axis of the smallest component avoids a nearly parallel pair, so the
    // result keeps at least about 0.8 of this vector's length. It is not normalised: (0, 0, 5)
    // gives (0, 5, 0).
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax <= ay && ax <= az)
        return crossProduct(kXAxis);
    if (ay <= az)
        return crossProduct(kYAxis);
    return crossProduct(kZAxis);
}

int BqGeVector3d::largestElement() const {
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    // Ties go to the lower index, so (3, -3, 1) gives 0.
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

double BqGeVector3d::angleTo(const BqGeVector3d& v) const {
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

double BqGeVector3d::angleTo(const BqGeVector3d& v, const BqGeVector3d& reference) const {
    const BqGeVector3d c = crossProduct(v);
    // The cross product has no sign of its own, so the reference supplies it: a quarter turn
    // clockwise about the reference gives -pi/2, then 3pi/2.
    const double sign = c.dotProduct(reference) < 0.0 ? -1.0 : 1.0;
    double a = std::atan2(sign * c.length(), dotProduct(v));
    if (a < 0.0)
        a += kTwoPi;
    // A tiny negative angle plus 2pi can round to 2pi itself; folding it to 0 keeps the range
    // half-open.
    return a >= kTwoPi ? 0.0 : a;
}

BqGeVector3d& BqGeVector3d::rotateBy(double angle, const BqGeVector3d& axis) {
    const BqGeVector3d k = axis.normal();
    if (k.isZeroLength())
        return *this;
    // Rodrigues' formula.
    const double c = std::cos(angle), s = std::sin(angle);
    // The right-hand side is complete before the assignment, so all three terms read the unrotated
    // vector.
    return *this = *this * c + k.crossProduct(*this) * s + k * (k.dotProduct(*this) * (1.0 - c));
}

BqGeVector3d& BqGeVector3d::transformBy(const BqGeMatrix3d& m) { return *this = m * *this; }

BqGeVector3d BqGeVector3d::orthoProject(const BqGeVector3d& planeNormal) const {
    const BqGeVector3d n = planeNormal.normal();
    const double along = n.dotProduct(*this);
    // Already in the plane to working precision: unchanged, bit for bit.
    if (std::fabs(along) <= 4.0 * kEpsilon * length())
        return *this;
    return *this - n * along;
}

bool BqGeVector3d::isParallelTo(const BqGeVector3d& v, const BqGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    return SinOfAngle(*this, v, crossProduct(v).length()) <= tol.equalVector();
}

bool BqGeVector3d::isCodirectionalTo(const BqGeVector3d& v, const BqGeTol& tol) const {
    return isParallelTo(v, tol) && dotProduct(v) > 0.0;
}

bool BqGeVector3d::isPerpendicularTo(const BqGeVector3d& v, const BqGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    // With both vectors normalised, the dot product is the cosine of the angle, which is near 0
    // for a right angle.
    return std::fabs(normal().dotProduct(v.normal())) <= tol.equalVector();
}
