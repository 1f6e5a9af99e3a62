/*
 * Covers custom graphics nodes from drawing to storage, with the data sets, collections, handles,
 * hooks and scene tags that go with them. The fixture builds one node with two meshes over shared
 * data sets, and the drawing tests read the recorded primitives and events of a target. The
 * storage tests save a segment to bytes and load it into another database; for older versions they
 * first cut fields from the bytes and mark the class with the earlier version. The remaining tests
 * work on single classes through their public calls. Hooks, observers and the tag map reach beyond
 * one test, so what is linked there is removed again.
 */
#include "displaylist/data/DataSets.h"
#include "displaylist/data/ImageSet.h"
#include "displaylist/items/IndexedMesh.h"
#include "examples/CustomBody.h"
#include "examples/HostServices.h"
#include "graphics/CachedGraphics.h"
#include "graphics/DataUtil.h"
#include "graphics/client/CGxJPxObject.h"
#include "graphics/client/ClientGraphicsCollectionNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "graphics/client/GraphicsDataSets.h"
#include "graphics/client/SceneTag.h"
#include "pke/Clone.h"
#include "pke/HostServices.h"
#include "pke/Meta.h"
#include "pke/Notifier.h"
#include "pke/Persist.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrStack.h"
#include "scene/DocumentServices.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/Visitor.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "wbx/InterfaceIds.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;
// The null pointer only picks the class by its type.
template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

// Copies the bytes out, because a field in the stream need not be aligned for a 32-bit read. There
// is no range check: four bytes must exist at the given position.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
/// Cuts the last `count` bytes of the first object's own fields, as an older writer would not have written
/// them, and mends the level length and the offsets after them.
Bytes DropOwnTail(const Bytes& stream, std::size_t count) {
    // The first object's own fields start at byte 48, after their length at byte 44. With a length
    // of 100 they end at 148; dropping 9 bytes removes 139 to 147 and leaves a length of 91. The
    // count must not exceed the stored length. The checksum no longer matches afterwards, so
    // StoreAsVersion has to run on the result.
    const std::size_t ownEnd = 44 + 4 + U32(stream, 44);
    Bytes out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(ownEnd - count));
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(ownEnd), stream.end());
    const std::uint32_t length = U32(out, 44) - static_cast<std::uint32_t>(count);
    std::memcpy(out.data() + 44, &length, 4);
    for (std::size_t at : {16u, 24u, 32u}) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, out.data() + at, 8);
        // A zero offset stays zero, since subtracting from it would wrap round to a huge value.
        if (offset != 0) {
            offset -= count;
            std::memcpy(out.data() + at, &offset, 8);
        }
    }
    return out;
}
/// Marks the class of `meta` in the class table as stored at `version` and mends the checksum.
void StoreAsVersion(Bytes& bytes, PKeMetaType* meta, std::uint16_t version) {
    const WBxGUID g = meta->GetClassGUID();
    // Puts the id together in the byte order used in the stream: three numbers as they lie in
    // memory, then the eight single bytes. It can then be searched for as plain bytes.
    Bytes guid(16);
    std::memcpy(guid.data(), &g.Data1, 4);
    std::memcpy(guid.data() + 4, &g.Data2, 2);
    std::memcpy(guid.data() + 6, &g.Data3, 2);
    std::copy(g.Data4.begin(), g.Data4.end(), guid.begin() + 8);
    const auto it = std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end());
    // A failed assertion leaves only this helper; the calling test goes on and meets the unchanged
    // bytes.
    ASSERT_NE(it, bytes.end());
    // The 16-bit version follows directly after the 16 bytes of the id in the class table.
    std::memcpy(&*it + 16, &version, 2);
    // The last 8 bytes hold an XXH3 hash of everything before them, so it is worked out after the
    // version has been written.
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t hash = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &hash, 8);
}

/// Every entry of an item's attribute stack, marks as null.
std::vector<const TNxPrimitiveAttr*> StackOf(TNxDisplayListItem* item) {
    // The raw pointers are kept so that two calls can be compared entry by entry for identity and
    // order. An item without a stack gives an empty list.
    std::vector<const TNxPrimitiveAttr*> out;
    if (SmartPtr<TNxPrimAttrStack> stack = item->GetAttributes())
        for (const auto& e : stack->GetAttrs())
            out.push_back(e.Get());
    return out;
}

/// Counts a subject's events of one code.
class EventCounter : public PKeObjectObserver {
public:
    bool OnEvent(const PKeEvent*) override {
        ++count;
        return false;
    }
    int count = 0;
};

// Ties a scene to an object under the type TNxSceneNode, whatever the scene's real class is.
// Lookups in the tag map therefore have to ask for that type.
class Tag : public TNxSceneTag {
public:
    explicit Tag(PKeRef<TNxSceneNode> scene) : TNxSceneTag(std::move(scene)) {}
    const std::type_info& GetType() const override { return typeid(TNxSceneNode); }
};

} // namespace

