/*
 * Sorts the visible occurrences of a compiled scene into two containers and walks them for
 * visitors: a spatial index behind `m_bridge` for 3D ones and a slot-addressed list for 2D ones.
 * `Initialize` fills both, run on demand by the walks through `EnsureInitialized`; `Invalidate`
 * empties them again through `Shutdown`. Flags and a slot number stored on the compiled node
 * itself record where it is held, so they must change together with the containers. Ray walks clip
 * the ray to the index extent, then let a traverser's callbacks visit each entry or gather its
 * box. The render state can switch these walks off or send a render visitor through the whole root
 * list instead.
 */
#include "scene/compiled/OccurrenceTree.h"

#include "displaylist/picking/FrustumContext.h"
#include "displaylist/picking/TraverserContext.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/SpatialDBFactory.h"
#include "pke/Segment.h"
#include "qg/DriverSettings.h"
#include "qg/Util.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/nodes/SceneNode.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"
#include "win/System.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::int32_t kFullSupport = 2;
constexpr std::int32_t kSpatialDBKey = 1;
constexpr std::int32_t kNoSpatialDBKey = 0;

/// The part of the ray from `point` along `direction` that crosses `extent` grown by `tolerance`, lengthened
/// past both faces: the plane intersections round, and a segment ending exactly on a face could stop just
/// short of a box lying flat in that face (a drawing in one plane). Nothing lies outside the extent, so the
/// longer segment meets nothing more. False when the ray runs parallel to the faces it is clipped by.
bool SpanningSegment(BBox extent, const BqGePoint3d& point, const BqGeVector3d& direction, double tolerance,
                     BqGePoint3d& start, BqGePoint3d& end) {
    if (!extent.IsEmpty())
        extent = BBox(extent.Min() - BqGeVector3d(tolerance, tolerance, tolerance),
                      extent.Max() + BqGeVector3d(tolerance, tolerance, tolerance));
    if (!TNxDataUtil::GetSpanningRay(extent, point, direction, start, end))
        return false;
    // Rounding error in a double grows with its magnitude, so the slack follows the largest
    // coordinate in play. With a largest coordinate of 2000, each end moves out by 2000 * 1e-9 =
    // 2e-6 along the unit direction.
    double scale = 0;
    for (int axis = 0; axis < 3; ++axis)
        scale = std::max({scale, std::fabs(point[axis]), std::fabs(start[axis]), std::fabs(end[axis])});
    constexpr double kSlack = 1e-9; // relative to the coordinates; their rounding is below 1e-15
    const BqGeVector3d slack = direction.normal() * (kSlack * scale);
    start -= slack;
    end += slack;
    return true;
}
constexpr int kBridgeFlagWithoutSupport = 16;
/// The graphics context's flag that marks an extent walk.
constexpr std::uint32_t kExtentWalkFlag = 256;

// False for a box that is a single point or a line parallel to Z. The size cut in the traverser
// uses this to let such boxes through however short they are.
bool HasXOrYExtent(const BBox& box) { return box.Max().x - box.Min().x != 0.0 || box.Max().y - box.Min().y != 0.0; }

// Visits depth first, a parent before its children, and descends only into nodes that are lists. A
// null node is simply passed over.
template <class F> void ForEachCompiled(TNxCompiledSceneNode* node, F&& f) {
    if (!node)
        return;
    f(node);
    if (TNxCompiledNodeList* list = node->AsNodeList())
        list->ForEachChild([&](TNxCompiledSceneNode* child) { ForEachCompiled(child, f); });
}
} // namespace

// A zero `frequency` marks a stopwatch not yet started, so the first reading starts it and gives
// about 0. Ticks divided by ticks per second give seconds: 30,000 ticks at 10,000,000 per second
// are 0.003 s, returned as 3. Fractions of a millisecond are dropped.
std::int32_t Stopwatch::ElapsedMilliseconds() {
    if (frequency == 0)
        Start();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::int32_t>(static_cast<double>(now.QuadPart - start) / static_cast<double>(frequency) *
                                     1000.0);
}

void Stopwatch::Start() {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    frequency = value.QuadPart;
    QueryPerformanceCounter(&value);
    start = value.QuadPart;
}

TNxOccurrenceTree::TNxOccurrenceTree() { MakeBridge(); }

