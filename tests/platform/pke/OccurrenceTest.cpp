/*
 * Tests how an assembly database refers to objects in other databases through chains of placed
 * instances, and what those references report as databases are saved, loaded, closed and reopened.
 * An instance stores its target database by name, so a test makes a chain reachable or unreachable
 * just by opening or destroying a database of that name. The helpers supply a persistent object
 * with two embedded references, a reactor that logs its callbacks and a migrator that records what
 * it is handed. Each test uses database names of its own. The migration records are globals, so
 * the test that reads them resets them first.
 */
#include "pke/ufr/Occurrence.h"

#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "pke/Stream.h"
#include "pke/ufr/Ref.h"
#include "pke/ufr/Rep.h"
#include "pke/ufr/RootRef.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

/// Collects the names of the instances a migration hands it.
std::vector<std::string> g_migrated;
// Counts destructor runs. A migrator created during a load is deleted by no test code, so this is
// how a test learns that it was ended, and ended once.
int g_migratorsEnded = 0;

// Stores names rather than instance pointers, so the record can be read whatever happens to the
// instances later. Names are appended in call order, which the test compares as well.
class CollectingMigrator : public UFRxInstanceMigrator {
public:
    using UFRxInstanceMigrator::UFRxInstanceMigrator;
    ~CollectingMigrator() override { ++g_migratorsEnded; }
    void Instance(UFRxInstance* instance) override { g_migrated.push_back(instance->GetName().ToUtf8()); }
};

/// A stored object with a number to recognise it by and two embedded occurrence references, written
/// as owners write them: a member marker with the reference's meta, then that meta's record.
class Piece : public PKeIDed {
public:
    Piece() = default;
    explicit Piece(std::int32_t payload) : payload(payload) {}
    // Takes nothing from the stream: the members keep their default values until Load fills them.
    explicit Piece(const PKeStream*) {}
    PKeMetaType* GetMeta() const override;

    std::int32_t payload = 0;
    UFRxRef path{5};
    UFRxRootRef root{};

    // Load has to read in exactly this order: payload, then path, then root, each reference
    // preceded by its marker.
    void Save(PKeStream& stream) const {
        stream.Write(payload);
        // The cast gives both list elements the same pointer type; without it the type of the
        // braced list could not be deduced.
        for (const UFRxRef* ref : {&path, static_cast<const UFRxRef*>(&root)}) {
            // The null pointer only selects the overload by its static type. Both references, root
            // included, are therefore marked and written with the meta of UFRxRef, and Load asks
            // for the same one.
            PKeMetaType* meta = _GetMeta(static_cast<const UFRxRef*>(nullptr));
            stream.WriteMemberMarker(meta);
            meta->_Save(const_cast<UFRxRef*>(ref), stream);
        }
    }
    void Load(PKeStream& stream) {
        stream.Read(payload);
        for (UFRxRef* ref : {&path, static_cast<UFRxRef*>(&root)}) {
            PKeMetaType* meta = _GetMeta(static_cast<const UFRxRef*>(nullptr));
            stream.ReadMemberMarker(meta);
            // If the meta is null once the marker has been read, _Load is not called and the
            // reference keeps the state it was constructed with.
            if (meta)
                meta->_Load(ref, stream);
        }
    }
    // The references are plain members, so their owner has to pass the pointer fix-up on to each
    // of them. A further reference member would need a line here as well as a place in Save and
    // Load.
    void FixPtrs(PKeMetaContext& context) {
        path.FixPtrs(context);
        root.FixPtrs(context);
    }
    /// Payload 7 migrates: it asks for the instances it places, as a migrating node would. Payload 13
    /// cannot be restored.
    WBxResult PostRestore(PKeMetaContext&) {
        // Only restoring fails: such a piece can be created and saved normally, which lets a test
        // produce a stream that breaks late in a load.
        if (payload == 13)
            return WBxErrorN(PKeStreamError::kBadValue, L"a piece that cannot be restored");
        // Created in a transient segment with no pointer kept. The migration test expects that, by
        // the time the load returns, the instances have been delivered and the migrator destroyed.
        if (payload == 7)
            new (_GetMeta(static_cast<const void*>(nullptr)), PKe::TransientSegment(0))
                CollectingMigrator(PKeRef<Piece>(this));
        return {};
    }
    WBxResult Clone(Piece* copy, PKeCloneCommander* commander) const {
        // The offset tells a copy from its original: cloning payload 1 gives 101.
        copy->payload = payload + 100;
        copy->path.Clone(path, commander, 2);
        return copy->root.Clone(root, commander, 2);
    }
};

