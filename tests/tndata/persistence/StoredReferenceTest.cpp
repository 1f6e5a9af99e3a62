// A stored reference becomes an object only when that object is of the class its holder expects, and an
// owning reference only when its target has no other owner: a saved document whose reference fields are
// changed to name other objects (with the checksum made right) fails to load with an error, and the
// segment it was loaded into holds nothing afterwards.

#include "appearance/rendering/RenderingStyle.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/items/EllipStrip.h"
#include "displaylist/items/Instance.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshSilhouettes.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "examples/HostNodes.h"
#include "graphics/CachedGraphics.h"
#include "graphics/CustomNodeMapMgr.h"
#include "graphics/client/ClientGraphicsCollectionNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "graphics/client/GraphicsDataSets.h"
#include "jp/LayerStyle.h"
#include "pke/Database.h"
#include "pke/HostServices.h"
#include "pke/Persist.h"
#include "pke/Segment.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/PrimAttrStack.h"
#include "scene/DocumentServices.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/paths/PersistentScenePath.h"
#include "support/StreamSplice.h"
#include "tndata/graphics/GraphicsTest.h"
#include "wbx/InterfaceIds.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using StreamSplice::Bytes;

template <class T> PKeMetaType* Meta() { return _GetMeta(static_cast<const T*>(nullptr)); }

template <class T, class... A> T* Make(PKeSegment* seg, A&&... args) {
    return new (Meta<T>(), seg) T(std::forward<A>(args)...);
}

/// A saved segment and the class of each of its objects, in index order.
struct Saved {
    Bytes bytes;
    std::vector<const PKeMetaType*> classes; ///< [index - 1]

    explicit Saved(const PKeSegment& segment) {
        EXPECT_TRUE(PKe::SaveSegment(segment, bytes).IsOk());
        PKeDatabase scratch(L"stored-reference-scratch");
        PKe::LoadSession session;
        session.Add(bytes, *scratch.GetSegment());
        EXPECT_TRUE(session.Run().IsOk());
        for (const PKeVMeta* object : session.Objects(0))
            classes.push_back(object->GetMeta());
    }
    /// The index of the `nth` object of exactly class `meta`; 0 when there is none.
    std::uint32_t IndexOf(const PKeMetaType* meta, int nth = 0) const {
        for (std::size_t i = 0; i < classes.size(); ++i)
            if (classes[i] == meta && nth-- == 0)
                return static_cast<std::uint32_t>(i + 1);
        return 0;
    }
    /// How far below the class of object `index` the level of `level`'s class lies.
    int Depth(std::uint32_t index, const PKeMetaType* level) const {
        int depth = 0;
        for (const PKeMetaType* m = classes[index - 1]; m && m != level; m = m->GetParent())
            ++depth;
        return depth;
    }
    /// Where, in the level of class `level` of object `index`, the field at `offset` of its own fields is;
    /// a negative offset counts back from the end of the level.
    std::size_t FieldAt(std::uint32_t index, const PKeMetaType* level, std::ptrdiff_t offset) const {
        const int depth = Depth(index, level);
        const int object = static_cast<int>(index) - 1;
        const std::size_t begin = StreamSplice::OwnFieldsAt(bytes, depth, object);
        if (offset >= 0)
            return begin + static_cast<std::size_t>(offset);
        return begin + StreamSplice::OwnFields(bytes, depth, object).size() - static_cast<std::size_t>(-offset);
    }
    /// The stream with the 32-bit field at `at` changed to `value`, its checksum made right.
    Bytes With(std::size_t at, std::uint32_t value) const {
        Bytes changed = bytes;
        std::memcpy(changed.data() + at, &value, 4);
        StreamSplice::Rehash(changed);
        return changed;
    }
};

/// Loads `bytes` into a database of its own; a failed load leaves it as empty as it was.
WBxResult Load(const Bytes& bytes) {
    PKeDatabase target(L"stored-reference-target");
    WBxResult result = PKe::LoadSegment(bytes, *target.GetSegment());
    if (!result.IsOk()) {
        EXPECT_TRUE(target.GetSegment()->Objects().empty()) << "a failed load leaves nothing behind";
    }
    return result;
}

/// A stored reference field: the class of the level that stores it and where in its own fields it lies.
struct Field {
    const char* name;
    PKeMetaType* holder; ///< the class of the object
    PKeMetaType* level;  ///< the class level that stores the field
    std::ptrdiff_t offset;
    PKeMetaType* expected;                 ///< the class of the object it names in the saved scene
    std::vector<PKeMetaType*> substitutes; ///< objects of other classes to name instead
    std::uint32_t error = PKeStreamError::kBadClass;
};

void ExpectRefused(const Saved& saved, const Field& field) {
    const std::uint32_t holder = saved.IndexOf(field.holder);
    ASSERT_NE(holder, 0u) << field.name;
    const std::size_t at = saved.FieldAt(holder, field.level, field.offset);
    ASSERT_EQ(StreamSplice::U32(saved.bytes, at), saved.IndexOf(field.expected))
        << field.name << ": the field is found";
    for (PKeMetaType* other : field.substitutes) {
        const std::uint32_t index = saved.IndexOf(other);
        ASSERT_NE(index, 0u) << field.name << " " << other->GetName().ToUtf8();
        const WBxResult result = Load(saved.With(at, index));
        EXPECT_FALSE(result.IsOk()) << field.name << " naming a " << other->GetName().ToUtf8();
        EXPECT_EQ(result.Code(), field.error) << field.name << ": " << result.Describe().ToUtf8();
    }
}

using StoredReference = GraphicsTest;

