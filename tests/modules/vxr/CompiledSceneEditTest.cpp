// The compiled scene through the graphics-system module after random edits anywhere in the scene (shared
// data sets moved in place, leaves' lists and nested lists edited or moved, leaves given other lists and their
// lines moved through their setters, telling nobody, among them): the updated tree equals a fresh compile, draws what
// the scene graph draws, picks what a brute-force walk of the scene picks, and keeps the compiled nodes the edit did
// not touch; a path's net transform is the product of its matrices before the update and after it.

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/Instance.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/picking/TraverserContext.h"
#include "examples/HostNodes.h"
#include "graphics/BridgeUtility.h"
#include "graphics/GraphicsContext.h"
#include "graphics/ImageNode.h"
#include "graphics/RenderDataUtil.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "graphics/decoration/3DIndicatorNode.h"
#include "pke/Database.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/compiled/CompileContext.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"
#include "support/RecordingDrawTarget.h"
#include "tndata/appearance/TextStyleTestSupport.h"
#include "tndata/graphics/GraphicsTest.h"
#include "tndata/scene/compiled/CompiledTestSupport.h"
#include "vxr/SpatialDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <type_traits>

namespace {

using Path = std::vector<const void*>;

Path PathOf(const TNxScenePath& path) {
    Path out;
    for (const auto& ref : path.Nodes())
        out.push_back(ref.GetTarget());
    return out;
}

bool HasCompiledNode(const TNxSceneNode* node) { return node->IsCompilable() && !node->IsViewNode(); }

/// One compiled occurrence as the tree holds it.
struct Record {
    Path path;
    BqGeMatrix3d transform;
    BBox box;
    bool list = false;
    bool visible = false;
    bool selectable = false;
    bool indexed = false;
    friend bool operator<(const Record& a, const Record& b) { return a.path < b.path; }
};

std::vector<Record> Snapshot(TNxOccurrenceTree* tree) {
    auto* db = dynamic_cast<VXRSpatialDB*>(tree->GetSpatialDBBridge());
    EXPECT_NE(db, nullptr) << "the module's spatial database";
    std::vector<Record> records;
    for (TNxCompiledSceneNode* node : AllCompiled(tree->GetCompiledNodeList().GetTarget())) {
        TNxScenePath path;
        node->GetPath(path);
        records.push_back({PathOf(path), node->GetTransform(), node->BoundingBox(), node->AsNodeList() != nullptr,
                           node->IsVisible(), node->IsSelectable(), db && db->TakesPart(node)});
    }
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.path, a.visible) < std::tie(b.path, b.visible);
    });
    return records;
}

bool Near(const BBox& a, const BBox& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    return a.Min().distanceTo(b.Min()) < 1e-9 && a.Max().distanceTo(b.Max()) < 1e-9;
}

bool Inside(const BBox& box, const BqGePoint3d& p) {
    constexpr double kSlack = 1e-9;
    return !box.IsEmpty() && p.x >= box.Min().x - kSlack && p.y >= box.Min().y - kSlack &&
           p.z >= box.Min().z - kSlack && p.x <= box.Max().x + kSlack && p.y <= box.Max().y + kSlack &&
           p.z <= box.Max().z + kSlack;
}

/// The visible occurrences of compiled leaves that the scene graph holds now, with their root-space boxes;
/// those with a 2D component, which the tree keeps out of its index, are left out of `occurrences`.
class BruteForce : public TNxVisitor {
public:
    explicit BruteForce(TNxGraphicsContext* graphics) : m_context(graphics) {}
    TNxSceneContext* Context() override { return &m_context; }
    // A display-list node is visited as a group.
    void Visit(PKeRef<TNxGroupNode> node) override {
        auto* leaf = dynamic_cast<TNxDisplayListNode*>(node.GetTarget());
        if (!leaf || !HasCompiledNode(leaf) || !m_context.IsVisible(PKeRef<TNxSceneNode>(leaf)))
            return;
        if (!leaf->Has2DComponent())
            occurrences.push_back({PathOf(*m_context.Path()), leaf->BoundingBox(&m_context)});
        paths.push_back(*m_context.Path());
    }
    std::vector<std::pair<Path, BBox>> occurrences;
    std::vector<TNxScenePath> paths;

private:
    TNxSceneContext m_context;
};

/// Draws the scene graph as a walk of the compiled scene's index would: only the leaves that are compiled
/// and have no 2D component.
class CompiledLeavesRenderVisitor : public TNxRenderVisitor {
public:
    using TNxRenderVisitor::TNxRenderVisitor;
    void Visit(PKeRef<TNxGroupNode> node) override {
        if (dynamic_cast<TNxDisplayListNode*>(node.GetTarget()) && HasCompiledNode(node.GetTarget()) &&
            !node->Has2DComponent())
            TNxRenderVisitor::Visit(node);
    }
};

/// An axis-aligned region of space; a walk lists the compiled occurrences it meets.
class Region : public FrustumTraverserContext {
public:
    explicit Region(const BBox& box) {
        for (int axis = 0; axis < 3; ++axis) {
            BqGeVector3d normal(0, 0, 0);
            normal[axis] = 1;
            AddHalfspace(box.Min(), normal);
            AddHalfspace(box.Max(), -normal);
        }
    }
    int DataNodeCallback(const BBox&, void* data) override {
        met.push_back(static_cast<TNxCompiledSceneNode*>(data));
        return kTraverseContinue;
    }
    std::vector<TNxCompiledSceneNode*> met;
};

std::multiset<Path> PathsOf(const std::vector<TNxCompiledSceneNode*>& nodes) {
    std::multiset<Path> out;
    for (TNxCompiledSceneNode* node : nodes) {
        TNxScenePath path;
        node->GetPath(path);
        out.insert(PathOf(path));
    }
    return out;
}

class CompiledSceneEdits : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ExRegisterMetaTypes();
        TNxBridgeUtility::SetModuleOrder(true);
        doc = std::make_unique<PKeDatabase>(L"compiled-edits-doc");
        target = new RecordingDrawTarget();
        graphics.GetDrawTargetStack().Push(target, true);
    }
    void TearDown() override {
        doc.reset();
        GraphicsTest::TearDown();
    }
    PKeSegment* seg() { return doc->GetSegment(); }

    /// Compiles the group into a tree of its own and places it.
    TNxOccurrenceTree* Fresh(TNxGroupNode* root) {
        TNxCompileBuildContext build(&graphics, PKe::TransientSegment());
        TNxCompileVisitor compiler(&build);
        root->Accept(&compiler);
        auto* tree = TNxNewIn<TNxOccurrenceTree>(PKe::TransientSegment(), build.NodeList());
        tree->Initialize(&graphics);
        return tree;
    }

    /// Brings the root's own tree up to date, as a frame does.
    TNxOccurrenceTree* Updated(ExRootNode* root) {
        PKeRef<TNxOccurrenceTree> tree;
        for (int i = 0; i < 2 && (tree.IsNull() || tree->IsChanged()); ++i)
            tree = TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(&graphics, PKeRef<TNxGroupNode>(root), true, true);
        return tree.GetTarget();
    }

    void RunSeries(std::uint32_t seed, int edits);

    std::unique_ptr<PKeDatabase> doc;
    TNxGraphicsContext graphics;
    RecordingDrawTarget* target = nullptr;
};

