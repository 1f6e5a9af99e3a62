/*
 * Object graphs are saved to byte vectors or files here, loaded into other databases and compared
 * with what went in. BuildDocument and ExpectDocument form a pair, and MakeShape supplies both the
 * stored shape and the expected one, so a change to one side needs the other. RawStream writes
 * layouts by hand for old versions and bad input, while CutSection and the checksum repair let
 * damaged bytes get past the checksum to the readers behind it. Failed loads are judged by error
 * code, by the objects left in the segment and by the TstAttr::s_alive counter. That counter and
 * the enlist flag of TstNode are static, so they are shared between tests.
 */
#include "pke/Persist.h"

#include "pke/Database.h"
#include "pke/Migration.h"
#include "support/pke/RawStream.h"
#include "support/pke/SegmentObjects.h"
#include "support/pke/TestClasses.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xxhash.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

// Uses fixed values only, because ExpectDocument calls it again to make the expected shape and
// then compares with exact equality.
void MakeShape(TstShape& shape) {
    shape.origin = {1, 2, 3};
    shape.offset = {-0.5, 0.25};
    shape.placement.setToTranslation(BqGeVector3d(4, 5, 6));
    // One entry off the diagonal makes the matrix more than a translation, so a stream that kept
    // only the offset would fail the comparison.
    shape.placement(0, 1) = 0.125;
    shape.plane = BqGePlane(BqGePoint3d(0, 0, 7), BqGeVector3d(0, 0, 1));
    shape.outline = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    BqArray<BqGePoint3d> points;
    for (int i = 0; i < 5; ++i)
        points.append(BqGePoint3d(i, i * i, 0.5 * i));
    shape.path = BqGeNurbCurve3d(points); // fitted: keeps its fit data
    BqArray<BqGePoint2d> ctl;
    ctl.append({0, 0});
    ctl.append({1, 2});
    ctl.append({3, 0});
    BqArray<double> weights;
    weights.append(1);
    weights.append(0.5);
    weights.append(1);
    // Degree 2 with 3 control points needs 3 + 2 + 1 = 6 knots. The middle weight of 0.5 differs
    // from its neighbours, which makes the curve rational.
    const double knots[] = {0, 0, 0, 1, 1, 1};
    shape.profile = BqGeNurbCurve2d(2, BqGeKnotVector(6, knots), ctl, weights);
}

// Compares without tolerance, since stored doubles must come back bit for bit. The ASSERT on the
// control point count guards the indexing in the loop after it.
void ExpectShape(const TstShape& a, const TstShape& b) {
    EXPECT_EQ(a.origin, b.origin);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.placement, b.placement);
    EXPECT_EQ(a.plane.pointOnPlane(), b.plane.pointOnPlane());
    EXPECT_EQ(a.plane.normal(), b.plane.normal());
    EXPECT_EQ(a.outline, b.outline);
    ASSERT_EQ(a.path.numControlPoints(), b.path.numControlPoints());
    for (int i = 0; i < a.path.numControlPoints(); ++i)
        EXPECT_EQ(a.path.controlPointAt(i), b.path.controlPointAt(i));
    EXPECT_EQ(a.path.numFitPoints(), b.path.numFitPoints());
    EXPECT_EQ(a.path.knots().length(), b.path.knots().length());
    EXPECT_EQ(a.profile.isRational(), b.profile.isRational());
    EXPECT_EQ(a.profile.weightAt(1), b.profile.weightAt(1));
    // Only the number of knots is compared directly. Evaluating between the ends brings in knot
    // values, weights and control points together, so a wrong knot shows up here.
    EXPECT_EQ(a.profile.evalPoint(0.3), b.profile.evalPoint(0.3));
    EXPECT_EQ(a.path.evalPoint(0.7), b.path.evalPoint(0.7));
}

/// A small document: a root group with two children that share one attribute, a link across the
/// tree, a cycle of links, an attribute nobody holds, and an object that cannot be stored.
void BuildDocument(PKeDatabase& db) {
    PKeSegment* s = db.GetSegment();
    auto* root = new (nullptr, s) TstGroup();
    root->name = L"root";
    root->count = 2;
    root->label = L"top";
    root->scale = 2.5f;
    auto* a = new (nullptr, s) TstNode();
    auto* b = new (nullptr, s) TstNode();
    a->name = L"a";
    b->name = L"b";
    a->weight = 1.25;
    root->AddChild(a);
    root->AddChild(b);
    // The use count ends at 3: one from each SetAttr on a and b, and one from the AddRef made by
    // hand for the entry in extra, which holds a plain pointer and counts nothing itself.
    auto* shared = new (nullptr, s) TstAttr(42);
    shared->priority.level = -3;
    shared->priority.bias = 9;
    a->SetAttr(shared);
    b->SetAttr(shared);
    a->link = b;
    b->link = a;
    a->values = {1, 2, 3};
    // The capacity is made larger than the three elements, so that ExpectDocument can tell a
    // restored capacity from one that merely fits the contents.
    a->values.reserve(8);
    new (nullptr, s) TstAttr(99); // unreachable: not saved
    auto* scratch = new (nullptr, s) TstNode();
    scratch->SetTransient();
    root->link = scratch; // a reference to something unstorable loads as null
    b->extra.push_back(shared);
    shared->AddRef();
    auto* shape = new (nullptr, s) TstShape();
    MakeShape(*shape);
    // The same path added twice yields one entry with a use count of 2. The other path then gets
    // index 2, as indices start at 1 and follow the order of first use.
    db.AddExternalizedPath(L"C:\\parts\\bolt.prt");
    db.AddExternalizedPath(L"C:\\parts\\bolt.prt");
    db.AddExternalizedPath(L"C:\\parts\\nut.prt");
}

