#pragma once

#include "pke/ufr/Ref.h"

class TNxPersistentScenePath;
class TNxPathRef;

/// Tells the stored scene path that owns the observed reference to drop its cached scene path when the
/// referenced occurrence is restructured or an instance on it is about to be deactivated.
class TNxPathRefReactor : public UFRxRefReactor {
public:
    explicit TNxPathRefReactor(TNxPathRef* ref);
    ~TNxPathRefReactor() override;

    void OnPreInstanceDeactivate(const UFRxActiveOccPath& path) override;
    void OnOccurrenceRestructure() override;

private:
    void InvalidateOwner() const;
};

/// The occurrence reference a stored scene path is built on: its target is a scene node reached through an
/// occurrence. A target that is the root of its representation is keyed "Root" and resolved as that root;
/// any other target by its passive key.
class TNxPathRef : public UFRxRef {
public:
    static constexpr std::int32_t kRefKind = 5;
    static constexpr std::int32_t kReactorName = 1;
    static constexpr std::int32_t kSceneRootKey = 1;

    explicit TNxPathRef(TNxPersistentScenePath* owner = nullptr);
    /// The copy has no owner until its stored scene path sets it, and a reactor of its own.
    TNxPathRef(const TNxPathRef& other);
    TNxPathRef& operator=(const TNxPathRef& other);
    ~TNxPathRef() override;

    std::int32_t ResolveTarget(PKeRef<PKeIDed>& target) override;
    std::int32_t ResolveTargetState() override;
    WBxString16 GetKey() override;
    WBxString16 BogusMigrationKey(PKeRef<PKeIDed> target) override;
    /// The target is a scene node.
    PKeMetaType* TargetMeta() const override;

    /// Whether the target is the root (key 1) of its representation.
    bool TargetIsRoot() const;
    TNxPersistentScenePath* GetOwner() const { return m_owner; }
    void SetOwner(TNxPersistentScenePath* owner) { m_owner = owner; }

private:
    TNxPersistentScenePath* m_owner = nullptr;
    TNxPathRefReactor m_reactor{this};
};
