/*
 * Holds the process-wide list of colour schemes with the display choices around them, and moves
 * both between memory, the registry and an option group. The list starts with one built-in scheme
 * at index 0, and schemes found in the registry are appended after it, so an index stays valid
 * while the object lives. The constructor fills the list and calls Read, which also records
 * whether the preferences were readable; Write refuses to run when they were not, unless the
 * program was registered again. A temporary override, when set, hides the chosen scheme without
 * changing its index.
 */
#include "appearance/preferences/ColorSchemePreferences.h"

#include "appearance/preferences/PrefTable.h"
#include "qg/DriverSettings.h"
#include "wbx/Locale.h"

#include <algorithm>

namespace {

constexpr const wchar_t* kColorSchemesKey = L"ColorSchemes";
constexpr const wchar_t* kSchemesKey = L"Schemes";

// The colour-scheme option group and its items.
constexpr const wchar_t* kOptionGroup = L"ColorScheme";
constexpr const wchar_t* kSchemeNumberItem = L"SchemeNumber";
constexpr const wchar_t* kBackgroundImageItem = L"BackgroundImagePath";
constexpr const wchar_t* kEnvironmentCubeItem = L"EnvironmentCubePath";
constexpr const wchar_t* kEnvironmentItem = L"EnvironmentPath";
constexpr const wchar_t* kBackgroundTypeItem = L"BackgroundType";
constexpr const wchar_t* kLightAppThemeItem = L"LightAppTheme";

/// The driver type that has no cube-map environments.
constexpr int kDriverWithoutCubeMaps = 1;

// These numbers are stored in the options, so renumbering them would change what saved settings
// mean.
enum EBackgroundType : std::int32_t { kPlainBackground = 0, kGradientBackground = 1, kImageBackground = 2 };

} // namespace

// The instance is created on the first call and never deleted. Nothing that the constructor runs,
// Read included, may call this method, because the static would still be initialising.
FWxColorSchemePreferences* FWxColorSchemePreferences::GetColorSchemePreferences() {
    static FWxColorSchemePreferences* const instance = new FWxColorSchemePreferences();
    return instance;
}

FWxColorSchemePreferences::FWxColorSchemePreferences() {
    // Pushed before any registry scheme, so index 0 exists even when the registry can't be opened;
    // GetCurrentScheme relies on it.
    m_schemes.push_back(std::make_shared<FWxColorScheme>());
    HKEY systemKey = nullptr;
    if (WBxUtil::GetSystemKey(HKEY_CURRENT_USER, &systemKey).IsOk()) {
        TNxRegKey preferences;
        if (preferences.Open(systemKey, WBxUtil::GetSystemPreferencesKeyString().c_str()).IsOk())
            Read(preferences.Get());
        preferences.Close();
        WBxPref_Reg::CloseKey(systemKey);
    }
    m_useCubeMapEnvironment = CubeMapSupported();
}

bool FWxColorSchemePreferences::CubeMapSupported() {
    return QGxDriverSettings::GetHardwareDriverType() != kDriverWithoutCubeMaps;
}
bool FWxColorSchemePreferences::GetUseCubeMapEnvironment() const { return CubeMapSupported(); }
// The argument is ignored: the driver type alone decides the value.
void FWxColorSchemePreferences::SetUseCubeMapEnvironment(bool) { m_useCubeMapEnvironment = CubeMapSupported(); }

// Returns a borrowed pointer, or null for an index outside the list.
FWxColorScheme* FWxColorSchemePreferences::SchemeAt(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_schemes.size() ? m_schemes[index].get() : nullptr;
}

// Not const, because an index outside the list is reset to 0 here. That reset leaves the sequence
// number alone.
const FWxColorScheme* FWxColorSchemePreferences::GetCurrentScheme() {
    if (m_temporaryOverride)
        return m_temporaryOverride;
    if (!SchemeAt(m_currentScheme))
        m_currentScheme = 0;
    return SchemeAt(m_currentScheme);
}

// The index isn't checked here. With three schemes, index 9 is stored, and the next
// GetCurrentScheme without an override turns it into 0.
void FWxColorSchemePreferences::SetCurrentScheme(int index) {
    if (index == m_currentScheme)
        return;
    ++m_sequenceNumber;
    m_currentScheme = static_cast<std::int16_t>(index);
}

