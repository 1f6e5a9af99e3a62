#include "bqge/EllipArc3d.h"

#include "bqge/CircArc3d.h"
#include "bqge/Conic.h"
#include "bqge/Matrix3d.h"

using bqge_detail::ConicArc;
using bqge_detail::SweepOf;

namespace {

constexpr int kSamplesPerTurn = 128;

ConicArc<BqGePoint3d, BqGeVector3d> Frame(const BqGeEllipArc3d& arc) {
    return {arc.center(),      arc.majorAxis(), arc.minorAxis(), arc.majorRadius(),
            arc.minorRadius(), arc.startAng(),  arc.sweepAngle()};
}

} // namespace

BqGeEllipArc3d::BqGeEllipArc3d(const BqGeCircArc3d& arc)
    : BqGeEllipArc3d(arc.center(), arc.refVec(), arc.normal().crossProduct(arc.refVec()), arc.radius(), arc.radius(),
                     arc.startAng(), arc.endAng()) {}

BqGeEllipArc3d& BqGeEllipArc3d::set(const BqGePoint3d& center, const BqGeVector3d& majorAxis,
                                    const BqGeVector3d& minorAxis, double majorRadius, double minorRadius,
                                    double startAng, double endAng) {
    m_center = center;
    m_majorAxis = majorAxis.normal();
    if (m_majorAxis.isZeroLength())
        m_majorAxis = BqGeVector3d::kXAxis;
    m_minorAxis = minorAxis.orthoProject(m_majorAxis).normal();
    if (m_minorAxis.isZeroLength() || minorAxis.isParallelTo(m_majorAxis))
        m_minorAxis = m_majorAxis.perpVector().normal();
    m_majorRadius = majorRadius;
    m_minorRadius = minorRadius;
    m_startAng = startAng;
    m_endAng = endAng;
    return *this;
}

BqGeEllipArc3d& BqGeEllipArc3d::setAngles(double startAng, double endAng) {
    m_startAng = startAng;
    m_endAng = endAng;
    return *this;
}

double BqGeEllipArc3d::sweepAngle() const { return SweepOf(m_startAng, m_endAng); }
BqGePoint3d BqGeEllipArc3d::endPoint() const { return evalPoint(m_startAng + sweepAngle()); }

bool BqGeEllipArc3d::isInside(const BqGePoint3d& p, const BqGeTol& tol) const {
    const BqGeVector3d w = p - m_center;
    const double a = std::fabs(m_majorRadius) + tol.equalPoint(), b = std::fabs(m_minorRadius) + tol.equalPoint();
    const double x = w.dotProduct(m_majorAxis) / a, y = w.dotProduct(m_minorAxis) / b;
    return x * x + y * y <= 1.0;
}

void BqGeEllipArc3d::getInterval(double& lo, double& hi) const {
    lo = m_startAng;
    hi = m_startAng + sweepAngle();
}

BqGePoint3d BqGeEllipArc3d::evalPoint(double angle) const { return Frame(*this).eval(angle); }

void BqGeEllipArc3d::evalDerivs(double angle, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const {
    Frame(*this).derivs(angle, point, d1, d2);
}

BqGeCurve3d& BqGeEllipArc3d::transformBy(const BqGeMatrix3d& m) {
    // The image is c' + cos(t) P + sin(t) Q with conjugate semi-diameters P and Q. Turning the parameter by
    // t0 makes them perpendicular: the new axes.
    const BqGePoint3d c = m * m_center;
    const BqGeVector3d p = m * (m_center + m_majorAxis * m_majorRadius) - c;
    const BqGeVector3d q = m * (m_center + m_minorAxis * m_minorRadius) - c;
    const double t0 = 0.5 * std::atan2(2.0 * p.dotProduct(q), p.lengthSqrd() - q.lengthSqrd());
    const double c0 = std::cos(t0), s0 = std::sin(t0);
    BqGeVector3d major = p * c0 + q * s0; // the curve at t = t0
    BqGeVector3d minor = q * c0 - p * s0; // the curve at t = t0 + pi/2, less the centre
    double shift = t0;
    if (minor.lengthSqrd() > major.lengthSqrd()) {
        const BqGeVector3d oldMajor = major;
        major = minor;
        minor = -oldMajor;
        shift += 0.5 * std::numbers::pi;
    }
    const double a = major.length(), b = minor.length();
    const BqGeVector3d normal = p.crossProduct(q);
    m_center = c;
    if (a > 0.0)
        m_majorAxis = major / a;
    if (b > 0.0)
        m_minorAxis = minor / b;
    else if (!normal.isZeroLength())
        m_minorAxis = normal.crossProduct(m_majorAxis).normal();
    else
        m_minorAxis = m_majorAxis.perpVector().normal();
    m_majorRadius = a;
    m_minorRadius = b;
    m_startAng -= shift;
    m_endAng -= shift;
    return *this;
}

BqGeBoundBlock3d BqGeEllipArc3d::orthoBoundBlock() const {
    BqGeBoundBlock3d box;
    const auto f = Frame(*this);
    for (const BqGeVector3d& axis : {BqGeVector3d::kXAxis, BqGeVector3d::kYAxis, BqGeVector3d::kZAxis})
        f.extremes(axis, [&](const BqGePoint3d& p) { box.extend(p); });
    return box;
}

BqGeBoundBlock3d BqGeEllipArc3d::boundBlock() const {
    const auto f = Frame(*this);
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    bool first = true;
    for (const BqGeVector3d& dir : {f.u, f.v})
        f.extremes(dir, [&](const BqGePoint3d& p) {
            const BqGeVector3d w = p - m_center;
            const double x = w.dotProduct(f.u), y = w.dotProduct(f.v);
            if (first) {
                lo[0] = hi[0] = x;
                lo[1] = hi[1] = y;
                first = false;
            }
            lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
        });
    return {m_center + f.u * lo[0] + f.v * lo[1], f.u * (hi[0] - lo[0]), f.v * (hi[1] - lo[1]),
            BqGeVector3d::kIdentity};
}

bool BqGeEllipArc3d::isClosed(const BqGeTol& tol) const {
    return std::fabs(sweepAngle() - bqge_detail::kTwoPi) <= tol.equalVector();
}

int BqGeEllipArc3d::sampleCount() const { return Frame(*this).sampleCount(kSamplesPerTurn); }

double BqGeEllipArc3d::sampleParam(int i) const {
    const int n = sampleCount();
    return i >= n ? m_startAng + sweepAngle() : m_startAng + sweepAngle() * (static_cast<double>(i) / n);
}
