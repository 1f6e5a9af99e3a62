/*
 * Exercises the cached graphics node together with the classes around it: the bridge that draws
 * previews, the bridge nodes that receive invalidations, the builder that owns preview nodes, and
 * the chain of hooks. Small recording classes take the place of the real bridge and bridge nodes,
 * so a test calls the scene side and then reads what arrived at the other end. The bridge nodes
 * live on the stack and only count, which lets their use count fall to zero or below without
 * anything being deleted. Bridges are made in the transient segment and deleted by the test that
 * asked for them.
 */
#include "graphics/CachedGraphics.h"

#include "graphics/RenderContexts.h"
#include "pke/Database.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/compiled/CompileContext.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/traversal/RenderContext.h"
#include "tndata/scene/compiled/CompiledTestSupport.h"

namespace {

/// A bridge node that counts its releases.
class CountedBridgeNode : public ISpatialDBBridgeNode {
public:
    void AddRef() override { ++uses; }
    void Release() override { --uses; }
    void Detach() override {}
    void SetTransform(const BqGeMatrix3d&) override {}
    void Invalidate() override {}
    void InvalidateContent() override {}
    void InvalidateAttributes() override {}
    void InvalidateFullNode() override {}
    void InvalidateCache() override {}
    bool NeedsCacheInvalidation() const override { return false; }
    // Starts at one for the reference the test itself holds; a preview that is given the node
    // takes over that reference, which brings the count to 0 when the preview lets go.
    int uses = 1;
};

/// Names the invalidations it was told of, in order.
class RecordingBridgeNode : public CountedBridgeNode {
public:
    void Invalidate() override { said += "all "; }
    void InvalidateContent() override { said += "content "; }
    void InvalidateAttributes() override { said += "attributes "; }
    void InvalidateFullNode() override { said += "full "; }
    void InvalidateCache() override { said += "cache "; }
    // Each word ends in a space, so two invalidations in a row read as "cache full " and the order
    // can be compared as one string.
    std::string said;
};

/// Keeps what the previews and nested views it was handed said.
class PreviewBridge : public BruteForceBridge {
public:
    // A context without a node list counts as zero nodes.
    void RenderPreview(TNxPreviewContext* context) override {
        ++previews;
        opacity = context->Opacity();
        nodes = context->NodeList() ? context->NodeList()->size() : 0;
        enhanced = context->EnhancedHighlight();
    }
    void AddNestedView(PKeRef<TNxSceneNode>, TNxSpatialDBBridge* target, const wchar_t* cacheId, const BqGeMatrix3d&,
                       const BqGeMatrix3d&, bool) override {
        nestedTarget = target;
        nestedCache = cacheId;
    }
    int previews = 0;
    float opacity = 0;
    std::size_t nodes = 0;
    bool enhanced = false;
    TNxSpatialDBBridge* nestedTarget = nullptr;
    WBxString16 nestedCache;
};

// Adds makers for the two kinds of object the tests need. The cached node goes into the document's
// segment and can therefore be saved, while the bridge goes into transient memory and stays out of
// the stored document.
class CachedGraphicsTest : public CompiledSceneTest {
protected:
    TNxCachedGraphicsSceneNode* Cached() {
        return new (_GetMeta(static_cast<const TNxCachedGraphicsSceneNode*>(nullptr)), seg())
            TNxCachedGraphicsSceneNode();
    }
    PreviewBridge* NewBridge() {
        return new (_GetMeta(static_cast<const TNxSpatialDBBridge*>(nullptr)), PKe::TransientSegment()) PreviewBridge();
    }
};

/// A hook that says it is the special one.
class SpecialExtra : public TNxCachedGraphicsSceneNode::Extra {
public:
    // Passing true makes the hook take the head of the chain whatever hook is there.
    SpecialExtra() : Extra(true) {}
    bool IsCorvane() override { return true; }
};

} // namespace

