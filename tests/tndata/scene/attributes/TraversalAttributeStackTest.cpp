/*
 * Builds small node graphs, walks them, and checks which visibility or selectability attribute
 * wins at each occurrence, meaning each path from the root rather than each node. Nodes and
 * attributes live in one database segment; a walk pushes a node into a scene context, reads the
 * path and both answers, goes down into the children and pops again. Expected answers come from
 * hand-worked cases, from a naive evaluator that needs nothing but the path, and from a second
 * attribute stack driven step by step. Every push needs its pop, and each test ends its walks by
 * checking that no level or saved entry is left behind.
 */
#include "scene/attributes/TraversalAttributeStack.h"

#include "AttributeTestSupport.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/paths/PersistentScenePath.h"
#include "scene/traversal/SceneContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <tuple>

namespace {

using NodeList = std::vector<TNxSceneNode*>;

class TraversalTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAttributeTestMetas();
        doc = std::make_unique<PKeDatabase>(L"traversal-test");
    }
    PKeSegment* seg() { return doc->GetSegment(); }
    TNxGroupNode* Group() { return MakeIn<TNxGroupNode>(seg()); }
    // The priority is set before the push, so the stack never holds the attribute with another
    // one. The stack gets a smart pointer; the raw pointer returned is for further set-up, such as
    // pending or exception paths.
    template <class T, class... A> T* Attach(TNxSceneNode* node, std::int32_t priority, A&&... args) {
        T* attribute = MakeIn<T>(seg(), std::forward<A>(args)...);
        attribute->SetPriority(priority);
        StackOf(node)->Push(SmartPtr<TNxAttribute>(attribute));
        return attribute;
    }

    // The path is a copy, because the context's own path changes with the next push or pop.
    struct Seen {
        TNxScenePath path;
        bool visible = true;
        bool selectable = true;
    };
    /// Walks every occurrence below `root` (groups by child order) through one scene context.
    std::vector<Seen> Walk(TNxSceneNode* root, TNxSceneContext& context) {
        std::vector<Seen> seen;
        // The answers are read between Push and the visits to the children, so the result is in
        // preorder and each entry describes the node on top of the path. A node with two parents
        // is met once through each of them.
        std::function<void(TNxSceneNode*)> visit = [&](TNxSceneNode* node) {
            context.Push(PKeRef<TNxSceneNode>(node));
            seen.push_back({*context.Path(), context.IsVisible(), context.IsSelectable()});
            if (node->IsGroup())
                for (const auto& child : static_cast<TNxGroupNode*>(node)->GetChildren())
                    visit(child.GetTarget());
            context.Pop();
        };
        visit(root);
        return seen;
    }
    // Keys are the node pointers of the full path from `root`, so a shared node has one entry per
    // path to it. A node held twice by one parent yields the same key twice and the later answer
    // stays. Looking up a path that was not walked with operator[] gives false, which reads as
    // hidden.
    std::map<std::vector<TNxSceneNode*>, bool> Visibility(TNxSceneNode* root) {
        TNxSceneContext context(nullptr);
        std::map<std::vector<TNxSceneNode*>, bool> out;
        for (const Seen& s : Walk(root, context)) {
            std::vector<TNxSceneNode*> key;
            for (const auto& n : s.path.Nodes())
                key.push_back(n.GetTarget());
            out[key] = s.visible;
        }
        ExpectUnwound(context);
        return out;
    }
    // Checks that popping has put back everything pushing added: levels, waiting states, the level
    // index and each of the five stacks. The ASSERT leaves this helper only, so the calling test
    // carries on after a null stack.
    static void ExpectUnwound(TNxSceneContext& context) {
        const TNxTraversalAttributeStack* stack = context.GetTraversalAttributeStack();
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->Levels(), 0u);
        EXPECT_EQ(stack->PendingStateCount(), 0u);
        EXPECT_EQ(stack->LevelIndexSize(), 0u);
        EXPECT_TRUE(stack->GetActiveStack()->GetStack().empty());
        EXPECT_TRUE(stack->OccurrenceStack().GetStack().empty());
        EXPECT_TRUE(stack->InactiveStack().GetStack().empty());
        EXPECT_TRUE(stack->SavedActiveStack().GetStack().empty());
        EXPECT_TRUE(stack->SavedInactiveStack().GetStack().empty());
    }

    // The nodes and attributes of a test are made in this database's segment, so it has to outlive
    // their use.
    std::unique_ptr<PKeDatabase> doc;
};