// An ASSERT that fails in here returns from this helper only, and the calling test carries on. The
// checks hold for a graph that was loaded, not for the one BuildDocument just made, because the
// unstorable link and the unreachable attribute must be gone.
void ExpectDocument(PKeDatabase& db) {
    auto groups = ObjectsOf<TstGroup>(*db.GetSegment());
    ASSERT_EQ(groups.size(), 1u);
    TstGroup* root = groups[0];
    EXPECT_EQ(root->name, L"root");
    EXPECT_EQ(root->count, 2);
    EXPECT_EQ(root->label, L"top");
    EXPECT_EQ(root->scale, 2.5f);
    EXPECT_TRUE(root->link.IsNull());
    ASSERT_EQ(root->children.size(), 2u);
    TstNode* a = root->children[0].GetTarget();
    TstNode* b = root->children[1].GetTarget();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, L"a");
    EXPECT_EQ(a->weight, 1.25);
    EXPECT_EQ(a->parent.GetTarget(), root);
    EXPECT_EQ(a->link.GetTarget(), b);
    EXPECT_EQ(b->link.GetTarget(), a);
    ASSERT_NE(a->attr, nullptr);
    EXPECT_EQ(a->attr, b->attr); // shared, not duplicated
    EXPECT_EQ(a->attr->value, 42);
    EXPECT_EQ(a->attr->priority.level, -3);
    EXPECT_EQ(a->attr->priority.bias, 9);
    EXPECT_EQ(a->attr->GetUseCount(), 3u); // two nodes and one list entry
    ASSERT_EQ(b->extra.size(), 1u);
    EXPECT_EQ(b->extra[0], a->attr);
    EXPECT_EQ(a->values, (std::vector<std::uint32_t, PKeAllocator<std::uint32_t>>{1, 2, 3}));
    EXPECT_GE(a->values.capacity(), 8u);
    // The element buffer has to lie in the segment of the loaded database, so the vector must have
    // been given that segment's allocator before it was filled.
    EXPECT_EQ(PKe::SegmentOf(a->values.data()), db.GetSegment());
    EXPECT_EQ(a->restored, 1);
    // A second attribute here would be the one with value 99, which BuildDocument created but
    // attached to nothing.
    EXPECT_EQ(ObjectsOf<TstAttr>(*db.GetSegment()).size(), 1u);
    EXPECT_EQ(db.GetExternalizedPath(1), L"C:\\parts\\bolt.prt");
    EXPECT_EQ(db.GetExternalizedPathUseCount(1), 2u);
    // The lookup ignores case: the path was added as C:\parts\nut.prt and is found under another
    // spelling.
    EXPECT_EQ(db.FindExternalizedPath(L"c:\\PARTS\\nut.prt"), 2u);
    auto shapes = ObjectsOf<TstShape>(*db.GetSegment());
    ASSERT_EQ(shapes.size(), 1u);
    // This one lives on the stack and serves only as a reference for the loaded shape.
    TstShape expected;
    MakeShape(expected);
    ExpectShape(*shapes[0], expected);
}

} // namespace

// Saves, loads and saves again. Equal bytes on the second save also mean that object order and
// indices are stable across a load.
TEST(PKeStream, RoundTripKeepsSharingCyclesAndPathsAndDoesNotGrow) {
    PKeDatabase db(L"doc");
    BuildDocument(db);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(db, bytes).IsOk());

    WBxResult r;
    auto loaded = PKe::LoadDatabase(bytes, &r);
    ASSERT_TRUE(loaded) << r.Describe().ToUtf8();
    ExpectDocument(*loaded);

    // Loading and saving again gives the same bytes: nothing unreachable creeps in, and nothing of what
    // the vector held before.
    std::vector<std::uint8_t> again(bytes.size() * 2, 0xab);
    ASSERT_TRUE(PKe::SaveDatabase(*loaded, again).IsOk());
    EXPECT_EQ(again, bytes);
    // This time the vector starts shorter than the result, where the save above began with one
    // twice too long. The comparison is with a fresh SaveSegment, because the earlier bytes came
    // from SaveDatabase.
    again.assign(3, 0xcd);
    ASSERT_TRUE(PKe::SaveSegment(*loaded->GetSegment(), again).IsOk());
    std::vector<std::uint8_t> fresh;
    ASSERT_TRUE(PKe::SaveSegment(*loaded->GetSegment(), fresh).IsOk());
    EXPECT_EQ(again, fresh);
}

