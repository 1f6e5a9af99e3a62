#include "scene/paths/PersistentScenePath.h"

#include "AttributeTestSupport.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "pke/ufr/Rep.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/traversal/SceneContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

using IndexPath = std::vector<std::size_t>;

/// An assembly document A whose root places part document B through an instance:
/// A: rootA (groupA (leafA), instNode -> rootB); B: rootB (partB (leafB)).
class TwoDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAttributeTestMetas();
        docB = std::make_unique<PKeDatabase>(L"part-B");
        rootB = MakeIn<TestRootNode>(docB->GetSegment());
        partB = MakeIn<TNxGroupNode>(docB->GetSegment());
        leafB = MakeIn<TNxGroupNode>(docB->GetSegment());
        rootB->AddChild(partB);
        partB->AddChild(leafB);
        UFRx::RepOf(docB.get())->SetRoot(1, PKeRefBase(rootB));
        docA = std::make_unique<PKeDatabase>(L"asm-A");
        BuildA(docA.get());
    }
    void BuildA(PKeDatabase* doc) {
        PKeSegment* seg = doc->GetSegment();
        rootA = MakeIn<TestRootNode>(seg);
        groupA = MakeIn<TNxGroupNode>(seg);
        leafA = MakeIn<TNxGroupNode>(seg);
        rootA->AddChild(groupA);
        groupA->AddChild(leafA);
        UFRxRep* rep = UFRx::RepOf(doc);
        instance = rep->Component()->AddInstance(L"i1", docB->GetName());
        instNode = MakeIn<TestInstanceNode>(seg, instance, PKeRef<TNxSceneNode>(rootB));
        rootA->AddChild(instNode);
        rep->SetRoot(1, PKeRefBase(rootA));
    }
    /// The occurrences below `root` that are hidden, by child positions.
    static std::set<IndexPath> Hidden(TNxSceneNode* root) {
        std::set<IndexPath> hidden;
        TNxSceneContext context(nullptr);
        IndexPath at;
        std::function<void(TNxSceneNode*)> visit = [&](TNxSceneNode* node) {
            context.Push(PKeRef<TNxSceneNode>(node));
            if (!context.IsVisible())
                hidden.insert(at);
            std::vector<TNxSceneNode*> children;
            if (node->IsGroup())
                for (const auto& child : static_cast<TNxGroupNode*>(node)->GetChildren())
                    children.push_back(child.GetTarget());
            else if (auto* placed = dynamic_cast<TNxInstanceNode*>(node))
                children.push_back(placed->InstancedNode().GetTarget());
            for (std::size_t i = 0; i < children.size(); ++i) {
                at.push_back(i);
                if (children[i])
                    visit(children[i]);
                at.pop_back();
            }
            context.Pop();
        };
        visit(root);
        return hidden;
    }
    TNxSceneVisibilityAttr* Hide(TNxSceneNode* holder, const TNxScenePath& occurrence) {
        auto* attribute = MakeIn<TNxSceneVisibilityAttr>(PKe::SegmentOf(holder), false);
        attribute->SetPendingPath(occurrence);
        StackOf(holder)->Push(SmartPtr<TNxAttribute>(attribute));
        return attribute;
    }

    std::unique_ptr<PKeDatabase> docB, docA;
    TestRootNode *rootB = nullptr, *rootA = nullptr;
    TNxGroupNode *partB = nullptr, *leafB = nullptr, *groupA = nullptr, *leafA = nullptr;
    TestInstanceNode* instNode = nullptr;
    UFRxInstance* instance = nullptr;
};

