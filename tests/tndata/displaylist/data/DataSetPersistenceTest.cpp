/*
 * Saves a document holding data sets to bytes, in many tests edits those bytes, loads them into
 * another document and compares the sets that come back. Saved makes the stream, Find locates a
 * field by its byte pattern, and StoreAsVersion changes the version stored for a class; Loaded and
 * OnlyIn then give the set to check. After an edit by hand the trailer hash has to be computed
 * again before the load, which StoreAsVersion does itself. The last two tests copy sets in memory
 * instead, and look at what happens to their users.
 */
#include "displaylist/core/DisplayList.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "graphics/CustomNodeMapMgr.h"
#include "pke/Clone.h"
#include "pke/HostServices.h"
#include "pke/Persist.h"
#include "pke/Stream.h"
#include "scene/DocumentServices.h"
#include "support/StreamSplice.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "wbx/InterfaceIds.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

namespace {

// Lays the raw memory of the arguments end to end in the order given, in the machine's own byte
// order. The argument types decide the widths, so a pattern for Find needs types as wide as the
// stored fields: 12u gives four bytes, a double eight.
template <class... V> std::vector<std::uint8_t> Bytes(V... values) {
    std::vector<std::uint8_t> out;
    (
        [&] {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&values);
            out.insert(out.end(), p, p + sizeof values);
        }(),
        ...);
    return out;
}

/// Where `pattern` starts in `bytes`; npos when it is not there.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& pattern) {
    // The first match wins, so a pattern needs a value that does not occur earlier in the stream,
    // such as an unusual id.
    const auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return it == bytes.end() ? std::string::npos : static_cast<std::size_t>(it - bytes.begin());
}

/// A stream edited by hand gets its trailer hash again.
void Rehash(std::vector<std::uint8_t>& bytes) {
    // The last 8 bytes are an XXH3 hash of everything before them, so `bytes` must hold at least
    // those 8.
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t hash = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &hash, 8);
}

/// Rewrites the version at which the class table says `meta`'s level was stored.
void StoreAsVersion(std::vector<std::uint8_t>& bytes, PKeMetaType* meta, std::uint16_t version) {
    // The GUID's fields are copied one by one and make 16 bytes; the version is the two bytes
    // right after them, hence the offset of 16 below.
    const WBxGUID g = meta->GetClassGUID();
    std::vector<std::uint8_t> guid = Bytes(g.Data1, g.Data2, g.Data3);
    guid.insert(guid.end(), std::begin(g.Data4), std::end(g.Data4));
    const std::size_t at = Find(bytes, guid);
    // ASSERT leaves this helper, not the calling test, which then goes on with the unchanged
    // bytes.
    ASSERT_NE(at, std::string::npos);
    std::memcpy(bytes.data() + at + 16, &version, 2);
    Rehash(bytes);
}

template <class T> PKeMetaType* MetaOf() { return _GetMeta(static_cast<const T*>(nullptr)); }

} // namespace

class DataSetPersistenceTest : public DisplayListTest {
protected:
    std::vector<std::uint8_t> Saved() {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
        return bytes;
    }
    /// Loads `bytes` into a new document, which the fixture keeps.
    PKeSegment& Loaded(const std::vector<std::uint8_t>& bytes) {
        // The databases are held by pointer, so a segment returned earlier, and the objects found
        // in it, stay valid when a later call makes the vector grow.
        loaded.push_back(std::make_unique<PKeDatabase>(L"datasets-loaded"));
        const WBxResult r = PKe::LoadSegment(bytes, *loaded.back()->GetSegment());
        EXPECT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        return *loaded.back()->GetSegment();
    }
    // Expects exactly one object of the type. With none it records a failure and returns null, so
    // the result needs a check before use; with several it records a failure and returns the
    // first.
    template <class T> T* OnlyIn(PKeSegment& segment) {
        const auto found = ObjectsOf<T>(segment);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found[0];
    }
    PKeRef<TNxSceneNode> NewUser() { return PKeRef<TNxSceneNode>(Make<TNxDisplayListNode>()); }

