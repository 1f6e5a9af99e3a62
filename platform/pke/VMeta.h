#pragma once

#include "pke/Dump.h"
#include "pke/Segment.h"

#include <cstddef>
#include <cstdint>

class PKeMetaType;
class PKeMetaContext;
struct PKeIRef;

/// Data that another library attaches to a persistent object. The object owns it; the runtime calls its
/// fix-up after a load (the library that attaches it stores it).
class PKeAuxData {
public:
    virtual ~PKeAuxData() = default;
    /// Turns stored indices back into addresses after the segment is read.
    virtual void FixPtrs(PKeMetaContext& context) { (void)context; }
};

/// Holder of an object's auxiliary data, for classes without a persistence base. Owns what it holds.
class PKeAuxDataPtr {
public:
    PKeAuxDataPtr() = default;
    PKeAuxDataPtr(const PKeAuxDataPtr&) {}
    PKeAuxDataPtr& operator=(const PKeAuxDataPtr&) { return *this; }
    ~PKeAuxDataPtr() { delete m_data; }
    PKeAuxDataPtr& operator=(PKeAuxData* data) {
        if (data != m_data) {
            delete m_data;
            m_data = data;
        }
        return *this;
    }
    PKeAuxData* Get() const { return m_data; }

private:
    PKeAuxData* m_data = nullptr;
};

/// Root of every object the runtime types: it has a meta type, a storage segment, and may be the
/// target of handles. Objects are freed into their segment by the class-level `operator delete`.
class PKeVMeta : public IDumpObj {
public:
    PKeVMeta();
    /// A copy is a new object: it shares neither identity nor auxiliary data with its source.
    PKeVMeta(const PKeVMeta& other);
    PKeVMeta& operator=(const PKeVMeta&) { return *this; }
    /// Tells the deletion listener, then lets handles see the target as dead.
    virtual ~PKeVMeta();

    /// The registered meta type of the object's class (the nearest registered base when the class has
    /// none of its own).
    virtual PKeMetaType* GetMeta() const;
    /// Whether the runtime may delete the object now.
    virtual bool OkToDelete() const { return true; }
    /// The base names, then the meta type's name (the C++ class name for an object without a meta).
    void Dump_Name(std::vector<WBxString16>& names) const override;

    /// A transient object is never stored, whatever its class.
    void SetTransient(bool transient = true);
    bool IsTransient() const { return (m_state & kTransientObject) != 0; }

    void SetObAuxData(PKeAuxData* data);
    PKeAuxData* GetObAuxData() const { return m_aux; }

    /// The object's reference record; made on first use. Internal to handles; inline, since every handle
    /// made from an object asks for it.
    PKeIRef* GetIRef() const { return m_iref ? m_iref : MakeIRef(); }
    /// The record if one was made (no handle was ever made otherwise). Internal to handles.
    PKeIRef* PeekIRef() const { return m_iref; }
    /// Parts the object from its record, which keeps the object's hold (unloading).
    void DetachIRef() { m_iref = nullptr; }
    /// Takes over a record whose object was unloaded; false when the object already has one.
    bool AttachIRef(PKeIRef* record);
    /// The identity of the object: unique for the process, never reused, made on first use.
    std::uint64_t GetIdentity() const;

    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, PKeMetaType* meta, PKeSegment* segment);
    static void* operator new(std::size_t bytes, PKeMetaType* meta, const void* owner);
    static void* operator new(std::size_t bytes, void* place) { return place; }
    static void operator delete(void* block);
    static void operator delete(void* block, PKeMetaType* meta, PKeSegment* segment);
    static void operator delete(void* block, PKeMetaType* meta, const void* owner);
    static void operator delete(void*, void*) {}

private:
    friend class PKeSegment;
    /// What the destructor of this part does, without destroying the object (an ending segment's
    /// cycles of counted objects).
    void Abandon();
    PKeIRef* MakeIRef() const;
    enum : std::uint32_t { kTransientObject = 1u << 0, kInSegment = 1u << 1 };

    mutable PKeIRef* m_iref = nullptr;
    PKeAuxData* m_aux = nullptr;
    PKeSegment* m_segment = nullptr; ///< where the object lives when enlisted (not for stack objects)
    PKeVMeta* m_prev = nullptr;      ///< segment's list of live objects
    PKeVMeta* m_next = nullptr;
    std::uint32_t m_state = 0;
};

namespace PKe {
/// Called by every dying object, after its own destructors and before its handles see it dead, when
/// set. The notifier installs it to tell observers of the deletion. One listener for the process.
using DeletionListener = void (*)(PKeVMeta& dying);
void SetDeletionListener(DeletionListener listener);
DeletionListener GetDeletionListener();
} // namespace PKe
