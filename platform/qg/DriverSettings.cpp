/*
 * Keeps one process-wide set of graphics settings behind a mutex and copies it to and from the
 * registry. The static accessors pass a small function to `With`, which takes the lock, loads the
 * registry on first use, runs the function and then publishes the support level for lock-free
 * readers. Setters change memory only; nothing reaches the registry until
 * `SaveUserSettingsToRegistry`. The support and multisample levels are held twice, as a request
 * and as the value in force, and a reset call copies the first to the second.
 */
#include "qg/DriverSettings.h"

#include "wbx/Registry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace {
const wchar_t* const kGraphicsKey = L"Graphics";

// The initial values double as the fallback for whatever the registry lacks. `options`, `log`,
// `fallbackLevel` and the two request fields have no stored value of their own, so they are not
// saved.
struct Settings {
    std::int32_t hardwareDriverType = QGxDriverSettings::eD3D11;
    std::int32_t userSpecifiedDriverType = QGxDriverSettings::eD3D11;
    std::int32_t userOptimizationLevel = 3;
    std::int32_t featureLevel = 3;
    std::int32_t driverTypeChange = 0;
    bool forceSoftware = false;
    WBxString16 forceSoftwareReason;
    double photometricScale = 1.0;
    std::map<std::int32_t, bool> options;
    bool cachedAttempted = false;
    bool cachedSucceeded = false;
    std::int32_t cachedRating = 3;
    std::int32_t cachedOptimizationLevel = 3;
    std::vector<WBxString16> log;
    std::int32_t vxrSupport = 2;
    std::int32_t vxrSupportRequest = 2;
    std::int32_t multiSample = 0;
    std::int32_t multiSampleRequest = 0;
    std::int32_t fallbackLevel = 0;
    bool multiThreading = false;
};

// One row per stored setting: the reader, the writer and the defaults share it.
struct IntRow {
    const wchar_t* name = nullptr;
    // A pointer to member, so one table serves any `Settings` object: with the first row,
    // `s.*row.field` is `s.hardwareDriverType`.
    std::int32_t Settings::*field;
};
// A row added here is both loaded and saved. The names are the registry value names, so renaming
// one loses touch with values already stored. The last two rows name the levels in force, so a
// request still waiting for its reset is not written.
const IntRow kIntRows[] = {
    {L"HardwareDriverType", &Settings::hardwareDriverType},
    {L"UserSpecifiedDriverType", &Settings::userSpecifiedDriverType},
    {L"UserOptimizationLevel", &Settings::userOptimizationLevel},
    {L"FeatureLevel", &Settings::featureLevel},
    {L"DriverTypeChange", &Settings::driverTypeChange},
    {L"CachedDriverRating", &Settings::cachedRating},
    {L"CachedOptimizationLevel", &Settings::cachedOptimizationLevel},
    {L"VXRSupport", &Settings::vxrSupport},
    {L"VXRMultiSampleLevel", &Settings::multiSample},
};
struct BoolRow {
    const wchar_t* name = nullptr;
    bool Settings::*field;
};
const BoolRow kBoolRows[] = {
    {L"ForceSoftware", &Settings::forceSoftware},
    {L"CachedGraphicsInfoAttempted", &Settings::cachedAttempted},
    {L"CachedGraphicsInfoSucceeded", &Settings::cachedSucceeded},
    {L"MultiThreading", &Settings::multiThreading},
};

// `lock` guards `settings` and `loaded`; `vxrSupport` is the one member read without it.
struct Store {
    std::mutex lock;
    Settings settings;
    bool loaded = false;
    /// `settings.vxrSupport` as of the last change, published under the lock so that every draw can read
    /// it without taking the lock; kUnpublished until the settings are first read.
    std::atomic<std::int32_t> vxrSupport{kUnpublished};
    // Lies outside the range 0 to 2 that the clamps allow, so it cannot be mistaken for a real
    // level.
    static constexpr std::int32_t kUnpublished = -1;
};