TEST_F(TwoDocuments, LocalPathsStayPathsAndCrossingPathsBecomeReferences) {
    const TNxScenePath inside = PathOf({groupA, leafA});
    TNxPersistentScenePath local(inside);
    EXPECT_TRUE(local.IsLocal());
    EXPECT_TRUE(local.IsNull());
    EXPECT_EQ(local.ScenePath(false), inside);
    local.Invalidate(); // nothing could rebuild a local path: it stays
    EXPECT_EQ(local.ScenePath(false), inside);
    EXPECT_TRUE(TNxPersistentScenePath(PathOf({partB})).IsLocal());

    const TNxScenePath crossing = PathOf({instNode, rootB, partB});
    TNxPersistentScenePath cross(crossing);
    EXPECT_FALSE(cross.IsLocal());
    ASSERT_FALSE(cross.IsNull());
    ASSERT_NE(cross.Occurrence(), nullptr);
    EXPECT_EQ(cross.Occurrence()->PassivePath().InstanceIds(), std::vector<std::uint32_t>{instance->GetId()});
    EXPECT_NE(cross.Key(), WBxString16(L"Root"));
    cross.Invalidate();
    EXPECT_FALSE(cross.HasValidPath());
    EXPECT_EQ(cross.ScenePath(false), crossing); // rebuilt from the reference
    EXPECT_TRUE(cross.HasValidPath());
    const TNxScenePath withRoot = PathOf({rootA, instNode, rootB, partB});
    cross.Invalidate();
    EXPECT_EQ(cross.ScenePath(true), withRoot);

    TNxPersistentScenePath toRoot(PathOf({instNode, rootB}));
    EXPECT_EQ(toRoot.Key(), WBxString16(L"Root"));
    toRoot.Invalidate();
    EXPECT_EQ(toRoot.ScenePath(false), PathOf({instNode, rootB}));

    // Assigning a local path drops the reference to the earlier one.
    cross = inside;
    EXPECT_TRUE(cross.IsLocal());
    EXPECT_TRUE(cross.IsNull());
    EXPECT_EQ(cross.ScenePath(false), inside);

    // A path for which no reference can be built keeps none of the earlier one's, and is stored as nodes.
    TNxPersistentScenePath reassigned(crossing);
    TNxScenePath broken = PathOf({instNode, rootB});
    broken.Push(PKeRef<TNxSceneNode>());
    reassigned = broken;
    EXPECT_TRUE(reassigned.IsNull());
    EXPECT_TRUE(reassigned.StoresLocalForm());

    TNxPersistentScenePath transient(crossing, true);
    EXPECT_TRUE(transient.IsNull());
    transient.Invalidate();
    EXPECT_EQ(transient.ScenePath(false), crossing);
    transient = PathOf({leafB});
    EXPECT_EQ(transient.TransientScenePath(), PathOf({leafB}));
}

TEST_F(TwoDocuments, ValidityOfPathsThatLeaveTheirDocument) {
    EXPECT_TRUE(TNxPersistentScenePath::IsValid(PathOf({instNode, rootB, partB})));
    EXPECT_FALSE(TNxPersistentScenePath::IsValid(PathOf({groupA, rootB})));   // not through an instance
    EXPECT_FALSE(TNxPersistentScenePath::IsValid(PathOf({instNode, partB}))); // not into a root
    EXPECT_FALSE(TNxPersistentScenePath::IsValid(PathOf({partB, rootB})));    // a root inside its document
    EXPECT_TRUE(TNxPersistentScenePath::EndsInRoot(PathOf({instNode, rootB})));
    EXPECT_FALSE(TNxPersistentScenePath::EndsInRoot(PathOf({instNode, rootB, partB})));
    EXPECT_FALSE(TNxPersistentScenePath::EndsInRoot(TNxScenePath()));
    EXPECT_FALSE(TNxPersistentScenePath::_IsLocal(PathOf({instNode, rootB})));
}

