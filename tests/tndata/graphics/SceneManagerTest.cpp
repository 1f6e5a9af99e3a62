/*
 * Tests how the scene manager picks a graphics factory and what it sets up. Driver settings are
 * written first, then TNxDataUtil::GetSceneManager builds the manager, and the settings are read
 * back because a failed driver changes them. Other tests close and reopen the manager to see what
 * outlives it, look up the built-in styles by number, and push and pop font managers.
 */
#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "appearance/styles/TextureStyleManager.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "qg/FontManager.h"
#include "qg/ImageStyle.h"
#include "tndata/graphics/GraphicsTest.h"

namespace {

// One row of the table below: the first fields are settings made before the manager exists, and
// the rest are the results, including settings that the fallback rewrites.
struct FactoryCase {
    const char* what;
    std::int32_t driverType;
    std::int32_t optimisation;
    std::int32_t featureLevel;
    const wchar_t* failing; // the kind made to fail, or null
    const wchar_t* factory; // the factory made
    bool hardware;
    std::size_t logLines;
    std::int32_t optimisationAfter;
    std::int32_t driverTypeAfter;
    std::int32_t changeFlagsAfter;
};

// Joins the shared graphics fixture with a parameter, so each row runs in a fixture object of its
// own.
class SceneManagerFactory : public GraphicsTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(SceneManagerFactory, FallsBackAsTheDriverSettingsAllow) {
    const FactoryCase& c = GetParam();
    // The settings must be in place before the scene manager is fetched, since the factory is
    // chosen during that call.
    QGxDriverSettings::SetHardwareDriverType(c.driverType);
    QGxDriverSettings::SetUserOptimizationLevel(c.optimisation);
    QGxDriverSettings::SetFeatureLevel(c.featureLevel);
    // Makes the named kind of factory fail, which forces the fallback; a null name leaves every
    // kind as it was.
    if (c.failing)
        QGxFactoryFactory::SetKindFails(c.failing, true);

    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(TNxSceneManager::GetGraphicsFactory(), nullptr);
    EXPECT_EQ(TNxSceneManager::GetGraphicsFactory()->GetName(), WBxString16(c.factory));
    EXPECT_EQ(manager->IsHardware(), c.hardware);
    EXPECT_EQ(QGxDriverSettings::GetLog().size(), c.logLines);
    EXPECT_EQ(QGxDriverSettings::GetUserOptimizationLevel(), c.optimisationAfter);
    EXPECT_EQ(QGxDriverSettings::GetHardwareDriverType(), c.driverTypeAfter);
    EXPECT_EQ(QGxDriverSettings::GetDriverTypeChange(), c.changeFlagsAfter);
    // Consolidation and its level-of-detail variant go together and are off at feature level 1
    // alone.
    EXPECT_EQ(TNxBridgeUtility::EnableConsolidation(), c.featureLevel != 1);
    EXPECT_EQ(TNxBridgeUtility::EnableConsolidationLOD(), c.featureLevel != 1);
}

// When D3D10 fails at optimisation level 3, the result is GDI, two log lines, level 0 and change
// flag 2. The same failure at level 0 has nothing left to lower, so it logs nothing and sets no
// flag. Types 5 and -1 also give GDI but count as no failure. A failed type 1 is stored as 3
// afterwards.
INSTANTIATE_TEST_SUITE_P(
    Drivers, SceneManagerFactory,
    ::testing::Values(FactoryCase{"d3d11", 3, 3, 3, nullptr, L"D3D11", true, 0, 3, 3, 0},
                      FactoryCase{"d3d10", 2, 3, 3, nullptr, L"D3D10", true, 0, 3, 2, 0},
                      FactoryCase{"d3d9 takes d3d11", 0, 3, 2, nullptr, L"D3D11", true, 0, 3, 0, 0},
                      FactoryCase{"no hardware name", 5, 3, 3, nullptr, L"GDI", false, 0, 3, 5, 0},
                      FactoryCase{"negative type", -1, 3, 3, nullptr, L"GDI", false, 0, 3, -1, 0},
                      FactoryCase{"fail at level 0", 2, 0, 3, L"D3D10", L"GDI", false, 0, 0, 2, 0},
                      FactoryCase{"fail at level 3", 2, 3, 3, L"D3D10", L"GDI", false, 2, 0, 2, 2},
                      FactoryCase{"fail d3d11", 1, 3, 3, L"D3D11", L"GDI", false, 2, 0, 3, 2},
                      FactoryCase{"feature level 1", 3, 3, 1, nullptr, L"D3D11", true, 0, 3, 3, 0}),
    [](const ::testing::TestParamInfo<FactoryCase>& info) {
        // Test names may hold only letters, digits and underscores, so other characters are
        // replaced: "fail at level 0" becomes "fail_at_level_0". Names must stay distinct after
        // this.
        std::string name = info.param.what;
        // The cast inside matters because std::isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

using SceneManager = GraphicsTest;

TEST_F(SceneManager, ChangeFlagTwoTrustsTheHardwareAgain) {
    QGxDriverSettings::SetHardwareDriverType(1);
    QGxDriverSettings::SetUserOptimizationLevel(0);
    // Flag 2 is the mark that a failed driver leaves behind. Finding it, the manager raises the
    // level from 0 back to 3 and clears the flag.
    QGxDriverSettings::SetDriverTypeChange(2);
    TNxDataUtil::GetSceneManager();
    EXPECT_EQ(QGxDriverSettings::GetUserOptimizationLevel(), 3);
    EXPECT_EQ(QGxDriverSettings::GetDriverTypeChange(), 0);
}

TEST_F(SceneManager, ReleasesTheFactoryOnlyWhenTheSettingsChanged) {
    TNxDataUtil::GetSceneManager();
    // A weak pointer watches the factory without keeping it alive, so its expiry shows when the
    // factory was released.
    const std::weak_ptr<QGxFactory> first = TNxSceneManager::GetGraphicsFactory()->GetLifetime();
    TNxDataUtil::CloseSceneManager();
    TNxDataUtil::GetSceneManager();
    EXPECT_FALSE(first.expired()) << "same settings: the factory is reused";

    TNxDataUtil::CloseSceneManager();
    // The support setting changes while no manager is open; the next one notices the difference
    // and drops the old factory.
    SetVXRSupport(0);
    ResetVXRSupport();
    TNxDataUtil::GetSceneManager();
    EXPECT_TRUE(first.expired()) << "support switched off: the factory is made again";
}

TEST_F(SceneManager, MakesTheBuiltInStyles) {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    QGxMarkerStyle* markers = manager->GetMarkerStyleMgr()->GetStyle(43000);
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->GetImageCount(), 19);
    QGxTextureStyle* textures = manager->GetTextureStyleMgr()->GetStyle(43000);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->GetImageCount(), 3);
    EXPECT_EQ(textures->GetFlags(1), 1);
    EXPECT_EQ(manager->GetTextureStyleMgr()->GetStyle(43001)->GetImageCount(), 3);
    // These styles must exist although they hold no images, so a missing style and an empty one
    // are told apart.
    for (std::int32_t empty : {43004, 43007}) {
        ASSERT_NE(manager->GetTextureStyleMgr()->GetStyle(empty), nullptr) << empty;
        EXPECT_EQ(manager->GetTextureStyleMgr()->GetStyle(empty)->GetImageCount(), 0) << empty;
    }

    TNxTextStyleManager* text = manager->GetTextStyleMgr();
    for (std::int32_t id : {43000, 43001, 43002, 43003, 43004, 43005})
        EXPECT_NE(text->GetStyle(id), nullptr) << id;
    QGxTextStyleTemplate symbol;
    // The template is filled through the second argument and is valid only if the call returns
    // true.
    ASSERT_TRUE(text->GetStyleTemplate(43003, symbol));
    EXPECT_EQ(symbol.GetFaceName(), WBxString16(L"QXGDT"));
    EXPECT_FLOAT_EQ(symbol.GetHeight(), 0.3f);
}

TEST_F(SceneManager, FontManagerStackKeepsTheHostsManager) {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    QGxFontManager* own = manager->GetFontManager();
    ASSERT_NE(own, nullptr);
    // Destroying the scene manager with the host's manager on top must leave it alone.
    auto* host = new QGxFontManager();
    manager->PushFontManager(host);
    EXPECT_EQ(manager->GetFontManager(), host);
    // The manager has to be closed before the host's font manager is deleted, because that one is
    // still on its stack. If closing deleted it too, the next line would delete it twice.
    TNxDataUtil::CloseSceneManager();
    delete host;

    manager = TNxDataUtil::GetSceneManager();
    // A new manager starts with one font manager on its stack. After that is popped, both a
    // further pop and the getter give null.
    EXPECT_NE(manager->PopFontManager(), nullptr);
    EXPECT_EQ(manager->PopFontManager(), nullptr);
    EXPECT_EQ(manager->GetFontManager(), nullptr);
}

} // namespace