    std::vector<std::unique_ptr<PKeDatabase>> loaded;
};

TEST_F(DataSetPersistenceTest, EverySetComesBackWithItsDataIdAndUsers) {
    PKeRef<TNxSceneNode> user = NewUser();
    auto* colors = Make<TNxColorSet>();
    colors->Add(QGxColor(1, 0, 0, 0.5f));
    colors->Add(QGxColor(0, 1, 0, 1));
    auto* points = Make<TNxCoordinateSet>();
    points->Add(QGxPoint3f(1, 2, 3));
    auto* indices = Make<TNxIndexSet>();
    for (std::uint32_t i : {4u, 0u, 0xFFFFFFFFu})
        indices->Add(i);
    auto* normals = Make<TNxNormalSet>();
    normals->Add(QGxVector3f(0, 0, 1));
    auto* tex = Make<TNxTexCoordSet>();
    tex->Add(QGxTexCoord2(0.25f, 0.75f));
    tex->SetDimension(static_cast<TNxTexCoordSet::DimensionEnum>(300)); // stored as its low byte
    auto* pairs = Make<TNxCoordinatesPairSet>();
    pairs->Add(BqGePoint2d(10.5, 20.25), QGxPoint3f(4, 5, 6));
    // Ids 10 to 15 follow the order of this list, and the checks on the loaded sets walk them in
    // the same order; a set added to one list needs the same place in the other.
    std::int32_t id = 10;
    for (TNxDataSet* set : std::initializer_list<TNxDataSet*>{colors, points, indices, normals, tex, pairs}) {
        set->SetId(id++);
        // Adding the same user twice must give one entry with a count of 2, not two entries.
        set->AddSceneNode(user);
        set->AddSceneNode(user);
    }

    PKeSegment& copy = Loaded(Saved());
    TNxDisplayListNode* loadedUser = OnlyIn<TNxDisplayListNode>(copy);
    const auto* c = OnlyIn<TNxColorSet>(copy);
    const auto* p = OnlyIn<TNxCoordinateSet>(copy);
    const auto* i = OnlyIn<TNxIndexSet>(copy);
    const auto* n = OnlyIn<TNxNormalSet>(copy);
    const auto* t = OnlyIn<TNxTexCoordSet>(copy);
    const auto* pp = OnlyIn<TNxCoordinatesPairSet>(copy);
    ASSERT_TRUE(loadedUser && c && p && i && n && t && pp);
    ASSERT_EQ(c->Size(), 2);
    EXPECT_EQ(c->GetRef()[0].a, 0.5f);
    EXPECT_EQ(c->GetTranslucentCount(), 1);
    EXPECT_EQ(p->GetRef()[0].z, 3.0f);
    EXPECT_EQ(std::vector<std::uint32_t>(i->GetRef().begin(), i->GetRef().end()),
              (std::vector<std::uint32_t>{4u, 0u, 0xFFFFFFFFu}));
    EXPECT_EQ(n->GetRef()[0].z, 1.0f);
    EXPECT_EQ(t->GetRef()[0].v, 0.75f);
    // 300 is 0x12C, so its low byte is 0x2C, or 44.
    EXPECT_EQ(static_cast<std::int32_t>(t->GetDimension()), 300 & 0xFF);
    ASSERT_EQ(pp->Size(), 1);
    EXPECT_EQ(pp->GetScreenCoordRef()[0].y, 20.25);
    EXPECT_EQ(pp->GetModelCoordRef()[0].x, 4.0f);
    id = 10;
    for (const TNxDataSet* set : std::initializer_list<const TNxDataSet*>{c, p, i, n, t, pp}) {
        EXPECT_EQ(set->GetId(), id++);
        ASSERT_EQ(set->GetSceneNodes().size(), 1u);
        // The reference must lead to the node in the loaded document, not to the one in the
        // source.
        EXPECT_EQ(set->GetSceneNodes().begin()->first.GetTarget(), loadedUser);
        EXPECT_EQ(set->GetSceneNodes().begin()->second, 2);
    }
}