TEST_F(CachedGraphicsTest, AFullGraphicsNodeStandsInForTheCache) {
    TNxCachedGraphicsSceneNode* cached = Cached();
    EXPECT_TRUE(cached->IsViewNode());
    EXPECT_TRUE(cached->IsCachedNode());
    ASSERT_TRUE(cached->GetAttributeStack());
    EXPECT_EQ(cached->GetNodeId(), 2u);
    CountedBridgeNode bridgeNode;
    cached->SetSpatialDBBridgeNode(&bridgeNode);
    EXPECT_EQ(cached->GetSpatialDBBridgeNode(), &bridgeNode);

    TNxSceneContext context(&graphics);
    EXPECT_TRUE(cached->BoundingBox(&context).IsEmpty());
    cached->SetBoundingBox(BBox({0, 0, 0}, {1, 2, 3}));
    EXPECT_EQ(cached->BoundingBox(&context).Max().z, 3.0);
    cached->SetBoundingBox(BBox());
    EXPECT_TRUE(cached->BoundingBox(&context).IsEmpty()) << "an empty box forgets the stored one";

    // The leaf's box begins at x = 5 while the node's own stored box is empty, so a minimum of 5
    // below can only come from the leaf.
    CtLeaf* full = Leaf(5, 7);
    cached->SetFullGfxNode(PKeRef<TNxSceneNode>(full));
    EXPECT_TRUE(cached->GetUseFullGfxNode());
    EXPECT_EQ(cached->GetSpatialDBBridgeNode(), nullptr) << "no bridge node while a full node stands in";
    EXPECT_EQ(cached->BoundingBox(&context).Min().x, 5.0);
    TNxRealizationContext realization;
    // The 9 serves as a marker. Realising the cached node itself sets the active level to 0, as
    // the second round shows, so a 9 that survives means the full node was realised in its place.
    realization.SetActiveLOD(9);
    cached->RealizeNode(&realization);
    EXPECT_TRUE(realization.IsLODNode());
    EXPECT_EQ(realization.GetActiveLOD(), 9) << "the full node realised, not the cache";
    cached->SetFullGfxNode(PKeRef<TNxSceneNode>());
    EXPECT_TRUE(cached->GetUseFullGfxNode()) << "a null node leaves the switch";
    // The switch is still on but there is no full node any more, so realising falls back to the
    // cache.
    cached->RealizeNode(&realization);
    EXPECT_EQ(realization.GetActiveLOD(), 0);

    PreviewBridge* bridge = NewBridge();
    // The target bridge passed in is not enough: the call goes through the node's own bridge, and
    // without one it returns false.
    EXPECT_FALSE(cached->AddSceneNodeToNestedView(PKeRef<TNxSceneNode>(full), bridge, {}, {}, false))
        << "no bridge of its own";
    cached->SetDbBridge(bridge);
    cached->SetCacheId(L"view-7");
    EXPECT_TRUE(cached->AddSceneNodeToNestedView(PKeRef<TNxSceneNode>(full), bridge, {}, {}, false));
    EXPECT_EQ(bridge->nestedCache, WBxString16(L"view-7"));
    // A drawing node is handed to the bridge as a preview at full opacity with one node in its
    // list, unlike a preview scene node, which draws at 0.3.
    cached->RenderDrawingNode(&graphics, {}, bridge, BqGeMatrix3d::kIdentity, true, false, nullptr);
    EXPECT_EQ(bridge->previews, 1);
    EXPECT_EQ(bridge->opacity, 1.0f);
    EXPECT_EQ(bridge->nodes, 1u);
    cached->RenderDrawingNode(nullptr, {}, bridge, BqGeMatrix3d::kIdentity, true, false, nullptr);
    EXPECT_EQ(bridge->previews, 1) << "nothing without a graphics context";
    delete bridge;
}