void CompiledSceneEdits::RunSeries(std::uint32_t seed, int edits) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const auto coin = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    constexpr int kDeepest = 4;

    struct Item {
        PKeRef<TNxSceneNode> node;
        int level = 0;
    };
    std::vector<Item> groups, instances, leaves; // groups[0] is the root
    // Sets shared by the meshes of some leaves; edits move their points in place, telling nobody.
    std::vector<TNxCoordinateSet*> sets;
    for (int i = 0; i < 3; ++i) {
        sets.push_back(TNxNewIn<TNxCoordinateSet>(seg()));
        for (int k = 0; k < 4; ++k)
            sets.back()->Add(QGxPoint3f(BqGePoint3d(real(-10, 10), real(-10, 10), real(-2, 2))));
    }
    const auto live = [](const std::vector<Item>& items, std::size_t from) {
        std::vector<const Item*> out;
        for (std::size_t i = from; i < items.size(); ++i)
            if (items[i].node.GetTarget())
                out.push_back(&items[i]);
        return out;
    };
    const auto addLine = [&](TNxDisplayList* list) {
        const BqGePoint3d a(real(-10, 10), real(-10, 10), real(-2, 2));
        list->Add(TNxNewIn<TNxDisplayListLine>(seg(), a, a + BqGeVector3d(real(0.1, 2), real(0.1, 2), real(0, 1))));
    };
    const auto addMesh = [&](TNxDisplayList* list) {
        auto* mesh = TNxNewIn<TNxDisplayListIndexedMesh>(seg());
        mesh->SetCoordinateSet(sets[pick(sets.size())]);
        mesh->SetStyle(QGxDrawTarget::eLines);
        list->Add(mesh);
    };
    const auto randomMatrix = [&] {
        return BqGeMatrix3d::translation(BqGeVector3d(real(-5, 5), real(-5, 5), real(-2, 2))) *
               BqGeMatrix3d::rotation(real(0, 6.28), BqGeVector3d(0, 0, 1));
    };
    // Parts outside the scene that leaves draw through instance items; leaves draw other leaves too, which
    // may draw them back.
    std::vector<TNxDisplayListNode*> parts;
    for (int i = 0; i < 3; ++i) {
        parts.push_back(ExMake<TNxDisplayListNode>(seg()));
        addLine(parts.back()->GetDisplayList().GetTarget());
        if (coin(50))
            addMesh(parts.back()->GetDisplayList().GetTarget());
    }
    // Lists made before the first compile, which leaves are given in place of their own: their revisions
    // are older than anything the tree has noted.
    std::vector<TNxDisplayList*> spare;
    for (int i = 0; i < 6; ++i) {
        spare.push_back(TNxNewIn<TNxDisplayList>(seg()));
        addLine(spare.back());
        if (coin(50))
            spare.back()->SetTransform(randomMatrix());
    }
    const auto newLeaf = [&](int level) -> TNxSceneNode* {
        auto* leaf = ExMake<TNxDisplayListNode>(seg());
        TNxDisplayList* list = leaf->GetDisplayList().GetTarget();
        for (int i = 0, n = coin(50) ? 1 : 2; i < n; ++i)
            addLine(list);
        if (coin(30)) { // a nested list with a transform of its own
            auto* nested = TNxNewIn<TNxDisplayList>(seg());
            nested->SetTransform(randomMatrix());
            addLine(nested);
            list->Add(nested);
        }
        if (coin(30))
            addMesh(list);
        if (coin(25)) {
            TNxSceneNode* drawn = parts[pick(parts.size())];
            if (auto others = live(leaves, 0); !others.empty() && coin(40))
                drawn = others[pick(others.size())]->node.GetTarget();
            list->Add(TNxNewIn<TNxDisplayListInstance>(seg(), coin(50) ? randomMatrix() : BqGeMatrix3d::kIdentity,
                                                       PKeRef<TNxSceneNode>(drawn)));
        }
        leaves.push_back({PKeRef<TNxSceneNode>(leaf), level});
        return leaf;
    };
    const auto deeper = [&](int level) -> TNxSceneNode* {
        std::vector<const Item*> candidates;
        for (const auto* items : {&groups, &instances, &leaves})
            for (const Item* item : live(*items, 0))
                if (item->level > level)
                    candidates.push_back(item);
        if (candidates.empty() || coin(35))
            return newLeaf(std::min(kDeepest, level + 1));
        return candidates[pick(candidates.size())]->node.GetTarget();
    };

    // A live group below the root, instance or leaf, at random.
    const auto anyNode = [&] {
        std::vector<const Item*> all;
        for (const auto* items : {&groups, &instances, &leaves})
            for (const Item* item : live(*items, items == &groups ? 1 : 0))
                all.push_back(item);
        return all[pick(all.size())]->node.GetTarget();
    };
    // A scene attribute of class `A` (hidden, unselectable) put on a random node, or taken off where it has one.
    const auto toggleAttribute = [&]<class A>(std::type_identity<A>) {
        TNxSceneNode* node = anyNode();
        const SmartPtr<TNxAttributeStack>& stack = node->GetAttributeStack();
        if (const TNxAttribute* present = stack ? stack->Find(typeid(A)) : nullptr)
            TNxSceneNodeUtil::RemoveAttributeFromNode(
                PKeRef<TNxSceneNode>(node), SmartPtr<TNxAttribute>(const_cast<TNxAttribute*>(present)), TNxScenePath());
        else
            TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(node),
                                                 SmartPtr<TNxAttribute>(TNxNewIn<A>(seg(), false)), true);
    };

    auto* root = ExMake<ExRootNode>(seg());
    groups.push_back({PKeRef<TNxSceneNode>(root), 0});
    for (int level = kDeepest - 1; level >= 1; --level) {
        for (int i = 0; i < 4; ++i) {
            // Plain, view and non-compilable groups.
            auto* group = ExMake<ExRootNode>(seg(), coin(25));
            if (coin(25))
                group->EnableCompilable(false);
            groups.push_back({PKeRef<TNxSceneNode>(group), level});
            for (int c = 0; c < 3; ++c)
                group->AddChild(PKeRef<TNxSceneNode>(deeper(level)));
        }
        for (int i = 0; i < 3; ++i) {
            auto* instance =
                ExMake<ExInstanceNode>(seg(), randomMatrix(), nullptr, PKeRef<TNxSceneNode>(deeper(level)));
            if (coin(20))
                instance->EnableCompilable(false);
            instances.push_back({PKeRef<TNxSceneNode>(instance), level});
        }
    }
    for (const auto* items : {&groups, &instances})
        for (const Item* item : live(*items, 0))
            if (item->level == 1)
                root->AddChild(item->node);

    TNxOccurrenceTree* tree = Updated(root);
    ASSERT_NE(tree, nullptr);
    std::size_t picked = 0; // so that the series cannot pass by picking nothing
    for (int step = 0; step < edits; ++step) {
        SCOPED_TRACE(::testing::Message() << "step " << step);
        // Which compiled occurrences the edit may rebuild: those whose path holds `touched`, or that hold it
        // followed by `below` (any node when null); the others must be the very nodes they were.
        const TNxSceneNode* touched = nullptr;
        const TNxSceneNode* below = nullptr;
        bool belowAny = false;
        std::set<const void*> gone; // nodes destroyed by the edit
        std::vector<std::pair<PKeRef<TNxCompiledSceneNode>, Path>> previous;
        for (TNxCompiledSceneNode* node : AllCompiled(tree->GetCompiledNodeList().GetTarget())) {
            TNxScenePath path;
            node->GetPath(path);
            previous.emplace_back(PKeRef<TNxCompiledSceneNode>(node), PathOf(path));
        }

        // add, remove, destroy, compilability, move, retarget, hide, nothing, a shared set moved in place, the
        // list of a part or a leaf edited and announced, a leaf's list edited telling nobody, a mesh given
        // another set, a group emptied, a selectability switched, a node's 2D component switched, a group or
        // an instance node assigned from another, a leaf given another list, a list's transform set or a
        // nested list edited telling nobody, a node destroyed with all below it, a node given the stack of
        // another and the stack edited through one of them or in place, a line of a leaf or a part moved through
        // its setters telling nobody, a group made a view group or no longer one
        static constexpr int kWeights[] = {22, 8, 6, 16, 12, 8, 14, 4, 10, 10, 10, 6, 3, 8, 5, 5, 6, 8, 3, 10, 10, 5};
        const int kind = std::discrete_distribution<int>(std::begin(kWeights), std::end(kWeights))(rng);
        SCOPED_TRACE(::testing::Message() << "edit " << kind);
        if (kind == 0) {
            auto all = live(groups, 0);
            const Item* g = all[pick(all.size())];
            static_cast<TNxGroupNode*>(g->node.GetTarget())->AddChild(PKeRef<TNxSceneNode>(deeper(g->level)));
        } else if (kind == 1) {
            auto all = live(groups, 0);
            auto* g = static_cast<TNxGroupNode*>(all[pick(all.size())]->node.GetTarget());
            if (!g->GetChildren().empty()) {
                const PKeRef<TNxSceneNode> child = g->GetChildren()[pick(g->GetChildren().size())];
                touched = g;
                below = child.GetTarget();
                g->RemoveChild(child);
            }
        } else if (kind == 2) {
            auto victims = live(coin(70) ? leaves : groups, 1);
            if (!victims.empty()) {
                TNxSceneNode* victim = victims[pick(victims.size())]->node.GetTarget();
                touched = victim;
                victim->Destroy(false);
            }
        } else if (kind == 3) {
            TNxSceneNode* node = anyNode();
            touched = node;
            node->EnableCompilable(!node->IsCompilable());
        } else if (kind == 4) {
            if (auto all = live(instances, 0); !all.empty())
                static_cast<TNxInstanceNode*>(all[pick(all.size())]->node.GetTarget())->SetMatrix(randomMatrix());
        } else if (kind == 5) {
            if (auto all = live(instances, 0); !all.empty()) {
                const Item* i = all[pick(all.size())];
                touched = i->node.GetTarget();
                belowAny = true;
                static_cast<TNxInstanceNode*>(i->node.GetTarget())
                    ->SetInstancedNode(PKeRef<TNxSceneNode>(deeper(i->level)));
            }
        } else if (kind == 6) {
            toggleAttribute(std::type_identity<TNxSceneVisibilityAttr>());
        } else if (kind == 8) {
            TNxCoordinateSet* set = sets[pick(sets.size())];
            set->Set(std::int32_t(pick(std::size_t(set->Size()))),
                     QGxPoint3f(BqGePoint3d(real(-10, 10), real(-10, 10), real(-2, 2))));
        } else if (kind == 9) {
            TNxSceneNode* edited = parts[pick(parts.size())];
            if (auto all = live(leaves, 0); !all.empty() && coin(40))
                edited = all[pick(all.size())]->node.GetTarget();
            TNxDisplayList* list = static_cast<TNxDisplayListNode*>(edited)->GetDisplayList().GetTarget();
            if (list->Size() > 1 && coin(40))
                list->Remove(list->GetItemAt(int(pick(list->Size()))), true);
            else
                addLine(list);
            edited->Invalidate(false, TNxSceneNode::kContentChanged);
        } else if (kind == 10) {
            if (auto all = live(leaves, 0); !all.empty()) {
                auto* leaf = static_cast<TNxDisplayListNode*>(all[pick(all.size())]->node.GetTarget());
                TNxDisplayList* list = leaf->GetDisplayList().GetTarget();
                TNxDisplayListItem* first = nullptr;
                for (std::size_t i = 0; i < list->Size() && !first; ++i)
                    first = list->ItemAt(i);
                if (first && coin(60)) {
                    list->Remove(PKeRef<TNxDisplayListItem>(first), coin(50));
                } else {
                    const BqGePoint3d a(real(-10, 10), real(-10, 10), real(-2, 2));
                    list->Add(TNxNewIn<TNxDisplayListLine>(seg(), a, a + BqGeVector3d(real(0.1, 2), real(0.1, 2), 0)));
                }
            }
        } else if (kind == 11) {
            if (auto all = live(leaves, 0); !all.empty()) {
                auto* leaf = static_cast<TNxDisplayListNode*>(all[pick(all.size())]->node.GetTarget());
                TNxDisplayList* list = leaf->GetDisplayList().GetTarget();
                for (std::size_t i = 0; i < list->Size(); ++i)
                    if (auto* mesh = dynamic_cast<TNxDisplayListIndexedMesh*>(list->ItemAt(i)))
                        mesh->SetCoordinateSet(sets[pick(sets.size())]);
            }
        } else if (kind == 12) {
            auto all = live(groups, 1);
            if (!all.empty()) {
                auto* g = static_cast<TNxGroupNode*>(all[pick(all.size())]->node.GetTarget());
                touched = g;
                belowAny = true;
                g->RemoveAllChildren();
            }
        } else if (kind == 13) {
            toggleAttribute(std::type_identity<TNxSceneSelectabilityAttr>());
        } else if (kind == 14) {
            TNxSceneNode* node = anyNode();
            node->Enable2DComponent(!node->IsFlagOn(TNxSceneNode::k2DComponent));
        } else if (kind == 15) {
            // One that would close a cycle is refused. The two then share the source's attribute stack.
            const bool group = coin(50);
            auto all = group ? live(groups, 1) : live(instances, 0);
            TNxSceneNode* from = all.empty() ? nullptr : all[pick(all.size())]->node.GetTarget();
            if (from) {
                TNxSceneNode* to = all[pick(all.size())]->node.GetTarget();
                touched = to; // its own compiled node may go too: it may take another compilability
                if (group)
                    *static_cast<TNxGroupNode*>(to) = *static_cast<TNxGroupNode*>(from);
                else
                    *static_cast<TNxInstanceNode*>(to) = *static_cast<TNxInstanceNode*>(from);
            }
        } else if (kind == 16) {
            // Telling nobody: an empty list, or one made before the tree was compiled.
            if (auto all = live(leaves, 0); !all.empty()) {
                auto* leaf = static_cast<TNxDisplayListNode*>(all[pick(all.size())]->node.GetTarget());
                TNxDisplayList* list = nullptr;
                if (!spare.empty() && coin(70)) {
                    list = spare.back();
                    spare.pop_back();
                } else {
                    list = TNxNewIn<TNxDisplayList>(seg());
                }
                leaf->SetDisplayList(PKeRef<TNxDisplayList>(list));
            }
        } else if (kind == 17) {
            if (auto all = live(leaves, 0); !all.empty()) {
                auto* leaf = static_cast<TNxDisplayListNode*>(all[pick(all.size())]->node.GetTarget());
                TNxDisplayList* list = leaf->GetDisplayList().GetTarget();
                for (std::size_t i = 0; i < list->Size(); ++i)
                    if (TNxDisplayList* nested = list->ItemAt(i) ? list->ItemAt(i)->display_list() : nullptr)
                        if (coin(50))
                            list = nested;
                if (coin(60))
                    list->SetTransform(randomMatrix());
                else
                    addLine(list);
            }
        } else if (kind == 18) {
            std::vector<const Item*> all;
            for (const auto* items : {&groups, &instances})
                for (const Item* item : live(*items, items == &groups ? 1 : 0))
                    all.push_back(item);
            if (!all.empty()) {
                TNxSceneNode* victim = all[pick(all.size())]->node.GetTarget();
                // Every node below goes, wherever else it occurs.
                std::vector<const TNxSceneNode*> pending{victim};
                while (!pending.empty()) {
                    const TNxSceneNode* node = pending.back();
                    pending.pop_back();
                    if (!gone.insert(node).second)
                        continue;
                    if (const auto* group = dynamic_cast<const TNxGroupNode*>(node))
                        for (const auto& child : group->GetChildren())
                            pending.push_back(child.GetTarget());
                    else if (const auto* instance = dynamic_cast<const TNxInstanceNode*>(node))
                        pending.push_back(instance->HeldInstancedNode());
                }
                victim->Destroy(true);
            }
        } else if (kind == 19) {
            // Told to the node given the stack, then to the holder an attribute is added to or removed from,
            // or to nobody when an attribute's own value changes.
            std::vector<const Item*> all;
            for (const auto* items : {&groups, &instances, &leaves})
                for (const Item* item : live(*items, items == &groups ? 1 : 0))
                    all.push_back(item);
            if (!all.empty()) {
                TNxSceneNode* from = all[pick(all.size())]->node.GetTarget();
                TNxSceneNode* to = all[pick(all.size())]->node.GetTarget();
                if (!from->GetAttributeStack())
                    TNxSceneNodeUtil::AddAttributeToNode(
                        PKeRef<TNxSceneNode>(from),
                        SmartPtr<TNxAttribute>(TNxNewIn<TNxSceneSelectabilityAttr>(seg(), coin(50))), true);
                const SmartPtr<TNxAttributeStack> stack = from->GetAttributeStack();
                to->SetAttributeStack(stack, nullptr);
                TNxSceneNode* through = coin(50) ? from : to;
                auto* visibility = const_cast<TNxSceneVisibilityAttr*>(
                    dynamic_cast<const TNxSceneVisibilityAttr*>(stack->Find(typeid(TNxSceneVisibilityAttr))));
                const int how = int(pick(3));
                if (visibility && how == 0)
                    visibility->SetVisibility(!visibility->IsVisible());
                else if (visibility && how == 1)
                    TNxSceneNodeUtil::RemoveAttributeFromNode(PKeRef<TNxSceneNode>(through),
                                                              SmartPtr<TNxAttribute>(visibility), TNxScenePath());
                else
                    TNxSceneNodeUtil::AddAttributeToNode(
                        PKeRef<TNxSceneNode>(through),
                        SmartPtr<TNxAttribute>(TNxNewIn<TNxSceneVisibilityAttr>(seg(), coin(50))), true);
            }
        } else if (kind == 20) {
            TNxSceneNode* edited = parts[pick(parts.size())];
            if (auto all = live(leaves, 0); !all.empty() && coin(70))
                edited = all[pick(all.size())]->node.GetTarget();
            TNxDisplayList* list = static_cast<TNxDisplayListNode*>(edited)->GetDisplayList().GetTarget();
            const BqGeVector3d shift(real(-4, 4), real(-4, 4), real(-1, 1));
            for (std::size_t i = 0; i < list->Size(); ++i)
                if (auto* line = dynamic_cast<TNxDisplayListLine*>(list->ItemAt(i))) {
                    if (coin(50))
                        line->SetLine(line->GetStartPt() + shift, line->GetEndPt() + shift);
                    else
                        line->SetEndPt(line->GetEndPt() + shift);
                    break;
                }
        } else if (kind == 21) {
            if (auto all = live(groups, 1); !all.empty()) {
                TNxSceneNode* group = all[pick(all.size())]->node.GetTarget();
                touched = group;
                if (group->IsViewNode())
                    group->UnsetFlag(TNxSceneNode::kViewNode);
                else
                    group->SetFlag(TNxSceneNode::kViewNode);
            }
        }

        const auto kept = [&](const Path& path) {
            for (std::size_t i = 0; i < path.size(); ++i) {
                if (gone.count(path[i]))
                    return false;
                if (path[i] != touched)
                    continue;
                if (!below && !belowAny)
                    return false;
                if (i + 1 < path.size() && (belowAny || path[i + 1] == below))
                    return false;
            }
            return true;
        };

        // Before the update a path's net transform is not served from what the tree held before the edit.
        {
            BruteForce before(&graphics);
            root->Accept(&before);
            for (const TNxScenePath& path : before.paths)
                EXPECT_TRUE(path.NetXform() == path.NetXformDirect()) << "before the update";
        }

        TNxOccurrenceTree* now = Updated(root);
        ASSERT_EQ(now, tree) << "the tree follows the edit; it is not compiled anew";
        ASSERT_FALSE(tree->IsChanged());

        // The same as a fresh compile.
        TNxOccurrenceTree* fresh = Fresh(root);
        const std::vector<Record> updated = Snapshot(tree);
        const std::vector<Record> expected = Snapshot(fresh);
        delete fresh;
        ASSERT_EQ(updated.size(), expected.size());
        for (std::size_t i = 0; i < updated.size(); ++i) {
            const Record& a = updated[i];
            const Record& b = expected[i];
            ASSERT_EQ(a.path, b.path);
            EXPECT_TRUE(a.transform == b.transform);
            EXPECT_TRUE(Near(a.box, b.box));
            EXPECT_EQ(std::tie(a.list, a.visible, a.selectable, a.indexed),
                      std::tie(b.list, b.visible, b.selectable, b.indexed));
        }

        // Untouched occurrences keep their compiled nodes.
        for (const auto& [node, path] : previous) {
            if (!kept(path))
                continue;
            ASSERT_TRUE(node.GetTarget()) << "a compiled node the edit did not touch was rebuilt";
            TNxScenePath now;
            node->GetPath(now);
            EXPECT_EQ(PathOf(now), path);
        }

        // Picks along rays and in regions meet what the scene holds there now.
        BruteForce scene(&graphics);
        root->Accept(&scene);
        for (int r = 0; r < 4; ++r) {
            const BqGePoint3d from(real(-12, 12), real(-12, 12), -40);
            const BqGeVector3d direction = BqGeVector3d(real(-0.2, 0.2), real(-0.2, 0.2), 1).normal();
            const double tolerance = r % 2 ? 0.5 : 0.0;
            CollectingVisitor ray(&graphics);
            tree->TraverseRTree(&ray, from, direction, tolerance, 0, 0);
            const RayTraverserContext tube(from, from + direction * 1000.0, direction, tolerance);
            std::multiset<Path> hit;
            for (const auto& [path, box] : scene.occurrences)
                if (!box.IsEmpty() && tube.IntersectsBox(box))
                    hit.insert(path);
            EXPECT_EQ(PathsOf(ray.met), hit) << "ray " << r;
            picked += hit.size();

            const BqGePoint3d corner(real(-12, 8), real(-12, 8), real(-3, 1));
            const BBox area(corner, corner + BqGeVector3d(real(1, 8), real(1, 8), real(1, 4)));
            Region region(area);
            CollectingVisitor owner(&graphics);
            tree->TraverseRTree(&owner, &region);
            std::multiset<Path> inside;
            for (const auto& [path, box] : scene.occurrences)
                if (!box.IsEmpty() && region.IntersectsBox(box))
                    inside.insert(path);
            EXPECT_EQ(PathsOf(region.met), inside) << "area " << r;
            picked += inside.size();
        }

        // What the index walk draws is what the scene graph draws.
        TNxRenderContext rc(&graphics);
        target->Forget();
        CompiledLeavesRenderVisitor direct(&rc);
        root->Accept(&direct);
        const PrimitiveRows drawnDirectly = SortedPrimitives(*target);
        target->Forget();
        TNxRenderVisitor compiled(&rc);
        tree->TraverseRTree(&compiled, {0, 0, 100}, {0, 0, -1}, 1000.0, 0.0, 0.0);
        EXPECT_EQ(SortedPrimitives(*target), drawnDirectly);

        // A path's net transform, served from the current tree, is the product of its matrices.
        for (const TNxScenePath& path : scene.paths)
            EXPECT_TRUE(path.NetXform() == path.NetXformDirect());
        if (HasFailure())
            return;
    }
    EXPECT_GT(picked, std::size_t{0});
}

} // namespace

