#pragma once

#include "bqge/Curve2d.h"

#include <numbers>

/// A circular arc in the plane: centre, radius, and start and end angles measured from the unit
/// reference vector, counter-clockwise, or clockwise for a clockwise arc. The parameter is the angle;
/// the angles are kept as they were set.
class BqGeCircArc2d : public BqGeCurve2d {
public:
    /// The unit circle.
    BqGeCircArc2d() = default;
    BqGeCircArc2d(const BqGePoint2d& center, double radius) { set(center, radius); }
    BqGeCircArc2d(const BqGePoint2d& center, double radius, double startAng, double endAng,
                  const BqGeVector2d& refVec = BqGeVector2d::kXAxis, bool isClockWise = false) {
        set(center, radius, startAng, endAng, refVec, isClockWise);
    }

    /// A full circle.
    BqGeCircArc2d& set(const BqGePoint2d& center, double radius);
    /// A zero reference vector is taken as +x.
    BqGeCircArc2d& set(const BqGePoint2d& center, double radius, double startAng, double endAng,
                       const BqGeVector2d& refVec = BqGeVector2d::kXAxis, bool isClockWise = false);
    BqGeCircArc2d& setAngles(double startAng, double endAng);

    const BqGePoint2d& center() const { return m_center; }
    double radius() const { return m_radius; }
    double startAng() const { return m_startAng; }
    double endAng() const { return m_endAng; }
    const BqGeVector2d& refVec() const { return m_refVec; }
    bool isClockWise() const { return m_isClockWise; }
    double sweepAngle() const;
    BqGePoint2d startPoint() const { return evalPoint(m_startAng); }
    BqGePoint2d endPoint() const;
    /// Within the full circle's disc.
    bool isInside(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const;

    std::unique_ptr<BqGeCurve2d> copy() const override { return std::make_unique<BqGeCircArc2d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kCircArc2d; }
    void getInterval(double& lo, double& hi) const override;
    BqGePoint2d evalPoint(double angle) const override;
    void evalDerivs(double angle, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const override;
    double paramOf(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const override;
    BqGeBoundBlock2d boundBlock() const override;
    bool isClosed(const BqGeTol& tol = BqGeContext::gTol) const override;
    int sampleCount() const override;
    double sampleParam(int i) const override;

private:
    BqGePoint2d m_center;
    double m_radius = 1.0;
    double m_startAng = 0.0;
    double m_endAng = 2.0 * std::numbers::pi;
    BqGeVector2d m_refVec = BqGeVector2d::kXAxis;
    bool m_isClockWise = false;
};
