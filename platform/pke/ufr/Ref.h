#pragma once

#include "pke/Dump.h"
#include "pke/Ref.h"
#include "pke/ufr/Occurrence.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PKeCloneCommander;
class PKeIDed;
class PKeMetaContext;
class PKeMetaType;
class PKeStream;
class UFRxRefReactor;
class UFRxRep;

/// What to point a reference at: nothing; an object reached through an occurrence (null: in the
/// object's own representation); or, through a context, an object or a passive key.
class UFRxRefTarget {
public:
    UFRxRefTarget() = default;
    UFRxRefTarget(UFRxOccurrence* occurrence, const PKeRefBase& object)
        : m_occurrence(occurrence), m_object(object), m_hasObject(true) {}
    /// An object in its own representation.
    UFRxRefTarget(std::nullptr_t, const PKeRefBase& object) : m_object(object), m_hasObject(true) {}
    UFRxRefTarget(const UFRxRefContext* context, const PKeRefBase& object)
        : m_occurrence(context ? context->GetOccurrence() : nullptr), m_object(object), m_hasObject(true) {}
    UFRxRefTarget(const UFRxRefContext* context, WBxString16 key)
        : m_occurrence(context ? context->GetOccurrence() : nullptr), m_key(std::move(key)) {}

    UFRxOccurrence* GetOccurrence() const { return m_occurrence; }
    const PKeRefBase& GetObject() const { return m_object; }
    bool HasObject() const { return m_hasObject; }
    const WBxString16& GetKey() const { return m_key; }

private:
    UFRxOccurrence* m_occurrence = nullptr;
    PKeRefBase m_object{};
    bool m_hasObject = false;
    WBxString16 m_key{};
};

/// A field of a change notification: which property, and its text.
struct UFRxNotificationField {
    std::int32_t id = 0;
    WBxString16 value{};
};

/// A reference to an object through an occurrence, possibly in another database.
///
/// It keeps its occurrence, the name of the target's database and the target's key, which all survive
/// saving, and a handle to the target while that is reachable. `Target` resolves the key again when the
/// handle is gone (the target was unloaded, or the reference was loaded). Reactors attached to it hear
/// of what happens to its occurrence and target representation.
class UFRxRef : public IDumpObj {
public:
    /// Resolution results (`ResolveTarget`, `ResolveTargetState`).
    enum EResolution : std::int32_t {
        eNoTarget = 0,     ///< nothing under the key
        eRepNotOpen = 1,   ///< the target's database is not open
        eNoOccurrence = 2, ///< the occurrence cannot be followed
        eResolved = 3
    };

    explicit UFRxRef(std::int32_t kind = 0);
    /// Copies occurrence, target and key; reactors stay with the source.
    UFRxRef(const UFRxRef& other);
    UFRxRef& operator=(const UFRxRef& other);
    /// Attached reactors hear `OnRefDeleted` first.
    ~UFRxRef() override;

    std::int32_t GetKind() const { return m_kind; }

    /// The target; resolved again (through `ResolveTarget`) when the handle held is gone.
    PKeRef<PKeIDed> Target() const;
    /// Points the reference anew. The key is taken from `GetKey` once the target is set.
    void Target(const UFRxRefTarget& target);
    bool IsNull() const;
    bool HasTarget() const { return m_target.HasTarget() || Target().HasTarget(); }
    UFRxOccurrence* Occurrence() const { return m_occurrence; }
    /// The representation of the target's database while it is open.
    UFRxRep* TargetRep() const;
    const WBxString16& TargetRepName() const { return m_targetRepName; }
    /// The stored key.
    const WBxString16& Key() const { return m_key; }

    virtual std::int32_t ResolveTarget(PKeRef<PKeIDed>& target);
    virtual std::int32_t ResolveTargetState();
    /// The key to keep for the current target: its passive key.
    virtual WBxString16 GetKey();
    /// A key to try when a migrated reference cannot be keyed otherwise; none here.
    virtual WBxString16 BogusMigrationKey(PKeRef<PKeIDed> target);
    /// The class a target must be of (`PKeIDed` or a class derived from it): a stored target of another
    /// class is refused when the reference is loaded.
    virtual PKeMetaType* TargetMeta() const;
    /// Renames the database the reference names (the target's and its occurrence's top), e.g. after the
    /// database was saved under another name.
    virtual void SwapSegID(const WBxString16& from, const WBxString16& to);

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;

