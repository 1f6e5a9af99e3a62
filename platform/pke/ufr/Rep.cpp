#include "pke/ufr/Rep.h"

#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Segment.h"
#include "pke/ufr/ModelEvents.h"

#include <algorithm>

namespace {

struct RepTable {
    std::map<PKeDatabase*, std::unique_ptr<UFRxRep>> reps{};
};

RepTable& Reps() {
    static auto* table = new RepTable;
    return *table;
}

/// Runs `action` on every instance that names `name`, found again before each call, so that an action
/// may add or remove instances and representations.
template <class Action> void ForEachInstanceTargeting(const WBxString16& name, Action action) {
    std::vector<std::pair<PKeDatabase*, std::uint32_t>> found;
    for (auto& [database, rep] : Reps().reps)
        for (const auto& instance : rep->Component()->Instances())
            if (instance->GetTargetName() == name)
                found.emplace_back(database, instance->GetId());
    for (const auto& [database, id] : found) {
        const auto it = Reps().reps.find(database);
        if (it == Reps().reps.end())
            continue;
        if (UFRxInstance* instance = it->second->Component()->FindInstance(id))
            action(instance);
    }
}

} // namespace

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
    m_instances.push_back(std::make_unique<UFRxInstance>(this, m_nextId++, std::move(name), std::move(targetName)));
    return m_instances.back().get();
}

UFRxInstance* UFRxComponent::RestoreInstance(std::uint32_t id, WBxString16 name, WBxString16 targetName) {
    if (id == 0 || FindInstance(id) != nullptr)
        return nullptr;
    m_instances.push_back(std::make_unique<UFRxInstance>(this, id, std::move(name), std::move(targetName)));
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
    if (again != m_instances.end())
        m_instances.erase(again);
}

UFRxInstance* UFRxComponent::FindInstance(std::uint32_t id) const {
    for (const auto& instance : m_instances)
        if (instance->GetId() == id)
            return instance.get();
    return nullptr;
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

WBxString16 UFRxRep::GetName() const { return m_database ? m_database->GetName() : WBxString16(); }

void UFRxRep::SetRoot(std::int32_t rootKey, const PKeRefBase& root) {
    if (root.IsNull())
        m_roots.erase(rootKey);
    else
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
    WBxString16 key;
    do {
        key = WBxString16(L"K" + std::to_wstring(m_nextKey++));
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
    m_objectOfKey[key] = PKeRef<PKeIDed>(object);
    m_keyOfObject[object] = key;
    const std::wstring& text = key.str();
    if (text.size() > 1 && text[0] == L'K' && text.find_first_not_of(L"0123456789", 1) == std::wstring::npos &&
        text.size() < 11) {
        const unsigned long number = std::stoul(text.substr(1));
        if (number >= m_nextKey && number < 0xFFFFFFFFul)
            m_nextKey = static_cast<std::uint32_t>(number + 1);
    }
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
    ForEachInstanceTargeting(rep->GetName(), [](UFRxInstance* instance) {
        if (!instance->IsSuppressed())
            UFRxModelEvents::InstanceActivated(instance);
    });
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

void UFRx::CloseRep(PKeDatabase* database) {
    const auto it = Reps().reps.find(database);
    if (it == Reps().reps.end())
        return;
    ForEachInstanceTargeting(it->second->GetName(), [](UFRxInstance* instance) {
        if (!instance->IsSuppressed())
            UFRxModelEvents::InstanceDeactivating(instance);
    });
    const auto again = Reps().reps.find(database); // a handler may have closed it
    if (again == Reps().reps.end())
        return;
    std::unique_ptr<UFRxRep> gone = std::move(again->second);
    Reps().reps.erase(again);
}