// Made on first use and never destroyed.
Store& TheStore() {
    // Initialisation of a local static is thread-safe, and leaving the object alive lets
    // destructors of other statics still use the settings at exit.
    static Store* store = new Store;
    return *store;
}

// On success the caller must close `*key`. The parent key is closed here whether or not the subkey
// could be created.
WBxResult OpenGraphicsKey(HKEY* key) {
    HKEY prefs = nullptr;
    WBxResult r = WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &prefs);
    if (!r.IsOk())
        return r;
    r = WBxPref_Reg::CreateKey(prefs, kGraphicsKey, key);
    WBxPref_Reg::CloseKey(prefs);
    return r;
}

// A value that cannot be read leaves what `s` already holds: the default on the first load, the
// current value on a later reload.
void ReadFrom(HKEY key, Settings& s) {
    for (const IntRow& row : kIntRows) {
        // `LONG` is a different type from `std::int32_t` although both have 32 bits, so the value
        // goes through a local.
        LONG v = s.*row.field;
        if (WBxPref_Reg::Read(key, row.name, v).IsOk())
            s.*row.field = v;
    }
    for (const BoolRow& row : kBoolRows) {
        bool v = s.*row.field;
        if (WBxPref_Reg::Read(key, row.name, v).IsOk())
            s.*row.field = v;
    }
    WBxPref_Reg::Read(key, L"ForceSoftwareReason", s.forceSoftwareReason, 1024);
    WBxPref_Reg::Read(key, L"PhotometricScale", s.photometricScale);
    // The registry may hold any number: 7 becomes 2 and -5 becomes 0, which also keeps
    // `kUnpublished` from being published as a level. Setting the request too drops one that was
    // pending.
    s.vxrSupportRequest = s.vxrSupport = std::clamp(s.vxrSupport, 0, 2);
    s.multiSampleRequest = s.multiSample = std::clamp(s.multiSample, 0, 3);
}

// The settings, loaded from the registry on first use; the caller holds the lock.
Settings& Locked(Store& store) {
    if (!store.loaded) {
        // Set before the key is opened, so a failed open is not retried on each access and the
        // defaults stay in use.
        store.loaded = true;
        HKEY key = nullptr;
        if (OpenGraphicsKey(&key).IsOk()) {
            ReadFrom(key, store.settings);
            WBxPref_Reg::CloseKey(key);
        }
    }
    return store.settings;
}

// Publishes the lock-free copies as the lock is released.
struct Publish {
    Store& store;
    ~Publish() {
        // Before loading, the settings are only built-in defaults and must not be published as if
        // they had been read.
        if (store.loaded)
            store.vxrSupport.store(store.settings.vxrSupport, std::memory_order_release);
    }
};

// Locals are destroyed in reverse order, so `publish` stores the level while `guard` still holds
// the lock; swapping the two would let an older level overwrite a newer one. `f` must not call
// `With` again, since the mutex is not recursive. The `auto` return type gives callers a copy, not
// a reference into the guarded settings.
template <class F> auto With(F&& f) {
    Store& store = TheStore();
    const std::lock_guard guard(store.lock);
    const Publish publish{store};
    return f(Locked(store));
}
} // namespace

