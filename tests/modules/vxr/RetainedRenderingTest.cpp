// The module behind the compiled scene: the occurrence tree's bridge, retained nodes and the retained
// renderer, against drawing the scene graph directly.

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/Line.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/Selection.h"
#include "examples/HostNodes.h"
#include "graphics/BridgeUtility.h"
#include "graphics/CachedGraphics.h"
#include "graphics/GraphicsContext.h"
#include "graphics/ObserverRenderingContext.h"
#include "graphics/RenderContexts.h"
#include "graphics/SceneViewObserver.h"
#include "pke/Database.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DriverSettings.h"
#include "scene/compiled/CompileContext.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/RetainedRenderVisitor.h"
#include "support/RecordingDrawTarget.h"
#include "tndata/graphics/GraphicsTest.h"
#include "vxr/GraphicsSystem.h"
#include "vxr/RetainedNode.h"
#include "vxr/RetainedRenderer.h"
#include "vxr/SpatialDB.h"
#include "win/Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Drawn = PrimitiveRows;

/// A scene of display-list nodes, one of them shared by two instances under different matrices, with
/// its compiled occurrence tree.
class RetainedRendering : public GraphicsTest {
protected:
    // The order matters: the node types are registered before nodes are made, the graph is
    // complete before it is compiled, and the tree is made from the finished list. Children added
    // to the root later would not be in the tree, which the tests compare with the graph.
    void SetUp() override {
        GraphicsTest::SetUp();
        ExRegisterMetaTypes();
        TNxBridgeUtility::SetModuleOrder(true);
        doc = std::make_unique<PKeDatabase>(L"retained-test-doc");
        target = new RecordingDrawTarget();
        graphics.GetDrawTargetStack().Push(target, true);

        root = ExMake<ExRootNode>(seg());
        root->AddChild(LinesNode(0.0, 3));
        // One node with lines at x 10 and 11 hangs under both instances, so the graph holds five
        // lines but draws seven, and the compiled scene needs two occurrences of the same node.
        TNxDisplayListNode* shared = LinesNode(10.0, 2);
        root->AddChild(
            ExMake<ExInstanceNode>(seg(), BqGeMatrix3d::translation({0, 20, 0}), PKeRef<TNxSceneNode>(shared)));
        root->AddChild(
            ExMake<ExInstanceNode>(seg(), BqGeMatrix3d::translation({0, 40, 5}), PKeRef<TNxSceneNode>(shared)));

        TNxCompileBuildContext build(&graphics, nullptr);
        TNxCompileVisitor compile(&build);
        root->Accept(&compile);
        ASSERT_TRUE(build.NodeList().HasTarget());
        tree = TNxNewIn<TNxOccurrenceTree>(PKe::TransientSegment(), build.NodeList());
        tree->Initialize(&graphics);
    }
    // The tree goes before the graph it was compiled from, and both go while the database that
    // holds the nodes still exists. A test that deletes the tree itself must leave the pointer
    // null or give it a new tree, or it is deleted twice here.
    void TearDown() override {
        delete tree;
        root->Destroy(true);
        GraphicsTest::TearDown();
    }
    PKeSegment* seg() { return doc->GetSegment(); }

    // Line i runs from (x + i, 0, 0) to (x + i, 1, 2), so LinesNode(10.0, 2) has its lines at x 10
    // and 11. LinesAt below builds the expected rows by the same rule; the two must change
    // together.
    TNxDisplayListNode* LinesNode(double x, int count) {
        auto* node = ExMake<TNxDisplayListNode>(seg());
        TNxDisplayList* list = node->GetDisplayList().GetTarget();
        for (int i = 0; i < count; ++i)
            list->Add(TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(x + i, 0, 0), BqGePoint3d(x + i, 1, 2)));
        return node;
    }

    // Walks the scene graph without the compiled tree and gives the rows the other ways of drawing
    // are measured against. They are sorted because a walk of the tree or its index may meet the
    // nodes in another order.
    Drawn DrawDirectly() {
        target->Forget();
        TNxRenderContext rc(&graphics);
        TNxRenderVisitor visitor(&rc);
        root->Accept(&visitor);
        return SortedPrimitives(*target);
    }

    // Declared first, so destroyed last among the members: the nodes live in this database's
    // segment.
    std::unique_ptr<PKeDatabase> doc;
    TNxGraphicsContext graphics;
    RecordingDrawTarget* target = nullptr;
    ExRootNode* root = nullptr;
    TNxOccurrenceTree* tree = nullptr;
};

