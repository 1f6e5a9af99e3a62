/*
 * Places one scene node under a matrix and holds it through m_rootRef, whose target may be the
 * root of another document. InstancedNode reads that reference and lets through only scene nodes,
 * and UpdateObservation moves the single subscription to whichever target is loaded. It must run
 * after each change of the reference, as the constructors, assignment and both setters do. Accept
 * enters the target when VisitDecision agrees, and InstancedNodeEnded drops the subscription when
 * the target goes away.
 */
#include "scene/nodes/InstanceNode.h"

#include "pke/Dump.h"
#include "pke/HostServices.h"
#include "pke/Notifier.h"
#include "pke/ufr/Rep.h"
#include "scene/HostServices.h"
#include "scene/nodes/SceneNodeEvents.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/Visitor.h"
#include "xmlexport/XMLContext.h"

namespace {
constexpr PKeEventSet kInstancedEvents = PKeEventSet::Of({TNxSceneNode::kNodeDestroyed});
}

// Observation starts in the body because it needs both the reference and the observer constructed.
TNxInstanceNode::TNxInstanceNode(const BqGeMatrix3d& matrix, UFRxInstance* instance, PKeRef<TNxSceneNode> node)
    : TNxSceneNode(false), m_matrix(matrix), m_rootRef(instance, node, TNxRootRef::kFlags, this), m_observer(this) {
    UpdateObservation();
}

TNxInstanceNode::TNxInstanceNode(const BqGeMatrix3d& matrix, PKeRef<TNxSceneNode> node)
    : TNxSceneNode(false), m_matrix(matrix), m_rootRef(node, TNxRootRef::kFlags, this), m_observer(this) {
    UpdateObservation();
}

TNxInstanceNode::TNxInstanceNode(UFRxInstance* instance, PKeRef<TNxSceneNode> node)
    : TNxSceneNode(false), m_rootRef(instance, node, TNxRootRef::kFlags, this), m_observer(this) {
    UpdateObservation();
}

// The unnamed bool only selects this overload, which refers to its target through the cache.
TNxInstanceNode::TNxInstanceNode(UFRxInstance* instance, bool, PKeRef<TNxSceneNode> node)
    : TNxSceneNode(false), m_rootRef(instance, node, TNxRootRef::kFlagsThroughCache, this), m_observer(this) {
    UpdateObservation();
}

TNxInstanceNode::TNxInstanceNode(PKeRef<TNxSceneNode> node)
    : TNxSceneNode(false), m_rootRef(node, TNxRootRef::kFlags, this), m_observer(this) {
    UpdateObservation();
}

// Nothing is observed yet; Accept subscribes later if it finds the target loaded and m_observed
// null.
TNxInstanceNode::TNxInstanceNode(const PKeStream* stream) : TNxSceneNode(stream) {}

TNxInstanceNode::TNxInstanceNode(const TNxInstanceNode& other)
    : TNxSceneNode(other), m_matrix(other.m_matrix), m_rootRef(other.m_rootRef), m_observer(this) {
    // The reference was copied from the other node, so its owner has to be set to this one.
    m_rootRef.SetOwnerNode(this);
    UpdateObservation();
}

TNxInstanceNode& TNxInstanceNode::operator=(const TNxInstanceNode& other) {
    if (this == &other)
        return *this;
    // Comes before any change, so a refusal leaves matrix, reference and subscription untouched.
    if (Reaches(other.HeldInstancedNode(), this))
        return *this; // refused, as `SetInstancedNode` refuses it: the node placed leads back here
    TNxSceneNode::operator=(other);
    m_matrix = other.m_matrix;
    m_rootRef = other.m_rootRef;
    m_rootRef.SetOwnerNode(this);
    m_observer.SetSceneNode(this);
    UpdateObservation();
    NotifyChanges(kMatrixChanged);
    TNxPostSceneNodeUpdate(this, kChildAdded, InstancedNode());
    return *this;
}

// The observer is a member and ends with this node, so the target must not keep a subscription to
// it.
TNxInstanceNode::~TNxInstanceNode() {
    if (m_observed)
        PKeNotifier::EraseObserverOf(m_observed, &m_observer);
}

void TNxInstanceNode::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxSceneNode::Dump_Children(type, label, children);
    if (type == eOwnedChildren)
        if (TNxSceneNode* target = InstancedNode().GetTarget())
            children.push_back(target);
}

