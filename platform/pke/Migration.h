#pragma once

#include "pke/Ref.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class PKeSegment;
class PKeMetaType;

/// State that a migration of older stored data carries past one object's reader, entered under a
/// key (the object being migrated). Made in the transient segment; the code that finishes the
/// migration deletes it. Packets still entered when a load ends are deleted by the loader.
class PKeMigrationPacket {
public:
    using PKeMigrationPacketManager = std::multimap<const void*, PKeMigrationPacket*>;

    explicit PKeMigrationPacket(const void* key);
    PKeMigrationPacket(const PKeMigrationPacket&) = delete;
    PKeMigrationPacket& operator=(const PKeMigrationPacket&) = delete;
    /// Removes the packet from the manager.
    virtual ~PKeMigrationPacket();

    const void* Key() const { return m_key; }
    /// The process-wide packet manager: key to packets, ordered by key address.
    static PKeMigrationPacketManager* GetManager();

    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, PKeMetaType* meta, PKeSegment* segment);
    static void operator delete(void* block);
    static void operator delete(void* block, PKeMetaType* meta, PKeSegment* segment);

private:
    const void* m_key = nullptr;
    PKeMigrationPacketManager::iterator m_entry;
};

/// The first packet of class `P` entered under `key`, or null.
template <class P> P* FindMigrationPacket(PKeMigrationPacket::PKeMigrationPacketManager* manager, const void* key) {
    if (!manager)
        return nullptr;
    for (auto it = manager->lower_bound(key); it != manager->end() && it->first == key; ++it) {
        if (auto* p = dynamic_cast<P*>(it->second))
            return p;
    }
    return nullptr;
}

/// What a segment migrator works on for one segment of one load.
class PKeSegmentMigrationContext {
public:
    explicit PKeSegmentMigrationContext(PKeSegment* segment) : m_segment(segment) {}
    virtual ~PKeSegmentMigrationContext() = default;
    PKeSegment* GetSegment() const { return m_segment; }

private:
    PKeSegment* m_segment = nullptr;
};

/// A migration context that collects references.
class PKeSegmentMigrationContextPKeRef : public PKeSegmentMigrationContext {
public:
    using PKeSegmentMigrationContext::PKeSegmentMigrationContext;
    std::uint32_t Objects() const { return static_cast<std::uint32_t>(m_refs.size()); }
    PKeRefBase Object(std::uint32_t index) const { return index < m_refs.size() ? m_refs[index] : PKeRefBase(); }
    void Add(const PKeRefBase& ref) { m_refs.push_back(ref); }

private:
    std::vector<PKeRefBase> m_refs;
};

/// A process-wide repair of whole segments, run after every object of a load is restored, once per
/// segment that has a context for it. Constructing one registers it under its name.
class PKeSegmentMigrator {
public:
    explicit PKeSegmentMigrator(const wchar_t* name);
    PKeSegmentMigrator(const PKeSegmentMigrator&) = delete;
    PKeSegmentMigrator& operator=(const PKeSegmentMigrator&) = delete;
    virtual ~PKeSegmentMigrator();

    const WBxString16& GetName() const { return m_name; }
    /// Repairs one segment through the context gathered for it during the load.
    virtual WBxResult Migrate(PKeSegmentMigrationContext* context) = 0;
    /// A new, empty context for `segment` (the loader owns it).
    virtual PKeSegmentMigrationContext* AllocateContext(PKeSegment* segment) {
        return new PKeSegmentMigrationContextPKeRef(segment);
    }
    /// The key under which readers find this migrator's contexts: the migrator itself unless a
    /// migrator chooses another (such as a meta type).
    virtual const void* ContextKey() const { return this; }

    /// The registered migrators, in order of construction.
    static const std::vector<PKeSegmentMigrator*>& All();
    static PKeSegmentMigrator* Find(const WBxString16& name);

private:
    WBxString16 m_name;
};

namespace PKe {
/// The migration context of the load in progress for `segment` under `key` (a migrator, or the key a
/// migrator gave). A context whose key belongs to a migrator is made on demand; other keys only with
/// `create`. Null outside a load.
PKeSegmentMigrationContext* SegmentMigrationContext(PKeSegment* segment, const void* key, bool create);
PKeSegmentMigrationContextPKeRef* SegmentMigrationContextPKeRef(PKeSegment* segment, const void* key, bool create);

/// Whether a restore pass is running (deferred deletions wait for its end).
bool InRestorePass();
} // namespace PKe