// Supplies the node, its shared sets and the root used by the drawing and storage tests. MakeNode
// fills the pointers below anew each time it runs, so they refer to the node made last.
class ClientGraphicsTest : public DisplayListTest {
protected:
    /// A node holding a triangle mesh over shared sets (with an image set) and an indexed line mesh.
    TNxCustomGraphicsGroupDLNode* MakeNode() {
        auto* node = Make<TNxCustomGraphicsGroupDLNode>();
        sets = Make<TNxGraphicsDataSets>();
        sets->SetId(L"shared");
        points = Make<TNxCoordinateSet>();
        for (const QGxPoint3f& p : {QGxPoint3f(0, 0, 0), QGxPoint3f(100, 0, 0), QGxPoint3f(0, 100, 0)})
            points->Add(p);
        // The ids 1 to 6 are fixed here, because a later test removes the sets from the container
        // by these numbers.
        points->SetId(1);
        indices = Make<TNxIndexSet>();
        for (std::uint32_t i : {0u, 1u, 2u})
            indices->Add(i);
        indices->SetId(2);
        normals = Make<TNxNormalSet>();
        for (int i = 0; i < 3; ++i)
            normals->Add(QGxVector3f(0, 0, 1));
        normals->SetId(3);
        colors = Make<TNxColorSet>();
        for (int i = 0; i < 3; ++i)
            colors->Add(QGxColor(1, 0, 0, 1));
        colors->SetId(4);
        uvs = Make<TNxTexCoordSet>();
        for (int i = 0; i < 3; ++i)
            uvs->Add(QGxTexCoord2{0.5f, 0.5f});
        uvs->SetId(5);
        images = Make<TNxImageSet>();
        images->SetId(6);
        for (PKeIDed* set : std::initializer_list<PKeIDed*>{points, indices, normals, colors, uvs, images})
            sets->Add(PKeRef<PKeIDed>(set));
        faces = Make<TNxDisplayListIndexedMesh>();
        faces->SetStyle(3);
        faces->SetCoordinateSet(points);
        faces->SetCoordinateIndexSet(indices);
        faces->SetNormalSet(normals);
        faces->SetColorSet(colors);
        faces->SetTexCoordSet(uvs);
        faces->SetImageSet(images);
        // The second mesh shares only the points and the indices with the first, so taking out
        // either of those sets affects both meshes.
        edges = Make<TNxDisplayListIndexedMesh>();
        edges->SetStyle(2);
        edges->SetCoordinateSet(points);
        edges->SetCoordinateIndexSet(indices);
        // The two items receive the ids 1 and 2 as they are added, which is why later tests expect
        // 3 as the next one.
        node->Add(PKeRef<TNxDisplayListItem>(faces));
        node->Add(PKeRef<TNxDisplayListItem>(edges));
        PKeRef<TNxSceneNode> user(node);
        // The five geometry sets are told which node uses them; a set taken out of the container
        // is expected to have forgotten its nodes again. The image set is not part of this list.
        for (TNxDataSet* set : std::initializer_list<TNxDataSet*>{points, indices, normals, colors, uvs})
            set->AddSceneNode(user);
        node->Invalidate(false, 3);
        return node;
    }
    /// A root over `node` whose attribute stack holds `attrs`.
    TNxGroupNode* Root(TNxSceneNode* node, std::initializer_list<TNxAttribute*> attrs) {
        // Makes a new root at each call. The node is not taken from an earlier root, so a test
        // with several roots removes it itself.
        auto* root = Make<TNxGroupNode>();
        auto* stack = Make<TNxAttributeStack>();
        for (TNxAttribute* a : attrs)
            stack->Push(SmartPtr<TNxAttribute>(a));
        root->SetAttributeStack(SmartPtr<TNxAttributeStack>(stack), nullptr);
        root->AddChild(PKeRef<TNxSceneNode>(node));
        return root;
    }
    // Uses a fresh context and visitor for each drawing, so state left over between drawings can
    // only sit in the target or in the scene.
    void Draw(TNxSceneNode* root) {
        TNxRenderContext rc(&graphics);
        TNxRenderVisitor walk(&rc);
        root->Accept(&walk);
    }

    TNxGraphicsDataSets* sets = nullptr;
    TNxCoordinateSet* points = nullptr;
    TNxIndexSet* indices = nullptr;
    TNxNormalSet* normals = nullptr;
    TNxColorSet* colors = nullptr;
    TNxTexCoordSet* uvs = nullptr;
    TNxImageSet* images = nullptr;
    TNxDisplayListIndexedMesh* faces = nullptr;
    TNxDisplayListIndexedMesh* edges = nullptr;
};

