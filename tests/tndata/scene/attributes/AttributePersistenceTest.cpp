/*
 * Checks that scene attributes survive saving and loading, in the current form and in older stored
 * forms. One test saves a live database, loads the bytes and compares the attributes. The others
 * assemble bytes with HandStream: class entries first, because records refer to their indices,
 * then the object records, then Finish. AttributeClasses supplies the base entries and record
 * parts that several tests share. Objects are numbered from 1 in the order of the Object calls and
 * 0 means null, so a record may name an object that is written after it.
 */
#include "AttributeTestSupport.h"
#include "pke/Migration.h"
#include "pke/Persist.h"
#include "pke/ufr/Rep.h"
#include "primattr/PrimAttrStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/paths/PersistentScenePath.h"
#include "support/pke/SegmentObjects.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <memory>

namespace {

/// Writes object streams by hand, as older writers did.
class HandStream {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // Appends one entry to the class table and returns its index, counted from 0. The parent and
    // the embedded classes are given by index, so their entries have to be made first. Calling it
    // twice for one class with different versions gives two entries, and a record picks its layout
    // by the index it names.
    std::uint32_t Class(const PKeMetaType* meta, std::uint16_t version, std::uint32_t parent,
                        std::vector<std::uint32_t> embedded = {}) {
        const WBxGUID& g = meta->GetClassGUID();
        Put(m_classes, g.Data1);
        Put(m_classes, g.Data2);
        Put(m_classes, g.Data3);
        m_classes.insert(m_classes.end(), g.Data4.begin(), g.Data4.end());
        Put(m_classes, version);
        Put(m_classes, parent);
        Put(m_classes, static_cast<std::uint16_t>(embedded.size()));
        for (std::uint32_t e : embedded)
            Put(m_classes, e);
        PutString(m_classes, meta->GetName());
        return m_classCount++;
    }
    // Starts an object record with its class index. The fields follow between Begin and End, and
    // the record takes the next object number: the first call makes object 1.
    void Object(std::uint32_t classIndex) {
        ++m_objects;
        U32(classIndex);
    }
    // Opens a length-prefixed part: it remembers where the four length bytes lie and writes zero
    // there until End knows the size. Offsets are kept rather than pointers, since the body vector
    // may move its storage as it grows.
    void Begin() {
        m_open.push_back(m_body.size());
        U32(0);
    }
    // Closes the innermost open part. The length leaves out its own four bytes: a part begun at
    // offset 100 and ended at body size 112 gets 112 - 100 - 4 = 8. Calls must pair up with Begin,
    // since back() on an empty vector is undefined.
    void End() {
        const std::size_t at = m_open.back();
        m_open.pop_back();
        const auto length = static_cast<std::uint32_t>(m_body.size() - at - 4);
        std::memcpy(m_body.data() + at, &length, 4);
    }
    void U8(std::uint8_t v) { Put(m_body, v); }
    void U32(std::uint32_t v) { Put(m_body, v); }
    void I32(std::int32_t v) { Put(m_body, v); }
    void F32(float v) { Put(m_body, v); }
    void F64(double v) { Put(m_body, v); }
    void Str(const WBxString16& s) { PutString(m_body, s); }
    /// A vector of references or pointers (object indices).
    void Indices(std::initializer_list<std::uint32_t> indices, std::uint32_t marker) {
        // Two indices take 24 bytes: this value, the count, the count again, the marker and the
        // two numbers. An empty list stops after the first count and takes 8 bytes.
        U32(0x30000002u);
        U32(static_cast<std::uint32_t>(indices.size()));
        if (indices.size() == 0)
            return;
        U32(static_cast<std::uint32_t>(indices.size()));
        U32(marker);
        for (std::uint32_t i : indices)
            U32(i);
    }
    // Joins header, body and class table and appends the checksum. The 40 header bytes are
    // reserved first so that offsets count from the start of the stream: with a body of 60 bytes
    // the class table begins at 100. Parts must be closed before this call, or their lengths
    // remain 0.
    std::vector<std::uint8_t> Finish() const {
        std::vector<std::uint8_t> out(40, 0);
        out.insert(out.end(), m_body.begin(), m_body.end());
        const std::uint64_t classOffset = out.size();
        out.insert(out.end(), m_classes.begin(), m_classes.end());
        const std::uint64_t trailer = out.size();
        const std::uint32_t magic = 0x53454B50u;
        const std::uint16_t format = 1;
        std::memcpy(out.data(), &magic, 4);
        std::memcpy(out.data() + 4, &format, 2);
        std::memcpy(out.data() + 8, &m_objects, 4);
        std::memcpy(out.data() + 12, &m_classCount, 4);
        std::memcpy(out.data() + 16, &classOffset, 8);
        std::memcpy(out.data() + 32, &trailer, 8);
        // The header has to be complete here, because the hash covers it together with the body
        // and the class table. The trailer offset was taken before the eight hash bytes are added,
        // so it points at them.
        const std::uint64_t sum = XXH3_64bits(out.data(), out.size());
        out.resize(out.size() + 8);
        std::memcpy(out.data() + out.size() - 8, &sum, 8);
        return out;
    }

private:
    // Appends the raw bytes of a value in the machine's own byte order. The width comes from the
    // deduced type, so callers cast or use typed parameters to fix how many bytes are written.
    template <class T> static void Put(std::vector<std::uint8_t>& to, T v) {
        const auto at = to.size();
        to.resize(at + sizeof v);
        std::memcpy(to.data() + at, &v, sizeof v);
    }
    static void PutString(std::vector<std::uint8_t>& to, const WBxString16& s) {
        const std::u16string units = s.ToUtf16();
        Put(to, static_cast<std::uint32_t>(units.size()));
        for (char16_t c : units)
            Put(to, static_cast<std::uint16_t>(c));
    }
    std::vector<std::uint8_t> m_body, m_classes;
    std::vector<std::size_t> m_open;
    std::uint32_t m_objects = 0, m_classCount = 0;
};

/// The attribute's users make it; it is stored as the attribute itself.
class MadePrimAttrStack : public TNxScenePrimAttrStack {
public:
    MadePrimAttrStack() = default;
};

// The null pointer carries nothing but its type, which selects the overload of _GetMeta; no object
// of T is needed.
template <class T> PKeMetaType* MetaOf() { return _GetMeta(static_cast<const T*>(nullptr)); }

constexpr std::uint32_t kPlainMarker = 0x4FFFFFFFu;
constexpr std::uint32_t kObjectMarker = 0x10000000u;

/// The class table entries that every stored scene attribute stands on.
struct AttributeClasses {
    // Adds seven entries, parents before children, because a child needs the index its parent's
    // call returned. Construct it before adding classes that name these as parents; on a fresh
    // stream the entries get 0 to 6 and the next class gets 7.
    explicit AttributeClasses(HandStream& s) {
        vmeta = s.Class(MetaOf<PKeVMeta>(), 0, HandStream::kNone);
        ided = s.Class(MetaOf<PKeIDed>(), 0, vmeta);
        counted = s.Class(MetaOf<PKeCountedObj>(), 0, vmeta);
        priority = s.Class(MetaOf<TNxAttributePriority>(), 0, HandStream::kNone);
        attribute = s.Class(MetaOf<TNxAttribute>(), 0, counted, {priority});
        sceneNode = s.Class(MetaOf<TNxSceneNode>(), 0, ided);
        group = s.Class(MetaOf<TNxGroupNode>(), 0, sceneNode);
    }
    /// The levels of a `TNxAttribute` part.
    void AttributeLevel(HandStream& s, std::int32_t value, bool docSpecific) const {
        // The nesting follows the class chain: the base part comes first inside its derived part.
        // The vmeta part has length 0, counted has 4 (the length field of vmeta), and the whole
        // attribute part 8 + 4 + 8 + 1 = 21.
        s.Begin();
        s.Begin(); // counted
        s.Begin(); // vmeta
        s.End();
        s.End();
        s.U32(priority);
        s.Begin();
        s.I32(value);
        s.End();
        s.U8(docSpecific ? 1 : 0);
        s.End();
    }
    // Writes a complete object, so the call takes the next object number, and its place among the
    // other records decides which index reaches this node.
    void GroupRecord(HandStream& s) const {
        s.Object(group);
        s.Begin();
        s.Begin(); // scene node
        s.Begin(); // ided
        s.Begin(); // vmeta
        s.End();
        s.End();
        s.U32(0); // flags
        s.U32(0); // no attribute stack
        s.U8(1);  // compilable
        s.End();
        s.U32(0x30000003u); // children
        s.U32(0);
        s.End();
    }
    std::uint32_t vmeta, ided, counted, priority, attribute, sceneNode, group;
};

class AttributePersistence : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAttributeTestMetas();
        doc = std::make_unique<PKeDatabase>(L"persist-doc");
    }
    std::unique_ptr<PKeDatabase> doc;
};

