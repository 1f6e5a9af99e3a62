/*
 * Checks a visual style against the graphics feature level, demotes what cannot be shown, and
 * loads and saves the style in the registry. Public checks fetch the current level and pass it to
 * `IsEVSupport`, which edits the record and reports whether it was already showable. Its answers
 * come from one support table shared by all instances. Ray-tracer enable bits, the renderer bit
 * and the quality share a single 32-bit word, so each setter must leave the other bits alone.
 * Reading does not demote; that waits for a later check.
 */
#include "appearance/preferences/VisualStyle.h"

#include "appearance/preferences/PrefTable.h"
#include "graphics/BridgeUtility.h"
#include "graphics/RenderEvents.h"
#include "pke/Notifier.h"
#include "qg/DriverSettings.h"
#include "wbx/Locale.h"

namespace {

constexpr int kLevelColumns = 8;
constexpr int kFeatureRows = 11;

/// Which feature each feature level shows (1), by `EEVType` row and level column. Row 6's last two
/// columns follow the graphics library's fallback level; each default construction refreshes them.
std::uint8_t g_featureSupport[kFeatureRows][kLevelColumns] = {
    {1, 1, 1, 0, 0, 0, 0, 0}, //
    {1, 1, 1, 1, 1, 0, 0, 0}, // image-based lighting
    {1, 1, 1, 1, 1, 1, 1, 1}, //
    {1, 1, 1, 1, 1, 0, 0, 0}, // shadow bit 8
    {1, 1, 1, 1, 1, 1, 0, 0}, // shadow bit 4
    {1, 1, 1, 1, 1, 1, 1, 1}, //
    {1, 1, 1, 1, 1, 1, 0, 0}, // shadow bit 1
    {1, 1, 1, 1, 1, 1, 0, 0}, // the realistic style and the ray tracer
    {1, 1, 1, 1, 1, 1, 0, 0}, // the water-colour style
    {1, 1, 1, 1, 1, 1, 1, 1}, //
    {1, 1, 1, 1, 1, 1, 1, 1}, //
};

// Columns run from the highest level to the lowest. Any unlisted value lands in column 7, and so
// would 0, which is why `Supports` rules out 0 before indexing.
int LevelColumn(int level) {
    switch (level) {
    case 50: return 0;
    case 45: return 1;
    case 41: return 2;
    case 40: return 3;
    case 31: return 4;
    case 30: return 5;
    case 21: return 6;
    default: return 7;
    }
}

bool Supports(TNxVisualStyle::EEVType row, int level) {
    return level != 0 && g_featureSupport[row][LevelColumn(level)] != 0;
}

/// Whether the style type can be shown at all at the level.
bool TypeSupported(std::uint32_t type, int level) {
    // Level 0 never reaches the table: types 5 and 7 to 10 are refused, while 0 to 4 and 6 remain.
    if (level == 0)
        return type != TNxVisualStyle::eRealistic &&
               !(type >= TNxVisualStyle::eMonoChrome && type <= TNxVisualStyle::eTechnicalIllustration);
    if (type == TNxVisualStyle::eRealistic)
        return Supports(TNxVisualStyle::eEVRayTracing, level);
    if (type == TNxVisualStyle::eWaterColor)
        return Supports(TNxVisualStyle::eEVWaterColor, level);
    return true;
}

bool TakesRayTracer(std::uint32_t type) {
    return type == TNxVisualStyle::eRealistic || type == TNxVisualStyle::eMonoChrome;
}

// The upper 16 bits hold the quality; this mask must stay in step with `kQualityShift`.
constexpr std::uint32_t kQualityMask = 0xFFFF0000u;
constexpr std::uint32_t kDefaultQuality = 1;
constexpr std::uint32_t kMaxQuality = 3;

} // namespace

// Writes the shared table, so the refreshed ground-shadow columns (level 21 and the default
// column) apply to every existing instance too. Copying uses the defaulted constructor and leaves
// the table alone.
TNxVisualStyle::TNxVisualStyle() {
    const int fallback = GetVXRFallbackLevel();
    const std::uint8_t shown = fallback == 1 || fallback == 2 ? 1 : 0;
    g_featureSupport[eEVGroundShadows][6] = shown;
    g_featureSupport[eEVGroundShadows][7] = shown;
}

bool TNxVisualStyle::IsEVSupported(EEVType row) const {
    return Supports(row, TNxBridgeUtility::SupportsFeatureLevel());
}