TNxOccurrenceTree::TNxOccurrenceTree(PKeRef<TNxCompiledNodeList> root) : m_rootList(std::move(root)) {
    MakeBridge();
    // As the list's dependent, the tree is told when the list is invalidated, so that the index
    // does not outlive the validity of the nodes it points to.
    if (TNxCompiledNodeList* list = m_rootList.GetTarget())
        list->SetDependent(this);
}

void TNxOccurrenceTree::MakeBridge() {
    // A view-volume walk over the index hands each occurrence it reaches to its visitor as a compiled node.
    static const bool visitEntry = [] {
        TNxFrustumContext::SetVisitEntry([](void* compiled, TNxVisitor* visitor) {
            static_cast<TNxCompiledSceneNode*>(compiled)->AcceptDirect(visitor, false);
        });
        // The value means nothing; initialising a function-local static is what makes the
        // registration happen exactly once, however many trees are built.
        return true;
    }();
    (void)visitEntry;
    const bool full = GetVXRSupport() == kFullSupport;
    PKeSegment* segment = PKe::SegmentOf(this);
    // Gives three combinations of key and flag: with full support, key 1 and flag 1 in the
    // transient segment, or key 1 and flag 0 in another segment; without full support, key 0 and
    // flag 16 whatever the segment.
    const int flag = full ? (segment == PKe::TransientSegment() ? 1 : 0) : kBridgeFlagWithoutSupport;
    m_bridge = TNxSpatialDBFactory::Instance()->CreateSpatialDBBridge(full ? kSpatialDBKey : kNoSpatialDBKey, flag);
}

TNxOccurrenceTree::~TNxOccurrenceTree() {
    // Set before anything is released, because deleting the root list destroys the compiled nodes
    // and they can ask `IsTearingDown` whether to leave their containers one by one. The index and
    // the 2D list are emptied first for the same reason: they refer to those nodes.
    m_tearingDown = true;
    if (m_bridge)
        m_bridge->RemoveAllNodes();
    m_2DNodes.clear();
    if (TNxCompiledNodeList* root = m_rootList.GetTarget())
        delete root;
    m_rootList = nullptr;
    delete m_bridge;
    m_bridge = nullptr;
}

void TNxOccurrenceTree::SetCompiledNodeList(PKeRef<TNxCompiledNodeList> root) { m_rootList = std::move(root); }
PKeRef<TNxCompiledNodeList> TNxOccurrenceTree::GetCompiledNodeList() const { return m_rootList; }

bool TNxOccurrenceTree::IsValid() const {
    const TNxCompiledNodeList* root = m_rootList.GetTarget();
    return root && root->IsValid();
}

bool TNxOccurrenceTree::IsChanged() const {
    const TNxCompiledNodeList* root = m_rootList.GetTarget();
    return root && root->IsChanged();
}

void TNxOccurrenceTree::Accept(TNxOccTreeVisitor* visitor) {
    if (m_bridge && GetVXRSupport() == kFullSupport)
        m_bridge->PrepareVisit();
    if (TNxCompiledNodeList* root = m_rootList.GetTarget())
        root->Accept(visitor);
}

void TNxOccurrenceTree::Accept(TNxVisitor* visitor) {
    if (TNxCompiledNodeList* root = m_rootList.GetTarget())
        root->Accept(visitor);
}

void TNxOccurrenceTree::AcceptDirect(TNxVisitor* visitor, bool recurse) {
    if (TNxCompiledNodeList* root = m_rootList.GetTarget())
        root->AcceptDirect(visitor, recurse);
}

void TNxOccurrenceTree::Shutdown() {
    if (m_bridge)
        m_bridge->RemoveAllNodes();
    m_2DNodes.clear();
    m_2DHoles = 0;
    // The nodes outlive the containers here, so their flags have to be cleared too. `Initialize`
    // skips a node that still claims to be held, and a stale flag would keep it out of both
    // containers.
    ForEachCompiled(m_rootList.GetTarget(), [](TNxCompiledSceneNode* node) {
        node->SetInSpatialDB(false);
        node->SetIn2DList(false);
        node->SetCulled(false);
        node->SetSlot2D(kNoSlot);
    });
}

void TNxOccurrenceTree::Invalidate() {
    // Makes the next walk place everything again through `EnsureInitialized`.
    m_initialized = 0;
    if (TNxCompiledNodeList* root = m_rootList.GetTarget(); root && root->IsValid())
        root->Invalidate(); // climbs back here and finds the root list invalid
    Shutdown();
}

