#pragma once

#include "pke/Segment.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct PKeIRef;

/// A document: a persistent segment with its own name and the table of paths that its objects refer
/// to outside it. The table is saved and loaded with the database.
class IFxInterfaceSet;

class PKeDatabase {
public:
    explicit PKeDatabase(WBxString16 name = {}, std::uint32_t segmentFlags = PKeSegment::kTerminators);
    PKeDatabase(const PKeDatabase&) = delete;
    PKeDatabase& operator=(const PKeDatabase&) = delete;
    ~PKeDatabase();

    const WBxString16& GetName() const { return m_name; }
    void SetName(WBxString16 name) { m_name = std::move(name); }
    /// The document segment; its objects are this database's.
    PKeSegment* GetSegment() { return &m_segment; }
    const PKeSegment* GetSegment() const { return &m_segment; }
    /// The transient segment of this database (scratch objects that end with it).
    PKeSegment* GetTransientSegment() { return &m_transient; }

    /// The host services of this document (not owned; null when the host gives none).
    IFxInterfaceSet* GetInterfaceSet() const { return m_interfaceSet; }
    void SetInterfaceSet(IFxInterfaceSet* services) { m_interfaceSet = services; }

    /// Externalised paths: each entry has a stable index (1 and up) and a use count. Adding a path
    /// already present counts it once more and returns its index; 0 is returned for an empty path.
    std::uint32_t AddExternalizedPath(const WBxString16& path);
    /// Drops one use; the entry is freed at its last use and its index is not reused.
    void ReleaseExternalizedPath(std::uint32_t index);
    /// The path of an index, or an empty string for an unknown index.
    WBxString16 GetExternalizedPath(std::uint32_t index) const;
    std::uint32_t GetExternalizedPathUseCount(std::uint32_t index) const;
    /// The index of a path (ignoring case), or 0.
    std::uint32_t FindExternalizedPath(const WBxString16& path) const;

    /// Drops the objects from memory, keeping their stored image: handles to them become unloaded and
    /// load the database again when followed (keeping their identity). Objects that cannot be stored
    /// die. Nothing changes when the image cannot be made.
    WBxResult Unload();
    bool IsUnloaded() const { return m_unloaded; }
    /// Reads the objects back; unloaded handles reach them again. Nothing changes on failure.
    WBxResult Reload();

    struct PathEntry {
        WBxString16 path;
        std::uint32_t uses = 0;
    };
    const std::map<std::uint32_t, PathEntry>& ExternalizedPaths() const { return m_paths; }
    /// Replaces the table (used by loading).
    void SetExternalizedPaths(std::map<std::uint32_t, PathEntry> paths, std::uint32_t nextIndex);
    std::uint32_t NextPathIndex() const { return m_nextPathIndex; }

private:
    WBxString16 m_name;
    PKeSegment m_segment;
    PKeSegment m_transient;
    std::map<std::uint32_t, PathEntry> m_paths;
    std::uint32_t m_nextPathIndex = 1;
    bool m_unloaded = false;
    std::vector<std::uint8_t> m_image;
    std::vector<PKeIRef*> m_unloadedRecords; ///< each holds the hold its object had

    IFxInterfaceSet* m_interfaceSet = nullptr;
};
