/*
 * Draws the display list of a client-graphics group, with the host's role appearance, slicing and
 * view limits applied only while it draws. `OnRender` tests the limits, finds the role, pushes
 * temporary overrides onto the meshes, draws plainly or through a slicer-capper, then takes the
 * overrides off again. Capped drawing uses two derived lists, faces and edges, which `Invalidate`
 * rebuilds from the main list. The override attributes are shared between nodes, so they hold one
 * node's values only from its push to its removal. Selection goes through a chain of hooks, of
 * which the newest is used.
 */
#include "graphics/client/CustomGraphicsGroupDLNode.h"

#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/styles/TextureStyleManager.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/IndexedMesh.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "pke/Database.h"
#include "pke/Dump.h"
#include "pke/HostServices.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/Display.h"
#include "qg/DrawTarget.h"
#include "qg/ImageStyle.h"
#include "qg/ImmediateContexts.h"
#include "qg/Util.h"
#include "scene/DocumentServices.h"
#include "scene/HostServices.h"
#include "scene/SceneManager.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/compiled/CompileContext.h"
#include "scene/compiled/CompiledNodeAttribute.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/ScenePath.h"
#include "wbx/InterfaceIds.h"
#include "win/String.h"
#include "win/Window.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t kEventAttributeStackChanged = 5;
// A slice attribute with this priority cuts the node even when `m_allowSlicing` is off.
constexpr std::int32_t kSliceAlwaysPriority = 2000;
constexpr std::int32_t kCapTextureStyle = 43000;
constexpr std::uint32_t kCapTextureOption = 0x1;
// The same bit is tested in the enabled and in the background display style.
constexpr std::uint32_t kTransparentDisplayStyle = 0x200000;
constexpr std::int32_t kEditTargetDocumentType = 2;
// Despite the name, background faces take this priority too, not just edges.
constexpr std::int32_t kInactiveEdgePriority = 10;
const QGxColor kBaseCapColor{0.7529f, 0.7529f, 0.7529f, 1.0f};
// A cap material equal to one made from this colour switches capping off in `InitSlicerCapper`.
const QGxColor kNoCapColor{0.0f, 0.0f, 0.0f, 0.0f};

// Decides which derived list an item joins: meshes of style 3 to 5 count as faces, while any other
// mesh, and an item that is no indexed mesh at all, goes with the edges.
bool IsFaceMesh(TNxDisplayListItem* item) {
    auto* mesh = dynamic_cast<TNxDisplayListIndexedMesh*>(item);
    if (!mesh)
        return false;
    const int style = static_cast<int>(mesh->GetStyle());
    return style >= 3 && style <= 5;
}

/// The two override attributes all inactive nodes share; made on first use and never released.
TNxColorMaterialPrimAttr*& SharedMaterialAttr() {
    // Returned by reference so that `PushRoleOverrides` can fill the empty slot.
    // `RemoveRoleOverrides` reads null here as "nothing was ever pushed".
    static TNxColorMaterialPrimAttr* attr = nullptr;
    return attr;
}
TNxColorMaterialPrimAttr*& SharedColorAttr() {
    static TNxColorMaterialPrimAttr* attr = nullptr;
    return attr;
}
TNxColorMaterialPrimAttr* MakeShared(TNxColorMaterialPrimAttr* attr) {
    attr->AddRef(); // held for the life of the process
    return attr;
}

/// Removes the last `attr` of the stack with the mark pushed just before it.
void RemoveWithMark(TNxPrimAttrStack& stack, const TNxPrimitiveAttr* attr) {
    const auto& entries = stack.GetAttrs();
    // Searches from the top, because the override is pushed after the client's own attributes.
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].Get() != attr)
            continue;
        // A null entry is a mark. In the stack [A, null, attr] the match is at index 2 and the
        // mark at 1, so the erase covers 1 to 2 and leaves [A]. Without a mark below it, the
        // attribute alone goes.
        const bool marked = i > 0 && !entries[i - 1];
        // Rebuild without the pair: the stack offers no positional erase.
        std::vector<SmartPtr<TNxPrimitiveAttr>> kept(entries.begin(), entries.end());
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(marked ? i - 1 : i),
                   kept.begin() + static_cast<std::ptrdiff_t>(i + 1));
        // `kept` holds its own references, so emptying the stack does not free the attributes that
        // are pushed back.
        while (!stack.GetAttrs().empty())
            stack.Pop();
        // Pushes from the bottom up, turning null entries back into marks, so the order of the
        // remaining attributes and marks is unchanged.
        for (auto& e : kept) {
            if (e)
                stack.Push(e);
            else
                stack.Mark();
        }
        return;
    }
}

