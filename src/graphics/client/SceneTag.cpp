/*
 * Links document objects to the scene nodes that show them, and lets an observer pass object
 * events on to those nodes. One process-wide map holds two tables keyed by object identity and a
 * type: scene nodes attached directly, and tags that supply their node when asked. Lookup and
 * detaching try the direct table first. The observer finds the node for an event's subject through
 * the map, then invalidates it on a change or destroys it with the object.
 */
#include "graphics/client/SceneTag.h"

#include "graphics/DataUtil.h"
#include "pke/Event.h"
#include "scene/nodes/SceneNode.h"

namespace {
constexpr std::int32_t kInvalidateCompilable = 6;
} // namespace

TNxSceneTagMap& TNxDataUtil::GetSceneTagMap() {
    // Never destroyed: scene handles must not outlive the object runtime at exit.
    static auto* map = new TNxSceneTagMap();
    return *map;
}

// One object may have several tags, one per type, so the range for its identity is searched for
// the matching type.
std::multimap<std::uint64_t, TNxSceneTag*>::iterator TNxSceneTagMap::FindTag(std::uint64_t object,
                                                                             const std::type_info& type) {
    auto [first, last] = m_tags.equal_range(object);
    for (auto it = first; it != last; ++it)
        if (it->second->GetType() == type)
            return it;
    return m_tags.end();
}

void TNxSceneTagMap::AttachScene(PKeRef<PKeIDed> object, TNxSceneNode* scene) {
    if (!scene)
        return;
    // A second scene of the same type for the same object replaces the first.
    m_scenes[{object.Identity(), &scene->GetTypeId()}] = PKeRef<TNxSceneNode>(scene);
}

void TNxSceneTagMap::AttachScene(PKeRef<PKeIDed> object, TNxSceneTag* tag) {
    // Here the first tag stays: a second of the same type is ignored, and the caller is not told.
    if (!tag || FindTag(object.Identity(), tag->GetType()) != m_tags.end())
        return;
    m_tags.emplace(object.Identity(), tag);
}

// Null means either that a direct scene was removed or that nothing matched. If both tables hold
// an entry for the type, the first call removes the scene and a second returns the tag. The map
// does not delete the tag; it hands the pointer back.
TNxSceneTag* TNxSceneTagMap::DetachScene(PKeRef<PKeIDed> object, const std::type_info& type) {
    const auto scene = m_scenes.find({object.Identity(), &type});
    if (scene != m_scenes.end()) {
        m_scenes.erase(scene);
        return nullptr;
    }
    const auto tag = FindTag(object.Identity(), type);
    if (tag == m_tags.end())
        return nullptr;
    TNxSceneTag* found = tag->second;
    m_tags.erase(tag);
    return found;
}

PKeRef<TNxSceneNode> TNxSceneTagMap::GetScene(PKeRef<PKeIDed> object, const std::type_info& type) const {
    const auto scene = m_scenes.find({object.Identity(), &type});
    if (scene != m_scenes.end())
        return scene->second;
    auto [first, last] = m_tags.equal_range(object.Identity());
    for (auto it = first; it != last; ++it)
        if (it->second->GetType() == type)
            return it->second->GetSceneNode();
    return {};
}

// Appends to the vector without clearing it, and covers direct scenes only, not those behind tags.
void TNxSceneTagMap::GetScenes(std::vector<PKeRef<TNxSceneNode>>& scenes) const {
    for (const auto& [key, scene] : m_scenes)
        if (PKe::SegmentOf(scene) && scene.GetTarget())
            scenes.push_back(scene);
}

PKeRef<TNxSceneNode> TNxSceneTagMapObserver::TaggedScene(const PKeEvent* event) const {
    auto* subject = event ? dynamic_cast<PKeIDed*>(event->SubjectObject()) : nullptr;
    if (!subject || !m_type)
        return {};
    return TNxDataUtil::GetSceneTagMap().GetScene(PKeRef<PKeIDed>(subject), *m_type);
}

bool TNxSceneTagMapObserver::OnObjectChanged(const PKeEvent* event) {
    if (TNxSceneNode* scene = TaggedScene(event).GetTarget())
        scene->Invalidate(true, kInvalidateCompilable);
    return false;
}

bool TNxSceneTagMapObserver::OnObjectDestroyed(const PKeEvent* event) {
    if (!m_active)
        return false;
    TNxSceneNode* scene = TaggedScene(event).GetTarget();
    // A scene already on its way out is left alone, so its destruction is not started twice.
    if (scene && !scene->IsBeingDestroyed())
        scene->Destroy(m_destroyAll);
    return false;
}

const PKeObjectObserverM::EventMap* TNxSceneTagMapObserver::GetEventMap() const {
    // Static, because the returned map refers to these entries after the call; kEndOfMap closes
    // the list.
    static const EventMapEntry entries[] = {
        {kObjectChanged, HandlerOf(&TNxSceneTagMapObserver::OnObjectChanged)},
        {kObjectDestroyed, HandlerOf(&TNxSceneTagMapObserver::OnObjectDestroyed)},
        {kEndOfMap, nullptr},
    };
    static const EventMap map{&PKeObjectObserverM::kEventMap, entries};
    return &map;
}
