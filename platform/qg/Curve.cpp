/*
 * Turns geometry-library curves into polylines and caches the result in the curve wrapper. Asked
 * for a draw target, a wrapper takes its curve's box, derives a tolerance from the view at that
 * depth and then tessellates to it. The 2D and 3D wrappers share one adaptive subdivider, the
 * plane curve being lifted to z 0. A returned reference is to the wrapper's own cache, so the next
 * tessellation, rebinding or invalidation changes what it shows.
 */
#include "qg/Curve.h"

#include "bqge/BoundBlock2d.h"
#include "bqge/BoundBlock3d.h"
#include "bqge/Curve2d.h"
#include "bqge/Curve3d.h"
#include "qg/DrawTarget.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
constexpr int kMaxDepth = 16;
// Half a pixel, turned into model units by ToleranceFor.
constexpr double kDevicePixelTolerance = 0.5;
// A cached tessellation serves tolerances within this factor of its own.
constexpr double kReuseFactor = 2.0;

using Eval = std::function<BqGePoint3d(double)>;

double DistanceToChord(const BqGePoint3d& p, const BqGePoint3d& a, const BqGePoint3d& b) {
    const BqGeVector3d ab = b - a;
    const double len2 = ab.lengthSqrd();
    // A closed span starts and ends at one point and has no chord direction, so the distance to
    // that point stands in.
    if (len2 == 0.0)
        return p.distanceTo(a);
    // Clamping measures to the segment, so a curve that overshoots the chord's end still counts as
    // deviating.
    const double t = std::clamp((p - a).dotProduct(ab) / len2, 0.0, 1.0);
    return p.distanceTo(a + ab * t);
}

void Subdivide(const Eval& eval, double t0, const BqGePoint3d& p0, double t1, const BqGePoint3d& p1, double tol,
               int depth, std::vector<QGxPoint3f>& out) {
    // Checked on entry, as each call adds at most one point itself; this keeps the list within
    // kMaxPoints.
    if (out.size() >= QGxCurveBase::kMaxPoints)
        return;
    const double tm = 0.5 * (t0 + t1);
    const BqGePoint3d pm = eval(tm);
    // Two probes, so that an S-shaped span that crosses its chord at the middle is still split.
    const BqGePoint3d pq = eval(0.5 * (t0 + tm));
    const bool flat = DistanceToChord(pm, p0, p1) <= tol && DistanceToChord(pq, p0, p1) <= tol;
    if (flat || depth >= kMaxDepth) {
        // Only the end point is added, since the start is already in the list from the span
        // before.
        out.emplace_back(p1);
        return;
    }
    // The left half goes first, which keeps the points in parameter order.
    Subdivide(eval, t0, p0, tm, pm, tol, depth + 1, out);
    Subdivide(eval, tm, pm, t1, p1, tol, depth + 1, out);
}

void Tessellate(const Eval& eval, double lo, double hi, int samples, const std::function<double(int)>& sample,
                double tol, std::vector<QGxPoint3f>& out) {
    out.clear();
    // Unbounded intervals and tolerances that are zero, negative or NaN leave the list empty.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(tol > 0.0) || !std::isfinite(tol))
        return;
    if (hi < lo)
        std::swap(lo, hi);
    std::vector<double> params;
    // At least one span is needed, so that the first and last parameters are separate entries.
    samples = std::clamp(samples, 1, 1024);
    for (int i = 0; i <= samples; ++i)
        params.push_back(std::clamp(sample(i), lo, hi));
    // The ends are forced, so the polyline meets the exact interval whatever the samples say.
    params.front() = lo;
    params.back() = hi;
    std::sort(params.begin(), params.end());
    // Equal neighbours would give zero-length spans. An interval of no length ends as one point.
    params.erase(std::unique(params.begin(), params.end()), params.end());
    BqGePoint3d prev = eval(params.front());
    out.emplace_back(prev);
    for (std::size_t i = 1; i < params.size(); ++i) {
        const BqGePoint3d next = eval(params[i]);
        Subdivide(eval, params[i - 1], prev, params[i], next, tol, 0, out);
        prev = next;
    }
}
} // namespace

void QGxCurveBase::Invalidate() {
    m_points.clear();
    m_tessellatedFor = 0.0;
}

