#pragma once

#include <cstdint>

/// Names shared by the whole geometry library.
struct BqGe {
    /// The kind of a curve, as `type()` reports it. The values are stable: callers switch on them.
    enum EntityId : std::int32_t {
        kCircArc2d = 10,
        kCircArc3d = 11,
        kEllipArc2d = 16,
        kEllipArc3d = 17,
        kLineSeg2d = 22,
        kLineSeg3d = 23,
        kLine3d = 24,
        kRay3d = 26,
        kNurbCurve2d = 33,
        kPolyline3d = 40,
        kNurbCurve3d = 42,
        kExternalCurve3d = 54,
    };
};
