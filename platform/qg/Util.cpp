/*
 * Holds the library's shared helpers: colour mixing, plane arithmetic, debug output and two pieces
 * of process-wide state, the preferences object and the count of open suspend scopes. The count is
 * atomic and goes up and down with the lifetime of scope objects, so nested scopes add up and
 * updating resumes when the last one ends.
 */
#include "qg/Util.h"

#include "bqge/Matrix3d.h"
#include "bqge/Plane.h"
#include "qg/DrawTarget.h"
#include "wbx/Path.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace {
std::atomic<std::int32_t> g_suspendCount{0};

float Mix(float intensity, float own, float ownWeight, float background, float backgroundWeight) {
    const float v = intensity * (ownWeight * own + backgroundWeight * background);
    // The finite test comes first because clamp would let a NaN through. An infinite result also
    // becomes 0, not 1. With intensity 1, both weights 0.5, own 1 and background 0 the result is
    // 0.5.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
} // namespace

QGxSuspendAllViewUpdating::QGxSuspendAllViewUpdating() { ++g_suspendCount; }
QGxSuspendAllViewUpdating::~QGxSuspendAllViewUpdating() { --g_suspendCount; }
bool QGxSuspendAllViewUpdating::Suspended() { return g_suspendCount.load() > 0; }

namespace QGxUtil {

QGxPreferences& GetPreferences() {
    // Never deleted, so destructors of static objects can still read it at exit.
    static QGxPreferences* preferences = new QGxPreferences;
    return *preferences;
}

QGxColor MakeRelatedColor(const QGxColor& color, const QGxColor& background, float intensity, float ownWeight,
                          float backgroundWeight) {
    return {Mix(intensity, color.r, ownWeight, background.r, backgroundWeight),
            Mix(intensity, color.g, ownWeight, background.g, backgroundWeight),
            Mix(intensity, color.b, ownWeight, background.b, backgroundWeight), color.a};
}

BqGePlane TransformPlane(const BqGePlane& plane, const BqGeMatrix3d& matrix) {
    BqGePlane p = plane;
    return p.transformBy(matrix);
}

BqGePlane OffsetPlane(const BqGePlane& plane, const QGxDrawTarget* target) {
    if (!target)
        return plane;
    const double step = target->DeviceToModel(1.0, 0.0);
    // A pixel size that is zero, negative, NaN or infinite leaves the plane where it was.
    if (!std::isfinite(step) || !(step > 0.0))
        return plane;
    return BqGePlane(plane.pointOnPlane() - plane.normal() * step, plane.normal());
}

std::int32_t TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max, const BqGePlane& plane) {
    if (min.x > max.x || min.y > max.y || min.z > max.z)
        return 0;
    int kept = 0;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick max or min for x, y and z, which visits the eight corners.
        const BqGePoint3d c(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
        if (plane.signedDistanceTo(c) >= 0.0)
            ++kept;
    }
    return kept == 0 ? -1 : kept == 8 ? 1 : 0;
}

void DebugPrint(const WBxString16& text) { std::fprintf(stderr, "%s", text.ToUtf8().c_str()); }

} // namespace QGxUtil

WBxString16 QGxDisplayPreferences::GetJPxLibraryDir() const {
    return WBxFolderPreferences::GetFolderPreferences().GetMavrinFolder();
}
WBxString16 QGxDisplayPreferences::GetIBLEnvironmentDir() const {
    return WBxFolderPreferences::GetFolderPreferences().GetIBLEnvironmentFolder();
}
