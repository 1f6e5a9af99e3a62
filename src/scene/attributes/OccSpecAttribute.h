#pragma once

#include "pke/Allocator.h"
#include "pke/Migration.h"
#include "pke/Ref.h"
#include "scene/attributes/Attribute.h"

#include <vector>

class TNxPersistentScenePath;
class UFRxOccurrence;

/// Base of the scene attributes that can be bound to one occurrence below their holder (the pending path,
/// from the holder's child down to the occurrence) instead of the holder's whole subtree, and switched off
/// below other occurrences (exception paths, also relative to the holder). The paths are stored scene paths
/// owned by the attribute and made in its segment; a transient attribute keeps them as plain scene paths.
class TNxOccSpecAttribute : public TNxAttribute {
public:
    using StoredPaths = std::vector<PKeRef<TNxPersistentScenePath>, PKeAllocator<PKeRef<TNxPersistentScenePath>>>;

    TNxOccSpecAttribute();
    explicit TNxOccSpecAttribute(const PKeStream*);
    /// Copies the stored paths themselves, so that a pending path that does not resolve now still names its
    /// occurrence in the copy, and unresolved exception paths are kept.
    TNxOccSpecAttribute(const TNxOccSpecAttribute& other);
    TNxOccSpecAttribute& operator=(const TNxOccSpecAttribute& other);
    ~TNxOccSpecAttribute() override;
    bool operator==(const TNxOccSpecAttribute& other) const;
    bool operator!=(const TNxOccSpecAttribute& other) const { return !(*this == other); }

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    /// Never null: the shared empty path without a pending path.
    const TNxScenePath* GetOccurrencePath() const override;
    /// The scene paths of the exception paths that resolve now.
    PathVector GetExceptionPaths() const override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    bool HasBadPendingPathTarget() const override;
    bool HasBadExceptionPathTarget() const override;

    /// An empty path removes the pending path.
    virtual void SetPendingPath(const TNxScenePath& path);
    /// An empty path is ignored.
    virtual void AddExceptionPath(const TNxScenePath& path);
    virtual void AddExceptionPaths(const PathVector& paths);
    /// Removes the first stored exception path that resolves to `path`.
    virtual void RemoveExceptionPath(const TNxScenePath& path);
    using TNxAttribute::InvalidatePaths;
    /// Makes every stored path rebuild its scene path on next use.
    virtual void InvalidatePaths();
    /// Whether a light-weight node leaves this attribute out when its occurrence path is not local.
    virtual bool SkipInLWG() const;

    void ClearExceptionPaths();
    /// The pending path object, or null.
    TNxPersistentScenePath* GetPersistentOccurrencePath() const;
    /// The stored exception path at `index`, or null.
    TNxPersistentScenePath* GetPersistentExceptionPath(std::size_t index) const;
    std::size_t GetPersistentExceptionPathCount() const { return m_exceptionPaths.size(); }
    UFRxOccurrence* GetUFRxOccurrence() const;
    /// True without a pending path.
    bool IsLocal() const;
    bool IsTransient() const { return m_transient; }
    void SetTransient(bool transient);

    // Stored form (version 3; 0 to 2 are migrated).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxOccSpecAttribute* clone, PKeCloneCommander* commander) const;

protected:
    /// The occurrence-specific lines of the dump and the XML form, for subclasses that write their own.
    void AddPathsToDump(CStringArray& lines) const;

private:
    TNxPersistentScenePath* MakePath(const TNxPersistentScenePath* copyOf) const;
    void CopyPathsFrom(const TNxOccSpecAttribute& other);
    void DestroyPending();

    PKeRef<TNxPersistentScenePath> m_pendingPath{};
    StoredPaths m_exceptionPaths{};
    bool m_transient = false;
};

/// Carries the one exception path of an older stored form from its reading to the attribute's restore.
class TNxExceptionPathMigrationPacket : public PKeMigrationPacket {
public:
    explicit TNxExceptionPathMigrationPacket(const void* key) : PKeMigrationPacket(key) {}
    /// The stored index until fix-up, then the path (owned by nobody until the restore takes it).
    TNxPersistentScenePath* m_path = nullptr;
};

PKeMetaType* _InitMeta(const TNxOccSpecAttribute*);
PKeMetaType* _GetMeta(const TNxOccSpecAttribute*);