// The parameter is unnamed and serves only to pick the overload, so callers can pass a null
// pointer.
PKeMetaType* _InitMeta(const Piece*) {
    // Static because its address is handed to InitPersistent; it stays valid for the rest of the
    // program.
    static const WBxGUID library{0x6d1f0a22, 0x1b3c, 0x4e55, {0x80, 0x11, 0x2a, 0x3b, 0x4c, 0x5d, 0x6e, 0x00}};
    // A function-local static is initialised on the first call only, so the type is registered
    // once and later calls return the same meta.
    static PKeMetaType* meta = PKeMeta<Piece>::InitPersistent<PKeIDed>(
        L"OccurrenceTestPiece", 0, 0x18, PKeGUIDWords{0x6d1f0a22, 0x4e551b3c, 0x3b2a1180, 0x016e5d4c}, &library, {});
    return meta;
}
PKeMetaType* _GetMeta(const Piece*) { return _InitMeta(static_cast<const Piece*>(nullptr)); }
PKeMetaType* Piece::GetMeta() const { return _GetMeta(this); }

// Allocates the piece in the database's own segment through the placement form of new. The tests
// never delete what this returns.
Piece* MakePiece(PKeDatabase& db, std::int32_t payload) {
    return new (_GetMeta(static_cast<const Piece*>(nullptr)), db.GetSegment()) Piece(payload);
}

// Finds a piece again after a load, when pointers from before the save are of no use. The
// dynamic_cast passes over objects of other types in the segment; the first match wins, and null
// means no piece has that payload.
Piece* FindPiece(PKeDatabase& db, std::int32_t payload) {
    for (PKeVMeta* object : db.GetSegment()->Objects())
        if (auto* piece = dynamic_cast<Piece*>(object); piece && piece->payload == payload)
            return piece;
    return nullptr;
}

/// Logs what a reference's reactor hears.
class LogReactor : public UFRxRefReactor {
public:
    LogReactor(UFRxRef* ref, std::vector<std::string>& log) : UFRxRefReactor(ref, 1), m_log(log) {}
    void OnPreInstanceDeactivate(const UFRxActiveOccPath& path) override {
        m_log.push_back("deactivate " + std::to_string(path.Count()));
    }
    void OnNotify(std::int32_t n) override { m_log.push_back("notify " + std::to_string(n)); }
    // Either field may be null and is then logged as "-". With the values "old" and "new" for
    // number 18 the entry reads "change 18 old new".
    void OnChange(std::int32_t n, UFRxNotificationField* a, UFRxNotificationField* b) override {
        m_log.push_back("change " + std::to_string(n) + " " + (a ? a->value.ToUtf8() : "-") + " " +
                        (b ? b->value.ToUtf8() : "-"));
    }
    void OnRefDeleted() override { m_log.push_back("ref deleted"); }
    void OnPreRefContextDelete() override { m_log.push_back("context delete"); }
    void OnPostInstanceActivate(UFRxInstance* instance) override {
        m_log.push_back("activate " + instance->GetName().ToUtf8());
    }
    void OnOccurrenceRestructure() override { m_log.push_back("restructure"); }

private:
    // Held by reference, so the vector must outlive the reactor; the tests declare it before
    // anything that logs to it.
    std::vector<std::string>& m_log;
};

} // namespace

