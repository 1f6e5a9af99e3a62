/*
 * Supplies the default behaviour of scene nodes: change events, the visitor handshake, dumps,
 * recording of immediate drawing, and walks that look for cycles among the nodes held in memory.
 * Changes are announced through `NotifyChanges`, which moves a revision shared by all nodes before
 * it posts an event. The setters for the attribute stack, the compilable state and the view flag
 * post first and store afterwards, so a listener that reads the node during the event still finds
 * the old value. The 2D component flag is the other way round: stored, then posted.
 */
#include "scene/nodes/SceneNode.h"

#include "graphics/GraphicsContext.h"
#include "pke/Cycles.h"
#include "pke/Dump.h"
#include "pke/MetaType.h"
#include "pke/Notifier.h"
#include "qg/DrawTarget.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/compiled/CompileContext.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/nodes/SceneNodeEvents.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"
#include "wbx/Format.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

#include <cstdint>

namespace {
/// The nodes a node leads to now, without loading or resolving anything.
template <class F> void ForEachHeldSuccessor(const TNxSceneNode* node, F&& f) {
    // The static casts rest on these two answers alone: a class that claims to be a group or an
    // instance node must derive from the matching node class. The group test comes first, so a
    // node gives either its children or its instanced node, not both. Children that are not loaded
    // are skipped.
    if (node->IsGroup()) {
        for (const auto& child : static_cast<const TNxGroupNode*>(node)->GetChildren())
            if (const auto* next = dynamic_cast<const TNxSceneNode*>(child.GetLoadedTarget()))
                f(next);
    } else if (node->NodeType() == TNxSceneNode::eInstanceNode) {
        if (const TNxSceneNode* next = static_cast<const TNxInstanceNode*>(node)->HeldInstancedNode())
            f(next);
    }
}
/// False only for a node that `ForEachHeldSuccessor` gives nothing: a leaf, or a group without children.
bool MayHaveHeldSuccessor(const TNxSceneNode* node) {
    // The answer may be true for a node that turns out to give nothing, such as a group whose
    // children are all unloaded or an instance node that holds no target. It must not be false for
    // a node with successors, because its edges could then be left out of the cycle check. A new
    // kind of edge in `ForEachHeldSuccessor` therefore has to be matched here.
    if (node->IsGroup())
        return !static_cast<const TNxGroupNode*>(node)->GetChildren().empty();
    return node->NodeType() == TNxSceneNode::eInstanceNode;
}
} // namespace

bool TNxSceneNode::Reaches(const PKeVMeta* from, const TNxSceneNode* goal) {
    // A null pointer and an object that is not a scene node both become null here, and the answer
    // is then false.
    const auto* start = dynamic_cast<const TNxSceneNode*>(from);
    if (!start || !goal)
        return false;
    return start == goal ||
           PKeLeadsTo(start, goal, [](const TNxSceneNode* node, auto&& visit) { ForEachHeldSuccessor(node, visit); });
}

bool TNxSceneNode::LeadsIntoCycle(const TNxSceneNode* start, std::unordered_set<std::uint64_t>& verified) {
    return PKeLeadsIntoCycle(
        start, [](const TNxSceneNode* node, auto&& visit) { ForEachHeldSuccessor(node, visit); }, verified,
        [](const TNxSceneNode* node) { return MayHaveHeldSuccessor(node); });
}

TNxSceneNode::TNxSceneNode(bool view) : m_flags(view ? std::uint32_t{kViewNode} : 0u) {}

TNxSceneNode::TNxSceneNode(const PKeStream*) : m_compilable(false) {
    MatrixChangedSilently(); // it may stand where a handle to an unloaded node waited
}

// The destroy mark and the stack index used while loading are not taken over; the copy starts with
// their defaults.
TNxSceneNode::TNxSceneNode(const TNxSceneNode& other)
    : PKeIDed(other), m_flags(other.m_flags), m_attributeStack(other.m_attributeStack),
      m_compilable(other.m_compilable) {}

