#pragma once

#include "bqge/Curve3d.h"

#include <numbers>

class BqGeCircArc3d;

/// An elliptic arc in space: c + majorRadius cos(t) majorAxis + minorRadius sin(t) minorAxis for the
/// parameter angle t from the start angle counter-clockwise (about majorAxis x minorAxis) to the end
/// angle. Axes are unit vectors, the minor one made perpendicular to the major one. The radii and angles
/// are kept as they were set.
class BqGeEllipArc3d : public BqGeCurve3d {
public:
    /// The unit circle in the xy plane.
    BqGeEllipArc3d() = default;
    BqGeEllipArc3d(const BqGePoint3d& center, const BqGeVector3d& majorAxis, const BqGeVector3d& minorAxis,
                   double majorRadius, double minorRadius, double startAng = 0.0,
                   double endAng = 2.0 * std::numbers::pi) {
        set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
    }
    /// From a circular arc: the same curve and angles.
    explicit BqGeEllipArc3d(const BqGeCircArc3d& arc);

    /// The minor axis is made perpendicular to the major one; a zero or parallel one is replaced by an
    /// arbitrary perpendicular. A zero major axis is taken as +x.
    BqGeEllipArc3d& set(const BqGePoint3d& center, const BqGeVector3d& majorAxis, const BqGeVector3d& minorAxis,
                        double majorRadius, double minorRadius, double startAng = 0.0,
                        double endAng = 2.0 * std::numbers::pi);
    BqGeEllipArc3d& setAngles(double startAng, double endAng);

    const BqGePoint3d& center() const { return m_center; }
    const BqGeVector3d& majorAxis() const { return m_majorAxis; }
    const BqGeVector3d& minorAxis() const { return m_minorAxis; }
    double majorRadius() const { return m_majorRadius; }
    double minorRadius() const { return m_minorRadius; }
    /// majorAxis x minorAxis.
    BqGeVector3d normal() const { return m_majorAxis.crossProduct(m_minorAxis).normal(); }
    double startAng() const { return m_startAng; }
    double endAng() const { return m_endAng; }
    double sweepAngle() const;
    BqGePoint3d startPoint() const { return evalPoint(m_startAng); }
    BqGePoint3d endPoint() const;
    /// True when the point, projected onto the ellipse's plane, lies within the full ellipse.
    bool isInside(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;

    std::unique_ptr<BqGeCurve3d> copy() const override { return std::make_unique<BqGeEllipArc3d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kEllipArc3d; }
    void getInterval(double& lo, double& hi) const override;
    BqGePoint3d evalPoint(double angle) const override;
    void evalDerivs(double angle, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const override;
    /// Exact for every affine map: the image of an ellipse is an ellipse. The axes are found anew, and
    /// the angles shift by the same amount, so that the arc keeps its ends.
    BqGeCurve3d& transformBy(const BqGeMatrix3d& m) override;
    BqGeBoundBlock3d orthoBoundBlock() const override;
    BqGeBoundBlock3d boundBlock() const override;
    bool isClosed(const BqGeTol& tol = BqGeContext::gTol) const override;
    int sampleCount() const override;
    double sampleParam(int i) const override;

private:
    BqGePoint3d m_center;
    BqGeVector3d m_majorAxis = BqGeVector3d::kXAxis;
    BqGeVector3d m_minorAxis = BqGeVector3d::kYAxis;
    double m_majorRadius = 1.0;
    double m_minorRadius = 1.0;
    double m_startAng = 0.0;
    double m_endAng = 2.0 * std::numbers::pi;
};