TEST_F(StoredReference, NamingAnObjectOfAnotherClassFailsTheLoad) {
    ExRegisterMetaTypes();
    PKeDatabase db(L"stored-reference");
    PKeSegment* seg = db.GetSegment();
    FWxRenderingStyle* steel = FWxRenderingStyle::CreateStyle(seg, L"Steel", 1);
    auto* layer = new (_InitMeta(static_cast<const JPxLayerStyle*>(nullptr)), seg) JPxLayerStyle(L"Hidden");
    auto* list = Make<TNxDisplayList>(seg);
    auto* colored = Make<TNxDisplayListLine>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0));
    colored->PushAttribute(
        SmartPtr<TNxPrimitiveAttr>(Make<PMxColorStylePrimAttr>(seg, PKeRef<FWxRenderingStyle>(steel), 3)));
    list->Add(PKeRef<TNxDisplayListItem>(colored), 1);
    auto* layered = Make<TNxDisplayListLine>(seg, BqGePoint3d(0, 1, 0), BqGePoint3d(1, 1, 0));
    layered->PushAttribute(
        SmartPtr<TNxPrimitiveAttr>(Make<TNxLayerPrimAttr>(seg, PKeRef<JPxLayerStyle>(layer), 4, 2.0f)));
    list->Add(PKeRef<TNxDisplayListItem>(layered), 2);
    auto* lines = Make<TNxDisplayListPolyLineSet>(seg);
    lines->AddPolyline({BqGePoint3d(0, 0, 0), BqGePoint3d(0, 2, 0)});
    list->Add(PKeRef<TNxDisplayListItem>(lines), 3);
    auto* part = Make<TNxDisplayListNode>(seg);
    part->SetDisplayList(list);
    auto* custom = Make<TNxCustomGraphicsGroupDLNode>(seg);
    custom->SetRenderStyle(PKeRef<FWxRenderingStyle>(steel));
    auto* hidden = Make<TNxGroupNode>(seg);
    auto* stack = Make<TNxAttributeStack>(seg);
    stack->Push(SmartPtr<TNxAttribute>(Make<TNxSceneVisibilityAttr>(seg, false)));
    hidden->SetAttributeStack(SmartPtr<TNxAttributeStack>(stack), nullptr);
    auto* root = ExMake<ExRootNode>(seg);
    root->AddChild(part);
    root->AddChild(custom);
    root->AddChild(ExMake<ExInstanceNode>(seg, BqGeMatrix3d::kIdentity, PKeRef<TNxSceneNode>(part)));
    root->AddChild(hidden);

    const Saved saved(*seg);
    ASSERT_TRUE(Load(saved.bytes).IsOk()) << "the scene as saved loads";
    // The custom group's style follows its matrix, id, two empty names, three flags and an empty name.
    constexpr std::ptrdiff_t kCustomStyle = 16 * 8 + 4 + 4 + 4 + 3 + 4;
    const std::vector<Field> fields = {
        {"colour style",
         Meta<PMxColorStylePrimAttr>(),
         Meta<PMxColorStylePrimAttr>(),
         0,
         Meta<FWxRenderingStyle>(),
         {Meta<PMxColorStylePrimAttr>(), Meta<TNxPrimAttrStack>(), Meta<TNxDisplayListPolyLineSet>(),
          _InitMeta(static_cast<const JPxLayerStyle*>(nullptr))}},
        {"layer style",
         Meta<TNxLayerPrimAttr>(),
         Meta<TNxLayerPrimAttr>(),
         0,
         _InitMeta(static_cast<const JPxLayerStyle*>(nullptr)),
         {Meta<FWxRenderingStyle>(), Meta<TNxLayerPrimAttr>(), Meta<TNxDisplayListLine>()}},
        {"custom group style",
         Meta<TNxCustomGraphicsGroupDLNode>(),
         Meta<TNxCustomGraphicsGroupDLNode>(),
         kCustomStyle,
         Meta<FWxRenderingStyle>(),
         {Meta<TNxCustomGraphicsGroupDLNode>(), Meta<TNxDisplayListPolyLineSet>(), Meta<TNxPrimAttrStack>(),
          _InitMeta(static_cast<const JPxLayerStyle*>(nullptr))}},
        {"instanced node",
         Meta<ExInstanceNode>(),
         Meta<TNxInstanceNode>(),
         -4,
         Meta<TNxDisplayListNode>(),
         {Meta<TNxAttributeStack>(), Meta<TNxDisplayList>(), Meta<PMxColorStylePrimAttr>(), Meta<FWxRenderingStyle>()}},
    };
    for (const Field& field : fields)
        ExpectRefused(saved, field);
}

TEST_F(StoredReference, OldInstanceReferenceNamesANode) {
    ExRegisterMetaTypes();
    PKeDatabase db(L"old-instance");
    PKeSegment* seg = db.GetSegment();
    Make<TNxPersistentScenePath>(seg);
    Make<ExBoxNode>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1));
    ExMake<ExInstanceNode>(seg, BqGeMatrix3d::kIdentity, PKeRef<TNxSceneNode>());
    const Saved saved(*seg);
    const std::uint32_t instance = saved.IndexOf(Meta<ExInstanceNode>());
    ASSERT_NE(instance, 0u);
    // A version-0 instance node stored its matrix and a plain reference to the node it places.
    const auto old = [&](std::uint32_t placed) {
        Bytes own;
        for (int i = 0; i < 16; ++i)
            own = StreamSplice::Join(own, StreamSplice::Pack(i % 5 == 0 ? 1.0 : 0.0));
        own = StreamSplice::Join(own, StreamSplice::Pack(placed));
        Bytes bytes = StreamSplice::Splice(saved.bytes, saved.Depth(instance, Meta<TNxInstanceNode>()), own,
                                           static_cast<int>(instance) - 1);
        EXPECT_TRUE(StreamSplice::StoreAsVersion(bytes, Meta<TNxInstanceNode>(), 0));
        return bytes;
    };
    {
        PKeDatabase target(L"old-instance-box");
        ASSERT_TRUE(PKe::LoadSegment(old(saved.IndexOf(Meta<ExBoxNode>())), *target.GetSegment()).IsOk());
        for (PKeVMeta* object : target.GetSegment()->Objects())
            if (auto* node = dynamic_cast<TNxInstanceNode*>(object)) {
                ASSERT_NE(node->InstancedNode().GetTarget(), nullptr);
                EXPECT_NE(dynamic_cast<ExBoxNode*>(node->InstancedNode().GetTarget()), nullptr);
            }
    }
    const WBxResult result = Load(old(saved.IndexOf(Meta<TNxPersistentScenePath>())));
    EXPECT_FALSE(result.IsOk()) << "a stored path is no node to place";
    EXPECT_EQ(result.Code(), PKeStreamError::kBadClass) << result.Describe().ToUtf8();
}

