#pragma once

#include "bqge/Point3d.h"

#include <algorithm>
#include <cfloat>

/// An axis-aligned box in one space; empty until a point or a box is added.
class BBox {
public:
    /// The empty box: min at +DBL_MAX, max at -DBL_MAX in every coordinate.
    BBox() = default;
    /// The box between two corners, each axis sorted so that min <= max.
    BBox(const BqGePoint3d& a, const BqGePoint3d& b)
        : m_min(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
          m_max(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) {}

    bool IsEmpty() const { return m_min.x > m_max.x; }
    const BqGePoint3d& Min() const { return m_min; }
    const BqGePoint3d& Max() const { return m_max; }
    /// Grows this box over `other` (an empty `other` changes nothing). Inline: walks extend a box per node
    /// and per point.
    BBox& Extend(const BBox& other) {
        if (other.IsEmpty())
            return *this;
        if (IsEmpty())
            return *this = other;
        m_min.set(std::min(m_min.x, other.m_min.x), std::min(m_min.y, other.m_min.y), std::min(m_min.z, other.m_min.z));
        m_max.set(std::max(m_max.x, other.m_max.x), std::max(m_max.y, other.m_max.y), std::max(m_max.z, other.m_max.z));
        return *this;
    }
    BBox& Extend(const BqGePoint3d& p) { return Extend(BBox(p, p)); }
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
