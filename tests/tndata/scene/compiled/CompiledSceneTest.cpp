// Compiled nodes, the compile walk, the update pass and the tree's walks, case by case.

#include "appearance/preferences/DebugPreferences.h"
#include "displaylist/picking/FrustumContext.h"
#include "displaylist/picking/TraverserContext.h"
#include "graphics/RenderDataUtil.h"
#include "pke/Segment.h"
#include "qg/Camera.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/nodes/SceneNodeEvents.h"
#include "scene/traversal/ScenePath.h"
#include "tndata/scene/compiled/CompiledTestSupport.h"
#include "win/String.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <tuple>

namespace {

/// A leaf whose compile hands over an attribute of its own, and that counts its compiles.
class CompilingLeaf : public CtLeaf {
public:
    using CtLeaf::CtLeaf;
    // Does not call the base class's Compile. The counter lets a test tell a node that was never
    // compiled from one compiled twice.
    void Compile(TNxCompileContext* context) override {
        ++compiles;
        context->SetCompiledAttribute(new (_GetMeta(static_cast<const TNxCompiledAttribute*>(nullptr)),
                                           PKe::TransientSegment()) TNxCompiledAttribute());
    }
    int compiles = 0;
};

TNxCompiledNodeList* RootList(TNxOccurrenceTree* tree) { return tree->GetCompiledNodeList().GetTarget(); }

// Looks at the direct children of `list` only; occurrences in nested lists are not counted.
int CountFor(TNxCompiledNodeList* list, const TNxSceneNode* scene) {
    int n = 0;
    for (const auto& child : list->Nodes())
        n += child->SceneNode().GetTarget() == scene;
    return n;
}

// The third argument asks the pass to place occurrences in the spatial index. With false the index
// stays empty, as the Initialize test shows.
void Update(TNxOccurrenceTree* tree, TNxGraphicsContext* graphics) {
    TNxOccTreeVisitor visitor(graphics, tree, true);
    tree->Accept(&visitor);
}

// Each call makes a new attribute, so a test that wants to remove it again has to keep the
// pointer.
SmartPtr<TNxAttribute> Hidden(PKeSegment* segment) {
    return SmartPtr<TNxAttribute>(new (_GetMeta(static_cast<const TNxSceneVisibilityAttr*>(nullptr)), segment)
                                      TNxSceneVisibilityAttr(false));
}

} // namespace

TEST_F(CompiledSceneTest, CompileGivesListsForGroupsAndInstancesAndLeavesForTheRest) {
    ExRootNode* root = Group();
    ExRootNode* group = Group();
    CtLeaf* shared = Leaf();
    ExInstanceNode* instance = Instance(shared, BqGeMatrix3d::translation({5, 0, 0}));
    auto* loose = new (_GetMeta(static_cast<const CtLeaf*>(nullptr)), seg()) CompilingLeaf(BBox({0, 0, 0}, {1, 1, 1}));
    auto* hidden = new (_GetMeta(static_cast<const CtLeaf*>(nullptr)), seg()) CompilingLeaf(BBox({0, 0, 0}, {1, 1, 1}));
    ExRootNode* notCompiled = Group();
    // A node that is not compilable gets no compiled node; what lies below it goes into the list
    // of the nearest compiled group above, here the root's.
    notCompiled->EnableCompilable(false);
    auto* below = new (_GetMeta(static_cast<const CtLeaf*>(nullptr)), seg()) CompilingLeaf(BBox({0, 0, 0}, {1, 1, 1}));
    below->EnableCompilable(false);
    ExRootNode* view = ExMake<ExRootNode>(seg(), true);
    root->AddChild(PKeRef<TNxSceneNode>(group));
    group->AddChild(PKeRef<TNxSceneNode>(instance));
    group->AddChild(PKeRef<TNxSceneNode>(loose));
    root->AddChild(PKeRef<TNxSceneNode>(notCompiled));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(below));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(shared));
    root->AddChild(PKeRef<TNxSceneNode>(view));
    view->AddChild(PKeRef<TNxSceneNode>(shared));
    root->AddChild(PKeRef<TNxSceneNode>(hidden));
    TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(hidden), Hidden(seg()), true);

    // Compiled without the first pass, so that the state before Initialize can be looked at.
    TNxOccurrenceTree* tree = Compile(root, false);
    TNxCompiledNodeList* list = RootList(tree);
    ASSERT_TRUE(list);
    // Below the root: the group's list, the shared leaf reached through the non-compilable group and
    // through the view node, the hidden leaf. The non-compilable leaf has no compiled node.
    EXPECT_EQ(list->NumNodes(), 4);
    EXPECT_EQ(CountFor(list, shared), 2);
    EXPECT_EQ(CountFor(list, below), 0);
    // Children stand in the list in scene order, so index 0 is the group, and within the group
    // index 0 is the instance and index 1 the loose leaf.
    TNxCompiledSceneNode* groupNode = list->Find(0).GetTarget();
    ASSERT_TRUE(groupNode && groupNode->AsNodeList());
    TNxCompiledSceneNode* instanceNode = groupNode->AsNodeList()->Find(0).GetTarget();
    ASSERT_TRUE(instanceNode && instanceNode->AsNodeList());
    EXPECT_EQ(instanceNode->AsNodeList()->NumNodes(), 1);
    EXPECT_EQ(groupNode->AsNodeList()->Find(1)->AsNodeList(), nullptr);
    // Only nodes with a compiled node of their own compile, and only where visible; the root list keeps
    // no attribute of a node that has none.
    EXPECT_EQ(loose->compiles, 1);
    EXPECT_EQ(below->compiles, 0);
    EXPECT_EQ(hidden->compiles, 0);
    EXPECT_EQ(list->GetCompiledAttribute(), nullptr);
    EXPECT_NE(groupNode->AsNodeList()->Find(1)->GetCompiledAttribute(), nullptr);
    // Transforms and boxes come with the first pass; the instance's leaf carries its matrix.
    TNxCompiledSceneNode* instancedLeaf = instanceNode->AsNodeList()->Find(0).GetTarget();
    // Before the first pass the compiled leaf exists but knows no transform.
    EXPECT_FALSE(instancedLeaf->HasTransform());
    tree->Initialize(&graphics);
    EXPECT_TRUE(instancedLeaf->HasTransform());
    EXPECT_TRUE(instancedLeaf->GetTransform() == BqGeMatrix3d::translation({5, 0, 0}));
    // The leaf's unit box at the origin, moved by the instance's 5 along x.
    EXPECT_EQ(instancedLeaf->BoundingBox(), BBox({5, 0, 0}, {6, 1, 1}));
    TNxScenePath path;
    instancedLeaf->GetPath(path);
    // The path runs root, group, instance, shared: the scene nodes from the root down, the leaf
    // included.
    EXPECT_EQ(path.Size(), 4u);
    EXPECT_EQ(path.Top().GetTarget(), shared);
    EXPECT_EQ(list->Find(path, 0), instancedLeaf);
    // Reversed, the path starts with the leaf instead of the root, and a lookup that does not
    // start at the list's own node finds nothing.
    TNxScenePath wrongRoot(path);
    wrongRoot.Reverse();
    EXPECT_EQ(list->Find(wrongRoot, 0), nullptr);
    delete tree;
}

