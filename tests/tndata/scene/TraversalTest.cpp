/*
 * Checks what a walk over a scene sees: paths, matrix products, picks, visibility and the
 * attributes in force at each level. Scenes are built from groups and instance nodes; a visitor
 * passed to the root's Accept keeps the current path in its context, and the answers are compared
 * with values worked out another way. Some tests drive a context by hand with Push and Pop
 * instead. Host helpers such as ExAssemblyUtil work for as long as they exist, so their scope
 * decides which expectations they affect.
 */
#include "examples/HostSelection.h"
#include "examples/HostServices.h"
#include "graphics/decoration/3DIndicatorNode.h"
#include "pke/ufr/Rep.h"
#include "scene/SelectionController.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"
#include "tndata/scene/SceneTestSupport.h"

#include <cstring>
#include <functional>
#include <random>

namespace {
// Nodes are pushed in the order listed, root first and leaf last. They need not be linked in a
// scene, which lets tests name paths that no walk would take.
TNxScenePath PathOf(std::initializer_list<TNxSceneNode*> nodes) {
    TNxScenePath p;
    for (TNxSceneNode* n : nodes)
        p.Push(n);
    return p;
}
} // namespace

TEST_F(SceneTest, PathComparisons) {
    TNxSceneNode *v = ExMake<ExRootNode>(seg(), true), *w = ExMake<ExRootNode>(seg(), true);
    TNxSceneNode *a = Group(), *b = Group(), *c = Group();
    // The view node v is passed over, after which [a, b] is the start of [a, b, c].
    EXPECT_TRUE(PathOf({v, a, b}).HasSameRootPath(PathOf({a, b, c})));
    EXPECT_FALSE(PathOf({a, b}).HasSameRootPath(PathOf({b})));
    TNxScenePath p = PathOf({v, a, b, c});
    EXPECT_TRUE(p.MakeRelativeTo(PathOf({a, b}))); // the count is that of [a, b]
    // The last node of the base path stays as the first of the result: [v, a, b, c] relative to
    // [a, b] leaves [b, c].
    EXPECT_EQ(p, PathOf({b, c}));
    EXPECT_FALSE(p.MakeRelativeTo(PathOf({a, b, c})));
    p = PathOf({a, b, c});
    // Given a single node instead of a path, the node itself goes too, so [a, b, c] relative to c
    // is empty.
    EXPECT_TRUE(p.MakeRelativeTo(PKeRef<TNxSceneNode>(c)));
    EXPECT_TRUE(p.Empty());
    p = PathOf({a, b});
    // A failed call empties the path as well, so the return value is the only way to tell the two
    // outcomes apart, and a caller that needs the old path must copy it first.
    EXPECT_FALSE(p.MakeRelativeTo(PKeRef<TNxSceneNode>(c)));
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(PathOf({a, b, c}).HasSameTailPath(PathOf({b, c})));
    EXPECT_FALSE(PathOf({a, b, c}).HasSameTailPath(PathOf({a, b})));
    p = PathOf({v, w, a});
    p.RemoveViewNodes();
    // Both v and w are view nodes, but the last of them is kept as the root of what remains.
    EXPECT_EQ(p, PathOf({w, a}));
    EXPECT_EQ(PathOf({a, b, c}).GetCommonRoot(PathOf({a, b, a})), PathOf({a, b}));
    EXPECT_TRUE(TNxScenePath().Pop().IsNull());
}

TEST_F(SceneTest, NetTransformIsRootTimesLeaf) {
    // A fixed seed keeps the matrices the same from run to run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-2, 2);
    std::vector<TNxSceneNode*> nodes;
    BqGeMatrix3d expected;
    TNxScenePath path;
    for (int i = 0; i < 5; ++i) {
        BqGeMatrix3d m = BqGeMatrix3d::translation({d(rng), d(rng), d(rng)}) *
                         BqGeMatrix3d::rotation(d(rng), BqGeVector3d(d(rng), d(rng), 1).normal());
        // The instances have no target and no parent: the product needs only the nodes on the path
        // and their matrices.
        auto* inst = ExMake<ExInstanceNode>(seg(), m, PKeRef<TNxSceneNode>());
        path.Push(inst);
        const BqGePoint3d p(d(rng), d(rng), d(rng));
        // Each deeper matrix is multiplied on the right, giving m0 * m1 * m2 * m3 * m4. Rotations
        // and shifts do not commute, so the opposite order would give another result.
        expected = expected * m;
        (void)p;
    }
    EXPECT_TRUE(path.NetXformDirect().isEqualTo(expected, BqGeTol(1e-9, 1e-9)));
    EXPECT_TRUE(TNxScenePath().NetXformDirect().isEqualTo(BqGeMatrix3d::kIdentity));
}