TEST_F(CompiledSceneEdits, UpdatedTreeEqualsAFreshCompileAndAnswersForTheSceneAsItIs) {
    // TND_SEED replays one series, of TND_STEPS edits (200 unless given).
    if (const char* seed = std::getenv("TND_SEED")) {
        const char* steps = std::getenv("TND_STEPS");
        RunSeries(static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)),
                  steps ? int(std::strtol(steps, nullptr, 10)) : 200);
        return;
    }
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 20261229u}) {
        RunSeries(seed, 200);
        if (HasFailure())
            return;
    }
}

// A leaf draws a mesh over a shared coordinate set. The set is moved in place, once telling nobody and once
// telling its users; after the next update the tree finds the leaf where the mesh is now, boxes it there and
// no longer finds it where it was.
TEST_F(CompiledSceneEdits, TheTreeFollowsASharedSetMovedInPlace) {
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "unannounced");
        auto* root = ExMake<ExRootNode>(seg());
        auto* leaf = ExMake<TNxDisplayListNode>(seg());
        auto* other = ExMake<TNxDisplayListNode>(seg());
        other->GetDisplayList()->Add(
            TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(-5, -5, 0), BqGePoint3d(-4, -5, 0)));
        auto* coords = TNxNewIn<TNxCoordinateSet>(seg());
        coords->Add(QGxPoint3f(BqGePoint3d(0, 0, 0)));
        coords->Add(QGxPoint3f(BqGePoint3d(1, 0, 0)));
        auto* mesh = TNxNewIn<TNxDisplayListIndexedMesh>(seg());
        mesh->SetCoordinateSet(coords);
        mesh->SetStyle(QGxDrawTarget::eLines);
        leaf->GetDisplayList()->Add(mesh);
        PKeRef<TNxSceneNode> user(leaf);
        coords->AddSceneNode(user);
        root->AddChild(PKeRef<TNxSceneNode>(other));
        root->AddChild(PKeRef<TNxSceneNode>(leaf));

        TNxOccurrenceTree* tree = Updated(root);
        ASSERT_NE(tree, nullptr);
        const auto metAt = [&](double x, double y) {
            CollectingVisitor ray(&graphics);
            tree->TraverseRTree(&ray, BqGePoint3d(x, y, -40), BqGeVector3d(0, 0, 1), 0.1, 0, 0);
            std::multiset<Path> met = PathsOf(ray.met);
            return met.count(Path{root, leaf}) != 0;
        };
        ASSERT_TRUE(metAt(0.5, 0));
        PKeRef<TNxCompiledSceneNode> compiled;
        for (TNxCompiledSceneNode* node : AllCompiled(tree->GetCompiledNodeList().GetTarget())) {
            TNxScenePath path;
            node->GetPath(path);
            if (PathOf(path) == Path{root, leaf})
                compiled = PKeRef<TNxCompiledSceneNode>(node);
        }
        ASSERT_TRUE(compiled.GetTarget());

        coords->Set(0, QGxPoint3f(BqGePoint3d(20, 30, 0)));
        coords->Set(1, QGxPoint3f(BqGePoint3d(21, 30, 0)));
        if (announced)
            coords->InvalidateAll();
        ASSERT_EQ(Updated(root), tree);
        EXPECT_TRUE(metAt(20.5, 30)) << "where the mesh is now";
        EXPECT_FALSE(metAt(0.5, 0)) << "where it was";
        const BBox box = compiled->BoundingBox();
        EXPECT_TRUE(!box.IsEmpty() && box.Max().distanceTo(BqGePoint3d(21, 30, 0)) < 1e-6);
        EXPECT_TRUE(compiled.GetTarget()) << "the leaf's compiled node stays";
    }
}