// Only the pointer is kept, so the scheme must outlive its use as override. Passing null brings
// the chosen scheme back.
void FWxColorSchemePreferences::SetTemporaryColorSchemeOverride(const FWxColorScheme* scheme) {
    if (scheme == m_temporaryOverride)
        return;
    ++m_sequenceNumber;
    m_temporaryOverride = scheme;
}

// The pointers are borrowed from m_schemes; the vector is a snapshot that doesn't grow with later
// reads.
std::vector<FWxColorScheme*> FWxColorSchemePreferences::GetColorSchemes() const {
    std::vector<FWxColorScheme*> schemes;
    schemes.reserve(m_schemes.size());
    for (const auto& scheme : m_schemes)
        schemes.push_back(scheme.get());
    return schemes;
}

void FWxColorSchemePreferences::AddRegistrySchemes(HKEY schemesKey) {
    WBxPrefKeyIterator_Reg keys(schemesKey);
    wchar_t name[512];
    while (keys.NextKey(name, std::size(name))) {
        // A second read keeps the schemes it already has.
        const WBxString16 keyName(name);
        // Registry key names ignore case, so the comparison does too.
        const bool listed = std::any_of(m_listedKeys.begin(), m_listedKeys.end(), [&](const WBxString16& listedName) {
            return listedName.CompareNoCase(keyName) == 0;
        });
        if (listed)
            continue;
        m_listedKeys.push_back(keyName);
        m_schemes.push_back(std::make_shared<FWxColorScheme>(schemesKey, WBxString16(name)));
    }
}

WBxResult FWxColorSchemePreferences::Read(HKEY key) {
    WBxOptionSettingsPtr options = WBxGetOptionSettings();
    WBxOptionGroup group = options->GetGroup(kOptionGroup);
    const WBxLocaleEnglishSwitch english;
    m_valid = true;

    TNxRegKey colorSchemes;
    // While registering, a missing key is expected: no alert is shown and m_valid stays true, so a
    // later Write may create the key.
    if (WBxResult opened = colorSchemes.Open(key, kColorSchemesKey); !opened.IsOk()) {
        if (!TNxPref::IsRegistering()) {
            m_valid = false;
            TNxPref::AlertUnreadable(L"Cannot read color scheme preferences. Line: %d in %s", __LINE__, __FILE__);
        }
        return opened;
    }

    TNxRegKey schemes;
    WBxResult schemesOpened = schemes.Open(colorSchemes.Get(), kSchemesKey);
    if (schemesOpened.IsOk())
        AddRegistrySchemes(schemes.Get());
    schemes.Close();

    // The options keep the scheme number without the built-in scheme.
    const int stored = group.Get(kSchemeNumberItem, std::int32_t{m_currentScheme - 1}) + 1;
    const int count = static_cast<int>(m_schemes.size());
    // With four schemes, an option value of 2 gives index 3 and is accepted; with three schemes it
    // is out of range and index 1 is taken. Index 0 is chosen only when no registry scheme exists.
    if (stored > 0 && stored < count)
        m_currentScheme = static_cast<std::int16_t>(stored);
    else
        m_currentScheme = count >= 2 ? 1 : 0;

    // Must follow the choice of index, since the option group holds one set of paths, which goes
    // to the current scheme alone.
    if (FWxColorScheme* current = SchemeAt(m_currentScheme)) {
        current->SetBackgroundTexturePath(group.Get(kBackgroundImageItem, current->GetBackgroundTexturePath()));
        current->SetEnvironmentCubeTexturePath(
            group.Get(kEnvironmentCubeItem, current->GetEnvironmentCubeTexturePath()));
        current->SetEnvironmentTexturePath(group.Get(kEnvironmentItem, current->GetEnvironmentTexturePath()));
    }

    // One number feeds two flags; a value other than 1 or 2 clears both, which means a plain
    // background.
    const std::int32_t background = group.Get(kBackgroundTypeItem, std::int32_t{kPlainBackground});
    m_useGradient = background == kGradientBackground;
    m_useBackgroundTexturePath = background == kImageBackground;

    TNxPrefPlace place;
    place.key = colorSchemes.Get();
    TNxPref::Reg<&FWxColorSchemePreferences::m_useEnvironmentTexturePath>::Read(*this, L"UseEnvironmentTexturePath",
                                                                                place);
    TNxPref::RegColor<&FWxColorSchemePreferences::m_partColor>::Read(*this, L"PartColor", place);
    m_lightAppTheme = group.Get(kLightAppThemeItem, std::int32_t{0}) != 0;
    TNxPref::Reg<&FWxColorSchemePreferences::m_useMavrinStyle>::Read(*this, L"UseMavrinStyle", place);
    // A missing schemes key is reported only now, after the other settings were read, and m_valid
    // stays true.
    return schemesOpened;
}

