#include "graphics/IBLBackDrop.h"

#include "appearance/styles/TextureStyleManager.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "tests/support/RecordingDrawTarget.h"
#include "tndata/graphics/FakeGraphicsSystem.h"
#include "tndata/graphics/GraphicsTest.h"

namespace {

/// The stand-in module, preferred for the test's life.
class BackdropTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The running module is shut down before the order changes, so the next start chooses
        // under the new order.
        TNxBridgeUtility::TerminateVXR();
        TNxBridgeUtility::SetModuleOrder(false);
        // Loading by name yields the instance already in the process if there is one, so the state
        // set here is the state the library meets. The handle is not released, which keeps the
        // pointer into the module valid.
        HMODULE module = LoadLibraryW(L"VXRBridge.dll");
        auto* state =
            module ? reinterpret_cast<FakeGraphicsSystemStateFn>(GetProcAddress(module, "FakeGraphicsSystemState"))
                   : nullptr;
        fake = state ? state() : nullptr;
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null
        // pointer.
        ASSERT_NE(fake, nullptr);
        // The block lives in the module and outlasts a single test, so calls and settings left by
        // the previous test are wiped here.
        fake->iblCalls = 0;
        fake->iblSucceeds = false;
        fake->iblImage = -1;
    }
    void TearDown() override {
        GraphicsTest::TearDown();
        // The order is put back only after the base teardown has ended the graphics system that
        // was started under the other one.
        TNxBridgeUtility::SetModuleOrder(true);
    }
    /// Texture style 43004 with one image; its id.
    std::int32_t BackdropImage() {
        TNxTextureStyleManager* textures = TNxDataUtil::GetSceneManager()->GetTextureStyleMgr();
        textures->AddStyle(43004);
        return textures->GetStyle(43004)->AddImage(std::make_unique<QGxImage>(2, 2));
    }
    FakeGraphicsSystemState* fake = nullptr;
};

} // namespace

TEST(IBLBackDrop, MapTypesFollowTheImageProportions) {
    struct Case {
        std::int32_t w, h, kind, expected;
    };
    // 2:1 gives 1 and 4:3 gives 3, while a square is decided by the kind: 4 for kind 1, 0 for kind
    // 0. Other shapes get 2. 1000 x 999 guards against integer division, where 1000 / 999 is 1 and
    // would pass for a square; the zero sides guard against dividing by zero.
    for (const Case c : {Case{1024, 768, 0, 3}, Case{768, 1024, 0, 2}, Case{2048, 1024, 0, 1}, Case{512, 512, 1, 4},
                         Case{512, 512, 0, 0}, Case{0, 512, 1, 2}, Case{640, 0, 1, 2}, Case{1000, 999, 0, 2}}) {
        TNxIBLBackDrop backdrop;
        backdrop.SetMapTypeByDimension(c.w, c.h, c.kind);
        EXPECT_EQ(backdrop.MapType(), c.expected) << c.w << " x " << c.h << " kind " << c.kind;
    }
}

TEST(IBLBackDrop, ANewEnvironmentStartsAgainAndCopiesCompareByWhatTheyShow) {
    TNxIBLBackDrop backdrop;
    // The id has to come first, because a different id resets the directory, the enabled flag, the
    // brightness and the map type.
    backdrop.SetIBLID(L"studio");
    backdrop.SetIBLDirectory(L"C:\\environments\\studio");
    backdrop.Enable(true);
    backdrop.Brightness(2.0f);
    // A square of kind 1 gives type 4, so the return to 2 after the new id below is a visible
    // change.
    backdrop.SetMapTypeByDimension(512, 512, 1);
    backdrop.SetIBLID(L"studio"); // the same one: nothing changes
    EXPECT_TRUE(backdrop.IsEnabled());
    EXPECT_EQ(backdrop.GetIBLDirectory(), WBxString16(L"C:\\environments\\studio"));

    TNxIBLBackDrop copy(backdrop);
    EXPECT_FALSE(copy.DiffCompare(backdrop));
    copy.Brightness(0.5f);
    copy.Enable(false);
    EXPECT_FALSE(copy.DiffCompare(backdrop)) << "brightness and the enabled flag do not count";
    copy.SetIBLRotation(90.0f);
    EXPECT_TRUE(copy.DiffCompare(backdrop));

    backdrop.SetIBLID(L"garden");
    EXPECT_FALSE(backdrop.IsEnabled());
    EXPECT_TRUE(backdrop.GetIBLDirectory().IsEmpty());
    EXPECT_EQ(backdrop.MapType(), 2);
    EXPECT_EQ(backdrop.Brightness(), 1.0f);
    EXPECT_TRUE(backdrop.BoundingBox().IsEmpty()) << "disabled";
}

