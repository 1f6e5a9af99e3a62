#include "pke/ufr/Ref.h"

#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "pke/Stream.h"
#include "pke/ufr/ModelEvents.h"
#include "pke/ufr/Rep.h"
#include "pke/ufr/RootRef.h"

#include <algorithm>
#include <unordered_set>

/// The live references, for serving the model's events. Walks take a snapshot and check that each
/// reference and reactor is still there before calling it, so handlers may end either.
struct UFRxRefRegistry {
    std::unordered_set<UFRxRef*> live{};

    static UFRxRefRegistry& Get() {
        static auto* registry = new UFRxRefRegistry;
        return *registry;
    }

    template <class Affects, class Call> static void Serve(Affects affects, Call call) {
        UFRxRefRegistry& reg = Get();
        std::vector<std::pair<UFRxRef*, UFRxRefReactor*>> targets;
        for (UFRxRef* ref : reg.live)
            if (!ref->m_reactors.empty() && affects(*ref))
                for (UFRxRefReactor* reactor : ref->m_reactors)
                    targets.emplace_back(ref, reactor);
        for (const auto& [ref, reactor] : targets) {
            if (reg.live.count(ref) == 0)
                continue;
            const auto& now = ref->m_reactors;
            if (std::find(now.begin(), now.end(), reactor) == now.end())
                continue;
            call(*ref, *reactor);
        }
    }
};

namespace {

bool GoesThrough(const UFRxRef& ref, const UFRxInstance* instance, UFRxInstance* through) {
    if (through == instance)
        return true;
    return ref.Occurrence() != nullptr && ref.Occurrence()->Contains(instance);
}

} // namespace

// ---- model events

namespace {

/// The unsuppressed instances naming the database `name` that the reference goes through: its root
/// instance and those of its occurrence's chain.
std::vector<UFRxInstance*> InstancesOf(const UFRxRef& ref, const WBxString16& name) {
    std::vector<UFRxInstance*> found;
    const auto consider = [&](UFRxInstance* instance) {
        if (instance != nullptr && !instance->IsSuppressed() && instance->GetTargetName() == name &&
            std::find(found.begin(), found.end(), instance) == found.end())
            found.push_back(instance);
    };
    if (const auto* root = dynamic_cast<const UFRxRootRef*>(&ref))
        consider(root->GetUFRxInstance());
    if (ref.Occurrence() != nullptr) {
        UFRxActiveOccPath path;
        ref.Occurrence()->ActiveOccPath(path);
        for (UFRxInstance* instance : path.Instances())
            consider(instance);
    }
    return found;
}

} // namespace