// Inactive (with a style and the transparent flag), sliced, and sliced and capped: each drawing, repeated,
// leaves the target's state stack and every item's attribute stack as it found them, and takes the
// opacity context off again.
TEST_F(ClientGraphicsTest, DrawingInactiveSlicedAndCappedLeavesTargetAndStacksAsFound) {
    TNxCustomGraphicsGroupDLNode* node = MakeNode();
    FWxRenderingStyle* style = FWxRenderingStyle::CreateStyle(seg(), L"red", 1);
    style->SetRenderAttributes(QGxMaterial(QGxColor(1, 0, 0, 1)));
    ASSERT_NE(style, nullptr);
    node->SetRenderStyle(PKeRef<FWxRenderingStyle>(style));
    node->SetTransparentInInactiveMode(true);
    auto* role = Make<PMxPartRoleAttr>(PMxPartRole::eEnabled);
    auto* slice = Make<TNxSceneSliceCapAttr>();
    slice->SetSlicingMode(TNxSceneSlicingAttr::ESlicingMode(1));
    // The plane x = 50 crosses the triangle, whose corners reach from x = 0 to x = 100, so slicing
    // really has something to cut.
    slice->SetPlane(0, BqGePlane(BqGePoint3d(50, 0, 0), BqGeVector3d(-1, 0, 0)));
    slice->SetPriority(TNxAttributePriority(2000));
    slice->SetCapMaterial(QGxMaterial(QGxColor(0, 0, 1, 1)));
    // A cap material of colour (0, 0, 0, 0) slices without capping.
    auto* uncapped = Make<TNxSceneSliceCapAttr>(*slice);
    // The copy was taken after mode, plane and priority were set, so the two attributes differ in
    // the cap material alone.
    uncapped->SetCapMaterial(QGxMaterial(QGxColor(0, 0, 0, 0)));
    const auto facesBefore = StackOf(faces), edgesBefore = StackOf(edges);
    struct Case {
        const char* name;
        std::initializer_list<TNxAttribute*> attrs;
        bool mask;
    };
    // The role makes the node inactive in all three cases. Only the last one has a visible cap
    // material, and only there does the target offer a mask.
    const Case cases[] = {
        {"inactive", {role}, false}, {"sliced", {role, uncapped}, false}, {"capped", {role, slice}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->m_hasMask = c.mask;
        TNxGroupNode* root = Root(node, c.attrs);
        const std::int32_t depth = target->GetPushDepth();
        // Drawing three times over the same scene shows a leftover push or attribute that a single
        // drawing might hide.
        for (int i = 0; i < 3; ++i) {
            target->m_primitives.clear();
            target->m_events.clear();
            Draw(root);
            EXPECT_FALSE(target->m_primitives.empty());
            EXPECT_EQ(target->GetPushDepth(), depth);
            EXPECT_EQ(StackOf(faces), facesBefore);
            EXPECT_EQ(StackOf(edges), edgesBefore);
            const auto count = [&](const std::string& e) {
                return std::count(target->m_events.begin(), target->m_events.end(), e);
            };
            // The event is counted in both spellings, so a sum of 0 means that neither was
            // recorded.
            EXPECT_EQ(count("Push 8000000 0") + count("Push 08000000 00000000"), 0) << "no depth priority when sliced";
            EXPECT_EQ(count("BeginMask") > 0, c.mask);
            // One apply and one unapply in a drawing show that the opacity override is put on once
            // and taken off again.
            EXPECT_EQ(count("Apply <OverrideTransparent>"), 1);
            EXPECT_EQ(count("UnApply <OverrideTransparent>"), 1);
            // The inactive override gives the faces the style's material while they draw.
            const auto triangles = target->OfKind(RecordedPrimitive::eTriangle);
            ASSERT_FALSE(triangles.empty());
            // The style is pure red, so red 1 and green 0 on the first triangle mean that the
            // style's material was in force.
            EXPECT_EQ(triangles.front()->m_state.m_material.GetDiffuseColor().GetRed(), 1.0f);
            EXPECT_EQ(triangles.front()->m_state.m_material.GetDiffuseColor().GetGreen(), 0.0f);
        }
        // Takes the node out of this root, so that the next case draws it under its own root
        // alone.
        root->RemoveChild(PKeRef<TNxSceneNode>(node));
    }
    // Drawn plainly (no role, no slice) it raises the depth priority for itself only.
    TNxGroupNode* plain = Root(node, {});
    const std::int32_t depth = target->GetPushDepth();
    Draw(plain);
    EXPECT_EQ(target->GetPushDepth(), depth);
    EXPECT_EQ(target->GetDepthPriority(), 0);
}

// Removing each kind of set from the container (deleting it) leaves a node that still draws safely, and
// the meshes see the sets as gone; a reload of what is left draws too.
TEST_F(ClientGraphicsTest, DrawsSafelyAfterEachKindOfSetIsRemovedAndAfterAReload) {
    TNxCustomGraphicsGroupDLNode* node = MakeNode();
    TNxGroupNode* root = Root(node, {});
    Draw(root);
    // Removal by id without deleting leaves the set alive, empty and detached.
    sets->Remove(4, false);
    EXPECT_EQ(faces->GetColorSet(), nullptr);
    EXPECT_EQ(colors->Size(), 0);
    EXPECT_TRUE(colors->GetSceneNodes().empty());
    Draw(root);
    // Goes from the images down to the points, with a drawing after each step, so the meshes are
    // drawn with ever fewer sets and at last with no coordinates. Id 4 is missing because it went
    // above.
    for (std::uint32_t id : {6u, 5u, 3u, 2u, 1u}) {
        sets->Remove(id, true);
        EXPECT_EQ(sets->GetById(static_cast<std::int32_t>(id)).GetTarget(), nullptr);
        Draw(root);
    }
    EXPECT_EQ(faces->GetImageSet(), nullptr);
    EXPECT_EQ(faces->GetCoordinateSet(), nullptr);
    EXPECT_EQ(edges->GetCoordinateIndexSet(), nullptr);
    EXPECT_EQ(sets->Size(), 0);

    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"client-reloaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *other.GetSegment()).IsOk());
    for (PKeVMeta* object : other.GetSegment()->Objects())
        if (auto* loaded = dynamic_cast<TNxCustomGraphicsGroupDLNode*>(object)) {
            TNxRenderContext rc(&graphics);
            TNxRenderVisitor walk(&rc);
            loaded->Accept(&walk);
            // Both meshes are still listed after the reload, one as faces and one as edges,
            // although their sets are gone.
            EXPECT_EQ(loaded->GetFaceList()->Size(), 1u);
            EXPECT_EQ(loaded->GetEdgeList()->Size(), 1u);
        }
}

// After a reload or a clone the next item id follows the highest item id, so a new item never shares one.
TEST_F(ClientGraphicsTest, ReloadsAndClonesKeepGivingFreshItemIds) {
    TNxCustomGraphicsGroupDLNode* node = MakeNode();
    // An id below the valid range: after the reload it reads as 1, which is also the value of a
    // node stored without an id.
    node->SetID(-4);
    node->SetName(L"aid");
    node->SetClientID(L"client");
    node->SetAllowSlicing(true);
    node->SetOverrideOpacity(0.25);
    ASSERT_EQ(node->PeekNextItemID(), 3);
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"client-ids");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *other.GetSegment()).IsOk());
    TNxCustomGraphicsGroupDLNode* loaded = nullptr;
    for (PKeVMeta* object : other.GetSegment()->Objects())
        if (auto* n = dynamic_cast<TNxCustomGraphicsGroupDLNode*>(object))
            loaded = n;
    ASSERT_NE(loaded, nullptr);
    // The derived lists are not stored: the document holds only the node's own list.
    std::size_t lists = 0;
    for (PKeVMeta* object : other.GetSegment()->Objects())
        lists += typeid(*object) == typeid(TNxDisplayList);
    EXPECT_EQ(lists, 1u);
    // The name, client id, slicing flag and opacity come back as they were set; only the negative
    // id is changed.
    EXPECT_EQ(loaded->GetID(), 1);
    EXPECT_EQ(loaded->GetName(), WBxString16(L"aid"));
    EXPECT_EQ(loaded->GetClientID(), WBxString16(L"client"));
    EXPECT_TRUE(loaded->GetAllowSlicing());
    EXPECT_EQ(loaded->GetOverrideOpacity(), 0.25);
    EXPECT_EQ(loaded->PeekNextItemID(), 3);

    // Cloning takes a different way from saving and loading, so the id counter and the face and
    // edge lists are checked for it separately.
    PKeCloneCommander commander(seg());
    const PKeRef<TNxCustomGraphicsGroupDLNode> clone = commander.Run(PKeRef<TNxCustomGraphicsGroupDLNode>(node));
    ASSERT_NE(clone.GetTarget(), nullptr);
    EXPECT_EQ(clone->PeekNextItemID(), 3);
    EXPECT_EQ(clone->GetFaceList()->Size(), 1u);
    EXPECT_EQ(clone->GetEdgeList()->Size(), 1u);
}

