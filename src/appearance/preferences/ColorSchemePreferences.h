#pragma once

#include "appearance/preferences/ColorScheme.h"
#include "qg/Color.h"
#include "wbx/Registry.h"

#include <cstdint>
#include <memory>
#include <vector>

/// The process-wide list of colour schemes with the current one, a temporary override, the default
/// part colour and the background and material switches that go with the scheme. Kept in the
/// "ColorSchemes" key below the system-preferences key; the current scheme, the background type, the
/// application theme and the current scheme's texture paths live in the application options instead.
class FWxColorSchemePreferences : public WBxRegPersist {
public:
    /// Made and read on the first call, kept until the process ends.
    static FWxColorSchemePreferences* GetColorSchemePreferences();

    /// A copy shares its schemes with the source.
    FWxColorSchemePreferences(const FWxColorSchemePreferences&) = default;
    FWxColorSchemePreferences& operator=(const FWxColorSchemePreferences&) = default;
    ~FWxColorSchemePreferences() override = default;

    /// Both take the system-preferences key.
    WBxResult Read(HKEY key) override;
    WBxResult Write(HKEY key) override;

    /// The override when one is set, else the scheme at the current index; an index outside the list
    /// is first reset to 0, the built-in scheme.
    const FWxColorScheme* GetCurrentScheme();
    int GetCurrentSchemeIndex() const { return m_currentScheme; }
    /// Counts a change when the index differs. No range check: `GetCurrentScheme` resets a bad index.
    void SetCurrentScheme(int index);
    /// Not owned; null removes the override. Counts a change when the pointer differs.
    void SetTemporaryColorSchemeOverride(const FWxColorScheme* scheme);
    /// Rises with every change of the current scheme or the override.
    int GetSequenceNumber() const { return m_sequenceNumber; }
    /// Entry 0 is the built-in scheme; the registry schemes follow in the order of their keys.
    std::vector<FWxColorScheme*> GetColorSchemes() const;

    const QGxColor& GetPartColor() const { return m_partColor; }
    void SetPartColor(const QGxColor& color) { m_partColor = color; }
    bool GetUseGradient() const { return m_useGradient; }
    void SetUseGradient(bool on) { m_useGradient = on; }
    bool GetUseEnvironmentTexturePath() const { return m_useEnvironmentTexturePath; }
    void SetUseEnvironmentTexturePath(bool on) { m_useEnvironmentTexturePath = on; }
    bool GetUseBackgroundTexturePath() const { return m_useBackgroundTexturePath; }
    void SetUseBackgroundTexturePath(bool on) { m_useBackgroundTexturePath = on; }
    /// Follows the graphics driver (every driver type but 1 can), whatever was stored.
    bool GetUseCubeMapEnvironment() const;
    /// The argument has no effect: the flag follows the driver.
    void SetUseCubeMapEnvironment(bool on);
    bool GetLightAppTheme() const { return m_lightAppTheme; }
    void SetLightAppTheme(bool on) { m_lightAppTheme = on; }
    bool GetUseMavrinStyle() const { return m_useMavrinStyle; }
    void SetUseMavrinStyle(bool on) { m_useMavrinStyle = on; }

    /// Answered by `Write` when a failed `Read` left the object invalid.
    static constexpr std::uint32_t kInvalidPreferences = 0x200500DC;

private:
    friend struct TNxPreferencesTestAccess;
    FWxColorSchemePreferences();

    static bool CubeMapSupported();
    FWxColorScheme* SchemeAt(int index) const;
    void AddRegistrySchemes(HKEY schemesKey);

    QGxColor m_partColor{230.0f / 255.0f, 194.0f / 255.0f, 87.0f / 255.0f, 1.0f};
    std::int32_t m_sequenceNumber = 0;
    std::int16_t m_currentScheme = 0;
    bool m_valid = true;
    bool m_useGradient = false;
    bool m_useEnvironmentTexturePath = false;
    bool m_useBackgroundTexturePath = false;
    bool m_useCubeMapEnvironment = true;
    bool m_lightAppTheme = false;
    bool m_useMavrinStyle = false;
    const FWxColorScheme* m_temporaryOverride = nullptr;
    /// Shared with copies of this object: a scheme lives while any list holds it.
    std::vector<std::shared_ptr<FWxColorScheme>> m_schemes;
    /// The sub-keys of "Schemes" already in the list, also those that did not open.
    std::vector<WBxString16> m_listedKeys;
};
