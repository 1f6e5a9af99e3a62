/*
 * Tests the factory that makes scene viewers, observers and view options, together with view
 * events and the background strategy. Observer makers are registered under a name; an observer is
 * then made by the maker found, or by a default when there is none. Viewers and the material query
 * come from a core module, so those checks need it to be loadable. The remaining tests use their
 * objects directly, without the factory.
 */
#include "graphics/SceneViewerFactory.h"

#include "appearance/rendering/RenderingStyle.h"
#include "graphics/BackGroundStrategy.h"
#include "graphics/SceneViewObserver.h"
#include "graphics/SceneViewer.h"
#include "graphics/ViewEvent.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "scene/BBox.h"
#include "tndata/graphics/GraphicsTest.h"

namespace {

using SceneViewerFactory = GraphicsTest;

// Counts live makers, so a test can see when the factory destroys those it took over.
int g_makersAlive = 0;

// Marks its observers by making them inactive, which sets them apart from the default ones, and
// counts its own construction and destruction.
class CountingObserverMaker : public ISceneViewObserverMaker {
public:
    CountingObserverMaker() { ++g_makersAlive; }
    ~CountingObserverMaker() override { --g_makersAlive; }
    // Returns a new observer that the caller owns; the test puts it in a unique_ptr.
    TNxSceneViewObserver* CreateSceneRenderObserver(const PKeRef<TNxGroupNode>& root) override {
        auto* observer = new TNxSceneViewObserver(root);
        observer->SetActive(false);
        return observer;
    }
};

TEST_F(SceneViewerFactory, FirstObserverMakerStaysAndMakersAreDestroyed) {
    TNxSceneViewerFactory* factory = TNxSceneViewerFactory::Instance();
    auto* first = new CountingObserverMaker();
    auto* second = new CountingObserverMaker();
    factory->AddObserverMaker(L"Obs", first);
    // The name is already taken, so this maker is not stored. The factory does not own it, and the
    // test deletes it below.
    factory->AddObserverMaker(L"Obs", second);
    EXPECT_EQ(factory->GetObserverMaker(L"Obs"), first);
    EXPECT_EQ(factory->GetObserverMaker(L"obs"), nullptr) << "names compare by character code";
    delete second;

    // An inactive observer proves that the registered maker was used.
    std::unique_ptr<TNxSceneViewObserver> made(factory->CreateSceneRenderObserver(L"Obs", nullptr));
    EXPECT_FALSE(made->IsActive());
    // An unknown name gives a plain active observer and not null. With a null root, its bounding
    // boxes are empty.
    std::unique_ptr<TNxSceneViewObserver> plain(factory->CreateSceneRenderObserver(L"none", nullptr));
    EXPECT_TRUE(plain->IsActive());
    EXPECT_TRUE(plain->BoundingBox(nullptr).IsEmpty());
    EXPECT_TRUE(plain->BoundingBoxViewDependent(nullptr).IsEmpty());
    EXPECT_EQ(plain->GetHighlightColor(), QGxColor(1, 1, 1, 1));
    std::vector<WBxString16> names;
    plain->Dump_Name(names);
    ASSERT_FALSE(names.empty());
    // The concrete class name comes last in the list, after those of any base classes.
    EXPECT_EQ(names.back(), WBxString16(L"TNxSceneViewObserver"));

    // One maker is still alive here, the first; the count falls to 0 only if destroying the
    // factory destroys it as well.
    TNxSceneViewerFactory::Destroy();
    EXPECT_EQ(g_makersAlive, 0) << "the factory runs each maker's destructor";
}

TEST_F(SceneViewerFactory, CoreModuleMakesTheViewers) {
    std::unique_ptr<TNxSceneViewerBase> viewer(TNxSceneViewerFactory::Instance()->CreateSceneViewer());
    ASSERT_NE(viewer, nullptr) << "the core module lies beside the library";
    TNxSceneViewObserver observer;
    EXPECT_TRUE(viewer->AddSceneObserver(&observer));
    EXPECT_EQ(viewer->GetSceneObservers().size(), 1u);
    // The observer is a local object declared after the viewer and is destroyed first, so it is
    // removed while both exist.
    EXPECT_TRUE(viewer->RemoveSceneObserver(&observer));
    viewer->SetRenderStyle(TNxRenderStyle::eMeshSilhouettes, true);
    EXPECT_TRUE(viewer->IsRenderStyleOn(TNxRenderStyle::eMeshSilhouettes));
    EXPECT_EQ(viewer->GetGraphicsContext(), nullptr) << "no client context";

    std::unique_ptr<TNxSceneViewOptions> options(TNxSceneViewerFactory::Instance()->CreateViewOptions());
    ASSERT_NE(options->GetBackGroundStrategy(), nullptr);
    EXPECT_TRUE(options->GetBackGroundStrategy()->IsUsingGradedBackground());

    // The material query leaves its outputs alone without the core's export.
    QGxColor ambient(0.5f, 0.5f, 0.5f);
    QGxColor diffuse, specular, emissive;
    float shininess = 3.0f, transparency = 0.0f;
    // With a null style the shininess set above must still be 3 after the call.
    TNxSceneViewerFactory::GetMaterialAttrbutes(nullptr, ambient, diffuse, specular, emissive, shininess, transparency,
                                                false);
    EXPECT_EQ(shininess, 3.0f);

    // The core's query reads the style's material; asked for the drawn material, a nearly opaque one is opaque.
    TNxRegisterMetaTypes();
    PKeDatabase doc(L"materials");
    FWxRenderingStyle* style = FWxRenderingStyle::CreateStyle(doc.GetSegment(), L"Frosted", 1);
    // The diffuse alpha of 0.75 is the value to watch, since the transparency expected below is
    // derived from it.
    style->SetRenderAttributes(QGxMaterial(QGxColor(0.1f, 0.1f, 0.1f, 1), QGxColor(0.2f, 0.4f, 0.6f, 0.75f),
                                           QGxColor(1, 1, 1, 1), QGxColor(0, 0, 0, 1), 40.0f));
    // The first pass reads the material as stored, the second as drawn. Transparency is 1 minus
    // the diffuse alpha: 1 - 0.75 = 0.25 as stored, and 1 - 1 = 0 once the alpha is raised to 1.
    for (const bool drawn : {false, true}) {
        TNxSceneViewerFactory::GetMaterialAttrbutes(style, ambient, diffuse, specular, emissive, shininess,
                                                    transparency, drawn);
        EXPECT_EQ(ambient, QGxColor(0.1f, 0.1f, 0.1f, 1));
        EXPECT_EQ(diffuse, QGxColor(0.2f, 0.4f, 0.6f, drawn ? 1.0f : 0.75f));
        EXPECT_EQ(specular, QGxColor(1, 1, 1, 1));
        EXPECT_EQ(shininess, 40.0f);
        EXPECT_FLOAT_EQ(transparency, drawn ? 0.0f : 0.25f);
    }
}

TEST_F(SceneViewerFactory, ViewEventsCompareTheirWindows) {
    auto* window = reinterpret_cast<HWND>(std::uintptr_t{0x10});
    const TNxViewEvent a(nullptr, window, TNxViewEvent::eViewCreated);
    // Differs from the first event in its window alone, so the inequality below must come from the
    // handle.
    const TNxViewEvent b(nullptr, reinterpret_cast<HWND>(std::uintptr_t{0x20}), TNxViewEvent::eViewCreated);
    EXPECT_TRUE(a.Equal(*a.Clone()));
    EXPECT_FALSE(a.Equal(b));
    EXPECT_FALSE(TNxViewEvent::HasListeners());
    TNxViewEvent::AddListener();
    EXPECT_TRUE(TNxViewEvent::HasListeners());
    // The listener count is static, so the addition is undone to leave none for later tests.
    TNxViewEvent::RemoveListener();
}

TEST_F(SceneViewerFactory, BackgroundOverridesNeedBothColours) {
    TNxBackGroundStrategy background;
    background.SetIsUsingGradedBackground(false);
    background.SetBackgroundColor1(QGxColor(1, 0, 0));
    // One valid colour is not enough: with notAColor as the second, the strategy stays ungraded
    // and keeps its own red.
    background.SetOverrideTopBottomBkColor(QGxColor(0, 1, 0), QGxColor::notAColor);
    EXPECT_FALSE(background.IsUsingGradedBackground());
    EXPECT_EQ(background.GetBackgroundColor1(), QGxColor(1, 0, 0));
    // With both colours valid the override wins. It turns grading on although that was set to
    // false, and the getters return green and blue in place of the strategy's own colours.
    background.SetOverrideTopBottomBkColor(QGxColor(0, 1, 0), QGxColor(0, 0, 1));
    EXPECT_TRUE(background.IsUsingGradedBackground());
    EXPECT_EQ(background.GetBackgroundColor1(), QGxColor(0, 1, 0));
    EXPECT_EQ(background.GetBackgroundColor2(), QGxColor(0, 0, 1));
    const TNxBackGroundStrategy copy = background;
    std::int32_t x = 0, y = 0;
    copy.GetTileCount(x, y);
    // Checks the sum alone, so it fixes the total of the copied tile counts but not each one.
    EXPECT_EQ(x + y, 4);
}

} // namespace
