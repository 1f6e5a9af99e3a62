/*
 * Represents a 3D position as three plain doubles, with BqGeVector3d as the type of the difference
 * between two positions. Sums, differences and comparisons are inline, while mapping by a matrix,
 * rotation and projection on a plane are defined in the source file. The moving operations change
 * the point in place and return it, so calls can be chained; orthoProject returns a new point.
 */
#pragma once

#include "bqge/Point2d.h"
#include "bqge/Vector3d.h"

// Forward declarations are enough for reference parameters. Plane.h itself needs the complete
// point type, so including it from this header would make a cycle.
class BqGeMatrix3d;
class BqGePlane;

/// A position in space. Matrices map it with their translation.
class BqGePoint3d {
public:
    static const BqGePoint3d kOrigin;

    constexpr BqGePoint3d() = default;
    constexpr BqGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    constexpr BqGePoint3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }

    // Unchecked: 0 is x, 1 is y, and any other index falls through to z.
    constexpr double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    constexpr double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

    constexpr BqGePoint3d operator+(const BqGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr BqGePoint3d operator-(const BqGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr BqGeVector3d operator-(const BqGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr BqGePoint3d& operator+=(const BqGeVector3d& v) { return set(x + v.x, y + v.y, z + v.z); }
    constexpr BqGePoint3d& operator-=(const BqGeVector3d& v) { return set(x - v.x, y - v.y, z - v.z); }
    /// Scaling about the origin.
    constexpr BqGePoint3d operator*(double s) const { return {x * s, y * s, z * s}; }

    constexpr BqGeVector3d asVector() const { return {x, y, z}; }
    double distanceTo(const BqGePoint3d& p) const { return (*this - p).length(); }

    BqGePoint3d& transformBy(const BqGeMatrix3d& m);
    BqGePoint3d& rotateBy(double angle, const BqGeVector3d& axis, const BqGePoint3d& center = kOrigin);
    /// The foot of the perpendicular on the plane.
    BqGePoint3d orthoProject(const BqGePlane& plane) const;

    // A distance exactly at the tolerance still counts as equal. The relation is not transitive:
    // with the default 1e-10, x = 0 equals 0.8e-10, which equals 1.6e-10, but 0 does not equal
    // 1.6e-10.
    bool isEqualTo(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const {
        return distanceTo(p) <= tol.equalPoint();
    }
    /// Equality within the global tolerance.
    bool operator==(const BqGePoint3d& p) const { return isEqualTo(p); }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr BqGePoint3d BqGePoint3d::kOrigin{0.0, 0.0, 0.0};