// Nodes share one attribute stack: two groups, and a view group (which has no compiled node of its own), each
// above a leaf. The stack, an attribute on it, or a stack it holds is edited through one holder or in place,
// told to that one holder or to nobody; after the next update the occurrences below every holder are those of a
// fresh compile, and the edit changed what a fresh compile makes of the other holders.
TEST_F(CompiledSceneEdits, EveryNodeHoldingAStackFollowsItsEdits) {
    enum Edit { kAdded, kRemoved, kReplaced, kValueInPlace, kValueOfAnotherStack, kCachedStackInPlace };
    for (const Edit edit : {kAdded, kRemoved, kReplaced, kValueInPlace, kValueOfAnotherStack, kCachedStackInPlace}) {
        SCOPED_TRACE(::testing::Message() << "edit " << int(edit));
        auto* root = ExMake<ExRootNode>(seg());
        auto* a = ExMake<ExRootNode>(seg());
        auto* b = ExMake<ExRootNode>(seg());
        auto* view = ExMake<ExRootNode>(seg(), true);
        auto* other = ExMake<ExRootNode>(seg());
        std::vector<TNxDisplayListNode*> leaves;
        for (TNxGroupNode* group : std::initializer_list<TNxGroupNode*>{a, b, view, other}) {
            auto* leaf = ExMake<TNxDisplayListNode>(seg());
            const BqGePoint3d at(double(leaves.size()) * 3, 0, 0);
            leaf->GetDisplayList()->Add(TNxNewIn<TNxDisplayListLine>(seg(), at, at + BqGeVector3d(1, 1, 0)));
            group->AddChild(PKeRef<TNxSceneNode>(leaf));
            root->AddChild(PKeRef<TNxSceneNode>(group));
            leaves.push_back(leaf);
        }
        SmartPtr<TNxAttributeStack> shared(TNxNewIn<TNxAttributeStack>(seg()));
        auto* hidden = TNxNewIn<TNxSceneVisibilityAttr>(seg(), false);
        auto* shown = TNxNewIn<TNxSceneVisibilityAttr>(seg(), true);
        if (edit == kRemoved || edit == kReplaced)
            shared->Push(SmartPtr<TNxAttribute>(hidden));
        if (edit == kValueInPlace || edit == kValueOfAnotherStack) {
            shared->Push(SmartPtr<TNxAttribute>(shown));
            TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(other), SmartPtr<TNxAttribute>(shown), true);
        }
        SmartPtr<TNxAttributeStack> cached;
        if (edit == kCachedStackInPlace) {
            // The root names the design view at b; the stack b shares caches what that view adds there.
            auto* referenced = TNxNewIn<TNxReferencedDVAttribute>(seg());
            referenced->SetDesignView(L"exploded");
            TNxScenePath atB;
            atB.Push(PKeRef<TNxSceneNode>(b));
            referenced->SetPendingPath(atB);
            TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(root), SmartPtr<TNxAttribute>(referenced), true);
            auto* views = TNxNewIn<TNxDVAttribute>(seg());
            cached = views->AddCache(L"exploded");
            shared->Push(SmartPtr<TNxAttribute>(views));
        }
        for (TNxSceneNode* holder : std::initializer_list<TNxSceneNode*>{a, b, view})
            holder->SetAttributeStack(shared, nullptr);

        TNxOccurrenceTree* tree = Updated(root);
        ASSERT_NE(tree, nullptr);
        const std::vector<Record> before = Snapshot(tree);
        {
            // Drawing, through the tree and through the graph, and the next refresh edit no attribute: the
            // refresh after a frame without edits does not look at the nodes' stacks again.
            const std::uint64_t revision = TNxAttribute::LatestRevision();
            TNxRenderContext rc(&graphics);
            TNxRenderVisitor compiled(&rc);
            tree->TraverseRTree(&compiled, {0, 0, 100}, {0, 0, -1}, 1000.0, 0.0, 0.0);
            TNxRenderVisitor direct(&rc);
            root->Accept(&direct);
            ASSERT_EQ(Updated(root), tree);
            EXPECT_EQ(TNxAttribute::LatestRevision(), revision);
        }
        switch (edit) {
        case kAdded:
            TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode>(a), SmartPtr<TNxAttribute>(hidden), true);
            break;
        case kRemoved:
            TNxSceneNodeUtil::RemoveAttributeFromNode(PKeRef<TNxSceneNode>(a), SmartPtr<TNxAttribute>(hidden),
                                                      TNxScenePath());
            break;
        case kReplaced:
            TNxSceneNodeUtil::RemoveAttributeFromNode(PKeRef<TNxSceneNode>(a), SmartPtr<TNxAttribute>(hidden),
                                                      TNxScenePath());
            TNxSceneNodeUtil::AddAttributeToNode(
                PKeRef<TNxSceneNode>(a), SmartPtr<TNxAttribute>(TNxNewIn<TNxSceneSelectabilityAttr>(seg(), false)),
                true);
            break;
        case kValueInPlace: shown->SetVisibility(false); break;
        case kValueOfAnotherStack:
            // Told to the node of the other stack only.
            shown->SetVisibility(false);
            other->Invalidate(false, TNxSceneNode::kAttributeStackChanged);
            break;
        case kCachedStackInPlace:
            cached->Push(SmartPtr<TNxAttribute>(TNxNewIn<TNxSceneVisibilityAttr>(seg(), false)));
            break;
        }

        ASSERT_EQ(Updated(root), tree);
        TNxOccurrenceTree* fresh = Fresh(root);
        const std::vector<Record> updated = Snapshot(tree);
        const std::vector<Record> expected = Snapshot(fresh);
        delete fresh;
        ASSERT_EQ(updated.size(), expected.size());
        ASSERT_EQ(before.size(), expected.size());
        for (std::size_t i = 0; i < updated.size(); ++i) {
            const Record& u = updated[i];
            const Record& e = expected[i];
            SCOPED_TRACE(::testing::Message() << "occurrence " << i);
            ASSERT_EQ(u.path, e.path);
            EXPECT_TRUE(Near(u.box, e.box));
            EXPECT_EQ(std::tie(u.visible, u.selectable, u.indexed), std::tie(e.visible, e.selectable, e.indexed));
            const bool changes = e.path == Path{root, b, leaves[1]} ||
                                 (edit != kCachedStackInPlace && e.path == Path{root, view, leaves[2]});
            if (changes) {
                EXPECT_NE(std::tie(before[i].visible, before[i].selectable), std::tie(e.visible, e.selectable))
                    << "the edit changes what this holder's occurrence holds";
            }
        }
    }
}

