#pragma once

#include "qg/Color.h"
#include "wbx/Result.h"
#include "wbx/String16.h"
#include "win/Types.h"

#include <cstdint>

/// The visual style of a view: rendering mode, projection, edges and hidden lines, dimming, shadows,
/// ground plane, textures, image-based lighting, the illustration look, an extra transparency and the
/// ray tracer's settings. It also decides which of its features the graphics hardware can show at its
/// feature level, and demotes those it cannot.
class TNxVisualStyle {
public:
    enum EVisualStyle : std::uint32_t {
        eWireframe = 0,
        eShaded = 1,
        eShadedWithHiddenLine = 2,
        eWireframeWithHiddenLine = 3,
        eWireframeWithoutHiddenLine = 4,
        eRealistic = 5,
        eShadedWithEdges = 6,
        eMonoChrome = 7,
        eWaterColor = 8,
        eIllustration = 9,
        eTechnicalIllustration = 10,
        /// Names the record's own current type.
        eCurrentStyle = 0x7fffffff,
    };
    /// The rows of the feature support table.
    enum EEVType : std::uint32_t {
        eEVBasic = 0,
        eEVImageBasedLighting = 1,
        eEVShading = 2,
        eEVSoftShadows = 3,   ///< shadow bit 8
        eEVObjectShadows = 4, ///< shadow bit 4
        eEVRealisticBasic = 5,
        eEVGroundShadows = 6, ///< shadow bit 1
        eEVRayTracing = 7,    ///< the realistic style and the ray tracer
        eEVWaterColor = 8,
        eEVIllustration = 9,
        eEVTechnicalIllustration = 10,
    };
    /// Bits of the shadow type.
    enum EShadowBits : std::uint32_t { kGroundShadow = 1, kObjectShadow = 4, kSoftShadow = 8 };
    /// Bits of the ray-tracing settings word beside the per-type enable bits.
    static constexpr std::uint32_t kRendererTypeBit = 0x8000;
    static constexpr unsigned kQualityShift = 16;

    TNxVisualStyle();
    TNxVisualStyle(const TNxVisualStyle&) = default;
    TNxVisualStyle& operator=(const TNxVisualStyle&) = default;
    friend bool operator==(const TNxVisualStyle&, const TNxVisualStyle&) = default;

    /// The enable bit of a type in the ray-tracing settings word.
    /// The single bit of a style type (taken modulo 32) in the ray-tracing settings word.
    static std::uint32_t LumetraMask(std::uint32_t type) { return std::uint32_t{1} << (type % 32); }

    std::uint32_t GetProjectionType() const { return m_projectionType; }
    void SetProjectionType(std::uint32_t type) { m_projectionType = type; }
    std::uint32_t GetRenderingMode() const { return m_visualStyleType; }
    void SetRenderingMode(std::uint32_t type) { m_visualStyleType = type; }
    bool EnabledDepthDimming() const { return m_depthDimming; }
    void EnabledDepthDimming(bool on) { m_depthDimming = on; }
    std::int32_t GetHiddenEdgeDimmingPercent() const { return m_hiddenEdgeDimmingPercent; }
    void SetHiddenEdgeDimmingPercent(std::int32_t percent) { m_hiddenEdgeDimmingPercent = percent; }
    std::int32_t GetHiddenLinePattern() const { return m_hiddenLinePattern; }
    void SetHiddenLinePattern(std::int32_t pattern) { m_hiddenLinePattern = pattern; }
    bool UsePartColorForEdge() const { return m_partColorForEdges; }
    void UsePartColorForEdge(bool on) { m_partColorForEdges = on; }
    QGxColor EdgeColor() const { return m_edgeColor; }
    void EdgeColor(const QGxColor& color) { m_edgeColor = color; }
    bool EnabledSilhouettes() const { return m_silhouettes; }
    void EnabledSilhouettes(bool on) { m_silhouettes = on; }
    std::uint32_t ShadowType() const { return m_shadowType; }
    void ShadowType(std::uint32_t bits) { m_shadowType = bits; }
    bool EnabledGroundPlane() const { return m_groundPlane; }
    void EnabledGroundPlane(bool on) { m_groundPlane = on; }
    bool EnabledGroundReflection() const { return m_groundReflection; }
    void EnabledGroundReflection(bool on) { m_groundReflection = on; }
    bool IBLHWNotified() const { return m_iblHardwareNotified; }
    void IBLHWNotified(bool on) { m_iblHardwareNotified = on; }
    std::uint32_t GetLumetraFlag() const { return m_lumetraFlag; }
    void SetLumetraFlag(std::uint32_t word) { m_lumetraFlag = word; }
    bool TexturesOnOff() const { return m_textures; }
    void TexturesOnOff(bool on) { m_textures = on; }
    /// Always false: the stored flag is kept, compared and written, but not offered.
    bool GetUseIBLSource() const { return false; }
    void SetUseIBLSource(bool on) { m_useIBLSource = on; }
    const WBxString16& GetIBLSource() const { return m_iblSource; }
    void SetIBLSource(const WBxString16& source) { m_iblSource = source; }
    bool IllustrationUseHandDrawn() const { return m_illustrationHandDrawn; }
    void IllustrationUseHandDrawn(bool on) { m_illustrationHandDrawn = on; }
    std::uint32_t IllustrationFaceColorType() const { return m_illustrationFaceColorType; }
    void IllustrationFaceColorType(std::uint32_t type) { m_illustrationFaceColorType = type; }
    QGxColor IllustrationOneFaceColor() const { return m_illustrationFaceColor; }
    void IllustrationOneFaceColor(const QGxColor& color) { m_illustrationFaceColor = color; }
    std::uint32_t IllustrationShowEdgesType() const { return m_illustrationEdgesType; }
    void IllustrationShowEdgesType(std::uint32_t type) { m_illustrationEdgesType = type; }
    QGxColor IllustrationOneEdgeColor() const { return m_illustrationEdgeColor; }
    void IllustrationOneEdgeColor(const QGxColor& color) { m_illustrationEdgeColor = color; }
    float IllustrationLineWeight() const { return m_illustrationLineWeight; }
    void IllustrationLineWeight(float weight) { m_illustrationLineWeight = weight; }
    float ExtraAlpha() const { return m_extraAlpha; }
    void ExtraAlpha(float alpha) { m_extraAlpha = alpha; }
    bool EnabledExtraAlpha() const { return m_extraAlphaEnabled; }
    void EnabledExtraAlpha(bool on) { m_extraAlphaEnabled = on; }
    void IBLID(const WBxString16& id) { m_iblId = id; }
    void LightingStyleID(const WBxString16& id) { m_lightingStyleId = id; }
    /// The type that a demoted type falls back to.
    std::uint32_t GetLastSupportedType() const { return m_lastSupportedType; }

