#include "pke/Clone.h"
#include "pke/Persist.h"
#include "tndata/scene/SceneTestSupport.h"

namespace {
template <class T> std::vector<T*> ObjectsOf(PKeSegment& segment) {
    std::vector<T*> found;
    for (PKeVMeta* object : segment.Objects())
        if (auto* t = dynamic_cast<T*>(object))
            found.push_back(t);
    return found;
}
} // namespace

TEST_F(SceneTest, GroupsAndInstancesSurviveSaveAndLoad) {
    ExRootNode* root = Group();
    ExBoxNode *a = Box(), *b = Box();
    const BqGeMatrix3d m = BqGeMatrix3d::translation({1, 2, 3});
    auto* inst = ExMake<ExInstanceNode>(seg(), m, PKeRef<TNxSceneNode>(b));
    root->AddChild(a);
    root->AddChild(inst);
    root->AddChild(b);
    root->Enable2DComponent(true);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());

    PKeDatabase copy(L"scene-test-copy");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    const auto roots = ObjectsOf<ExRootNode>(*copy.GetSegment());
    ASSERT_EQ(roots.size(), 1u);
    const ExRootNode* loaded = roots[0];
    EXPECT_TRUE(loaded->Has2DComponent());
    EXPECT_TRUE(loaded->IsCompilable());
    ASSERT_EQ(loaded->GetChildren().size(), 3u);
    auto* loadedInst = dynamic_cast<ExInstanceNode*>(loaded->GetChildren()[1].GetTarget());
    ASSERT_NE(loadedInst, nullptr);
    EXPECT_TRUE(loadedInst->Matrix(nullptr).isEqualTo(m));
    EXPECT_EQ(loadedInst->InstancedNode(), loaded->GetChildren()[2]);
    EXPECT_TRUE(loadedInst->IsObserving());
    // The loaded group follows its children.
    auto* group = const_cast<ExRootNode*>(loaded);
    loaded->GetChildren()[0]->Destroy(false);
    EXPECT_EQ(group->GetChildren().size(), 2u);
    loaded->GetChildren()[1]->Destroy(false); // the instanced box
    EXPECT_TRUE(loadedInst->InstancedNode().IsNull());
}

TEST_F(SceneTest, ALoadThatClosesACycleFails) {
    ExRootNode *g1 = Group(), *g2 = Group();
    g1->AddChild(g2);
    g2->AddChild(ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(g1)));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"scene-test-cycle");
    EXPECT_FALSE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    EXPECT_EQ(copy.GetSegment()->ObjectCount(), 0u);

    // A shared, acyclic graph loads.
    PKeDatabase dag(L"scene-test-dag");
    ExRootNode *top = ExMake<ExRootNode>(dag.GetSegment()), *shared = ExMake<ExRootNode>(dag.GetSegment());
    top->AddChild(shared);
    top->AddChild(ExMake<ExInstanceNode>(dag.GetSegment(), PKeRef<TNxSceneNode>(shared)));
    bytes.clear();
    ASSERT_TRUE(PKe::SaveSegment(*dag.GetSegment(), bytes).IsOk());
    PKeDatabase dagCopy(L"scene-test-dag-copy");
    EXPECT_TRUE(PKe::LoadSegment(bytes, *dagCopy.GetSegment()).IsOk());
}

TEST_F(SceneTest, ACloneHoldsClonedChildrenAndFollowsThem) {
    ExRootNode* root = Group();
    root->AddChild(Box());
    root->AddChild(Box());
    PKeCloneCommander commander;
    auto* clone = static_cast<ExRootNode*>(commander.Run(root));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetChildren().size(), 2u);
    EXPECT_NE(clone->GetChildren()[0], root->GetChildren()[0]);
    clone->GetChildren()[0]->Destroy(false);
    EXPECT_EQ(clone->GetChildren().size(), 1u);
    EXPECT_EQ(root->GetChildren().size(), 2u);
}
