/*
 * Implements the host's services, each registering itself on construction and leaving the
 * interface set on destruction. The assembly and file services answer from tables that the host
 * fills, or from the library's occurrence chain. The annotation service works in window
 * coordinates: it finds the parts of a line or arc outside the window, adds them to the display
 * list as new items, and removes the source item last.
 */
#include "examples/HostServices.h"

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Line.h"
#include "pke/HostServices.h"
#include "pke/Segment.h"
#include "scene/paths/PersistentScenePath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

ExAssemblyUtil::ExAssemblyUtil() { PKe::StaticInterfaceSet().Register<IFxAssemblyUtil>(kId, this); }
ExAssemblyUtil::~ExAssemblyUtil() { PKe::StaticInterfaceSet().Unregister(kId); }

bool ExAssemblyUtil::Expands(const TNxScenePath& path) const {
    for (const auto& p : expand)
        if (p == path)
            return true;
    return false;
}

// Looks up with find rather than the index operator, so asking about an unknown database adds no
// entry; it gives a default path.
TNxScenePath ExAssemblyUtil::KeptPath(PKeDatabase* database) {
    const auto found = kept.find(database);
    return found == kept.end() ? TNxScenePath() : found->second;
}

// The first matching entry wins if a path was entered twice, and `out` keeps its value when there
// is none.
bool ExAssemblyUtil::ConvertOccurrencePath(const TNxScenePath& occurrencePath, TNxScenePath& out) {
    for (const auto& [from, to] : expanded) {
        if (from == occurrencePath) {
            out = to;
            return true;
        }
    }
    return false;
}

ExAssemblyPathUtil::ExAssemblyPathUtil() { PKe::StaticInterfaceSet().Register<IFxAssemblyPathUtil>(kId, this); }
ExAssemblyPathUtil::~ExAssemblyPathUtil() { PKe::StaticInterfaceSet().Unregister(kId); }

bool ExAssemblyPathUtil::ToActiveOccPath(const TNxScenePath& path, UFRxActiveOccPath& out) {
    // The chain a stored scene path would keep for the path; a path that stays in one document has none.
    UFRxActiveOccPath active;
    UFRxOccurrence* occurrence = nullptr;
    UFRxRep* rep = nullptr;
    if (!TNxPersistentScenePath::OccurrenceChainOf(path, active, occurrence, rep))
        return false;
    // A chain may come back empty and still name an occurrence; that occurrence then supplies its
    // own path.
    if (occurrence && active.IsEmpty())
        occurrence->ActiveOccPath(active);
    if (active.IsEmpty())
        return false;
    // Written only on success, so a caller's path survives a false result.
    out = active;
    return true;
}

ExFileUtil::ExFileUtil() { PKe::StaticInterfaceSet().Register<IFxFileUtil>(kId, this); }
ExFileUtil::~ExFileUtil() { PKe::StaticInterfaceSet().Unregister(kId); }

// ---- Annotation clipping ----

namespace {

/// Coordinates in a window: (0, 0) at its first corner, (1, 1) at its third.
struct WindowFrame {
    BqGePoint3d origin;
    BqGeVector3d e1, e2;
    double g11 = 0, g12 = 0, g22 = 0, det = 0;

