/*
 * Loads one of two graphics modules on demand and forwards calls to exports found by name, turning
 * a missing module or export into an empty result. One shared state object holds the module
 * handle, the cached exports, the feature level, the switches and the stopwatch. The two
 * retained-mode calls and the feature level keep what they looked up, so TerminateVXR has to reset
 * them when it frees the module; the other forwards look their export up each time. After
 * termination, the next call that needs the module loads it again.
 */
#include "graphics/BridgeUtility.h"

#include "graphics/GraphicsContext.h"
#include "graphics/SceneViewerFactory.h"
#include "graphics/SpatialDBFactory.h"
#include "qg/DriverSettings.h"
#include "scene/SceneManager.h"
#include "wbx/Host.h"
#include "wbx/Path.h"
#include "win/Module.h"
#include "win/System.h"

#include <cmath>

namespace {

constexpr const wchar_t* kSceneModule = L"VXRScene.dll";
constexpr const wchar_t* kBridgeModule = L"VXRBridge.dll";
constexpr std::int32_t kFullSupport = 2;
constexpr LCTYPE kIsoLanguageName = 0x59;
constexpr LCTYPE kIsoCountryName = 0x5A;
// Counted in characters with the terminating null included, as GetLocaleInfoW expects.
constexpr int kLocaleBuffer = 20;

// The exports, by their names.
using MakeSpatialDBBridgeFn = TNxSpatialDBBridge* (*)(int);
using CreateRetainedSceneNodeFn = TNxRetainedSceneNode* (*)(TNxCompiledSceneNode*);
using GetRetainedRendererFn = TNxRetainedRenderer* (*)(TNxRenderParams::ERetainedRenderingType);
using VoidFn = void (*)();
using MakeUniqueStringFn = void* (*)(const wchar_t*);
using SetGraphicsFactoryFn = void (*)(QGxFactory*);
using GetVirtualDeviceFn = void* (*)();
using EnableMavrinFn = void (*)(QGxDrawTarget*, bool);
using EnsureEnableMavrinFn = void (*)(TNxGraphicsContext*);
using BoolFn = bool (*)();
using ThumbnailFn = HBITMAP (*)(const wchar_t*);
using LoadIBLGeometryFn = bool (*)(TNxIBLBackDrop&, bool);
using MavrinStringFn = void (*)(const WBxString16*, const WBxString16*, WBxString16*);

// Cached when the module lacks the export: the pointer is then non-null, so the lookup is not
// repeated, and callers still get null. NoRetainedRenderer does the same for the other cached
// call.
TNxRetainedSceneNode* NoRetainedSceneNode(TNxCompiledSceneNode*) { return nullptr; }
TNxRetainedRenderer* NoRetainedRenderer(TNxRenderParams::ERetainedRenderingType) { return nullptr; }

/// The module and what is remembered of it. User-interface thread only.
struct BridgeState {
    HMODULE module = nullptr;
    // Read only while no module is loaded, so a change made later waits for the next load.
    bool sceneFirst = true;
    // TerminateVXR leaves this in place, so the name outlives the module it came from.
    WBxString16 currentModule;
    CreateRetainedSceneNodeFn mpCreateRetainedSceneNode = nullptr;
    GetRetainedRendererFn mpGetRetainedRenderer = nullptr;
    // Zero also means "not known yet", so an answer of zero is not kept and the next query asks
    // again.
    int featureLevel = 0;
    // Tells a failed lookup from one not yet made, since featureExport is null in both cases.
    bool featureResolved = false;
    TNxBridgeUtility::FeatureLevelExport featureExport = nullptr;
    // Comes from the host and not from the module, so TerminateVXR keeps it.
    TNxBridgeUtility::FeatureLevelExport installedFeature = nullptr;
    bool consolidation = false;
    bool consolidationLOD = false;
    /// The frame stopwatch: its start count and the counter frequency (0 until it first starts).
    struct Stopwatch {
        std::int64_t start = 0;
        std::int64_t frequency = 0;
    } m_stopWatch;
    std::int32_t m_lastFrameTime = 0;
    std::int32_t m_allowedMaxFrameTime = 0;
    bool m_bIsAnimating = false;
};
BridgeState& State() {
    static BridgeState state;
    return state;
}

HMODULE LoadFile(const wchar_t* file) {
    // The folder of QG.dll is put before the file name, so the module is looked for beside that
    // library and not by its bare name.
    const WBxString16 path = WBxUtil::AddPaths(WBxUtil::GetModuleDirectoryName(L"QG.dll"), file);
    HMODULE module = LoadLibraryW(path.c_str());
    if (module)
        State().currentModule = file;
    return module;
}

// Loads on first use. A failure of both files is not remembered, so each later call tries again.
// With the default order VXRBridge.dll is tried only after VXRScene.dll fails to load.
HMODULE Module() {
    BridgeState& state = State();
    if (!state.module) {
        const wchar_t* first = state.sceneFirst ? kSceneModule : kBridgeModule;
        const wchar_t* second = state.sceneFirst ? kBridgeModule : kSceneModule;
        state.module = LoadFile(first);
        if (!state.module)
            state.module = LoadFile(second);
    }
    return state.module;
}

// May load the module as a side effect. The cast checks nothing: F has to match the export's real
// signature and calling convention, or the call corrupts its arguments.
template <class F> F Export(const char* name) {
    HMODULE module = Module();
    return module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

// An exact comparison: every other level, a higher one included, counts as not full.
bool FullSupport() { return GetVXRSupport() == kFullSupport; }

std::int64_t Counter() {
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

void StartWatchIfNeeded() {
    BridgeState& state = State();
    // The frequency doubles as the "already started" mark. The first start also sets the start
    // count, so a query made before any BeginTimeWatch measures from that query and not from count
    // zero.
    if (state.m_stopWatch.frequency != 0)
        return;
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    state.m_stopWatch.frequency = frequency.QuadPart;
    state.m_stopWatch.start = Counter();
}

std::int32_t ElapsedMilliseconds() {
    const BridgeState& state = State();
    if (state.m_stopWatch.frequency == 0)
        return 0;
    const double ms = static_cast<double>(Counter() - state.m_stopWatch.start) /
                      static_cast<double>(state.m_stopWatch.frequency) * 1000.0;
    // At 10,000,000 counts per second, 259,000 counts are 25.9 ms and give 25. Clamping before the
    // cast keeps the value within 32 bits, and a start count later than the current one gives 0.
    return std::isfinite(ms) ? static_cast<std::int32_t>(std::trunc(std::clamp(ms, 0.0, 2147483647.0))) : 0;
}

/// "de-DE": the installed language of the host.
WBxString16 InstalledLanguageTag() {
    const LCID id = static_cast<LCID>(WBxUtil::GetCorvaneLangIDInstatlled());
    // Zero-filled, so a part that GetLocaleInfoW cannot supply stays an empty string; the hyphen
    // is added either way.
    wchar_t language[kLocaleBuffer] = {};
    wchar_t country[kLocaleBuffer] = {};
    GetLocaleInfoW(id, kIsoLanguageName, language, kLocaleBuffer);
    GetLocaleInfoW(id, kIsoCountryName, country, kLocaleBuffer);
    return WBxString16(language) + L"-" + country;
}

// The export writes its answer through the third pointer, so a missing export leaves the result
// empty. Any non-zero support level is enough here, unlike the calls that ask for FullSupport.
WBxString16 MavrinString(const char* exportName, const WBxString16& name, const WBxString16& language) {
    WBxString16 result;
    if (name.IsEmpty() || GetVXRSupport() == 0)
        return result;
    if (auto* call = Export<MavrinStringFn>(exportName))
        call(&name, &language, &result);
    return result;
}

} // namespace

TNxRenderParams TNxBridgeUtility::RenderParams;

// ---- Module calls ----

TNxSpatialDBBridge* TNxBridgeUtility::MakeSpatialDBBridge(int kind) {
    auto* call = Export<MakeSpatialDBBridgeFn>("MakeSpatialDBBridge");
    return call ? call(kind) : nullptr;
}

TNxRetainedSceneNode* TNxBridgeUtility::CreateRetainedSceneNode(TNxCompiledSceneNode* node) {
    BridgeState& state = State();
    if (!state.mpCreateRetainedSceneNode) {
        // Without a module the pointer stays null and the next call tries to load again; only a
        // missing export is settled for good, until TerminateVXR.
        HMODULE module = Module();
        if (!module)
            return nullptr;
        state.mpCreateRetainedSceneNode =
            reinterpret_cast<CreateRetainedSceneNodeFn>(GetProcAddress(module, "CreateRetainedSceneNode"));
        if (!state.mpCreateRetainedSceneNode)
            state.mpCreateRetainedSceneNode = &NoRetainedSceneNode;
    }
    return state.mpCreateRetainedSceneNode(node);
}

TNxRetainedRenderer* TNxBridgeUtility::GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) {
    BridgeState& state = State();
    if (!state.mpGetRetainedRenderer) {
        HMODULE module = Module();
        if (!module)
            return nullptr;
        state.mpGetRetainedRenderer =
            reinterpret_cast<GetRetainedRendererFn>(GetProcAddress(module, "GetRetainedRenderer"));
        if (!state.mpGetRetainedRenderer)
            state.mpGetRetainedRenderer = &NoRetainedRenderer;
    }
    return state.mpGetRetainedRenderer(type);
}

void TNxBridgeUtility::ClearRetainedRenderers() {
    // A module that was never loaded holds no renderers: do not load it only to clear them.
    if (!State().module)
        return;
    if (auto* call = Export<VoidFn>("ClearRetainedRenderers"))
        call();
}

void* TNxBridgeUtility::MakeUniqueString(const wchar_t* text) {
    auto* call = Export<MakeUniqueStringFn>("MakeUniqueString");
    return call ? call(text) : nullptr;
}

void TNxBridgeUtility::SetGraphicsFactory(QGxFactory* factory) {
    // Checked before Export, so at a lower support level the module is not loaded for this call.
    // The other FullSupport checks have the same effect.
    if (!FullSupport())
        return;
    if (auto* call = Export<SetGraphicsFactoryFn>("SetGraphicsFactory"))
        call(factory);
}

void* TNxBridgeUtility::GetVirtualDevice() {
    if (!FullSupport())
        return nullptr;
    auto* call = Export<GetVirtualDeviceFn>("GetVirtualDevice");
    return call ? call() : nullptr;
}

void TNxBridgeUtility::EnableMavrin(QGxDrawTarget* target, bool on) {
    if (!FullSupport())
        return;
    if (auto* call = Export<EnableMavrinFn>("EnableMavrin"))
        call(target, on);
}

void TNxBridgeUtility::EnsureEnableMavrin(TNxGraphicsContext* gc) {
    if (!FullSupport())
        return;
    if (auto* call = Export<EnsureEnableMavrinFn>("EnsureEnableMavrin"))
        call(gc);
}

namespace {
// Lower support, no module, no export and a real "no" all become false, so callers cannot tell
// them apart.
bool AskBool(const char* name) {
    if (!FullSupport())
        return false;
    auto* call = Export<BoolFn>(name);
    return call && call();
}
} // namespace

bool TNxBridgeUtility::IsMavrinLibAllowed() { return AskBool("IsMavrinLibAllowed"); }
bool TNxBridgeUtility::MavrinLibAvailable() { return AskBool("MavrinLibAvailable"); }
bool TNxBridgeUtility::MavrinLibExist() { return AskBool("MavrinLibExist"); }

HBITMAP TNxBridgeUtility::GetMaterialThumbnail(const wchar_t* assetName) {
    if (!assetName || !FullSupport())
        return nullptr;
    auto* call = Export<ThumbnailFn>("GetMaterialThumbnail");
    return call ? call(assetName) : nullptr;
}

HBITMAP TNxBridgeUtility::GetIblEnvironmentThumbnail(const wchar_t* environmentName) {
    if (!FullSupport())
        return nullptr;
    auto* call = Export<ThumbnailFn>("GetIblEnvironmentThumbnail");
    return call ? call(environmentName) : nullptr;
}

bool TNxBridgeUtility::LoadIBLGeometry(TNxIBLBackDrop& backdrop, bool flag) {
    if (!FullSupport())
        return false;
    auto* call = Export<LoadIBLGeometryFn>("LoadIBLGeometry");
    return call && call(backdrop, flag);
}

WBxString16 TNxBridgeUtility::GetMavrinAssetID(const WBxString16& name) {
    // Repeats the checks of MavrinString so that the language tag is not built when the answer is
    // going to be empty.
    if (name.IsEmpty() || GetVXRSupport() == 0)
        return WBxString16();
    return MavrinString("GetMavrinAssetID", name, InstalledLanguageTag());
}

WBxString16 TNxBridgeUtility::GetMavrinAssetUIName(const WBxString16& asset, const char* language) {
    if (asset.IsEmpty() || GetVXRSupport() == 0)
        return WBxString16();
    return MavrinString("GetMavrinAssetUIName", asset,
                        language ? WBxString16::FromUtf8(language) : InstalledLanguageTag());
}

// Takes effect at the next query that finds no cached level; a non-zero level already kept is
// returned first.
void TNxBridgeUtility::SetFeatureLevelExport(FeatureLevelExport feature) { State().installedFeature = feature; }

int TNxBridgeUtility::SupportsFeatureLevel() {
    BridgeState& state = State();
    // Tested before the cached level, so switching support off shows at once and also drops the
    // cache. When support returns, the level is asked for afresh.
    if (GetVXRSupport() == 0) {
        state.featureLevel = 0;
        return 0;
    }
    if (state.featureLevel != 0)
        return state.featureLevel;
    FeatureLevelExport feature = state.installedFeature;
    // An installed function wins, and Module() is then not even called, so this query does not
    // load anything.
    if (!feature && Module()) {
        // Resolved once per loaded module.
        if (!state.featureResolved) {
            state.featureExport =
                reinterpret_cast<FeatureLevelExport>(GetProcAddress(Module(), "SupportsFeatureLevel"));
            state.featureResolved = true;
        }
        feature = state.featureExport;
    }
    if (feature)
        state.featureLevel = feature();
    return state.featureLevel;
}

// The order matters: the factories, the global contexts and the graphics factory go while the
// module's code is still mapped, then the module ends itself, and FreeLibrary comes last. Without
// a loaded module the two factories are still destroyed and the cached values reset, so a repeated
// call is possible.
void TNxBridgeUtility::TerminateVXR() {
    TNxSpatialDBFactory::Destroy();
    TNxSceneViewerFactory::Destroy();
    BridgeState& state = State();
    // The handle is tested directly, since Module() would load a module only to end it.
    if (state.module) {
        if (auto* terminate = reinterpret_cast<VoidFn>(GetProcAddress(state.module, "TerminateVXR"))) {
            TNxGraphicsContext::DestoryGlobalGC();
            TNxSceneManager::ReleaseGraphicsFactory();
            terminate();
        }
        FreeLibrary(state.module);
        state.module = nullptr;
    }
    // Nothing of the unloaded module may be called again.
    state.mpCreateRetainedSceneNode = nullptr;
    state.mpGetRetainedRenderer = nullptr;
    state.featureExport = nullptr;
    state.featureResolved = false;
    state.featureLevel = 0;
}

void TNxBridgeUtility::SetModuleOrder(bool sceneFirst) { State().sceneFirst = sceneFirst; }
bool TNxBridgeUtility::GetModuleOrder() { return State().sceneFirst; }
bool TNxBridgeUtility::IsModuleLoaded() { return State().module != nullptr; }

// Before any load the answer is VXRScene.dll even when the order puts VXRBridge.dll first. The
// pointer may belong to the stored string, so it must not be kept across a module load, which
// assigns that string.
const wchar_t* TNxBridgeUtility::CurrentRenderingModule() {
    const WBxString16& name = State().currentModule;
    return name.IsEmpty() ? kSceneModule : name.c_str();
}

// C linkage avoids C++ name decoration, so the function can be looked up by its plain name.
extern "C" const wchar_t* GetCurrentRenderingModule() { return TNxBridgeUtility::CurrentRenderingModule(); }

// ---- Switches and stopwatch ----

void TNxBridgeUtility::EnableConsolidation(bool on) { State().consolidation = on; }
// In these pairs the overload with an argument sets the switch and the one without reads it.
bool TNxBridgeUtility::EnableConsolidation() { return State().consolidation; }
void TNxBridgeUtility::EnableConsolidationLOD(bool on) { State().consolidationLOD = on; }
bool TNxBridgeUtility::EnableConsolidationLOD() { return State().consolidationLOD; }
void TNxBridgeUtility::IsAnimating(bool on) { State().m_bIsAnimating = on; }
bool TNxBridgeUtility::IsAnimating() { return State().m_bIsAnimating; }
void TNxBridgeUtility::SetAllowedMaxFrameTime(std::int32_t ms) { State().m_allowedMaxFrameTime = ms; }
std::int32_t TNxBridgeUtility::GetLastFrameTime() { return State().m_lastFrameTime; }

void TNxBridgeUtility::BeginTimeWatch() {
    StartWatchIfNeeded();
    // Overwrites the start set by StartWatchIfNeeded, which is needed here for the frequency.
    State().m_stopWatch.start = Counter();
}

// Records the elapsed time but leaves the watch running: a second call without a new
// BeginTimeWatch gives a longer time from the same start.
void TNxBridgeUtility::EndTimeWatch() {
    StartWatchIfNeeded();
    State().m_lastFrameTime = ElapsedMilliseconds();
}

bool TNxBridgeUtility::IsRunningOutTime() {
    StartWatchIfNeeded();
    // Both sides are whole milliseconds and the comparison is strict: with 16 allowed, 16.9 ms
    // counts as 16 and is still in time, while 17 is not. With the initial limit of 0, time runs
    // out after one full millisecond.
    return ElapsedMilliseconds() > State().m_allowedMaxFrameTime;
}
