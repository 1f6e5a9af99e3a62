#pragma once

#include "bqge/Vector3d.h"

class BqGeMatrix3d;

/// A rotation as a unit quaternion w + x i + y j + z k.
class BqGeQuaternion {
public:
    /// No rotation.
    constexpr BqGeQuaternion() = default;
    constexpr BqGeQuaternion(double ww, double xx, double yy, double zz) : w(ww), x(xx), y(yy), z(zz) {}
    /// Rotation by `angle` radians counter-clockwise about `axis`; a zero axis gives no rotation.
    BqGeQuaternion(double angle, const BqGeVector3d& axis);
    /// The rotation part of the matrix (its axes are normalised first, so a uniform scale is ignored).
    /// Exact for half turns, where the rotation angle is pi.
    explicit BqGeQuaternion(const BqGeMatrix3d& m);

    /// The angle in [0, 2pi) and the unit axis; the z axis for no rotation.
    void getAngleAndAxis(double& angle, BqGeVector3d& axis) const;
    /// The rotation as a matrix (no translation).
    BqGeMatrix3d getMatrix() const;
    BqGeVector3d rotate(const BqGeVector3d& v) const;

    BqGeQuaternion operator*(const BqGeQuaternion& q) const;
    BqGeQuaternion conjugate() const { return {w, -x, -y, -z}; }
    BqGeQuaternion& normalize();
    double length() const;
    /// Spherical interpolation along the shorter arc, t in [0, 1].
    static BqGeQuaternion slerp(const BqGeQuaternion& a, const BqGeQuaternion& b, double t);

    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
