/*
 * Measures and draws cached graphics that live behind a spatial-database bridge, or hands the work
 * to a full scene node when one is set. The cached node forwards compiling and realising to that
 * full node and otherwise falls back on its stored box and bridge node. Preview nodes collect
 * bridge nodes under keys and draw them together in one faint pass; a builder creates them, lists
 * them in a map keyed by its own address and destroys them. Chains of hooks, of which the newest
 * linked one is called, handle selection and follow the copying and destruction of render items.
 */
#include "graphics/CachedGraphics.h"

#include "graphics/DataUtil.h"
#include "graphics/RenderContexts.h"
#include "graphics/SpatialDBBridge.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "pke/ufr/Occurrence.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/traversal/RenderContext.h"

#include <algorithm>
#include <cwchar>

namespace {

// Applies to preview nodes only; RenderDrawingNode sets full opacity itself.
constexpr float kPreviewOpacity = 0.3f;
constexpr auto kCachedDisplayMode = TNxRealizationContext::EDisplayMode(2);

/// The preview nodes of every builder, by the builder's address. Made on first use and never destroyed:
/// builders may end during exit.
std::map<const TNxCachedGraphicsSceneBuilder*, TNxCachedGraphicsSceneBuilder::PreviewNodeList*>& PreviewLists() {
    static auto* lists =
        new std::map<const TNxCachedGraphicsSceneBuilder*, TNxCachedGraphicsSceneBuilder::PreviewNodeList*>();
    return *lists;
}

/// A dump entry that shows one node under a title; made for one dump.
class FullGfxDump final : public IDumpObj {
public:
    explicit FullGfxDump(IDumpObj* node) : m_node(node) {}
    void Dump_Name(std::vector<WBxString16>& names) const override { names.emplace_back(L"FullGfxNode"); }
    void Dump_Children(ChildrenType type, WBxString16&, std::vector<IDumpObj*>& children) const override {
        if (type == eOwnedChildren && m_node)
            children.push_back(m_node);
    }
    // The cached node makes this entry with new and keeps no pointer to it, so it has to be marked
    // as temporary.
    bool Dump_IsTemporary() const override { return true; }

private:
    IDumpObj* m_node = nullptr;
};

} // namespace

// ---- hooks ----

TNxCachedGraphicsSceneNode::Extra::Extra(bool force) : m_next(c_pExtra) {
    // An unforced hook gives way when the current head answers IsCorvane: it stays out of the
    // chain and Head() does not return it. Otherwise it becomes the head, with the former head
    // behind it in m_next.
    if (!force && c_pExtra && c_pExtra->IsCorvane())
        return;
    c_pExtra = this;
    m_linked = true;
}

TNxCachedGraphicsSceneNode::Extra::~Extra() {
    // A hook that gave way was never in the chain, so there is nothing to undo.
    if (!m_linked)
        return;
    // Walks the links and not the hooks, so removing the head and removing an inner hook are the
    // same write. In a chain C, B, A, ending B points C's m_next at A; hooks may therefore end in
    // any order.
    for (Extra** link = &c_pExtra; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            return;
        }
}

// Links without conditions, so the newest hook is the head and no linked mark is needed.
TNxCachedRenderItem::Extra::Extra() : m_previous(c_pExtra) { c_pExtra = this; }

TNxCachedRenderItem::Extra::~Extra() {
    for (Extra** link = &c_pExtra; *link; link = &(*link)->m_previous)
        if (*link == this) {
            *link = m_previous;
            return;
        }
}

// ---- cached node ----