TEST_F(StoredReference, OwnedObjectsHaveOneOwnerOfTheirOwnClass) {
    PKeDatabase db(L"stored-ownership");
    PKeSegment* seg = db.GetSegment();
    auto* containers = Make<TNxGraphicsDataSetsCollection>(seg);
    auto* sets = Make<TNxGraphicsDataSets>(seg);
    auto* points = Make<TNxCoordinateSet>(seg);
    points->Add(QGxPoint3f(1, 2, 3));
    auto* indices = Make<TNxIndexSet>(seg);
    indices->Add(0);
    sets->Add(PKeRef<PKeIDed>(points));
    sets->Add(PKeRef<PKeIDed>(indices));
    containers->Add(PKeRef<TNxGraphicsDataSets>(sets));
    auto* first = Make<TNxDisplayListNode>(seg);
    first->SetDisplayList(Make<TNxDisplayList>(seg));
    auto* second = Make<TNxDisplayListNode>(seg);
    second->SetDisplayList(Make<TNxDisplayListSwitch>(seg));

    const Saved saved(*seg);
    ASSERT_TRUE(Load(saved.bytes).IsOk()) << "the scene as saved loads";
    // A stored vector: kind code, count, capacity, element marker, then the elements.
    constexpr std::ptrdiff_t kFirst = 16, kSecond = 20;
    const std::vector<Field> fields = {
        {"container's set",
         Meta<TNxGraphicsDataSets>(),
         Meta<TNxGraphicsDataSets>(),
         kFirst,
         Meta<TNxCoordinateSet>(),
         {Meta<TNxGraphicsDataSetsCollection>(), Meta<TNxGraphicsDataSets>(), Meta<TNxDisplayList>()}},
        {"container's set twice",
         Meta<TNxGraphicsDataSets>(),
         Meta<TNxGraphicsDataSets>(),
         kSecond,
         Meta<TNxIndexSet>(),
         {Meta<TNxCoordinateSet>()},
         PKeStreamError::kBadIndex},
        {"collection's container",
         Meta<TNxGraphicsDataSetsCollection>(),
         Meta<TNxGraphicsDataSetsCollection>(),
         kFirst,
         Meta<TNxGraphicsDataSets>(),
         {Meta<TNxGraphicsDataSetsCollection>()}},
        {"node's list",
         Meta<TNxDisplayListNode>(),
         Meta<TNxDisplayListNode>(),
         0,
         Meta<TNxDisplayList>(),
         {Meta<TNxDisplayListSwitch>()},
         PKeStreamError::kBadIndex},
    };
    for (const Field& field : fields)
        ExpectRefused(saved, field);
}

/// A node of every stored group class that holds itself fails to load with the group's error, whatever
/// its own restore adds.
TEST_F(StoredReference, GroupOfEveryClassThatHoldsItselfFailsTheLoad) {
    ExRegisterMetaTypes();
    const std::vector<std::pair<const char*, std::function<TNxGroupNode*(PKeSegment*)>>> kinds = {
        {"group", [](PKeSegment* s) { return Make<TNxGroupNode>(s); }},
        {"root", [](PKeSegment* s) -> TNxGroupNode* { return ExMake<ExRootNode>(s); }},
        {"display-list node", [](PKeSegment* s) { return Make<TNxDisplayListNode>(s); }},
        {"custom group", [](PKeSegment* s) { return Make<TNxCustomGraphicsGroupDLNode>(s); }},
        {"client collection", [](PKeSegment* s) { return Make<TNxClientGraphicsCollectionNode>(s); }},
        {"custom graphics", [](PKeSegment* s) { return Make<TNxCustomGraphicsNode>(s); }},
    };
    for (const auto& [name, make] : kinds) {
        // A document's segment: the client collection keeps other children apart from its group part.
        PKeDatabase db(L"self-holding", PKeSegment::kTerminators | PKeSegment::kTransacted);
        PKeSegment* seg = db.GetSegment();
        TNxGroupNode* group = make(seg);
        group->AddChild(ExMake<ExBoxNode>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1)));
        const Saved saved(*seg);
        const std::uint32_t index = saved.IndexOf(group->GetMeta());
        ASSERT_NE(index, 0u) << name;
        // A stored list: kind code, count, element marker, then the children.
        const std::size_t at = saved.FieldAt(index, Meta<TNxGroupNode>(), 12);
        ASSERT_EQ(StreamSplice::U32(saved.bytes, at), saved.IndexOf(Meta<ExBoxNode>())) << name;
        const WBxResult result = Load(saved.With(at, index));
        EXPECT_FALSE(result.IsOk()) << name << " that holds itself";
        EXPECT_NE(result.Describe().ToUtf8().find("contains itself"), std::string::npos)
            << name << ": " << result.Describe().ToUtf8();
    }
}

