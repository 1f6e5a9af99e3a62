#include "bqge/KnotVector.h"

#include <cmath>

BqGeKnotVector::BqGeKnotVector(std::int32_t count, const double* knots, double tolerance) : m_tolerance(tolerance) {
    for (std::int32_t i = 0; knots != nullptr && i < count; ++i)
        m_knots.append(knots[i]);
}

BqGeKnotVector::BqGeKnotVector(const BqArray<double>& knots, double tolerance)
    : m_knots(knots), m_tolerance(tolerance) {}

bool BqGeKnotVector::isValid() const {
    for (std::int32_t i = 0; i < length(); ++i) {
        if (!std::isfinite(m_knots[i]))
            return false;
        if (i > 0 && m_knots[i] < m_knots[i - 1])
            return false;
    }
    return true;
}
