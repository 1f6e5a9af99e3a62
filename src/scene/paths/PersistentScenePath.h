#pragma once

#include "pke/Migration.h"
#include "pke/VMeta.h"
#include "scene/paths/PathRef.h"
#include "scene/traversal/ScenePath.h"

#include <vector>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class TNxSceneNodeTester;

/// A scene path that survives saving, reloading and restructuring: held as an occurrence reference (an
/// occurrence plus a target node) and rebuilt into a scene path on demand, cached until the reference reports
/// a change. A path inside one database (local) is kept as the scene path itself, and a transient one is never
/// turned into a reference. Owned by the attribute that keeps it; lives in that attribute's segment.
class TNxPersistentScenePath : public PKeVMeta, public TNxPathRef {
public:
    TNxPersistentScenePath();
    explicit TNxPersistentScenePath(bool transient);
    /// Stores the path and builds the reference.
    explicit TNxPersistentScenePath(const TNxScenePath& path);
    /// Stores the path and, unless transient, builds the reference.
    TNxPersistentScenePath(const TNxScenePath& path, bool transient);
    /// For loading: no owner, empty path; the flags are set by the reader.
    explicit TNxPersistentScenePath(const PKeStream*);
    /// Reference, cached path and flags; the copy owns its own reference.
    TNxPersistentScenePath(const TNxPersistentScenePath& other);
    TNxPersistentScenePath& operator=(const TNxPersistentScenePath& other);
    /// Transient: stores the path and drops any reference to the earlier one. Otherwise stores it and decides
    /// whether it is local; a local path drops any reference it had, another one builds its reference.
    TNxPersistentScenePath& operator=(const TNxScenePath& path);
    ~TNxPersistentScenePath() override;
    /// The two scene paths are equal.
    bool operator==(const TNxPersistentScenePath& other) const;

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;

    /// The scene path to use, rebuilt from the reference when it is not current (`includeRoot` asks for the
    /// root node of the top representation to lead the rebuilt path); the shared empty path when invalid.
    const TNxScenePath& ScenePath(bool includeRoot) const;
    /// The stored scene path, unchanged.
    const TNxScenePath& LocalScenePath() const { return m_path; }
    TNxScenePath& LocalScenePath() { return m_path; }
    const TNxScenePath& TransientScenePath() const { return m_path; }
    TNxScenePath& TransientScenePath() { return m_path; }

    bool IsLocal() const { return m_local; }
    void SetLocal(bool local) { m_local = local; }
    /// Hides the runtime's object flag of the same name: this one means "never build a reference".
    bool IsTransient() const { return m_transient; }
    void SetTransient(bool transient) { m_transient = transient; }
    bool HasValidPath() const { return m_valid; }
    bool IsNull() const { return UFRxRef::IsNull(); }
    bool HasTarget() const { return UFRxRef::HasTarget(); }
    bool IsOldScenePathLocal() const { return _IsLocal(m_path); }
    bool IsOldScenePathNull() const { return m_path.Empty(); }

    /// Drops the cached scene path so that the next `ScenePath` rebuilds it. A local or transient path, and
    /// nodes for which no reference could be built, are the path itself, which nothing could rebuild: they
    /// are left alone.
    void Invalidate();
    /// Makes this object the owner of its reference.
    void SetSource() { SetOwner(this); }
    UFRxRef* GetUFRxRef() { return this; }
    const UFRxRef* GetUFRxRef() const { return this; }

    /// Whether the path is kept in the local form when stored: local, or nodes without a reference.
    bool StoresLocalForm() const;

    // Stored form (version 2; 0 and 1 are migrated).
    static constexpr std::uint16_t kVersion = 2;
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxPersistentScenePath* clone, PKeCloneCommander* commander) const;

    /// A path lies in one database: fewer than two nodes, or every later node with a target in the first
    /// node's database (loaded cached nodes excepted).
    static bool _IsLocal(const TNxScenePath& path);
    /// Every node reference has a target, and the path crosses into another database only from an
    /// instancing or occurrencing node into a root.
    static bool IsValid(const TNxScenePath& path);
    static bool EndsInRoot(const TNxScenePath& path);
    /// What `path` runs through, for its reference: the instances of its instancing nodes (the last node's
    /// own left out), the occurrence of its last occurrencing node, and the representation of its first
    /// node's database. False when a node cannot be followed (a null reference, a node of no database).
    static bool OccurrenceChainOf(const TNxScenePath& path, UFRxActiveOccPath& active, UFRxOccurrence*& occurrence,
                                  UFRxRep*& rep);

private:
    friend class TNxNonLocalPersistentScenePathToUFRxMigrator;
    void MigrateFromScenePath();
    void BuildRefFromPath();
    void BuildPathFromRef(bool includeRoot);
    bool BuildPathFromOccurrence(UFRxOccurrence* occurrence, bool includeRoot);
    /// Depth-first search below `start` (a group); appends the nodes down to the one found.
    bool AddNodesToScenePath(const PKeRef<TNxSceneNode>& start, const PKeRef<TNxSceneNode>& target);
    bool AddInstanceToScenePath(const PKeRef<TNxSceneNode>& start, UFRxInstance* instance);
    bool AddOccurrenceToScenePath(const PKeRef<TNxSceneNode>& start, UFRxOccurrence* occurrence);
    bool Search(const PKeRef<TNxSceneNode>& start, const TNxSceneNodeTester& tester, bool childrenFirst);

    TNxScenePath m_path{};
    bool m_valid = true;
    bool m_current = true;
    bool m_transient = false;
    bool m_local = false;
    /// The version the object was read from (not stored): its migrating fix-up and restore follow it.
    std::uint16_t m_storedVersion = kVersion;
};

/// The paths of one document segment that were stored as plain scene paths leaving their database: the
/// migrator turns them into references once the whole document is loaded.
class TNxNonLocalPersistentScenePathContext : public PKeSegmentMigrationContext {
public:
    using PKeSegmentMigrationContext::PKeSegmentMigrationContext;
    void Add(TNxPersistentScenePath* path) { m_paths.emplace_back(static_cast<PKeVMeta*>(path)); }
    const std::vector<PKeRef<PKeVMeta>>& Paths() const { return m_paths; }

private:
    std::vector<PKeRef<PKeVMeta>> m_paths{};
};

class TNxNonLocalPersistentScenePathToUFRxMigrator : public PKeSegmentMigrator {
public:
    TNxNonLocalPersistentScenePathToUFRxMigrator();
    WBxResult Migrate(PKeSegmentMigrationContext* context) override;
    PKeSegmentMigrationContext* AllocateContext(PKeSegment* segment) override;
    /// Contexts are keyed by the stored scene path's meta type.
    const void* ContextKey() const override;
    /// The one registered migrator.
    static TNxNonLocalPersistentScenePathToUFRxMigrator& Get();
};

PKeMetaType* _InitMeta(const TNxPersistentScenePath*);
PKeMetaType* _GetMeta(const TNxPersistentScenePath*);