TEST_F(DataSetPersistenceTest, AnEmptySetStoresItsFieldsInOrder) {
    auto* colors = Make<TNxColorSet>();
    colors->SetId(0x1234567);
    const std::vector<std::uint8_t> bytes = Saved();
    // Empty colours, the id, the translucent count, an empty user map.
    EXPECT_NE(Find(bytes, Bytes(PKeTypeCode::kVector, 0u, std::int32_t{0x1234567}, std::int32_t{0},
                                PKeTypeCode::kSetOrMap, 0u)),
              std::string::npos);
    const auto* c = OnlyIn<TNxColorSet>(Loaded(bytes));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Size(), 0);
    EXPECT_EQ(c->GetTranslucentCount(), 0);
    EXPECT_TRUE(c->GetSceneNodes().empty());
    EXPECT_EQ(c->GetId(), 0x1234567);
}

TEST_F(DataSetPersistenceTest, EachElementIsALevelRecordOfItsFloats) {
    auto* colors = Make<TNxColorSet>();
    colors->Add(QGxColor(0.25f, 0.5f, 0.75f, 1.0f));
    auto* tex = Make<TNxTexCoordSet>();
    tex->Add(QGxTexCoord2(0.125f, 8.0f));
    const std::vector<std::uint8_t> bytes = Saved();
    // A record is a four-byte length followed by its floats: 16 bytes for a colour's four, 8 for a
    // texture coordinate's two.
    EXPECT_NE(Find(bytes, Bytes(16u, 0.25f, 0.5f, 0.75f, 1.0f)), std::string::npos);
    EXPECT_NE(Find(bytes, Bytes(8u, 0.125f, 8.0f)), std::string::npos);
}

// Runs of records are taken from the stream at once; one record of another length in the middle of a long
// array is read through its class, and the runs go on after it. The second array is too large for the caches
// and goes past them.
TEST_F(DataSetPersistenceTest, ARecordOfAnotherLengthAmidALongArrayIsReadThroughItsClass) {
    // Each index gives a different point, so a search finds the one record wanted: 1500 gives
    // (1500, 3000, 4500.5). The values stay exact in a float up to the largest index used, so they
    // can be compared with ==.
    const auto at = [](std::uint32_t i) { return QGxPoint3f(float(i), float(2 * i), float(3 * i) + 0.5f); };
    for (const auto& [count, odd] : {std::pair<std::uint32_t, std::uint32_t>{2500, 1500}, {120'000, 97'001}}) {
        SCOPED_TRACE(count);
        // A new document for each pass keeps the first pass's points out of the second stream,
        // where OnlyIn expects a single set.
        doc = std::make_unique<PKeDatabase>(L"datasets-long-array");
        auto* points = Make<TNxCoordinateSet>();
        for (std::uint32_t i = 0; i < count; ++i)
            points->Add(at(i));
        const std::vector<std::uint8_t> saved = Saved();
        const QGxPoint3f changed = at(odd);
        // The record found takes 16 bytes, a length of 12 and three floats; its replacement takes
        // 20, with a length of 16 and four more bytes.
        const std::size_t record = Find(saved, Bytes(12u, changed.x, changed.y, changed.z));
        ASSERT_NE(record, std::string::npos);
        // The same point with four more bytes in its record, which its class skips.
        std::vector<std::uint8_t> bytes = StreamSplice::Replace(
            saved, 0, 0, record, record + 16, Bytes(16u, changed.x, changed.y, changed.z, 0xDEADBEEFu));
        Rehash(bytes);

        const auto* p = OnlyIn<TNxCoordinateSet>(Loaded(bytes));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->Size(), std::int32_t(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            const QGxPoint3f& q = p->GetRef()[i];
            // The points after the changed one matter most: a reader that did not skip the four
            // extra bytes would read them from the wrong offset.
            ASSERT_TRUE(q.x == at(i).x && q.y == at(i).y && q.z == at(i).z) << i;
        }
    }
}

