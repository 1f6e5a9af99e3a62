/*
 * Passes the end of an observed node on to the node that owns the observer. The event map routes
 * the destruction event to OnNodeDestroyed, while Erased covers a subject that goes without that
 * event.
 */
#include "scene/nodes/SceneNodeObjectObserver.h"

#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"

TNxSceneNodeObjectObserver::~TNxSceneNodeObjectObserver() = default;

bool TNxSceneNodeObjectObserver::OnNodeDestroyed(const PKeEvent* event) {
    if (!m_owner || !event)
        return false;
    auto* subject = dynamic_cast<TNxSceneNode*>(event->SubjectObject());
    if (!subject)
        return false;
    // The type tests guard the static casts; an owner that is neither kind ignores the event.
    if (m_owner->IsGroup())
        static_cast<TNxGroupNode*>(m_owner)->RemoveChild(PKeRef<TNxSceneNode>(subject));
    else if (m_owner->NodeType() == TNxSceneNode::eInstanceNode)
        static_cast<TNxInstanceNode*>(m_owner)->InstancedNodeEnded(subject->IsBeingDestroyed());
    return false;
}

void TNxSceneNodeObjectObserver::Erased(void*) {
    // Reaches only an observer whose subject died without posting event 7 first: its document closed.
    if (m_owner && m_owner->NodeType() == TNxSceneNode::eInstanceNode)
        static_cast<TNxInstanceNode*>(m_owner)->InstancedNodeEnded(false);
}

const PKeObjectObserverM::EventMap* TNxSceneNodeObjectObserver::GetEventMap() const {
    static const EventMapEntry entries[] = {
        {TNxSceneNode::kNodeDestroyed, HandlerOf(&TNxSceneNodeObjectObserver::OnNodeDestroyed)},
        {kEndOfMap, nullptr},
    };
    // The entries are chained to the base map and are static, because the map keeps a pointer to
    // them.
    static const EventMap map{&PKeObjectObserverM::kEventMap, entries};
    return &map;
}
