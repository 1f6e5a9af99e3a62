/*
 * Evaluates, transforms and searches a chain of segments whose integer parameters fall on the fit
 * points. Point evaluation goes through evalDerivs, so both share the same clamping and the same
 * handling of short chains. The two searches visit each segment in turn and add its index to the
 * local parameter.
 */
#include "bqge/Polyline3d.h"

#include "bqge/LinearEnt3d.h"
#include "bqge/Matrix3d.h"

#include <algorithm>

BqGePoint3d BqGePolyline3d::evalPoint(double param) const {
    BqGePoint3d p;
    BqGeVector3d d1, d2;
    evalDerivs(param, p, d1, d2);
    return p;
}

void BqGePolyline3d::evalDerivs(double param, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const {
    // Segments are straight, so the second derivative is zero in every case, including the early
    // returns.
    d2 = BqGeVector3d::kIdentity;
    const int n = m_points.length();
    if (n == 0) {
        point = BqGePoint3d::kOrigin;
        d1 = BqGeVector3d::kIdentity;
        return;
    }
    if (n == 1) {
        point = m_points[0];
        d1 = BqGeVector3d::kIdentity;
        return;
    }
    const double t = std::clamp(param, 0.0, static_cast<double>(n - 1));
    // The cap at n - 2 lets the last fit point use the last segment. With 4 points, parameter 3
    // gives i = 2 and a fraction of 1; without the cap, i + 1 would be 4, past the end. At an
    // inner fit point the derivative is that of the segment that starts there.
    const int i = std::min(static_cast<int>(t), n - 2);
    d1 = m_points[i + 1] - m_points[i];
    point = m_points[i] + d1 * (t - i);
}

BqGeCurve3d& BqGePolyline3d::transformBy(const BqGeMatrix3d& m) {
    for (BqGePoint3d& p : m_points)
        p = m * p;
    return *this;
}

BqGeBoundBlock3d BqGePolyline3d::orthoBoundBlock() const {
    BqGeBoundBlock3d box;
    // The fit points suffice, because a segment never leaves the box around its two ends.
    for (const BqGePoint3d& p : m_points)
        box.extend(p);
    return box;
}

double BqGePolyline3d::paramOf(const BqGePoint3d& p, const BqGeTol& tol) const {
    const int n = m_points.length();
    double best = std::numeric_limits<double>::infinity(), bestParam = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        const BqGeLineSeg3d seg(m_points[i], m_points[i + 1]);
        const double t = seg.paramOf(p, tol);
        const double d = seg.evalPoint(t).distanceTo(p);
        // The strict comparison keeps the earliest segment on a tie. With fewer than two points
        // the loop does not run and the result is 0.
        if (d < best) {
            best = d;
            bestParam = i + t;
        }
    }
    return bestParam;
}

double BqGePolyline3d::paramClosestToLinear(const BqGeLinearEnt3d& line) const {
    const int n = m_points.length();
    double best = std::numeric_limits<double>::infinity(), bestParam = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        const BqGeLineSeg3d seg(m_points[i], m_points[i + 1]);
        double ts, tl;
        BqGeLinearEnt3d::closestParams(seg, line, ts, tl);
        const double d = seg.evalPoint(ts).distanceTo(line.evalPoint(tl));
        if (d < best) {
            best = d;
            bestParam = i + ts;
        }
    }
    return bestParam;
}