// The parent hides and the child shows, so a visible child means that the child's attribute won.
// Equal priorities go to the child; a parent's -5 holds against 5, a child's -7 beats 3, and a
// parent's 7 holds against 3.
TEST_F(TraversalTest, PriorityDecidesBetweenParentAndChild) {
    struct Case {
        std::int32_t parent, child;
        bool childWins;
    };
    for (const Case c : {Case{5, 5, true}, Case{-5, 5, false}, Case{3, -7, true}, Case{7, 3, false}}) {
        TNxGroupNode* parent = Group();
        TNxGroupNode* child = Group();
        parent->AddChild(child);
        Attach<TNxSceneVisibilityAttr>(parent, c.parent, false);
        Attach<TNxSceneVisibilityAttr>(child, c.child, true);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ((Visibility(parent)[{parent, child}]), c.childWins) << c.parent << " / " << c.child;
    }
}

TEST_F(TraversalTest, DocSpecificAttributesApplyOnlyAtTheTop) {
    for (bool viewRoot : {false, true}) {
        auto* root = MakeIn<TNxGroupNode>(seg(), viewRoot);
        TNxGroupNode* second = Group();
        TNxGroupNode* third = Group();
        root->AddChild(second);
        second->AddChild(third);
        // Root and third act on visibility, the second on selectability, so the second's effect
        // can be told apart from the hiding inherited from the root.
        Attach<TNxSceneVisibilityAttr>(root, 1, false)->SetDocSpecific(true);
        Attach<TNxSceneSelectabilityAttr>(second, 1, false)->SetDocSpecific(true);
        Attach<TNxSceneVisibilityAttr>(third, 2, false)->SetDocSpecific(true);
        TNxSceneContext context(nullptr);
        const auto seen = Walk(root, context);
        // The graph is a chain, so the entries 0, 1 and 2 are root, second and third.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_FALSE(seen[0].visible);
        EXPECT_EQ(seen[1].selectable, !viewRoot); // depth 2 counts only below a view node
        EXPECT_FALSE(seen[2].visible);            // the root's, inherited; the third's own is dropped
        ExpectUnwound(context);
    }
}

TEST_F(TraversalTest, OccurrenceAttributesWaitAndExceptionsSwitchThemOff) {
    // R: A (C (D), E), B. Hidden at occurrence A, except below C; then shown again for E and B.
    TNxGroupNode *r = Group(), *a = Group(), *b = Group(), *c = Group(), *d = Group(), *e = Group();
    r->AddChild(a);
    r->AddChild(b);
    a->AddChild(c);
    a->AddChild(e);
    c->AddChild(d);
    // Both paths are relative. The pending path starts below r, the holder, and the exception path
    // starts below the occurrence the attribute waits for, so {c} stands for r, a, c.
    auto* hidden = Attach<TNxSceneVisibilityAttr>(r, 1, false);
    hidden->SetPendingPath(PathOf({a}));
    hidden->AddExceptionPath(PathOf({c}));
    auto seen = Visibility(r);
    EXPECT_TRUE((seen[{r}]));
    EXPECT_FALSE((seen[{r, a}]));
    EXPECT_TRUE((seen[{r, a, c}]));
    EXPECT_TRUE((seen[{r, a, c, d}]));
    EXPECT_FALSE((seen[{r, a, e}]));
    EXPECT_TRUE((seen[{r, b}]));

    // A pending path whose target has gone applies nowhere.
    auto* gone = Group();
    hidden->GetPersistentOccurrencePath()->SetLocal(false);
    hidden->GetPersistentOccurrencePath()->Target(UFRxRefTarget(nullptr, PKeRefBase(gone)));
    // The reference is taken while the node lives and the node is deleted afterwards, which leaves
    // a path whose target no longer resolves.
    delete gone;
    hidden->InvalidatePaths();
    ASSERT_TRUE(hidden->HasBadPendingPathTarget());
    seen = Visibility(r);
    // With the only attribute out of play, all six occurrences of the graph have to be visible, a
    // and e included.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& s) { return s.second; }));
}

