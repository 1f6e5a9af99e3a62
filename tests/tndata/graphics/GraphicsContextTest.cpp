/*
 * Tests TNxGraphicsContext from its flags, styles and attachments up to window binding, off-screen
 * shading and the ownership of draw targets. Many cases use a context alone; those that draw or
 * bind first make a hidden window with MakeWindow and attach the context to it. Display
 * preferences, driver settings, the interaction monitor and the font manager are shared by the
 * whole process. The cases that replace preferences or the font manager put the old ones back, and
 * the monitor is unhooked before it goes out of scope.
 */
#include "graphics/GraphicsContext.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/ObserverRenderingContext.h"
#include "qg/Display.h"
#include "qg/DrawTarget.h"
#include "qg/FontManager.h"
#include "qg/OffScreen.h"
#include "scene/BBox.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "tndata/graphics/GraphicsTest.h"
#include "wbx/InteractionMonitor.h"
#include "win/Window.h"

#include <cmath>
#include <thread>

namespace {

using GraphicsContext = GraphicsTest;

// Registers the window class once, through a static initialiser, because registering the same name
// twice fails. The popup style has no frame, so the client area has the full width and height, and
// without WS_VISIBLE the window stays hidden. The caller destroys the window.
HWND MakeWindow(int width = 64, int height = 48) {
    static const bool registered = [] {
        WNDCLASSW view{};
        view.lpfnWndProc = DefWindowProcW;
        view.lpszClassName = L"TNxTestView";
        return RegisterClassW(&view) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"TNxTestView", nullptr, WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST_F(GraphicsContext, FlagSetterClearsOnlyWhatWasNotAllSet) {
    TNxGraphicsContext gc;
    struct Case {
        std::uint32_t before, mask, during, after;
    };
    // The setter turns the whole mask on for its lifetime. At its end it leaves the bits alone if
    // all were set before, and otherwise clears all of them: before 0x1 with mask 0x3 gives 0x3
    // during and 0x0 after, so even the bit that had been set goes. An empty mask changes nothing.
    for (const Case& c :
         {Case{0x0, 0x3, 0x3, 0x0}, Case{0x3, 0x3, 0x3, 0x3}, Case{0x1, 0x3, 0x3, 0x0}, Case{0x4, 0x0, 0x4, 0x4}}) {
        // Clears what the previous case left, so that the context holds exactly the bits of
        // before.
        gc.SetFlag(0xFFFFFFFF, false);
        gc.SetFlag(c.before, true);
        {
            const GCFlagSetter setter(&gc, c.mask);
            EXPECT_TRUE(gc.TestFlagAll(c.during));
        }
        EXPECT_TRUE(gc.TestFlagAll(c.after)) << c.before << " " << c.mask;
        // Together with the line above this pins the flags exactly: all expected bits are on and
        // no other bit is.
        EXPECT_EQ(gc.TestFlagAny(0xFFFFFFFF & ~c.after), false) << c.before << " " << c.mask;
    }
    EXPECT_TRUE(gc.TestFlagAll(0));
    EXPECT_FALSE(gc.TestFlagAny(0));
    // Without a context the guards do nothing.
    const GCFlagSetter none(nullptr, 1);
    const TNx2DRetainedGraphicsContextHolder noHolder(nullptr);
}

TEST_F(GraphicsContext, TwoDRetainedHolderRestoresTheStyles) {
    TNxGraphicsContext gc;
    // The holder has to turn this style off and turn 0x80 and 0x1 on, so starting from the
    // opposite of all three shows that each one is really restored.
    gc.SetRenderStyle(0x1000, true);
    {
        const TNx2DRetainedGraphicsContextHolder holder(&gc);
        EXPECT_FALSE(gc.IsRenderStyleOn(0x1000));
        EXPECT_TRUE(gc.IsRenderStyleOn(0x80));
        EXPECT_TRUE(gc.IsRenderStyleOn(0x1));
    }
    EXPECT_TRUE(gc.IsRenderStyleOn(0x1000));
    EXPECT_FALSE(gc.IsRenderStyleOn(0x80 | 0x1));

    std::vector<std::pair<TNxRenderStyle::ERenderStyle, bool>> styles;
    gc.SetRenderStyle(0x2, true);
    // The list records the highlight styles while 0x2 is on. Turning 0x2 off and writing the list
    // back must bring it on again, so the list works as a snapshot.
    gc.GetHighlightRenderStyle(styles);
    ASSERT_EQ(styles.size(), 4u);
    EXPECT_EQ(styles[0].first, 0x20u);
    EXPECT_EQ(styles[2], std::make_pair(TNxRenderStyle::eHighlight2, true));
    gc.SetRenderStyle(0x2, false);
    gc.SetHighlightRenderStyle(styles);
    EXPECT_TRUE(gc.IsRenderStyleOn(0x2));
}

TEST_F(GraphicsContext, FrameRateLevelClimbsAndResetsWhenAnimationStops) {
    TNxDisplayPreferences& preferences = *TNxDisplayPreferences::GetDisplayPreferences();
    const TNxDisplayPreferences saved = preferences;
    // In the notes below P is this rate, 25 frames a second, and F is the one of 20. A 60 ms draw
    // makes 16.7 a second, which is under F but still above P / 2 = 12.5.
    preferences.SetMinShowPartsFrameRate(25.0);
    preferences.SetMinFullLODFrameRate(20.0);
    TNxGraphicsContext gc;

    gc.SetLastDrawTimeMillis(500);
    EXPECT_FALSE(gc.GetLastDrawNotFastEnough()) << "not animating: only the time is kept";
    EXPECT_EQ(gc.GetLastDrawTimeMillis(), 500);

    gc.SetIsAnimating(true);
    gc.SetLastDrawTimeMillis(40); // 25 frames a second: fast enough, level 1
    gc.SetLastDrawTimeMillis(1000);
    EXPECT_FALSE(gc.GetLastDrawNotFastEnough()) << "level 1 sticks while animating";
    // Stopping the animation drops the level reached. Without it level 1 would stick and the slow
    // draws below would not be judged.
    gc.SetIsAnimating(false);

    gc.SetIsAnimating(true);
    gc.SetLastDrawTimeMillis(60); // 16.7 a second: below F, not below P / 2: level 2
    EXPECT_TRUE(gc.GetLastDrawNotFastEnough());
    EXPECT_FALSE(gc.GetLastDrawWayTooSlow());
    gc.SetLastDrawTimeMillis(50); // 20 a second, below P: level 3
    EXPECT_TRUE(gc.GetLastDrawWayTooSlow());
    gc.SetIsAnimating(false);
    EXPECT_FALSE(gc.GetLastDrawWayTooSlow());
    EXPECT_EQ(gc.GetDerivedDeviceTolerance(), 0.5);
    preferences = saved;
}

TEST_F(GraphicsContext, LevelOfDetailFactorStaysFinite) {
    TNxDisplayPreferences& preferences = *TNxDisplayPreferences::GetDisplayPreferences();
    const TNxDisplayPreferences saved = preferences;
    // At 1000 frames a second wanted, a 100 ms draw is far too slow, so every pass of the loop
    // asks for more degradation.
    preferences.SetMinFullLODFrameRate(1000.0);
    preferences.SetMinIcosaWrapTolerance(0.0);
    preferences.SetDynamicLODFactor(4.0);
    TNxGraphicsContext gc;
    TNxBridgeUtility::EnableConsolidation(false); // degradation is for views drawn without consolidation
    gc.SetIsAnimating(true);
    // The frame limit keeps the test from hanging if degradation has no end. It also leaves room
    // for an overflow to show: a factor of 4 multiplied up on each frame would leave the range of
    // a double at 4^512, well within 2000 frames.
    for (int frame = 0; frame < 2000 && !gc.GetDegradedAsFarAsPossible(); ++frame)
        gc.SetLastDrawTimeMillis(100);
    EXPECT_TRUE(gc.GetDegradedAsFarAsPossible());
    EXPECT_TRUE(std::isfinite(gc.GetDerivedDeviceTolerance()));

    // A chordal deviation beyond the table takes the first wrap limit.
    gc.SetIsAnimating(false);
    preferences.SetMinIcosaWrapTolerance(1.0);
    preferences.SetChordalDeviationInHalfPixels(9);
    // Animation was switched off before the preferences changed and is switched on only now, so
    // the second run starts under the new values.
    gc.SetIsAnimating(true);
    for (int frame = 0; frame < 100 && !gc.GetDegradedAsFarAsPossible(); ++frame)
        gc.SetLastDrawTimeMillis(100);
    EXPECT_TRUE(gc.GetDegradedAsFarAsPossible());
    // The bound is the dynamic factor of 4 set above times the first wrap limit.
    EXPECT_LE(gc.GetDerivedDeviceTolerance(), 4.0 * preferences.GetIcosaWrapLimits()[0]);
    preferences = saved;
}

TEST_F(GraphicsContext, AttachmentsOfOneClassNeverLoop) {
    TNxGraphicsContext gc;
    EXPECT_EQ(gc.CurrentAttachment(), nullptr);
    EXPECT_EQ(gc.GetAttachment(7), nullptr);
    // Class 4096 is answered by a cache the context holds itself, even with nothing pushed, while
    // an unknown class such as 7 gives null.
    TNxGCAttachment* cache = gc.GetAttachment(4096);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(gc.CurrentAttachment(), nullptr) << "the empty cache is not pushed";

    // Integers share one instance, so pushing class 9 reuses the object that held class 7 and the
    // list becomes 9, then 4096. Linking that object in again without first taking it out would
    // make the list point back to itself.
    gc.PushAttachment(TNxGCAttachedInt(7, 3));
    gc.PushAttachment(TNxGCAttachedObserverRenderingContext(4096, nullptr, nullptr));
    gc.PushAttachment(TNxGCAttachedInt(9, 5)); // the shared integer instance moves to the front
    ASSERT_NE(gc.GetAttachment(9), nullptr);
    EXPECT_EQ(gc.GetAttachment(7), nullptr);
    EXPECT_EQ(gc.GetAttachment(4096), cache);
    EXPECT_EQ(gc.AttachmentHead().Attachment(9), gc.CurrentAttachment());
    int length = 0;
    // The limit of 10 ends the walk even if the list loops; the length check below then fails
    // instead of the test hanging.
    for (TNxGCAttachment* a = gc.CurrentAttachment(); a && length < 10; a = a->Attachment())
        ++length;
    EXPECT_EQ(length, 2);

    // Updates the existing attachment in place. GetAndClear then returns the stored 11 and leaves
    // its argument, 7, behind as the new value.
    EXPECT_TRUE(gc.UpdateAttachment(TNxGCAttachedInt(9, 11), false));
    auto* value = dynamic_cast<TNxGCAttachedInt*>(gc.GetAttachment(9));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetAndClear(7), 11);
    EXPECT_EQ(value->GetData(), 7);
    // With true only the top attachment may be updated, and that is the integer of class 9. With
    // false, as further down, an absent class is pushed instead.
    EXPECT_FALSE(gc.UpdateAttachment(TNxGCAttachedInt(4096, 1), true)) << "the top has another class";
    gc.PopAttachment();
    gc.PopAttachment();
    EXPECT_EQ(gc.CurrentAttachment(), nullptr);
    EXPECT_TRUE(gc.UpdateAttachment(TNxGCAttachedInt(5, 1), false)) << "pushed when absent";
    EXPECT_NE(gc.GetAttachment(5), nullptr);
    gc.PopAttachment();
}

TEST_F(GraphicsContext, ObserverCacheRecordsPassesAndChainsPairs) {
    TNxGCAttachedObserverRenderingContext cache(4096, nullptr, nullptr);
    TNxRetainedSceneNode retained;
    auto* node = &retained;
    // A null node leaves no entry: the first opaque flags checked below are those of the second
    // call, its 1 combined with 16 for burn-through.
    cache.AddPassivatedID(nullptr, nullptr, 1, 0);
    cache.BurnThrough(true);
    cache.AddPassivatedID(node, nullptr, 2, 1);
    EXPECT_TRUE(cache.HasBurnThroughEntity());
    EXPECT_EQ(cache.OpaqueItem().RenderingFlags().at(0), 1 | 16);
    cache.DrawTranslucent(true);
    // The same node is added twice under different ids and both entries stay. Their flags combine
    // the 2 passed in with 8 for the translucent pass.
    cache.AddPassivatedID(node, nullptr, 3, 2, QGxColor(1, 0, 0));
    cache.AddPassivatedID(node, nullptr, 4, 2, QGxColor(0, 1, 0));
    EXPECT_EQ(cache.TranslucentItem().Size(), 2);
    EXPECT_EQ(cache.TranslucentItem().RenderingFlags().at(0), 2 | 8);

    ORCItem item;
    item.AddEntity(node, nullptr, 1, 2, QGxColor(1, 0, 0));
    item.AddEntity(node, nullptr, 2, 2, QGxColor(0, 1, 0));
    // The item keeps the colour of the first entity; the second one does not replace it.
    EXPECT_EQ(item.GetLineColor(), QGxColor(1, 0, 0));

    ORCItemPair first;
    auto* set = reinterpret_cast<PKeCountedObj*>(&item);
    EXPECT_EQ(first.GetNextItem(false, nullptr), nullptr);
    // An unknown set gets a new pair linked behind the first, and asking again for the same set
    // must find that pair instead of adding another. With a null set, as above, nothing is added.
    ORCItemPair* added = first.GetNextItem(false, set);
    ASSERT_NE(added, &first);
    EXPECT_EQ(first.GetNextItem(false, set), added);
    EXPECT_EQ(first.NextItem(), added);
    EXPECT_EQ(added->NextItem(), nullptr);
    first.Clear();
    EXPECT_TRUE(first.IsFirstItemPair());
}

TEST_F(GraphicsContext, ConsolidationCheckTable) {
    TNxGraphicsContext gc;
    struct Case {
        std::int32_t consolidated;
        std::vector<std::pair<double, std::int32_t>> map;
        double fillingRate;
        bool settled;
    };
    // Each case is judged against 100 items. It settles only if 96 are consolidated, 95 being too
    // few, and the map is not empty. A nonzero map value also blocks it while the filling rate is
    // above its key: key 3.0 with value 7 holds at rate 4.0 but not at 3.0. When all values are
    // zero the rate does not matter.
    const Case cases[] = {
        {95, {{1.0, 0}}, 1.0, false},
        {96, {{1.0, 0}}, 1.0, true},
        {96, {}, 1.0, false},
        {100, {{1.0, 0}, {2.0, 0}, {3.0, 7}}, 4.0, false},
        {100, {{1.0, 0}, {2.0, 0}, {3.0, 7}}, 3.0, true},
        {100, {{1.0, 0}, {2.0, 0}, {3.0, 0}}, 9.0, true},
    };
    for (const Case& c : cases) {
        // The state comes first because items count only while it is pending, and a settled case
        // has left it at done. Clearing the map as well lets each case be judged on its own
        // numbers.
        gc.SetConsolidationState(eQGxConsolidationPending);
        gc.ClearVolumeLODMap(true);
        gc.AddConsolidationItem(c.consolidated, false);
        for (const auto& [key, value] : c.map)
            gc.AddconsolidationItemtoMap(key, value);
        gc.SetFillingRate(c.fillingRate);
        EXPECT_EQ(gc.CheckConsolidationState(100), c.settled) << c.consolidated << " " << c.fillingRate;
        EXPECT_EQ(gc.GetConsolidationState(), c.settled ? eQGxConsolidationDone : eQGxConsolidationPending);
    }

    // Pending counts never go negative; nothing counts outside state 1.
    gc.SetConsolidationState(eQGxConsolidationPending);
    gc.ClearVolumeLODMap(false);
    gc.AddConsolidationItem(3, true);
    gc.AddConsolidationItem(-5, true);
    gc.AddconsolidationItemtoMap(1.0, 0);
    gc.SetConsolidationState(eQGxConsolidationNone);
    // Added outside the pending state, these 1000 must be ignored. Had they counted, the 4 items
    // asked for below would be covered many times over and the check would pass.
    gc.AddConsolidationItem(1000, false);
    gc.SetConsolidationState(eQGxConsolidationPending);
    EXPECT_FALSE(gc.CheckConsolidationState(4)) << "3 of 4 consolidated";
    gc.AddConsolidationItem(3, true);
    gc.AddconsolidationItemtoMap(1.0, 0);
    EXPECT_TRUE(gc.CheckConsolidationState(3));
}

TEST_F(GraphicsContext, VolumeMapKeepsTheFiveLargestKeys) {
    TNxGraphicsContext gc;
    gc.SetConsolidationState(eQGxConsolidationPending);
    for (double key : {2.0, 3.0, 4.0, 5.0, 6.0})
        gc.AddconsolidationItemtoMap(key, 0);
    gc.AddconsolidationItemtoMap(1.0, 9); // the sixth key is itself the smallest: it goes
    gc.AddconsolidationItemtoMap(6.0, 9); // a present key keeps its value
    gc.AddConsolidationItem(5, false);
    // A rate above all the keys makes the check sensitive to every value left in the map. If
    // either 9 had been stored, under key 1.0 or over the zero of key 6.0, the state would not
    // settle.
    gc.SetFillingRate(100.0);
    EXPECT_TRUE(gc.CheckConsolidationState(5)) << "only zero values remain";
}

TEST_F(GraphicsContext, ConsolidationBookkeepingFromSeveralThreads) {
    QGxDriverSettings::SetHardwareDriverType(5); // targets that draw nothing: only the bookkeeping runs
    TNxGraphicsContext a;
    TNxGraphicsContext b;
    a.SetConsolidationState(eQGxConsolidationPending);
    b.SetConsolidationState(eQGxConsolidationPending);
    constexpr int kThreads = 4;
    constexpr int kItems = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // Odd threads work on a and even ones on b, so two threads compete for each context
            // while both contexts change at once. Each context receives 2 x 2000 = 4000 items.
            TNxGraphicsContext& gc = t % 2 ? a : b;
            for (int i = 0; i < kItems; ++i) {
                gc.AddConsolidationItem(1, i % 2 == 0);
                // Seven keys, 0 to 6, compete for the five places of the map, so the threads
                // insert and evict at the same time.
                gc.AddconsolidationItemtoMap(static_cast<double>(i % 7), 0);
                gc.SetFillingRate(1.0);
            }
        });
    // All workers must have finished before the counts are read.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_TRUE(a.CheckConsolidationState(kItems * kThreads / 2));
    EXPECT_TRUE(b.CheckConsolidationState(kItems * kThreads / 2));
}