// Runs a table of change bits through InvalidateBridgeNode and compares the invalidations that
// come out. What is sent depends on the bits, on whether the compiled node wraps a cached node,
// and on whether a full node is in use there.
TEST_F(CachedGraphicsTest, ChangesReachTheBridgeNodeByKindOfNode) {
    TNxCachedGraphicsSceneNode* cached = Cached();
    CtLeaf* leaf = Leaf();
    // Wraps a scene node in a compiled node with an identity matrix and an empty box. It lives in
    // transient memory, and both results are deleted at the end of the test.
    const auto compiledFor = [](TNxSceneNode* scene) {
        return new (_GetMeta(static_cast<const TNxCompiledSceneNode*>(nullptr)), PKe::TransientSegment())
            TNxCompiledSceneNode(PKeRef<TNxSceneNode>(scene), nullptr, BqGeMatrix3d::kIdentity, BBox());
    };
    TNxCompiledSceneNode* compiledCached = compiledFor(cached);
    TNxCompiledSceneNode* compiledLeaf = compiledFor(leaf);
    TNxCompileContext context(&graphics);
    // On a cached node a content change reaches only the cache, and a moved node sends nothing.
    // With a full node in use, a transform change sends "full"; content and attributes together
    // send "cache full ", with no separate word for the attributes. On an ordinary leaf, content
    // alone sends "content", and content with a transform widens to "all".
    const struct {
        bool onCached;
        bool fullNode;
        std::uint32_t bits;
        const char* said;
    } cases[] = {
        {true, false, TNxCompiledSceneNode::kContentChanged, "cache "},
        {true, false, TNxCompiledSceneNode::kAttributesChanged, "attributes "},
        {true, false, TNxCompiledSceneNode::kTransformChanged, ""},
        {true, true, TNxCompiledSceneNode::kTransformChanged, "full "},
        {true, true, TNxCompiledSceneNode::kContentChanged | TNxCompiledSceneNode::kAttributesChanged, "cache full "},
        {false, false, TNxCompiledSceneNode::kContentChanged, "content "},
        {false, false, TNxCompiledSceneNode::kContentChanged | TNxCompiledSceneNode::kTransformChanged, "all "},
    };
    for (const auto& c : cases) {
        cached->SetFullGfxNode(c.fullNode ? PKeRef<TNxSceneNode>(leaf) : PKeRef<TNxSceneNode>());
        // A null full node does not turn the switch off, so it is set by hand; otherwise the cases
        // after the full-node ones would inherit it.
        cached->SetUseFullGfxNode(c.fullNode);
        TNxCompiledSceneNode* compiled = c.onCached ? compiledCached : compiledLeaf;
        // The same two compiled nodes serve several cases, so the status is reset before the bits
        // of this case are set.
        compiled->SetChangeStatus(false, false, 0, 0);
        compiled->SetChangeStatus(true, false, static_cast<std::int32_t>(c.bits), 0);
        EXPECT_EQ(compiled->UseFullNodeForCachedGraphcis(), c.fullNode);
        RecordingBridgeNode bridgeNode;
        TNxRetainedSceneNode retained;
        retained.SetSpatialDBBridgeNode(&bridgeNode);
        retained.InvalidateBridgeNode(&context, compiled);
        EXPECT_EQ(bridgeNode.said, c.said) << "bits " << c.bits << (c.onCached ? " on the cached node" : "");
        // The retained node is unhooked from the stack-held bridge node before both go out of
        // scope.
        retained.SetSpatialDBBridgeNode(nullptr);
    }
    delete compiledCached;
    delete compiledLeaf;
}

// Saves the segment, loads the bytes into a second database and looks for the node there. Cache id
// and bounding box were set beforehand, so finding both empty shows that they are not written.
TEST_F(CachedGraphicsTest, OnlyTheSceneNodePartIsStored) {
    TNxCachedGraphicsSceneNode* cached = Cached();
    cached->SetCacheId(L"view-1");
    cached->SetBoundingBox(BBox({0, 0, 0}, {1, 1, 1}));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"cached-graphics-copy");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    TNxCachedGraphicsSceneNode* loaded = nullptr;
    for (PKeVMeta* object : copy.GetSegment()->Objects())
        if (auto* node = dynamic_cast<TNxCachedGraphicsSceneNode*>(object))
            loaded = node;
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->CacheId().IsEmpty());
    EXPECT_TRUE(loaded->BoundingBox(nullptr).IsEmpty());
    EXPECT_EQ(loaded->GetMeta(), _GetMeta(static_cast<const TNxCachedGraphicsSceneNode*>(nullptr)));
}

