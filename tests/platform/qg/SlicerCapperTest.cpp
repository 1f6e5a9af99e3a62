/*
 * Draws a sliceable object through the slicer-capper into a recording target, then reads the
 * recorded primitives to see which planes, mask function and material each was drawn with. The
 * expected sequence is the sliced draws first, then for each plane a parity draw that toggles the
 * mask, a cap drawn inside it and a clearing quad. The remaining tests cover colour and plane
 * utilities, nested suspension of view updating, driver settings with their registry round trip,
 * and the events that logical contexts leave behind.
 */
#include "qg/SlicerCapper.h"

#include "qg/DrawTargetStack.h"
#include "qg/DriverSettings.h"
#include "qg/ImmediateContexts.h"
#include "qg/Util.h"
#include "support/RecordingDrawTarget.h"

#include <gtest/gtest.h>

namespace {

// A unit cube's six faces as triangles, drawn through the given target.
struct Cube : QGxSliceCapObject {
    explicit Cube(QGxDrawTarget* t) : m_target(t) {}
    // Issues a single triangle per call, so one call adds one primitive. That is enough here,
    // since the tests look at the state of each draw and at the number of draws, not at the shape.
    void Draw() override {
        ++m_draws;
        const QGxPoint3f tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        m_target->DrawTriangles(tri, {}, {}, {});
    }
    // Reports the whole unit cube, so the planes at 0.5 used below pass through its middle.
    void GetBoundingBox(BqGePoint3d& min, BqGePoint3d& max) const override {
        min.set(0, 0, 0);
        max.set(1, 1, 1);
    }
    QGxDrawTarget* m_target;
    int m_draws = 0;
};

// Lists the planes that actually cut a primitive: none when slicing was off, even if planes were
// set, and otherwise the slots in use, as a handle of -1 marks an empty one.
std::vector<BqGePlane> PlanesIn(const RecordedPrimitive& p) {
    std::vector<BqGePlane> planes;
    if (!p.m_state.m_slicing)
        return planes;
    for (const QGxSlicingPlane& s : p.m_state.m_slicingPlanes)
        if (s.m_handle != -1)
            planes.push_back(s.m_plane);
    return planes;
}

TEST(SlicerCapper, SlicesEachModeAndCapsTheCutThroughTheMask) {
    const BqGePlane p0(BqGePoint3d(0.5, 0, 0), BqGeVector3d::kXAxis);
    const BqGePlane p1(BqGePoint3d(0, 0.5, 0), BqGeVector3d::kYAxis);
    struct Case {
        std::int32_t mode;
        int draws;      // sliced draws, then one parity draw per cap
        size_t planes0; // planes in force for the first sliced draw
    };
    // Mode 1 slices once by one plane, mode 2 once by both planes together, and mode 3 draws twice
    // with one plane each. Adding a parity draw per cap gives 2, 3 and 4 draws. Mode 0 draws once,
    // unsliced and uncapped.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1 + 1, 1}, Case{2, 1 + 2, 2}, Case{3, 2 + 2, 1}}) {
        RecordingDrawTarget t;
        // Lets the target offer a mask; without one the capper slices but makes no caps.
        t.m_hasMask = true;
        QGxDrawTargetStack stack;
        stack.Push(&t, false);
        Cube cube(&t);
        QGxSlicerCapper1Q1H3Q capper(c.mode);
        capper.SetPlane(0, p0);
        capper.SetPlane(1, p1);
        capper.Draw(cube, stack);
        EXPECT_EQ(cube.m_draws, c.draws) << c.mode;
        ASSERT_FALSE(t.m_primitives.empty());
        EXPECT_EQ(PlanesIn(t.m_primitives[0]).size(), c.planes0) << c.mode;
        // Pushes and pops must balance, and slicing must be off again for whatever is drawn next.
        EXPECT_EQ(t.GetPushDepth(), 0) << c.mode;
        EXPECT_FALSE(t.IsSlicingEnabled()) << c.mode;
        if (c.mode == 0)
            continue;
        // Parity draws toggle the mask without showing; caps show inside it in the cap material; the
        // clearing quad leaves the mask clean.
        int parity = 0, caps = 0, clears = 0;
        for (const RecordedPrimitive& p : t.m_primitives) {
            // The mask function in force tells the three kinds of draw apart; the sliced draws
            // match none of the branches and are not counted.
            if (p.m_state.m_maskFunction == QGxDrawTarget::eMaskInvert) {
                ++parity;
                EXPECT_EQ(p.m_state.m_drawTo, QGxDrawTarget::eDrawToMaskOnly);
            } else if (p.m_state.m_maskFunction == QGxDrawTarget::eMaskDrawInside) {
                ++caps;
                EXPECT_EQ(p.m_state.m_drawTo, QGxDrawTarget::eDrawToFrame);
                EXPECT_EQ(p.m_state.m_material, capper.GetCapMaterial());
                for (const BqGePoint3d& v : p.m_world) {
                    // Either plane will do, because a recorded primitive does not say which cap it
                    // belongs to.
                    const bool onAPlane =
                        std::fabs(p0.signedDistanceTo(v)) < 1e-6 || std::fabs(p1.signedDistanceTo(v)) < 1e-6;
                    EXPECT_TRUE(onAPlane);
                }
            } else if (p.m_state.m_maskFunction == QGxDrawTarget::eMaskClear) {
                ++clears;
            }
        }
        EXPECT_EQ(parity, capper.GetNumberOfPlanes()) << c.mode;
        // Each cap and each clearing quad is recorded as two triangles, so with two planes there
        // are 2 parity draws, 4 cap triangles and 4 clearing triangles.
        EXPECT_EQ(caps, 2 * capper.GetNumberOfPlanes()) << c.mode;
        EXPECT_EQ(clears, 2 * capper.GetNumberOfPlanes()) << c.mode;
        EXPECT_EQ(std::count(t.m_events.begin(), t.m_events.end(), "EndMask"), capper.GetNumberOfPlanes());
    }
}