TEST_F(GraphicsContext, InteractionQueriesFollowTheMonitor) {
    TNxGraphicsContext gc;
    using WBxThreading::EInterruptType;
    using EState = WBxThreading::WBxViewInteractionRecord::EState;
    EXPECT_FALSE(gc.IsInteractionMode()) << "no monitor";
    EXPECT_FALSE(gc.IsInterruptionPending(EInterruptType::kRendering));

    HWND window = MakeWindow();
    // The monitor keeps its records by window, so the context needs one before the queries can
    // find its record.
    ASSERT_EQ(gc.Attach(window, false), 1);
    WBxThreading::WBxInteractionModeMonitor monitor;
    WBxThreading::WBxWorkerManager::GetInstance()->SetIMM(&monitor);
    WBxThreading::WBxViewInteractionRecord& record = monitor.AddRecord(window);
    // Half of an interval of 1 is 0 in whole numbers, and with that no interruption is reported.
    // The interval of 100 below gives a half of 50.
    monitor.SetTimeInterval(1);
    EXPECT_FALSE(gc.IsInterruptionPending(EInterruptType::kAny)) << "half interval 0";
    monitor.SetTimeInterval(100);
    EXPECT_FALSE(gc.IsInteractionMode());
    record.SetState(EState::kUserInteraction, true);
    EXPECT_TRUE(gc.IsInteractionMode());
    EXPECT_TRUE(gc.IsInterruptionPending(EInterruptType::kInteraction));
    EXPECT_FALSE(gc.IsInterruptionPending(EInterruptType::kNavigation)) << "not aborting on interaction";
    // Navigation is interrupted by user interaction only once the record carries this flag; the
    // same query returned false just before.
    record.ModifyFlags(WBxThreading::WBxViewInteractionRecord::kAbortOnInteraction, 0);
    EXPECT_TRUE(gc.IsInteractionModeAndAborting());
    EXPECT_TRUE(gc.IsInterruptionPending(EInterruptType::kNavigation));
    record.SetState(EState::kUserInteraction, false);
    record.SetState(EState::kInterrupt, true);
    EXPECT_TRUE(gc.IsInterruptionPending(EInterruptType::kAny));
    EXPECT_TRUE(record.GetFlags() & WBxThreading::WBxViewInteractionRecord::kInterrupted);
    // While this rendering state is on the stack the frame is allowed to finish, so the interrupt
    // still set on the record is not reported for rendering. Popping it ends the exemption.
    record.RenderingStates().Push(3);
    EXPECT_FALSE(gc.IsInterruptionPending(EInterruptType::kRendering)) << "finishing this frame";
    record.RenderingStates().Pop();

    // The animating flag is passed on to the window's record, which works only while the monitor
    // is still installed.
    gc.SetIsAnimating(true);
    EXPECT_TRUE(record.IsAnimating());
    gc.SetIsAnimating(false);
    // The worker manager holds a plain pointer to the local monitor, so it must be cleared before
    // the monitor goes out of scope.
    WBxThreading::WBxWorkerManager::GetInstance()->SetIMM(nullptr);
    DestroyWindow(window);
}