std::int32_t QGxDriverSettings::GetHardwareDriverType() {
    return With([](Settings& s) { return s.hardwareDriverType; });
}
void QGxDriverSettings::SetHardwareDriverType(std::int32_t type) {
    With([type](Settings& s) { s.hardwareDriverType = type; });
}
void QGxDriverSettings::SetUserSpecifiedDriverType(std::int32_t type) {
    With([type](Settings& s) { s.userSpecifiedDriverType = type; });
}
std::int32_t QGxDriverSettings::GetUserOptimizationLevel() {
    return With([](Settings& s) { return s.userOptimizationLevel; });
}
void QGxDriverSettings::SetUserOptimizationLevel(std::int32_t level) {
    With([level](Settings& s) { s.userOptimizationLevel = level; });
}
std::int32_t QGxDriverSettings::GetFeatureLevel() {
    return With([](Settings& s) { return s.featureLevel; });
}
void QGxDriverSettings::SetFeatureLevel(std::int32_t level) {
    With([level](Settings& s) { s.featureLevel = level; });
}
std::int32_t QGxDriverSettings::GetDriverTypeChange() {
    return With([](Settings& s) { return s.driverTypeChange; });
}
// Replaces the whole set of flags: with 1 stored, passing 4 leaves 4, not 5.
void QGxDriverSettings::SetDriverTypeChange(std::int32_t flags) {
    With([flags](Settings& s) { s.driverTypeChange = flags; });
}
bool QGxDriverSettings::GetUserOption(std::int32_t option) {
    return With([option](Settings& s) {
        // `find` rather than `[]`, so asking about an unknown option does not add an entry for it.
        const auto it = s.options.find(option);
        return it != s.options.end() && it->second;
    });
}
void QGxDriverSettings::SetUserOption(std::int32_t option, bool on) {
    With([option, on](Settings& s) { s.options[option] = on; });
}
bool QGxDriverSettings::GetUserForceSoftware(WBxString16* reason) {
    return With([reason](Settings& s) {
        // Copied under the same lock as the flag, so the two belong together. The reason is filled
        // in even when the flag is false.
        if (reason)
            *reason = s.forceSoftwareReason;
        return s.forceSoftware;
    });
}
void QGxDriverSettings::SetUserForceSoftware(bool on, const WBxString16& reason) {
    With([on, &reason](Settings& s) {
        s.forceSoftware = on;
        s.forceSoftwareReason = reason;
    });
}
double QGxDriverSettings::GetPhotometricScale() {
    return With([](Settings& s) { return s.photometricScale; });
}

WBxResult QGxDriverSettings::SaveUserSettingsToRegistry() {
    // Works on a copy, so the registry writes run without the lock and still store values from a
    // single moment.
    const Settings s = With([](Settings& current) { return current; });
    HKEY key = nullptr;
    WBxResult r = OpenGraphicsKey(&key);
    if (!r.IsOk())
        return r;
    // Results are merged rather than returned at once, so one failed write does not stop the rest.
    for (const IntRow& row : kIntRows)
        r.Merge(WBxPref_Reg::Write(key, row.name, static_cast<LONG>(s.*row.field)));
    for (const BoolRow& row : kBoolRows)
        r.Merge(WBxPref_Reg::Write(key, row.name, s.*row.field));
    r.Merge(WBxPref_Reg::Write(key, L"ForceSoftwareReason", s.forceSoftwareReason));
    r.Merge(WBxPref_Reg::Write(key, L"PhotometricScale", s.photometricScale));
    WBxPref_Reg::CloseKey(key);
    return r;
}

WBxResult QGxDriverSettings::LoadUserSettingsFromRegistry() {
    HKEY key = nullptr;
    WBxResult r = OpenGraphicsKey(&key);
    if (!r.IsOk())
        return r;
    With([key](Settings& s) { ReadFrom(key, s); });
    WBxPref_Reg::CloseKey(key);
    return r;
}

// Does not use `With`, which would read the registry first. Marking the store as loaded keeps a
// later access from reading it over the defaults. The log, the options and pending requests are
// cleared as well.
void QGxDriverSettings::ResetToDefaults() {
    Store& store = TheStore();
    const std::lock_guard guard(store.lock);
    const Publish publish{store};
    store.settings = Settings();
    store.loaded = true;
}

bool QGxDriverSettings::CachedGraphicsInfoAttempted() {
    return With([](Settings& s) { return s.cachedAttempted; });
}
bool QGxDriverSettings::CachedGraphicsInfoSucceeded() {
    return With([](Settings& s) { return s.cachedSucceeded; });
}
std::int32_t QGxDriverSettings::GetCachedDriverRating() {
    return With([](Settings& s) { return s.cachedRating; });
}
std::int32_t QGxDriverSettings::GetCachedOptimizationLevel() {
    return With([](Settings& s) { return s.cachedOptimizationLevel; });
}
void QGxDriverSettings::SetCachedGraphicsInfo(bool succeeded, std::int32_t rating, std::int32_t optimizationLevel) {
    With([=](Settings& s) {
        // Set even when `succeeded` is false, which tells a failed attempt from none at all.
        s.cachedAttempted = true;
        s.cachedSucceeded = succeeded;
        s.cachedRating = rating;
        s.cachedOptimizationLevel = optimizationLevel;
    });
}

