/*
 * Tests the render parameter block: what a quality preset overwrites, how the occlusion and sky
 * box switches affect each other, what equality and copying cover, and the numeric conversions.
 * Most cases use fresh local objects. The last test also touches static state, namely the gamma
 * and the parameters in TNxBridgeUtility.
 */
#include "graphics/RenderParams.h"

#include "graphics/BridgeUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Q = TNxRenderParams::ERayTraceQuality;

// Each row gives a quality and the values it must produce. Qualities 2 and 3 share one preset, and
// 0 and 4 share the lowest one.
TEST(RenderParams, QualityPresets) {
    const struct {
        std::uint32_t quality;
        std::uint32_t ibl;
        std::int32_t depth, iterations, level;
        float thresh, accuracy, glossy, occlusion;
        bool ao, gi;
    } cases[] = {
        {1, 2, 7, 8, 10, 0.025f, 0.2f, 0.4f, 5.0f, true, false},
        {2, 2, 12, 32, 15, 0.005f, 0.3f, 0.7f, 10.0f, true, true},
        {3, 2, 12, 32, 15, 0.005f, 0.3f, 0.7f, 10.0f, true, true},
        {0, 1, 5, 3, 5, 0.05f, 0.1f, 0.2f, 1.0f, false, false},
        {4, 1, 5, 3, 5, 0.05f, 0.1f, 0.2f, 1.0f, false, false},
    };
    for (const auto& c : cases) {
        TNxRenderParams p;
        // Starts from a value that differs from the expected 10, so the check at the end of the
        // loop proves that the preset overwrites the spread.
        p.LightSpread(3.0f);
        p.LumetQuality(Q(c.quality));
        EXPECT_EQ(p.LumetIBLMethod(), c.ibl) << c.quality;
        EXPECT_EQ(p.TraceDepth(), c.depth);
        EXPECT_EQ(p.MaxIterations(), c.iterations);
        EXPECT_EQ(p.GetTargetRenderLevel(), c.level);
        EXPECT_EQ(p.TraceThresh(), c.thresh);
        EXPECT_EQ(p.LumetAccuracy(), c.accuracy);
        EXPECT_EQ(p.GlossyAccuracy(), c.glossy);
        EXPECT_EQ(p.OcclusionDistance(), c.occlusion);
        EXPECT_EQ(p.AmbientOcclusion(), c.ao);
        EXPECT_EQ(p.GlobalIllumination(), c.gi);
        EXPECT_EQ(p.LightSpread(), 10.0f);
    }

    TNxRenderParams p;
    EXPECT_EQ(p.LightRadius(), 0.005f);
    // A positive radius chosen by the caller survives a preset. A negative one does not: -2 is
    // replaced by the default 0.005 when the next quality is set.
    p.LightRadius(0.5f);
    p.LumetQuality(Q(2));
    EXPECT_EQ(p.LightRadius(), 0.5f);
    p.LightRadius(-2.0f);
    p.LumetQuality(Q(1));
    EXPECT_EQ(p.LightRadius(), 0.005f);
}

TEST(RenderParams, OcclusionAndSkyBoxSwitches) {
    TNxRenderParams p;
    p.SetAOEffect(TNxRenderParams::AOEffect(0));
    EXPECT_FALSE(p.AmbientOcclusion());
    EXPECT_FALSE(p.GlobalIllumination());
    p.SetAOEffect(TNxRenderParams::AOEffect(1));
    EXPECT_TRUE(p.AmbientOcclusion());
    EXPECT_FALSE(p.GlobalIllumination());
    // Quality 3 turns global illumination on, and switching ambient occlusion on afterwards must
    // not turn it off again.
    p.LumetQuality(Q(3));
    p.AmbientOcclusion(true);
    EXPECT_TRUE(p.GlobalIllumination());

    p.EnableSkyBox(true, true);
    EXPECT_TRUE(p.IsSkyBoxEnabledWithTM());
    p.EnableSkyBox(false, false);
    EXPECT_EQ(p.SkyBoxToneMappingMode(), 0u);
    // Disabling the sky box clears part of the mode and not the whole of it: 6 is 4 + 2, and 4
    // remains.
    p.SkyBoxToneMappingMode(6);
    p.EnableSkyBox(false, false);
    EXPECT_EQ(p.SkyBoxToneMappingMode(), 4u);
    EXPECT_FALSE(p.IsSkyBoxEnabled());
}

TEST(RenderParams, EqualityIgnoresDeflickerAndStatistics) {
    TNxRenderParams a;
    TNxRenderParams b;
    EXPECT_EQ(a, b);
    // These three values differ from those in the other object, yet the two still compare equal;
    // the filter width set afterwards does count.
    b.DeflyLevel(0.1f);
    b.SetExposureBase(3.0f);
    b.PostStatistics().TriangleCount(5);
    EXPECT_EQ(a, b);
    b.RayTraceFilterWidth(4.0f);
    EXPECT_NE(a, b);
    TNxRenderParams c;
    // NaN is unequal to itself, so an object holding one differs even from itself. Equality must
    // therefore compare the exposure by value, without a shortcut for identical addresses.
    c.SetExposure(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NE(c, c);

    TNxRenderParams counted;
    counted.EnablePostStatistics(true);
    counted.PostStatistics().TriangleCount(7);
    counted.PostStatistics().LineCount(8);
    // Copy construction starts with zero counts and statistics switched off, whereas assignment
    // below carries both over.
    const TNxRenderParams copy(counted);
    EXPECT_EQ(copy.PostStatistics().TriangleCount(), 0u);
    EXPECT_EQ(copy.PostStatistics().LineCount(), 0u);
    EXPECT_FALSE(copy.EnablePostStatistics());
    TNxRenderParams assigned;
    // Kept apart from the declaration, because an initialiser would call the copy constructor and
    // lose the counts.
    assigned = counted;
    EXPECT_EQ(assigned.PostStatistics().LineCount(), 8u);
    EXPECT_TRUE(assigned.EnablePostStatistics());
}

TEST(RenderParams, ConversionsAndSharedSettings) {
    // For 1.0 this is 0.5 + 0.5 - 3.75 = -2.75.
    EXPECT_EQ(TNxRenderParams::Convert2CanonTMExposure(1.0f), 1.0f * 0.5f + 0.5f - 3.75f);
    // The named environment scales brightness, here from 1.0 to 0.2, while the other name returns
    // its input unchanged.
    EXPECT_FLOAT_EQ(TNxRenderParams::ConvertIBLBrightness(L"EmptyLab", 1.0f), 0.2f);
    EXPECT_EQ(TNxRenderParams::ConvertIBLBrightness(L"GreyRoom", 0.7f), 0.7f);

    // Gamma is static, so the old value is saved and put back to keep the change from reaching
    // other tests.
    const float gamma = TNxRenderParams::Gamma();
    TNxRenderParams::Gamma(1.8f);
    EXPECT_EQ(TNxRenderParams::Gamma(), 1.8f);
    TNxRenderParams::Gamma(gamma);
    EXPECT_EQ(TNxBridgeUtility::RenderParams, TNxRenderParams());
}

} // namespace