/// A version-0 mesh stored its silhouettes object, which stored the mesh it belongs to: the silhouettes
/// belong to the mesh that holds them, and two meshes cannot hold the same.
TEST_F(StoredReference, OldSilhouettesBelongToTheMeshThatHoldsThem) {
    PKeDatabase db(L"old-silhouettes");
    PKeSegment* seg = db.GetSegment();
    Make<TNxDisplayListMesh>(seg);
    Make<TNxDisplayListMesh>(seg);
    Make<TNxDisplayListMeshSilhouettes>(seg);
    const Saved saved(*seg);
    const std::uint32_t first = saved.IndexOf(Meta<TNxDisplayListMesh>(), 0);
    const std::uint32_t second = saved.IndexOf(Meta<TNxDisplayListMesh>(), 1);
    const std::uint32_t silhouettes = saved.IndexOf(Meta<TNxDisplayListMeshSilhouettes>());
    ASSERT_TRUE(first && second && silhouettes);
    constexpr std::uint32_t kVector = 0x30000002u;
    // Points, connectivity and normals (all empty), the style, the primitive lengths and the silhouettes.
    const auto mesh = [&](std::uint32_t held) {
        return StreamSplice::Pack(kVector, 0u, kVector, 0u, kVector, 0u, 0u, kVector, 0u, held);
    };
    const auto old = [&](std::uint32_t firstHolds, std::uint32_t secondHolds, std::uint32_t belongsTo) {
        Bytes bytes = StreamSplice::Splice(saved.bytes, 0, mesh(firstHolds), static_cast<int>(first) - 1);
        bytes = StreamSplice::Splice(bytes, 0, mesh(secondHolds), static_cast<int>(second) - 1);
        // The identified object's part (a word), the mesh it belongs to, and no edges.
        bytes = StreamSplice::SpliceLevel(bytes, StreamSplice::Pack(4u, 0u, belongsTo, 0u),
                                          static_cast<int>(silhouettes) - 1);
        EXPECT_TRUE(StreamSplice::StoreAsVersion(bytes, Meta<TNxDisplayListMesh>(), 0));
        EXPECT_TRUE(StreamSplice::StoreAsVersion(bytes, Meta<TNxDisplayListMeshSilhouettes>(), 0));
        return bytes;
    };
    {
        // Held by the first mesh, naming the second as its own.
        PKeDatabase target(L"old-silhouettes-target");
        const WBxResult result = PKe::LoadSegment(old(silhouettes, 0, second), *target.GetSegment());
        ASSERT_TRUE(result.IsOk()) << result.Describe().ToUtf8();
        int held = 0;
        for (PKeVMeta* object : target.GetSegment()->Objects())
            if (auto* m = dynamic_cast<TNxDisplayListMesh*>(object); m && m->GetSilhouettes()) {
                ++held;
                EXPECT_EQ(m->GetSilhouettes()->GetMesh(), m) << "the silhouettes read the points of their holder";
            }
        EXPECT_EQ(held, 1);
    }
    const WBxResult result = Load(old(silhouettes, silhouettes, first));
    EXPECT_FALSE(result.IsOk()) << "two meshes would both destroy the silhouettes";
    EXPECT_EQ(result.Code(), PKeStreamError::kBadIndex) << result.Describe().ToUtf8();
}

/// The objects alive in transient memory, outside every database.
std::size_t TransientObjects() {
    return PKe::TransientSegment(0)->ObjectCount() + PKe::TransientSegment(1)->ObjectCount();
}

/// Counted objects that hold one another when their load fails: the undo ends each of them once, after
/// everything that held it let go, and leaves nothing behind in the document or in transient memory.
TEST_F(StoredReference, CountedObjectsThatHoldOneAnotherEndOnceWhenTheLoadFails) {
    ExRegisterMetaTypes();
    // A node's stack holds an inner stack and a visibility; the inner stack holds a visibility of its own.
    PKeDatabase db(L"counted-cycles");
    PKeSegment* seg = db.GetSegment();
    SmartPtr<TNxAttributeStack> inner = Make<TNxAttributeStack>(seg);
    inner->Push(SmartPtr<TNxAttribute>(Make<TNxSceneVisibilityAttr>(seg, true)));
    SmartPtr<TNxAttributeStack> outer = Make<TNxAttributeStack>(seg);
    outer->Push(SmartPtr<TNxAttribute>(inner));
    outer->Push(SmartPtr<TNxAttribute>(Make<TNxSceneVisibilityAttr>(seg, false)));
    Make<ExBoxNode>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1))->SetAttributeStack(outer, nullptr);
    // A line's multi-pass attribute, whose one pass holds a depth priority.
    auto* multiPass = Make<TNxMultiPassPrimAttr>(seg, 2);
    SmartPtr<TNxPrimAttrStack> pass = Make<TNxPrimAttrStack>(seg);
    pass->Push(Make<TNxDepthPriorityPrimAttr>(seg, 5, 1));
    multiPass->GetAttrStacks().push_back(pass);
    Make<TNxDisplayListLine>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0))
        ->PushAttribute(SmartPtr<TNxPrimitiveAttr>(multiPass));
    const Saved saved(*seg);
    ASSERT_TRUE(Load(saved.bytes).IsOk());

    // A stored vector's first element follows its kind code, count, capacity and element marker.
    const auto firstEntry = [&](std::uint32_t stack) { return saved.FieldAt(stack, saved.classes[stack - 1], 16); };
    const auto firstEntryClass = [&](std::uint32_t stack) {
        return saved.classes[StreamSplice::U32(saved.bytes, firstEntry(stack)) - 1];
    };
    std::uint32_t outerIndex = 0, innerIndex = 0, passIndex = 0;
    for (int nth = 0; const std::uint32_t stack = saved.IndexOf(Meta<TNxAttributeStack>(), nth); ++nth)
        (firstEntryClass(stack) == Meta<TNxAttributeStack>() ? outerIndex : innerIndex) = stack;
    for (int nth = 0; const std::uint32_t stack = saved.IndexOf(Meta<TNxPrimAttrStack>(), nth); ++nth)
        if (firstEntryClass(stack) == Meta<TNxDepthPriorityPrimAttr>())
            passIndex = stack;
    ASSERT_TRUE(outerIndex && innerIndex && passIndex);

    struct Case {
        const char* name;
        std::uint32_t stack; ///< whose first entry names another object
        std::uint32_t names; ///< the object it names instead
    };
    const Case cases[] = {
        {"a stack that holds itself", outerIndex, outerIndex},
        {"two stacks that hold each other", innerIndex, outerIndex},
        {"a multi-pass attribute whose pass holds it", passIndex, saved.IndexOf(Meta<TNxMultiPassPrimAttr>())},
    };
    for (const Case& c : cases) {
        const std::size_t transient = TransientObjects();
        const WBxResult result = Load(saved.With(firstEntry(c.stack), c.names));
        EXPECT_FALSE(result.IsOk()) << c.name;
        EXPECT_NE(result.Describe().ToUtf8().find("contains itself"), std::string::npos)
            << c.name << ": " << result.Describe().ToUtf8();
        EXPECT_EQ(TransientObjects(), transient) << c.name;
    }
}

