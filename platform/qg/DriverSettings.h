#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <vector>

/// The graphics driver settings of the process: which driver to use, how far to trust it, and what was
/// learnt about it. The defaults are healthy (optimisation level 3, feature level 3, support level 2), so
/// that a first start shows no alert. The user settings are read from the registry (the "Graphics" key
/// below the system preferences) on first use and written by `SaveUserSettingsToRegistry`.
///
/// A draw target also reports the health of the driver it draws with through an instance.
class QGxDriverSettings {
public:
    enum EDriverType : std::int32_t { eD3D9 = 0, eOpenGL = 1, eD3D10 = 2, eD3D11 = 3 };

    // ---- User settings ----
    static std::int32_t GetHardwareDriverType();
    static void SetHardwareDriverType(std::int32_t type);
    static void SetUserSpecifiedDriverType(std::int32_t type);
    /// 0 forces software drawing; 3 trusts the hardware fully.
    static std::int32_t GetUserOptimizationLevel();
    static void SetUserOptimizationLevel(std::int32_t level);
    /// 1 is the least capable hardware; consolidation is off there.
    static std::int32_t GetFeatureLevel();
    static void SetFeatureLevel(std::int32_t level);
    /// Bit 2 asks the next start to trust the hardware again after a fallback.
    static std::int32_t GetDriverTypeChange();
    static void SetDriverTypeChange(std::int32_t flags);
    /// Numbered switches of the host's graphics options, off by default.
    static bool GetUserOption(std::int32_t option);
    static void SetUserOption(std::int32_t option, bool on);
    /// Whether the user asked for software drawing, and why.
    static bool GetUserForceSoftware(WBxString16* reason = nullptr);
    static void SetUserForceSoftware(bool on, const WBxString16& reason);
    /// Multiplies photometric light values.
    static double GetPhotometricScale();
    static WBxResult SaveUserSettingsToRegistry();
    /// Reads the user settings again; settings the registry does not hold keep their defaults.
    static WBxResult LoadUserSettingsFromRegistry();
    /// Back to the defaults, without touching the registry.
    static void ResetToDefaults();

    // ---- What an earlier start learnt about the driver ----
    static bool CachedGraphicsInfoAttempted();
    static bool CachedGraphicsInfoSucceeded();
    /// 1 bad, 2 fair, 3 good.
    static std::int32_t GetCachedDriverRating();
    static std::int32_t GetCachedOptimizationLevel();
    static void SetCachedGraphicsInfo(bool succeeded, std::int32_t rating, std::int32_t optimizationLevel);

    // ---- Log of driver fallbacks ----
    static void LogDriverChange(const WBxString16& message, std::int32_t driverType);
    static void LogDriverCreationInfo();
    static std::vector<WBxString16> GetLog();

    // ---- The driver of one draw target ----
    QGxDriverSettings() = default;
    QGxDriverSettings(std::int32_t driverStatus, std::int32_t shaderStatus, std::int32_t rating, WBxString16 vendor)
        : m_driverStatus(driverStatus), m_shaderStatus(shaderStatus), m_rating(rating), m_vendor(std::move(vendor)) {}
    /// 0 when the driver is known to misdraw.
    std::int32_t GetDriverStatus() const { return m_driverStatus; }
    /// 0 when the driver's shaders cannot be used.
    std::int32_t GetShaderStatus() const { return m_shaderStatus; }
    std::int32_t GetDriverRating() const { return m_rating; }
    const WBxString16& GetVendor() const { return m_vendor; }
    /// The reason to record when the user is advised to draw in software.
    WBxString16 GetSoftwareFallbackReason() const;

private:
    std::int32_t m_driverStatus = 1;
    std::int32_t m_shaderStatus = 1;
    std::int32_t m_rating = 3;
    WBxString16 m_vendor;
};

/// The graphics-system support level: 0 off, 1 partial, 2 full. A set level is a request that the
/// matching reset applies, so that the level in force changes only where a caller is ready for it.
/// Read without a lock (every draw asks); it answers the level as of the last change.
std::int32_t GetVXRSupport();
void SetVXRSupport(std::int32_t level);
void ResetVXRSupport();
/// Multisampling: 0 1x, 1 2x, 2 4x, 3 8x; the same request and reset.
std::int32_t GetVXRMultiSampleLevel();
void SetVXRMultiSampleLevel(std::int32_t level);
void ResetVXRMultiSampleLevel();
/// How far the graphics system falls back from the hardware's feature level: 0 not at all; 1 and 2 are
/// reduced paths that still draw ground shadows. Set by the host from what the graphics system reports.
std::int32_t GetVXRFallbackLevel();
void SetVXRFallbackLevel(std::int32_t level);

class QGxFactory;

namespace Corvane::Graphics::ThreadsLib {
/// Whether drawing may use several threads. `checkingMode` 2 asks what the factory in use supports.
bool IsMultiThreadingEnabled(std::int32_t checkingMode = 0, QGxFactory* factory = nullptr);
void EnableMultiThreading(bool on);
} // namespace Corvane::Graphics::ThreadsLib