/// An attribute that a light-weight node leaves out when its occurrence is not local.
class SkippedVisibilityAttr : public TNxSceneVisibilityAttr {
public:
    using TNxSceneVisibilityAttr::TNxSceneVisibilityAttr;
    bool SkipInLWG() const override { return true; }
};

TEST_F(TraversalTest, LightWeightNodesAndDesignViews) {
    TNxGroupNode *r = Group(), *a = Group(), *b = Group();
    r->AddChild(a);
    r->AddChild(b);
    auto* skipped = Attach<SkippedVisibilityAttr>(r, 1, false);
    skipped->SetPendingPath(PathOf({b}));
    skipped->GetPersistentOccurrencePath()->SetLocal(false);
    // A path that is not local does not drop the attribute by itself: b stays hidden until the
    // light-weight attribute is attached to r as well.
    EXPECT_FALSE((Visibility(r)[{r, b}]));
    Attach<TNxLightWeightSceneAttr>(r, 1, true);
    EXPECT_TRUE((Visibility(r)[{r, b}]));

    // The design view referenced at A adds the stack that A caches under that name.
    auto* referenced = Attach<TNxReferencedDVAttribute>(r, 1);
    referenced->SetDesignView(L"exploded");
    referenced->SetPendingPath(PathOf({a}));
    auto* views = Attach<TNxDVAttribute>(a, 1);
    SmartPtr<TNxAttributeStack> cached = views->AddCache(L"exploded");
    cached->Push(SmartPtr<TNxAttribute>(MakeIn<TNxSceneVisibilityAttr>(seg(), false)));
    // This cache blocks selection under a name nobody references. That seen[1] remains selectable
    // shows that only the stack named by the reference was added.
    views->AddCache(L"other")->Push(SmartPtr<TNxAttribute>(MakeIn<TNxSceneSelectabilityAttr>(seg(), false)));
    TNxSceneContext context(nullptr);
    const auto seen = Walk(r, context);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[1].visible);
    EXPECT_TRUE(seen[1].selectable);
    // At b the design view's stack must be gone again, since it was added at a, and the skipped
    // attribute still does not count.
    EXPECT_TRUE(seen[2].visible);
    ExpectUnwound(context);
}

// ---- against a naive evaluator ----

bool TailMatches(const NodeList& walk, const NodeList& stored) {
    // Compares from the ends backwards over the shorter of the two lengths. {r, a, c} matches the
    // stored {a, c}, but {c} matches it too, and an empty list matches anything.
    const std::size_t n = std::min(walk.size(), stored.size());
    for (std::size_t i = 1; i <= n; ++i)
        if (walk[walk.size() - i] != stored[stored.size() - i])
            return false;
    return true;
}

NodeList Nodes(const TNxScenePath& path) {
    NodeList out;
    for (const auto& n : path.Nodes())
        out.push_back(n.GetTarget());
    return out;
}