TEST_F(GraphicsContext, AttachBindsTargetAndCamera) {
    HWND window = MakeWindow();
    TNxGraphicsContext gc;
    // The second argument selects the perspective camera. Its eye sits 5.5 up the z axis and its
    // view is 4.4 / sqrt(2), about 3.11, wide.
    ASSERT_EQ(gc.Attach(window, true), 1);
    EXPECT_EQ(gc.WindowHandle(), window);
    EXPECT_TRUE(gc.GetCamera()->IsPerspective());
    EXPECT_EQ(gc.GetCamera()->GetPosition(), BqGePoint3d(0.0, 0.0, 5.5));
    EXPECT_NEAR(gc.GetCamera()->GetViewWidth(), 4.4 / std::sqrt(2.0), 1e-12);
    ASSERT_NE(gc.GetDrawTarget(), nullptr);
    EXPECT_TRUE(gc.GetDrawTarget()->IsLightingEnabled());
    EXPECT_NE(gc.GetDrawTarget()->GetTextStyle(), nullptr);
    EXPECT_NE(gc.GetDrawTarget()->GetMarkerStyle(), nullptr);
    EXPECT_GT(gc.GetModelTolerance(), 0.0);

    // A window that cannot be bound is no driver failure: the user's settings are left alone.
    TNxGraphicsContext unbound;
    // Remembered so that the failed attach can be shown to leave the existing target in place.
    QGxDrawTarget* first = unbound.GetDrawTarget();
    EXPECT_EQ(unbound.Attach(nullptr, false), 0);
    EXPECT_EQ(unbound.GetDrawTarget(), first);
    EXPECT_FALSE(QGxDriverSettings::GetUserForceSoftware());
    DestroyWindow(window);
}

