/*
 * Runs `PKeCloneCommander` over small graphs of nodes and attributes and checks the copies, their
 * links and the object counts of the segments involved. Each test builds its source in one
 * database and hands a root to `Run`, which returns the root's clone, or null with the reason in
 * `Result()`. The commander remembers its clones between runs, so a later run can link to earlier
 * ones. The static counters of the test classes outlive a test, so they are reset or compared with
 * a value read beforehand.
 */
#include "pke/Clone.h"

#include "pke/Database.h"
#include "support/pke/TestClasses.h"

#include <gtest/gtest.h>

TEST(PKeCloneCommander, OneClonePerSourceKeepsSharingAndCycles) {
    PKeDatabase db, target;
    PKeSegment* s = db.GetSegment();
    auto* root = new (nullptr, s) TstGroup();
    auto* a = new (nullptr, s) TstNode();
    auto* b = new (nullptr, s) TstNode();
    auto* outside = new (nullptr, s) TstNode();
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(a); // a child may appear twice
    auto* shared = new (nullptr, s) TstAttr(7);
    shared->priority.level = -3; // a plain embedded value is copied whole
    shared->priority.bias = 9;
    a->SetAttr(shared);
    b->SetAttr(shared);
    b->extra.push_back(shared);
    // The entry in `extra` is counted by hand. With the two `SetAttr` calls it makes the 3 uses
    // expected of the source below, and of its clone.
    shared->AddRef();
    a->link = b;          // kept, but b is cloned: takes b's clone
    b->link = a;          // kept, a is cloned later or earlier: takes a's clone either way
    root->link = outside; // kept, not cloned: keeps its target

    // Read after `shared` exists, so the `attrs + 1` below stands for its single clone, though
    // three places refer to it.
    const int attrs = TstAttr::s_alive;
    TstNode::s_cloneCalls = TstNode::s_postCloneCalls = 0;
    PKeCloneCommander commander(target.GetSegment());
    auto* copy = static_cast<TstGroup*>(commander.Run(root));
    ASSERT_NE(copy, nullptr) << commander.Result().Describe().ToUtf8();
    EXPECT_EQ(PKe::SegmentOf(copy), target.GetSegment());
    EXPECT_EQ(TstNode::s_cloneCalls, 4); // three nodes, and the root's node part
    EXPECT_EQ(TstNode::s_postCloneCalls, 4);
    EXPECT_TRUE(copy->sawAllClones);
    ASSERT_EQ(copy->children.size(), 3u);
    TstNode* ca = copy->children[0].GetTarget();
    TstNode* cb = copy->children[1].GetTarget();
    EXPECT_NE(ca, a);
    EXPECT_EQ(copy->children[2].GetTarget(), ca);
    EXPECT_EQ(ca->parent.GetTarget(), copy);
    EXPECT_EQ(ca->link.GetTarget(), cb);
    EXPECT_EQ(cb->link.GetTarget(), ca);
    EXPECT_EQ(copy->link.GetTarget(), outside);
    ASSERT_NE(ca->attr, nullptr);
    EXPECT_NE(ca->attr, shared);
    EXPECT_EQ(ca->attr, cb->attr);
    EXPECT_EQ(ca->attr->value, 7);
    EXPECT_EQ(ca->attr->priority.level, -3);
    EXPECT_EQ(ca->attr->priority.bias, 9);
    EXPECT_EQ(ca->attr->GetUseCount(), 3u); // each holder took exactly one
    EXPECT_EQ(shared->GetUseCount(), 3u);
    EXPECT_EQ(TstAttr::s_alive, attrs + 1);

    target.GetSegment()->End();
    EXPECT_EQ(TstAttr::s_alive, attrs); // no double release, nothing left over
    EXPECT_EQ(shared->value, 7);
}

// The chain has 200001 nodes, each the child of the one before, so a clone that recursed once per
// level would need as many nested calls. This commander is given no segment: the clones land
// beside their sources, and the count is 2 * 200001 = 400002.
TEST(PKeCloneCommander, LongChainsDoNotDeepenTheStack) {
    PKeDatabase db;
    auto* first = new (nullptr, db.GetSegment()) TstNode();
    TstNode* last = first;
    for (int i = 0; i < 200000; ++i) {
        auto* next = new (nullptr, db.GetSegment()) TstNode();
        last->AddChild(next);
        last = next;
    }
    PKeCloneCommander commander;
    auto* copy = static_cast<TstNode*>(commander.Run(first));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(db.GetSegment()->ObjectCount(), 400002u);
}

// The name makes the copy of one node fail, first in the base part of the root group, then in a
// child. Either way `Run` returns null with that node's code, and the target segment ends up
// empty.
TEST(PKeCloneCommander, AFailureOfAnyPartFailsTheCopyAndLeavesNothing) {
    for (const bool failRoot : {true, false}) {
        PKeDatabase db, target;
        auto* root = new (nullptr, db.GetSegment()) TstGroup(); // clones its node part through its base
        auto* child = new (nullptr, db.GetSegment()) TstNode();
        root->AddChild(child);
        child->SetAttr(new (nullptr, db.GetSegment()) TstAttr(1));
        (failRoot ? static_cast<TstNode*>(root) : child)->name = L"refuse to copy";
        // The source attribute is already counted here, so an equal count afterwards means that no
        // cloned attribute is left alive.
        const int attrs = TstAttr::s_alive;
        PKeCloneCommander commander(target.GetSegment());
        EXPECT_EQ(commander.Run(root), nullptr);
        EXPECT_EQ(commander.Result().Code(), 0x4321u);
        EXPECT_EQ(target.GetSegment()->ObjectCount(), 0u);
        EXPECT_EQ(TstAttr::s_alive, attrs);
    }
}

TEST(PKeCloneCommander, ALaterRunSharesEarlierClonesAndCompletesOrUndoesOnlyItsOwn) {
    PKeDatabase db, target;
    auto* first = new (nullptr, db.GetSegment()) TstNode();
    auto* second = new (nullptr, db.GetSegment()) TstNode();
    auto* bad = new (nullptr, db.GetSegment()) TstNode();
    auto* shared = new (nullptr, db.GetSegment()) TstNode();
    first->AddChild(shared);
    second->AddChild(shared);
    bad->AddChild(shared);
    bad->name = L"refuse to copy";

    PKeCloneCommander commander(target.GetSegment());
    TstNode::s_postCloneCalls = 0;
    auto* c1 = static_cast<TstNode*>(commander.Run(first));
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(TstNode::s_postCloneCalls, 2);
    auto* c2 = static_cast<TstNode*>(commander.Run(second));
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->children[0], c1->children[0]); // one clone per source across runs
    EXPECT_EQ(TstNode::s_postCloneCalls, 3);     // the earlier clones are not completed again

    // A failed run undoes its own clones only.
    EXPECT_EQ(commander.Run(bad), nullptr);
    // The three are the clones of `first`, `shared` and `second`. The failing run also reached
    // `shared`, but its clone belongs to the first run and must survive.
    EXPECT_EQ(target.GetSegment()->ObjectCount(), 3u);
    EXPECT_TRUE(PKeRef<TstNode>(c1).IsLoaded());
    EXPECT_TRUE(c1->children[0].IsLoaded());
    EXPECT_EQ(commander.CloneOf(bad), nullptr);
}
