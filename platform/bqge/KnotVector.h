#pragma once

#include "bqge/Array.h"

/// The non-decreasing parameter values that divide a spline into its polynomial spans, and the
/// distance under which two knots count as one.
class BqGeKnotVector {
public:
    /// The tolerance a knot vector gets when none is given.
    static constexpr double globalKnotTolerance = 1e-9;

    explicit BqGeKnotVector(double tolerance = globalKnotTolerance) : m_tolerance(tolerance) {}
    BqGeKnotVector(std::int32_t count, const double* knots, double tolerance = globalKnotTolerance);
    BqGeKnotVector(const BqArray<double>& knots, double tolerance = globalKnotTolerance);

    std::int32_t length() const { return m_knots.length(); }
    bool isEmpty() const { return m_knots.isEmpty(); }
    double operator[](std::int32_t i) const { return m_knots[i]; }
    double& operator[](std::int32_t i) { return m_knots[i]; }
    const BqArray<double>& getArray() const { return m_knots; }
    const double* asArrayPtr() const { return m_knots.asArrayPtr(); }

    double tolerance() const { return m_tolerance; }
    BqGeKnotVector& append(double knot) {
        m_knots.append(knot);
        return *this;
    }
    BqGeKnotVector& setLogicalLength(std::int32_t length) {
        m_knots.setLogicalLength(length);
        return *this;
    }
    BqGeKnotVector& removeAll() {
        m_knots.removeAll();
        return *this;
    }

    /// The knots are non-decreasing.
    bool isValid() const;

    bool operator==(const BqGeKnotVector& other) const = default;

private:
    BqArray<double> m_knots;
    double m_tolerance = globalKnotTolerance;
};