TEST_F(RetainedRendering, DrawsWhatTheSceneGraphDraws) {
    const Drawn direct = DrawDirectly();
    ASSERT_EQ(direct.size(), 3u + 2u + 2u) << "the shared node is drawn once per instance";

    // Collected over the compiled scene, then drawn in one go.
    target->Forget();
    TNxRenderContext rc(&graphics);
    // The visitor only gathers nodes into its renderer while it walks. Drawing waits for
    // RetainedRender, which is why the target must still be empty after AcceptDirect.
    TNxRetainedRenderVisitor retained(&rc);
    ASSERT_NE(retained.Renderer(), nullptr) << "the module is loaded and makes renderers";
    tree->AcceptDirect(&retained, true);
    EXPECT_TRUE(target->m_primitives.empty()) << "nothing is drawn while nodes are collected";
    EXPECT_TRUE(retained.RetainedRender());
    EXPECT_EQ(SortedPrimitives(*target), direct);

    // Collected by a walk of the tree's spatial index along a view tube that takes in the whole scene.
    target->Forget();
    TNxRetainedRenderVisitor spatial(&rc);
    // The axis runs down z at x 5, y 20. The corner of the scene's box farthest from it is (11,
    // 41), about 21.8 away and far within the radius of 100, so the index may leave nothing out.
    tree->TraverseRTree(&spatial, {5, 20, 100}, {0, 0, -1}, 100.0, 0.0, 0.0);
    EXPECT_TRUE(spatial.RetainedRender());
    EXPECT_EQ(SortedPrimitives(*target), direct);

    // Drawn straight from the compiled scene: its whole walk, and its spatial walk along the same tube.
    target->Forget();
    TNxRenderVisitor compiled(&rc);
    // The cast picks the Accept that takes a plain visitor; this walk goes through the compiled
    // scene with the same kind of visitor DrawDirectly uses, without a retained renderer.
    tree->Accept(static_cast<TNxVisitor*>(&compiled));
    EXPECT_EQ(SortedPrimitives(*target), direct);
    target->Forget();
    tree->TraverseRTree(&compiled, {5, 20, 100}, {0, 0, -1}, 100.0, 0.0, 0.0);
    EXPECT_EQ(SortedPrimitives(*target), direct);
}

TEST_F(RetainedRendering, TheBridgeHoldsTheVisibleOccurrences) {
    // The cast gives null both for a missing bridge and for one of another class, so a tree that
    // got its bridge elsewhere fails here.
    auto* db = dynamic_cast<VXRSpatialDB*>(tree->GetSpatialDBBridge());
    ASSERT_NE(db, nullptr) << "the tree's bridge comes from the module";
    EXPECT_FALSE(db->IsEmpty());
    const BBox extent = db->Extent();
    EXPECT_EQ(extent.Min(), BqGePoint3d(0, 0, 0));
    // The largest x is 11, from the second shared line. Each line reaches y 1 and z 2, and the
    // instance moved by (0, 40, 5) takes them to 41 and 7. The lowest corner is the start of the
    // first unshared line.
    EXPECT_EQ(extent.Max(), BqGePoint3d(11, 41, 7));

    // Every compiled node has a retained node of the module with its bridge node, which follows the
    // occurrence's transform.
    std::vector<TNxCompiledSceneNode*> stack{tree->GetCompiledNodeList().GetTarget()};
    int retained = 0;
    bool sawSecondInstance = false;
    // The walk keeps its own stack, starting with the top list itself, and pushes the children of
    // each list it meets, so nested lists are covered to any depth.
    while (!stack.empty()) {
        TNxCompiledSceneNode* node = stack.back();
        stack.pop_back();
        if (auto* r = dynamic_cast<VXRRetainedSceneNode*>(node->GetRetainedSceneNode())) {
            ++retained;
            EXPECT_EQ(r->CompiledNode(), node);
            ASSERT_NE(r->BridgeNode(), nullptr);
            EXPECT_EQ(r->BridgeNode()->Owner(), r);
            // Exact comparison works because the matrix is built from the same whole numbers as in
            // SetUp. The other instance is moved by (0, 20, 0), so a match can only come from the
            // second one.
            if (r->BridgeNode()->Transform() == BqGeMatrix3d::translation({0, 40, 5}))
                sawSecondInstance = true;
        }
        if (TNxCompiledNodeList* list = node->AsNodeList())
            for (const auto& child : list->Nodes())
                stack.push_back(child.GetTarget());
    }
    // A lower bound, so that the test does not depend on how many compiled nodes an instance turns
    // into.
    EXPECT_GE(retained, 5);
    EXPECT_TRUE(sawSecondInstance);
}