void TNxOccurrenceTree::Initialize(TNxGraphicsContext* graphics) {
    Shutdown();
    TNxOccTreeVisitor visitor(graphics, this, true);
    Accept(&visitor);
    // The pass places only what changed; what an earlier pass settled is placed here.
    ForEachCompiled(m_rootList.GetTarget(), [this](TNxCompiledSceneNode* node) {
        // A node the visitor pass has already placed must not be added twice: a 2D node would take
        // two entries in the list while remembering only the later slot.
        if (node->IsVisible() && !node->IsInSpatialDB() && !node->IsIn2DList())
            AddToVisibleList(node);
    });
    // Set last. `AddNode` places its nodes itself only once this is set; until then they wait for
    // the sweep above.
    m_initialized = 1;
}

void TNxOccurrenceTree::EnsureInitialized(TNxGraphicsContext* graphics) {
    if (!m_initialized)
        Initialize(graphics);
}

bool TNxOccurrenceTree::BridgeIsEmpty() const { return !m_bridge || m_bridge->IsEmpty(); }

// Expects a node that is in neither container, since it does not check for an earlier placement.
// Invisible nodes are ignored.
void TNxOccurrenceTree::AddToVisibleList(TNxCompiledSceneNode* node) {
    if (!node || !node->IsVisible())
        return;
    TNxSceneNode* scene = node->SceneNode().GetTarget();
    const BBox box = node->BoundingBox();
    bool sliced = false;
    // The local reference keeps the stack alive while `slicing`, which was found through it, is in
    // use.
    const SmartPtr<TNxAttributeStack> stack = node->GetAttributeStack();
    const auto* slicing = stack ? dynamic_cast<const TNxSceneSlicingAttr*>(stack->FindSlicingAttr()) : nullptr;
    if (scene && !scene->IsSlicingIgnored() && !box.IsEmpty() && slicing) {
        TNxScenePath path;
        node->GetPath(path);
        // Shortens the path until it ends at the node the slicing planes refer to, so that its net
        // transform carries the planes into the space of the box. For a path root, A, B with
        // reference node A, B is popped and the transform of root, A is used. If the reference
        // node is not on the path, the path runs empty and the occurrence stays unsliced.
        while (!path.Empty() && path.Top() != slicing->GetRefNode())
            path.Pop();
        if (!path.Empty()) {
            const BqGeMatrix3d net = path.NetXform();
            const auto cutAway = [&](int i) {
                return QGxUtil::TestExtentVsPlane(box.Min(), box.Max(),
                                                  QGxUtil::TransformPlane(slicing->GetPlane(i), net)) == -1;
            };
            // Mode 1 looks at the first plane only, mode 2 cuts when either plane does, and mode 3
            // only when both do. A box that plane 0 cuts away and plane 1 does not is therefore
            // sliced in modes 1 and 2 but kept in mode 3. Other modes slice nothing.
            switch (slicing->GetSlicingMode()) {
            case 1: sliced = cutAway(0); break;
            case 2: sliced = cutAway(0) || cutAway(1); break;
            case 3: sliced = cutAway(0) && cutAway(1); break;
            default: break;
            }
        }
    }
    // 2D occurrences never enter the index. One that is sliced away is held nowhere, unlike a
    // sliced 3D occurrence, which is kept as culled.
    if (scene && scene->Has2DComponent()) {
        if (!sliced) {
            // The size before the append is the index the new entry gets, which lets
            // `RemoveFrom2DList` find it without a search.
            node->SetSlot2D(static_cast<std::uint32_t>(m_2DNodes.size()));
            m_2DNodes.emplace_back(node);
            node->SetIn2DList(true);
        }
        return;
    }
    if (!m_bridge)
        return;
    node->SetCulled(sliced);
    if (sliced) {
        m_bridge->MarkNodeCulled(node);
    } else {
        // An empty or infinite box is not handed to the index, but the node is still marked
        // visible there.
        if (TNxRetainedSceneNode::IsExtentFinite(box) && !box.IsEmpty())
            m_bridge->SetNodeBox(box, node);
        m_bridge->MarkNodeVisible(node);
    }
    // Culled nodes are held too: either way the node must leave the index again.
    node->SetInSpatialDB(true);
}