WBxResult FWxColorSchemePreferences::Write(HKEY key) {
    // After a failed Read the members don't reflect the stored settings, so writing them could
    // overwrite good values.
    if (!m_valid && !WBxRegister::Reregistered())
        return WBxErrorN(kInvalidPreferences, L"ColorSchemes");
    const WBxLocaleEnglishSwitch english;

    TNxRegKey colorSchemes;
    if (WBxResult opened = colorSchemes.OpenOrCreate(key, kColorSchemesKey); !opened.IsOk())
        return opened;

    WBxOptionSettingsPtr options = WBxGetOptionSettings();
    WBxOptionGroup group = options->GetGroup(kOptionGroup);
    // Results are merged rather than returned early, so one failed write doesn't stop the others.
    WBxResult result;
    if (const FWxColorScheme* current = SchemeAt(m_currentScheme)) {
        result.Merge(group.Set(kBackgroundImageItem, current->GetBackgroundTexturePath()));
        result.Merge(group.Set(kEnvironmentCubeItem, current->GetEnvironmentCubeTexturePath()));
        result.Merge(group.Set(kEnvironmentItem, current->GetEnvironmentTexturePath()));
    }
    const int last = static_cast<int>(m_schemes.size()) - 1;
    // Index 3 is saved as 2. Indexes 0 and 1 are both saved as 0, which Read turns into 1 when a
    // registry scheme exists.
    result.Merge(group.Set(kSchemeNumberItem, std::int32_t{std::max(std::min<int>(m_currentScheme, last) - 1, 0)}));

    TNxPrefPlace place;
    place.key = colorSchemes.Get();
    using Self = FWxColorSchemePreferences;
    result.Merge(TNxPref::Reg<&Self::m_useEnvironmentTexturePath>::Write(*this, L"UseEnvironmentTexturePath", place));
    // The image wins if both flags are set.
    const std::int32_t background = m_useBackgroundTexturePath ? kImageBackground
                                    : m_useGradient            ? kGradientBackground
                                                               : kPlainBackground;
    result.Merge(group.Set(kBackgroundTypeItem, background));
    result.Merge(group.Set(kLightAppThemeItem, std::int32_t{m_lightAppTheme ? 1 : 0}));
    result.Merge(TNxPref::Reg<&Self::m_useMavrinStyle>::Write(*this, L"UseMavrinStyle", place));
    result.Merge(TNxPref::RegColor<&Self::m_partColor>::Write(*this, L"PartColor", place));

    // Scheme colours are never written; only the texture paths that the user may choose.
    TNxRegKey schemes;
    if (schemes.Open(colorSchemes.Get(), kSchemesKey).IsOk()) {
        for (const auto& scheme : m_schemes) {
            if (!scheme || scheme->GetKeyName().IsEmpty())
                continue;
            TNxRegKey schemeKey;
            // Opened, not created, so a scheme whose key has since been deleted is skipped rather
            // than brought back.
            if (!schemeKey.Open(schemes.Get(), scheme->GetKeyName().c_str()).IsOk())
                continue;
            const std::pair<const wchar_t*, const WBxString16*> paths[] = {
                {L"EnvironmentCubeTexturePath", &scheme->GetEnvironmentCubeTexturePath()},
                {L"EnvironmentTexturePath", &scheme->GetEnvironmentTexturePath()},
                {L"BackgroundTexturePath", &scheme->GetBackgroundTexturePath()},
            };
            // An empty path is not written, so a value already in the registry stays.
            for (const auto& [name, path] : paths)
                if (!path->IsEmpty())
                    result.Merge(WBxPref_Reg::Write(schemeKey.Get(), name, *path));
        }
    }
    return result;
}