// Pushes ten attributes that can be stored, then a mark and two that cannot, and expects the ten
// back in push order. The loaded entries are checked by index, so inserting an attribute above
// shifts the indices below.
TEST_F(AttributePersistence, EveryKindRoundTripsAndStacksLeaveOutWhatCannotBeStored) {
    PKeSegment* seg = doc->GetSegment();
    auto* root = MakeIn<TestRootNode>(seg);
    auto* child = MakeIn<TNxGroupNode>(seg);
    root->AddChild(child);
    UFRx::RepOf(doc.get())->SetRoot(1, PKeRefBase(root));
    TNxAttributeStack* stack = StackOf(root);
    auto add = [&](TNxAttribute* a) { stack->Push(SmartPtr<TNxAttribute>(a)); };

    auto* visibility = MakeIn<TNxSceneVisibilityAttr>(seg, false);
    visibility->SetPriority(-4);
    visibility->SetDocSpecific(true);
    visibility->SetPendingPath(PathOf({child}));
    visibility->AddExceptionPath(PathOf({child}));
    add(visibility);
    add(MakeIn<TNxSceneSelectabilityAttr>(seg, false));
    add(MakeIn<TNxVisualStyleAttr>(seg, 7u));
    auto* slicing = MakeIn<TNxSceneSlicingAttr>(seg);
    slicing->SetRefNode(PKeRef<TNxSceneNode>(child));
    slicing->SetPlane(1, BqGePlane(BqGePoint3d(0, 0, 2), BqGeVector3d(0, 1, 0)));
    slicing->SetSlicingMode(TNxSceneSlicingAttr::eThreeQuarterSpace);
    add(slicing);
    auto* cap = MakeIn<TNxSceneSliceCapAttr>(seg);
    QGxMaterial material;
    material.SetShininess(0.25f);
    cap->SetCapMaterial(material);
    cap->SetSlicingMode(TNxSceneSlicingAttr::eHalfSpace);
    add(cap);
    auto* section = MakeIn<TNxSectionViewAttr>(seg);
    QGxSectionPlaneDescs planes;
    planes.Get().push_back({BqGePlane(BqGePoint3d(1, 0, 0), BqGeVector3d(1, 0, 0)), false, 3});
    section->SetPlaneDescs(planes);
    section->SetSlicingMode(TNxSectionViewAttr::eQuarter);
    add(section);
    add(MakeIn<TNxSectionViewAttr>(seg)); // no planes, then the capping style still loads
    add(MakeIn<TNxEditTargetAttr>(seg));
    add(MakeIn<PMxPartRoleAttr>(seg, PMxPartRole::eBackground));
    // Passing the meta of the base class makes the object count as TNxScenePrimAttrStack when
    // stored, although its C++ type is the local helper.
    auto* prim = new (MetaOf<TNxScenePrimAttrStack>(), seg) MadePrimAttrStack();
    prim->SetPrimAttrStack(MakeIn<TNxPrimAttrStack>(seg));
    add(prim);
    stack->Mark();
    add(MakeIn<TNxSceneVisibilityAttr>(PKe::TransientSegment(), false)); // another segment
    add(MakeIn<TNxLightWeightSceneAttr>(seg, true));                     // never stored
    const std::size_t held = stack->GetStack().size();

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(*doc, bytes).IsOk());
    // Leaving entries out of the stream must not remove them from the live stack.
    EXPECT_EQ(stack->GetStack().size(), held);
    WBxResult result;
    // The source database is still alive here, and the copy gets a name of its own. Both are
    // needed at once, since the section view below is compared with its original.
    auto loaded = PKe::LoadDatabase(bytes, &result, L"persist-doc-2");
    ASSERT_TRUE(loaded) << result.Describe().ToUtf8();
    auto* root2 = static_cast<TNxGroupNode*>(UFRx::RepOf(loaded.get())->Root(1).GetTarget());
    ASSERT_NE(root2, nullptr);
    const auto& entries = root2->GetAttributeStack()->GetStack();
    ASSERT_EQ(entries.size(), 10u);
    // The loaded paths run through the loaded child, so the expected paths are built from it and
    // not from the child in doc.
    const PKeRef<TNxSceneNode> child2 = root2->GetChildren()[0];

    const auto* v = dynamic_cast<const TNxSceneVisibilityAttr*>(entries[0].Get());
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->IsVisible());
    EXPECT_EQ(v->GetPriority().GetPriority(), -4);
    EXPECT_TRUE(v->IsDocSpecific());
    EXPECT_EQ(*v->GetOccurrencePath(), PathOf({child2.GetTarget()}));
    ASSERT_EQ(v->GetExceptionPaths().size(), 1u);
    EXPECT_FALSE(v->IsTransient());
    EXPECT_FALSE(dynamic_cast<const TNxSceneSelectabilityAttr*>(entries[1].Get())->IsSelectable());
    EXPECT_EQ(dynamic_cast<const TNxVisualStyleAttr*>(entries[2].Get())->GetVisualStyle(), 7u);
    const auto* s = dynamic_cast<const TNxSceneSlicingAttr*>(entries[3].Get());
    EXPECT_EQ(s->GetRefNode(), child2);
    EXPECT_EQ(s->GetPlane(1), BqGePlane(BqGePoint3d(0, 0, 2), BqGeVector3d(0, 1, 0)));
    EXPECT_EQ(s->GetSlicingMode(), TNxSceneSlicingAttr::eThreeQuarterSpace);
    const auto* c = dynamic_cast<const TNxSceneSliceCapAttr*>(entries[4].Get());
    EXPECT_EQ(c->GetCapMaterial(), material);
    EXPECT_EQ(c->GetSlicingMode(), TNxSceneSlicingAttr::eHalfSpace);
    const auto* sv = dynamic_cast<const TNxSectionViewAttr*>(entries[5].Get());
    EXPECT_TRUE(*sv == *section);
    const auto* empty = dynamic_cast<const TNxSectionViewAttr*>(entries[6].Get());
    EXPECT_TRUE(empty->GetPlaneDescs().Get().empty());
    EXPECT_EQ(empty->GetCappingStyle(), QGxCappingStyle());
    EXPECT_NE(dynamic_cast<const TNxEditTargetAttr*>(entries[7].Get()), nullptr);
    EXPECT_EQ(dynamic_cast<const PMxPartRoleAttr*>(entries[8].Get())->GetRole(), PMxPartRole::eBackground);
    const auto* prim2 = dynamic_cast<const TNxScenePrimAttrStack*>(entries[9].Get());
    ASSERT_NE(prim2, nullptr);
    ASSERT_NE(prim2->GetPrimAttrStack(), nullptr);
    // One use means that the loaded attribute alone holds the inner stack, with no reference left
    // over from loading.
    EXPECT_EQ(prim2->GetPrimAttrStack()->GetUseCount(), 1u);
}

