#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "pke/Allocator.h"
#include "pke/Dump.h"
#include "pke/Ref.h"
#include "scene/BBox.h"
#include "scene/nodes/SceneNode.h"
#include "wbx/String16.h"
#include "win/Rect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ISpatialDBBridgeNode;
class TNxCachedBrokenZoneItem;
class TNxDLContext;
class TNxGraphicsContext;
class TNxPrimAttrCtx;
class TNxSpatialDBBridge;
class UFRxPassiveOccPath;

/// A scene node that stands for graphics the graphics system has already computed and cached (a drawing
/// view, say): it names the cache and draws it through its bridge, or stands in for a full-graphics node
/// that bounds, compiles and realises for it. Only the scene-node part is stored.
class TNxCachedGraphicsSceneNode : public TNxSceneNode {
public:
    /// The host's hook for picking cached graphics. Hooks form a list; the head answers.
    class Extra {
    public:
        /// Heads the list unless `force` is false and the head is a special one (`IsCorvane`).
        explicit Extra(bool force);
        Extra(const Extra&) = delete;
        Extra& operator=(const Extra&) = delete;
        /// Unlinks wherever it is in the list.
        virtual ~Extra();
        virtual bool IsCorvane() { return false; }
        virtual void Select(TNxCachedGraphicsSceneNode*, TNxSelectionContextBase*) {}
        virtual void SetSelector(TNxCachedGraphicsSceneNode*) {}
        static Extra* Head() { return c_pExtra; }

    protected:
        Extra() = default;

    private:
        Extra* m_next = nullptr;
        bool m_linked = false;
        inline static Extra* c_pExtra = nullptr;
    };

    /// A view node, visible and selectable.
    TNxCachedGraphicsSceneNode();
    explicit TNxCachedGraphicsSceneNode(const PKeStream* stream);
    ~TNxCachedGraphicsSceneNode() override;

    PKeMetaType* GetMeta() const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void AddToDump(CStringArray& lines) const override;

    /// Nothing: the bridge draws the cached content.
    void Render(TNxRenderContext* context) override;
    void Select(TNxSelectionContextBase* context) override;
    /// The full-graphics node's box, else the stored box under the context's net transform.
    BBox BoundingBox(TNxSceneContext* context) override;
    void Compile(TNxCompileContext* context) override;
    void RealizeNode(TNxRealizationContext* context) override;
    bool IsCachedNode() const override { return true; }
    ENodeType NodeType() const override { return eSceneNode; }
    const WBxString16& CacheId() const override { return m_cacheId; }
    std::uint32_t GetNodeId() const override { return m_nodeId; }
    void SetNodeId(std::uint32_t id) override { m_nodeId = id; }

    void SetCacheId(const WBxString16& id) { m_cacheId = id; }
    TNxSpatialDBBridge* DbBridge() const { return m_bridge; }
    void SetDbBridge(TNxSpatialDBBridge* bridge) { m_bridge = bridge; }
    /// An empty box forgets the stored one.
    void SetBoundingBox(const BBox& box);
    TNxCacheGraphicsSelector* GetSelector() { return &m_selector; }
    PKeRef<TNxSceneNode> GetFullGfxNode() const { return m_fullGfxNode; }
    /// A node also switches its use on; a null one leaves the switch as it was.
    void SetFullGfxNode(PKeRef<TNxSceneNode> node);
    bool GetUseFullGfxNode() const { return m_useFullGfxNode; }
    void SetUseFullGfxNode(bool on) { m_useFullGfxNode = on; }
    void SetSpatialDBBridgeNode(ISpatialDBBridgeNode* node) { m_bridgeNode = node; }
    /// Null while a full-graphics node stands in.
    ISpatialDBBridgeNode* GetSpatialDBBridgeNode() const;

