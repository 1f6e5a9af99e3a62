/*
 * Keeps an ordered child list, a count per child and the subscriptions to the children in step.
 * AddChild and RemoveChild change all three together, while copying replaces the list in one go
 * and then calls RebuildCounts and ObserveAllChildren. Accept leads a visitor down through the
 * children; the two path fillers search them depth first and build the path on the way back up.
 * AddChild and assignment ask Reaches first, because these walks recurse with no cycle check of
 * their own.
 */
#include "scene/nodes/GroupNode.h"

#include "pke/Notifier.h"
#include "scene/nodes/SceneNodeEvents.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"
#include "xmlexport/XMLContext.h"

namespace {
constexpr PKeEventSet kChildEvents = PKeEventSet::Of({TNxSceneNode::kNodeDestroyed});
/// The subscription is remembered by the observer itself where its segment cannot hold it.
constexpr std::int32_t kRememberedByObserver = 2;
} // namespace

TNxGroupNode::TNxGroupNode(bool view) : TNxSceneNode(view), m_childObserver(this) {}

// The observer has no owner after this; AddChild supplies one if it is still missing.
TNxGroupNode::TNxGroupNode(const PKeStream* stream) : TNxSceneNode(stream) {}

// The occurrence tree is not copied: each group deletes the tree it holds, so a shared one would
// be deleted twice.
TNxGroupNode::TNxGroupNode(const TNxGroupNode& other) : TNxSceneNode(other), m_childObserver(this) {
    m_children.assign(other.m_children.begin(), other.m_children.end());
    RebuildCounts();
    ObserveAllChildren();
}

TNxGroupNode& TNxGroupNode::operator=(const TNxGroupNode& other) {
    if (this == &other)
        return *this;
    // Tested before the first change, so a refusal leaves the base part, the list and the
    // subscriptions as they were.
    for (const auto& child : other.m_children)
        if (Reaches(child.GetLoadedTarget(), this))
            return *this; // refused, as `AddChild` refuses it: the child leads back here
    TNxSceneNode::operator=(other);
    // Has to come before the assign, while the list still names the old children. A child found in
    // both lists is subscribed again below.
    for (const auto& child : m_children)
        Unobserve(child);
    m_children.assign(other.m_children.begin(), other.m_children.end());
    RebuildCounts();
    m_childObserver.SetSceneNode(this);
    ObserveAllChildren();
    NotifyChanges(kChildAdded);
    return *this;
}

TNxGroupNode::~TNxGroupNode() {
    if (PKeVMeta* tree = m_occurrenceTree.PKeRefBase::GetTarget())
        delete tree;
    // Cleared before the children go, so that nothing run by the removals can reach the deleted
    // tree.
    m_occurrenceTree = nullptr;
    RemoveAllChildren();
}

void TNxGroupNode::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxSceneNode::Dump_Children(type, label, children);
    if (type == eOwnedChildren)
        for (const auto& child : m_children)
            children.push_back(child.GetTarget());
}

PKeMetaType* TNxGroupNode::GetMeta() const { return _GetMeta(this); }

void TNxGroupNode::Accept(TNxVisitor* visitor) {
    TNxSceneContext* context = visitor->Context();
    if (context)
        context->Push(PKeRef<TNxSceneNode>(this));
    visitor->Visit(PKeRef<TNxGroupNode>(this));
    const TNxScenePath* target = nullptr;
    if (TNxNodeVisitFilter* filter = visitor->GetVisitFilter())
        target = filter->GetTargetPath();
    // Taken after the push, so this group is counted: with two nodes on the path, the next step is
    // (*target)[2]. Once the depth equals the target's size, the target is reached and the whole
    // subtree below it is walked.
    const std::size_t depth = context ? context->Path()->Size() : 0;
    if (target && depth < target->Size()) {
        if (TNxSceneNode* next = (*target)[depth].GetTarget())
            next->Accept(visitor);
    } else {
        // Indexing, not iterators: a visitor may edit the group while it is walked.
        for (std::size_t i = 0; i < m_children.size(); ++i)
            if (TNxSceneNode* child = m_children[i].GetTarget())
                child->Accept(visitor);
    }
    if (context)
        context->Pop();
}

void TNxGroupNode::Render(TNxRenderContext*) {}

void TNxGroupNode::Select(TNxSelectionContextBase*) {}

// Always empty, not the union of the children's boxes.
BBox TNxGroupNode::BoundingBox(TNxSceneContext*) { return {}; }

BBox TNxGroupNode::BoundingBox2d(TNxSceneContext*) { return {}; }

void TNxGroupNode::FillInstanceScenePath(std::vector<std::uint32_t>::const_iterator first,
                                         std::vector<std::uint32_t>::const_iterator last, TNxScenePath& path) {
    // A path that is no longer empty is the sign of a match, so it must be empty on entry. Each
    // group adds itself after its child has succeeded, hence nodes are pushed from the deepest to
    // the topmost.
    for (const auto& child : m_children) {
        TNxSceneNode* node = child.GetTarget();
        if (!node)
            continue;
        node->FillInstanceScenePath(first, last, path);
        if (!path.Empty()) {
            path.Push(PKeRef<TNxSceneNode>(this));
            return;
        }
    }
}

