/*
 * Draws, picks and bounds a display list through an index that is built on demand: an R-tree for
 * items with a usable box and a plain list for the rest. Drawing, picking and bounding each claim
 * m_inUse, bring the index up to date through CheckIndex, then read the tree and the 2D items.
 * Building walks the nested lists, carrying transforms and attributes along, and records the
 * sources whose later change makes the index stale. Staleness is found by comparing revisions and
 * boxes at each use, not by notification.
 */
#include "displaylist/nodes/SpatialDLNode.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/styles/TextStyleManager.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/items/Instance.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/picking/SelectAction.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/Camera.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/SelectionContextBase.h"

#include <cmath>

namespace {

// While this style is on, OnRender draws the whole list, unless the display preferences force the
// index.
constexpr std::uint32_t kRecordingRenderStyle = 2048;
constexpr std::uint32_t kGeneralStyleNoIndex = 256;
constexpr std::uint32_t kTinyExtentFlag = 0x40;

// Keeps NaN and infinite boxes out of the tree, where one of them would spoil the root box that
// drawing and bounding rely on.
bool IsFinite(const BBox& b) {
    return std::isfinite(b.Min().x) && std::isfinite(b.Min().y) && std::isfinite(b.Min().z) &&
           std::isfinite(b.Max().x) && std::isfinite(b.Max().y) && std::isfinite(b.Max().z);
}

/// Exactly the same box, or both empty.
bool SameBox(const BBox& a, const BBox& b) {
    // Emptiness is settled first, so the corners of an empty box are never compared.
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    const BqGePoint3d &a0 = a.Min(), &a1 = a.Max(), &b0 = b.Min(), &b1 = b.Max();
    return a0.x == b0.x && a0.y == b0.y && a0.z == b0.z && a1.x == b1.x && a1.y == b1.y && a1.z == b1.z;
}

/// Holds a flag on for its lifetime.
class InUseScope {
public:
    // The destructor clears the flag on every return path. It does not restore an earlier value,
    // so scopes on one flag must not nest; callers test m_inUse before they make one.
    explicit InUseScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~InUseScope() { m_flag = false; }
    InUseScope(const InUseScope&) = delete;
    InUseScope& operator=(const InUseScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

TNxSpatialDLNode::~TNxSpatialDLNode() {
    m_tree.Cleanup();
    m_2dItems.clear();
}

PKeMetaType* TNxSpatialDLNode::GetMeta() const { return _GetMeta(this); }

void TNxSpatialDLNode::ResetIndex() {
    m_tree.Cleanup();
    m_spatialDBValid = false;
    m_2dItems.clear();
    m_dataSetUsers.clear();
    m_watched.clear();
    m_instances.clear();
    // The extent has to be emptied along with its flag, because Compute2dItemsExtent only extends
    // what is there and old anchors would remain in it.
    m_2dItemsExtentValid = false;
    m_2dItemsExtent = BBox();
}

// Leaves the tree's contents in place; the cleared flag makes CheckIndex free them before it
// builds again.
void TNxSpatialDLNode::Invalidate(bool flag, std::int32_t code) {
    m_spatialDBValid = false;
    TNxDisplayListNode::Invalidate(flag, code);
    m_2dItems.clear();
    m_dataSetUsers.clear();
    m_watched.clear();
    m_instances.clear();
    m_2dItemsExtentValid = false;
    m_2dItemsExtent = BBox();
}

void TNxSpatialDLNode::CleanupSpatialDB() { m_tree.Cleanup(); }

bool TNxSpatialDLNode::SourcesChanged(TNxDLContext* context) {
    if (m_holdsText && TNxTextStyleManager::Revision() != m_textStylesRevision)
        return true;
    // Runs ahead of the revision shortcut below, because an instance's box is compared by value
    // and not through a revision.
    for (const auto& [ref, box] : m_instances)
        if (auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()))
            if (!SameBox(item->BoundingBox(context), box))
                return true;
    // Nothing anywhere has changed while the newest revision is the one noted: one load per call then.
    const std::uint64_t latest = TNxDataSet::LatestRevision();
    if (latest == m_builtRevision)
        return false;
    for (const auto& ref : m_dataSetUsers)
        if (const auto* user = dynamic_cast<const TNxDataSetUser*>(ref.GetLoadedTarget()))
            if (user->GeometryRevision() > m_builtRevision)
                return true;
    // A watched item that is gone counts as a change, whereas a vanished data set user or instance
    // is merely skipped.
    for (const auto& ref : m_watched) {
        const auto* watched = static_cast<const TNxDisplayListItem*>(ref.GetLoadedTarget());
        if (!watched || watched->Revision() > m_builtRevision)
            return true;
    }
    // Moves the mark forward once all sources prove older. Built at 10 with the newest revision at
    // 15 and no source above 10, the mark becomes 15 and the next call stops at the shortcut; a
    // source at 12 would have forced a rebuild.
    m_builtRevision = latest;
    return false;
}

// Walks nested lists with an explicit stack instead of recursion. A data set user or an instance
// is recorded and not opened, even if it also has a display list. Text is tested separately, since
// a text item may fall into one of the other groups too.
void TNxSpatialDLNode::NoteSources(TNxDisplayListItem* item, TNxDLContext* context) {
    std::vector<TNxDisplayListItem*> pending{item};
    while (!pending.empty()) {
        TNxDisplayListItem* current = pending.back();
        pending.pop_back();
        if (dynamic_cast<const TNxDisplayListText*>(current))
            m_holdsText = true;
        if (dynamic_cast<const TNxDataSetUser*>(current))
            m_dataSetUsers.emplace_back(current);
        else if (dynamic_cast<const TNxDisplayListInstance*>(current))
            m_instances.emplace_back(PKeRef<TNxDisplayListItem>(current), current->BoundingBox(context));
        else if (TNxDisplayList* nested = current->display_list()) {
            m_watched.emplace_back(nested);
            for (std::size_t i = 0; i < nested->Size(); ++i)
                if (TNxDisplayListItem* inner = nested->ItemAt(i)) {
                    NoteIfRemote(inner, nested);
                    pending.push_back(inner);
                }
        }
    }
}

// An item whose parent is not the list holding it is a remote one. Lists are passed over here
// because the walks that open them record them as watched themselves.
void TNxSpatialDLNode::NoteIfRemote(TNxDisplayListItem* item, const TNxDisplayList* holder) {
    if (item->GetParent().GetLoadedTarget() != holder && !item->display_list())
        m_watched.emplace_back(item);
}

void TNxSpatialDLNode::CheckSpatialDB(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    if (m_inUse)
        return;
    const InUseScope inUse(m_inUse);
    CheckIndex(graphics, attrs);
}

void TNxSpatialDLNode::CheckIndex(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    // ResetIndex clears the valid flag, so a stale index falls through to the rebuild below within
    // the same call.
    if (m_spatialDBValid) {
        TNxDLBoundingBoxContext context(graphics, attrs);
        if (SourcesChanged(&context))
            ResetIndex();
    }
    if (!m_spatialDBValid) {
        CleanupSpatialDB();
        InitializeSpatialDB(graphics, attrs);
    }
    if (!m_2dItemsExtentValid)
        Compute2dItemsExtent();
}

void TNxSpatialDLNode::InitializeSpatialDB(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    // Returning before the valid flag is set means the next check tries the build again.
    if (!target)
        return;
    TNxDLBoundingBoxContext context(graphics, attrs);
    m_dataSetUsers.clear();
    m_watched.clear();
    m_instances.clear();
    m_holdsText = false;
    // Both revisions are noted before the walk, so that a change landing while boxes are computed
    // counts as newer than the index and is caught at the next check.
    m_textStylesRevision = TNxTextStyleManager::Revision();
    m_builtRevision = TNxDataSet::LatestRevision();
    {
        const QGxStateScope saved(target, QGxState::kModelingMatrix);
        // Starting from the identity puts the boxes in the node's own space, whatever matrix the
        // caller had set. The index therefore stays valid when the node itself is moved, and the
        // scope puts the caller's matrix back.
        target->SetModelingMatrix(BqGeMatrix3d::kIdentity);
        if (TNxDisplayList* list = GetDisplayList().operator->())
            InitializeSpatialDB(m_tree, m_2dItems, list, &context);
    }
    m_spatialDBValid = true;
}

// Adds one list to the index and calls itself for nested lists. The context must carry a graphics
// context with a draw target, which the caller has checked.
void TNxSpatialDLNode::InitializeSpatialDB(CRTree& tree, ItemVector& items2d, TNxDisplayList* list,
                                           TNxDLContext* context) {
    TNxGraphicsContext* graphics = context->GetGraphicsContext();
    TNxPrimAttrCtx* attrs = context->GetPrimAttrCtx();
    QGxDrawTarget* target = graphics->GetDrawTarget();
    m_watched.emplace_back(list);
    // The loop runs over its own copy, so an edit of the list while an item is loaded or measured
    // cannot invalidate the iteration.
    const TNxDisplayList::ItemVector items = list->GetItemList();
    BqGeMatrix3d transform;
    const bool pushed = list->GetTransform(transform);
    if (pushed) {
        target->Push(QGxState::kModelingMatrix, 0);
        // The list's transform goes on the right, so it acts before those of the outer lists. With
        // an outer shift of 10 in x and an inner scale of 2, the point x = 1 ends up at 12.
        target->SetModelingMatrix(target->GetModelingMatrix() * transform);
    }
    list->ApplyAttributes(graphics, attrs);
    const BqGeMatrix3d modeling = target->GetModelingMatrix();
    for (const auto& ref : items) {
        auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget());
        if (!item)
            continue;
        NoteIfRemote(item, list);
        // The attributes tested are those in force for the list, so a billboarded or non-scalable
        // list sends all its loaded items to the 2D items, without asking for a box.
        if (item->Has2DComponent() || attrs->IsNonScalable() || attrs->IsBillboarded()) {
            NoteSources(item, context);
            items2d.push_back(ref);
            continue;
        }
        if (!item->IsSpatializable()) {
            // A nested list is flattened: its items enter the same tree one by one with their own
            // boxes. The recursive call records the sources, so NoteSources is not needed here.
            if (TNxDisplayList* nested = item->display_list())
                InitializeSpatialDB(tree, items2d, nested, context);
            continue;
        }
        NoteSources(item, context);
        const BBox box = item->BoundingBox(context);
        // Without a box the item cannot be found by position, so it joins the items that are
        // visited on each indexed draw or pick.
        if (box.IsEmpty()) {
            items2d.push_back(ref);
            continue;
        }
        // Such an item enters neither container, but its sources are already noted, so a later
        // change to them triggers a rebuild that measures it again.
        if (!IsFinite(box))
            continue;
        // The box comes in the list's space and is stored in the node's: 0 to 1 in x under a shift
        // of 10 is stored as 10 to 11.
        tree.Insert(TNxDataUtil::BBoxTransformBy(box, modeling), item);
    }
    // Undone in reverse order of the set-up, so that the enclosing call goes on with its own
    // attributes and matrix.
    list->UnApplyAttributes(graphics, attrs);
    if (pushed)
        target->Pop(nullptr);
}

// Each non-scalable item adds just its anchor point, as its drawn size depends on the view. Items
// with no such attribute on themselves or an ancestor add nothing.
void TNxSpatialDLNode::Compute2dItemsExtent() {
    for (const auto& ref : m_2dItems) {
        auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget());
        if (!item)
            continue;
        // The nearest non-scalable attribute on the item or its ancestors, and the lists above its holder.
        TNxDisplayListItem* holder = item;
        SmartPtr<TNxPrimitiveAttr> attr;
        // The assignment inside the condition is intended: the loop ends with holder at the item
        // that carries the attribute, or null when none does.
        while (holder && !(attr = holder->FindAttribute(TNxPrimitiveAttrType::eNonScalable)))
            holder = static_cast<TNxDisplayListItem*>(holder->GetParent().GetLoadedTarget());
        if (!attr || !holder)
            continue;
        BqGePoint3d anchor = static_cast<TNxNonScalablePrimAttr*>(attr.Get())->GetOrigin();
        // Goes from the innermost list outwards, giving the same order as the matrix product used
        // for the tree. An anchor at x = 1 under a scale of 2 and then a shift of 10 lands at 12.
        for (auto* list = static_cast<TNxDisplayList*>(holder->GetParent().GetLoadedTarget()); list;
             list = static_cast<TNxDisplayList*>(list->GetParent().GetLoadedTarget())) {
            BqGeMatrix3d m;
            if (list->GetTransform(m))
                anchor = m * anchor;
        }
        m_2dItemsExtent.Extend(anchor);
    }
    m_2dItemsExtentValid = true;
}

