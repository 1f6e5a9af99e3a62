/*
 * Carries the parts of the render settings that do more than store a value: quality presets, the
 * link between ambient occlusion and global illumination, the sky box bits, copying and
 * comparison. LumetQuality picks one of three constant presets and spreads it over the record; the
 * constructor takes the same path, so a new record starts from quality 1. Gamma, the photo
 * F-number and the white point are not in the record at all but in named values at the top, which
 * the static accessors at the end read and write.
 */
#include "graphics/RenderParams.h"

#include "graphics/NamedValue.h"

#include <utility>
#include <vector>

namespace {

using Corvane::Graphics::Utility::NamedValue;

// Made at module load, after the commands that read them.
NamedValue<float> g_gamma(L"Gamma", 2.2f);
NamedValue<float> g_photoWhitePoint(L"PhotoWhitePoint", 6500.0f);
NamedValue<float> g_photoFnumber(L"PhotoFnumber", 8.0f);

// One row of ray tracing settings. The three constants below fill it by position, so adding or
// moving a field means changing each of them in step.
struct QualityPreset {
    std::uint32_t iblMethod = 0;
    std::int32_t traceDepth = 0;
    float traceThresh = 0.0f;
    std::int32_t maxIterations = 0;
    float accuracy = 0.0f;
    float glossyAccuracy = 0.0f;
    bool ambientOcclusion = false;
    bool globalIllumination = false;
    float occlusionDistance = 0.0f;
    std::int32_t targetRenderLevel = 0;
};
// Also the fallback: LumetQuality takes this row for quality 0 and for values above 3.
constexpr QualityPreset kDraftPreset{1, 5, 0.05f, 3, 0.1f, 0.2f, false, false, 1.0f, 5};
constexpr QualityPreset kStandardPreset{2, 7, 0.025f, 8, 0.2f, 0.4f, true, false, 5.0f, 10};
constexpr QualityPreset kHighPreset{2, 12, 0.005f, 32, 0.3f, 0.7f, true, true, 10.0f, 15};

constexpr float kMinLightRadius = 0.005f;
constexpr float kPresetLightSpread = 10.0f;

// The occlusion setters use this too, so global illumination follows the same qualities that get
// kHighPreset.
bool HighQuality(std::uint32_t quality) { return quality == 2 || quality == 3; }

/// Brightness of the lighting environments in the two mappings, by column.
constexpr float s_IBLBrightnessMap[2][9] = {
    {0.71f, 0.96f, 0.75f, 1.0f, 1.0f, 0.71f, 0.5f, 0.71f, 1.0f},
    {0.71f, 0.96f, 0.75f, 0.2f, 1.0f, 0.71f, 0.5f, 0.71f, 1.0f},
};

// Maps an environment name to its column in the brightness table. A column has to lie in 0 to 8,
// since the lookup does not check it. The list is built on the first call and then kept.
const std::vector<std::pair<WBxString16, int>>& EnvironmentColumns() {
    static const std::vector<std::pair<WBxString16, int>> columns{{WBxString16(L"EmptyLab"), 3}};
    return columns;
}

} // namespace

TNxRenderParams::TNxRenderParams() {
    // Marks the radius as not chosen, so that the preset call fills in 0.005. This has to come
    // first, because LumetQuality leaves a radius of zero or more alone.
    m_lightRadius = -1.0f;
    LumetQuality(ERayTraceQuality(1));
}

TNxRenderParams::TNxRenderParams(const TNxRenderParams& other) : TNxRenderParams() {
    // Read while it still holds the default, false; the assignment replaces it with the source's
    // flag. A copy therefore has its statistics switched off even when the source has them on.
    const bool enabled = m_postStatisticsEnabled;
    *this = other;
    m_postStatisticsEnabled = enabled;
    m_postStatistics.Initalize();
}

