#pragma once

#include "bqge/BoundBlock2d.h"
#include "bqge/EntityId.h"
#include "bqge/Point2d.h"

#include <memory>

/// A parametric curve in the plane. The closest-point queries search the whole curve and polish the
/// answer to full precision.
class BqGeCurve2d {
public:
    virtual ~BqGeCurve2d() = default;
    virtual std::unique_ptr<BqGeCurve2d> copy() const = 0;
    virtual BqGe::EntityId type() const = 0;

    virtual void getInterval(double& lo, double& hi) const = 0;
    virtual BqGePoint2d evalPoint(double param) const = 0;
    virtual void evalDerivs(double param, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const = 0;
    /// The tight axis-aligned box of the curve.
    virtual BqGeBoundBlock2d boundBlock() const = 0;
    virtual bool isClosed(const BqGeTol& tol = BqGeContext::gTol) const;

    BqGePoint2d closestPointTo(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    virtual double paramOf(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    double distanceTo(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isOn(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const;

    /// Sample parameters for the global searches (see `BqGeCurve3d`).
    virtual int sampleCount() const = 0;
    virtual double sampleParam(int i) const;

protected:
    BqGeCurve2d() = default;
    BqGeCurve2d(const BqGeCurve2d&) = default;
    BqGeCurve2d& operator=(const BqGeCurve2d&) = default;
};

/// A segment in the plane; parameter 0 at the start, 1 at the end.
class BqGeLineSeg2d : public BqGeCurve2d {
public:
    BqGeLineSeg2d() = default;
    BqGeLineSeg2d(const BqGePoint2d& start, const BqGePoint2d& end) : m_start(start), m_end(end) {}

    BqGeLineSeg2d& set(const BqGePoint2d& start, const BqGePoint2d& end) { return *this = BqGeLineSeg2d(start, end); }
    const BqGePoint2d& startPoint() const { return m_start; }
    const BqGePoint2d& endPoint() const { return m_end; }
    double length() const { return m_start.distanceTo(m_end); }

    std::unique_ptr<BqGeCurve2d> copy() const override { return std::make_unique<BqGeLineSeg2d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kLineSeg2d; }
    void getInterval(double& lo, double& hi) const override {
        lo = 0.0;
        hi = 1.0;
    }
    BqGePoint2d evalPoint(double t) const override { return m_start + (m_end - m_start) * t; }
    void evalDerivs(double t, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const override {
        point = evalPoint(t);
        d1 = m_end - m_start;
        d2 = BqGeVector2d();
    }
    BqGeBoundBlock2d boundBlock() const override { return {m_start, m_end}; }
    double paramOf(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const override;
    int sampleCount() const override { return 1; }

private:
    BqGePoint2d m_start;
    BqGePoint2d m_end{1.0, 0.0};
};
