/*
 * Implements the 2D and 3D NURBS curves on top of one shared template. The member functions of
 * both classes mostly forward to BqGeNurbImpl, which converts between point types and plain
 * coordinate arrays and lets m_core do the spline mathematics. A curve holds its definition in
 * m_core and, beside it, optional fit data: the points, tolerance and end tangents. Setting a
 * definition discards the fit data, while fitting replaces both together. Code that writes the
 * degree, knots, points or weights of m_core directly must call finish() afterwards, before the
 * curve is evaluated.
 */
#include "bqge/Curve2d.h"
#include "bqge/LinearEnt3d.h"
#include "bqge/Matrix3d.h"
#include "bqge/NurbCurve2d.h"
#include "bqge/NurbCurve3d.h"
#include "bqge/Search.h"

using bqge_detail::Objective;

namespace {

// Maps a dimension to its point and vector types. The general template is left undefined, so a
// dimension other than 2 or 3 fails to compile.
template <int D> struct Dim;
template <> struct Dim<2> {
    using Point = BqGePoint2d;
    using Vector = BqGeVector2d;
};
template <> struct Dim<3> {
    using Point = BqGePoint3d;
    using Vector = BqGeVector3d;
};

// Serves points and vectors alike, since it needs nothing but indexing. D has to be spelled out by
// the caller; T is deduced.
template <int D, class T> std::array<double, D> ToCoords(const T& p) {
    std::array<double, D> c{};
    for (int d = 0; d < D; ++d)
        c[d] = p[d];
    return c;
}

// The reverse of ToCoords. T must be default-constructible and have writable components, because
// each one is assigned in turn.
template <class T, int D> T FromCoords(const std::array<double, D>& c) {
    T p;
    for (int d = 0; d < D; ++d)
        p[d] = c[d];
    return p;
}

} // namespace

