#pragma once

#include "bqge/Curve3d.h"

#include <limits>

/// What lines, rays and segments share: a point and a vector; the parameter t gives point + t vector.
class BqGeLinearEnt3d : public BqGeCurve3d {
public:
    bool isLinear() const override { return true; }
    BqGePoint3d evalPoint(double t) const override { return m_point + m_vector * t; }
    void evalDerivs(double t, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const override;
    BqGeCurve3d& transformBy(const BqGeMatrix3d& m) override;
    int sampleCount() const override { return 1; }
    double paramOf(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const override;

    const BqGePoint3d& pointOnLine() const { return m_point; }
    /// Unit direction; zero for a degenerate entity.
    BqGeVector3d direction() const { return m_vector.normal(); }
    /// True when the vector is of zero length: the entity is the single point `pointOnLine`.
    bool isDegenerate(const BqGeTol& tol = BqGeContext::gTol) const { return m_vector.isZeroLength(tol); }

    /// Parameters of the closest pair between two linear entities (exact, their intervals honoured).
    static void closestParams(const BqGeLinearEnt3d& a, const BqGeLinearEnt3d& b, double& ta, double& tb);

    bool isParallelTo(const BqGeLinearEnt3d& other, const BqGeTol& tol = BqGeContext::gTol) const {
        return m_vector.isParallelTo(other.m_vector, tol);
    }

protected:
    BqGeLinearEnt3d() = default;
    BqGeLinearEnt3d(const BqGePoint3d& point, const BqGeVector3d& vector) : m_point(point), m_vector(vector) {}

    BqGePoint3d m_point;
    BqGeVector3d m_vector = BqGeVector3d::kXAxis;
};

/// An unbounded line.
class BqGeLine3d : public BqGeLinearEnt3d {
public:
    /// The x axis.
    BqGeLine3d() = default;
    BqGeLine3d(const BqGePoint3d& point, const BqGeVector3d& direction) : BqGeLinearEnt3d(point, direction.normal()) {}
    BqGeLine3d(const BqGePoint3d& p1, const BqGePoint3d& p2) : BqGeLine3d(p1, p2 - p1) {}

    std::unique_ptr<BqGeCurve3d> copy() const override { return std::make_unique<BqGeLine3d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kLine3d; }
    void getInterval(double& lo, double& hi) const override {
        lo = -std::numeric_limits<double>::infinity();
        hi = std::numeric_limits<double>::infinity();
    }
    BqGeBoundBlock3d orthoBoundBlock() const override;
    double sampleParam(int i) const override { return i == 0 ? -1.0 : 1.0; }
};

/// A half-line from its start point.
class BqGeRay3d : public BqGeLinearEnt3d {
public:
    BqGeRay3d() = default;
    BqGeRay3d(const BqGePoint3d& start, const BqGeVector3d& direction) : BqGeLinearEnt3d(start, direction.normal()) {}

    std::unique_ptr<BqGeCurve3d> copy() const override { return std::make_unique<BqGeRay3d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kRay3d; }
    void getInterval(double& lo, double& hi) const override {
        lo = 0.0;
        hi = std::numeric_limits<double>::infinity();
    }
    BqGeBoundBlock3d orthoBoundBlock() const override;
    double sampleParam(int i) const override { return i == 0 ? 0.0 : 1.0; }
};

/// A segment between two points; parameter 0 at the start, 1 at the end. A segment of zero length is its
/// start point.
class BqGeLineSeg3d : public BqGeLinearEnt3d {
public:
    BqGeLineSeg3d() = default;
    BqGeLineSeg3d(const BqGePoint3d& start, const BqGePoint3d& end) : BqGeLinearEnt3d(start, end - start) {}

    BqGeLineSeg3d& set(const BqGePoint3d& start, const BqGePoint3d& end) { return *this = BqGeLineSeg3d(start, end); }
    std::unique_ptr<BqGeCurve3d> copy() const override { return std::make_unique<BqGeLineSeg3d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kLineSeg3d; }
    void getInterval(double& lo, double& hi) const override {
        lo = 0.0;
        hi = 1.0;
    }
    BqGeBoundBlock3d orthoBoundBlock() const override { return {startPoint(), endPoint()}; }
    double sampleParam(int i) const override { return i == 0 ? 0.0 : 1.0; }

    BqGePoint3d startPoint() const { return m_point; }
    BqGePoint3d endPoint() const { return m_point + m_vector; }
    double length() const { return m_vector.length(); }
    /// The unbounded line through the segment.
    BqGeLine3d line() const { return {m_point, m_vector}; }
};
