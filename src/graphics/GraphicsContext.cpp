/*
 * Binds a window to a stack of draw targets and carries the state that drawing needs: camera,
 * styles, tolerances, level of detail, consolidation counts and attachments. The constructor makes
 * the first target and the display, Attach joins them to the window, and later targets are pushed
 * on top, where GetDrawTarget finds them. Targets are registered with the scene manager while in
 * use and must be unregistered before they are freed. Draw times feed the level of detail, and the
 * interaction record tells long draws when to stop. Only the consolidation state is guarded by a
 * lock.
 */
#include "graphics/GraphicsContext.h"

#include "appearance/preferences/DebugPreferences.h"
#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/preferences/VisualStyle.h"
#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/IBLBackDrop.h"
#include "graphics/ObserverRenderingContext.h"
#include "graphics/RenderEvents.h"
#include "pke/Notifier.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/Display.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "qg/FontManager.h"
#include "qg/LazyAttributeDrawTarget.h"
#include "qg/LineStyle.h"
#include "qg/OffScreen.h"
#include "qg/Util.h"
#include "scene/BBox.h"
#include "scene/SceneManager.h"
#include "wbx/Format.h"
#include "wbx/InteractionMonitor.h"
#include "wbx/Message.h"
#include "win/Input.h"
#include "win/MessageBox.h"
#include "win/System.h"
#include "win/Window.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using WBxThreading::EInterruptType;
using WBxThreading::WBxViewInteractionRecord;
using EState = WBxThreading::WBxViewInteractionRecord::EState;

namespace {

// The same id selects the default text style and the default marker style, each from its own
// manager.
constexpr std::int32_t kDefaultStyleId = 43000;
// Halfway between the depth limits 1 and 10 that Attach sets: (1 + 10) / 2 = 5.5.
constexpr double kPerspectiveEyeDistance = 5.5;
constexpr std::uint32_t kDriverReportWorkaround = 1u << 4;
constexpr std::int32_t kOffScreenAttempts = 10;
constexpr std::size_t kVolumeLODMapSize = 5;
constexpr int kInterruptPeekLimit = 10;
constexpr UINT kPeekInputNoRemove = 0x4070000;
constexpr std::size_t kDriverReportBuffer = 20000;

// Messages of the resource library.
constexpr std::uint32_t kMsgAttachFailed = 0x60050196;
constexpr std::uint32_t kMsgDoubtfulDriver = 0x60050197;
constexpr std::uint32_t kMsgNoDriverSettings = 0x60050192;
constexpr std::uint32_t kMsgRatingBad = 0x60050194;
constexpr std::uint32_t kMsgRatingFair = 0x60050195;
constexpr std::uint32_t kMsgRatingGood = 0x60050193;
constexpr std::uint32_t kMsgRatingUnknown = 0x6015055b;
constexpr std::uint32_t kMsgDriverReport = 0xe015032c;
constexpr std::uint32_t kMsgClipboardFailed = 0xe015032d;

// ---- The process-wide lock of the consolidation bookkeeping ----

std::atomic<std::uint8_t> g_consolidationLock{0};

void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// A scoped spin lock, shared by all contexts. It is not recursive: a thread that takes it twice
// waits for itself forever. With take false it does nothing, for callers that already hold it.
class ConsolidationLock {
public:
    explicit ConsolidationLock(bool take = true) : m_taken(take) {
        if (!m_taken)
            return;
        std::uint32_t backOff = 1;
        for (;;) {
            std::uint8_t expected = 0;
            // The weak exchange may fail although the lock is free, which the loop absorbs.
            // Acquire here pairs with the release in the destructor, so the next holder sees the
            // previous holder's writes.
            if (g_consolidationLock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
                return;
            // Waits of 1, 2, 4, 8 and 16 pauses come first, 31 in all. After that the thread gives
            // up its time slice at each failed try, so a preempted holder can run.
            if (backOff <= 16) {
                for (std::uint32_t i = 0; i < backOff; ++i)
                    CpuPause();
                backOff *= 2;
            } else {
                SwitchToThread();
            }
        }
    }
    ~ConsolidationLock() {
        if (m_taken)
            g_consolidationLock.store(0, std::memory_order_release);
    }
    ConsolidationLock(const ConsolidationLock&) = delete;
    ConsolidationLock& operator=(const ConsolidationLock&) = delete;

private:
    bool m_taken = true;
};

// Destructors at exit unregister contexts, so the set is never destroyed.
std::set<TNxGraphicsContext*>& GlobalContexts() {
    static auto* s_globalGraphicsContext = new std::set<TNxGraphicsContext*>();
    return *s_globalGraphicsContext;
}

TNxSceneManager* ExistingSceneManager() { return TNxDataUtil::ExistingSceneManager(); }

// Looks up the manager without making one, since tearing down a target during shutdown must not
// start a new scene manager.
void UnregisterTarget(QGxDrawTarget* target) {
    if (TNxSceneManager* manager = ExistingSceneManager())
        manager->UnregisterDrawTarget(target);
}

QGxTextStyle* DefaultTextStyle(TNxSceneManager* manager) {
    TNxTextStyleManager* styles = manager ? manager->GetTextStyleMgr() : nullptr;
    return styles ? styles->GetStyle(kDefaultStyleId) : nullptr;
}

// The buffer size includes the terminator: with 20000, at most 19999 characters remain. It must be
// at least 1.
WBxString16 Truncated(WBxString16 text, std::size_t buffer) {
    if (static_cast<std::size_t>(text.GetLength()) >= buffer)
        text = text.Left(static_cast<int>(buffer - 1));
    return text;
}

bool PutOnClipboard(const WBxString16& text) {
    // One more than the length, so the terminator that CF_UNICODETEXT needs is copied too.
    const std::size_t chars = static_cast<std::size_t>(text.GetLength()) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, chars * sizeof(wchar_t));
    if (!block)
        return false;
    if (void* memory = GlobalLock(block)) {
        std::memcpy(memory, text.c_str(), chars * sizeof(wchar_t));
        GlobalUnlock(block);
    }
    bool ok = OpenClipboard(nullptr) != FALSE;
    if (ok) {
        ok = EmptyClipboard() != FALSE && SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        CloseClipboard();
    }
    // After a successful SetClipboardData the system owns the block and it must not be freed here.
    // On failure it is still ours.
    if (!ok)
        GlobalFree(block);
    return ok;
}

} // namespace