namespace {
/// At every node a walk meets: the context's net transform against the path's own product, bit for bit;
/// `edit` runs first and may change the scene or the path.
class NetXformChecker : public TNxVisitor {
public:
    // The callback gets the zero-based number of the visit and the live context, so it can choose
    // when to edit and can reach the path being walked.
    explicit NetXformChecker(std::function<void(int, TNxSceneContext&)> edit)
        : m_context(nullptr), m_edit(std::move(edit)) {}
    // The walk pushes and pops on this very context, which is why Check can read the current path
    // from it.
    TNxSceneContext* Context() override { return &m_context; }
    void Visit(PKeRef<TNxInstanceNode>) override { Check(); }
    void Visit(PKeRef<TNxGroupNode>) override { Check(); }
    void Visit(PKeRef<TNxSceneNode>) override { Check(); }
    int visits = 0;
    int mismatches = 0;

private:
    void Check() {
        // The edit must come before both readings, so that they describe the same scene; a product
        // kept from before the edit then shows up as a mismatch.
        m_edit(visits++, m_context);
        const BqGeMatrix3d kept = m_context.NetXform();
        const BqGeMatrix3d direct = m_context.Path()->NetXformDirect();
        // Comparing bytes is stricter than a tolerance: both sides must multiply in the same order
        // with the same rounding, and even 0.0 against -0.0 would count as different.
        if (std::memcmp(&kept, &direct, sizeof kept) != 0)
            ++mismatches;
    }
    TNxSceneContext m_context;
    std::function<void(int, TNxSceneContext&)> m_edit;
};
} // namespace

TEST_F(SceneTest, AWalksNetTransformsFollowEditsMadeDuringTheWalk) {
    // root -> {a0, a1, a2} -> part -> {b0, b1} -> box, with turned and shifted instances.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-2, 2);
    // Each call draws fresh numbers, so a matrix set during a walk differs from the one it
    // replaces and an outdated product cannot pass by chance.
    const auto matrix = [&] {
        return BqGeMatrix3d::translation({d(rng), d(rng), d(rng)}) *
               BqGeMatrix3d::rotation(d(rng), BqGeVector3d(d(rng), d(rng), 1).normal());
    };
    ExRootNode *root = Group(), *part = Group();
    ExBoxNode* box = Box();
    std::vector<ExInstanceNode*> instances;
    for (int i = 0; i < 2; ++i) {
        instances.push_back(ExMake<ExInstanceNode>(seg(), matrix(), PKeRef<TNxSceneNode>(box)));
        part->AddChild(instances.back());
    }
    for (int i = 0; i < 3; ++i) {
        instances.push_back(ExMake<ExInstanceNode>(seg(), matrix(), PKeRef<TNxSceneNode>(part)));
        root->AddChild(instances.back());
    }
    // The spare is not a child of any group. It only takes another node's place on the path for a
    // moment, and its own matrix makes the product differ.
    ExInstanceNode* spare = ExMake<ExInstanceNode>(seg(), matrix(), PKeRef<TNxSceneNode>());

    struct Case {
        const char* name;
        std::function<void(int, TNxSceneContext&)> edit;
    };
    // The edits rely on the scene's shape: the root holds only instances, so entry 1 of a path is
    // always an instance and can be cast to one. Requiring more than two nodes makes sure there is
    // a level below it whose product depends on it.
    const std::vector<Case> cases = {
        {"no edit", [](int, TNxSceneContext&) {}},
        {"an instance above moves",
         [&](int step, TNxSceneContext& context) {
             // The top instance of the path, whose product every deeper level took in.
             if (step % 4 == 3 && context.Path()->Size() > 2)
                 PKeRefCast<TNxInstanceNode>((*context.Path())[1])->SetMatrix(matrix());
         }},
        {"the path is changed through its pointer",
         [&](int step, TNxSceneContext& context) {
             TNxScenePath* path = context.Path();
             if (step % 3 == 2 && path->Size() > 2) {
                 // One node in the middle trades places with another and back: the products below must go.
                 TNxScenePath changed;
                 // Only entry 1 is exchanged, so the path keeps its length and its last node. A
                 // check of those two alone would miss the change.
                 for (std::size_t i = 0; i < path->Size(); ++i)
                     changed.Push(i == 1 ? PKeRef<TNxSceneNode>(spare) : (*path)[i]);
                 // The original must be copied before the path is overwritten, because the walk
                 // still has to pop these nodes on its way back.
                 const TNxScenePath original = *path;
                 *path = changed;
                 // Asking while the spare is on the path forces the product to be formed with it;
                 // the regular check after the callback then covers the return to the original.
                 const BqGeMatrix3d kept = context.NetXform(), direct = path->NetXformDirect();
                 EXPECT_EQ(std::memcmp(&kept, &direct, sizeof kept), 0) << "with the node traded";
                 *path = original;
             }
         }},
    };
    for (const Case& c : cases) {
        // A new checker restarts the visit count that the edits are timed by. Matrices moved by an
        // earlier case stay moved, which does no harm because both readings use the current ones.
        NetXformChecker checker(c.edit);
        root->Accept(&checker);
        // The root counts 1, and each of the three upper instances adds itself, the part, and two
        // lower instances with a box each: 1 + 3 * 6 = 19. Shared nodes count once per route.
        EXPECT_EQ(checker.visits, 1 + 3 * (1 + 1 + 2 * 2)) << c.name;
        EXPECT_EQ(checker.mismatches, 0) << c.name;
    }
}