TEST_F(CompiledSceneTest, ChangeMarksClimbOnceAndChildrenGetNoChildrenBit) {
    ExRootNode* root = Group();
    ExRootNode* group = Group();
    root->AddChild(PKeRef<TNxSceneNode>(group));
    group->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    TNxOccurrenceTree* tree = Compile(root);
    TNxCompiledNodeList* list = RootList(tree);
    TNxCompiledNodeList* groupList = list->Find(0)->AsNodeList();
    TNxCompiledSceneNode* leaf = groupList->Find(0).GetTarget();
    ASSERT_FALSE(tree->IsChanged());

    // The children bit concerns the list itself, so the leaf below gets nothing, while the mark
    // climbs to the root list and the tree.
    groupList->SetChangeStatus(true, true, TNxCompiledSceneNode::kChildrenChanged, 0);
    EXPECT_EQ(leaf->ChangeBits(), 0u);
    EXPECT_TRUE(tree->IsChanged());
    EXPECT_EQ(list->ChildChangeBits(), std::uint32_t{TNxCompiledSceneNode::kChildrenChanged});

    // Of the 5 only 1 arrives at the leaf, because the children bit is left out on the way down.
    groupList->SetChangeStatus(true, true, 5, 0);
    EXPECT_EQ(leaf->ChangeBits(), 1u);
    // The root list's mark is cleared by hand, so that being told a second time would show.
    list->SetChangeStatus(false, false, 0, 0);
    groupList->SetChangeStatus(true, true, 5, 0); // nothing new: the dependent is not told again
    EXPECT_FALSE(list->IsChanged());
    delete tree;
}

TEST_F(CompiledSceneTest, ListsAndNodesCleanUpAfterThemselves) {
    // Outside a tree a list's children go with it.
    CtLeaf* leaf = Leaf();
    auto* list = new (_GetMeta(static_cast<const TNxCompiledNodeList*>(nullptr)), PKe::TransientSegment())
        TNxCompiledNodeList(PKeRef<TNxSceneNode>(Group()), nullptr, BqGeMatrix3d::kIdentity, BBox());
    auto* child = new (_GetMeta(static_cast<const TNxCompiledSceneNode*>(nullptr)), PKe::TransientSegment())
        TNxCompiledSceneNode(PKeRef<TNxSceneNode>(leaf), nullptr, BqGeMatrix3d::kIdentity, BBox());
    // Add returns the index of the new child, and -1 for null, which leaves the list as it was.
    EXPECT_EQ(list->Add(PKeRef<TNxCompiledSceneNode>(child)), 0);
    EXPECT_EQ(list->Add(nullptr), -1);
    // A reference taken before the delete reads null once its target is gone, which is how the
    // test sees that the list took its child along.
    const PKeRef<TNxCompiledSceneNode> childRef(child);
    delete list;
    EXPECT_EQ(childRef.GetTarget(), nullptr);

    // A node outside the list is taken out of the index but neither dropped nor deleted.
    ExRootNode* root = Group();
    root->AddChild(PKeRef<TNxSceneNode>(leaf));
    TNxOccurrenceTree* tree = Compile(root);
    TNxCompiledSceneNode* placed = RootList(tree)->Find(0).GetTarget();
    ASSERT_TRUE(placed->IsInSpatialDB());
    {
        TNxCompiledNodeList other;
        // The foreign list is given the tree as dependent so that Remove can get at the tree's
        // index, although `placed` is not among its children.
        other.SetDependent(tree);
        other.Remove(placed);
        // Undone before `other` goes out of scope, so that the list stands outside any tree when
        // it is destroyed.
        other.SetDependent(nullptr);
    }
    EXPECT_FALSE(placed->IsInSpatialDB());
    EXPECT_EQ(RootList(tree)->NumNodes(), 1);

    // The dump of a node without attribute stack.
    CStringArray lines;
    placed->AddToDump(lines);
    // The two lines looked at are counted from the end, so at least two must be there before they
    // are read.
    ASSERT_GE(lines.GetSize(), 2);
    EXPECT_TRUE(lines.GetAt(lines.GetSize() - 2) == L"Attribute stack");
    EXPECT_TRUE(lines.GetAt(lines.GetSize() - 1) == L"null");
    delete tree;
}

TEST_F(CompiledSceneTest, ContextsPopOnlyWhatTheyPushed) {
    ExRootNode* root = Group();
    root->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    TNxOccurrenceTree* tree = Compile(root);
    TNxCompileContext context(&graphics);
    context.Push(PKeRef<TNxCompiledSceneNode>(RootList(tree)));
    // Enters a scene node that has no compiled node. The Pop after it has to undo this step alone
    // and leave the root list on top; only the second Pop takes the list off.
    context.PretendToPush(PKeRef<TNxSceneNode>(Leaf()));
    context.Pop();
    EXPECT_EQ(context.TopCompiledNode(), RootList(tree));
    EXPECT_EQ(context.CurrentLevelNode(), RootList(tree));
    context.Pop();
    EXPECT_EQ(context.TopCompiledNode(), nullptr);
    delete tree;
}

TEST_F(CompiledSceneTest, UpdateMatchesChildrenByIdentity) {
    ExRootNode* root = Group();
    ExRootNode* notCompiled = Group();
    notCompiled->EnableCompilable(false);
    CtLeaf* inside = Leaf();
    CtLeaf* a = Leaf();
    notCompiled->AddChild(PKeRef<TNxSceneNode>(inside));
    root->AddChild(PKeRef<TNxSceneNode>(notCompiled));
    root->AddChild(PKeRef<TNxSceneNode>(a));
    TNxOccurrenceTree* tree = Compile(root);
    TNxCompiledNodeList* list = RootList(tree);

    CtLeaf* b = Leaf();
    root->AddChild(PKeRef<TNxSceneNode>(b));
    // Matching goes by node and by how often it is held: the one existing compiled node of a
    // serves one occurrence and a second is made for the other.
    root->AddChild(PKeRef<TNxSceneNode>(a)); // held twice: compiled twice
    Update(tree, &graphics);
    EXPECT_EQ(CountFor(list, inside), 1);
    EXPECT_EQ(CountFor(list, a), 2);
    EXPECT_EQ(CountFor(list, b), 1);

    root->RemoveChild(PKeRef<TNxSceneNode>(notCompiled));
    // No Update runs in between: the removal takes out the compiled nodes at once, including those
    // that reached the list through the non-compilable group. Of inside, a, a and b, three remain.
    EXPECT_EQ(CountFor(list, inside), 0);
    EXPECT_EQ(list->NumNodes(), 3);
    delete tree;
}

