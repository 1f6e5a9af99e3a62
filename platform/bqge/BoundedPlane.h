#pragma once

#include "bqge/PlanarEnt.h"

/// A bounded piece of a plane: the parallelogram origin + s u + t v for s, t in [0, 1].
class BqGeBoundedPlane : public BqGePlanarEnt {
public:
    BqGeBoundedPlane() = default;
    BqGeBoundedPlane(const BqGePoint3d& origin, const BqGeVector3d& uVec, const BqGeVector3d& vVec);
    /// The parallelogram with corner `origin` and sides to p1 and p2.
    BqGeBoundedPlane(const BqGePoint3d& p1, const BqGePoint3d& origin, const BqGePoint3d& p2)
        : BqGeBoundedPlane(origin, p1 - origin, p2 - origin) {}

    /// The parallelogram's point nearest to p: the foot of the perpendicular when it falls inside, else
    /// the nearest point of the border. A degenerate parallelogram (collinear sides) is its sides.
    BqGePoint3d closestPointTo(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    double distanceTo(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const {
        return closestPointTo(p, tol).distanceTo(p);
    }
    /// On the plane and within the parallelogram.
    bool isOn(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;

private:
    BqGeVector3d m_u = BqGeVector3d::kXAxis;
    BqGeVector3d m_v = BqGeVector3d::kYAxis;
};