TEST(Occurrence, ReportsHowFarItsChainCanBeFollowed) {
    auto assembly = std::make_unique<PKeDatabase>(L"occ-status-asm");
    auto part = std::make_unique<PKeDatabase>(L"occ-status-part");
    UFRxRep* top = UFRx::RepOf(assembly.get());
    // The last argument is the name of the database the instance places. "occ-status-part" is open
    // at this point, while "occ-status-screw" is never opened in this test.
    UFRxInstance* partInst = top->Component()->AddInstance(L"part-1", L"occ-status-part");
    UFRxInstance* screwInst = UFRx::RepOf(part.get())->Component()->AddInstance(L"screw-1", L"occ-status-screw");

    // The final argument decides what happens when no such occurrence exists yet: 1 creates it, 0
    // only looks for an existing one.
    UFRxOccurrence* toPart = top->Component()->Occurrence(UFRxActiveOccPath({partInst}), 1);
    UFRxOccurrence* toScrew = top->Component()->Occurrence(UFRxActiveOccPath({partInst, screwInst}), 1);
    ASSERT_NE(toPart, nullptr);
    ASSERT_NE(toScrew, nullptr);
    EXPECT_EQ(top->Component()->Occurrence(UFRxActiveOccPath({partInst}), 0), toPart);   // interned
    EXPECT_EQ(top->Component()->Occurrence(UFRxActiveOccPath({screwInst}), 1), nullptr); // not placed here
    // The screw really is placed in the part, but no occurrence starting there has been made, and
    // 0 does not make one. The earlier chain through the assembly belongs to the assembly's
    // component.
    EXPECT_EQ(UFRx::RepOf(part.get())->Component()->Occurrence(UFRxActiveOccPath({screwInst}), 0), nullptr);

    // Returns the status and, on request, how many instances of the chain were found, which is
    // filled in even when the status is not eActive.
    const auto status = [](const UFRxOccurrence* occ, std::size_t* found = nullptr) {
        UFRxActiveOccPath path;
        const auto s = occ->ActiveOccPath(path);
        if (found)
            *found = path.Count();
        return s;
    };
    std::size_t found = 0;
    EXPECT_EQ(status(toPart), UFRxOccurrence::eActive);
    EXPECT_EQ(toPart->Rep(), UFRx::RepOf(part.get()));
    // Both instances are found, hence a count of 2; only the database placed by the last one is
    // not open.
    EXPECT_EQ(status(toScrew, &found), UFRxOccurrence::eLeafNotOpen);
    EXPECT_EQ(found, 2u);
    // Suppression is reported although the part is still open, and it is lifted again so that it
    // cannot mask the states checked next.
    partInst->SetSuppressed(true);
    EXPECT_EQ(status(toPart), UFRxOccurrence::eSuppressedOnPath);
    partInst->SetSuppressed(false);
    UFRx::RepOf(part.get())->Component()->RemoveInstance(screwInst);
    EXPECT_EQ(status(toScrew), UFRxOccurrence::eBroken);
    // Closing the part affects the two chains differently. For toPart it is the database at the
    // end, so only the leaf is missing. For toScrew it lies in the middle, so the search stops
    // before it can notice the removed screw, and the status changes from eBroken to ePathNotOpen.
    part.reset();
    EXPECT_EQ(status(toPart), UFRxOccurrence::eLeafNotOpen);
    EXPECT_EQ(status(toScrew), UFRxOccurrence::ePathNotOpen);
    EXPECT_EQ(toPart->Rep(), nullptr);
    // The occurrence is queried after its assembly has been destroyed, so occurrences must remain
    // usable beyond the life of the database that handed them out.
    assembly.reset();
    EXPECT_EQ(status(toPart), UFRxOccurrence::ePathNotOpen);
}

