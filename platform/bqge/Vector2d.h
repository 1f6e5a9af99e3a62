#pragma once

#include "bqge/Tol.h"

#include <cmath>

/// A direction or displacement in the plane.
class BqGeVector2d {
public:
    static const BqGeVector2d kIdentity; ///< the zero vector
    static const BqGeVector2d kXAxis;
    static const BqGeVector2d kYAxis;

    constexpr BqGeVector2d() = default;
    constexpr BqGeVector2d(double xx, double yy) : x(xx), y(yy) {}

    constexpr BqGeVector2d& set(double xx, double yy) {
        x = xx;
        y = yy;
        return *this;
    }

    constexpr double operator[](int i) const { return i == 0 ? x : y; }
    constexpr double& operator[](int i) { return i == 0 ? x : y; }

    constexpr BqGeVector2d operator+(const BqGeVector2d& v) const { return {x + v.x, y + v.y}; }
    constexpr BqGeVector2d operator-(const BqGeVector2d& v) const { return {x - v.x, y - v.y}; }
    constexpr BqGeVector2d operator-() const { return {-x, -y}; }
    constexpr BqGeVector2d operator*(double s) const { return {x * s, y * s}; }
    constexpr BqGeVector2d operator/(double s) const { return {x / s, y / s}; }
    constexpr BqGeVector2d& operator+=(const BqGeVector2d& v) { return set(x + v.x, y + v.y); }
    constexpr BqGeVector2d& operator-=(const BqGeVector2d& v) { return set(x - v.x, y - v.y); }
    constexpr BqGeVector2d& operator*=(double s) { return set(x * s, y * s); }
    constexpr BqGeVector2d& operator/=(double s) { return set(x / s, y / s); }
    friend constexpr BqGeVector2d operator*(double s, const BqGeVector2d& v) { return v * s; }

    constexpr double dotProduct(const BqGeVector2d& v) const { return x * v.x + y * v.y; }
    /// The z component of the 3D cross product: positive when `v` lies counter-clockwise of this.
    constexpr double crossProduct(const BqGeVector2d& v) const { return x * v.y - y * v.x; }
    constexpr double lengthSqrd() const { return x * x + y * y; }
    double length() const { return std::hypot(x, y); }

    bool isZeroLength(const BqGeTol& tol = BqGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isUnitLength(const BqGeTol& tol = BqGeContext::gTol) const {
        return std::fabs(length() - 1.0) <= tol.equalVector();
    }

    /// The unit vector; the zero vector for a vector of zero length under `tol`. A vector already of unit
    /// length to working precision comes back bit for bit.
    BqGeVector2d normal(const BqGeTol& tol = BqGeContext::gTol) const {
        const double len = length();
        if (std::fabs(len - 1.0) <= 4.0 * 2.220446049250313e-16)
            return *this;
        return len <= tol.equalVector() ? BqGeVector2d() : BqGeVector2d(x / len, y / len);
    }
    BqGeVector2d& normalize(const BqGeTol& tol = BqGeContext::gTol) { return *this = normal(tol); }
    constexpr BqGeVector2d& negate() { return set(-x, -y); }
    /// The vector turned a quarter turn counter-clockwise.
    constexpr BqGeVector2d perpVector() const { return {-y, x}; }
    BqGeVector2d& rotateBy(double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        return set(c * x - s * y, s * x + c * y);
    }

    /// Angle of this vector from the x axis, in [0, 2pi).
    double angle() const;
    /// Unsigned angle to `v`, in [0, pi].
    double angleTo(const BqGeVector2d& v) const;

    bool isEqualTo(const BqGeVector2d& v, const BqGeTol& tol = BqGeContext::gTol) const {
        return (*this - v).length() <= tol.equalVector();
    }
    bool isParallelTo(const BqGeVector2d& v, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isCodirectionalTo(const BqGeVector2d& v, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isPerpendicularTo(const BqGeVector2d& v, const BqGeTol& tol = BqGeContext::gTol) const;

    /// Equality within the global tolerance.
    bool operator==(const BqGeVector2d& v) const { return isEqualTo(v); }

    double x = 0.0;
    double y = 0.0;
};

inline constexpr BqGeVector2d BqGeVector2d::kIdentity{0.0, 0.0};
inline constexpr BqGeVector2d BqGeVector2d::kXAxis{1.0, 0.0};
inline constexpr BqGeVector2d BqGeVector2d::kYAxis{0.0, 1.0};