// ---- Construction and binding ----

TNxGraphicsContext::TNxGraphicsContext() : m_primAttrCtx(std::make_unique<TNxPrimAttrCtx>()) {
    // Asking for the factory creates the scene manager if there is none, so building a context has
    // process-wide effects.
    QGxFactory* factory = TNxDataUtil::GetGraphicsFactory();
    std::unique_ptr<QGxDrawTarget> target = factory ? factory->CreateDrawTarget() : nullptr;
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    QGxFontManager* fonts = manager ? manager->GetFontManager() : nullptr;
    // The fallback changes the driver for the whole process, so it is tried only while the font
    // manager has no draw target of its own.
    if ((!fonts || !fonts->GetDrawTarget()) && target && !target->IsUsable()) {
        // The hardware target cannot draw here: fall back to the plainest driver without the graphics
        // system, on a factory made anew.
        TNxDataUtil::CloseSceneManager();
        QGxDriverSettings::SetHardwareDriverType(QGxDriverSettings::eOpenGL);
        QGxDriverSettings::SetUserSpecifiedDriverType(QGxDriverSettings::eOpenGL);
        SetVXRSupport(0);
        ResetVXRSupport();
        // The unusable target goes before a new factory is requested, because that request may
        // release the factory that made it.
        target.reset();
        factory = TNxDataUtil::GetGraphicsFactory();
        target = factory ? factory->CreateDrawTarget() : nullptr;
    }
    // The stack becomes the owner of the target.
    m_stack.Push(target.release(), true);
    if (factory)
        m_display = factory->CreateDisplay();
    m_vxrRenderMode = eVXRRenderDefault;
    m_useMultiThreading = Corvane::Graphics::ThreadsLib::IsMultiThreadingEnabled(0, nullptr);
    m_useConsolidation = QGxDriverSettings::GetFeatureLevel() != 1;
    m_backdrop = std::make_unique<TNxIBLBackDrop>();
}

TNxGraphicsContext::~TNxGraphicsContext() {
    // Targets and display are freed first, while the scene manager can still be told about them.
    // The observers then hear that the window's display has stopped.
    Destory();
    PKeNotifier::NotifyOf(TNxStopDisplayEvent(m_window));
    // Erasing is harmless for a context that was never registered as global.
    GlobalContexts().erase(this);
}

// Empties the context without ending its life. A second run, as when the destructor follows
// DestoryGlobalGC, finds an empty stack and null pointers and does nothing more.
void TNxGraphicsContext::Destory() {
    // A target pushed as not owned belongs to whoever pushed it.
    while (QGxDrawTarget* target = m_stack.Top()) {
        // Must come before the drop, which may free the target.
        UnregisterTarget(target);
        m_stack.Drop();
    }
    m_initialTarget = nullptr;
    // Released after the targets, because they were attached to it.
    m_display.reset();
    m_backdrop.reset();
}