// A leaf draws text; when the style table gives its style another height (replacing the style, or through an
// entry the host took from the table before the tree was compiled and kept), the next update boxes the leaf as
// A leaf draws two lines; the second lies in the leaf's own list, in a nested list or in another list that the
// leaf's list holds it from. It is moved through its setters, telling nobody; after the next update the tree finds the
// leaf where the line is now, boxes it there, no longer finds it where it was, and keeps the leaf's compiled node.
TEST_F(CompiledSceneEdits, TheTreeFollowsALineMovedThroughItsSetters) {
    enum Where { kOwnList, kNestedList, kRemote };
    for (const Where where : {kOwnList, kNestedList, kRemote}) {
        SCOPED_TRACE(::testing::Message() << "held " << int(where));
        auto* root = ExMake<ExRootNode>(seg());
        auto* leaf = ExMake<TNxDisplayListNode>(seg());
        TNxDisplayList* list = leaf->GetDisplayList().GetTarget();
        list->Add(TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(20, 29, 0), BqGePoint3d(21, 29, 0)));
        auto* line = TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0));
        if (where == kOwnList) {
            list->Add(line);
        } else if (where == kNestedList) {
            auto* nested = TNxNewIn<TNxDisplayList>(seg());
            nested->Add(line);
            list->Add(nested);
        } else {
            TNxNewIn<TNxDisplayList>(seg())->Add(line);
            list->AddRemoteItem(PKeRef<TNxDisplayListItem>(line));
        }
        root->AddChild(PKeRef<TNxSceneNode>(leaf));

        TNxOccurrenceTree* tree = Updated(root);
        ASSERT_NE(tree, nullptr);
        PKeRef<TNxCompiledSceneNode> compiled;
        for (TNxCompiledSceneNode* node : AllCompiled(tree->GetCompiledNodeList().GetTarget()))
            if (node->SceneNode().GetTarget() == leaf)
                compiled = PKeRef<TNxCompiledSceneNode>(node);
        ASSERT_TRUE(compiled.GetTarget());
        const auto metAt = [&](double x, double y) {
            CollectingVisitor ray(&graphics);
            tree->TraverseRTree(&ray, BqGePoint3d(x, y, -40), BqGeVector3d(0, 0, 1), 0.1, 0, 0);
            return PathsOf(ray.met).count(Path{root, leaf}) != 0;
        };
        ASSERT_TRUE(metAt(0.5, 0));

        line->SetLine(BqGePoint3d(20, 30, 0), BqGePoint3d(21, 30, 0));
        ASSERT_EQ(Updated(root), tree);
        EXPECT_TRUE(compiled.GetTarget()) << "the leaf's compiled node stays";
        EXPECT_TRUE(metAt(20.5, 30)) << "where the line is now";
        EXPECT_FALSE(metAt(0.5, 0)) << "where it was";
        TNxSceneContext context(&graphics);
        EXPECT_TRUE(Near(compiled->BoundingBox(), leaf->BoundingBox(&context))) << "boxed as it is drawn now";
    }
}

