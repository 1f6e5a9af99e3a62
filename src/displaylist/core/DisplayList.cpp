/*
 * Holds an ordered set of slots, each a reference to a display item or empty, plus an optional
 * transform, and passes bounds, drawing, picking and dumps on to the items. Removing an item
 * empties its slot instead of closing the gap, so the indices of the others stay valid until one
 * of the compacting methods runs. An item's parent link decides ownership: the list destroys only
 * items whose parent it is. Drawing and picking push the transform, then apply the attributes, and
 * undo both in reverse order.
 */
#include "displaylist/core/DisplayList.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/picking/RTree.h"
#include "displaylist/picking/SpatialTraversers.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "pke/MetaType.h"
#include "pke/Segment.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrStack.h"
#include "qg/Camera.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/LogicalContext.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ItemOrdering.h"
#include "xmlexport/XMLContext.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

QGxDrawTarget* TargetOf(TNxGraphicsContext* graphics) { return graphics ? graphics->GetDrawTarget() : nullptr; }

constexpr std::uint32_t kItemDrawContextFlag = 8192;
// An invisible or unprintable list is skipped as a whole only when the attribute was set with this
// priority, the largest 32-bit int.
constexpr int kMaxPriority = 0x7fffffff;

/// The record an item draw context carries for each list drawn under it.
struct ItemDrawRecord {
    std::int32_t itemId = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t marker = -1;
};

// Keeps a logical context applied to the target for the length of a scope. The target must not be
// null. It is handed the address of a member, so the object must stay where it is and cannot be
// copied.
class ItemDrawContextScope {
public:
    ItemDrawContextScope(QGxDrawTarget* target, std::int32_t id)
        : m_target(target), m_records{ItemDrawRecord{id, 0, 0, -1}}, m_context(&m_records) {
        m_target->ApplyLogicalContext(&m_context);
    }
    ~ItemDrawContextScope() { m_target->UnApplyLogicalContext(&m_context); }
    ItemDrawContextScope(const ItemDrawContextScope&) = delete;
    ItemDrawContextScope& operator=(const ItemDrawContextScope&) = delete;

private:
    QGxDrawTarget* m_target = nullptr;
    // Declared before m_context, which is built from a pointer to this vector and must be
    // destroyed before it.
    std::vector<ItemDrawRecord> m_records;
    TNxDisplayListItemDrawContext m_context;
};

/// Pushes a list's transform for the length of a scope.
class ListTransformScope {
public:
    // A null transform also leaves m_target null, so the destructor pops exactly when the
    // constructor pushed, even if the list's transform changes in between.
    ListTransformScope(QGxDrawTarget* target, const BqGeMatrix3d* transform) : m_target(transform ? target : nullptr) {
        if (!m_target)
            return;
        m_target->Push(QGxState::kModelingMatrix, 0);
        // Multiplied on the right, so a point goes through the list's transform first and then
        // through the matrix of the enclosing lists.
        m_target->SetModelingMatrix(m_target->GetModelingMatrix() * *transform);
    }
    ~ListTransformScope() {
        if (m_target)
            m_target->Pop(nullptr);
    }
    ListTransformScope(const ListTransformScope&) = delete;
    ListTransformScope& operator=(const ListTransformScope&) = delete;

private:
    QGxDrawTarget* m_target = nullptr;
};

bool Skips2D(const TNxDisplayListItem* item) { return item->Is2DByItself(); }

} // namespace

void TNxDestroyItem(TNxDisplayListItem* item) { delete item; }

TNxDisplayList::TNxDisplayList() = default;

TNxDisplayList::TNxDisplayList(const PKeStream* stream) : TNxDisplayListItem(stream) {}

// Makes a deep copy: the items are cloned, not shared. Empty slots are dropped, so an index into
// the source need not fit the copy.
TNxDisplayList::TNxDisplayList(PKeRef<TNxDisplayList> source) {
    if (TNxDisplayList* s = source.operator->()) {
        CopyItemsFrom(*s, false);
        BqGeMatrix3d m;
        if (s->GetTransform(m))
            SetTransform(m);
    }
}

// Cloning goes through Add, so each clone gets the source item's ID and this list as its parent.
// That holds for items the source merely referred to as well: their clones belong to this list.
// With `keepEmpty` the empty slots are repeated and the indices match those of the source if this
// list was empty before.
void TNxDisplayList::CopyItemsFrom(const TNxDisplayList& source, bool keepEmpty) {
    PKeSegment* segment = PKe::SegmentOf(this);
    for (std::size_t i = 0; i < source.m_items.size(); ++i) {
        TNxDisplayListItem* item = source.ItemAt(i);
        if (item)
            Add(item->Clone(segment), item->GetItemID());
        else if (keepEmpty)
            m_items.emplace_back();
    }
}