TNxCachedGraphicsSceneNode::TNxCachedGraphicsSceneNode() {
    SetFlag(kViewNode);
    // The stack is placed in the node's own segment, while the two attributes pushed on it go to
    // the transient segment.
    auto* stack =
        new (_GetMeta(static_cast<const TNxAttributeStack*>(nullptr)), PKe::SegmentOf(this)) TNxAttributeStack();
    stack->Push(SmartPtr<TNxAttribute>(new (_GetMeta(static_cast<const TNxSceneVisibilityAttr*>(nullptr)),
                                            PKe::TransientSegment()) TNxSceneVisibilityAttr(true)));
    stack->Push(SmartPtr<TNxAttribute>(new (_GetMeta(static_cast<const TNxSceneSelectabilityAttr*>(nullptr)),
                                            PKe::TransientSegment()) TNxSceneSelectabilityAttr(true)));
    SetAttributeStack(SmartPtr<TNxAttributeStack>(stack), nullptr);
}

// Sets neither the view flag nor the visibility and selectability attributes that the default
// constructor adds.
TNxCachedGraphicsSceneNode::TNxCachedGraphicsSceneNode(const PKeStream* stream) : TNxSceneNode(stream) {}

// Relies on a default BBox being empty, which makes SetBoundingBox free the stored one.
TNxCachedGraphicsSceneNode::~TNxCachedGraphicsSceneNode() { SetBoundingBox(BBox()); }

// Draws nothing during traversal; the bridge node is drawn through RenderDrawingNode.
void TNxCachedGraphicsSceneNode::Render(TNxRenderContext*) {}

// Only the head of the chain is called, and without a hook the node adds nothing to the selection.
void TNxCachedGraphicsSceneNode::Select(TNxSelectionContextBase* context) {
    if (Extra* hook = Extra::Head())
        hook->Select(this, context);
}

BBox TNxCachedGraphicsSceneNode::BoundingBox(TNxSceneContext* context) {
    // The full node is asked only when there is a context. Without one the stored box is returned
    // untransformed, even if a full node is set; with no stored box the result is a default one.
    if (context)
        if (TNxSceneNode* full = m_fullGfxNode.GetTarget())
            return full->BoundingBox(context);
    if (!m_storedBox)
        return {};
    return context ? TNxDataUtil::BBoxTransformBy(*m_storedBox, context->NetXform()) : *m_storedBox;
}

void TNxCachedGraphicsSceneNode::SetBoundingBox(const BBox& box) {
    if (box.IsEmpty()) {
        if (m_storedBox) {
            // The box was built with placement new in segment memory, so its destructor and the
            // release of the memory are separate steps; a plain delete would go to the wrong heap.
            m_storedBox->~BBox();
            PKeSegment::Free(m_storedBox);
        }
        m_storedBox = nullptr;
        return;
    }
    // Allocated once from the segment that holds the node and then reused: later non-empty boxes
    // are assigned into the same storage.
    if (!m_storedBox)
        m_storedBox = new (PKe::SegmentOf(this)->Allocate(sizeof(BBox))) BBox();
    *m_storedBox = box;
}

void TNxCachedGraphicsSceneNode::Compile(TNxCompileContext* context) {
    if (TNxSceneNode* full = m_fullGfxNode.GetTarget())
        full->Compile(context);
}

void TNxCachedGraphicsSceneNode::RealizeNode(TNxRealizationContext* context) {
    if (!context)
        return;
    // Set before the full node is realised, so that it runs with this flag and display mode in the
    // context. Without a full node, level 0 is made active instead.
    context->IsLODNode(true);
    context->DisplayMode(kCachedDisplayMode);
    if (TNxSceneNode* full = m_fullGfxNode.GetTarget())
        full->RealizeNode(context);
    else
        context->SetActiveLOD(0);
}

void TNxCachedGraphicsSceneNode::SetFullGfxNode(PKeRef<TNxSceneNode> node) {
    // Must be tested before the move below, which may leave the argument null. A null reference
    // removes the full node but leaves the flag as it was.
    if (!node.IsNull())
        m_useFullGfxNode = true;
    m_fullGfxNode = std::move(node);
}

