#pragma once

// The parametrisation that circular and elliptic arcs share, in 2D and 3D: c + a cos(t) u + b sin(t) v for
// t from `start` through `start + sweep`. Not part of the library's interface.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bqge_detail {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// The counter-clockwise sweep from start to end, in (0, 2pi]; an end below the start wraps once round.
/// Equal angles give an empty sweep.
inline double SweepOf(double start, double end) {
    double sweep = end - start;
    if (!std::isfinite(sweep))
        return 0.0;
    if (sweep > kTwoPi)
        return kTwoPi;
    if (sweep < 0.0) {
        sweep = std::fmod(sweep, kTwoPi);
        if (sweep < 0.0)
            sweep += kTwoPi;
    }
    return sweep;
}

/// Angle t taken into [start, start + 2pi).
inline double Unwrap(double t, double start) {
    double rel = std::fmod(t - start, kTwoPi);
    if (rel < 0.0)
        rel += kTwoPi;
    return start + rel;
}

template <class P, class V> struct ConicArc {
    P c;
    V u, v;
    double a = 1.0, b = 1.0;
    double start = 0.0, sweep = kTwoPi;

    P eval(double t) const { return c + u * (a * std::cos(t)) + v * (b * std::sin(t)); }
    void derivs(double t, P& p, V& d1, V& d2) const {
        const double ct = std::cos(t), st = std::sin(t);
        p = c + u * (a * ct) + v * (b * st);
        d1 = u * (-a * st) + v * (b * ct);
        d2 = u * (-a * ct) + v * (-b * st);
    }
    double end() const { return start + sweep; }
    /// The parameter t, or an equal angle, lies on the arc: returns it in [start, end], else NaN.
    double onArc(double t) const {
        const double w = Unwrap(t, start);
        if (w <= end() + 1e-14)
            return std::min(w, end());
        // Just below the start.
        if (w - kTwoPi >= start - 1e-14)
            return start;
        return std::nan("");
    }
    int sampleCount(int perTurn) const { return std::max(4, static_cast<int>(std::ceil(sweep / kTwoPi * perTurn))); }

    /// Calls `add(point)` with the points of the arc extreme along `axisDir` (both senses) that lie on
    /// the arc, and with both ends.
    template <class Add> void extremes(const V& axisDir, Add&& add) const {
        add(eval(start));
        add(eval(end()));
        const double t0 = std::atan2(b * v.dotProduct(axisDir), a * u.dotProduct(axisDir));
        for (double t : {t0, t0 + std::numbers::pi}) {
            const double on = onArc(t);
            if (!std::isnan(on))
                add(eval(on));
        }
    }
};

} // namespace bqge_detail