double QGxCurveBase::ToleranceFor(const QGxDrawTarget& target, const double min[3], const double max[3]) const {
    if (m_deviation > 0.0)
        return m_deviation;
    // The box centre goes from model to world to view space, where -z is its distance in front of
    // the eye.
    BqGePoint3d centre(0.5 * (min[0] + max[0]), 0.5 * (min[1] + max[1]), 0.5 * (min[2] + max[2]));
    centre.transformBy(target.GetModelingMatrix());
    centre.transformBy(target.GetDirectCamera().GetViewingMatrix());
    const double tol = target.DeviceToModel(kDevicePixelTolerance, -centre.z);
    if (std::isfinite(tol) && tol > 0.0)
        return tol;
    // A target with no sensible view: a thousandth of the curve's size.
    const double size = std::hypot(max[0] - min[0], max[1] - min[1], max[2] - min[2]);
    // A curve 200 units across gets 0.2; one with no size gets 0.001.
    return size > 0.0 ? size * 1e-3 : 1e-3;
}

// ---- 3D ----

void QGxCurve::SetCurve(const BqGeCurve3d* curve) {
    m_curve = curve;
    // Dropped even for the same pointer, since the curve behind it may have changed.
    Invalidate();
}

bool QGxCurve::GetBox(double min[3], double max[3]) const {
    if (!m_curve)
        return false;
    const BqGeBoundBlock3d box = m_curve->orthoBoundBlock();
    if (box.isEmpty())
        return false;
    BqGePoint3d lo, hi;
    box.getMinMaxPoints(lo, hi);
    for (int k = 0; k < 3; ++k) {
        min[k] = lo[k];
        max[k] = hi[k];
    }
    return true;
}

const std::vector<QGxPoint3f>& QGxCurve::Tessellate(const QGxDrawTarget& target) {
    double min[3], max[3];
    if (!GetBox(min, max)) {
        Invalidate();
        return m_points;
    }
    return Tessellate(ToleranceFor(target, min, max));
}

const std::vector<QGxPoint3f>& QGxCurve::Tessellate(double tolerance) {
    if (!m_curve) {
        Invalidate();
        return m_points;
    }
    // Points made for 0.1 serve requests from 0.05 to 0.2. A stored 0 means no points and fails
    // the first test.
    if (m_tessellatedFor > 0.0 && tolerance <= m_tessellatedFor * kReuseFactor &&
        tolerance * kReuseFactor >= m_tessellatedFor)
        return m_points;
    double lo = 0, hi = 0;
    m_curve->getInterval(lo, hi);
    const BqGeCurve3d* c = m_curve;
    ::Tessellate([c](double t) { return c->evalPoint(t); }, lo, hi, c->sampleCount(),
                 [c](int i) { return c->sampleParam(i); }, tolerance, m_points);
    // An empty result is not recorded as cached, so the next call tries again.
    m_tessellatedFor = m_points.empty() ? 0.0 : tolerance;
    return m_points;
}

// ---- 2D ----

void QGxCurve2::SetCurve(const BqGeCurve2d* curve) {
    m_curve = curve;
    Invalidate();
}

bool QGxCurve2::GetBox(double min[3], double max[3]) const {
    if (!m_curve)
        return false;
    const BqGeBoundBlock2d box = m_curve->boundBlock();
    if (box.isEmpty())
        return false;
    BqGePoint2d lo, hi;
    box.getMinMaxPoints(lo, hi);
    min[0] = lo.x;
    min[1] = lo.y;
    max[0] = hi.x;
    max[1] = hi.y;
    // A flat box at z 0 lets ToleranceFor treat plane curves like any other.
    min[2] = max[2] = 0.0;
    return true;
}

const std::vector<QGxPoint3f>& QGxCurve2::Tessellate(const QGxDrawTarget& target) {
    double min[3], max[3];
    if (!GetBox(min, max)) {
        Invalidate();
        return m_points;
    }
    return Tessellate(ToleranceFor(target, min, max));
}

const std::vector<QGxPoint3f>& QGxCurve2::Tessellate(double tolerance) {
    if (!m_curve) {
        Invalidate();
        return m_points;
    }
    if (m_tessellatedFor > 0.0 && tolerance <= m_tessellatedFor * kReuseFactor &&
        tolerance * kReuseFactor >= m_tessellatedFor)
        return m_points;
    double lo = 0, hi = 0;
    m_curve->getInterval(lo, hi);
    const BqGeCurve2d* c = m_curve;
    ::Tessellate(
        [c](double t) {
            const BqGePoint2d p = c->evalPoint(t);
            return BqGePoint3d(p.x, p.y, 0.0);
        },
        lo, hi, c->sampleCount(), [c](int i) { return c->sampleParam(i); }, tolerance, m_points);
    m_tessellatedFor = m_points.empty() ? 0.0 : tolerance;
    return m_points;
}