    /// Hands the node to `target`'s nested view of this cache; false without a bridge node of its own.
    virtual bool AddSceneNodeToNestedView(PKeRef<TNxSceneNode> node, TNxSpatialDBBridge* target,
                                          const BqGeMatrix3d& first, const BqGeMatrix3d& second, bool flag);
    /// Draws the cached content for a drawing view through `bridge`.
    virtual void RenderDrawingNode(TNxGraphicsContext* graphics, PKeRef<TNxSceneNode> view, TNxSpatialDBBridge* bridge,
                                   const BqGeMatrix3d& matrix, bool preview, bool overrideAppearance,
                                   TNxCachedBrokenZoneItem* zone);

private:
    TNxSpatialDBBridge* m_bridge = nullptr;
    BBox* m_storedBox = nullptr; ///< in the node's segment
    WBxString16 m_cacheId{};
    std::uint32_t m_nodeId = 2;
    TNxCacheGraphicsSelector m_selector{};
    PKeRef<TNxSceneNode> m_fullGfxNode{};
    bool m_useFullGfxNode = false;
    ISpatialDBBridgeNode* m_bridgeNode = nullptr;
};

/// One bridge node of a preview, with where it is drawn.
struct TNxPreviewNodeData {
    std::int32_t id = 0;
    ISpatialDBBridgeNode* node = nullptr;
    BqGeMatrix3d matrix{};
    BBox box{};
};

/// A cached node that collects bridge nodes under occurrence keys for a preview, drawn translucent. It
/// hands its bridge nodes back to the graphics system when it ends. Never stored: it is saved as a cached
/// node.
class TNxCachedGraphicsPreviewSceneNode : public TNxCachedGraphicsSceneNode {
public:
    TNxCachedGraphicsPreviewSceneNode() = default;
    ~TNxCachedGraphicsPreviewSceneNode() override;

    /// `id` is read as a decimal number; a null node is ignored.
    void Add(const WBxString16& id, ISpatialDBBridgeNode* node, const WBxString16& key, const BBox& box);
    void AddNode(const WBxString16& key, const TNxPreviewNodeData& data);
    /// False, leaving `out` alone, for an unknown key.
    bool FindNodes(const WBxString16& key, std::vector<TNxPreviewNodeData>& out) const;
    bool FindNodes(const UFRxPassiveOccPath& path, std::vector<TNxPreviewNodeData>& out) const;
    /// The first entry's matrix; `out` stays as it was for an unknown path.
    void GetCurrentTransform(const UFRxPassiveOccPath& path, BqGeMatrix3d& out) const;
    /// Looks the path up and changes nothing: previews are moved by the host.
    void ApplyTransform(const UFRxPassiveOccPath& path, const BqGeMatrix3d& matrix);
    BBox BoundingBox(TNxSceneContext* context) override;
    void Render(TNxRenderContext* context) override;
    const std::vector<ISpatialDBBridgeNode*>& GetNodeList() const { return m_nodes; }

private:
    std::map<std::wstring, std::vector<TNxPreviewNodeData>> m_byKey;
    std::vector<ISpatialDBBridgeNode*> m_nodes;
    BBox m_box{};
};

/// The host's builder of cached scenes; it owns the preview nodes it makes.
class TNxCachedGraphicsSceneBuilder : public IDumpObj {
public:
    using PreviewNodeList =
        std::vector<TNxCachedGraphicsPreviewSceneNode*, PKeAllocator<TNxCachedGraphicsPreviewSceneNode*>>;

    explicit TNxCachedGraphicsSceneBuilder(TNxSpatialDBBridge* bridge) : m_bridge(bridge) {}
    /// Deletes its preview nodes and forgets its list, so that a builder made later at this address starts
    /// empty.
    ~TNxCachedGraphicsSceneBuilder() override;
    TNxCachedGraphicsSceneBuilder(const TNxCachedGraphicsSceneBuilder&) = delete;
    TNxCachedGraphicsSceneBuilder& operator=(const TNxCachedGraphicsSceneBuilder&) = delete;

    TNxSpatialDBBridge* Bridge() const { return m_bridge; }
    void SetFlag(std::uint32_t bits) { m_flags |= bits; }
    void UnsetFlag(std::uint32_t bits) { m_flags &= ~bits; }
    void ClearFlags() { m_flags = 0; }
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsFlagOn(std::uint32_t bits) const { return (m_flags & bits) != 0; }

