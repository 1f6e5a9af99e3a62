/*
 * Keeps 2D positions apart from displacements: subtracting two points gives a BqGeVector2d, and a
 * point plus or minus a vector gives a point. Distance, rotation and equality all go through that
 * difference vector.
 */
#pragma once

#include "bqge/Vector2d.h"

/// A position in the plane.
class BqGePoint2d {
public:
    static const BqGePoint2d kOrigin;

    constexpr BqGePoint2d() = default;
    constexpr BqGePoint2d(double xx, double yy) : x(xx), y(yy) {}

    constexpr BqGePoint2d& set(double xx, double yy) {
        x = xx;
        y = yy;
        return *this;
    }

    // There is no range check: index 0 is x and every other index, even -1 or 5, is y.
    constexpr double operator[](int i) const { return i == 0 ? x : y; }
    constexpr double& operator[](int i) { return i == 0 ? x : y; }

    constexpr BqGePoint2d operator+(const BqGeVector2d& v) const { return {x + v.x, y + v.y}; }
    constexpr BqGePoint2d operator-(const BqGeVector2d& v) const { return {x - v.x, y - v.y}; }
    constexpr BqGeVector2d operator-(const BqGePoint2d& p) const { return {x - p.x, y - p.y}; }
    constexpr BqGePoint2d& operator+=(const BqGeVector2d& v) { return set(x + v.x, y + v.y); }
    constexpr BqGePoint2d& operator-=(const BqGeVector2d& v) { return set(x - v.x, y - v.y); }
    /// Scaling about the origin.
    constexpr BqGePoint2d operator*(double s) const { return {x * s, y * s}; }

    constexpr BqGeVector2d asVector() const { return {x, y}; }
    double distanceTo(const BqGePoint2d& p) const { return (*this - p).length(); }
    BqGePoint2d& rotateBy(double angle, const BqGePoint2d& center = kOrigin) {
        // The offset from the centre is a temporary, so the point is written once, at the end. A
        // quarter turn of (2, 1) about (1, 1) turns offset (1, 0) into (0, 1) and gives (1, 2), up
        // to rounding.
        return *this = center + (*this - center).rotateBy(angle);
    }

    bool isEqualTo(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const {
        return distanceTo(p) <= tol.equalPoint();
    }
    /// Equality within the global tolerance.
    bool operator==(const BqGePoint2d& p) const { return isEqualTo(p); }

    double x = 0.0;
    double y = 0.0;
};

inline constexpr BqGePoint2d BqGePoint2d::kOrigin{0.0, 0.0};
