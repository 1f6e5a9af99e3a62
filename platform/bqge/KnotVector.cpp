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

std::int32_t BqGeKnotVector::multiplicityAt(double knot) const {
    std::int32_t count = 0;
    for (double k : m_knots)
        if (std::fabs(k - knot) <= m_tolerance)
            ++count;
    return count;
}

BqArray<double> BqGeKnotVector::distinctKnots() const {
    BqArray<double> out;
    for (double k : m_knots)
        if (out.isEmpty() || k - out.last() > m_tolerance)
            out.append(k);
    return out;
}

BqGeKnotVector& BqGeKnotVector::reparametrize(double lo, double hi) {
    const double a = startParam(), b = endParam();
    if (isEmpty() || b <= a)
        return *this;
    const double s = (hi - lo) / (b - a);
    for (double& k : m_knots)
        k = lo + (k - a) * s;
    return *this;
}