TEST_F(SceneTest, VisitorsWalkAndFilter) {
    // root -> {i1 -> part, i2 -> part}; part -> {box}
    ExRootNode *root = Group(), *part = Group();
    ExBoxNode* box = Box(0, 1);
    part->AddChild(box);
    auto* i1 = ExMake<ExInstanceNode>(seg(), BqGeMatrix3d::translation({10, 0, 0}), PKeRef<TNxSceneNode>(part));
    auto* i2 = ExMake<ExInstanceNode>(seg(), BqGeMatrix3d::translation({20, 0, 0}), PKeRef<TNxSceneNode>(part));
    root->AddChild(i1);
    root->AddChild(i2);
    root->AddChild(PKeRef<TNxSceneNode>()); // skipped

    TNxRenderContext render(nullptr);
    TNxRenderVisitor renderer(&render);
    root->Accept(&renderer);
    // There is one box object, but it is reached through i1 and through i2, so it is drawn twice.
    EXPECT_EQ(box->renders, 2);

    // Placed by i2 the box spans x from 20 to 21, and by i1 from 10 to 11. The point at 20.5
    // therefore hits one occurrence, and the path tells which.
    const std::vector<TNxScenePath> hits = ExSelector::PickAt(root, {20.5, 0.5, 0.5}, 0.01);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], PathOf({root, i2, part, box}));

    // The visitor is given the filter's address, so the filter is declared first and outlives it.
    TNxNodeVisitPathFilter filter;
    filter.SetPath(PathOf({root, i1, part, box}));
    TNxVisibilityVisitor visibility(nullptr);
    visibility.SetVisitFilter(&filter);
    visibility.SetTargetPath(PathOf({root, i1, part, box}));
    root->Accept(&visibility);
    EXPECT_TRUE(visibility.FoundTarget());
    EXPECT_TRUE(visibility.IsVisible());
    // Setting a new target clears the earlier result. The part is reached only through an
    // instance, so [root, part] matches no occurrence and the second walk finds nothing.
    visibility.SetTargetPath(PathOf({root, part}));
    EXPECT_FALSE(visibility.FoundTarget());
    root->Accept(&visibility);
    EXPECT_FALSE(visibility.FoundTarget());

    EXPECT_TRUE(root->NetBoundingBox(nullptr).IsEmpty() == false);
    const BBox bounds = root->NetBoundingBox(nullptr);
    // The instance matrices are not applied here; with them, x would run from 10 to 21.
    EXPECT_EQ(bounds, BBox({0, 0, 0}, {1, 1, 1})); // each box in its own node's space
}