namespace UFRxModelEvents {

void RepOpened(const WBxString16& name) {
    UFRxRefRegistry::Serve([&](const UFRxRef& ref) { return !InstancesOf(ref, name).empty(); },
                           [&](UFRxRef& ref, UFRxRefReactor& reactor) {
                               for (UFRxInstance* instance : InstancesOf(ref, name))
                                   reactor.OnPostInstanceActivate(instance);
                           });
}

void RepClosing(const WBxString16& name) {
    UFRxRefRegistry::Serve([&](const UFRxRef& ref) { return !InstancesOf(ref, name).empty(); },
                           [&](UFRxRef& ref, UFRxRefReactor& reactor) {
                               UFRxActiveOccPath path;
                               if (ref.Occurrence() != nullptr)
                                   ref.Occurrence()->ActiveOccPath(path);
                               else
                                   path = UFRxActiveOccPath(InstancesOf(ref, name));
                               reactor.OnPreInstanceDeactivate(path);
                           });
}

void InstanceActivated(UFRxInstance* instance) {
    UFRxRefRegistry::Serve(
        [&](const UFRxRef& ref) {
            // Match by stored identity: the instance may only now be reachable.
            const UFRxRootRef* root = dynamic_cast<const UFRxRootRef*>(&ref);
            return (root && root->GetUFRxInstance() == instance) ||
                   (ref.Occurrence() && ref.Occurrence()->Contains(instance));
        },
        [&](UFRxRef&, UFRxRefReactor& reactor) { reactor.OnPostInstanceActivate(instance); });
}

void InstanceDeactivating(UFRxInstance* instance) {
    UFRxRefRegistry::Serve(
        [&](const UFRxRef& ref) {
            const UFRxRootRef* root = dynamic_cast<const UFRxRootRef*>(&ref);
            return GoesThrough(ref, instance, root ? root->GetUFRxInstance() : nullptr);
        },
        [&](UFRxRef& ref, UFRxRefReactor& reactor) {
            UFRxActiveOccPath path;
            if (ref.Occurrence())
                ref.Occurrence()->ActiveOccPath(path);
            else
                path.Append(instance);
            reactor.OnPreInstanceDeactivate(path);
        });
}

void InstanceRemoving(UFRxInstance* instance) {
    std::vector<UFRxRef*> affected;
    UFRxRefRegistry::Serve(
        [&](const UFRxRef& ref) {
            const UFRxRootRef* root = dynamic_cast<const UFRxRootRef*>(&ref);
            return GoesThrough(ref, instance, root ? root->GetUFRxInstance() : nullptr);
        },
        [&](UFRxRef&, UFRxRefReactor& reactor) { reactor.OnPreRefContextDelete(); });
    UFRxRefRegistry::Serve(
        [&](const UFRxRef& ref) {
            const UFRxRootRef* root = dynamic_cast<const UFRxRootRef*>(&ref);
            return GoesThrough(ref, instance, root ? root->GetUFRxInstance() : nullptr);
        },
        [&](UFRxRef&, UFRxRefReactor& reactor) { reactor.OnOccurrenceRestructure(); });
}

void InstanceRetargeted(UFRxInstance* instance) {
    UFRxRefRegistry::Serve(
        [&](const UFRxRef& ref) {
            const UFRxRootRef* root = dynamic_cast<const UFRxRootRef*>(&ref);
            return GoesThrough(ref, instance, root ? root->GetUFRxInstance() : nullptr);
        },
        [&](UFRxRef&, UFRxRefReactor& reactor) { reactor.OnOccurrenceRestructure(); });
}

} // namespace UFRxModelEvents

void UFRx::Notify(UFRxRep* rep, std::int32_t notification, UFRxNotificationField* first,
                  UFRxNotificationField* second) {
    if (rep == nullptr)
        return;
    UFRxRefRegistry::Serve([&](const UFRxRef& ref) { return ref.TargetRep() == rep; },
                           [&](UFRxRef&, UFRxRefReactor& reactor) {
                               if (!reactor.IsObserving(notification))
                                   return;
                               if (first == nullptr && second == nullptr)
                                   reactor.OnNotify(notification);
                               else
                                   reactor.OnChange(notification, first, second);
                           });
}

void UFRx::NotifyRestructure(UFRxRep* rep) {
    if (rep == nullptr)
        return;
    UFRxRefRegistry::Serve([&](const UFRxRef& ref) { return ref.Occurrence() && ref.Occurrence()->Reaches(rep); },
                           [&](UFRxRef&, UFRxRefReactor& reactor) { reactor.OnOccurrenceRestructure(); });
}

// ---- UFRxRef

UFRxRef::UFRxRef(std::int32_t kind) : m_kind(kind) { UFRxRefRegistry::Get().live.insert(this); }

UFRxRef::UFRxRef(const UFRxRef& other)
    : IDumpObj(other), m_kind(other.m_kind), m_occurrence(other.m_occurrence), m_targetRepName(other.m_targetRepName),
      m_key(other.m_key), m_target(other.m_target), m_rootKey(other.m_rootKey), m_flags(other.m_flags),
      m_instanceRep(other.m_instanceRep), m_instanceId(other.m_instanceId) {
    UFRxRefRegistry::Get().live.insert(this);
}