// A stored item id at the largest value loads; the counter stays there instead of running over.
TEST_F(ClientGraphicsTest, AnItemIdAtTheLargestValueKeepsTheCounterThere) {
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    TNxCustomGraphicsGroupDLNode* node = MakeNode();
    // Gives the item the largest id directly, which does not move the live node's counter: it is
    // still 3 at the end. On loading, the counter follows the highest stored id, and one more than
    // this would overflow.
    edges->SetItemID(kLargest);
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"client-largest-id");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *other.GetSegment()).IsOk());
    TNxCustomGraphicsGroupDLNode* loaded = nullptr;
    for (PKeVMeta* object : other.GetSegment()->Objects())
        if (auto* n = dynamic_cast<TNxCustomGraphicsGroupDLNode*>(object))
            loaded = n;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->PeekNextItemID(), kLargest);
    // At the limit the same id is handed out and the counter does not move.
    EXPECT_EQ(loaded->GenerateDisplayListItemID(), kLargest);
    EXPECT_EQ(loaded->PeekNextItemID(), kLargest);
    EXPECT_EQ(node->PeekNextItemID(), 3);
}

// Every older version of the group node loads with the defaults of what it did not store.
TEST_F(ClientGraphicsTest, OldVersionsOfTheGroupNodeLoadWithDefaults) {
    // Gives the fields values that differ from their defaults, so that a field missing from the
    // older stream shows up as its default after loading.
    auto* node = Make<TNxCustomGraphicsGroupDLNode>();
    node->SetMatrix(BqGeMatrix3d::translation({1, 2, 3}));
    node->SetID(7);
    node->SetRenderStyleName(L"style");
    node->SetClientID(L"client");
    node->SetExcludeFromViewAll(true);
    node->SetAllowSlicing(true);
    node->SetName(L"name");
    node->SetTransparentInInactiveMode(true);
    node->SetOverrideOpacity(0.5);
    node->SetAllowSliceCapping(false);
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    // Bytes each version leaves out at the end: capping 1, opacity 8, transparent 1 + style 4 + name.
    const std::size_t name = 4 + 2 * 4;
    // The entries are the bytes to cut for versions 1 to 5: 27, 26, 26, 9 and 1. Versions 2 and 3
    // are alike; version 1 lacks one more byte, the slicing flag.
    const std::size_t tail[] = {1 + 8 + 1 + 4 + name + 1, 1 + 8 + 1 + 4 + name, 1 + 8 + 1 + 4 + name, 1 + 8, 1};
    // Versions 1 to 5 (version 0 drops the rest too: 128 matrix bytes + id + two strings + two flags).
    for (std::uint16_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        // The part that version 1 brought in: 128 + 4 + 14 for L"style" + 16 for L"client" + 2 =
        // 164 bytes. Version 0 therefore loses 164 + 27 = 191 bytes.
        const std::size_t v1 = 128 + 4 + (4 + 2 * 5) + (4 + 2 * 6) + 2;
        // The fields are cut first and the version is marked after that, because marking also
        // renews the checksum over the shortened stream.
        Bytes old = DropOwnTail(bytes, version == 0 ? v1 + tail[0] : tail[version - 1]);
        StoreAsVersion(old, MetaOf<TNxCustomGraphicsGroupDLNode>(), version);
        PKeDatabase into(L"old-group-node");
        const WBxResult r = PKe::LoadSegment(old, *into.GetSegment());
        ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        TNxCustomGraphicsGroupDLNode* loaded = nullptr;
        for (PKeVMeta* object : into.GetSegment()->Objects())
            if (auto* n = dynamic_cast<TNxCustomGraphicsGroupDLNode*>(object))
                loaded = n;
        ASSERT_NE(loaded, nullptr);
        // Each line names the version from which the field was stored. Before that the default is
        // expected: id 1, empty strings, flags off and opacity -1.
        EXPECT_EQ(loaded->GetID(), version >= 1 ? 7 : 1);
        EXPECT_EQ(loaded->GetClientID(), WBxString16(version >= 1 ? L"client" : L""));
        EXPECT_EQ(loaded->GetExcludeFromViewAll(), version >= 1);
        EXPECT_EQ(loaded->GetAllowSlicing(), version >= 2);
        EXPECT_EQ(loaded->GetName(), WBxString16(version >= 4 ? L"name" : L""));
        EXPECT_EQ(loaded->GetTransparentInInactiveMode(), version >= 4);
        EXPECT_EQ(loaded->GetOverrideOpacity(), version >= 5 ? 0.5 : -1.0);
        // Capping was set to false above, but no version in this loop stored it, so the expected
        // value is true each time.
        EXPECT_EQ(loaded->GetAllowSliceCapping(), version < 6);
        // The face and edge lists are rebuilt on loading and have to exist for every version, even
        // for a node without items.
        ASSERT_NE(loaded->GetFaceList().GetTarget(), nullptr);
        ASSERT_NE(loaded->GetEdgeList().GetTarget(), nullptr);
    }
}