/// What applies at occurrence `p`, found from the rules alone: every attribute of every node on the path
/// is active from where its occurrence is reached, unless an exception path (from that point) is met on
/// the way down; the winner is scanned from the last activated with the priority order.
std::pair<bool, bool> Naive(const NodeList& p) {
    using Key = std::tuple<std::size_t, int, std::size_t, std::size_t>;
    // Sorting by this key gives the order of activation: level first, then a node's own attributes
    // (0) before those that waited for that level (1), then holder and stack position. For p = {r,
    // a}, an attribute of r waiting for a gets {1, 1, 0, 0} and a's own first one {1, 0, 0, 0}, so
    // the one from r counts as the later.
    std::vector<std::pair<Key, const TNxAttribute*>> active;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& stack = p[i]->GetAttributeStack();
        if (!stack)
            continue;
        for (std::size_t idx = 0; idx < stack->GetStack().size(); ++idx) {
            const TNxAttribute* a = stack->GetStack()[idx].Get();
            if (!a)
                continue;
            const NodeList occurrence = Nodes(*a->GetOccurrencePath());
            std::size_t j = i;
            Key key{i, 0, idx, 0};
            if (!occurrence.empty()) {
                // The length test comes first because it keeps the comparison inside p. With i = 0
                // and one node to wait for, a path of one node gives 1 >= 1: the occurrence is not
                // reached yet.
                if (i + occurrence.size() >= p.size() ||
                    !std::equal(occurrence.begin(), occurrence.end(), p.begin() + static_cast<long>(i) + 1))
                    continue;
                j = i + occurrence.size();
                key = Key{j, 1, i, idx};
            } else if (a->HasBadPendingPathTarget()) {
                // Without this branch an attribute whose target has gone would look like one with
                // no pending path and apply at its holder.
                continue;
            }
            bool off = false;
            for (const TNxScenePath& exception : a->GetExceptionPaths()) {
                // Exception paths leave out the node where the attribute becomes active, so it is
                // put in front before matching.
                NodeList stored{p[j]};
                const NodeList tail = Nodes(exception);
                stored.insert(stored.end(), tail.begin(), tail.end());
                // Every prefix of p from level j on is tried, so an exception met higher up also
                // holds below it. With p = {r, a, c, d}, j = 1 and stored {a, c}, the match at m =
                // 2 switches the attribute off at d too. An empty exception path matches at m = j
                // at once.
                for (std::size_t m = j; m < p.size() && !off; ++m)
                    off = TailMatches(NodeList(p.begin(), p.begin() + static_cast<long>(m) + 1), stored);
            }
            if (!off)
                active.emplace_back(key, a);
        }
    }
    std::stable_sort(active.begin(), active.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    auto winner = [&](auto test) -> const TNxAttribute* {
        const TNxAttribute* best = nullptr;
        // Going from the last activated to the first, an earlier attribute takes over only if it
        // outranks the best so far; on a tie the later one stays.
        for (auto it = active.rbegin(); it != active.rend(); ++it)
            if (test(*it->second) &&
                (!best || TNxAttributePriority::Outranks(it->second->GetPriority(), best->GetPriority())))
                best = it->second;
        return best;
    };
    const auto* v =
        static_cast<const TNxSceneVisibilityAttr*>(winner([](const auto& a) { return a.IsVisibilityAttr(); }));
    const auto* s =
        static_cast<const TNxSceneSelectabilityAttr*>(winner([](const auto& a) { return a.IsSelectabilityAttr(); }));
    // With no attribute of a kind in force, the occurrence is visible or selectable.
    return {!v || v->IsVisible(), !s || s->IsSelectable()};
}