TEST_F(RetainedRendering, HiddenRetainedNodesAreLeftOutAndDeletedOnesForgotten) {
    // The first child occurrence is the node of three lines at x 0 to 2.
    TNxCompiledNodeList* top = tree->GetCompiledNodeList().GetTarget();
    ASSERT_NE(top, nullptr);
    ASSERT_GE(top->NumNodes(), 1);
    auto* hidden = dynamic_cast<VXRRetainedSceneNode*>(top->Find(0).GetTarget()->GetRetainedSceneNode());
    ASSERT_NE(hidden, nullptr);
    const TNxRetainedNodeVisiblityAttr::VAttrParam off(TNxRetainedNodeVisiblityAttr::eDefault, 1, false);
    // The attribute is pushed and not popped, so the node stays hidden for both visitors of this
    // test.
    hidden->PushAndSetAttribute(TNxRetainedNodeAttr::eVisibility, &off);

    TNxRenderContext rc(&graphics);
    // Renderers are shared by type: the visitor below turns out to hold this very object. It
    // therefore outlasts the visitors, and its collection can still be counted after the tree is
    // gone.
    VXRRetainedRenderer* renderer =
        VXRGraphicsSystem::RetainedRenderer(static_cast<TNxRenderParams::ERetainedRenderingType>(4));
    {
        TNxRetainedRenderVisitor visitor(&rc);
        ASSERT_EQ(visitor.Renderer(), static_cast<TNxRetainedRenderer*>(renderer));
        tree->AcceptDirect(&visitor, true);
        // Forgetting after the walk leaves only what RetainedRender itself draws: seven lines less
        // the hidden three.
        target->Forget();
        EXPECT_TRUE(visitor.RetainedRender());
        EXPECT_EQ(target->m_primitives.size(), 4u) << "the hidden node's three lines are left out";
    }

    // This visitor collects but does not draw yet, so the renderer still holds nodes when the tree
    // is deleted.
    TNxRetainedRenderVisitor visitor(&rc);
    tree->AcceptDirect(&visitor, true);
    EXPECT_GE(renderer->CollectedCount(), 2u);
    VXRRetainedRenderer* other = VXRGraphicsSystem::RetainedRenderer(TNxRenderParams::eDerivedRendering1);
    other->AddNode(hidden); // held by two renderers at once
    // Adding the same node twice checks that its deletion clears a repeated entry too; one left
    // over would point to freed memory and show as a count above 0.
    other->AddNode(hidden);
    // The tree goes before the renderers draw: its nodes leave every collection with it.
    delete tree;
    // TearDown deletes the tree again unless the pointer is null, and deleting null does nothing.
    tree = nullptr;
    EXPECT_EQ(renderer->CollectedCount(), 0u);
    EXPECT_EQ(other->CollectedCount(), 0u);
    target->Forget();
    // Rendering an empty collection still counts as success; it just draws nothing.
    EXPECT_TRUE(visitor.RetainedRender());
    EXPECT_TRUE(target->m_primitives.empty());
}

/// A selection of one occurrence.
class PathSelection : public TNxSelection {
public:
    // The selection serves as a carrier of a path and private flags, which is all the caches are
    // tested on here, so drawing does nothing and the box is a default one.
    explicit PathSelection(const TNxScenePath& path) : TNxSelection(path, BqGePoint3d()) {}
    void DrawSelection(TNxGraphicsContext*, bool) override {}
    BBox SelectionBox(const BqGePoint3d&, const BqGeMatrix3d&) override { return {}; }
};

