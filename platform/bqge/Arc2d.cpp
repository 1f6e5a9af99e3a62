/*
 * Evaluates circular and elliptic arcs in the plane by turning each into a ConicArc: a centre, two
 * axes, two radii, a start angle and a sweep. The Frame overloads hide the difference between the
 * two types, so Box and SampleParam serve both. The setters store angles as given, and sweepAngle
 * derives the sweep from them whenever it is asked. End point, interval, closedness and samples
 * all go through that sweep. Axes are normalised when set, and Frame passes them on unchecked.
 */
#include "bqge/CircArc2d.h"
#include "bqge/Conic.h"
#include "bqge/EllipArc2d.h"

using bqge_detail::ConicArc;
using bqge_detail::SweepOf;

namespace {

constexpr int kCircleSamplesPerTurn = 64;
constexpr int kEllipseSamplesPerTurn = 128;

ConicArc<BqGePoint2d, BqGeVector2d> Frame(const BqGeCircArc2d& arc) {
    // The direction of travel lives in the second axis: negating it makes growing angles run
    // clockwise, with no other change to the formulas.
    const BqGeVector2d perp = arc.isClockWise() ? -arc.refVec().perpVector() : arc.refVec().perpVector();
    return {arc.center(), arc.refVec(), perp, arc.radius(), arc.radius(), arc.startAng(), arc.sweepAngle()};
}

ConicArc<BqGePoint2d, BqGeVector2d> Frame(const BqGeEllipArc2d& arc) {
    return {arc.center(),      arc.majorAxis(), arc.minorAxis(), arc.majorRadius(),
            arc.minorRadius(), arc.startAng(),  arc.sweepAngle()};
}

template <class Arc> BqGeBoundBlock2d Box(const Arc& arc) {
    BqGeBoundBlock2d box;
    const auto f = Frame(arc);
    // The arc's extreme points along X and Y are enough to span a box aligned with those axes.
    for (const BqGeVector2d& axis : {BqGeVector2d::kXAxis, BqGeVector2d::kYAxis})
        f.extremes(axis, [&](const BqGePoint2d& p) { box.extend(p); });
    return box;
}

template <class Arc> double SampleParam(const Arc& arc, int i) {
    const int n = arc.sampleCount();
    const double sweep = arc.sweepAngle();
    // The last sample is the exact end, free of rounding from the fraction, and larger indices
    // answer it too. With start 0, sweep pi and 32 samples, index 8 gives pi / 4. Without the
    // cast, the integer division would give 0 for every index below the count.
    return i >= n ? arc.startAng() + sweep : arc.startAng() + sweep * (static_cast<double>(i) / n);
}

} // namespace

// --- circular ---

BqGeCircArc2d& BqGeCircArc2d::set(const BqGePoint2d& center, double radius) {
    return set(center, radius, 0.0, bqge_detail::kTwoPi);
}

BqGeCircArc2d& BqGeCircArc2d::set(const BqGePoint2d& center, double radius, double startAng, double endAng,
                                  const BqGeVector2d& refVec, bool isClockWise) {
    m_center = center;
    m_radius = radius;
    m_startAng = startAng;
    m_endAng = endAng;
    m_refVec = refVec.normal();
    // A vector without direction cannot serve as the zero angle, so the X axis stands in.
    if (m_refVec.isZeroLength())
        m_refVec = BqGeVector2d::kXAxis;
    m_isClockWise = isClockWise;
    return *this;
}

BqGeCircArc2d& BqGeCircArc2d::setAngles(double startAng, double endAng) {
    m_startAng = startAng;
    m_endAng = endAng;
    return *this;
}

double BqGeCircArc2d::sweepAngle() const { return SweepOf(m_startAng, m_endAng); }
// Uses start plus sweep, not the stored end angle, so that it agrees with `getInterval`.
BqGePoint2d BqGeCircArc2d::endPoint() const { return evalPoint(m_startAng + sweepAngle()); }

bool BqGeCircArc2d::isInside(const BqGePoint2d& p, const BqGeTol& tol) const {
    // Tests the whole disc and ignores the angles, so a point outside the sweep can still be
    // inside.
    return p.distanceTo(m_center) <= std::fabs(m_radius) + tol.equalPoint();
}

void BqGeCircArc2d::getInterval(double& lo, double& hi) const {
    lo = m_startAng;
    hi = m_startAng + sweepAngle();
}

BqGePoint2d BqGeCircArc2d::evalPoint(double angle) const { return Frame(*this).eval(angle); }