void TNxOccurrenceTree::RemoveFromVisibleList(TNxCompiledSceneNode* node) {
    // A node is in at most one container, so one branch is enough; a node held in neither is left
    // alone.
    if (node->IsInSpatialDB())
        RemoveFromSpatialDB(node);
    else if (node->IsIn2DList())
        RemoveFrom2DList(node);
}

void TNxOccurrenceTree::RemoveFromSpatialDB(TNxCompiledSceneNode* node) {
    if (m_bridge) {
        const BBox box = node->BoundingBox();
        // Null stands for an empty box, for which `AddToVisibleList` set none.
        m_bridge->RemoveNode(node, box.IsEmpty() ? nullptr : &box);
    }
    node->SetInSpatialDB(false);
    node->SetCulled(false);
}

void TNxOccurrenceTree::RemoveFrom2DList(TNxCompiledSceneNode* node) {
    const std::uint32_t slot = node->Slot2D();
    // The entry is checked against the node as well as the range, so an outdated slot cannot clear
    // another node's entry.
    const bool removed = slot < m_2DNodes.size() && m_2DNodes[slot].GetTarget() == node;
    if (removed) {
        // Leaves a hole instead of erasing, which keeps the drawing order and the slots of all
        // later nodes valid.
        m_2DNodes[slot] = nullptr;
        ++m_2DHoles;
    }
    node->SetSlot2D(kNoSlot);
    node->SetIn2DList(false);
    if (removed && m_bridge) {
        const BBox empty;
        m_bridge->RemoveNode(node, &empty);
    }
    // Compacts only when there are more than 32 holes and they make up over half the list: 33
    // holes in 60 entries qualify, 33 in 70 do not. Short lists are thus left alone, and the cost
    // of a compaction is spread over many removals.
    if (m_2DHoles > 32 && std::size_t{m_2DHoles} * 2 > m_2DNodes.size())
        Compact2D();
}

void TNxOccurrenceTree::Compact2D() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_2DNodes.size(); ++i) {
        TNxCompiledSceneNode* node = m_2DNodes[i].GetTarget();
        if (!node)
            continue;
        // The slot must follow the entry, or a later removal would not find the node. [A, hole, B,
        // hole, C] becomes [A, B, C], with B moving from slot 2 to 1 and C from 4 to 2. As `out`
        // never passes `i`, no unread entry is overwritten.
        node->SetSlot2D(static_cast<std::uint32_t>(out));
        m_2DNodes[out++] = m_2DNodes[i];
    }
    m_2DNodes.resize(out);
    m_2DHoles = 0;
}

void TNxOccurrenceTree::NoteDrawsOtherNodes(TNxCompiledSceneNode* node) {
    // The flag on the node stands in for a search of the list. `ForEachDrawingOtherNodes` clears
    // it when it drops a live node, which can then be noted again.
    if (!node || node->DrawsOtherNodes())
        return;
    node->SetDrawsOtherNodes(true);
    m_drawsOtherNodes.emplace_back(node);
}

std::vector<TNxCompiledSceneNode*> TNxOccurrenceTree::TwoDNodes() const {
    std::vector<TNxCompiledSceneNode*> nodes;
    for (const auto& ref : m_2DNodes)
        if (TNxCompiledSceneNode* node = ref.GetTarget())
            nodes.push_back(node);
    return nodes;
}

void TNxOccurrenceTree::Traverse2DNodes(TNxVisitor* visitor, Stopwatch* stopwatch, int budgetMs) {
    EnsureInitialized(visitor->Context()->GraphicsContext());
    for (std::size_t i = 0; i < m_2DNodes.size(); ++i) {
        TNxCompiledSceneNode* node = m_2DNodes[i].GetTarget();
        if (!node)
            continue;
        node->AcceptDirect(visitor, false);
        // Checked after the visit, so at least one live node is visited even when the budget is
        // already spent. The stopwatch belongs to the caller, and time it counted before this call
        // uses up the budget too.
        if (stopwatch && budgetMs != 0 && stopwatch->ElapsedMilliseconds() > budgetMs)
            break;
    }
}