/// Rings of counted objects of every shape, closed by changed entries, with the load failing at the ring or
/// elsewhere, into an empty document or one that holds the same document already: every object of the
/// failed load ends once, the document holds what it held before, and the next load of it succeeds.
TEST_F(StoredReference, RingsOfCountedObjectsOfEveryShapeEndOnceWhenTheLoadFails) {
    ExRegisterMetaTypes();
    // Node stacks a = [b, visibility], b = [c, visibility], c = [visibility], d = [visibility]; a line's
    // multi-pass attribute m1 with the pass p1 = [m2], whose pass p2 = [depth priority]; a group placing the
    // node of d.
    PKeDatabase db(L"counted-rings");
    PKeSegment* seg = db.GetSegment();
    const auto visibility = [&](bool shown) {
        return SmartPtr<TNxAttribute>(Make<TNxSceneVisibilityAttr>(seg, shown));
    };
    SmartPtr<TNxAttributeStack> a = Make<TNxAttributeStack>(seg), b = Make<TNxAttributeStack>(seg),
                                c = Make<TNxAttributeStack>(seg), d = Make<TNxAttributeStack>(seg);
    a->Push(SmartPtr<TNxAttribute>(b));
    a->Push(visibility(true));
    b->Push(SmartPtr<TNxAttribute>(c));
    b->Push(visibility(false));
    c->Push(visibility(true));
    d->Push(visibility(false));
    Make<ExBoxNode>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1))->SetAttributeStack(a, nullptr);
    auto* placed = ExMake<ExBoxNode>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(2, 2, 2));
    placed->SetAttributeStack(d, nullptr);
    auto* m1 = Make<TNxMultiPassPrimAttr>(seg, 2);
    auto* m2 = Make<TNxMultiPassPrimAttr>(seg, 2);
    SmartPtr<TNxPrimAttrStack> p1 = Make<TNxPrimAttrStack>(seg), p2 = Make<TNxPrimAttrStack>(seg);
    p1->Push(m2);
    p2->Push(Make<TNxDepthPriorityPrimAttr>(seg, 5, 1));
    m1->GetAttrStacks().push_back(p1);
    m2->GetAttrStacks().push_back(p2);
    Make<TNxDisplayListLine>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0))
        ->PushAttribute(SmartPtr<TNxPrimitiveAttr>(m1));
    Make<TNxGroupNode>(seg)->AddChild(placed);
    const Saved saved(*seg);

    // A stored vector's entries follow its kind code, count, capacity and element marker; a group's children
    // follow the kind code, count and element marker of its list.
    const auto entry = [&](std::uint32_t holder, std::size_t nth) {
        return saved.FieldAt(holder, saved.classes[holder - 1], static_cast<std::ptrdiff_t>(16 + 4 * nth));
    };
    const auto first = [&](std::uint32_t holder) { return StreamSplice::U32(saved.bytes, entry(holder, 0)); };
    const auto classOf = [&](std::uint32_t index) { return saved.classes[index - 1]; };
    // The objects are told apart by what they hold: the save keeps an order of its own.
    std::uint32_t ia = 0, ib = 0, ic = 0, id = 0, ip1 = 0, ip2 = 0, im1 = 0, im2 = 0;
    for (int nth = 0; const std::uint32_t at = saved.IndexOf(Meta<TNxAttributeStack>(), nth); ++nth) {
        if (classOf(first(at)) != Meta<TNxAttributeStack>())
            continue;
        const bool outer = classOf(first(first(at))) == Meta<TNxAttributeStack>();
        (outer ? ia : ib) = at;
    }
    ASSERT_TRUE(ia && ib);
    ic = first(ib);
    for (int nth = 0; const std::uint32_t at = saved.IndexOf(Meta<TNxAttributeStack>(), nth); ++nth)
        if (at != ia && at != ib && at != ic)
            id = at;
    for (int nth = 0; const std::uint32_t at = saved.IndexOf(Meta<TNxPrimAttrStack>(), nth); ++nth)
        (classOf(first(at)) == Meta<TNxMultiPassPrimAttr>() ? ip1 : ip2) = at;
    ASSERT_TRUE(id && ip1 && ip2);
    im2 = first(ip1);
    for (int nth = 0; const std::uint32_t at = saved.IndexOf(Meta<TNxMultiPassPrimAttr>(), nth); ++nth)
        if (at != im2)
            im1 = at;
    const std::uint32_t group = saved.IndexOf(Meta<TNxGroupNode>());
    const std::uint32_t node = saved.IndexOf(Meta<ExBoxNode>());
    const std::size_t child = saved.FieldAt(group, Meta<TNxGroupNode>(), 12);
    ASSERT_TRUE(im1 && group && node);
    ASSERT_EQ(classOf(first(ic)), Meta<TNxSceneVisibilityAttr>());
    ASSERT_EQ(classOf(first(id)), Meta<TNxSceneVisibilityAttr>());
    ASSERT_EQ(first(im1), ip1);
    ASSERT_EQ(first(im2), ip2);
    ASSERT_EQ(classOf(StreamSplice::U32(saved.bytes, child)), Meta<ExBoxNode>());

    struct Edit {
        std::size_t at;
        std::uint32_t names;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"three stacks in a ring", {{entry(ic, 0), ia}}},
        {"a stack holding one stack twice, which leads back to it", {{entry(ia, 1), ib}, {entry(ic, 0), ia}}},
        {"two multi-pass attributes whose passes hold each other", {{entry(ip2, 0), im1}}},
        {"a multi-pass attribute held by another's pass and by its own", {{entry(ip2, 0), im2}}},
        {"rings of stacks and of passes, and a group that contains itself",
         {{entry(ic, 0), ia}, {entry(ip2, 0), im1}, {child, group}}},
        {"rings of stacks and of passes, and a stack entry naming a node",
         {{entry(ic, 0), ia}, {entry(ip2, 0), im1}, {entry(id, 0), node}}},
        {"a stack of another node held in the ring, and a group that contains itself",
         {{entry(ic, 0), id}, {entry(id, 0), ia}, {child, group}}},
    };
    for (const bool intoLoaded : {false, true}) {
        for (const Case& k : cases) {
            const std::string name = std::string(k.name) + (intoLoaded ? ", into a loaded document" : "");
            Bytes changed = saved.bytes;
            for (const Edit& e : k.edits)
                std::memcpy(changed.data() + e.at, &e.names, 4);
            StreamSplice::Rehash(changed);
            PKeDatabase target(L"counted-rings-target");
            PKeSegment* into = target.GetSegment();
            if (intoLoaded) {
                ASSERT_TRUE(PKe::LoadSegment(saved.bytes, *into).IsOk());
            }
            const std::size_t before = into->ObjectCount(), transient = TransientObjects();
            const WBxResult result = PKe::LoadSegment(changed, *into);
            EXPECT_FALSE(result.IsOk()) << name;
            EXPECT_EQ(into->ObjectCount(), before) << name << ": the document holds what it held before";
            EXPECT_EQ(TransientObjects(), transient) << name;
            Bytes again;
            if (intoLoaded) {
                ASSERT_TRUE(PKe::SaveSegment(*into, again).IsOk()) << name;
                EXPECT_EQ(again, saved.bytes) << name << ": what was there is as it was";
            }
            EXPECT_TRUE(PKe::LoadSegment(saved.bytes, *into).IsOk()) << name << ": the next load";
            EXPECT_EQ(into->ObjectCount(), before + saved.classes.size()) << name;
        }
    }
}