TEST(PKeStream, EmptyVectorStoresKindAndCountOnly) {
    PKeDatabase db;
    auto* n = new (nullptr, db.GetSegment()) TstNode();
    std::vector<std::uint8_t> empty, one;
    ASSERT_TRUE(PKe::SaveSegment(*db.GetSegment(), empty).IsOk());
    n->values = {5};
    ASSERT_TRUE(PKe::SaveSegment(*db.GetSegment(), one).IsOk());
    // One element adds its capacity, the element marker and the element.
    EXPECT_EQ(one.size() - empty.size(), 12u);
}

// Writes a stream by hand, with classes at version 0 and one class under a different base, and
// checks that the current classes fill in what the old layout lacks.
TEST(PKeStream, ReadsOlderVersionsAndMixedLevels) {
    PKeMetaType* ided = _GetMeta(static_cast<const PKeIDed*>(nullptr));
    PKeMetaType* vmeta = _GetMeta(static_cast<const PKeVMeta*>(nullptr));
    RawStream raw;
    // Class returns an index that the next call takes as its base, so bases have to be declared
    // before the classes derived from them.
    const auto cV = raw.Class(vmeta, 0, RawStream::kNone);
    const auto cI = raw.Class(ided, 0, cV);
    const auto cN = raw.Class(PKeMeta<TstNode>::Get(), 0, cI);
    const auto cG0 = raw.Class(PKeMeta<TstGroup>::Get(), 0, cN);
    const auto cR0 = raw.Class(PKeMeta<TstReparented>::Get(), 0, cI); // version 0 sat on PKeIDed
    // Levels nest from the derived class to its base: each Begin opens one level, and the base
    // levels are closed before the fields of the derived level follow. Fields must be written in
    // exactly the order in which TstNode reads them.
    auto node = [&](const wchar_t* name) {
        raw.Begin(); // TstNode
        raw.Begin(); // PKeIDed
        raw.Begin(); // PKeVMeta
        raw.End();
        raw.End();
        raw.Str(name);
        raw.F64(0.5);
        raw.U32(0); // parent
        raw.U32(0); // link
        raw.U32(0x30000002);
        raw.U32(0); // children
        raw.U32(0); // attr
        raw.U32(0x30000002);
        raw.U32(0); // values
        raw.U32(0x30000002);
        raw.U32(0);      // extra
        raw.U32(0xDEAD); // a later field this reader does not know: skipped by the level length
        raw.End();
    };
    raw.Object(cG0);
    raw.Begin();
    node(L"old group");
    raw.I32(17); // version 0: the count only
    raw.End();
    raw.Object(cR0);
    // Three levels are opened here, for TstReparented, PKeIDed and PKeVMeta. No TstNode level
    // exists in this layout, so the name inherited today has no source and is expected empty.
    raw.Begin();
    raw.Begin();
    raw.Begin();
    raw.End();
    raw.End();
    // Version 0 holds the mark as a double. It is expected as 41 after the load, so the reader has
    // to convert it.
    raw.F64(41.0);
    raw.End();
    const auto bytes = raw.Finish();

    PKeDatabase db;
    const WBxResult r = PKe::LoadSegment(bytes, *db.GetSegment());
    ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
    auto groups = ObjectsOf<TstGroup>(*db.GetSegment());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->name, L"old group");
    EXPECT_EQ(groups[0]->count, 17);
    // The old group stored no label and no scale. The loader has to supply "(old)" and 1.0, while
    // the count of 17 comes from the stream.
    EXPECT_EQ(groups[0]->label, L"(old)");
    EXPECT_EQ(groups[0]->scale, 1.0f);
    EXPECT_EQ(groups[0]->GetMeta(), PKeMeta<TstGroup>::Get());
    auto moved = ObjectsOf<TstReparented>(*db.GetSegment());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->mark, 41);
    EXPECT_TRUE(moved[0]->name.IsEmpty());
}