TEST_F(CompiledSceneTest, VisibilityFollowsTheAttributesBothWays) {
    ExRootNode* root = Group();
    CtLeaf* leaf = Leaf(2, 3);
    root->AddChild(PKeRef<TNxSceneNode>(leaf));
    TNxOccurrenceTree* tree = Compile(root);
    TNxCompiledSceneNode* node = RootList(tree)->Find(0).GetTarget();
    BruteForceBridge* bridge = BridgeOf(tree);
    ASSERT_TRUE(bridge->Find(node));

    // Kept in a variable because the same attribute has to be handed over again for its removal.
    const SmartPtr<TNxAttribute> hidden = Hidden(seg());
    TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(leaf), hidden, true);
    Update(tree, &graphics);
    EXPECT_FALSE(node->IsVisible());
    // A hidden node keeps its place in the list but leaves the index and gives up its box and
    // transform, so both must be worked out anew when it is shown.
    EXPECT_FALSE(node->IsInSpatialDB());
    EXPECT_EQ(bridge->Find(node), nullptr);
    EXPECT_TRUE(node->BoundingBox().IsEmpty());
    EXPECT_FALSE(node->HasTransform());

    // Without any attribute in force the node is visible and placed again.
    TNxSceneNodeUtil::RemoveAttributeFromNode(PKeRef<TNxSceneNode>(leaf), hidden, TNxScenePath());
    Update(tree, &graphics);
    EXPECT_TRUE(node->IsVisible());
    EXPECT_TRUE(node->IsSelectable());
    ASSERT_TRUE(bridge->Find(node));
    // The box comes back from the leaf's own extent, 2 to 3 on each axis.
    EXPECT_EQ(bridge->Find(node)->box, BBox({2, 2, 2}, {3, 3, 3}));

    // A destroyed node leaves the index at once.
    leaf->Destroy(false);
    // Checked without an Update, since a destroyed scene node must not be reachable through the
    // index until the next pass.
    EXPECT_EQ(RootList(tree)->NumNodes(), 0);
    EXPECT_TRUE(bridge->Entries().empty());
    delete tree;
}

TEST_F(CompiledSceneTest, PlainEventsOfOccurrenceCodesMeanTheWholeNode) {
    ExRootNode* root = Group();
    CtLeaf* leaf = Leaf();
    root->AddChild(PKeRef<TNxSceneNode>(leaf));
    TNxOccurrenceTree* tree = Compile(root);
    TNxCompiledSceneNode* node = RootList(tree)->Find(0).GetTarget();
    struct Case {
        std::int32_t code;
        std::uint32_t bits;
    };
    // Pairs an event code with the change bits it must leave on the compiled node: 8 gives 1, 9
    // gives 2, 3 gives 8, and code 1 sets none.
    for (const Case c : {Case{8, 1}, Case{9, 2}, Case{1, 0}, Case{3, 8}}) {
        leaf->Invalidate(false, c.code);
        EXPECT_EQ(node->ChangeBits(), c.bits) << c.code;
        // The pass uses up the bits so that each case is judged alone; the 0 expected for code 1
        // follows directly on the 2 from code 9.
        Update(tree, &graphics);
    }
    // None of the four codes may have removed or doubled the node.
    EXPECT_EQ(RootList(tree)->NumNodes(), 1);
    delete tree;

    // The node-destroyed code reaches the compiled node itself: below a group without compiled node of its
    // own, nothing else would take the node out of its list.
    ExRootNode* top = Group();
    ExRootNode* notCompiled = Group();
    notCompiled->EnableCompilable(false);
    CtLeaf* inside = Leaf();
    top->AddChild(PKeRef<TNxSceneNode>(notCompiled));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(inside));
    tree = Compile(top);
    ASSERT_EQ(CountFor(RootList(tree), inside), 1);
    inside->Invalidate(false, TNxSceneNode::kNodeDestroyed);
    EXPECT_EQ(CountFor(RootList(tree), inside), 0);
    delete tree;
}

TEST_F(CompiledSceneTest, InitializePlacesEveryOccurrenceWhateverRanBefore) {
    ExRootNode* root = Group();
    for (int i = 0; i < 5; ++i)
        root->AddChild(PKeRef<TNxSceneNode>(Leaf(i, i + 1)));
    TNxOccurrenceTree* tree = Compile(root, false);
    // A pass that does not place still visits the nodes. Initialize must not take them for
    // finished afterwards and leave them out of the index.
    TNxOccTreeVisitor unplaced(&graphics, tree, false);
    tree->Accept(&unplaced);
    EXPECT_TRUE(BridgeOf(tree)->Entries().empty());
    tree->Initialize(&graphics);
    EXPECT_EQ(BridgeOf(tree)->Entries().size(), 5u);
    // A second Initialize has to replace the entries rather than add to them, so the count stays
    // at five.
    tree->Initialize(&graphics);
    EXPECT_EQ(BridgeOf(tree)->Entries().size(), 5u);
    // The five cubes run along the diagonal from 0 to 1 up to 4 to 5, so together they span 0 to
    // 5.
    EXPECT_EQ(BridgeOf(tree)->Extent(), BBox({0, 0, 0}, {5, 5, 5}));
    delete tree;
}

