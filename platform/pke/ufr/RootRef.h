#pragma once

#include "pke/ufr/Ref.h"

#include <cstdint>

class PKeMetaType;
class PKeSegment;
class UFRxInstance;

/// A reference to the root of a representation (root key 1 is the scene root), possibly reached through
/// an instance of another database.
class UFRxRootRef : public UFRxRef {
public:
    /// Flag bits.
    enum EFlags : std::uint32_t {
        eFollowActivation = 1, ///< hears of its instance's activation
        eResolveOnLoad = 2,    ///< resolved again after loading
        eNotify = 4,           ///< its reactor takes host notifications
        eThroughCache = 16,    ///< the target is read through the host's cache of the database
    };

    explicit UFRxRootRef(std::int32_t rootKey = 1, std::uint32_t flags = 7);
    UFRxRootRef(const PKeRefBase& root, std::int32_t rootKey, std::uint32_t flags);
    UFRxRootRef(UFRxInstance* instance, const PKeRefBase& root, std::int32_t rootKey, std::uint32_t flags);

    std::int32_t GetRootKey() const { return m_rootKey; }
    std::uint32_t GetFlags() const { return m_flags; }
    /// The instance the root is reached through; null for a root of the reference's own database or
    /// when the instance is gone.
    UFRxInstance* GetUFRxInstance() const;
    bool IsReferencedThroughCache() const { return (m_flags & eThroughCache) != 0; }
    /// Not reached through an instance.
    bool IsLocal() const { return m_instanceRep.IsEmpty(); }

    std::int32_t ResolveTarget(PKeRef<PKeIDed>& target) override;
    std::int32_t ResolveTargetState() override;
    WBxString16 GetKey() override;

    /// The root under `rootKey` of `rep`: `eResolved`, `eRepNotOpen` for a null representation, or
    /// `eNoTarget`.
    static std::int32_t StaticResolveTarget(UFRxRep* rep, std::int32_t rootKey, PKeRef<PKeIDed>& target);
    static std::int32_t StaticResolveTargetState(UFRxRep* rep, std::int32_t rootKey);

protected:
    void OnMigrateAddInstance(UFRxInstance* instance) override;

private:
    void SetInstance(UFRxInstance* instance);
};

/// Resolution of objects by passive key.
class UFRxIDedRef : public UFRxRef {
public:
    UFRxIDedRef() = default;

    /// The passive key of the target in its database's representation; empty for an object outside any
    /// database or a null handle.
    static WBxString16 StaticPassiveKey(const PKeRefBase& target);
    /// The object of `key` in `rep`; a `cached` handle that still has a target and carries that key
    /// is answered without a lookup.
    static std::int32_t StaticResolveTarget(UFRxRep* rep, const WBxString16& key, PKeRef<PKeIDed>& target,
                                            const PKeRefBase* cached);
    static std::int32_t StaticResolveTargetState(UFRxRep* rep, const WBxString16& key, const PKeRefBase* cached);
};

/// Hands the instances of a later object to a migration step. Made during a restore pass (in any segment,
/// or with plain `new`), it is given every instance that the later object places once the pass is over,
/// in all open representations, and then deleted by the runtime. Made outside a pass, its maker calls
/// `Run` and deletes it.
class UFRxInstanceMigrator {
public:
    explicit UFRxInstanceMigrator(PKeRef<PKeIDed> laterObject);
    UFRxInstanceMigrator(const UFRxInstanceMigrator&) = delete;
    UFRxInstanceMigrator& operator=(const UFRxInstanceMigrator&) = delete;
    virtual ~UFRxInstanceMigrator();

    /// Gives `Instance` every instance whose owner is the later object.
    void Run();
    /// One instance of the later object.
    virtual void Instance(UFRxInstance* instance) = 0;

    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, PKeMetaType* meta, PKeSegment* segment);
    static void operator delete(void* block);
    static void operator delete(void* block, PKeMetaType* meta, PKeSegment* segment);

private:
    PKeRef<PKeIDed> m_later{};
};
