#pragma once

#include "bqge/Array.h"
#include "bqge/Curve2d.h"
#include "bqge/KnotVector.h"
#include "bqge/NurbsCore.h"

#include <vector>

class BqGeLineSeg2d;

/// A NURBS curve in the plane: degree, knots, control points and, for a rational curve, weights; and,
/// for a curve made through fit points, the fit data it was made from. The parameter runs over the
/// knots' domain [knot(degree), knot(count)]. A curve whose definition is inconsistent (see `isValid`)
/// is kept as given and evaluates to its first control point.
class BqGeNurbCurve2d : public BqGeCurve2d {
public:
    /// An empty (invalid) curve.
    BqGeNurbCurve2d() = default;
    BqGeNurbCurve2d(int degree, const BqGeKnotVector& knots, const BqArray<BqGePoint2d>& controlPoints,
                    bool isPeriodic = false);
    /// Rational when `weights` is not empty.
    BqGeNurbCurve2d(int degree, const BqGeKnotVector& knots, const BqArray<BqGePoint2d>& controlPoints,
                    const BqArray<double>& weights, bool isPeriodic = false);
    /// The cubic (or, with few points, lower-degree) interpolating curve through the fit points, with
    /// the end tangents' directions where given (a zero tangent is none).
    BqGeNurbCurve2d(const BqArray<BqGePoint2d>& fitPoints, const BqGeVector2d& startTangent,
                    const BqGeVector2d& endTangent, bool startTangentDefined = true, bool endTangentDefined = true,
                    const BqGeTol& fitTolerance = BqGeContext::gTol);
    explicit BqGeNurbCurve2d(const BqArray<BqGePoint2d>& fitPoints, const BqGeTol& fitTolerance = BqGeContext::gTol);
    /// The degree-1 curve of a segment.
    explicit BqGeNurbCurve2d(const BqGeLineSeg2d& segment);

    /// Replaces the definition and drops any fit data.
    BqGeNurbCurve2d& set(int degree, const BqGeKnotVector& knots, const BqArray<BqGePoint2d>& controlPoints,
                         const BqArray<double>& weights, bool isPeriodic = false);
    /// Refits the curve through new fit data; with `refit` false only stores it beside the current
    /// definition (for restoring a stored curve exactly). False when fitting failed (fewer than two
    /// distinct points); the curve is then left unchanged.
    bool setFitData(const BqArray<BqGePoint2d>& fitPoints, const BqGeTol& fitTolerance, bool tangentsExist,
                    const BqGeVector2d& startTangent, const BqGeVector2d& endTangent, bool refit = true);
    void purgeFitData();

    bool isValid() const;
    int degree() const { return m_core.degree; }
    int order() const { return m_core.degree + 1; }
    bool isRational() const { return !m_core.weights.empty(); }
    bool isPeriodic() const { return m_periodic; }
    int numControlPoints() const { return static_cast<int>(m_core.points.size()); }
    BqGePoint2d controlPointAt(int i) const;
    /// 1 for a non-rational curve.
    double weightAt(int i) const;
    int numKnots() const { return static_cast<int>(m_core.knots.size()); }
    double knotAt(int i) const { return m_core.knots[i]; }
    BqGeKnotVector knots() const;

    bool hasFitData() const { return !m_fitPoints.isEmpty(); }
    int numFitPoints() const { return m_fitPoints.length(); }
    BqGePoint2d fitPointAt(int i) const { return m_fitPoints[i]; }
    /// False, and the outputs untouched, for a curve without fit data.
    bool getFitData(BqArray<BqGePoint2d>& fitPoints, BqGeTol& fitTolerance, bool& tangentsExist,
                    BqGeVector2d& startTangent, BqGeVector2d& endTangent) const;
    /// Weights are empty for a non-rational curve. The knots keep the tolerance `knots` arrived with.
    void getDefinitionData(int& degree, bool& rational, bool& periodic, BqGeKnotVector& knots,
                           BqArray<BqGePoint2d>& controlPoints, BqArray<double>& weights) const;

    std::unique_ptr<BqGeCurve2d> copy() const override { return std::make_unique<BqGeNurbCurve2d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kNurbCurve2d; }
    void getInterval(double& lo, double& hi) const override;
    BqGePoint2d evalPoint(double param) const override;
    void evalDerivs(double param, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const override;
    /// Tight: each side is the curve's own extreme, found by global search.
    BqGeBoundBlock2d boundBlock() const override;
    int sampleCount() const override;
    double sampleParam(int i) const override;

    bool operator==(const BqGeNurbCurve2d& other) const;

private:
    template <class Curve> friend struct BqGeNurbImpl;
    bqge_detail::NurbsCore<2> m_core;
    double m_knotTolerance = BqGeKnotVector::globalKnotTolerance;
    bool m_periodic = false;
    BqArray<BqGePoint2d> m_fitPoints;
    BqGeTol m_fitTolerance;
    bool m_tangentsExist = false;
    BqGeVector2d m_startTangent;
    BqGeVector2d m_endTangent;
};