TNxSceneNode& TNxSceneNode::operator=(const TNxSceneNode& other) {
    if (this == &other)
        return *this;
    // Announced as the setters do, before the change: a compiled tree follows what the node takes over.
    if (m_compilable != other.m_compilable || IsViewNode() != other.IsViewNode())
        NotifyChanges(kCompilableChanged);
    if (m_attributeStack != other.m_attributeStack)
        NotifyChanges(kAttributeStackChanged);
    PKeIDed::operator=(other);
    m_flags = other.m_flags;
    m_compilable = other.m_compilable;
    m_attributeStack = other.m_attributeStack;
    MatrixChangedSilently(); // a derived node's assignment may take another matrix
    return *this;
}

TNxSceneNode::~TNxSceneNode() {
    // The derived parts are already gone, so virtual calls made by a listener end in this class's
    // versions. A listener must not call the pure virtual ones, such as `Render` or `BoundingBox`,
    // on the subject of this event.
    NotifyChanges(kNodeDestroyed);
    MatrixChangedSilently(); // also when the announcement above reached no one
    m_attributeStack = nullptr;
}

void TNxSceneNode::Dump_Name(std::vector<WBxString16>& names) const {
    PKeIDed::Dump_Name(names);
    names.push_back(WBx::Format(L"%p", static_cast<const void*>(this)));
}

void TNxSceneNode::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    PKeIDed::Dump_Children(type, label, children);
    if (type == eOwnedChildren && m_attributeStack)
        children.push_back(m_attributeStack.Get());
}

void TNxSceneNode::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeIDed::Dump_Attributes(attrs);
    if (IsFlagOn(kViewNode))
        attrs.AddAttr(L"Flags", L"ViewNode");
    if (IsFlagOn(k2DComponent))
        attrs.AddAttr(L"Flags", L"2DComponent");
    // The queries below are not const, hence the cast. They are asked with a null context, so an
    // override of `IsVisible`, `IsSelectable` or `Matrix` has to cope with null and answer for the
    // node outside a traversal.
    auto* self = const_cast<TNxSceneNode*>(this);
    attrs.AddAttrBool(L"Compilable", m_compilable);
    attrs.AddAttrBool(L"IsVisible", self->IsVisible(nullptr));
    attrs.AddAttrBool(L"IsSelectable", self->IsSelectable(nullptr));
    attrs.AddAttrMatrix(L"Matrix", self->Matrix(nullptr));
}

PKeMetaType* TNxSceneNode::GetMeta() const { return _GetMeta(this); }

void TNxSceneNode::Accept(TNxVisitor* visitor) {
    // Fetched once, so that the pop reaches the same context as the push even if the visit gives
    // the visitor another one. The push comes first because the visit should find this node
    // already on the context.
    TNxSceneContext* context = visitor->Context();
    if (context)
        context->Push(PKeRef<TNxSceneNode>(this));
    visitor->Visit(PKeRef<TNxSceneNode>(this));
    if (context)
        context->Pop();
}

BBox TNxSceneNode::BoundingBox2d(TNxSceneContext*) { return {}; }

BBox TNxSceneNode::BoundingBoxViewDependent(TNxSceneContext* context) { return BoundingBox(context); }

// Only the graphics context is passed on; what `context` has gathered on the way down to this node
// is not handed to the visitor. A null context is allowed.
BBox TNxSceneNode::NetBoundingBox(TNxSceneContext* context) {
    TNxBoundsVisitor visitor(context ? context->GraphicsContext() : nullptr);
    Accept(&visitor);
    return visitor.GetBounds();
}

void TNxSceneNode::FillInstanceScenePath(std::vector<std::uint32_t>::const_iterator,
                                         std::vector<std::uint32_t>::const_iterator, TNxScenePath&) {}

void TNxSceneNode::FillNodeScenePath(std::uint32_t, TNxScenePath&) {}

void TNxSceneNode::Compile(TNxCompileContext* context) {
    if (context)
        context->SetCompiledAttribute(nullptr);
}

void TNxSceneNode::EnableCompilable(bool compilable) {
    if (compilable == m_compilable)
        return;
    NotifyChanges(kCompilableChanged);
    m_compilable = compilable;
}

bool TNxSceneNode::IsCompilable() const { return m_compilable; }