    /// Whether the hardware shows the feature at the current feature level.
    bool IsEVSupported(EEVType row) const;
    /// Demotes what the hardware cannot show and, when something had to change, posts a
    /// `TNxHWSupportEvent`.
    void NotifyHWSupport();
    /// Demotes what the hardware cannot show; true when that left it unchanged and the type takes the
    /// ray tracer.
    bool SupportLumetra(EVisualStyle type);
    /// Clears the type's ray-tracer bit, or sets it when the hardware supports the record and the type.
    void ToggleLumetra(EVisualStyle type);
    /// Whether the type is drawn with the ray tracer. Judges a copy, so the record is not demoted.
    bool UseLumetra(EVisualStyle type) const;

    /// 0 to 3; a stored value above 3 reads as 1.
    std::uint32_t GetLumetraQuality() const;
    void SetLumetraQuality(std::uint32_t quality);
    std::uint32_t GetLumetraRendererType() const { return m_lumetraFlag & kRendererTypeBit; }
    /// `kRendererTypeBit` sets the renderer bit; any other value clears it.
    void SetLumetraRendererType(std::uint32_t type);

    bool LightingStyleChanged(const WBxString16& lightingStyleId, const WBxString16& iblId) const {
        return m_lightingStyleId != lightingStyleId || m_iblId != iblId;
    }

    /// Both take the system-preferences key; the values lie in its "Display" sub-key.
    WBxResult Read(HKEY key);
    WBxResult Write(HKEY key);

    /// Answered by `Write` when a value could not be written.
    static constexpr std::uint32_t kWriteFailed = 0xE01500D3;

private:
    friend struct TNxVisualStyleRows;
    /// Checks and demotes; true when nothing had to change.
    bool IsEVSupport(int level);
    std::uint32_t Resolve(EVisualStyle type) const {
        return type == eCurrentStyle ? m_visualStyleType : static_cast<std::uint32_t>(type);
    }

    std::uint32_t m_projectionType = 0;
    std::uint32_t m_visualStyleType = eShaded;
    std::uint32_t m_lastSupportedType = eShadedWithEdges;
    bool m_depthDimming = false;
    std::int32_t m_hiddenEdgeDimmingPercent = 70;
    std::int32_t m_hiddenLinePattern = 1023;
    bool m_partColorForEdges = true;
    QGxColor m_edgeColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_silhouettes = false;
    std::uint32_t m_shadowType = 0;
    bool m_groundPlane = false;
    bool m_groundReflection = false;
    bool m_iblHardwareNotified = true;
    std::uint32_t m_lumetraFlag = 0;
    bool m_textures = true;
    bool m_useIBLSource = true;
    WBxString16 m_iblSource{L"GreyRoom"};
    bool m_illustrationHandDrawn = false;
    std::uint32_t m_illustrationFaceColorType = 1;
    QGxColor m_illustrationFaceColor{80.0f / 255.0f, 165.0f / 255.0f, 210.0f / 255.0f, 1.0f};
    std::uint32_t m_illustrationEdgesType = 17;
    QGxColor m_illustrationEdgeColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_illustrationLineWeight = 1.0f;
    float m_extraAlpha = 1.0f;
    bool m_extraAlphaEnabled = false;
    WBxString16 m_iblId;
    WBxString16 m_lightingStyleId;
};

/// The ray-tracing rules of `TNxVisualStyle` on a bare settings word.
class TNxRayTracingUtil {
public:
    static std::uint32_t GetRayTracingQuality(std::uint32_t word);
    static void SetRayTracingQuality(std::uint32_t& word, std::uint32_t quality);
    /// The enable bit of the realistic style.
    static bool GetUseLumetraForRealistic(std::uint32_t word) { return (word & kRealisticBit) != 0; }
    static void SetUseLumetraForRealistic(std::uint32_t& word, bool on);

private:
    static constexpr std::uint32_t kRealisticBit = 0x20;
};