/// A list destroys the items that name it as their parent, so that an item's parent is its owner: lists that
/// would own one another, or a list with a second owner, fail the load, which ends each object it made once
/// and leaves a document it loaded into as it was.
TEST_F(StoredReference, ListsThatWouldOwnOneAnotherEndOnceWhenTheLoadFails) {
    ExRegisterMetaTypes();
    // A node's list a = [line, b], b = [line, c], the mask c = [line]; the free list d = [line, e], e = [line].
    // Each list is told apart by its item id.
    PKeDatabase db(L"list-owners");
    PKeSegment* seg = db.GetSegment();
    const auto line = [&] {
        return PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0)));
    };
    auto* a = Make<TNxDisplayList>(seg);
    auto* b = Make<TNxDisplayList>(seg);
    auto* c = Make<TNxDisplayListMask>(seg);
    auto* d = Make<TNxDisplayList>(seg);
    auto* e = Make<TNxDisplayList>(seg);
    c->Add(line(), 1);
    b->Add(line(), 1);
    b->Add(PKeRef<TNxDisplayListItem>(c), 103);
    a->Add(line(), 1);
    a->Add(PKeRef<TNxDisplayListItem>(b), 102);
    a->SetItemID(101);
    Make<TNxDisplayListNode>(seg)->SetDisplayList(a);
    e->Add(line(), 1);
    d->Add(line(), 1);
    d->Add(PKeRef<TNxDisplayListItem>(e), 105);
    d->SetItemID(104);
    const Saved saved(*seg);

    // An item's own fields are its id, its attribute stack, its proxy and its parent; a list's first item
    // follows the kind code, count, capacity and element marker of its vector.
    const auto list = [&](std::int32_t id) {
        for (std::uint32_t i = 1; i <= saved.classes.size(); ++i) {
            if (!Meta<TNxDisplayList>()->IsMetaBaseOf(saved.classes[i - 1]))
                continue;
            if (static_cast<std::int32_t>(
                    StreamSplice::U32(saved.bytes, saved.FieldAt(i, Meta<TNxDisplayListItem>(), 0))) == id)
                return i;
        }
        return 0u;
    };
    const std::uint32_t ia = list(101), ib = list(102), ic = list(103), id = list(104), ie = list(105);
    ASSERT_TRUE(ia && ib && ic && id && ie);
    const auto parent = [&](std::uint32_t item) { return saved.FieldAt(item, Meta<TNxDisplayListItem>(), 12); };
    const auto firstItem = [&](std::uint32_t l) { return saved.FieldAt(l, Meta<TNxDisplayList>(), 16); };
    ASSERT_EQ(StreamSplice::U32(saved.bytes, parent(ib)), ia);
    ASSERT_EQ(StreamSplice::U32(saved.bytes, parent(ia)), 0u);
    ASSERT_EQ(saved.classes[StreamSplice::U32(saved.bytes, firstItem(ib)) - 1], Meta<TNxDisplayListLine>());

    struct Edit {
        std::size_t at;
        std::uint32_t names;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"two free lists that hold each other", {{firstItem(ie), id}, {parent(id), ie}}},
        {"a node's list and the list it holds, holding each other", {{firstItem(ib), ia}, {parent(ia), ib}}},
        {"a mask and the list that holds it, holding each other", {{firstItem(ic), ib}, {parent(ib), ic}}},
        {"three lists in a ring", {{firstItem(ic), ia}, {parent(ia), ic}}},
        {"a list that holds itself as its own parent", {{firstItem(id), id}, {parent(id), id}}},
        {"a node's list that a free list holds as its parent", {{firstItem(id), ia}, {parent(ia), id}}},
    };
    for (const bool intoLoaded : {false, true}) {
        for (const Case& k : cases) {
            const std::string name = std::string(k.name) + (intoLoaded ? ", into a loaded document" : "");
            Bytes changed = saved.bytes;
            for (const Edit& edit : k.edits)
                std::memcpy(changed.data() + edit.at, &edit.names, 4);
            StreamSplice::Rehash(changed);
            PKeDatabase target(L"list-owners-target");
            PKeSegment* into = target.GetSegment();
            if (intoLoaded) {
                ASSERT_TRUE(PKe::LoadSegment(saved.bytes, *into).IsOk());
            }
            const std::size_t before = into->ObjectCount(), transient = TransientObjects();
            const WBxResult result = PKe::LoadSegment(changed, *into);
            EXPECT_FALSE(result.IsOk()) << name;
            EXPECT_EQ(into->ObjectCount(), before) << name << ": the document holds what it held before";
            EXPECT_EQ(TransientObjects(), transient) << name;
            if (intoLoaded) {
                Bytes again;
                ASSERT_TRUE(PKe::SaveSegment(*into, again).IsOk()) << name;
                EXPECT_EQ(again, saved.bytes) << name << ": what was there is as it was";
            }
            EXPECT_TRUE(PKe::LoadSegment(saved.bytes, *into).IsOk()) << name << ": the next load";
            EXPECT_EQ(into->ObjectCount(), before + saved.classes.size()) << name;
        }
    }
}

