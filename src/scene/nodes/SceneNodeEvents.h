#pragma once

#include "pke/Event.h"
#include "pke/Ref.h"

#include <cstdint>
#include <memory>

class TNxSceneNode;
class TNxScenePath;

/// A child added or updated (code 0) or removed (code 1). The child is stored after `NotifyOf` returns and
/// before the notification scope ends, so immediate observers see null and scope-end observers the child.
class TNxSceneNodeUpdateEvent : public PKeEvent {
public:
    TNxSceneNodeUpdateEvent(PKeIDed* subject, std::uint32_t code) : PKeEvent(subject, code) {}
    TNxSceneNodeUpdateEvent(const TNxSceneNodeUpdateEvent& other) = default;
    ~TNxSceneNodeUpdateEvent() override;
    /// Same subject and code, and also an update event; the children are not compared.
    bool Equal(const PKeEvent& other) const override;
    std::unique_ptr<PKeEvent> Clone() const override;

    void SetObservedSceneNode(PKeRef<TNxSceneNode> child) { m_child = std::move(child); }
    const PKeRef<TNxSceneNode>& GetObservedSceneNode() const { return m_child; }

private:
    PKeRef<TNxSceneNode> m_child{};
};

/// A change at one occurrence: code 8 (attribute stack) or 9 (matrix), or 0.
class TNxOccSpecEvent : public PKeEvent {
public:
    /// `path` is not owned and is valid only while the event is delivered.
    TNxOccSpecEvent(PKeIDed* subject, std::uint32_t code, const TNxScenePath* path)
        : PKeEvent(subject, code), m_path(path) {}
    TNxOccSpecEvent(const TNxOccSpecEvent& other) = default;
    ~TNxOccSpecEvent() override;
    /// Same subject and code, and the same path object.
    bool Equal(const PKeEvent& other) const override;
    std::unique_ptr<PKeEvent> Clone() const override;

    const TNxScenePath* GetPath() const { return m_path; }

private:
    const TNxScenePath* m_path = nullptr;
};

/// The graphics hardware cannot show something the scene asks for, such as the current visual style. Its
/// subject is the tag 1, the subject of every render event.
class TNxHWSupportEvent : public PKeEvent {
public:
    enum EventType : std::uint32_t { eVisualStyleNotSupported = 2 };
    static constexpr std::uintptr_t kSubjectTag = 1;

    explicit TNxHWSupportEvent(EventType type);
    TNxHWSupportEvent(const TNxHWSupportEvent& other) = default;
    TNxHWSupportEvent& operator=(const TNxHWSupportEvent& other) = default;
    std::unique_ptr<PKeEvent> Clone() const override;
};

/// Posts an update event of `code` for `subject`, the child stored before the notification scope ends.
void TNxPostSceneNodeUpdate(TNxSceneNode* subject, std::uint32_t code, const PKeRef<TNxSceneNode>& child);
