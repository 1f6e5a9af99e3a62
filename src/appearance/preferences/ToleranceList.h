#pragma once

#include "pke/Allocator.h"

#include <vector>

/// A short list of faceting tolerances in the order they were added, with a lookup by ratio window.
class TNxToleranceList {
public:
    TNxToleranceList() = default;
    /// `t1` always; `t2` and `t3` only when positive.
    TNxToleranceList(double t1, double t2, double t3);

    void Add(double tolerance) { m_tolerances.push_back(tolerance); }
    void Clear() { m_tolerances.clear(); }
    /// `index` must lie in 0 .. Size() - 1.
    double Get(int index) const { return m_tolerances[static_cast<std::size_t>(index)]; }
    int Size() const { return static_cast<int>(m_tolerances.size()); }

    /// 0.0005 and 0.008.
    void SetToStandardTols();
    /// The first entry within [tolerance / factor, tolerance × factor], bounds included; -1 when none.
    int FindApproximateEntry(double tolerance, double factor) const;

private:
    std::vector<double, PKeAllocator<double>> m_tolerances;
};