// A version-0 collection node keeps its children; version-0 custom nodes and containers load empty.
TEST_F(ClientGraphicsTest, OldVersionsOfTheOtherClassesLoad) {
    // The collection is made in a transacted segment, and its child in the same one, so the child
    // belongs to the stored group.
    PKeDatabase txn(L"transacted", PKeSegment::kTerminators | PKeSegment::kTransacted);
    auto* collection = TNxNewIn<TNxClientGraphicsCollectionNode>(txn.GetSegment());
    auto* child = TNxNewIn<TNxCustomGraphicsGroupDLNode>(txn.GetSegment());
    collection->AddChild(PKeRef<TNxSceneNode>(child));
    ASSERT_EQ(collection->GetChildren().size(), 1u);
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*txn.GetSegment(), bytes).IsOk());
    StoreAsVersion(bytes, MetaOf<TNxClientGraphicsCollectionNode>(), 0);
    PKeDatabase into(L"old-collection");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *into.GetSegment()).IsOk());
    std::size_t found = 0;
    for (PKeVMeta* object : into.GetSegment()->Objects())
        if (auto* c = dynamic_cast<TNxClientGraphicsCollectionNode*>(object)) {
            ++found;
            ASSERT_EQ(c->GetChildren().size(), 1u);
            EXPECT_NE(dynamic_cast<TNxCustomGraphicsGroupDLNode*>(c->GetChildren()[0].GetTarget()), nullptr);
        }
    EXPECT_EQ(found, 1u);

    PKeDatabase fresh(L"old-containers");
    // The custom node is made before the container, because DropOwnTail can only cut the first
    // object of the stream.
    auto* custom = TNxNewIn<TNxCustomGraphicsNode>(fresh.GetSegment());
    custom->SetClientID(L"app");
    auto* container = TNxNewIn<TNxGraphicsDataSets>(fresh.GetSegment());
    container->SetId(L"c");
    Bytes stored;
    ASSERT_TRUE(PKe::SaveSegment(*fresh.GetSegment(), stored).IsOk());
    // Version 0 of both stored only their base parts: cut each own part in turn from the front object.
    Bytes old = DropOwnTail(stored, 4 + 2 * 3 + 4 + 4);
    StoreAsVersion(old, MetaOf<TNxCustomGraphicsNode>(), 0);
    PKeDatabase loaded(L"old-custom");
    const WBxResult r = PKe::LoadSegment(old, *loaded.GetSegment());
    ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
    std::size_t customs = 0;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (auto* c = dynamic_cast<TNxCustomGraphicsNode*>(object)) {
            ++customs;
            // With its own part gone, the node comes back with an empty client id and the id 0.
            EXPECT_TRUE(c->GetClientID().IsEmpty());
            EXPECT_EQ(c->GetID(), 0);
        }
    EXPECT_EQ(customs, 1u);
}

// A transient child is held beside the stored children, in a list of its own. GetChildren joins
// both lists, with the stored ones first, whereas a walk meets the transient ones first.
TEST_F(ClientGraphicsTest, CollectionNodeKeepsTransientChildrenOutsideTheGroup) {
    PKeDatabase txn(L"transacted", PKeSegment::kTerminators | PKeSegment::kTransacted);
    auto* collection = TNxNewIn<TNxClientGraphicsCollectionNode>(txn.GetSegment());
    auto* stored = TNxNewIn<TNxCustomGraphicsGroupDLNode>(txn.GetSegment());
    auto* transient = TNxNewIn<TNxCustomGraphicsGroupDLNode>(PKe::TransientSegment());
    collection->AddChild(PKeRef<TNxSceneNode>(stored));
    // Without transient children the group's own list is returned, not a copy, so even the
    // addresses agree.
    EXPECT_EQ(&collection->GetChildren(), &collection->TNxGroupNode::GetChildren());
    collection->AddChild(PKeRef<TNxSceneNode>(transient));
    // Adding the same transient child twice gives two entries, so the joined list has one stored
    // and two transient children.
    collection->AddChild(PKeRef<TNxSceneNode>(transient));
    EXPECT_EQ(collection->NonTxnChildCount(), 2u);
    ASSERT_EQ(collection->GetChildren().size(), 3u);
    EXPECT_EQ(collection->GetChildren()[0].GetTarget(), stored);
    // Walks visit the transient children first.
    struct Order : TNxVisitor {
        // The visitor works without a context; it only notes the order in which group nodes
        // arrive.
        TNxSceneContext* Context() override { return nullptr; }
        void Visit(PKeRef<TNxGroupNode> node) override { seen.push_back(node.GetTarget()); }
        std::vector<TNxSceneNode*> seen;
    } order;
    collection->Accept(&order);
    // The four visits are the collection itself, the transient child twice and the stored child.
    ASSERT_EQ(order.seen.size(), 4u);
    EXPECT_EQ(order.seen[1], transient);
    EXPECT_EQ(order.seen[3], stored);
    // One removal takes out both entries of the same child.
    collection->RemoveChild(PKeRef<TNxSceneNode>(transient));
    EXPECT_EQ(collection->NonTxnChildCount(), 0u);
    // A destroyed transient child leaves the collection.
    collection->AddChild(PKeRef<TNxSceneNode>(transient));
    // Destroying the child also takes it out of the collection, so only the stored child is left.
    transient->Destroy(false);
    EXPECT_EQ(collection->GetChildren().size(), 1u);
}

TEST_F(ClientGraphicsTest, ContainersFindByPositionIdAndName) {
    auto* collection = Make<TNxGraphicsDataSetsCollection>();
    auto* container = Make<TNxGraphicsDataSets>();
    container->SetId(L"meshes");
    collection->Add(PKeRef<TNxGraphicsDataSets>(container));
    auto* set = Make<TNxCoordinateSet>();
    set->SetId(9);
    container->Add(PKeRef<PKeIDed>(set));
    // Positions count from 1: with one set inside, 0 and 2 give null and 1 gives the set. An id is
    // independent of the position, as 9 shows.
    EXPECT_EQ(container->Get(0).GetTarget(), nullptr);
    EXPECT_EQ(container->Get(1).GetTarget(), set);
    EXPECT_EQ(container->Get(2).GetTarget(), nullptr);
    EXPECT_EQ(container->GetById(9).GetTarget(), set);
    // Names are compared without regard to upper and lower case, both for finding and for
    // removing.
    EXPECT_EQ(collection->Get(L"MESHES").GetTarget(), container);
    EXPECT_EQ(collection->Get(2).GetTarget(), nullptr);
    EXPECT_EQ(TNxGraphicsDataSetsCollection::RootGraphicsDataSetsCollGuid().ToString(),
              WBxString16(L"{BCB21242-4935-1A3E-74DA-30AA40DC2424}"));
    collection->Remove(L"Meshes", true);
    EXPECT_EQ(collection->Size(), 0);
}

