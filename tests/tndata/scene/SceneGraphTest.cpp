/*
 * Checks how scene nodes link to, copy and destroy one another, and which events these steps post.
 * Nodes are made in a document's segment and joined through groups and instance nodes, and an
 * EventLog attached to a node keeps the event codes in the order they are served. A log is
 * attached only after the setup that should stay out of it, so the expected lists start at that
 * point. After a Destroy, groups and instance nodes drop the dead node by observing it; the tests
 * do not unlink it themselves.
 */
#include "examples/HostServices.h"
#include "pke/ufr/Rep.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/Visitor.h"
#include "tndata/scene/SceneTestSupport.h"
#include "win/String.h"

#include <gtest/gtest.h>

using Codes = std::vector<std::uint32_t>;

TEST_F(SceneTest, GroupEditsArePostedAndChildrenSeenOnlyAtScopeEnd) {
    ExRootNode* g = Group();
    ExBoxNode *a = Box(), *b = Box(), *c = Box();
    // Both logs watch the same subject and differ only in timing, so entry i is the same event in
    // each. The immediate log is served before the event names its child, so code that needs the
    // child has to listen at scope end.
    EventLog now(g, PKeNotifier::eImmediate), later(g, PKeNotifier::eAtScopeEnd);
    g->AddChild(a);
    g->AddChild(b);
    g->AddChild(a);
    g->AddChild(c);
    ASSERT_EQ(g->GetChildren().size(), 4u);
    EXPECT_TRUE(now.entries[0].child.IsNull());                 // inside NotifyOf
    EXPECT_EQ(later.entries[0].child, PKeRef<TNxSceneNode>(a)); // at the end of the scope
    g->RemoveChild(a);                                          // both entries, one event
    EXPECT_EQ(g->GetChildren().size(), 2u);
    g->RemoveChild(Box()); // not a child
    g->RemoveAllChildren();
    // Four adds give four 0s, the repeated child included; removing a gives one 1 for its two
    // entries, the stranger gives nothing, and clearing c and b gives one 1 each: 4 + 1 + 0 + 2 =
    // 7.
    EXPECT_EQ(now.Codes(), (Codes{0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(later.entries[5].child, PKeRef<TNxSceneNode>(c)); // last first
    EXPECT_EQ(later.entries[6].child, PKeRef<TNxSceneNode>(b));
}

TEST_F(SceneTest, DestroyedChildIsDroppedByEveryGroup) {
    ExRootNode *g1 = Group(), *g2 = Group();
    ExBoxNode* a = Box();
    g1->AddChild(a);
    g2->AddChild(a);
    // The extra box shows that only the destroyed child goes: g2 shrinks from 2 to 1, not to 0.
    g2->AddChild(Box());
    EventLog log1(g1, PKeNotifier::eImmediate), log2(g2, PKeNotifier::eImmediate);
    a->Destroy(false);
    EXPECT_TRUE(g1->GetChildren().empty());
    EXPECT_EQ(g2->GetChildren().size(), 1u);
    EXPECT_EQ(log1.Codes(), Codes{1});
    EXPECT_EQ(log2.Codes(), Codes{1});
}

TEST_F(SceneTest, DestroyingASubtreeEndsSharedNodesOnce) {
    // root -> {g, shared}; g -> {shared}: destroying g's subtree ends `shared`, which drops out of root.
    ExRootNode *root = Group(), *g = Group();
    ExBoxNode* shared = Box();
    g->AddChild(shared);
    root->AddChild(g);
    root->AddChild(shared);
    root->AddChild(Box());
    // The four objects to go are root, g, shared and the unnamed box. The shared box is reachable
    // by two routes, so ending it twice would upset the count.
    const std::size_t before = seg()->ObjectCount();
    root->Destroy(true);
    EXPECT_EQ(seg()->ObjectCount(), before - 4);
}

TEST_F(SceneTest, CopiesOwnTheirObserversAndNoTree) {
    ExRootNode* g = Group();
    ExBoxNode *a = Box(), *b = Box();
    g->AddChild(a);
    g->AddChild(b);
    // The copy takes over the child list but not the occurrence tree, which stays null until
    // something builds one for it.
    auto* copy = ExMake<ExRootNode>(seg(), *g);
    ASSERT_EQ(copy->GetChildren().size(), 2u);
    EXPECT_TRUE(copy->GetOccurrenceTree().IsNull());
    a->Destroy(false); // both drop it, each by its own observer
    EXPECT_EQ(g->GetChildren().size(), 1u);
    EXPECT_EQ(copy->GetChildren().size(), 1u);
    // Destroy(false) leaves the children alive, so b can still be destroyed afterwards to show
    // that the copy's own observer works without g.
    g->Destroy(false); // the copy keeps b and still follows it
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    b->Destroy(false);
    EXPECT_TRUE(copy->GetChildren().empty());

    // Assigning a group to itself must neither lose its child nor list it twice.
    ExRootNode* h = Group();
    h->AddChild(Box());
    *h = *h;
    EXPECT_EQ(h->GetChildren().size(), 1u);
}

TEST_F(SceneTest, InstanceNodeFollowsItsTarget) {
    ExBoxNode *part = Box(), *other = Box();
    auto* inst = ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(part));
    EXPECT_TRUE(inst->IsObserving());
    EventLog log(inst, PKeNotifier::eImmediate);
    inst->SetInstancedNode(part);
    EXPECT_TRUE(log.entries.empty());
    inst->SetInstancedNode(other);
    inst->SetMatrix(inst->Matrix(nullptr));
    // Setting the target it already had posts nothing, the new target posts 0, and SetMatrix posts
    // 2 even though it is handed the matrix the node already holds.
    EXPECT_EQ(log.Codes(), (Codes{0, 2}));
    other->Destroy(false);
    EXPECT_TRUE(inst->InstancedNode().IsNull());
    EXPECT_FALSE(inst->IsObserving());

    // A copy owns its reference: destroying the source leaves it pointing at the target.
    inst->SetInstancedNode(part);
    auto* copy = ExMake<ExInstanceNode>(seg(), *inst);
    inst->Destroy(false);
    EXPECT_EQ(copy->InstancedNode(), PKeRef<TNxSceneNode>(part));
    // The copied reference must name the copy as its owner, not the source, which is gone by now.
    EXPECT_EQ(copy->RootRef().GetOwnerNode(), copy);
    part->Destroy(false);
    EXPECT_TRUE(copy->InstancedNode().IsNull());
}

TEST_F(SceneTest, ClosingTheTargetDocumentLeavesTheReferenceUnresolved) {
    auto partDoc = std::make_unique<PKeDatabase>(L"scene-test-part");
    auto* part = ExMake<ExBoxNode>(partDoc->GetSegment());
    auto* inst = ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(part));
    // Closing the document differs from destroying the node: the reference stays non-null but
    // unresolved, and the observer is detached.
    partDoc.reset();
    EXPECT_TRUE(inst->IsInstancedNodeUnresolved());
    EXPECT_FALSE(inst->RootRef().IsNull());
    EXPECT_FALSE(inst->IsObserving());
}

TEST_F(SceneTest, InstanceDestroyEndsTheSharedTarget) {
    ExRootNode* part = Group();
    part->AddChild(Box());
    auto* i1 = ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(part));
    auto* i2 = ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(part));
    // Destroy(true) reaches through the instance to the shared part, so the other instance loses
    // its target too.
    i1->Destroy(true);
    EXPECT_TRUE(i2->InstancedNode().IsNull());
}

