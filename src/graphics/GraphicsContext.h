#pragma once

#include "graphics/BackGroundStrategy.h"
#include "graphics/GCAttachment.h"
#include "graphics/RenderStyle.h"
#include "qg/Camera.h"
#include "qg/DrawStatistics.h"
#include "qg/DrawTargetStack.h"
#include "win/Rect.h"
#include "win/Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class BBox;
class QGxColor;
class QGxDisplay;
class QGxDrawTarget;
class QGxOffScreen;
class TNxGroundPlane;
class TNxIBLBackDrop;
class TNxPrimAttrCtx;
class TNxVisualStyle;

namespace WBxThreading {
enum class EInterruptType : std::int32_t;
class WBxViewInteractionRecord;
} // namespace WBxThreading

/// The drawing state of one view, handed to every draw, bound and pick routine. It owns the view's world
/// camera, its display and a stack of draw targets whose top is what every item draws on, and carries the
/// view's render-style and print-pass masks, a flag word, the primitive-attribute context of the traversal,
/// the background, ground plane, backdrop and visual style in force, the tolerances, the frame-time level
/// of detail, the consolidation bookkeeping and a chain of attachments.
///
/// Host user-interface thread only, except the consolidation bookkeeping, which any thread may call: one
/// process-wide spin lock guards it for all contexts together.
class TNxGraphicsContext {
public:
    using ERenderStyle = TNxRenderStyle::ERenderStyle;
    using EDrawingPrintPass = TNxRenderStyle::EDrawingPrintPass;
    enum LumetraStatus : std::int32_t { eLumetraIdle = 0 };
    enum VXRRenderMode : std::int32_t { eVXRRenderNone = 0, eVXRRenderDefault = 1 };

    /// Takes a first draw target and the display from the graphics factory. Not usable for drawing into a
    /// window before `Attach`.
    TNxGraphicsContext();
    virtual ~TNxGraphicsContext();
    TNxGraphicsContext(const TNxGraphicsContext&) = delete;
    TNxGraphicsContext& operator=(const TNxGraphicsContext&) = delete;

    // ---- Binding ----

    /// Binds the display and the top target to the window, qualifying the graphics driver on the way;
    /// `perspective` asks for a perspective camera. 1 on success; 0 leaves a forced-software request in
    /// the driver settings.
    int Attach(HWND window, bool perspective);
    HWND WindowHandle() const { return m_window; }
    /// Records the top target, to which `Reinitialize` returns the stack.
    void SaveInitialState();
    /// Stops animating and pops the targets above the recorded one (none recorded: the stack stays).
    void Reinitialize();
    /// Gives the top target the default marker style of the scene manager.
    virtual void UseDefaultMarkerStyles();

    QGxWorldCamera* GetCamera() { return &m_camera; }
    QGxDisplay* GetDisplay() const { return m_display.get(); }
    QGxDrawTargetStack& GetDrawTargetStack() { return m_stack; }
    /// The top of the stack; null once the context has been released.
    QGxDrawTarget* GetDrawTarget() const { return m_stack.Top(); }

    // ---- Render styles and print passes ----

    bool IsRenderStyleOn(std::uint32_t style) const { return m_renderStyle.IsRenderStyleOn(style); }
    void SetRenderStyle(std::uint32_t style, bool on) { m_renderStyle.SetRenderStyle(style, on); }
    TNxRenderStyle& GetRenderStyle() { return m_renderStyle; }
    bool IsDrawingPrintPass(std::uint32_t pass) const { return m_renderStyle.IsDrawingPrintPass(pass); }
    void SetDrawingPrintPass(std::uint32_t pass, bool on) { m_renderStyle.SetDrawingPrintPass(pass, on); }
    /// The highlight styles 0x20, 0x1, 0x2 and 0x40, in that order, with their states.
    void GetHighlightRenderStyle(std::vector<std::pair<ERenderStyle, bool>>& out) const;
    void SetHighlightRenderStyle(const std::vector<std::pair<ERenderStyle, bool>>& styles);
    bool NeedToResetRenderStyle() const { return m_needToResetRenderStyle; }
    void SetRenderStyleState(bool needReset) { m_needToResetRenderStyle = needReset; }
    /// The graphics system's three-pass fragment styles, a render style of their own.
    bool IsRenderStyleForVXROn(std::uint32_t style) const { return m_vxr3PassStyle.IsRenderStyleOn(style); }
    void SetVXR3passFragmentRenderStyle(std::uint32_t style, bool on) { m_vxr3PassStyle.SetRenderStyle(style, on); }
    TNxRenderStyle& GetVXR3passFragmentRenderStyle() { return m_vxr3PassStyle; }