TEST_F(BackdropTest, LoadsOnceAndAnswersWhatTheLoadGave) {
    TNxIBLBackDrop failing;
    failing.Enable(true);
    EXPECT_FALSE(failing.LoadGeometry(true)) << "a failed load is no success";
    // The second call must repeat the remembered failure without asking the module again.
    EXPECT_FALSE(failing.LoadGeometry(true));
    EXPECT_EQ(fake->iblCalls, 1) << "not retried";
    EXPECT_TRUE(failing.BoundingBox().IsEmpty());

    fake->iblSucceeds = true;
    TNxIBLBackDrop backdrop;
    backdrop.SetIBLScale(3.0f);
    EXPECT_TRUE(backdrop.LoadGeometry(true));
    EXPECT_TRUE(backdrop.BoundingBox().IsEmpty()) << "loaded but disabled";
    backdrop.Enable(true);
    const BBox box = backdrop.BoundingBox();
    ASSERT_FALSE(box.IsEmpty()) << "the box of geometry loaded before it was asked";
    // The loaded geometry reaches from -1 to 1, so a scale of 3 gives 3 and -3.
    EXPECT_NEAR(box.Max().x, 3.0, 1e-6);
    EXPECT_NEAR(box.Min().y, -3.0, 1e-6);
    // One call for the failing backdrop and one for this one: neither enabling it nor asking for
    // its box loads again.
    EXPECT_EQ(fake->iblCalls, 2);

    // Assignment takes the environment and drops the old geometry.
    TNxIBLBackDrop other;
    other.SetIBLID(L"elsewhere");
    backdrop = other;
    EXPECT_TRUE(backdrop.GetGeometry().empty());
}

TEST_F(BackdropTest, ImagesStayWhileAnyPieceUsesThem) {
    const std::int32_t image = BackdropImage();
    QGxTextureStyle* style = TNxDataUtil::GetSceneManager()->GetTextureStyleMgr()->GetStyle(43004);
    ASSERT_NE(style->GetImage(image), nullptr);
    fake->iblSucceeds = true;
    fake->iblImage = image;
    // Held by pointer so that the test decides when each backdrop gives up its use of the image.
    auto first = std::make_unique<TNxIBLBackDrop>();
    auto second = std::make_unique<TNxIBLBackDrop>();
    ASSERT_TRUE(first->LoadGeometry(true));
    ASSERT_TRUE(second->LoadGeometry(true));
    EXPECT_EQ(TNxBackDropImageManager::Get().Count(image), 2);
    first.reset();
    EXPECT_NE(style->GetImage(image), nullptr);
    second.reset();
    EXPECT_EQ(style->GetImage(image), nullptr) << "the last user dropped it";
    EXPECT_EQ(TNxBackDropImageManager::Get().Count(image), 0);
}

TEST_F(BackdropTest, DrawsItsPiecesTexturedInThePlanesFrameAndPutsTheTargetBack) {
    const std::int32_t image = BackdropImage();
    fake->iblSucceeds = true;
    fake->iblImage = image;
    TNxGraphicsContext graphics;
    auto* target = new RecordingDrawTarget();
    graphics.GetDrawTargetStack().Push(target, true);
    TNxIBLBackDrop& backdrop = *graphics.GetIBLBackDrop();
    backdrop.SetIBLRotation(90.0f);
    const int depth = target->GetPushDepth();
    // The test never calls LoadGeometry, so Draw has to bring the geometry in itself.
    backdrop.Draw(&graphics, false);
    // Equal depths mean that each state pushed while drawing was popped again; a leftover would
    // leak into whatever is drawn next.
    EXPECT_EQ(target->GetPushDepth(), depth);
    const auto triangles = target->OfKind(RecordedPrimitive::eTriangle);
    ASSERT_EQ(triangles.size(), 2u);
    // The backdrop's axes take (1, -1) to (-1, -1), and a quarter turn about z takes that to (1, -1).
    const BqGePoint3d corner(1, -1, 0);
    const BqGePoint3d unturned(-1, -1, 0); // goes to (-1, 1), then to (-1, -1)
    bool found = false;
    // Either triangle may hold the corner, and at any index, so one match among all the vertices
    // is enough.
    for (const RecordedPrimitive* t : triangles)
        for (const BqGePoint3d& p : t->m_world)
            found |= p.distanceTo(corner) < 1e-5;
    EXPECT_TRUE(found);
    // The same frame read directly from the backdrop: this tells a wrong matrix from a right one
    // that the drawing did not use.
    EXPECT_LT((backdrop.GetMatrix(&graphics) * unturned).distanceTo(BqGePoint3d(-1, -1, 0)), 1e-5);
    target->Forget();
    backdrop.Draw(&graphics, true);
    ASSERT_EQ(target->OfKind(RecordedPrimitive::eTriangle).size(), 2u);
    EXPECT_EQ(target->OfKind(RecordedPrimitive::eTriangle)[0]->m_colors.size(), 3u) << "vertex colours";
}
