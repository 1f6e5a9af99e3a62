#pragma once

#include "bqge/Curve2d.h"

#include <numbers>

/// An elliptic arc in the plane: c + majorRadius cos(t) majorAxis + minorRadius sin(t) minorAxis for t
/// from the start angle to the end angle. It runs clockwise when the minor axis lies clockwise of the
/// major one. Radii and angles are kept as they were set.
class BqGeEllipArc2d : public BqGeCurve2d {
public:
    /// The unit circle.
    BqGeEllipArc2d() = default;
    BqGeEllipArc2d(const BqGePoint2d& center, const BqGeVector2d& majorAxis, const BqGeVector2d& minorAxis,
                   double majorRadius, double minorRadius, double startAng = 0.0,
                   double endAng = 2.0 * std::numbers::pi) {
        set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
    }

    /// The minor axis is made perpendicular to the major one, keeping its side; a zero or parallel one
    /// becomes the counter-clockwise perpendicular. A zero major axis is taken as +x.
    BqGeEllipArc2d& set(const BqGePoint2d& center, const BqGeVector2d& majorAxis, const BqGeVector2d& minorAxis,
                        double majorRadius, double minorRadius, double startAng = 0.0,
                        double endAng = 2.0 * std::numbers::pi);
    BqGeEllipArc2d& setAngles(double startAng, double endAng);

    const BqGePoint2d& center() const { return m_center; }
    const BqGeVector2d& majorAxis() const { return m_majorAxis; }
    const BqGeVector2d& minorAxis() const { return m_minorAxis; }
    double majorRadius() const { return m_majorRadius; }
    double minorRadius() const { return m_minorRadius; }
    double startAng() const { return m_startAng; }
    double endAng() const { return m_endAng; }
    bool isClockWise() const { return m_majorAxis.crossProduct(m_minorAxis) < 0.0; }
    double sweepAngle() const;
    BqGePoint2d startPoint() const { return evalPoint(m_startAng); }
    BqGePoint2d endPoint() const;

    std::unique_ptr<BqGeCurve2d> copy() const override { return std::make_unique<BqGeEllipArc2d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kEllipArc2d; }
    void getInterval(double& lo, double& hi) const override;
    BqGePoint2d evalPoint(double angle) const override;
    void evalDerivs(double angle, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const override;
    BqGeBoundBlock2d boundBlock() const override;
    bool isClosed(const BqGeTol& tol = BqGeContext::gTol) const override;
    int sampleCount() const override;
    double sampleParam(int i) const override;

private:
    BqGePoint2d m_center;
    BqGeVector2d m_majorAxis = BqGeVector2d::kXAxis;
    BqGeVector2d m_minorAxis = BqGeVector2d::kYAxis;
    double m_majorRadius = 1.0;
    double m_minorRadius = 1.0;
    double m_startAng = 0.0;
    double m_endAng = 2.0 * std::numbers::pi;
};
