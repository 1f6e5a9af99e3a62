/*
 * Implements a circular arc in space on top of the shared conic helper. Frame turns the stored
 * centre, normal, reference vector, radius and angles into a ConicArc on each call, and
 * evaluation, parameter search, bounds and sampling work from it. The setters keep the normal and
 * reference vector unit length and perpendicular, which Frame relies on when it forms the second
 * axis by a cross product. The end of the arc is taken as start plus sweep, not as the stored end
 * angle.
 */
#include "bqge/CircArc3d.h"

#include "bqge/Conic.h"
#include "bqge/Matrix3d.h"
#include "bqge/Plane.h"

using bqge_detail::ConicArc;
using bqge_detail::SweepOf;

namespace {

constexpr int kSamplesPerTurn = 64;

// The second axis is normal x reference, so angles grow counter-clockwise about the normal. Both
// radii are equal because the curve is a circle.
ConicArc<BqGePoint3d, BqGeVector3d> Frame(const BqGeCircArc3d& arc) {
    return {arc.center(),   arc.refVec(),    arc.normal().crossProduct(arc.refVec()), arc.radius(), arc.radius(),
            arc.startAng(), arc.sweepAngle()};
}

BqGeVector3d ArbitraryRef(const BqGeVector3d& normal) {
    BqGePoint3d o;
    BqGeVector3d x, y, z;
    BqGeMatrix3d::planeToWorld(normal).getCoordSystem(o, x, y, z);
    return x;
}

} // namespace

BqGeCircArc3d& BqGeCircArc3d::set(const BqGePoint3d& center, const BqGeVector3d& normal, double radius) {
    return set(center, normal, ArbitraryRef(normal), radius, 0.0, bqge_detail::kTwoPi);
}

BqGeCircArc3d& BqGeCircArc3d::set(const BqGePoint3d& center, const BqGeVector3d& normal, const BqGeVector3d& refVec,
                                  double radius, double startAng, double endAng) {
    m_center = center;
    // The normal must be settled first, since the reference vector is projected against it.
    m_normal = normal.normal();
    if (m_normal.isZeroLength())
        m_normal = BqGeVector3d::kZAxis;
    m_refVec = refVec.orthoProject(m_normal).normal();
    // The parallel test also catches a reference almost along the normal, whose tiny projected
    // remainder would normalise to an unreliable direction.
    if (m_refVec.isZeroLength() || refVec.isParallelTo(m_normal))
        m_refVec = ArbitraryRef(m_normal);
    m_radius = radius;
    m_startAng = startAng;
    m_endAng = endAng;
    return *this;
}

bool BqGeCircArc3d::set(const BqGePoint3d& start, const BqGePoint3d& middle, const BqGePoint3d& end) {
    const BqGeVector3d a = middle - start, b = end - start;
    // This normal makes the counter-clockwise arc from start to end pass through middle.
    const BqGeVector3d n = a.crossProduct(b);
    const double n2 = n.lengthSqrd();
    if (n.isZeroLength())
        return false;
    // Circumcentre of the triangle.
    const BqGeVector3d toCenter =
        (b.crossProduct(n) * a.lengthSqrd() + n.crossProduct(a) * b.lengthSqrd()) / (2.0 * n2);
    // For (1, 0, 0), (0, 1, 0) and (-1, 0, 0), n is (0, 0, 2) and toCenter is (-1, 0, 0), so the
    // centre is the origin, the radius 1 and the end angle pi.
    const BqGePoint3d center = start + toCenter;
    const BqGeVector3d ref = (start - center);
    const double r = ref.length();
    set(center, n, ref, r, 0.0, 0.0);
    // The start lies on the reference vector, at angle 0. The end angle is measured about
    // m_normal, so it can be filled in only after set has stored it.
    m_endAng = ref.angleTo(end - center, m_normal);
    return true;
}

BqGeCircArc3d& BqGeCircArc3d::setAngles(double startAng, double endAng) {
    m_startAng = startAng;
    m_endAng = endAng;
    return *this;
}

double BqGeCircArc3d::sweepAngle() const { return SweepOf(m_startAng, m_endAng); }

BqGePoint3d BqGeCircArc3d::endPoint() const { return evalPoint(m_startAng + sweepAngle()); }

bool BqGeCircArc3d::isInside(const BqGePoint3d& p, const BqGeTol& tol) const {
    const BqGeVector3d inPlane = (p - m_center).orthoProject(m_normal);
    return inPlane.length() <= std::fabs(m_radius) + tol.equalPoint();
}

void BqGeCircArc3d::getInterval(double& lo, double& hi) const {
    // The upper bound can exceed the stored end angle: start 3pi/2 and end pi/2 give 3pi/2 to
    // 5pi/2.
    lo = m_startAng;
    hi = m_startAng + sweepAngle();
}