TEST_F(RetainedRendering, TheObserverCacheRealisesModuleNodesPerSelectionSet) {
    TNxCompiledNodeList* top = tree->GetCompiledNodeList().GetTarget();
    TNxCompiledSceneNode* first = top->Find(0).GetTarget();
    TNxCompiledSceneNode* second = top->Find(1).GetTarget();
    auto* a = dynamic_cast<VXRRetainedSceneNode*>(first->GetRetainedSceneNode());
    auto* b = dynamic_cast<VXRRetainedSceneNode*>(second->GetRetainedSceneNode());
    ASSERT_TRUE(a && b);
    TNxScenePath pathA, pathB;
    first->GetPath(pathA);
    second->GetPath(pathB);
    SmartPtr<TNxSelection> selA(new PathSelection(pathA));
    SmartPtr<TNxSelection> stale(new PathSelection(pathB)); // carried below by the node of another occurrence
    // Set beforehand so that the check below can show that finding the selection invalid also
    // clears the flag.
    stale->SetPrivateFlag(1, true);

    root->SetOccurrenceTree(PKeRef<TNxOccurrenceTree>(tree));
    TNxSceneViewObserver observer{PKeRef<TNxGroupNode>(root)};
    TNxGCAttachedObserverRenderingContext cache(4096, PKeRef<TNxOccurrenceTree>(tree), &observer);
    auto* set = reinterpret_cast<PKeCountedObj*>(&observer); // a key only
    // The steps build on each other: the observer is made active, then active again for the set,
    // then the ids are noted, and only realising makes the forms on the nodes.
    cache.ActivateInContext(&observer, false);
    cache.ActivateInContextAgain(&observer, set);
    cache.AddPassivatedID(a, selA.Get(), 1, ORCItem::kDerived8);
    cache.AddPassivatedID(b, selA.Get(), 2, ORCItem::kDerived8 | ORCItem::kDerived16);
    // Realising goes over both noted ids at once. Node a was asked for one type and ends with 8,
    // node b for two and ends with 8 | 16 = 24, so the types stay apart by node although both came
    // with the same selection.
    cache.RealizeActiveORCItem(&graphics, set, 2);
    EXPECT_EQ(a->DerivedTypes(set), 8u);
    EXPECT_EQ(b->DerivedTypes(set), 8u | 16u);
    EXPECT_EQ(a->BoundTarget(set), target) << "bound to the target that draws";
    EXPECT_EQ(a->DerivedTypes(nullptr), 0u) << "other sets have no forms";
    ORCItem* realised = cache.GetActiveORCItem(false);
    ASSERT_NE(realised, nullptr);
    EXPECT_TRUE(realised->IsRealizationDone({1, 2}, {}, set));

    EXPECT_TRUE(cache.IsValidRetainedNode(selA.Get()));
    // Node a is entered under a selection whose path leads to b's occurrence. The validity check
    // notices the mismatch, and entry 3 is gone from the item afterwards while 1 and 2 stay.
    realised->AddEntity(a, stale.Get(), 3, ORCItem::kDerived8);
    EXPECT_FALSE(cache.IsValidRetainedNode(stale.Get()));
    EXPECT_FALSE(stale->IsPrivateFlagOn(1));
    EXPECT_EQ(realised->EntityIDs(), (std::vector<std::int32_t>{1, 2}));

    // Forgetting the observer deeply releases every form its tree's nodes hold.
    EXPECT_TRUE(cache.ClearByObserver(&observer, &graphics, true));
    EXPECT_EQ(cache.EntryOf(&observer), nullptr);
    EXPECT_EQ(cache.GetActiveORCItemPair(), nullptr);
    EXPECT_EQ(a->DerivedTypes(set), 0u);
    EXPECT_EQ(b->DerivedTypes(set), 0u);
}

// An observer that ends without being cleared leaves no entry behind: its forms are released, and an
// observer made later at the same address starts with nothing, in the shared cache as in another.
TEST_F(RetainedRendering, AnObserverThatEndsLeavesTheObserverCaches) {
    TNxCompiledSceneNode* first = tree->GetCompiledNodeList()->Find(0).GetTarget();
    auto* a = dynamic_cast<VXRRetainedSceneNode*>(first->GetRetainedSceneNode());
    ASSERT_NE(a, nullptr);
    TNxScenePath path;
    first->GetPath(path);
    SmartPtr<TNxSelection> selection(new PathSelection(path));
    root->SetOccurrenceTree(PKeRef<TNxOccurrenceTree>(tree));

    // Raw storage with placement new makes certain that the second observer gets the address of
    // the first, which the heap would not promise. The price is that both destructors must be
    // called by hand.
    alignas(TNxSceneViewObserver) unsigned char storage[sizeof(TNxSceneViewObserver)];
    auto* observer = new (storage) TNxSceneViewObserver(PKeRef<TNxGroupNode>(root));
    auto* set = reinterpret_cast<PKeCountedObj*>(storage); // a key only
    // One cache is made for the observer, the other is the attachment of the graphics context,
    // which was not made for this observer. Both must let go of it when it ends.
    TNxGCAttachedObserverRenderingContext own(4096, PKeRef<TNxOccurrenceTree>(tree), observer);
    auto* shared = dynamic_cast<TNxGCAttachedObserverRenderingContext*>(graphics.GetAttachment(4096));
    ASSERT_NE(shared, nullptr);
    shared->SetData(PKeRef<TNxOccurrenceTree>(tree));
    for (TNxGCAttachedObserverRenderingContext* cache : {&own, shared}) {
        cache->ActivateInContext(observer, false);
        cache->ActivateInContextAgain(observer, set);
        cache->AddPassivatedID(a, selection.Get(), 1, ORCItem::kDerived8);
        cache->RealizeActiveORCItem(&graphics, set, 1);
        ASSERT_NE(cache->EntryOf(observer), nullptr);
    }
    // Both caches asked for the same type on the same node and set, so the node shows one 8,
    // whichever cache made it.
    ASSERT_EQ(a->DerivedTypes(set), 8u);

    observer->~TNxSceneViewObserver();
    EXPECT_EQ(a->DerivedTypes(set), 0u) << "the forms it made are released";
    EXPECT_EQ(own.GetObserver(), nullptr);
    // Entries are found by the observer's address. One left from the first observer would be taken
    // for this one's, and it would begin with forms and an active item it never asked for.
    auto* later = new (storage) TNxSceneViewObserver(PKeRef<TNxGroupNode>(root));
    for (TNxGCAttachedObserverRenderingContext* cache : {&own, shared}) {
        EXPECT_EQ(cache->EntryOf(later), nullptr);
        EXPECT_FALSE(cache->IsInContext(later, true));
        EXPECT_EQ(cache->GetActiveORCItemPair(), nullptr);
    }
    later->~TNxSceneViewObserver();
    // The attachment belongs to the fixture's graphics context, which lives longer than the tree
    // TearDown deletes, so its reference to the tree is emptied here.
    shared->SetData({});
}