    // ---- Flags ----

    void SetFlag(std::uint32_t mask, bool on) {
        if (on)
            m_flags |= mask;
        else
            m_flags &= ~mask;
    }
    bool TestFlagAll(std::uint32_t mask) const { return (m_flags & mask) == mask; }
    bool TestFlagAny(std::uint32_t mask) const { return (m_flags & mask) != 0; }

    // ---- Switches ----

    bool GetOkToUseGiftWrapped() const { return m_okToUseGiftWrapped; }
    void SetOkToUseGiftWrapped(bool on) { m_okToUseGiftWrapped = on; }
    bool UseMultiThreading() const { return m_useMultiThreading; }
    void UseMultiThreading(bool on) { m_useMultiThreading = on; }
    bool UseConsolidation() const { return m_useConsolidation; }
    void UseConsolidation(bool on) { m_useConsolidation = on; }
    bool UseLumetra() const { return m_useLumetra; }
    void UseLumetra(bool on) { m_useLumetra = on; }
    LumetraStatus GetLumetraStatus() const { return m_lumetraStatus; }
    void SetLumetraStatus(LumetraStatus status) { m_lumetraStatus = status; }
    float GetLumetraProgress() const { return m_lumetraProgress; }
    void SetLumetraProgress(float progress) { m_lumetraProgress = progress; }
    VXRRenderMode VXRRenderStrategy() const { return m_vxrRenderMode; }
    void VXRRenderStrategy(VXRRenderMode mode) { m_vxrRenderMode = mode; }
    bool DoSlicing() const { return m_doSlicing; }
    void DoSlicing(bool on) { m_doSlicing = on; }
    float ZoomFactor() const { return m_zoomFactor; }
    void ZoomFactor(float factor) { m_zoomFactor = factor; }
    bool PrintOffScreen() const { return m_printOffScreen; }
    void PrintOffScreen(bool on) { m_printOffScreen = on; }

    // ---- Decoration ----

    /// Not owned.
    TNxGroundPlane* GetGroundPlane() const { return m_groundPlane; }
    void SetGroundPlane(TNxGroundPlane* plane) { m_groundPlane = plane; }
    /// Owned; null once the context has been released.
    TNxIBLBackDrop* GetIBLBackDrop() const { return m_backdrop.get(); }
    /// Not owned.
    TNxBackGroundStrategy* BackGroundStrategy() const { return m_background; }
    void BackGroundStrategy(TNxBackGroundStrategy* strategy) { m_background = strategy; }
    /// Not owned.
    void SetVisualStyle(TNxVisualStyle* style) { m_visualStyle = style; }
    /// The context's visual style, else the display preferences' (a process-wide copy refreshed at every
    /// call); null when neither exists.
    TNxVisualStyle* GetVisualStyle() const;
    /// Whether the visual style in force draws with the ray tracer.
    bool UseFinestCompleteLOD() const;

    /// The primitive-attribute context of the traversal; lives as long as the context.
    TNxPrimAttrCtx& GetPrimAttrCtx() { return *m_primAttrCtx; }

    // ---- Tolerances and faceting ----

    double GetUserPreferredDeviceTolerance() const { return m_userDeviceTolerance; }
    void SetUserPreferredDeviceTolerance(double pixels) { m_userDeviceTolerance = pixels; }
    /// Device units: the user's tolerance times the level-of-detail factor.
    double GetDerivedDeviceTolerance() const { return m_userDeviceTolerance * m_lodFactor; }
    /// Model units; computed once between invalidations.
    double GetModelTolerance();
    void MakeCacheValid();
    void MakeCacheInvalid() { m_modelToleranceValid = false; }
    void OnStartingFrame() { m_modelToleranceValid = false; }
    void OnEndingFrame() { m_modelToleranceValid = false; }
    double GetMaxFacetLength() const { return m_maxFacetLength; }
    void SetMaxFacetLength(double length) { m_maxFacetLength = length; }
    std::int32_t GetSpecialHandlerMask() const { return m_specialHandlerMask; }
    void SetSpecialHandlerMask(std::int32_t mask) { m_specialHandlerMask = mask; }
    bool GetOkToFacet() const { return m_maxFacetLength > 0.0 || m_specialHandlerMask != 0 || !m_animating; }

