/*
 * Checks which display types, shadows and reflections a visual style keeps at a given graphics
 * feature level, and how the style is stored. A FeatureLevel object sets the level for its scope,
 * the style is then checked through NotifyHWSupport or SupportLumetra, and an observer counts the
 * events this raises. The level lives in process-wide state, so it has to be set before the check
 * and undone before the next level is set.
 */
#include "appearance/preferences/VisualStyle.h"

#include "PreferenceStore.h"
#include "graphics/BridgeUtility.h"
#include "graphics/RenderEvents.h"
#include "pke/Observer.h"
#include "qg/DriverSettings.h"

namespace {

// Global because the export is a plain function without arguments, which has no object to take the
// level from.
int g_featureLevel = 0;
int FeatureLevelExport() { return g_featureLevel; }

/// Puts the graphics system at a feature level and the graphics library at a fallback level for the
/// test's life.
class FeatureLevel {
public:
    // Support is switched off and queried once so that the earlier answer is dropped, then
    // switched on again. The level is stored before the export is installed, so the first query
    // through it already gets the new number. Give the object a name when using it: an unnamed
    // temporary would be destroyed, and the level undone, at the end of its own statement.
    explicit FeatureLevel(int level, int fallback = 0) {
        SetVXRSupport(0);
        ResetVXRSupport();
        TNxBridgeUtility::SupportsFeatureLevel(); // forgets the level answered before
        SetVXRSupport(2);
        ResetVXRSupport();
        SetVXRFallbackLevel(fallback);
        g_featureLevel = level;
        TNxBridgeUtility::SetFeatureLevelExport(&FeatureLevelExport);
    }
    // Detaches the export first, then repeats the off, query, on sequence, so that a level
    // answered during this test is not remembered in the next one.
    ~FeatureLevel() {
        TNxBridgeUtility::SetFeatureLevelExport(nullptr);
        SetVXRFallbackLevel(0);
        SetVXRSupport(0);
        ResetVXRSupport();
        TNxBridgeUtility::SupportsFeatureLevel();
        SetVXRSupport(2);
        ResetVXRSupport();
    }
};

/// Counts the hardware-support events.
class HardwareSupportObserver : public PKeObjectObserver {
public:
    HardwareSupportObserver() {
        // Immediate delivery lets a test read the count right after the call that raises the
        // event.
        PKeNotifier::NotifyOnEventTo(TNxRenderEventSubject(),
                                     PKeEventSet::Of({TNxHWSupportEvent::eVisualStyleNotSupported}), this,
                                     PKeNotifier::eImmediate);
    }
    bool OnEvent(const PKeEvent* event) override {
        // An observer that keeps the event keeps a copy, which must be the same kind of event.
        const std::unique_ptr<PKeEvent> kept = event->Clone();
        // Both casts must succeed. A Clone that returned a plain base event would leave the count
        // at 0 and fail the test that expects exactly 1.
        if (dynamic_cast<const TNxHWSupportEvent*>(event) && dynamic_cast<const TNxHWSupportEvent*>(kept.get()))
            ++events;
        return true;
    }
    int events = 0;
};

TEST(VisualStyle, DefaultsAndRayTracerWord) {
    TNxVisualStyle style;
    EXPECT_EQ(style.GetRenderingMode(), 1u);
    EXPECT_EQ(style.GetLastSupportedType(), 6u);
    EXPECT_EQ(style.GetHiddenEdgeDimmingPercent(), 70);
    EXPECT_EQ(style.GetHiddenLinePattern(), 1023);
    EXPECT_EQ(style.GetIBLSource(), WBxString16(L"GreyRoom"));
    EXPECT_EQ(style.IllustrationShowEdgesType(), 17u);
    EXPECT_EQ(style.IllustrationOneFaceColor(), QGxColor(80 / 255.0f, 165 / 255.0f, 210 / 255.0f, 1.0f));
    style.SetUseIBLSource(true);
    EXPECT_FALSE(style.GetUseIBLSource());

    // The quality is held from bit 16 of the flag word, and 9 and 7 are out of range, so both read
    // as 1. Setting 3 replaces the old bits instead of adding to them: the word becomes 0x30000,
    // where a plain OR with 7 would have kept 0x70000.
    style.SetLumetraQuality(9);
    EXPECT_EQ(style.GetLumetraQuality(), 1u);
    style.SetLumetraFlag(7u << 16);
    EXPECT_EQ(style.GetLumetraQuality(), 1u);
    style.SetLumetraQuality(3);
    EXPECT_EQ(style.GetLumetraFlag(), 3u << 16);

    // The renderer type shares the word with the quality, so switching it on and off must leave
    // the quality at 3.
    style.SetLumetraRendererType(TNxVisualStyle::kRendererTypeBit);
    EXPECT_EQ(style.GetLumetraRendererType(), TNxVisualStyle::kRendererTypeBit);
    style.SetLumetraRendererType(0); // switches back
    EXPECT_EQ(style.GetLumetraRendererType(), 0u);
    EXPECT_EQ(style.GetLumetraQuality(), 3u);

    std::uint32_t word = 0;
    TNxRayTracingUtil::SetUseLumetraForRealistic(word, true);
    EXPECT_EQ(word, 0x20u);
    EXPECT_TRUE(TNxRayTracingUtil::GetUseLumetraForRealistic(word));

    EXPECT_FALSE(style.LightingStyleChanged(L"", L""));
    style.IBLID(L"Sky");
    EXPECT_TRUE(style.LightingStyleChanged(L"", L""));
    // Later tests compare whole styles with copies, which works only if a copy equals its source.
    EXPECT_EQ(TNxVisualStyle(style), style);
}

TEST(VisualStyle, LevelZeroDemotesToTheLastShownType) {
    const FeatureLevel level(0);
    HardwareSupportObserver observer;
    TNxVisualStyle style;
    style.SetRenderingMode(TNxVisualStyle::eWaterColor);
    style.ShadowType(TNxVisualStyle::kGroundShadow);
    style.EnabledGroundReflection(true);
    // Water colour cannot be shown at level 0, so the style drops to its last supported type, 6 in
    // a new style, and loses its shadows and reflection. All of this raises a single event.
    style.NotifyHWSupport();
    EXPECT_EQ(style.GetRenderingMode(), 6u);
    EXPECT_EQ(style.ShadowType(), 0u);
    EXPECT_FALSE(style.EnabledGroundReflection());
    EXPECT_EQ(observer.events, 1);
    EXPECT_FALSE(style.IsEVSupported(TNxVisualStyle::eEVShading));
}

TEST(VisualStyle, ShadowsFollowTheFeatureLevelAndTheFallback) {
    for (const int fallback : {0, 1}) {
        const FeatureLevel level(21, fallback);
        TNxVisualStyle style;
        style.ShadowType(TNxVisualStyle::kGroundShadow | TNxVisualStyle::kObjectShadow | TNxVisualStyle::kSoftShadow);
        EXPECT_FALSE(style.SupportLumetra(TNxVisualStyle::eCurrentStyle));
        // At level 21 the fallback level decides: with 1 the ground shadow survives out of the
        // three requested, with 0 none does.
        EXPECT_EQ(style.ShadowType(), fallback == 1 ? TNxVisualStyle::kGroundShadow : 0u) << "fallback " << fallback;
    }
}

TEST(VisualStyle, DemotedTypesFallBackToOneThatCanBeShown) {
    TNxVisualStyle style;
    {
        // The block ends level 50 before 21 is set, while the style outlives it and carries the
        // realistic type along as the last one supported.
        const FeatureLevel level(50);
        style.SetRenderingMode(TNxVisualStyle::eRealistic);
        EXPECT_TRUE(style.SupportLumetra(TNxVisualStyle::eCurrentStyle));
        EXPECT_EQ(style.GetLastSupportedType(), TNxVisualStyle::eRealistic);
    }
    const FeatureLevel level(21);
    // Water colour is not shown at 21, and the realistic style remembered last is not either.
    style.SetRenderingMode(TNxVisualStyle::eWaterColor);
    EXPECT_FALSE(style.SupportLumetra(TNxVisualStyle::eCurrentStyle));
    EXPECT_EQ(style.GetRenderingMode(), TNxVisualStyle::eShadedWithEdges);
}

TEST(VisualStyle, EveryTypeAtEveryLevelIsSupportedAfterOneCheck) {
    // Runs 9 levels, 2 fallbacks, 11 previous types, 11 types and 16 shadow masks, 34,848
    // combinations in all. The previous type matters because it can become the type that a
    // demotion returns to.
    for (const int featureLevel : {0, 21, 30, 31, 40, 41, 45, 50, 60})
        for (const int fallback : {0, 2}) {
            const FeatureLevel level(featureLevel, fallback);
            for (std::uint32_t previous = 0; previous <= 10; ++previous)
                for (std::uint32_t type = 0; type <= 10; ++type)
                    for (std::uint32_t shadows = 0; shadows < 16; ++shadows) {
                        TNxVisualStyle style;
                        style.IBLHWNotified(false);
                        style.IBLID(L"Sky");
                        style.SetRenderingMode(previous);
                        style.SupportLumetra(TNxVisualStyle::eCurrentStyle); // remembers what it shows
                        style.SetRenderingMode(type);
                        style.ShadowType(shadows);
                        style.EnabledGroundReflection(shadows % 2 == 0);
                        // Created after the set-up, so that events raised by the earlier
                        // SupportLumetra call are not counted.
                        HardwareSupportObserver observer;
                        style.NotifyHWSupport();
                        style.NotifyHWSupport();
                        EXPECT_LE(observer.events, 1);
                        // Whatever the first calls changed must be final: a third one may neither
                        // alter the style nor raise another event.
                        const TNxVisualStyle checked = style;
                        style.NotifyHWSupport();
                        EXPECT_EQ(style, checked);
                        // An ASSERT here ends the sweep at the first bad combination, and its
                        // message names the inputs needed to repeat it.
                        ASSERT_LE(observer.events, 1) << "level " << featureLevel << " type " << type << " after "
                                                      << previous << " shadows " << shadows;
                    }
        }
}

TEST(VisualStyle, RayTracerToggle) {
    const FeatureLevel level(50);
    TNxVisualStyle style;
    // Toggling acts on the type passed in, not on the current one. Shaded with edges leaves the
    // word at 0, while realistic flips bit 0x20, so a second toggle clears it.
    style.ToggleLumetra(TNxVisualStyle::eShadedWithEdges);
    EXPECT_EQ(style.GetLumetraFlag(), 0u);
    style.ToggleLumetra(TNxVisualStyle::eRealistic);
    EXPECT_EQ(style.GetLumetraFlag(), 0x20u);
    EXPECT_FALSE(style.UseLumetra(TNxVisualStyle::eCurrentStyle)); // the current type is shaded
    EXPECT_TRUE(style.UseLumetra(TNxVisualStyle::eRealistic));
    style.ToggleLumetra(TNxVisualStyle::eRealistic);
    EXPECT_EQ(style.GetLumetraFlag(), 0u);
}

TEST_F(PreferenceStoreTest, VisualStyleRoundTripsAndAlertsWithoutItsKey) {
    {
        const auto key = TestKey::Preferences();
        TNxVisualStyle style;
        // With nothing stored, Read still returns success: it raises one alert and leaves the
        // defaults in place.
        EXPECT_TRUE(style.Read(key->Get()).IsOk());
        EXPECT_EQ(m_alerts.size(), 1u);
        EXPECT_TRUE(AlertSays(0, L"visual styles", L" in Visualstyles"));
        EXPECT_EQ(style, TNxVisualStyle());

        style.SetRenderingMode(9);
        style.EdgeColor(QGxColor(0.25f, 0.5f, 0.75f, 1.0f));
        style.SetIBLSource(L"Studio");
        style.IllustrationLineWeight(2.5f);
        style.ShadowType(5);
        // The word is 0x28020, which combines quality 2 with the 0x20 bit that ToggleLumetra
        // flips.
        style.SetLumetraFlag(0x8020 | (2u << 16));
        style.IBLID(L"not stored");
        ASSERT_TRUE(style.Write(key->Get()).IsOk());
        TNxVisualStyle read;
        EXPECT_TRUE(read.Read(key->Get()).IsOk());
        // This ID is not written, so it is set by hand on each style read back. Otherwise the
        // comparison of whole styles would fail.
        read.IBLID(L"not stored");
        // Colours keep six significant digits; a second cycle changes nothing.
        EXPECT_NEAR(read.IllustrationOneFaceColor().r, style.IllustrationOneFaceColor().r, 1e-6);
        // Takes over the rounded colour before comparing. Its red, 80/255 or 0.3137255, comes back
        // as 0.313725, within the 1e-6 allowed above but not equal.
        style.IllustrationOneFaceColor(read.IllustrationOneFaceColor());
        EXPECT_EQ(read, style);
        ASSERT_TRUE(read.Write(key->Get()).IsOk());
        TNxVisualStyle again;
        again.Read(key->Get());
        again.IBLID(L"not stored");
        EXPECT_EQ(again, read);
        EXPECT_EQ(m_alerts.size(), 1u);

        // A change is needed for the write to touch the broken store. TearDown mends it
        // afterwards.
        style.ExtraAlpha(0.5f);
        Break();
        const WBxResult failed = style.Write(key->Get());
        EXPECT_EQ(failed.Code(), TNxVisualStyle::kWriteFailed);
    }
}

} // namespace