TEST_F(SceneTest, NodeBasics) {
    auto* view = ExMake<ExRootNode>(seg(), true);
    EXPECT_TRUE(view->IsViewNode());
    EXPECT_TRUE(view->IsCompilable());
    // The cast only selects the stream constructor; no stream is read here. A node made this way
    // starts out not compilable.
    ExBoxNode loaded(static_cast<const PKeStream*>(nullptr));
    EXPECT_FALSE(loaded.IsCompilable());
    EventLog log(view, PKeNotifier::eImmediate);
    view->EnableCompilable(true);
    view->EnableCompilable(false);
    TNxScenePath empty, one;
    one.Push(view);
    view->InvalidateOcc(2, &empty);
    view->InvalidateOcc(2, &one);
    view->InvalidateOcc(5, &one);
    // Five calls leave four codes, so one of them is silent; the node was already compilable when
    // it was first enabled.
    EXPECT_EQ(log.Codes(), (Codes{6, 2, 9, 8}));
    CStringArray lines;
    Box()->AddToDump(lines);
    EXPECT_EQ(lines.GetSize(), 14);
}

TEST_F(SceneTest, InitializedNodesHearTheirDocumentEnd) {
    ExBoxNode* box = Box();
    box->Initialize(PKeRef<PKeIDed>());
    Box(); // not initialized
    ExBoxNode onStack;
    onStack.Initialize(PKeRef<PKeIDed>()); // the transient segment takes no terminator
    // The counter is static and keeps its value between tests, so only the difference counts. Of
    // the three boxes, just the initialized one in the document adds to it.
    const int before = ExBoxNode::terminated;
    doc.reset();
    EXPECT_EQ(ExBoxNode::terminated, before + 1);
}