// A host attaches its view before the window is first sized. Only a target that cannot attach (the
// driver) asks for software drawing from then on.
TEST_F(GraphicsContext, AWindowNotSizedYetAttachesAndOnlyADriverFailureForcesSoftware) {
    HWND window = MakeWindow(0, 0);
    TNxGraphicsContext gc;
    ASSERT_EQ(gc.Attach(window, false), 1);
    EXPECT_FALSE(QGxDriverSettings::GetUserForceSoftware());
    // The host sizes the window and the view; the view then draws at that size.
    QGxDrawTarget* view = gc.GetDrawTarget();
    view->SetViewport(CRect(0, 0, 40, 30));
    view->SetBackgroundColor(QGxColor(0.0f, 1.0f, 0.0f, 1.0f));
    view->BeginDraw();
    view->Clear();
    QGxPixels pixels;
    // Not every target can give its pixels back, so the picture is checked only when the read
    // succeeds.
    if (view->ReadPixels(pixels).IsOk()) {
        EXPECT_GE(pixels.m_width, 40);
        EXPECT_GE(pixels.m_height, 30);
        // Addresses the last pixel of the 40 by 30 view, column 39 of row 29, at four bytes a
        // pixel. In a picture exactly 40 wide that is (29 * 40 + 39) * 4 = 4796, and the green
        // byte follows at 4797.
        const std::size_t at = (29 * static_cast<std::size_t>(pixels.m_width) + 39) * 4;
        ASSERT_LT(at + 2, pixels.m_rgba.size());
        EXPECT_EQ(pixels.m_rgba[at + 1], 255) << "the corner of the sized view is cleared";
    }
    view->EndDraw();
    DestroyWindow(window);

    // Plays a driver that cannot attach. The window used with it has a normal size, so the refusal
    // is the only cause of the failure.
    class RefusingTarget : public QGxDrawTarget {
    public:
        bool Attach(QGxDisplay*) override { return false; }
    };
    TNxGraphicsContext failing;
    failing.GetDrawTargetStack().Push(new RefusingTarget(), true);
    HWND sized = MakeWindow();
    EXPECT_EQ(failing.Attach(sized, false), 0);
    EXPECT_TRUE(QGxDriverSettings::GetUserForceSoftware());
    DestroyWindow(sized);
}