void QGxDriverSettings::LogDriverChange(const WBxString16& message, std::int32_t driverType) {
    const WBxString16 line = message + L" (driver type " + WBxString16(std::to_wstring(driverType)) + L")";
    With([&line](Settings& s) { s.log.push_back(line); });
    std::fprintf(stderr, "QG: %s\n", line.ToUtf8().c_str());
}

void QGxDriverSettings::LogDriverCreationInfo() {
    // One locked read supplies the three numbers, so they match each other; the append takes the
    // lock again, and another thread's entry may come in between.
    const WBxString16 line = With([](Settings& s) {
        return L"Driver type " + WBxString16(std::to_wstring(s.hardwareDriverType)) + L", optimisation level " +
               WBxString16(std::to_wstring(s.userOptimizationLevel)) + L", feature level " +
               WBxString16(std::to_wstring(s.featureLevel));
    });
    With([&line](Settings& s) { s.log.push_back(line); });
}

std::vector<WBxString16> QGxDriverSettings::GetLog() {
    return With([](Settings& s) { return s.log; });
}

// The first match wins: with driver status 1, shader status 0 and rating 1, the shader reason is
// returned. A rating of 2 or 3 with both statuses nonzero gives an empty string.
WBxString16 QGxDriverSettings::GetSoftwareFallbackReason() const {
    if (m_driverStatus == 0)
        return L"The graphics driver is known to draw incorrectly.";
    if (m_shaderStatus == 0)
        return L"The graphics driver cannot run the shaders.";
    if (m_rating == 1)
        return L"The graphics driver is rated as unreliable.";
    return {};
}

std::int32_t GetVXRSupport() {
    // The acquire load pairs with the release store in `Publish`. Only calls made before the first
    // publication fall through to `With`, which loads the settings and publishes the level for the
    // next call.
    const std::int32_t published = TheStore().vxrSupport.load(std::memory_order_acquire);
    if (published != Store::kUnpublished)
        return published;
    return With([](Settings& s) { return s.vxrSupport; });
}
void SetVXRSupport(std::int32_t level) {
    // Touches only the request: with 2 in force, passing 0 leaves `GetVXRSupport` at 2 until
    // `ResetVXRSupport` runs.
    With([level](Settings& s) { s.vxrSupportRequest = std::clamp(level, 0, 2); });
}
void ResetVXRSupport() {
    With([](Settings& s) { s.vxrSupport = s.vxrSupportRequest; });
}
std::int32_t GetVXRMultiSampleLevel() {
    return With([](Settings& s) { return s.multiSample; });
}
void SetVXRMultiSampleLevel(std::int32_t level) {
    With([level](Settings& s) { s.multiSampleRequest = std::clamp(level, 0, 3); });
}
void ResetVXRMultiSampleLevel() {
    With([](Settings& s) { s.multiSample = s.multiSampleRequest; });
}

std::int32_t GetVXRFallbackLevel() {
    return With([](Settings& s) { return s.fallbackLevel; });
}
void SetVXRFallbackLevel(std::int32_t level) {
    // Takes effect at once, with no request step and no clamping.
    With([level](Settings& s) { s.fallbackLevel = level; });
}

namespace Corvane::Graphics::ThreadsLib {
bool IsMultiThreadingEnabled(std::int32_t, QGxFactory*) {
    return With([](Settings& s) { return s.multiThreading; });
}
void EnableMultiThreading(bool on) {
    With([on](Settings& s) { s.multiThreading = on; });
}
} // namespace Corvane::Graphics::ThreadsLib
