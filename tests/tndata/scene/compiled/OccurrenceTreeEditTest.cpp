// After every edit of a long random series, the tree that followed the edits equals a tree compiled afresh
// and agrees with a walk of the scene graph.

#include "graphics/RenderDataUtil.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"
#include "tndata/scene/compiled/CompiledTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

namespace {

// Edits one scene at random and compares three views of it after each edit: the tree that followed
// the edits, a tree compiled from scratch, and a plain walk of the graph. All three are reduced to
// Records, sorted by path so that they can be compared index by index. Snapshot also reads the
// flags and the spatial index of a compiled tree, while GraphWalk fills only path, transform and
// box, so its records are checked by hand and not through ExpectSame. Scene holds the nodes
// between edits and gives them levels that keep the graph free of cycles.
struct Record {
    std::vector<const void*> path;
    BqGeMatrix3d transform;
    BBox box;
    bool visible = false;
    bool inIndex = false;
    bool in2D = false;
    bool indexedWithBox = false;
    bool indexedVisible = false;
    BBox indexBox;
};

// The order follows node addresses, so it means nothing beyond one run. It only has to be the same
// on both sides of a comparison, and it is, because both sides look at the same live nodes.
bool operator<(const Record& a, const Record& b) { return a.path < b.path; }

// The addresses serve as identities, so a node shared by two parents yields two different paths.
// The test later casts the last entry back from void to TNxSceneNode, so what is stored here must
// be a pointer of that type.
std::vector<const void*> PathOf(const TNxScenePath& path) {
    std::vector<const void*> out;
    for (const auto& ref : path.Nodes())
        out.push_back(ref.GetTarget());
    return out;
}

std::vector<Record> Snapshot(TNxOccurrenceTree* tree) {
    std::vector<Record> records;
    auto* bridge = static_cast<BruteForceBridge*>(tree->GetSpatialDBBridge());
    for (TNxCompiledSceneNode* node : AllCompiled(tree->GetCompiledNodeList().GetTarget())) {
        TNxScenePath path;
        node->GetPath(path);
        Record r;
        r.path = PathOf(path);
        r.transform = node->GetTransform();
        r.box = node->BoundingBox();
        r.visible = node->IsVisible();
        r.inIndex = node->IsInSpatialDB();
        r.in2D = node->IsIn2DList();
        // A node the index does not hold keeps false flags and a default box, so a node missing
        // from one index and present in the other shows up as a difference in ExpectSame.
        if (const BruteForceBridge::Entry* entry = bridge->Find(node)) {
            EXPECT_TRUE(node->IsInSpatialDB()); // the index holds only nodes that know they are there
            r.indexedWithBox = entry->hasBox;
            r.indexedVisible = entry->visible;
            r.indexBox = entry->box;
        }
        records.push_back(r);
    }
    // The two trees may list their nodes in different orders after edits; sorting removes that
    // difference, so only the content is compared.
    std::sort(records.begin(), records.end());
    return records;
}

// Boxes reached by different orders of arithmetic may differ in the last digits, hence the 1e-9 on
// the distance between corners. Empty boxes are settled first: two empty ones agree, one empty and
// one not do not, and their corners are not measured.
bool Near(const BBox& a, const BBox& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    return a.Min().distanceTo(b.Min()) < 1e-9 && a.Max().distanceTo(b.Max()) < 1e-9;
}

void ExpectSame(const std::vector<Record>& updated, const std::vector<Record>& fresh, int step) {
    // The sizes must agree before the loop, which uses one index for both lists. A fatal failure
    // here leaves only this function; the test notices it through HasFatalFailure at the end of
    // the step.
    ASSERT_EQ(updated.size(), fresh.size()) << "step " << step;
    for (std::size_t i = 0; i < updated.size(); ++i) {
        const Record& a = updated[i];
        const Record& b = fresh[i];
        ASSERT_EQ(a.path, b.path) << "step " << step;
        EXPECT_TRUE(a.transform == b.transform) << "step " << step;
        EXPECT_TRUE(Near(a.box, b.box)) << "step " << step;
        EXPECT_EQ(std::tie(a.visible, a.inIndex, a.in2D, a.indexedWithBox, a.indexedVisible),
                  std::tie(b.visible, b.inIndex, b.in2D, b.indexedWithBox, b.indexedVisible))
            << "step " << step;
        EXPECT_TRUE(Near(a.indexBox, b.indexBox)) << "step " << step;
    }
}

/// The visible leaves of the scene graph with their net transforms and root-space boxes.
class GraphWalk : public TNxVisitor {
public:
    explicit GraphWalk(TNxGraphicsContext* graphics) : m_context(graphics) {}
    TNxSceneContext* Context() override { return &m_context; }
    void Visit(PKeRef<TNxSceneNode> node) override {
        auto* leaf = dynamic_cast<CtLeaf*>(node.GetTarget());
        // The conditions here and on the box below are repeated where the test filters the
        // compiled records. Change them together, or the two lists will differ in length.
        if (!leaf || !m_context.IsVisible(node))
            return;
        const BBox box = leaf->BoundingBox(&m_context);
        if (!box.IsEmpty()) {
            Record r;
            r.path = PathOf(*m_context.Path());
            r.transform = m_context.NetXform();
            r.box = box;
            records.push_back(r);
        }
    }
    std::vector<Record> records;

private:
    TNxSceneContext m_context;
};

// Children are taken from a greater level than their parent's, so no node can come to contain
// itself, whatever edits are drawn. Destroyed nodes stay in the lists with a null target and are
// skipped on reading, so indexes and the root's first place do not shift.
struct Scene {
    struct Item {
        PKeRef<TNxSceneNode> node;
        int level = 0;
    };
    std::vector<Item> groups;    // the root first
    std::vector<Item> instances; // each aims at a node of a deeper level
    std::vector<Item> leaves;
    std::vector<Item> all() const {
        std::vector<Item> out;
        for (const auto* v : {&groups, &instances, &leaves})
            for (const Item& item : *v)
                if (item.node.GetTarget())
                    out.push_back(item);
        return out;
    }
};

} // namespace