bool TNxVisualStyle::IsEVSupport(int level) {
    // A demoted type falls back to the one shown last, or to shaded with edges when that one cannot
    // be shown either.
    auto fallBack = [&] {
        // `eShadedWithEdges` passes `TypeSupported` at every level, so the fallback always ends on
        // a type that can be shown.
        m_visualStyleType = TypeSupported(m_lastSupportedType, level) ? m_lastSupportedType : eShadedWithEdges;
    };
    if (level == 0) {
        const bool typeShown = TypeSupported(m_visualStyleType, level);
        if (m_shadowType == 0 && !m_groundReflection && typeShown) {
            m_lastSupportedType = m_visualStyleType;
            return true;
        }
        // One failing item resets both shadows and reflection here, whereas the path for other
        // levels drops shadow bits one by one and leaves reflection untouched.
        m_shadowType = 0;
        m_groundReflection = false;
        if (typeShown)
            m_lastSupportedType = m_visualStyleType;
        else
            fallBack();
        return false;
    }

    bool unchanged = true;
    // Drops a single bit and keeps the rest. At level 30 a shadow type of 13 (1 + 4 + 8) becomes
    // 5, because only the soft-shadow row is 0 in that column.
    auto clearShadow = [&](std::uint32_t bit, EEVType row) {
        if ((m_shadowType & bit) != 0 && !Supports(row, level)) {
            m_shadowType &= ~bit;
            unchanged = false;
        }
    };
    clearShadow(kObjectShadow, eEVObjectShadows);
    clearShadow(kGroundShadow, eEVGroundShadows);

    if (TypeSupported(m_visualStyleType, level)) {
        m_lastSupportedType = m_visualStyleType;
    } else {
        fallBack();
        unchanged = false;
    }

    clearShadow(kSoftShadow, eEVSoftShadows);

    // Works once: the flag starts true, so this does nothing until `IBLHWNotified(false)` re-arms
    // it. The lighting id itself is kept; a non-empty one only makes this call report a change.
    if (!m_iblHardwareNotified && !Supports(eEVImageBasedLighting, level)) {
        m_iblHardwareNotified = true;
        if (!m_iblId.IsEmpty())
            unchanged = false;
    }
    return unchanged;
}

// The check demotes as it goes, so a second call at the same level finds nothing to change and
// posts no event.
void TNxVisualStyle::NotifyHWSupport() {
    if (IsEVSupport(TNxBridgeUtility::SupportsFeatureLevel()))
        return;
    const TNxHWSupportEvent event(TNxHWSupportEvent::eVisualStyleNotSupported);
    PKeNotifier::NotifyOf(event, PKeNotifier::kHardwareSupportMask);
}

bool TNxVisualStyle::SupportLumetra(EVisualStyle type) {
    // The whole record is judged, not just `type`: an unsupported shadow bit makes this false even
    // for a type that takes the ray tracer. That bit is then gone, so the next call can succeed.
    return IsEVSupport(TNxBridgeUtility::SupportsFeatureLevel()) && TakesRayTracer(Resolve(type));
}

void TNxVisualStyle::ToggleLumetra(EVisualStyle type) {
    // Resolved before the check below, which may demote the current type; the bit tested and set
    // thus belongs to the type in force at the call. Clearing needs no hardware check.
    const std::uint32_t resolved = Resolve(type);
    const std::uint32_t bit = LumetraMask(resolved);
    if ((m_lumetraFlag & bit) != 0)
        m_lumetraFlag &= ~bit;
    else if (IsEVSupport(TNxBridgeUtility::SupportsFeatureLevel()) && TakesRayTracer(resolved))
        m_lumetraFlag |= bit;
}

bool TNxVisualStyle::UseLumetra(EVisualStyle type) const {
    // Needed for `eMonoChrome`, which `TypeSupported` accepts at any nonzero level without looking
    // at the ray-tracing row.
    if (!IsEVSupported(eEVRayTracing))
        return false;
    if ((m_lumetraFlag & LumetraMask(Resolve(type))) == 0)
        return false;
    // `SupportLumetra` demotes its object, so it runs on a copy and this method can stay const.
    TNxVisualStyle judged(*this);
    return judged.SupportLumetra(type);
}

std::uint32_t TNxVisualStyle::GetLumetraQuality() const {
    return TNxRayTracingUtil::GetRayTracingQuality(m_lumetraFlag);
}
void TNxVisualStyle::SetLumetraQuality(std::uint32_t quality) {
    TNxRayTracingUtil::SetRayTracingQuality(m_lumetraFlag, quality);
}

void TNxVisualStyle::SetLumetraRendererType(std::uint32_t type) {
    if (type == kRendererTypeBit)
        m_lumetraFlag |= kRendererTypeBit;
    else
        m_lumetraFlag &= ~kRendererTypeBit;
}

std::uint32_t TNxRayTracingUtil::GetRayTracingQuality(std::uint32_t word) {
    const std::uint32_t quality = word >> TNxVisualStyle::kQualityShift;
    return quality > kMaxQuality ? kDefaultQuality : quality;
}

