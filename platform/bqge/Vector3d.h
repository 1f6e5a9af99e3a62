#pragma once

#include "bqge/Tol.h"

#include <cmath>

class BqGeMatrix3d;

/// A direction or displacement in space. Matrices map it without their translation.
class BqGeVector3d {
public:
    static constexpr double kEpsilon = 2.220446049250313e-16;
    static const BqGeVector3d kIdentity; ///< the zero vector
    static const BqGeVector3d kXAxis;
    static const BqGeVector3d kYAxis;
    static const BqGeVector3d kZAxis;

    constexpr BqGeVector3d() = default;
    constexpr BqGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    constexpr BqGeVector3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }

    constexpr double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    constexpr double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

    constexpr BqGeVector3d operator+(const BqGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr BqGeVector3d operator-(const BqGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr BqGeVector3d operator-() const { return {-x, -y, -z}; }
    constexpr BqGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr BqGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    constexpr BqGeVector3d& operator+=(const BqGeVector3d& v) { return set(x + v.x, y + v.y, z + v.z); }
    constexpr BqGeVector3d& operator-=(const BqGeVector3d& v) { return set(x - v.x, y - v.y, z - v.z); }
    constexpr BqGeVector3d& operator*=(double s) { return set(x * s, y * s, z * s); }
    constexpr BqGeVector3d& operator/=(double s) { return set(x / s, y / s, z / s); }
    friend constexpr BqGeVector3d operator*(double s, const BqGeVector3d& v) { return v * s; }

    constexpr double dotProduct(const BqGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr BqGeVector3d crossProduct(const BqGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    constexpr double lengthSqrd() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSqrd()); }

    bool isZeroLength(const BqGeTol& tol = BqGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isUnitLength(const BqGeTol& tol = BqGeContext::gTol) const {
        return std::fabs(length() - 1.0) <= tol.equalVector();
    }

    /// The unit vector; the zero vector for a vector of zero length under `tol`. A vector already of unit
    /// length to working precision comes back bit for bit, so that normalising is idempotent.
    BqGeVector3d normal(const BqGeTol& tol = BqGeContext::gTol) const {
        const double len = length();
        if (std::fabs(len - 1.0) <= 4.0 * kEpsilon)
            return *this;
        return len <= tol.equalVector() ? BqGeVector3d() : BqGeVector3d(x / len, y / len, z / len);
    }
    BqGeVector3d& normalize(const BqGeTol& tol = BqGeContext::gTol) { return *this = normal(tol); }
    constexpr BqGeVector3d& negate() { return set(-x, -y, -z); }

    /// A vector perpendicular to this one, not normalised: the cross product with the axis along which
    /// this vector is smallest. The zero vector for the zero vector.
    BqGeVector3d perpVector() const;
    /// The index (0, 1 or 2) of the component of largest magnitude; ties go to the lower index.
    int largestElement() const;

    /// Unsigned angle to `v`, in [0, pi]; 0 when either has zero length.
    double angleTo(const BqGeVector3d& v) const;
    /// Angle from this vector to `v` counter-clockwise about `reference`, in [0, 2pi).
    double angleTo(const BqGeVector3d& v, const BqGeVector3d& reference) const;

    BqGeVector3d& rotateBy(double angle, const BqGeVector3d& axis);
    /// Maps by the matrix's linear part (no translation).
    BqGeVector3d& transformBy(const BqGeMatrix3d& m);
    /// The component perpendicular to `planeNormal`.
    BqGeVector3d orthoProject(const BqGeVector3d& planeNormal) const;

    bool isEqualTo(const BqGeVector3d& v, const BqGeTol& tol = BqGeContext::gTol) const {
        return (*this - v).length() <= tol.equalVector();
    }
    bool isParallelTo(const BqGeVector3d& v, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isCodirectionalTo(const BqGeVector3d& v, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isPerpendicularTo(const BqGeVector3d& v, const BqGeTol& tol = BqGeContext::gTol) const;

    /// Equality within the global tolerance.
    bool operator==(const BqGeVector3d& v) const { return isEqualTo(v); }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr BqGeVector3d BqGeVector3d::kIdentity{0.0, 0.0, 0.0};
inline constexpr BqGeVector3d BqGeVector3d::kXAxis{1.0, 0.0, 0.0};
inline constexpr BqGeVector3d BqGeVector3d::kYAxis{0.0, 1.0, 0.0};
inline constexpr BqGeVector3d BqGeVector3d::kZAxis{0.0, 0.0, 1.0};