// Mixes the cap material over the base by the cap's diffuse alpha: 0 gives the base, 1 the cap's
// colours. With alpha 0.25, a base red of 0.8 and a cap red of 0.4 give 0.8 * 0.75 + 0.4 * 0.25 =
// 0.7.
QGxMaterial BlendCapMaterial(const QGxMaterial& base, const QGxMaterial& cap) {
    const float a = cap.GetDiffuseColor().a;
    const auto mix = [a](const QGxColor& m, const QGxColor& c) {
        return QGxColor(m.r * (1 - a) + c.r * a, m.g * (1 - a) + c.g * a, m.b * (1 - a) + c.b * a,
                        m.a * (1 - a) + c.a * a);
    };
    QGxMaterial out = base;
    out.SetAmbientColor(mix(base.GetAmbientColor(), cap.GetAmbientColor()));
    QGxColor diffuse = mix(base.GetDiffuseColor(), cap.GetDiffuseColor());
    // The cap's alpha serves only as the mixing weight. Left in the result, a base alpha of 1 and
    // a cap alpha of 0.25 would mix to 0.8125 and make the cap see-through.
    diffuse.a = base.GetDiffuseColor().a;
    out.SetDiffuseColor(diffuse);
    out.SetSpecularColor(mix(base.GetSpecularColor(), cap.GetSpecularColor()));
    out.SetEmissiveColor(mix(base.GetEmissiveColor(), cap.GetEmissiveColor()));
    out.SetShininess(base.GetShininess() * (1 - a) + cap.GetShininess() * a);
    return out;
}

} // namespace

// ---- Small helpers ----

CDepthPrioritySetter::~CDepthPrioritySetter() {
    // Pops only what `Set` pushed; a setter that was never set leaves the target alone.
    if (m_target)
        m_target->Pop(nullptr);
}

// Works once per object: a null target or a second call is ignored, so there is exactly one push
// for the destructor to pop.
void CDepthPrioritySetter::Set(QGxDrawTarget* target, std::int32_t priority) {
    if (!target || m_target)
        return;
    // The push must come before the change, so that the pop brings back the earlier priority.
    target->Push(QGxState::kDepthPriority, 0);
    target->SetDepthPriority(priority);
    m_target = target;
}

void CustomDLSliceCapObject::Draw() {
    // A null list draws nothing, so a missing face or edge list is harmless here.
    if (m_list)
        m_list->Draw(m_graphics, m_attrs);
}

// Gives the box handed in at construction. `Draw` passes the box of the whole list to the face and
// edge objects alike, though each draws just its share.
void CustomDLSliceCapObject::GetBoundingBox(BqGePoint3d& min, BqGePoint3d& max) const {
    min = m_min;
    max = m_max;
}

bool TNxCustomeGraphicsNodeEvent::Equal(const PKeEvent& other) const {
    // Adds no data to compare: two events are equal when the base says so and the other one is of
    // this type as well.
    return PKeEvent::Equal(other) && dynamic_cast<const TNxCustomeGraphicsNodeEvent*>(&other) != nullptr;
}

std::unique_ptr<PKeEvent> TNxCustomeGraphicsNodeEvent::Clone() const {
    return std::make_unique<TNxCustomeGraphicsNodeEvent>(*this);
}

// ---- The selection hook chain ----

namespace {
// Kept inside a function so that a hook made during static initialisation, in whatever order,
// finds the head already set up.
TNxCustomGraphicsGroupDLNode::Extra*& ExtraHead() {
    static TNxCustomGraphicsGroupDLNode::Extra* head = nullptr;
    return head;
}
/// The library's own hook: constructed on first use and never destroyed, so the chain is never empty.
TNxCustomGraphicsGroupDLNode::Extra& DefaultExtra() {
    static auto* extra = new TNxCustomGraphicsGroupDLNode::Extra();
    return *extra;
}
// Forces the default hook into the chain at start-up rather than at the first call of `Head`.
[[maybe_unused]] const bool kDefaultExtraLinked = (DefaultExtra(), true);
} // namespace

// Puts the new hook in front of the older ones. The old head must be read into `m_previous` before
// the head is overwritten, or the rest of the chain would be lost.
TNxCustomGraphicsGroupDLNode::Extra::Extra() : m_previous(ExtraHead()) { ExtraHead() = this; }

TNxCustomGraphicsGroupDLNode::Extra::~Extra() {
    // Unlink in place: hooks need not die in the reverse order of their making.
    for (Extra** link = &ExtraHead(); *link; link = &(*link)->m_previous) {
        if (*link == this) {
            *link = m_previous;
            break;
        }
    }
}

void TNxCustomGraphicsGroupDLNode::Extra::SetSelector(TNxCustomGraphicsGroupDLNode*) {}

bool TNxCustomGraphicsGroupDLNode::Extra::IsCorvane() const { return false; }

TNxCustomGraphicsGroupDLNode::Extra* TNxCustomGraphicsGroupDLNode::Extra::Head() {
    // Covers a call that comes before this file's own statics have been initialised.
    if (!ExtraHead())
        DefaultExtra();
    return ExtraHead();
}

// ---- The node ----

TNxCustomGraphicsGroupDLNode::TNxCustomGraphicsGroupDLNode() { MakeDerivedLists(); }

TNxCustomGraphicsGroupDLNode::TNxCustomGraphicsGroupDLNode(const PKeStream* stream) : TNxDisplayListNode(stream) {}

TNxCustomGraphicsGroupDLNode::~TNxCustomGraphicsGroupDLNode() {
    // The meshes may be referenced from elsewhere and outlive the node, so a shared override must
    // not stay on them.
    RemoveRoleOverrides();
    DestroyDerivedLists();
}

void TNxCustomGraphicsGroupDLNode::MakeDerivedLists() {
    // Derived data: kept beside the node's document but never stored with it, so that saving and loading
    // do not leave orphaned copies of the lists behind.
    PKeDatabase* database = PKe::DatabaseOf(this);
    // A node that is not in a database yet has no transient segment of its own and falls back to
    // the global one.
    PKeSegment* segment = database ? database->GetTransientSegment() : PKe::TransientSegment();
    m_edgeList = PKeRef<TNxDisplayList>(TNxNewIn<TNxDisplayList>(segment));
    m_faceList = PKeRef<TNxDisplayList>(TNxNewIn<TNxDisplayList>(segment));
}