TEST_F(GraphicsContext, ShadesOffScreenAndUnregistersItsTarget) {
    HWND window = MakeWindow();
    TNxGraphicsContext gc;
    ASSERT_EQ(gc.Attach(window, false), 1);
    QGxDrawTarget* view = gc.GetDrawTarget();
    const std::int32_t depth = gc.GetDrawTargetStack().GetSize();
    QGxColor background(0.2f, 0.3f, 0.4f);

    // An empty box and, below, a rectangle without width are both refused with null, before any
    // target is pushed.
    EXPECT_EQ(gc.BeginDrawShaded(BBox(), CRect(0, 0, 32, 32), background, 1.0f), nullptr);
    EXPECT_EQ(gc.BeginDrawShaded(BBox({0, 0, 0}, {1, 1, 1}), CRect(0, 0, 0, 32), background, 1.0f), nullptr);
    // Ending with null must not pop anything: the view's own target would be lost if it did.
    gc.EndDrawShaded(nullptr); // after a failed begin the view keeps its target
    EXPECT_EQ(gc.GetDrawTarget(), view);

    // A successful begin pushes one target for the picture, with a parallel camera at z = 1, the
    // top of this box. The font manager is switched to that target, and EndDrawShaded undoes the
    // push.
    QGxOffScreen* image = gc.BeginDrawShaded(BBox({-1, -1, -1}, {1, 1, 1}), CRect(0, 0, 32, 32), background, 1.0f);
    ASSERT_NE(image, nullptr);
    QGxDrawTarget* shaded = gc.GetDrawTarget();
    EXPECT_NE(shaded, view);
    EXPECT_EQ(gc.GetDrawTargetStack().GetSize(), depth + 1);
    EXPECT_FALSE(gc.GetCamera()->IsPerspective());
    EXPECT_EQ(gc.GetCamera()->GetPosition(), BqGePoint3d(0.0, 0.0, 1.0));
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    EXPECT_EQ(manager->GetFontManager()->GetDrawTarget(), shaded);
    gc.EndDrawShaded(image);
    EXPECT_EQ(gc.GetDrawTarget(), view);
    QGxPixels pixels;
    if (view->ReadPixels(pixels).IsOk() && pixels.m_width > 2) {
        // The shaded picture (its background) was drawn onto the view at its top-left corner.
        const std::size_t at = (1 * static_cast<std::size_t>(pixels.m_width) + 1) * 4;
        // The background scaled to bytes: 0.2 * 255 = 51, 0.3 * 255 = 76.5 and 0.4 * 255 = 102.
        // The tolerance of 2 absorbs rounding.
        EXPECT_NEAR(pixels.m_rgba[at + 0], 51, 2);
        EXPECT_NEAR(pixels.m_rgba[at + 1], 77, 2);
        EXPECT_NEAR(pixels.m_rgba[at + 2], 102, 2);
    }
    EXPECT_NE(manager->GetFontManager()->GetDrawTarget(), shaded) << "the destroyed target is unregistered";
    DestroyWindow(window);
}