    // Corners 0, 1 and 3 fix the frame; corner 2 is not read, which is why the window must be a
    // parallelogram. The determinant is the square of its area: a 2 by 3 rectangle gives 4 * 9 - 0
    // = 36.
    explicit WindowFrame(const BqGePoint3d (&q)[4]) : origin(q[0]), e1(q[1] - q[0]), e2(q[3] - q[0]) {
        g11 = e1.dotProduct(e1);
        g12 = e1.dotProduct(e2);
        g22 = e2.dotProduct(e2);
        det = g11 * g22 - g12 * g12;
    }
    // Turns away windows with almost no area or with non-finite corners. Coords divides by the
    // determinant, so this must hold before it is called.
    bool Usable() const { return std::isfinite(det) && det > 1e-24; }
    /// The window coordinates of a vector from the origin.
    void Coords(const BqGeVector3d& v, double& a, double& b) const {
        // Solves v = a e1 + b e2 from the dot products, which also works for a skewed window; any
        // part of v normal to the plane drops out. In a 2 by 3 window, v = (1, 3, 0) gives p = 2,
        // q = 9, and so a = 0.5, b = 1.
        const double p = v.dotProduct(e1), q = v.dotProduct(e2);
        a = (g22 * p - g12 * q) / det;
        b = (g11 * q - g12 * p) / det;
    }
    bool Inside(const BqGePoint3d& x) const {
        double a = 0, b = 0;
        Coords(x - origin, a, b);
        return a >= 0.0 && a <= 1.0 && b >= 0.0 && b <= 1.0;
    }
};

void TakeOver(TNxDisplayList* parent, TNxDisplayListItem* source, TNxDisplayListItem* piece, std::int32_t id) {
    piece->SetAttributes(source->GetAttributes());
    piece->SetFlags(source->GetFlags());
    parent->Add(PKeRef<TNxDisplayListItem>(piece), id);
}

void Dispose(TNxDisplayList* parent, TNxDisplayListItem* item, std::int32_t disposal) {
    parent->Remove(PKeRef<TNxDisplayListItem>(item), disposal == IFxAnnotationUtil::kDestroyClipped);
}

} // namespace

ExAnnotationUtil::ExAnnotationUtil() { PKe::StaticInterfaceSet().Register<IFxAnnotationUtil>(kId, this); }
ExAnnotationUtil::~ExAnnotationUtil() { PKe::StaticInterfaceSet().Unregister(kId); }

// Returns true only when the list was changed. A line wholly inside leaves no pieces and is just
// removed.
bool ExAnnotationUtil::ClipLineAgainstWindow(TNxDisplayList* parent, std::int32_t mode, TNxDisplayListLine* line,
                                             const BqGePoint3d (&quad)[4], std::int32_t itemId, std::int32_t disposal) {
    const WindowFrame frame(quad);
    if (!parent || !line || mode != kKeepOutside || !frame.Usable())
        return false;
    const BqGePoint3d s = line->GetStartPt(), e = line->GetEndPt();
    double a0 = 0, b0 = 0, da = 0, db = 0;
    frame.Coords(s - frame.origin, a0, b0);
    frame.Coords(e - s, da, db);
    // The part of the segment inside the window, as parameters 0 to 1 along it.
    double lo = 0.0, hi = 1.0;
    auto limit = [&](double start, double step) { // keeps 0 <= start + t step <= 1
        // A segment parallel to this pair of sides stays between them or never enters. Setting hi
        // to -1 marks the second case, since lo never falls below 0.
        if (std::fabs(step) < 1e-15) {
            if (start < 0.0 || start > 1.0)
                hi = -1.0;
            return;
        }
        // With start = -0.5 and step = 2 the segment is between the sides from t = 0.25 to 0.75,
        // leaving the first and last quarters as pieces. A negative step gives the two values in
        // reverse, hence the swap.
        double t0 = (0.0 - start) / step, t1 = (1.0 - start) / step;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    };
    limit(a0, da);
    limit(b0, db);
    if (hi <= lo)
        return false; // wholly outside: nothing changes
    PKeSegment* segment = PKe::SegmentOf(parent);
    const BqGeVector3d d = e - s;
    // The margins keep an end that lies on the window's border from leaving a piece of no length.
    if (lo > 1e-12)
        TakeOver(parent, line, TNxNewIn<TNxDisplayListLine>(segment, s, s + d * lo), itemId);
    if (hi < 1.0 - 1e-12)
        TakeOver(parent, line, TNxNewIn<TNxDisplayListLine>(segment, s + d * hi, e), itemId);
    // Comes after both pieces, which copy their attributes and flags from the line.
    Dispose(parent, line, disposal);
    return true;
}