TEST_F(RetainedRendering, DebugDrawingShowsEveryEntryTheWalksMeet) {
    auto* db = dynamic_cast<VXRSpatialDB*>(tree->GetSpatialDBBridge());
    ASSERT_NE(db, nullptr);
    int groups = 0, leaves = 0;
    // The index hands out a null key for its grouping entries and a real key for the leaves that
    // stand for data.
    db->Index().ForEachNode([&](const BBox&, int, const void* key) { ++(key ? leaves : groups); });
    // Entries without bounds lie outside the index. The walks count them as data, but they have no
    // box to outline, so the line and triangle checks below use the leaves alone.
    const int data = leaves + static_cast<int>(db->UnboundedCount());
    ASSERT_GT(groups, 0);

    // Starting from -1 shows that the call writes 0 into both counts even when all three kinds of
    // drawing are off.
    int groupCount = -1, dataCount = -1;
    target->Forget();
    const QGxColor before = target->GetColor();
    const QGxColor red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    tree->DrawSpatialDB(&graphics, {5, 20, 100}, {0, 0, -1}, 100.0, false, false, false, red, green, blue, &groupCount,
                        &dataCount);
    EXPECT_EQ(groupCount, 0);
    EXPECT_EQ(dataCount, 0);
    EXPECT_TRUE(target->m_primitives.empty());

    // The three flags each add a walk that counts everything, while each kind of shape is drawn
    // once. With 2 groups and 5 leaves and nothing unbounded, the counts are 6 and 15, with 30
    // group lines, 75 data lines and 60 triangles.
    tree->DrawSpatialDB(&graphics, {5, 20, 100}, {0, 0, -1}, 100.0, true, true, true, red, green, blue, &groupCount,
                        &dataCount);
    EXPECT_EQ(groupCount, 3 * groups) << "every walk counts every entry it meets";
    EXPECT_EQ(dataCount, 3 * data);
    // An outline is a strip of 16 corners, 15 segments; a solid 12 triangles.
    int groupLines = 0, dataLines = 0, triangles = 0;
    for (const RecordedPrimitive& p : target->m_primitives) {
        if (p.m_kind == RecordedPrimitive::eTriangle) {
            ++triangles;
            EXPECT_EQ(p.m_state.m_material, QGxMaterial(green));
        } else if (p.m_kind == RecordedPrimitive::eLine) {
            (p.m_state.m_color == blue ? groupLines : dataLines)++;
        }
    }
    EXPECT_EQ(groupLines, 15 * groups);
    EXPECT_EQ(dataLines, 15 * leaves);
    EXPECT_EQ(triangles, 12 * leaves);
    EXPECT_EQ(target->GetColor(), before) << "the draw state is put back";
}