// Names each compared member by hand, so a new setting is ignored until it is added here. A NaN in
// a compared float makes a record unequal even to itself. The plane origin and the shadow
// direction go through the operators of their own classes.
bool TNxRenderParams::operator==(const TNxRenderParams& o) const {
    return m_renderer == o.m_renderer && m_overrideEffect == o.m_overrideEffect && m_postEffect == o.m_postEffect &&
           m_aoEffect == o.m_aoEffect && m_aoIntensity == o.m_aoIntensity && m_shadows == o.m_shadows &&
           m_shadowFit == o.m_shadowFit && m_shadowType == o.m_shadowType &&
           m_groundShadowEnabled == o.m_groundShadowEnabled && m_planeOffset == o.m_planeOffset &&
           m_planeOrigin == o.m_planeOrigin && m_planeOrientation == o.m_planeOrientation &&
           m_minorGridSize == o.m_minorGridSize && m_majorGridLines == o.m_majorGridLines &&
           m_backfaceTransparency == o.m_backfaceTransparency && m_groundReflections == o.m_groundReflections &&
           m_toneMapping == o.m_toneMapping && m_active == o.m_active && m_brightness == o.m_brightness &&
           m_colorCorrection == o.m_colorCorrection && m_colorDifferentiation == o.m_colorDifferentiation &&
           m_colorMapIndependent == o.m_colorMapIndependent && m_contrast == o.m_contrast &&
           m_daylight == o.m_daylight && m_exterior == o.m_exterior && m_midtone == o.m_midtone &&
           m_physicalScale == o.m_physicalScale && m_groundShadowLightIndex == o.m_groundShadowLightIndex &&
           m_skyBoxMode == o.m_skyBoxMode && m_iblBackdropNeedTM == o.m_iblBackdropNeedTM &&
           m_groundShadowDensity == o.m_groundShadowDensity && m_groundShadowSoftness == o.m_groundShadowSoftness &&
           m_exposure == o.m_exposure && m_quality == o.m_quality && m_iblMethod == o.m_iblMethod &&
           m_traceDepth == o.m_traceDepth && m_traceThresh == o.m_traceThresh && m_maxIterations == o.m_maxIterations &&
           m_accuracy == o.m_accuracy && m_glossyAccuracy == o.m_glossyAccuracy &&
           m_ambientOcclusion == o.m_ambientOcclusion && m_globalIllumination == o.m_globalIllumination &&
           m_lightRadius == o.m_lightRadius && m_lightSpread == o.m_lightSpread &&
           m_occlusionDistance == o.m_occlusionDistance && m_targetRenderLevel == o.m_targetRenderLevel &&
           m_consolidation == o.m_consolidation && m_consolidationLOD == o.m_consolidationLOD &&
           m_durationMode == o.m_durationMode && m_targetRenderIteration == o.m_targetRenderIteration &&
           m_targetRenderTime == o.m_targetRenderTime && m_lightingMode == o.m_lightingMode &&
           m_filterType == o.m_filterType && m_filterWidth == o.m_filterWidth &&
           m_dofFocusDistance == o.m_dofFocusDistance && m_dofFStop == o.m_dofFStop && m_alpha == o.m_alpha &&
           m_iblShadowDirection == o.m_iblShadowDirection;
}

// Overwrites whatever the caller set in these fields before: GlossyAccuracy(0.9f) followed by
// quality 3 ends at 0.7. The ambient occlusion effect stays as it was; only the flag changes.
void TNxRenderParams::LumetQuality(ERayTraceQuality quality) {
    m_quality = quality;
    const QualityPreset& preset = quality == 1 ? kStandardPreset : HighQuality(quality) ? kHighPreset : kDraftPreset;
    m_iblMethod = ERayTraceIBLMethod(preset.iblMethod);
    m_traceDepth = preset.traceDepth;
    m_traceThresh = preset.traceThresh;
    m_maxIterations = preset.maxIterations;
    m_accuracy = preset.accuracy;
    m_glossyAccuracy = preset.glossyAccuracy;
    m_ambientOcclusion = preset.ambientOcclusion;
    m_globalIllumination = preset.globalIllumination;
    m_occlusionDistance = preset.occlusionDistance;
    m_targetRenderLevel = preset.targetRenderLevel;
    if (m_lightRadius < 0.0f)
        m_lightRadius = kMinLightRadius;
    m_lightSpread = kPresetLightSpread;
}

void TNxRenderParams::AmbientOcclusion(bool on) {
    m_ambientOcclusion = on;
    // Decided anew from the current quality: at quality 1, switching occlusion on clears global
    // illumination that was set by hand.
    m_globalIllumination = on && HighQuality(m_quality);
}

void TNxRenderParams::SetAOEffect(AOEffect effect) {
    m_aoEffect = effect;
    const bool on = effect != 0;
    m_ambientOcclusion = on;
    m_globalIllumination = on && HighQuality(m_quality);
}

// Disabling keeps the higher bits, while enabling replaces the whole mode: 6 becomes 4 when
// disabled, and 1 or 2 when enabled.
void TNxRenderParams::EnableSkyBox(bool enable, bool withToneMapping) {
    if (!enable)
        m_skyBoxMode &= ~3u;
    else
        m_skyBoxMode = withToneMapping ? 2 : 1;
}

// Scales by the ratio of the two table rows. For "EmptyLab", column 3, a brightness of 5 becomes 5
// * 0.2 / 1.0 = 1.
float TNxRenderParams::ConvertIBLBrightness(const WBxString16& name, float b) {
    for (const auto& [environment, column] : EnvironmentColumns())
        if (environment == name)
            return b * s_IBLBrightnessMap[1][column] / s_IBLBrightnessMap[0][column];
    return b;
}

float TNxRenderParams::Gamma() { return g_gamma; }
void TNxRenderParams::Gamma(float value) { g_gamma = value; }
float TNxRenderParams::PhotoFnumber() { return g_photoFnumber; }
void TNxRenderParams::PhotoFnumber(float value) { g_photoFnumber = value; }
float TNxRenderParams::PhotoWhitePoint() { return g_photoWhitePoint; }
void TNxRenderParams::PhotoWhitePoint(float value) { g_photoWhitePoint = value; }
