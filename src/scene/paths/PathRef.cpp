/*
 * Turns a scene node target into a key and back, and reports changes of its occurrence to the
 * owning stored path. GetKey writes a fixed text for a root target and a passive key otherwise,
 * and both resolvers branch on that same text, so the three must stay in step. The reactor only
 * invalidates the owner; the path is rebuilt later, when it is next asked for.
 */
#include "scene/paths/PathRef.h"

#include "pke/ufr/Rep.h"
#include "pke/ufr/RootRef.h"
#include "scene/paths/PersistentScenePath.h"

namespace {
const wchar_t* const kRootKeyText = L"Root";

/// The status test that both resolutions start with: the occurrence must be followed to its end.
bool OccurrenceIsActive(const UFRxOccurrence* occurrence) {
    if (!occurrence)
        return true; // a target in the reference's own representation
    UFRxActiveOccPath active;
    const UFRxOccurrence::EStatus status = occurrence->ActiveOccPath(active);
    return status == UFRxOccurrence::eActive || status == UFRxOccurrence::eActiveTop;
}
} // namespace

TNxPathRefReactor::TNxPathRefReactor(TNxPathRef* ref) : UFRxRefReactor(ref, TNxPathRef::kReactorName) {}

TNxPathRefReactor::~TNxPathRefReactor() = default;

void TNxPathRefReactor::OnPreInstanceDeactivate(const UFRxActiveOccPath&) { InvalidateOwner(); }

void TNxPathRefReactor::OnOccurrenceRestructure() { InvalidateOwner(); }

void TNxPathRefReactor::InvalidateOwner() const {
    // A reference without an owner, such as a fresh copy, ignores the notification.
    auto* ref = static_cast<TNxPathRef*>(Ref());
    if (ref && ref->GetOwner())
        ref->GetOwner()->Invalidate();
}

TNxPathRef::TNxPathRef(TNxPersistentScenePath* owner) : UFRxRef(kRefKind), m_owner(owner) {}

PKeMetaType* TNxPathRef::TargetMeta() const { return _GetMeta(static_cast<const TNxSceneNode*>(nullptr)); }

// Only the base is copied: m_owner and m_reactor take their default initialisers, which binds the
// new reactor to this reference and not to the other one.
TNxPathRef::TNxPathRef(const TNxPathRef& other) : UFRxRef(other) {}

TNxPathRef& TNxPathRef::operator=(const TNxPathRef& other) {
    // The owner is left out on purpose of the assignment's scope: this reference still belongs to
    // the same stored path.
    UFRxRef::operator=(other);
    return *this;
}

// This runs before the members and the base are destroyed, while the reactor's reference is still
// whole.
TNxPathRef::~TNxPathRef() { m_reactor.PrepareForDeletion(); }

bool TNxPathRef::TargetIsRoot() const {
    const PKeRef<PKeIDed> target = Target();
    UFRxRep* rep = target.IsNotNull() ? UFRx::RepOf(target) : TargetRep();
    PKeRef<PKeIDed> root;
    return UFRxRootRef::StaticResolveTarget(rep, kSceneRootKey, root) == eResolved && root == target;
}

WBxString16 TNxPathRef::GetKey() {
    if (TargetIsRoot())
        return kRootKeyText;
    return UFRxIDedRef::StaticPassiveKey(HeldTarget());
}

std::int32_t TNxPathRef::ResolveTarget(PKeRef<PKeIDed>& target) {
    if (!OccurrenceIsActive(Occurrence())) {
        // Clearing the output keeps a caller from going on with a node from an earlier resolution.
        target = nullptr;
        return eNoOccurrence;
    }
    UFRxRep* rep = TargetRep();
    if (Key() == kRootKeyText)
        return UFRxRootRef::StaticResolveTarget(rep, kSceneRootKey, target);
    return UFRxIDedRef::StaticResolveTarget(rep, Key(), target, nullptr);
}

std::int32_t TNxPathRef::ResolveTargetState() {
    if (!OccurrenceIsActive(Occurrence()))
        return eNoOccurrence;
    UFRxRep* rep = TargetRep();
    if (Key() == kRootKeyText)
        return UFRxRootRef::StaticResolveTargetState(rep, kSceneRootKey);
    return UFRxIDedRef::StaticResolveTargetState(rep, Key(), nullptr);
}

WBxString16 TNxPathRef::BogusMigrationKey(PKeRef<PKeIDed>) { return {}; }