TEST(SelectionController, ReplaysWhatWasRecorded) {
    TNxSelectionController* c = TNxSelectionController::Get();
    EXPECT_EQ(c, TNxSelectionController::Get());
    c->SetRecordNextSelection(1);
    c->RecordNextSelection(3);
    // Recording adds to the value instead of replacing it: 1 + 3 + 3 = 7. The controller is one
    // shared object, so the test sets each value before reading it back.
    c->RecordNextSelection(3);
    EXPECT_EQ(c->GetReplayNextSelection(), 7);
    c->SetRecordSelectionPoint({1, 2, 3});
    c->SetRecordDeviceTol(5);
    EXPECT_EQ(c->GetReplaySelectionPoint().y, 2);
    EXPECT_EQ(c->GetReplayDeviceTol(), 5);
}

namespace {
/// A stack whose attributes make a light-weight scene, visible or not.
SmartPtr<TNxAttributeStack> LightWeightStack(bool visible = true) {
    // Each call builds a new stack, so nodes given one do not share attributes with each other.
    SmartPtr<TNxAttributeStack> stack(new TNxAttributeStack());
    stack->Push(SmartPtr<TNxAttribute>(new TNxLightWeightSceneAttr(true)));
    stack->Push(SmartPtr<TNxAttribute>(new TNxSceneVisibilityAttr(visible)));
    return stack;
}
} // namespace

TEST_F(SceneTest, AContextAnswersForAttributesPushedStraightIntoItsActiveStack) {
    ExRootNode *root = Group(), *part = Group();
    root->AddChild(part);
    TNxSceneContext context(nullptr);
    context.Push(PKeRef<TNxSceneNode>(root));
    context.Push(PKeRef<TNxSceneNode>(part));
    // Asking before the pushes matters: an answer remembered from here would be wrong once the
    // stack is changed behind the context's back.
    EXPECT_TRUE(context.IsVisible());
    EXPECT_FALSE(context.IsLightWeightScene());
    context.GetAttributeStack()->Push(SmartPtr<TNxAttribute>(new TNxSceneVisibilityAttr(false)));
    context.GetAttributeStack()->Push(SmartPtr<TNxAttribute>(new TNxLightWeightSceneAttr(true)));
    EXPECT_FALSE(context.IsVisible());
    EXPECT_TRUE(context.IsLightWeightScene());
    context.Pop(); // the level's attributes go with it
    EXPECT_TRUE(context.IsVisible());
    EXPECT_FALSE(context.IsLightWeightScene());
    context.Pop();
}

TEST_F(SceneTest, LightWeightScenesExpandOnlyWhatTheHostAsksFor) {
    ExRootNode *root = Group(), *part = Group();
    ExBoxNode* box = Box();
    part->AddChild(box);
    auto* inst = ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(part));
    root->AddChild(inst);
    // The attributes are set on the root alone and hold for the whole walk below it.
    root->SetAttributeStack(LightWeightStack(), nullptr);
    const auto renders = [&] {
        // The count is reset and the context is new on each call, so the expectations below do not
        // depend on one another.
        box->renders = 0;
        TNxRenderContext context(nullptr);
        TNxRenderVisitor visitor(&context);
        root->Accept(&visitor);
        return box->renders;
    };
    EXPECT_EQ(renders(), 0); // no assembly service: nothing is expanded
    {
        ExAssemblyUtil assembly;
        // Having the service is not enough: with nothing listed, the instance stays unexpanded.
        EXPECT_EQ(renders(), 0);
        // The path ends at the instance, and naming it opens everything below, down to the box.
        assembly.expand.push_back(PathOf({root, inst}));
        EXPECT_EQ(renders(), 1);
        assembly.expand.clear();
        // Kept paths are looked up by document. This one follows the route the walk takes, so the
        // box is drawn; the later [root, part] leaves out the instance and matches nothing.
        assembly.kept[doc.get()] = PathOf({root, inst, part});
        EXPECT_EQ(renders(), 1);
        assembly.kept[doc.get()] = PathOf({root, part});
        EXPECT_EQ(renders(), 0);
    }
    // A hidden group still lets its children be visited; the hidden box is not drawn.
    root->SetAttributeStack(LightWeightStack(false), nullptr);
    part->SetAttributeStack(LightWeightStack(false), nullptr);
    TNxVisibilityVisitor visibility(nullptr);
    // The target is the hidden root itself, so being found shows that the walk reached it, while
    // the visibility answer comes from its attribute.
    visibility.SetTargetPath(PathOf({root}));
    root->Accept(&visibility);
    EXPECT_TRUE(visibility.FoundTarget());
    EXPECT_FALSE(visibility.IsVisible());
}