TEST(SlicerCapper, WithoutAMaskItSlicesButDoesNotCap) {
    RecordingDrawTarget t;
    Cube cube(&t);
    QGxSlicerCapper capper(QGxSlicerCapper::eOnePlane);
    capper.SetPlane(0, BqGePlane(BqGePoint3d(0.5, 0, 0), BqGeVector3d::kXAxis));
    capper.Draw(cube, &t);
    EXPECT_EQ(cube.m_draws, 1);
    EXPECT_EQ(t.m_primitives.size(), 1u);
    // Against the plane x = 0.5 facing +x: a box from -2 to -1 is wholly cut away, one from 1 to 2
    // is wholly kept, and one from 0 to 1 straddles it.
    EXPECT_EQ(capper.TestExtentVsPlane(BqGePoint3d(-2, 0, 0), BqGePoint3d(-1, 1, 1), 0), -1);
    EXPECT_EQ(capper.TestExtentVsPlane(BqGePoint3d(1, 0, 0), BqGePoint3d(2, 1, 1), 0), 1);
    EXPECT_EQ(capper.TestExtentVsPlane(BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1), 0), 0);
}

TEST(QGxUtil, RelatedColoursPlanesAndViewUpdating) {
    // Mixes the two colours by the last two weights and keeps the first one's alpha: red 0.25 * 1,
    // blue 0.75 * 1, alpha 0.5. In the next check the weights sum to 2, yet white comes back as 1
    // per channel.
    const QGxColor c = QGxUtil::MakeRelatedColor(QGxColor(1, 0, 0, 0.5f), QGxColor(0, 0, 1, 1), 1.0f, 0.25f, 0.75f);
    EXPECT_EQ(c, QGxColor(0.25f, 0.0f, 0.75f, 0.5f));
    EXPECT_EQ(QGxUtil::MakeRelatedColor(QGxColor(1, 1, 1), QGxColor(1, 1, 1), 2.0f, 1.0f, 1.0f), QGxColor(1, 1, 1));

    QGxDrawTarget t;
    t.SetViewport(CRect(0, 0, 100, 100)); // 50 pixels per unit with the default camera
    const BqGePlane p(BqGePoint3d(0, 0, 0), BqGeVector3d::kZAxis);
    const BqGePlane off = QGxUtil::OffsetPlane(p, &t);
    // One pixel is 1 / 50 = 0.02 units. The origin ends up on the positive side, so the plane has
    // moved by one pixel against its normal.
    EXPECT_NEAR(off.signedDistanceTo(BqGePoint3d::kOrigin), 1.0 / 50.0, 1e-12);
    const BqGePlane moved = QGxUtil::TransformPlane(p, BqGeMatrix3d::translation(BqGeVector3d(0, 0, 3)));
    EXPECT_NEAR(moved.signedDistanceTo(BqGePoint3d(0, 0, 3)), 0.0, 1e-12);

    EXPECT_FALSE(QGxSuspendAllViewUpdating::Suspended());
    {
        // Guards may be nested; both end with this block, and only then is updating checked to be
        // running again.
        QGxSuspendAllViewUpdating outer;
        QGxSuspendAllViewUpdating inner;
        EXPECT_TRUE(QGxSuspendAllViewUpdating::Suspended());
    }
    EXPECT_FALSE(QGxSuspendAllViewUpdating::Suspended());
}