    /// Stored form (the embedded value of `_GetMeta(const UFRxRef*)`): kind; occurrence flag, top name,
    /// instance count and ids; target database name; key; root key; flags; the instance's database name
    /// and id; then the target handle. `Load` reads what `Save` wrote; `FixPtrs` turns the stored handle
    /// into the loaded object, which must be of `TargetMeta`'s class.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    /// Copies `source` into this reference. `targetMode` 2 takes the target's clone when the copy makes
    /// one, else keeps the target; 1 clones the target too; 0 keeps it.
    WBxResult Clone(const UFRxRef& source, PKeCloneCommander* commander, std::int32_t targetMode);

    /// Migration of a plain stored handle: the handle becomes the target, in its own representation. An
    /// instance given later (`MigrateAddInstance`) puts the target behind that instance.
    void MigrateWithDelayedInstance(const PKeRef<PKeIDed>& target);
    void MigrateAddInstance(UFRxInstance* instance);

protected:
    virtual void OnMigrateAddInstance(UFRxInstance* instance);
    /// The held handle, without resolving.
    const PKeRef<PKeIDed>& HeldTarget() const { return m_target; }
    void SetHeld(const PKeRefBase& target, const WBxString16& repName);

private:
    friend class UFRxRefReactor;
    friend struct UFRxRefRegistry;

    std::int32_t m_kind = 0;
    UFRxOccurrence* m_occurrence = nullptr; ///< interned: never dangles
    WBxString16 m_targetRepName{};
    WBxString16 m_key{};
    mutable PKeRef<PKeIDed> m_target{};
    std::vector<UFRxRefReactor*> m_reactors{};

protected:
    // Kept here so that the stored form of every reference is one: root references use them.
    std::int32_t m_rootKey = 0;
    std::uint32_t m_flags = 0;
    WBxString16 m_instanceRep{}; ///< database name of the component holding the instance
    std::uint32_t m_instanceId = 0;
};

PKeMetaType* _InitMeta(const UFRxRef*);
PKeMetaType* _GetMeta(const UFRxRef*);

/// Hears, for one reference, what happens to its occurrence and target representation. Attaches itself
/// to the reference it is made on; the owner of both calls `PrepareForDeletion` before ending either.
class UFRxRefReactor {
public:
    UFRxRefReactor(UFRxRef* ref, std::int32_t name);
    UFRxRefReactor(const UFRxRefReactor&) = delete;
    UFRxRefReactor& operator=(const UFRxRefReactor&) = delete;
    virtual ~UFRxRefReactor();

    UFRxRef* Ref() const { return m_ref; }
    std::int32_t GetName() const { return m_name; }
    /// Observes (`value` 1) or stops observing (0) a host notification (0 to 63).
    void Observe(std::int32_t notification, std::int32_t value);
    bool IsObserving(std::int32_t notification) const;
    /// Detaches from the reference; nothing reaches the reactor afterwards.
    void PrepareForDeletion();
    /// Moves the reactor to another reference (after the owner was copied).
    void Attach(UFRxRef* ref);

    virtual void OnPreInstanceDeactivate(const UFRxActiveOccPath& path);
    /// An observed notification without fields.
    virtual void OnNotify(std::int32_t notification);
    /// An observed change notification with its two fields (either may be null).
    virtual void OnChange(std::int32_t notification, UFRxNotificationField* first, UFRxNotificationField* second);
    /// The reference is ending; the reactor is detached after this returns.
    virtual void OnRefDeleted();
    /// An instance of the reference's occurrence is about to be deleted.
    virtual void OnPreRefContextDelete();
    /// An instance the reference goes through became active.
    virtual void OnPostInstanceActivate(UFRxInstance* instance);
    /// The chain of the reference's occurrence changed.
    virtual void OnOccurrenceRestructure();

private:
    UFRxRef* m_ref = nullptr;
    std::int32_t m_name = 0;
    std::uint64_t m_observed = 0;
};

namespace UFRx {
/// Host notifications about a representation that references commonly observe.
enum ENotification : std::int32_t {
    kContentReplaced = 16, ///< the representation's content was replaced (reloaded or swapped)
    kPropertyChanged = 18, ///< a property of the representation changed: fields old and new
};
/// Serves a host notification about `rep` to the reactors observing it on references that target `rep`.
void Notify(UFRxRep* rep, std::int32_t notification, UFRxNotificationField* first = nullptr,
            UFRxNotificationField* second = nullptr);
/// Tells the references whose occurrence reaches `rep` that its assembly structure changed.
void NotifyRestructure(UFRxRep* rep);
} // namespace UFRx