// Setting a full node hides the bridge node from callers. Only the reference is tested here; its
// target is not fetched.
ISpatialDBBridgeNode* TNxCachedGraphicsSceneNode::GetSpatialDBBridgeNode() const {
    return m_fullGfxNode.IsNull() ? m_bridgeNode : nullptr;
}

bool TNxCachedGraphicsSceneNode::AddSceneNodeToNestedView(PKeRef<TNxSceneNode> node, TNxSpatialDBBridge* target,
                                                          const BqGeMatrix3d& first, const BqGeMatrix3d& second,
                                                          bool flag) {
    // Nested views need a bridge node and a bridge, and are refused once a full node is set. False
    // means nothing was passed on; true means only that the bridge was called, as it reports no
    // result here.
    if (!m_bridgeNode || !m_fullGfxNode.IsNull() || !m_bridge)
        return false;
    m_bridge->AddNestedView(std::move(node), target, m_cacheId.c_str(), first, second, flag);
    return true;
}

void TNxCachedGraphicsSceneNode::RenderDrawingNode(TNxGraphicsContext* graphics, PKeRef<TNxSceneNode> view,
                                                   TNxSpatialDBBridge* bridge, const BqGeMatrix3d& matrix, bool preview,
                                                   bool overrideAppearance, TNxCachedBrokenZoneItem* zone) {
    // Draws with the bridge passed in and not with m_bridge. A full node is not considered, so the
    // bridge node is drawn even when GetSpatialDBBridgeNode would answer null.
    if (!graphics || !m_bridgeNode || !bridge)
        return;
    std::vector<ISpatialDBBridgeNode*> nodes{m_bridgeNode};
    // The context receives the address of the local list, so neither may be used after this
    // function returns.
    TNxPreviewContext context(graphics, &nodes);
    context.Preview(preview);
    context.EnhancedHighlight(true);
    // Opacity is forced to 1 even when preview is true, unlike the preview nodes.
    context.OverrideOpacity(true);
    context.Opacity(1.0f);
    context.OverrideAppearance(overrideAppearance);
    context.HLRViewNode(view.GetTarget());
    context.HLRViewBrokenZone(zone);
    context.Matrix(matrix);
    bridge->RenderPreview(&context);
}

void TNxCachedGraphicsSceneNode::AddToDump(CStringArray& lines) const {
    TNxSceneNode::AddToDump(lines);
    lines.Add(L"FullGfxNode");
    CString text;
    // Only the low 32 bits are printed: on a 64-bit build 0x00007FF612345678 appears as
    // 0x12345678.
    text.Format(L"0x%08lx",
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_fullGfxNode.GetLoadedTarget())));
    lines.Add(text);
}

void TNxCachedGraphicsSceneNode::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxSceneNode::Dump_Attributes(attrs);
    attrs.AddAttr(L"NodeId", m_nodeId);
    attrs.AddAttr(L"CacheId", m_cacheId);
    attrs.AddAttrBool(L"UseFullGfxNode", m_useFullGfxNode);
}

void TNxCachedGraphicsSceneNode::Dump_Children(ChildrenType type, WBxString16& label,
                                               std::vector<IDumpObj*>& children) const {
    TNxSceneNode::Dump_Children(type, label, children);
    // The full node gets an entry of its own, which sets it apart from the children listed by the
    // base class.
    if (type == eOwnedChildren)
        if (TNxSceneNode* full = m_fullGfxNode.GetTarget())
            children.push_back(new FullGfxDump(full));
}

PKeMetaType* TNxCachedGraphicsSceneNode::GetMeta() const { return _GetMeta(this); }

// ---- preview node ----

TNxCachedGraphicsPreviewSceneNode::~TNxCachedGraphicsPreviewSceneNode() {
    // One Release per entry, so a node added under two keys is released twice and needs a
    // reference for each.
    for (ISpatialDBBridgeNode* node : m_nodes)
        if (node)
            node->Release();
}

