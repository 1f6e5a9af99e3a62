#include "persistence/SceneNodePersistence.h"
#include "pke/Clone.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "pke/ufr/Rep.h"
#include "scene/traversal/Visitor.h"
#include "support/pke/RawStream.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/scene/SceneTestSupport.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

TEST_F(SceneTest, GroupsAndInstancesSurviveSaveAndLoad) {
    ExRootNode* root = Group();
    ExBoxNode *a = Box(), *b = Box();
    const BqGeMatrix3d m = BqGeMatrix3d::translation({1, 2, 3});
    auto* inst = ExMake<ExInstanceNode>(seg(), m, PKeRef<TNxSceneNode>(b));
    root->AddChild(a);
    root->AddChild(inst);
    root->AddChild(b);
    root->Enable2DComponent(true);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());

    PKeDatabase copy(L"scene-test-copy");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    const auto roots = ObjectsOf<ExRootNode>(*copy.GetSegment());
    ASSERT_EQ(roots.size(), 1u);
    const ExRootNode* loaded = roots[0];
    EXPECT_TRUE(loaded->Has2DComponent());
    EXPECT_TRUE(loaded->IsCompilable());
    ASSERT_EQ(loaded->GetChildren().size(), 3u);
    auto* loadedInst = dynamic_cast<ExInstanceNode*>(loaded->GetChildren()[1].GetTarget());
    ASSERT_NE(loadedInst, nullptr);
    EXPECT_TRUE(loadedInst->Matrix(nullptr).isEqualTo(m));
    EXPECT_EQ(loadedInst->InstancedNode(), loaded->GetChildren()[2]);
    EXPECT_TRUE(loadedInst->IsObserving());
    // The loaded group follows its children.
    auto* group = const_cast<ExRootNode*>(loaded);
    loaded->GetChildren()[0]->Destroy(false);
    EXPECT_EQ(group->GetChildren().size(), 2u);
    // A loaded instance hears its target end before anything walks the scene, as a built one does: its
    // reference becomes null rather than keep a key that names the gone node, and its observers hear of it.
    EventLog log(loadedInst, PKeNotifier::eImmediate);
    loaded->GetChildren()[1]->Destroy(false); // the instanced box
    EXPECT_TRUE(loadedInst->InstancedNode().IsNull());
    EXPECT_TRUE(loadedInst->RootRef().IsNull());
    EXPECT_EQ(log.Codes(), std::vector<std::uint32_t>{0});
}

TEST_F(SceneTest, ALoadedGroupDropsEveryOccurrenceOfAChildThatEnds) {
    // Children that occur several times, in a group large enough that its observer keeps an index.
    ExRootNode* root = Group();
    std::vector<ExBoxNode*> boxes;
    for (int i = 0; i < 12; ++i)
        boxes.push_back(Box());
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i <= static_cast<std::size_t>(round) * 4 + 3; ++i)
            root->AddChild(boxes[i]);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"scene-test-repeated-copy");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    const auto roots = ObjectsOf<ExRootNode>(*copy.GetSegment());
    ASSERT_EQ(roots.size(), 1u);
    ExRootNode* loaded = roots[0];
    ASSERT_EQ(loaded->GetChildren().size(), 4u + 8u + 12u);
    // The first box occurs three times, the fifth twice, the last once; each end drops all of them.
    std::vector<TNxSceneNode*> expected;
    for (const auto& child : loaded->GetChildren())
        expected.push_back(child.GetTarget());
    for (TNxSceneNode* gone : {expected[0], expected[4 + 4], expected[4 + 8 + 11]}) {
        gone->Destroy(false);
        std::erase(expected, gone);
        std::vector<TNxSceneNode*> children;
        for (const auto& child : loaded->GetChildren())
            children.push_back(child.GetTarget());
        EXPECT_EQ(children, expected);
    }
    // Removing a child that occurs twice removes both.
    const PKeRef<TNxSceneNode> twice = loaded->GetChildren()[1];
    loaded->RemoveChild(twice);
    EXPECT_EQ(std::count(loaded->GetChildren().begin(), loaded->GetChildren().end(), twice), 0);
}

TEST_F(SceneTest, ASharedAcyclicGraphLoads) {
    ExRootNode *top = Group(), *shared = Group();
    top->AddChild(shared);
    top->AddChild(ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(shared)));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"scene-test-dag-copy");
    EXPECT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
}

