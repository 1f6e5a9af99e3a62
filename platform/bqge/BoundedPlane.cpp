/*
 * Finds the nearest point on a parallelogram in space and, from it, whether a point lies on the
 * piece. closestPointTo first solves for the foot of the perpendicular in side coordinates and
 * falls back to the four border segments when the foot is outside or the sides are parallel. isOn
 * then only compares that nearest point with the input.
 */
#include "bqge/BoundedPlane.h"

#include "bqge/LinearEnt3d.h"

namespace {

// Coordinates (s, t) of the foot of p in the frame origin, u, v; false when u and v are parallel.
bool Coordinates(const BqGePoint3d& origin, const BqGeVector3d& u, const BqGeVector3d& v, const BqGePoint3d& p,
                 double& s, double& t) {
    const BqGeVector3d w = p - origin;
    const double uu = u.dotProduct(u), uv = u.dotProduct(v), vv = v.dotProduct(v);
    const double det = uu * vv - uv * uv;
    // det is uu * vv times the squared sine of the angle between the sides, so the limit is
    // relative and does not depend on their lengths. The negated comparison also rejects NaN.
    if (!(det > 1e-24 * uu * vv) || uu == 0.0 || vv == 0.0)
        return false;
    const double wu = w.dotProduct(u), wv = w.dotProduct(v);
    // For u = (2, 0, 0), v = (0, 4, 0) and w = (1, 1, 5), s = 2 * 16 / 64 = 0.5 and t = 4 * 4 / 64
    // = 0.25; the height 5 drops out.
    s = (wu * vv - wv * uv) / det;
    t = (wv * uu - wu * uv) / det;
    return true;
}

} // namespace

BqGeBoundedPlane::BqGeBoundedPlane(const BqGePoint3d& origin, const BqGeVector3d& uVec, const BqGeVector3d& vVec)
    : BqGePlanarEnt(origin, uVec.crossProduct(vVec)), m_u(uVec), m_v(vVec) {}

BqGePoint3d BqGeBoundedPlane::closestPointTo(const BqGePoint3d& p, const BqGeTol& tol) const {
    double s, t;
    // s and t are set only when Coordinates returns true, so that call must stay first.
    if (Coordinates(m_origin, m_u, m_v, p, s, t) && s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)
        return m_origin + m_u * s + m_v * t;
    const BqGePoint3d a = m_origin, b = m_origin + m_u, c = m_origin + m_u + m_v, d = m_origin + m_v;
    BqGePoint3d best = a;
    double bestDist = std::numeric_limits<double>::infinity();
    for (const BqGeLineSeg3d& edge :
         {BqGeLineSeg3d(a, b), BqGeLineSeg3d(b, c), BqGeLineSeg3d(c, d), BqGeLineSeg3d(d, a)}) {
        const BqGePoint3d q = edge.closestPointTo(p, tol);
        const double dist = q.distanceTo(p);
        // On a tie the earlier edge wins.
        if (dist < bestDist) {
            bestDist = dist;
            best = q;
        }
    }
    return best;
}

bool BqGeBoundedPlane::isOn(const BqGePoint3d& p, const BqGeTol& tol) const {
    return closestPointTo(p, tol).isEqualTo(p, tol);
}
