#pragma once

#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"

#include <cmath>

class BqGePlane;

/// A 4 x 4 transform of space acting on column vectors: p' = M p, with the translation in column 3.
/// Products read right to left: (A * B) applies B first.
class BqGeMatrix3d {
public:
    static const BqGeMatrix3d kIdentity;

    constexpr BqGeMatrix3d() = default;

    /// Entry at (row, column).
    constexpr double operator()(int row, int column) const { return entry[row][column]; }
    constexpr double& operator()(int row, int column) { return entry[row][column]; }
    constexpr const double* operator[](int row) const { return entry[row]; }
    constexpr double* operator[](int row) { return entry[row]; }

    BqGeMatrix3d& setToIdentity() { return *this = BqGeMatrix3d(); }

    // Products, inline: a walk multiplies one per node. Each sum runs left to right from 0.0.
    BqGeMatrix3d operator*(const BqGeMatrix3d& m) const;
    BqGeMatrix3d& operator*=(const BqGeMatrix3d& m) { return postMultBy(m); }
    /// this = this * right.
    BqGeMatrix3d& postMultBy(const BqGeMatrix3d& right);

    /// The point mapped with the translation and, for a projective matrix, divided by w.
    BqGePoint3d operator*(const BqGePoint3d& p) const;
    /// The vector mapped by the upper-left 3 x 3 part.
    BqGeVector3d operator*(const BqGeVector3d& v) const;

    // Inverse.
    double det() const;
    /// Singular when a column is zero or the determinant, divided by the product of the column lengths
    /// (1 for perpendicular columns, whatever their scale), is at most `tol.equalVector()`.
    bool isSingular(const BqGeTol& tol = BqGeContext::gTol) const;
    /// The inverse; the identity for a singular matrix, so that no caller receives infinities.
    BqGeMatrix3d inverse() const;
    /// The inverse in `result`; false, and `result` untouched, for a singular matrix.
    bool inverse(BqGeMatrix3d& result, double tol = 0.0) const;
    BqGeMatrix3d& invert() { return *this = inverse(); }
    BqGeMatrix3d transpose() const;

    // Queries.
    bool isEqualTo(const BqGeMatrix3d& m, const BqGeTol& tol = BqGeContext::gTol) const;
    /// Equality within the global tolerance.
    bool operator==(const BqGeMatrix3d& m) const { return isEqualTo(m); }
    /// Exactly the identity, entry by entry.
    bool isExactlyIdentity() const;
    /// The bottom row is (0, 0, 0, 1).
    bool isAffine() const;
    /// The three axes are mutually perpendicular.
    bool isScaledOrtho(const BqGeTol& tol = BqGeContext::gTol) const;
    /// The three axes are mutually perpendicular and of the same length.
    bool isUniScaledOrtho(const BqGeTol& tol = BqGeContext::gTol) const;
    /// The largest length of the three axes (columns 0 to 2): the most a length can grow under the
    /// matrix's linear part.
    double scale() const;
    /// The translation, column 3.
    BqGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
    BqGeMatrix3d& setTranslation(const BqGeVector3d& v);
    /// Origin (column 3) and axes (columns 0, 1, 2).
    void getCoordSystem(BqGePoint3d& origin, BqGeVector3d& xAxis, BqGeVector3d& yAxis, BqGeVector3d& zAxis) const;

    // Builders; each replaces the whole matrix.
    BqGeMatrix3d& setCoordSystem(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                                 const BqGeVector3d& zAxis);
    BqGeMatrix3d& setToTranslation(const BqGeVector3d& v);
    /// Rotation by `angle` radians counter-clockwise about `axis` through `center`. A zero axis gives
    /// the identity.
    BqGeMatrix3d& setToRotation(double angle, const BqGeVector3d& axis,
                                const BqGePoint3d& center = BqGePoint3d::kOrigin);
    BqGeMatrix3d& setToScaling(double factor, const BqGePoint3d& center = BqGePoint3d::kOrigin);
    /// Reflection in the plane.
    BqGeMatrix3d& setToMirroring(const BqGePlane& plane);
    /// Reflection through the point.
    BqGeMatrix3d& setToMirroring(const BqGePoint3d& point);
    /// Maps the first coordinate system onto the second: from-origin to to-origin, from-x to to-x, ...
    BqGeMatrix3d& setToAlignCoordSys(const BqGePoint3d& fromOrigin, const BqGeVector3d& fromX,
                                     const BqGeVector3d& fromY, const BqGeVector3d& fromZ, const BqGePoint3d& toOrigin,
                                     const BqGeVector3d& toX, const BqGeVector3d& toY, const BqGeVector3d& toZ);
    /// The rotation taking `from` onto `to` (both normalised): about `axis` when one is given and it is
    /// perpendicular to both, else about from x to. Parallel vectors give the identity; opposite ones a
    /// half turn about the given axis, or about `from.perpVector()`. A zero vector gives the identity.
    BqGeMatrix3d& setToRotateOnto(const BqGeVector3d& from, const BqGeVector3d& to,
                                  const BqGeVector3d& axis = BqGeVector3d::kIdentity);
    /// The rotation that takes +z onto `normal` (normalised), with the x axis chosen by the arbitrary
    /// axis rule; a rigid motion for every direction, -z included. A zero normal gives the identity.
    BqGeMatrix3d& setToPlaneToWorld(const BqGeVector3d& normal);
    /// As above, then moved to the plane's origin: maps the plane's own xy coordinates into the world.
    BqGeMatrix3d& setToPlaneToWorld(const BqGePlane& plane);
    /// The inverse of `setToPlaneToWorld`.
    BqGeMatrix3d& setToWorldToPlane(const BqGeVector3d& normal);
    BqGeMatrix3d& setToWorldToPlane(const BqGePlane& plane);