void TNxRayTracingUtil::SetRayTracingQuality(std::uint32_t& word, std::uint32_t quality) {
    // The low 16 bits survive. Setting quality 9 on 0x00038020 gives 0x00018020, since values
    // above 3 are stored as 1.
    word &= ~kQualityMask;
    word |= (quality <= kMaxQuality ? quality : kDefaultQuality) << TNxVisualStyle::kQualityShift;
}

// The bit equals `LumetraMask(eRealistic)`, 1 << 5. Unlike `ToggleLumetra`, this sets it without
// asking the hardware.
void TNxRayTracingUtil::SetUseLumetraForRealistic(std::uint32_t& word, bool on) {
    if (on)
        word |= kRealisticBit;
    else
        word &= ~kRealisticBit;
}

// The registry form: the values of the "Display" key, in the order they are read and written.
struct TNxVisualStyleRows {
    using S = TNxVisualStyle;
    using Row = TNxPrefRow<S>;
    static std::span<const Row> Rows() {
        using namespace TNxPref;
        using namespace TNxRegKind;
        // Static because the returned span points into it. The value names are the stored format,
        // so renaming one orphans saved settings. The last supported type, the notified flag and
        // both ids have no row and are not persisted.
        static const Row rows[] = {
            Reg<&S::m_groundReflection>::Row(L"VS Ground reflection Option"),
            Reg<&S::m_groundPlane>::Row(L"VS Ground Plane Option"),
            Reg<&S::m_shadowType, Dword>::Row(L"VS Shadow Type"),
            Reg<&S::m_silhouettes>::Row(L"VS Silhouette Option"),
            RegColor<&S::m_edgeColor>::Row(L"VS Edge Color"),
            Reg<&S::m_partColorForEdges>::Row(L"VS Part Color Option"),
            Reg<&S::m_hiddenLinePattern, Dword>::Row(L"VS Hidden Line Pattern"),
            Reg<&S::m_hiddenEdgeDimmingPercent, Dword>::Row(L"VS Depth Dimming Percent"),
            Reg<&S::m_depthDimming>::Row(L"VS Depth Dimming option"),
            Reg<&S::m_projectionType, Dword>::Row(L"VS Projection Type"),
            Reg<&S::m_visualStyleType, Dword>::Row(L"VisualStyle type"),
            Reg<&S::m_lumetraFlag, Dword>::Row(L"UseLumetra"),
            Reg<&S::m_textures>::Row(L"TexturesOnOff"),
            Reg<&S::m_useIBLSource>::Row(L"UseEnvironmentLight"),
            RegText<&S::m_iblSource>::Row(L"EnvironmentLightSource"),
            Reg<&S::m_illustrationHandDrawn>::Row(L"IllustrationUseHandDrawn"),
            Reg<&S::m_illustrationFaceColorType, Dword>::Row(L"IllustrationFaceColorType"),
            RegColor<&S::m_illustrationFaceColor>::Row(L"IllustrationOneFaceColor"),
            Reg<&S::m_illustrationEdgesType, Dword>::Row(L"IllustrationShowEdgesType"),
            RegColor<&S::m_illustrationEdgeColor>::Row(L"IllustrationOneEdgeColor"),
            Reg<&S::m_illustrationLineWeight, Float>::Row(L"IllustrationLineWeight"),
            Reg<&S::m_extraAlpha, Float>::Row(L"ExtraAlpha"),
            Reg<&S::m_extraAlphaEnabled>::Row(L"EnabledExtraAlpha"),
        };
        return rows;
    }
};

WBxResult TNxVisualStyle::Read(HKEY key) {
    const WBxLocaleEnglishSwitch english;
    TNxRegKey display;
    // A key that cannot be opened is not reported as a failure: the members keep their present
    // values, and the alert is skipped during registration.
    if (!display.Open(key, L"Display").IsOk()) {
        if (!TNxPref::IsRegistering())
            TNxPref::AlertUnreadable(L"Cannot read visual styles. Line: %d in %s", __LINE__, "Visualstyles");
        return {};
    }
    TNxPrefPlace place;
    place.key = display.Get();
    TNxPref::ReadRows(*this, TNxVisualStyleRows::Rows(), place);
    return {};
}

WBxResult TNxVisualStyle::Write(HKEY key) {
    const WBxLocaleEnglishSwitch english;
    TNxRegKey display;
    if (WBxResult opened = display.OpenOrCreate(key, L"Display"); !opened.IsOk())
        return opened;
    TNxPrefPlace place;
    place.key = display.Get();
    // A failed row is answered with `kWriteFailed`, while a failure to open or create the key is
    // passed on unchanged above.
    if (!TNxPref::WriteRows(*this, TNxVisualStyleRows::Rows(), place).IsOk())
        return WBxErrorN(kWriteFailed, L"Visual Style");
    return {};
}
