/*
 * Stores bounds as a base corner plus edge vectors, first in 3D and then by the same scheme in 2D.
 * The two-corner set makes an axis-aligned box, the base-and-edges set makes a general block, and
 * both clear the empty flag. extend, swell and setToBox read the corners through getMinMaxPoints,
 * adjust them and store them with the two-corner set, so what they rebuild is a box. Emptiness is
 * tested before the geometry is used, because the stored base and edges of an empty block would
 * otherwise count as a point at the origin.
 */
#include "bqge/BoundBlock2d.h"
#include "bqge/BoundBlock3d.h"
#include "bqge/Matrix3d.h"

#include <algorithm>

// --- 3D ---

BqGeBoundBlock3d& BqGeBoundBlock3d::set(const BqGePoint3d& p1, const BqGePoint3d& p2) {
    // Sorting per axis accepts any two opposite corners: (5, 0, 2) and (1, 3, 2) give base (1, 0,
    // 2) and edges of length 4, 3 and 0. Equal coordinates leave a zero edge, and the box still
    // counts as non-empty.
    const BqGePoint3d lo(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z));
    const BqGePoint3d hi(std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z));
    m_base = lo;
    m_dir[0].set(hi.x - lo.x, 0.0, 0.0);
    m_dir[1].set(0.0, hi.y - lo.y, 0.0);
    m_dir[2].set(0.0, 0.0, hi.z - lo.z);
    m_isBox = true;
    m_empty = false;
    return *this;
}

BqGeBoundBlock3d& BqGeBoundBlock3d::set(const BqGePoint3d& base, const BqGeVector3d& dir1, const BqGeVector3d& dir2,
                                        const BqGeVector3d& dir3) {
    m_base = base;
    m_dir[0] = dir1;
    m_dir[1] = dir2;
    m_dir[2] = dir3;
    // The edges are not examined, so even axis-aligned ones make a general block until setToBox or
    // another rebuild.
    m_isBox = false;
    m_empty = false;
    return *this;
}

void BqGeBoundBlock3d::get(BqGePoint3d& base, BqGeVector3d& dir1, BqGeVector3d& dir2, BqGeVector3d& dir3) const {
    base = m_base;
    dir1 = m_dir[0];
    dir2 = m_dir[1];
    dir3 = m_dir[2];
}

void BqGeBoundBlock3d::getMinMaxPoints(BqGePoint3d& minPoint, BqGePoint3d& maxPoint) const {
    // Every corner is the base plus some of the edges, so on each axis the minimum collects the
    // negative components and the maximum the rest. With base x = 5 and edge x components 3, -2
    // and 0, x runs from 3 to 8.
    minPoint = maxPoint = m_base;
    for (int axis = 0; axis < 3; ++axis)
        for (const BqGeVector3d& d : m_dir) {
            if (d[axis] < 0.0)
                minPoint[axis] += d[axis];
            else
                maxPoint[axis] += d[axis];
        }
}

BqGePoint3d BqGeBoundBlock3d::minPoint() const {
    BqGePoint3d lo, hi;
    getMinMaxPoints(lo, hi);
    return lo;
}

BqGePoint3d BqGeBoundBlock3d::maxPoint() const {
    BqGePoint3d lo, hi;
    getMinMaxPoints(lo, hi);
    return hi;
}

BqGeBoundBlock3d& BqGeBoundBlock3d::setToBox(bool toBox) {
    // Passing false changes nothing, since a box keeps no record of earlier slanted edges. An
    // empty block has to stay empty; set would turn it into a point at the origin.
    if (!toBox || m_isBox || m_empty)
        return *this;
    BqGePoint3d lo, hi;
    getMinMaxPoints(lo, hi);
    return set(lo, hi);
}

BqGeBoundBlock3d& BqGeBoundBlock3d::extend(const BqGePoint3d& p) {
    // The first point becomes a box of zero size. Taking the minimum and maximum with the stored
    // origin instead would stretch the box to the origin.
    if (m_empty)
        return set(p, p);
    BqGePoint3d lo, hi;
    getMinMaxPoints(lo, hi);
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = std::min(lo[axis], p[axis]);
        hi[axis] = std::max(hi[axis], p[axis]);
    }
    return set(lo, hi);
}

BqGeBoundBlock3d& BqGeBoundBlock3d::extend(const BqGeBoundBlock3d& other) {
    if (other.m_empty)
        return *this;
    // Two opposite corners suffice, as a box that holds both holds everything between them. If
    // this block is empty, the first call starts it and the second grows it.
    extend(other.minPoint());
    return extend(other.maxPoint());
}