// Each case builds a stream with one defect and names the exact code it must produce, so that a
// refusal for some other reason counts as a failure too.
TEST(PKeStream, RefusesWhatItCannotReadAndChangesNothing) {
    PKeMetaType* ided = _GetMeta(static_cast<const PKeIDed*>(nullptr));
    PKeMetaType* vmeta = _GetMeta(static_cast<const PKeVMeta*>(nullptr));
    struct Case {
        const char* what;
        std::uint32_t code;
        std::function<void(RawStream&)> build;
    };
    const std::vector<Case> cases = {
        {"unknown class", PKeStreamError::kUnknownClass,
         [](RawStream& raw) {
             raw.Class(WBxGUID{1, 2, 3, {}}, 0, RawStream::kNone, {}, L"Nobody");
         }},
        {"newer class", PKeStreamError::kNewerClass,
         [&](RawStream& raw) {
             const auto v = raw.Class(vmeta, 0, RawStream::kNone);
             const auto i = raw.Class(ided, 0, v);
             // Version 5 is above the one the program knows for TstNode. The refusal is due at the
             // class table, so no object needs to be written.
             raw.Class(PKeMeta<TstNode>::Get(), 5, i);
         }},
        {"abstract class", PKeStreamError::kAbstractClass,
         [&](RawStream& raw) {
             const auto v = raw.Class(vmeta, 0, RawStream::kNone);
             const auto i = raw.Class(ided, 0, v);
             const auto a = raw.Class(PKeMeta<TstAbstract>::Get(), 0, i);
             // The class itself is known and its version fits. Only the attempt to create an
             // object of it can fail, and the body is left empty for that reason.
             raw.Object(a);
             raw.Begin();
             raw.End();
         }},
        {"index out of range", PKeStreamError::kBadIndex,
         [&](RawStream& raw) {
             const auto v = raw.Class(vmeta, 0, RawStream::kNone);
             const auto i = raw.Class(ided, 0, v);
             const auto n = raw.Class(PKeMeta<TstNode>::Get(), 0, i);
             raw.Object(n);
             raw.Begin();
             raw.Begin();
             raw.Begin();
             raw.End();
             raw.End();
             raw.Str(L"x");
             raw.F64(0);
             // The level closes right after this field. The remaining fields can be left out,
             // because the expected code is that of the index.
             raw.U32(5); // parent: there is one object only
             raw.End();
         }},
        {"count beyond the stream", PKeStreamError::kBadCount,
         [&](RawStream& raw) {
             const auto v = raw.Class(vmeta, 0, RawStream::kNone);
             const auto i = raw.Class(ided, 0, v);
             const auto n = raw.Class(PKeMeta<TstNode>::Get(), 0, i);
             raw.Object(n);
             raw.Begin();
             raw.Begin();
             raw.Begin();
             raw.End();
             raw.End();
             // A length of 2147483647 is announced with no characters behind it. The count must be
             // checked against the bytes that remain before memory is set aside for it.
             raw.U32(0x7FFFFFFF); // the name's length
             raw.End();
         }},
    };
    for (const Case& c : cases) {
        RawStream raw;
        c.build(raw);
        PKeDatabase db;
        // An object that was there before the load shows both halves of the rule: the count must
        // stay at 1, so the refused load neither leaves objects behind nor removes existing ones.
        auto* kept = new (nullptr, db.GetSegment()) TstNode();
        kept->name = L"kept";
        const WBxResult r = PKe::LoadSegment(raw.Finish(), *db.GetSegment());
        EXPECT_FALSE(r.IsOk()) << c.what;
        EXPECT_EQ(r.Code(), c.code) << c.what << ": " << r.Describe().ToUtf8();
        EXPECT_EQ(db.GetSegment()->ObjectCount(), 1u) << c.what;
    }
}