/// The lines x, x + 1, … from (x, 0, 0) to (x, 1, 2), moved by `offset`, as `Primitives` lists them.
Drawn LinesAt(double x, int count, const BqGeVector3d& offset) {
    // The expected lines pass through a recording target and the same sorting as the real ones, so
    // both sides have equal form and order. LinesAt(10, 2, {0, 40, 5}) gives (10, 40, 5) to (10,
    // 41, 7) and the same at x 11.
    RecordingDrawTarget reference;
    for (int i = 0; i < count; ++i)
        reference.DrawLine(BqGePoint3d(x + i, 0, 0) + offset, BqGePoint3d(x + i, 1, 2) + offset);
    return SortedPrimitives(reference);
}

TEST_F(RetainedRendering, PreviewsDrawTheirOccurrencesPlacedAndNestedViewsBelowTheirView) {
    auto* db = dynamic_cast<VXRSpatialDB*>(tree->GetSpatialDBBridge());
    ASSERT_NE(db, nullptr);
    // The bridge nodes of the shared node's two occurrences.
    std::vector<VXRBridgeNode*> shared;
    std::vector<TNxCompiledSceneNode*> stack{tree->GetCompiledNodeList().GetTarget()};
    while (!stack.empty()) {
        TNxCompiledSceneNode* node = stack.back();
        stack.pop_back();
        if (TNxCompiledNodeList* list = node->AsNodeList())
            for (const auto& child : list->Nodes())
                stack.push_back(child.GetTarget());
        // A display-list node under an identity transform is the unshared one with three lines;
        // asking for another transform leaves just the two occurrences of the shared node.
        if (dynamic_cast<TNxDisplayListNode*>(node->SceneNode().GetTarget()) &&
            node->GetTransform() != BqGeMatrix3d::kIdentity)
            shared.push_back(dynamic_cast<VXRRetainedSceneNode*>(node->GetRetainedSceneNode())->BridgeNode());
    }
    ASSERT_EQ(shared.size(), 2u);
    // Element (1, 3) is the shift along y, so shared[0] is the occurrence at 20 and shared[1] the
    // one at 40, whatever order the walk met them in. The expected offsets below rely on this.
    std::sort(shared.begin(), shared.end(),
              [](VXRBridgeNode* a, VXRBridgeNode* b) { return a->Transform()(1, 3) < b->Transform()(1, 3); });

    // A drawing view's cached node drawn through the bridge: its one occurrence, under the matrix given.
    auto* cached = ExMake<TNxCachedGraphicsSceneNode>(seg());
    cached->SetDbBridge(db);
    cached->SetSpatialDBBridgeNode(shared[1]);
    cached->SetCacheId(L"sheet-view");
    target->Forget();
    // The matrix given comes on top of the occurrence's own: (100, 0, 0) and (0, 40, 5) place the
    // lines at (100, 40, 5). The empty node reference means no nested view takes part.
    cached->RenderDrawingNode(&graphics, PKeRef<TNxSceneNode>(), db, BqGeMatrix3d::translation({100, 0, 0}), true,
                              false, nullptr);
    EXPECT_EQ(SortedPrimitives(*target), LinesAt(10, 2, {100, 40, 5}));
    EXPECT_FALSE(target->m_primitives.front().m_state.m_transparency) << "drawn opaque at opacity 1";

    // A preview of both occurrences: translucent at 0.3, placed by the context's transform; the draw state
    // and the attribute context are put back.
    auto* preview = new (_GetMeta(static_cast<const TNxCachedGraphicsSceneNode*>(nullptr)), PKe::TransientSegment())
        TNxCachedGraphicsPreviewSceneNode();
    preview->SetDbBridge(db);
    for (VXRBridgeNode* node : shared) {
        node->AddRef(); // the preview node releases what it holds
        // Both occurrences go in under the same id, and both must be drawn: a second entry does
        // not replace the first.
        preview->Add(L"1", node, L"occurrence", BBox());
    }
    const std::size_t attrsBefore = graphics.GetPrimAttrCtx().GetUndoDepth();
    target->Forget();
    TNxRenderContext rc(&graphics);
    preview->Render(&rc);
    Drawn both = LinesAt(10, 2, {0, 20, 0});
    const Drawn second = LinesAt(10, 2, {0, 40, 5});
    both.insert(both.end(), second.begin(), second.end());
    // Two sorted lists put end to end are not sorted as a whole, so the joined rows are sorted
    // again before they are compared.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(SortedPrimitives(*target), both);
    for (const RecordedPrimitive& p : target->m_primitives) {
        EXPECT_TRUE(p.m_state.m_transparency);
        // The opacity is carried by the colour when the primitive is drawn with colour, and by the
        // material otherwise, so the check looks where it applies.
        EXPECT_FLOAT_EQ(p.m_state.m_colorEnabled ? p.m_state.m_color.a : p.m_state.m_material.GetOpacity(), 0.3f);
    }
    EXPECT_FALSE(target->IsTransparencyEnabled());
    EXPECT_EQ(graphics.GetPrimAttrCtx().GetUndoDepth(), attrsBefore);
    preview->Destroy(false);

    // A nested view: the scene node of another view drawn inside the cached view of its cache id, below the
    // preview's matrix and the entry's two. Another cache id, a view that is not cached and a deleted node
    // add nothing.
    TNxDisplayListNode* inner = LinesNode(50.0, 1);
    TNxDisplayListNode* gone = LinesNode(60.0, 1);
    EXPECT_TRUE(cached->AddSceneNodeToNestedView(PKeRef<TNxSceneNode>(inner), db, BqGeMatrix3d::translation({0, 0, 1}),
                                                 BqGeMatrix3d::translation({0, 2, 0}), false));
    cached->AddSceneNodeToNestedView(PKeRef<TNxSceneNode>(gone), db, BqGeMatrix3d::kIdentity, BqGeMatrix3d::kIdentity,
                                     true);
    // Destroying the node leaves its entry in the list: the size stays 2, and the entry is passed
    // over when the view is drawn.
    gone->Destroy(true);
    ASSERT_NE(db->NestedView(L"sheet-view"), nullptr);
    EXPECT_EQ(db->NestedView(L"sheet-view")->size(), 2u);
    EXPECT_EQ(db->NestedView(L"other"), nullptr);
    db->AddNestedView(PKeRef<TNxSceneNode>(inner), nullptr, L"sheet-view", BqGeMatrix3d::kIdentity,
                      BqGeMatrix3d::kIdentity, false);
    EXPECT_EQ(db->NestedView(L"sheet-view")->size(), 2u) << "no target, nothing added";

    target->Forget();
    // Passing the cached node itself lets its cache id, "sheet-view", lead to the nested entries,
    // which the first call with an empty reference did not do.
    cached->RenderDrawingNode(&graphics, PKeRef<TNxSceneNode>(cached), db, BqGeMatrix3d::translation({100, 0, 0}), true,
                              false, nullptr);
    Drawn withNested = LinesAt(10, 2, {100, 40, 5});
    // The preview's (100, 0, 0) and the entry's (0, 0, 1) and (0, 2, 0) add up to (100, 2, 1). The
    // shift of the cached occurrence, (0, 40, 5), does not apply to nested nodes.
    const Drawn nested = LinesAt(50, 1, {100, 2, 1});
    withNested.insert(withNested.end(), nested.begin(), nested.end());
    std::sort(withNested.begin(), withNested.end());
    EXPECT_EQ(SortedPrimitives(*target), withNested);

    target->Forget();
    cached->RenderDrawingNode(&graphics, PKeRef<TNxSceneNode>(inner), db, BqGeMatrix3d::kIdentity, true, false,
                              nullptr);
    EXPECT_EQ(SortedPrimitives(*target), LinesAt(10, 2, {0, 40, 5})) << "a plain view has no nested view";
    cached->Destroy(true);
}

