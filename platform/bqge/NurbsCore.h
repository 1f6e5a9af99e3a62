#pragma once

// Evaluation, fitting and bounding of NURBS curves in D dimensions, shared by the 2D and 3D curve
// classes. Not part of the library's interface.

#include "bqge/KnotVector.h"

#include <array>
#include <cmath>
#include <vector>

namespace bqge_detail {

constexpr int kMaxNurbsDegree = 25;

template <int D> struct NurbsCore {
    using Coords = std::array<double, D>;

    int degree = 0;
    std::vector<double> knots;
    std::vector<Coords> points;    ///< Cartesian control points
    std::vector<double> weights;   ///< empty for a non-rational curve
    std::vector<double> spanStart; ///< distinct knots of the domain, in order: the non-empty spans

    int count() const { return static_cast<int>(points.size()); }
    bool rational() const { return !weights.empty(); }

    /// Degree in range, n + degree + 1 knots, non-decreasing knots, a non-empty domain, positive
    /// finite weights.
    bool valid() const {
        const int n = count();
        if (degree < 1 || degree > kMaxNurbsDegree || n < degree + 1)
            return false;
        if (static_cast<int>(knots.size()) != n + degree + 1)
            return false;
        if (!weights.empty() && static_cast<int>(weights.size()) != n)
            return false;
        for (std::size_t i = 0; i < knots.size(); ++i)
            if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1]))
                return false;
        for (double w : weights)
            if (!(w > 0.0) || !std::isfinite(w))
                return false;
        return knots[degree] < knots[n];
    }

    double lo() const { return knots[degree]; }
    double hi() const { return knots[count()]; }

    void finish() {
        spanStart.clear();
        if (!valid())
            return;
        for (int i = degree; i < count(); ++i)
            if (knots[i + 1] > knots[i])
                spanStart.push_back(knots[i]);
        spanStart.push_back(hi());
    }

    int findSpan(double u) const {
        const int n = count();
        if (u >= knots[n]) {
            int k = n - 1;
            while (k > degree && knots[k] == knots[n])
                --k;
            return k;
        }
        if (u <= knots[degree]) {
            int k = degree;
            while (k < n - 1 && knots[k + 1] <= knots[degree])
                ++k;
            return k;
        }
        int low = degree, high = n;
        int mid = (low + high) / 2;
        while (u < knots[mid] || u >= knots[mid + 1]) {
            if (u < knots[mid])
                high = mid;
            else
                low = mid;
            mid = (low + high) / 2;
        }
        return mid;
    }

    /// Basis functions and their first two derivatives at u in span `span` (de Boor, Cox; derivatives
    /// by the recurrence on lower degrees).
    void basis(int span, double u, double (&ders)[3][kMaxNurbsDegree + 1]) const {
        const int p = degree;
        double ndu[kMaxNurbsDegree + 1][kMaxNurbsDegree + 1];
        double left[kMaxNurbsDegree + 1], right[kMaxNurbsDegree + 1];
        ndu[0][0] = 1.0;
        for (int j = 1; j <= p; ++j) {
            left[j] = u - knots[span + 1 - j];
            right[j] = knots[span + j] - u;
            double saved = 0.0;
            for (int r = 0; r < j; ++r) {
                ndu[j][r] = right[r + 1] + left[j - r];
                const double temp = ndu[j][r] == 0.0 ? 0.0 : ndu[r][j - 1] / ndu[j][r];
                ndu[r][j] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            ndu[j][j] = saved;
        }
        for (int j = 0; j <= p; ++j)
            ders[0][j] = ndu[j][p];
        double a[2][kMaxNurbsDegree + 1];
        const int nDer = std::min(2, p);
        for (int r = 0; r <= p; ++r) {
            int s1 = 0, s2 = 1;
            a[0][0] = 1.0;
            for (int k = 1; k <= nDer; ++k) {
                double d = 0.0;
                const int rk = r - k, pk = p - k;
                if (r >= k) {
                    a[s2][0] = ndu[pk + 1][rk] == 0.0 ? 0.0 : a[s1][0] / ndu[pk + 1][rk];
                    d = a[s2][0] * ndu[rk][pk];
                }
                const int j1 = rk >= -1 ? 1 : -rk;
                const int j2 = r - 1 <= pk ? k - 1 : p - r;
                for (int j = j1; j <= j2; ++j) {
                    a[s2][j] = ndu[pk + 1][rk + j] == 0.0 ? 0.0 : (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                    d += a[s2][j] * ndu[rk + j][pk];
                }
                if (r <= pk) {
                    a[s2][k] = ndu[pk + 1][r] == 0.0 ? 0.0 : -a[s1][k - 1] / ndu[pk + 1][r];
                    d += a[s2][k] * ndu[r][pk];
                }
                ders[k][r] = d;
                std::swap(s1, s2);
            }
        }
        for (int k = nDer + 1; k <= 2; ++k)
            for (int j = 0; j <= p; ++j)
                ders[k][j] = 0.0;
        double f = p;
        for (int k = 1; k <= nDer; ++k) {
            for (int j = 0; j <= p; ++j)
                ders[k][j] *= f;
            f *= (p - k);
        }
    }

    /// Point and first two derivatives at u (clamped into the domain). An invalid curve gives its first
    /// control point, or the origin.
    void eval(double u, Coords& c0, Coords& c1, Coords& c2) const {
        c0.fill(0.0);
        c1.fill(0.0);
        c2.fill(0.0);
        if (spanStart.empty()) {
            if (!points.empty())
                c0 = points.front();
            return;
        }
        u = std::min(std::max(u, lo()), hi());
        const int span = findSpan(u);
        double ders[3][kMaxNurbsDegree + 1];
        basis(span, u, ders);
        // Homogeneous sums A(k) and W(k); for a non-rational curve W = 1, W' = W'' = 0.
        double w[3] = {0.0, 0.0, 0.0};
        Coords a[3] = {};
        for (int j = 0; j <= degree; ++j) {
            const int idx = span - degree + j;
            const double wt = rational() ? weights[idx] : 1.0;
            for (int k = 0; k < 3; ++k) {
                w[k] += ders[k][j] * wt;
                for (int d = 0; d < D; ++d)
                    a[k][d] += ders[k][j] * wt * points[idx][d];
            }
        }
        if (!(w[0] != 0.0))
            return;
        for (int d = 0; d < D; ++d) {
            c0[d] = a[0][d] / w[0];
            c1[d] = (a[1][d] - w[1] * c0[d]) / w[0];
            c2[d] = (a[2][d] - 2.0 * w[1] * c1[d] - w[2] * c0[d]) / w[0];
        }
    }

    int samplesPerSpan() const { return 4 * (degree + 1); }
    int sampleCount() const {
        return spanStart.size() < 2 ? 1 : static_cast<int>(spanStart.size() - 1) * samplesPerSpan();
    }
    double sampleParam(int i) const {
        if (spanStart.size() < 2)
            return spanStart.empty() ? 0.0 : spanStart.front();
        const int per = samplesPerSpan();
        const int span = i / per;
        if (span >= static_cast<int>(spanStart.size()) - 1)
            return spanStart.back();
        const double a = spanStart[span], b = spanStart[span + 1];
        return a + (b - a) * (static_cast<double>(i % per) / per);
    }

    /// Interpolation through the fit points: degree min(3, count - 1 + tangents), chord-length
    /// parameters, averaged knots; the given end tangents (zero for none) fix the end derivatives'
    /// directions, scaled by the total chord length. False for fewer than two distinct points.
    bool fit(const std::vector<Coords>& q, const Coords* startTan, const Coords* endTan);
};

// Solves A x = b for a dense n x n system whose non-zeros lie within `band` of the diagonal, by
// Gaussian elimination with partial pivoting restricted to the band (fill-in stays within 2 band).
inline bool SolveBanded(std::vector<double>& a, std::vector<double>& b, int n, int dims, int band) {
    for (int k = 0; k < n; ++k) {
        const int rowEnd = std::min(n - 1, k + band);
        int pivot = k;
        for (int r = k + 1; r <= rowEnd; ++r)
            if (std::fabs(a[r * n + k]) > std::fabs(a[pivot * n + k]))
                pivot = r;
        if (a[pivot * n + k] == 0.0)
            return false;
        if (pivot != k) {
            for (int c = 0; c < n; ++c)
                std::swap(a[k * n + c], a[pivot * n + c]);
            for (int d = 0; d < dims; ++d)
                std::swap(b[k * dims + d], b[pivot * dims + d]);
        }
        const int colEnd = std::min(n - 1, k + 2 * band + 1);
        for (int r = k + 1; r <= rowEnd; ++r) {
            const double f = a[r * n + k] / a[k * n + k];
            if (f == 0.0)
                continue;
            for (int c = k; c <= colEnd; ++c)
                a[r * n + c] -= f * a[k * n + c];
            for (int d = 0; d < dims; ++d)
                b[r * dims + d] -= f * b[k * dims + d];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        const int colEnd = std::min(n - 1, k + 2 * band + 1);
        for (int d = 0; d < dims; ++d) {
            double s = b[k * dims + d];
            for (int c = k + 1; c <= colEnd; ++c)
                s -= a[k * n + c] * b[c * dims + d];
            b[k * dims + d] = s / a[k * n + k];
        }
    }
    return true;
}

template <int D> bool NurbsCore<D>::fit(const std::vector<Coords>& qIn, const Coords* startTan, const Coords* endTan) {
    // Drop consecutive duplicates: they would give a zero chord.
    std::vector<Coords> q;
    for (const Coords& c : qIn) {
        if (!q.empty()) {
            double d2 = 0.0;
            for (int d = 0; d < D; ++d)
                d2 += (c[d] - q.back()[d]) * (c[d] - q.back()[d]);
            if (d2 == 0.0)
                continue;
        }
        q.push_back(c);
    }
    const int m = static_cast<int>(q.size());
    if (m < 2)
        return false;
    const auto isZero = [](const Coords* t) {
        if (t == nullptr)
            return true;
        for (double v : *t)
            if (v != 0.0)
                return false;
        return true;
    };
    const bool hasStart = !isZero(startTan), hasEnd = !isZero(endTan);
    const int n = m + (hasStart ? 1 : 0) + (hasEnd ? 1 : 0); // control points
    const int p = std::min(3, n - 1);

    // Chord-length parameters on [0, 1].
    std::vector<double> u(m, 0.0);
    double total = 0.0;
    for (int i = 1; i < m; ++i) {
        double d2 = 0.0;
        for (int d = 0; d < D; ++d)
            d2 += (q[i][d] - q[i - 1][d]) * (q[i][d] - q[i - 1][d]);
        total += std::sqrt(d2);
        u[i] = total;
    }
    for (int i = 1; i < m; ++i)
        u[i] /= total;
    u[m - 1] = 1.0;

    // Knots: clamped, interior by averaging the parameters (with the tangent rows, over the extended
    // parameter list that repeats the ends).
    std::vector<double> ext;
    if (hasStart)
        ext.push_back(0.0);
    ext.insert(ext.end(), u.begin(), u.end());
    if (hasEnd)
        ext.push_back(1.0);
    knots.assign(n + p + 1, 0.0);
    for (int i = n; i < n + p + 1; ++i)
        knots[i] = 1.0;
    for (int j = 1; j <= n - p - 1; ++j) {
        double s = 0.0;
        for (int i = j; i <= j + p - 1; ++i)
            s += ext[i];
        knots[j + p] = s / p;
    }
    degree = p;
    points.assign(n, Coords{});
    weights.clear();

    // Collocation rows: point rows at each parameter, derivative rows at the ends.
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), b(static_cast<std::size_t>(n) * D, 0.0);
    int row = 0;
    const auto pointRow = [&](double t, const Coords& value, int derivative) {
        const int span = findSpan(t);
        double ders[3][kMaxNurbsDegree + 1];
        basis(span, t, ders);
        for (int j = 0; j <= p; ++j)
            a[row * n + span - p + j] = ders[derivative][j];
        for (int d = 0; d < D; ++d)
            b[row * D + d] = value[d];
        ++row;
    };
    const auto scaled = [&](const Coords& t) {
        double len = 0.0;
        for (double v : t)
            len += v * v;
        len = std::sqrt(len);
        Coords out{};
        for (int d = 0; d < D; ++d)
            out[d] = t[d] / len * total;
        return out;
    };
    pointRow(0.0, q[0], 0);
    if (hasStart)
        pointRow(0.0, scaled(*startTan), 1);
    for (int i = 1; i < m - 1; ++i)
        pointRow(u[i], q[i], 0);
    if (hasEnd)
        pointRow(1.0, scaled(*endTan), 1);
    pointRow(1.0, q[m - 1], 0);
    if (!SolveBanded(a, b, n, D, p + 2))
        return false;
    for (int i = 0; i < n; ++i)
        for (int d = 0; d < D; ++d)
            points[i][d] = b[i * D + d];
    finish();
    return true;
}

} // namespace bqge_detail