TEST_F(SceneTest, ACloneHoldsClonedChildrenAndFollowsThem) {
    // A null child in the middle is copied as it is and followed by nobody.
    ExRootNode* root = Group();
    root->AddChild(Box());
    root->AddChild(PKeRef<TNxSceneNode>());
    root->AddChild(Box());
    PKeCloneCommander commander;
    auto* clone = static_cast<ExRootNode*>(commander.Run(root));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetChildren().size(), 3u);
    EXPECT_NE(clone->GetChildren()[0], root->GetChildren()[0]);
    EXPECT_TRUE(clone->GetChildren()[1].IsNull());
    EXPECT_NE(clone->GetChildren()[2], root->GetChildren()[2]);
    clone->GetChildren()[2]->Destroy(false);
    clone->GetChildren()[0]->Destroy(false);
    ASSERT_EQ(clone->GetChildren().size(), 1u);
    EXPECT_TRUE(clone->GetChildren()[0].IsNull());
    EXPECT_EQ(root->GetChildren().size(), 3u);
}

namespace {
/// A stream written by hand, byte by byte, in the runtime's stored form.
class Record {
public:
    template <class T> void Put(T v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    void PutName(const wchar_t* name) {
        const std::u16string units = WBxString16(name).ToUtf16();
        Put(static_cast<std::uint32_t>(units.size()));
        for (char16_t u : units)
            Put(static_cast<std::uint16_t>(u));
    }
    /// Opens a level record; `Close` patches its length.
    std::size_t Open() {
        Put(std::uint32_t{0});
        return bytes.size();
    }
    void Close(std::size_t at) {
        const auto length = static_cast<std::uint32_t>(bytes.size() - at);
        std::memcpy(bytes.data() + at - 4, &length, 4);
    }
    void PutClass(PKeMetaType* meta, std::uint16_t version, std::uint32_t parent) {
        const WBxGUID g = meta->GetClassGUID();
        Put(g.Data1);
        Put(g.Data2);
        Put(g.Data3);
        for (std::uint8_t b : g.Data4)
            Put(b);
        Put(version);
        Put(parent);
        Put(std::uint16_t{0});
        PutName(meta->GetName().c_str());
    }
    std::vector<std::uint8_t> bytes;
};

/// The scene-node level: the identity levels, flags, no attribute stack, compilable.
void PutSceneNodeLevel(Record& r) {
    const std::size_t scene = r.Open();
    const std::size_t ided = r.Open();
    r.Close(r.Open()); // the runtime's base level stores nothing
    r.Close(ided);
    r.Put(std::uint32_t{0});
    r.Put(std::uint32_t{0});
    r.Put(std::uint8_t{1});
    r.Close(scene);
}

/// A stream of two objects: a box, and an instance node of class `instanceClass` (a host class on the
/// instance-node part) whose version-0 level holds the matrix `m` and a plain reference to the box.
std::vector<std::uint8_t> Version0InstanceRecord(PKeMetaType* instanceClass, const BqGeMatrix3d& m,
                                                 std::uint32_t oldReference = 1) {
    Record r;
    r.Put(std::uint32_t{0x53454B50});
    r.Put(std::uint16_t{1});
    r.Put(std::uint16_t{0});
    r.Put(std::uint32_t{2});
    r.Put(std::uint32_t{6});
    const std::size_t offsets = r.bytes.size();
    r.Put(std::uint64_t{0});
    r.Put(std::uint64_t{0});
    r.Put(std::uint64_t{0});

    r.Put(std::uint32_t{3}); // ExBoxNode
    const std::size_t box = r.Open();
    PutSceneNodeLevel(r);
    r.Close(box);
    r.Put(std::uint32_t{5}); // the host's instance class
    const std::size_t host = r.Open();
    const std::size_t inst = r.Open();
    PutSceneNodeLevel(r);
    for (const auto& row : m.entry)
        for (double v : row)
            r.Put(v);
    r.Put(oldReference); // object 1, the box, unless the test says otherwise
    r.Close(inst);
    r.Close(host);

    const std::uint64_t classTable = r.bytes.size();
    PKeMetaType* vmeta = _GetMeta(static_cast<const PKeVMeta*>(nullptr));
    PKeMetaType* ided = _GetMeta(static_cast<const PKeIDed*>(nullptr));
    r.PutClass(vmeta, vmeta->GetRevID(), 0xFFFFFFFF);
    r.PutClass(ided, ided->GetRevID(), 0);
    r.PutClass(_GetMeta(static_cast<const TNxSceneNode*>(nullptr)), 0, 1);
    r.PutClass(_GetMeta(static_cast<const ExBoxNode*>(nullptr)), 0, 2);
    r.PutClass(_GetMeta(static_cast<const TNxInstanceNode*>(nullptr)), 0, 2);
    r.PutClass(instanceClass, instanceClass->GetRevID(), 4);
    const std::uint64_t trailer = r.bytes.size();
    std::memcpy(r.bytes.data() + offsets, &classTable, 8);
    std::memcpy(r.bytes.data() + offsets + 16, &trailer, 8);
    r.Put(static_cast<std::uint64_t>(XXH3_64bits(r.bytes.data(), r.bytes.size())));
    return std::move(r.bytes);
}

/// An instance node whose own level throws away the migration packet that the instance-node part made,
/// as if the packet could not be had.
class PacketLosingInstanceNode : public TNxInstanceNode {
public:
    explicit PacketLosingInstanceNode(const PKeStream* s) : TNxInstanceNode(s) {}
    PKeMetaType* GetMeta() const override;
    void Load(PKeStream& stream) {
        PKeLoadBase(this, stream);
        delete FindMigrationPacket<TNxInstanceNodePacket>(PKeMigrationPacket::GetManager(), this);
    }
};
PKeMetaType* _InitMeta(const PacketLosingInstanceNode*) {
    static const WBxGUID library{0x7e57c0de, 0x6117, 0x4a11, {0x80, 0, 0, 0, 0, 0, 0, 1}};
    return PKeMeta<PacketLosingInstanceNode>::InitPersistent<TNxInstanceNode>(L"PacketLosingInstanceNode", 0, 0xF18,
                                                                              {0x7e57c0de, 2, 3, 4}, &library, {});
}
PKeMetaType* _GetMeta(const PacketLosingInstanceNode*) {
    return _InitMeta(static_cast<const PacketLosingInstanceNode*>(nullptr));
}
PKeMetaType* PacketLosingInstanceNode::GetMeta() const { return _GetMeta(this); }
} // namespace

TEST_F(SceneTest, AVersion0InstanceNodeMigratesItsPlainReference) {
    // Object 1: a box; object 2: an instance node whose version-0 level holds a plain reference to it.
    const BqGeMatrix3d m = BqGeMatrix3d::translation({4, 5, 6});
    const std::vector<std::uint8_t> bytes =
        Version0InstanceRecord(_GetMeta(static_cast<const ExInstanceNode*>(nullptr)), m);

    PKeDatabase loaded(L"scene-test-v0");
    const WBxResult result = PKe::LoadSegment(bytes, *loaded.GetSegment());
    ASSERT_TRUE(result.IsOk()) << result.Describe().ToUtf8();
    const auto instances = ObjectsOf<ExInstanceNode>(*loaded.GetSegment());
    const auto boxes = ObjectsOf<ExBoxNode>(*loaded.GetSegment());
    ASSERT_EQ(instances.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    ExInstanceNode* node = instances[0];
    EXPECT_TRUE(node->Matrix(nullptr).isEqualTo(m));
    EXPECT_EQ(node->InstancedNode(), PKeRef<TNxSceneNode>(boxes[0]));
    EXPECT_EQ(node->RootRef().GetOwnerNode(), node);
    EXPECT_EQ(FindMigrationPacket<TNxInstanceNodePacket>(PKeMigrationPacket::GetManager(), node), nullptr);
    EXPECT_TRUE(node->IsObserving());
    boxes[0]->Destroy(false);
    EXPECT_TRUE(node->InstancedNode().IsNull());
}

TEST_F(SceneTest, AMissingMigrationPacketLeavesTheReferenceAsConstructed) {
    PKeMetaType* meta = _InitMeta(static_cast<const PacketLosingInstanceNode*>(nullptr));
    const BqGeMatrix3d m = BqGeMatrix3d::translation({1, 0, 0});
    PKeDatabase loaded(L"scene-test-v0-no-packet");
    const WBxResult result = PKe::LoadSegment(Version0InstanceRecord(meta, m), *loaded.GetSegment());
    ASSERT_TRUE(result.IsOk()) << result.Describe().ToUtf8();
    const auto instances = ObjectsOf<PacketLosingInstanceNode>(*loaded.GetSegment());
    ASSERT_EQ(instances.size(), 1u);
    PacketLosingInstanceNode* node = instances[0];
    EXPECT_TRUE(node->Matrix(nullptr).isEqualTo(m)) << "read before the packet went";
    EXPECT_TRUE(node->InstancedNode().IsNull()) << "nothing to migrate from";
    EXPECT_EQ(node->RootRef().GetOwnerNode(), node);
}

namespace {
template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

/// Scene streams written by hand: host groups, instance nodes and boxes that name each other by object
/// index (1 for the first object written), so that any shape of graph can be stored, cycles included.
class SceneRecord {
public:
    SceneRecord() {
        const std::uint32_t vmeta = m_raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
        const std::uint32_t ided = m_raw.Class(MetaOf<PKeIDed>(), 0, vmeta);
        const std::uint32_t scene = m_raw.Class(MetaOf<TNxSceneNode>(), 0, ided);
        const std::uint32_t group = m_raw.Class(MetaOf<TNxGroupNode>(), 0, scene);
        m_group = m_raw.Class(MetaOf<ExRootNode>(), 0, group);
        m_ref = m_raw.Class(MetaOf<UFRxRef>(), 0, RawStream::kNone);
        const std::uint32_t instance = m_raw.Class(MetaOf<TNxInstanceNode>(), 1, scene, {m_ref});
        m_instance = m_raw.Class(MetaOf<ExInstanceNode>(), 1, instance);
        m_box = m_raw.Class(MetaOf<ExBoxNode>(), 0, scene);
    }
    void Group(const std::vector<std::uint32_t>& children) {
        m_raw.Object(m_group);
        m_raw.Begin(); // the host's level
        m_raw.Begin(); // the group's
        SceneNodeLevel();
        m_raw.U32(0x30000003);
        m_raw.U32(static_cast<std::uint32_t>(children.size()));
        if (!children.empty())
            m_raw.U32(0x4FFFFFFF);
        for (std::uint32_t child : children)
            m_raw.U32(child);
        m_raw.End();
        m_raw.End();
    }
    /// An instance node of its own document placing object `target` under the identity.
    void Instance(std::uint32_t target) {
        m_raw.Object(m_instance);
        m_raw.Begin();
        m_raw.Begin();
        SceneNodeLevel();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m_raw.F64(r == c ? 1.0 : 0.0);
        m_raw.U32(m_ref);
        m_raw.Begin();
        m_raw.I32(0);  // kind
        m_raw.U8(0);   // no occurrence
        m_raw.Str({}); // top name
        m_raw.U32(0);  // instance ids
        m_raw.Str({}); // target database
        m_raw.Str({}); // key
        m_raw.I32(1);  // root key
        m_raw.U32(7);  // flags
        m_raw.Str({}); // instance's database
        m_raw.U32(0);  // instance id
        m_raw.U32(target);
        m_raw.End();
        m_raw.End();
        m_raw.End();
    }
    void Box() {
        m_raw.Object(m_box);
        m_raw.Begin();
        SceneNodeLevel();
        m_raw.End();
    }
    std::vector<std::uint8_t> Finish() const { return m_raw.Finish(); }

private:
    void SceneNodeLevel() {
        m_raw.Begin();
        m_raw.Begin(); // PKeIDed
        m_raw.Begin(); // PKeVMeta
        m_raw.End();
        m_raw.End();
        m_raw.U32(0); // flags
        m_raw.U32(0); // no attribute stack
        m_raw.U8(1);  // compilable
        m_raw.End();
    }
    RawStream m_raw;
    std::uint32_t m_group = 0, m_ref = 0, m_instance = 0, m_box = 0;
};
} // namespace

// Every cycle of placements refuses the load, whether or not a group lies on it, and leaves nothing
// behind; shared, acyclic graphs load.
TEST_F(SceneTest, EveryCycleOfGroupsAndInstancesRefusesTheLoad) {
    struct Shape {
        const char* name;
        std::function<void(SceneRecord&)> write;
        bool loads;
    };
    const std::vector<Shape> shapes = {
        {"an instance placing itself", [](SceneRecord& r) { r.Instance(1); }, false},
        {"two instances placing each other",
         [](SceneRecord& r) {
             r.Instance(2);
             r.Instance(1);
         },
         false},
        {"a ring of three instances below a group",
         [](SceneRecord& r) {
             r.Group({2});
             r.Instance(3);
             r.Instance(4);
             r.Instance(2);
         },
         false},
        {"a group holding itself", [](SceneRecord& r) { r.Group({1}); }, false},
        {"a group placed by its own child",
         [](SceneRecord& r) {
             r.Instance(2);
             r.Group({3, 1});
             r.Box();
         },
         false},
        {"a shared, acyclic graph",
         [](SceneRecord& r) {
             r.Group({2, 3, 4, 4});
             r.Instance(4);
             r.Instance(2);
             r.Box();
         },
         true},
    };
    for (const Shape& shape : shapes) {
        SceneRecord record;
        shape.write(record);
        PKeDatabase loaded(L"scene-test-shapes");
        const WBxResult result = PKe::LoadSegment(record.Finish(), *loaded.GetSegment());
        EXPECT_EQ(result.IsOk(), shape.loads) << shape.name << ": " << result.Describe().ToUtf8();
        if (!shape.loads) {
            EXPECT_EQ(loaded.GetSegment()->ObjectCount(), 0u) << shape.name;
        }
    }
    // A version-0 instance node whose old reference names itself.
    PKeDatabase migrated(L"scene-test-v0-cycle");
    EXPECT_FALSE(PKe::LoadSegment(Version0InstanceRecord(MetaOf<ExInstanceNode>(), BqGeMatrix3d::kIdentity, 2),
                                  *migrated.GetSegment())
                     .IsOk());
    EXPECT_EQ(migrated.GetSegment()->ObjectCount(), 0u);
    EXPECT_TRUE(PKeMigrationPacket::GetManager()->empty());
}

// Adding a child or pointing an instance node that would make a node contain itself changes nothing.
TEST_F(SceneTest, EditsThatWouldCloseACycleAreRefused) {
    ExRootNode *top = Group(), *middle = Group();
    ExBoxNode* box = Box();
    top->AddChild(middle);
    auto* first = ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(top));
    auto* second = ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(first));
    middle->AddChild(box);

