/*
 * Paints small marker and texture images pixel by pixel when they are asked for by resource id. A
 * marker is a predicate over a square scaled to [-1, 1], which `PaintMarker` samples once per
 * pixel; a texture is a function from pixel position to packed colour, which `PaintTexture`
 * evaluates over its square. The table pairs each id with a function that paints its image, and
 * the lookup runs that function on a match. Shapes and table are filled by dynamic initialisation,
 * so the lookup must not be called from another source file's static initialiser.
 */
#include "qg/BuiltInImages.h"

#include "qg/Image.h"

#include <cmath>
#include <functional>

namespace {
// Odd, so that pixel 7 lies exactly on 0 and the arms of a plus are one pixel wide and centred.
constexpr std::int32_t kMarkerSide = 15;
// The ramp texture depends on this size: 255 - 4x runs from 255 down to 3 at x = 63 and would turn
// negative at 64. It is also a multiple of 16, the longest pattern period below, so the patterns
// repeat without a seam.
constexpr std::int32_t kTextureSide = 64;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Marker shapes on a square of side kMarkerSide, centred; a pixel at (x, y) relative to the centre in
// [-1, 1] is set when the shape covers it. Markers are white so that they take the colour in force.
using Shape = std::function<bool(double x, double y, double pixel)>;

// The bound is inclusive. Shapes pass half a pixel step, 1/14, as `w`; neighbouring samples are
// 1/7 apart, so a line through the centre catches one sample.
bool Near(double a, double b, double w) { return std::fabs(a - b) <= w; }

const Shape kCross = [](double x, double y, double p) { return Near(x, y, p) || Near(x, -y, p); };
const Shape kPlus = [](double x, double y, double p) { return Near(x, 0, p) || Near(y, 0, p); };
// The strict comparison leaves out samples at 6/7, the second ring, so the outline is one pixel
// wide.
const Shape kSquare = [](double x, double y, double p) { return std::fmax(std::fabs(x), std::fabs(y)) > 1 - 2 * p; };
const Shape kFilledSquare = [](double, double, double) { return true; };
// Covers radii from 1 - 2p to 1, which keeps the stroke inside the image instead of half outside
// it.
const Shape kCircle = [](double x, double y, double p) { return Near(std::hypot(x, y), 1 - p, p); };
const Shape kFilledCircle = [](double x, double y, double) { return std::hypot(x, y) <= 1.0; };
const Shape kDiamond = [](double x, double y, double p) { return Near(std::fabs(x) + std::fabs(y), 1 - p, p); };
const Shape kFilledDiamond = [](double x, double y, double) { return std::fabs(x) + std::fabs(y) <= 1.0; };
const Shape kTriangle = [](double x, double y, double p) {
    // Apex up: device y grows downwards, so the apex is at y = -1.
    const double edge = std::fabs(x) * 2 - 1; // the slanted sides: y = 2|x| - 1
    // The sides move two rows for each column, so the band reaches one row up and one down to join
    // the steps. The second part is the base, kept inside the bottom edge.
    return (y <= 1 && y >= edge - 2 * p && y <= edge + 2 * p) || (Near(y, 1 - p, p) && std::fabs(x) <= 1);
};
const Shape kFilledTriangle = [](double x, double y, double) { return y >= std::fabs(x) * 2 - 1; };
// 0.35 of the half side of 7 is 2.45 pixels, which gives a 5 by 5 block without its four corners.
const Shape kDot = [](double x, double y, double) { return std::hypot(x, y) <= 0.35; };
const Shape kStar = [](double x, double y, double p) { return kCross(x, y, p) || kPlus(x, y, p); };
const Shape kCircledCross = [](double x, double y, double p) {
    return kCircle(x, y, p) || kCross(x * 0.7, y * 0.7, p);
};
const Shape kCircledPlus = [](double x, double y, double p) { return kCircle(x, y, p) || kPlus(x, y, p); };
const Shape kSquaredCross = [](double x, double y, double p) { return kSquare(x, y, p) || kCross(x, y, p); };
const Shape kSquaredDot = [](double x, double y, double p) { return kSquare(x, y, p) || kDot(x, y, p); };
const Shape kCircledDot = [](double x, double y, double p) { return kCircle(x, y, p) || kDot(x, y, p); };
const Shape kHorizontal = [](double, double y, double p) { return Near(y, 0, p); };
const Shape kVertical = [](double x, double, double p) { return Near(x, 0, p); };

std::unique_ptr<QGxImage> PaintMarker(const Shape& shape) {
    auto image = std::make_unique<QGxImage>(kMarkerSide, kMarkerSide);
    // With side 15, `half` is 7 and `pixel` is 1/7: x = 0 maps to -1, 7 to 0 and 14 to 1. Pixels
    // outside the shape are not written and keep what the image was created with.
    const double half = (kMarkerSide - 1) / 2.0;
    const double pixel = 1.0 / half;
    for (std::int32_t y = 0; y < kMarkerSide; ++y)
        for (std::int32_t x = 0; x < kMarkerSide; ++x)
            if (shape((x - half) / half, (y - half) / half, 0.5 * pixel))
                image->SetPixel(x, y, kWhite);
    image->SetTransparentColor(QGxColor::notAColor);
    return image;
}

// Red goes in the lowest byte and alpha in the highest, so Rgba(192, 192, 192) is 0xFFC0C0C0.
// Nothing is clamped: each argument must be within 0 to 255 or it spills into other channels.
std::uint32_t Rgba(int r, int g, int b, int a = 255) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
}

