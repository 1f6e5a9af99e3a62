#pragma once

#include "wbx/String16.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PKeVMeta;
class PKeMetaType;
class PKeRefBase;
class PKeDatabase;
class PKeTerminator;

/// A storage segment: the memory of a set of objects that are saved, loaded and ended together.
/// Objects are allocated and freed singly; ending the segment runs its terminators and then deletes
/// every object still in it. The transient segments hold scratch objects, objects made with plain
/// `new`, and stand for every stack or static object.
class PKeSegment {
public:
    enum Flags : std::uint32_t {
        kTransient = 1u << 0,   ///< never stored
        kTransacted = 1u << 1,  ///< takes part in the host's undo and redo
        kTerminators = 1u << 2, ///< accepts terminators (a document segment)
    };

    /// A document segment of `database`, or a free-standing one when `database` is null.
    explicit PKeSegment(PKeDatabase* database = nullptr, std::uint32_t flags = kTerminators);
    PKeSegment(const PKeSegment&) = delete;
    PKeSegment& operator=(const PKeSegment&) = delete;
    /// Ends the segment (see End).
    virtual ~PKeSegment();

    bool IsTransient() const { return (m_flags & kTransient) != 0; }
    bool IsTransacted() const { return (m_flags & kTransacted) != 0; }
    /// Whether terminators can be registered here: true for document segments.
    bool AcceptsTerminators() const { return (m_flags & kTerminators) != 0; }
    std::uint32_t GetFlags() const { return m_flags; }
    PKeDatabase* GetDatabase() const { return m_database; }

    /// Memory for one object or array, aligned to 16 bytes. Never null; the block is tagged with this
    /// segment, so `PKe::SegmentOf` answers for any address inside it.
    void* Allocate(std::size_t bytes);
    /// Memory for `count` adjacent objects of `bytes` each, in one block: each object's memory is freed singly
    /// with `Free` (given its own address), and the block goes with the last of them. Never null.
    void* AllocateAdjacent(std::size_t bytes, std::uint32_t count);
    /// Frees a block of any segment (the block knows its own), or one object of an adjacent block. Memory that no
    /// segment holds (heap memory, or a block whose segment has ended) stops the process rather than corrupt a heap.
    static void Free(void* block);
    /// Gives up an object held only inside a cycle of counted objects: its handles die and the deletion
    /// listener hears of it, but no destructor runs; its memory goes when its segment ends.
    static void Abandon(PKeVMeta* object);
    /// The segment whose memory holds `address`, or null for stack, static and heap memory.
    static PKeSegment* HomeOf(const void* address) { return HomeOfAddress(reinterpret_cast<std::uintptr_t>(address)); }
    static PKeSegment* HomeOfAddress(std::uintptr_t address);

    /// Runs the terminators (reason given to each), then deletes the objects still in the segment,
    /// then frees its memory. The segment stays usable afterwards, empty.
    void End(std::uint32_t reason = 0);

    /// Registers a terminator; it is run and deleted when the segment ends, or deleted unrun with it.
    void AddTerminator(PKeTerminator* terminator);
    void RemoveTerminator(PKeTerminator* terminator);

    /// The live objects of the segment, in order of construction (stack and static objects excluded).
    std::vector<PKeVMeta*> Objects() const;
    std::size_t ObjectCount() const { return m_objectCount; }
    /// Bytes handed out and not yet freed.
    std::size_t BytesInUse() const { return m_bytesInUse; }

    struct Impl;

private:
    friend class PKeVMeta;
    void Enlist(PKeVMeta* object);
    void Delist(PKeVMeta* object);

    PKeDatabase* m_database = nullptr;
    std::uint32_t m_flags = 0;
    std::unique_ptr<Impl> m_impl;
    PKeVMeta* m_first = nullptr; ///< intrusive list of live objects
    PKeVMeta* m_last = nullptr;
    std::size_t m_objectCount = 0;
    std::size_t m_bytesInUse = 0;
    std::vector<PKeTerminator*> m_terminators;
    bool m_ending = false;
};

/// An object that a document segment calls when it ends. Lives in a segment; deleted by the segment.
class PKeTerminator {
public:
    PKeTerminator() = default;
    virtual ~PKeTerminator() = default;
    /// Called once when the segment ends; `reason` is the code given to `PKeSegment::End`.
    virtual void Terminate(std::uint32_t reason) = 0;

    static void* operator new(std::size_t bytes, PKeMetaType* meta, PKeSegment* segment);
    static void operator delete(void* block, PKeMetaType* meta, PKeSegment* segment);
    static void operator delete(void* block);
};

/// Queries on the kinds of segment.
struct PKeSegmentType {
    /// The document segment that holds `object`, or null when it lives in transient memory.
    static PKeSegment* FindDCSegment(const void* object) {
        PKeSegment* s = PKeSegment::HomeOf(object);
        return s && !s->IsTransient() ? s : nullptr;
    }
};

/// Storage services reachable from any address.
namespace PKe {

/// The segment holding the object at `address` (any address inside it, also while it is constructed
/// or destroyed); the transient segment for stack, static and foreign memory. Two table lookups.
PKeSegment* SegmentOf(const void* address);
/// The segment of a handle's target; for an unloaded target, the segment it will load into (null when
/// its database is not open); null for a null or dead handle.
PKeSegment* SegmentOf(const PKeRefBase& ref);

/// The process-wide transient segments: 0 is traversal scratch, 1 the application-global objects.
PKeSegment* TransientSegment(std::uint32_t which = 0);
/// The transient segment that serves `database` (one per open database, ended with it).
PKeSegment* TransientDocSegmentOf(PKeDatabase* database);

/// The database of the object at `address`, or null for transient memory.
PKeDatabase* DatabaseOf(const void* address);
/// The database of a handle's target; works on unloaded handles too.
PKeDatabase* DatabaseOf(const PKeRefBase& ref);

/// Deletes `object` with `deleter` once the current restore pass is over (at once when none runs).
void DeleteASAP(void* object, void (*deleter)(void*));

} // namespace PKe

/// Placement forms for plain data in a segment or next to an owner. Free the block with
/// `PKeSegment::Free` (or through a class-level `operator delete` of the object's class).
void* operator new(std::size_t bytes, PKeMetaType* meta, PKeSegment* segment);
void* operator new(std::size_t bytes, PKeMetaType* meta, const void* owner);
void operator delete(void* block, PKeMetaType* meta, PKeSegment* segment) noexcept;
void operator delete(void* block, PKeMetaType* meta, const void* owner) noexcept;

/// A value kept beside its owner, in the owner's segment, only while it differs from `none`: null stands for
/// `none`. Setting `none` frees the block.
template <class T> void PKeFreeOwnedValue(T*& slot) {
    if (!slot)
        return;
    slot->~T();
    PKeSegment::Free(slot);
    slot = nullptr;
}
template <class T> void PKeSetOwnedValue(T*& slot, const T& value, const T& none, const void* owner) {
    if (value == none)
        PKeFreeOwnedValue(slot);
    else if (!slot)
        slot = new (static_cast<PKeMetaType*>(nullptr), PKe::SegmentOf(owner)) T(value);
    else
        *slot = value;
}