    top->AddChild(top);
    middle->AddChild(top);
    middle->AddChild(first); // first places top, which holds middle
    EXPECT_EQ(top->GetChildren().size(), 1u);
    EXPECT_EQ(middle->GetChildren().size(), 1u);

    first->SetInstancedNode(PKeRef<TNxSceneNode>(first));
    first->SetInstancedNode(PKeRef<TNxSceneNode>(second)); // second places first
    first->SetInstancedNode(nullptr, PKeRef<TNxSceneNode>(second));
    EXPECT_EQ(first->InstancedNode(), PKeRef<TNxSceneNode>(top));
    // Assignments that would close one change nothing: a group taking the children of the group that holds
    // it, an instance node taking the target of the one that places it.
    *middle = *top;
    *first = *second;
    EXPECT_EQ(middle->GetChildren(), TNxGroupNode::ChildVector{PKeRef<TNxSceneNode>(box)});
    EXPECT_EQ(first->InstancedNode(), PKeRef<TNxSceneNode>(top));
    EXPECT_FALSE(top->NetBoundingBox(nullptr).IsEmpty());

    // What closes no cycle is taken: an instance moved onto a leaf, then placed below what it left;
    // a node shared twice.
    first->SetInstancedNode(PKeRef<TNxSceneNode>(box));
    middle->AddChild(first);
    top->AddChild(second);
    top->AddChild(box);
    EXPECT_EQ(top->GetChildren().size(), 3u);
    EXPECT_EQ(middle->GetChildren().size(), 2u);
    EXPECT_EQ(first->InstancedNode(), PKeRef<TNxSceneNode>(box));
    EXPECT_FALSE(top->NetBoundingBox(nullptr).IsEmpty());
}