using GraphicsSystemModule = GraphicsTest;

// These names are looked up as text at run time, so a renamed or decorated export would still
// build. EXPECT lets the loop go on, and one run reports every name that is missing.
TEST_F(GraphicsSystemModule, ExportsEveryEntryTheLibraryLooksUpByName) {
    HMODULE module = LoadLibraryW(L"VXRScene.dll");
    ASSERT_NE(module, nullptr);
    for (const char* name : {"MakeSpatialDBBridge", "CreateRetainedSceneNode", "GetRetainedRenderer",
                             "ClearRetainedRenderers", "SetGraphicsFactory", "MakeUniqueString", "LoadIBLGeometry",
                             "GetMaterialThumbnail", "GetIblEnvironmentThumbnail", "GetVirtualDevice", "EnableMavrin",
                             "EnsureEnableMavrin", "IsMavrinLibAllowed", "MavrinLibAvailable", "MavrinLibExist",
                             "GetMavrinAssetID", "GetMavrinAssetUIName", "SupportsFeatureLevel", "TerminateVXR"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
}

TEST_F(GraphicsSystemModule, AnswersFeatureLevelAndInternsStrings) {
    // The module is ended first so that a level or state left by an earlier test does not show in
    // the answers.
    TNxBridgeUtility::TerminateVXR();
    TNxBridgeUtility::SetModuleOrder(true);
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), VXRGraphicsSystem::kFeatureLevel);
    EXPECT_EQ(WBxString16(GetCurrentRenderingModule()), WBxString16(L"VXRScene.dll"));

    // Two strings with buffers of their own: the same key for both can only come from their
    // characters, not from their addresses.
    const std::wstring a = L"Style A", b = L"Style A";
    void* key = TNxBridgeUtility::MakeUniqueString(a.c_str());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(TNxBridgeUtility::MakeUniqueString(b.c_str()), key) << "equal strings, one key";
    EXPECT_NE(TNxBridgeUtility::MakeUniqueString(L"Style B"), key);
    EXPECT_EQ(TNxBridgeUtility::MakeUniqueString(nullptr), nullptr);

    // Another level, as a test or a host may set, is answered after the next start.
    TNxBridgeUtility::TerminateVXR();
    // The function is found by name and cast, so nothing checks its signature; it must really take
    // one int and return nothing.
    auto* setLevel =
        reinterpret_cast<void (*)(int)>(GetProcAddress(LoadLibraryW(L"VXRScene.dll"), "VXRSetFeatureLevel"));
    ASSERT_NE(setLevel, nullptr);
    // Set while the module is ended, the level holds for the next start. The last call to
    // TerminateVXR drops it again, so tests that follow see the usual level.
    setLevel(45);
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), 45);
    TNxBridgeUtility::TerminateVXR();
    EXPECT_EQ(TNxBridgeUtility::SupportsFeatureLevel(), VXRGraphicsSystem::kFeatureLevel) << "terminating resets it";
}

} // namespace