    // ---- Frame timing and level of detail ----

    /// Stopping resets the level of detail.
    void SetIsAnimating(bool on);
    bool GetIsAnimating() const { return m_animating; }
    /// While animating, a slow frame lowers the level of detail.
    void SetLastDrawTimeMillis(std::int32_t ms);
    std::int32_t GetLastDrawTimeMillis() const { return m_lastDrawTime; }
    bool GetLastDrawNotFastEnough() const { return m_animating && m_frameRateLevel >= 2; }
    bool GetLastDrawWayTooSlow() const { return m_animating && m_frameRateLevel == 3; }
    bool GetDegradedAsFarAsPossible() const { return m_degradedAsFarAsPossible; }

    // ---- Consolidation bookkeeping (any thread) ----

    QGxConsolidationState GetConsolidationState() const;
    void SetConsolidationState(QGxConsolidationState state);
    /// Counts only while the state is 1; a pending count never drops below 0.
    void AddConsolidationItem(std::int32_t count, bool pending);
    /// Keeps the first value of a key and at most the 5 largest keys.
    void AddconsolidationItemtoMap(double key, std::int32_t value);
    void SetFillingRate(double rate);
    /// Whether consolidation has settled for `count` items; success moves the state to 2.
    bool CheckConsolidationState(std::int32_t count);
    void ClearVolumeLODMap(bool lock);

    // ---- Interaction and interruption (user-interface thread) ----

    bool IsInteractionMode();
    bool IsInteractionModeAndAborting();
    bool IsInterruptionPending(WBxThreading::EInterruptType type);
    bool IsInterruptionPending(WBxThreading::WBxViewInteractionRecord* record, std::int32_t unused,
                               WBxThreading::EInterruptType type);
    void PeekMessageForIMM();
    /// The window's view-interaction record, or null without a monitor or record.
    WBxThreading::WBxViewInteractionRecord* CurrentVIR();

    // ---- Off-screen shading ----

    /// Pushes an off-screen target that draws `box` (world space, seen from +z) into an image of `rect`
    /// times `scale`; null, with nothing pushed, for an empty box or rectangle or when no image can be
    /// made. The context's camera stays aimed at the box afterwards.
    virtual QGxOffScreen* BeginDrawShaded(const BBox& box, const CRect& rect, QGxColor& background, float scale);
    /// Ends what `BeginDrawShaded` began: draws the image onto the target below and destroys it. Without an
    /// image only the frame is ended.
    virtual void EndDrawShaded(QGxOffScreen* image);

    // ---- Attachments ----

    /// Pushes `a.Clone()`.
    void PushAttachment(const TNxGCAttachment& a) { m_attachments.Push(a); }
    void PopAttachment() { m_attachments.Pop(); }
    /// The top attachment, or null.
    TNxGCAttachment* CurrentAttachment() const { return m_attachments.Attachment(); }
    /// The head entry (id 0) that the chain hangs from: `AttachmentHead().Attachment(id)` searches the whole
    /// chain, the top included.
    TNxGCAttachment& AttachmentHead() { return m_attachments; }
    /// The first attachment with the id; for 4096 without one, the shared observer rendering cache emptied
    /// (not pushed); else null.
    TNxGCAttachment* GetAttachment(std::uint32_t id) const;
    /// With `current`, the top attachment copies `a`; otherwise the first with `a`'s id does, or `a` is
    /// pushed.
    bool UpdateAttachment(const TNxGCAttachment& a, bool current);

    // ---- Global contexts ----