// A group under the root, holding a leaf, is made a view group (or, made as one, is made a plain group again)
// through its flag: after the next update the tree equals a fresh compile, which gives a view group no compiled
// node of its own, and a leaf beside the group keeps its compiled node.
TEST_F(CompiledSceneEdits, TheTreeFollowsAGroupMadeAViewGroupOrNoLongerOne) {
    for (const bool madeView : {true, false}) {
        SCOPED_TRACE(madeView ? "made a view group" : "no longer a view group");
        auto* root = ExMake<ExRootNode>(seg());
        auto* group = ExMake<ExRootNode>(seg(), !madeView);
        auto* inside = ExMake<TNxDisplayListNode>(seg());
        inside->GetDisplayList()->Add(TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0)));
        auto* beside = ExMake<TNxDisplayListNode>(seg());
        beside->GetDisplayList()->Add(
            TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(-5, -5, 0), BqGePoint3d(-4, -5, 0)));
        group->AddChild(PKeRef<TNxSceneNode>(inside));
        root->AddChild(PKeRef<TNxSceneNode>(group));
        root->AddChild(PKeRef<TNxSceneNode>(beside));

        TNxOccurrenceTree* tree = Updated(root);
        ASSERT_NE(tree, nullptr);
        PKeRef<TNxCompiledSceneNode> kept;
        for (TNxCompiledSceneNode* node : AllCompiled(tree->GetCompiledNodeList().GetTarget()))
            if (node->SceneNode().GetTarget() == beside)
                kept = PKeRef<TNxCompiledSceneNode>(node);
        ASSERT_TRUE(kept.GetTarget());

        if (madeView)
            group->SetFlag(TNxSceneNode::kViewNode);
        else
            group->UnsetFlag(TNxSceneNode::kViewNode);
        ASSERT_EQ(Updated(root), tree);
        EXPECT_TRUE(kept.GetTarget()) << "the leaf beside the group keeps its compiled node";
        TNxOccurrenceTree* fresh = Fresh(root);
        const std::vector<Record> updated = Snapshot(tree);
        const std::vector<Record> expected = Snapshot(fresh);
        delete fresh;
        EXPECT_EQ(updated.size(), expected.size());
        for (std::size_t i = 0; i < std::min(updated.size(), expected.size()); ++i)
            EXPECT_TRUE(updated[i].path == expected[i].path && updated[i].list == expected[i].list &&
                        Near(updated[i].box, expected[i].box) && updated[i].indexed == expected[i].indexed)
                << "occurrence " << i;
    }
}