// The first match in child order wins, so a node reachable through several children yields one
// path.
void TNxGroupNode::FillNodeScenePath(std::uint32_t id, TNxScenePath& path) {
    for (const auto& child : m_children) {
        TNxSceneNode* node = child.GetTarget();
        if (!node)
            continue;
        node->FillNodeScenePath(id, path);
        if (!path.Empty()) {
            path.Push(PKeRef<TNxSceneNode>(this));
            return;
        }
    }
}

void TNxGroupNode::Invalidate(bool, std::int32_t code) { NotifyChanges(code); }

void TNxGroupNode::Destroy(bool all) {
    if (all) {
        // A copy: destroying one child may drop others (shared further down) from this group.
        const std::vector<PKeRef<TNxSceneNode>> children(m_children.begin(), m_children.end());
        for (const auto& child : children) {
            // Unsubscribed first, so the child's end is not reported back to a group that is about
            // to go itself.
            Unobserve(child);
            if (TNxSceneNode* node = child.GetTarget())
                node->Destroy(true);
        }
    }
    DeleteThis();
}

void TNxGroupNode::AddToXML(TNxXMLContext* context) const {
    RecordNotHandledType(context, this);
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kNode);
    node[TNxXMLKeys::kTypeAttr] = L"TNxGroupNode";
    context->nextIsBase();
    TNxSceneNode::AddToXML(context);
    // A child without a target still gets an empty node, which keeps one entry per list position.
    for (const auto& child : m_children) {
        if (const TNxSceneNode* target = child.GetTarget())
            target->AddToXML(context);
        else
            TNxXMLContext::XMLNode empty = context->makeNewNode(TNxXMLKeys::kNode);
    }
}

bool TNxGroupNode::IsGroup() const { return true; }

TNxSceneNode::ENodeType TNxGroupNode::NodeType() const { return eGroupNode; }

void TNxGroupNode::AddChild(PKeRef<TNxSceneNode> child) {
    if (Reaches(child.GetLoadedTarget(), this))
        return; // the group would contain itself
    if (!m_childObserver.GetSceneNode())
        m_childObserver.SetSceneNode(this);
    // Posted before the list changes: whatever runs during this call still sees the group without
    // the child.
    TNxPostSceneNodeUpdate(this, kChildAdded, child);
    m_children.push_back(child);
    ++m_occurrences[child];
    Observe(child);
}

// The reference is taken by value because RemoveAllChildren passes an element of the very list
// that shrinks here. The count tells the scan when to stop: for [A, B, A] and A it is 2, so index
// 2 goes, index 1 is passed over, index 0 goes and the loop ends.
void TNxGroupNode::RemoveChild(PKeRef<TNxSceneNode> child) {
    const auto found = m_occurrences.find(child);
    if (found == m_occurrences.end())
        return;
    // Remove from the back: the last child of a group is found at once.
    std::uint32_t left = found->second;
    m_occurrences.erase(found);
    for (std::size_t i = m_children.size(); i-- > 0 && left > 0;) {
        if (m_children[i] == child) {
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
            --left;
        }
    }
    if (child.HasTarget())
        Unobserve(child);
    TNxPostSceneNodeUpdate(this, kChildRemoved, child);
}

void TNxGroupNode::RemoveAllChildren() {
    // One turn can take several entries: [A, B, A] loses both A's first, then B.
    while (!m_children.empty()) {
        const std::size_t before = m_children.size();
        RemoveChild(m_children.back());
        if (m_children.size() == before) // an override that keeps the child
            m_children.pop_back();
    }
}

const TNxGroupNode::ChildVector& TNxGroupNode::GetChildren() const { return m_children; }

PKeRef<TNxOccurrenceTree> TNxGroupNode::GetOccurrenceTree() const { return m_occurrenceTree; }

void TNxGroupNode::SetOccurrenceTree(PKeRef<TNxOccurrenceTree> tree) { m_occurrenceTree = std::move(tree); }

void TNxGroupNode::Observe(const PKeRef<TNxSceneNode>& child) {
    TNxSceneNode* node = child.GetTarget();
    if (!node)
        return;
    // The observer is a member, so this is the segment the group itself lies in. With no segment,
    // or one that takes no terminators, the observer has to remember the subscription.
    PKeSegment* home = PKe::SegmentOf(&m_childObserver);
    const bool segmentHolds = home && home->AcceptsTerminators();
    PKeNotifier::NotifyOnEventTo(node, kChildEvents, &m_childObserver, PKeNotifier::eAtScopeEnd,
                                 segmentHolds ? 0 : kRememberedByObserver);
}

void TNxGroupNode::Unobserve(const PKeRef<TNxSceneNode>& child) {
    if (TNxSceneNode* node = child.GetTarget())
        PKeNotifier::EraseObserverOf(node, &m_childObserver);
}

void TNxGroupNode::ObserveAllChildren() {
    for (const auto& child : m_children)
        Observe(child);
}

// One count per list entry: [A, B, A] gives A 2 and B 1. RemoveChild ignores a child without a
// count, so this must follow each wholesale change of the list.
void TNxGroupNode::RebuildCounts() {
    m_occurrences.clear();
    m_occurrences.reserve(m_children.size());
    for (const auto& child : m_children)
        ++m_occurrences[child];
}