void TNxSceneNode::PreCompile(TNxCompileContext*) {}

const WBxString16& TNxSceneNode::CacheId() const {
    // Static because the caller gets a reference, which has to outlive the call.
    static const WBxString16 empty;
    return empty;
}

std::uint32_t TNxSceneNode::GetNodeId() const { return 0; }

void TNxSceneNode::SetNodeId(std::uint32_t) {}

void TNxSceneNode::Invalidate(bool, std::int32_t code) { NotifyChanges(code); }

void TNxSceneNode::InvalidateOcc(std::int32_t code, const TNxScenePath* path) { NotifyChanges(code, path); }

const BqGeMatrix3d& TNxSceneNode::Matrix(TNxSceneContext*) { return BqGeMatrix3d::kIdentity; }

bool TNxSceneNode::IsMatrixContextSensitive() const { return false; }

void TNxSceneNode::Destroy(bool) { DeleteThis(); }

void TNxSceneNode::DeleteThis() {
    // Set before the delete because the destructor posts event 7: a listener can then ask
    // `IsBeingDestroyed` to tell this end from the closing of the document. The node must not be
    // touched after this method returns.
    m_destroying = true;
    delete this;
}

void TNxSceneNode::SetAttributeStack(const SmartPtr<TNxAttributeStack>& stack, const TNxScenePath* path) {
    // Posted even when `stack` is the one already in place; there is no comparison as in
    // `EnableCompilable`.
    NotifyChanges(kAttributeStackChanged, path);
    m_attributeStack = stack;
}

const SmartPtr<TNxAttributeStack>& TNxSceneNode::GetAttributeStack() const { return m_attributeStack; }

void TNxSceneNode::Enable2DComponent(bool on) {
    if (on)
        SetFlag(k2DComponent);
    else
        UnsetFlag(k2DComponent);
}

void TNxSceneNode::ChangeFlags(std::uint32_t flags) {
    // Holds just the bits that differ. With flags 1, `SetFlag(2)` gives 3 and a difference of 2: 3
    // is stored, then event 3 follows. With flags 3, `UnsetFlag(1)` gives 2 and a difference of 1:
    // event 6 goes out while the flags are still 3. If both bits change, event 6 comes before the
    // store and event 3 after it.
    const std::uint32_t changed = flags ^ m_flags;
    // Announced as `EnableCompilable` announces, before the change: a compiled tree treats a view node as one
    // that is not compiled.
    if (changed & kViewNode)
        NotifyChanges(kCompilableChanged);
    m_flags = flags;
    if (changed & k2DComponent)
        NotifyChanges(kContentChanged); // a compiled tree keeps a node with a 2D component out of its index
}

bool TNxSceneNode::Has2DComponent() const { return IsFlagOn(k2DComponent); }

void TNxSceneNode::AddToDump(CStringArray& lines) const {
    CString name;
    TNxSceneNodeUtil::GetPointerClassName(this, name);
    lines.Add(name);
    CString text;
    text.Format(L"%08lx", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)));
    lines.Add(text);
    const PKeMetaType* meta = GetMeta();
    lines.Add(L"size");
    // A node without a meta type is listed with -1 bytes.
    text.Format(L"%d bytes", meta ? static_cast<std::int32_t>(meta->GetObjectSize()) : -1);
    lines.Add(text);
    const auto yesNo = [](bool b) { return b ? L"yes" : L"no"; };
    lines.Add(L"compilable");
    lines.Add(yesNo(IsCompilable()));
    lines.Add(L"is View");
    lines.Add(yesNo(IsFlagOn(kViewNode)));
    lines.Add(L"has 2D component");
    lines.Add(yesNo(Has2DComponent()));
    if (m_attributeStack && !m_attributeStack->IsEmpty()) {
        m_attributeStack->AddToDump(lines);
    } else {
        lines.Add(L"attributes");
        lines.Add(L"(none)");
    }
    const BqGeMatrix3d& m = const_cast<TNxSceneNode*>(this)->Matrix(nullptr);
    if (m.isEqualTo(BqGeMatrix3d::kIdentity)) {
        lines.Add(L"Matrix()");
        lines.Add(L"(identity)");
        return;
    }
    for (int row = 0; row < 4; ++row) {
        // Keeps the pairing of label and value used above: row 0 is labelled `Matrix()` and rows 1
        // to 3 `..`, so a matrix adds eight lines where the identity adds two.
        lines.Add(row == 0 ? L"Matrix()" : L"..");
        text.Format(L"%f, %f, %f, %f", m.entry[row][0], m.entry[row][1], m.entry[row][2], m.entry[row][3]);
        lines.Add(text);
    }
}

