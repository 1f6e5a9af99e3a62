#pragma once

#include "pke/Observer.h"

class TNxSceneNode;

/// The observer a group keeps on its children and an instance node on its instanced node: when the observed
/// node is destroyed, a group drops the child and an instance node its instanced node.
class TNxSceneNodeObjectObserver : public PKeObjectObserverM {
public:
    TNxSceneNodeObjectObserver() = default;
    /// `owner` is not owned.
    explicit TNxSceneNodeObjectObserver(TNxSceneNode* owner) : m_owner(owner) {}
    /// Copies the owner only (no subscription).
    TNxSceneNodeObjectObserver(const TNxSceneNodeObjectObserver& other)
        : PKeObjectObserverM(other), m_owner(other.m_owner) {}
    TNxSceneNodeObjectObserver& operator=(const TNxSceneNodeObjectObserver& other) {
        m_owner = other.m_owner;
        return *this;
    }
    ~TNxSceneNodeObjectObserver() override;

    TNxSceneNode* GetSceneNode() const { return m_owner; }
    void SetSceneNode(TNxSceneNode* owner) { m_owner = owner; }

    /// Event 7: the subject (a scene node) is being destroyed. Always false.
    bool OnNodeDestroyed(const PKeEvent* event);

private:
    void Erased(void* subject) override;

protected:
    const EventMap* GetEventMap() const override;

private:
    TNxSceneNode* m_owner = nullptr;
};
