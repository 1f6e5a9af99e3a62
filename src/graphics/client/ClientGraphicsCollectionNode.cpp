/*
 * Keeps children in two lists: those in a transacted segment go to the group base class, and the
 * rest go to m_nonTxnChildren. AddChild and RemoveChild choose the list by the same test, while
 * GetChildren, Accept and Destroy bring both together. Each live child outside transactions is
 * watched for its destruction through ChildObserver, and removing it ends that subscription.
 */
#include "graphics/client/ClientGraphicsCollectionNode.h"

#include "pke/Meta.h"
#include "pke/Notifier.h"
#include "pke/Segment.h"
#include "pke/Stream.h"
#include "scene/nodes/SceneNodeEvents.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"

namespace {
constexpr PKeEventSet kChildEvents = PKeEventSet::Of({TNxSceneNode::kNodeDestroyed});
/// The subscription is remembered by the observer itself where its segment cannot hold it.
constexpr std::int32_t kRememberedByObserver = 2;
} // namespace

// Walks backwards and checks the index again, because one removal erases every entry of the same
// child. With entries A, B, A, index 2 removes both A entries, index 1 is then skipped and index 0
// removes B.
TNxClientGraphicsCollectionNode::~TNxClientGraphicsCollectionNode() {
    // The group's destructor removes only its own children.
    for (std::size_t i = m_nonTxnChildren.size(); i-- > 0;)
        if (i < m_nonTxnChildren.size())
            RemoveChild(m_nonTxnChildren[i].ref);
    m_nonTxnChildren.clear();
}

PKeMetaType* TNxClientGraphicsCollectionNode::GetMeta() const { return _GetMeta(this); }

void TNxClientGraphicsCollectionNode::Dump_Children(ChildrenType type, WBxString16& label,
                                                    std::vector<IDumpObj*>& children) const {
    TNxGroupNode::Dump_Children(type, label, children);
    if (type == eOwnedChildren)
        for (const NonTxnEntry& entry : m_nonTxnChildren)
            if (TNxSceneNode* node = entry.ref.GetTarget())
                children.push_back(node);
}

// A child without a segment counts as not transacted.
bool TNxClientGraphicsCollectionNode::IsTransactedChild(const PKeRef<TNxSceneNode>& child) {
    PKeSegment* segment = PKe::SegmentOf(child);
    return segment && segment->IsTransacted();
}

void TNxClientGraphicsCollectionNode::AddChild(PKeRef<TNxSceneNode> child) {
    if (IsTransactedChild(child))
        TNxGroupNode::AddChild(std::move(child));
    else if (!Reaches(child.GetLoadedTarget(), this)) // refused where the node would contain itself
        AddNonTxnChild(child);
}

void TNxClientGraphicsCollectionNode::RemoveChild(PKeRef<TNxSceneNode> child) {
    if (IsTransactedChild(child))
        TNxGroupNode::RemoveChild(std::move(child));
    else
        RemoveNonTxnNode(child);
}

void TNxClientGraphicsCollectionNode::RemoveAllChildren() {
    while (!m_nonTxnChildren.empty()) {
        // A copy, because RemoveNonTxnNode erases the entry from the list while still using the
        // reference passed to it.
        const NonTxnEntry last = m_nonTxnChildren.back();
        if (last.ref.GetTarget())
            RemoveNonTxnNode(last.ref);
        else
            m_nonTxnChildren.pop_back(); // its object is gone: dropped without an event
    }
    TNxGroupNode::RemoveAllChildren();
}

// Transacted children come first, then the others whose objects still exist. The result refers
// either to the base's list or to m_combined, which a later call may refill, so a caller must not
// hold it across calls.
const TNxGroupNode::ChildVector& TNxClientGraphicsCollectionNode::GetChildren() const {
    const ChildVector& own = TNxGroupNode::GetChildren();
    if (m_nonTxnChildren.empty())
        return own;
    m_combined.assign(own.begin(), own.end());
    for (const NonTxnEntry& entry : m_nonTxnChildren)
        if (entry.ref.GetTarget())
            m_combined.push_back(entry.ref);
    return m_combined;
}

