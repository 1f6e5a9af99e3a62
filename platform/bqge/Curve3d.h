#pragma once

#include "bqge/BoundBlock3d.h"
#include "bqge/EntityId.h"
#include "bqge/Point3d.h"

#include <memory>

class BqGeMatrix3d;
class BqGeLinearEnt3d;

/// A parametric curve in space: lines, arcs, ellipses and splines. Every query takes the curve's own
/// parameter interval; the closest-point queries search the whole curve (a global minimum, not the
/// nearest local one) and then polish the answer to full precision.
class BqGeCurve3d {
public:
    virtual ~BqGeCurve3d() = default;
    /// A copy of the same class; the caller owns it.
    virtual std::unique_ptr<BqGeCurve3d> copy() const = 0;
    virtual BqGe::EntityId type() const = 0;

    /// The parameter range. Unbounded lines report infinities.
    virtual void getInterval(double& lo, double& hi) const = 0;
    virtual BqGePoint3d evalPoint(double param) const = 0;
    /// Point and first two derivatives with respect to the parameter.
    virtual void evalDerivs(double param, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const = 0;

    virtual BqGeCurve3d& transformBy(const BqGeMatrix3d& m) = 0;
    /// The tight axis-aligned box of the curve.
    virtual BqGeBoundBlock3d orthoBoundBlock() const = 0;
    /// A tight block in the curve's own frame where it has one (plane curves), else the box.
    virtual BqGeBoundBlock3d boundBlock() const { return orthoBoundBlock(); }
    /// Start and end coincide.
    virtual bool isClosed(const BqGeTol& tol = BqGeContext::gTol) const;
    virtual bool isLinear() const { return false; }

    /// The curve's point nearest to `p`.
    BqGePoint3d closestPointTo(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    /// The parameter of that point.
    virtual double paramOf(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    /// The closest pair between this curve and `other`: returns the point on this curve, and the point
    /// on `other` in `pntOnOther`.
    BqGePoint3d closestPointTo(const BqGeCurve3d& other, BqGePoint3d& pntOnOther,
                               const BqGeTol& tol = BqGeContext::gTol) const;
    double distanceTo(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    double distanceTo(const BqGeCurve3d& other, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isOn(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;

    /// Start and end of a bounded curve.
    BqGePoint3d startPoint() const;
    BqGePoint3d endPoint() const;

    /// Sample parameters for the global searches: `sampleCount() + 1` values from the start of the
    /// interval to its end, close enough that every local minimum of a distance has a sample nearby.
    virtual int sampleCount() const = 0;
    virtual double sampleParam(int i) const;

    /// The parameter of this curve's point nearest to the linear entity (global search).
    virtual double paramClosestToLinear(const BqGeLinearEnt3d& line) const;

protected:
    BqGeCurve3d() = default;
    BqGeCurve3d(const BqGeCurve3d&) = default;
    BqGeCurve3d& operator=(const BqGeCurve3d&) = default;
};