TEST(Occurrence, ReferencesAndPassiveKeysSurviveSavingAndLoading) {
    std::vector<std::uint8_t> asmBytes, partBytes;
    {
        // Both databases close at the end of this block, which frees their names for the loaded
        // versions; only the byte vectors are carried over.
        PKeDatabase assembly(L"occ-save-asm"), part(L"occ-save-part");
        Piece* partRoot = MakePiece(part, 10);
        Piece* face = MakePiece(part, 11);
        UFRx::RepOf(&part)->SetRoot(1, PKeRef<Piece>(partRoot));
        UFRxInstance* inst = UFRx::RepOf(&assembly)->Component()->AddInstance(L"part-1", L"occ-save-part");
        UFRxOccurrence* occ = UFRx::RepOf(&assembly)->Component()->Occurrence(UFRxActiveOccPath({inst}), 1);

        Piece* holder = MakePiece(assembly, 1);
        holder->path.Target(UFRxRefTarget(occ, PKeRef<Piece>(face)));
        // The last two arguments are the root key, 1 as passed to SetRoot above, and the flags.
        holder->root = UFRxRootRef(inst, PKeRef<Piece>(partRoot), 1, 7);
        Piece* local = MakePiece(assembly, 2);
        // A null occurrence means that the target lies in the same database as the reference.
        local->path.Target(UFRxRefTarget(nullptr, PKeRef<Piece>(holder)));
        // Setting the target has already given the face a passive key; no separate call is needed
        // before saving.
        EXPECT_FALSE(holder->path.Key().IsEmpty());
        EXPECT_EQ(holder->path.TargetRepName(), L"occ-save-part");
        ASSERT_TRUE(PKe::SaveDatabase(assembly, asmBytes).IsOk());
        ASSERT_TRUE(PKe::SaveDatabase(part, partBytes).IsOk());
    }

    WBxResult result;
    // The assembly is loaded alone first, so that its references have to cope with a target
    // database that is not open.
    std::unique_ptr<PKeDatabase> assembly = PKe::LoadDatabase(asmBytes, &result, L"occ-save-asm");
    ASSERT_TRUE(assembly) << result.Describe().ToUtf8();
    Piece* holder = FindPiece(*assembly, 1);
    ASSERT_NE(holder, nullptr);
    // The part is not open: the references know where their targets are but cannot reach them yet.
    EXPECT_FALSE(holder->path.HasTarget());
    EXPECT_EQ(holder->path.ResolveTargetState(), UFRxRef::eRepNotOpen);
    EXPECT_EQ(holder->root.ResolveTargetState(), UFRxRef::eRepNotOpen);
    // The instance belongs to the assembly itself, so it is available even while the part it
    // places is not.
    ASSERT_NE(holder->root.GetUFRxInstance(), nullptr);
    EXPECT_EQ(holder->root.GetUFRxInstance()->GetName(), L"part-1");
    EXPECT_EQ(FindPiece(*assembly, 2)->path.Target(), PKeRef<Piece>(holder)); // within one database

    // Loading the part under the name stored in the instance is enough: the next Target() calls
    // reach it without any relinking step.
    std::unique_ptr<PKeDatabase> part = PKe::LoadDatabase(partBytes, &result, L"occ-save-part");
    ASSERT_TRUE(part) << result.Describe().ToUtf8();
    const PKeRef<PKeIDed> face = holder->path.Target();
    const PKeRef<PKeIDed> root = holder->root.Target();
    ASSERT_TRUE(face.HasTarget());
    ASSERT_TRUE(root.HasTarget());
    EXPECT_EQ(static_cast<Piece*>(face.GetTarget())->payload, 11);
    EXPECT_EQ(static_cast<Piece*>(root.GetTarget())->payload, 10);
    UFRxActiveOccPath path;
    EXPECT_EQ(holder->path.Occurrence()->ActiveOccPath(path), UFRxOccurrence::eActive);
    EXPECT_EQ(path[0], holder->root.GetUFRxInstance());
    // The key of the loaded object is the one it was saved under.
    EXPECT_EQ(UFRxIDedRef::StaticPassiveKey(face), holder->path.Key());

    // A copy of the holder keeps the targets it does not copy.
    PKeCloneCommander commander;
    const PKeRef<Piece> copy = commander.Run(PKeRef<Piece>(holder));
    ASSERT_TRUE(copy.HasTarget()) << commander.Result().Describe().ToUtf8();
    EXPECT_EQ(copy->payload, 101);
    EXPECT_EQ(copy->path.Target(), face);
    EXPECT_EQ(copy->path.Occurrence(), holder->path.Occurrence());
    EXPECT_EQ(copy->root.GetUFRxInstance(), holder->root.GetUFRxInstance());
}

// Instance ids 0 and 0xFFFFFFFF name no instance, and a load drops an instance stored under either. A
// document whose stored instance counter is at the end of the range (a damaged file, say) still gives every
// instance added later an id that survives saving and loading.
TEST(Occurrence, InstancesAddedPastTheLargestStoredCounterSurviveSavingAndLoading) {
    // 0xFFFFFFFE is the largest usable id, so three additions cannot all be served by counting up
    // from either value. Numbering has to continue past the end, skipping both reserved ids and id
    // 1, which "first" already holds.
    for (const std::uint32_t counter : {0xFFFFFFFEu, 0xFFFFFFFFu}) {
        std::vector<std::uint8_t> bytes;
        {
            PKeDatabase stored(L"occ-ids-stored");
            UFRx::RepOf(&stored)->Component()->AddInstance(L"first", L"occ-ids-part");
            ASSERT_TRUE(PKe::SaveDatabase(stored, bytes).IsOk());
        }
        // The record: the counter (2), no roots, no keys, one instance with id 1.
        const std::uint32_t record[] = {2, 0, 0, 1, 1};
        // Searching for the five values side by side finds the record without knowing what
        // precedes it. The counter is the first of them, so the match is also the position to
        // overwrite.
        const auto* pattern = reinterpret_cast<const std::uint8_t*>(record);
        const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof record);
        // Has to stop the test on failure, because the position is dereferenced next.
        ASSERT_NE(at, bytes.end());
        std::memcpy(&*at, &counter, sizeof counter);
        // The last eight bytes hold an XXH3 hash of everything before them. It must be recomputed
        // after the counter is patched, or it would no longer match the contents.
        const std::size_t body = bytes.size() - sizeof(std::uint64_t);
        const std::uint64_t sum = XXH3_64bits(bytes.data(), body);
        std::memcpy(bytes.data() + body, &sum, sizeof sum);

        WBxResult result;
        std::unique_ptr<PKeDatabase> loaded = PKe::LoadDatabase(bytes, &result, L"occ-ids-loaded");
        ASSERT_TRUE(loaded) << result.Describe().ToUtf8();
        UFRxComponent* component = UFRx::RepOf(loaded.get())->Component();
        for (const wchar_t* name : {L"second", L"third", L"fourth"})
            component->AddInstance(name, L"occ-ids-part");
        // A set drops duplicates, so a size of 4 shows that the loaded instance and the three new
        // ones all have different ids.
        std::set<std::uint32_t> ids;
        for (const auto& instance : component->Instances())
            ids.insert(instance->GetId());
        EXPECT_EQ(ids.size(), 4u) << "every instance has an id of its own";
        EXPECT_FALSE(ids.count(0) || ids.count(0xFFFFFFFFu));
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(PKe::SaveDatabase(*loaded, again).IsOk());
        loaded.reset();
        std::unique_ptr<PKeDatabase> reopened = PKe::LoadDatabase(again, &result, L"occ-ids-reopened");
        ASSERT_TRUE(reopened) << result.Describe().ToUtf8();
        // A vector this time, counting every instance that came back; one dropped by the load
        // would leave 3.
        std::vector<WBxString16> names;
        for (const auto& instance : UFRx::RepOf(reopened.get())->Component()->Instances())
            names.push_back(instance->GetName());
        EXPECT_EQ(names.size(), 4u) << "counter " << counter << ": an instance was lost";
    }
}

