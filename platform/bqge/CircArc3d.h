#pragma once

#include "bqge/Curve3d.h"

#include <numbers>

class BqGePlane;

/// A circular arc in space: centre, unit normal, unit reference vector in the arc's plane, radius, and
/// start and end angles measured counter-clockwise about the normal from the reference vector. The
/// parameter is the angle. The angles are kept as they were set; the arc runs counter-clockwise from the
/// start to the end, wrapping once round when the end is below the start, and is at most a full circle.
class BqGeCircArc3d : public BqGeCurve3d {
public:
    /// The unit circle in the xy plane.
    BqGeCircArc3d() = default;
    /// A full circle.
    BqGeCircArc3d(const BqGePoint3d& center, const BqGeVector3d& normal, double radius) { set(center, normal, radius); }
    BqGeCircArc3d(const BqGePoint3d& center, const BqGeVector3d& normal, const BqGeVector3d& refVec, double radius,
                  double startAng, double endAng) {
        set(center, normal, refVec, radius, startAng, endAng);
    }

    /// A full circle; the reference vector follows the normal by the arbitrary-axis rule.
    BqGeCircArc3d& set(const BqGePoint3d& center, const BqGeVector3d& normal, double radius);
    /// The reference vector is made perpendicular to the normal; one parallel to it (or zero) is
    /// replaced by the arbitrary-axis choice. A zero normal is taken as +z.
    BqGeCircArc3d& set(const BqGePoint3d& center, const BqGeVector3d& normal, const BqGeVector3d& refVec, double radius,
                       double startAng, double endAng);
    /// The arc through three points; false (and unchanged) when they are collinear.
    bool set(const BqGePoint3d& start, const BqGePoint3d& middle, const BqGePoint3d& end);
    BqGeCircArc3d& setAngles(double startAng, double endAng);

    const BqGePoint3d& center() const { return m_center; }
    const BqGeVector3d& normal() const { return m_normal; }
    const BqGeVector3d& refVec() const { return m_refVec; }
    double radius() const { return m_radius; }
    double startAng() const { return m_startAng; }
    double endAng() const { return m_endAng; }
    /// The swept angle, in [0, 2pi].
    double sweepAngle() const;
    BqGePoint3d startPoint() const { return evalPoint(m_startAng); }
    BqGePoint3d endPoint() const;

    /// True when the point, projected onto the arc's plane, lies within the full circle's disc.
    bool isInside(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;

    std::unique_ptr<BqGeCurve3d> copy() const override { return std::make_unique<BqGeCircArc3d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kCircArc3d; }
    void getInterval(double& lo, double& hi) const override;
    BqGePoint3d evalPoint(double angle) const override;
    void evalDerivs(double angle, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const override;
    double paramOf(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const override;
    /// A similarity keeps the angles; a non-uniform scaling keeps a circle of the mapped reference
    /// vector's length (a circle cannot follow it exactly).
    BqGeCurve3d& transformBy(const BqGeMatrix3d& m) override;
    BqGeBoundBlock3d orthoBoundBlock() const override;
    /// The tight rectangle in the arc's plane, edges along the reference vector and normal x reference;
    /// the third edge is zero.
    BqGeBoundBlock3d boundBlock() const override;
    bool isClosed(const BqGeTol& tol = BqGeContext::gTol) const override;
    int sampleCount() const override;
    double sampleParam(int i) const override;

private:
    BqGePoint3d m_center;
    BqGeVector3d m_normal = BqGeVector3d::kZAxis;
    BqGeVector3d m_refVec = BqGeVector3d::kXAxis;
    double m_radius = 1.0;
    double m_startAng = 0.0;
    double m_endAng = 2.0 * std::numbers::pi;
};
