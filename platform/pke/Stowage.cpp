/*
 * Writes matrices, planes and NURBS curves to a stream as bare values and reads them back. The
 * stream carries no field names, so each load must read the same types in the same order as its
 * save; a change to one side needs the same change to the other. Arrays go as a 32-bit count
 * followed by their elements, and the 2D and 3D curves share one pair of templates. Read errors
 * are kept in the stream's state, which the curve loader checks before it touches its target.
 */
#include "pke/Stowage.h"

#include "bqge/Array.h"
#include "bqge/KnotVector.h"
#include "bqge/NurbCurve2d.h"
#include "bqge/NurbCurve3d.h"
#include "bqge/Tol.h"

#include <cmath>

void PKeSaveData(const BqGeMatrix3d& m, PKeStream& s) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s.Write(m(r, c));
}

void PKeLoadData(BqGeMatrix3d& m, PKeStream& s) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s.Read(m(r, c));
    // The test is negated so that NaN, which fails every comparison, is rejected too: 1e12 passes,
    // while -2e12, infinity and NaN do not. It runs after all 16 entries are read.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::abs(m(r, c)) <= kPKeMaxMatrixEntry)) {
                // The target is reset so that no rejected entry stays in it.
                m = BqGeMatrix3d::kIdentity;
                s.Fail(WBxErrorN(PKeStreamError::kBadValue,
                                 L"a stored matrix holds a value that is not finite or too large"));
                return;
            }
}

void PKeSaveData(const BqGePlane& p, PKeStream& s) {
    PKeSaveData(p.pointOnPlane(), s);
    PKeSaveData(p.normal(), s);
}

void PKeLoadData(BqGePlane& p, PKeStream& s) {
    BqGePoint3d origin;
    BqGeVector3d normal;
    PKeLoadData(origin, s);
    PKeLoadData(normal, s);
    p = BqGePlane(origin, normal);
}

namespace {

// An empty array is stored as a zero count alone.
template <class P> void SaveArray(const BqArray<P>& a, PKeStream& s) {
    s.Write(static_cast<std::uint32_t>(a.length()));
    for (std::int32_t i = 0; i < a.length(); ++i)
        PKeSaveData(a[i], s);
}
template <class P> bool LoadArray(BqArray<P>& a, PKeStream& s, std::size_t bytesEach) {
    std::uint32_t count = 0;
    s.Read(count);
    // Only the checked count may size the array and bound the loop, as the raw one comes straight
    // from the stream.
    count = s.CheckCount(count, bytesEach);
    a.setLogicalLength(static_cast<std::int32_t>(count));
    for (std::uint32_t i = 0; i < count; ++i)
        PKeLoadData(a[static_cast<std::int32_t>(i)], s);
    // Reports the state of the whole stream, so an error from before this array also gives false.
    return s.IsOk();
}
void SaveDoubles(const BqArray<double>& a, PKeStream& s) {
    s.Write(static_cast<std::uint32_t>(a.length()));
    for (std::int32_t i = 0; i < a.length(); ++i)
        s.Write(a[i]);
}
bool LoadDoubles(BqArray<double>& a, PKeStream& s) {
    std::uint32_t count = 0;
    s.Read(count);
    // 8 is the size of one stored double.
    count = s.CheckCount(count, 8);
    a.setLogicalLength(static_cast<std::int32_t>(count));
    for (std::uint32_t i = 0; i < count; ++i)
        s.Read(a[static_cast<std::int32_t>(i)]);
    return s.IsOk();
}

template <class Curve, class Point, class Vector> void SaveCurve(const Curve& c, PKeStream& s) {
    int degree = 0;
    bool rational = false, periodic = false;
    BqGeKnotVector knots;
    BqArray<Point> points;
    BqArray<double> weights;
    c.getDefinitionData(degree, rational, periodic, knots, points, weights);
    s.Write(static_cast<std::int32_t>(degree));
    s.Write(periodic);
    s.Write(knots.tolerance());
    // Count, then values: the same layout as SaveDoubles, which lets LoadCurve read the knots with
    // LoadDoubles.
    s.Write(static_cast<std::uint32_t>(knots.length()));
    for (std::int32_t i = 0; i < knots.length(); ++i)
        s.Write(knots[i]);
    SaveArray(points, s);
    // The rational flag is not written; on load only the weights array tells of it.
    SaveDoubles(weights, s);
    BqArray<Point> fit;
    BqGeTol tol;
    bool tangents = false;
    Vector start, end;
    const bool hasFit = c.getFitData(fit, tol, tangents, start, end);
    // Written for every curve, since the loader needs it to know whether a fit block follows.
    s.Write(hasFit);
    if (hasFit) {
        SaveArray(fit, s);
        s.Write(tol.equalPoint());
        s.Write(tol.equalVector());
        s.Write(tangents);
        PKeSaveData(start, s);
        PKeSaveData(end, s);
    }
}

template <class Curve, class Point, class Vector> void LoadCurve(Curve& c, PKeStream& s) {
    std::int32_t degree = 0;
    bool periodic = false;
    double tolerance = 0;
    s.Read(degree);
    s.Read(periodic);
    s.Read(tolerance);
    BqArray<double> knotValues;
    BqArray<Point> points;
    BqArray<double> weights;
    // Stops at the first array that fails, with the curve still unchanged.
    if (!LoadDoubles(knotValues, s) || !LoadArray(points, s, sizeof(Point)) || !LoadDoubles(weights, s))
        return;
    bool hasFit = false;
    s.Read(hasFit);
    BqArray<Point> fit;
    double equalPoint = 0, equalVector = 0;
    bool tangents = false;
    Vector start, end;
    if (hasFit) {
        LoadArray(fit, s, sizeof(Point));
        s.Read(equalPoint);
        s.Read(equalVector);
        s.Read(tangents);
        PKeLoadData(start, s);
        PKeLoadData(end, s);
    }
    // Also covers the fit array, whose own result is not tested above.
    if (!s.IsOk())
        return;
    c.set(degree, BqGeKnotVector(knotValues, tolerance), points, weights, periodic);
    if (hasFit)
        c.setFitData(fit, BqGeTol(equalPoint, equalVector), tangents, start, end, /*refit*/ false);
}

} // namespace

// Point and vector types appear in no parameter of SaveCurve, so they cannot be deduced and are
// named here.
void PKeSaveData(const BqGeNurbCurve2d& c, PKeStream& s) {
    SaveCurve<BqGeNurbCurve2d, BqGePoint2d, BqGeVector2d>(c, s);
}
void PKeLoadData(BqGeNurbCurve2d& c, PKeStream& s) { LoadCurve<BqGeNurbCurve2d, BqGePoint2d, BqGeVector2d>(c, s); }
void PKeSaveData(const BqGeNurbCurve3d& c, PKeStream& s) {
    SaveCurve<BqGeNurbCurve3d, BqGePoint3d, BqGeVector3d>(c, s);
}
void PKeLoadData(BqGeNurbCurve3d& c, PKeStream& s) { LoadCurve<BqGeNurbCurve3d, BqGePoint3d, BqGeVector3d>(c, s); }