/// What the 2D and 3D curves share.
template <class Curve> struct BqGeNurbImpl {
    // The dimension is read from the coordinate array type of the curve's own core, so the curve
    // class alone decides which point and vector types are used below.
    static constexpr int D = std::tuple_size_v<typename decltype(Curve::m_core)::Coords>;
    using Point = typename Dim<D>::Point;
    using Vector = typename Dim<D>::Vector;

    // Replaces the whole definition. Nothing is rejected here: inconsistent input is stored as it
    // stands, and isValid() gives the verdict afterwards. Constructors that take no weights pass
    // an empty array.
    static void set(Curve& c, int degree, const BqGeKnotVector& knots, const BqArray<Point>& points,
                    const BqArray<double>& weights, bool periodic) {
        c.m_core.degree = degree;
        c.m_core.knots.assign(knots.getArray().begin(), knots.getArray().end());
        c.m_core.points.clear();
        for (const Point& p : points)
            c.m_core.points.push_back(ToCoords<D>(p));
        c.m_core.weights.assign(weights.begin(), weights.end());
        // Has to come after the degree, knots, points and weights are all in place, as it works on
        // the complete definition.
        c.m_core.finish();
        c.m_knotTolerance = knots.tolerance();
        c.m_periodic = periodic;
        // The old fit points no longer describe the curve once its definition has been replaced.
        c.purgeFitData();
    }

    // Interpolation works on a local core, so a failed fit returns false and leaves the curve as
    // it was. A zero tangent stands for one that is not given; callers pass zero vectors for
    // undefined ends.
    static bool fit(Curve& c, const BqArray<Point>& fitPoints, const Vector& startTangent, const Vector& endTangent,
                    const BqGeTol& fitTolerance) {
        std::vector<std::array<double, D>> q;
        for (const Point& p : fitPoints)
            q.push_back(ToCoords<D>(p));
        const auto s = ToCoords<D>(startTangent), e = ToCoords<D>(endTangent);
        bqge_detail::NurbsCore<D> core;
        if (!core.fit(q, &s, &e))
            return false;
        // From here on the fit has succeeded, and definition and fit data are replaced together so
        // that they keep describing the same curve.
        c.m_core = std::move(core);
        c.m_knotTolerance = BqGeKnotVector::globalKnotTolerance;
        c.m_periodic = false;
        c.m_fitPoints = fitPoints;
        c.m_fitTolerance = fitTolerance;
        // One nonzero tangent is enough to set the flag; the other end may then still hold a zero
        // vector.
        c.m_tangentsExist = !startTangent.isZeroLength() || !endTangent.isZeroLength();
        c.m_startTangent = startTangent;
        c.m_endTangent = endTangent;
        return true;
    }

    static void evalDerivs(const Curve& c, double u, Point& p, Vector& d1, Vector& d2) {
        std::array<double, D> c0, c1, c2;
        c.m_core.eval(u, c0, c1, c2);
        p = FromCoords<Point, D>(c0);
        d1 = FromCoords<Vector, D>(c1);
        d2 = FromCoords<Vector, D>(c2);
    }

    // The curve's extreme along one axis: the global minimum of the coordinate (sign -1: maximum).
    static double extreme(const Curve& c, int axis, double sign) {
        // Value and both derivatives carry the same sign factor, so a maximum becomes a minimum
        // with consistent slopes: a highest x of 5 is found as the minimum -5 of -x.
        const auto f = [&](double u) {
            Point p;
            Vector d1, d2;
            evalDerivs(c, u, p, d1, d2);
            return Objective{sign * p[axis], sign * d1[axis], sign * d2[axis]};
        };
        double best;
        const double u = bqge_detail::MinimizeSampled(
            f, [&](int i) { return c.sampleParam(i); }, c.sampleCount(), best);
        // Evaluating the curve again at the parameter found gives the plain coordinate, with no
        // sign to undo.
        return c.evalPoint(u)[axis];
    }

    template <class Box> static Box box(const Curve& c) {
        // A curve that is not valid is not evaluated; its box spans the control points instead,
        // and stays a default box when there are none.
        if (!c.isValid()) {
            Box b;
            for (const auto& p : c.m_core.points)
                b.extend(FromCoords<Point, D>(p));
            return b;
        }
        // Two searches per axis give a box around the curve itself rather than its control points.
        // A quadratic Bezier curve with control points (0, 0), (1, 2), (2, 0) rises to y = 1,
        // while its control points reach 2.
        Point lo, hi;
        for (int axis = 0; axis < D; ++axis) {
            lo[axis] = extreme(c, axis, 1.0);
            hi[axis] = extreme(c, axis, -1.0);
        }
        return Box(lo, hi);
    }

    static bool getFitData(const Curve& c, BqArray<Point>& fitPoints, BqGeTol& fitTolerance, bool& tangentsExist,
                           Vector& startTangent, Vector& endTangent) {
        // Without fit data the output arguments are left untouched.
        if (!c.hasFitData())
            return false;
        fitPoints = c.m_fitPoints;
        fitTolerance = c.m_fitTolerance;
        tangentsExist = c.m_tangentsExist;
        startTangent = c.m_startTangent;
        endTangent = c.m_endTangent;
        return true;
    }

    static void getDefinitionData(const Curve& c, int& degree, bool& rational, bool& periodic, BqGeKnotVector& knots,
                                  BqArray<Point>& points, BqArray<double>& weights) {
        degree = c.m_core.degree;
        rational = c.isRational();
        periodic = c.m_periodic;
        // The output containers are emptied first, because the loops append and would otherwise
        // add to what the caller passed in.
        knots.removeAll();
        for (double k : c.m_core.knots)
            knots.append(k);
        points.removeAll();
        for (const auto& p : c.m_core.points)
            points.append(FromCoords<Point, D>(p));
        // The weights are returned as stored, so the array is empty when the curve stores none;
        // weightAt, by contrast, answers 1 for a curve that is not rational.
        weights.removeAll();
        for (double w : c.m_core.weights)
            weights.append(w);
    }

    static bool setFitData(Curve& c, const BqArray<Point>& fitPoints, const BqGeTol& fitTolerance, bool tangentsExist,
                           const Vector& startTangent, const Vector& endTangent, bool refit) {
        // With refit the curve is computed anew from the points, and the tangents count only if
        // tangentsExist is true; a failed fit changes nothing. Without refit the data is merely
        // recorded beside the present definition, and the caller answers for the two belonging
        // together.
        if (refit)
            return fit(c, fitPoints, tangentsExist ? startTangent : Vector(), tangentsExist ? endTangent : Vector(),
                       fitTolerance);
        c.m_fitPoints = fitPoints;
        c.m_fitTolerance = fitTolerance;
        c.m_tangentsExist = tangentsExist;
        c.m_startTangent = startTangent;
        c.m_endTangent = endTangent;
        return true;
    }

    // Returns each fit member to one fixed state. Since equal() compares these members, two curves
    // with the same definition match after purging, whatever they were fitted from.
    static void purgeFitData(Curve& c) {
        c.m_fitPoints.removeAll();
        c.m_fitTolerance = BqGeTol();
        c.m_tangentsExist = false;
        c.m_startTangent = c.m_endTangent = Vector();
    }

    static BqGeKnotVector knots(const Curve& c) {
        // The copy carries the curve's own knot tolerance, as set() took it from the knot vector
        // or fit() from the global value.
        BqGeKnotVector k(c.m_knotTolerance);
        for (double v : c.m_core.knots)
            k.append(v);
        return k;
    }

    static void getInterval(const Curve& c, double& lo, double& hi) {
        // With no spans there is no parameter range to ask the core for, so the interval collapses
        // to the single value 0.
        if (c.m_core.spanStart.empty()) {
            lo = hi = 0.0;
            return;
        }
        lo = c.m_core.lo();
        hi = c.m_core.hi();
    }

    // Takes the same route as evalDerivs and drops the derivatives, so both report the same point
    // for the same parameter.
    static Point evalPoint(const Curve& c, double u) {
        Point p;
        Vector d1, d2;
        evalDerivs(c, u, p, d1, d2);
        return p;
    }

    // Degree, knots, control points and weights are compared exactly, without a tolerance. A curve
    // moved away and back can therefore differ from the original through rounding alone. The fit
    // data takes part too; the knot tolerance does not.
    static bool equal(const Curve& a, const Curve& b) {
        return a.m_core.degree == b.m_core.degree && a.m_core.knots == b.m_core.knots &&
               a.m_core.points == b.m_core.points && a.m_core.weights == b.m_core.weights &&
               a.m_periodic == b.m_periodic && a.m_fitPoints.vector().size() == b.m_fitPoints.vector().size() &&
               [&] {
                   // The size comparison earlier in the chain has already succeeded when this
                   // runs, so an index valid for a is valid for b.
                   for (int i = 0; i < a.m_fitPoints.length(); ++i)
                       if (ToCoords<D>(a.m_fitPoints[i]) != ToCoords<D>(b.m_fitPoints[i]))
                           return false;
                   return true;
               }() &&
               a.m_fitTolerance == b.m_fitTolerance && a.m_tangentsExist == b.m_tangentsExist &&
               ToCoords<D>(a.m_startTangent) == ToCoords<D>(b.m_startTangent) &&
               ToCoords<D>(a.m_endTangent) == ToCoords<D>(b.m_endTangent);
    }
};

