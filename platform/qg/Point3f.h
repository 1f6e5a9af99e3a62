#pragma once

class BqGePoint3d;

class PKeStream;

/// A single-precision vertex position, the storage form of retained geometry.
class QGxPoint3f {
public:
    constexpr QGxPoint3f() = default;
    constexpr QGxPoint3f(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    /// Narrows each coordinate to float.
    explicit QGxPoint3f(const BqGePoint3d& p);

    /// Widens to double.
    BqGePoint3d ToPoint3d() const;
    constexpr void Set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }

    /// Exact comparison.
    friend constexpr bool operator==(const QGxPoint3f&, const QGxPoint3f&) = default;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    /// The stored form, the same for saving and loading (see ValueMetas.cpp).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Self, class F> static void Fields(Self& self, F&& field);
};