TNxDisplayList::~TNxDisplayList() {
    RemoveAll(true);
    FreeTransform();
}

PKeMetaType* TNxDisplayList::GetMeta() const { return _GetMeta(this); }

// Gives null for an index past the end as well as for an empty slot, so callers can loop without a
// separate range check.
TNxDisplayListItem* TNxDisplayList::ItemAt(std::size_t index) const {
    return index < m_items.size() ? static_cast<TNxDisplayListItem*>(m_items[index].GetLoadedTarget()) : nullptr;
}

// ---- Editing ----

bool TNxDisplayList::WouldHoldItself(const PKeRef<TNxDisplayListItem>& item) const {
    // Walks all lists reachable from the item with an explicit stack. If A holds B and A is to be
    // added to B, A is taken first, B is found inside it and equals `this`, so the answer is true.
    // Such a cycle would make the recursive drawing, picking and bounds calls endless.
    auto* first = static_cast<TNxDisplayListItem*>(item.GetLoadedTarget());
    if (!first || !first->is_display_list())
        return false;
    std::vector<const TNxDisplayList*> pending{first->display_list()};
    std::unordered_set<const TNxDisplayList*> seen{pending.front()};
    while (!pending.empty()) {
        const TNxDisplayList* list = pending.back();
        pending.pop_back();
        if (list == this)
            return true;
        // A list reachable by several ways is queued once, which also ends the walk if the lists
        // already form a cycle.
        for (std::size_t i = 0; i < list->Size(); ++i)
            if (TNxDisplayListItem* inner = list->ItemAt(i); inner && inner->is_display_list())
                if (seen.insert(inner->display_list()).second)
                    pending.push_back(inner->display_list());
    }
    return false;
}

// Returns the index of the new slot, or -1 when the item would make the list contain itself. An
// empty reference is accepted and appends an empty slot.
int TNxDisplayList::Add(PKeRef<TNxDisplayListItem> item, int id) {
    // Tested before the ID and parent are set, so a rejected item is left as it was.
    if (WouldHoldItself(item))
        return -1;
    if (TNxDisplayListItem* p = item.operator->()) {
        p->SetItemID(id);
        p->SetParent(PKeRef<TNxDisplayList>(this));
    }
    m_items.push_back(std::move(item));
    Edited();
    return int(m_items.size()) - 1;
}

// Places the item in a given slot without moving others. In a list of 2, index 5 grows it to 6
// slots and leaves 2 to 4 empty. An occupied slot is refused; the list is then unchanged, because
// a slot created by the resize is always empty.
bool TNxDisplayList::Add(int index, PKeRef<TNxDisplayListItem> item, int id) {
    if (index < 0 || WouldHoldItself(item))
        return false;
    if (std::size_t(index) >= m_items.size())
        m_items.resize(std::size_t(index) + 1);
    if (ItemAt(std::size_t(index)))
        return false;
    if (TNxDisplayListItem* p = item.operator->()) {
        p->SetItemID(id);
        p->SetParent(PKeRef<TNxDisplayList>(this));
    }
    m_items[std::size_t(index)] = std::move(item);
    Edited();
    return true;
}

// All existing items move up by one index.
void TNxDisplayList::AddFront(PKeRef<TNxDisplayListItem> item, int id) {
    if (WouldHoldItself(item))
        return;
    if (TNxDisplayListItem* p = item.operator->()) {
        p->SetItemID(id);
        p->SetParent(PKeRef<TNxDisplayList>(this));
    }
    m_items.insert(m_items.begin(), std::move(item));
    Edited();
}

bool TNxDisplayList::Insert(std::size_t index, PKeRef<TNxDisplayListItem> item, int id) {
    if (WouldHoldItself(item))
        return false;
    if (index >= m_items.size())
        m_items.resize(index + 1);
    if (TNxDisplayListItem* p = item.operator->()) {
        p->SetItemID(id);
        p->SetParent(PKeRef<TNxDisplayList>(this));
    }
    // An empty slot is filled in place, an occupied one pushes the rest back: with [A, empty, C],
    // inserting X at 1 gives [A, X, C], while inserting it at 0 gives [X, A, empty, C].
    if (!ItemAt(index))
        m_items[index] = std::move(item);
    else
        m_items.insert(m_items.begin() + std::ptrdiff_t(index), std::move(item));
    Edited();
    return true;
}