void TNxInstanceNode::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxSceneNode::Dump_Attributes(attrs);
    if (UFRxInstance* instance = GetUFRxInstance())
        attrs.AddAttr(L"%FN7InstName", instance->GetName());
    attrs.AddAttrBool(L"Observing", m_observing);
}

PKeMetaType* TNxInstanceNode::GetMeta() const { return _GetMeta(this); }

// Decides whether Accept goes below this instance. In an ordinary scene each instance that is not
// cached is entered. In a lightweight scene a cached one is entered at once, and another only if
// the assembly service expands its path or the path leads towards the kept one.
bool TNxInstanceNode::VisitDecision(TNxSceneContext* context) const {
    if (!context)
        return false;
    const bool cached = IsCachedNode();
    if (!context->IsLightWeightScene())
        return !cached;
    if (cached)
        return true;
    const TNxScenePath& path = *context->Path();
    auto* assembly = PKe::StaticInterfaceSet().Query<IFxAssemblyUtil>(IFxAssemblyUtil::kId);
    if (!assembly)
        return false;
    if (assembly->ShouldExpandPath(path))
        return true;
    const TNxScenePath kept = assembly->KeptPath(PKe::DatabaseOf(path.Root()));
    // The current path must be a beginning of the kept path. With [A, B, C] kept, [A, B] is
    // entered, but [A, D] differs at index 1 and [A, B, C, D] is too long.
    if (kept.Empty() || kept.Size() < path.Size())
        return false;
    for (std::size_t i = 0; i < path.Size(); ++i)
        if (kept[i] != path[i])
            return false;
    return true;
}

void TNxInstanceNode::Accept(TNxVisitor* visitor) {
    TNxSceneContext* context = visitor->Context();
    if (context)
        context->Push(PKeRef<TNxSceneNode>(this));
    // The visitor sees the instance itself even when the target is not entered.
    visitor->Visit(PKeRef<TNxInstanceNode>(this));
    if (VisitDecision(context) && !IsInstancedNodeUnresolved()) {
        const PKeRef<TNxSceneNode> target = InstancedNode();
        bool enter = target.HasTarget() && target.IsLoaded();
        if (enter && !m_observed)
            UpdateObservation(); // its document was opened again
        if (!enter && target.HasTarget() && context) {
            // Not loaded: only a visible occurrence is worth loading.
            context->PretendToPush(target);
            enter = context->IsVisible();
            context->Pop();
        }
        if (enter)
            if (TNxSceneNode* node = target.GetTarget())
                node->Accept(visitor);
    }
    if (context)
        context->Pop();
}

void TNxInstanceNode::Render(TNxRenderContext*) {}

void TNxInstanceNode::Select(TNxSelectionContextBase*) {}

// Always empty; BoundingBox2d, by contrast, asks the target.
BBox TNxInstanceNode::BoundingBox(TNxSceneContext*) { return {}; }

BBox TNxInstanceNode::BoundingBox2d(TNxSceneContext* context) {
    const PKeRef<TNxSceneNode> target = InstancedNode();
    if (target.IsNull())
        return {};
    TNxSceneNode* node = target.GetTarget();
    return node ? node->BoundingBox2d(context) : BBox();
}

void TNxInstanceNode::Invalidate(bool, std::int32_t code) { NotifyChanges(code); }

const BqGeMatrix3d& TNxInstanceNode::Matrix(TNxSceneContext*) { return m_matrix; }

void TNxInstanceNode::Destroy(bool all) {
    if (all)
        if (TNxSceneNode* node = InstancedNode().GetTarget())
            node->Destroy(true);
    DeleteThis();
}

void TNxInstanceNode::AddToDump(CStringArray& lines) const { TNxSceneNode::AddToDump(lines); }

void TNxInstanceNode::AddToXML(TNxXMLContext* context) const {
    RecordNotHandledType(context, this);
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kNode);
    node[TNxXMLKeys::kTypeAttr] = L"TNxInstanceNode";
    context->nextIsBase();
    TNxSceneNode::AddToXML(context);
}

bool TNxInstanceNode::IsUFRxInstancing() const { return true; }

UFRxInstance* TNxInstanceNode::GetUFRxInstance() const { return m_rootRef.GetUFRxInstance(); }

TNxSceneNode::ENodeType TNxInstanceNode::NodeType() const { return eInstanceNode; }

// Concerns a reference with no target at all; a target that is merely not loaded does not count as
// unresolved.
bool TNxInstanceNode::IsInstancedNodeUnresolved() const { return !m_rootRef.HasTarget(); }

