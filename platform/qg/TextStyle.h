#pragma once

#include "wbx/String16.h"

#include <cstdint>
#include <memory>
#include <string>

class BqGePoint3d;
class QGxDrawTarget;
class QGxFontManager;
class QGxImage;

class PKeStream;

/// What a text style looks like, independent of any font manager: the value that style tables store.
class QGxTextStyleTemplate {
public:
    enum EImplementation : std::int32_t { kBitmap = 0, kOutlined = 1, kFilled = 2, kStroked = 3, kTextured = 4 };
    enum EFontStyle : std::int32_t { eNone = 0, eItalic = 1, eUnderline = 2, eStrikeOut = 4 };

    QGxTextStyleTemplate() = default;

    /// Bitmap text: pixels (times the UI scale). Other implementations: model units.
    float GetHeight() const { return m_height; }
    void SetHeight(float height) { m_height = height; }
    /// Width over height of the glyphs, 1 for the font's own shape.
    float GetAspectRatio() const { return m_aspectRatio; }
    /// 100 (thin) to 900 (heavy); 400 is normal.
    std::int32_t GetFontWeight() const { return m_weight; }
    void SetFontWeight(std::int32_t weight) { m_weight = weight; }
    /// Tenths of a degree.
    std::int32_t GetEscapement() const { return m_escapement; }
    void SetEscapement(std::int32_t escapement) { m_escapement = escapement; }
    std::int32_t GetOrientation() const { return m_orientation; }
    void SetOrientation(std::int32_t orientation) { m_orientation = orientation; }
    /// `EFontStyle` bits.
    std::int32_t GetFontStyle() const { return m_fontStyle; }
    void SetFontStyle(std::int32_t style) { m_fontStyle = style; }
    EImplementation GetImplementation() const { return m_implementation; }
    void SetImplementation(EImplementation implementation) { m_implementation = implementation; }
    const WBxString16& GetFaceName() const { return m_faceName; }
    void SetFaceName(const WBxString16& name) { m_faceName = name; }
    /// Multiplies the advance between characters.
    float GetSpacing() const { return m_spacing; }
    void SetSpacing(float spacing) { m_spacing = spacing; }
    float GetScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor) { m_scaleFactor = factor; }

    /// Model-space text; bitmap text faces the viewer at a fixed size in pixels.
    bool Is3D() const { return m_implementation != kBitmap; }

    /// Every property, the face name ignoring case.
    friend bool operator==(const QGxTextStyleTemplate& a, const QGxTextStyleTemplate& b);

    /// The stored form, the same for saving and loading (see ValueMetas.cpp).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Self, class F> static void Fields(Self& self, F&& field);

private:
    float m_height = 12.0f;
    float m_aspectRatio = 1.0f;
    std::int32_t m_weight = 400;
    std::int32_t m_escapement = 0;
    std::int32_t m_orientation = 0;
    std::int32_t m_fontStyle = eNone;
    EImplementation m_implementation = kBitmap;
    WBxString16 m_faceName;
    float m_spacing = 1.0f;
    float m_scaleFactor = 1.0f;
};

/// The vertical measures of a style's font, in the units of its extents.
class QGxTextStyleMetrics {
public:
    double GetAscent() const { return m_ascent; }
    double GetDescent() const { return m_descent; }
    double GetInternalLeading() const { return m_internalLeading; }
    double GetExternalLeading() const { return m_externalLeading; }

    double m_ascent = 0.0;
    double m_descent = 0.0;
    double m_internalLeading = 0.0;
    double m_externalLeading = 0.0;
};

/// A text style bound to a font: it measures and rasterises strings. Made and owned by a font manager.
class QGxTextStyle : public QGxTextStyleTemplate {
public:
    QGxTextStyle(const QGxTextStyleTemplate& style, QGxFontManager* manager);
    ~QGxTextStyle();
    QGxTextStyle(const QGxTextStyle&) = delete;
    QGxTextStyle& operator=(const QGxTextStyle&) = delete;

    /// The font manager that made the style; null once it is gone or was reset.
    QGxFontManager* GetFontManager() const { return m_manager; }
    /// Whether a font file was found for the face name (or a fallback face).
    bool HasFont() const;

    /// The box of the string relative to its anchor on the baseline, in device pixels with y down: x from
    /// 0 to the advance, y from minus the ascent to the descent. False, with an empty box, for an empty
    /// string or without a font.
    bool GetExtentsInDevice(const WBxString16& text, BqGePoint3d& min, BqGePoint3d& max) const;
    /// The box in model units on `target`, y up: x from 0 to the advance, y from minus the descent to the
    /// ascent. Model-space styles scale to their height; bitmap styles convert their pixels on the target.
    bool GetExtents(const WBxString16& text, const QGxDrawTarget& target, BqGePoint3d& min, BqGePoint3d& max) const;
    /// Metrics in device pixels (bitmap styles) or model units (model-space styles).
    bool GetMetrics(QGxTextStyleMetrics& metrics) const;
    /// The style's size in pixels for bitmap text.
    double GetPixelHeight() const;
    /// Renders the string white on transparent into `image` at `pixelHeight`: the alpha is the coverage.
    /// Underline and strike-out are drawn in. `baseline` receives the baseline's distance from the top row.
    bool Rasterize(const WBxString16& text, double pixelHeight, QGxImage& image, double& baseline) const;

private:
    friend class QGxFontManager;
    struct Font;
    std::unique_ptr<Font> m_font;
    QGxFontManager* m_manager = nullptr;
};