    static BqGeMatrix3d translation(const BqGeVector3d& v) { return BqGeMatrix3d().setToTranslation(v); }
    static BqGeMatrix3d rotation(double angle, const BqGeVector3d& axis,
                                 const BqGePoint3d& center = BqGePoint3d::kOrigin) {
        return BqGeMatrix3d().setToRotation(angle, axis, center);
    }
    static BqGeMatrix3d scaling(double factor, const BqGePoint3d& center = BqGePoint3d::kOrigin) {
        return BqGeMatrix3d().setToScaling(factor, center);
    }
    static BqGeMatrix3d alignCoordSys(const BqGePoint3d& fromOrigin, const BqGeVector3d& fromX,
                                      const BqGeVector3d& fromY, const BqGeVector3d& fromZ, const BqGePoint3d& toOrigin,
                                      const BqGeVector3d& toX, const BqGeVector3d& toY, const BqGeVector3d& toZ) {
        return BqGeMatrix3d().setToAlignCoordSys(fromOrigin, fromX, fromY, fromZ, toOrigin, toX, toY, toZ);
    }
    static BqGeMatrix3d rotateOnto(const BqGeVector3d& from, const BqGeVector3d& to,
                                   const BqGeVector3d& axis = BqGeVector3d::kIdentity) {
        return BqGeMatrix3d().setToRotateOnto(from, to, axis);
    }
    static BqGeMatrix3d planeToWorld(const BqGeVector3d& normal) { return BqGeMatrix3d().setToPlaneToWorld(normal); }
    static BqGeMatrix3d worldToPlane(const BqGeVector3d& normal) { return BqGeMatrix3d().setToWorldToPlane(normal); }

    /// Row-major storage: entry[row][column].
    double entry[4][4] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};
};

inline constexpr BqGeMatrix3d BqGeMatrix3d::kIdentity{};

inline BqGeMatrix3d BqGeMatrix3d::operator*(const BqGeMatrix3d& m) const {
    BqGeMatrix3d out;
    if (&m == &kIdentity) {
        // Each sum is then 0.0 plus the entry plus terms of zero: the entry itself, a negative zero turned
        // positive, for a finite row. Walks multiply by the identity of every node without a matrix.
        bool finite = true;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                finite &= std::isfinite(entry[r][c]);
        if (finite) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    out.entry[r][c] = entry[r][c] + 0.0;
            return out;
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += entry[r][k] * m.entry[k][c];
            out.entry[r][c] = sum;
        }
    return out;
}

inline BqGeMatrix3d& BqGeMatrix3d::postMultBy(const BqGeMatrix3d& right) { return *this = *this * right; }

inline BqGePoint3d BqGeMatrix3d::operator*(const BqGePoint3d& p) const {
    double out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = entry[r][0] * p.x + entry[r][1] * p.y + entry[r][2] * p.z + entry[r][3];
    if (out[3] != 1.0 && out[3] != 0.0 && std::isfinite(out[3]))
        return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    return {out[0], out[1], out[2]};
}

inline BqGeVector3d BqGeMatrix3d::operator*(const BqGeVector3d& v) const {
    return {entry[0][0] * v.x + entry[0][1] * v.y + entry[0][2] * v.z,
            entry[1][0] * v.x + entry[1][1] * v.y + entry[1][2] * v.z,
            entry[2][0] * v.x + entry[2][1] * v.y + entry[2][2] * v.z};
}