namespace {

using Impl3 = BqGeNurbImpl<BqGeNurbCurve3d>;
using Impl2 = BqGeNurbImpl<BqGeNurbCurve2d>;

} // namespace

// --- 3D ---

BqGeNurbCurve3d::BqGeNurbCurve3d(int degree, const BqGeKnotVector& knots, const BqArray<BqGePoint3d>& controlPoints,
                                 bool isPeriodic) {
    Impl3::set(*this, degree, knots, controlPoints, {}, isPeriodic);
}

BqGeNurbCurve3d::BqGeNurbCurve3d(int degree, const BqGeKnotVector& knots, const BqArray<BqGePoint3d>& controlPoints,
                                 const BqArray<double>& weights, bool isPeriodic) {
    Impl3::set(*this, degree, knots, controlPoints, weights, isPeriodic);
}

BqGeNurbCurve3d::BqGeNurbCurve3d(const BqArray<BqGePoint3d>& fitPoints, const BqGeVector3d& startTangent,
                                 const BqGeVector3d& endTangent, bool startTangentDefined, bool endTangentDefined,
                                 const BqGeTol& fitTolerance) {
    // An end whose flag is false is passed as a zero vector, whatever the caller put in the
    // tangent. The result of the fit is not reported: after a failure the members keep their
    // initial values.
    Impl3::fit(*this, fitPoints, startTangentDefined ? startTangent : BqGeVector3d(),
               endTangentDefined ? endTangent : BqGeVector3d(), fitTolerance);
}