    /// The process-wide set of contexts that `DestoryGlobalGC` releases.
    static void RegisterGlobalGC(TNxGraphicsContext* gc);
    static void UnregisterGlobalGC(TNxGraphicsContext* gc);
    static bool IsGlobalGC(const TNxGraphicsContext* gc);
    /// Releases the targets, display and backdrop of every registered context (the objects stay) and
    /// empties the set.
    static void DestoryGlobalGC();

private:
    void Destory();
    void RunDriverReport();
    void UpdateLevelOfDetail(double frameRate);
    WBxThreading::WBxViewInteractionRecord* _CurrentVIR(std::int32_t& halfInterval);
    bool _IsInterruptionPending(WBxThreading::WBxViewInteractionRecord* record, WBxThreading::EInterruptType type);
    void _PeekMessageForIMM(WBxThreading::WBxViewInteractionRecord* record, std::int32_t halfInterval);

    HWND m_window = nullptr;
    QGxWorldCamera m_camera{5.0, 5.0};
    std::unique_ptr<QGxDisplay> m_display;
    QGxDrawTargetStack m_stack; ///< owns the pushed targets
    TNxRenderStyle m_renderStyle;
    bool m_animating = false;
    double m_userDeviceTolerance = 0.5;
    bool m_okToUseGiftWrapped = true;
    bool m_useMultiThreading = false;
    bool m_useConsolidation = false;
    bool m_useLumetra = false;
    LumetraStatus m_lumetraStatus = eLumetraIdle;
    float m_lumetraProgress = 0.0f;
    std::int32_t m_frameRateLevel = 0;
    bool m_degradedAsFarAsPossible = false;
    double m_lodFactor = 1.0;
    TNxGroundPlane* m_groundPlane = nullptr;
    std::unique_ptr<TNxIBLBackDrop> m_backdrop;
    QGxDrawTarget* m_initialTarget = nullptr;
    QGxDrawTarget* m_shadedTarget = nullptr; ///< what the last successful `BeginDrawShaded` pushed
    std::unique_ptr<TNxPrimAttrCtx> m_primAttrCtx;
    bool m_modelToleranceValid = false;
    double m_modelTolerance = 0.0;
    double m_maxFacetLength = 0.0;
    std::int32_t m_specialHandlerMask = 0;
    bool m_needToResetRenderStyle = true;
    VXRRenderMode m_vxrRenderMode = eVXRRenderNone;
    TNxRenderStyle m_vxr3PassStyle;
    TNxBackGroundStrategy* m_background = nullptr;
    TNxVisualStyle* m_visualStyle = nullptr;
    bool m_doSlicing = false;
    // Guarded by the process-wide consolidation lock.
    QGxConsolidationState m_consolidationState = eQGxConsolidationNone;
    std::map<double, std::int32_t> m_volumeLODMap;
    std::int32_t m_consolidatedCount = 0;
    std::int32_t m_pendingCount = 0;
    double m_fillingRate = 0.0;
    std::int32_t m_lastDrawTime = 0;
    std::uint32_t m_flags = 0;
    float m_zoomFactor = 1.0f;
    bool m_printOffScreen = false;
    TNxGCAttachment m_attachments; ///< the head (id 0)
};

/// Sets flag bits for the length of a scope; clears them at its end unless all were set before.
class GCFlagSetter {
public:
    GCFlagSetter(TNxGraphicsContext* gc, std::uint32_t mask);
    ~GCFlagSetter();
    GCFlagSetter(const GCFlagSetter&) = default;
    GCFlagSetter& operator=(const GCFlagSetter&) = default;

private:
    TNxGraphicsContext* m_gc = nullptr;
    std::uint32_t m_mask = 0;
    bool m_wasSet = false;
};

/// Switches a context to drawing 2D retained graphics for the length of a scope (style 0x1000 off, 0x80
/// and 0x1 on) and restores the three styles at its end.
class TNx2DRetainedGraphicsContextHolder {
public:
    explicit TNx2DRetainedGraphicsContextHolder(TNxGraphicsContext* gc);
    ~TNx2DRetainedGraphicsContextHolder();
    TNx2DRetainedGraphicsContextHolder(const TNx2DRetainedGraphicsContextHolder&) = delete;
    TNx2DRetainedGraphicsContextHolder& operator=(const TNx2DRetainedGraphicsContextHolder&) = delete;

private:
    TNxGraphicsContext* m_gc = nullptr;
    bool m_text = false;
    bool m_retained = false;
    bool m_highlight = false;
};
