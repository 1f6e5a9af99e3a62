#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class PKeDatabase;
class PKeSegment;
class PKeVMeta;

/// Saving and loading segments and databases. The byte form is described in docs/stream-format.md.
///
/// A save writes every storable object of the segment and the counted objects reachable from them;
/// references and pointers to anything else are written as null. A load reads one or more streams
/// together, in phases that span them all: every object is read, then every pointer is fixed, then
/// every object is restored, then the segment migrators run, then deferred deletions happen. A load
/// that fails at any step deletes what it made and changes nothing else.
namespace PKe {

/// Whether the object can be stored: a persistent class whose meta can construct it, and an object
/// not marked transient.
bool CanPersist(const PKeVMeta* object);

/// `out` is replaced by the stored form; its storage is reused, so saving again into one vector is cheap.
WBxResult SaveSegment(const PKeSegment& segment, std::vector<std::uint8_t>& out);
WBxResult SaveDatabase(const PKeDatabase& database, std::vector<std::uint8_t>& out);
/// Save as above, and list where the stream holds an object index: the byte offset of every stored reference
/// and pointer, null ones included, in the order written. Tools that check how a load takes damaged files
/// use it to name other objects there.
WBxResult SaveSegment(const PKeSegment& segment, std::vector<std::uint8_t>& out,
                      std::vector<std::size_t>& referenceOffsets);
WBxResult SaveDatabase(const PKeDatabase& database, std::vector<std::uint8_t>& out,
                       std::vector<std::size_t>& referenceOffsets);
/// Writes beside `path`, syncs, then replaces `path` in one step (`WBx::ReplaceFile`), so a reader sees the
/// old file or the new one, never a part, and a save that is killed or runs out of disk leaves the old file
/// whole and answers `PKeStreamError::kFile`.
WBxResult SaveDatabaseFile(const PKeDatabase& database, const std::filesystem::path& path);

/// Reads a segment stream into `segment` (which keeps whatever it already held).
WBxResult LoadSegment(std::span<const std::uint8_t> bytes, PKeSegment& segment);
/// A new database from a database stream; null with `result` set on failure.
std::unique_ptr<PKeDatabase> LoadDatabase(std::span<const std::uint8_t> bytes, WBxResult* result = nullptr,
                                          WBxString16 name = {});
std::unique_ptr<PKeDatabase> LoadDatabaseFile(const std::filesystem::path& path, WBxResult* result = nullptr);

/// During the restore or migration steps of a load: `undo` runs if that load then fails, the newest
/// first and before anything the load made is deleted. A restore that changes state which was there
/// before the load records here how to put it back. Outside a load the call does nothing.
void OnLoadFailure(std::function<void()> undo);

/// The slot of state that the restore steps of the current load share under `key` (the address of a
/// static of the user), empty until a step fills it and dropped when that load ends; null outside a
/// load. `LoadScratch<T>` is the typed form: a `T` made on first request.
std::shared_ptr<void>* LoadScratchSlot(const void* key);
template <class T> T* LoadScratch(const void* key) {
    std::shared_ptr<void>* slot = LoadScratchSlot(key);
    if (!slot)
        return nullptr;
    if (!*slot)
        *slot = std::make_shared<T>();
    return static_cast<T*>(slot->get());
}

/// Several streams read together, so their phases run as one.
class LoadSession {
public:
    LoadSession();
    ~LoadSession();
    LoadSession(const LoadSession&) = delete;
    LoadSession& operator=(const LoadSession&) = delete;

    /// Adds a segment stream to read into `segment`. The bytes must outlive `Run`.
    void Add(std::span<const std::uint8_t> bytes, PKeSegment& segment);
    /// Adds a database stream; its path table replaces the database's when the load succeeds.
    void Add(std::span<const std::uint8_t> bytes, PKeDatabase& database);
    /// Runs all phases; the first failure is returned and nothing read is kept.
    WBxResult Run();
    /// The objects read from input `input` in stored order (index 1 first), after a successful run.
    std::vector<PKeVMeta*> Objects(std::size_t input) const;

    struct Impl;

private:
    friend class ::PKeDatabase;
    std::unique_ptr<Impl> m_impl;
};

} // namespace PKe