BqGeNurbCurve3d::BqGeNurbCurve3d(const BqArray<BqGePoint3d>& fitPoints, const BqGeTol& fitTolerance) {
    Impl3::fit(*this, fitPoints, {}, {}, fitTolerance);
}

BqGeNurbCurve3d::BqGeNurbCurve3d(const BqGeLineSeg3d& segment) {
    // Degree 1 with both end knots doubled gives the interval 0 to 1 and the segment's own
    // parametrisation: at 0.25 the curve lies a quarter of the way from start to end.
    Impl3::set(*this, 1, BqGeKnotVector(BqArray<double>{0.0, 0.0, 1.0, 1.0}),
               BqArray<BqGePoint3d>{segment.startPoint(), segment.endPoint()}, {}, false);
}

BqGeNurbCurve3d& BqGeNurbCurve3d::set(int degree, const BqGeKnotVector& knots,
                                      const BqArray<BqGePoint3d>& controlPoints, const BqArray<double>& weights,
                                      bool isPeriodic) {
    Impl3::set(*this, degree, knots, controlPoints, weights, isPeriodic);
    return *this;
}

bool BqGeNurbCurve3d::setFitData(const BqArray<BqGePoint3d>& fitPoints, const BqGeTol& fitTolerance, bool tangentsExist,
                                 const BqGeVector3d& startTangent, const BqGeVector3d& endTangent, bool refit) {
    return Impl3::setFitData(*this, fitPoints, fitTolerance, tangentsExist, startTangent, endTangent, refit);
}

void BqGeNurbCurve3d::purgeFitData() { Impl3::purgeFitData(*this); }

bool BqGeNurbCurve3d::isValid() const { return m_core.valid(); }
// The index is not checked; i must be from 0 to one less than the number of control points.
BqGePoint3d BqGeNurbCurve3d::controlPointAt(int i) const { return FromCoords<BqGePoint3d, 3>(m_core.points[i]); }
// The weight array is read for rational curves only, as it may be empty otherwise.
double BqGeNurbCurve3d::weightAt(int i) const { return isRational() ? m_core.weights[i] : 1.0; }

BqGeKnotVector BqGeNurbCurve3d::knots() const { return Impl3::knots(*this); }

bool BqGeNurbCurve3d::getFitData(BqArray<BqGePoint3d>& fitPoints, BqGeTol& fitTolerance, bool& tangentsExist,
                                 BqGeVector3d& startTangent, BqGeVector3d& endTangent) const {
    return Impl3::getFitData(*this, fitPoints, fitTolerance, tangentsExist, startTangent, endTangent);
}

void BqGeNurbCurve3d::getDefinitionData(int& degree, bool& rational, bool& periodic, BqGeKnotVector& knots,
                                        BqArray<BqGePoint3d>& controlPoints, BqArray<double>& weights) const {
    Impl3::getDefinitionData(*this, degree, rational, periodic, knots, controlPoints, weights);
}

void BqGeNurbCurve3d::getInterval(double& lo, double& hi) const { Impl3::getInterval(*this, lo, hi); }

BqGePoint3d BqGeNurbCurve3d::evalPoint(double param) const { return Impl3::evalPoint(*this, param); }