TEST_F(CompiledSceneTest, AddNodeCompilesEveryNodeItYieldsAndTheNextPassPlacesThem) {
    ExRootNode* root = Group();
    ExRootNode* group = Group();
    root->AddChild(PKeRef<TNxSceneNode>(group));
    TNxOccurrenceTree* tree = Compile(root);
    ExRootNode* notCompiled = Group();
    notCompiled->EnableCompilable(false);
    notCompiled->AddChild(PKeRef<TNxSceneNode>(Leaf(0, 1)));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(Leaf(4, 5)));
    TNxScenePath path;
    path.Push(PKeRef<TNxSceneNode>(root));
    path.Push(PKeRef<TNxSceneNode>(group));
    // The path names the group whose list receives the nodes, starting with the root. The added
    // node is not compilable and therefore yields one compiled node per leaf, two in all.
    tree->AddNode(&graphics, path, PKeRef<TNxSceneNode>(notCompiled));
    TNxCompiledNodeList* groupList = RootList(tree)->Find(0)->AsNodeList();
    EXPECT_EQ(groupList->NumNodes(), 2);
    EXPECT_TRUE(tree->IsChanged());
    // AddNode only compiles and marks the tree as changed; the boxes get into the index with this
    // pass, and cubes at 0 to 1 and 4 to 5 span 0 to 5.
    Update(tree, &graphics);
    EXPECT_EQ(BridgeOf(tree)->Extent(), BBox({0, 0, 0}, {5, 5, 5}));

    // A path that leads to no list adds nothing.
    path.Push(PKeRef<TNxSceneNode>(Leaf()));
    tree->AddNode(&graphics, path, PKeRef<TNxSceneNode>(Leaf()));
    EXPECT_EQ(groupList->NumNodes(), 2);
    delete tree;
}

TEST_F(CompiledSceneTest, TreesWithoutBridgeOrRootListAreEmptyAndInvalid) {
    // The maker has to go before the compile, which is when the tree would get its bridge. Extents
    // and ray walks must then come back empty instead of using a null bridge.
    TNxSpatialDBFactory::Instance()->RemoveMaker(1);
    ExRootNode* root = Group();
    root->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    TNxOccurrenceTree* tree = Compile(root);
    EXPECT_EQ(tree->GetSpatialDBBridge(), nullptr);
    TNxSceneContext context(&graphics);
    EXPECT_TRUE(tree->GetSpatialDBExtent(&context).IsEmpty());
    EXPECT_TRUE(tree->GetSpatialDBExtent(&context, {0, 0, -5}, {0, 0, 1}, 0.1).IsEmpty());
    CollectingVisitor visitor(&graphics);
    tree->TraverseRTree(&visitor, {0.5, 0.5, -5}, {0, 0, 1}, 0.1, 0, 0);
    EXPECT_TRUE(visitor.met.empty());
    delete tree;

    // A tree made by its default constructor has no root list, and both questions have to cope
    // with that.
    TNxOccurrenceTree bare;
    EXPECT_FALSE(bare.IsValid());
    EXPECT_FALSE(bare.IsChanged());
}

TEST_F(CompiledSceneTest, RayWalksMeetWhatBruteForceBoxTestsMeet) {
    // A fixed seed makes a run repeatable. The expected set is worked out from the same boxes, so
    // no result depends on particular numbers.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-50, 50);
    std::uniform_real_distribution<double> size(0.1, 6);
    ExRootNode* root = Group();
    for (int i = 0; i < 300; ++i) {
        const BqGePoint3d lo(coord(rng), coord(rng), coord(rng));
        CtLeaf* leaf = Leaf();
        leaf->SetBox(BBox(lo, lo + BqGeVector3d(size(rng), size(rng), size(rng))));
        root->AddChild(PKeRef<TNxSceneNode>(leaf));
    }
    TNxOccurrenceTree* tree = Compile(root);
    const std::vector<TNxCompiledSceneNode*> all = AllCompiled(RootList(tree));
    for (int ray = 0; ray < 40; ++ray) {
        const BqGePoint3d from(coord(rng), coord(rng), -80);
        // Before normalising, x and y lie within half a unit of zero and z is 1, so each ray
        // climbs from z = -80, below the lowest box at -50, through the whole scene.
        const BqGeVector3d direction = BqGeVector3d(coord(rng) / 100, coord(rng) / 100, 1).normal();
        // Even rays have no width, odd ones a tolerance of 1.5, so both kinds of test are covered.
        const double tolerance = ray % 2 ? 1.5 : 0.0;
        CollectingVisitor visitor(&graphics);
        tree->TraverseRTree(&visitor, from, direction, tolerance, 0, 0);

        // A length of 1000 reaches past the highest box, near 56, even for the most slanted ray,
        // so the tube's end cuts nothing off.
        const RayTraverserContext tube(from, from + direction * 1000.0, direction, tolerance);
        // A multiset, so that a node handed to the visitor twice counts as a difference.
        std::multiset<TNxCompiledSceneNode*> expected;
        for (TNxCompiledSceneNode* node : all)
            if (node->IsInSpatialDB() && tube.IntersectsBox(node->BoundingBox()))
                expected.insert(node);
        EXPECT_EQ(std::multiset<TNxCompiledSceneNode*>(visitor.met.begin(), visitor.met.end()), expected);
    }
    delete tree;
}

TEST_F(CompiledSceneTest, ViewVolumeWalksHandTheOccurrencesInViewToTheVisitor) {
    // A row of unit boxes along x, two apart, seen from above by a parallel camera that takes in x 0 to 9.
    ExRootNode* root = Group();
    CtLeaf* leaf = Leaf();
    for (int i = 0; i < 20; ++i)
        root->AddChild(PKeRef<TNxSceneNode>(Instance(leaf, BqGeMatrix3d::translation({2.0 * i, 0, 0}))));
    // All twenty occurrences share one leaf, so they can be told apart only by their compiled
    // boxes.
    TNxOccurrenceTree* tree = Compile(root);
    QGxWorldCamera camera;
    camera.SetPerspective(false);
    camera.SetView({4.5, 0.5, 50}, {4.5, 0.5, 0}, {0, 1, 0});
    camera.SetFieldOfView(-4.5, 4.5, -3, 3);
    // The boxes lie 49 to 50 below the camera, well inside these limits, so only the sides of the
    // view decide.
    camera.SetDepthLimits(-1, -100);

    CollectingVisitor visitor(&graphics);
    TNxFrustumContext view(&camera, &visitor, nullptr, 0, 0.0);
    tree->TraverseRTree(&visitor, &view);
    std::set<double> met;
    for (TNxCompiledSceneNode* node : visitor.met)
        met.insert(node->BoundingBox().Min().x);
    // The box at 8 ends at 9, the edge of the view, and is still met; the next one starts at 10
    // and is not. Being a set, this does not count several nodes with the same left edge
    // separately.
    EXPECT_EQ(met, (std::set<double>{0, 2, 4, 6, 8}));
    delete tree;
}

