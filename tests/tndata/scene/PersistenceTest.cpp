#include "persistence/SceneNodePersistence.h"
#include "pke/Clone.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "tndata/scene/SceneTestSupport.h"

#include <xxhash.h>

#include <cstring>

namespace {
template <class T> std::vector<T*> ObjectsOf(PKeSegment& segment) {
    std::vector<T*> found;
    for (PKeVMeta* object : segment.Objects())
        if (auto* t = dynamic_cast<T*>(object))
            found.push_back(t);
    return found;
}
} // namespace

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

TEST_F(SceneTest, ALoadThatClosesACycleFails) {
    ExRootNode *g1 = Group(), *g2 = Group();
    g1->AddChild(g2);
    g2->AddChild(ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(g1)));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"scene-test-cycle");
    EXPECT_FALSE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    EXPECT_EQ(copy.GetSegment()->ObjectCount(), 0u);

    // A shared, acyclic graph loads.
    PKeDatabase dag(L"scene-test-dag");
    ExRootNode *top = ExMake<ExRootNode>(dag.GetSegment()), *shared = ExMake<ExRootNode>(dag.GetSegment());
    top->AddChild(shared);
    top->AddChild(ExMake<ExInstanceNode>(dag.GetSegment(), PKeRef<TNxSceneNode>(shared)));
    bytes.clear();
    ASSERT_TRUE(PKe::SaveSegment(*dag.GetSegment(), bytes).IsOk());
    PKeDatabase dagCopy(L"scene-test-dag-copy");
    EXPECT_TRUE(PKe::LoadSegment(bytes, *dagCopy.GetSegment()).IsOk());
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
std::vector<std::uint8_t> Version0InstanceRecord(PKeMetaType* instanceClass, const BqGeMatrix3d& m) {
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
    r.Put(std::uint32_t{1}); // the old reference: object 1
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