TEST_F(SceneTest, VisibilityChangesArePostedWhereTheSceneCrossesDocuments) {
    PKeDatabase other(L"scene-test-other");
    ExRootNode *root = Group(), *g = Group();
    auto* foreign = ExMake<ExBoxNode>(other.GetSegment(), BqGePoint3d(), BqGePoint3d());
    root->AddChild(g);
    g->AddChild(Box());
    g->AddChild(foreign);
    // Both logs listen at scope end because the test reads the child, which an immediate observer
    // would see as null.
    EventLog onRoot(root, PKeNotifier::eAtScopeEnd), onG(g, PKeNotifier::eAtScopeEnd);
    const TNxScenePath path = PathOf({root});
    TNxSceneNode::NotifyOfVisibilityChange(&path);
    EXPECT_TRUE(onRoot.entries.empty());
    // The search goes down from the end of the path. The event is posted on g, the direct parent
    // of the foreign box, and not on the root; the box from the same document causes none.
    ASSERT_EQ(onG.entries.size(), 1u);
    EXPECT_EQ(onG.entries[0].code, 0u);
    EXPECT_EQ(onG.entries[0].child, PKeRef<TNxSceneNode>(foreign));
}

TEST_F(SceneTest, ContextsPushOnlyLiveNodesButPretendAny) {
    TNxSceneContext context(nullptr);
    EXPECT_FALSE(context.IsLightWeightScene());
    context.Push(PKeRef<TNxSceneNode>());
    EXPECT_TRUE(context.Path()->Empty());
    // Unlike Push, this adds a level even for a null node, so it has to be matched by a Pop.
    context.PretendToPush(PKeRef<TNxSceneNode>());
    EXPECT_EQ(context.Path()->Size(), 1u);
    context.Pop();
    ExRootNode* g = Group();
    g->SetAttributeStack(LightWeightStack(false), nullptr);
    context.Push(g);
    // The box asked about is not pushed; it counts as hidden because the level it would join is
    // hidden.
    EXPECT_FALSE(context.IsVisible(PKeRef<TNxSceneNode>(Box())));
    EXPECT_TRUE(context.IsLightWeightScene());
    context.Pop();
    EXPECT_TRUE(context.IsVisible());
    context.SetPath(PathOf({g}));
    // Clearing the compiled node also empties the path that was set just before.
    context.SetCompiledNode(nullptr);
    EXPECT_TRUE(context.Path()->Empty());

    TNxSelectionContextBase pick(nullptr);
    EXPECT_EQ(pick.GetSelectionTol(), 0.0);
    EXPECT_EQ(pick.GetSelectionFilter(), nullptr);
    EXPECT_TRUE(pick.IsSelectingHidden());
}

namespace {
/// An attribute that affects matrices (or not), bound to an occurrence below the node that holds it.
class MatrixAttr : public TNxOccSpecAttribute {
public:
    explicit MatrixAttr(bool affectsMatrices) : m_affects(affectsMatrices) {}
    std::uint32_t GetInclusionFilter() const override { return m_affects ? 0x80000000u : 0x1u; }

private:
    bool m_affects;
};

/// A node whose matrix is a shift while any attribute is in force at it.
class ShiftNode : public ExBoxNode {
public:
    // Announces that the matrix depends on the context, so an answer found under one set of
    // attributes does not hold under another.
    bool IsMatrixContextSensitive() const override { return true; }
    const BqGeMatrix3d& Matrix(TNxSceneContext* context) override {
        // The method returns a reference, so the shift has to outlive the call; a local matrix
        // would leave the caller with a dangling one.
        static const BqGeMatrix3d shift = BqGeMatrix3d::translation({5, 0, 0});
        const TNxAttributeStack* stack = context ? context->GetAttributeStack() : nullptr;
        // Without a context, or with an empty stack, the result is the identity, so the shift
        // appears only when an attribute got through to this node.
        return stack && !stack->IsEmpty() ? shift : BqGeMatrix3d::kIdentity;
    }
};
} // namespace