BqGeBoundBlock3d& BqGeBoundBlock3d::swell(double distance) {
    if (m_empty)
        return *this;
    BqGePoint3d lo, hi;
    getMinMaxPoints(lo, hi);
    const BqGeVector3d d(distance, distance, distance);
    // A negative swell never turns the box inside out.
    BqGePoint3d newLo = lo - d, newHi = hi + d;
    // An axis shrunk past its middle collapses to its centre: 4 to 6 swollen by -3 gives 7 and 3,
    // so both become 5. Other axes keep their own result.
    for (int axis = 0; axis < 3; ++axis)
        if (newLo[axis] > newHi[axis])
            newLo[axis] = newHi[axis] = 0.5 * (lo[axis] + hi[axis]);
    return set(newLo, newHi);
}

bool BqGeBoundBlock3d::contains(const BqGePoint3d& p, const BqGeTol& tol) const {
    if (m_empty)
        return false;
    if (m_isBox) {
        BqGePoint3d lo, hi;
        getMinMaxPoints(lo, hi);
        for (int axis = 0; axis < 3; ++axis)
            if (p[axis] < lo[axis] - tol.equalPoint() || p[axis] > hi[axis] + tol.equalPoint())
                return false;
        return true;
    }
    // Coordinates of p in the block's edges; a flat block is tested in its own span.
    BqGeMatrix3d frame;
    frame.setCoordSystem(m_base, m_dir[0], m_dir[1], m_dir[2]);
    BqGeMatrix3d inv;
    // Without an inverse there are no edge coordinates, so the axis-aligned box around the block
    // decides. The two-corner constructor sets m_isBox, which sends the nested call into the
    // branch above and ends the recursion.
    if (!frame.inverse(inv)) {
        BqGePoint3d lo, hi;
        getMinMaxPoints(lo, hi);
        return BqGeBoundBlock3d(lo, hi).contains(p, tol);
    }
    // In edge coordinates the block is the unit cube, so being inside means 0 to 1 on each axis.
    const BqGePoint3d local = inv * p;
    for (int axis = 0; axis < 3; ++axis) {
        // Turns the distance tolerance into a fraction of the edge: 0.01 on an edge of length 10
        // is 0.001. The lower limit on the divisor avoids dividing by zero and caps the slack at
        // 1.
        const double slack = tol.equalPoint() / std::max(m_dir[axis].length(), tol.equalPoint());
        if (local[axis] < -slack || local[axis] > 1.0 + slack)
            return false;
    }
    return true;
}

bool BqGeBoundBlock3d::isDisjoint(const BqGeBoundBlock3d& other, const BqGeTol& tol) const {
    if (m_empty || other.m_empty)
        return true;
    BqGePoint3d lo1, hi1, lo2, hi2;
    getMinMaxPoints(lo1, hi1);
    other.getMinMaxPoints(lo2, hi2);
    // One axis with a gap wider than the tolerance is enough to separate the boxes; boxes that
    // just touch are not disjoint.
    for (int axis = 0; axis < 3; ++axis)
        if (lo1[axis] > hi2[axis] + tol.equalPoint() || lo2[axis] > hi1[axis] + tol.equalPoint())
            return true;
    return false;
}

BqGeBoundBlock3d& BqGeBoundBlock3d::transformBy(const BqGeMatrix3d& m) {
    if (m_empty)
        return *this;
    // Only a box under an affine matrix with no off-diagonal terms in its upper 3x3 stays a box. A
    // quarter turn fails this test and gives a general block, even though its edges still lie
    // along axes.
    const bool keepsAxes = m_isBox && m.isAffine() && [&] {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c && m.entry[r][c] != 0.0)
                    return false;
        return true;
    }();
    if (keepsAxes) {
        BqGePoint3d lo, hi;
        getMinMaxPoints(lo, hi);
        // A negative scale swaps the corners, and set sorts them again: x from 2 to 5 scaled by -1
        // becomes -5 to -2.
        return set(m * lo, m * hi);
    }
    return set(m * m_base, m * m_dir[0], m * m_dir[1], m * m_dir[2]);
}

// --- 2D ---

BqGeBoundBlock2d& BqGeBoundBlock2d::set(const BqGePoint2d& p1, const BqGePoint2d& p2) {
    const BqGePoint2d lo(std::min(p1.x, p2.x), std::min(p1.y, p2.y));
    const BqGePoint2d hi(std::max(p1.x, p2.x), std::max(p1.y, p2.y));
    m_base = lo;
    m_dir[0].set(hi.x - lo.x, 0.0);
    m_dir[1].set(0.0, hi.y - lo.y);
    m_isBox = true;
    m_empty = false;
    return *this;
}

BqGeBoundBlock2d& BqGeBoundBlock2d::set(const BqGePoint2d& base, const BqGeVector2d& dir1, const BqGeVector2d& dir2) {
    m_base = base;
    m_dir[0] = dir1;
    m_dir[1] = dir2;
    m_isBox = false;
    m_empty = false;
    return *this;
}