void TNxCustomGraphicsGroupDLNode::DestroyDerivedLists() {
    for (PKeRef<TNxDisplayList>* list : {&m_faceList, &m_edgeList}) {
        if (TNxDisplayList* target = list->GetTarget()) {
            // The entries are shared with the main list, so they are taken out before the derived
            // list itself is deleted.
            target->RemoveAll(false);
            delete target;
        }
        *list = nullptr;
    }
}

// Sorts the main list's items into the face and edge lists again, keeping their order within each.
// Both lists refer to the same item objects as the main list and make no copies.
void TNxCustomGraphicsGroupDLNode::RebuildFaceEdgeDL() {
    TNxDisplayList* faces = m_faceList.GetTarget();
    TNxDisplayList* edges = m_edgeList.GetTarget();
    // Emptied before the main list is looked up, so that a node without a display list does not
    // keep stale items in the derived ones.
    if (faces)
        faces->RemoveAll(false);
    if (edges)
        edges->RemoveAll(false);
    TNxDisplayList* list = GetDisplayList().GetTarget();
    if (!list)
        return;
    for (std::size_t i = 0; i < list->Size(); ++i) {
        TNxDisplayListItem* item = list->ItemAt(i);
        if (!item)
            continue;
        TNxDisplayList* into = IsFaceMesh(item) ? faces : edges;
        if (into)
            into->AddRemoteItem(PKeRef<TNxDisplayListItem>(item));
    }
}

PKeMetaType* TNxCustomGraphicsGroupDLNode::GetMeta() const { return _GetMeta(this); }

void TNxCustomGraphicsGroupDLNode::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListNode::Dump_Attributes(attrs);
    attrs.AddAttr(L"ID", m_id);
    attrs.AddAttr(L"NextItemID", m_nextItemID);
    attrs.AddAttr(L"Name", m_name);
    attrs.AddAttr(L"ClientID", m_clientID);
    attrs.AddAttr(L"RenderStyleName", m_renderStyleName);
    attrs.AddAttrBool(L"OnlyVisibleInEditTarget", m_onlyVisibleInEditTarget);
    attrs.AddAttrBool(L"ExcludeFromViewAll", m_excludeFromViewAll);
    attrs.AddAttrBool(L"AllowSlicing", m_allowSlicing);
    attrs.AddAttrBool(L"AllowSliceCapping", m_allowSliceCapping);
    attrs.AddAttrBool(L"TransparentInInactiveMode", m_transparentInInactiveMode);
    attrs.AddAttr(L"OverrideOpacity", m_overrideOpacity);
    // Writes the number of views, not their window handles.
    attrs.AddAttr(L"VisibleViews", static_cast<std::int32_t>(m_visibleViews.size()));
}

const BqGeMatrix3d& TNxCustomGraphicsGroupDLNode::Matrix(TNxSceneContext*) { return m_matrix; }

bool TNxCustomGraphicsGroupDLNode::Has2DComponent() const {
    // A node kept out of view-all is treated as having a 2D part, which also sends `RealizeNode`
    // down its short path. A change to this flag therefore affects more than the fit.
    return TNxDisplayListNode::Has2DComponent() || m_excludeFromViewAll;
}

bool TNxCustomGraphicsGroupDLNode::PassesVisitFilter(TNxNodeVisitFilter* filter) {
    if (!filter)
        return true;
    // Blocks the node only when both sides agree: the filter asks for the fit-all exclusion and
    // the node is marked for it. Other walks still reach it.
    return !(filter->GetFilterFlag(TNxNodeVisitFilter::eExcludeFromFitAll) && m_excludeFromViewAll);
}

void TNxCustomGraphicsGroupDLNode::Invalidate(bool flag, std::int32_t code) {
    // Rebuilding comes first, so that whatever the base class sets off already finds face and edge
    // lists that match the main list. Code that changes the main list must end up here before the
    // next capped draw.
    RebuildFaceEdgeDL();
    TNxDisplayListNode::Invalidate(flag, code);
}

void TNxCustomGraphicsGroupDLNode::Select(TNxSelectionContextBase* context) {
    Extra* hook = Extra::Head();
    // Only the newest hook is asked, and it must install its selector before the base class runs
    // the selection.
    hook->SetSelector(this);
    TNxDisplayListNode::Select(context);
    // The hook's selector serves this one pass only.
    SetSelector(nullptr);
}

// Reports just the visibility attribute. The limits on views and on the edit target are tested in
// `OnRender`, so a node can be visible here and still not be drawn.
bool TNxCustomGraphicsGroupDLNode::IsVisible(TNxSceneContext*) { return GetVisible(); }

void TNxCustomGraphicsGroupDLNode::AddToDump(CStringArray& lines) const {
    TNxSceneNode::AddToDump(lines);
    lines.Add(L"Visible");
    // Label and value are separate entries, so each pair has to stay together and in this order.
    lines.Add(GetVisible() ? L"Yes" : L"No");
    lines.Add(L"Selectable");
    lines.Add(GetSelectable() ? L"Yes" : L"No");
    lines.Add(L"ID");
    CString text;
    text.Format(L"%d", m_id);
    lines.Add(text);
}

