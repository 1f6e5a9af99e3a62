#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Plane.h"
#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector2d.h"
#include "bqge/Vector3d.h"
#include "pke/Containers.h"
#include "pke/Stream.h"

#include <type_traits>

class BqGeNurbCurve2d;
class BqGeNurbCurve3d;

// Geometry values on streams. Points and vectors are their coordinates as doubles, so arrays of them
// move as one block; a matrix is its 16 entries by rows; a plane its point and unit normal.

inline void PKeSaveData(const BqGePoint2d& p, PKeStream& s) {
    s.Write(p.x);
    s.Write(p.y);
}
inline void PKeLoadData(BqGePoint2d& p, PKeStream& s) {
    s.Read(p.x);
    s.Read(p.y);
}
inline void PKeSaveData(const BqGeVector2d& v, PKeStream& s) {
    s.Write(v.x);
    s.Write(v.y);
}
inline void PKeLoadData(BqGeVector2d& v, PKeStream& s) {
    s.Read(v.x);
    s.Read(v.y);
}
inline void PKeSaveData(const BqGePoint3d& p, PKeStream& s) {
    s.Write(p.x);
    s.Write(p.y);
    s.Write(p.z);
}
inline void PKeLoadData(BqGePoint3d& p, PKeStream& s) {
    s.Read(p.x);
    s.Read(p.y);
    s.Read(p.z);
}
inline void PKeSaveData(const BqGeVector3d& v, PKeStream& s) {
    s.Write(v.x);
    s.Write(v.y);
    s.Write(v.z);
}
inline void PKeLoadData(BqGeVector3d& v, PKeStream& s) {
    s.Read(v.x);
    s.Read(v.y);
    s.Read(v.z);
}
/// The largest magnitude an entry of a stored matrix may have. Stored matrices are placements; one beyond
/// this (or not finite) fails the load, since nothing placed by it could be measured, drawn or picked.
constexpr double kPKeMaxMatrixEntry = 1e12;
void PKeSaveData(const BqGeMatrix3d& m, PKeStream& s);
void PKeLoadData(BqGeMatrix3d& m, PKeStream& s);
void PKeSaveData(const BqGePlane& p, PKeStream& s);
void PKeLoadData(BqGePlane& p, PKeStream& s);
/// Degree, periodic flag, knots with their tolerance, control points, weights (rational curves), and
/// the fit data when the curve keeps some. A stored curve is restored exactly, not refitted.
void PKeSaveData(const BqGeNurbCurve2d& c, PKeStream& s);
void PKeLoadData(BqGeNurbCurve2d& c, PKeStream& s);
void PKeSaveData(const BqGeNurbCurve3d& c, PKeStream& s);
void PKeLoadData(BqGeNurbCurve3d& c, PKeStream& s);

inline void PKeCloneData(const BqGeMatrix3d& source, BqGeMatrix3d& target) { target = source; }
inline void PKeCloneData(const BqGePlane& source, BqGePlane& target) { target = source; }

namespace PKeStowageDetail {
template <class T, int N> constexpr bool kPacked = std::is_trivially_copyable_v<T> && sizeof(T) == N * sizeof(double);
}
template <> struct PKeBlockValue<BqGePoint2d> : std::bool_constant<PKeStowageDetail::kPacked<BqGePoint2d, 2>> {};
template <> struct PKeBlockValue<BqGeVector2d> : std::bool_constant<PKeStowageDetail::kPacked<BqGeVector2d, 2>> {};
template <> struct PKeBlockValue<BqGePoint3d> : std::bool_constant<PKeStowageDetail::kPacked<BqGePoint3d, 3>> {};
template <> struct PKeBlockValue<BqGeVector3d> : std::bool_constant<PKeStowageDetail::kPacked<BqGeVector3d, 3>> {};
