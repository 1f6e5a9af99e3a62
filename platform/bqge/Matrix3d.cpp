/*
 * Builds, inverts and classifies 4 x 4 transforms. The determinant and the inverse are computed by
 * glm on a converted copy, and a singularity test stands in front of the inverse. The builders
 * overwrite the whole matrix, normally by resetting it to the identity, filling the linear part
 * and setting the translation last. The larger builders are composed from the smaller ones:
 * alignment from two coordinate systems, the plane maps from an axis choice, and the turn of one
 * vector onto another from a plain rotation.
 */
#include "bqge/Matrix3d.h"

#include "bqge/Plane.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <numbers>

namespace {

// glm indexes by column first, so the indices are swapped to keep the same matrix; a straight copy
// would hand glm the transpose, with the translation in the bottom row.
glm::dmat4 ToGlm(const BqGeMatrix3d& m) {
    glm::dmat4 g(1.0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g[c][r] = m.entry[r][c];
    return g;
}

BqGeMatrix3d FromGlm(const glm::dmat4& g) {
    BqGeMatrix3d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.entry[r][c] = g[c][r];
    return m;
}

// With rows = 3 this is the length of an axis; with rows = 4 the projective bottom row counts too.
double ColumnLength(const BqGeMatrix3d& m, int c, int rows) {
    double sum = 0.0;
    for (int r = 0; r < rows; ++r)
        sum += m.entry[r][c] * m.entry[r][c];
    return std::sqrt(sum);
}

BqGeVector3d Column(const BqGeMatrix3d& m, int c) { return {m.entry[0][c], m.entry[1][c], m.entry[2][c]}; }

// The x axis of a plane with normal n, by the arbitrary-axis rule: the world y axis crossed with n when n
// is close to the z axis, else the world z axis crossed with n. Works for every n, -z included.
BqGeVector3d ArbitraryXAxis(const BqGeVector3d& n) {
    // The limit applies to a unit n. Close to z, the cross product of world z and n shrinks
    // towards zero and gives no usable direction, hence the switch to y: n = (0, 0, 1) gives x =
    // (1, 0, 0), and n = (1, 0, 0) gives x = (0, 1, 0).
    constexpr double kNearZ = 1.0 / 64.0;
    const BqGeVector3d& world =
        std::fabs(n.x) < kNearZ && std::fabs(n.y) < kNearZ ? BqGeVector3d::kYAxis : BqGeVector3d::kZAxis;
    return world.crossProduct(n).normal();
}

} // namespace

double BqGeMatrix3d::det() const { return glm::determinant(ToGlm(*this)); }

// By Hadamard's inequality the ratio lies between 0 and 1, apart from rounding. A uniform scaling
// by 0.001 has determinant 1e-9 but also a length product of 1e-9, so its ratio is 1 and it counts
// as invertible.
bool BqGeMatrix3d::isSingular(const BqGeTol& tol) const {
    double product = 1.0;
    for (int c = 0; c < 4; ++c) {
        const double len = ColumnLength(*this, c, 4);
        if (len == 0.0 || !std::isfinite(len))
            return true;
        product *= len;
    }
    const double d = det();
    // The finite check is needed because a NaN fails the <= comparison and would otherwise pass as
    // invertible.
    return !std::isfinite(d) || std::fabs(d) / product <= tol.equalVector();
}

bool BqGeMatrix3d::inverse(BqGeMatrix3d& result, double tol) const {
    BqGeTol t;
    // A tol of zero or less keeps the tolerance of a default-constructed BqGeTol.
    if (tol > 0.0)
        t.setEqualVector(tol);
    if (isSingular(t))
        return false;
    // The inverse is complete before it is assigned, so result may be this same matrix.
    result = FromGlm(glm::inverse(ToGlm(*this)));
    return true;
}

BqGeMatrix3d BqGeMatrix3d::inverse() const {
    BqGeMatrix3d result;
    return inverse(result) ? result : BqGeMatrix3d();
}

BqGeMatrix3d BqGeMatrix3d::transpose() const {
    BqGeMatrix3d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.entry[r][c] = entry[c][r];
    return out;
}

bool BqGeMatrix3d::isEqualTo(const BqGeMatrix3d& m, const BqGeTol& tol) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The translation entries are distances and use the point tolerance; the axes and the
            // bottom row use the vector tolerance.
            const double limit = c == 3 && r < 3 ? tol.equalPoint() : tol.equalVector();
            // Written as a negated <= so that a NaN difference counts as unequal.
            if (!(std::fabs(entry[r][c] - m.entry[r][c]) <= limit))
                return false;
        }
    return true;
}