// A leaf draws text; when the style table gives its style another height, the next update boxes the leaf as
// the text is drawn now.
TEST_F(CompiledSceneEdits, TheTreeFollowsTheStylesOfTheTextItDraws) {
    for (const bool keptEntry : {false, true}) {
        SCOPED_TRACE(keptEntry ? "through a kept entry" : "the style replaced");
        SceneTextStyle style(1.0f);
        TNxTextStyleManager* table = style.Table();
        const auto kept = table->Find(style.Id());
        ASSERT_NE(kept, table->end());
        auto* root = ExMake<ExRootNode>(seg());
        auto* leaf = ExMake<TNxDisplayListNode>(seg());
        auto* text =
            TNxNewIn<TNxDisplayListText>(seg(), WBxString16(L"Pick"), BqGePoint3d(0, 0, 0), BqGeVector3d(1, 0, 0));
        text->SetStyleId(style.Id());
        leaf->GetDisplayList()->Add(text);
        root->AddChild(PKeRef<TNxSceneNode>(leaf));
        TNxOccurrenceTree* tree = Updated(root);
        ASSERT_NE(tree, nullptr);
        std::vector<TNxCompiledSceneNode*> all = AllCompiled(tree->GetCompiledNodeList().GetTarget());
        TNxCompiledSceneNode* compiled = nullptr;
        for (TNxCompiledSceneNode* node : all)
            if (node->SceneNode().GetTarget() == leaf)
                compiled = node;
        ASSERT_NE(compiled, nullptr);
        const double small = compiled->BoundingBox().Max().x;

        if (keptEntry)
            kept->m_template.SetHeight(10.0f);
        else
            style.SetHeight(10.0f);
        ASSERT_EQ(Updated(root), tree);
        TNxSceneContext context(&graphics);
        const BBox drawn = leaf->BoundingBox(&context);
        EXPECT_GT(drawn.Max().x, 5 * small);
        EXPECT_TRUE(Near(compiled->BoundingBox(), drawn)) << "the leaf boxed as its text is drawn now";
    }
}

// A leaf's list holds an instance item that draws another display-list node, which lies outside the scene
// (and, in one case, a second one that draws a host's leaf). That node is edited in each of the ways below; the next
// update boxes the leaf where the drawn geometry is now, finds it there and not where it was, keeps the leaf's compiled
// node, and equals a fresh compile. The drawn node may itself draw the leaf (a cycle, drawn and bounded once) or draw a
// third node through an instance item of its own.
TEST_F(CompiledSceneEdits, TheTreeFollowsTheNodesItsInstanceItemsDraw) {
    enum Edit { kLineAddedAnnounced, kSetMovedInPlace, kNestedNodeEdited, kDrawsTheLeafBack, kHostLeafMoved };
    for (const Edit edit :
         {kLineAddedAnnounced, kSetMovedInPlace, kNestedNodeEdited, kDrawsTheLeafBack, kHostLeafMoved}) {
        SCOPED_TRACE(::testing::Message() << "edit " << int(edit));
        auto* root = ExMake<ExRootNode>(seg());
        auto* leaf = ExMake<TNxDisplayListNode>(seg());
        auto* drawn = ExMake<TNxDisplayListNode>(seg());
        auto* nested = ExMake<TNxDisplayListNode>(seg());
        drawn->GetDisplayList()->Add(TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0)));
        auto* coords = TNxNewIn<TNxCoordinateSet>(seg());
        coords->Add(QGxPoint3f(BqGePoint3d(0, 1, 0)));
        coords->Add(QGxPoint3f(BqGePoint3d(1, 1, 0)));
        auto* mesh = TNxNewIn<TNxDisplayListIndexedMesh>(seg());
        mesh->SetCoordinateSet(coords);
        mesh->SetStyle(QGxDrawTarget::eLines);
        drawn->GetDisplayList()->Add(mesh);
        if (edit == kNestedNodeEdited)
            drawn->GetDisplayList()->Add(
                TNxNewIn<TNxDisplayListInstance>(seg(), BqGeMatrix3d::kIdentity, PKeRef<TNxSceneNode>(nested)));
        leaf->GetDisplayList()->Add(
            TNxNewIn<TNxDisplayListInstance>(seg(), BqGeMatrix3d::translation({0, 0, 1}), PKeRef<TNxSceneNode>(drawn)));
        auto* host = new (_GetMeta(static_cast<const CtLeaf*>(nullptr)), seg())
            CtLeaf(BBox(BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 0)));
        if (edit == kHostLeafMoved)
            leaf->GetDisplayList()->Add(TNxNewIn<TNxDisplayListInstance>(seg(), BqGeMatrix3d::translation({0, 0, 1}),
                                                                         PKeRef<TNxSceneNode>(host)));
        root->AddChild(PKeRef<TNxSceneNode>(leaf));
        if (edit == kDrawsTheLeafBack)
            drawn->GetDisplayList()->Add(
                TNxNewIn<TNxDisplayListInstance>(seg(), BqGeMatrix3d::kIdentity, PKeRef<TNxSceneNode>(leaf)));

        TNxOccurrenceTree* tree = Updated(root);
        ASSERT_NE(tree, nullptr);
        PKeRef<TNxCompiledSceneNode> compiled;
        for (TNxCompiledSceneNode* node : AllCompiled(tree->GetCompiledNodeList().GetTarget()))
            if (node->SceneNode().GetTarget() == leaf)
                compiled = PKeRef<TNxCompiledSceneNode>(node);
        ASSERT_TRUE(compiled.GetTarget());
        const auto metAt = [&](double x, double y) {
            CollectingVisitor ray(&graphics);
            tree->TraverseRTree(&ray, BqGePoint3d(x, y, -40), BqGeVector3d(0, 0, 1), 0.1, 0, 0);
            return PathsOf(ray.met).count(Path{root, leaf}) != 0;
        };
        ASSERT_TRUE(metAt(0.5, 0.5));

        BqGePoint3d now(40, 30, 0); // where the drawn node's new geometry lies, in its own space
        switch (edit) {
        case kLineAddedAnnounced:
        case kDrawsTheLeafBack:
            drawn->GetDisplayList()->Add(TNxNewIn<TNxDisplayListLine>(seg(), now, now + BqGeVector3d(1, 0, 0)));
            drawn->Invalidate(false, TNxSceneNode::kContentChanged);
            break;
        case kSetMovedInPlace:
            // Told to nobody; the line stays where it was, so only the far end of the box moves.
            coords->Set(1, QGxPoint3f(now + BqGeVector3d(1, 0, 0)));
            break;
        case kNestedNodeEdited:
            nested->GetDisplayList()->Add(TNxNewIn<TNxDisplayListLine>(seg(), now, now + BqGeVector3d(1, 0, 0)));
            nested->Invalidate(false, TNxSceneNode::kContentChanged);
            break;
        case kHostLeafMoved:
            host->SetBox(BBox(now, now + BqGeVector3d(1, 0, 0)));
            host->Invalidate(false, TNxSceneNode::kMatrixChanged);
            break;
        }
        ASSERT_EQ(Updated(root), tree);
        EXPECT_TRUE(compiled.GetTarget()) << "the leaf's compiled node stays";
        TNxSceneContext context(&graphics);
        const BBox box = leaf->BoundingBox(&context);
        ASSERT_TRUE(Inside(box, BqGePoint3d(41, 30, 1))) << "the leaf draws the new geometry";
        EXPECT_TRUE(Near(compiled->BoundingBox(), box)) << "boxed as it is drawn now";
        EXPECT_TRUE(metAt(40.5, 30)) << "found where the new geometry is";

        TNxOccurrenceTree* fresh = Fresh(root);
        const std::vector<Record> updated = Snapshot(tree);
        const std::vector<Record> expected = Snapshot(fresh);
        delete fresh;
        ASSERT_EQ(updated.size(), expected.size());
        for (std::size_t i = 0; i < updated.size(); ++i)
            EXPECT_TRUE(updated[i].path == expected[i].path && Near(updated[i].box, expected[i].box) &&
                        updated[i].indexed == expected[i].indexed);
    }
}