void TNxCustomGraphicsGroupDLNode::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"node");
    node[L"type"] = WBxString16(L"TNxCustomGraphicsGroupDLNode");
    node[L"ID"] = WBxString16(std::to_wstring(m_id));
    node[L"Name"] = m_name;
    node[L"ClientID"] = m_clientID;
    node[L"RenderStyleName"] = m_renderStyleName;
    node[L"Visible"] = WBxString16(GetVisible() ? L"Yes" : L"No");
    node[L"Selectable"] = WBxString16(GetSelectable() ? L"Yes" : L"No");
    node[L"ExcludeFromViewAll"] = WBxString16(m_excludeFromViewAll ? L"true" : L"false");
    context->nextIsBase();
    TNxDisplayListNode::AddToXML(context);
}

void TNxCustomGraphicsGroupDLNode::Add(PKeRef<TNxDisplayListItem> item) {
    // Without a display list the item is dropped and no id is used up.
    if (TNxDisplayList* list = GetDisplayList().GetTarget())
        list->Add(std::move(item), GenerateDisplayListItemID());
}

// Makes the node's id at least 1 and lifts the item counter above every id in use. With items 3
// and 7 and a counter of 1, the next id becomes 8; a counter already at 12 stays there.
void TNxCustomGraphicsGroupDLNode::ResetID() {
    if (m_id < 1)
        m_id = 1;
    // The counter is not stored: after a load or a clone it must still give ids no item has.
    std::int32_t highest = 0;
    if (TNxDisplayList* list = GetDisplayList().GetTarget())
        for (std::size_t i = 0; i < list->Size(); ++i)
            if (TNxDisplayListItem* item = list->ItemAt(i))
                highest = std::max(highest, item->GetItemID());
    // Past the largest id the counter stays there (`GenerateDisplayListItemID` never wraps).
    const std::int32_t above = highest == std::numeric_limits<std::int32_t>::max() ? highest : highest + 1;
    m_nextItemID = std::max({m_nextItemID, above, 1});
}

// Adds without looking for duplicates, so a view added twice must be removed twice.
void TNxCustomGraphicsGroupDLNode::AddVisibleInView(HWND view) { m_visibleViews.push_back(view); }

void TNxCustomGraphicsGroupDLNode::RemoveVisibleInView(HWND view) {
    const auto found = std::find(m_visibleViews.begin(), m_visibleViews.end(), view);
    // Removes one match at most. Taking out the last view leaves the list empty, which
    // `PassesViewRestriction` reads as "no limit", so the node then shows in every view.
    if (found != m_visibleViews.end())
        m_visibleViews.erase(found);
}

bool TNxCustomGraphicsGroupDLNode::IsVisibleInView(HWND view) const {
    return std::find(m_visibleViews.begin(), m_visibleViews.end(), view) != m_visibleViews.end();
}

HWND TNxCustomGraphicsGroupDLNode::GetVisibleViewHandle(int i) const {
    // An index outside the list, negative ones included, gives null.
    return i >= 0 && i < NumberOfVisibleViews() ? m_visibleViews[static_cast<std::size_t>(i)] : nullptr;
}

// Visibility lives in the attribute stack, not in a field. Without a stack, or without the
// attribute on it, the node counts as visible.
bool TNxCustomGraphicsGroupDLNode::GetVisible() const {
    const SmartPtr<TNxAttributeStack>& stack = GetAttributeStack();
    if (!stack)
        return true;
    const auto* attr = dynamic_cast<const TNxSceneVisibilityAttr*>(stack->Find(typeid(TNxSceneVisibilityAttr)));
    return attr ? attr->IsVisible() : true;
}

void TNxCustomGraphicsGroupDLNode::SetVisible(bool visible) {
    PKeSegment* segment = PKe::SegmentOf(this);
    // The stack is made on demand in the node's own segment, so that it is stored where the node
    // is.
    if (!GetAttributeStack())
        SetAttributeStack(SmartPtr<TNxAttributeStack>(TNxNewIn<TNxAttributeStack>(segment)), nullptr);
    const SmartPtr<TNxAttributeStack>& stack = GetAttributeStack();
    // `Find` hands out const attributes. The cast lets the existing one be changed in place, so
    // repeated calls do not pile up attributes.
    auto* attr = const_cast<TNxSceneVisibilityAttr*>(
        dynamic_cast<const TNxSceneVisibilityAttr*>(stack->Find(typeid(TNxSceneVisibilityAttr))));
    if (!attr) {
        attr = TNxNewIn<TNxSceneVisibilityAttr>(segment, true);
        stack->Push(SmartPtr<TNxAttribute>(attr));
    }
    attr->SetVisibility(visible);
    // The priority changes with the value, 1 for shown and 2 for hidden, so it has to be set on
    // every call and not only when the attribute is new.
    attr->SetPriority(TNxAttributePriority(visible ? 1 : 2));
    Invalidate(false, kEventAttributeStackChanged);
}

// Unlike visibility, this is a primitive attribute of the display list. No list or no attribute
// means selectable.
bool TNxCustomGraphicsGroupDLNode::GetSelectable() const {
    TNxDisplayList* list = GetDisplayList().GetTarget();
    if (!list)
        return true;
    SmartPtr<TNxPrimitiveAttr> attr = list->FindAttribute(TNxPrimitiveAttrType::eSelectable);
    auto* selectable = dynamic_cast<TNxSelectablePrimAttr*>(attr.Get());
    return selectable ? selectable->IsSelectable() : true;
}