void TNxSceneNode::AddToXML(TNxXMLContext* context) const {
    RecordNotHandledType(context, this);
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kNode);
    // Names the run-time class, while the type attribute below is the fixed name of this base
    // class.
    node[TNxXMLKeys::kRtti] = GetRuntimeTypeName(this);
    node[TNxXMLKeys::kTypeAttr] = L"TNxSceneNode";
    if (m_attributeStack)
        m_attributeStack->AddToXML(context);
    else
        TNxXMLContext::XMLNode empty = context->makeNewNode(TNxXMLKeys::kAttrStack);
}

const std::type_info& TNxSceneNode::GetTypeId() const { return typeid(TNxSceneNode); }

std::int32_t TNxSceneNode::GetDrawHints(TNxRenderContext*) { return -1; }

bool TNxSceneNode::PassesVisitFilter(TNxNodeVisitFilter*) { return true; }

bool TNxSceneNode::IsVisible(TNxSceneContext*) { return true; }

bool TNxSceneNode::IsSelectable(TNxSceneContext*) { return true; }

bool TNxSceneNode::IsRoot() const { return false; }

bool TNxSceneNode::IsGroup() const { return false; }

bool TNxSceneNode::IsUFRxInstancing() const { return false; }

UFRxInstance* TNxSceneNode::GetUFRxInstance() const { return nullptr; }

bool TNxSceneNode::IsUFRxOccurrencing() const { return false; }

UFRxOccurrence* TNxSceneNode::GetUFRxOccurrence() const { return nullptr; }

void TNxSceneNode::OnInitialize(PKeRef<PKeIDed>) {}

void TNxSceneNode::OnTerminate() {}

void TNxSceneNode::RealizeNode(TNxRealizationContext* realization) {
    constexpr int kRecordImmediateDrawing = 1;
    // With another action, or without a draw target, the realization is left as it was.
    if (!realization || realization->GetRealizeAction() != kRecordImmediateDrawing)
        return;
    TNxRenderContext* context = realization->GetRenderContext();
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    // Zero or less counts as no list. Returning here, before the logical context and the render
    // style are touched, leaves nothing to undo.
    const std::int32_t list = target->BeginList();
    if (list <= 0)
        return;
    target->ApplyLogicalContext(QGxDrawTarget::eBeginImmediateImage);
    // The former value is kept and put back at the end, so a caller that already had the style on
    // does not lose it.
    const bool realising = graphics->IsRenderStyleOn(TNxRenderStyle::eRetainedRealise);
    graphics->SetRenderStyle(TNxRenderStyle::eRetainedRealise, true);
    Render(context);
    // The list is closed before its number is handed to the realization.
    target->EndList();
    realization->SetRenderList(list);
    realization->IsLODNode(false);
    target->ApplyLogicalContext(QGxDrawTarget::eEndImmediateImage);
    graphics->SetRenderStyle(TNxRenderStyle::eRetainedRealise, realising);
}

bool TNxSceneNode::IsCachedNode() const { return false; }

TNxSceneNode::ENodeType TNxSceneNode::NodeType() const { return eSceneNode; }

unsigned char TNxSceneNode::GetFlags() const { return 0; }

bool TNxSceneNode::IsSlicingIgnored() const { return false; }

