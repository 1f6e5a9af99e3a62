#pragma once

#include <cstdint>
#include <vector>

/// The outline and fill of each marker symbol, in units of the marker's half-size about its centre (x right,
/// y down), built once per symbol.
struct QGxGLMarkerShape {
    std::vector<float> segments;  ///< x, y pairs, two points a segment
    std::vector<float> triangles; ///< x, y pairs, three points a triangle
    /// R, G, B, A of a symbol with a colour of its own, used unless the marker is colourable; alpha 0: none.
    float color[4] = {0, 0, 0, 0};
};

/// Symbols: 0 cross, 1 circle, 2 dimension circle, 3 filled circle (green), 4 filled circle (cyan), 5 point with
/// cross, 6 filled point with cross, 7 on-curve diamond, 8 no-snap, 9 end point, 10 rotation, 11 scale,
/// 12 insertion, 13 connection; any other number draws a plain point.
const QGxGLMarkerShape& QGxGLMarker(std::int32_t symbol);