void TNxCustomGraphicsGroupDLNode::SetSelectable(bool selectable) {
    TNxDisplayList* list = GetDisplayList().GetTarget();
    // With no display list there is nowhere to keep the value: the call has no effect and
    // `GetSelectable` goes on returning true.
    if (!list)
        return;
    SmartPtr<TNxPrimitiveAttr> attr = list->FindAttribute(TNxPrimitiveAttrType::eSelectable);
    if (auto* held = dynamic_cast<TNxSelectablePrimAttr*>(attr.Get())) {
        held->SetSelectable(selectable);
        return;
    }
    // The new attribute goes into the list's segment, since the list is what holds it.
    list->PushAttribute(
        SmartPtr<TNxPrimitiveAttr>(TNxNewIn<TNxSelectablePrimAttr>(PKe::SegmentOf(list), selectable, 1)));
}

void TNxCustomGraphicsGroupDLNode::SetExcludeFromViewAll(bool on) {
    // An unchanged value returns early, which spares the rebuild of the derived lists that
    // `Invalidate` brings.
    if (on == m_excludeFromViewAll)
        return;
    m_excludeFromViewAll = on;
    Invalidate(false, kEventAttributeStackChanged);
}

// ---- Drawing ----

bool TNxCustomGraphicsGroupDLNode::PassesViewRestriction(TNxRenderContext* context) const {
    if (m_visibleViews.empty())
        return true;
    // The handles are compared with the parent frame of the display's window, not with that window
    // itself, so callers must register frame handles. If there is no display, window or frame, a
    // restricted node is not drawn.
    HWND frameHandle = nullptr;
    TNxGraphicsContext* graphics = context->GraphicsContext();
    if (QGxDisplay* display = graphics ? graphics->GetDisplay() : nullptr)
        if (CWnd* window = CWnd::FromHandle(display->GetWindow()))
            if (CWnd* frame = window->GetParentFrame())
                frameHandle = frame->GetSafeHwnd();
    return frameHandle && IsVisibleInView(frameHandle);
}

// Passes when the restriction is off or the document is not of the edit-target type. Otherwise it
// compares segments: the node's own must be that of the edited component or that of the path's
// root. Without a document to ask, the node is hidden.
bool TNxCustomGraphicsGroupDLNode::PassesEditTargetRestriction(TNxRenderContext* context) const {
    if (!m_onlyVisibleInEditTarget)
        return true;
    TNxScenePath* path = context->Path();
    TNxSceneNode* root = path ? path->Root().GetTarget() : nullptr;
    IFxInterfaceSet* services = root ? PKe::InterfaceSet(root) : nullptr;
    IFxDocument* document = services ? services->Query<IFxDocument>(WBxGuidForIFxDocument()) : nullptr;
    if (!document)
        return false;
    if (static_cast<std::int32_t>(document->GetType()) != kEditTargetDocumentType)
        return true;
    // The path cannot be null from here on, as the document was found through its root.
    TNxSceneNode* top = path->Top().GetTarget();
    PKeSegment* home = top ? PKe::SegmentOf(top) : nullptr;
    if (!home)
        return false;
    if (TNxAttributeStack* stack = context->GetAttributeStack()) {
        const TNxAttribute* target = stack->FindEditTargetAttr();
        const TNxScenePath* occurrence = target ? target->GetOccurrencePath() : nullptr;
        TNxSceneNode* edited = occurrence && !occurrence->Empty() ? occurrence->Top().GetTarget() : nullptr;
        if (edited && edited->IsCachedNode()) {
            // A cached node stands for an occurrence that only the host can expand into its nodes.
            auto* assembly = PKe::StaticInterfaceSet().Query<IFxAssemblyUtil>(IFxAssemblyUtil::kId);
            TNxScenePath expanded;
            if (assembly && assembly->ConvertOccurrencePath(*occurrence, expanded) && !expanded.Empty())
                edited = expanded.Top().GetTarget();
            else
                edited = nullptr;
        }
        if (edited && PKe::SegmentOf(edited) == home)
            return true;
    }
    // Reached when no edit target lies in the node's segment. The node then still shows if it
    // lives in the same segment as the path's root.
    return PKe::SegmentOf(root) == home;
}

const PMxPartRoleAttr* TNxCustomGraphicsGroupDLNode::FindRole(TNxSceneContext* context) {
    // A compiled attribute has the last word: if it carries no role, the result is null and the
    // stack is not asked.
    if (auto* compiled = dynamic_cast<TNxCompiledNodeAttribute*>(context->GetCompiledAttribute()))
        return compiled->GetRoleAttr();
    TNxAttributeStack* stack = context->GetAttributeStack();
    return stack ? dynamic_cast<const PMxPartRoleAttr*>(stack->Find(typeid(PMxPartRoleAttr))) : nullptr;
}

