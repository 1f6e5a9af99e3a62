#pragma once

class BqGeVector3d;

class PKeStream;

/// A single-precision vertex normal or direction.
class QGxVector3f {
public:
    constexpr QGxVector3f() = default;
    constexpr QGxVector3f(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    /// Narrows each component to float.
    explicit QGxVector3f(const BqGeVector3d& v);

    /// Widens to double.
    BqGeVector3d ToVector3d() const;
    constexpr void Set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    float Length() const;
    /// The unit vector; the zero vector stays zero.
    QGxVector3f Normal() const;

    /// Exact comparison.
    friend constexpr bool operator==(const QGxVector3f&, const QGxVector3f&) = default;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    /// The stored form, the same for saving and loading (see ValueMetas.cpp).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Self, class F> static void Fields(Self& self, F&& field);
};