TEST_F(RetainedRendering, DerivedFormsGoWithTheirNodeAndNeverPassToOneMadeLater) {
    // The module keeps the forms beside the nodes; nodes made after others died (often at their addresses)
    // start without forms.
    auto* set = reinterpret_cast<const PKeCountedObj*>(this); // a key only
    // Every node's: the nodes made later take the memory of the nodes gone, in some order.
    const auto retainedNodes = [&] {
        std::vector<VXRRetainedSceneNode*> out;
        std::vector<TNxCompiledSceneNode*> todo{tree->GetCompiledNodeList().GetTarget()};
        while (!todo.empty()) {
            TNxCompiledSceneNode* node = todo.back();
            todo.pop_back();
            out.push_back(dynamic_cast<VXRRetainedSceneNode*>(node->GetRetainedSceneNode()));
            if (TNxCompiledNodeList* list = node->AsNodeList())
                list->ForEachChild([&](TNxCompiledSceneNode* child) { todo.push_back(child); });
        }
        return out;
    };
    for (VXRRetainedSceneNode* node : retainedNodes()) {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->RealizeDerivedNode(
            TNxDerivedNodeRealizationContext(&graphics, 1, 0, TNxRenderParams::eDerivedRendering1), set));
        EXPECT_EQ(node->DerivedTypes(set), std::uint32_t{TNxRenderParams::eDerivedRendering1});
        // State 2 is what a realised form reports; 0, seen after the release below, stands for no
        // form.
        EXPECT_EQ(node->DerivedState(set, 1), 2);
    }
    // Released form by form, a node has none left.
    VXRRetainedSceneNode* first = retainedNodes().front();
    first->ReleaseDerivedNode(2, set);
    EXPECT_EQ(first->DerivedState(set, 1), 0);
    EXPECT_EQ(first->DerivedTypes(set), 0u);

    // The old tree must be gone before the new one is made. With both alive no address could be
    // used again, and the test would miss forms that are found by address and outlive their node.
    delete tree;
    TNxCompileBuildContext build(&graphics, nullptr);
    TNxCompileVisitor compile(&build);
    root->Accept(&compile);
    tree = TNxNewIn<TNxOccurrenceTree>(PKe::TransientSegment(), build.NodeList());
    tree->Initialize(&graphics);
    auto* otherSet = reinterpret_cast<const PKeCountedObj*>(&graphics);
    for (VXRRetainedSceneNode* node : retainedNodes()) {
        EXPECT_EQ(node->DerivedTypes(set), 0u);
        ASSERT_TRUE(node->RealizeDerivedNode(
            TNxDerivedNodeRealizationContext(&graphics, 2, 0, TNxRenderParams::eDerivedRendering2), otherSet));
        // The old set is asked about again after a form was made for the other one, since making
        // it gives the node its first record, which must not bring back anything left at that
        // address.
        EXPECT_EQ(node->DerivedTypes(set), 0u) << "a form of the other set made first";
        EXPECT_EQ(node->DerivedState(set, 1), 0);
    }
}