void BqGeNurbCurve3d::evalDerivs(double param, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const {
    Impl3::evalDerivs(*this, param, point, d1, d2);
}

BqGeCurve3d& BqGeNurbCurve3d::transformBy(const BqGeMatrix3d& m) {
    // An affine map preserves weighted averages, so moving the control points is enough and the
    // weights stay. A projective map divides by a w that varies from point to point, and the
    // weights have to absorb it.
    const bool affine = m.isAffine();
    for (std::size_t i = 0; i < m_core.points.size(); ++i) {
        const BqGePoint3d p = FromCoords<BqGePoint3d, 3>(m_core.points[i]);
        if (!affine) {
            // The homogeneous point w (p, 1) maps to M w (p, 1): the weight takes the new w.
            const double w = isRational() ? m_core.weights[i] : 1.0;
            // The same w that the matrix divides by when it maps p. With bottom row (0, 0, 0.5, 1)
            // and p.z = 2, h is 2: the point is divided by 2 and its weight doubled.
            const double h = m.entry[3][0] * p.x + m.entry[3][1] * p.y + m.entry[3][2] * p.z + m.entry[3][3];
            // When h is zero or not finite the point product skips its division as well, so the
            // weight is left alone to match.
            if (h != 0.0 && std::isfinite(h)) {
                // A curve without weights first gets 1 for every point, so that points whose h is
                // skipped still have one.
                if (!isRational())
                    m_core.weights.assign(m_core.points.size(), 1.0);
                m_core.weights[i] = w * h;
            }
        }
        m_core.points[i] = ToCoords<3>(m * p);
    }
    if (!affine && isRational()) {
        // Keep the weights positive: a curve through the projection's vanishing plane has no image.
        for (double& w : m_core.weights)
            w = std::fabs(w);
    }
    // The fit data moves along, so that getFitData returns points in the same space as the curve.
    // Tangents are directions and take no translation.
    for (BqGePoint3d& p : m_fitPoints)
        p = m * p;
    m_startTangent = m * m_startTangent;
    m_endTangent = m * m_endTangent;
    // Control points, and perhaps weights, were written directly, so the core has to be completed
    // again.
    m_core.finish();
    return *this;
}

BqGeBoundBlock3d BqGeNurbCurve3d::orthoBoundBlock() const { return Impl3::box<BqGeBoundBlock3d>(*this); }
int BqGeNurbCurve3d::sampleCount() const { return m_core.sampleCount(); }
double BqGeNurbCurve3d::sampleParam(int i) const { return m_core.sampleParam(i); }
bool BqGeNurbCurve3d::operator==(const BqGeNurbCurve3d& other) const { return Impl3::equal(*this, other); }

// --- 2D ---

BqGeNurbCurve2d::BqGeNurbCurve2d(int degree, const BqGeKnotVector& knots, const BqArray<BqGePoint2d>& controlPoints,
                                 bool isPeriodic) {
    // The 2D class follows the 3D one call for call; behaviour common to both belongs in
    // BqGeNurbImpl so that they stay in step.
    Impl2::set(*this, degree, knots, controlPoints, {}, isPeriodic);
}

BqGeNurbCurve2d::BqGeNurbCurve2d(int degree, const BqGeKnotVector& knots, const BqArray<BqGePoint2d>& controlPoints,
                                 const BqArray<double>& weights, bool isPeriodic) {
    Impl2::set(*this, degree, knots, controlPoints, weights, isPeriodic);
}

BqGeNurbCurve2d::BqGeNurbCurve2d(const BqArray<BqGePoint2d>& fitPoints, const BqGeVector2d& startTangent,
                                 const BqGeVector2d& endTangent, bool startTangentDefined, bool endTangentDefined,
                                 const BqGeTol& fitTolerance) {
    // As in 3D, a tangent whose flag is false is replaced by a zero vector, and a failed fit
    // leaves the members at their initial values.
    Impl2::fit(*this, fitPoints, startTangentDefined ? startTangent : BqGeVector2d(),
               endTangentDefined ? endTangent : BqGeVector2d(), fitTolerance);
}

BqGeNurbCurve2d::BqGeNurbCurve2d(const BqArray<BqGePoint2d>& fitPoints, const BqGeTol& fitTolerance) {
    Impl2::fit(*this, fitPoints, {}, {}, fitTolerance);
}

BqGeNurbCurve2d::BqGeNurbCurve2d(const BqGeLineSeg2d& segment) {
    // The same clamped degree 1 form as in 3D, so the segment's parameters 0 to 1 carry over
    // unchanged.
    Impl2::set(*this, 1, BqGeKnotVector(BqArray<double>{0.0, 0.0, 1.0, 1.0}),
               BqArray<BqGePoint2d>{segment.startPoint(), segment.endPoint()}, {}, false);
}

BqGeNurbCurve2d& BqGeNurbCurve2d::set(int degree, const BqGeKnotVector& knots,
                                      const BqArray<BqGePoint2d>& controlPoints, const BqArray<double>& weights,
                                      bool isPeriodic) {
    Impl2::set(*this, degree, knots, controlPoints, weights, isPeriodic);
    return *this;
}

bool BqGeNurbCurve2d::setFitData(const BqArray<BqGePoint2d>& fitPoints, const BqGeTol& fitTolerance, bool tangentsExist,
                                 const BqGeVector2d& startTangent, const BqGeVector2d& endTangent, bool refit) {
    // The result can be false only when refit is true; recording the data without a fit always
    // succeeds.
    return Impl2::setFitData(*this, fitPoints, fitTolerance, tangentsExist, startTangent, endTangent, refit);
}

void BqGeNurbCurve2d::purgeFitData() { Impl2::purgeFitData(*this); }

bool BqGeNurbCurve2d::isValid() const { return m_core.valid(); }
BqGePoint2d BqGeNurbCurve2d::controlPointAt(int i) const { return FromCoords<BqGePoint2d, 2>(m_core.points[i]); }
// Answers 1 without touching the weight array when the curve is not rational.
double BqGeNurbCurve2d::weightAt(int i) const { return isRational() ? m_core.weights[i] : 1.0; }

BqGeKnotVector BqGeNurbCurve2d::knots() const { return Impl2::knots(*this); }

bool BqGeNurbCurve2d::getFitData(BqArray<BqGePoint2d>& fitPoints, BqGeTol& fitTolerance, bool& tangentsExist,
                                 BqGeVector2d& startTangent, BqGeVector2d& endTangent) const {
    return Impl2::getFitData(*this, fitPoints, fitTolerance, tangentsExist, startTangent, endTangent);
}

void BqGeNurbCurve2d::getDefinitionData(int& degree, bool& rational, bool& periodic, BqGeKnotVector& knots,
                                        BqArray<BqGePoint2d>& controlPoints, BqArray<double>& weights) const {
    Impl2::getDefinitionData(*this, degree, rational, periodic, knots, controlPoints, weights);
}

void BqGeNurbCurve2d::getInterval(double& lo, double& hi) const { Impl2::getInterval(*this, lo, hi); }

BqGePoint2d BqGeNurbCurve2d::evalPoint(double param) const { return Impl2::evalPoint(*this, param); }

void BqGeNurbCurve2d::evalDerivs(double param, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const {
    Impl2::evalDerivs(*this, param, point, d1, d2);
}

// Each call runs four searches over the curve, a minimum and a maximum for both axes, and nothing
// is cached, so callers in a loop should keep the result.
BqGeBoundBlock2d BqGeNurbCurve2d::boundBlock() const { return Impl2::box<BqGeBoundBlock2d>(*this); }
int BqGeNurbCurve2d::sampleCount() const { return m_core.sampleCount(); }
double BqGeNurbCurve2d::sampleParam(int i) const { return m_core.sampleParam(i); }
bool BqGeNurbCurve2d::operator==(const BqGeNurbCurve2d& other) const { return Impl2::equal(*this, other); }
