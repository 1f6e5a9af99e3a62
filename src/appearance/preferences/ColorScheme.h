#pragma once

#include "appearance/preferences/ColorSchemeColors.h"
#include "qg/Color.h"
#include "wbx/String16.h"
#include "win/Types.h"

#include <array>
#include <cstdint>

/// One named set of display colours, line widths, texture paths and highlight options. The built-in
/// scheme "InternalDefault" always exists; the others are read from the sub-keys of the registry's
/// "Schemes" key and never written back, apart from their texture paths and highlight options.
class FWxColorScheme {
public:
    /// The colours, in the order a registry scheme reads them.
    enum EColor : int {
#define TNX_COLOR_ID(id, ...) id,
        TNX_COLOR_SCHEME_COLORS(TNX_COLOR_ID, TNX_COLOR_ID)
#undef TNX_COLOR_ID
            kColorCount
    };

    /// The built-in scheme.
    FWxColorScheme();
    /// The scheme of the sub-key `keyName` below `parent`. A sub-key that does not open gives a scheme
    /// with its name and every colour transparent black.
    FWxColorScheme(HKEY parent, const WBxString16& keyName);

    const WBxString16& GetSchemeName() const { return m_schemeName; }
    void SetSchemeName(WBxString16 name) { m_schemeName = std::move(name); }
    /// The registry sub-key the scheme was read from; empty for the built-in scheme.
    const WBxString16& GetKeyName() const { return m_keyName; }
    /// The sub-key's name as a number when it is all digits, else 0.
    std::uint16_t GetSchemeNumber() const { return m_schemeNumber; }

    const QGxColor& GetColor(EColor color) const { return m_colors[color]; }
#define TNX_COLOR_GETTER(id, name, getter, ...)                                                                        \
    const QGxColor& getter() const { return m_colors[id]; }
#define TNX_COLOR_NO_GETTER(...)
    TNX_COLOR_SCHEME_COLORS(TNX_COLOR_GETTER, TNX_COLOR_NO_GETTER)
#undef TNX_COLOR_GETTER
#undef TNX_COLOR_NO_GETTER

    void SetScreenColor(QGxColor color) { m_colors[kScreen] = color; }
    void Set2DScreenColor(QGxColor color) { m_colors[kScreen2D] = color; }
    void Set2DTopScreenColor(QGxColor color) { m_colors[kTopScreen2D] = color; }
    void Set2DBottomScreenColor(QGxColor color) { m_colors[kBottomScreen2D] = color; }
    void Set2DSheetBorderColor(QGxColor color) { m_colors[kSheetBorder2D] = color; }
    /// Also brings the foreground colour in step.
    void Set2DSheetColor(QGxColor color);

    const unsigned short& GetThinLineWidth() const { return m_thinLineWidth; }
    const unsigned short& GetThickLineWidth() const { return m_thickLineWidth; }
    const unsigned short& GetSelectLineWidth() const { return m_selectLineWidth; }

    const WBxString16& GetEnvironmentCubeTexturePath() const { return m_environmentCubeTexturePath; }
    const WBxString16& GetEnvironmentTexturePath() const { return m_environmentTexturePath; }
    const WBxString16& GetBackgroundTexturePath() const { return m_backgroundTexturePath; }
    const WBxString16& GetSliceCapTexturePath() const { return m_sliceCapTexturePath; }
    void SetBackgroundTexturePath(const WBxString16& path) { m_backgroundTexturePath = path; }
    void SetEnvironmentCubeTexturePath(const WBxString16& path) { m_environmentCubeTexturePath = path; }
    void SetEnvironmentTexturePath(const WBxString16& path) { m_environmentTexturePath = path; }

    std::uint32_t GetSelectionDebugOptions() const { return m_selectionDebugOptions; }

    /// The colour that drawing on a 2D sheet uses for text and lines: white on a dark sheet, else black.
    const QGxColor& GetZeltdraftForegroundColor() const { return m_foregroundColor; }
    static void CalculateZeltdraftForegroundColor(const QGxColor& sheet, QGxColor& foreground);
    void UpdateZeltdraftForegroundColor(const QGxColor& sheet) const {
        CalculateZeltdraftForegroundColor(sheet, m_foregroundColor);
    }

    bool IsEnhancedHighlightingEnabled() const { return m_enhancedHighlighting; }
    void SetEnhancedHighlightingEnabled(bool on) { m_enhancedHighlighting = on; }