TEST(PKeStream, IndexOfTheWrongClassLoadsAsAFailure) {
    // A node whose counted attribute index names another node.
    PKeDatabase db;
    auto* a = new (nullptr, db.GetSegment()) TstNode();
    auto* b = new (nullptr, db.GetSegment()) TstNode();
    // The attribute is created without naming a segment. It is stored because a refers to it, and
    // takes index 3 after the segment's own two objects.
    a->SetAttr(new TstAttr(1));
    (void)b;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*db.GetSegment(), bytes).IsOk());
    // Objects: 1 = a, 2 = b, 3 = the attribute. Point a's attribute at b.
    const std::uint8_t three[4] = {3, 0, 0, 0};
    bool patched = false;
    // The search starts at 40, behind the three 8-byte section offsets at 16, 24 and 32, so it
    // cannot alter the header. It moves byte by byte and stops at the first match.
    for (std::size_t i = 40; i + 4 <= bytes.size() && !patched; ++i) {
        if (std::memcmp(&bytes[i], three, 4) == 0) {
            // Indices are stored with the low byte first, so changing this one byte turns 3, 0, 0,
            // 0 into 2, 0, 0, 0, the index of b.
            bytes[i] = 2;
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    // Without a new checksum the load would end with kChecksum and never reach the check of the
    // attribute's class.
    RawStream::RepairChecksum(bytes);
    PKeDatabase into;
    const WBxResult r = PKe::LoadSegment(bytes, *into.GetSegment());
    EXPECT_EQ(r.Code(), PKeStreamError::kBadClass);
    EXPECT_EQ(into.GetSegment()->ObjectCount(), 0u);

    // Loaded together with a sound stream whose pointers were not fixed yet: that one's fields still
    // hold stored indices, and undoing the load must not follow them.
    PKeDatabase good;
    auto* holder = new (nullptr, good.GetSegment()) TstNode();
    holder->SetAttr(new TstAttr(2));
    holder->extra.push_back(new TstAttr(3));
    // The list does not count its entries, so the reference it stands for is added by hand, as in
    // BuildDocument.
    holder->extra.back()->AddRef();
    std::vector<std::uint8_t> sound;
    ASSERT_TRUE(PKe::SaveSegment(*good.GetSegment(), sound).IsOk());
    // Taken once all source attributes exist, so an equal count after the run means that each
    // attribute the session created was destroyed again.
    const int attrs = TstAttr::s_alive;
    PKeDatabase into1, into2;
    PKe::LoadSession session;
    // The bad stream goes in first, so that its pointers fail while those of the second stream are
    // still stored indices.
    session.Add(bytes, *into1.GetSegment());
    session.Add(sound, *into2.GetSegment());
    // One bad stream fails the whole session, and both target segments must end up empty,
    // including the one whose own stream is sound.
    EXPECT_EQ(session.Run().Code(), PKeStreamError::kBadClass);
    EXPECT_EQ(into1.GetSegment()->ObjectCount() + into2.GetSegment()->ObjectCount(), 0u);
    EXPECT_EQ(TstAttr::s_alive, attrs);
}

namespace {

// Copies the bytes because the offset need not be aligned for a 64-bit read. The caller must make
// sure that at + 8 lies within the vector.
std::uint64_t Get64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint64_t v = 0;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

/// The stream with the rest of the section that holds `at` (records, class table or path table) taken out
/// from `at` on, and the section offsets of the header and the checksum made to fit.
std::vector<std::uint8_t> CutSection(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    constexpr std::size_t kClassOffset = 16, kPathOffset = 24, kTrailerOffset = 32;
    const std::uint64_t classes = Get64(bytes, kClassOffset), paths = Get64(bytes, kPathOffset),
                        trailer = Get64(bytes, kTrailerOffset);
    // The sections lie in the order records, class table, path table, trailer. A path offset of 0
    // means there is no path table, in which case the class table runs up to the trailer.
    std::uint64_t end = trailer;
    if (at < classes)
        end = classes;
    else if (paths != 0 && at < paths)
        end = paths;
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    cut.insert(cut.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
    for (const std::size_t field : {kClassOffset, kPathOffset, kTrailerOffset}) {
        std::uint64_t offset = Get64(bytes, field);
        // A section that starts exactly at the end of the gap moves too, hence >= and not >. An
        // absent path table keeps its 0, which would otherwise wrap around.
        if (offset != 0 && offset >= end)
            offset -= end - at;
        std::memcpy(cut.data() + field, &offset, 8);
    }
    // Has to come last, as the checksum must cover the header offsets just rewritten.
    RawStream::RepairChecksum(cut);
    return cut;
}

} // namespace

TEST(PKeStream, EveryTruncationAndCorruptionLoadsOrFailsCleanly) {
    PKeDatabase db;
    BuildDocument(db);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(db, bytes).IsOk());
    // The attributes of the source document are alive during the whole test and are included in
    // this number, so later counts must equal it and not zero.
    const int attrsBefore = TstAttr::s_alive;

    // Each section cut short at every byte, with the header and trailer made to fit the shorter stream,
    // so that the reader of the records, the class table or the path table meets the cut itself.
    std::set<std::uint32_t> codes;
    // The lower bound keeps the 40-byte header whole, as CutSection requires, and the upper one
    // stops before the last 8 bytes, which hold the checksum.
    for (std::size_t cut = 40; cut + 8 < bytes.size(); ++cut) {
        const std::vector<std::uint8_t> part = CutSection(bytes, cut);
        WBxResult r;
        EXPECT_EQ(PKe::LoadDatabase(part, &r), nullptr) << cut;
        EXPECT_FALSE(r.IsOk()) << cut;
        // Either of these two codes would mean that the load stopped before a section reader met
        // the cut, and the loop would then prove nothing about those readers.
        EXPECT_NE(r.Code(), PKeStreamError::kBadHeader) << cut << ": " << r.Describe().ToUtf8();
        EXPECT_NE(r.Code(), PKeStreamError::kChecksum) << cut;
        EXPECT_EQ(TstAttr::s_alive, attrsBefore) << cut;
        codes.insert(r.Code());
    }
    EXPECT_TRUE(codes.count(PKeStreamError::kTruncated) || codes.count(PKeStreamError::kOverrun));
    // A stream cut anywhere, its header unchanged, is refused before anything is read.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // Starts with an empty vector, so the repair is also called on streams too short to hold a
        // header or a checksum.
        RawStream::RepairChecksum(part);
        WBxResult r;
        EXPECT_EQ(PKe::LoadDatabase(part, &r), nullptr) << cut;
        EXPECT_FALSE(r.IsOk());
    }
    // The fixed seed gives the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    int loadedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bad = bytes;
        const int flips = 1 + static_cast<int>(random() % 4);
        // Each pass flips one bit at a position from 40 up to 9 bytes before the end. A stream of
        // 1000 bytes has 952 candidates, 40 to 991, which spares the header and the checksum.
        for (int f = 0; f < flips; ++f)
            bad[40 + random() % (bad.size() - 48)] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        RawStream::RepairChecksum(bad);
        WBxResult r;
        auto loaded = PKe::LoadDatabase(bad, &r);
        if (loaded) {
            ++loadedCount;
            // A document that loads in spite of its damage has to be consistent enough to be saved
            // again.
            std::vector<std::uint8_t> resaved;
            EXPECT_TRUE(PKe::SaveDatabase(*loaded, resaved).IsOk());
        } else {
            EXPECT_FALSE(r.IsOk());
        }
    }
    EXPECT_GT(loadedCount, 0); // corrupt values that still fit are read as values
    EXPECT_EQ(TstAttr::s_alive, attrsBefore);

    // Without the repair, the checksum catches any change.
    std::vector<std::uint8_t> flipped = bytes;
    flipped[60] ^= 1;
    WBxResult r;
    EXPECT_EQ(PKe::LoadDatabase(flipped, &r), nullptr);
    EXPECT_EQ(r.Code(), PKeStreamError::kChecksum);
}