// A target pushed as not owned belongs to whoever pushed it: the context's end leaves it alone, and ends
// the owned ones above and below it.
TEST_F(GraphicsContext, ItsEndDeletesOnlyTheTargetsItOwns) {
    // Counts its own destructions, so ownership can be checked without touching a target that may
    // already be gone.
    struct Watched : QGxDrawTarget {
        explicit Watched(int* ended) : m_ended(ended) {}
        ~Watched() override { ++*m_ended; }
        int* m_ended = nullptr;
    };
    int lentEnded = 0, ownedEnded = 0;
    auto* lent = new Watched(&lentEnded);
    {
        TNxGraphicsContext gc;
        gc.GetDrawTargetStack().Push(lent, false);
        gc.GetDrawTargetStack().Push(new Watched(&ownedEnded), true);
    }
    EXPECT_EQ(lentEnded, 0) << "the context deleted a target it did not own";
    EXPECT_EQ(ownedEnded, 1);
    // Deletes the lent target only if the context left it alive; otherwise a failing test would
    // also delete it twice.
    if (lentEnded == 0)
        delete lent;
}

TEST_F(GraphicsContext, ReinitializeAndGlobalContexts) {
    TNxGraphicsContext gc;
    QGxDrawTarget* first = gc.GetDrawTarget();
    gc.Reinitialize();
    EXPECT_EQ(gc.GetDrawTarget(), first) << "nothing saved: the stack stays";
    // Marks the depth to which Reinitialize returns. The target pushed afterwards is owned by the
    // stack and is destroyed on the way back to the first one.
    gc.SaveInitialState();
    gc.GetDrawTargetStack().Push(new QGxDrawTarget(), true);
    gc.Reinitialize();
    EXPECT_EQ(gc.GetDrawTarget(), first);

    {
        TNxGraphicsContext global;
        TNxGraphicsContext::RegisterGlobalGC(&global);
        EXPECT_TRUE(TNxGraphicsContext::IsGlobalGC(&global));
    }
    TNxGraphicsContext::RegisterGlobalGC(&gc);
    TNxGraphicsContext::DestoryGlobalGC(); // would reach the destroyed context if it were still registered
    // The context is a local object and outlives the call, which empties it: target, display and
    // backdrop are all null afterwards.
    EXPECT_EQ(gc.GetDrawTarget(), nullptr);
    EXPECT_EQ(gc.GetDisplay(), nullptr);
    EXPECT_EQ(gc.GetIBLBackDrop(), nullptr);
}