void TNxCustomGraphicsGroupDLNode::FillRoleAppearance(const PMxPartRoleAttr* role, TNxRoleAppearance& r) const {
    TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    // The preference is a percentage, so 40 becomes 0.4; without preferences the node is fully
    // opaque. It is set before the switch because `OnRender` uses it even when no override is
    // pushed.
    r.opacity = prefs ? static_cast<float>(prefs->GetBackgroundOpaquePercentage()) / 100.0f : 1.0f;
    FWxColorSchemePreferences* schemes = FWxColorSchemePreferences::GetColorSchemePreferences();
    const FWxColorScheme* scheme = schemes ? schemes->GetCurrentScheme() : nullptr;
    const auto schemeColor = [&](bool background) {
        // A mid grey stands in when no colour scheme is available.
        if (!scheme)
            return QGxColor(0.5f, 0.5f, 0.5f, 1.0f);
        return background ? scheme->GetBackgroundComponentColor() : scheme->GetEnabledInactiveComponentColor();
    };
    const std::int32_t kind = role ? static_cast<std::int32_t>(role->GetRole()) : 0;
    bool transparent = false;
    switch (kind) {
    case PMxPartRole::eActive:
        r.active = true;
        r.color = schemeColor(false);
        r.edgePriority = kInactiveEdgePriority;
        if (r.renderingStyle) {
            r.material = r.renderingStyle->GetRenderAttributes();
            r.facePriority = 1;
            r.color = r.material.GetDiffuseColor();
        }
        // Returns before the transparency step, so an active part keeps the alpha of its own
        // material.
        return;
    case PMxPartRole::eEnabled:
        r.active = false;
        r.color = schemeColor(false);
        r.edgePriority = kInactiveEdgePriority;
        if (r.renderingStyle) {
            r.material = r.renderingStyle->GetRenderAttributes();
            r.color = r.material.GetDiffuseColor();
        } else {
            r.material = QGxMaterial(r.color);
        }
        r.facePriority = 2;
        // The plain colour, used for edge meshes, takes the opacity in any case, while the face
        // material takes it only if the transparent display style is on.
        r.color.a = r.opacity;
        transparent = prefs && prefs->IsEnabledDisplayStyleOn(kTransparentDisplayStyle);
        break;
    case PMxPartRole::eBackground:
        r.active = false;
        r.color = schemeColor(true);
        // Background parts take the scheme's colour even if a rendering style is set.
        r.material = QGxMaterial(r.color);
        r.facePriority = kInactiveEdgePriority;
        r.edgePriority = kInactiveEdgePriority;
        transparent = prefs && prefs->IsBackgroundDisplayStyleOn(kTransparentDisplayStyle);
        break;
    default: return;
    }
    if (transparent) {
        // The alpha is part of the diffuse colour, so that colour is read, changed and written
        // back as a whole.
        QGxColor diffuse = r.material.GetDiffuseColor();
        diffuse.a = r.opacity;
        r.material.SetDiffuseColor(diffuse);
    }
}

// Puts a mark and a shared attribute on top of each mesh's stack. Returns true if at least one
// mesh was changed, in which case the caller has to call `RemoveRoleOverrides` after drawing.
bool TNxCustomGraphicsGroupDLNode::PushRoleOverrides(const TNxRoleAppearance& r) {
    // Clears what an earlier push may have left, so that overrides never build up on a mesh.
    RemoveRoleOverrides();
    TNxDisplayList* list = GetDisplayList().GetTarget();
    if (!list || list->Size() == 0 || !r.renderingStyle || r.active)
        return false;
    if (!SharedMaterialAttr())
        SharedMaterialAttr() = MakeShared(TNxNewIn<TNxColorMaterialPrimAttr>(PKe::TransientSegment(), r.material, 0));
    if (!SharedColorAttr())
        SharedColorAttr() = MakeShared(TNxNewIn<TNxColorMaterialPrimAttr>(PKe::TransientSegment(), r.color, 0));
    bool pushed = false;
    for (std::size_t i = 0; i < list->Size(); ++i) {
        auto* mesh = dynamic_cast<TNxDisplayListIndexedMesh*>(list->ItemAt(i));
        if (!mesh)
            continue;
        SmartPtr<TNxPrimAttrStack> stack = mesh->GetAttributes(true);
        if (!stack)
            continue;
        // The mark goes below the attribute as its partner; `RemoveWithMark` relies on finding it
        // directly beneath.
        stack->Mark();
        TNxColorMaterialPrimAttr* attr = nullptr;
        if (static_cast<int>(mesh->GetStyle()) > 2) {
            attr = SharedMaterialAttr();
            // Set afresh at each push, because the attribute is shared and may still hold another
            // node's values. Drawing has to happen before a different node pushes its own.
            attr->SetMaterial(r.material);
            attr->SetPriority(r.facePriority);
        } else {
            attr = SharedColorAttr();
            attr->SetColor(r.color);
            attr->SetPriority(r.edgePriority);
        }
        stack->Push(SmartPtr<TNxPrimitiveAttr>(attr));
        pushed = true;
    }
    return pushed;
}

void TNxCustomGraphicsGroupDLNode::RemoveRoleOverrides() {
    TNxDisplayList* list = GetDisplayList().GetTarget();
    if (!list)
        return;
    for (std::size_t i = 0; i < list->Size(); ++i) {
        auto* mesh = dynamic_cast<TNxDisplayListIndexedMesh*>(list->ItemAt(i));
        SmartPtr<TNxPrimAttrStack> stack = mesh ? mesh->GetAttributes(false) : SmartPtr<TNxPrimAttrStack>();
        if (!stack)
            continue;
        // The style test must match the one in `PushRoleOverrides`. If they differed, the search
        // would look for the wrong attribute and the override would stay on the mesh.
        const TNxColorMaterialPrimAttr* shared =
            static_cast<int>(mesh->GetStyle()) > 2 ? SharedMaterialAttr() : SharedColorAttr();
        // Nothing pushed yet: the client's own attributes are left alone.
        if (shared)
            RemoveWithMark(*stack, shared);
    }
}