// Containers in transient memory and dead entries stay out of the stored collection; the rest reload in
// order.
TEST_F(ClientGraphicsTest, StoredCollectionsLeaveOutTransientAndDeadContainers) {
    auto* collection = Make<TNxGraphicsDataSetsCollection>();
    // Makes a named container in the given segment and enters it in the collection. The container
    // is returned so that the caller can delete it.
    const auto add = [&](PKeSegment* where, const wchar_t* name) {
        auto* sets = TNxNewIn<TNxGraphicsDataSets>(where);
        sets->SetId(name);
        collection->Add(PKeRef<TNxGraphicsDataSets>(sets));
        return sets;
    };
    add(seg(), L"first");
    add(PKe::TransientSegment(), L"scratch");
    // Deletes the container right after it was added, which leaves a dead entry in the collection.
    delete add(seg(), L"gone");
    add(seg(), L"last");
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase into(L"collection-reloaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *into.GetSegment()).IsOk());
    TNxGraphicsDataSetsCollection* loaded = nullptr;
    for (PKeVMeta* object : into.GetSegment()->Objects())
        if (auto* c = dynamic_cast<TNxGraphicsDataSetsCollection*>(object))
            loaded = c;
    ASSERT_NE(loaded, nullptr);
    // Two of the four entries are stored, and the positions close up: L"last" was fourth and is
    // second after the reload.
    ASSERT_EQ(loaded->Size(), 2);
    EXPECT_EQ(loaded->Get(1)->GetId(), WBxString16(L"first"));
    EXPECT_EQ(loaded->Get(2)->GetId(), WBxString16(L"last"));
    // The transient container is not part of the document, so it is deleted here through the
    // collection.
    collection->Remove(L"scratch", true);
}

// The extended handle's order is a strict weak order (checked on every triple of a small set), with
// null first; a plain handle is neither equal to nor less than an extended one.
TEST_F(ClientGraphicsTest, HandlesCompareAndOrderConsistently) {
    auto* nodeA = Make<TNxCustomGraphicsGroupDLNode>();
    auto* nodeB = Make<TNxCustomGraphicsGroupDLNode>();
    auto* body1 = Make<TNxCustomBodyNode>();
    auto* body2 = Make<TNxCustomBodyNode>();
    auto* entity = Make<TNxBodyDLEntity>();
    const auto type = static_cast<JPx::ObjectTypeEnum>(TNxCustomGraphicsGroupDLNode::kObjectType);
    std::vector<CGxJPxObjectEx> handles;
    // Two nodes, three bodies and two entities, null included, give 12 handles and so 12 * 12 * 12
    // = 1728 triples in the loops below.
    for (auto* n : {nodeA, nodeB})
        for (TNxCustomBodyNode* b : {static_cast<TNxCustomBodyNode*>(nullptr), body1, body2})
            for (TNxBodyDLEntity* e : {static_cast<TNxBodyDLEntity*>(nullptr), entity})
                handles.emplace_back(PKeRef<TNxCustomGraphicsGroupDLNode>(n), PKeRef<TNxCustomBodyNode>(b),
                                     PKeRef<TNxBodyDLEntity>(e), type);
    for (const auto& a : handles) {
        // No handle comes before itself, two handles never come before each other, and the order
        // carries over from a to b to c. Sorted containers rely on all three.
        EXPECT_FALSE(a.Less(&a));
        for (const auto& b : handles) {
            if (a.Less(&b)) {
                EXPECT_FALSE(b.Less(&a));
            }
            for (const auto& c : handles) {
                if (a.Less(&b) && b.Less(&c)) {
                    EXPECT_TRUE(a.Less(&c));
                }
            }
        }
    }
    const CGxJPxObjectEx any(PKeRef<TNxCustomGraphicsGroupDLNode>(nodeA), nullptr, nullptr, type);
    const CGxJPxObjectEx one(PKeRef<TNxCustomGraphicsGroupDLNode>(nodeA), PKeRef<TNxCustomBodyNode>(body1), nullptr,
                             type);
    const CGxJPxObjectEx two(PKeRef<TNxCustomGraphicsGroupDLNode>(nodeA), PKeRef<TNxCustomBodyNode>(body2), nullptr,
                             type);
    // A handle without a body equals one with a body on the same node, yet it still sorts before
    // it. Equals is thus wider than the order, and one must not be worked out from the other.
    EXPECT_TRUE(any.Equals(&one));
    EXPECT_FALSE(one.Equals(&two));
    EXPECT_TRUE(any.Less(&one));
    const CGxJPxObject plain{PKeRef<TNxCustomGraphicsGroupDLNode>(nodeA)};
    EXPECT_EQ(plain.Type(), type);
    // Both handles report the same type and node, so it is the difference between the plain and
    // the extended class that keeps them apart.
    EXPECT_FALSE(any.Equals(&plain));
    EXPECT_FALSE(any.Less(&plain));
    EXPECT_FALSE(plain.Equals(nullptr));
    EXPECT_FALSE(any.Less(nullptr));
    EXPECT_EQ(plain.Object(), nodeA);
}

// Visibility and selectability live in attributes; the view-all flag leaves fitting walks and invalidates
// only when it changes; view handles outside the list are null.
TEST_F(ClientGraphicsTest, NodeStateLivesInAttributesAndFlags) {
    auto* node = Make<TNxCustomGraphicsGroupDLNode>();
    EXPECT_TRUE(node->GetVisible());
    EXPECT_TRUE(node->GetSelectable());
    node->SetVisible(false);
    node->SetSelectable(false);
    EXPECT_FALSE(node->GetVisible());
    EXPECT_FALSE(node->IsVisible(nullptr));
    EXPECT_FALSE(node->GetSelectable());
    node->SetVisible(true);
    node->SetSelectable(true);
    EXPECT_TRUE(node->GetVisible());
    EXPECT_TRUE(node->GetSelectable());
    TNxAttributeStack::Entries visibility;
    EXPECT_TRUE(node->GetAttributeStack()->FindAll(typeid(TNxSceneVisibilityAttr), visibility));
    // Visibility was switched off and on again, yet the stack holds one attribute for it: a change
    // replaces the old entry and does not pile up.
    EXPECT_EQ(visibility.size(), 1u);

    EventCounter invalidations;
    // Immediate delivery lets the counter be read straight after each setter.
    PKeNotifier::NotifyOnEventTo(node, PKeEventSet::Of({TNxSceneNode::kAttributeStackChanged}), &invalidations,
                                 PKeNotifier::eImmediate);
    TNxNodeVisitFilter fitting;
    fitting.SetFilterFlag(TNxNodeVisitFilter::eExcludeFromFitAll, true);
    // The flag is already false, so no event is sent and the node still passes the fitting filter.
    node->SetExcludeFromViewAll(false);
    EXPECT_EQ(invalidations.count, 0);
    EXPECT_TRUE(node->PassesVisitFilter(&fitting));
    node->SetExcludeFromViewAll(true);
    EXPECT_EQ(invalidations.count, 1);
    EXPECT_FALSE(node->PassesVisitFilter(&fitting));
    // Without a filter the node passes, although it is excluded from fitting.
    EXPECT_TRUE(node->PassesVisitFilter(nullptr));
    EXPECT_TRUE(node->Has2DComponent());
    // The counter is a local object, so it is taken off the node before it ends.
    PKeNotifier::EraseObserverOf(node, &invalidations);

    // The value is only compared as a handle; no window stands behind it.
    const HWND view = reinterpret_cast<HWND>(std::uintptr_t{0x10});
    node->AddVisibleInView(view);
    node->AddVisibleInView(view);
    // The view was added twice and is removed once, so it remains visible: each addition needs a
    // removal of its own.
    node->RemoveVisibleInView(view);
    EXPECT_TRUE(node->IsVisibleInView(view));
    EXPECT_EQ(node->GetVisibleViewHandle(0), view);
    EXPECT_EQ(node->GetVisibleViewHandle(-1), nullptr);
    EXPECT_EQ(node->GetVisibleViewHandle(node->NumberOfVisibleViews()), nullptr);
    EXPECT_EQ(node->NodeType(), static_cast<TNxSceneNode::ENodeType>(7));
    EXPECT_EQ(node->GetObjectType(), 0x3006100);
}

// A node under a client's custom-graphics node draws with that client's text style table.
TEST_F(ClientGraphicsTest, NodesUnderAClientTakeItsTextStyles) {
    auto* client = Make<TNxCustomGraphicsNode>();
    auto* node = Make<TNxCustomGraphicsGroupDLNode>();
    client->AddChild(PKeRef<TNxSceneNode>(node));
    TNxSceneContext context(&graphics);
    // The client is found through the path, so it has to be pushed before the node below it.
    context.Push(PKeRef<TNxSceneNode>(client));
    context.Push(PKeRef<TNxSceneNode>(node));
    TNxDLNodePrimAttrStack stack;
    node->TranslateAttributes(&context, &stack);
    ASSERT_EQ(stack.Size(), 1u);
    auto* attr = dynamic_cast<TNxTextStyleManagerPrimAttr*>(stack.Attributes()[0].Get());
    ASSERT_NE(attr, nullptr);
    // Asking twice gives the same table, so it is not made anew for each request.
    EXPECT_EQ(client->GetTextStyleManager().GetTarget(), client->GetTextStyleManager().GetTarget());
    TNxSceneContext alone(&graphics);
    alone.Push(PKeRef<TNxSceneNode>(node));
    TNxDLNodePrimAttrStack none;
    node->TranslateAttributes(&alone, &none);
    // With no client on the path, the node adds no text style attribute at all.
    EXPECT_TRUE(none.Empty());
}

// Hooks unlink themselves wherever they are in the chain, so ending them out of order leaves no dangling
// head; the node's selection asks the head.
TEST_F(ClientGraphicsTest, SelectionHooksUnlinkInAnyOrder) {
    struct Hook : TNxCustomGraphicsGroupDLNode::Extra {
        // Notes the node passed in, so the test can tell which hook was asked.
        void SetSelector(TNxCustomGraphicsGroupDLNode* node) override { last = node; }
        TNxCustomGraphicsGroupDLNode* last = nullptr;
    };
    TNxCustomGraphicsGroupDLNode::Extra* before = TNxCustomGraphicsGroupDLNode::Extra::Head();
    auto first = std::make_unique<Hook>();
    auto second = std::make_unique<Hook>();
    // A new hook takes the head, and the one before it follows.
    EXPECT_EQ(TNxCustomGraphicsGroupDLNode::Extra::Head(), second.get());
    second.reset();
    EXPECT_EQ(TNxCustomGraphicsGroupDLNode::Extra::Head(), first.get());
    auto third = std::make_unique<Hook>();
    // Ends the older hook while a newer one is in front of it; the head must not change.
    first.reset();
    EXPECT_EQ(TNxCustomGraphicsGroupDLNode::Extra::Head(), third.get());
    auto* node = Make<TNxCustomGraphicsGroupDLNode>();
    TestSelectionContext pick(&graphics);
    // Selecting passes the node to the hook at the head, which is the third one by now.
    node->Select(&pick);
    EXPECT_EQ(third->last, node);
    third.reset();
    EXPECT_EQ(TNxCustomGraphicsGroupDLNode::Extra::Head(), before);
}

TEST_F(ClientGraphicsTest, SceneTagsPreferTheAttachedSceneAndKeepTheFirstTag) {
    // The map is shared through TNxDataUtil, so this test detaches everything that it attached.
    TNxSceneTagMap& map = TNxDataUtil::GetSceneTagMap();
    auto* owner = Make<TNxCustomGraphicsNode>();
    auto* direct = Make<TNxGroupNode>();
    auto* viaTag = Make<TNxGroupNode>();
    const PKeRef<PKeIDed> object(owner);
    auto first = std::make_unique<Tag>(PKeRef<TNxSceneNode>(viaTag));
    auto second = std::make_unique<Tag>(PKeRef<TNxSceneNode>(direct));
    map.AttachScene(object, first.get());
    // The object already has a tag of this type, so the second is not taken: the lookup still
    // leads to the first tag's scene.
    map.AttachScene(object, second.get());
    EXPECT_EQ(map.GetScene(object, typeid(TNxSceneNode)).GetTarget(), viaTag);
    // A scene attached directly goes before the tag, which stays in place behind it.
    map.AttachScene(object, direct);
    EXPECT_EQ(map.GetScene(object, typeid(TNxSceneNode)).GetTarget(), direct);
    std::vector<PKeRef<TNxSceneNode>> scenes;
    map.GetScenes(scenes);
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), PKeRef<TNxSceneNode>(direct)), 1);
    // Detaching goes in layers. The first call removes the direct scene and has no tag to return,
    // the second returns the first tag, and the third finds nothing. The returned tag still
    // belongs to the unique_ptr above.
    EXPECT_EQ(map.DetachScene(object, typeid(TNxSceneNode)), nullptr);
    EXPECT_EQ(map.DetachScene(object, typeid(TNxSceneNode)), first.get());
    EXPECT_EQ(map.DetachScene(object, typeid(TNxSceneNode)), nullptr);

    // The observer destroys the scene tagged to an object when the object ends, while it is active.
    auto* tagged = Make<TNxGroupNode>();
    map.AttachScene(object, tagged);
    // This reference reads as null once its target is destroyed, so it shows whether the observer
    // acted.
    const PKeRef<TNxSceneNode> watched(tagged);
    TNxSceneTagMapObserver observer(typeid(TNxSceneNode), true);
    PKeNotifier::NotifyOnEventTo(owner, PKeEventSet::Of({TNxSceneTagMapObserver::kObjectDestroyed}), &observer,
                                 PKeNotifier::eImmediate);
    // While switched off, the observer ignores the event and the scene lives on; the same event
    // destroys the scene once it is active.
    observer.SetActive(false);
    PKeNotifier::NotifyOf(PKeEvent(owner, TNxSceneTagMapObserver::kObjectDestroyed));
    EXPECT_NE(watched.GetTarget(), nullptr);
    observer.SetActive(true);
    PKeNotifier::NotifyOf(PKeEvent(owner, TNxSceneTagMapObserver::kObjectDestroyed));
    EXPECT_EQ(watched.GetTarget(), nullptr);
    // The observer is a local object and has to be taken off the owner before it ends.
    PKeNotifier::EraseObserverOf(owner, &observer);
    map.DetachScene(object, typeid(TNxSceneNode));
}