TEST_F(TwoDocuments, RestructuringAndDeactivationRebuildThePath) {
    TNxPersistentScenePath cross(PathOf({instNode, rootB, partB}));
    TNxGroupNode* between = MakeIn<TNxGroupNode>(docA->GetSegment());
    rootA->RemoveChild(instNode);
    rootA->AddChild(between);
    between->AddChild(instNode);
    EXPECT_EQ(cross.ScenePath(false), PathOf({instNode, rootB, partB})); // cached until told
    UFRx::NotifyRestructure(UFRx::RepOf(docA.get()));
    EXPECT_FALSE(cross.HasValidPath());
    EXPECT_EQ(cross.ScenePath(false), PathOf({between, instNode, rootB, partB}));

    instance->SetSuppressed(true);
    EXPECT_FALSE(cross.HasValidPath());
    EXPECT_TRUE(cross.ScenePath(false).Empty());
    PKeRef<PKeIDed> target;
    EXPECT_EQ(cross.ResolveTarget(target), UFRxRef::eNoOccurrence);
    EXPECT_TRUE(target.IsNull());
    instance->SetSuppressed(false);
    EXPECT_EQ(cross.ScenePath(false), PathOf({between, instNode, rootB, partB}));

    UFRx::RepOf(docA.get())->Component()->RemoveInstance(instance);
    EXPECT_TRUE(cross.ScenePath(false).Empty());
}

TEST_F(TwoDocuments, AttributesHideTheSameOccurrencesAfterSaveLoadCloneAndRestructuring) {
    Hide(rootA, PathOf({instNode, rootB, partB}));
    TNxSceneVisibilityAttr* local = Hide(rootA, PathOf({groupA}));
    local->AddExceptionPath(PathOf({leafA}));
    TNxSceneVisibilityAttr* transient = Hide(rootA, TNxScenePath());
    transient->SetTransient(true);
    transient->SetPendingPath(PathOf({groupA, leafA}));
    const std::set<IndexPath> expected{{0}, {0, 0}, {1, 0, 0}, {1, 0, 0, 0}};
    ASSERT_EQ(Hidden(rootA), expected);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(*docA, bytes).IsOk());
    docA.reset();
    WBxResult result;
    std::unique_ptr<PKeDatabase> loaded = PKe::LoadDatabase(bytes, &result, L"asm-A");
    ASSERT_TRUE(loaded) << result.Describe().ToUtf8();
    auto* root = static_cast<TNxSceneNode*>(UFRx::RepOf(loaded.get())->Root(1).GetTarget());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Hidden(root), expected);
    for (const auto& entry : root->GetAttributeStack()->GetStack())
        EXPECT_FALSE(static_cast<const TNxOccSpecAttribute*>(entry.Get())->IsTransient());

    // A copy of the tree: local paths name the copied nodes, the crossing one the same occurrence.
    PKeCloneCommander commander(loaded->GetSegment());
    auto* copy = static_cast<TNxGroupNode*>(commander.Run(root));
    ASSERT_NE(copy, nullptr);
    const auto& copied = copy->GetAttributeStack()->GetStack();
    ASSERT_EQ(copied.size(), 3u);
    const auto* copiedLocal = static_cast<const TNxOccSpecAttribute*>(copied[1].Get());
    EXPECT_EQ(copiedLocal->GetOccurrencePath()->Top(), copy->GetChildren()[0]);
    const auto* original = static_cast<const TNxOccSpecAttribute*>(root->GetAttributeStack()->GetStack()[0].Get());
    const auto* copiedCross = static_cast<const TNxOccSpecAttribute*>(copied[0].Get());
    EXPECT_EQ(*copiedCross->GetOccurrencePath(), *original->GetOccurrencePath());
    std::set<IndexPath> local2 = Hidden(copy);
    local2.erase({1, 0, 0});
    local2.erase({1, 0, 0, 0});
    EXPECT_EQ(local2, (std::set<IndexPath>{{0}, {0, 0}}));

    // Restructuring the assembly: the crossing path follows its occurrence.
    auto* group = static_cast<TNxGroupNode*>(root);
    const PKeRef<TNxSceneNode> placed = group->GetChildren()[1];
    TNxGroupNode* between = MakeIn<TNxGroupNode>(loaded->GetSegment());
    group->RemoveChild(placed);
    group->AddChild(between);
    between->AddChild(placed);
    UFRx::NotifyRestructure(UFRx::RepOf(loaded.get()));
    EXPECT_EQ(Hidden(root), (std::set<IndexPath>{{0}, {0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0, 0}}));
}

} // namespace