void TNxCustomGraphicsGroupDLNode::InitSlicerCapper(QGxSlicerCapper1Q1H3Q& capper, TNxSceneSliceCapAttr* attr,
                                                    TNxRenderContext* context, const QGxMaterial& base) {
    // Modes outside 1 to 3 are ignored, and the capper keeps the mode it was constructed with.
    const std::int32_t mode = static_cast<std::int32_t>(attr->GetSlicingMode());
    if (mode >= 1 && mode <= 3)
        capper.SetSlicingMode(mode);
    capper.EnableCapping(attr->GetCapMaterial() == QGxMaterial(kNoCapColor) ? false : m_allowSliceCapping);
    const std::int32_t planes = capper.GetNumberOfPlanes();
    BqGeMatrix3d X = BqGeMatrix3d::kIdentity;
    // Finds the transform between this node and the node in whose space the planes are given. If
    // the path starts at that node, the context's net transform already is the answer; if none can
    // be worked out, identity is used.
    TNxScenePath* path = context->Path();
    if (path && path->Root() == attr->GetRefNode())
        X = context->NetXform();
    else if (!TNxDataUtil::LeafNetXform(path, attr->GetRefNode(), X))
        X = BqGeMatrix3d::kIdentity;
    // The planes have to come from the reference node's space into this one's, which is the
    // opposite direction. For a node moved by 10 along x, a plane at x = 12 becomes x = 2.
    X = X.inverse();
    TNxGraphicsContext* graphics = context->GraphicsContext();
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    // At most two planes are set, however many the capper reports. The offset is applied before
    // the transform, so it is made in the reference node's space.
    for (std::int32_t i = 0; i < std::min(planes, 2); ++i)
        capper.SetPlane(i, QGxUtil::TransformPlane(QGxUtil::OffsetPlane(attr->GetPlane(i), target), X));
    capper.SetCapMaterial(BlendCapMaterial(base, attr->GetCapMaterial()));
    QGxImage* texture = nullptr;
    TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    if (prefs && (prefs->GetCappingFaceOptions() & kCapTextureOption) != 0)
        if (TNxSceneManager* manager = TNxDataUtil::GetSceneManager())
            if (TNxTextureStyleManager* textures = manager->GetTextureStyleMgr())
                if (QGxTextureStyle* style = textures->GetStyle(kCapTextureStyle))
                    texture = style->GetImage(0) ? style->GetImage(0) : style->GetImage(1);
    capper.SetCapTexture(texture);
}

// Draws the main list directly, or through the capper if one is given. The list's own attributes
// are applied around the whole, because the separate face and edge lists do not carry them.
void TNxCustomGraphicsGroupDLNode::Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, QGxSlicerCapper* capper) {
    TNxDisplayList* list = GetDisplayList().GetTarget();
    if (!list || !graphics)
        return;
    QGxDrawTarget* target = graphics->GetDrawTarget();
    SmartPtr<TNxPrimAttrStack> stack = list->GetAttributes(false);
    if (stack && target)
        stack->Apply(target, attrs);
    if (!capper) {
        list->Draw(graphics, attrs);
    } else {
        TNxDLBoundingBoxContext dl(graphics, attrs);
        const BBox box = list->BoundingBox(&dl);
        bool transparent = false;
        if (stack)
            if (auto* cm =
                    dynamic_cast<TNxColorMaterialPrimAttr*>(stack->Find(TNxPrimitiveAttrType::eColorMaterial).Get()))
                transparent = cm->GetMaterial().GetDiffuseColor().a < 1.0f;
        if (!capper->IsCappingEnabled()) {
            CustomDLSliceCapObject whole(list, graphics, attrs, box.Min(), box.Max(), transparent, false);
            capper->Draw(whole, graphics->GetDrawTargetStack());
        } else {
            // With capping on, faces and edges go through the capper one after the other, and only
            // the face object has its last flag set.
            CustomDLSliceCapObject faces(m_faceList.GetTarget(), graphics, attrs, box.Min(), box.Max(), transparent,
                                         true);
            capper->Draw(faces, graphics->GetDrawTargetStack());
            CustomDLSliceCapObject edges(m_edgeList.GetTarget(), graphics, attrs, box.Min(), box.Max(), transparent,
                                         false);
            capper->Draw(edges, graphics->GetDrawTargetStack());
        }
    }
    // Must mirror the `Apply` above under the same condition. A return placed between the two
    // would leave the list's attributes on the target.
    if (stack && target)
        stack->UnApply(target, attrs);
}

