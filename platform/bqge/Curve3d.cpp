#include "bqge/Curve3d.h"

#include "bqge/LinearEnt3d.h"
#include "bqge/Matrix3d.h"
#include "bqge/Search.h"

#include <algorithm>

using bqge_detail::Objective;

namespace {

// Squared distance from the curve point at t to a fixed point, with its derivatives.
struct PointObjective {
    const BqGeCurve3d& curve;
    BqGePoint3d target;
    Objective operator()(double t) const {
        BqGePoint3d p;
        BqGeVector3d d1, d2;
        curve.evalDerivs(t, p, d1, d2);
        const BqGeVector3d w = p - target;
        return {w.lengthSqrd(), 2.0 * w.dotProduct(d1), 2.0 * (d1.lengthSqrd() + w.dotProduct(d2))};
    }
};

// Squared distance from the curve point at t to a linear entity (its interval honoured).
struct LinearObjective {
    const BqGeCurve3d& curve;
    const BqGeLinearEnt3d& line;
    double lo = 0.0, hi = 0.0;
    Objective operator()(double t) const {
        BqGePoint3d p;
        BqGeVector3d d1, d2;
        curve.evalDerivs(t, p, d1, d2);
        const double s = line.paramOf(p);
        const BqGePoint3d foot = line.evalPoint(s);
        const BqGeVector3d w = p - foot;
        double speed2 = d1.lengthSqrd();
        if (s > lo && s < hi) {
            // The foot slides with the point: only the motion across the line counts.
            const BqGeVector3d u = line.direction();
            const double along = u.dotProduct(d1);
            speed2 -= along * along;
        }
        return {w.lengthSqrd(), 2.0 * w.dotProduct(d1), 2.0 * (speed2 + w.dotProduct(d2))};
    }
};

// Closest pair of two general curves: the best sample pair, then alternating projections.
void CurveCurveParams(const BqGeCurve3d& a, const BqGeCurve3d& b, double& ta, double& tb) {
    const int na = a.sampleCount(), nb = b.sampleCount();
    double best = std::numeric_limits<double>::infinity();
    ta = a.sampleParam(0);
    tb = b.sampleParam(0);
    for (int i = 0; i <= na; ++i) {
        const BqGePoint3d pa = a.evalPoint(a.sampleParam(i));
        for (int j = 0; j <= nb; ++j) {
            const double d = (pa - b.evalPoint(b.sampleParam(j))).lengthSqrd();
            if (d < best) {
                best = d;
                ta = a.sampleParam(i);
                tb = b.sampleParam(j);
            }
        }
    }
    for (int iter = 0; iter < 50; ++iter) {
        const double oldA = ta, oldB = tb;
        ta = a.paramOf(b.evalPoint(tb));
        tb = b.paramOf(a.evalPoint(ta));
        if (oldA == ta && oldB == tb)
            break;
    }
}

} // namespace

bool BqGeCurve3d::isClosed(const BqGeTol& tol) const {
    double lo, hi;
    getInterval(lo, hi);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    return evalPoint(lo).isEqualTo(evalPoint(hi), tol);
}

double BqGeCurve3d::sampleParam(int i) const {
    double lo, hi;
    getInterval(lo, hi);
    const int n = std::max(1, sampleCount());
    return i >= n ? hi : lo + (hi - lo) * (static_cast<double>(i) / n);
}

double BqGeCurve3d::paramOf(const BqGePoint3d& p, const BqGeTol&) const {
    const PointObjective f{*this, p};
    double best;
    return bqge_detail::MinimizeSampled(
        f, [this](int i) { return sampleParam(i); }, sampleCount(), best);
}

BqGePoint3d BqGeCurve3d::closestPointTo(const BqGePoint3d& p, const BqGeTol& tol) const {
    return evalPoint(paramOf(p, tol));
}

double BqGeCurve3d::paramClosestToLinear(const BqGeLinearEnt3d& line) const {
    double lo, hi;
    line.getInterval(lo, hi);
    if (line.isDegenerate())
        return paramOf(line.pointOnLine());
    const LinearObjective f{*this, line, lo, hi};
    double best;
    return bqge_detail::MinimizeSampled(
        f, [this](int i) { return sampleParam(i); }, sampleCount(), best);
}

BqGePoint3d BqGeCurve3d::closestPointTo(const BqGeCurve3d& other, BqGePoint3d& pntOnOther, const BqGeTol& tol) const {
    if (isLinear() && other.isLinear()) {
        double ta, tb;
        BqGeLinearEnt3d::closestParams(static_cast<const BqGeLinearEnt3d&>(*this),
                                       static_cast<const BqGeLinearEnt3d&>(other), ta, tb);
        pntOnOther = other.evalPoint(tb);
        return evalPoint(ta);
    }
    if (other.isLinear()) {
        const BqGePoint3d mine = evalPoint(paramClosestToLinear(static_cast<const BqGeLinearEnt3d&>(other)));
        pntOnOther = other.closestPointTo(mine, tol);
        return mine;
    }
    if (isLinear()) {
        pntOnOther = other.evalPoint(other.paramClosestToLinear(static_cast<const BqGeLinearEnt3d&>(*this)));
        return closestPointTo(pntOnOther, tol);
    }
    double ta, tb;
    CurveCurveParams(*this, other, ta, tb);
    pntOnOther = other.evalPoint(tb);
    return evalPoint(ta);
}

double BqGeCurve3d::distanceTo(const BqGePoint3d& p, const BqGeTol& tol) const {
    return closestPointTo(p, tol).distanceTo(p);
}

double BqGeCurve3d::distanceTo(const BqGeCurve3d& other, const BqGeTol& tol) const {
    BqGePoint3d onOther;
    return closestPointTo(other, onOther, tol).distanceTo(onOther);
}

bool BqGeCurve3d::isOn(const BqGePoint3d& p, const BqGeTol& tol) const {
    return distanceTo(p, tol) <= tol.equalPoint();
}

BqGePoint3d BqGeCurve3d::startPoint() const {
    double lo, hi;
    getInterval(lo, hi);
    return evalPoint(std::isfinite(lo) ? lo : 0.0);
}

BqGePoint3d BqGeCurve3d::endPoint() const {
    double lo, hi;
    getInterval(lo, hi);
    return evalPoint(std::isfinite(hi) ? hi : 0.0);
}
