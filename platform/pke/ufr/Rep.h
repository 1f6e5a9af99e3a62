#pragma once

#include "pke/Ref.h"
#include "pke/ufr/Occurrence.h"
#include "wbx/GUID.h"
#include "wbx/String16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class PKeDatabase;
class PKeIDed;
class UFRxComponent;
class UFRxRepRecord;

/// A placement of one representation inside another's component: it names the database it instances.
class UFRxInstance {
public:
    UFRxInstance(UFRxComponent* component, std::uint32_t id, WBxString16 name, WBxString16 targetName)
        : m_component(component), m_id(id), m_name(std::move(name)), m_targetName(std::move(targetName)) {}

    /// Unique within its component and never reused there; survives saving.
    std::uint32_t GetId() const { return m_id; }
    const WBxString16& GetName() const { return m_name; }
    void SetName(WBxString16 name) { m_name = std::move(name); }
    UFRxComponent* GetComponent() const { return m_component; }
    /// The database name of the instanced representation.
    const WBxString16& GetTargetName() const { return m_targetName; }
    /// Points the instance at another database; references through it hear of the restructure.
    void SetTargetName(WBxString16 name);
    /// The instanced representation while its database is open; null otherwise.
    UFRxRep* RootRep() const;

    /// The host suppresses an instance to take it out of the assembly for a while. References through it
    /// hear of the deactivation before and of the activation after.
    void SetSuppressed(bool suppressed);
    bool IsSuppressed() const { return m_suppressed; }
    /// Open and not suppressed.
    bool IsActive() const { return !m_suppressed && RootRep() != nullptr; }

    /// The object of the instancing representation that places this instance (the host's node for it);
    /// null when none was named. Saved with the instance.
    const PKeRef<PKeIDed>& GetOwner() const { return m_owner; }
    void SetOwner(const PKeRefBase& owner) { m_owner = PKeRef<PKeIDed>(owner); }

private:
    friend class UFRxComponent;
    friend class UFRxRepRecord;
    UFRxComponent* m_component = nullptr;
    std::uint32_t m_id = 0;
    WBxString16 m_name{};
    WBxString16 m_targetName{};
    bool m_suppressed = false;
    PKeRef<PKeIDed> m_owner{};
};

/// The assembly structure of one representation: the instances placed in it.
class UFRxComponent {
public:
    explicit UFRxComponent(UFRxRep* rep) : m_rep(rep) {}
    UFRxComponent(const UFRxComponent&) = delete;
    UFRxComponent& operator=(const UFRxComponent&) = delete;

    UFRxRep* GetRep() const { return m_rep; }
    /// An id that names no instance, as 0 does.
    static constexpr std::uint32_t kNoInstanceId = 0xFFFFFFFFu;
    /// A new instance under the next free id.
    UFRxInstance* AddInstance(WBxString16 name, WBxString16 targetName);
    /// Re-creates an instance under a stored id (loading); null when the id is taken.
    UFRxInstance* RestoreInstance(std::uint32_t id, WBxString16 name, WBxString16 targetName);
    /// Deletes the instance. References whose occurrence runs through it are told first
    /// (`OnPreRefContextDelete`, then `OnOccurrenceRestructure`); their occurrences then report broken.
    void RemoveInstance(UFRxInstance* instance);
    UFRxInstance* FindInstance(std::uint32_t id) const;
    const std::vector<std::unique_ptr<UFRxInstance>>& Instances() const { return m_instances; }

    /// The occurrence of a chain that starts here. With `option` 1 the occurrence is made when new;
    /// with 0 only one already made is answered. Null for a chain whose first instance is not placed here.
    UFRxOccurrence* Occurrence(const UFRxActiveOccPath& path, std::int32_t option) const;

private:
    friend class UFRxRep;
    friend class UFRxRepRecord;
    UFRxRep* m_rep = nullptr;
    std::vector<std::unique_ptr<UFRxInstance>> m_instances{};
    std::unordered_map<std::uint32_t, UFRxInstance*> m_byId{};
    std::uint32_t m_nextId = 1;
};

/// The occurrence model's view of one database: its roots, the passive keys of its objects and its
/// component. Made by `UFRx::RepOf` on first use and ended when its database closes (`UFRx::CloseRep`).
/// Roots, keys and instances are saved with the database (in a record object of its segment) and come
/// back with it when it is loaded.
class UFRxRep {
public:
    explicit UFRxRep(PKeDatabase* database);
    UFRxRep(const UFRxRep&) = delete;
    UFRxRep& operator=(const UFRxRep&) = delete;
    ~UFRxRep();

    PKeDatabase* GetDatabase() const { return m_database; }
    /// The database's name: the identity that stored references use.
    WBxString16 GetName() const;
    UFRxComponent* Component() { return &m_component; }
    const UFRxComponent* Component() const { return &m_component; }

    /// The root object under `rootKey` (1 is the scene root); a null handle removes it.
    void SetRoot(std::int32_t rootKey, const PKeRefBase& root);
    PKeRef<PKeIDed> Root(std::int32_t rootKey) const;

    /// The passive key of an object of this database: a GUID text assigned on first request, saved with
    /// the database; empty for a null handle.
    WBxString16 PassiveKeyOf(const PKeRefBase& object);
    /// The object of a key, or null.
    PKeRef<PKeIDed> ObjectOfKey(const WBxString16& key) const;
    /// Enters a stored (key, object) pair (loading); the stored key becomes the object's key.
    void RestoreKey(const WBxString16& key, const PKeRefBase& object);
    const std::map<WBxString16, PKeRef<PKeIDed>>& Keys() const { return m_objectOfKey; }

private:
    friend class UFRxComponent;
    friend class UFRxRepRecord;
    /// The object that stores this representation with its database; made on the first change.
    void EnsureRecord();

    PKeDatabase* m_database = nullptr;
    PKeRef<UFRxRepRecord> m_record{};
    UFRxComponent m_component{this};
    std::map<std::int32_t, PKeRef<PKeIDed>> m_roots{};
    std::map<WBxString16, PKeRef<PKeIDed>> m_objectOfKey{};
    std::map<PKeRefBase, WBxString16> m_keyOfObject{};
};

/// The occurrence model's services.
namespace UFRx {

/// The representation of a database, made on first use (its instances' references hear that it
/// activates). Null for a null database.
UFRxRep* RepOf(PKeDatabase* database);
/// The representation of the database that holds the object or the handle's target; null for transient
/// memory.
UFRxRep* RepOf(const void* object);
UFRxRep* RepOf(const PKeRefBase& ref);
/// The open representation whose database has this name, or null.
UFRxRep* FindRep(const WBxString16& name);
/// Ends the database's representation; references through instances of it hear of the deactivation.
void CloseRep(PKeDatabase* database);
/// The instances, in all open representations, whose owner is `owner`.
std::vector<UFRxInstance*> InstancesOwnedBy(const PKeRefBase& owner);
/// Registers the meta types of the occurrence model's stored classes (references and the representation's
/// record), so that a process can load a document before it has made either.
void RegisterMetaTypes();
} // namespace UFRx