// A flat drawing: every leaf draws lines in one plane z = c (or, for some, in the plane of the scene's lowest
// face), so that the boxes lie on the faces of the index's extent. Rays at random slants, with and without a
// tolerance, meet through the tree every leaf whose box they cross.
TEST_F(CompiledSceneEdits, RaysMeetLeavesLyingOnTheFacesOfTheExtent) {
    std::mt19937 rng(7);
    const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (const bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "a flat scene" : "flat leaves at the lowest face");
        auto* root = ExMake<ExRootNode>(seg());
        const double lowest = real(-2, -1);
        for (int i = 0; i < 60; ++i) {
            auto* leaf = ExMake<TNxDisplayListNode>(seg());
            const double z = flat || i % 2 ? lowest : real(-1, 3);
            const BqGePoint3d a(real(-10, 10), real(-10, 10), z);
            leaf->GetDisplayList()->Add(TNxNewIn<TNxDisplayListLine>(
                seg(), a, a + BqGeVector3d(real(0.5, 3), real(0.5, 3), flat || i % 2 ? 0.0 : real(0.1, 1))));
            root->AddChild(PKeRef<TNxSceneNode>(leaf));
        }
        TNxOccurrenceTree* tree = Updated(root);
        ASSERT_NE(tree, nullptr);
        BruteForce scene(&graphics);
        root->Accept(&scene);
        std::size_t hits = 0;
        for (int r = 0; r < 400; ++r) {
            const BqGePoint3d from(real(-12, 12), real(-12, 12), -40);
            const BqGeVector3d direction = BqGeVector3d(real(-0.3, 0.3), real(-0.3, 0.3), 1).normal();
            const double tolerance = r % 2 ? 0.05 : 0.0;
            CollectingVisitor ray(&graphics);
            tree->TraverseRTree(&ray, from, direction, tolerance, 0, 0);
            const RayTraverserContext tube(from, from + direction * 1000.0, direction, tolerance);
            std::multiset<Path> expected;
            for (const auto& [path, box] : scene.occurrences)
                if (tube.IntersectsBox(box))
                    expected.insert(path);
            ASSERT_EQ(PathsOf(ray.met), expected) << "ray " << r;
            hits += expected.size();
        }
        EXPECT_GT(hits, 50u);
    }
}

// Nodes that place themselves by a matrix of their own (a custom graphics group, the axis indicator, an
// image) moved with `SetMatrix`, and an image given another size: the updated tree places and boxes them
// where they are drawn now, as a fresh compile does, and a path's net transform is theirs now.
TEST_F(CompiledSceneEdits, TheTreeFollowsNodesThatPlaceThemselves) {
    class Image : public TNxImageNode {};
    auto* custom = ExMake<TNxCustomGraphicsGroupDLNode>(seg());
    custom->GetDisplayList()->Add(TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 0)));
    auto* indicator = ExMake<TNx3DIndicatorNode>(seg(), 1.0f);
    indicator->BuildDisplayList();
    auto* image = new (_GetMeta(static_cast<const TNxImageNode*>(nullptr)), seg()) Image();
    image->SetWidth(2);
    image->SetHeight(1);
    const BqGeMatrix3d moved = BqGeMatrix3d::translation({20, -7, 3});
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"custom graphics group moved", [&] { custom->SetMatrix(moved); }},
        {"axis indicator moved", [&] { indicator->SetMatrix(moved); }},
        {"image moved", [&] { image->SetMatrix(moved); }},
        {"image made wider", [&] { image->SetWidth(9); }},
        {"image made higher", [&] { image->SetHeight(4); }},
    };
    auto* root = ExMake<ExRootNode>(seg());
    root->AddChild(PKeRef<TNxSceneNode>(custom));
    root->AddChild(PKeRef<TNxSceneNode>(indicator));
    root->AddChild(PKeRef<TNxSceneNode>(image));
    TNxOccurrenceTree* tree = Updated(root);
    ASSERT_NE(tree, nullptr);
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        BruteForce scene(&graphics);
        root->Accept(&scene);
        for (const TNxScenePath& path : scene.paths)
            EXPECT_TRUE(path.NetXform() == path.NetXformDirect()) << "before the update";
        ASSERT_EQ(Updated(root), tree);
        for (const TNxScenePath& path : scene.paths)
            EXPECT_TRUE(path.NetXform() == path.NetXformDirect());
        TNxOccurrenceTree* fresh = Fresh(root);
        const std::vector<Record> updated = Snapshot(tree);
        const std::vector<Record> expected = Snapshot(fresh);
        delete fresh;
        ASSERT_EQ(updated.size(), expected.size());
        for (std::size_t i = 0; i < updated.size(); ++i)
            EXPECT_TRUE(updated[i].path == expected[i].path && updated[i].transform == expected[i].transform &&
                        Near(updated[i].box, expected[i].box) && updated[i].indexed == expected[i].indexed);
    }
}
