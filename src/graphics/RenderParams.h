/*
 * Keeps rendering settings as a copyable record, mostly through plain getters and setters that two
 * macros stamp out. A few calls reach further: the quality setter loads a preset over the ray
 * tracing fields, and both ambient occlusion setters also decide global illumination. Order
 * therefore matters: first the quality, then occlusion, then single values, as a later call
 * overwrites what it covers. Setters store what they get without range checks. The statistics are
 * reset by copy construction, carried over by assignment and ignored by comparison.
 */
#pragma once

#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "wbx/String16.h"

#include <cstdint>

/// The realistic and ray-traced rendering settings that the host hands to the graphics-system module.
/// A plain value; the process-wide defaults are `TNxBridgeUtility::RenderParams`.
class TNxRenderParams {
public:
    // The enums from here to the filter type name no values, but their fixed underlying type lets
    // them hold any 32-bit number, given by an explicit cast such as Renderer(1). Being distinct
    // types, they keep a shadow type from being passed as a shadow fit.
    enum Renderer : std::uint32_t {};
    enum PostEffect : std::uint32_t {};
    enum AOEffect : std::uint32_t {};
    enum EShadowFit : std::uint32_t {};
    enum EShadowType : std::uint32_t {};
    enum LightIndex : std::uint32_t {};
    enum GroundPlaneOrientation : std::uint32_t {};
    enum ERayTraceQuality : std::uint32_t {};
    enum ERayTraceIBLMethod : std::uint32_t {};
    enum ERayTraceDurationMode : std::uint32_t {};
    enum ERayTraceLightingMode : std::uint32_t {};
    enum ERayTraceFilterType : std::uint32_t {};
    enum ERetainedRenderingType : std::uint32_t { eDerivedRendering1 = 8, eDerivedRendering2 = 16 };

    /// Triangles and lines drawn in a pass.
    class TNxPostStatistics {
    public:
        void Initalize() { m_triangles = m_lines = 0; }
        std::uint64_t TriangleCount() const { return m_triangles; }
        void TriangleCount(std::uint64_t count) { m_triangles = count; }
        std::uint64_t LineCount() const { return m_lines; }
        void LineCount(std::uint64_t count) { m_lines = count; }

    private:
        std::uint64_t m_triangles = 0;
        std::uint64_t m_lines = 0;
    };