// Returns 1 on success and 0 on failure. It first decides whether software drawing is forced, then
// binds the display to the window and the target to the display, and last sets up styles, camera
// and lighting.
int TNxGraphicsContext::Attach(HWND window, bool perspective) {
    m_window = window;

    // Whether the settings or what an earlier start learnt force software drawing.
    bool cachedBad = false;
    bool cachedFailed = false;
    if (QGxDriverSettings::CachedGraphicsInfoAttempted()) {
        if (QGxDriverSettings::CachedGraphicsInfoSucceeded())
            cachedBad =
                QGxDriverSettings::GetCachedDriverRating() == 1 || QGxDriverSettings::GetCachedOptimizationLevel() == 0;
        else
            cachedFailed = true;
    }
    const std::int32_t level = QGxDriverSettings::GetUserOptimizationLevel();
    WBxString16 reason;
    const bool userForce = QGxDriverSettings::GetUserForceSoftware(&reason);
    // At level 3 a user request or a poor cached rating is enough to force software. At level 2
    // neither is, but a cached attempt that failed forces it at any level, as does level 0.
    const bool forceSoftware = level == 0 || (userForce && level == 3) || (cachedBad && level == 3) || cachedFailed;

    QGxDrawTarget* target = GetDrawTarget();
    CRect client;
    if (window)
        GetClientRect(window, &client);
    // A window the display cannot be bound to is the caller's mistake, not the driver's: it fails without
    // touching the user's settings. Only a target that cannot attach (no driver, no context) asks every
    // later start to draw in software.
    if (m_display && target && !m_display->Bind(window, client.Width(), client.Height(), forceSoftware))
        return 0;
    if (!m_display || !target || !target->Attach(m_display.get())) {
        // The reason is stored with the setting, and saving to the registry makes the next start
        // read it.
        QGxDriverSettings::SetUserForceSoftware(true, WBxUtil::LoadWBxMessage(kMsgAttachFailed));
        QGxDriverSettings::SaveUserSettingsToRegistry();
        return 0;
    }

    QGxDriverSettings* driver = target->GetDriverSettings();
    const bool doubtful =
        driver && (driver->GetDriverStatus() == 0 || driver->GetShaderStatus() == 0 || driver->GetDriverRating() == 1);
    // Reached only at level 3, since level 0 already forces software. The user is told, and the
    // choice is saved for later starts, while this call goes on with the target it has.
    if (doubtful && !forceSoftware && (level == 3 || level == 0)) {
        AfxMessageBox(WBxUtil::LoadWBxMessage(kMsgDoubtfulDriver).c_str(), MB_OK);
        QGxDriverSettings::SetUserForceSoftware(true, driver->GetSoftwareFallbackReason());
        QGxDriverSettings::SaveUserSettingsToRegistry();
    }

    if (QGxUtil::GetPreferences().GetDisplayPreferences().GetDeviceIndependentWorkarounds() & kDriverReportWorkaround)
        RunDriverReport();

    if (TNxDebugPreferences::UseLazyAttribute() && !target->GetWorkaround(0)) {
        // The wrapper goes on top of the attached target, and the pointer is read again so that
        // registration, text style and lighting below go through the wrapper.
        m_stack.Push(new QGxLazyAttributeDrawTarget(), true);
        target = GetDrawTarget();
    }

    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    if (manager)
        manager->RegisterDrawTarget(target);
    target->SetTextStyle(DefaultTextStyle(manager));

    if (!perspective) {
        m_camera.SetPerspective(false);
        // A parallel view two units wide and two high around the axis.
        m_camera.SetFieldOfView(-1.0, 1.0, -1.0, 1.0);
    } else {
        m_camera.SetPerspective(true);
        // Seen from z = 5.5, the limits lie at z = 4.5 and z = -4.5, so the origin sits at mid
        // depth.
        m_camera.SetDepthLimits(-1.0, -10.0);
        // The mid depth times 2 times 0.4, over the square root of 2.
        const double extent = kPerspectiveEyeDistance * 2.0 * 0.4 / std::sqrt(2.0);
        m_camera.SetViewExtents(extent, extent);
        m_camera.SetView(BqGePoint3d(0.0, 0.0, kPerspectiveEyeDistance), BqGePoint3d(0.0, 0.0, 0.0),
                         BqGeVector3d(0.0, 1.0, 0.0));
    }
    target->EnableLighting(true);
    UseDefaultMarkerStyles();
    return 1;
}

// Runs only while Shift is held and Ctrl is not, so an ordinary start shows nothing even with the
// preference on.
void TNxGraphicsContext::RunDriverReport() {
    if (!(GetKeyState(VK_SHIFT) & kWinKeyDown) || (GetKeyState(VK_CONTROL) & kWinKeyDown))
        return;
    QGxDrawTarget* target = GetDrawTarget();
    if (!target)
        return;
    QGxDriverSettings* driver = target->GetDriverSettings();
    if (!driver) {
        AfxMessageBox(WBxUtil::LoadWBxMessage(kMsgNoDriverSettings).c_str(), MB_OK);
        return;
    }
    std::uint32_t noteId = kMsgRatingUnknown;
    switch (driver->GetDriverRating()) {
    case 1: noteId = kMsgRatingBad; break;
    case 2: noteId = kMsgRatingFair; break;
    case 3: noteId = kMsgRatingGood; break;
    default: break;
    }
    // The rating sentence is left out when user option 1 is set.
    const WBxString16 note = QGxDriverSettings::GetUserOption(1) ? WBxString16() : WBxUtil::LoadWBxMessage(noteId);
    const WBxString16 text = target->GetDiagnostics(false) + L"\r\n\r\n" + note;
    // Only the text for the message box is cut. The clipboard gets the report in full, with the
    // second form of the diagnostics added.
    const WBxString16 shown =
        Truncated(WBx::Format(L"%s\r\n\r\n%s", WBxUtil::LoadWBxMessage(kMsgDriverReport), text), kDriverReportBuffer);
    if (AfxMessageBox(shown.c_str(), MB_OKCANCEL) != IDOK)
        return;
    if (!PutOnClipboard(text + L"\r\n\r\n" + target->GetDiagnostics(true)))
        AfxMessageBox(WBxUtil::LoadWBxMessage(kMsgClipboardFailed).c_str(), MB_OK);
}