// One stack holds four occurrence attributes over parts of version 0, 1 and 2. The Indices calls
// and pointers refer to the object numbers given in the comments; moving, adding or removing a
// record renumbers those after it and breaks such references.
TEST_F(AttributePersistence, OlderOccurrenceAttributesAndStacksLoad) {
    HandStream s;
    const AttributeClasses k(s);
    const auto path0 = s.Class(MetaOf<TNxPersistentScenePath>(), 0, HandStream::kNone);
    const auto path2 = s.Class(MetaOf<TNxPersistentScenePath>(), 2, HandStream::kNone);
    // Three versions of the same part: version 0 holds the pending path by value, version 1 points
    // to a path object, and version 2 adds a pointer to an exception path.
    const auto occ0 = s.Class(MetaOf<TNxOccSpecAttribute>(), 0, k.attribute, {path0});
    const auto occ1 = s.Class(MetaOf<TNxOccSpecAttribute>(), 1, k.attribute);
    const auto occ2 = s.Class(MetaOf<TNxOccSpecAttribute>(), 2, k.attribute);
    const auto vis0 = s.Class(MetaOf<TNxSceneVisibilityAttr>(), 0, occ0);
    const auto sel2 = s.Class(MetaOf<TNxSceneSelectabilityAttr>(), 0, occ2);
    const auto edit1 = s.Class(MetaOf<TNxEditTargetAttr>(), 0, occ1);
    const auto stack0 = s.Class(MetaOf<TNxAttributeStack>(), 0, k.attribute);

    auto localPath = [&](std::initializer_list<std::uint32_t> nodes) {
        s.Object(path2);
        s.Begin();
        s.U8(1);
        s.Indices(nodes, kPlainMarker);
        s.End();
    };
    // 1: a stack of version 0 holding a null entry.
    s.Object(stack0);
    s.Begin();
    k.AttributeLevel(s, 0, false);
    // The entries name objects that come later in the stream, and 0 is the null entry that
    // disappears on loading: five numbers give four entries.
    s.Indices({2, 0, 3, 4, 9}, kObjectMarker);
    s.End();
    // 2: visibility over the version-0 part: the pending path embedded as an old scene path (nodes 5, 6).
    s.Object(vis0);
    s.Begin();
    s.Begin();
    k.AttributeLevel(s, 3, false);
    s.U32(path0); // member marker
    s.Begin();
    s.Indices({5, 6}, kPlainMarker);
    s.End();
    s.End();
    s.U8(0); // invisible
    s.End();
    // 3: selectability over the version-2 part: pending path 7, one exception path 8 for the packet.
    s.Object(sel2);
    s.Begin();
    s.Begin();
    k.AttributeLevel(s, 1, false);
    s.U32(7);
    s.U32(8);
    s.End();
    s.U8(0);
    s.End();
    // 4: edit target over the version-1 part: pending path 10.
    s.Object(edit1);
    s.Begin();
    s.Begin();
    k.AttributeLevel(s, 1, false);
    s.U32(10);
    s.End();
    s.End();
    k.GroupRecord(s); // 5
    k.GroupRecord(s); // 6
    localPath({6});   // 7
    localPath({5});   // 8
    // 9: visibility over the version-0 part whose old scene path was empty. (A stream names each class
    // once, so the same class cannot sit on two versions of its parent here.)
    s.Object(vis0);
    s.Begin();
    s.Begin();
    k.AttributeLevel(s, 1, false);
    s.U32(path0);
    s.Begin();
    s.Indices({}, kPlainMarker);
    s.End();
    s.End();
    s.U8(1);
    s.End();
    localPath({5, 6}); // 10
    const auto bytes = s.Finish();

    ASSERT_TRUE(PKe::LoadSegment(bytes, *doc->GetSegment()).IsOk());
    const auto stacks = ObjectsOf<TNxAttributeStack>(*doc->GetSegment());
    ASSERT_EQ(stacks.size(), 1u);
    const auto& entries = stacks[0]->GetStack();
    ASSERT_EQ(entries.size(), 4u); // the null entry is gone
    const auto groups = ObjectsOf<TNxGroupNode>(*doc->GetSegment());
    ASSERT_EQ(groups.size(), 2u);
    // Relies on ObjectsOf listing the groups in stream order: object 5 first, then object 6.
    TNxSceneNode *g5 = groups[0], *g6 = groups[1];

    const auto* v = dynamic_cast<const TNxSceneVisibilityAttr*>(entries[0].Get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetPriority().GetPriority(), 3);
    EXPECT_FALSE(v->IsVisible());
    ASSERT_NE(v->GetPersistentOccurrencePath(), nullptr);
    EXPECT_TRUE(v->GetPersistentOccurrencePath()->IsLocal()); // migrated during restore
    EXPECT_EQ(*v->GetOccurrencePath(), PathOf({g5, g6}));

    const auto* sel = dynamic_cast<const TNxSceneSelectabilityAttr*>(entries[1].Get());
    EXPECT_EQ(*sel->GetOccurrencePath(), PathOf({g6}));
    ASSERT_EQ(sel->GetExceptionPaths().size(), 1u);
    EXPECT_EQ(sel->GetExceptionPaths().back(), PathOf({g5}));
    // The version-2 exception path goes through a migration packet; once loading has moved the
    // path into the attribute, no packet for it may remain.
    EXPECT_EQ(FindMigrationPacket<TNxExceptionPathMigrationPacket>(PKeMigrationPacket::GetManager(), sel), nullptr);

    const auto* edit = dynamic_cast<const TNxEditTargetAttr*>(entries[2].Get());
    EXPECT_EQ(*edit->GetOccurrencePath(), PathOf({g5, g6}));
    EXPECT_TRUE(edit->GetExceptionPaths().empty());
    const auto* emptied = dynamic_cast<const TNxSceneVisibilityAttr*>(entries[3].Get());
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(emptied->GetPersistentOccurrencePath(), nullptr);
    for (const auto& entry : entries)
        EXPECT_FALSE(static_cast<const TNxOccSpecAttribute*>(entry.Get())->IsTransient());
}