void TNxSpatialDLNode::OnRender(TNxRenderContext* context, TNxPrimAttrCtx* attrs) {
    if (m_inUse) {
        TNxDisplayListNode::OnRender(context, attrs);
        return;
    }
    const InUseScope inUse(m_inUse);
    TNxGraphicsContext* graphics = context->GraphicsContext();
    CheckIndex(graphics, attrs);
    TNxDisplayList* list = GetDisplayList().operator->();
    if (!list)
        return;
    QGxWorldCamera* camera = graphics->GetCamera();
    const TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    const bool perspective = camera && camera->GetProjectionType() == QGxCamera::ePerspective;
    const bool style = prefs->IsGeneralDisplayStyleOn(kGeneralStyleNoIndex);
    const bool forced = (prefs->GetDisplayListOptions() & 1u) != 0;
    if (!forced) {
        // The index is considered only with a camera that is not in perspective, as the area test
        // below compares a fixed window with the footprint.
        bool useTree = m_useSpatialDbForRender && !perspective && !style && camera;
        if (useTree) {
            const BBox root = m_tree.RootBox();
            const double s = context->NetXform().scale();
            double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            camera->GetFieldOfView(x0, x1, y0, y1);
            const double window = std::fabs((x1 - x0) * (y1 - y0));
            const double footprint =
                root.IsEmpty() ? 0.0 : (root.Max().x - root.Min().x) * (root.Max().y - root.Min().y) * s * s;
            // The tree pays off when the window shows a small part of the node. A root of 100 by
            // 50 at scale 2 has a footprint of 20000, so a 40 by 40 window (1600) uses the tree
            // and a 60 by 50 one (3000) draws the whole list. An empty root gives 0, so a window
            // with any area takes the list.
            useTree = window <= 0.1 * footprint;
        }
        if (!useTree || graphics->IsRenderStyleOn(kRecordingRenderStyle)) {
            list->Draw(graphics, attrs);
            return;
        }
    }
    // These items have no position in the tree to be tested against, so all that are still loaded
    // are drawn.
    for (const auto& ref : m_2dItems)
        if (auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()))
            item->DrawInContext(graphics, attrs, 0);
    if (m_tree.Count() != 0)
        OnRender(m_tree, list, context, attrs);
}