TEST_F(GraphicsContext, DestroyedTargetsLeaveTheFontManager) {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    QGxFontManager* fonts = manager->GetFontManager();
    ASSERT_NE(fonts, nullptr);
    HWND window = MakeWindow();
    {
        TNxGraphicsContext gc;
        ASSERT_EQ(gc.Attach(window, false), 1);
        // Attaching registers the context's target with the font manager. The manager keeps a
        // plain pointer, so each way of destroying a target has to clear it; the context's end is
        // the first of the three tried here.
        EXPECT_EQ(fonts->GetDrawTarget(), gc.GetDrawTarget());
    }
    EXPECT_EQ(fonts->GetDrawTarget(), nullptr) << "the destroyed context's targets";

    TNxGraphicsContext gc;
    gc.SaveInitialState();
    auto* pushed = new QGxDrawTarget();
    gc.GetDrawTargetStack().Push(pushed, true);
    // Registered by hand, because pushing a target does not go through Attach.
    manager->RegisterDrawTarget(pushed);
    gc.Reinitialize();
    EXPECT_EQ(fonts->GetDrawTarget(), nullptr) << "the targets Reinitialize destroys";
    ASSERT_EQ(gc.Attach(window, false), 1);
    TNxGraphicsContext::RegisterGlobalGC(&gc);
    TNxGraphicsContext::DestoryGlobalGC();
    EXPECT_EQ(fonts->GetDrawTarget(), nullptr) << "the targets Destory destroys";

    // Without a font manager a view attaches, shades off screen and ends.
    QGxFontManager* own = manager->PopFontManager();
    {
        TNxGraphicsContext view;
        ASSERT_EQ(view.Attach(window, false), 1);
        QGxColor black(0, 0, 0);
        QGxOffScreen* image = view.BeginDrawShaded(BBox({-1, -1, -1}, {1, 1, 1}), CRect(0, 0, 8, 8), black, 1.0f);
        ASSERT_NE(image, nullptr);
        view.EndDrawShaded(image);
    }
    // Put back only after the inner scope, so that the destructor of the view also runs without a
    // font manager.
    manager->PushFontManager(own);
    DestroyWindow(window);
}