namespace {
/// How many nodes a walk from `root` meets.
int NodesMet(TNxSceneNode* root) {
    class Counter : public TNxBoundsVisitor {
    public:
        Counter() : TNxBoundsVisitor(nullptr) {}
        BBox BoxOf(TNxSceneNode*) override {
            ++met;
            return {};
        }
        int met = 0;
    } counter;
    root->Accept(&counter);
    return counter.met;
}
} // namespace

// Two documents whose roots place each other each load; once both are open the placement that resolves
// second is refused, so that a walk from either root ends.
TEST_F(SceneTest, DocumentsWhoseRootsPlaceEachOtherResolveOneWayOnly) {
    std::vector<std::uint8_t> bytesA, bytesB;
    {
        PKeDatabase a(L"scene-cross-a"), b(L"scene-cross-b");
        auto* rootA = ExMake<ExRootNode>(a.GetSegment());
        auto* rootB = ExMake<ExRootNode>(b.GetSegment());
        rootA->AddChild(ExMake<ExBoxNode>(a.GetSegment()));
        rootB->AddChild(ExMake<ExBoxNode>(b.GetSegment()));
        UFRx::RepOf(&a)->SetRoot(1, PKeRefBase(rootA));
        UFRx::RepOf(&b)->SetRoot(1, PKeRefBase(rootB));
        UFRxInstance* toB = UFRx::RepOf(&a)->Component()->AddInstance(L"b", b.GetName());
        UFRxInstance* toA = UFRx::RepOf(&b)->Component()->AddInstance(L"a", a.GetName());
        auto* placeB = ExMake<ExInstanceNode>(a.GetSegment(), toB, PKeRef<TNxSceneNode>(rootB));
        rootA->AddChild(placeB);
        ASSERT_TRUE(PKe::SaveDatabase(a, bytesA).IsOk());
        rootA->RemoveChild(placeB); // else b could not place a
        rootB->AddChild(ExMake<ExInstanceNode>(b.GetSegment(), toA, PKeRef<TNxSceneNode>(rootA)));
        ASSERT_EQ(rootB->GetChildren().size(), 2u);
        ASSERT_TRUE(PKe::SaveDatabase(b, bytesB).IsOk());
    }
    WBxResult result;
    std::unique_ptr<PKeDatabase> a = PKe::LoadDatabase(bytesA, &result, L"scene-cross-a");
    ASSERT_TRUE(a) << result.Describe().ToUtf8();
    std::unique_ptr<PKeDatabase> b = PKe::LoadDatabase(bytesB, &result, L"scene-cross-b");
    ASSERT_TRUE(b) << result.Describe().ToUtf8();
    auto* rootA = static_cast<TNxGroupNode*>(UFRx::RepOf(a.get())->Root(1).GetTarget());
    auto* rootB = static_cast<TNxGroupNode*>(UFRx::RepOf(b.get())->Root(1).GetTarget());
    ASSERT_TRUE(rootA && rootB);
    auto* placeB = static_cast<TNxInstanceNode*>(rootA->GetChildren()[1].GetTarget());
    auto* placeA = static_cast<TNxInstanceNode*>(rootB->GetChildren()[1].GetTarget());
    // b's restore resolves its placement of a, which is open; a's placement of b would close the cycle.
    EXPECT_EQ(placeA->InstancedNode(), PKeRef<TNxSceneNode>(rootA));
    EXPECT_TRUE(placeB->InstancedNode().IsNull());
    EXPECT_TRUE(placeB->IsInstancedNodeUnresolved());
    EXPECT_EQ(NodesMet(rootA), 3) << "the root, its box and its placement";
    EXPECT_EQ(NodesMet(rootB), 6) << "and a's three nodes below b's placement";
}