void TNxCachedGraphicsPreviewSceneNode::Add(const WBxString16& id, ISpatialDBBridgeNode* node, const WBxString16& key,
                                            const BBox& box) {
    if (!node)
        return;
    TNxPreviewNodeData data;
    // Reads the leading decimal number: "42" and "42a" both give 42, and text without one gives 0.
    data.id = static_cast<std::int32_t>(std::wcstol(id.c_str(), nullptr, 10));
    // No reference is added here although the destructor releases the node, so the caller hands
    // over one of its own. A null node returns earlier and leaves the key unknown.
    data.node = node;
    data.box = box;
    AddNode(key, data);
}

// Keeps three views of the same entries in step: the lists by key for lookup, the flat list for
// drawing and release, and the joint box. A key may hold several entries.
void TNxCachedGraphicsPreviewSceneNode::AddNode(const WBxString16& key, const TNxPreviewNodeData& data) {
    m_byKey[std::wstring(key.c_str())].push_back(data);
    m_nodes.push_back(data.node);
    m_box.Extend(data.box);
}

// On a hit the output is replaced, not extended; on a miss it is left untouched, so the return
// value must be checked.
bool TNxCachedGraphicsPreviewSceneNode::FindNodes(const WBxString16& key, std::vector<TNxPreviewNodeData>& out) const {
    const auto it = m_byKey.find(std::wstring(key.c_str()));
    if (it == m_byKey.end())
        return false;
    out = it->second;
    return true;
}

bool TNxCachedGraphicsPreviewSceneNode::FindNodes(const UFRxPassiveOccPath& path,
                                                  std::vector<TNxPreviewNodeData>& out) const {
    return FindNodes(path.MakePassiveKey(), out);
}

void TNxCachedGraphicsPreviewSceneNode::GetCurrentTransform(const UFRxPassiveOccPath& path, BqGeMatrix3d& out) const {
    const auto it = m_byKey.find(std::wstring(path.MakePassiveKey().c_str()));
    // Several entries may share the key, and the first one's matrix stands for all. For an unknown
    // path the output keeps its old value, so callers should set it beforehand.
    if (it != m_byKey.end() && !it->second.empty())
        out = it->second.front().matrix;
}

void TNxCachedGraphicsPreviewSceneNode::ApplyTransform(const UFRxPassiveOccPath& path, const BqGeMatrix3d&) {
    std::vector<TNxPreviewNodeData> entries;
    FindNodes(path, entries);
}

BBox TNxCachedGraphicsPreviewSceneNode::BoundingBox(TNxSceneContext* context) {
    return context ? TNxDataUtil::BBoxTransformBy(m_box, context->NetXform()) : m_box;
}

void TNxCachedGraphicsPreviewSceneNode::Render(TNxRenderContext* context) {
    TNxSpatialDBBridge* bridge = DbBridge();
    if (!context || !bridge)
        return;
    // The whole flat list goes to the bridge in one call, whatever keys the nodes were added
    // under.
    TNxPreviewContext preview(context->GraphicsContext(), &m_nodes);
    preview.Preview(true);
    preview.EnhancedHighlight(true);
    preview.OverrideOpacity(true);
    preview.Opacity(kPreviewOpacity);
    preview.Matrix(context->NetXform());
    bridge->RenderPreview(&preview);
}

// ---- builder ----

TNxCachedGraphicsSceneBuilder::~TNxCachedGraphicsSceneBuilder() {
    // The map is keyed by address, and a later builder may be created at the same one: an entry
    // left behind would be taken for its list.
    ClearPreviewNodesIfNecessary();
    ErasePreviewNodeList(); // an empty list's entry too
}

TNxCachedGraphicsSceneBuilder::PreviewNodeList& TNxCachedGraphicsSceneBuilder::GetPreviewNodeList() {
    // Indexing inserts a null pointer for a builder not seen before, which is how its first use is
    // noticed.
    auto& list = PreviewLists()[this];
    if (!list)
        list = new PreviewNodeList();
    return *list;
}

