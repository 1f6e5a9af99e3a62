/*
 * Evaluates, transforms and bounds entities of the form point + t vector, and finds the parameters
 * of nearest points on them. The base class works on m_point and m_vector and asks the virtual
 * getInterval how far t may run. Both nearest-point searches solve for unbounded t and clamp to
 * that interval.
 */
#include "bqge/LinearEnt3d.h"

#include "bqge/Matrix3d.h"

#include <algorithm>

namespace {

// An infinite bound leaves t unchanged, so lines, rays and segments share one path.
double Clamp(double t, double lo, double hi) { return std::min(std::max(t, lo), hi); }

} // namespace

void BqGeLinearEnt3d::evalDerivs(double t, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const {
    point = evalPoint(t);
    d1 = m_vector;
    d2 = BqGeVector3d::kIdentity;
}

BqGeCurve3d& BqGeLinearEnt3d::transformBy(const BqGeMatrix3d& m) {
    const BqGePoint3d start = m * m_point;
    // Map a second point rather than the vector, so that projective maps keep the segment's end.
    const BqGePoint3d end = m * (m_point + m_vector);
    // The members change only now, because end needs the old m_point.
    m_point = start;
    m_vector = end - start;
    return *this;
}

double BqGeLinearEnt3d::paramOf(const BqGePoint3d& p, const BqGeTol&) const {
    double lo, hi;
    getInterval(lo, hi);
    const double len2 = m_vector.lengthSqrd();
    // Guards the division below. For a segment with vector (2, 0, 0) and p 3 along it, 6 / 4 = 1.5
    // is clamped to 1.
    if (len2 == 0.0)
        return Clamp(0.0, lo, hi);
    return Clamp(m_vector.dotProduct(p - m_point) / len2, lo, hi);
}

void BqGeLinearEnt3d::closestParams(const BqGeLinearEnt3d& a, const BqGeLinearEnt3d& b, double& ta, double& tb) {
    double aLo, aHi, bLo, bHi;
    a.getInterval(aLo, aHi);
    b.getInterval(bLo, bHi);
    const BqGeVector3d& u = a.m_vector;
    const BqGeVector3d& v = b.m_vector;
    const BqGeVector3d r = a.m_point - b.m_point;
    const double uu = u.lengthSqrd(), vv = v.lengthSqrd(), uv = u.dotProduct(v);
    const double ur = u.dotProduct(r), vr = v.dotProduct(r);
    const double start = 0.0;
    if (uu == 0.0 && vv == 0.0) {
        ta = Clamp(start, aLo, aHi);
        tb = Clamp(start, bLo, bHi);
        return;
    }
    if (uu == 0.0) {
        ta = Clamp(start, aLo, aHi);
        tb = Clamp(vr / vv, bLo, bHi);
        return;
    }
    if (vv == 0.0) {
        tb = Clamp(start, bLo, bHi);
        ta = Clamp(-ur / uu, aLo, aHi);
        return;
    }
    // Minimise |r + s u - t v|^2: a convex quadratic, so clamping one parameter, solving for the other and
    // clamping that one back gives the exact constrained minimum.
    const double denom = uu * vv - uv * uv;
    // denom / (uu vv) is the squared sine of the angle between the vectors, so the parallel test
    // does not depend on their lengths.
    double s;
    if (denom > 1e-24 * uu * vv)
        s = Clamp((uv * vr - ur * vv) / denom, aLo, aHi);
    else
        s = Clamp(start, aLo, aHi); // parallel: any s serves; keep the start
    double t = (uv * s + vr) / vv;
    // Unit segments from (0, 0, 0) along x and from (0.5, 1, 0) along y give s = 0.5 and t = -1; t
    // becomes 0 and s is solved again for it.
    if (t < bLo || t > bHi) {
        t = Clamp(t, bLo, bHi);
        s = Clamp((uv * t - ur) / uu, aLo, aHi);
    }
    ta = s;
    tb = t;
}

namespace {

BqGeBoundBlock3d UnboundedBox(const BqGePoint3d& p, const BqGeVector3d& dir, bool twoSided) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    BqGePoint3d lo = p, hi = p;
    // A zero component keeps p's coordinate on both sides: a ray from (1, 2, 3) along (1, 0, -1)
    // gives (1, 2, -inf) to (inf, 2, 3).
    for (int axis = 0; axis < 3; ++axis) {
        if (dir[axis] > 0.0 || (twoSided && dir[axis] != 0.0))
            hi[axis] = kInf;
        if (dir[axis] < 0.0 || (twoSided && dir[axis] != 0.0))
            lo[axis] = -kInf;
    }
    return {lo, hi};
}

} // namespace

BqGeBoundBlock3d BqGeLine3d::orthoBoundBlock() const { return UnboundedBox(m_point, m_vector, true); }
BqGeBoundBlock3d BqGeRay3d::orthoBoundBlock() const { return UnboundedBox(m_point, m_vector, false); }
