#pragma once

#include "bqge/Point3d.h"

class BqGeMatrix3d;

/// A bounding parallelepiped: a base corner and three edge vectors. As a box (`isBox`) the edges run
/// along the axes and the block is the axis-aligned box between its min and max points. A default
/// block is empty: it holds no point until one is added with `extend`.
class BqGeBoundBlock3d {
public:
    BqGeBoundBlock3d() = default;
    /// The box spanned by two corners, in any order.
    BqGeBoundBlock3d(const BqGePoint3d& p1, const BqGePoint3d& p2) { set(p1, p2); }
    BqGeBoundBlock3d(const BqGePoint3d& base, const BqGeVector3d& dir1, const BqGeVector3d& dir2,
                     const BqGeVector3d& dir3) {
        set(base, dir1, dir2, dir3);
    }

    BqGeBoundBlock3d& set(const BqGePoint3d& p1, const BqGePoint3d& p2);
    BqGeBoundBlock3d& set(const BqGePoint3d& base, const BqGeVector3d& dir1, const BqGeVector3d& dir2,
                          const BqGeVector3d& dir3);

    /// Base corner and edges. An empty block gives the origin and zero edges.
    void get(BqGePoint3d& base, BqGeVector3d& dir1, BqGeVector3d& dir2, BqGeVector3d& dir3) const;
    /// Corners of the axis-aligned box around the block (min <= max per axis). An empty block gives
    /// the origin twice.
    void getMinMaxPoints(BqGePoint3d& minPoint, BqGePoint3d& maxPoint) const;
    BqGePoint3d minPoint() const;
    BqGePoint3d maxPoint() const;

    bool isEmpty() const { return m_empty; }
    bool isBox() const { return m_isBox; }
    /// Turns a block into the axis-aligned box around it.
    BqGeBoundBlock3d& setToBox(bool toBox);

    /// Grows the axis-aligned box to hold `p` (a non-box block becomes its box first).
    BqGeBoundBlock3d& extend(const BqGePoint3d& p);
    BqGeBoundBlock3d& extend(const BqGeBoundBlock3d& other);
    /// Moves every face outward by `distance`.
    BqGeBoundBlock3d& swell(double distance);
    bool contains(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    /// True when the axis-aligned boxes around the blocks do not meet.
    bool isDisjoint(const BqGeBoundBlock3d& other, const BqGeTol& tol = BqGeContext::gTol) const;
    /// Maps the base and edges; the result is a general block unless the matrix keeps the axes.
    BqGeBoundBlock3d& transformBy(const BqGeMatrix3d& m);

private:
    BqGePoint3d m_base;
    BqGeVector3d m_dir[3];
    bool m_isBox = true;
    bool m_empty = true;
};