// Remembers the current top as the level to which Reinitialize cuts the stack back. The pointer is
// not owned.
void TNxGraphicsContext::SaveInitialState() { m_initialTarget = GetDrawTarget(); }

void TNxGraphicsContext::Reinitialize() {
    SetIsAnimating(false);
    if (m_initialTarget) {
        for (std::int32_t i = 0; i < m_stack.GetSize(); ++i) {
            // If the remembered target is no longer on the stack, the loop ends without a match
            // and the stack stays as it is.
            if (m_stack.GetAt(i) != m_initialTarget)
                continue;
            // Works from the top down to just above the remembered target: with four targets and a
            // match at index 1, those at 3 and 2 are unregistered. It must precede the reset,
            // while the stack can still name them.
            for (std::int32_t j = m_stack.GetSize() - 1; j > i; --j)
                UnregisterTarget(m_stack.GetAt(j));
            m_stack.Reset(m_initialTarget);
            break;
        }
    }
    MakeCacheInvalid();
}

void TNxGraphicsContext::UseDefaultMarkerStyles() {
    QGxDrawTarget* target = GetDrawTarget();
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    TNxMarkerStyleManager* markers = manager ? manager->GetMarkerStyleMgr() : nullptr;
    if (target && markers)
        target->SetMarkerStyle(markers->GetStyle(kDefaultStyleId));
}

// ---- Render styles ----

void TNxGraphicsContext::GetHighlightRenderStyle(std::vector<std::pair<ERenderStyle, bool>>& out) const {
    out.clear();
    for (ERenderStyle style : {TNxRenderStyle::eHighlight20, TNxRenderStyle::eHighlight1, TNxRenderStyle::eHighlight2,
                               TNxRenderStyle::eHighlight40})
        out.emplace_back(style, IsRenderStyleOn(style));
}

void TNxGraphicsContext::SetHighlightRenderStyle(const std::vector<std::pair<ERenderStyle, bool>>& styles) {
    for (const auto& [style, on] : styles)
        SetRenderStyle(style, on);
}

// ---- Visual style ----

TNxVisualStyle* TNxGraphicsContext::GetVisualStyle() const {
    if (m_visualStyle)
        return m_visualStyle;
    static TNxVisualStyle* fallback = new TNxVisualStyle();
    if (TNxDisplayPreferences* preferences = TNxDisplayPreferences::GetDisplayPreferences())
        *fallback = preferences->GetVisualStyle();
    return fallback;
}

bool TNxGraphicsContext::UseFinestCompleteLOD() const {
    const TNxVisualStyle* style = GetVisualStyle();
    return style && style->UseLumetra(TNxVisualStyle::eCurrentStyle);
}

// ---- Tolerances ----

double TNxGraphicsContext::GetModelTolerance() {
    MakeCacheValid();
    return m_modelTolerance;
}

// Converts the device tolerance to model units at the camera's distance. The result, including 0
// without a target, is kept until the valid flag is cleared, so a changed view needs
// MakeCacheInvalid.
void TNxGraphicsContext::MakeCacheValid() {
    if (m_modelToleranceValid)
        return;
    QGxDrawTarget* target = GetDrawTarget();
    m_modelTolerance = target ? target->DeviceToModel(GetDerivedDeviceTolerance(), m_camera.GetDistance()) : 0.0;
    m_modelToleranceValid = true;
}

// ---- Frame timing ----

void TNxGraphicsContext::SetIsAnimating(bool on) {
    m_animating = on;
    if (WBxThreading::WBxViewInteractionRecord* record = CurrentVIR())
        record->SetIsAnimating(on);
    // Stopping restores full detail, so the still picture after an animation is not drawn coarsely
    // and the next animation judges its speed anew.
    if (!on) {
        m_frameRateLevel = 0;
        m_lodFactor = 1.0;
        m_degradedAsFarAsPossible = false;
    }
}

void TNxGraphicsContext::SetLastDrawTimeMillis(std::int32_t ms) {
    m_lastDrawTime = ms;
    if (!m_animating)
        return;
    // 50 ms becomes 20 frames per second. A time of 0 or less would break the division and counts
    // as 1000 frames per second.
    UpdateLevelOfDetail(ms > 0 ? 1000.0 / ms : 1000.0);
}

