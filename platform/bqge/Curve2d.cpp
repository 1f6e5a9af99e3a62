#include "bqge/Curve2d.h"

#include "bqge/Search.h"

#include <algorithm>

using bqge_detail::Objective;

bool BqGeCurve2d::isClosed(const BqGeTol& tol) const {
    double lo, hi;
    getInterval(lo, hi);
    return evalPoint(lo).isEqualTo(evalPoint(hi), tol);
}

double BqGeCurve2d::sampleParam(int i) const {
    double lo, hi;
    getInterval(lo, hi);
    const int n = std::max(1, sampleCount());
    return i >= n ? hi : lo + (hi - lo) * (static_cast<double>(i) / n);
}

double BqGeCurve2d::paramOf(const BqGePoint2d& target, const BqGeTol&) const {
    const auto f = [&](double t) {
        BqGePoint2d p;
        BqGeVector2d d1, d2;
        evalDerivs(t, p, d1, d2);
        const BqGeVector2d w = p - target;
        return Objective{w.lengthSqrd(), 2.0 * w.dotProduct(d1), 2.0 * (d1.lengthSqrd() + w.dotProduct(d2))};
    };
    double best;
    return bqge_detail::MinimizeSampled(
        f, [this](int i) { return sampleParam(i); }, sampleCount(), best);
}

BqGePoint2d BqGeCurve2d::closestPointTo(const BqGePoint2d& p, const BqGeTol& tol) const {
    return evalPoint(paramOf(p, tol));
}

double BqGeCurve2d::distanceTo(const BqGePoint2d& p, const BqGeTol& tol) const {
    return closestPointTo(p, tol).distanceTo(p);
}

bool BqGeCurve2d::isOn(const BqGePoint2d& p, const BqGeTol& tol) const {
    return distanceTo(p, tol) <= tol.equalPoint();
}

double BqGeLineSeg2d::paramOf(const BqGePoint2d& p, const BqGeTol&) const {
    const BqGeVector2d d = m_end - m_start;
    const double len2 = d.lengthSqrd();
    if (len2 == 0.0)
        return 0.0;
    return std::clamp(d.dotProduct(p - m_start) / len2, 0.0, 1.0);
}