TNxCachedGraphicsPreviewSceneNode* TNxCachedGraphicsSceneBuilder::MakeNewPreviewSceneNode() {
    auto* node = new (_GetMeta(static_cast<const TNxCachedGraphicsSceneNode*>(nullptr)), PKe::TransientSegment())
        TNxCachedGraphicsPreviewSceneNode();
    node->SetDbBridge(m_bridge);
    // Listing the node makes the builder responsible for destroying it; the returned pointer is
    // valid only until the preview nodes are cleared.
    GetPreviewNodeList().push_back(node);
    return node;
}

bool TNxCachedGraphicsSceneBuilder::ClearPreviewNodesIfNecessary() {
    const auto it = PreviewLists().find(this);
    // An empty list returns here with its map entry still in place, which is why the destructor
    // erases the entry separately.
    if (it == PreviewLists().end() || it->second->empty())
        return true;
    // The loop runs over a copy and the list is emptied first, so a Destroy that leads back to
    // this builder can neither disturb the loop nor destroy a node twice.
    const PreviewNodeList nodes = *it->second;
    it->second->clear();
    for (TNxCachedGraphicsPreviewSceneNode* node : nodes)
        node->Destroy(false);
    ErasePreviewNodeList();
    return true;
}

void TNxCachedGraphicsSceneBuilder::ErasePreviewNodeList() {
    const auto it = PreviewLists().find(this);
    if (it == PreviewLists().end())
        return;
    // The map holds a plain pointer, so the list has to be deleted before its entry is erased.
    delete it->second;
    PreviewLists().erase(it);
}

// ---- records ----

TNxCachedRenderItem::TNxCachedRenderItem(void* item, const BBox& box, std::int32_t geometryType, std::int32_t objectId,
                                         EHitType hitType, const BqGePoint3d& intersection)
    : m_geometryType(geometryType), m_objectId(objectId), m_min(box.Min()), m_max(box.Max()), m_hitType(hitType),
      m_intersection(intersection), m_item(item) {}

TNxCachedRenderItem::TNxCachedRenderItem(const TNxCachedRenderItem& other)
    : m_geometryType(other.m_geometryType), m_objectId(other.m_objectId), m_min(other.m_min), m_max(other.m_max),
      m_hitType(other.m_hitType), m_netXform(other.m_netXform), m_intersection(other.m_intersection),
      m_item(other.m_item), m_hlrViewNode(other.m_hlrViewNode), m_hlrViewNodeMatrix(other.m_hlrViewNodeMatrix),
      m_zoneIndex(other.m_zoneIndex), m_zoneCenter(other.m_zoneCenter), m_flags(other.m_flags) {
    // Runs after the fields are copied, so the hook sees a complete item. It is given only the
    // copy, whose m_item is still the same pointer as the original's.
    if (Extra* hook = Extra::Head())
        hook->Copy(this);
}

TNxCachedRenderItem::~TNxCachedRenderItem() {
    // Called for every item, while the ordinary constructor calls no hook: a hook must cope with
    // items it was never told about.
    if (Extra* hook = Extra::Head())
        hook->Destroy(this);
}

void TNxCachedBrokenZoneItem::Cache(const BqGePoint2d& paperLowerLeft, const BqGePoint2d& center,
                                    const BqGeMatrix3d& transform, const CRect& rect, bool clipping,
                                    const BqGePoint3d& lowerLeft, const BqGePoint3d& upperRight, std::int32_t index) {
    // Values are stored unchecked, and a second call replaces those of the first.
    m_paperLowerLeft = paperLowerLeft;
    m_center = center;
    m_transform = transform;
    m_rect = rect;
    m_clipping = clipping;
    m_lowerLeft = lowerLeft;
    m_upperRight = upperRight;
    m_index = index;
}