using Texel = std::function<std::uint32_t(std::int32_t x, std::int32_t y)>;

std::unique_ptr<QGxImage> PaintTexture(const Texel& texel) {
    auto image = std::make_unique<QGxImage>(kTextureSide, kTextureSide);
    for (std::int32_t y = 0; y < kTextureSide; ++y)
        for (std::int32_t x = 0; x < kTextureSide; ++x)
            image->SetPixel(x, y, texel(x, y));
    return image;
}

struct BuiltIn {
    std::int32_t m_id = 0;
    std::function<std::unique_ptr<QGxImage>()> m_make;
};

const BuiltIn kBuiltIns[] = {
    // Markers, by the symbol they show.
    {11400, [] { return PaintMarker(kPlus); }},
    {11401, [] { return PaintMarker(kCross); }},
    {11402, [] { return PaintMarker(kStar); }},
    {11403, [] { return PaintMarker(kCircle); }},
    {11404, [] { return PaintMarker(kFilledCircle); }},
    {11405, [] { return PaintMarker(kSquare); }},
    {11406, [] { return PaintMarker(kFilledSquare); }},
    {11409, [] { return PaintMarker(kDiamond); }},
    {11410, [] { return PaintMarker(kFilledDiamond); }},
    {11411, [] { return PaintMarker(kTriangle); }},
    {11412, [] { return PaintMarker(kFilledTriangle); }},
    {11413, [] { return PaintMarker(kCircledCross); }},
    {11414, [] { return PaintMarker(kCircledPlus); }},
    {11418, [] { return PaintMarker(kDot); }},
    {11419, [] { return PaintMarker(kSquaredCross); }},
    {11420, [] { return PaintMarker(kSquaredDot); }},
    {11428, [] { return PaintMarker(kCircledDot); }},
    {11429, [] { return PaintMarker(kHorizontal); }},
    {11430, [] { return PaintMarker(kVertical); }},
    // Textures.
    {11407, // white to black, left to right: a ramp for shading lookups
     [] { return PaintTexture([](int x, int) { return Rgba(255 - x * 4, 255 - x * 4, 255 - x * 4); }); }},
    {11408, // grey and white checks
     [] {
         // Squares of 8 pixels: (0, 0) is white, while (8, 0) gives 1 + 0, which is odd, and is
         // grey.
         return PaintTexture(
             [](int x, int y) { return ((x / 8 + y / 8) % 2) ? Rgba(192, 192, 192) : Rgba(255, 255, 255); });
     }},
    {11415, // hatching: diagonal lines on transparent
     [] {
         return PaintTexture([](int x, int y) { return (x + y) % 8 < 2 ? Rgba(255, 255, 255) : Rgba(0, 0, 0, 0); });
     }},
    {11416, // dots on transparent
     [] {
         return PaintTexture([](int x, int y) {
             // Offsets run from -4 to 3 around pixel 4 of each 8-pixel cell; the radius of 2
             // covers 13 pixels.
             const int dx = x % 8 - 4, dy = y % 8 - 4;
             return dx * dx + dy * dy <= 4 ? Rgba(255, 255, 255) : Rgba(0, 0, 0, 0);
         });
     }},
    {11417, // cross-hatching on transparent
     [] {
         return PaintTexture([](int x, int y) {
             // Adding 64 keeps the dividend positive, as x - y can be as low as -63 and % keeps
             // the sign. For x = 0, y = 5 the remainder is 3, not set; without it, -5 would pass
             // the test.
             return (x + y) % 8 < 2 || (x - y + 64) % 8 < 2 ? Rgba(255, 255, 255) : Rgba(0, 0, 0, 0);
         });
     }},
    {11431, // soft dots: coverage falls off from each dot's centre
     [] {
         return PaintTexture([](int x, int y) {
             // The centre lies between pixels 3 and 4. Pixel (3, 3) has d of about 0.202 and alpha
             // 203; the outermost pixels of the cell have d of at least 1 and alpha 0, so
             // neighbouring dots stay apart.
             const double d = std::hypot(x % 8 - 3.5, y % 8 - 3.5) / 3.5;
             const int a = d >= 1.0 ? 0 : static_cast<int>(std::lround(255 * (1.0 - d)));
             return Rgba(255, 255, 255, a);
         });
     }},
};
} // namespace

// Each call paints a new image that the caller owns; nothing is cached.
std::unique_ptr<QGxImage> QGxMakeBuiltInImage(std::int32_t resourceId) {
    for (const BuiltIn& b : kBuiltIns)
        if (b.m_id == resourceId)
            return b.m_make();
    return nullptr;
}