TEST_F(TraversalTest, VisibilityAndSelectabilityMatchANaiveEvaluatorOnRandomSharedGraphs) {
    std::size_t hidden = 0, shown = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        // The remainder is taken directly because the standard distributions may give other
        // numbers with another library, while mt19937 is fixed by the standard. A seed in a
        // failure message therefore names the same graph everywhere. `n` must be above zero.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int count = 8;
        std::vector<TNxGroupNode*> nodes;
        for (int i = 0; i < count; ++i)
            nodes.push_back(i == 0 ? MakeIn<TestRootNode>(seg()) : Group());
        // Children always have a higher index than their parent, so there are no cycles and the
        // walk ends; the last node stays childless. For i = 6 the pick is among one node, number
        // 7. The same child may be drawn twice.
        for (int i = 0; i < count - 1; ++i) {
            const int children = 1 + pick(3);
            for (int c = 0; c < children; ++c)
                nodes[static_cast<std::size_t>(i)]->AddChild(
                    nodes[static_cast<std::size_t>(i + 1 + pick(count - i - 1))]);
        }
        // Gives a random path of at most `steps` nodes that leaves out the start node. It is
        // shorter, even empty, where a node without children is reached.
        auto walkDown = [&](TNxSceneNode* from, int steps) {
            TNxScenePath path;
            for (int s = 0; s < steps && from->IsGroup(); ++s) {
                const auto& children = static_cast<TNxGroupNode*>(from)->GetChildren();
                if (children.empty())
                    break;
                from = children[static_cast<std::size_t>(pick(static_cast<int>(children.size())))].GetTarget();
                path.Push(PKeRef<TNxSceneNode>(from));
            }
            return path;
        };
        for (TNxGroupNode* node : nodes) {
            const int attributes = pick(3);
            for (int k = 0; k < attributes; ++k) {
                const std::int32_t priority = pick(7) - 3;
                TNxOccSpecAttribute* attribute = pick(2)
                                                     ? static_cast<TNxOccSpecAttribute*>(
                                                           Attach<TNxSceneVisibilityAttr>(node, priority, pick(3) == 0))
                                                     : Attach<TNxSceneSelectabilityAttr>(node, priority, pick(3) == 0);
                // Exception paths count from where the attribute becomes active, so they have to
                // start at the end of the pending path, or at the holder if that path is empty.
                TNxSceneNode* activeAt = node;
                if (pick(5) < 2) {
                    const TNxScenePath pending = walkDown(node, 1 + pick(2));
                    attribute->SetPendingPath(pending);
                    if (!pending.Empty())
                        activeAt = pending.Top().GetTarget();
                }
                for (int e = pick(3); e > 0; --e)
                    attribute->AddExceptionPath(walkDown(activeAt, 1 + pick(2)));
            }
        }
        TNxSceneContext context(nullptr);
        const auto seen = Walk(nodes[0], context);
        ASSERT_GT(seen.size(), 1u);
        for (const Seen& s : seen) {
            const auto expected = Naive(Nodes(s.path));
            ASSERT_EQ(s.visible, expected.first) << "seed " << seed << " depth " << s.path.Size();
            ASSERT_EQ(s.selectable, expected.second) << "seed " << seed << " depth " << s.path.Size();
            ++(s.visible ? shown : hidden);
        }
        ExpectUnwound(context);
    }
    EXPECT_GT(hidden, 50u); // the graphs exercise both answers
    EXPECT_GT(shown, 50u);
}