TEST_F(CachedGraphicsTest, PreviewsCollectNodesByKeyAndBuildersOwnThem) {
    PreviewBridge* bridge = NewBridge();
    CountedBridgeNode a, b;
    {
        TNxCachedGraphicsSceneBuilder builder(bridge);
        EXPECT_TRUE(builder.ClearPreviewNodesIfNecessary()) << "nothing to clear";
        TNxCachedGraphicsPreviewSceneNode* preview = builder.MakeNewPreviewSceneNode();
        // The text key becomes a number in the stored record: L"13" is found again as id 13. The
        // group name is what FindNodes looks for, and it returns the entries in the order they
        // were added.
        preview->Add(L"12", &a, L"occ", BBox({0, 0, 0}, {1, 1, 1}));
        preview->Add(L"13", &b, L"occ", BBox({4, 4, 4}, {5, 5, 5}));
        // An entry without a bridge node is dropped whole: its group is not found, the list stays
        // at two nodes, and the box ends at 5 and not at 10.
        preview->Add(L"14", nullptr, L"other", BBox({9, 9, 9}, {10, 10, 10}));
        std::vector<TNxPreviewNodeData> found;
        ASSERT_TRUE(preview->FindNodes(L"occ", found));
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[1].id, 13);
        // One blank entry is put in beforehand, so that a search without a result can be seen to
        // leave the caller's vector untouched.
        found.assign(1, TNxPreviewNodeData{});
        EXPECT_FALSE(preview->FindNodes(L"other", found));
        EXPECT_EQ(found.size(), 1u) << "left as it was";
        EXPECT_EQ(preview->GetNodeList().size(), 2u);
        const BBox box = preview->BoundingBox(nullptr);
        EXPECT_EQ(box.Min().x, 0.0);
        EXPECT_EQ(box.Max().x, 5.0);

        TNxRenderContext rc(&graphics);
        preview->Render(&rc);
        EXPECT_EQ(bridge->previews, 1);
        EXPECT_EQ(bridge->opacity, 0.3f);
        EXPECT_EQ(bridge->nodes, 2u);
        // True is returned with and without previews to clear. Clearing takes each bridge node
        // from one use to none and empties the builder's list.
        EXPECT_TRUE(builder.ClearPreviewNodesIfNecessary());
        EXPECT_EQ(a.uses, 0) << "the preview handed its bridge nodes back";
        EXPECT_EQ(b.uses, 0);
        EXPECT_TRUE(builder.GetPreviewNodeList().empty());
        // The same node goes into a second preview that is not cleared by hand, so the drop from 0
        // to -1 after the block comes from the builder's destructor.
        builder.MakeNewPreviewSceneNode()->Add(L"1", &a, L"k", BBox());
    }
    EXPECT_EQ(a.uses, -1) << "an ending builder deletes its previews";
    TNxCachedGraphicsSceneBuilder later(bridge);
    EXPECT_TRUE(later.GetPreviewNodeList().empty()) << "a builder at a reused address starts empty";
    delete bridge;
}

TEST(CachedGraphicsHooks, HooksLinkAndUnlinkAndRecordsKeepTheirFlags) {
    // Other hooks may already be linked, so the end of the test is compared with this head and not
    // with null.
    TNxCachedGraphicsSceneNode::Extra* before = TNxCachedGraphicsSceneNode::Extra::Head();
    {
        SpecialExtra special;
        EXPECT_EQ(TNxCachedGraphicsSceneNode::Extra::Head(), &special);
        // A hook made with false gives way to a head that calls itself special; one made with true
        // takes the head in spite of it.
        auto* polite = new TNxCachedGraphicsSceneNode::Extra(false);
        EXPECT_EQ(TNxCachedGraphicsSceneNode::Extra::Head(), &special) << "the special head stays";
        auto* forced = new TNxCachedGraphicsSceneNode::Extra(true);
        EXPECT_EQ(TNxCachedGraphicsSceneNode::Extra::Head(), forced);
        auto* top = new TNxCachedGraphicsSceneNode::Extra(true);
        delete forced; // from the middle
        EXPECT_EQ(TNxCachedGraphicsSceneNode::Extra::Head(), top);
        delete top;
        // With the middle hook already gone, removing the top one leads straight to the special
        // hook, so the link was closed round the deleted one.
        EXPECT_EQ(TNxCachedGraphicsSceneNode::Extra::Head(), &special);
        delete polite;
    }
    EXPECT_EQ(TNxCachedGraphicsSceneNode::Extra::Head(), before);

    TNxCachedRenderItem item(nullptr, BBox({0, 0, 0}, {1, 1, 1}), 3, 4, TNxCachedRenderItem::eHitNone, {});
    item.SetFlag(1, true);
    // The value 3 asks for the bits 1 and 2 together. Only bit 1 is set, so the answer is false:
    // every bit asked for has to be on.
    EXPECT_FALSE(item.IsFlagOn(3));
    EXPECT_TRUE(item.IsFlagOn(1));
    EXPECT_EQ(item.ZoneIndex(), -1);
    TNxCachedRenderItem copy(item);
    EXPECT_EQ(copy.ObjectId(), 4);
    EXPECT_EQ(copy.BoundingBox(nullptr).Max().x, 1.0);

    TNxCacheDebugNode debug(L"root");
    debug.SetProperty(L"a", L"1");
    debug.InsertPropertySpacer();
    // A spacer is kept as an entry among the properties, so one property and one spacer give a
    // size of 2.
    EXPECT_EQ(debug.Properties().size(), 2u);
    EXPECT_TRUE(debug.Children().empty());
}