namespace {
/// A migrator of the nodes that enlisted in their restore; it records what it saw, may defer the
/// deletion of one node, and may fail.
struct NodeMigrator : PKeSegmentMigrator {
    NodeMigrator() : PKeSegmentMigrator(L"NodeMigrator") {}
    const void* ContextKey() const override { return &TstNode::s_migrationKey; }
    WBxResult Migrate(PKeSegmentMigrationContext* c) override {
        // The cast gives null for any other kind of context. The loop condition then skips the
        // nodes, while the run is still counted.
        auto* refs = dynamic_cast<PKeSegmentMigrationContextPKeRef*>(c);
        for (std::uint32_t i = 0; refs && i < refs->Objects(); ++i) {
            auto* n = static_cast<TstNode*>(refs->Object(i).GetTarget());
            restoredBeforeMigration += n ? n->restored : 0;
            new PKeMigrationPacket(n); // left for the loader to drop
            if (deferDeletion && n) {
                // The handle is set before the deletion is requested, so that it can show the node
                // alive now and gone once the load is over.
                deferred = n;
                // The pointer is converted to PKeVMeta* before it becomes void*, because the
                // callback converts it back to that same type. Passing a TstNode* would break this
                // if the two addresses differed.
                PKe::DeleteASAP(static_cast<PKeVMeta*>(n), [](void* p) { delete static_cast<PKeVMeta*>(p); });
                aliveAfterDeferring = deferred.HasTarget();
                // Clears the flag so that just one node is deleted, whichever segment is migrated
                // first.
                deferDeletion = false;
            }
        }
        ++runs;
        return failure;
    }
    int runs = 0;
    int restoredBeforeMigration = 0;
    bool deferDeletion = false;
    bool aliveAfterDeferring = false;
    PKeRef<TstNode> deferred;
    WBxResult failure;
};
// Resets the static flag even when an ASSERT leaves the test early. Otherwise nodes restored in
// later tests would go on enlisting.
struct Enlist {
    Enlist() { TstNode::s_enlistForMigration = true; }
    ~Enlist() { TstNode::s_enlistForMigration = false; }
};
} // namespace

TEST(PKeStream, PhasesSpanTheSegmentsLoadedTogether) {
    PKeDatabase db1, db2;
    new (nullptr, db1.GetSegment()) TstNode();
    new (nullptr, db2.GetSegment()) TstNode();
    new (nullptr, db2.GetSegment()) TstNode();
    std::vector<std::uint8_t> s1, s2;
    ASSERT_TRUE(PKe::SaveSegment(*db1.GetSegment(), s1).IsOk());
    ASSERT_TRUE(PKe::SaveSegment(*db2.GetSegment(), s2).IsOk());

    const Enlist enlist;
    // Constructing the migrator ahead of the load is all the tests do to have it called; its
    // ContextKey has to be the key under which the nodes enlist.
    NodeMigrator migrator;
    migrator.deferDeletion = true;
    PKeDatabase into1, into2;
    // Outside a running load there is no context to enlist in, so the request gives null even with
    // the flag set.
    EXPECT_EQ(PKe::SegmentMigrationContext(into1.GetSegment(), &TstNode::s_migrationKey, true), nullptr);
    PKe::LoadSession session;
    session.Add(s1, *into1.GetSegment());
    session.Add(s2, *into2.GetSegment());
    ASSERT_TRUE(session.Run().IsOk());
    EXPECT_EQ(migrator.runs, 2);                    // once per segment
    EXPECT_EQ(migrator.restoredBeforeMigration, 3); // every object of both restored first
    EXPECT_TRUE(migrator.aliveAfterDeferring);      // deletion waits for the pass to end
    EXPECT_FALSE(migrator.deferred.HasTarget());
    // Three nodes were loaded, one and two, and the deferred deletion removed one of them.
    EXPECT_EQ(into1.GetSegment()->ObjectCount() + into2.GetSegment()->ObjectCount(), 2u);
    // Migrate created a packet for each node and freed none, so an empty manager shows that the
    // loader dropped them.
    EXPECT_TRUE(PKeMigrationPacket::GetManager()->empty());
}

