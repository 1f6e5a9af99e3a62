/*
 * Resolves references to a representation's root or to an object known by passive key, and hands
 * the instances placed by one object to a migration step. A root reference keeps its instance as a
 * database name plus an id, looks both up again at each resolution and then reads the root table
 * of the representation it reaches. The member functions rely on static ones that work on a
 * representation given by the caller. The migrator either queues itself during a restore pass or
 * waits for its maker to call `Run`.
 */
#include "pke/ufr/RootRef.h"

#include "pke/IDed.h"
#include "pke/Migration.h"
#include "pke/Segment.h"
#include "pke/Stream.h"
#include "pke/ufr/Rep.h"

namespace {
constexpr std::int32_t kRootRefKind = 3;
}

// ---- UFRxRootRef

UFRxRootRef::UFRxRootRef(std::int32_t rootKey, std::uint32_t flags) : UFRxRef(kRootRefKind) {
    m_rootKey = rootKey;
    m_flags = flags;
}

UFRxRootRef::UFRxRootRef(const PKeRefBase& root, std::int32_t rootKey, std::uint32_t flags)
    : UFRxRootRef(rootKey, flags) {
    if (root.IsNotNull())
        Target(UFRxRefTarget(nullptr, root));
}

UFRxRootRef::UFRxRootRef(UFRxInstance* instance, const PKeRefBase& root, std::int32_t rootKey, std::uint32_t flags)
    : UFRxRootRef(rootKey, flags) {
    SetInstance(instance);
    if (root.IsNotNull())
        Target(UFRxRefTarget(nullptr, root));
}

// A null instance leaves an empty name and id 0, and the empty name is what makes `IsLocal` true.
// Because no pointer is kept, a closed database or a removed instance later shows up as null from
// `GetUFRxInstance` instead of a dangling pointer.
void UFRxRootRef::SetInstance(UFRxInstance* instance) {
    const UFRxRep* rep = instance ? instance->GetComponent()->GetRep() : nullptr;
    m_instanceRep = rep ? rep->GetName() : WBxString16();
    m_instanceId = rep ? instance->GetId() : 0;
}

UFRxInstance* UFRxRootRef::GetUFRxInstance() const {
    const UFRxRep* rep = UFRx::FindRep(m_instanceRep);
    return rep ? rep->Component()->FindInstance(m_instanceId) : nullptr;
}

std::int32_t UFRxRootRef::ResolveTarget(PKeRef<PKeIDed>& target) {
    target = nullptr;
    if (!IsLocal()) {
        const UFRxInstance* instance = GetUFRxInstance();
        if (instance == nullptr)
            return eNoOccurrence;
        return StaticResolveTarget(instance->RootRep(), m_rootKey, target);
    }
    // The root table is asked before the held handle, so a root replaced through `SetRoot` wins
    // over the object this reference was made with.
    if (UFRxRep* rep = TargetRep()) {
        const std::int32_t state = StaticResolveTarget(rep, m_rootKey, target);
        if (state == eResolved)
            return state;
    }
    // A local root that was never entered as its representation's root is its held handle.
    if (HeldTarget().HasTarget()) {
        target = HeldTarget();
        return eResolved;
    }
    // Tells an open database without such a root from one that has no representation at the
    // moment.
    return TargetRep() ? eNoTarget : eRepNotOpen;
}

std::int32_t UFRxRootRef::ResolveTargetState() {
    PKeRef<PKeIDed> target;
    return ResolveTarget(target);
}

WBxString16 UFRxRootRef::GetKey() { return WBxString16(L"#" + std::to_wstring(m_rootKey)); }

std::int32_t UFRxRootRef::StaticResolveTarget(UFRxRep* rep, std::int32_t rootKey, PKeRef<PKeIDed>& target) {
    target = nullptr;
    if (rep == nullptr)
        return eRepNotOpen;
    target = rep->Root(rootKey);
    // A handle can be non-null and yet have no target; it is cleared so that the caller sees null
    // with every state but `eResolved`.
    if (!target.HasTarget()) {
        target = nullptr;
        return eNoTarget;
    }
    return eResolved;
}