    /// The highlight option words. The "Am" words and the translucency are kept below
    /// "AmHighlightOptions" of a scheme's "HighlightOptions" key, the "Pm" words below "PmHighlightOptions".
    enum EHighlightOption : int {
        kAmCommon,
        kAmComp,
        kAmWeldbead,
        kAmPattern,
        kAmConstrSel,
        kAmFeatureSel,
        kAmFaceSel,
        kAmEdgeSel,
        kAmAxisSel,
        kPmCommon,
        kPmFeatureSel,
        kPmFaceSel,
        kPmEdgeSel,
        kPmAxisSel,
        kHighlightOptionCount
    };
    static constexpr std::array<std::uint32_t, kHighlightOptionCount> kBuiltInHighlightOptions{
        26, 18, 14, 12, 27, 26, 27, 26, 26, 24, 24, 25, 24, 24};
    std::uint32_t GetHighlightOption(EHighlightOption option) const { return m_highlightOptions[option]; }
    void SetHighlightOption(EHighlightOption option, std::uint32_t value) { m_highlightOptions[option] = value; }

    std::uint32_t GetAmCommonHighlightOpts() const { return m_highlightOptions[kAmCommon]; }
    std::uint32_t GetAmCompHighlightOptions() const { return m_highlightOptions[kAmComp]; }
    std::uint32_t GetAmWeldbeadHighlightOpts() const { return m_highlightOptions[kAmWeldbead]; }
    std::uint32_t GetAmPatternHighlightOpts() const { return m_highlightOptions[kAmPattern]; }
    std::uint32_t GetAmConstrSelHighlightOpts() const { return m_highlightOptions[kAmConstrSel]; }
    std::uint32_t GetAmFeatureSelHighlightOpts() const { return m_highlightOptions[kAmFeatureSel]; }
    std::uint32_t GetAmFaceSelHighlightOpts() const { return m_highlightOptions[kAmFaceSel]; }
    std::uint32_t GetAmEdgeSelHighlightOpts() const { return m_highlightOptions[kAmEdgeSel]; }
    std::uint32_t GetAmAxisSelHighlightOpts() const { return m_highlightOptions[kAmAxisSel]; }
    std::uint32_t GetPmCommonHighlightOpts() const { return m_highlightOptions[kPmCommon]; }
    std::uint32_t GetPmFeatureSelHighlightOpts() const { return m_highlightOptions[kPmFeatureSel]; }
    std::uint32_t GetPmFaceSelHighlightOpts() const { return m_highlightOptions[kPmFaceSel]; }
    std::uint32_t GetPmEdgeSelHighlightOpts() const { return m_highlightOptions[kPmEdgeSel]; }
    std::uint32_t GetPmAxisSelHighlightOpts() const { return m_highlightOptions[kPmAxisSel]; }
    void SetAmCommonHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmCommon] = v; }
    void SetAmCompHighlightOptions(std::uint32_t v) { m_highlightOptions[kAmComp] = v; }
    void SetAmWeldbeadHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmWeldbead] = v; }
    void SetAmPatternHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmPattern] = v; }
    void SetAmConstrSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmConstrSel] = v; }
    void SetAmFeatureSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmFeatureSel] = v; }
    void SetAmFaceSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmFaceSel] = v; }
    void SetAmEdgeSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmEdgeSel] = v; }
    void SetAmAxisSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kAmAxisSel] = v; }
    void SetPmCommonHighlightOpts(std::uint32_t v) { m_highlightOptions[kPmCommon] = v; }
    void SetPmFeatureSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kPmFeatureSel] = v; }
    void SetPmFaceSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kPmFaceSel] = v; }
    void SetPmEdgeSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kPmEdgeSel] = v; }
    void SetPmAxisSelHighlightOpts(std::uint32_t v) { m_highlightOptions[kPmAxisSel] = v; }
    float GetTranslucencyForCompHighlight() const { return m_translucencyForCompHighlight; }
    void SetTranslucencyForCompHighlight(float value) { m_translucencyForCompHighlight = value; }

    /// Re-reads or stores the option words and the translucency of a registry scheme below the per-user
    /// system key; both do nothing for the built-in scheme.
    void ReadDebugHighlightOpts(HKEY systemKey);
    void WriteDebugHighlightOpts(HKEY systemKey);

    /// The mixture of `color` and `background` that the built-in back face of work planes uses.
    static QGxColor WorkPlaneBackOf(const QGxColor& color, const QGxColor& background);

private:
    void ReadHighlightOptions(HKEY schemeKey);
    void DeriveWorkColors(EColor read);

    WBxString16 m_schemeName;
    WBxString16 m_keyName;
    unsigned short m_thinLineWidth = 1;
    unsigned short m_thickLineWidth = 2;
    unsigned short m_selectLineWidth = 2;
    std::array<QGxColor, kColorCount> m_colors{};
    mutable QGxColor m_foregroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    WBxString16 m_environmentCubeTexturePath;
    WBxString16 m_environmentTexturePath;
    WBxString16 m_backgroundTexturePath;
    WBxString16 m_sliceCapTexturePath;
    std::uint32_t m_selectionDebugOptions = 0;
    std::uint16_t m_schemeNumber = 0;
    bool m_enhancedHighlighting = false;
    std::array<std::uint32_t, kHighlightOptionCount> m_highlightOptions = kBuiltInHighlightOptions;
    float m_translucencyForCompHighlight = 1.0f;
};