TEST(PKeStream, AFailedMigrationFailsTheLoadAndLeavesNothing) {
    PKeDatabase db;
    auto* n = new (nullptr, db.GetSegment()) TstNode();
    n->SetAttr(new TstAttr(1));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*db.GetSegment(), bytes).IsOk());

    const Enlist enlist;
    NodeMigrator migrator;
    migrator.failure = WBxErrorN(0x1234, L"cannot migrate");
    PKeDatabase into;
    auto* before = new (nullptr, into.GetSegment()) TstNode();
    const int attrs = TstAttr::s_alive;
    const WBxResult r = PKe::LoadSegment(bytes, *into.GetSegment());
    EXPECT_EQ(r.Code(), 0x1234u);
    // Compares the object list itself and not its length, so the survivor must be the very node
    // that was there before the load.
    EXPECT_EQ(into.GetSegment()->Objects(), std::vector<PKeVMeta*>{before});
    EXPECT_EQ(TstAttr::s_alive, attrs);
}

TEST(PKeStream, ASaveThatRunsOutOfRoomIsReportedAndKeepsTheEarlierDocument) {
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("pke-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "doc.tnd";
    {
        PKeDatabase first;
        BuildDocument(first);
        ASSERT_TRUE(PKe::SaveDatabaseFile(first, path).IsOk());
    }
    const auto earlier = std::filesystem::file_size(path);
    PKeDatabase bigger;
    // Four copies make the new document outgrow the small margin allowed below, so that the write
    // is sure to hit the limit.
    for (int copies = 0; copies < 4; ++copies)
        BuildDocument(bigger);

    // The disk takes only a little more than the earlier document.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowers only the soft limit. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    small.rlim_cur = earlier + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit applies to every file the process writes, so the result is only kept here and
    // checked after limit and handler are back in place.
    const WBxResult cut = PKe::SaveDatabaseFile(bigger, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);

    EXPECT_EQ(cut.Code(), PKeStreamError::kFile) << cut.Describe().ToUtf8();
    WBxResult r;
    auto loaded = PKe::LoadDatabaseFile(path, &r);
    ASSERT_TRUE(loaded) << r.Describe().ToUtf8();
    ExpectDocument(*loaded);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1u) << "the cut temporary file is removed";
    std::filesystem::remove_all(dir);
}

TEST(PKeStream, FilesAreReplacedWholeAndChecked) {
    const auto dir = std::filesystem::temp_directory_path() / ("pke-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "doc.tnd";
    PKeDatabase db;
    BuildDocument(db);
    ASSERT_TRUE(PKe::SaveDatabaseFile(db, path).IsOk());
    ASSERT_TRUE(PKe::SaveDatabaseFile(db, path).IsOk()); // replaces the first
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary left beside it
    WBxResult r;
    auto loaded = PKe::LoadDatabaseFile(path, &r);
    ASSERT_TRUE(loaded) << r.Describe().ToUtf8();
    ExpectDocument(*loaded);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 50 lies behind the 40-byte header, and the file keeps its length, so only the
        // checksum can reveal the change. The inner block closes the stream, which writes the byte
        // out before the load.
        f.seekp(50);
        f.put('\x7f');
    }
    EXPECT_EQ(PKe::LoadDatabaseFile(path, &r), nullptr);
    EXPECT_EQ(r.Code(), PKeStreamError::kChecksum);
    EXPECT_EQ(PKe::LoadDatabaseFile(dir / "missing.tnd", &r), nullptr);
    EXPECT_EQ(r.Code(), PKeStreamError::kFile);
    std::filesystem::remove_all(dir);
}