// Pushes this node, visits it, then goes on to its children. Following a target path, it enters
// only the next node on it; at the end of that path, or without one, it visits all live children,
// those outside transactions first.
void TNxClientGraphicsCollectionNode::Accept(TNxVisitor* visitor) {
    TNxSceneContext* context = visitor->Context();
    if (context)
        context->Push(PKeRef<TNxSceneNode>(this));
    visitor->Visit(PKeRef<TNxGroupNode>(this));
    const TNxScenePath* target = nullptr;
    // Without a context there is no current path: the filter cannot be followed, so every child is visited.
    if (TNxNodeVisitFilter* filter = context ? visitor->GetVisitFilter() : nullptr)
        target = filter->GetTargetPath();
    // Counted after the push, so the depth is also the index of the next node. For a target of
    // root, this node and leaf, the depth here is 2 and entry 2 is the leaf.
    const std::size_t depth = context ? context->Path()->Size() : 0;
    if (target && depth < target->Size()) {
        if (TNxSceneNode* next = (*target)[depth].GetTarget())
            next->Accept(visitor);
    } else {
        // Indexing: a visitor may edit the node while it is walked.
        for (std::size_t i = 0; i < m_nonTxnChildren.size(); ++i)
            if (TNxSceneNode* child = m_nonTxnChildren[i].ref.GetTarget())
                child->Accept(visitor);
        const ChildVector& own = TNxGroupNode::GetChildren();
        for (std::size_t i = 0; i < own.size(); ++i)
            if (TNxSceneNode* child = own[i].GetTarget())
                child->Accept(visitor);
    }
    // Balances the push above under the same condition, so the siblings visited next see the right
    // path.
    if (context)
        context->Pop();
}

void TNxClientGraphicsCollectionNode::Destroy(bool all) {
    if (all) {
        // Works on a copy, since destroying a child may change the list during the loop. With
        // `all` false these children are left alone.
        const std::vector<NonTxnEntry> entries(m_nonTxnChildren.begin(), m_nonTxnChildren.end());
        for (const NonTxnEntry& entry : entries) {
            if (TNxSceneNode* node = entry.ref.GetTarget()) {
                // Unsubscribed first, so that this destruction is not reported back to the
                // observer.
                PKeNotifier::EraseObserverOf(node, &ChildObserver());
                node->Destroy(all);
            }
        }
    }
    TNxGroupNode::Destroy(all);
}

void TNxClientGraphicsCollectionNode::AddNonTxnChild(const PKeRef<TNxSceneNode>& child) {
    // The observer is tied to this node when the first such child arrives.
    if (!ChildObserver().GetSceneNode())
        ChildObserver().SetSceneNode(this);
    TNxPostSceneNodeUpdate(this, kChildAdded, child);
    // Duplicates are not refused: a child added twice has two entries. The identity is recorded
    // because removal matches both it and the reference.
    m_nonTxnChildren.push_back({child, child.Identity()});
    if (TNxSceneNode* node = child.GetTarget()) {
        PKeSegment* home = PKe::SegmentOf(&ChildObserver());
        // The observer needs to remember the subscription itself when it has no segment or its
        // segment is not transacted.
        const bool segmentHolds = home && home->IsTransacted();
        PKeNotifier::NotifyOnEventTo(node, kChildEvents, &ChildObserver(), PKeNotifier::eAtScopeEnd,
                                     segmentHolds ? 0 : kRememberedByObserver);
    }
}

// Erases all entries of the child but unsubscribes and posts only once: a child added three times
// loses three entries and causes one kChildRemoved. An unknown child causes nothing.
void TNxClientGraphicsCollectionNode::RemoveNonTxnNode(const PKeRef<TNxSceneNode>& child) {
    bool first = true;
    const std::uint64_t identity = child.Identity();
    for (;;) {
        const auto found = std::find_if(m_nonTxnChildren.begin(), m_nonTxnChildren.end(),
                                        [&](const NonTxnEntry& e) { return e.ref == child && e.identity == identity; });
        if (found == m_nonTxnChildren.end())
            return;
        // Erasing shifts the later entries, so `child` must not refer into this list; callers pass
        // a copy or their own parameter.
        m_nonTxnChildren.erase(found);
        if (first) {
            first = false;
            if (TNxSceneNode* node = child.GetTarget())
                PKeNotifier::EraseObserverOf(node, &ChildObserver());
            TNxPostSceneNodeUpdate(this, kChildRemoved, child);
        }
    }
}

void TNxClientGraphicsCollectionNode::LoadMigrate(PKeStream& stream) { PKeLoadBase(this, stream); }