void TNxSceneNode::Initialize(PKeRef<PKeIDed> owner) {
    PKeSegment* segment = PKe::SegmentOf(this);
    // Tested before `OnInitialize`, so that a node is not initialized in a segment that could not
    // call its `OnTerminate` later. Call this method once for a node, since each call registers
    // another terminator.
    if (!segment || !segment->AcceptsTerminators())
        return;
    OnInitialize(std::move(owner));
    segment->AddTerminator(new (static_cast<PKeMetaType*>(nullptr), segment)
                               TNxSceneNodeTerminator(PKeRef<TNxSceneNode>(this)));
}

void TNxSceneNode::Terminate() { OnTerminate(); }

void TNxSceneNodeTerminator::Terminate(std::uint32_t reason) {
    if (reason == kReasonNoTerminate)
        return;
    if (TNxSceneNode* node = m_node.GetTarget())
        node->OnTerminate();
}

void TNxSceneNode::NotifyChanges(std::int32_t code) {
    // Moved before the event, so that a listener which compares the revision during the event
    // already sees its kept matrix products as stale.
    MatrixChangedSilently();
    const PKeEvent event(static_cast<PKeIDed*>(this), static_cast<std::uint32_t>(code));
    PKeNotifier::NotifyOf(event, PKeNotifier::kDefaultMask);
}

void TNxSceneNode::NotifyChanges(std::int32_t code, const TNxScenePath* path) {
    // Without a valid path the revision moves a second time in the plain overload. That does no
    // harm, because only a difference from an earlier value matters, not its size.
    MatrixChangedSilently();
    if (!path || !path->IsValid()) {
        NotifyChanges(code);
        return;
    }
    // Just two codes have a form for an occurrence: 2 becomes 9 and 5 becomes 8. Any other code,
    // such as 3 or 6, is sent as 0 when the path is valid.
    const std::uint32_t occCode = code == kMatrixChanged           ? kOccMatrixChanged
                                  : code == kAttributeStackChanged ? kOccAttributeStackChanged
                                                                   : kChildAdded;
    const TNxOccSpecEvent event(this, occCode, path);
    PKeNotifier::NotifyOf(event, PKeNotifier::kDefaultMask);
}

namespace {
void VisibilityChanged(TNxScenePath& path) {
    const std::size_t n = path.Size();
    if (n >= 2 && PKe::SegmentOf(path[n - 1]) != PKe::SegmentOf(path[n - 2])) {
        if (TNxSceneNode* parent = path[n - 2].GetTarget())
            TNxPostSceneNodeUpdate(parent, TNxSceneNode::kChildAdded, path[n - 1]);
        // The walk stops at the border even if the parent is gone; nothing below the placed node
        // is visited.
        return;
    }
    TNxSceneNode* last = path[n - 1].GetTarget();
    if (!last)
        return;
    if (last->IsGroup()) {
        const auto children = static_cast<TNxGroupNode*>(last)->GetChildren();
        for (const auto& child : children) {
            // Each push is undone after the recursion, so the next sibling is examined under the
            // same parent.
            path.Push(child);
            VisibilityChanged(path);
            path.Pop();
        }
    }
    if (last->NodeType() == TNxSceneNode::eInstanceNode) {
        PKeRef<TNxSceneNode> instanced = static_cast<TNxInstanceNode*>(last)->InstancedNode();
        if (instanced.IsNotNull()) {
            path.Push(instanced);
            VisibilityChanged(path);
            path.Pop();
        }
    }
}
} // namespace

void TNxSceneNode::NotifyOfVisibilityChange(const TNxScenePath* path) {
    // An empty path has to be turned away here, because the walk reads its last element without
    // checking.
    if (!path || path->Empty())
        return;
    // The walk pushes and pops on the path it is given, so it works on a copy and the caller's
    // path stays as it is.
    TNxScenePath copy(*path);
    VisibilityChanged(copy);
}

WBxString16 TNxSceneNode::Dump_SceneName() const {
    const PKeMetaType* meta = GetMeta();
    return WBx::Format(L"%s @ %p", meta ? meta->GetName() : WBxString16(L"?"), static_cast<const void*>(this));
}

void TNxSceneNodeUtil::GetPointerClassName(const IDumpObj* object, CString& name) {
    if (!object) {
        name = CString(L"NULL");
        return;
    }
    name = CString(GetRuntimeTypeName(object).c_str());
}
