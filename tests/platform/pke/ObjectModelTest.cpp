#include "pke/Allocator.h"
#include "pke/CountedObj.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "pke/SmartPtr.h"
#include "support/pke/TestClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

/// Records the segment it sees while it is built and destroyed.
class SelfLocating : public PKeIDed {
public:
    SelfLocating() : seenInConstructor(PKe::SegmentOf(&inner)) {}
    ~SelfLocating() override { *seenInDestructor = PKe::SegmentOf(&inner); }
    PKeSegment* seenInConstructor = nullptr;
    PKeSegment** seenInDestructor = nullptr;
    char inner[100] = {};
};

class CountingTerminator : public PKeTerminator {
public:
    explicit CountingTerminator(int* runs, PKeRef<PKeIDed> watched, bool* sawTarget)
        : m_runs(runs), m_watched(watched), m_sawTarget(sawTarget) {}
    void Terminate(std::uint32_t) override {
        ++*m_runs;
        *m_sawTarget = m_watched.IsLoaded();
    }

private:
    int* m_runs;
    PKeRef<PKeIDed> m_watched;
    bool* m_sawTarget;
};

} // namespace

TEST(PKeRef, StatesAndIdentity) {
    PKeDatabase db(L"doc");
    auto* a = new (nullptr, db.GetSegment()) PKeIDed();
    auto* b = new (nullptr, db.GetSegment()) PKeIDed();
    PKeRef<PKeIDed> ra(a), ra2 = ra, rb(b), null;

    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.HasTarget());
    EXPECT_EQ(null.GetTarget(), nullptr);
    EXPECT_TRUE(ra.IsLoaded() && ra.HasTarget() && ra.IsNotNull());
    EXPECT_EQ(ra, ra2);
    EXPECT_NE(ra, rb);
    EXPECT_TRUE(ra < rb); // identities follow creation of the first handle
    EXPECT_TRUE(null < ra);
    EXPECT_EQ(PKe::DatabaseOf(ra), &db);

    // A copy is a new object with a new identity; assignment keeps the identity.
    PKeIDed copy(*a);
    EXPECT_NE(PKeRef<PKeIDed>(&copy), ra);
    *b = *a;
    EXPECT_EQ(PKeRef<PKeIDed>(b), rb);

    delete a;
    EXPECT_TRUE(ra.IsNotNull());
    EXPECT_FALSE(ra.HasTarget());
    EXPECT_FALSE(ra.IsLoaded());
    EXPECT_EQ(ra.GetTarget(), nullptr);
    EXPECT_EQ(ra, ra2); // copies still equal after the target died
    EXPECT_TRUE(ra < rb);

    // Identities are not reused: a new object never equals a dead handle.
    auto* c = new (nullptr, db.GetSegment()) PKeIDed();
    EXPECT_NE(PKeRef<PKeIDed>(c), ra);

    PKeRefBase index;
    index.SetTargetIndex(7);
    EXPECT_TRUE(index.IsIndex());
    EXPECT_EQ(index.GetTargetIndex(), 7u);
    EXPECT_FALSE(index.HasTarget());
    EXPECT_EQ(index.GetTarget(), nullptr);
}

TEST(PKeRef, CastsByMetaAlsoInTheTargetsDestructor) {
    auto* group = new TstGroup();
    PKeRefBase any(group);
    EXPECT_EQ(PKeRefCast<TstNode>(any).GetTarget(), group);
    EXPECT_EQ(PKeRefCast<TstGroup>(any).GetTarget(), group);
    EXPECT_TRUE(PKeRefCast<TstAttr>(any).IsNull());
    auto* node = new TstNode();
    EXPECT_TRUE(PKeRefCast<TstGroup>(PKeRefBase(node)).IsNull());
    // The PKeVMeta part of a node is not at its start (two bases): the handle reaches the object.
    EXPECT_EQ(PKeRef<TstNode>(node).GetTarget(), node);
    EXPECT_EQ(PKeRef<TstNode>(node)->tag, 0x5eedu);

    TstNode::s_castInDestructor = group;
    TstNode::s_castWorked = false;
    delete group;
    EXPECT_TRUE(TstNode::s_castWorked);
    TstNode::s_castInDestructor = nullptr;
    delete node;
}