// Turns a measured frame rate into a degradation level and a growing tolerance factor. Within an
// animation detail is only reduced here, never restored, which keeps the picture from flickering
// between levels.
void TNxGraphicsContext::UpdateLevelOfDetail(double rate) {
    const TNxDisplayPreferences* preferences = TNxDisplayPreferences::GetDisplayPreferences();
    if (!preferences)
        return;
    const double fullRate = preferences->GetMinFullLODFrameRate();
    const double partsRate = preferences->GetMinShowPartsFrameRate();
    // With a parts rate of 10 and a full rate of 20, a first frame at 4 per second gives level 3,
    // at 8 level 2 and at 25 level 1. Later only the step from 2 to 3 is possible, here below 10
    // per second.
    if (m_frameRateLevel == 0)
        m_frameRateLevel = partsRate > 2.0 * rate ? 3 : fullRate > rate ? 2 : 1;
    else if (m_frameRateLevel == 2 && partsRate > rate)
        m_frameRateLevel = 3;

    // The factor is left alone when consolidation is on, when the rate is high enough or when the
    // end of degradation was reached.
    if (TNxBridgeUtility::EnableConsolidation() || !(fullRate > rate) || m_degradedAsFarAsPossible)
        return;
    // Each slow frame multiplies again: a dynamic factor of 1.5 takes 1.0 to 1.5 and then to 2.25.
    const double grown = m_lodFactor * preferences->GetDynamicLODFactor();
    if (!std::isfinite(grown)) {
        // The factor cannot grow further.
        m_degradedAsFarAsPossible = true;
        return;
    }
    m_lodFactor = grown;
    const double wrapTolerance = preferences->GetMinIcosaWrapTolerance();
    if (wrapTolerance > 0.0) {
        // The wrap limit for the chordal deviation in half pixels; deviations beyond the table take the first.
        static constexpr int kLimitOfDeviation[] = {0, 0, 1, 0, 2};
        const int deviation = preferences->GetChordalDeviationInHalfPixels();
        const int k = deviation >= 0 && deviation <= 4 ? kLimitOfDeviation[deviation] : 0;
        // Once the scaled tolerance passes the wrap limit, later frames leave the factor
        // unchanged.
        if (m_userDeviceTolerance * m_lodFactor > wrapTolerance * preferences->GetIcosaWrapLimits()[k])
            m_degradedAsFarAsPossible = true;
    }
}

// ---- Consolidation bookkeeping ----

QGxConsolidationState TNxGraphicsContext::GetConsolidationState() const {
    const ConsolidationLock lock;
    return m_consolidationState;
}

void TNxGraphicsContext::SetConsolidationState(QGxConsolidationState state) {
    const ConsolidationLock lock;
    m_consolidationState = state;
}

// Counts are accepted only in the pending state, so late reports after settling change nothing.
void TNxGraphicsContext::AddConsolidationItem(std::int32_t count, bool pending) {
    const ConsolidationLock lock;
    if (m_consolidationState != eQGxConsolidationPending)
        return;
    if (pending) {
        // Added in 64 bits, so the sign test sees the true sum. Pending items may be taken back
        // with a negative count, but a sum below zero is ignored: 3 pending and -5 leaves 3.
        const std::int64_t sum = std::int64_t{m_pendingCount} + count;
        if (sum >= 0)
            m_pendingCount = static_cast<std::int32_t>(sum);
    } else {
        m_consolidatedCount += count;
    }
}

void TNxGraphicsContext::AddconsolidationItemtoMap(double key, std::int32_t value) {
    const ConsolidationLock lock;
    if (m_consolidationState != eQGxConsolidationPending)
        return;
    m_volumeLODMap.emplace(key, value);
    // At most five entries stay. The sixth pushes out the one at the front, while
    // CheckConsolidationState reads from the back.
    if (m_volumeLODMap.size() > kVolumeLODMapSize)
        m_volumeLODMap.erase(m_volumeLODMap.begin());
}

void TNxGraphicsContext::SetFillingRate(double rate) {
    const ConsolidationLock lock;
    m_fillingRate = rate;
}

// Decides whether enough of the count items are consolidated to end the pending state. The whole
// test runs under one lock, so no count can arrive between the check and the reset. Either way the
// gathered map is used up.
bool TNxGraphicsContext::CheckConsolidationState(std::int32_t count) {
    const ConsolidationLock lock;
    if (m_consolidationState != eQGxConsolidationPending)
        return false;
    // Items still pending are counted as consolidated before the test.
    if (m_pendingCount > 0) {
        m_consolidatedCount += m_pendingCount;
        m_pendingCount = 0;
    }
    const std::int64_t consolidated = m_consolidatedCount;
    bool settled = false;
    // The threshold is 96 percent in whole numbers: for a count of 100, 96 items give 2400 against
    // 2400 and pass, 95 give 2375 and fail. 64 bits keep the products from overflowing. A count of
    // 0 or an empty map never settles.
    if (count != 0 && 25 * consolidated >= 24 * std::int64_t{count} && !m_volumeLODMap.empty()) {
        // One visit plus one for each five consolidated items, at most five: 7 items allow 2
        // visits, 20 or more allow 5.
        const std::int64_t visits = std::min<std::int64_t>(consolidated / 5 + 1, kVolumeLODMapSize);
        settled = true;
        std::int64_t visited = 0;
        // Entries with value 0 are passed over. The first other one makes the filling rate decide,
        // and it must lie from 0.75 to 3.0. If the visited entries are all 0, the result stays
        // settled.
        for (auto it = m_volumeLODMap.rbegin(); it != m_volumeLODMap.rend() && visited < visits; ++it, ++visited) {
            if (it->second == 0)
                continue;
            settled = m_fillingRate >= 0.75 && m_fillingRate <= 3.0;
            break;
        }
    }
    m_volumeLODMap.clear();
    if (settled) {
        m_consolidationState = eQGxConsolidationDone;
        m_consolidatedCount = count;
    } else {
        // The state remains pending, so gathering starts again from zero.
        m_consolidatedCount = 0;
        m_pendingCount = 0;
    }
    return settled;
}

