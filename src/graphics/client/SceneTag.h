#pragma once

#include "pke/IDed.h"
#include "pke/Observer.h"
#include "pke/Ref.h"

#include <cstdint>
#include <map>
#include <typeinfo>
#include <utility>
#include <vector>

class TNxSceneNode;

/// A host object's way to a scene it can produce on demand: made and owned by the host, attached to the
/// object under the tag's type.
class TNxSceneTag {
public:
    virtual const std::type_info& GetType() const = 0;
    virtual ~TNxSceneTag() = default;
    PKeRef<TNxSceneNode> GetSceneNode() const { return m_scene; }

protected:
    explicit TNxSceneTag(PKeRef<TNxSceneNode> scene) : m_scene(std::move(scene)) {}

private:
    PKeRef<TNxSceneNode> m_scene{};
};

/// Links host objects (a document, a feature, a style layer) to scene nodes under a type: directly, or
/// through a tag. One map per process (`TNxDataUtil::GetSceneTagMap`); host thread only.
class TNxSceneTagMap {
public:
    /// The scene under (object, the scene's type), replacing an earlier one.
    void AttachScene(PKeRef<PKeIDed> object, TNxSceneNode* scene);
    /// Adds the tag unless the object has a tag of that type already (then the tag is not taken).
    void AttachScene(PKeRef<PKeIDed> object, TNxSceneTag* tag);
    /// Removes the scene of that type (answering null), else the tag of that type, which goes back to the
    /// caller; null when neither is there.
    TNxSceneTag* DetachScene(PKeRef<PKeIDed> object, const std::type_info& type);
    /// The scene under (object, type), else the scene of its tag of that type, else null.
    PKeRef<TNxSceneNode> GetScene(PKeRef<PKeIDed> object, const std::type_info& type) const;
    /// Appends, in key order, every attached scene that is still alive (tags are not asked).
    void GetScenes(std::vector<PKeRef<TNxSceneNode>>& scenes) const;

private:
    struct KeyLess {
        bool operator()(const std::pair<std::uint64_t, const std::type_info*>& a,
                        const std::pair<std::uint64_t, const std::type_info*>& b) const {
            if (a.first != b.first)
                return a.first < b.first;
            return a.second->before(*b.second);
        }
    };
    using Key = std::pair<std::uint64_t, const std::type_info*>;
    std::multimap<std::uint64_t, TNxSceneTag*>::iterator FindTag(std::uint64_t object, const std::type_info& type);

    std::multimap<std::uint64_t, TNxSceneTag*> m_tags{};
    std::map<Key, PKeRef<TNxSceneNode>, KeyLess> m_scenes{};
};

/// Follows a host object for the scene tagged to it under one type: a change of the object invalidates
/// the scene; while the observer is active, the object's end destroys the scene.
class TNxSceneTagMapObserver : public PKeObjectObserverM {
public:
    /// The object's events this observer answers; the host posts them.
    static constexpr std::uint32_t kObjectChanged = 3;
    static constexpr std::uint32_t kObjectDestroyed = 7;

    TNxSceneTagMapObserver(const std::type_info& type, bool destroyAll) : m_type(&type), m_destroyAll(destroyAll) {}
    void SetActive(bool on) { m_active = on; }
    bool IsActive() const { return m_active; }

    bool OnObjectChanged(const PKeEvent* event);
    bool OnObjectDestroyed(const PKeEvent* event);

protected:
    const EventMap* GetEventMap() const override;

private:
    PKeRef<TNxSceneNode> TaggedScene(const PKeEvent* event) const;

    const std::type_info* m_type = nullptr;
    bool m_destroyAll = false;
    bool m_active = true;
};