void TNxCustomGraphicsGroupDLNode::OnRender(TNxRenderContext* context, TNxPrimAttrCtx* attrs) {
    if (!PassesViewRestriction(context) || !PassesEditTargetRestriction(context))
        return;
    TNxGraphicsContext* graphics = context->GraphicsContext();
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    const PMxPartRoleAttr* role = FindRole(context);

    TNxRoleAppearance appearance;
    appearance.renderingStyle = m_renderStyle.GetTarget();
    bool pushed = false;
    if (role && m_transparentInInactiveMode) {
        // Has to run before the opacity context below is built from `appearance.opacity`.
        FillRoleAppearance(role, appearance);
        pushed = PushRoleOverrides(appearance);
    }
    // Does not depend on `pushed`: a node without a rendering style gets no overrides but is still
    // drawn with the role's opacity.
    const bool opacityApplied =
        m_transparentInInactiveMode && target && role && role->GetRole() != PMxPartRole::eActive;
    TNxOverrideTransparentLogicalContext opacity(appearance.opacity);
    if (opacityApplied)
        target->ApplyLogicalContext(&opacity);

    TNxAttributeStack* stack = context->GetAttributeStack();
    auto* slice =
        stack ? dynamic_cast<TNxSceneSliceCapAttr*>(const_cast<TNxAttribute*>(stack->FindSlicingAttr())) : nullptr;
    // A slice needs a mode other than 0, and either the node's consent or the priority that
    // overrules it.
    if (slice && slice->GetSlicingMode() != 0 &&
        (slice->GetPriority().GetPriority() == kSliceAlwaysPriority || m_allowSlicing)) {
        QGxSlicerCapper1Q1H3Q capper(QGxSlicerCapper::eNoSlicing);
        InitSlicerCapper(capper, slice, context, QGxMaterial(kBaseCapColor));
        if (graphics)
            Draw(graphics, &graphics->GetPrimAttrCtx(), &capper);
    } else {
        CDepthPrioritySetter depth;
        // Raises the depth priority only if nobody has set one. The setter ends with this block,
        // so its state is popped before the opacity context is taken off.
        if (target && target->GetDepthPriority() == 0)
            depth.Set(target, 1);
        TNxDisplayListNode::OnRender(context, attrs);
    }

    if (opacityApplied)
        target->UnApplyLogicalContext(&opacity);
    // Removed as soon as drawing is over, so that the shared attributes do not affect other uses
    // of the meshes.
    if (pushed)
        RemoveRoleOverrides();
}

// ---- Compiling and realising ----

void TNxCustomGraphicsGroupDLNode::OnTranslateAttributes(TNxSceneContext* context, TNxDLNodePrimAttrStack* out) {
    TNxScenePath* path = context ? context->Path() : nullptr;
    // A parent exists only if the path has two nodes or more. In a path of three, this node is at
    // index 2 and the parent at 1.
    if (!path || path->Size() < 2 || !out)
        return;
    auto* parent = dynamic_cast<TNxCustomGraphicsNode*>((*path)[path->Size() - 2].GetTarget());
    if (!parent)
        return;
    PKeRef<TNxTextStyleManager> manager = parent->GetTextStyleManager();
    if (!manager.GetTarget())
        return;
    PKeSegment* own = PKe::SegmentOf(this);
    // The attribute joins the node's segment only if that takes part in transactions; otherwise it
    // is made in the transient one.
    PKeSegment* home = own && own->IsTransacted() ? own : PKe::TransientSegment();
    out->Push(SmartPtr<TNxPrimitiveAttr>(TNxNewIn<TNxTextStyleManagerPrimAttr>(home, manager.GetTarget(), 1)),
              PKeRef<TNxDisplayListItem>());
}

void TNxCustomGraphicsGroupDLNode::Compile(TNxCompileContext* context) {
    TNxGroupNode::Compile(context);
    TNxAttributeStack* stack = context->GetAttributeStack();
    auto* role =
        stack ? const_cast<PMxPartRoleAttr*>(dynamic_cast<const PMxPartRoleAttr*>(stack->Find(typeid(PMxPartRoleAttr))))
              : nullptr;
    TNxDLNodePrimAttrStack translated;
    OnTranslateAttributes(context, &translated);
    // Stores the role so that `FindRole` can get it from the compiled attribute. Without a role
    // nothing is set here, and `FindRole` falls back to the attribute stack unless the context has
    // a compiled attribute from elsewhere.
    if (role)
        context->SetCompiledAttribute(
            TNxNewIn<TNxCompiledNodeAttribute>(PKe::TransientSegment(), translated, nullptr, role));
}

void TNxCustomGraphicsGroupDLNode::RealizeNode(TNxRealizationContext* rc) {
    // Nodes kept out of view-all also end here, through `Has2DComponent`, and skip the base
    // class's realisation.
    if (Has2DComponent()) {
        rc->IsLODNode(false);
        rc->SetRenderList(-1);
        rc->RenderingMode(static_cast<TNxRealizationContext::ERenderingMode>(1));
        return;
    }
    TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    if (!prefs || !prefs->GetUse2DRetained()) {
        TNxSceneNode::RealizeNode(rc);
        return;
    }
    switch (rc->GetRealizeAction()) {
    case 1: {
        TNxRenderContext* render = rc->GetRenderContext();
        TNxGraphicsContext* graphics = render ? render->GraphicsContext() : nullptr;
        {
            // The holder lives only for this inner block, so the retained 2D context covers the
            // base call and has ended before the state below is set.
            const QGx2DRetainedLogicContextHolder holder(graphics ? graphics->GetDrawTarget() : nullptr);
            TNxSceneNode::RealizeNode(rc);
        }
        rc->SetActiveLOD(0);
        rc->IsActiveLODComplete(true);
        rc->RenderingMode(static_cast<TNxRealizationContext::ERenderingMode>(0));
        rc->DisplayMode(static_cast<TNxRealizationContext::EDisplayMode>(0));
        break;
    }
    case 2:
    case 4: rc->SetActiveLOD(0); break;
    default: break;
    }
}

void TNxCustomGraphicsGroupDLNode::CountStyleUse() {
    JPxStyleUtil::ReferenceCount(&m_renderStyle, PKeRef<FWxStyle>(), m_renderStyle.GetStyleRef());
}