// Leaves the item's ID and parent alone. An item that has another parent is thus only referred to:
// removing it here, even with `destroy`, just drops the reference.
void TNxDisplayList::AddRemoteItem(PKeRef<TNxDisplayListItem> item) {
    if (item.HasTarget() && !WouldHoldItself(item)) {
        m_items.push_back(std::move(item));
        Edited();
    }
}

// Adds clones of the other list's items. The other list's transform is neither copied nor applied
// to them.
void TNxDisplayList::Append(PKeRef<TNxDisplayList> other) {
    TNxDisplayList* source = other.operator->();
    if (!source || source == this)
        return;
    PKeSegment* segment = PKe::SegmentOf(this);
    // The source may be edited by the copies' construction; walk a snapshot of its slots.
    const ItemVector slots = source->m_items;
    for (const auto& ref : slots)
        if (auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()))
            Add(item->Clone(segment), item->GetItemID());
}

void TNxDisplayList::ReleaseItem(TNxDisplayListItem* item, bool destroy) {
    // The parent test protects items that belong to another list, whatever `destroy` says.
    if (!item || item->GetParent().GetLoadedTarget() != this)
        return;
    item->SetParent(nullptr);
    if (destroy)
        TNxDestroyItem(item);
}

// Empties each slot that holds the item and keeps the slots themselves. The reference is taken by
// value because the overload below passes one of the very slots that are cleared here.
void TNxDisplayList::Remove(PKeRef<TNxDisplayListItem> item, bool destroy) {
    if (item.IsNull())
        return;
    for (auto& slot : m_items)
        if (slot == item)
            slot = nullptr;
    // The slots are cleared before the item is released, so the list no longer refers to it when
    // it is destroyed.
    Edited();
    ReleaseItem(static_cast<TNxDisplayListItem*>(item.GetLoadedTarget()), destroy);
}

// Compares only the ID bits in `mask`: with mask 0xFF, an item with ID 0x1203 matches id 3. An
// `id` with bits outside the mask matches nothing. Slots are emptied in place, so the loop index
// stays valid during the removal.
void TNxDisplayList::Remove(int id, bool destroy, int mask) {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        TNxDisplayListItem* item = ItemAt(i);
        if (item && (item->GetItemID() & mask) == id)
            Remove(m_items[i], destroy);
    }
}

// Returns the reference when the item lives on, and an empty one for a bad index, an empty slot or
// an item that was destroyed.
PKeRef<TNxDisplayListItem> TNxDisplayList::RemoveAt(int index, bool destroy) {
    if (index < 0 || std::size_t(index) >= m_items.size())
        return {};
    PKeRef<TNxDisplayListItem> ref = m_items[std::size_t(index)];
    TNxDisplayListItem* item = ItemAt(std::size_t(index));
    if (!item)
        return {};
    m_items[std::size_t(index)] = nullptr;
    Edited();
    if (item->GetParent().GetLoadedTarget() == this) {
        item->SetParent(nullptr);
        if (destroy) {
            TNxDestroyItem(item);
            return {};
        }
    }
    return ref;
}

void TNxDisplayList::RemoveAll(bool destroy) {
    if (!m_items.empty())
        Edited();
    // Each slot is taken off the list before its item is released, so code run by an item's
    // destruction does not find that slot here any more.
    while (!m_items.empty()) {
        PKeRef<TNxDisplayListItem> ref = std::move(m_items.back());
        m_items.pop_back();
        ReleaseItem(static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()), destroy);
    }
}

// Closes the gaps by moving items from the back into empty slots at the front, which changes their
// order and so the order of drawing: [A, empty, B, empty, C] becomes [A, C, B].
void TNxDisplayList::Compact() {
    if (m_items.empty())
        return;
    const auto empty = [this](std::size_t i) { return ItemAt(i) == nullptr; };
    std::size_t front = 0, back = m_items.size() - 1;
    while (front != back) {
        if (!empty(front))
            ++front;
        else if (!empty(back)) {
            m_items[front] = std::move(m_items[back]);
            m_items[back] = nullptr;
        } else
            --back;
    }
    // Here front equals back: everything before it is filled and everything after it is empty, so
    // only this one slot is still to be judged.
    m_items.resize(empty(front) ? front : front + 1);
}

// Closes the gaps and keeps the order: [A, empty, B, empty, C] becomes [A, B, C].
void TNxDisplayList::Compact2() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (ItemAt(i))
            m_items[out++] = std::move(m_items[i]);
    m_items.resize(out);
}

