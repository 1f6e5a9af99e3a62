/*
 * Exercises a cache that holds, for an observer, a chain of item pairs whose entities point to
 * retained nodes. CountingNode stands in for a real node and records calls to release, realise and
 * bind its derived forms, so the tests judge the cache by what reached the nodes. Observers, sets
 * and selections are made-up addresses used as keys. The first two tests drive an ORCItem
 * directly; the others go through TNxGCAttachedObserverRenderingContext, where a pair must be
 * activated before entities can be added to it. Whether nodes or cache are declared first decides
 * which is destroyed first, and that matters here.
 */
#include "graphics/ObserverRenderingContext.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/compiled/RetainedSceneNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

/// A retained node whose derived forms always succeed; it counts what the cache asked.
class CountingNode : public TNxRetainedSceneNode {
public:
    bool QualifyDerivedNode(int, std::uint32_t, const PKeCountedObj*) override { return true; }
    // Counts per kind, so a test can tell one release from two. The set is erased before the base
    // class runs, so a DerivedState call made from there already answers 0.
    void ReleaseDerivedNode(int kind, const PKeCountedObj* set) override {
        ++released[kind];
        made.erase(set);
        TNxRetainedSceneNode::ReleaseDerivedNode(kind, set);
    }
    // A missing set starts at 0 in the map, and each call ORs in its rendering type. Two calls
    // with types 8 and 16 therefore leave 24 under the set and raise the counter to 2.
    bool RealizeDerivedNode(const TNxDerivedNodeRealizationContext& context, const PKeCountedObj* set) override {
        ++realised;
        made[set] |= context.RetainedRenderingType();
        return true;
    }
    void BindToDrawTarget(QGxDrawTarget*, std::uint32_t, const PKeCountedObj*) override { ++bound; }
    // Follows the map: 2 once the set has been realised, 0 before that and again after its
    // release.
    int DerivedState(const PKeCountedObj* set, int) const override { return made.count(set) ? 2 : 0; }

    std::map<int, int> released;
    std::map<const PKeCountedObj*, std::uint32_t> made;
    int realised = 0;
    int bound = 0;
};

// Makes a distinct non-null address from a small number, for example 0x1000 for 1. No object lies
// behind it, so it may be compared or used as a map key but must not be dereferenced. The same
// holds for the two helpers below; an argument of 0 would give null.
TNxSceneViewObserver* Observer(int i) { return reinterpret_cast<TNxSceneViewObserver*>(0x1000 * i); }
PKeCountedObj* Set(int i) { return reinterpret_cast<PKeCountedObj*>(0x100 * i); }
TNxSelection* Selection(int i) { return reinterpret_cast<TNxSelection*>(0x10 * i); }

