#include "bqge/Plane.h"

#include "bqge/LinearEnt3d.h"
#include "bqge/Matrix3d.h"

bool BqGePlanarEnt::isOn(const BqGePoint3d& p, const BqGeTol& tol) const {
    return std::fabs(signedDistanceTo(p)) <= tol.equalPoint();
}

bool BqGePlanarEnt::isParallelTo(const BqGePlanarEnt& other, const BqGeTol& tol) const {
    return m_normal.isParallelTo(other.m_normal, tol);
}

bool BqGePlanarEnt::isCoplanarTo(const BqGePlanarEnt& other, const BqGeTol& tol) const {
    return isParallelTo(other, tol) && isOn(other.m_origin, tol);
}

BqGePlane::BqGePlane(double a, double b, double c, double d) {
    const BqGeVector3d n(a, b, c);
    const double len2 = n.lengthSqrd();
    if (len2 == 0.0) {
        m_origin = BqGePoint3d::kOrigin;
        m_normal = BqGeVector3d::kIdentity;
        return;
    }
    // The point of the plane closest to the origin.
    m_origin = BqGePoint3d::kOrigin + n * (-d / len2);
    m_normal = n.normal();
}

BqGePlane::BqGePlane(const BqGePoint3d& p1, const BqGePoint3d& p2, const BqGePoint3d& p3)
    : BqGePlanarEnt(p1, (p2 - p1).crossProduct(p3 - p1)) {}

void BqGePlane::getCoefficients(double& a, double& b, double& c, double& d) const {
    a = m_normal.x;
    b = m_normal.y;
    c = m_normal.z;
    d = -m_normal.dotProduct(m_origin.asVector());
}

bool BqGePlane::intersectWith(const BqGePoint3d& p, const BqGeVector3d& dir, BqGePoint3d& result,
                              const BqGeTol& tol) const {
    const BqGeVector3d u = dir.normal(tol);
    if (isDegenerate() || u.isZeroLength())
        return false;
    const double denom = m_normal.dotProduct(u);
    if (std::fabs(denom) <= tol.equalVector())
        return false;
    result = p - u * (signedDistanceTo(p) / denom);
    return true;
}

bool BqGePlane::intersectWith(const BqGeLinearEnt3d& line, BqGePoint3d& result, const BqGeTol& tol) const {
    BqGePoint3d hit;
    if (!intersectWith(line.pointOnLine(), line.direction(), hit, tol))
        return false;
    // The crossing must lie within the entity's own interval.
    if (!line.evalPoint(line.paramOf(hit)).isEqualTo(hit, tol))
        return false;
    result = hit;
    return true;
}

bool BqGePlane::intersectWith(const BqGePlane& other, BqGePoint3d& pointOnLine, BqGeVector3d& direction,
                              const BqGeTol& tol) const {
    const BqGeVector3d d = m_normal.crossProduct(other.m_normal);
    if (isDegenerate() || other.isDegenerate() || d.length() <= tol.equalVector())
        return false;
    // The point of the line nearest this plane's origin: o + a n1 + b n2 on both planes.
    const double d1 = m_normal.dotProduct(m_origin.asVector());
    const double d2 = other.m_normal.dotProduct(other.m_origin.asVector());
    const BqGeVector3d p = (other.m_normal * d1 - m_normal * d2).crossProduct(d) / d.lengthSqrd();
    pointOnLine = BqGePoint3d::kOrigin + p;
    direction = d.normal();
    return true;
}

BqGePlane& BqGePlane::transformBy(const BqGeMatrix3d& m) {
    const BqGePoint3d origin = m * m_origin;
    // Normals map by the inverse transpose of the linear part.
    BqGeMatrix3d linear = m;
    linear.setTranslation(BqGeVector3d::kIdentity);
    linear.entry[3][0] = linear.entry[3][1] = linear.entry[3][2] = 0.0;
    linear.entry[3][3] = 1.0;
    BqGeMatrix3d inv;
    BqGeVector3d n;
    if (linear.inverse(inv))
        n = inv.transpose() * m_normal;
    else
        n = m * m_normal; // a flattening map: keep the best guess rather than lose the plane
    m_origin = origin;
    m_normal = n.normal();
    return *this;
}

bool BqGePlane::isEqualTo(const BqGePlane& other, const BqGeTol& tol) const {
    return m_normal.isEqualTo(other.m_normal, tol) && isOn(other.m_origin, tol) && other.isOn(m_origin, tol);
}

BqGePoint3d BqGePlanarEnt::closestPointToLinearEnt(const BqGeLinearEnt3d& line, BqGePoint3d& pointOnLine,
                                                   const BqGeTol& tol) const {
    const BqGePoint3d p = line.pointOnLine();
    const BqGeVector3d u = line.direction();
    const auto foot = [&](const BqGePoint3d& q) { return q - m_normal * signedDistanceTo(q); };
    const double denom = m_normal.dotProduct(u);
    if (isDegenerate() || u.isZeroLength() || std::fabs(denom) <= tol.equalVector()) {
        pointOnLine = p;
        return foot(p);
    }
    // Where the infinite line crosses the plane; a bounded entity stops at its nearest end, since the
    // distance to the plane grows monotonically away from the crossing.
    const double s = -signedDistanceTo(p) / denom; // along the unit direction
    pointOnLine = line.evalPoint(line.paramOf(p + u * s));
    return foot(pointOnLine);
}