TEST(Occurrence, AFailedLoadLeavesTheOpenRepresentationAsItWas) {
    // A stream whose representation record brings roots, keys and an instance of its own.
    std::vector<std::uint8_t> incoming, failing;
    {
        PKeDatabase source(L"occ-fail-source"), broken(L"occ-fail-broken");
        Piece* other = MakePiece(source, 20);
        UFRxRep* rep = UFRx::RepOf(&source);
        // Key 1 clashes with a root the open representation already has, while key 2 is new to it,
        // so both a replaced and an added root would show afterwards.
        rep->SetRoot(1, PKeRef<Piece>(other));
        rep->SetRoot(2, PKeRef<Piece>(other));
        // Called for its effect: it gives the piece a passive key, which is then saved in the
        // stream.
        rep->PassiveKeyOf(PKeRef<Piece>(other));
        rep->Component()->AddInstance(L"incoming", L"occ-fail-elsewhere");
        ASSERT_TRUE(PKe::SaveDatabase(source, incoming).IsOk());
        MakePiece(broken, 13);
        ASSERT_TRUE(PKe::SaveDatabase(broken, failing).IsOk());
    }

    PKeDatabase open(L"occ-fail-open");
    Piece* root = MakePiece(open, 1);
    UFRxRep* rep = UFRx::RepOf(&open);
    rep->SetRoot(1, PKeRef<Piece>(root));
    const WBxString16 key = rep->PassiveKeyOf(PKeRef<Piece>(root));
    UFRxInstance* placed = rep->Component()->AddInstance(L"placed", L"occ-fail-part");
    const auto keys = rep->Keys();
    const std::size_t objects = open.GetSegment()->ObjectCount();

    // The record's restore has run when the second stream's restore fails.
    PKeDatabase scratch(L"occ-fail-scratch");
    PKe::LoadSession session;
    session.Add(incoming, *open.GetSegment());
    // The failing stream goes into a different database, so the failure must also undo what the
    // first stream did to the open one.
    session.Add(failing, *scratch.GetSegment());
    EXPECT_EQ(session.Run().Code(), PKeStreamError::kBadValue);

    EXPECT_EQ(open.GetSegment()->ObjectCount(), objects);
    EXPECT_EQ(rep->Root(1), PKeRef<Piece>(root));
    EXPECT_TRUE(rep->Root(2).IsNull());
    EXPECT_EQ(rep->Keys(), keys);
    EXPECT_EQ(rep->PassiveKeyOf(PKeRef<Piece>(root)), key);
    ASSERT_EQ(rep->Component()->Instances().size(), 1u);
    EXPECT_EQ(rep->Component()->Instances()[0].get(), placed);
    // The instance placed here has id 1, the first that a component gives out, so anything found
    // under 2 would be left over from the load.
    EXPECT_EQ(rep->Component()->FindInstance(2), nullptr);

    // The representation is still saved with its database and comes back whole.
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(PKe::SaveDatabase(open, saved).IsOk());
    WBxResult result;
    std::unique_ptr<PKeDatabase> again = PKe::LoadDatabase(saved, &result, L"occ-fail-again");
    ASSERT_TRUE(again) << result.Describe().ToUtf8();
    UFRxRep* loaded = UFRx::RepOf(again.get());
    EXPECT_EQ(static_cast<Piece*>(loaded->Root(1).GetTarget())->payload, 1);
    EXPECT_TRUE(loaded->Root(2).IsNull());
    // A passive key handed out before the failed load still leads to the same object after a
    // further save and load.
    EXPECT_EQ(static_cast<Piece*>(loaded->ObjectOfKey(key).GetTarget())->payload, 1);
    EXPECT_EQ(loaded->Keys().size(), 1u);
    EXPECT_EQ(loaded->Component()->Instances().size(), 1u);
}

