#pragma once

#include "bqge/Point2d.h"

/// A bounding parallelogram in the plane: a base corner and two edge vectors; as a box (`isBox`) the
/// axis-aligned rectangle between its min and max points. A default block is empty.
class BqGeBoundBlock2d {
public:
    BqGeBoundBlock2d() = default;
    BqGeBoundBlock2d(const BqGePoint2d& p1, const BqGePoint2d& p2) { set(p1, p2); }
    BqGeBoundBlock2d(const BqGePoint2d& base, const BqGeVector2d& dir1, const BqGeVector2d& dir2) {
        set(base, dir1, dir2);
    }

    BqGeBoundBlock2d& set(const BqGePoint2d& p1, const BqGePoint2d& p2);
    BqGeBoundBlock2d& set(const BqGePoint2d& base, const BqGeVector2d& dir1, const BqGeVector2d& dir2);

    void get(BqGePoint2d& base, BqGeVector2d& dir1, BqGeVector2d& dir2) const;
    void getMinMaxPoints(BqGePoint2d& minPoint, BqGePoint2d& maxPoint) const;
    BqGePoint2d minPoint() const;
    BqGePoint2d maxPoint() const;

    bool isEmpty() const { return m_empty; }
    bool isBox() const { return m_isBox; }
    BqGeBoundBlock2d& setToBox(bool toBox);

    BqGeBoundBlock2d& extend(const BqGePoint2d& p);
    BqGeBoundBlock2d& extend(const BqGeBoundBlock2d& other);
    BqGeBoundBlock2d& swell(double distance);
    bool contains(const BqGePoint2d& p, const BqGeTol& tol = BqGeContext::gTol) const;
    bool isDisjoint(const BqGeBoundBlock2d& other, const BqGeTol& tol = BqGeContext::gTol) const;

private:
    BqGePoint2d m_base;
    BqGeVector2d m_dir[2];
    bool m_isBox = true;
    bool m_empty = true;
};