TEST_F(CompiledSceneTest, UpdatedTreeEqualsAFreshCompileAfterEveryEdit) {
    // The fixed seed repeats the same edits on each run with the same standard library, so the
    // step number in a failure message is enough to find the edit again.
    std::mt19937 rng(20261229);
    // Needs n of at least 1: with 0 the upper bound n - 1 wraps round to the largest size_t.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const auto coin = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    constexpr int kDeepest = 4;

    Scene scene;
    ExRootNode* root = Group();
    scene.groups.push_back({PKeRef<TNxSceneNode>(root), 0});
    const auto newLeaf = [&](int level) {
        const double x = real(-10, 10);
        const double y = real(-10, 10);
        CtLeaf* leaf = Leaf();
        leaf->SetBox(BBox(BqGePoint3d(x, y, 0), BqGePoint3d(x + real(0.1, 2), y + real(0.1, 2), real(0, 2))));
        if (coin(10))
            leaf->Enable2DComponent(true);
        scene.leaves.push_back({PKeRef<TNxSceneNode>(leaf), level});
        return static_cast<TNxSceneNode*>(leaf);
    };
    // Returns an existing node or a new leaf from below the given level. For level 1, 70 percent
    // of calls consider only level 2 and the rest consider levels 2 to 4; a new leaf is made if
    // nothing is found, or in 30 percent of the other cases. It may grow scene.leaves, so pointers
    // into that list do not survive a call, while those into groups and instances do.
    const auto deeper = [&](int level) -> TNxSceneNode* {
        // Mostly the next level down, so that the scene is deep and shares its parts.
        const bool next = coin(70);
        std::vector<Scene::Item> candidates;
        for (const Scene::Item& item : scene.all())
            if (next ? item.level == level + 1 : item.level > level)
                candidates.push_back(item);
        if (candidates.empty() || coin(30))
            return newLeaf(std::min(kDeepest, level + 1));
        return candidates[pick(candidates.size())].node.GetTarget();
    };
    const auto randomMatrix = [&] {
        return BqGeMatrix3d::translation(BqGeVector3d(real(-5, 5), real(-5, 5), real(-5, 5))) *
               BqGeMatrix3d::rotation(real(0, 6.28), BqGeVector3d(0, 0, 1));
    };
    // Built from the bottom up, because deeper() can share only nodes that already exist. Level 3
    // starts with no candidates and so makes its own leaves; levels 2 and 1 then find groups,
    // instances and leaves to reuse.
    for (int level = kDeepest - 1; level >= 1; --level) {
        for (int i = 0; i < 5; ++i) {
            ExRootNode* group = Group();
            scene.groups.push_back({PKeRef<TNxSceneNode>(group), level});
            for (int c = 0; c < 4; ++c)
                group->AddChild(PKeRef<TNxSceneNode>(deeper(level)));
        }
        for (int i = 0; i < 4; ++i)
            scene.instances.push_back({PKeRef<TNxSceneNode>(Instance(deeper(level), randomMatrix())), level});
    }
    for (const Scene::Item& item : scene.all())
        if (item.level == 1)
            root->AddChild(item.node);

    // Returns pointers into the list itself, valid until the list grows. With keepRoot false,
    // index 0 is passed over whatever the list holds: the root for groups, the first leaf made for
    // leaves.
    const auto liveOf = [](std::vector<Scene::Item>& items, bool keepRoot) {
        std::vector<Scene::Item*> out;
        for (std::size_t i = keepRoot ? 0 : 1; i < items.size(); ++i)
            if (items[i].node.GetTarget())
                out.push_back(&items[i]);
        return out;
    };

    constexpr int kEdits = 400;
    for (int step = 0; step < kEdits; ++step) {
        // add, remove, destroy, retarget, move, reshape, hide, slice, nothing
        static constexpr int kWeights[] = {25, 6, 4, 10, 15, 10, 9, 8, 8};
        // The result is an index into the weights, so their order must match the branches below.
        // They add up to 95, not 100: an add comes up in 25 of 95 draws, about 26 percent.
        const int kind = std::discrete_distribution<int>(std::begin(kWeights), std::end(kWeights))(rng);
        if (kind == 0) { // add
            auto groups = liveOf(scene.groups, true);
            // The first group is the root, since the destroy branch leaves it out. A fifth of the
            // adds go straight to it; the others may also land in a group that is no longer
            // reachable, which must leave the tree unchanged.
            Scene::Item* g = coin(20) ? groups.front() : groups[pick(groups.size())];
            static_cast<TNxGroupNode*>(g->node.GetTarget())->AddChild(PKeRef<TNxSceneNode>(deeper(g->level)));
        } else if (kind == 1) { // remove
            auto groups = liveOf(scene.groups, coin(10));
            auto* g = static_cast<TNxGroupNode*>(groups[pick(groups.size())]->node.GetTarget());
            if (!g->GetChildren().empty())
                g->RemoveChild(g->GetChildren()[pick(g->GetChildren().size())]);
        } else if (kind == 2) { // destroy a leaf or a group below the root
            auto victims = liveOf(coin(85) ? scene.leaves : scene.groups, false);
            // With more than one candidate required, this edit does not use up the last one.
            if (victims.size() > 1)
                victims[pick(victims.size())]->node.GetTarget()->Destroy(false);
        } else if (kind == 3) { // retarget
            auto instances = liveOf(scene.instances, true);
            if (!instances.empty()) {
                Scene::Item* i = instances[pick(instances.size())];
                static_cast<TNxInstanceNode*>(i->node.GetTarget())
                    ->SetInstancedNode(PKeRef<TNxSceneNode>(deeper(i->level)));
            }
        } else if (kind == 4) { // move an instance
            auto instances = liveOf(scene.instances, true);
            if (!instances.empty())
                static_cast<TNxInstanceNode*>(instances[pick(instances.size())]->node.GetTarget())
                    ->SetMatrix(randomMatrix());
        } else if (kind == 5) { // reshape a leaf
            auto leaves = liveOf(scene.leaves, true);
            if (!leaves.empty()) {
                auto* leaf = static_cast<CtLeaf*>(leaves[pick(leaves.size())]->node.GetTarget());
                const double x = real(-10, 10);
                leaf->SetBox(BBox(BqGePoint3d(x, 0, 0), BqGePoint3d(x + 1, 1, 1)));
                // SetBox only stores the new box, so the change has to be announced here for the
                // tree to learn of it.
                leaf->Invalidate(false, TNxSceneNode::kContentChanged);
            }
        } else if (kind == 6 || kind == 7) { // hide or slice, or take it off again
            auto all = scene.all();
            // The root comes first in all(), so adding 1 keeps it from being hidden or sliced.
            TNxSceneNode* node = all[1 + pick(all.size() - 1)].node.GetTarget();
            const SmartPtr<TNxAttributeStack>& stack = node->GetAttributeStack();
            const std::type_info& type = kind == 6 ? typeid(TNxSceneVisibilityAttr) : typeid(TNxSceneSlicingAttr);
            // An attribute already there is taken off, so a second draw of the same kind on a node
            // undoes the first. Hiding is added in only 30 percent of the draws that find none;
            // the remaining draws change nothing.
            if (const TNxAttribute* present = stack ? stack->Find(type) : nullptr) {
                TNxSceneNodeUtil::RemoveAttributeFromNode(PKeRef<TNxSceneNode>(node),
                                                          SmartPtr<TNxAttribute>(const_cast<TNxAttribute*>(present)),
                                                          TNxScenePath());
            } else if (kind == 6 && coin(30)) {
                TNxSceneNodeUtil::AddAttributeToNode(
                    PKeRef<TNxSceneNode>(node),
                    SmartPtr<TNxAttribute>(new (_GetMeta(static_cast<const TNxSceneVisibilityAttr*>(nullptr)), seg())
                                               TNxSceneVisibilityAttr(false)),
                    true);
            } else if (kind == 7) {
                auto* slicing =
                    new (_GetMeta(static_cast<const TNxSceneSlicingAttr*>(nullptr)), seg()) TNxSceneSlicingAttr();
                slicing->SetSlicingMode(TNxSceneSlicingAttr::eHalfSpace);
                slicing->SetPlane(0, BqGePlane(BqGePoint3d(real(-5, 5), 0, 0), BqGeVector3d(1, 0, 0)));
                slicing->SetRefNode(PKeRef<TNxSceneNode>(node));
                TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(node), SmartPtr<TNxAttribute>(slicing), true);
            }
        } else { // nothing changes: the pass must leave the tree as it is
        }

        // A tree just built is brought up to date by the next request.
        PKeRef<TNxOccurrenceTree> tree;
        for (int i = 0; i < 2 && (tree.IsNull() || tree->IsChanged()); ++i)
            tree = TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(&graphics, PKeRef<TNxGroupNode>(root), true, true);
        ASSERT_TRUE(tree.GetTarget()) << "step " << step;
        ASSERT_FALSE(tree->IsChanged());
        // This tree belongs to the test and not to the group, so it is deleted at the end of the
        // step.
        TNxOccurrenceTree* fresh = Compile(root);
        ExpectSame(Snapshot(tree.GetTarget()), Snapshot(fresh), step);

        // The graph walk meets the same visible occurrences, with the same transforms and boxes.
        GraphWalk walk(&graphics);
        root->Accept(&walk);
        std::sort(walk.records.begin(), walk.records.end());
        std::vector<Record> compiled;
        // Keeps what GraphWalk records: visible CtLeaf occurrences with a box. Groups and
        // instances have compiled nodes too, but the walk records none for them.
        for (const Record& r : Snapshot(fresh))
            if (r.visible && !r.box.IsEmpty() &&
                dynamic_cast<const CtLeaf*>(static_cast<const TNxSceneNode*>(r.path.back())))
                compiled.push_back(r);
        ASSERT_EQ(walk.records.size(), compiled.size()) << "step " << step;
        for (std::size_t i = 0; i < compiled.size(); ++i) {
            ASSERT_EQ(walk.records[i].path, compiled[i].path);
            EXPECT_TRUE(walk.records[i].transform == compiled[i].transform) << "step " << step;
            EXPECT_TRUE(Near(walk.records[i].box, compiled[i].box)) << "step " << step;
        }
        delete fresh;
        if (HasFatalFailure())
            return;
    }
}