TEST_F(CompiledSceneTest, RayWalksHonourSizeCutBudgetAndRenderState) {
    ExRootNode* root = Group();
    CtLeaf* small = Leaf(0, 0.5);
    CtLeaf* big = Leaf(0, 10);
    CtLeaf* flat = Leaf();
    flat->SetBox(BBox({0.2, 0.2, -20}, {0.2, 0.2, 20})); // no extent in x or y
    for (CtLeaf* leaf : {small, big, flat})
        root->AddChild(PKeRef<TNxSceneNode>(leaf));
    TNxOccurrenceTree* tree = Compile(root);
    // Captures `tree` by reference, so after the variable is assigned again further down the same
    // lambda walks the new tree. The ray passes through all three leaves, which leaves the choice
    // to the size cut.
    const auto walk = [&](double sizeCut) {
        CollectingVisitor visitor(&graphics);
        tree->TraverseRTree(&visitor, {0.2, 0.2, -50}, {0, 0, 1}, 0.01, 0, sizeCut);
        std::set<const TNxSceneNode*> met;
        for (TNxCompiledSceneNode* node : visitor.met)
            met.insert(node->SceneNode().GetTarget());
        return met;
    };
    EXPECT_EQ(walk(0), (std::set<const TNxSceneNode*>{small, big, flat}));
    // With a cut of 5 the half-unit cube is dropped and the cube of 10 stays. The flat leaf has no
    // size in x and y to compare and is kept.
    EXPECT_EQ(walk(5), (std::set<const TNxSceneNode*>{big, flat}));
    EXPECT_TRUE(walk(1000).empty()); // their group is below the cut

    // This render state switches off spatial walks for the whole tree, even with no size cut.
    tree->SetRenderState(TNxOccurrenceTree::eNoSpatialWalks);
    EXPECT_TRUE(walk(0).empty());
    delete tree;

    // A group flat in x and y is descended into, and its flat entries visited, whatever the cut.
    ExRootNode* alone = Group();
    alone->AddChild(PKeRef<TNxSceneNode>(flat));
    tree = Compile(alone);
    EXPECT_EQ(walk(1000), (std::set<const TNxSceneNode*>{flat}));
    delete tree;
}

TEST_F(CompiledSceneTest, RayExtentInitialisesFirstAndNeverShrinks) {
    ExRootNode* root = Group();
    root->AddChild(PKeRef<TNxSceneNode>(Leaf(0, 1)));
    root->AddChild(PKeRef<TNxSceneNode>(Leaf(10, 11)));
    // Left without its first pass on purpose: the ray extent has to initialise the tree itself, or
    // it would find an empty index.
    TNxOccurrenceTree* tree = Compile(root, false);
    TNxSceneContext context(&graphics);
    EXPECT_EQ(tree->GetSpatialDBExtent(&context, {0.5, 0.5, -5}, {0, 0, 1}, 0.1), BBox({0, 0, 0}, {1, 1, 1}));
    // This ray meets only the second cube, 10 to 11, but the result also takes in the box found by
    // the ray before and so starts at 0.
    EXPECT_EQ(tree->GetSpatialDBExtent(&context, {10.5, 10.5, -5}, {0, 0, 1}, 0.1), BBox({0, 0, 0}, {11, 11, 11}));
    // The call without a ray gives the same box, 0 to 11, which covers both cubes.
    EXPECT_EQ(tree->GetSpatialDBExtent(&context), BBox({0, 0, 0}, {11, 11, 11}));
    delete tree;
}

TEST_F(CompiledSceneTest, SlicingCullsWhatLiesOnTheCutAwaySide) {
    ExRootNode* root = Group();
    CtLeaf* kept = Leaf(1, 2);
    CtLeaf* cut = Leaf(-3, -2);
    CtLeaf* cut2D = Leaf(-3, -2);
    cut2D->Enable2DComponent(true);
    for (CtLeaf* leaf : {kept, cut, cut2D})
        root->AddChild(PKeRef<TNxSceneNode>(leaf));
    auto* slicing = new (_GetMeta(static_cast<const TNxSceneSlicingAttr*>(nullptr)), seg()) TNxSceneSlicingAttr();
    slicing->SetSlicingMode(TNxSceneSlicingAttr::eHalfSpace);
    // The plane passes through the origin with its normal along +x. The leaf from 1 to 2 lies on
    // the kept side, the two from -3 to -2 on the other.
    slicing->SetPlane(0, BqGePlane(BqGePoint3d(0, 0, 0), BqGeVector3d(1, 0, 0)));
    slicing->SetRefNode(PKeRef<TNxSceneNode>(root));
    TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(root), SmartPtr<TNxAttribute>(slicing), true);
    TNxOccurrenceTree* tree = Compile(root);
    BruteForceBridge* bridge = BridgeOf(tree);
    TNxCompiledNodeList* list = RootList(tree);
    EXPECT_TRUE(bridge->Find(list->Find(0).GetTarget())->visible);
    // A culled node keeps its index entry and is only marked as not visible, unlike one hidden by
    // an attribute, which leaves the index. The 2D leaf is instead missing from the tree's list of
    // 2D nodes.
    EXPECT_FALSE(bridge->Find(list->Find(1).GetTarget())->visible);
    EXPECT_TRUE(tree->TwoDNodes().empty());
    delete tree;
}

TEST_F(CompiledSceneTest, TwoDNodesAreWalkedInOrder) {
    ExRootNode* root = Group();
    std::vector<CtLeaf*> leaves;
    for (int i = 0; i < 4; ++i) {
        leaves.push_back(Leaf(i, i + 1));
        leaves.back()->Enable2DComponent(true);
        root->AddChild(PKeRef<TNxSceneNode>(leaves.back()));
    }
    TNxOccurrenceTree* tree = Compile(root);
    // Leaves with the 2D component are kept in a list of their own and not in the spatial index,
    // so only Traverse2DNodes can find them.
    EXPECT_TRUE(BridgeOf(tree)->Entries().empty());
    // Taking out one from the middle must close the gap without changing the order of the others,
    // and without an Update in between.
    leaves[1]->Destroy(false);
    CollectingVisitor visitor(&graphics);
    Stopwatch stopwatch;
    tree->Traverse2DNodes(&visitor, &stopwatch, 0);
    std::vector<const TNxSceneNode*> met;
    for (TNxCompiledSceneNode* node : visitor.met)
        met.push_back(node->SceneNode().GetTarget());
    EXPECT_EQ(met, (std::vector<const TNxSceneNode*>{leaves[0], leaves[2], leaves[3]}));
    delete tree;
}