    TNxRenderParams();
    /// Copies everything but the post statistics, which start again at zero.
    TNxRenderParams(const TNxRenderParams& other);
    // Unlike the copy constructor, assignment takes over the statistics and the flag that enables
    // them: after `a = b` both hold the same counts, while `TNxRenderParams a(b)` starts at zero
    // with the flag off.
    TNxRenderParams& operator=(const TNxRenderParams& other) = default;
    /// Compares the settings the module draws with; the de-flicker settings, the post statistics and the
    /// exposure base do not count. Floating-point values compare exactly.
    bool operator==(const TNxRenderParams& other) const;
    bool operator!=(const TNxRenderParams& other) const { return !(*this == other); }

// Makes a getter and a setter with separate names. The setter changes its one member and nothing
// else, so a setting that affects others needs a handwritten setter, as SetAOEffect has.
#define TNX_PLAIN(Type, member, Get, Set)                                                                              \
    Type Get() const { return member; }                                                                                \
    void Set(Type value) { member = value; }
// Makes both accessors as overloads of one name: `TraceDepth()` reads and `TraceDepth(9)` writes.
#define TNX_SAME(Type, member, Name)                                                                                   \
    Type Name() const { return member; }                                                                               \
    void Name(Type value) { member = value; }
    TNX_PLAIN(Renderer, m_renderer, GetRenderer, SetRenderer)
    const WBxString16& GetOverrideEffect() const { return m_overrideEffect; }
    // The getter returns a reference into this record, so a caller that kept it sees the new text
    // after this call; it must not outlive the record.
    void SetOverrideEffect(const WBxString16& effect) { m_overrideEffect = effect; }
    TNX_PLAIN(PostEffect, m_postEffect, GetPostEffect, SetPostEffect)
    AOEffect GetAOEffect() const { return m_aoEffect; }
    /// A non-zero effect switches ambient occlusion on (and global illumination with the higher
    /// qualities); effect 0 switches both off.
    void SetAOEffect(AOEffect effect);
    TNX_PLAIN(float, m_aoIntensity, GetAOIntensity, SetAOIntensity)
    TNX_PLAIN(std::int32_t, m_shadows, GetShadows, SetShadows)
    TNX_SAME(EShadowFit, m_shadowFit, ShadowFit)
    TNX_SAME(EShadowType, m_shadowType, ShadowType)
    TNX_PLAIN(bool, m_groundShadowEnabled, GetGroundShadowEnabled, SetGroundShadowEnabled)
    TNX_PLAIN(float, m_planeOffset, GetPlaneOffset, SetPlaneOffset)
    TNX_PLAIN(BqGePoint3d, m_planeOrigin, GetPlaneOrigin, SetPlaneOrigin)
    TNX_PLAIN(GroundPlaneOrientation, m_planeOrientation, GetPlaneOrientation, SetPlaneOrientation)
    TNX_PLAIN(double, m_minorGridSize, GetMinorGridSize, SetMinorGridSize)
    TNX_PLAIN(std::int32_t, m_majorGridLines, GetMajorGridLines, SetMajorGridLines)
    TNX_PLAIN(bool, m_backfaceTransparency, GetBackfaceTransparency, SetBackfaceTransparency)
    TNX_PLAIN(bool, m_groundReflections, GetGroundReflections, SetGroundReflections)
    TNX_PLAIN(bool, m_toneMapping, GetToneMapping, SetToneMapping)
    TNX_PLAIN(float, m_brightness, GetBrightness, SetBrightness)
    TNX_PLAIN(float, m_contrast, GetContrast, SetContrast)
    TNX_PLAIN(float, m_midtone, GetMidtone, SetMidtone)
    TNX_PLAIN(float, m_physicalScale, GetPhysicalScale, SetPhysicalScale)
    TNX_PLAIN(bool, m_active, GetActive, SetActive)
    TNX_PLAIN(bool, m_colorCorrection, GetColorCorrection, SetColorCorrection)
    TNX_PLAIN(bool, m_colorDifferentiation, GetColorDifferentiation, SetColorDifferentiation)
    TNX_PLAIN(bool, m_colorMapIndependent, GetColorMapIndependent, SetColorMapIndependent)
    TNX_PLAIN(bool, m_exterior, GetExterior, SetExterior)
    TNX_PLAIN(bool, m_daylight, GetDaylight, SetDaylight)
    /// Disabling clears the two low bits; enabling sets mode 2 with tone mapping, else 1.
    void EnableSkyBox(bool enable, bool withToneMapping);
    // Looks at the two low bits only, so a mode of 4 counts as disabled.
    bool IsSkyBoxEnabled() const { return (m_skyBoxMode & 3u) != 0; }
    // Compares the whole mode, so 1 and 3 count as enabled but not here.
    bool IsSkyBoxEnabledWithTM() const { return m_skyBoxMode == 2; }
    TNX_SAME(std::uint32_t, m_skyBoxMode, SkyBoxToneMappingMode)
    TNX_SAME(bool, m_iblBackdropNeedTM, IBLBackdropNeedTM)
    TNX_PLAIN(LightIndex, m_groundShadowLightIndex, GetGroundShadowLightIndex, SetGroundShadowLightIndex)
    TNX_PLAIN(float, m_groundShadowSoftness, GetGroundShadowSoftness, SetGroundShadowSoftness)
    TNX_PLAIN(float, m_groundShadowDensity, GetGroundShadowDensity, SetGroundShadowDensity)
    TNX_PLAIN(float, m_exposure, GetExposure, SetExposure)
    ERayTraceQuality LumetQuality() const { return m_quality; }
    /// Sets the quality and its preset.
    void LumetQuality(ERayTraceQuality quality);
    // The setters from here to OcclusionDistance adjust single preset fields, and the next
    // LumetQuality call overwrites them. The exception is a light radius of zero or more, which
    // stays.
    TNX_SAME(ERayTraceIBLMethod, m_iblMethod, LumetIBLMethod)
    TNX_SAME(std::int32_t, m_traceDepth, TraceDepth)
    TNX_SAME(float, m_traceThresh, TraceThresh)
    TNX_SAME(std::int32_t, m_maxIterations, MaxIterations)
    TNX_SAME(float, m_accuracy, LumetAccuracy)
    TNX_SAME(float, m_glossyAccuracy, GlossyAccuracy)
    bool AmbientOcclusion() const { return m_ambientOcclusion; }
    /// Global illumination follows with the higher qualities.
    void AmbientOcclusion(bool on);
    // Sets the flag by itself at any quality, until AmbientOcclusion, SetAOEffect or LumetQuality
    // decides it again.
    TNX_SAME(bool, m_globalIllumination, GlobalIllumination)
    TNX_SAME(float, m_lightRadius, LightRadius)
    TNX_SAME(float, m_lightSpread, LightSpread)
    TNX_SAME(float, m_occlusionDistance, OcclusionDistance)
    std::int32_t GetTargetRenderLevel() const { return m_targetRenderLevel; }
    // The presets do not touch this or the duration, lighting and filter settings that follow, so
    // they survive a change of quality.
    TNX_SAME(std::int32_t, m_targetRenderIteration, TargetRenderIteration)
    TNX_SAME(float, m_targetRenderTime, TargetRenderTime)
    TNX_SAME(ERayTraceDurationMode, m_durationMode, RayTraceDurationMode)
    TNX_SAME(ERayTraceLightingMode, m_lightingMode, RayTraceLightingMode)
    TNX_SAME(ERayTraceFilterType, m_filterType, RayTraceFilterType)
    TNX_SAME(float, m_filterWidth, RayTraceFilterWidth)
    void EnableConsolidation(bool on) { m_consolidation = on; }
    bool IsConsolidationEnabled() const { return m_consolidation; }
    void EnableConsolidationLOD(bool on) { m_consolidationLOD = on; }
    bool IsConsolidationLODEnabled() const { return m_consolidationLOD; }
    TNX_SAME(bool, m_deflyActive, DeflyActive)
    TNX_SAME(bool, m_deflyUseLevel, DeflyUseLevel)
    TNX_SAME(float, m_deflyLevel, DeflyLevel)
    TNX_SAME(float, m_deflyPreserve, DeflyPreserve)
    TNX_SAME(float, m_deflyRemove, DeflyRemove)
    TNX_SAME(double, m_dofFocusDistance, DOFFocusDistance)
    TNX_SAME(double, m_dofFStop, DOFFStop)
    TNX_SAME(bool, m_alpha, Alpha)
    TNX_PLAIN(BqGeVector3d, m_iblShadowDirection, GetIBLShadowDirection, SetIBLShadowDirection)
    TNX_SAME(bool, m_postStatisticsEnabled, EnablePostStatistics)
    TNxPostStatistics& PostStatistics() { return m_postStatistics; }
    const TNxPostStatistics& PostStatistics() const { return m_postStatistics; }
    void PostStatistics(TNxPostStatistics statistics) { m_postStatistics = statistics; }
    TNX_PLAIN(float, m_exposureBase, GetExposureBase, SetExposureBase)
#undef TNX_PLAIN
#undef TNX_SAME

