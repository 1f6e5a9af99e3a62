#pragma once

#include <cstdint>

class PKeStream;

/// A single-precision RGBA colour. Components are usually in [0, 1]; a negative alpha asks drawing code
/// for that fraction of the opacity already in force.
class QGxColor {
public:
    /// Marks "no colour": an unset override. Compares equal to itself and to nothing a caller builds from
    /// ordinary components.
    static const QGxColor notAColor;
    /// The placeholder that drawing replaces with the current scheme's foreground colour.
    static const QGxColor specialColor2;

    constexpr QGxColor() = default;
    constexpr QGxColor(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

    constexpr void Set(float red, float green, float blue, float alpha = 1.0f) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }
    constexpr float GetRed() const { return r; }
    constexpr float GetGreen() const { return g; }
    constexpr float GetBlue() const { return b; }
    constexpr float GetAlpha() const { return a; }
    constexpr void SetAlpha(float alpha) { a = alpha; }

    /// The colour with red, green and blue scaled by `factor`; alpha is kept.
    friend constexpr QGxColor operator*(const QGxColor& c, float factor) {
        return {c.r * factor, c.g * factor, c.b * factor, c.a};
    }

    /// Exact comparison of the four components.
    friend constexpr bool operator==(const QGxColor&, const QGxColor&) = default;

    /// The colour as 8-bit R, G, B, A, each component clamped to [0, 1] and rounded; NaN reads as 0.
    std::uint32_t ToRGBA8() const;

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    /// The stored form, the same for saving and loading (see ValueMetas.cpp).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Self, class F> static void Fields(Self& self, F&& field);
};

// Both sentinels lie outside the unit cube, so no stored or computed colour collides with them, and
// both are ordinary numbers, so equality, copies and streams keep them intact.
inline constexpr QGxColor QGxColor::notAColor{-1.0f, -1.0f, -1.0f, -1.0f};
inline constexpr QGxColor QGxColor::specialColor2{-2.0f, -2.0f, -2.0f, 1.0f};
