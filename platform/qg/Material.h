#pragma once

#include "qg/Color.h"

class PKeStream;

/// A lit surface's colours. The diffuse alpha is the surface's opacity; the default material is opaque.
class QGxMaterial {
public:
    constexpr QGxMaterial() = default;
    /// A material whose ambient and diffuse colours are `diffuse`.
    explicit constexpr QGxMaterial(const QGxColor& diffuse) : m_ambient(diffuse), m_diffuse(diffuse) {}
    constexpr QGxMaterial(const QGxColor& ambient, const QGxColor& diffuse, const QGxColor& specular,
                          const QGxColor& emissive, float shininess)
        : m_ambient(ambient), m_diffuse(diffuse), m_specular(specular), m_emissive(emissive), m_shininess(shininess) {}

    constexpr const QGxColor& GetAmbientColor() const { return m_ambient; }
    constexpr const QGxColor& GetDiffuseColor() const { return m_diffuse; }
    constexpr const QGxColor& GetSpecularColor() const { return m_specular; }
    constexpr const QGxColor& GetEmissiveColor() const { return m_emissive; }
    /// Specular exponent, 0 to 128.
    constexpr float GetShininess() const { return m_shininess; }
    constexpr void SetAmbientColor(const QGxColor& c) { m_ambient = c; }
    constexpr void SetDiffuseColor(const QGxColor& c) { m_diffuse = c; }
    constexpr void SetSpecularColor(const QGxColor& c) { m_specular = c; }
    constexpr void SetEmissiveColor(const QGxColor& c) { m_emissive = c; }
    constexpr void SetShininess(float s) { m_shininess = s; }

    constexpr float GetOpacity() const { return m_diffuse.a; }
    constexpr void SetOpacity(float alpha) { m_diffuse.a = alpha; }

    /// Exact comparison of all colours and the shininess.
    friend constexpr bool operator==(const QGxMaterial&, const QGxMaterial&) = default;

    /// The stored form, the same for saving and loading (see ValueMetas.cpp).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Self, class F> static void Fields(Self& self, F&& field);

private:
    QGxColor m_ambient{0.2f, 0.2f, 0.2f, 1.0f};
    QGxColor m_diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    QGxColor m_specular{0.0f, 0.0f, 0.0f, 1.0f};
    QGxColor m_emissive{0.0f, 0.0f, 0.0f, 1.0f};
    float m_shininess = 0.0f;
};