// Returns the first match in slot order; IDs need not be unique.
PKeRef<TNxDisplayListItem> TNxDisplayList::FindItem(int id, int mask) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i); item && (item->GetItemID() & mask) == id)
            return m_items[i];
    return {};
}

PKeRef<TNxDisplayListItem> TNxDisplayList::GetItemAt(int index) const {
    if (index < 0 || std::size_t(index) >= m_items.size())
        return {};
    return m_items[std::size_t(index)];
}

void TNxDisplayList::FreeTransform() { PKeFreeOwnedValue(m_transform); }

void TNxDisplayList::SetTransform(const BqGeMatrix3d& matrix) {
    PKeSetOwnedValue(m_transform, matrix, BqGeMatrix3d::kIdentity, this);
    Edited();
}

BqGeMatrix3d TNxDisplayList::GetTransform() const { return m_transform ? *m_transform : BqGeMatrix3d::kIdentity; }

// False means that the list has no transform, and `matrix` is then not written; the overload above
// gives the identity in that case.
bool TNxDisplayList::GetTransform(BqGeMatrix3d& matrix) const {
    if (!m_transform)
        return false;
    matrix = *m_transform;
    return true;
}

// ---- Bounds ----

BBox TNxDisplayList::BoundingBox(TNxDLContext* context) {
    BBox box;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i); item && !Skips2D(item))
            box.Extend(item->BoundingBox(context));
    // The items' boxes are collected in the list's own space and mapped once at the end, so the
    // result is in the space of the enclosing list.
    if (m_transform)
        box = TNxDataUtil::BBoxTransformBy(box, *m_transform);
    return box;
}

// The list's transform is not applied here, since the items are asked for boxes that are already
// in world space.
BBox TNxDisplayList::BoundingBoxInWorld(TNxDLContext* context) {
    BBox box;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i); item && !Skips2D(item))
            box.Extend(item->BoundingBoxInWorld(context));
    return box;
}

// Takes part from each item with a 2D component. A nested list that is not 2D by itself but holds
// 2D items therefore counts here and in the 3D box. Without a context the box stays empty.
BBox TNxDisplayList::BoundingBox2d(TNxDLContext* context) {
    BBox box;
    if (!context)
        return box;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i); item && item->Has2DComponent())
            box.Extend(item->BoundingBox2d(context));
    return box;
}

bool TNxDisplayList::Has2DComponent() const {
    if (Is2DByItself())
        return true;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i); item && item->Has2DComponent())
            return true;
    return false;
}

// The clone's ID and parent are set when it is added to a list.
PKeRef<TNxDisplayListItem> TNxDisplayList::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayList>(segment, PKeRef<TNxDisplayList>(this)));
}

// ---- Drawing ----

void TNxDisplayList::Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    QGxDrawTarget* target = TargetOf(graphics);
    if (!target)
        return;
    const ListTransformScope transform(target, m_transform);
    ApplyAttributes(graphics, attrs);
    // With a lower priority the walk goes on, so that attributes further down still get their say.
    const bool hidden = !attrs->IsVisible() && attrs->GetPriority(TNxPrimitiveAttrType::eVisibility) == kMaxPriority;
    const bool unprintable =
        !attrs->IsPrintable() && attrs->GetPriority(TNxPrimitiveAttrType::ePrintable) == kMaxPriority;
    if (!hidden && !unprintable) {
        // The context is opened only for lists with a negative ID, and its scope ends before the
        // attributes are undone.
        if (graphics->TestFlagAny(kItemDrawContextFlag) && GetItemID() < 0) {
            const ItemDrawContextScope scope(target, GetItemID());
            DrawMultiPass(graphics, attrs);
        } else {
            DrawMultiPass(graphics, attrs);
        }
    }
    // Runs for a skipped list too, as its attributes were applied before the test.
    UnApplyAttributes(graphics, attrs);
}

void TNxDisplayList::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i))
            item->Draw(graphics, attrs);
}