// A local target counts as cached too.
bool TNxInstanceNode::IsInstancedNodeCached() const {
    return m_rootRef.IsReferencedThroughCache() || m_rootRef.IsLocal();
}

bool TNxInstanceNode::IsSimulationInstanceNode() const { return false; }

void TNxInstanceNode::RespondToChange(UFRxNotificationField*, UFRxNotificationField*) {}

PKeRef<PKeIDed> TNxInstanceNode::GetLaterObjectForUFRxMigration() { return {}; }

// The type test is remembered as a pair of reference and loaded object, so the same reference with
// another object behind it is tested again. A target that is not loaded is returned untested. A
// failed test gives a null reference and is not remembered.
PKeRef<TNxSceneNode> TNxInstanceNode::InstancedNode() const {
    const PKeRef<PKeIDed> target = m_rootRef.Target();
    // The root of another document may be any object: one that is no scene node is no instanced node.
    if (const PKeVMeta* loaded = target.GetLoadedTarget())
        if (target != m_sceneNodeChecked || loaded != m_sceneNodeCheckedTarget) {
            if (!PKeRefDetail::MetaDerives(_GetMeta(static_cast<const TNxSceneNode*>(nullptr)), loaded->GetMeta()))
                return {};
            m_sceneNodeChecked = target;
            m_sceneNodeCheckedTarget = loaded;
        }
    return PKeRef<TNxSceneNode>(target);
}

// Null when nothing is loaded or the object is no scene node, as dynamic_cast yields null in both
// cases.
const TNxSceneNode* TNxInstanceNode::HeldInstancedNode() const {
    return dynamic_cast<const TNxSceneNode*>(m_rootRef.HeldTarget().GetLoadedTarget());
}

void TNxInstanceNode::SetInstancedNode(PKeRef<TNxSceneNode> node) {
    // Setting the current node again, or one that leads back here, changes nothing and posts
    // nothing.
    if (node == InstancedNode() || Reaches(node.GetLoadedTarget(), this))
        return;
    m_rootRef.SetTargetNode(node);
    UpdateObservation();
    TNxPostSceneNodeUpdate(this, kChildAdded, node);
}

// A different node is set under the given context and posted. The same non-null node is left
// alone, context included. If both are null, the key is kept but tied to the new context, and
// observation is refreshed in case it now finds a loaded target; no event is posted.
void TNxInstanceNode::SetInstancedNode(UFRxRefContext* context, PKeRef<TNxSceneNode> node) {
    const PKeRef<TNxSceneNode> current = InstancedNode();
    if (node != current) {
        if (Reaches(node.GetLoadedTarget(), this))
            return;
        m_rootRef.Target(UFRxRefTarget(context, node));
        UpdateObservation();
        TNxPostSceneNodeUpdate(this, kChildAdded, node);
    } else if (node.IsNull()) {
        m_rootRef.Target(UFRxRefTarget(context, m_rootRef.GetKey()));
        UpdateObservation();
    }
}

void TNxInstanceNode::SetMatrix(const BqGeMatrix3d& matrix) {
    m_matrix = matrix;
    NotifyChanges(kMatrixChanged);
}

// Asks IsLoaded before GetTarget, so observing does not itself load a document. A target that is
// not loaded counts as none: the old subscription ends and m_observed becomes null, which is what
// Accept looks for.
void TNxInstanceNode::UpdateObservation() {
    const PKeRef<TNxSceneNode> target = InstancedNode();
    TNxSceneNode* node = target.IsLoaded() ? target.GetTarget() : nullptr;
    if (m_observed && m_observed != node)
        PKeNotifier::EraseObserverOf(m_observed, &m_observer);
    m_observed = node;
    m_observing = node != nullptr;
    if (node)
        PKeNotifier::NotifyOnEventTo(node, kInstancedEvents, &m_observer, PKeNotifier::eAtScopeEnd);
}

void TNxInstanceNode::InstancedNodeEnded(bool destroyed) {
    if (m_observed)
        PKeNotifier::EraseObserverOf(m_observed, &m_observer);
    // Cleared before SetInstancedNode, whose UpdateObservation would otherwise unsubscribe from
    // the old node once more. Without `destroyed` the reference stays, so Accept can observe the
    // target again once it is loaded.
    m_observed = nullptr;
    m_observing = false;
    if (destroyed)
        SetInstancedNode(PKeRef<TNxSceneNode>());
}

void TNxInstanceNode::MigrateRefToUFRx(UFRxInstance* instance) { m_rootRef.MigrateAddInstance(instance); }
