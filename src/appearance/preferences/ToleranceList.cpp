/*
 * Keeps tolerances in insertion order, so a lookup answers the earliest match, not the closest.
 */
#include "appearance/preferences/ToleranceList.h"

TNxToleranceList::TNxToleranceList(double t1, double t2, double t3) {
    m_tolerances.push_back(t1);
    if (t2 > 0.0)
        m_tolerances.push_back(t2);
    if (t3 > 0.0)
        m_tolerances.push_back(t3);
}

void TNxToleranceList::SetToStandardTols() {
    m_tolerances.clear();
    m_tolerances.push_back(0.0005);
    m_tolerances.push_back(0.008);
}

int TNxToleranceList::FindApproximateEntry(double tolerance, double factor) const {
    // Tolerance 0.01 with factor 2 gives 0.005 to 0.02, so the standard list answers index 1
    // (0.008).
    const double lo = tolerance / factor;
    const double hi = tolerance * factor;
    for (std::size_t i = 0; i < m_tolerances.size(); ++i)
        if (lo <= m_tolerances[i] && m_tolerances[i] <= hi)
            return static_cast<int>(i);
    return -1;
}