UFRxRef& UFRxRef::operator=(const UFRxRef& other) {
    if (this == &other)
        return *this;
    m_kind = other.m_kind;
    m_occurrence = other.m_occurrence;
    m_targetRepName = other.m_targetRepName;
    m_key = other.m_key;
    m_target = other.m_target;
    m_rootKey = other.m_rootKey;
    m_flags = other.m_flags;
    m_instanceRep = other.m_instanceRep;
    m_instanceId = other.m_instanceId;
    return *this;
}

UFRxRef::~UFRxRef() {
    UFRxRefRegistry::Get().live.erase(this);
    while (!m_reactors.empty()) {
        UFRxRefReactor* reactor = m_reactors.back();
        reactor->OnRefDeleted();
        // The handler may have ended or detached the reactor; detach it otherwise.
        if (std::find(m_reactors.begin(), m_reactors.end(), reactor) != m_reactors.end())
            reactor->PrepareForDeletion();
    }
}

PKeRef<PKeIDed> UFRxRef::Target() const {
    if (m_target.HasTarget())
        return m_target;
    PKeRef<PKeIDed> resolved;
    if (const_cast<UFRxRef*>(this)->ResolveTarget(resolved) == eResolved)
        m_target = resolved;
    return resolved;
}

void UFRxRef::SetHeld(const PKeRefBase& target, const WBxString16& repName) {
    m_target = PKeRef<PKeIDed>(target);
    m_targetRepName = repName;
}

void UFRxRef::Target(const UFRxRefTarget& target) {
    m_occurrence = target.GetOccurrence();
    m_key = WBxString16();
    if (target.HasObject()) {
        const UFRxRep* rep = UFRx::RepOf(target.GetObject());
        SetHeld(target.GetObject(), rep ? rep->GetName() : WBxString16());
        if (target.GetObject().IsNotNull())
            m_key = GetKey();
    } else if (!target.GetKey().IsEmpty()) {
        const UFRxRep* rep = m_occurrence ? m_occurrence->Rep() : nullptr;
        SetHeld(PKeRefBase(), rep ? rep->GetName() : m_targetRepName);
        m_key = target.GetKey();
    } else {
        SetHeld(PKeRefBase(), WBxString16());
    }
}

bool UFRxRef::IsNull() const {
    return m_target.IsNull() && m_key.IsEmpty() && m_targetRepName.IsEmpty() && m_occurrence == nullptr;
}

UFRxRep* UFRxRef::TargetRep() const { return UFRx::FindRep(m_targetRepName); }

std::int32_t UFRxRef::ResolveTarget(PKeRef<PKeIDed>& target) {
    return UFRxIDedRef::StaticResolveTarget(TargetRep(), m_key, target, &m_target);
}

std::int32_t UFRxRef::ResolveTargetState() {
    return UFRxIDedRef::StaticResolveTargetState(TargetRep(), m_key, &m_target);
}

WBxString16 UFRxRef::GetKey() { return UFRxIDedRef::StaticPassiveKey(m_target); }

WBxString16 UFRxRef::BogusMigrationKey(PKeRef<PKeIDed>) { return {}; }

void UFRxRef::SwapSegID(const WBxString16& from, const WBxString16& to) {
    if (m_targetRepName == from)
        m_targetRepName = to;
    if (m_occurrence != nullptr && m_occurrence->PassivePath().TopName() == from)
        m_occurrence = UFRxOccurrence::Intern(UFRxPassiveOccPath(to, m_occurrence->PassivePath().InstanceIds()));
}

void UFRxRef::Dump_Name(std::vector<WBxString16>& names) const {
    IDumpObj::Dump_Name(names);
    names.push_back(L"UFRxRef");
}