void BqGeCircArc2d::evalDerivs(double angle, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const {
    Frame(*this).derivs(angle, point, d1, d2);
}

double BqGeCircArc2d::paramOf(const BqGePoint2d& p, const BqGeTol& tol) const {
    const auto f = Frame(*this);
    const BqGeVector2d w = p - m_center;
    if (!w.isZeroLength(tol)) {
        // Measured against the frame's axes, so a clockwise arc gets an angle that grows in its
        // own direction.
        double t = std::atan2(w.dotProduct(f.v), w.dotProduct(f.u));
        // A negative radius puts each point opposite its angle. With radius -2 and the X axis as
        // reference, the point at angle 0 is (-2, 0); `atan2` gives pi for it, and the added pi
        // leads back to the direction of 0.
        if (m_radius < 0.0)
            t += std::numbers::pi;
        const double on = f.onArc(t);
        // NaN means that the arc has no parameter for this angle; the nearer end is answered
        // instead.
        if (!std::isnan(on))
            return on;
    }
    // Also reached for a point at the centre, which has no direction. Equal distances give the
    // start.
    return p.distanceTo(f.eval(f.start)) <= p.distanceTo(f.eval(f.end())) ? f.start : f.end();
}

BqGeBoundBlock2d BqGeCircArc2d::boundBlock() const { return Box(*this); }

bool BqGeCircArc2d::isClosed(const BqGeTol& tol) const {
    // The vector tolerance is applied to an angle in radians here, whatever the radius.
    return std::fabs(sweepAngle() - bqge_detail::kTwoPi) <= tol.equalVector();
}

int BqGeCircArc2d::sampleCount() const { return Frame(*this).sampleCount(kCircleSamplesPerTurn); }
double BqGeCircArc2d::sampleParam(int i) const { return SampleParam(*this, i); }

// --- elliptic ---

BqGeEllipArc2d& BqGeEllipArc2d::set(const BqGePoint2d& center, const BqGeVector2d& majorAxis,
                                    const BqGeVector2d& minorAxis, double majorRadius, double minorRadius,
                                    double startAng, double endAng) {
    m_center = center;
    m_majorAxis = majorAxis.normal();
    if (m_majorAxis.isZeroLength())
        m_majorAxis = BqGeVector2d::kXAxis;
    // The given minor axis only chooses a side; its length and any slant are dropped. For a major
    // axis (1, 0) and a minor axis (1, -3) the cross product is -3, so the stored axis is (0, -1).
    // A parallel one names no side, and the sign of its rounding error must not decide, so it gets
    // the plain perpendicular.
    const double side = m_majorAxis.crossProduct(minorAxis);
    m_minorAxis =
        side < 0.0 && !minorAxis.isParallelTo(m_majorAxis) ? -m_majorAxis.perpVector() : m_majorAxis.perpVector();
    // Radii are kept as given: nothing here swaps them when the minor one is larger.
    m_majorRadius = majorRadius;
    m_minorRadius = minorRadius;
    m_startAng = startAng;
    m_endAng = endAng;
    return *this;
}

BqGeEllipArc2d& BqGeEllipArc2d::setAngles(double startAng, double endAng) {
    m_startAng = startAng;
    m_endAng = endAng;
    return *this;
}

double BqGeEllipArc2d::sweepAngle() const { return SweepOf(m_startAng, m_endAng); }
BqGePoint2d BqGeEllipArc2d::endPoint() const { return evalPoint(m_startAng + sweepAngle()); }

void BqGeEllipArc2d::getInterval(double& lo, double& hi) const {
    lo = m_startAng;
    hi = m_startAng + sweepAngle();
}

BqGePoint2d BqGeEllipArc2d::evalPoint(double angle) const { return Frame(*this).eval(angle); }

void BqGeEllipArc2d::evalDerivs(double angle, BqGePoint2d& point, BqGeVector2d& d1, BqGeVector2d& d2) const {
    Frame(*this).derivs(angle, point, d1, d2);
}

BqGeBoundBlock2d BqGeEllipArc2d::boundBlock() const { return Box(*this); }

bool BqGeEllipArc2d::isClosed(const BqGeTol& tol) const {
    return std::fabs(sweepAngle() - bqge_detail::kTwoPi) <= tol.equalVector();
}

int BqGeEllipArc2d::sampleCount() const { return Frame(*this).sampleCount(kEllipseSamplesPerTurn); }
double BqGeEllipArc2d::sampleParam(int i) const { return SampleParam(*this, i); }