// Pass false only while already holding the consolidation lock. The state itself is not changed,
// so a settled context stays settled.
void TNxGraphicsContext::ClearVolumeLODMap(bool lock) {
    const ConsolidationLock guard(lock);
    m_volumeLODMap.clear();
    m_consolidatedCount = 0;
    m_pendingCount = 0;
}

// ---- Interaction and interruption ----

WBxViewInteractionRecord* TNxGraphicsContext::_CurrentVIR(std::int32_t& halfInterval) {
    halfInterval = 0;
    WBxThreading::WBxInteractionModeMonitor* monitor = WBxThreading::WBxWorkerManager::GetInstance()->CachedIMM();
    if (!monitor)
        return nullptr;
    halfInterval = monitor->GetTimeInterval() / 2;
    return monitor->GetCurrentVIR(m_window, this);
}

WBxViewInteractionRecord* TNxGraphicsContext::CurrentVIR() {
    std::int32_t halfInterval = 0;
    return _CurrentVIR(halfInterval);
}

// True during animation or user and view interaction, and otherwise when the rendering state is 2.
// Without a record the answer is false even while animating.
bool TNxGraphicsContext::IsInteractionMode() {
    WBxViewInteractionRecord* record = CurrentVIR();
    if (!record)
        return false;
    if (m_animating || record->IsStateSet(EState::kUserInteraction) || record->IsStateSet(EState::kViewInteraction))
        return true;
    return record->RenderingStates().CurrentState() == 2;
}

bool TNxGraphicsContext::IsInteractionModeAndAborting() {
    WBxViewInteractionRecord* record = CurrentVIR();
    if (!record)
        return false;
    if (m_animating || record->IsStateSet(EState::kUserInteraction) || record->IsStateSet(EState::kViewInteraction))
        return (record->GetFlags() & WBxViewInteractionRecord::kAbortOnInteraction) != 0;
    return record->RenderingStates().CurrentState() == 2;
}

// Needs a non-null record. Rendering state 3 blocks interruption of any kind.
bool TNxGraphicsContext::_IsInterruptionPending(WBxViewInteractionRecord* record, EInterruptType type) {
    const int state = record->RenderingStates().CurrentState();
    if (state == 3)
        return false;
    // Has a side effect: when the interrupt state is set, the record is also flagged as
    // interrupted. Tests that succeed earlier, such as state 2, skip this and leave the flags
    // alone.
    const auto interruptTest = [record] {
        if (!record->IsStateSet(EState::kInterrupt))
            return false;
        record->ModifyFlags(WBxViewInteractionRecord::kInterrupted, 0);
        return true;
    };
    switch (type) {
    case EInterruptType::kRendering: return state == 2 || interruptTest();
    case EInterruptType::kInteraction:
    case EInterruptType::kNavigation:
    case EInterruptType::kAnimation: {
        const bool interacting =
            m_animating || record->IsStateSet(EState::kUserInteraction) || record->IsStateSet(EState::kViewInteraction);
        // The interaction type stops at any interaction. Navigation and animation stop only if the
        // record asks to abort, since otherwise the user's own movement would cut off the frames
        // that show it.
        if (interacting && (type == EInterruptType::kInteraction ||
                            (record->GetFlags() & WBxViewInteractionRecord::kAbortOnInteraction)))
            return true;
        return state == 2 || interruptTest();
    }
    default: return interruptTest();
    }
}

bool TNxGraphicsContext::IsInterruptionPending(EInterruptType type) {
    std::int32_t halfInterval = 0;
    WBxViewInteractionRecord* record = _CurrentVIR(halfInterval);
    // An interval of 0 leaves nothing to wait for, so the general type answers false without
    // testing.
    if (!record || (type == EInterruptType::kAny && halfInterval == 0))
        return false;
    // Tested before the messages are looked at, so what they change in the record counts from the
    // next call on.
    const bool pending = _IsInterruptionPending(record, type);
    _PeekMessageForIMM(record, halfInterval);
    return pending;
}

// For callers that already hold the record. It does not look at messages, and the interval is
// ignored.
bool TNxGraphicsContext::IsInterruptionPending(WBxViewInteractionRecord* record, std::int32_t, EInterruptType type) {
    return record && _IsInterruptionPending(record, type);
}