TEST_F(CompiledSceneTest, RenderDataUtilitiesHandOutAndRefreshTheGroupsTree) {
    ExRootNode* root = Group();
    CtLeaf* leaf = Leaf();
    root->AddChild(PKeRef<TNxSceneNode>(leaf));
    const PKeRef<TNxGroupNode> group(root);
    // With the third argument false a missing tree is not made, and the answer is null.
    EXPECT_TRUE(TNxRenderDataUtil::GetOccurrenceTree(&graphics, group, false, false).IsNull());
    const PKeRef<TNxOccurrenceTree> tree = TNxRenderDataUtil::GetOccurrenceTree(&graphics, group, true, false);
    ASSERT_TRUE(tree.GetTarget());
    // The new tree is kept by the group itself, so the next call finds it and returns the same
    // one.
    EXPECT_EQ(root->GetOccurrenceTree(), tree);
    EXPECT_EQ(TNxRenderDataUtil::GetOccurrenceTree(&graphics, group, true, false), tree);

    // The visitor utility walks a current tree only.
    TNxScenePath path;
    path.Push(PKeRef<TNxSceneNode>(root));
    CollectingVisitor visitor(&graphics);
    EXPECT_FALSE(TNxVisitorUtils::VisitUsingOccTree(path, &visitor)); // born changed
    // The preview variant accepts a tree with pending changes, which the plain one has just
    // refused.
    EXPECT_TRUE(TNxVisitorUtils::VisitUsingOccTreeForPreview(path, &visitor));
    // The visitor meets the root list as well as the leaf.
    EXPECT_EQ(visitor.met.size(), 2u);
    // The last argument asks for a refresh. It clears the change mark, and from then on the plain
    // visitor utility accepts the tree.
    TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(&graphics, group, true, true);
    EXPECT_FALSE(tree->IsChanged());
    EXPECT_TRUE(TNxVisitorUtils::VisitUsingOccTree(path, &visitor));

    // An invalid tree is replaced.
    tree->Invalidate();
    const PKeRef<TNxOccurrenceTree> rebuilt = TNxRenderDataUtil::GetOccurrenceTree(&graphics, group, true, false);
    EXPECT_TRUE(rebuilt.GetTarget());
    // Replacing the tree deletes the old one, so references held elsewhere turn null and must be
    // fetched again.
    EXPECT_FALSE(tree.GetTarget());

    // A root that is not compilable gives one list per child: no tree.
    ExRootNode* loose = Group();
    loose->EnableCompilable(false);
    loose->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    loose->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    EXPECT_TRUE(TNxRenderDataUtil::GetOccurrenceTree(&graphics, PKeRef<TNxGroupNode>(loose), true, false).IsNull());

    // A null attribute changes nothing.
    TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(leaf), nullptr, true);
    // Not even an empty attribute stack may be made for a null attribute.
    EXPECT_FALSE(leaf->GetAttributeStack());
}

TEST_F(CompiledSceneTest, NetXformIsServedFromTheRootsTreeWhileItIsCurrent) {
    ExRootNode* root = Group();
    CtLeaf* shown = Leaf();
    CtLeaf* hidden = Leaf();
    ExInstanceNode* instance = Instance(shown, BqGeMatrix3d::translation({5, 0, 0}));
    ExInstanceNode* other = Instance(hidden, BqGeMatrix3d::translation({0, 7, 0}));
    root->AddChild(PKeRef<TNxSceneNode>(instance));
    root->AddChild(PKeRef<TNxSceneNode>(other));
    TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(hidden), Hidden(seg()), true);
    const PKeRef<TNxGroupNode> group(root);
    TNxOccurrenceTree* tree = TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(&graphics, group, true, true).GetTarget();
    ASSERT_TRUE(tree);
    // The first call makes the tree, this second one finds it and brings it up to date. The steps
    // below need an unchanged tree, as only such a tree answers for NetXform.
    TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(&graphics, group, true, true);
    ASSERT_FALSE(tree->IsChanged());
    const auto pathOf = [](std::initializer_list<TNxSceneNode*> nodes) {
        TNxScenePath path;
        for (TNxSceneNode* node : nodes)
            path.Push(PKeRef<TNxSceneNode>(node));
        return path;
    };
    const TNxScenePath toShown = pathOf({root, instance, shown});
    const TNxScenePath toHidden = pathOf({root, other, hidden});
    TNxCompiledSceneNode* shownNode = RootList(tree)->Find(toShown, 0);
    TNxCompiledSceneNode* hiddenNode = RootList(tree)->Find(toHidden, 0);
    ASSERT_TRUE(shownNode && hiddenNode);

    // The compiled node's transform is the answer: a stand-in only the tree knows shows where it comes from.
    EXPECT_TRUE(toShown.NetXform() == BqGeMatrix3d::translation({5, 0, 0}));
    shownNode->SetTransform(BqGeMatrix3d::translation({1, 2, 3}));
    // The scene matrices still give 5 along x, so 1, 2, 3 can only have come from the compiled
    // node.
    EXPECT_TRUE(toShown.NetXform() == BqGeMatrix3d::translation({1, 2, 3}));
    // An occurrence whose transform the tree does not keep is answered from the matrices and left as it was,
    // as a fresh compile has it.
    EXPECT_FALSE(hiddenNode->HasTransform());
    // A hidden node has no transform in the tree. Taking its empty state for an answer would give
    // the identity instead of 7 along y.
    EXPECT_TRUE(toHidden.NetXform() == BqGeMatrix3d::translation({0, 7, 0}));
    EXPECT_FALSE(hiddenNode->HasTransform());

    // Not allowed, or not current: the node matrices.
    const std::uint32_t saved = TNxDebugPreferences::UseOccurrenceTree32();
    // Clears this one flag and leaves the others alone. The setting is shared by the whole
    // process, so it is put back right after the check or later tests would run with it.
    TNxDebugPreferences::SetUseOccurrenceTree32(saved & ~TNxDebugPreferences::kNetXformFromOccurrenceTree);
    EXPECT_TRUE(toShown.NetXform() == BqGeMatrix3d::translation({5, 0, 0}));
    TNxDebugPreferences::SetUseOccurrenceTree32(saved);
    instance->SetMatrix(BqGeMatrix3d::translation({9, 0, 0}));
    EXPECT_TRUE(tree->IsChanged());
    // The new matrix marks the tree as changed, so the answer comes from the scene nodes even
    // before the tree is refreshed.
    EXPECT_TRUE(toShown.NetXform() == BqGeMatrix3d::translation({9, 0, 0}));
    TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(&graphics, group, true, true);
    EXPECT_TRUE(toShown.NetXform() == BqGeMatrix3d::translation({9, 0, 0}));
    // The refresh updates the same compiled node and overwrites the transform that was set by hand
    // above.
    EXPECT_TRUE(shownNode->GetTransform() == BqGeMatrix3d::translation({9, 0, 0}));
}

