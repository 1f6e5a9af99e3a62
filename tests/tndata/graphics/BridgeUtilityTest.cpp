/*
 * Checks how the static TNxBridgeUtility calls load, question and unload a rendering module, and
 * how the spatial database factory and the render item record keep their data. The fixture unloads
 * what is there and reverses the module order before a test, then puts the order back afterwards.
 * A test drives the utility and reads the effect through counters and preset answers in a state
 * block that the module itself exports. Support level and module order outlive a single call, so
 * they have to be set before the call that loads a module.
 */
#include "graphics/BridgeUtility.h"

#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/SpatialDBFactory.h"
#include "graphics/VXRRenderItemData.h"
#include "tndata/graphics/FakeGraphicsSystem.h"
#include "tndata/graphics/GraphicsTest.h"
#include "wbx/TextCommand.h"
#include "win/Module.h"

#include <thread>

namespace {

/// Prefers the stand-in module ("VXRBridge") for the test's life.
class BridgeUtility : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Termination comes first, so the next call that needs a module has to choose one afresh
        // and does so under the new order.
        TNxBridgeUtility::TerminateVXR();
        TNxBridgeUtility::SetModuleOrder(false);
    }
    void TearDown() override {
        GraphicsTest::TearDown();
        TNxBridgeUtility::SetModuleOrder(true);
    }
    // Loads the same DLL the utility uses and asks it for its state block; null means that the
    // module or its export was not found. The reference LoadLibraryW takes is not given back here,
    // so the DLL stays mapped and the returned pointer can still be read after TerminateVXR.
    static FakeGraphicsSystemState* Fake() {
        HMODULE module = LoadLibraryW(L"VXRBridge.dll");
        auto* state =
            module ? reinterpret_cast<FakeGraphicsSystemStateFn>(GetProcAddress(module, "FakeGraphicsSystemState"))
                   : nullptr;
        return state ? state() : nullptr;
    }
};

TEST_F(BridgeUtility, GatedCallsDoNotLoadTheModule) {
    SetVXRSupport(1);
    ResetVXRSupport();
    EXPECT_EQ(TNxBridgeUtility::GetVirtualDevice(), nullptr);
    EXPECT_FALSE(TNxBridgeUtility::LoadIBLGeometry(*TNxGraphicsContext().GetIBLBackDrop(), false));
    EXPECT_EQ(TNxBridgeUtility::GetMaterialThumbnail(L"x"), nullptr);
    EXPECT_FALSE(TNxBridgeUtility::IsModuleLoaded());
    // The module's name is given even while no module is loaded.
    EXPECT_EQ(WBxString16(GetCurrentRenderingModule()).IsEmpty(), false);

    EXPECT_EQ(TNxBridgeUtility::GetMavrinAssetID(L""), WBxString16()) << "empty name: the module is not asked";
    EXPECT_FALSE(TNxBridgeUtility::IsModuleLoaded());
    const WBxString16 id = TNxBridgeUtility::GetMavrinAssetID(L"Steel");
    ASSERT_TRUE(TNxBridgeUtility::IsModuleLoaded()) << "support level 1 still asks the module";
    EXPECT_EQ(id.Left(6), WBxString16(L"Steel@"));
    // "Steel@" fills positions 0 to 5 and a two-letter language 6 and 7, which puts the hyphen at
    // 8.
    EXPECT_EQ(id.Find(L'-'), 8) << "language, hyphen, country";
    EXPECT_EQ(WBxString16(GetCurrentRenderingModule()), WBxString16(L"VXRBridge.dll"));
}

TEST_F(BridgeUtility, FeatureLevelIsKeptUntilSupportGoesOff) {
    FakeGraphicsSystemState* fake = Fake();
    ASSERT_NE(fake, nullptr);
    fake->featureLevel = 0;
    // The counters live as long as the DLL stays mapped, so they are compared with a starting
    // value and not with zero.
    const std::int32_t calls = fake->featureCalls;
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 0);
    fake->featureLevel = 45;
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 45) << "a 0 answer is asked again";
    fake->featureLevel = 30;
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 45);
    // Two calls reached the module, for the answers 0 and 45. The third question was met from the
    // kept 45, although the module would have said 30 by then.
    EXPECT_EQ(fake->featureCalls, calls + 2);
    SetVXRSupport(0);
    ResetVXRSupport();
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 0);
    SetVXRSupport(2);
    ResetVXRSupport();
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 30);
}