void TNxGraphicsContext::PeekMessageForIMM() {
    std::int32_t halfInterval = 0;
    if (WBxViewInteractionRecord* record = _CurrentVIR(halfInterval))
        _PeekMessageForIMM(record, halfInterval);
}

void TNxGraphicsContext::_PeekMessageForIMM(WBxViewInteractionRecord* record, std::int32_t halfInterval) {
    // Skipped until half the interval has passed, which keeps frequent calls from a drawing loop
    // cheap.
    if (!record->IsStateSet(EState::kPumpMessages) || record->Stopwatch().GetTicksSinceStart() <= halfInterval)
        return;
    for (int i = 0; i < kInterruptPeekLimit; ++i) {
        // A message sent from another thread is waiting, and peeking would dispatch it in the
        // middle of the draw.
        if (GetQueueStatus(QS_SENDMESSAGE) != 0)
            break;
        MSG message{};
        // The message is not removed, so the window's own loop still receives it. While one stays
        // queued, the limit of ten is what ends this loop.
        if (!PeekMessageW(&message, m_window, 0, 0, kPeekInputNoRemove))
            break;
        record->HandleMessage(message);
    }
    if (!record->ThreadQueue().IsEmpty())
        record->SetState(EState::kPumpMessages, false);
}

// ---- Off-screen shading ----

QGxOffScreen* TNxGraphicsContext::BeginDrawShaded(const BBox& box, const CRect& rect, QGxColor& background,
                                                  float scale) {
    if (rect.IsRectEmpty() || rect.Width() <= 0 || rect.Height() <= 0 || box.IsEmpty())
        return nullptr;
    QGxDrawTarget* previous = GetDrawTarget();
    QGxFactory* factory = TNxDataUtil::GetGraphicsFactory();
    if (!previous || !m_display || !factory)
        return nullptr;
    // Lights and factory come from the target beneath any wrappers.
    QGxDrawTarget* innermost = previous->GetInnermostTarget();

    std::unique_ptr<QGxOffScreen> image = factory->CreateOffScreen();
    if (!image)
        return nullptr;
    // True when the view is no higher than it is wide.
    const bool squareOrTaller = m_camera.GetViewHeight() <= m_camera.GetViewWidth();
    bool initialised = false;
    for (std::int32_t attempt = 0; attempt < kOffScreenAttempts && !initialised; ++attempt) {
        initialised = image->Initialize(m_display->GetDevice(), rect, squareOrTaller, scale);
        // Large images may not fit the device, so the scale is halved after each failure. Starting
        // at 1.0, the tenth and last attempt uses 1/512.
        if (!initialised)
            scale /= 2.0f;
    }
    QGxFactory* targetFactory = innermost->GetFactory();
    std::unique_ptr<QGxDrawTarget> owned =
        initialised && targetFactory ? targetFactory->CreateDrawTarget() : std::unique_ptr<QGxDrawTarget>();
    if (!owned)
        return nullptr;

    QGxDrawTarget* target = owned.get();
    // The stack owns the target from here on, and nothing below returns early. The raw pointer
    // marks it for EndDrawShaded.
    m_stack.Push(owned.release(), true);
    m_shadedTarget = target;
    target->Attach(image.get());
    target->SetBackgroundColor(background);
    // A new target starts without the scene's lights, so they are copied for matching shading.
    for (std::int32_t i = 0; i < innermost->GetActiveLights(); ++i)
        if (const QGxLight* light = innermost->GetLight(i))
            target->AddLight(*light);
    target->SetViewport(CRect(0, 0, image->GetImage().GetWidth(), image->GetImage().GetHeight()));
    target->EnableLighting(true);

    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    if (manager)
        manager->RegisterDrawTarget(target);
    if (QGxTextStyle* style = DefaultTextStyle(manager))
        target->SetTextStyle(style);
    target->EnableDepthModify(true);
    target->BeginDraw();
    // With more than one tile, clearing is not done here.
    if (target->GetNumberOfTiles() == 1)
        target->Clear();

    // Look down -z at the box.
    const double cx = (box.Min().x + box.Max().x) / 2.0;
    const double cy = (box.Min().y + box.Max().y) / 2.0;
    const double eyeZ = 1.0;
    const double hx = (box.Max().x - box.Min().x) / 2.0;
    const double hy = (box.Max().y - box.Min().y) / 2.0;
    m_camera.SetPerspective(false);
    m_camera.SetView(BqGePoint3d(cx, cy, eyeZ), BqGePoint3d(cx, cy, 0.0), BqGeVector3d(0.0, 1.0, 0.0));
    m_camera.SetDepthLimits(box.Max().z - eyeZ, box.Min().z - eyeZ);
    m_camera.SetFieldOfView(-hx, hx, -hy, hy);

    target->EnableDepthTest(true);
    // At equal depth the later drawing wins.
    target->SetDepthFunction(QGxDrawTarget::eDepthLessOrEqual);
    target->SetDepthOffset(1.0f, 1.0f);
    target->SetCamera(m_camera);
    // Taken from the target below, so geometry lands in the same model space as before.
    target->SetModelingMatrix(previous->GetModelingMatrix());
    target->SetLineStyle(QGxLineStyle());
    target->SetFaceCulling(QGxDrawTarget::eCullNone);
    return image.release();
}