TEST_F(GraphicsContext, AttachForcesSoftwareAsTheSettingsSay) {
    struct Case {
        std::int32_t level;
        bool userForce;
        int cached; // 0 none, 1 good, 2 bad rating, 3 failed
        bool forced;
    };
    // Level 0 forces software by itself. At level 3 the user's wish or a bad rating does so too,
    // while level 2 overrides both. A failed graphics check forces software even at level 2.
    const Case cases[] = {
        {3, false, 0, false}, {0, false, 0, true},  {3, true, 0, true},  {2, true, 0, false},
        {3, false, 2, true},  {2, false, 2, false}, {2, false, 3, true}, {3, false, 1, false},
    };
    HWND window = MakeWindow();
    for (const Case& c : cases) {
        // The settings belong to the process, so each case starts from the defaults and the cached
        // result of the case before cannot leak in.
        QGxDriverSettings::ResetToDefaults();
        QGxDriverSettings::SetUserOptimizationLevel(c.level);
        QGxDriverSettings::SetUserForceSoftware(c.userForce, L"test");
        // Value 0 leaves nothing cached. Values 1 and 2 store a success with rating 3 and 1, and
        // value 3 stores a failure although its rating is 3, so the failure alone decides.
        if (c.cached)
            QGxDriverSettings::SetCachedGraphicsInfo(c.cached != 3, c.cached == 2 ? 1 : 3, 3);
        TNxGraphicsContext gc;
        ASSERT_EQ(gc.Attach(window, false), 1);
        EXPECT_EQ(gc.GetDisplay()->IsSoftwareForced(), c.forced) << c.level << " " << c.userForce << " " << c.cached;
    }
    DestroyWindow(window);
}

} // namespace