    PreviewNodeList& GetPreviewNodeList();
    /// A new preview node in transient storage, drawn through the builder's bridge.
    TNxCachedGraphicsPreviewSceneNode* MakeNewPreviewSceneNode();
    /// Deletes the preview nodes; true.
    virtual bool ClearPreviewNodesIfNecessary();
    void ErasePreviewNodeList();

private:
    TNxSpatialDBBridge* m_bridge = nullptr;
    std::uint32_t m_flags = 0;
};

/// One item hit or drawn in cached graphics.
class TNxCachedRenderItem {
public:
    enum EHitType : std::int32_t { eHitNone = 0 };

    /// The host's hook told when items are copied and destroyed. Hooks form a stack.
    class Extra {
    public:
        Extra();
        Extra(const Extra&) = delete;
        Extra& operator=(const Extra&) = delete;
        /// Unlinks wherever it is.
        virtual ~Extra();
        virtual void Copy(TNxCachedRenderItem*) {}
        virtual void Destroy(TNxCachedRenderItem*) {}
        static Extra* Head() { return c_pExtra; }

    private:
        Extra* m_previous = nullptr;
        inline static Extra* c_pExtra = nullptr;
    };

    TNxCachedRenderItem(void* item, const BBox& box, std::int32_t geometryType, std::int32_t objectId, EHitType hitType,
                        const BqGePoint3d& intersection);
    TNxCachedRenderItem(const TNxCachedRenderItem& other);
    TNxCachedRenderItem& operator=(const TNxCachedRenderItem&) = delete;
    virtual ~TNxCachedRenderItem();

    virtual BBox BoundingBox(TNxDLContext*) { return BBox(m_min, m_max); }
    virtual void OnDraw(TNxGraphicsContext*, TNxPrimAttrCtx*) {}

    std::int32_t GeomType() const { return m_geometryType; }
    std::int32_t ObjectId() const { return m_objectId; }
    EHitType HitType() const { return m_hitType; }
    const BqGeMatrix3d& NetXform() const { return m_netXform; }
    void NetXform(const BqGeMatrix3d& m) { m_netXform = m; }
    const BqGePoint3d& IntersectPt() const { return m_intersection; }
    void IntersectPt(const BqGePoint3d& p) { m_intersection = p; }
    void* GetItem() const { return m_item; }
    TNxSceneNode* HLRViewNode() const { return m_hlrViewNode; }
    void HLRViewNode(TNxSceneNode* node) { m_hlrViewNode = node; }
    const BqGeMatrix3d& HLRViewNodeMatrix() const { return m_hlrViewNodeMatrix; }
    void HLRViewNodeMatrix(const BqGeMatrix3d& m) { m_hlrViewNodeMatrix = m; }
    std::int32_t ZoneIndex() const { return m_zoneIndex; }
    void ZoneIndex(std::int32_t index) { m_zoneIndex = index; }
    const BqGePoint2d& ZoneCenter() const { return m_zoneCenter; }
    void ZoneCenter(double x, double y) { m_zoneCenter = BqGePoint2d(x, y); }
    void SetFlag(std::uint32_t bits, bool on) { m_flags = on ? m_flags | bits : m_flags & ~bits; }
    /// All of the bits.
    bool IsFlagOn(std::uint32_t bits) const { return (m_flags & bits) == bits; }

private:
    std::int32_t m_geometryType = 0;
    std::int32_t m_objectId = 0;
    BqGePoint3d m_min{};
    BqGePoint3d m_max{};
    EHitType m_hitType = eHitNone;
    BqGeMatrix3d m_netXform{};
    BqGePoint3d m_intersection{};
    void* m_item = nullptr;
    TNxSceneNode* m_hlrViewNode = nullptr;
    BqGeMatrix3d m_hlrViewNodeMatrix{};
    std::int32_t m_zoneIndex = -1;
    BqGePoint2d m_zoneCenter{};
    std::uint32_t m_flags = 0;
};