TEST(ObserverRenderingCache, RealisesOnlyEntitiesWithDerivedFlagsAndBindsTheirNodes) {
    CountingNode a, b, c;
    ORCItem from;
    from.AddEntity(&a, Selection(1), 1, ORCItem::kDerived8);
    from.AddEntity(&b, Selection(2), 2, ORCItem::kDerived8 | ORCItem::kDerived16);
    from.AddEntity(&c, Selection(3), 3, 0);
    // A null node with a derived flag set must be skipped: the realised IDs below are 1 and 2,
    // without 4.
    from.AddEntity(nullptr, Selection(4), 4, ORCItem::kDerived8);
    ORCItem realised;
    realised.RealizeRetainedNode(nullptr, nullptr, nullptr, from, Set(1));
    EXPECT_EQ(realised.EntityIDs(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(a.realised, 1);
    // Each flag costs one realisation, so the entity added with two flags is realised twice while
    // the one with a single flag is realised once.
    EXPECT_EQ(b.realised, 2) << "flags 1 and 2: both types";
    EXPECT_EQ(b.made[Set(1)], 8u | 16u);
    EXPECT_EQ(c.realised, 0) << "flags 0 are never realised";
    // Binding does not follow the entity's own flags: this node carries kDerived8 alone and is
    // still bound twice.
    EXPECT_EQ(a.bound, 2) << "both type masks";
    EXPECT_TRUE(realised.IsRealizationDone({1, 2}, {}, Set(1)));
    // Being done holds per set. The same IDs that are done for the first set are not done for one
    // that was not realised.
    EXPECT_FALSE(realised.IsRealizationDone({1, 2}, {}, Set(2)));
    EXPECT_FALSE(ORCItem().IsRealizationDone({}, {}, Set(1))) << "an empty node set is never done";
}

TEST(ObserverRenderingCache, InvalidNodesAreJudgedBeforeAnyIsReleased) {
    // One node stands for two entities; releasing it clears its cache flags, so a judgement taken after
    // the first release would keep the second entity.
    CountingNode shared, stays;
    // With both flags on, the node counts as invalid, whereas the other node has the cached flag
    // alone and stays.
    shared.SetPrivateFlags(TNxRetainedSceneNode::kSelectionCached | TNxRetainedSceneNode::kSelectionGone, true);
    stays.SetPrivateFlags(TNxRetainedSceneNode::kSelectionCached, true);
    ORCItem item;
    item.AddEntity(&shared, Selection(1), 10, ORCItem::kDerived8);
    item.AddEntity(&stays, Selection(2), 11, ORCItem::kDerived8);
    item.AddEntity(&shared, Selection(3), 12, ORCItem::kDerived8);
    ORCItem current;
    // Traced by entity: 10 is dropped because Selection(1) is not in the list passed, 11 stays
    // because its node is valid, and 12 leaves the item but lands in current because Selection(3)
    // is in the list.
    item.ClearInvalidNodes({Selection(3)}, current, Set(1));
    EXPECT_EQ(item.EntityIDs(), (std::vector<std::int32_t>{11}));
    EXPECT_EQ(current.EntityIDs(), (std::vector<std::int32_t>{12})) << "a still cached selection moves on";
    EXPECT_EQ(shared.released[2], 1) << "once per node";
    EXPECT_EQ(stays.released.size(), 0u);
}

TEST(ObserverRenderingCache, CleanUpNeverLeavesTheActivePairDangling) {
    CountingNode node; // outlives the cache, which releases what it still holds when it ends
    TNxGCAttachedObserverRenderingContext cache(4096, nullptr, Observer(1));
    // The first activation makes the observer's first pair. Activating again with Set(1) and then
    // Set(2) leaves a pair active that is not the observer's entry, which the two assertions below
    // confirm before the test relies on it.
    cache.ActivateInContext(Observer(1), false);
    cache.ActivateInContextAgain(Observer(1), Set(1));
    cache.ActivateInContextAgain(Observer(1), Set(2)); // a second pair, active
    ORCItemPair* second = cache.GetActiveORCItemPair();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, cache.EntryOf(Observer(1)));
    second->First().AddEntity(&node, Selection(1), 1, ORCItem::kDerived8);

    // Nothing was used in this frame: the chain shrinks to one empty pair, the active one goes.
    cache.EntryOf(Observer(1))->ClearAttachFlag();
    // Ends the frame after the attach flag was cleared, which is what lets the cache treat the
    // pairs as unused.
    cache.EndRenderSelection();
    // The active pointer must be reset along with the pair it pointed to, or the next use would
    // reach a destroyed pair. The entry itself survives, emptied and without a successor.
    EXPECT_EQ(cache.GetActiveORCItemPair(), nullptr);
    ORCItemPair* entry = cache.EntryOf(Observer(1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->NextItem(), nullptr);
    EXPECT_TRUE(entry->IsFirstItemPair());
    EXPECT_TRUE(entry->NeedClearDerivedNode());
    EXPECT_EQ(node.released[2], 1) << "the dropped pair released its derived forms";
}

TEST(ObserverRenderingCache, ANewPairForAnObserverReleasesTheChainItReplaces) {
    CountingNode node; // outlives the cache, which releases what it still holds when it ends
    TNxGCAttachedObserverRenderingContext cache(4096, nullptr, Observer(1));
    cache.ActivateInContext(Observer(1), false);
    // Gives the first pair something to release, so that its replacement can be seen from the
    // node's counter.
    cache.GetActiveORCItemPair()->First().AddEntity(&node, Selection(1), 1, ORCItem::kDerived8);
    // Without this the pair would still be active, and the second activation would not meet the
    // case under test.
    cache.PassivateInContext(Observer(1));
    // A translucent pass with no pair active makes a new first pair for the observer.
    cache.ActivateInContext(Observer(1), true);
    ASSERT_NE(cache.GetActiveORCItemPair(), nullptr);
    // The new pair has to be the observer's entry as well as the active one; its size of 0 shows
    // that the old entity was not carried over.
    EXPECT_EQ(cache.GetActiveORCItemPair(), cache.EntryOf(Observer(1)));
    EXPECT_EQ(cache.GetActiveORCItemPair()->First().Size(), 0);
    EXPECT_EQ(node.released[2], 1) << "the replaced chain was cleared, not leaked";
}

TEST(ObserverRenderingCache, SortingOutMarksNodesByCachedSelectionAndCurrentPass) {
    CountingNode kept, gone; // outlive the cache, which releases what it still holds when it ends
    TNxGCAttachedObserverRenderingContext cache(4096, nullptr, Observer(1));
    // With no active pair there is nothing to sort, and the call still reports success.
    EXPECT_TRUE(cache.SortOutRetainedNodes()) << "no active pair";
    cache.ActivateInContext(Observer(1), false);
    ORCItem& realised = cache.GetActiveORCItemPair()->First();
    realised.AddEntity(&kept, Selection(1), 1, ORCItem::kDerived8);
    realised.AddEntity(&gone, Selection(2), 2, ORCItem::kDerived8);
    // The node set is filled by hand because adding entities directly to the item is not taken to
    // fill it; sorting out works on this set.
    realised.GetRetainedNodeSet() = {&kept, &gone};
    // Caches the first of the two selections, so one node is marked as cached and the other as
    // gone.
    cache.AddCachedSelection(Selection(1));
    EXPECT_TRUE(cache.SortOutRetainedNodes());
    EXPECT_TRUE(kept.IsPrivateFlagsOn(TNxRetainedSceneNode::kSelectionCached));
    EXPECT_TRUE(gone.IsPrivateFlagsOn(TNxRetainedSceneNode::kSelectionGone));
    EXPECT_FALSE(kept.IsPrivateFlagsOn(TNxRetainedSceneNode::kInCurrentPass));
    // Makes the node part of the current pass. The flag was off after the first sort and comes on
    // when sorting runs again, so marks reflect the state at the last sort.
    cache.AddPassivatedID(&kept, Selection(1), 1, ORCItem::kDerived8);
    cache.SortOutRetainedNodes();
    EXPECT_TRUE(kept.IsPrivateFlagsOn(TNxRetainedSceneNode::kInCurrentPass));
}

TEST(ObserverRenderingCache, ARetainedNodeThatIsDeletedLeavesEveryCache) {
    TNxGCAttachedObserverRenderingContext cache(4096, nullptr, Observer(1));
    // Declared after the cache, unlike in the tests above, so it is destroyed while the cache
    // still lists it. The end of the test thus depends on the same removal that is checked below.
    CountingNode stays;
    auto goes = std::make_unique<CountingNode>();
    cache.ActivateInContext(Observer(1), false);
    ORCItem& realised = cache.GetActiveORCItemPair()->First();
    realised.AddEntity(goes.get(), Selection(1), 1, ORCItem::kDerived8);
    realised.AddEntity(&stays, Selection(2), 2, ORCItem::kDerived8);
    realised.GetRetainedNodeSet() = {goes.get(), &stays};
    cache.AddPassivatedID(goes.get(), Selection(1), 1, ORCItem::kDerived8);
    // Puts the node in the shared context too, since deleting it must clear it out of that context
    // as well as the local one.
    TNxGCAttachedObserverRenderingContext::Shared().AddPassivatedID(goes.get(), Selection(1), 1, 0);

    goes.reset(); // the tree was compiled again, say
    EXPECT_EQ(realised.EntityIDs(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(realised.GetRetainedNodeSet().size(), 1u);
    EXPECT_EQ(cache.OpaqueItem().Size(), 0);
    EXPECT_EQ(TNxGCAttachedObserverRenderingContext::Shared().OpaqueItem().Size(), 0);
    cache.SortOutRetainedNodes(); // reaches only the node that is left
    EXPECT_TRUE(stays.IsPrivateFlagsOn(TNxRetainedSceneNode::kSelectionGone));
}

} // namespace