TEST(PKeDatabase, UnloadedHandlesLoadTheirDatabaseAndKeepTheirIdentity) {
    PKeDatabase db(L"doc");
    BuildDocument(db);
    TstGroup* root = ObjectsOf<TstGroup>(*db.GetSegment())[0];
    PKeRef<TstNode> child = root->children[0];
    const PKeRef<TstNode> copy = child;
    // The transient node has a handle but is not stored, which sets it apart from child: one
    // handle dies with the unload and the other stays valid.
    auto* scratch = new (nullptr, db.GetSegment()) TstNode();
    scratch->SetTransient();
    const PKeRef<TstNode> transient(scratch);

    ASSERT_TRUE(db.Unload().IsOk());
    EXPECT_TRUE(db.IsUnloaded());
    EXPECT_EQ(db.GetSegment()->ObjectCount(), 0u);
    EXPECT_FALSE(child.IsLoaded());
    // Unloaded and dead are separate states. The handle still has a target and knows its database
    // and segment, although no object is in memory.
    EXPECT_TRUE(child.HasTarget());
    EXPECT_EQ(PKe::DatabaseOf(child), &db);
    EXPECT_EQ(PKe::SegmentOf(child), db.GetSegment());
    EXPECT_FALSE(transient.HasTarget()); // not stored: it died

    // The unload destroyed the objects, so raw pointers such as root must not be used from here
    // on. Handles remain usable, and objects are looked up afresh.
    TstNode* back = child.GetTarget(); // loads the database
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(db.IsUnloaded());
    EXPECT_EQ(back->name, L"a");
    EXPECT_EQ(child, copy);
    // References read with the objects share the handles' identity.
    TstNode* b = ObjectsOf<TstGroup>(*db.GetSegment())[0]->children[1].GetTarget();
    EXPECT_EQ(b->link, child);
    ExpectDocument(db);
}

namespace {
/// Keeps a map of node handles to use counts, as a data set remembers the nodes that show it.
class TstUsers : public PKeIDed {
public:
    TstUsers() = default;
    explicit TstUsers(const PKeStream*) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<TstUsers>::Get(); }
    std::map<PKeRef<TstNode>, std::int32_t> users;
    std::vector<std::pair<PKeRef<TstNode>, std::int32_t>> pending;
    void Save(PKeStream& s) const {
        PKeSaveBase(this, s);
        PKeSaveRefMap(s, users);
    }
    void Load(PKeStream& s) {
        PKeLoadBase(this, s);
        // The saved map starts with a kind and a count, which are read here before the pairs. The
        // order must match what PKeSaveRefMap writes.
        PKeTypeCode kind;
        std::uint32_t count = 0;
        s.Read(kind);
        s.Read(count);
        PKeLoadRefPairs(s, pending, count);
    }
    void FixPtrs(PKeMetaContext& c) {
        PKeFixBase(this, c);
        PKeFixRefPairs(pending, users, c);
    }
};
} // namespace
PKeMetaType* _InitMeta(const TstUsers*) {
    return PKeMeta<TstUsers>::InitPersistent<PKeIDed>(L"TstUsers", 0, 0xF18, {0x7e570017, 1, 2, 3}, &kTestLibrary, {});
}

TEST(PKeStream, MapsOfReferencesAndWhatCanBeStored) {
    // Registers the class before any object of it is made, saved or loaded.
    _InitMeta(static_cast<const TstUsers*>(nullptr));
    PKeDatabase db;
    auto* a = new (nullptr, db.GetSegment()) TstNode();
    auto* b = new (nullptr, db.GetSegment()) TstNode();
    a->name = L"a";
    b->name = L"b";
    auto* users = new (nullptr, db.GetSegment()) TstUsers();
    users->users[PKeRef<TstNode>(a)] = 2;
    users->users[PKeRef<TstNode>(b)] = 5;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*db.GetSegment(), bytes).IsOk());
    PKeDatabase into;
    ASSERT_TRUE(PKe::LoadSegment(bytes, *into.GetSegment()).IsOk());
    auto loaded = ObjectsOf<TstUsers>(*into.GetSegment());
    ASSERT_EQ(loaded.size(), 1u);
    // The loaded keys are handles to new nodes and cannot equal those of a and b, so the
    // comparison goes by node name.
    std::map<WBxString16, std::int32_t> seen;
    for (const auto& [node, uses] : loaded[0]->users)
        seen[node->name] = uses;
    EXPECT_EQ(seen, (std::map<WBxString16, std::int32_t>{{L"a", 2}, {L"b", 5}}));

    auto* transient = new (nullptr, db.GetSegment()) TstNode();
    transient->SetTransient();
    // Lives on the stack and belongs to no segment, so it cannot be stored and the segment lookup
    // gives null.
    TstCompiledNode compiled;
    EXPECT_TRUE(PKe::CanPersist(a));
    EXPECT_FALSE(PKe::CanPersist(transient));
    EXPECT_FALSE(PKe::CanPersist(&compiled));
    EXPECT_FALSE(PKe::CanPersist(nullptr));
    EXPECT_EQ(PKeSegmentType::FindDCSegment(a), db.GetSegment());
    EXPECT_EQ(PKeSegmentType::FindDCSegment(&compiled), nullptr);
}
