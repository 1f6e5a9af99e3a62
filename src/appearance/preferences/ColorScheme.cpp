#include "appearance/preferences/ColorScheme.h"

#include "appearance/preferences/PrefTable.h"
#include "qg/Util.h"
#include "wbx/Message.h"
#include "win/Format.h"

#include <cwctype>

namespace {

/// The colour of the #RRGGBB notation with an alpha.
constexpr QGxColor Rgb(std::uint32_t rrggbb, float alpha) {
    return QGxColor(static_cast<float>((rrggbb >> 16) & 0xFFu) / 255.0f,
                    static_cast<float>((rrggbb >> 8) & 0xFFu) / 255.0f, static_cast<float>(rrggbb & 0xFFu) / 255.0f,
                    alpha);
}
constexpr QGxColor kZeroColor{0.0f, 0.0f, 0.0f, 0.0f};

enum EFallback : std::uint8_t { kKeepsZero, kFallback };

struct ColorRow {
    FWxColorScheme::EColor id;
    const wchar_t* name = nullptr;
    QGxColor builtIn;
    EFallback fallbackKind;
    QGxColor fallback;
};

#define TNX_COLOR_ROW(id, name, getter, builtIn, kind, fallback) {FWxColorScheme::id, name, builtIn, kind, fallback},
#define TNX_HIDDEN_ROW(id, name, builtIn, kind, fallback) {FWxColorScheme::id, name, builtIn, kind, fallback},
const ColorRow kColorRows[] = {TNX_COLOR_SCHEME_COLORS(TNX_COLOR_ROW, TNX_HIDDEN_ROW)};
#undef TNX_COLOR_ROW
#undef TNX_HIDDEN_ROW
static_assert(std::size(kColorRows) == FWxColorScheme::kColorCount);

struct HighlightRow {
    FWxColorScheme::EHighlightOption id;
    const wchar_t* name = nullptr;
};
const HighlightRow kAmRows[] = {
    {FWxColorScheme::kAmCommon, L"AmCommonHighlightOpts"},
    {FWxColorScheme::kAmComp, L"AmCompHighlightOpts"},
    {FWxColorScheme::kAmWeldbead, L"AmWeldbeadHighlightOpts"},
    {FWxColorScheme::kAmPattern, L"AmPatternHighlightOpts"},
    {FWxColorScheme::kAmConstrSel, L"AmConstrSelHighlightOpts"},
    {FWxColorScheme::kAmFeatureSel, L"AmFeatureSelHighlightOpts"},
    {FWxColorScheme::kAmFaceSel, L"AmFaceSelHighlightOpts"},
    {FWxColorScheme::kAmEdgeSel, L"AmEdgeSelHighlightOpts"},
    {FWxColorScheme::kAmAxisSel, L"AmAxisSelHighlightOpts"},
};
const HighlightRow kPmRows[] = {
    {FWxColorScheme::kPmCommon, L"PmCommonHighlightOpts"},
    {FWxColorScheme::kPmFeatureSel, L"PmFeatureSelHighlightOpts"},
    {FWxColorScheme::kPmFaceSel, L"PmFaceSelHighlightOpts"},
    {FWxColorScheme::kPmEdgeSel, L"PmEdgeSelHighlightOpts"},
    {FWxColorScheme::kPmAxisSel, L"PmAxisSelHighlightOpts"},
};
constexpr const wchar_t* kTranslucencyValue = L"TranslucencyForCompHighlight";
constexpr const wchar_t* kEnhancedHighlightingValue = L"UseEnhancedHighlighting";
constexpr const wchar_t* kHighlightOptionsKey = L"HighlightOptions";
constexpr const wchar_t* kAmHighlightOptionsKey = L"AmHighlightOptions";
constexpr const wchar_t* kPmHighlightOptionsKey = L"PmHighlightOptions";

/// The texts of the numbered schemes' names are messages from this one on.
constexpr std::uint32_t kSchemeNameMessageBase = 0x600500EF;

bool AllDigits(const WBxString16& text) {
    for (const wchar_t c : std::wstring_view(text.c_str()))
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

} // namespace

QGxColor FWxColorScheme::WorkPlaneBackOf(const QGxColor& color, const QGxColor& background) {
    return QGxUtil::MakeRelatedColor(color, background, 1.0f, 0.25f, 0.75f);
}

FWxColorScheme::FWxColorScheme() : m_schemeName(L"InternalDefault") {
    for (const ColorRow& row : kColorRows)
        m_colors[row.id] = row.builtIn;
    m_colors[kWorkPlaneBack] = WorkPlaneBackOf(m_colors[kWorkPlane], m_colors[kScreen]);
    m_colors[kWorkPlaneBack].SetAlpha(0.1f);
}

FWxColorScheme::FWxColorScheme(HKEY parent, const WBxString16& keyName) {
    m_colors.fill(kZeroColor);
    m_foregroundColor = kZeroColor;

    if (AllDigits(keyName)) {
        m_schemeNumber = static_cast<std::uint16_t>(WinTextToInt(keyName.c_str()));
        m_schemeName = WBx::LoadWBxMessage(kSchemeNameMessageBase + m_schemeNumber);
    } else {
        m_schemeName = keyName;
    }

    TNxRegKey key;
    if (!key.Open(parent, keyName.c_str()).IsOk())
        return;
    m_keyName = keyName;

    TNxPrefPlace place;
    place.key = key.Get();
    WBxPref_Reg::Read(place.key, L"3DThinLine", m_thinLineWidth);
    WBxPref_Reg::Read(place.key, L"3DThickLine", m_thickLineWidth);
    WBxPref_Reg::Read(place.key, L"SelectLine", m_selectLineWidth);
    for (const ColorRow& row : kColorRows) {
        if (row.fallbackKind == kFallback)
            m_colors[row.id] = row.fallback;
        WBxString16 text;
        if (WBxPref_Reg::Read(place.key, row.name, text, 260).IsOk()) {
            TNxPref::ParseColor(text.c_str(), m_colors[row.id]);
            DeriveWorkColors(row.id);
        }
    }
    WBxPref_Reg::Read(place.key, L"EnvironmentCubeTexturePath", m_environmentCubeTexturePath, 260);
    WBxPref_Reg::Read(place.key, L"EnvironmentTexturePath", m_environmentTexturePath, 260);
    WBxPref_Reg::Read(place.key, L"BackgroundTexturePath", m_backgroundTexturePath, 260);
    WBxPref_Reg::Read(place.key, L"SliceCapTexturePath", m_sliceCapTexturePath, 260);
    WBxPref_Reg::Read(place.key, L"SelectionDebugOptions", m_selectionDebugOptions);
    ReadHighlightOptions(place.key);
    key.Close();
    m_foregroundColor = QGxColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void FWxColorScheme::DeriveWorkColors(EColor read) {
    if (read == kWorkFeature) {
        const QGxColor value = m_colors[kWorkFeature];
        m_colors[kWorkPlane] = value;
        m_colors[kWorkPlaneBack] = WorkPlaneBackOf(m_colors[kWorkPlane], m_colors[kScreen]);
        const QGxColor opaque(value.r, value.g, value.b, 1.0f);
        m_colors[kWorkPlaneEdge] = opaque;
        m_colors[kWorkAxis] = opaque;
        m_colors[kWorkPoint] = opaque;
    } else if (read == kWorkPlane) {
        m_colors[kWorkPlaneBack] = WorkPlaneBackOf(m_colors[kWorkPlane], m_colors[kScreen]);
    }
}

void FWxColorScheme::ReadHighlightOptions(HKEY schemeKey) {
    m_enhancedHighlighting = false;
    m_highlightOptions = kBuiltInHighlightOptions;
    m_translucencyForCompHighlight = m_colors[kPrimarySelect].a;

    TNxRegKey highlight;
    if (!highlight.Open(schemeKey, kHighlightOptionsKey).IsOk())
        return;
    WBxPref_Reg::Read(highlight.Get(), kEnhancedHighlightingValue, m_enhancedHighlighting);
    TNxRegKey am;
    if (am.Open(highlight.Get(), kAmHighlightOptionsKey).IsOk()) {
        for (const HighlightRow& row : kAmRows)
            WBxPref_Reg::Read(am.Get(), row.name, m_highlightOptions[row.id]);
        WBxPref_Reg::Read(am.Get(), kTranslucencyValue, m_translucencyForCompHighlight);
    }
    TNxRegKey pm;
    if (pm.Open(highlight.Get(), kPmHighlightOptionsKey).IsOk())
        for (const HighlightRow& row : kPmRows)
            WBxPref_Reg::Read(pm.Get(), row.name, m_highlightOptions[row.id]);
}

void FWxColorScheme::Set2DSheetColor(QGxColor color) {
    m_colors[kSheet2D] = color;
    UpdateZeltdraftForegroundColor(color);
}

void FWxColorScheme::CalculateZeltdraftForegroundColor(const QGxColor& sheet, QGxColor& foreground) {
    // Weights in thousandths, so that a grey of 0.5 has a luma of exactly 0.5: three products of
    // 0.299, 0.587 and 0.114 summed in double fall just below it.
    const double luma = (299.0 * sheet.r + 587.0 * sheet.g + 114.0 * sheet.b) / 1000.0;
    const float level = luma < 0.5 ? 1.0f : 0.0f;
    foreground = QGxColor(level, level, level, 1.0f);
}

namespace {

/// Opens the chain from the system key down to a scheme's highlight-option keys. `create` makes the
/// keys that a writer may make; "Schemes" and the scheme's own key are only ever opened.
struct HighlightKeys {
    TNxRegKey preferences, colorSchemes, schemes, scheme, highlight;

    bool Open(HKEY systemKey, const WBxString16& schemeKeyName, bool create) {
        auto step = [create](TNxRegKey& key, HKEY parent, const wchar_t* name, bool mayCreate) {
            return (create && mayCreate ? key.OpenOrCreate(parent, name) : key.Open(parent, name)).IsOk();
        };
        const WBxString16 preferencesName = WBxUtil::GetSystemPreferencesKeyString();
        return step(preferences, systemKey, preferencesName.c_str(), true) &&
               step(colorSchemes, preferences.Get(), L"ColorSchemes", true) &&
               step(schemes, colorSchemes.Get(), L"Schemes", false) &&
               step(scheme, schemes.Get(), schemeKeyName.c_str(), false) &&
               step(highlight, scheme.Get(), kHighlightOptionsKey, true);
    }
};

} // namespace

void FWxColorScheme::ReadDebugHighlightOpts(HKEY systemKey) {
    if (m_keyName.IsEmpty())
        return;
    HighlightKeys keys;
    if (!keys.Open(systemKey, m_keyName, false))
        return;
    TNxRegKey am;
    if (!am.Open(keys.highlight.Get(), kAmHighlightOptionsKey).IsOk())
        return;
    for (const HighlightRow& row : kAmRows)
        WBxPref_Reg::Read(am.Get(), row.name, m_highlightOptions[row.id]);
    WBxPref_Reg::Read(am.Get(), kTranslucencyValue, m_translucencyForCompHighlight);
    am.Close();
    TNxRegKey pm;
    if (!pm.Open(keys.highlight.Get(), kPmHighlightOptionsKey).IsOk())
        return;
    for (const HighlightRow& row : kPmRows)
        WBxPref_Reg::Read(pm.Get(), row.name, m_highlightOptions[row.id]);
}

void FWxColorScheme::WriteDebugHighlightOpts(HKEY systemKey) {
    if (m_keyName.IsEmpty())
        return;
    HighlightKeys keys;
    if (!keys.Open(systemKey, m_keyName, true))
        return;
    TNxRegKey am;
    if (!am.OpenOrCreate(keys.highlight.Get(), kAmHighlightOptionsKey).IsOk())
        return;
    for (const HighlightRow& row : kAmRows)
        WBxPref_Reg::Write(am.Get(), row.name, DWORD{m_highlightOptions[row.id]});
    WBxPref_Reg::Write(am.Get(), kTranslucencyValue, m_translucencyForCompHighlight);
    am.Close();
    TNxRegKey pm;
    if (!pm.OpenOrCreate(keys.highlight.Get(), kPmHighlightOptionsKey).IsOk())
        return;
    for (const HighlightRow& row : kPmRows)
        WBxPref_Reg::Write(pm.Get(), row.name, DWORD{m_highlightOptions[row.id]});
}
