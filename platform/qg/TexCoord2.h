#pragma once

class PKeStream;

/// A single-precision texture coordinate pair.
class QGxTexCoord2 {
public:
    constexpr QGxTexCoord2() = default;
    constexpr QGxTexCoord2(float uu, float vv) : u(uu), v(vv) {}

    constexpr void Set(float uu, float vv) {
        u = uu;
        v = vv;
    }

    /// Exact comparison.
    friend constexpr bool operator==(const QGxTexCoord2&, const QGxTexCoord2&) = default;

    float u = 0.0f;
    float v = 0.0f;

    /// The stored form, the same for saving and loading (see ValueMetas.cpp).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Self, class F> static void Fields(Self& self, F&& field);
};