void TNxSpatialDLNode::OnRender(CRTree& tree, TNxDisplayList* list, TNxRenderContext* context, TNxPrimAttrCtx* attrs) {
    list->Draw(tree, context->GraphicsContext(), attrs);
}

void TNxSpatialDLNode::OnSelect(TNxSelectionContextBase* context, TNxDisplayList* list, TNxPrimAttrCtx* attrs) {
    // Without a selector nothing can be picked, so the cost of checking or building the index is
    // spared.
    if (!GetSelector())
        return;
    if (m_inUse) {
        TNxDisplayListNode::OnSelect(context, list, attrs);
        return;
    }
    const InUseScope inUse(m_inUse);
    // The index is built first, so that a node not drawn yet (new, loaded, cloned) can be picked.
    CheckIndex(context->GraphicsContext(), attrs);
    if (m_tree.Count() == 0 && m_2dItems.empty())
        return;
    OnSelect(context, &m_tree, attrs);
}

void TNxSpatialDLNode::OnSelect(TNxSelectionContextBase* context, CRTree* tree, TNxPrimAttrCtx* attrs) {
    TNxDisplayListSelector* selector = GetSelector();
    // The path filter comes first, so a rejected node costs neither a selection context nor a tree
    // walk.
    if (!selector || !selector->IsPathSelectable(context->GetSelectionFilter(), context->Path()))
        return;
    const std::unique_ptr<TNxDLSelectionContext> dlsc = MakeSelectionContext(context, attrs, selector);
    if (!dlsc->GetSelector())
        return;
    TNxDLSelectAction action;
    action.Apply(*tree, dlsc.get());
    // The 2D items go through the same action and context as the tree, so hits from both are
    // gathered together.
    for (const auto& ref : m_2dItems)
        if (auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()))
            TNxDLSelectAction::SelectItem(&action, item, dlsc.get(), nullptr);
}

