#pragma once

#include "pke/Ref.h"
#include "pke/ufr/Ref.h"
#include "pke/ufr/RootRef.h"

#include <cstdint>

class TNxInstanceNode;
class TNxRootRef;
class TNxSceneNode;

/// Hears, for an instance node's root reference, what the occurrence model reports, and turns it into
/// scene-node update events of the owner.
class TNxRootRefReactor : public UFRxRefReactor {
public:
    static constexpr std::int32_t kReactorName = 2;
    static constexpr std::int32_t kDocumentType = 2;
    static constexpr std::int32_t kNotifyRemoved = 16;
    static constexpr std::int32_t kNotifyChanged = 18;

    explicit TNxRootRefReactor(TNxRootRef* ref);
    /// Code 1 for the owner, without child.
    void OnNotify(std::int32_t notification) override;
    /// Hands both fields to the owner's `RespondToChange`.
    void OnChange(std::int32_t notification, UFRxNotificationField* first, UFRxNotificationField* second) override;
    /// Code 0 for the owner, without child, unless the host handles the activated root or it is cached.
    void OnPostInstanceActivate(UFRxInstance* instance) override;

private:
    TNxInstanceNode* Owner() const;
};

/// The root reference of an instance node: names the instanced node, possibly in another document.
class TNxRootRef : public UFRxRootRef {
public:
    static constexpr std::int32_t kRootKey = 1;
    static constexpr std::uint32_t kFlags = 7;
    static constexpr std::uint32_t kFlagsThroughCache = 23;

    TNxRootRef();
    TNxRootRef(const PKeRefBase& root, std::uint32_t flags, TNxInstanceNode* owner);
    TNxRootRef(UFRxInstance* instance, const PKeRefBase& root, std::uint32_t flags, TNxInstanceNode* owner);
    /// Copies the reference and the owner pointer; the copy has its own reactor.
    TNxRootRef(const TNxRootRef& other);
    TNxRootRef& operator=(const TNxRootRef& other);
    ~TNxRootRef() override;

    /// The instanced node is a scene node.
    PKeMetaType* TargetMeta() const override;
    TNxInstanceNode* GetOwnerNode() const { return m_owner; }
    void SetOwnerNode(TNxInstanceNode* owner) { m_owner = owner; }
    void SetTargetNode(PKeRef<TNxSceneNode> node);
    using UFRxRef::HeldTarget;
    /// A target found through the key is refused (`eNoTarget`) when it leads back to the owner: resolving
    /// it would close a cycle of placements, e.g. between two documents whose roots place each other.
    std::int32_t ResolveTarget(PKeRef<PKeIDed>& target) override;

private:
    TNxRootRefReactor m_reactor;
    TNxInstanceNode* m_owner = nullptr;
};