TEST_F(SceneTest, ContextSensitiveMatricesSeeOnlyTheMatrixAttributesOfTheirPath) {
    ExRootNode* root = Group();
    // The null pointer only selects the overload that yields the meta type of ExBoxNode, which the
    // derived node is created under.
    auto* a = new (_GetMeta(static_cast<const ExBoxNode*>(nullptr)), seg()) ShiftNode();
    auto* b = new (_GetMeta(static_cast<const ExBoxNode*>(nullptr)), seg()) ShiftNode();
    root->AddChild(a);
    root->AddChild(b);
    SmartPtr<TNxAttributeStack> stack(new TNxAttributeStack());
    SmartPtr<MatrixAttr> matrix(new MatrixAttr(true));
    // The bound path starts below the holder: the stack sits on the root, so the occurrence is [a]
    // and not [root, a].
    matrix->SetPendingPath(PathOf({a}));
    stack->Push(SmartPtr<TNxAttribute>(matrix.Get()));
    SmartPtr<MatrixAttr> other(new MatrixAttr(false));
    other->SetPendingPath(PathOf({b}));
    stack->Push(SmartPtr<TNxAttribute>(other.Get()));
    root->SetAttributeStack(stack, nullptr);

    // Entry [0][3] is the x part of the translation: 5 when the node saw an attribute, 0 when it
    // did not.
    EXPECT_DOUBLE_EQ(PathOf({root, a}).NetXformDirect().entry[0][3], 5.0); // its matrix attribute is in force
    EXPECT_DOUBLE_EQ(PathOf({root, b}).NetXformDirect().entry[0][3], 0.0); // only a non-matrix one is bound here
}

// The host names the occurrence chain of the path whose transform is asked for; an attribute bound to an
// occurrence of that chain is in force only when its occurrence ends above the chain's last instance.
TEST_F(SceneTest, TheOnePathStackAsksTheHostForTheOccurrenceOfItsPath) {
    // This document places B through i1, B places C through i2, C places D through i3; D holds the leaf.
    PKeDatabase b(L"one-path-B"), c(L"one-path-C"), d(L"one-path-D");
    ExRootNode* root = Group();
    auto* rootB = ExMake<ExRootNode>(b.GetSegment());
    auto* rootC = ExMake<ExRootNode>(c.GetSegment());
    auto* rootD = ExMake<ExRootNode>(d.GetSegment());
    auto* leaf = new (_GetMeta(static_cast<const ExBoxNode*>(nullptr)), d.GetSegment()) ShiftNode();
    rootD->AddChild(leaf);
    UFRx::RepOf(doc.get())->SetRoot(1, PKeRefBase(root));
    // Makes one placement in full: an instance in the holder's document that names the placed one,
    // the placed document's root, and an instance node under the holder that ties them together.
    // The matrix is the identity, so only the leaf can shift the final product.
    const auto place = [](PKeDatabase& in, ExRootNode* holder, PKeDatabase& of, ExRootNode* placed) {
        UFRxInstance* instance = UFRx::RepOf(&in)->Component()->AddInstance(L"i", of.GetName());
        UFRx::RepOf(&of)->SetRoot(1, PKeRefBase(placed));
        auto* node =
            ExMake<ExInstanceNode>(in.GetSegment(), BqGeMatrix3d::kIdentity, instance, PKeRef<TNxSceneNode>(placed));
        holder->AddChild(node);
        return node;
    };
    // Each call hangs its node under the root of the document placed by the call before, which
    // forms the chain i1, i2, i3 down to the leaf.
    ExInstanceNode* i1 = place(*doc, root, b, rootB);
    ExInstanceNode* i2 = place(b, rootB, c, rootC);
    ExInstanceNode* i3 = place(c, rootC, d, rootD);
    const TNxScenePath toLeaf = PathOf({root, i1, rootB, i2, rootC, i3, rootD, leaf});
    // Tries one binding: puts a matrix attribute on the holder, asks whether the leaf is shifted,
    // and removes it again.
    const auto shifted = [&](ExRootNode* holder, const TNxScenePath& occurrence) {
        SmartPtr<TNxAttributeStack> stack(new TNxAttributeStack());
        SmartPtr<MatrixAttr> matrix(new MatrixAttr(true));
        matrix->SetPendingPath(occurrence);
        EXPECT_FALSE(matrix->IsLocal());
        stack->Push(SmartPtr<TNxAttribute>(matrix.Get()));
        holder->SetAttributeStack(stack, nullptr);
        const bool answer = toLeaf.NetXformDirect().entry[0][3] == 5.0;
        // Without this the attribute would still be in force for the next call and could shift the
        // leaf in its place.
        holder->SetAttributeStack(SmartPtr<TNxAttributeStack>(), nullptr);
        return answer;
    };
    // Each occurrence begins just below the node that will hold it: lastTwo goes with rootB,
    // firstTwo with root.
    const TNxScenePath lastTwo = PathOf({i2, rootC, i3, rootD}), firstTwo = PathOf({i1, rootB, i2, rootC});
    EXPECT_TRUE(shifted(rootB, lastTwo)); // without the host only the nodes are compared
    EXPECT_TRUE(shifted(root, firstTwo));
    // From here to the end of the test the host answers, so the two calls repeated below differ
    // from those above only in its presence.
    ExAssemblyPathUtil host;
    EXPECT_FALSE(shifted(rootB, lastTwo)); // [i2, i3] reaches the last instance of [i1, i2, i3]
    EXPECT_TRUE(shifted(root, firstTwo));  // [i1, i2] ends before it
}

