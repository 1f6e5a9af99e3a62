#pragma once

// One-dimensional global minimisation over a curve parameter, shared by the curve classes. Not part of
// the library's interface.

#include <cmath>
#include <limits>

namespace bqge_detail {

/// Value and first two derivatives of an objective at one parameter.
struct Objective {
    double value = 0.0;
    double d1 = 0.0;
    double d2 = 0.0;
};

/// Brent's minimisation of `f` (returning Objective) in [a, b], started at x, then a few safeguarded
/// Newton steps on the derivative. Returns the best parameter found and its value in `best`.
template <class F> double MinimizeInBracket(F&& f, double a, double b, double x, double& best) {
    constexpr double kGolden = 0.3819660112501051;
    constexpr int kMaxBrent = 100;
    const double eps = 1e-15;
    double w = x, v = x;
    double fx = f(x).value, fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int iter = 0; iter < kMaxBrent; ++iter) {
        const double xm = 0.5 * (a + b);
        const double tol1 = eps * std::fabs(x) + 1e-300 + 1e-15 * (b - a);
        const double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a))
            break;
        bool golden = true;
        if (std::fabs(e) > tol1) {
            // Parabolic step through x, w, v.
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            const double etemp = e;
            e = d;
            if (!(std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2)
                    d = xm - x >= 0.0 ? tol1 : -tol1;
                golden = false;
            }
        }
        if (golden) {
            e = x >= xm ? a - x : b - x;
            d = kGolden * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : x + (d >= 0.0 ? tol1 : -tol1);
        const double fu = f(u).value;
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    // Newton polish on the derivative: Brent locates a minimum only to about the square root of the
    // working precision in the parameter.
    for (int iter = 0; iter < 4; ++iter) {
        const Objective o = f(x);
        if (!(o.d2 > 0.0))
            break;
        const double u = x - o.d1 / o.d2;
        if (!(u >= a && u <= b))
            break;
        const double fu = f(u).value;
        if (!(fu <= fx))
            break;
        x = u;
        fx = fu;
    }
    best = fx;
    return x;
}

/// The global minimum of `f` over the samples `param(0) .. param(n)`: every sample that is a local
/// minimum among its neighbours is refined in the bracket of its neighbours.
template <class F, class P> double MinimizeSampled(F&& f, P&& param, int n, double& best) {
    best = std::numeric_limits<double>::infinity();
    double bestParam = param(0);
    double prevT = param(0), prevV = f(prevT).value;
    double curT = prevT, curV = prevV;
    if (n <= 0) {
        best = prevV;
        return prevT;
    }
    double nextT = param(1), nextV = f(nextT).value;
    for (int i = 0; i <= n; ++i) {
        const bool leftOk = i == 0 || curV <= prevV;
        const bool rightOk = i == n || curV <= nextV;
        if (leftOk && rightOk) {
            const double lo = i == 0 ? curT : prevT, hi = i == n ? curT : nextT;
            double value = curV;
            const double t = lo < hi ? MinimizeInBracket(f, lo, hi, curT, value) : curT;
            if (value < best) {
                best = value;
                bestParam = t;
            }
        }
        if (i == n)
            break;
        prevT = curT;
        prevV = curV;
        curT = nextT;
        curV = nextV;
        if (i + 2 <= n) {
            nextT = param(i + 2);
            nextV = f(nextT).value;
        }
    }
    return bestParam;
}

} // namespace bqge_detail