void UFRxRef::Dump_Attributes(PKeDumpAttrs& attrs) const {
    IDumpObj::Dump_Attributes(attrs);
    attrs.AddAttr(L"Kind", m_kind);
    attrs.AddAttr(L"Occurrence", m_occurrence ? m_occurrence->PassivePath().MakePassiveKey() : WBxString16(L"(none)"));
    attrs.AddAttr(L"TargetRep", m_targetRepName);
    attrs.AddAttr(L"Key", m_key);
    attrs.AddAttrBool(L"HasTarget", m_target.HasTarget());
}

void UFRxRef::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    IDumpObj::Dump_Children(type, label, children);
}

void UFRxRef::Save(PKeStream& stream) const {
    stream.Write(m_kind);
    const UFRxPassiveOccPath empty;
    const UFRxPassiveOccPath& path = m_occurrence ? m_occurrence->PassivePath() : empty;
    stream.Write(m_occurrence != nullptr);
    stream.Write(path.TopName());
    stream.Write(static_cast<std::uint32_t>(path.InstanceIds().size()));
    for (std::uint32_t id : path.InstanceIds())
        stream.Write(id);
    stream.Write(m_targetRepName);
    stream.Write(m_key);
    stream.Write(m_rootKey);
    stream.Write(m_flags);
    stream.Write(m_instanceRep);
    stream.Write(m_instanceId);
    // The handle only spares a lookup; one into another document is found again by its key.
    const PKeSegment* segment = stream.GetStreamSegment();
    const bool sameDocument = segment && PKe::DatabaseOf(m_target) == segment->GetDatabase();
    stream.Write(sameDocument ? static_cast<const PKeRefBase&>(m_target) : PKeRefBase());
}

void UFRxRef::Load(PKeStream& stream) {
    stream.Read(m_kind);
    bool hasOccurrence = false;
    stream.Read(hasOccurrence);
    WBxString16 top;
    stream.Read(top);
    std::uint32_t count = 0;
    stream.Read(count);
    count = stream.CheckCount(count, sizeof(std::uint32_t));
    std::vector<std::uint32_t> ids(count);
    stream.Read(ids.data(), count);
    m_occurrence = hasOccurrence && stream.IsOk() ? UFRxOccurrence::Intern(UFRxPassiveOccPath(top, ids)) : nullptr;
    stream.Read(m_targetRepName);
    stream.Read(m_key);
    stream.Read(m_rootKey);
    stream.Read(m_flags);
    stream.Read(m_instanceRep);
    stream.Read(m_instanceId);
    stream.Read(static_cast<PKeRefBase&>(m_target));
}

PKeMetaType* UFRxRef::TargetMeta() const { return _GetMeta(static_cast<const PKeIDed*>(nullptr)); }

void UFRxRef::FixPtrs(PKeMetaContext& context) {
    if (!m_target.IsIndex())
        return;
    PKeMetaType* meta = TargetMeta();
    const PKeMetaType* ided = _GetMeta(static_cast<const PKeIDed*>(nullptr));
    if (meta && !ided->IsMetaBaseOf(meta))
        meta = nullptr; // no class to check against: the stored target is refused
    PKeVMeta* object = context.GetAddrVector().Object(m_target.GetTargetIndex(), meta);
    m_target = object ? static_cast<PKeIDed*>(object) : nullptr;
}

WBxResult UFRxRef::Clone(const UFRxRef& source, PKeCloneCommander* commander, std::int32_t targetMode) {
    const std::vector<UFRxRefReactor*> reactors = std::move(m_reactors);
    *this = source;
    m_reactors = reactors;
    if (commander != nullptr && targetMode != 0) {
        PKeRefBase cloned;
        commander->CloneRef(source.m_target, cloned,
                            targetMode == 1 ? PKeCloneCommander::Follow::kFollow : PKeCloneCommander::Follow::kKeep);
        if (cloned != source.m_target) {
            // The clone is a new object: it gets a key of its own.
            const UFRxRep* rep = UFRx::RepOf(cloned);
            SetHeld(cloned, rep ? rep->GetName() : WBxString16());
            m_key = cloned.IsNull() ? WBxString16() : GetKey();
        }
    }
    return {};
}

