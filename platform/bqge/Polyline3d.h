/*
 * Implements the curve interface for a chain of straight segments, with an array of fit points as
 * its whole state. The interval and the sampling parameters are computed from the array length on
 * each call, so they need no updating when the points change.
 */
#pragma once

#include "bqge/Array.h"
#include "bqge/Curve3d.h"

/// A chain of segments through its fit points; parameter i at fit point i.
class BqGePolyline3d : public BqGeCurve3d {
public:
    BqGePolyline3d() = default;
    explicit BqGePolyline3d(const BqArray<BqGePoint3d>& points) : m_points(points) {}

    int numFitPoints() const { return m_points.length(); }
    BqGePoint3d fitPointAt(int i) const { return m_points[i]; }
    // The reference is to the member itself, so it lasts as long as the polyline and shows the
    // effect of a later transformBy.
    const BqArray<BqGePoint3d>& fitPoints() const { return m_points; }

    std::unique_ptr<BqGeCurve3d> copy() const override { return std::make_unique<BqGePolyline3d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kPolyline3d; }
    void getInterval(double& lo, double& hi) const override {
        lo = 0.0;
        // Five points give [0, 4]; an empty or one-point chain gives [0, 0].
        hi = m_points.length() > 1 ? m_points.length() - 1 : 0.0;
    }
    BqGePoint3d evalPoint(double param) const override;
    void evalDerivs(double param, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const override;
    BqGeCurve3d& transformBy(const BqGeMatrix3d& m) override;
    BqGeBoundBlock3d orthoBoundBlock() const override;
    /// Exact, segment by segment.
    double paramOf(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const override;
    double paramClosestToLinear(const BqGeLinearEnt3d& line) const override;
    // Counts segments, with a minimum of 1. For a chain without segments, sample parameter 1 is
    // still valid to evaluate, as evalDerivs then ignores the parameter.
    int sampleCount() const override { return m_points.length() > 1 ? m_points.length() - 1 : 1; }
    double sampleParam(int i) const override { return i; }

private:
    BqArray<BqGePoint3d> m_points;
};