bool ExAnnotationUtil::ClipArcAgainstWindow(TNxDisplayList* parent, std::int32_t mode, TNxDisplayListArc* arcItem,
                                            const BqGePoint3d (&quad)[4], std::int32_t itemId, std::int32_t disposal) {
    const WindowFrame frame(quad);
    if (!parent || !arcItem || mode != kKeepOutside || !frame.Usable())
        return false;
    const BqGeCircArc3d& arc = arcItem->GetArc();
    const double start = arc.startAng(), sweep = arc.sweepAngle();
    // The arc's point at angle t is centre + u cos t + v sin t. Taking centre, u and v into window
    // coordinates once gives both coordinates as functions of t.
    const BqGeVector3d u = arc.refVec().normal() * arc.radius();
    const BqGeVector3d v = arc.normal().normal().crossProduct(arc.refVec().normal()) * arc.radius();
    double a0 = 0, b0 = 0, au = 0, bu = 0, av = 0, bv = 0;
    frame.Coords(arc.center() - frame.origin, a0, b0);
    frame.Coords(u, au, bu);
    frame.Coords(v, av, bv);
    // Where the arc crosses the window's sides: c0 + cu cos t + cv sin t = k.
    std::vector<double> cuts{0.0, sweep};
    auto crossings = [&](double c0, double cu, double cv) {
        const double r = std::hypot(cu, cv);
        // This coordinate is constant along the arc, so it crosses neither side; the midpoint test
        // below settles where it lies.
        if (r < 1e-15)
            return;
        // Rewrites the equation as c0 + r cos(t - phi) = k. With c0 = 0.5, cu = 1 and cv = 0, k =
        // 1 gives t = 60 and -60 degrees, and k = 0 gives 120 and -120.
        const double phi = std::atan2(cv, cu);
        for (double k : {0.0, 1.0}) {
            const double c = (k - c0) / r;
            if (c < -1.0 || c > 1.0)
                continue;
            for (double t : {phi + std::acos(c), phi - std::acos(c)}) {
                // Cuts are measured from the arc's start, within one turn. fmod keeps the sign, so
                // -60 degrees from a start of 0 needs a turn added to become 300.
                double rel = std::fmod(t - start, 2.0 * std::numbers::pi);
                if (rel < 0.0)
                    rel += 2.0 * std::numbers::pi;
                if (rel > 0.0 && rel < sweep)
                    cuts.push_back(rel);
            }
        }
    };
    crossings(a0, au, av);
    crossings(b0, bu, bv);
    std::sort(cuts.begin(), cuts.end());
    bool changed = false;
    std::vector<std::pair<double, double>> outside;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double t0 = cuts[i], t1 = cuts[i + 1];
        if (t1 - t0 < 1e-12)
            continue;
        // No side is crossed between neighbouring cuts, so the midpoint speaks for the whole span.
        if (frame.Inside(arc.evalPoint(start + 0.5 * (t0 + t1)))) {
            changed = true;
            continue;
        }
        // A cut may lie on a side's extension, beyond the window itself. Outside spans that meet
        // there are joined again, so that the arc is not split needlessly.
        if (!outside.empty() && std::fabs(outside.back().second - t0) < 1e-12)
            outside.back().second = t1;
        else
            outside.emplace_back(t0, t1);
    }
    if (!changed)
        return false;
    PKeSegment* segment = PKe::SegmentOf(parent);
    for (const auto& [t0, t1] : outside) {
        // The start angle is added back because the spans are relative to it.
        const BqGeCircArc3d piece(arc.center(), arc.normal(), arc.refVec(), arc.radius(), start + t0, start + t1);
        TakeOver(parent, arcItem, TNxNewIn<TNxDisplayListArc>(segment, piece, arcItem->GetFilled()), itemId);
    }
    Dispose(parent, arcItem, disposal);
    return true;
}