// A stored placement that is not finite or beyond any model (an entry of 1e41, say) refuses the load:
// nothing under it could be bounded or picked.
TEST_F(SceneTest, APlacementBeyondAnyModelRefusesTheLoad) {
    struct Case {
        double entry;
        bool loads;
    };
    for (const Case& k : {Case{-8.2e41, false}, Case{1.2e111, false}, Case{std::nan(""), false},
                          Case{std::numeric_limits<double>::infinity(), false}, Case{-1e12, true}, Case{3e5, true}}) {
        PKeDatabase source(L"scene-test-placement");
        auto* root = ExMake<ExRootNode>(source.GetSegment());
        BqGeMatrix3d m = BqGeMatrix3d::translation({1, 2, 3});
        m.entry[0][1] = k.entry;
        root->AddChild(ExMake<ExInstanceNode>(source.GetSegment(), m,
                                              PKeRef<TNxSceneNode>(ExMake<ExBoxNode>(source.GetSegment()))));
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(PKe::SaveSegment(*source.GetSegment(), bytes).IsOk());
        PKeDatabase loaded(L"scene-test-placement-loaded");
        const WBxResult result = PKe::LoadSegment(bytes, *loaded.GetSegment());
        EXPECT_EQ(result.IsOk(), k.loads) << k.entry << ": " << result.Describe().ToUtf8();
        EXPECT_EQ(loaded.GetSegment()->ObjectCount(), k.loads ? 3u : 0u) << k.entry;
    }
}
