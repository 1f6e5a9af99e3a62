/*
 * Converts rotations between angle and axis, matrix and quaternion form, and composes, applies and
 * interpolates them. GLM does the matrix conversion, product and slerp, reached through two small
 * adapters that keep its types out of the header. Functions that read a rotation normalise a copy
 * first, so a stored quaternion of other than unit length does not add a scale.
 */
#include "bqge/Quaternion.h"

#include "bqge/Matrix3d.h"

#include <glm/gtc/quaternion.hpp>

#include <numbers>

namespace {

glm::dquat ToGlm(const BqGeQuaternion& q) { return glm::dquat(q.w, q.x, q.y, q.z); }
BqGeQuaternion FromGlm(const glm::dquat& q) { return {q.w, q.x, q.y, q.z}; }

} // namespace

BqGeQuaternion::BqGeQuaternion(double angle, const BqGeVector3d& axis) {
    const BqGeVector3d k = axis.normal();
    if (k.isZeroLength())
        return;
    const double s = std::sin(0.5 * angle);
    w = std::cos(0.5 * angle);
    x = k.x * s;
    y = k.y * s;
    z = k.z * s;
}

BqGeQuaternion::BqGeQuaternion(const BqGeMatrix3d& m) {
    BqGePoint3d origin;
    BqGeVector3d ax, ay, az;
    m.getCoordSystem(origin, ax, ay, az);
    ax.normalize();
    ay.normalize();
    az.normalize();
    glm::dmat3 r(1.0);
    for (int row = 0; row < 3; ++row) {
        // GLM indexes the column first, so each axis fills one column. getMatrix swaps the indices
        // for the same reason.
        r[0][row] = ax[row];
        r[1][row] = ay[row];
        r[2][row] = az[row];
    }
    // The largest-diagonal extraction, which stays exact when the trace is -1 (half turns).
    *this = FromGlm(glm::normalize(glm::quat_cast(r)));
}

void BqGeQuaternion::getAngleAndAxis(double& angle, BqGeVector3d& axis) const {
    BqGeQuaternion q = *this;
    q.normalize();
    const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Since s is not negative, atan2 gives a half angle in [0, pi]. For w = -1 and a zero vector
    // part it gives pi, so the angle is 2pi, which the next step brings to 0.
    angle = 2.0 * std::atan2(s, q.w);
    if (angle >= 2.0 * std::numbers::pi)
        angle -= 2.0 * std::numbers::pi;
    axis = s > 0.0 ? BqGeVector3d(q.x / s, q.y / s, q.z / s) : BqGeVector3d::kZAxis;
}

BqGeMatrix3d BqGeQuaternion::getMatrix() const {
    const glm::dmat3 r = glm::mat3_cast(glm::normalize(ToGlm(*this)));
    BqGeMatrix3d m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.entry[row][col] = r[col][row];
    return m;
}

BqGeVector3d BqGeQuaternion::rotate(const BqGeVector3d& v) const {
    const glm::dvec3 r = glm::normalize(ToGlm(*this)) * glm::dvec3(v.x, v.y, v.z);
    return {r.x, r.y, r.z};
}

// The product applies q first, then this rotation.
BqGeQuaternion BqGeQuaternion::operator*(const BqGeQuaternion& q) const { return FromGlm(ToGlm(*this) * ToGlm(q)); }

double BqGeQuaternion::length() const { return std::sqrt(w * w + x * x + y * y + z * z); }

BqGeQuaternion& BqGeQuaternion::normalize() {
    const double len = length();
    if (len == 0.0)
        return *this = BqGeQuaternion();
    w /= len;
    x /= len;
    y /= len;
    z /= len;
    return *this;
}

BqGeQuaternion BqGeQuaternion::slerp(const BqGeQuaternion& a, const BqGeQuaternion& b, double t) {
    glm::dquat qa = glm::normalize(ToGlm(a)), qb = glm::normalize(ToGlm(b));
    // q and -q are the same rotation; a negative dot product means that the other sign of qb is
    // nearer to qa.
    if (glm::dot(qa, qb) < 0.0)
        qb = -qb;
    return FromGlm(glm::slerp(qa, qb, t));
}