namespace {
/// Each compiled occurrence's path (with the view and non-compilable nodes on it), transform and visibility.
std::vector<std::tuple<std::vector<const void*>, std::vector<double>, bool>> Occurrences(TNxOccurrenceTree* tree) {
    // Paths hold scene nodes, which two trees over the same root share, so the results of both can
    // be compared directly. Of the matrix only the translation column is taken.
    std::vector<std::tuple<std::vector<const void*>, std::vector<double>, bool>> out;
    for (TNxCompiledSceneNode* node : AllCompiled(RootList(tree))) {
        TNxScenePath path;
        node->GetPath(path);
        std::vector<const void*> nodes;
        for (const auto& ref : path.Nodes())
            nodes.push_back(ref.GetTarget());
        const BqGeMatrix3d& m = node->GetTransform();
        out.emplace_back(nodes, std::vector<double>{m.entry[0][3], m.entry[1][3], m.entry[2][3]}, node->IsVisible());
    }
    // Sorted because an updated tree may hold its children in another order than a fresh one; the
    // order itself is thus not compared.
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST_F(CompiledSceneTest, ABatchOutlivesTheDeathOfItsFirstNode) {
    ExRootNode* root = Group();
    ExRootNode* notCompiled = Group();
    notCompiled->EnableCompilable(false);
    CtLeaf* first = Leaf();
    CtLeaf* second = Leaf();
    root->AddChild(PKeRef<TNxSceneNode>(notCompiled));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(first));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(second));
    TNxOccurrenceTree* tree = Compile(root);
    // Both leaves reached the root list through the same non-compilable group. When the first one
    // goes, the second has to remain recognisable as coming from there.
    first->Destroy(false);
    // A new child makes the next pass match the root's children again, which is when the second
    // leaf could be compiled once more by mistake.
    root->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    Update(tree, &graphics);
    EXPECT_EQ(CountFor(RootList(tree), second), 1) << "compiled once, drawn and picked once";
    // The three are the root list, the second leaf and the new leaf.
    EXPECT_EQ(AllCompiled(RootList(tree)).size(), 3u);
    delete tree;
}

TEST_F(CompiledSceneTest, EditsBelowViewAndNonCompilableNodesAreFollowed) {
    // root -> view V -> {a}; root -> non-compilable N -> {b, non-compilable instance I (3, 0, 0) -> c}
    ExRootNode* root = Group();
    ExRootNode* view = ExMake<ExRootNode>(seg(), true);
    ExRootNode* notCompiled = Group();
    notCompiled->EnableCompilable(false);
    CtLeaf* a = Leaf();
    CtLeaf* b = Leaf();
    CtLeaf* c = Leaf();
    ExInstanceNode* instance = Instance(c, BqGeMatrix3d::translation({3, 0, 0}));
    instance->EnableCompilable(false);
    root->AddChild(PKeRef<TNxSceneNode>(view));
    root->AddChild(PKeRef<TNxSceneNode>(notCompiled));
    view->AddChild(PKeRef<TNxSceneNode>(a));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(b));
    notCompiled->AddChild(PKeRef<TNxSceneNode>(instance));
    TNxOccurrenceTree* tree = Compile(root);
    TNxCompiledSceneNode* kept = RootList(tree)->Find(0).GetTarget(); // a's node: no edit below touches it

    struct Edit {
        const char* what;
        std::function<void()> apply;
    };
    // One attribute for two edits: the edit that shows the group again has to remove the very
    // attribute the earlier one added.
    const SmartPtr<TNxAttribute> hidden = Hidden(seg());
    // The edits build on each other and their order counts: the leaf made compilable again, for
    // instance, was switched off two steps before. The first one does nothing, so the starting
    // state is compared as well.
    const Edit edits[] = {
        {"the non-compilable instance's matrix counts", [] {}},
        {"a child added below the view node", [&] { view->AddChild(PKeRef<TNxSceneNode>(Leaf(4, 5))); }},
        {"a child added below the non-compilable group",
         [&] { notCompiled->AddChild(PKeRef<TNxSceneNode>(Leaf(6, 7))); }},
        {"a child removed below the view node", [&] { view->RemoveChild(view->GetChildren().back()); }},
        {"a child removed below the non-compilable group", [&] { notCompiled->RemoveChild(PKeRef<TNxSceneNode>(b)); }},
        {"the non-compilable instance moves",
         [&] {
             instance->SetMatrix(BqGeMatrix3d::translation({0, 8, 0}));
         }},
        {"the non-compilable group hides what it holds",
         [&] { TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(notCompiled), hidden, true); }},
        {"and shows it again",
         [&] { TNxSceneNodeUtil::RemoveAttributeFromNode(PKeRef<TNxSceneNode>(notCompiled), hidden, TNxScenePath()); }},
        {"the group becomes compilable", [&] { notCompiled->EnableCompilable(true); }},
        {"a leaf stops being compilable", [&] { c->EnableCompilable(false); }},
        {"the group stops being compilable again", [&] { notCompiled->EnableCompilable(false); }},
        {"the leaf is compilable again", [&] { c->EnableCompilable(true); }},
        {"the instance is destroyed", [&] { instance->Destroy(false); }},
    };
    for (const Edit& edit : edits) {
        edit.apply();
        Update(tree, &graphics);
        // A new compile of the same scene is the yardstick: the updated tree has to hold the same
        // occurrences with the same translations and visibility.
        TNxOccurrenceTree* fresh = Compile(root);
        EXPECT_EQ(Occurrences(tree), Occurrences(fresh)) << edit.what;
        // Deleted before the next edit, so that only the long-lived tree has to follow it.
        delete fresh;
        // The same compiled node must still be there. A tree that threw everything away and
        // compiled again would pass the comparison above but not this one.
        EXPECT_EQ(RootList(tree)->Find(0).GetTarget(), kept) << edit.what;
    }
    // A path through the non-compilable group finds what lies below it, and none for the group itself.
    TNxScenePath toGroup;
    for (TNxSceneNode* node : std::initializer_list<TNxSceneNode*>{root, notCompiled})
        toGroup.Push(PKeRef<TNxSceneNode>(node));
    EXPECT_EQ(RootList(tree)->Find(toGroup, 0), nullptr) << "a non-compilable node has no compiled node";
    TNxScenePath toLeaf(toGroup);
    // The last child at this point is the leaf added with Leaf(6, 7); b was removed and the
    // instance destroyed.
    toLeaf.Push(PKeRef<TNxSceneNode>(notCompiled->GetChildren().back()));
    ASSERT_NE(RootList(tree)->Find(toLeaf, 0), nullptr);
    EXPECT_EQ(RootList(tree)->Find(toLeaf, 0)->SceneNode(), notCompiled->GetChildren().back());
    // A root that stops being compilable gives one list per child: its tree cannot follow and is invalid.
    root->EnableCompilable(false);
    EXPECT_FALSE(tree->IsValid());
    delete tree;
}