TEST(Occurrence, PassiveKeysAreStableAndResolveOnlyInTheirRepresentation) {
    PKeDatabase db(L"occ-keys");
    Piece* a = MakePiece(db, 1);
    Piece* b = MakePiece(db, 2);
    const WBxString16 keyA = UFRxIDedRef::StaticPassiveKey(PKeRef<Piece>(a));
    EXPECT_EQ(UFRxIDedRef::StaticPassiveKey(PKeRef<Piece>(a)), keyA);
    EXPECT_NE(UFRxIDedRef::StaticPassiveKey(PKeRef<Piece>(b)), keyA);
    EXPECT_TRUE(UFRxIDedRef::StaticPassiveKey(PKeRefBase()).IsEmpty());
    Piece onStack; // outside any database
    EXPECT_TRUE(UFRxIDedRef::StaticPassiveKey(PKeRef<Piece>(&onStack)).IsEmpty());

    PKeRef<PKeIDed> found;
    EXPECT_EQ(UFRxIDedRef::StaticResolveTarget(UFRx::RepOf(&db), keyA, found, nullptr), UFRxRef::eResolved);
    EXPECT_EQ(found, PKeRef<Piece>(a));
    // found still holds the piece from the previous call, so the null check after this shows that
    // an unknown key clears the result instead of leaving the old target in it.
    EXPECT_EQ(UFRxIDedRef::StaticResolveTarget(UFRx::RepOf(&db), L"nope", found, nullptr), UFRxRef::eNoTarget);
    EXPECT_TRUE(found.IsNull());
    // Without a representation the state is eRepNotOpen, not eNoTarget: a database that is not
    // open is kept apart from a key that matches nothing.
    EXPECT_EQ(UFRxIDedRef::StaticResolveTargetState(nullptr, keyA, nullptr), UFRxRef::eRepNotOpen);

    // A stored key restored for an object that was given a key meanwhile (during the load) becomes its
    // key; the one handed out keeps resolving to it.
    UFRx::RepOf(&db)->RestoreKey(L"stored", PKeRef<Piece>(a));
    EXPECT_EQ(UFRxIDedRef::StaticPassiveKey(PKeRef<Piece>(a)), L"stored");
    EXPECT_EQ(UFRx::RepOf(&db)->ObjectOfKey(keyA), PKeRef<Piece>(a));
    EXPECT_EQ(UFRx::RepOf(&db)->ObjectOfKey(L"stored"), PKeRef<Piece>(a));
}