void TNxOccurrenceTree::TraverseRTree(TNxVisitor* visitor, TraverserContextBase* context) {
    if (m_renderState == eNoSpatialWalks)
        return;
    // Only render visitors take the whole scene in this state; other visitors still go through the
    // index.
    if (m_renderState == eWalkWholeScene && dynamic_cast<TNxRenderVisitor*>(visitor)) {
        Accept(visitor);
        return;
    }
    TNxGraphicsContext* graphics = visitor->Context()->GraphicsContext();
    EnsureInitialized(graphics);
    if (BridgeIsEmpty() || !context)
        return;
    TNxSpatialDBBridgeTraverser traverser;
    // The visitor is not passed on here: the walk is driven by `context`, and nodes are reached
    // through the entry that `MakeBridge` registers.
    traverser.Traverse(m_bridge, *context, graphics);
}

void TNxOccurrenceTree::TraverseRTree(TNxVisitor* visitor, const BqGePoint3d& point, const BqGeVector3d& direction,
                                      double tolerance, double seconds, double sizeCut) {
    if (m_renderState == eNoSpatialWalks)
        return;
    if (m_renderState == eWalkWholeScene && dynamic_cast<TNxRenderVisitor*>(visitor)) {
        Accept(visitor);
        return;
    }
    TNxGraphicsContext* graphics = visitor->Context()->GraphicsContext();
    EnsureInitialized(graphics);
    if (BridgeIsEmpty())
        return;
    CRTreeTraverseContext record;
    // A ray that yields no segment through the grown extent can meet no occurrence, so the index
    // is not walked at all.
    if (!SpanningSegment(m_bridge->Extent(), point, direction, tolerance, record.start, record.end))
        return;
    record.point = point;
    record.direction = BqGePoint3d(direction.x, direction.y, direction.z);
    record.tolerance = tolerance;
    record.owner = visitor;
    // The traverser counts whole milliseconds: 0.25 s becomes 250. Values below 0.001 become 0,
    // which it takes as no limit.
    TNxOccurrenceTreeTraverser traverser(visitor, static_cast<std::int32_t>(seconds * 1000.0), sizeCut);
    traverser.Traverse(m_bridge, record, graphics);
}

BBox TNxOccurrenceTree::GetSpatialDBExtent(TNxSceneContext* context) {
    EnsureInitialized(context ? context->GraphicsContext() : nullptr);
    return BridgeIsEmpty() ? BBox() : m_bridge->Extent();
}

BBox TNxOccurrenceTree::GetSpatialDBExtent(TNxSceneContext* context, const BqGePoint3d& point,
                                           const BqGeVector3d& direction, double tolerance) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    if (!graphics)
        return {};
    // Initialised first: an uninitialised tree has an empty index.
    EnsureInitialized(graphics);
    if (BridgeIsEmpty())
        return {};
    CRTreeTraverseContext record;
    if (!SpanningSegment(m_bridge->Extent(), point, direction, tolerance, record.start, record.end))
        return {};
    record.point = point;
    record.direction = BqGePoint3d(direction.x, direction.y, direction.z);
    record.tolerance = tolerance;
    // Starts from the extent gathered by earlier calls, so a walk that meets nothing returns that
    // extent and not an empty box. With 0 to 10 cached in X, meeting a node that spans 20 to 30
    // returns 0 to 30.
    TNxBBoxTraverser traverser(m_extent);
    // Must be on for exactly the duration of this walk, as the graphics context is shared with
    // other work.
    graphics->SetFlag(kExtentWalkFlag, true);
    traverser.Traverse(m_bridge, record, graphics);
    graphics->SetFlag(kExtentWalkFlag, false);
    // The first result is taken whole. Later ones extend the cache only when the walk met a node,
    // and an entry with neither node nor box empties it.
    if (m_extent.IsEmpty() || traverser.Reset())
        m_extent = traverser.Box();
    else if (traverser.Found())
        m_extent.Extend(traverser.Box());
    return traverser.Box();
}

BBox TNxOccurrenceTree::GetGroundPlaneExtent(TNxSceneContext* context) {
    EnsureInitialized(context ? context->GraphicsContext() : nullptr);
    if (BridgeIsEmpty())
        return {};
    return GetVXRSupport() == kFullSupport ? m_bridge->GroundPlaneExtent(context) : BBox();
}