TEST(PKeMetaType, ChainsAndMetaParents) {
    PKeMetaType* group = PKeMeta<TstGroup>::Get();
    PKeMetaType* node = PKeMeta<TstNode>::Get();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParent(), node);
    EXPECT_EQ(node->GetParent(), _GetMeta(static_cast<const PKeIDed*>(nullptr)));
    EXPECT_TRUE(node->IsMetaBaseOf(group));
    EXPECT_FALSE(group->IsMetaBaseOf(node));
    EXPECT_EQ(_InitMeta(static_cast<const TstGroup*>(nullptr)), group); // a second call builds nothing
    EXPECT_EQ(PKeMetaType::Find(group->GetClassGUID()), group);

    // A class without a meta of its own answers with its nearest registered base.
    TstUnregistered plain(nullptr);
    EXPECT_EQ(plain.GetMeta(), group);

    // A transient meta parent that is not the C++ base.
    PKeMetaType* compiled = PKeMeta<TstCompiledNode>::Get();
    EXPECT_TRUE(compiled->IsTransient());
    EXPECT_TRUE(PKeMeta<TstCompiledAttr>::Get()->IsMetaBaseOf(compiled));
    EXPECT_FALSE(PKeMeta<TstCompiledPrim>::Get()->IsMetaBaseOf(compiled));

    // A migration copy reads an old version and answers with the registered meta.
    std::unique_ptr<PKeMetaType> old(group->MigrateInst(0, 1));
    EXPECT_EQ(old->GetRevID(), 0);
    EXPECT_EQ(old->GetFlags(), 0xF18u | PKeMetaType::kMigrationCopy);
    EXPECT_EQ(old->CurrentInst(), group);
    EXPECT_EQ(group->GetRevID(), 2);
    PKeDatabase db;
    void* made = old->Construct(db.GetSegment());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<PKeVMeta*>(made)->GetMeta(), group);
    old->Destroy(made);
    EXPECT_EQ(PKeMeta<TstAbstract>::Get()->Construct(db.GetSegment()), nullptr);
    const std::size_t bytes = db.GetSegment()->BytesInUse(), objects = db.GetSegment()->ObjectCount();
    EXPECT_EQ(group->Construct(db.GetSegment(), 0), nullptr);
    EXPECT_EQ(db.GetSegment()->BytesInUse(), bytes);

    // Objects with an identity come three adjacent in one block as well, each in its load-constructor state
    // and under the registered meta; each dies singly, and the block goes with the last.
    auto* first = static_cast<PKeVMeta*>(old->Construct(db.GetSegment(), 3));
    ASSERT_NE(first, nullptr);
    auto* groups = dynamic_cast<TstGroup*>(first);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(db.GetSegment()->ObjectCount(), objects + 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(groups[i].GetMeta(), group) << i;
        EXPECT_EQ(PKe::SegmentOf(&groups[i]), db.GetSegment()) << i;
        EXPECT_EQ(groups[i].count, 0) << i;
        EXPECT_TRUE(groups[i].label.IsEmpty()) << i;
        EXPECT_TRUE(groups[i].children.empty()) << i;
    }
    const PKeRef<TstNode> last(&groups[2]);
    delete &groups[1];
    delete &groups[0];
    EXPECT_EQ(db.GetSegment()->ObjectCount(), objects + 1);
    EXPECT_TRUE(last.HasTarget());
    delete &groups[2];
    EXPECT_FALSE(last.HasTarget());
    EXPECT_EQ(db.GetSegment()->ObjectCount(), objects);
    EXPECT_EQ(db.GetSegment()->BytesInUse(), bytes);

    // Embedded values come in arrays, one block, each in its load-constructor state.
    PKeMetaType* priority = PKeMeta<TstPriority>::Get();
    auto* three = static_cast<TstPriority*>(priority->Construct(db.GetSegment(), 3));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(PKe::SegmentOf(three + 2), db.GetSegment());
    EXPECT_EQ(three[2].level, 0);
    PKeSegment::Free(three);
}