// Arrays too large for the caches, which a load writes past them, come back as they were saved.
TEST_F(DataSetPersistenceTest, ArraysLargerThanTheCachesComeBackWhole) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> real(-100, 100);
    auto* points = Make<TNxCoordinateSet>();
    auto* colors = Make<TNxColorSet>();
    auto* indices = Make<TNxIndexSet>();
    // The three counts are odd, so copying in blocks of an even number of elements leaves a
    // remainder to handle at the end.
    for (int i = 0; i < 100'003; ++i)
        points->Add(QGxPoint3f(real(rng), real(rng), real(rng)));
    for (int i = 0; i < 70'001; ++i)
        colors->Add(QGxColor(real(rng), real(rng), real(rng), real(rng)));
    for (int i = 0; i < 300'007; ++i)
        indices->Add(static_cast<std::uint32_t>(rng()));
    PKeSegment& copy = Loaded(Saved());
    const auto* p = OnlyIn<TNxCoordinateSet>(copy);
    const auto* c = OnlyIn<TNxColorSet>(copy);
    const auto* x = OnlyIn<TNxIndexSet>(copy);
    ASSERT_TRUE(p && c && x);
    const auto same = [](const auto& a, const auto& b) {
        // The sizes are compared first, so memcmp does not read past the shorter array. It
        // compares bits, not float values.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    EXPECT_TRUE(same(p->GetRef(), points->GetRef()));
    EXPECT_TRUE(same(c->GetRef(), colors->GetRef()));
    EXPECT_TRUE(same(x->GetRef(), indices->GetRef()));
}

TEST_F(DataSetPersistenceTest, AUserStoredTwiceKeepsItsFirstEntryAndANullUserIsSkipped) {
    PKeRef<TNxSceneNode> first = NewUser();
    PKeRef<TNxSceneNode> second = NewUser();
    auto* set = Make<TNxIndexSet>();
    set->AddSceneNode(first);
    for (int k = 0; k < 2; ++k)
        set->AddSceneNode(second); // count 2
    std::vector<std::uint8_t> bytes = Saved();
    // The map's entries follow its kind code, count and two element markers: (index, count) pairs.
    const std::size_t map = Find(bytes, Bytes(PKeTypeCode::kSetOrMap, 2u));
    ASSERT_NE(map, std::string::npos);
    const std::size_t entries = map + 16;
    // The order in which the two users were stored is not assumed: whichever comes first, its
    // index and count are read from the stream. The second pair starts 8 bytes on.
    std::uint32_t index0 = 0, count0 = 0, index1 = 0;
    std::memcpy(&index0, bytes.data() + entries, 4);
    std::memcpy(&count0, bytes.data() + entries + 4, 4);
    std::memcpy(&index1, bytes.data() + entries + 8, 4);
    ASSERT_NE(index0, index1);

    std::vector<std::uint8_t> twice = bytes;
    std::memcpy(twice.data() + entries + 8, &index0, 4); // the second entry names the first node too
    Rehash(twice);
    const auto* loadedTwice = OnlyIn<TNxIndexSet>(Loaded(twice));
    ASSERT_NE(loadedTwice, nullptr);
    ASSERT_EQ(loadedTwice->GetSceneNodes().size(), 1u);
    // The stored counts are 1 and 2, so a result that took the second count, or the sum of 3,
    // would show.
    EXPECT_EQ(loadedTwice->GetSceneNodes().begin()->second, static_cast<std::int32_t>(count0));

    std::vector<std::uint8_t> nulled = bytes;
    const std::uint32_t none = 0;
    // Index 0 stands for a null reference; the entry's count stays in place and must be read past.
    std::memcpy(nulled.data() + entries, &none, 4);
    Rehash(nulled);
    const auto* loadedNulled = OnlyIn<TNxIndexSet>(Loaded(nulled));
    ASSERT_NE(loadedNulled, nullptr);
    EXPECT_EQ(loadedNulled->GetSceneNodes().size(), 1u);
}

TEST_F(DataSetPersistenceTest, OlderColourSetsLoadWhatTheirVersionStored) {
    PKeRef<TNxSceneNode> user = NewUser();
    auto* colors = Make<TNxColorSet>();
    for (float a : {0.5f, 1.0f, 0.2f})
        colors->Add(QGxColor(0, 0, 0, a));
    colors->SetId(0x0BADF00D);
    colors->AddSceneNode(user);
    std::vector<std::uint8_t> bytes = Saved();
    // A stored translucent count of 7 tells a count that was read from one that was recounted.
    const std::size_t at = Find(bytes, Bytes(std::int32_t{0x0BADF00D}, std::int32_t{2}));
    ASSERT_NE(at, std::string::npos);
    const std::int32_t stored = 7;
    // The count is the four bytes after the id. The set really has 2 translucent colours, those
    // with alpha 0.5 and 0.2.
    std::memcpy(bytes.data() + at + 4, &stored, 4);
    Rehash(bytes);

    struct Case {
        std::uint16_t version;
        std::int32_t size, id, translucent;
        std::size_t users;
    };
    // Version 3 restores everything, 2 lacks the users, 1 also lacks the count, which is recounted
    // as 2, and 0 restores nothing.
    for (const Case& k : {Case{3, 3, 0x0BADF00D, 7, 1}, Case{2, 3, 0x0BADF00D, 7, 0}, Case{1, 3, 0x0BADF00D, 2, 0},
                          Case{0, 0, 0, 0, 0}}) {
        // Each case starts from the same stream and changes the version alone; the fields of the
        // newer version remain in it, and a load at an older version must leave them.
        std::vector<std::uint8_t> old = bytes;
        StoreAsVersion(old, MetaOf<TNxColorSet>(), k.version);
        const auto* c = OnlyIn<TNxColorSet>(Loaded(old));
        ASSERT_NE(c, nullptr) << k.version;
        EXPECT_EQ(c->Size(), k.size) << k.version;
        EXPECT_EQ(c->GetId(), k.id) << k.version;
        EXPECT_EQ(c->GetTranslucentCount(), k.translucent) << k.version;
        EXPECT_EQ(c->GetSceneNodes().size(), k.users) << k.version;
    }
}

TEST_F(DataSetPersistenceTest, OlderSetsOfTheOtherKindsLoadWhatTheirVersionStored) {
    auto* points = Make<TNxCoordinateSet>();
    points->Add(QGxPoint3f(1, 2, 3));
    points->SetId(21);
    auto* indices = Make<TNxIndexSet>();
    indices->Add(5);
    indices->SetId(22);
    auto* normals = Make<TNxNormalSet>();
    normals->Add(QGxVector3f(0, 1, 0));
    normals->SetId(23);
    auto* tex = Make<TNxTexCoordSet>();
    tex->Add(QGxTexCoord2(1, 1));
    tex->SetId(24);
    tex->SetDimension(static_cast<TNxTexCoordSet::DimensionEnum>(5));
    const std::vector<std::uint8_t> bytes = Saved();

    for (std::uint16_t version : {0, 1}) {
        std::vector<std::uint8_t> old = bytes;
        for (PKeMetaType* meta : {MetaOf<TNxCoordinateSet>(), MetaOf<TNxIndexSet>(), MetaOf<TNxNormalSet>()})
            StoreAsVersion(old, meta, version);
        StoreAsVersion(old, MetaOf<TNxTexCoordSet>(), version);
        PKeSegment& copy = Loaded(old);
        const TNxDataSet* sets[] = {OnlyIn<TNxCoordinateSet>(copy), OnlyIn<TNxIndexSet>(copy),
                                    OnlyIn<TNxNormalSet>(copy), OnlyIn<TNxTexCoordSet>(copy)};
        for (int k = 0; k < 4; ++k) {
            ASSERT_NE(sets[k], nullptr);
            EXPECT_EQ(sets[k]->GetId(), version == 0 ? 0 : 21 + k) << version << ' ' << k;
        }
        // Each set was saved with one element, so the expected size equals the version: 0 loads
        // nothing, 1 loads the element.
        EXPECT_EQ(OnlyIn<TNxCoordinateSet>(copy)->Size(), version);
        EXPECT_EQ(OnlyIn<TNxIndexSet>(copy)->Size(), version);
        EXPECT_EQ(OnlyIn<TNxNormalSet>(copy)->Size(), version);
        EXPECT_EQ(OnlyIn<TNxTexCoordSet>(copy)->Size(), version);
        // The stream holds 5, but versions 0 and 1 do not take the dimension from it; version 2,
        // tried below, does.
        EXPECT_EQ(OnlyIn<TNxTexCoordSet>(copy)->GetDimension(), TNxTexCoordSet::eOneDimension);
    }
    std::vector<std::uint8_t> v2 = bytes;
    StoreAsVersion(v2, MetaOf<TNxTexCoordSet>(), 2);
    EXPECT_EQ(static_cast<std::int32_t>(OnlyIn<TNxTexCoordSet>(Loaded(v2))->GetDimension()), 5);
}

TEST_F(DataSetPersistenceTest, SetsReadFromOlderVersionsWaitOnceForTheirDocumentsNodes) {
    struct Document : IFxDocument {
        EType GetType() const override { return EType{}; }
    } document;
    IFxInterfaceSet services;
    services.Register<IFxDocument>(WBxGuidForIFxDocument(), &document);
    // One empty set of each kind goes into the stream. A case makes one class older, so the other
    // sets must not appear among the pending objects.
    Make<TNxColorSet>();
    Make<TNxCoordinateSet>();
    Make<TNxIndexSet>();
    Make<TNxNormalSet>();
    Make<TNxTexCoordSet>();
    Make<TNxCoordinatesPairSet>();
    const std::vector<std::uint8_t> bytes = Saved();
    TNxCustomNodeMapMgr& manager = TNxCustomNodeMapMgr::Get();

    struct Case {
        PKeMetaType* meta;
        std::uint16_t version;
        bool queued;
    };
    // The limit differs by class: colours and texture coordinates are queued up to version 2,
    // coordinates and normals up to version 1. For colours these are the versions that load
    // without users.
    for (const Case& k : {Case{MetaOf<TNxColorSet>(), 0, true}, Case{MetaOf<TNxColorSet>(), 1, true},
                          Case{MetaOf<TNxColorSet>(), 2, true}, Case{MetaOf<TNxColorSet>(), 3, false},
                          Case{MetaOf<TNxCoordinateSet>(), 0, true}, Case{MetaOf<TNxCoordinateSet>(), 1, true},
                          Case{MetaOf<TNxCoordinateSet>(), 2, false}, Case{MetaOf<TNxIndexSet>(), 1, true},
                          Case{MetaOf<TNxNormalSet>(), 1, true}, Case{MetaOf<TNxNormalSet>(), 2, false},
                          Case{MetaOf<TNxTexCoordSet>(), 2, true}, Case{MetaOf<TNxTexCoordSet>(), 3, false}}) {
        std::vector<std::uint8_t> old = bytes;
        StoreAsVersion(old, k.meta, k.version);
        PKeDatabase database(L"datasets-migrated");
        // The services must be attached before the load, so the database is made here and not by
        // Loaded, which attaches none.
        database.SetInterfaceSet(&services);
        ASSERT_TRUE(PKe::LoadSegment(old, *database.GetSegment()).IsOk());
        const std::vector<PKeRef<PKeIDed>> pending = manager.GetPendingObjects(&document);
        const std::string name = k.meta->GetName().ToUtf8() + " " + std::to_string(k.version);
        ASSERT_EQ(pending.size(), k.queued ? 1u : 0u) << name;
        if (k.queued) {
            EXPECT_EQ(pending[0].GetTarget()->GetMeta(), k.meta) << name;
            EXPECT_FALSE(manager.IsInitialized(&document));
        }
        // The manager outlives the loop and the next case uses the same document, so the queue has
        // to be emptied here for the next count to be right.
        manager.Close(&document);
    }
}

TEST_F(DataSetPersistenceTest, ACloneUsesOnlyTheClonesOfTheUsersClonedWithIt) {
    auto* list = Make<TNxDisplayList>();
    auto* node = Make<TNxDisplayListNode>();
    node->SetDisplayList(list);
    PKeRef<TNxSceneNode> user(node);
    PKeRef<TNxSceneNode> stranger = NewUser();
    auto* normals = Make<TNxNormalSet>();
    normals->Add(QGxVector3f(1, 0, 0));
    normals->SetId(3);
    normals->AddSceneNode(user);
    normals->AddSceneNode(user);
    normals->AddSceneNode(stranger);

    {
        PKeCloneCommander alone;
        auto* copy = static_cast<TNxNormalSet*>(alone.Run(normals));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetId(), 3);
        EXPECT_EQ(copy->Size(), 1);
        EXPECT_TRUE(copy->GetSceneNodes().empty());
        copy->RemoveAllSceneNode(eNormalDataSet, nullptr);
        EXPECT_EQ(normals->GetSceneNodes().size(), 2u); // the source keeps its users
    }

    // One commander runs both clones, the node first, so the set's user can be replaced by
    // nodeCopy. The stranger is not cloned and drops out, while the count of 2 for the kept user
    // is carried over.
    PKeCloneCommander together;
    PKeVMeta* nodeCopy = together.Run(node);
    ASSERT_NE(nodeCopy, nullptr);
    auto* copy = static_cast<TNxNormalSet*>(together.Run(normals));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetSceneNodes().size(), 1u);
    EXPECT_EQ(copy->GetSceneNodes().begin()->first.GetTarget(), nodeCopy);
    EXPECT_EQ(copy->GetSceneNodes().begin()->second, 2);
}

TEST_F(DataSetPersistenceTest, AFreshSetHasIdMinusOneAndTheCopyOperationsKeepNoUsers) {
    auto* pairs = Make<TNxCoordinatesPairSet>();
    EXPECT_EQ(pairs->GetId(), -1);
    pairs->SetId(4);
    pairs->Add(BqGePoint2d(1, 2), QGxPoint3f(3, 4, 5));
    PKeRef<TNxSceneNode> user = NewUser();
    pairs->AddSceneNode(user);
    // Clone keeps the id and the elements but leaves the users behind, even though the copy goes
    // into the same segment as the user.
    TNxCoordinatesPairSet* copy = pairs->Clone(seg());
    EXPECT_EQ(copy->GetId(), 4);
    EXPECT_EQ(copy->Size(), 1);
    EXPECT_TRUE(copy->GetSceneNodes().empty());
    auto* points = Make<TNxCoordinateSet>();
    points->Add(QGxPoint3f(1, 1, 1));
    TNxCoordinateSet* pointsCopy = points->Clone(seg());
    EXPECT_EQ(pointsCopy->GetRef().size(), 1u);
    EXPECT_NE(PKeRef<TNxCoordinateSet>(pointsCopy), PKeRef<TNxCoordinateSet>(points));
}
