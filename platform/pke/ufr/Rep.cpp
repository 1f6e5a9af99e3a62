#include "pke/ufr/Rep.h"

#include "pke/Containers.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "pke/Segment.h"
#include "pke/Stream.h"
#include "pke/ufr/ModelEvents.h"
#include "pke/ufr/Ref.h"

#include <algorithm>

namespace {

struct RepTable {
    std::map<PKeDatabase*, std::unique_ptr<UFRxRep>> reps{};
};

RepTable& Reps() {
    static auto* table = new RepTable;
    return *table;
}

/// The ids of the component's instances, sorted.
std::vector<std::uint32_t> InstanceIds(const UFRxComponent& component) {
    std::vector<std::uint32_t> ids;
    for (const auto& instance : component.Instances())
        ids.push_back(instance->GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// ---- UFRxRepRecord

/// The stored form of a representation. It is written from the live representation of its database and,
/// once loaded and fixed, read back into the representation of the database it was loaded into.
class UFRxRepRecord : public PKeIDed {
public:
    UFRxRepRecord() = default;
    explicit UFRxRepRecord(const PKeStream*) {}
    PKeMetaType* GetMeta() const override;

    /// Stored form: instance counter; roots (count, then root key and handle each); keys (count, then key
    /// and handle each); instances (count, then id, name, database name, suppressed, owner handle).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);

private:
    struct StoredInstance {
        std::uint32_t id = 0;
        WBxString16 name{};
        WBxString16 target{};
        bool suppressed = false;
        PKeRef<PKeIDed> owner{};
    };
    std::uint32_t m_nextInstance = 1;
    std::vector<std::pair<std::int32_t, PKeRef<PKeIDed>>> m_roots{};
    std::vector<std::pair<WBxString16, PKeRef<PKeIDed>>> m_keys{};
    std::vector<StoredInstance> m_instances{};
};

PKeMetaType* _InitMeta(const UFRxRepRecord*) {
    static const WBxGUID library{0x3c6b0e91, 0x52d4, 0x4f08, {0xa1, 0x7e, 0x90, 0x2b, 0x44, 0xc5, 0x18, 0x00}};
    static PKeMetaType* meta = PKeMeta<UFRxRepRecord>::InitPersistent<PKeIDed>(
        L"UFRxRepRecord", 0, 0x18, PKeGUIDWords{0x3c6b0e91, 0x4f0852d4, 0x2b907ea1, 0x0218c544}, &library, {});
    return meta;
}

PKeMetaType* _GetMeta(const UFRxRepRecord*) { return _InitMeta(static_cast<const UFRxRepRecord*>(nullptr)); }

PKeMetaType* UFRxRepRecord::GetMeta() const { return _GetMeta(this); }

void UFRx::RegisterMetaTypes() {
    _InitMeta(static_cast<const UFRxRef*>(nullptr));
    _InitMeta(static_cast<const UFRxRepRecord*>(nullptr));
}

void UFRxRepRecord::Save(PKeStream& stream) const {
    const UFRxRep* rep = UFRx::RepOf(PKe::DatabaseOf(this));
    if (rep == nullptr) {
        for (const std::uint32_t empty : {1u, 0u, 0u, 0u})
            stream.Write(empty);
        return;
    }
    stream.Write(rep->m_component.m_nextId);
    stream.Write(static_cast<std::uint32_t>(rep->m_roots.size()));
    for (const auto& [key, root] : rep->m_roots) {
        stream.Write(key);
        stream.Write(static_cast<const PKeRefBase&>(root));
    }
    std::vector<std::pair<const WBxString16*, const PKeRefBase*>> live;
    for (const auto& [key, object] : rep->m_objectOfKey)
        if (object.IsLoaded())
            live.emplace_back(&key, &object);
    stream.Write(static_cast<std::uint32_t>(live.size()));
    for (const auto& [key, object] : live) {
        stream.Write(*key);
        stream.Write(*object);
    }
    const auto& instances = rep->m_component.m_instances;
    stream.Write(static_cast<std::uint32_t>(instances.size()));
    for (const auto& instance : instances) {
        stream.Write(instance->GetId());
        stream.Write(instance->GetName());
        stream.Write(instance->GetTargetName());
        stream.Write(instance->IsSuppressed());
        stream.Write(static_cast<const PKeRefBase&>(instance->GetOwner()));
    }
}

void UFRxRepRecord::Load(PKeStream& stream) {
    stream.Read(m_nextInstance);
    std::uint32_t count = 0;
    stream.Read(count);
    m_roots.resize(stream.CheckCount(count, 8));
    for (auto& [key, root] : m_roots) {
        stream.Read(key);
        stream.Read(root);
    }
    stream.Read(count);
    m_keys.resize(stream.CheckCount(count, 8));
    for (auto& [key, object] : m_keys) {
        stream.Read(key);
        stream.Read(object);
    }
    stream.Read(count);
    m_instances.resize(stream.CheckCount(count, 17));
    for (StoredInstance& instance : m_instances) {
        stream.Read(instance.id);
        stream.Read(instance.name);
        stream.Read(instance.target);
        stream.Read(instance.suppressed);
        stream.Read(instance.owner);
    }
}

void UFRxRepRecord::FixPtrs(PKeMetaContext& context) {
    for (auto& entry : m_roots)
        PKeFixRef(entry.second, context);
    for (auto& entry : m_keys)
        PKeFixRef(entry.second, context);
    for (StoredInstance& instance : m_instances)
        PKeFixRef(instance.owner, context);
}

WBxResult UFRxRepRecord::PostRestore(PKeMetaContext&) {
    PKeDatabase* database = PKe::DatabaseOf(this);
    const bool wasOpen = Reps().reps.count(database) != 0;
    UFRxRep* rep = UFRx::RepOf(database);
    if (rep == nullptr)
        return {};
    // Should the load fail later, the representation goes back to what it was: the handles entered here
    // would otherwise name objects that the failed load deletes.
    PKe::OnLoadFailure([database, wasOpen, record = rep->m_record, roots = rep->m_roots,
                        objectOfKey = rep->m_objectOfKey, keyOfObject = rep->m_keyOfObject,
                        nextId = rep->m_component.m_nextId, ids = InstanceIds(rep->m_component)] {
        const auto it = Reps().reps.find(database);
        if (it == Reps().reps.end())
            return;
        if (!wasOpen) {
            UFRx::CloseRep(database);
            return;
        }
        UFRxRep& back = *it->second;
        back.m_record = record;
        back.m_roots = roots;
        back.m_objectOfKey = objectOfKey;
        back.m_keyOfObject = keyOfObject;
        // Nothing outside the load has seen the restored instances.
        UFRxComponent& component = back.m_component;
        std::erase_if(component.m_instances, [&](const std::unique_ptr<UFRxInstance>& instance) {
            if (std::binary_search(ids.begin(), ids.end(), instance->GetId()))
                return false;
            component.m_byId.erase(instance->GetId());
            return true;
        });
        component.m_nextId = nextId;
    });
    rep->m_record = PKeRef<UFRxRepRecord>(this);
    for (const auto& [key, root] : m_roots)
        rep->SetRoot(key, root);
    for (const auto& [key, object] : m_keys)
        rep->RestoreKey(key, object);
    for (const StoredInstance& stored : m_instances)
        if (UFRxInstance* instance = rep->m_component.RestoreInstance(stored.id, stored.name, stored.target)) {
            instance->m_suppressed = stored.suppressed;
            instance->m_owner = stored.owner;
        }
    rep->m_component.m_nextId = std::max(rep->m_component.m_nextId, m_nextInstance);
    m_roots.clear();
    m_keys.clear();
    m_instances.clear();
    return {};
}

// ---- UFRxInstance

void UFRxInstance::SetTargetName(WBxString16 name) {
    if (name == m_targetName)
        return;
    m_targetName = std::move(name);
    UFRxModelEvents::InstanceRetargeted(this);
}

UFRxRep* UFRxInstance::RootRep() const { return UFRx::FindRep(m_targetName); }

void UFRxInstance::SetSuppressed(bool suppressed) {
    if (suppressed == m_suppressed)
        return;
    if (suppressed) {
        UFRxModelEvents::InstanceDeactivating(this);
        m_suppressed = true;
    } else {
        m_suppressed = false;
        UFRxModelEvents::InstanceActivated(this);
    }
}

// ---- UFRxComponent

UFRxInstance* UFRxComponent::AddInstance(WBxString16 name, WBxString16 targetName) {
    m_rep->EnsureRecord();
    // 0 and 0xFFFFFFFF name no instance (a load drops them): a counter that reached the end of the range
    // comes round to the free ids.
    while (m_nextId == 0 || m_nextId == kNoInstanceId || m_byId.count(m_nextId) != 0)
        ++m_nextId;
    const std::uint32_t id = m_nextId++;
    m_instances.push_back(std::make_unique<UFRxInstance>(this, id, std::move(name), std::move(targetName)));
    m_byId.emplace(id, m_instances.back().get());
    return m_instances.back().get();
}

UFRxInstance* UFRxComponent::RestoreInstance(std::uint32_t id, WBxString16 name, WBxString16 targetName) {
    if (id == 0 || id == kNoInstanceId || FindInstance(id) != nullptr)
        return nullptr;
    m_rep->EnsureRecord();
    m_instances.push_back(std::make_unique<UFRxInstance>(this, id, std::move(name), std::move(targetName)));
    m_byId.emplace(id, m_instances.back().get());
    m_nextId = std::max(m_nextId, id + 1);
    return m_instances.back().get();
}

void UFRxComponent::RemoveInstance(UFRxInstance* instance) {
    const auto it = std::find_if(m_instances.begin(), m_instances.end(),
                                 [&](const std::unique_ptr<UFRxInstance>& p) { return p.get() == instance; });
    if (it == m_instances.end())
        return;
    UFRxModelEvents::InstanceRemoving(instance);
    // The handlers may have removed it already.
    const auto again = std::find_if(m_instances.begin(), m_instances.end(),
                                    [&](const std::unique_ptr<UFRxInstance>& p) { return p.get() == instance; });
    if (again != m_instances.end()) {
        m_byId.erase(instance->GetId());
        m_instances.erase(again);
    }
}

UFRxInstance* UFRxComponent::FindInstance(std::uint32_t id) const {
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

UFRxOccurrence* UFRxComponent::Occurrence(const UFRxActiveOccPath& path, std::int32_t option) const {
    if (!path.IsEmpty() && (path[0] == nullptr || path[0]->GetComponent() != this))
        return nullptr;
    // Each next instance must be placed in the representation the previous one instances.
    for (std::size_t i = 1; i < path.Count(); ++i) {
        const UFRxRep* inner = path[i - 1]->RootRep();
        if (path[i] == nullptr || inner == nullptr || path[i]->GetComponent() != inner->Component())
            return nullptr;
    }
    return UFRxOccurrence::Intern(UFRxPassiveOccPath::Of(m_rep, path), option == 1);
}

// ---- UFRxRep

UFRxRep::UFRxRep(PKeDatabase* database) : m_database(database) {}

UFRxRep::~UFRxRep() = default;

void UFRxRep::EnsureRecord() {
    if (m_database == nullptr || m_record.HasTarget())
        return;
    m_record = PKeRef<UFRxRepRecord>(
        new (_GetMeta(static_cast<const UFRxRepRecord*>(nullptr)), m_database->GetSegment()) UFRxRepRecord);
}

WBxString16 UFRxRep::GetName() const { return m_database ? m_database->GetName() : WBxString16(); }

void UFRxRep::SetRoot(std::int32_t rootKey, const PKeRefBase& root) {
    if (root.IsNull()) {
        m_roots.erase(rootKey);
        return;
    }
    EnsureRecord();
    m_roots[rootKey] = PKeRef<PKeIDed>(root);
}

PKeRef<PKeIDed> UFRxRep::Root(std::int32_t rootKey) const {
    const auto it = m_roots.find(rootKey);
    return it == m_roots.end() ? PKeRef<PKeIDed>() : it->second;
}

WBxString16 UFRxRep::PassiveKeyOf(const PKeRefBase& object) {
    if (object.IsNull() || object.IsIndex())
        return {};
    const auto it = m_keyOfObject.find(object);
    if (it != m_keyOfObject.end())
        return it->second;
    EnsureRecord();
    // Unique without a counter, so that a key handed out while the database is still being loaded never
    // meets a stored one.
    WBxString16 key;
    do {
        key = WBxGUID::Create().ToString();
    } while (m_objectOfKey.count(key) != 0);
    m_keyOfObject.emplace(object, key);
    m_objectOfKey.emplace(key, PKeRef<PKeIDed>(object));
    return key;
}

PKeRef<PKeIDed> UFRxRep::ObjectOfKey(const WBxString16& key) const {
    const auto it = m_objectOfKey.find(key);
    return it == m_objectOfKey.end() ? PKeRef<PKeIDed>() : it->second;
}

void UFRxRep::RestoreKey(const WBxString16& key, const PKeRefBase& object) {
    if (key.IsEmpty() || object.IsNull())
        return;
    EnsureRecord();
    // The stored key becomes the object's own; a key it was given before stays valid for it.
    if (const auto old = m_objectOfKey.find(key); old != m_objectOfKey.end() && old->second != object) {
        const auto reverse = m_keyOfObject.find(old->second);
        if (reverse != m_keyOfObject.end() && reverse->second == key)
            m_keyOfObject.erase(reverse);
    }
    m_objectOfKey[key] = PKeRef<PKeIDed>(object);
    m_keyOfObject[object] = key;
}

// ---- UFRx

UFRxRep* UFRx::RepOf(PKeDatabase* database) {
    if (database == nullptr)
        return nullptr;
    std::unique_ptr<UFRxRep>& slot = Reps().reps[database];
    if (slot)
        return slot.get();
    slot = std::make_unique<UFRxRep>(database);
    UFRxRep* rep = slot.get();
    UFRxModelEvents::RepOpened(rep->GetName());
    return rep;
}

UFRxRep* UFRx::RepOf(const void* object) { return object ? RepOf(PKe::DatabaseOf(object)) : nullptr; }

UFRxRep* UFRx::RepOf(const PKeRefBase& ref) { return ref.IsNull() ? nullptr : RepOf(PKe::DatabaseOf(ref)); }

UFRxRep* UFRx::FindRep(const WBxString16& name) {
    if (name.IsEmpty())
        return nullptr;
    for (auto& [database, rep] : Reps().reps)
        if (rep->GetName() == name)
            return rep.get();
    return nullptr;
}

std::vector<UFRxInstance*> UFRx::InstancesOwnedBy(const PKeRefBase& owner) {
    std::vector<UFRxInstance*> found;
    if (owner.IsNull())
        return found;
    for (auto& [database, rep] : Reps().reps)
        for (const auto& instance : rep->Component()->Instances())
            if (instance->GetOwner() == owner)
                found.push_back(instance.get());
    return found;
}

void UFRx::CloseRep(PKeDatabase* database) {
    const auto it = Reps().reps.find(database);
    if (it == Reps().reps.end())
        return;
    UFRxModelEvents::RepClosing(it->second->GetName());
    const auto again = Reps().reps.find(database); // a handler may have closed it
    if (again == Reps().reps.end())
        return;
    std::unique_ptr<UFRxRep> gone = std::move(again->second);
    Reps().reps.erase(again);
}