TEST_F(CompiledSceneTest, TransformsAndBoxesComeBackBitForBitWhateverFormTheyAreKeptIn) {
    // The node stands outside any tree, so nothing but the calls below changes its transform or
    // box.
    auto* node = new (_GetMeta(static_cast<const TNxCompiledSceneNode*>(nullptr)), PKe::TransientSegment())
        TNxCompiledSceneNode(PKeRef<TNxSceneNode>(Leaf()), nullptr, BqGeMatrix3d::kIdentity, BBox());
    BqGeMatrix3d negativeZero = BqGeMatrix3d::translation({1, 2, 3});
    // -0.0 equals 0.0 when compared as a number but has another bit pattern, so a node that kept
    // only the three offsets would lose it.
    negativeZero(0, 1) = -0.0; // a translation only to a tolerant eye
    BqGeMatrix3d projective = BqGeMatrix3d::translation({4, 5, 6});
    // The last row is no longer 0, 0, 0, 1, so this matrix cannot be kept as rotation and
    // translation alone.
    projective(3, 2) = 0.25;
    BqGeMatrix3d lastRowNegativeZero = BqGeMatrix3d::rotation(0.5, BqGeVector3d(0, 0, 1));
    lastRowNegativeZero(3, 0) = -0.0;
    BqGeMatrix3d nearIdentity = BqGeMatrix3d::kIdentity;
    nearIdentity(0, 3) = 1e-14; // the identity within tolerance: kept as none, as before
    const BBox box(BqGePoint3d(-1, 0.1, 2), BqGePoint3d(3, 4.7, 5));
    // `expected` differs from `matrix` only for the near identity, which comes back as the exact
    // one. The plain translation uses 1e300, which does not fit in a float, and -0.1, which a
    // float would round.
    const struct {
        const char* name;
        BqGeMatrix3d matrix;
        BqGeMatrix3d expected;
    } cases[] = {
        {"identity", BqGeMatrix3d::kIdentity, BqGeMatrix3d::kIdentity},
        {"near identity", nearIdentity, BqGeMatrix3d::kIdentity},
        {"translation", BqGeMatrix3d::translation({1e300, -0.1, 7}), BqGeMatrix3d::translation({1e300, -0.1, 7})},
        {"negative zero", negativeZero, negativeZero},
        {"rotation and translation",
         BqGeMatrix3d::translation({1, 2, 3}) * BqGeMatrix3d::rotation(0.3, BqGeVector3d(1, 1, 0).normal()),
         BqGeMatrix3d::translation({1, 2, 3}) * BqGeMatrix3d::rotation(0.3, BqGeVector3d(1, 1, 0).normal())},
        {"last row negative zero", lastRowNegativeZero, lastRowNegativeZero},
        {"projective", projective, projective},
    };
    const auto same = [](const BqGeMatrix3d& a, const BqGeMatrix3d& b) {
        // Compares the bytes of all sixteen doubles, since == would take -0.0 for 0.0.
        return std::memcmp(&a.entry[0][0], &b.entry[0][0], sizeof(double) * 16) == 0;
    };
    // Every form after every other, with and without a box: the box stays what it was set to.
    for (const auto& before : cases)
        for (const auto& c : cases)
            for (const bool withBox : {true, false}) {
                // Seven matrices after seven others, each with and without a box, make 98 rounds;
                // the trace names the one that failed.
                SCOPED_TRACE(::testing::Message() << before.name << " then " << c.name << (withBox ? ", boxed" : ""));
                // Clears what the last round left, so that `before` is the only earlier transform
                // in play.
                node->ForgetTransform();
                node->SetBoundingBox(withBox ? box : BBox());
                node->SetTransform(before.matrix);
                node->SetTransform(c.matrix);
                EXPECT_TRUE(same(node->GetTransform(), c.expected));
                // Even the identity counts as a transform once it has been set. That keeps it
                // apart from a forgotten one, which also reads as the identity.
                EXPECT_TRUE(node->HasTransform());
                EXPECT_TRUE(node->BoundingBox() == (withBox ? box : BBox()));
                node->ForgetTransform();
                EXPECT_FALSE(node->HasTransform());
                EXPECT_TRUE(same(node->GetTransform(), BqGeMatrix3d::kIdentity));
                EXPECT_TRUE(node->BoundingBox() == (withBox ? box : BBox()));
                node->SetTransform(c.matrix);
                // Box and transform must not depend on each other: emptying the box here leaves
                // the matrix set just before as it was.
                node->SetBoundingBox(BBox());
                EXPECT_TRUE(same(node->GetTransform(), c.expected)) << "the transform outlives the box";
            }
    delete node;
}

TEST_F(CompiledSceneTest, ACompileAndItsPlacingAskNoNodeBelowTheRootListForAHandle) {
    // Handle records are made for those who ask: a compiled node needs none to be held in its list.
    ExRootNode* root = Group();
    ExRootNode* part = Group();
    part->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    part->AddChild(PKeRef<TNxSceneNode>(Leaf(2, 3)));
    for (int i = 0; i < 3; ++i)
        root->AddChild(PKeRef<TNxSceneNode>(Instance(part, BqGeMatrix3d::translation({5.0 * i, 0, 0}))));
    root->AddChild(PKeRef<TNxSceneNode>(Leaf(-2, -1)));
    TNxOccurrenceTree* tree = Compile(root);
    int below = 0;
    std::function<void(TNxCompiledNodeList*)> visit = [&](TNxCompiledNodeList* list) {
        // Passes plain pointers, so the check itself asks no child for a handle; PeekIRef likewise
        // looks for one without making it.
        list->ForEachChild([&](TNxCompiledSceneNode* child) {
            ++below;
            EXPECT_EQ(child->PeekIRef(), nullptr);
            if (TNxCompiledNodeList* inner = child->AsNodeList())
                visit(inner);
        });
    };
    visit(RootList(tree));
    // Three instance lists, then below each the list of the part and its two leaves, which makes
    // nine, and the single leaf under the root: 13. The root list itself is not counted.
    EXPECT_EQ(below, 3 + 3 * 3 + 1);
    delete tree;
}