void TNxGraphicsContext::EndDrawShaded(QGxOffScreen* image) {
    QGxDrawTarget* top = GetDrawTarget();
    // Drawing must be finished before the image is copied to the target below.
    if (top)
        top->EndDraw();
    // Only the target that a successful begin pushed is popped.
    if (top && top == m_shadedTarget) {
        // The target under the top one receives the picture. A null image skips the copy, but the
        // target is still removed.
        if (image && m_stack.GetSize() >= 2)
            m_stack.GetAt(m_stack.GetSize() - 2)->DrawOffscreen(image, CRect());
        UnregisterTarget(top);
        // Pop hands the target back, so it is deleted here, after unregistering and before the
        // image it was attached to.
        delete m_stack.Pop();
        m_shadedTarget = nullptr;
    }
    delete image;
}

// ---- Attachments ----

TNxGCAttachment* TNxGraphicsContext::GetAttachment(std::uint32_t id) const {
    TNxGCAttachment* top = m_attachments.Attachment();
    if (top && top->GetID() == id)
        return top;
    if (TNxGCAttachment* found = top ? top->Attachment(id) : nullptr)
        return found;
    // For the observer id the answer is never null: without a linked record the shared one is
    // returned with its transient data cleared. It is not put into the chain.
    if (id != TNxGCAttachedObserverRenderingContext::kId)
        return nullptr;
    TNxGCAttachedObserverRenderingContext& shared = TNxGCAttachedObserverRenderingContext::Shared();
    shared.SetID(id);
    shared.ClearTransientData();
    return &shared;
}

// With current set, only the first attachment is tried and nothing is added. Otherwise the chain
// is searched by id, and a missing attachment is pushed.
bool TNxGraphicsContext::UpdateAttachment(const TNxGCAttachment& a, bool current) {
    if (current)
        return m_attachments.UpdateCurrentAttachment(a);
    return m_attachments.UpdateAttachment(a);
}

// ---- Global contexts ----

void TNxGraphicsContext::RegisterGlobalGC(TNxGraphicsContext* gc) {
    if (gc)
        GlobalContexts().insert(gc);
}
void TNxGraphicsContext::UnregisterGlobalGC(TNxGraphicsContext* gc) { GlobalContexts().erase(gc); }
bool TNxGraphicsContext::IsGlobalGC(const TNxGraphicsContext* gc) {
    return GlobalContexts().count(const_cast<TNxGraphicsContext*>(gc)) != 0;
}
// Empties the registered contexts but does not delete them, since the set does not own them.
void TNxGraphicsContext::DestoryGlobalGC() {
    std::set<TNxGraphicsContext*> contexts;
    // Swapping first means that a context which unregisters itself during the loop changes the
    // empty global set, not the one being walked.
    contexts.swap(GlobalContexts());
    for (TNxGraphicsContext* gc : contexts)
        gc->Destory();
}

// ---- Scope guards ----

GCFlagSetter::GCFlagSetter(TNxGraphicsContext* gc, std::uint32_t mask) : m_gc(gc), m_mask(mask) {
    if (!m_gc)
        return;
    // Remembered so that nested guards on the same mask work: the inner one finds it set and
    // leaves the clearing to the outer one. The context must outlive the guard.
    m_wasSet = m_gc->TestFlagAll(mask);
    m_gc->SetFlag(mask, true);
}

GCFlagSetter::~GCFlagSetter() {
    if (m_gc && !m_wasSet)
        m_gc->SetFlag(m_mask, false);
}

TNx2DRetainedGraphicsContextHolder::TNx2DRetainedGraphicsContextHolder(TNxGraphicsContext* gc) : m_gc(gc) {
    if (!m_gc)
        return;
    // All three states are read before the first change, so the destructor can put back exactly
    // what was there, whatever the combination.
    m_text = m_gc->IsRenderStyleOn(TNxRenderStyle::e2DRetainedText);
    m_retained = m_gc->IsRenderStyleOn(TNxRenderStyle::e2DRetained);
    m_highlight = m_gc->IsRenderStyleOn(TNxRenderStyle::eHighlight1);
    m_gc->SetRenderStyle(TNxRenderStyle::e2DRetainedText, false);
    m_gc->SetRenderStyle(TNxRenderStyle::e2DRetained, true);
    m_gc->SetRenderStyle(TNxRenderStyle::eHighlight1, true);
}

TNx2DRetainedGraphicsContextHolder::~TNx2DRetainedGraphicsContextHolder() {
    if (!m_gc)
        return;
    m_gc->SetRenderStyle(TNxRenderStyle::e2DRetainedText, m_text);
    m_gc->SetRenderStyle(TNxRenderStyle::e2DRetained, m_retained);
    m_gc->SetRenderStyle(TNxRenderStyle::eHighlight1, m_highlight);
}
