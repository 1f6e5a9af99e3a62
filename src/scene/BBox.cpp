#include "scene/BBox.h"

#include <algorithm>
#include <cmath>

BBox::BBox(const BqGePoint3d& a, const BqGePoint3d& b)
    : m_min(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
      m_max(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) {}

BBox& BBox::Extend(const BBox& other) {
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return *this = other;
    m_min.set(std::min(m_min.x, other.m_min.x), std::min(m_min.y, other.m_min.y), std::min(m_min.z, other.m_min.z));
    m_max.set(std::max(m_max.x, other.m_max.x), std::max(m_max.y, other.m_max.y), std::max(m_max.z, other.m_max.z));
    return *this;
}

BBox& BBox::Extend(const BqGePoint3d& p) { return Extend(BBox(p, p)); }

double BBox::DiagonalLength() const {
    if (IsEmpty())
        return 0.0;
    const double dx = m_max.x - m_min.x, dy = m_max.y - m_min.y, dz = m_max.z - m_min.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