// A node shown only in the edit target, when the edit target's occurrence ends in a cached node: the host
// says which nodes that occurrence expands to, and the node is shown when they end in its own document.
TEST_F(ClientGraphicsTest, AnEditTargetInACachedNodeShowsWhatTheHostExpandsItTo) {
    // The least a document has to offer here is its type, which the node can ask for through the
    // interface set.
    struct EditDocument : IFxDocument {
        EType GetType() const override { return EType(2); }
    } document;
    IFxInterfaceSet services;
    services.Register<IFxDocument>(WBxGuidForIFxDocument(), &document);
    doc->SetInterfaceSet(&services);
    // The node lives in a document of its own, apart from the root and the cached node. Whether it
    // is shown depends on which document the expanded path ends in.
    PKeDatabase part(L"edited-part");
    auto* node = TNxNewIn<TNxCustomGraphicsGroupDLNode>(part.GetSegment());
    node->Add(PKeRef<TNxDisplayListItem>(
        TNxNewIn<TNxDisplayListLine>(part.GetSegment(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0))));
    node->SetOnlyVisibleInEditTarget(true);
    auto* partRoot = TNxNewIn<TNxGroupNode>(part.GetSegment());
    auto* root = Make<TNxGroupNode>();
    auto* cached = Make<TNxCachedGraphicsSceneNode>();
    root->AddChild(PKeRef<TNxSceneNode>(cached));
    auto* editTarget = Make<TNxEditTargetAttr>();
    const SmartPtr<TNxAttribute> edit(editTarget);
    TNxScenePath occurrence;
    occurrence.Push(PKeRef<TNxSceneNode>(cached));
    // The edit target's path ends at the cached node, so the path alone does not say which nodes
    // it leads to.
    editTarget->SetPendingPath(occurrence);
    // Draws the node once in a new context and says whether any primitive reached the target. The
    // old primitives are cleared first, so each answer stands for its own drawing.
    const auto drawn = [&] {
        target->m_primitives.clear();
        TNxRenderContext context(&graphics);
        TNxScenePath path;
        path.Push(PKeRef<TNxSceneNode>(root));
        path.Push(PKeRef<TNxSceneNode>(node));
        context.SetPath(path);
        context.GetAttributeStack()->Push(edit); // in force where the node is drawn
        node->Render(&context);
        return !target->m_primitives.empty();
    };
    EXPECT_FALSE(drawn()); // no host to ask
    // From here on there is a host to ask. Nothing else in the test passes it on, so its
    // construction alone makes it known.
    ExAssemblyUtil host;
    EXPECT_FALSE(drawn()); // the host cannot tell
    TNxScenePath expanded;
    // The part's root lies in the same document as the node, so this expansion makes the node
    // visible.
    expanded.Push(PKeRef<TNxSceneNode>(partRoot));
    host.expanded.emplace_back(occurrence, expanded);
    EXPECT_TRUE(drawn());
    host.expanded.back().second = TNxScenePath();
    host.expanded.back().second.Push(PKeRef<TNxSceneNode>(root)); // into the root's document, not the node's
    EXPECT_FALSE(drawn());
    // The interface set and the document object are local, so the database lets go of them before
    // they end.
    doc->SetInterfaceSet(nullptr);
}