TEST_F(AttributePersistence, AnOldAttributeFixesTheCurrentPathItEmbeds) {
    // A first-version attribute written when its embedded path already had the current form.
    HandStream s;
    const AttributeClasses k(s);
    const auto path2 = s.Class(MetaOf<TNxPersistentScenePath>(), 2, HandStream::kNone);
    const auto occ0 = s.Class(MetaOf<TNxOccSpecAttribute>(), 0, k.attribute, {path2});
    const auto vis0 = s.Class(MetaOf<TNxSceneVisibilityAttr>(), 0, occ0);
    const auto stack1 = s.Class(MetaOf<TNxAttributeStack>(), 1, k.attribute);
    s.Object(stack1); // 1
    s.Begin();
    k.AttributeLevel(s, 0, false);
    s.Indices({2}, kObjectMarker);
    s.End();
    s.Object(vis0); // 2
    s.Begin();
    s.Begin();
    k.AttributeLevel(s, 0, false);
    // The embedded path takes no object number, which is why the groups that follow are 3 and 4.
    // Its node references point forward to objects not yet read at this place, so they have to be
    // resolved afterwards.
    s.U32(path2); // member marker
    s.Begin();
    s.U8(1); // local: the nodes 3 and 4
    s.Indices({3, 4}, kPlainMarker);
    s.End();
    s.End();
    s.U8(0);
    s.End();
    k.GroupRecord(s); // 3
    k.GroupRecord(s); // 4

    ASSERT_TRUE(PKe::LoadSegment(s.Finish(), *doc->GetSegment()).IsOk());
    const auto attributes = ObjectsOf<TNxSceneVisibilityAttr>(*doc->GetSegment());
    ASSERT_EQ(attributes.size(), 1u);
    const auto groups = ObjectsOf<TNxGroupNode>(*doc->GetSegment());
    ASSERT_EQ(groups.size(), 2u);
    const TNxPersistentScenePath* path = attributes[0]->GetPersistentOccurrencePath();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->IsLocal());
    EXPECT_EQ(*attributes[0]->GetOccurrencePath(), PathOf({groups[0], groups[1]}));
}