/// One zone of a broken drawing view.
class TNxCachedBrokenZoneItem {
public:
    void Cache(const BqGePoint2d& paperLowerLeft, const BqGePoint2d& center, const BqGeMatrix3d& transform,
               const CRect& rect, bool clipping, const BqGePoint3d& lowerLeft, const BqGePoint3d& upperRight,
               std::int32_t index);
    const BqGeMatrix3d& ZoneTransform() const { return m_transform; }
    const CRect& ZoneRect() const { return m_rect; }
    bool DoClipping() const { return m_clipping; }
    const BqGePoint2d& PaperLLPoint() const { return m_paperLowerLeft; }
    const BqGePoint2d& CenterPoint() const { return m_center; }
    const BqGePoint3d& LLPoint() const { return m_lowerLeft; }
    const BqGePoint3d& URPoint() const { return m_upperRight; }
    void ZoneArea(const BqGePoint3d& lowerLeft, const BqGePoint3d& upperRight) {
        m_lowerLeft = lowerLeft;
        m_upperRight = upperRight;
    }
    std::int32_t ZoneIndex() const { return m_index; }
    void ZoneIndex(std::int32_t index) { m_index = index; }

private:
    BqGeMatrix3d m_transform{};
    CRect m_rect{};
    bool m_clipping = false;
    BqGePoint2d m_paperLowerLeft{};
    BqGePoint2d m_center{};
    BqGePoint3d m_lowerLeft{};
    BqGePoint3d m_upperRight{};
    std::int32_t m_index = -1;
};

/// A name and a value of cache diagnostics.
class TNxCacheDebugNVP {
public:
    TNxCacheDebugNVP(WBxString16 name, WBxString16 value) : m_name(std::move(name)), m_value(std::move(value)) {}
    const WBxString16& Name() const { return m_name; }
    const WBxString16& Val() const { return m_value; }

private:
    WBxString16 m_name{};
    WBxString16 m_value{};
};

/// A tree of cache diagnostics; owns its properties and children.
class TNxCacheDebugNode {
public:
    explicit TNxCacheDebugNode(WBxString16 displayId) : m_displayId(std::move(displayId)) {}
    TNxCacheDebugNode(const TNxCacheDebugNode&) = delete;
    TNxCacheDebugNode& operator=(const TNxCacheDebugNode&) = delete;
    virtual ~TNxCacheDebugNode() = default;
    virtual void UpdateChildren() {}
    virtual void UpdateProperties() {}

    const WBxString16& DisplayId() const { return m_displayId; }
    /// Takes ownership.
    void AddProperty(TNxCacheDebugNVP* property) { m_properties.emplace_back(property); }
    void SetProperty(const WBxString16& name, const WBxString16& value) {
        m_properties.push_back(std::make_unique<TNxCacheDebugNVP>(name, value));
    }
    void InsertPropertySpacer() { SetProperty(WBxString16(), WBxString16()); }
    const std::vector<std::unique_ptr<TNxCacheDebugNVP>>& Properties() const { return m_properties; }
    /// Brings the children up to date first.
    std::vector<std::unique_ptr<TNxCacheDebugNode>>& Children() {
        UpdateChildren();
        return m_children;
    }

private:
    WBxString16 m_displayId{};
    std::vector<std::unique_ptr<TNxCacheDebugNVP>> m_properties;
    std::vector<std::unique_ptr<TNxCacheDebugNode>> m_children;
};

/// The arguments of a cached-graphics input/output command, for the host; the library does not read them.
struct TNxCGIOCmdArgs {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t third = 0;
    std::uint32_t fourth = 0;
    std::uint64_t fifth = 0;
    std::uint32_t sixth = 0;
    std::uint32_t seventh = 0;
    std::uint8_t eighth = 0;
    std::uint64_t ninth = 0;
    std::uint64_t tenth = 0;
};

PKeMetaType* _InitMeta(const TNxCachedGraphicsSceneNode*);
PKeMetaType* _GetMeta(const TNxCachedGraphicsSceneNode*);