/// A set of an older version waits, from its fix-up on, for its document's custom-graphics nodes to name
/// their uses; when the load fails after that, the document's waiting list is as it was before.
TEST_F(StoredReference, AFailedLoadLeavesNoOldSetWaitingForTheDocument) {
    ExRegisterMetaTypes();
    struct Document : IFxDocument {
        EType GetType() const override { return EType{}; }
    } document;
    IFxInterfaceSet services;
    services.Register<IFxDocument>(WBxGuidForIFxDocument(), &document);
    PKeDatabase db(L"old-set");
    PKeSegment* seg = db.GetSegment();
    Make<TNxColorSet>(seg);
    Make<TNxGroupNode>(seg)->AddChild(ExMake<ExBoxNode>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1)));
    const Saved saved(*seg);
    Bytes old = saved.bytes;
    ASSERT_TRUE(StreamSplice::StoreAsVersion(old, Meta<TNxColorSet>(), 1));
    const std::uint32_t group = saved.IndexOf(Meta<TNxGroupNode>());
    Bytes failing = old;
    std::memcpy(failing.data() + saved.FieldAt(group, Meta<TNxGroupNode>(), 12), &group, 4);
    StreamSplice::Rehash(failing);

    TNxCustomNodeMapMgr& manager = TNxCustomNodeMapMgr::Get();
    // The document has no entry yet, one set waiting, or an entry already served.
    for (const int earlierSets : {0, 1, 2}) {
        PKeDatabase earlier(L"old-set-earlier");
        earlier.SetInterfaceSet(&services);
        if (earlierSets > 0) {
            ASSERT_TRUE(PKe::LoadSegment(old, *earlier.GetSegment()).IsOk());
        }
        if (earlierSets == 2)
            manager.Initialize(&document);
        const std::vector<PKeRef<PKeIDed>> before = manager.GetPendingObjects(&document);
        const bool initialized = manager.IsInitialized(&document);
        PKeDatabase target(L"old-set-target");
        target.SetInterfaceSet(&services);
        EXPECT_FALSE(PKe::LoadSegment(failing, *target.GetSegment()).IsOk());
        EXPECT_EQ(manager.GetPendingObjects(&document), before) << earlierSets;
        EXPECT_EQ(manager.IsInitialized(&document), initialized) << earlierSets;
        manager.Close(&document);
    }
}

