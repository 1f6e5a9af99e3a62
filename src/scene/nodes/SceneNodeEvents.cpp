/*
 * Gives scene node events their comparison, copying and posting. A posted update event is a local
 * variable that ends with the posting call, so whoever needs it longer has to use Clone, which
 * returns a separately owned event of the same type.
 */
#include "scene/nodes/SceneNodeEvents.h"

#include "pke/Notifier.h"
#include "scene/nodes/SceneNode.h"

TNxSceneNodeUpdateEvent::~TNxSceneNodeUpdateEvent() = default;

bool TNxSceneNodeUpdateEvent::Equal(const PKeEvent& other) const {
    return PKeEvent::Equal(other) && dynamic_cast<const TNxSceneNodeUpdateEvent*>(&other) != nullptr;
}

std::unique_ptr<PKeEvent> TNxSceneNodeUpdateEvent::Clone() const {
    return std::unique_ptr<PKeEvent>(new (*this) TNxSceneNodeUpdateEvent(*this));
}

TNxOccSpecEvent::~TNxOccSpecEvent() = default;

bool TNxOccSpecEvent::Equal(const PKeEvent& other) const {
    // The cast gives null for an event of another type, so occ is tested before m_path is read.
    const auto* occ = dynamic_cast<const TNxOccSpecEvent*>(&other);
    return PKeEvent::Equal(other) && occ && occ->m_path == m_path;
}

std::unique_ptr<PKeEvent> TNxOccSpecEvent::Clone() const {
    return std::unique_ptr<PKeEvent>(new (*this) TNxOccSpecEvent(*this));
}

TNxHWSupportEvent::TNxHWSupportEvent(EventType type)
    : PKeEvent(reinterpret_cast<const void*>(kSubjectTag), static_cast<std::uint32_t>(type)) {}

std::unique_ptr<PKeEvent> TNxHWSupportEvent::Clone() const {
    return std::unique_ptr<PKeEvent>(new (*this) TNxHWSupportEvent(*this));
}

void TNxPostSceneNodeUpdate(TNxSceneNode* subject, std::uint32_t code, const PKeRef<TNxSceneNode>& child) {
    TNxSceneNodeUpdateEvent event(subject, code);
    {
        // The scope refers to the event until the closing brace, so the event is declared outside
        // this block.
        PKeNotifyOf scope(event, PKeNotifier::kDefaultMask);
        event.SetObservedSceneNode(child);
    }
}