TEST(PKeSegment, FindsTheSegmentOfAnyAddress) {
    PKeDatabase db;
    PKeSegment* seen = nullptr;
    auto* object = new (nullptr, db.GetSegment()) SelfLocating();
    object->seenInDestructor = &seen;
    EXPECT_EQ(object->seenInConstructor, db.GetSegment());
    EXPECT_EQ(PKe::SegmentOf(&object->inner[99]), db.GetSegment());
    delete object;
    EXPECT_EQ(seen, db.GetSegment());

    SelfLocating onStack;
    onStack.seenInDestructor = &seen;
    EXPECT_EQ(onStack.seenInConstructor, PKe::TransientSegment());
    EXPECT_TRUE(PKe::SegmentOf(&onStack)->IsTransient());
    EXPECT_EQ(PKe::DatabaseOf(&onStack), nullptr);
    EXPECT_FALSE(db.GetSegment()->IsTransient());

    // Large blocks span several pages; every address inside answers.
    auto* big = static_cast<char*>(db.GetSegment()->Allocate(300000));
    EXPECT_EQ(PKe::SegmentOf(big + 299999), db.GetSegment());
    PKeSegment::Free(big);
    EXPECT_NE(PKe::SegmentOf(big + 1000), db.GetSegment());
}

TEST(PKeAllocator, KeepsStorageInTheOwnersSegmentAndDoesNotTravel) {
    PKeDatabase db1, db2;
    auto* a = new (nullptr, db1.GetSegment()) TstNode();
    auto* b = new (nullptr, db2.GetSegment()) TstNode();
    a->values.assign(1000, 7);
    EXPECT_EQ(PKe::SegmentOf(a->values.data()), db1.GetSegment());
    b->values = a->values;
    EXPECT_EQ(PKe::SegmentOf(b->values.data()), db2.GetSegment());
    b->values = std::move(a->values);
    EXPECT_EQ(PKe::SegmentOf(b->values.data()), db2.GetSegment());
    EXPECT_EQ(b->values.size(), 1000u);
    std::vector<std::uint32_t, PKeAllocator<std::uint32_t>> local;
    local = b->values;
    EXPECT_TRUE(PKe::SegmentOf(local.data())->IsTransient());
    delete a;
    delete b;
}

TEST(PKeSegment, EndingRunsTerminatorsThenFreesEverything) {
    PKeDatabase db;
    PKeSegment* s = db.GetSegment();
    const int aliveBefore = TstAttr::s_alive;
    auto* root = new (nullptr, s) TstNode();
    auto* child = new (nullptr, s) TstNode();
    root->AddChild(child);
    auto* shared = new (nullptr, s) TstAttr(5);
    root->SetAttr(shared);
    child->SetAttr(shared);
    new (nullptr, s) TstAttr(6); // held by nobody
    int runs = 0;
    bool sawTarget = false;
    s->AddTerminator(new (nullptr, s) CountingTerminator(&runs, PKeRef<PKeIDed>(root), &sawTarget));
    PKeRef<TstNode> r(root);
    EXPECT_EQ(s->ObjectCount(), 4u);
    s->End();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sawTarget); // terminators run before any object goes
    EXPECT_FALSE(r.HasTarget());
    EXPECT_EQ(s->ObjectCount(), 0u);
    EXPECT_EQ(s->BytesInUse(), 0u);
    EXPECT_EQ(TstAttr::s_alive, aliveBefore);
}

TEST(PKeSegment, EndingDeletesCountedObjectsInAnyOrderOfHolding) {
    PKeDatabase db;
    PKeSegment* s = db.GetSegment();
    const int before = TstAttr::s_alive;
    // Made before its holder: deleting in order of construction would free it while held.
    auto* inner = new (nullptr, s) TstAttr(1);
    auto* outer = new (nullptr, s) TstAttr(2);
    outer->Hold(inner);
    auto* holder = new (nullptr, s) TstNode();
    holder->SetAttr(outer);
    // A cycle that no holder outside it keeps.
    auto* a = new (nullptr, s) TstAttr(3);
    auto* b = new (nullptr, s) TstAttr(4);
    a->Hold(b);
    b->Hold(a);
    const PKeRef<TstAttr> watchInner(inner), watchCycle(a);
    s->End();
    EXPECT_EQ(s->ObjectCount(), 0u);
    EXPECT_FALSE(watchInner.HasTarget());
    EXPECT_FALSE(watchCycle.HasTarget());
    EXPECT_EQ(TstAttr::s_alive, before + 2); // the cycle's members are abandoned, not destroyed
    TstAttr::s_alive = before;
}