// Finds the parent occurrence by `path`, compiles `node` with that occurrence's list as host, and
// adds the resulting top nodes to it. Nothing happens when the root list is invalid or the path
// does not lead to a list.
void TNxOccurrenceTree::AddNode(TNxGraphicsContext* graphics, const TNxScenePath& path, PKeRef<TNxSceneNode> node) {
    TNxCompiledNodeList* root = m_rootList.GetTarget();
    if (!root || !root->IsValid() || !node.GetTarget())
        return;
    TNxCompiledSceneNode* found = root->Find(path, 0);
    TNxCompiledNodeList* list = found ? found->AsNodeList() : nullptr;
    if (!list)
        return;
    TNxCompileBuildContext build(graphics, PKe::SegmentOf(this));
    build.SetHost(list, nullptr);
    TNxCompileVisitor compiler(&build);
    node->Accept(&compiler);
    std::vector<TNxCompiledSceneNode*> added;
    // A negative result from `Add` means the list did not take the node, so it must not be placed
    // in the index either.
    for (const PKeRef<TNxCompiledSceneNode>& made : build.TopNodes())
        if (TNxCompiledSceneNode* compiled = made.GetTarget(); compiled && list->Add(made) >= 0)
            added.push_back(compiled);
    if (added.empty())
        return;
    // The next pass must reach the new nodes.
    list->SetChangeStatus(true, false, 0, kAttributesChanged | kTransformChanged);
    if (m_initialized)
        for (TNxCompiledSceneNode* compiled : added)
            AddToVisibleList(compiled);
}

// ---- Traversers ----

TNxOccurrenceTreeTraverser::TNxOccurrenceTreeTraverser(TNxVisitor* visitor, std::int32_t budgetMs, double sizeCut)
    : m_visitor(visitor), m_budgetMs(budgetMs), m_sizeCut(sizeCut) {
    // The clock starts at construction, so the budget also covers time spent inside the index
    // between callbacks.
    if (m_budgetMs > 0)
        m_stopwatch.Start();
}

bool TNxOccurrenceTreeTraverser::OutOfTime() {
    return m_budgetMs > 0 && m_stopwatch.ElapsedMilliseconds() > m_budgetMs;
}

int TNxOccurrenceTreeTraverser::TraverseDataCallback(CRTreeTraverseContext& record) {
    // Time is checked before a visit and never during one, so the walk can overrun its budget by
    // the visit under way.
    if (!m_visitor || OutOfTime())
        return kTraverseStop;
    // The comparison is strict: with a cut of 5, a 3 by 4 flat box (diagonal 5) is visited and a 3
    // by 3 one (about 4.24) is skipped. A line parallel to Z of length 2 is visited all the same.
    if (m_sizeCut > record.box.DiagonalLength() && HasXOrYExtent(record.box))
        return kTraverseContinue;
    auto* node = static_cast<TNxCompiledSceneNode*>(record.data);
    if (!node)
        return kTraverseStop;
    node->AcceptDirect(m_visitor, false);
    return kTraverseContinue;
}

int TNxOccurrenceTreeTraverser::TraverseGroupCallback(CRTreeTraverseContext& record) {
    // A box inside the group's box cannot have a longer diagonal, so a group below the cut is
    // dropped with its children. A group without X or Y extent is entered, as its entries are
    // exempt from the cut.
    if (m_sizeCut > record.box.DiagonalLength())
        return HasXOrYExtent(record.box) ? kTraverseSkipChildren : kTraverseContinue;
    return kTraverseContinue;
}

int TNxBBoxTraverser::TraverseDataCallback(CRTreeTraverseContext& record) {
    if (auto* node = static_cast<TNxCompiledSceneNode*>(record.data)) {
        m_box.Extend(node->BoundingBox());
        m_found = true;
        return kTraverseContinue;
    }
    // An entry without a node ends the walk, and its own box replaces all that was gathered so
    // far.
    m_box = record.box;
    if (m_box.IsEmpty())
        m_reset = true;
    return kTraverseStop;
}

int TNxBBoxTraverser::TraverseGroupCallback(CRTreeTraverseContext& record) {
    const RayTraverserContext line(record.start, record.end, record.direction.asVector(), record.tolerance);
    // Once the group's box is contained, it already covers its children, and visiting them could
    // not enlarge the result.
    if (line.ContainsBox(record.box)) {
        m_box.Extend(record.box);
        return kTraverseSkipChildren;
    }
    return kTraverseContinue;
}