void BqGeBoundBlock2d::get(BqGePoint2d& base, BqGeVector2d& dir1, BqGeVector2d& dir2) const {
    base = m_base;
    dir1 = m_dir[0];
    dir2 = m_dir[1];
}

void BqGeBoundBlock2d::getMinMaxPoints(BqGePoint2d& minPoint, BqGePoint2d& maxPoint) const {
    minPoint = maxPoint = m_base;
    for (int axis = 0; axis < 2; ++axis)
        for (const BqGeVector2d& d : m_dir) {
            if (d[axis] < 0.0)
                minPoint[axis] += d[axis];
            else
                maxPoint[axis] += d[axis];
        }
}

BqGePoint2d BqGeBoundBlock2d::minPoint() const {
    BqGePoint2d lo, hi;
    getMinMaxPoints(lo, hi);
    return lo;
}

BqGePoint2d BqGeBoundBlock2d::maxPoint() const {
    BqGePoint2d lo, hi;
    getMinMaxPoints(lo, hi);
    return hi;
}

BqGeBoundBlock2d& BqGeBoundBlock2d::setToBox(bool toBox) {
    // Same guards as in 3D: only a non-empty general block is rebuilt.
    if (!toBox || m_isBox || m_empty)
        return *this;
    BqGePoint2d lo, hi;
    getMinMaxPoints(lo, hi);
    return set(lo, hi);
}

BqGeBoundBlock2d& BqGeBoundBlock2d::extend(const BqGePoint2d& p) {
    if (m_empty)
        return set(p, p);
    BqGePoint2d lo, hi;
    getMinMaxPoints(lo, hi);
    for (int axis = 0; axis < 2; ++axis) {
        lo[axis] = std::min(lo[axis], p[axis]);
        hi[axis] = std::max(hi[axis], p[axis]);
    }
    return set(lo, hi);
}

BqGeBoundBlock2d& BqGeBoundBlock2d::extend(const BqGeBoundBlock2d& other) {
    if (other.m_empty)
        return *this;
    extend(other.minPoint());
    return extend(other.maxPoint());
}

BqGeBoundBlock2d& BqGeBoundBlock2d::swell(double distance) {
    if (m_empty)
        return *this;
    BqGePoint2d lo, hi;
    getMinMaxPoints(lo, hi);
    const BqGeVector2d d(distance, distance);
    BqGePoint2d newLo = lo - d, newHi = hi + d;
    for (int axis = 0; axis < 2; ++axis)
        if (newLo[axis] > newHi[axis])
            newLo[axis] = newHi[axis] = 0.5 * (lo[axis] + hi[axis]);
    return set(newLo, newHi);
}

bool BqGeBoundBlock2d::contains(const BqGePoint2d& p, const BqGeTol& tol) const {
    if (m_empty)
        return false;
    if (!m_isBox) {
        // Solves p - base = u * dir1 + v * dir2 by cross products. For edges (4, 0) and (0, 2) and
        // an offset of (1, 1), det is 8, u is 2 / 8 = 0.25 and v is 4 / 8 = 0.5, so p is inside.
        const double det = m_dir[0].crossProduct(m_dir[1]);
        if (det != 0.0) {
            const BqGeVector2d w = p - m_base;
            const double u = w.crossProduct(m_dir[1]) / det, v = m_dir[0].crossProduct(w) / det;
            const double su = tol.equalPoint() / std::max(m_dir[0].length(), tol.equalPoint());
            const double sv = tol.equalPoint() / std::max(m_dir[1].length(), tol.equalPoint());
            return u >= -su && u <= 1.0 + su && v >= -sv && v <= 1.0 + sv;
        }
    }
    // Reached by boxes and by general blocks whose edges are parallel or zero; the latter are
    // tested against their surrounding box.
    BqGePoint2d lo, hi;
    getMinMaxPoints(lo, hi);
    for (int axis = 0; axis < 2; ++axis)
        if (p[axis] < lo[axis] - tol.equalPoint() || p[axis] > hi[axis] + tol.equalPoint())
            return false;
    return true;
}

bool BqGeBoundBlock2d::isDisjoint(const BqGeBoundBlock2d& other, const BqGeTol& tol) const {
    if (m_empty || other.m_empty)
        return true;
    BqGePoint2d lo1, hi1, lo2, hi2;
    getMinMaxPoints(lo1, hi1);
    other.getMinMaxPoints(lo2, hi2);
    // Compares surrounding boxes, so two slanted blocks that do not meet can still be reported as
    // not disjoint.
    for (int axis = 0; axis < 2; ++axis)
        if (lo1[axis] > hi2[axis] + tol.equalPoint() || lo2[axis] > hi1[axis] + tol.equalPoint())
            return true;
    return false;
}