bool BqGeMatrix3d::isExactlyIdentity() const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (entry[r][c] != (r == c ? 1.0 : 0.0))
                return false;
    return true;
}

bool BqGeMatrix3d::isAffine() const {
    return entry[3][0] == 0.0 && entry[3][1] == 0.0 && entry[3][2] == 0.0 && entry[3][3] == 1.0;
}

// Looks at the linear part alone. Handedness is not tested, so a mirroring passes as well.
bool BqGeMatrix3d::isScaledOrtho(const BqGeTol& tol) const {
    const BqGeVector3d x = Column(*this, 0), y = Column(*this, 1), z = Column(*this, 2);
    if (x.isZeroLength(tol) || y.isZeroLength(tol) || z.isZeroLength(tol))
        return false;
    return x.isPerpendicularTo(y, tol) && y.isPerpendicularTo(z, tol) && z.isPerpendicularTo(x, tol);
}

bool BqGeMatrix3d::isUniScaledOrtho(const BqGeTol& tol) const {
    if (!isScaledOrtho(tol))
        return false;
    const double lx = ColumnLength(*this, 0, 3), ly = ColumnLength(*this, 1, 3), lz = ColumnLength(*this, 2, 3);
    // The allowance grows with the longest axis but never drops below the plain tolerance: axes
    // around 1000 long may differ by 1000 times as much as unit axes.
    const double limit = tol.equalVector() * std::max({lx, ly, lz, 1.0});
    return std::fabs(lx - ly) <= limit && std::fabs(ly - lz) <= limit;
}

double BqGeMatrix3d::scale() const {
    return std::max({ColumnLength(*this, 0, 3), ColumnLength(*this, 1, 3), ColumnLength(*this, 2, 3)});
}

// Leaves the other entries alone, which lets the builders call it after the linear part is in
// place.
BqGeMatrix3d& BqGeMatrix3d::setTranslation(const BqGeVector3d& v) {
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

void BqGeMatrix3d::getCoordSystem(BqGePoint3d& origin, BqGeVector3d& xAxis, BqGeVector3d& yAxis,
                                  BqGeVector3d& zAxis) const {
    origin.set(entry[0][3], entry[1][3], entry[2][3]);
    xAxis = Column(*this, 0);
    yAxis = Column(*this, 1);
    zAxis = Column(*this, 2);
}

BqGeMatrix3d& BqGeMatrix3d::setCoordSystem(const BqGePoint3d& origin, const BqGeVector3d& xAxis,
                                           const BqGeVector3d& yAxis, const BqGeVector3d& zAxis) {
    // The reset supplies the bottom row (0, 0, 0, 1). The axes are stored as given, so their
    // lengths become the scale.
    setToIdentity();
    for (int r = 0; r < 3; ++r) {
        entry[r][0] = xAxis[r];
        entry[r][1] = yAxis[r];
        entry[r][2] = zAxis[r];
        entry[r][3] = origin[r];
    }
    return *this;
}

BqGeMatrix3d& BqGeMatrix3d::setToTranslation(const BqGeVector3d& v) { return setToIdentity().setTranslation(v); }

BqGeMatrix3d& BqGeMatrix3d::setToRotation(double angle, const BqGeVector3d& axis, const BqGePoint3d& center) {
    setToIdentity();
    const BqGeVector3d k = axis.normal();
    if (k.isZeroLength())
        return *this;
    // Rodrigues' formula, which needs the unit axis k. A quarter turn about z has c = 0, s = 1, t
    // = 1 and sends (1, 0, 0) to (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double m[3][3] = {{t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y},
                            {t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x},
                            {t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c}};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            entry[r][col] = m[r][col];
    // Fixed point: the centre, so translation = c - R c.
    const BqGeVector3d rc = *this * center.asVector();
    return setTranslation(center.asVector() - rc);
}

BqGeMatrix3d& BqGeMatrix3d::setToScaling(double factor, const BqGePoint3d& center) {
    setToIdentity();
    for (int i = 0; i < 3; ++i)
        entry[i][i] = factor;
    // Keeps the centre fixed: factor 2 about (3, 0, 0) gives the translation (-3, 0, 0), and 2 * 3
    // - 3 = 3.
    return setTranslation(center.asVector() * (1.0 - factor));
}

