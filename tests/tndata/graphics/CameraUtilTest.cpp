/*
 * Checks the matrix products taken along a scene path and the fitting of a camera to a group's
 * bounding box. The scenes are built from small example nodes in a document that the fixture makes
 * for each test and drops before the graphics are taken down. Failed calls are checked along with
 * good ones, since the path functions also reset the result matrix.
 */
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "scene/BBox.h"
#include "scene/traversal/ScenePath.h"
#include "tndata/graphics/GraphicsTest.h"
#include "tndata/scene/SceneTestSupport.h"

namespace {

class CameraUtil : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ExRegisterMetaTypes();
        doc = std::make_unique<PKeDatabase>(L"camera-doc");
    }
    void TearDown() override {
        doc.reset();
        GraphicsTest::TearDown();
    }
    PKeSegment* seg() { return doc->GetSegment(); }
    std::unique_ptr<PKeDatabase> doc;
};

TEST_F(CameraUtil, PathTransformsMultiplyFromTheRoot) {
    ExRootNode* root = ExMake<ExRootNode>(seg());
    ExBoxNode* box = ExMake<ExBoxNode>(seg(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1));
    const BqGeMatrix3d shift = BqGeMatrix3d::translation({1, 0, 0});
    const BqGeMatrix3d turn = BqGeMatrix3d::rotation(0.5, {0, 0, 1});
    ExInstanceNode* outer = ExMake<ExInstanceNode>(seg(), shift, PKeRef<TNxSceneNode>(box));
    ExInstanceNode* inner = ExMake<ExInstanceNode>(seg(), turn, PKeRef<TNxSceneNode>(box));
    root->AddChild(outer);

    TNxScenePath path;
    // Only the path joins these nodes; the inner instance is not a child of the outer one. The
    // product is therefore taken from the path and not from the scene's own links.
    for (TNxSceneNode* node : std::initializer_list<TNxSceneNode*>{root, outer, inner, box})
        path.Push(PKeRef<TNxSceneNode>(node));
    BqGeMatrix3d m;
    struct Case {
        int trim;
        bool ok;
        BqGeMatrix3d expected;
    };
    // The number says how many nodes are dropped from the leaf end. Dropping 1 removes the box,
    // which has no matrix; dropping 2 removes the inner turn as well; dropping all 4 is allowed
    // and gives identity. 5 and -1 fail, also with identity.
    for (const Case& c : {Case{0, true, shift * turn}, Case{1, true, shift * turn}, Case{2, true, shift},
                          Case{4, true, BqGeMatrix3d::kIdentity}, Case{5, false, BqGeMatrix3d::kIdentity},
                          Case{-1, false, BqGeMatrix3d::kIdentity}}) {
        EXPECT_EQ(TNxDataUtil::NetXformTrimN(&path, c.trim, m), c.ok) << c.trim;
        EXPECT_EQ(m, c.expected) << c.trim;
    }
    ASSERT_TRUE(TNxDataUtil::LeafNetXform(&path, PKeRef<TNxSceneNode>(outer), m));
    EXPECT_EQ(m, turn) << "the given node's own matrix is not included";
    EXPECT_FALSE(TNxDataUtil::LeafNetXform(&path, PKeRef<TNxSceneNode>(ExMake<ExRootNode>(seg())), m));
    EXPECT_EQ(m, BqGeMatrix3d::kIdentity);
}

TEST_F(CameraUtil, FitAimsAtTheGrownBox) {
    TNxGraphicsContext gc;
    ExRootNode* root = ExMake<ExRootNode>(seg());
    QGxWorldCamera camera(1.0, 1.0);
    EXPECT_FALSE(TNxCameraUtil::CameraFit(root, &gc, camera)) << "empty group";
    EXPECT_FALSE(TNxCameraUtil::CameraFit(nullptr, &gc, camera));

    root->AddChild(ExMake<ExBoxNode>(seg(), BqGePoint3d(0, 0, 0), BqGePoint3d(2, 2, 2)));
    ASSERT_TRUE(TNxCameraUtil::CameraFit(root, &gc, camera));
    EXPECT_EQ(camera.GetTarget(), BqGePoint3d(1, 1, 1));
    // The box has side 2 and diagonal sqrt(12), about 3.464. Each side moves out by 0.025 of the
    // diagonal, about 0.087, so the view is about 2.173 wide and high.
    const double grown = 2.0 + 2 * 0.025 * std::sqrt(12.0);
    EXPECT_NEAR(camera.GetViewWidth(), grown, 1e-9);
    EXPECT_NEAR(camera.GetViewHeight(), grown, 1e-9);
    EXPECT_NEAR(camera.GetDistance(), 1.0, 1e-12);
}

} // namespace