    /// The process-wide named settings "Gamma", "PhotoFnumber" and "PhotoWhitePoint", shared by every
    /// record; setting them does not store them.
    static float Gamma();
    // Takes effect for all records at once. As no record holds the value, comparing records does
    // not reveal the change.
    static void Gamma(float value);
    static float PhotoFnumber();
    static void PhotoFnumber(float value);
    static float PhotoWhitePoint();
    static void PhotoWhitePoint(float value);

    // Comes to x / 2 - 3.25: 0 gives -3.25, and 6.5 gives 0.
    static float Convert2CanonTMExposure(float x) { return x * 0.5f + 0.5f - 3.75f; }
    /// The brightness of a named lighting environment in the second mapping; other names keep `b`.
    static float ConvertIBLBrightness(const WBxString16& name, float b);

private:
    Renderer m_renderer = Renderer(1);
    WBxString16 m_overrideEffect;
    PostEffect m_postEffect = PostEffect(0);
    // Starts at 0 although m_ambientOcclusion starts on: the flag comes from the preset, and the
    // two are tied together only when SetAOEffect is called. AmbientOcclusion changes the flag and
    // leaves this alone.
    AOEffect m_aoEffect = AOEffect(0);
    float m_aoIntensity = 1.0f;
    std::int32_t m_shadows = 0;
    EShadowFit m_shadowFit = EShadowFit(0);
    EShadowType m_shadowType = EShadowType(2);
    bool m_groundShadowEnabled = false;
    float m_planeOffset = 0.0f;
    BqGePoint3d m_planeOrigin{0.0, 0.0, 0.0};
    GroundPlaneOrientation m_planeOrientation = GroundPlaneOrientation(0);
    double m_minorGridSize = 0.635;
    std::int32_t m_majorGridLines = 10;
    bool m_backfaceTransparency = false;
    bool m_groundReflections = false;
    bool m_toneMapping = false;
    float m_brightness = 50.0f;
    float m_contrast = 50.0f;
    float m_midtone = 1.0f;
    float m_physicalScale = 1500.0f;
    bool m_active = true;
    bool m_colorCorrection = false;
    bool m_colorDifferentiation = false;
    bool m_colorMapIndependent = true;
    bool m_exterior = false;
    bool m_daylight = false;
    std::uint32_t m_skyBoxMode = 0;
    bool m_iblBackdropNeedTM = true;
    LightIndex m_groundShadowLightIndex = LightIndex(5);
    float m_groundShadowSoftness = 0.5f;
    float m_groundShadowDensity = 1.0f;
    float m_exposure = 0.0f;
    // Read again after the preset is loaded: the occlusion setters allow global illumination only
    // when this is 2 or 3.
    ERayTraceQuality m_quality = ERayTraceQuality(1);
    // The constructor overwrites the defaults from here to m_targetRenderLevel by way of
    // LumetQuality. To change what a new record starts with, change the preset or its constants;
    // an edit here alone has no effect.
    ERayTraceIBLMethod m_iblMethod = ERayTraceIBLMethod(2);
    std::int32_t m_traceDepth = 7;
    float m_traceThresh = 0.025f;
    std::int32_t m_maxIterations = 8;
    float m_accuracy = 0.2f;
    float m_glossyAccuracy = 0.4f;
    bool m_ambientOcclusion = true;
    bool m_globalIllumination = false;
    // Negative means not chosen, and the next LumetQuality call replaces it. Zero counts as
    // chosen.
    float m_lightRadius = 0.005f;
    float m_lightSpread = 10.0f;
    float m_occlusionDistance = 5.0f;
    // Has a getter but no setter of its own, so it changes only with the quality or when a whole
    // record is assigned.
    std::int32_t m_targetRenderLevel = 10;
    std::int32_t m_targetRenderIteration = 100;
    float m_targetRenderTime = 60.0f;
    ERayTraceDurationMode m_durationMode = ERayTraceDurationMode(0);
    ERayTraceLightingMode m_lightingMode = ERayTraceLightingMode(0);
    ERayTraceFilterType m_filterType = ERayTraceFilterType(2);
    float m_filterWidth = 3.0f;
    bool m_consolidation = false;
    bool m_consolidationLOD = false;
    // A caller that looks for changes with operator!= has to compare these five de-flicker members
    // itself.
    bool m_deflyActive = false;
    bool m_deflyUseLevel = false;
    float m_deflyLevel = 0.9f;
    float m_deflyPreserve = 0.0f;
    float m_deflyRemove = 0.0f;
    double m_dofFocusDistance = 0.0;
    double m_dofFStop = 0.0;
    bool m_alpha = false;
    BqGeVector3d m_iblShadowDirection{0.0, 0.0, 0.0};
    bool m_postStatisticsEnabled = false;
    TNxPostStatistics m_postStatistics;
    // Two records that differ only here are equal, so a change of the base has to be tracked
    // separately where it matters.
    float m_exposureBase = -0.4f;
};