BBox TNxSpatialDLNode::OnBoundingBox(TNxSceneContext* context, TNxPrimAttrCtx* attrs) {
    if (m_inUse)
        return TNxDisplayListNode::OnBoundingBox(context, attrs);
    const InUseScope inUse(m_inUse);
    TNxDisplayList* list = GetDisplayList().operator->();
    // A non-scalable list is bounded by its anchor alone, as a box of zero size, and this path
    // leaves the index unchecked.
    if (list)
        if (SmartPtr<TNxPrimitiveAttr> attr = list->FindAttribute(TNxPrimitiveAttrType::eNonScalable)) {
            const BqGePoint3d p = context->NetXform() * static_cast<TNxNonScalablePrimAttr*>(attr.Get())->GetOrigin();
            return BBox(p, p);
        }
    TNxGraphicsContext* graphics = context->GraphicsContext();
    CheckIndex(graphics, attrs);
    BBox b = m_tree.RootBox();
    if (m_2dItemsExtentValid) {
        const double d = m_2dItemsExtent.DiagonalLength();
        // With the flag on, an extent whose diagonal is below 0.001 is ignored: a single anchor
        // has diagonal 0 and is left out, while a diagonal of 0.002 gives 4e-6 and still counts.
        if (!(graphics->TestFlagAny(kTinyExtentFlag) && d * d < 1e-6))
            b.Extend(m_2dItemsExtent);
    }
    // Tree and extent are both in the node's space, so they are merged first and transformed once.
    return TNxDataUtil::BBoxTransformBy(b, context->NetXform());
}

void TNxSpatialDLNode::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListNode::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"SpatialDBValid", m_spatialDBValid);
    attrs.AddAttrBool(L"2dItemsExtentValid", m_2dItemsExtentValid);
    attrs.AddAttrBool(L"UseSpatialDbForRender", m_useSpatialDbForRender);
}

// Shows the 2D items as they stand and does not build the index, so after Invalidate the group is
// missing until the next draw, pick or bound fills it again.
void TNxSpatialDLNode::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxDisplayListNode::Dump_Children(type, label, children);
    if (type != eOwnedChildren || m_2dItems.empty())
        return;
    std::vector<IDumpObj*> items;
    for (const auto& ref : m_2dItems)
        if (auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()))
            items.push_back(item);
    children.push_back(new PKeDumpGroup(L"[2dItems]", std::move(items)));
}
