#pragma once

#include "bqge/Point3d.h"

class BqGeLinearEnt3d;

/// What planes and bounded planes share: a point on the plane and a unit normal. A degenerate plane has
/// the zero normal; its queries give zero distances and the projections return the point itself.
class BqGePlanarEnt {
public:
    const BqGePoint3d& pointOnPlane() const { return m_origin; }
    const BqGeVector3d& normal() const { return m_normal; }
    bool isDegenerate() const { return m_normal.isZeroLength(); }

    /// Positive on the side the normal points to.
    double signedDistanceTo(const BqGePoint3d& p) const { return m_normal.dotProduct(p - m_origin); }
    bool isOn(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isParallelTo(const BqGePlanarEnt& other, const BqGeTol& tol = BqGeContext::gTol) const;
    /// Parallel and through the same points.
    bool isCoplanarTo(const BqGePlanarEnt& other, const BqGeTol& tol = BqGeContext::gTol) const;

    /// The point of the infinite plane where the line meets it, with the matching point of the line in
    /// `pointOnLine`. A line parallel to the plane meets it nowhere: the answer is then the foot of the
    /// line's own point, which is as close as any.
    BqGePoint3d closestPointToLinearEnt(const BqGeLinearEnt3d& line, BqGePoint3d& pointOnLine,
                                        const BqGeTol& tol = BqGeContext::gTol) const;

protected:
    constexpr BqGePlanarEnt() = default;
    BqGePlanarEnt(const BqGePoint3d& origin, const BqGeVector3d& normal)
        : m_origin(origin), m_normal(normal.normal()) {}
    struct UnitNormal {};
    /// For a normal known to be of unit length; usable in constant expressions.
    constexpr BqGePlanarEnt(const BqGePoint3d& origin, const BqGeVector3d& unitNormal, UnitNormal)
        : m_origin(origin), m_normal(unitNormal) {}

    BqGePoint3d m_origin;
    BqGeVector3d m_normal = BqGeVector3d::kZAxis;
};
