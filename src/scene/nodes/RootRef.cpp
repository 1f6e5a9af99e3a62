/*
 * Ties an instance node's root reference to scene-node events: the reactor held in each reference
 * finds the owning node through it, then posts a child update on that node or hands it the changed
 * fields. The reference also turns down a resolved target that leads back to its owner. While the
 * owner pointer is null, the reactor does nothing and no target is turned down.
 */
#include "scene/nodes/RootRef.h"

#include "pke/HostServices.h"
#include "pke/ufr/Rep.h"
#include "scene/HostServices.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/nodes/SceneNodeEvents.h"

TNxRootRefReactor::TNxRootRefReactor(TNxRootRef* ref) : UFRxRefReactor(ref, kReactorName) {
    // The occurrence model of this runtime has one kind of document: every reactor observes.
    Observe(kNotifyRemoved, 1);
    Observe(kNotifyChanged, 1);
}

TNxInstanceNode* TNxRootRefReactor::Owner() const {
    // Looked up at each call and not kept, so a new owner set on the reference counts from the
    // next notification on.
    auto* ref = static_cast<TNxRootRef*>(Ref());
    return ref ? ref->GetOwnerNode() : nullptr;
}

void TNxRootRefReactor::OnNotify(std::int32_t) {
    if (TNxInstanceNode* owner = Owner())
        TNxPostSceneNodeUpdate(owner, TNxSceneNode::kChildRemoved, {});
}

void TNxRootRefReactor::OnChange(std::int32_t, UFRxNotificationField* first, UFRxNotificationField* second) {
    if (TNxInstanceNode* owner = Owner())
        owner->RespondToChange(first, second);
}

void TNxRootRefReactor::OnPostInstanceActivate(UFRxInstance* instance) {
    TNxInstanceNode* owner = Owner();
    if (!owner)
        return;
    if (auto* files = PKe::StaticInterfaceSet().Query<IFxFileUtil>(IFxFileUtil::kId))
        if (instance && files->IsRootRepHandled(instance->RootRep()))
            return;
    if (static_cast<TNxRootRef*>(Ref())->IsReferencedThroughCache())
        return;
    TNxPostSceneNodeUpdate(owner, TNxSceneNode::kChildAdded, {});
}

TNxRootRef::TNxRootRef() : UFRxRootRef(kRootKey, kFlags), m_reactor(this) {}

PKeMetaType* TNxRootRef::TargetMeta() const { return _GetMeta(static_cast<const TNxSceneNode*>(nullptr)); }

TNxRootRef::TNxRootRef(const PKeRefBase& root, std::uint32_t flags, TNxInstanceNode* owner)
    : UFRxRootRef(root, kRootKey, flags), m_reactor(this), m_owner(owner) {}

TNxRootRef::TNxRootRef(UFRxInstance* instance, const PKeRefBase& root, std::uint32_t flags, TNxInstanceNode* owner)
    : UFRxRootRef(instance, root, kRootKey, flags), m_reactor(this), m_owner(owner) {}

TNxRootRef::TNxRootRef(const TNxRootRef& other) : UFRxRootRef(other), m_reactor(this), m_owner(other.m_owner) {}

// The reactor is not assigned: it stays bound to this reference.
TNxRootRef& TNxRootRef::operator=(const TNxRootRef& other) {
    if (this != &other) {
        UFRxRootRef::operator=(other);
        m_owner = other.m_owner;
    }
    return *this;
}

// Must run here, while the reactor and the base it refers to are both whole: the reactor is
// destroyed next, the base last.
TNxRootRef::~TNxRootRef() { m_reactor.PrepareForDeletion(); }

void TNxRootRef::SetTargetNode(PKeRef<TNxSceneNode> node) { Target(UFRxRefTarget(Occurrence(), node)); }

std::int32_t TNxRootRef::ResolveTarget(PKeRef<PKeIDed>& target) {
    const std::int32_t result = UFRxRootRef::ResolveTarget(target);
    // If A places B and B is a group holding A, the walk from B meets A, so the target is cleared
    // and the result is `eNoTarget`.
    if (result == eResolved && m_owner && TNxSceneNode::Reaches(target.GetLoadedTarget(), m_owner)) {
        target = PKeRef<PKeIDed>();
        return eNoTarget;
    }
    return result;
}