namespace {
/// The occurrence model's library.
const WBxGUID kOccurrenceLibrary{0x3c6b0e91, 0x52d4, 0x4f08, {0xa1, 0x7e, 0x90, 0x2b, 0x44, 0xc5, 0x18, 0x00}};
} // namespace

PKeMetaType* _InitMeta(const UFRxRef*) {
    static PKeMetaType* meta = PKeMeta<UFRxRef>::InitPersistent<void>(
        L"UFRxRef", 0, PKeMetaType::kEmbeddedValue, PKeGUIDWords{0x3c6b0e91, 0x4f0852d4, 0x2b907ea1, 0x0118c544},
        &kOccurrenceLibrary, {});
    return meta;
}

PKeMetaType* _GetMeta(const UFRxRef*) { return _InitMeta(static_cast<const UFRxRef*>(nullptr)); }

void UFRxRef::MigrateWithDelayedInstance(const PKeRef<PKeIDed>& target) { Target(UFRxRefTarget(nullptr, target)); }

void UFRxRef::MigrateAddInstance(UFRxInstance* instance) {
    if (instance != nullptr)
        OnMigrateAddInstance(instance);
}

void UFRxRef::OnMigrateAddInstance(UFRxInstance* instance) {
    // The target now lies behind the instance: its occurrence grows by it.
    UFRxRep* top = instance->GetComponent()->GetRep();
    UFRxPassiveOccPath path =
        m_occurrence ? m_occurrence->PassivePath() : UFRxPassiveOccPath(top ? top->GetName() : WBxString16(), {});
    std::vector<std::uint32_t> ids = path.InstanceIds();
    ids.push_back(instance->GetId());
    m_occurrence = UFRxOccurrence::Intern(UFRxPassiveOccPath(path.TopName(), std::move(ids)));
}

// ---- UFRxRefReactor

UFRxRefReactor::UFRxRefReactor(UFRxRef* ref, std::int32_t name) : m_name(name) { Attach(ref); }

UFRxRefReactor::~UFRxRefReactor() { PrepareForDeletion(); }

void UFRxRefReactor::Attach(UFRxRef* ref) {
    PrepareForDeletion();
    m_ref = ref;
    if (ref != nullptr)
        ref->m_reactors.push_back(this);
}

void UFRxRefReactor::PrepareForDeletion() {
    if (m_ref == nullptr)
        return;
    auto& reactors = m_ref->m_reactors;
    reactors.erase(std::remove(reactors.begin(), reactors.end(), this), reactors.end());
    m_ref = nullptr;
}

void UFRxRefReactor::Observe(std::int32_t notification, std::int32_t value) {
    if (notification < 0 || notification > 63)
        return;
    const std::uint64_t bit = std::uint64_t{1} << notification;
    m_observed = value ? (m_observed | bit) : (m_observed & ~bit);
}

bool UFRxRefReactor::IsObserving(std::int32_t notification) const {
    return notification >= 0 && notification <= 63 && (m_observed & (std::uint64_t{1} << notification)) != 0;
}

void UFRxRefReactor::OnPreInstanceDeactivate(const UFRxActiveOccPath&) {}
void UFRxRefReactor::OnNotify(std::int32_t) {}
void UFRxRefReactor::OnChange(std::int32_t, UFRxNotificationField*, UFRxNotificationField*) {}
void UFRxRefReactor::OnRefDeleted() {}
void UFRxRefReactor::OnPreRefContextDelete() {}
void UFRxRefReactor::OnPostInstanceActivate(UFRxInstance*) {}
void UFRxRefReactor::OnOccurrenceRestructure() {}
