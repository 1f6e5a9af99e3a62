/*
 * Measures the straight distance between a box's opposite corners.
 */
#include "scene/BBox.h"

#include <algorithm>
#include <cmath>

double BBox::DiagonalLength() const {
    // The sentinel corners of an empty box would otherwise overflow to infinity.
    if (IsEmpty())
        return 0.0;
    const double dx = m_max.x - m_min.x, dy = m_max.y - m_min.y, dz = m_max.z - m_min.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