BqGePoint3d BqGeCircArc3d::evalPoint(double angle) const { return Frame(*this).eval(angle); }

void BqGeCircArc3d::evalDerivs(double angle, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const {
    Frame(*this).derivs(angle, point, d1, d2);
}

double BqGeCircArc3d::paramOf(const BqGePoint3d& p, const BqGeTol& tol) const {
    const auto f = Frame(*this);
    const BqGeVector3d w = (p - m_center).orthoProject(m_normal);
    // A point on the axis has no direction in the plane, so no angle can be taken from it.
    if (!w.isZeroLength(tol)) {
        double t = std::atan2(w.dotProduct(f.v), w.dotProduct(f.u));
        // With a negative radius the point at angle t lies opposite the direction t, hence the
        // half turn.
        if (m_radius < 0.0)
            t += std::numbers::pi;
        const double on = f.onArc(t);
        // NaN marks an angle outside the arc's span.
        if (!std::isnan(on))
            return on;
    }
    // Off the arc's span (or on the axis, where every point is as near): the nearer end.
    const double lo = f.start, hi = f.end();
    return p.distanceTo(f.eval(lo)) <= p.distanceTo(f.eval(hi)) ? lo : hi;
}

BqGeCurve3d& BqGeCircArc3d::transformBy(const BqGeMatrix3d& m) {
    // Both axes are copied before the members change. Mapping them as differences of points
    // removes the translation.
    const BqGeVector3d u = m_refVec, v = m_normal.crossProduct(m_refVec);
    const BqGePoint3d c = m * m_center;
    const BqGeVector3d mu = m * (m_center + u) - c;
    const BqGeVector3d mv = m * (m_center + v) - c;
    const double scale = mu.length();
    // Taking the normal from the mapped axes keeps the angles valid under a mirror: negating x
    // sends u = x, v = y to -x and y, the normal becomes -z, and normal x reference is still y.
    BqGeVector3d n = mu.crossProduct(mv).normal();
    if (n.isZeroLength())
        n = (m * m_normal).normal();
    m_center = c;
    m_normal = n.isZeroLength() ? m_normal : n;
    // If the reference vector collapses, its old direction is kept and the scale makes the radius
    // zero.
    m_refVec = mu.isZeroLength() ? m_refVec : mu.normal();
    m_radius *= scale;
    return *this;
}

BqGeBoundBlock3d BqGeCircArc3d::orthoBoundBlock() const {
    BqGeBoundBlock3d box;
    const auto f = Frame(*this);
    for (const BqGeVector3d& axis : {BqGeVector3d::kXAxis, BqGeVector3d::kYAxis, BqGeVector3d::kZAxis})
        f.extremes(axis, [&](const BqGePoint3d& p) { box.extend(p); });
    return box;
}

BqGeBoundBlock3d BqGeCircArc3d::boundBlock() const {
    const auto f = Frame(*this);
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    bool first = true;
    const BqGeVector3d dirs[2] = {f.u, f.v};
    // Both passes share the bounds, and the first point replaces the zeros. For radius 2 from pi/3
    // to 2pi/3, b runs from about 1.73 to 2; starting at zero would stretch the rectangle to the
    // centre.
    for (int k = 0; k < 2; ++k)
        f.extremes(dirs[k], [&](const BqGePoint3d& p) {
            const BqGeVector3d w = p - m_center;
            const double a = w.dotProduct(f.u), b = w.dotProduct(f.v);
            if (first) {
                lo[0] = hi[0] = a;
                lo[1] = hi[1] = b;
                first = false;
            }
            lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a);
            lo[1] = std::min(lo[1], b), hi[1] = std::max(hi[1], b);
        });
    return {m_center + f.u * lo[0] + f.v * lo[1], f.u * (hi[0] - lo[0]), f.v * (hi[1] - lo[1]),
            BqGeVector3d::kIdentity};
}

bool BqGeCircArc3d::isClosed(const BqGeTol& tol) const {
    // A full turn; an empty sweep is a point, not a closed curve.
    return std::fabs(sweepAngle() - bqge_detail::kTwoPi) <= tol.equalVector();
}

int BqGeCircArc3d::sampleCount() const { return Frame(*this).sampleCount(kSamplesPerTurn); }

double BqGeCircArc3d::sampleParam(int i) const {
    const int n = sampleCount();
    // The last sample returns the end exactly, free of rounding in the fraction. With 64 steps
    // over a full circle, i = 16 gives the start plus pi/2.
    return i >= n ? m_startAng + sweepAngle() : m_startAng + sweepAngle() * (static_cast<double>(i) / n);
}