std::int32_t UFRxRootRef::StaticResolveTargetState(UFRxRep* rep, std::int32_t rootKey) {
    PKeRef<PKeIDed> target;
    return StaticResolveTarget(rep, rootKey, target);
}

// From here on the reference is no longer local: the held handle is emptied and only the target's
// database name is kept, so resolution has to go through the instance. The instance must not be
// null.
void UFRxRootRef::OnMigrateAddInstance(UFRxInstance* instance) {
    SetInstance(instance);
    SetHeld(PKeRefBase(), instance->GetTargetName());
}

// ---- UFRxIDedRef

WBxString16 UFRxIDedRef::StaticPassiveKey(const PKeRefBase& target) {
    UFRxRep* rep = UFRx::RepOf(target);
    return rep ? rep->PassiveKeyOf(target) : WBxString16();
}

std::int32_t UFRxIDedRef::StaticResolveTarget(UFRxRep* rep, const WBxString16& key, PKeRef<PKeIDed>& target,
                                              const PKeRefBase* cached) {
    target = nullptr;
    // The cached handle counts only while the key still leads to that same object; otherwise the
    // ordinary path below decides.
    if (cached != nullptr && cached->HasTarget() && rep != nullptr && !key.IsEmpty() &&
        rep->ObjectOfKey(key) == *cached) {
        target = PKeRef<PKeIDed>(*cached);
        return eResolved;
    }
    // Tested before the key, so a null representation with an empty key reports `eRepNotOpen`, not
    // `eNoTarget`.
    if (rep == nullptr)
        return eRepNotOpen;
    if (key.IsEmpty())
        return eNoTarget;
    target = rep->ObjectOfKey(key);
    if (!target.HasTarget()) {
        target = nullptr;
        return eNoTarget;
    }
    return eResolved;
}

std::int32_t UFRxIDedRef::StaticResolveTargetState(UFRxRep* rep, const WBxString16& key, const PKeRefBase* cached) {
    PKeRef<PKeIDed> target;
    return StaticResolveTarget(rep, key, target, cached);
}

// ---- UFRxInstanceMigrator

UFRxInstanceMigrator::UFRxInstanceMigrator(PKeRef<PKeIDed> laterObject) : m_later(std::move(laterObject)) {
    // Served and ended after the pass, when the instances of the restored documents are all there.
    if (PKe::InRestorePass())
        PKe::DeleteASAP(this, [](void* object) {
            // `Run` calls the pure virtual `Instance`, which the constructor cannot do because the
            // derived part does not exist yet. The callback also deletes the object, so a migrator
            // made during a pass must come from `new`, not from the stack.
            auto* migrator = static_cast<UFRxInstanceMigrator*>(object);
            migrator->Run();
            delete migrator;
        });
}

UFRxInstanceMigrator::~UFRxInstanceMigrator() = default;

void UFRxInstanceMigrator::Run() {
    if (m_later.IsNull())
        return;
    // The list is a copy made before the first call: instances added by an override are not
    // visited, and an override must not remove one that is still to come.
    for (UFRxInstance* instance : UFRx::InstancesOwnedBy(m_later))
        Instance(instance);
}

void* UFRxInstanceMigrator::operator new(std::size_t bytes) { return PKe::TransientSegment(0)->Allocate(bytes); }
// A null segment falls back to transient memory, as in the plain form.
void* UFRxInstanceMigrator::operator new(std::size_t bytes, PKeMetaType*, PKeSegment* segment) {
    return (segment ? segment : PKe::TransientSegment(0))->Allocate(bytes);
}
void UFRxInstanceMigrator::operator delete(void* block) { PKeSegment::Free(block); }
void UFRxInstanceMigrator::operator delete(void* block, PKeMetaType*, PKeSegment*) { PKeSegment::Free(block); }