TEST_F(BridgeUtility, TerminateReleasesTheFactoryAndForgetsTheModule) {
    FakeGraphicsSystemState* fake = Fake();
    ASSERT_NE(fake, nullptr);
    fake->featureLevel = 50;
    TNxGraphicsContext& global = TNxDataUtil::GetGlobalGraphicsContext();
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 50);
    EXPECT_NE(TNxSpatialDBFactory::Instance(), nullptr);
    EXPECT_EQ(TNxBridgeUtility::GetRetainedRenderer(TNxRenderParams::eDerivedRendering1), nullptr);
    const std::int32_t rendererCalls = fake->rendererCalls;
    EXPECT_GT(rendererCalls, 0);
    const std::int32_t terminated = fake->terminateCalls;

    TNxBridgeUtility::TerminateVXR();
    EXPECT_EQ(fake->terminateCalls, terminated + 1);
    EXPECT_EQ(TNxSceneManager::GetGraphicsFactory(), nullptr);
    EXPECT_EQ(fake->factory, nullptr) << "the module was told the factory went";
    EXPECT_EQ(global.GetDrawTarget(), nullptr) << "global contexts released";
    EXPECT_EQ(TNxSpatialDBFactory::Existing(), nullptr);
    EXPECT_FALSE(TNxBridgeUtility::IsModuleLoaded());

    // The next module loaded is asked, never the unloaded one's cached export.
    TNxBridgeUtility::SetModuleOrder(true);
    TNxBridgeUtility::GetRetainedRenderer(TNxRenderParams::eDerivedRendering1);
    EXPECT_EQ(WBxString16(GetCurrentRenderingModule()), WBxString16(L"VXRScene.dll"));
    // The count has not moved, so the request went to VXRScene.dll and not through a pointer kept
    // from the first module.
    EXPECT_EQ(fake->rendererCalls, rendererCalls);
    TNxBridgeUtility::TerminateVXR();
    TNxBridgeUtility::SetModuleOrder(false);

    // A later call loads the module again and resolves its exports anew.
    fake->featureLevel = 41;
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 41);
    EXPECT_EQ(TNxBridgeUtility::GetRetainedRenderer(TNxRenderParams::eDerivedRendering1), nullptr);
    EXPECT_NE(TNxBridgeUtility::MakeUniqueString(L"key"), nullptr);
}

TEST_F(BridgeUtility, StopwatchBudget) {
    TNxBridgeUtility::SetAllowedMaxFrameTime(0);
    TNxBridgeUtility::BeginTimeWatch();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // The sleep lasts at least 3 ms, which is over a budget of 0. The same running watch is then
    // within a budget of 100000, so the budget is compared at the time of the question.
    EXPECT_TRUE(TNxBridgeUtility::IsRunningOutTime());
    TNxBridgeUtility::SetAllowedMaxFrameTime(100000);
    EXPECT_FALSE(TNxBridgeUtility::IsRunningOutTime());
    TNxBridgeUtility::EndTimeWatch();
    EXPECT_GE(TNxBridgeUtility::GetLastFrameTime(), 3);
}

// A copy would delete the makers a second time.
static_assert(!std::is_copy_constructible_v<TNxSpatialDBFactory> && !std::is_copy_assignable_v<TNxSpatialDBFactory>);

TEST_F(BridgeUtility, SpatialFactoryKeepsItsBuiltInMaker) {
    TNxSpatialDBFactory* factory = TNxSpatialDBFactory::Instance();
    ISpatialDBMaker* builtIn = factory->GetMaker(1);
    ASSERT_NE(builtIn, nullptr);
    auto* other = new TNxVXRSpatialDBMaker();
    factory->AddMaker(1, other);
    // A number that is taken keeps its maker, and the rejected one stays with the caller, who
    // deletes it below.
    EXPECT_EQ(factory->GetMaker(1), builtIn);
    delete other;
    EXPECT_EQ(factory->CreateSpatialDBBridge(0, 0), nullptr);
    factory->RemoveMaker(1);
    EXPECT_EQ(factory->GetMaker(1), nullptr);
    EXPECT_EQ(factory->CreateRetainedSceneNode(nullptr), nullptr);
    factory->ClearRetainedRenderers();
}

TEST(VXRRenderItemData, StartsAtOneAndZeroesAndCopiesWhole) {
    TNxVXRRenderItemData item;
    EXPECT_EQ(item.m_count, 1);
    for (const std::int32_t word : item.m_words)
        EXPECT_EQ(word, 0);
    EXPECT_EQ(item.m_key, 0);
    EXPECT_FALSE(item.m_asset);
    EXPECT_TRUE(item.m_firstMatrix.isEqualTo(BqGeMatrix3d::kIdentity));
    item.m_values3 = {4, 5};
    item.m_words[18] = 7;
    item.m_name = L"part";
    item.m_thirdMatrix = BqGeMatrix3d::translation({1, 2, 3});
    TNxVXRRenderItemData copy(item);
    item.ClearAllData();
    // The copy is compared with the item after ClearAllData, so one check shows both that the copy
    // took the values and that the item still has them.
    EXPECT_EQ(copy.m_values3, item.m_values3) << "clearing keeps the data";
    EXPECT_EQ(copy.m_words[18], 7);
    EXPECT_EQ(copy.m_name, WBxString16(L"part"));
    EXPECT_TRUE(copy.m_thirdMatrix.isEqualTo(item.m_thirdMatrix));
}

} // namespace