TEST(RefReactor, HearsActivationRestructureAndNotifications) {
    std::vector<std::string> log;
    auto assembly = std::make_unique<PKeDatabase>(L"occ-react-asm");
    auto part = std::make_unique<PKeDatabase>(L"occ-react-part");
    UFRxRep* top = UFRx::RepOf(assembly.get());
    UFRxInstance* inst = top->Component()->AddInstance(L"part-1", L"occ-react-part");
    Piece* face = MakePiece(*part, 3);

    // Held separately from the reactor so that the reference can be destroyed first and the
    // reactor examined afterwards.
    auto ref = std::make_unique<UFRxRef>();
    ref->Target(UFRxRefTarget(top->Component()->Occurrence(UFRxActiveOccPath({inst}), 1), PKeRef<Piece>(face)));
    auto reactor = std::make_unique<LogReactor>(ref.get(), log);
    reactor->Observe(16, 1);
    reactor->Observe(18, 1);

    UFRxNotificationField before{1, L"old"}, after{1, L"new"};
    UFRx::Notify(UFRx::RepOf(part.get()), 16);
    UFRx::Notify(UFRx::RepOf(part.get()), 17); // not observed
    UFRx::Notify(UFRx::RepOf(part.get()), 18, &before, &after);
    UFRx::Notify(top, 16); // another representation
    part.reset();
    // Opening a database under the old name and asking for its representation is what produces
    // "activate part-1", with no call on the reference itself.
    auto reopened = std::make_unique<PKeDatabase>(L"occ-react-part");
    UFRx::RepOf(reopened.get());
    inst->SetTargetName(L"occ-react-other");
    top->Component()->RemoveInstance(inst);
    ref.reset();
    // The first two entries come from the observed numbers 16 and 18. Closing and reopening the
    // part gives "deactivate 1" and "activate part-1". Retargeting and then removing the instance
    // account for the two "restructure" entries with "context delete" between them, and destroying
    // the reference comes last.
    const std::vector<std::string> expected{
        "notify 16",   "change 18 old new", "deactivate 1", "activate part-1",
        "restructure", "context delete",    "restructure",  "ref deleted",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(reactor->Ref(), nullptr);
}

TEST(RefReactor, MayEndItselfOrItsReferenceWhileServed) {
    std::vector<std::string> log;
    auto assembly = std::make_unique<PKeDatabase>(L"occ-end-asm");
    UFRxRep* top = UFRx::RepOf(assembly.get());
    UFRxInstance* inst = top->Component()->AddInstance(L"part-1", L"occ-end-part");
    UFRxOccurrence* occ = top->Component()->Occurrence(UFRxActiveOccPath({inst}), 1);

    auto first = std::make_unique<UFRxRef>();
    auto second = std::make_unique<UFRxRef>();
    // The targets below are given its address, so it is kept as a named local instead of a
    // temporary.
    const UFRxRefContext context(occ);
    // Targets can be given by key alone. The part is never opened here, since the restructure
    // notice depends on the occurrence and not on a resolved object.
    first->Target(UFRxRefTarget(&context, WBxString16(L"K1")));
    second->Target(UFRxRefTarget(&context, WBxString16(L"K2")));
    EXPECT_EQ(first->Occurrence(), occ);
    class Ending : public LogReactor {
    public:
        using LogReactor::LogReactor;
        std::function<void()> onRestructure;
        // Logs before running the callback, because the callback may delete this very reactor.
        // Nothing of the object may be touched after that call.
        void OnOccurrenceRestructure() override {
            LogReactor::OnOccurrenceRestructure();
            if (onRestructure)
                onRestructure();
        }
    };
    auto a = std::make_unique<Ending>(first.get(), log);
    auto b = std::make_unique<Ending>(second.get(), log);
    // Whichever is served first ends the other reference and its own reactor.
    a->onRestructure = [&] {
        // The order matters: a.reset() destroys the std::function that holds this closure, so no
        // capture may be used after it.
        second.reset();
        a.reset();
    };
    b->onRestructure = [&] {
        first.reset();
        b.reset();
    };
    UFRx::NotifyRestructure(top);
    // Only the reactor served first logs "restructure"; the other has lost its reference before
    // its turn. That loss is the single "ref deleted". The served reactor logs nothing more, as it
    // is gone before its own reference ends.
    EXPECT_EQ(std::count(log.begin(), log.end(), "restructure"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ref deleted"), 1);

    // A reactor may end itself when told that its reference ends.
    class SelfEnding : public UFRxRefReactor {
    public:
        using UFRxRefReactor::UFRxRefReactor;
        void OnRefDeleted() override { delete this; }
    };
    auto last = std::make_unique<UFRxRef>();
    // No pointer is kept because the object deletes itself in OnRefDeleted when the reference is
    // reset. There is nothing to assert: the reset simply has to return normally.
    new SelfEnding(last.get(), 1);
    last.reset();
}

TEST(InstanceMigrator, GetsTheInstancesOfItsLaterObjectAfterTheRestorePass) {
    std::vector<std::uint8_t> bytes;
    {
        PKeDatabase assembly(L"occ-migrate-asm");
        // Payload 7 is what makes PostRestore create a migrator when this piece is loaded.
        Piece* owner = MakePiece(assembly, 7);
        UFRxComponent* component = UFRx::RepOf(&assembly)->Component();
        component->AddInstance(L"mine-1", L"occ-migrate-part")->SetOwner(PKeRef<Piece>(owner));
        // Has no owner and sits between the two owned instances, so the expected list shows both
        // the filtering by owner and the order being kept.
        component->AddInstance(L"other", L"occ-migrate-part");
        component->AddInstance(L"mine-2", L"occ-migrate-part")->SetOwner(PKeRef<Piece>(owner));
        ASSERT_TRUE(PKe::SaveDatabase(assembly, bytes).IsOk());
    }
    g_migrated.clear();
    g_migratorsEnded = 0;
    WBxResult result;
    const std::unique_ptr<PKeDatabase> loaded = PKe::LoadDatabase(bytes, &result, L"occ-migrate-asm");
    ASSERT_TRUE(loaded) << result.Describe().ToUtf8();
    EXPECT_EQ(g_migrated, (std::vector<std::string>{"mine-1", "mine-2"}));
    EXPECT_EQ(g_migratorsEnded, 1);

    // Outside a restore pass the maker runs and ends it.
    g_migrated.clear();
    // Created with plain new and run by hand, so the test also deletes it; that raises the count
    // of ended migrators from 1 to 2.
    auto* migrator = new CollectingMigrator(PKeRef<Piece>(FindPiece(*loaded, 7)));
    migrator->Run();
    delete migrator;
    EXPECT_EQ(g_migrated, (std::vector<std::string>{"mine-1", "mine-2"}));
    EXPECT_EQ(g_migratorsEnded, 2);
}

TEST(OccurrenceRef, MigratesAPlainHandleAndThenItsInstance) {
    PKeDatabase assembly(L"occ-migref-asm"), part(L"occ-migref-part");
    Piece* partRoot = MakePiece(part, 20);
    UFRx::RepOf(&part)->SetRoot(1, PKeRef<Piece>(partRoot));
    UFRxInstance* inst = UFRx::RepOf(&assembly)->Component()->AddInstance(L"part-1", L"occ-migref-part");

    UFRxRootRef root;
    // At this stage the reference has only the object handle and no instance, so it counts as
    // local even though the object lives in the part's database.
    root.MigrateWithDelayedInstance(PKeRef<Piece>(partRoot));
    EXPECT_EQ(root.Target(), PKeRef<Piece>(partRoot));
    EXPECT_TRUE(root.IsLocal());
    root.MigrateAddInstance(inst);
    EXPECT_EQ(root.GetUFRxInstance(), inst);
    EXPECT_FALSE(root.IsLocal());
    EXPECT_EQ(root.ResolveTargetState(), UFRxRef::eResolved); // through the instance's root now
    EXPECT_EQ(root.Target(), PKeRef<Piece>(partRoot));

    // A plain reference gets the instance as the start of its occurrence.
    UFRxRef path;
    path.MigrateWithDelayedInstance(PKeRef<Piece>(partRoot));
    path.MigrateAddInstance(inst);
    ASSERT_NE(path.Occurrence(), nullptr);
    UFRxActiveOccPath chain;
    EXPECT_EQ(path.Occurrence()->ActiveOccPath(chain), UFRxOccurrence::eActive);
    // The chain consists of the added instance alone, as it leads directly from the assembly to
    // the part.
    EXPECT_EQ(chain, UFRxActiveOccPath({inst}));

    // Renaming the part's database keeps the reference pointing at it.
    path.SwapSegID(L"occ-migref-part", L"occ-migref-renamed");
    // The part database keeps its own name in this test; what is checked is the name the reference
    // reports.
    EXPECT_EQ(path.TargetRepName(), L"occ-migref-renamed");
}

TEST(OccurrenceRef, ACopiedRootReferenceKeepsItsKeyFlagsAndInstance) {
    PKeDatabase assembly(L"occ-copy-asm"), part(L"occ-copy-part");
    Piece* partRoot = MakePiece(part, 30);
    UFRx::RepOf(&part)->SetRoot(3, PKeRef<Piece>(partRoot));
    UFRxInstance* inst = UFRx::RepOf(&assembly)->Component()->AddInstance(L"part-1", L"occ-copy-part");
    // Root key 3 and flags 5 are both non-default arguments chosen to differ, so a copy that mixed
    // them up would fail the checks below.
    const UFRxRootRef source(inst, PKeRef<Piece>(partRoot), 3, 5);

    const UFRxRootRef constructed(source);
    // Default-constructed first, so the assignment has to bring over the key, flags and instance
    // by itself, separately from the copy constructor.
    UFRxRootRef assigned;
    assigned = source;
    for (const UFRxRootRef* copy : {&constructed, static_cast<const UFRxRootRef*>(&assigned)}) {
        EXPECT_EQ(copy->GetRootKey(), 3);
        EXPECT_EQ(copy->GetFlags(), 5u);
        EXPECT_EQ(copy->GetUFRxInstance(), inst);
        // Resolved through the instance and the root key, not through the handle it was given.
        PKeRef<PKeIDed> target;
        // The cast is needed because the loop holds const pointers while ResolveTarget is called
        // on a non-const reference.
        EXPECT_EQ(const_cast<UFRxRootRef*>(copy)->ResolveTarget(target), UFRxRef::eResolved);
        EXPECT_EQ(target, PKeRef<Piece>(partRoot));
    }
}
