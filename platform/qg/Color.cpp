/*
 * Packs a float colour into 32 bits with red lowest, so opaque red (1, 0, 0, 1) becomes
 * 0xFF0000FF.
 */
#include "qg/Color.h"

#include <cmath>

namespace {
std::uint32_t ToByte(float value) {
    if (!(value > 0.0f))
        return 0; // also NaN
    if (value >= 1.0f)
        return 255;
    return static_cast<std::uint32_t>(std::lround(value * 255.0f));
}
} // namespace

std::uint32_t QGxColor::ToRGBA8() const { return ToByte(r) | (ToByte(g) << 8) | (ToByte(b) << 16) | (ToByte(a) << 24); }