// A walk's context opens a level for a node without attributes by its marks alone where nothing can happen
// there, and writes the rest later. Set against a stack driven through every step of every level, on random
// shared graphs whose attributes wait for occurrences and have exception paths, with attributes added while
// the walk runs: every stack, the level index and the answers agree wherever they are looked at.
TEST_F(TraversalTest, LevelsOpenedByTheirMarksAloneLookLikeLevelsOpenedInFull) {
    // Counts visits to nodes without an attribute stack; the check at the end makes sure that such
    // levels really occurred.
    std::size_t quiet = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        std::vector<TNxGroupNode*> nodes;
        for (int i = 0; i < 9; ++i)
            nodes.push_back(Group());
        for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
            for (int c = 1 + pick(3); c > 0; --c)
                nodes[i]->AddChild(nodes[i + 1 + static_cast<std::size_t>(pick(int(nodes.size() - i - 1)))]);
        const auto attach = [&](TNxGroupNode* node) {
            // Priorities run from -2 to 2, so ties are frequent. An attribute gets either a
            // pending path to a direct child or an exception path to the first child, or neither,
            // but not both.
            auto* attribute = Attach<TNxSceneVisibilityAttr>(node, pick(5) - 2, pick(2) == 0);
            const auto& children = node->GetChildren();
            if (!children.empty() && pick(3) == 0) {
                const TNxSceneNode* child = children[std::size_t(pick(int(children.size())))].GetTarget();
                attribute->SetPendingPath(PathOf({child}));
            } else if (!children.empty() && pick(2) == 0) {
                attribute->AddExceptionPath(PathOf({children.front().GetTarget()}));
            }
        };
        for (TNxGroupNode* node : nodes)
            if (pick(4) == 0)
                attach(node);

        TNxSceneContext context(nullptr);
        // The reference stack belongs to no context; the test drives it by hand and deletes it
        // after each seed.
        auto* full =
            new (_GetMeta(static_cast<const TNxTraversalAttributeStack*>(nullptr)), seg()) TNxTraversalAttributeStack();
        TNxScenePath path;
        // Attributes are compared by address and order, so equal values in another attribute do
        // not pass.
        const auto entries = [](const TNxAttributeStack& stack) {
            std::vector<const TNxAttribute*> out;
            for (const auto& e : stack.GetStack())
                out.push_back(e.Get());
            return out;
        };
        int step = 0;
        const auto compare = [&] {
            const TNxTraversalAttributeStack* walked = context.GetTraversalAttributeStack();
            ASSERT_NE(walked, nullptr);
            EXPECT_EQ(entries(*walked->GetActiveStack()), entries(*full->GetActiveStack())) << "seed " << seed;
            EXPECT_EQ(context.IsVisible(), full->GetActiveStack()->IsVisible()) << "seed " << seed;
            if (++step % 3 != 0)
                return; // the rest is looked at now and then, so that quiet levels pile up between looks
            EXPECT_EQ(walked->Levels(), full->Levels());
            EXPECT_EQ(walked->LevelIndexSize(), full->LevelIndexSize()) << "seed " << seed;
            EXPECT_EQ(walked->PendingStateCount(), full->PendingStateCount());
            EXPECT_EQ(entries(walked->OccurrenceStack()), entries(full->OccurrenceStack())) << "seed " << seed;
            EXPECT_EQ(walked->InactiveStack().GetStack().size(), full->InactiveStack().GetStack().size());
            EXPECT_EQ(walked->SavedActiveStack().GetStack().size(), full->SavedActiveStack().GetStack().size());
            EXPECT_EQ(walked->SavedInactiveStack().GetStack().size(), full->SavedInactiveStack().GetStack().size());
        };
        std::function<void(TNxGroupNode*)> visit = [&](TNxGroupNode* node) {
            const bool bare = !node->GetAttributeStack();
            context.Push(PKeRef<TNxSceneNode>(node));
            path.Push(PKeRef<TNxSceneNode>(node));
            // The path already ends in the new node when these steps run, and the level is marked
            // first, so that PopAll can take back whatever the later steps add.
            full->MarkAll();
            full->CarryPendingStates(path);
            full->PushAttributeStack(node->GetAttributeStack(), path);
            full->UpdateForPath(path);
            full->PushDesignView(node->GetAttributeStack(), path);
            quiet += bare;
            compare();
            // In about one visit out of six some node gains an attribute, possibly one on the
            // current path. Both stacks have to react to it alike.
            if (pick(6) == 0)
                attach(nodes[std::size_t(pick(int(nodes.size())))]); // an edit while the walk runs
            for (std::size_t i = 0; i < node->GetChildren().size(); ++i)
                visit(static_cast<TNxGroupNode*>(node->GetChildren()[i].GetTarget()));
            context.Pop();
            path.Pop();
            full->PopAll();
            // Compared again after the pops, since leaving a level has to restore both stacks to
            // the same state.
            compare();
        };
        visit(nodes[0]);
        ExpectUnwound(context);
        delete full;
    }
    EXPECT_GT(quiet, 100u);
}

} // namespace
