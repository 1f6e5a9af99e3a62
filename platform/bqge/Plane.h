#pragma once

#include "bqge/PlanarEnt.h"

class BqGeMatrix3d;

/// An unbounded plane: a point on it and its unit normal.
class BqGePlane : public BqGePlanarEnt {
public:
    static const BqGePlane kXYPlane;
    static const BqGePlane kYZPlane;
    static const BqGePlane kZXPlane;

    /// The xy plane.
    constexpr BqGePlane() = default;
    /// The normal is normalised; a zero normal makes a degenerate plane.
    BqGePlane(const BqGePoint3d& origin, const BqGeVector3d& normal) : BqGePlanarEnt(origin, normal) {}
    /// The plane a x + b y + c z + d = 0; degenerate when (a, b, c) is zero.
    BqGePlane(double a, double b, double c, double d);
    /// Through three points, normal (p2 - p1) x (p3 - p1); degenerate for collinear points.
    BqGePlane(const BqGePoint3d& p1, const BqGePoint3d& p2, const BqGePoint3d& p3);

    BqGePlane& set(const BqGePoint3d& origin, const BqGeVector3d& normal) { return *this = BqGePlane(origin, normal); }

    /// a x + b y + c z + d = 0 with (a, b, c) the unit normal.
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    double distanceTo(const BqGePoint3d& p) const { return std::fabs(signedDistanceTo(p)); }
    BqGePoint3d closestPointTo(const BqGePoint3d& p) const { return p - m_normal * signedDistanceTo(p); }
    /// The point where the infinite line through `p` along `dir` crosses the plane; false when the line
    /// is parallel to it (or lies in it) or the plane is degenerate.
    bool intersectWith(const BqGePoint3d& p, const BqGeVector3d& dir, BqGePoint3d& result,
                       const BqGeTol& tol = BqGeContext::gTol) const;
    /// Where a line, ray or segment crosses the plane; false when it is parallel to the plane, lies in
    /// it, or stops short of it.
    bool intersectWith(const BqGeLinearEnt3d& line, BqGePoint3d& result, const BqGeTol& tol = BqGeContext::gTol) const;
    /// The line where two planes meet; false for parallel planes.
    bool intersectWith(const BqGePlane& other, BqGePoint3d& pointOnLine, BqGeVector3d& direction,
                       const BqGeTol& tol = BqGeContext::gTol) const;

    /// Maps the point and the normal (by the inverse transpose, so that the plane stays the image of
    /// itself under a non-uniform scaling).
    BqGePlane& transformBy(const BqGeMatrix3d& m);

    /// Same plane and orientation within the tolerance.
    bool isEqualTo(const BqGePlane& other, const BqGeTol& tol = BqGeContext::gTol) const;
    bool operator==(const BqGePlane& other) const { return isEqualTo(other); }

private:
    using UnitNormalTag = UnitNormal;
    constexpr BqGePlane(const BqGePoint3d& origin, const BqGeVector3d& unitNormal, UnitNormal tag)
        : BqGePlanarEnt(origin, unitNormal, tag) {}
    friend struct BqGePlaneConstants;
};

struct BqGePlaneConstants {
    static constexpr BqGePlane make(const BqGeVector3d& unitNormal) {
        return BqGePlane(BqGePoint3d::kOrigin, unitNormal, BqGePlane::UnitNormalTag{});
    }
};

inline constexpr BqGePlane BqGePlane::kXYPlane = BqGePlaneConstants::make(BqGeVector3d::kZAxis);
inline constexpr BqGePlane BqGePlane::kYZPlane = BqGePlaneConstants::make(BqGeVector3d::kXAxis);
inline constexpr BqGePlane BqGePlane::kZXPlane = BqGePlaneConstants::make(BqGeVector3d::kYAxis);