/// Lists, masks, switch lists, an instance item and a strip with its own second arc, under a plain and a
/// spatial node and free: each item's parent and each list's first item changed, alone and together, to name
/// each list; each load, into an empty document and into one that holds the document, loads or fails and
/// leaves what was there as it was.
TEST_F(StoredReference, ListParentsAndItemsNamingAnyListLoadOrFailCleanly) {
    ExRegisterMetaTypes();
    PKeDatabase db(L"list-sweep");
    PKeSegment* seg = db.GetSegment();
    const auto line = [&] {
        return PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0)));
    };
    const auto add = [](TNxDisplayList* list, TNxDisplayListItem* item, int id) {
        list->Add(PKeRef<TNxDisplayListItem>(item), id);
    };
    auto* a = Make<TNxDisplayList>(seg);
    auto* b = Make<TNxDisplayList>(seg);
    auto* mask = Make<TNxDisplayListMask>(seg);
    auto* sw = Make<TNxDisplayListSwitch>(seg);
    auto* lod = Make<TNxDisplayListLOD>(seg);
    auto* d = Make<TNxDisplayList>(seg);
    auto* e = Make<TNxDisplayList>(seg);
    auto* f = Make<TNxDisplayList>(seg);
    for (TNxDisplayList* l : {a, b, static_cast<TNxDisplayList*>(mask), static_cast<TNxDisplayList*>(sw),
                              static_cast<TNxDisplayList*>(lod), d, e, f})
        l->Add(line(), 1);
    add(b, mask, 2);
    add(a, b, 2);
    add(a, sw, 3);
    add(sw, lod, 2);
    const BqGeEllipArc3d inner(BqGePoint3d(0, 0, 0), {1, 0, 0}, {0, 1, 0}, 1.0, 0.5);
    const BqGeEllipArc3d outer(BqGePoint3d(0, 0, 0), {1, 0, 0}, {0, 1, 0}, 2.0, 1.0);
    add(a, Make<TNxDisplayListEllipStrip>(seg, inner, outer, true), 4);
    auto* part = Make<TNxDisplayListNode>(seg);
    part->SetDisplayList(a);
    add(d, e, 2);
    add(d, Make<TNxDisplayListInstance>(seg, PKeRef<TNxSceneNode>(part)), 3);
    auto* spatial = Make<TNxSpatialDLNode>(seg);
    spatial->SetDisplayList(d);
    // An item held by two lists: the later one is its parent.
    TNxDisplayListItem* shared = line().operator->();
    add(e, shared, 5);
    add(f, shared, 5);
    auto* root = ExMake<ExRootNode>(seg);
    root->AddChild(part);
    root->AddChild(spatial);
    const Saved saved(*seg);

    std::vector<std::uint32_t> items, lists, nodes;
    for (std::uint32_t i = 1; i <= saved.classes.size(); ++i) {
        if (Meta<TNxDisplayList>()->IsMetaBaseOf(saved.classes[i - 1]))
            lists.push_back(i);
        if (Meta<TNxDisplayListItem>()->IsMetaBaseOf(saved.classes[i - 1]))
            items.push_back(i);
        if (Meta<TNxDisplayListNode>()->IsMetaBaseOf(saved.classes[i - 1]))
            nodes.push_back(i);
    }
    ASSERT_EQ(lists.size(), 8u);
    const auto parent = [&](std::uint32_t item) { return saved.FieldAt(item, Meta<TNxDisplayListItem>(), 12); };
    const auto firstItem = [&](std::uint32_t l) { return saved.FieldAt(l, Meta<TNxDisplayList>(), 16); };
    const auto nodeList = [&](std::uint32_t n) { return saved.FieldAt(n, Meta<TNxDisplayListNode>(), 0); };
    for (std::uint32_t l : lists)
        ASSERT_EQ(saved.classes[StreamSplice::U32(saved.bytes, firstItem(l)) - 1], Meta<TNxDisplayListLine>());
    for (std::uint32_t n : nodes)
        ASSERT_TRUE(
            Meta<TNxDisplayList>()->IsMetaBaseOf(saved.classes[StreamSplice::U32(saved.bytes, nodeList(n)) - 1]));

    struct Edit {
        std::size_t at;
        std::uint32_t names;
    };
    int loads = 0, refused = 0;
    std::vector<std::string> soundRefused;
    const auto attempt = [&](const std::vector<Edit>& edits, const std::string& name, bool mustLoad) {
        Bytes changed = saved.bytes;
        for (const Edit& edit : edits)
            std::memcpy(changed.data() + edit.at, &edit.names, 4);
        StreamSplice::Rehash(changed);
        for (const bool intoLoaded : {false, true}) {
            PKeDatabase target(L"list-sweep-target");
            PKeSegment* into = target.GetSegment();
            if (intoLoaded) {
                ASSERT_TRUE(PKe::LoadSegment(saved.bytes, *into).IsOk());
            }
            const std::size_t before = into->ObjectCount(), transient = TransientObjects();
            const WBxResult result = PKe::LoadSegment(changed, *into);
            ++loads;
            if (!result.IsOk()) {
                ++refused;
                if (mustLoad && !intoLoaded)
                    soundRefused.push_back(name + ": " + result.Describe().ToUtf8());
                EXPECT_TRUE(result.IsError()) << name;
                EXPECT_EQ(into->ObjectCount(), before) << name;
                EXPECT_EQ(TransientObjects(), transient) << name;
            } else {
                EXPECT_EQ(into->ObjectCount(), before + saved.classes.size()) << name;
            }
        }
    };
    const auto str = [](std::uint32_t v) { return std::to_string(v); };
    for (std::uint32_t x : items) {
        attempt({{parent(x), 0}}, "parent of " + str(x) + " null", true);
        for (std::uint32_t y : lists) {
            attempt({{parent(x), y}}, "parent of " + str(x) + " := " + str(y), false);
            attempt({{parent(x), y}, {firstItem(y), x}}, "item " + str(x) + " in and under " + str(y), false);
            attempt({{firstItem(y), x}}, "item " + str(x) + " first in " + str(y), false);
            attempt({{parent(x), 0}, {firstItem(y), x}}, "item " + str(x) + " orphan first in " + str(y), false);
        }
    }
    for (std::uint32_t n : nodes)
        for (std::uint32_t y : lists) {
            attempt({{nodeList(n), y}}, "node " + str(n) + " list := " + str(y), false);
            attempt({{nodeList(n), y}, {parent(y), 0}}, "node " + str(n) + " list := unparented " + str(y), false);
            for (std::uint32_t z : lists)
                attempt({{nodeList(n), y}, {parent(y), z}, {firstItem(z), y}},
                        "node " + str(n) + " list " + str(y) + " in and under " + str(z), false);
        }
    for (const std::string& s : soundRefused)
        ADD_FAILURE() << "refused: " << s;
    std::printf("%d loads, %d refused\n", loads, refused);
}

} // namespace