// In this version the cap stands directly on the occurrence part, and its own record carries the
// reference node, the material, both planes and the mode. Object 1 is the cap and object 2 the
// group it refers to.
TEST_F(AttributePersistence, SliceCapsOfTheFirstVersionLoad) {
    HandStream s;
    const AttributeClasses k(s);
    const auto material = s.Class(MetaOf<QGxMaterial>(), 0, HandStream::kNone);
    const auto occ3 = s.Class(MetaOf<TNxOccSpecAttribute>(), 3, k.attribute);
    const auto cap0 = s.Class(MetaOf<TNxSceneSliceCapAttr>(), 0, occ3, {material});
    s.Object(cap0);
    s.Begin();
    s.Begin();
    k.AttributeLevel(s, 2, false);
    s.U32(0);           // no pending path
    s.U32(0x30000002u); // no exception paths
    s.U32(0);
    s.End();
    s.U32(2); // reference node
    s.U32(material);
    s.Begin();
    // Four colours of four floats and the shininess make a material part of 17 * 4 = 68 bytes.
    for (int colour = 0; colour < 4; ++colour)
        for (float channel : {0.25f, 0.5f, 0.75f, 1.0f})
            s.F32(channel);
    s.F32(0.125f); // shininess
    s.End();
    for (double v : {0.0, 0.0, 3.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0})
        s.F64(v); // two planes: point, then normal
    s.U32(TNxSceneSlicingAttr::eQuarterSpace);
    s.End();
    k.GroupRecord(s);
    ASSERT_TRUE(PKe::LoadSegment(s.Finish(), *doc->GetSegment()).IsOk());
    const auto caps = ObjectsOf<TNxSceneSliceCapAttr>(*doc->GetSegment());
    ASSERT_EQ(caps.size(), 1u);
    const auto groups = ObjectsOf<TNxGroupNode>(*doc->GetSegment());
    ASSERT_EQ(groups.size(), 1u);
    const TNxSceneSliceCapAttr* cap = caps[0];
    EXPECT_EQ(cap->GetPriority().GetPriority(), 2);
    EXPECT_EQ(cap->GetRefNode().GetTarget(), groups[0]);
    EXPECT_EQ(cap->GetCapMaterial().GetShininess(), 0.125f);
    EXPECT_EQ(cap->GetPlane(0), BqGePlane(BqGePoint3d(0, 0, 3), BqGeVector3d(0, 0, 1)));
    EXPECT_EQ(cap->GetPlane(1), BqGePlane(BqGePoint3d(1, 0, 0), BqGeVector3d(1, 0, 0)));
    EXPECT_EQ(cap->GetSlicingMode(), TNxSceneSlicingAttr::eQuarterSpace);
}