// A walk's context answers for the matrices as they are when it is asked, however they changed while part of
// the path stayed pushed (a visitor's callback may edit the scene): announced, assigned, set on a node that
// announces nothing, or a node deleted and another made in its place.
TEST_F(SceneTest, AWalksContextAnswersForTheMatricesAsTheyAreNow) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-2, 2);
    const auto matrix = [&] {
        return BqGeMatrix3d::translation({d(rng), d(rng), d(rng)}) *
               BqGeMatrix3d::rotation(d(rng), BqGeVector3d(d(rng), d(rng), 1).normal());
    };
    ExRootNode* root = Group();
    ExBoxNode* box = Box();
    auto* indicator = TNxNewIn<TNx3DIndicatorNode>(seg(), 2.0f);
    indicator->SetMatrix(matrix());
    auto* lower = ExMake<ExInstanceNode>(seg(), matrix(), PKeRef<TNxSceneNode>(box));
    // The upper instance targets the lower one directly, with no group between them, so two
    // matrices follow each other on the path.
    auto* upper = ExMake<ExInstanceNode>(seg(), matrix(), PKeRef<TNxSceneNode>(lower));
    const ExInstanceNode* other = ExMake<ExInstanceNode>(seg(), matrix(), PKeRef<TNxSceneNode>(box));
    root->AddChild(upper);
    // The path: root, upper, lower, the indicator (a leaf placed by a matrix of its own).
    std::vector<TNxSceneNode*> path = {root, upper, lower, indicator};

    struct Edit {
        const char* name;
        // With 3 kept, only the indicator is popped and pushed again; with 4, nothing is, and the
        // context gets no hint that a matrix changed.
        std::size_t kept; ///< the leading nodes of the path that stay pushed across the edit
        std::function<void()> apply;
    };
    // The delete case keeps only 2 nodes, so the lower instance is off the path before it is
    // destroyed. Its successor may get the same address, so comparing node pointers cannot reveal
    // the exchange.
    const std::vector<Edit> edits = {
        {"set and announced", 3, [&] { upper->SetMatrix(matrix()); }},
        {"assigned from another instance", 3, [&] { *lower = *other; }},
        {"set on a node that announces nothing", 4, [&] { indicator->SetMatrix(matrix()); }},
        {"deleted and made again in its place", 2,
         [&] {
             lower->Destroy(false);
             lower = ExMake<ExInstanceNode>(seg(), matrix(), PKeRef<TNxSceneNode>(box));
             path[2] = lower;
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        TNxSceneContext context(nullptr);
        for (TNxSceneNode* node : path)
            context.Push(PKeRef<TNxSceneNode>(node));
        // Called for its effect: it gives the context a chance to keep products for the whole
        // path, which the edit then makes outdated. Without it the check below would only test a
        // first calculation.
        context.NetXform();
        for (std::size_t i = path.size(); i > edit.kept; --i)
            context.Pop();
        edit.apply();
        for (std::size_t i = edit.kept; i < path.size(); ++i)
            context.Push(PKeRef<TNxSceneNode>(path[i]));
        // The expected product is formed after the edit from the nodes' present matrices,
        // independently of anything the context may have kept.
        BqGeMatrix3d expected;
        for (TNxSceneNode* node : path)
            expected = expected * node->Matrix(nullptr);
        EXPECT_TRUE(context.NetXform().isEqualTo(expected));
    }
}