TEST_F(SceneTest, InstanceActivationReachesTheInstanceNodeAndItsCopy) {
    PKeDatabase part(L"scene-test-activated-part");
    auto* partRoot = ExMake<ExRootNode>(part.GetSegment());
    UFRxInstance* placed = UFRx::RepOf(doc.get())->Component()->AddInstance(L"part-1", L"scene-test-activated-part");
    auto* inst = ExMake<ExInstanceNode>(seg(), placed, PKeRef<TNxSceneNode>(partRoot));
    auto* copy = ExMake<ExInstanceNode>(seg(), *inst);
    EXPECT_EQ(inst->GetUFRxInstance(), placed);
    EventLog log(inst, PKeNotifier::eImmediate), copyLog(copy, PKeNotifier::eImmediate);
    // Suppressing and restoring together yield a single code 0 in each log, which shows that the
    // copy follows the placed instance as well.
    placed->SetSuppressed(true);
    placed->SetSuppressed(false);
    EXPECT_EQ(log.Codes(), Codes{0});
    EXPECT_EQ(copyLog.Codes(), Codes{0});
    {
        // The helper is not passed to anything; it works by existing, and its effect is confined
        // to this block. While it lists the root rep as handled, the same two calls add no event.
        ExFileUtil files;
        files.handled.insert(placed->RootRep());
        placed->SetSuppressed(true);
        placed->SetSuppressed(false);
    }
    EXPECT_EQ(log.Codes(), Codes{0});
}

TEST(SceneNodeEvents, EqualityAndOwnerlessObservers) {
    PKeDatabase doc(L"scene-test-events");
    ExRegisterMetaTypes();
    auto* a = ExMake<ExBoxNode>(doc.GetSegment());
    TNxSceneNodeUpdateEvent e1(a, 0), e2(a, 0), e3(a, 1);
    // The observed child takes no part in equality: e2 now names one, e1 does not, and they still
    // compare equal. The code and the event's type do count.
    e2.SetObservedSceneNode(a);
    EXPECT_TRUE(e1.Equal(e2));
    EXPECT_FALSE(e1.Equal(e3));
    EXPECT_FALSE(e1.Equal(PKeEvent(static_cast<PKeIDed*>(a), 0)));
    TNxScenePath p1, p2;
    EXPECT_TRUE(TNxOccSpecEvent(a, 8, &p1).Equal(TNxOccSpecEvent(a, 8, &p1)));
    // Both paths are empty, yet the events differ, so the comparison goes by the path's address
    // and not by its nodes.
    EXPECT_FALSE(TNxOccSpecEvent(a, 8, &p1).Equal(TNxOccSpecEvent(a, 8, &p2)));
    EXPECT_TRUE(e2.Clone()->Equal(e1));

    TNxSceneNodeObjectObserver ownerless;
    PKeNotifier::NotifyOnEventTo(a, PKeEventSet::Of({7}), &ownerless, PKeNotifier::eImmediate);
    a->Destroy(false); // nothing to tell
    EXPECT_FALSE(ownerless.HasSubject());
}