TEST(DriverSettings, HealthyByDefaultAndSupportRequestsApplyOnReset) {
    // The settings are static and shared by the whole process, so the test starts from known
    // values.
    QGxDriverSettings::ResetToDefaults();
    EXPECT_EQ(QGxDriverSettings::GetUserOptimizationLevel(), 3);
    EXPECT_EQ(GetVXRSupport(), 2);
    const QGxDriverSettings healthy;
    EXPECT_NE(healthy.GetDriverStatus(), 0);
    EXPECT_NE(healthy.GetShaderStatus(), 0);
    EXPECT_NE(healthy.GetDriverRating(), 1);

    // Set only files a request; the value in force changes at the matching Reset call.
    SetVXRSupport(0);
    SetVXRMultiSampleLevel(2);
    EXPECT_EQ(GetVXRSupport(), 2) << "a request, not yet in force";
    EXPECT_EQ(GetVXRMultiSampleLevel(), 0);
    ResetVXRSupport();
    ResetVXRMultiSampleLevel();
    EXPECT_EQ(GetVXRSupport(), 0);
    EXPECT_EQ(GetVXRMultiSampleLevel(), 2);

    // The user settings survive a save and load through the registry.
    QGxDriverSettings::SetHardwareDriverType(QGxDriverSettings::eD3D10);
    QGxDriverSettings::SetUserForceSoftware(true, L"told so");
    ASSERT_TRUE(QGxDriverSettings::SaveUserSettingsToRegistry().IsOk());
    // Clears the values in memory, so what is read after the load can only have come from the
    // registry.
    QGxDriverSettings::ResetToDefaults();
    EXPECT_EQ(QGxDriverSettings::GetHardwareDriverType(), QGxDriverSettings::eD3D11);
    ASSERT_TRUE(QGxDriverSettings::LoadUserSettingsFromRegistry().IsOk());
    EXPECT_EQ(QGxDriverSettings::GetHardwareDriverType(), QGxDriverSettings::eD3D10);
    WBxString16 reason;
    EXPECT_TRUE(QGxDriverSettings::GetUserForceSoftware(&reason));
    EXPECT_EQ(reason, WBxString16(L"told so"));
    EXPECT_EQ(GetVXRSupport(), 0);
    QGxDriverSettings::ResetToDefaults();
    // Writes the defaults over the test's choices, so later runs do not load a forced software
    // mode.
    ASSERT_TRUE(QGxDriverSettings::SaveUserSettingsToRegistry().IsOk());
}

TEST(LogicalContexts, ImmediateContextsCarryTheirKindAndTheHolderUnapplies) {
    RecordingDrawTarget t;
    {
        // Applies its context on construction and removes it on destruction, so the block must
        // close before the events are compared.
        QGx2DRetainedLogicContextHolder holder(&t);
        QGxBillboardDrawConetxt billboard(BqGePoint3d(1, 2, 3), true);
        EXPECT_EQ(billboard.GetKind(), QGxImmediateDrawConetxt::kBillboard);
        t.ApplyLogicalContext(&billboard);
        t.ApplyLogicalContext(QGxDrawTarget::eBeginImmediateImage);
    }
    // A context object is recorded by its name and a plain enumerator by its number. The holder's
    // removal comes last, and the two contexts applied directly have no removal of their own.
    EXPECT_EQ(t.m_events, (std::vector<std::string>{"Apply <2DRetained>", "Apply <ImmediateRendering>", "Apply 83",
                                                    "UnApply <2DRetained>"}));
    QGxMavrinMaterialLogicalContext mavrin(L"<Mavrin>Steel", 0.0f, 1.0f, -1.0f, nullptr);
    EXPECT_EQ(mavrin.GetName(), WBxString16(L"<Mavrin>Steel"));
}

} // namespace
