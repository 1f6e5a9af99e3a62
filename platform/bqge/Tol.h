#pragma once

/// The two distances under which geometry is taken to be equal: points closer than `equalPoint` are the
/// same point; vectors whose difference (or, for directions, whose sine of angle) is below `equalVector`
/// are the same vector.
class BqGeTol {
public:
    static constexpr double kDefault = 1e-10;

    constexpr BqGeTol() = default;
    constexpr BqGeTol(double equalPoint, double equalVector) : m_equalPoint(equalPoint), m_equalVector(equalVector) {}

    constexpr double equalPoint() const { return m_equalPoint; }
    constexpr double equalVector() const { return m_equalVector; }
    constexpr void setEqualVector(double value) { m_equalVector = value; }

    constexpr bool operator==(const BqGeTol&) const = default;

private:
    double m_equalPoint = kDefault;
    double m_equalVector = kDefault;
};

/// Process-wide settings of the geometry library.
struct BqGeContext {
    /// The tolerance every query uses when it is given none. Constant-initialised, so that it is valid
    /// in any static initialiser.
    static constexpr BqGeTol gTol{BqGeTol::kDefault, BqGeTol::kDefault};
};