BqGeMatrix3d& BqGeMatrix3d::setToMirroring(const BqGePlane& plane) {
    setToIdentity();
    const BqGeVector3d& n = plane.normal();
    // x' = x - 2 n (n . (x - o))
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            entry[r][c] -= 2.0 * n[r] * n[c];
    // The formula holds for a unit normal. For the plane z = 5, d is 5 and the translation (0, 0,
    // 10), so z = 7 maps to -7 + 10 = 3.
    const double d = n.dotProduct(plane.pointOnPlane().asVector());
    return setTranslation(n * (2.0 * d));
}

BqGeMatrix3d& BqGeMatrix3d::setToMirroring(const BqGePoint3d& point) {
    setToScaling(-1.0, point);
    return *this;
}

BqGeMatrix3d& BqGeMatrix3d::setToAlignCoordSys(const BqGePoint3d& fromOrigin, const BqGeVector3d& fromX,
                                               const BqGeVector3d& fromY, const BqGeVector3d& fromZ,
                                               const BqGePoint3d& toOrigin, const BqGeVector3d& toX,
                                               const BqGeVector3d& toY, const BqGeVector3d& toZ) {
    const BqGeMatrix3d from = BqGeMatrix3d().setCoordSystem(fromOrigin, fromX, fromY, fromZ);
    const BqGeMatrix3d to = BqGeMatrix3d().setCoordSystem(toOrigin, toX, toY, toZ);
    // Read from the right: world to coordinates in the first system, then those coordinates placed
    // in the second. If the first system is singular, inverse() yields the identity and the result
    // is the second system alone.
    return *this = to * from.inverse();
}

BqGeMatrix3d& BqGeMatrix3d::setToPlaneToWorld(const BqGeVector3d& normal) {
    const BqGeVector3d z = normal.normal();
    if (z.isZeroLength())
        return setToIdentity();
    const BqGeVector3d x = ArbitraryXAxis(z);
    // z cross x completes a right-handed frame: for z = (0, 0, -1), x is (-1, 0, 0) and y is (0,
    // 1, 0).
    const BqGeVector3d y = z.crossProduct(x).normal();
    return setCoordSystem(BqGePoint3d::kOrigin, x, y, z);
}

BqGeMatrix3d& BqGeMatrix3d::setToPlaneToWorld(const BqGePlane& plane) {
    setToPlaneToWorld(plane.normal());
    // Must follow the rotation, which resets the translation.
    return setTranslation(plane.pointOnPlane().asVector());
}

BqGeMatrix3d& BqGeMatrix3d::setToWorldToPlane(const BqGeVector3d& normal) {
    // A pure rotation's inverse is its transpose, so no singularity test is needed.
    return *this = planeToWorld(normal).transpose();
}

BqGeMatrix3d& BqGeMatrix3d::setToWorldToPlane(const BqGePlane& plane) {
    // The translation rules out the transpose here, so the full inverse is taken.
    return *this = BqGeMatrix3d().setToPlaneToWorld(plane).inverse();
}

BqGeMatrix3d& BqGeMatrix3d::setToRotateOnto(const BqGeVector3d& from, const BqGeVector3d& to,
                                            const BqGeVector3d& axis) {
    const BqGeVector3d a = from.normal(), b = to.normal();
    if (a.isZeroLength() || b.isZeroLength())
        return setToIdentity();
    const double angle = a.angleTo(b);
    const BqGeVector3d k = axis.normal();
    if (!k.isZeroLength() && k.isPerpendicularTo(a) && k.isPerpendicularTo(b))
        return setToRotation(a.angleTo(b, k), k);
    // The turn from a to b runs counter-clockwise about a cross b, so the plain angle fits this
    // axis.
    const BqGeVector3d c = a.crossProduct(b);
    if (!c.isZeroLength())
        return setToRotation(angle, c);
    // The cross product vanishes for equal and for opposite directions; the sign of the dot
    // product tells them apart. For (1, 0, 0) and (-1, 0, 0) it is -1, which leads to the half
    // turn.
    if (a.dotProduct(b) > 0.0)
        return setToIdentity();
    return setToRotation(std::numbers::pi, k.isZeroLength() ? a.perpVector() : k);
}