// Draws through the spatial tree: the view is reduced to a segment from the eye along the view
// direction, with a radius around it, and the tree is traversed along that. The visibility and
// printable tests of the other Draw are not made here.
void TNxDisplayList::Draw(CRTree& tree, TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    QGxDrawTarget* target = TargetOf(graphics);
    QGxWorldCamera* camera = graphics ? graphics->GetCamera() : nullptr;
    if (!target || !camera)
        return;
    double left = 0, right = 0, bottom = 0, top = 0;
    camera->GetFieldOfView(left, right, bottom, top);
    const double width = right - left, height = top - bottom;
    // Half the diagonal of the field, so that its corners are covered: a field of 6 by 8 gives 5.
    double radius = 0.5 * std::sqrt(width * width + height * height);
    // Taken before the list's transform is pushed below, so eye, direction and radius are in the
    // space outside that transform. Moving this line under the scope would change them.
    const BqGeMatrix3d mi = target->GetModelingMatrix().inverse();
    const BqGePoint3d eye = mi * camera->GetPosition();
    const BqGeVector3d direction = mi * camera->GetViewDirection();
    // The radius has to follow the scale of the inverse, as the direction does: under a modelling
    // scale of 2, a radius of 5 becomes 2.5.
    radius *= mi.scale();
    double nearZ = 0, farZ = 0;
    camera->GetDepthLimits(nearZ, farZ);
    CRTreeTraverseContext record;
    record.start = eye;
    // The absolute value keeps the segment running along the view direction whatever the sign of
    // the far limit.
    record.end = eye + direction * std::fabs(farZ);
    record.direction = BqGePoint3d(direction.x, direction.y, direction.z);
    record.tolerance = radius;

    const ListTransformScope transform(target, m_transform);
    ApplyAttributes(graphics, attrs);
    TNxDLRenderSpatialDBTraverser traverser(TNxDLSpatialDBTraverser::kDataNodes, graphics, attrs);
    TraverseRTreeAlongSegment(traverser, tree, record);
    UnApplyAttributes(graphics, attrs);
}

// ---- Picking ----

bool TNxDisplayList::Qualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    TNxGraphicsContext* graphics = context->GetGraphicsContext();
    QGxDrawTarget* target = TargetOf(graphics);
    if (!target)
        return false;
    // Items are tested under the same transform and attributes as in Draw, so a pick sees them
    // where they are drawn.
    const ListTransformScope transform(target, m_transform);
    ApplyAttributes(graphics, context->GetPrimAttrCtx());
    const bool r = OnQualify(context, hit);
    UnApplyAttributes(graphics, context->GetPrimAttrCtx());
    return r;
}

// Tests all items without stopping at a hit and drops their results. The return value is false in
// every case, so callers can't tell from it whether something was hit.
bool TNxDisplayList::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i))
            item->Qualify(context, hit);
    return false;
}

// ---- Debug forms ----

void TNxDisplayList::Dump_Name(std::vector<WBxString16>& names) const {
    TNxDisplayListItem::Dump_Name(names);
    CString s;
    // Counts the slots, empty ones included.
    s.Format(L"items=%d", std::int32_t(m_items.size()));
    names.push_back(WBxString16(s.GetString()));
}

void TNxDisplayList::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxDisplayListItem::Dump_Children(type, label, children);
    if (type != eOwnedChildren)
        return;
    // Lists each item in a slot, also those added by AddRemoteItem that belong to another list.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i))
            children.push_back(item);
}

void TNxDisplayList::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListItem::Dump_Attributes(attrs);
    if (m_transform)
        attrs.AddAttrMatrix(L"Transform", *m_transform);
}

void TNxDisplayList::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    lines.Add(CString(L"TNxDisplayList info"));
    lines.Add(CString(L"..."));
    if (m_transform) {
        const BqGeMatrix3d& m = *m_transform;
        for (int r = 0; r < 4; ++r) {
            CString v;
            v.Format(L"%f, %f, %f, %f", m[r][0], m[r][1], m[r][2], m[r][3]);
            lines.Add(CString(r == 0 ? L"matrix" : L".."));
            lines.Add(v);
        }
    }
}

void TNxDisplayList::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayList");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    if (m_transform) {
        TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
        member[L"name"] = WBxString16(L"m_pTransform");
        WriteValueToXML(member, *m_transform);
    }
    if (context->sortingDisplayLists()) {
        const TNxSortedListScope scope; // the sequences live while the outermost list is written
        const TNxSortedItems* sorted = nullptr;
        context->getSortedItems(m_items, sorted);
        // Empty slots are left out in the sorted form.
        for (const PKeRef<TNxDisplayListItem>& ref : *sorted)
            if (auto* item = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()))
                item->AddToXML(context);
        return;
    }
    // In slot order an empty slot is written as a bare node, so that positions in the output match
    // the indices: [A, empty, B] gives three entries here and two in the sorted form.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (TNxDisplayListItem* item = ItemAt(i))
            item->AddToXML(context);
        else
            context->makeNewNode(L"dlitem");
    }
}