// A version-1 path holds a reference instead of nodes. It is loaded into a database of its own,
// and the result has to lead into the live assembly and its part.
TEST_F(AttributePersistence, OlderStoredPathsLoad) {
    // The assembly and its part, as in a session that reads an older assembly file.
    auto part = std::make_unique<PKeDatabase>(L"old-part");
    auto* partRoot = MakeIn<TestRootNode>(part->GetSegment());
    auto* piece = MakeIn<TNxGroupNode>(part->GetSegment());
    partRoot->AddChild(piece);
    UFRxRep* partRep = UFRx::RepOf(part.get());
    partRep->SetRoot(1, PKeRefBase(partRoot));
    auto assembly = std::make_unique<PKeDatabase>(L"old-assembly");
    auto* root = MakeIn<TestRootNode>(assembly->GetSegment());
    UFRxRep* rep = UFRx::RepOf(assembly.get());
    rep->SetRoot(1, PKeRefBase(root));
    UFRxInstance* instance = rep->Component()->AddInstance(L"i", part->GetName());
    auto* placed = MakeIn<TestInstanceNode>(assembly->GetSegment(), instance, PKeRef<TNxSceneNode>(partRoot));
    root->AddChild(placed);

    HandStream s;
    const auto ref = s.Class(MetaOf<UFRxRef>(), 0, HandStream::kNone);
    const auto path1 = s.Class(MetaOf<TNxPersistentScenePath>(), 1, HandStream::kNone);
    s.Object(path1);
    s.Begin();
    s.U32(ref); // member marker, then the reference: occurrence [i] of the assembly, target the piece
    s.Begin();
    s.I32(5);
    s.U8(1);
    // The reference names its target by database names, an instance id and a passive key, taken
    // here from the live objects, and not by object indices. The stream therefore needs no record
    // for the piece.
    s.Str(assembly->GetName());
    s.U32(1);
    s.U32(instance->GetId());
    s.Str(part->GetName());
    s.Str(partRep->PassiveKeyOf(PKeRefBase(piece)));
    s.I32(0);
    s.U32(0);
    s.Str(L"");
    s.U32(0);
    s.U32(0);
    s.End();
    s.End();
    const auto bytes = s.Finish();

    // Declared last, the holder is destroyed first, while the assembly and the part that its path
    // leads to still exist.
    PKeDatabase holder(L"holder");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *holder.GetSegment()).IsOk());
    const auto paths = ObjectsOf<TNxPersistentScenePath>(*holder.GetSegment());
    ASSERT_EQ(paths.size(), 1u);
    TNxPersistentScenePath* path = paths[0];
    // Loading alone leaves the path unresolved; the ScenePath call below finds the nodes. The path
    // starts beneath the assembly's root: the placed node, the root of the part, then the piece.
    EXPECT_FALSE(path->HasValidPath());
    EXPECT_TRUE(path->LocalScenePath().Empty());
    EXPECT_EQ(path->ScenePath(false), PathOf({placed, partRoot, piece}));
    // The owner was set on loading: a restructure reaches the path.
    UFRx::NotifyRestructure(rep);
    EXPECT_FALSE(path->HasValidPath());
    EXPECT_EQ(path->ScenePath(false), PathOf({placed, partRoot, piece}));
}

} // namespace