TEST(SmartPtr, CountsUsesAndDeletesAtTheLast) {
    const int before = TstAttr::s_alive;
    PKeRef<TstAttr> watch;
    {
        SmartPtr<TstAttr> a(new TstAttr(1));
        watch = a.Get();
        SmartPtr<TstAttr> b = a;
        EXPECT_EQ(a->GetUseCount(), 2u);
        b = nullptr;
        EXPECT_EQ(a->GetUseCount(), 1u);
    }
    EXPECT_FALSE(watch.HasTarget());
    EXPECT_EQ(TstAttr::s_alive, before);
}

// Two classes of one name would share one stored name and every lookup by it: the second registration stops
// the program, whatever its GUID or kind. A meta refused for its GUID ends without touching the class that
// holds the GUID.
TEST(PKeMetaTypeDeathTest, ASecondClassOfARegisteredNameStopsTheProgram) {
    const auto meta = [](const wchar_t* name, std::uint32_t guidWord) {
        auto m = std::make_unique<PKeMetaType>(name, 8, nullptr, nullptr, 1, 0, 0, nullptr, 0, 0);
        WBxGUID guid{};
        guid.Data1 = guidWord;
        m->SetClassGUID(guid);
        return m;
    };
    auto first = meta(L"TstOneName", 0x7100A001u);
    ASSERT_TRUE(first->Register());
    EXPECT_DEATH(meta(L"TstOneName", 0x7100A002u)->Register(), "Two classes are registered under the name TstOneName");
    EXPECT_DEATH(PKeTransientMetaType(L"TstOneName", 8, 0, 0, nullptr, 0, 0).Register(), "TstOneName");
    EXPECT_FALSE(meta(L"TstOtherName", 0x7100A001u)->Register());
    EXPECT_EQ(PKeMetaType::Find(first->GetClassGUID()), first.get());
    EXPECT_EQ(PKeMetaType::FindByName(L"TstOneName"), first.get());
    EXPECT_EQ(PKeMetaType::FindByName(L"TstOtherName"), nullptr);
    first.reset();
    EXPECT_EQ(PKeMetaType::FindByName(L"TstOneName"), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(PKeSegmentDeathTest, AFreedObjectIsSeenAsFreed) {
    PKeDatabase db;
    auto* attr = new (nullptr, db.GetSegment()) TstAttr(3);
    volatile std::int32_t* value = &attr->value;
    delete attr;
    EXPECT_DEATH((void)*value, "use-after-poison");
}
#endif

namespace {
class FixCounter : public PKeAuxData {
public:
    explicit FixCounter(int* fixes, int* alive) : m_fixes(fixes), m_alive(alive) { ++*m_alive; }
    ~FixCounter() override { --*m_alive; }
    void FixPtrs(PKeMetaContext&) override { ++*m_fixes; }

private:
    int* m_fixes;
    int* m_alive;
};
} // namespace

TEST(PKeMetaType, AuxiliaryDataLivesInThePersistenceBaseOrInTheClassesOwnHolder) {
    int fixes = 0, alive = 0;
    PKeMetaContext context;
    TstPriority plain;
    PKeMetaType* priority = PKeMeta<TstPriority>::Get();
    auto* onPlain = new FixCounter(&fixes, &alive);
    priority->SetObAuxData(&plain, onPlain);
    EXPECT_EQ(plain.aux.Get(), onPlain);
    EXPECT_EQ(priority->GetObAuxData(&plain), onPlain);
    priority->FixPtrsAuxData(&plain, context);
    EXPECT_EQ(fixes, 1);

    TstNode node;
    PKeMetaType* meta = node.GetMeta();
    auto* onNode = new FixCounter(&fixes, &alive);
    meta->SetObAuxData(PKeCanonical(&node), onNode);
    EXPECT_EQ(node.GetObAuxData(), onNode);
    meta->FixPtrsAuxData(PKeCanonical(&node), context);
    EXPECT_EQ(fixes, 2);

    TstPriority without;
    priority->FixPtrsAuxData(&without, context); // no auxiliary data: nothing happens
    EXPECT_EQ(fixes, 2);
    priority->SetObAuxData(&plain, nullptr); // replacing frees the old data
    EXPECT_EQ(alive, 1);
}
