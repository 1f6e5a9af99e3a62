#pragma once

#include "bqge/Point3d.h"

#include <cfloat>

/// An axis-aligned box in one space; empty until a point or a box is added.
class BBox {
public:
    /// The empty box: min at +DBL_MAX, max at -DBL_MAX in every coordinate.
    BBox() = default;
    /// The box between two corners, each axis sorted so that min <= max.
    BBox(const BqGePoint3d& a, const BqGePoint3d& b);

    bool IsEmpty() const { return m_min.x > m_max.x; }
    const BqGePoint3d& Min() const { return m_min; }
    const BqGePoint3d& Max() const { return m_max; }
    /// Grows this box over `other` (an empty `other` changes nothing).
    BBox& Extend(const BBox& other);
    BBox& Extend(const BqGePoint3d& p);
    /// 0 for an empty box.
    double DiagonalLength() const;

    friend bool operator==(const BBox& a, const BBox& b) {
        return a.m_min.x == b.m_min.x && a.m_min.y == b.m_min.y && a.m_min.z == b.m_min.z && a.m_max.x == b.m_max.x &&
               a.m_max.y == b.m_max.y && a.m_max.z == b.m_max.z;
    }

private:
    BqGePoint3d m_min{DBL_MAX, DBL_MAX, DBL_MAX};
    BqGePoint3d m_max{-DBL_MAX, -DBL_MAX, -DBL_MAX};
};
