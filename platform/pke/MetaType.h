#pragma once

#include "wbx/GUID.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PKeStream;
class PKeMetaContext;
class PKeCloneCommander;
class PKeAddrMap;
class PKeSegment;
class PKeAuxData;
class PKeVMeta;

/// The runtime's description of a class: name, identity, stored version, flags, meta parent, the metas
/// of its embedded value members, and the operations the runtime runs on an object of the class.
///
/// Objects are passed to the operations as `void*` in their canonical form: the address of the
/// `PKeVMeta` part for classes derived from `PKeVMeta`, the object's own address for other classes.
/// `PKeMeta<T>` turns that back into a `T*` with typed thunks, so a class with two bases, or one whose
/// meta parent is not its C++ base, is reached at the right address.
class PKeMetaType {
public:
    using LoadFn = void (*)(void* object, PKeStream& stream);
    using FixPtrsFn = void (*)(void* object, PKeMetaContext& context);
    using PostRestoreFn = WBxResult (*)(void* object, PKeMetaContext& context);
    using MakeGUIDFn = void (*)(WBxGUID* out);

    /// Flag bits. The registration passes them unchanged; the runtime reads these.
    enum Flag : std::uint32_t {
        kIdentity = 0x10,         ///< objects have an identity (`PKeIDed` descendants)
        kMigrationCopy = 0x40,    ///< a copy made to read an older stored version
        kEmbeddedValue = 0x200,   ///< stored only inside another object
        kAbstract = 0x8000,       ///< no object of exactly this class exists
        kTransientMeta = 1u << 30 ///< set by the runtime for transient metas
    };

    /// A persistent meta. `hasParent` must be 1 exactly when `parent` is set.
    PKeMetaType(const wchar_t* name, std::uint32_t objectSize, const WBxGUID* libraryGUID, MakeGUIDFn makeClassGUID,
                std::uint16_t version, std::uint32_t flags, std::uint16_t reserved, PKeMetaType* parent,
                std::uint16_t embeddedCount, std::uint16_t hasParent, bool reservedFlag = true,
                const wchar_t* reservedText1 = nullptr, const wchar_t* reservedText2 = nullptr);
    /// A migration copy of `other` (version and entries are set by the caller).
    PKeMetaType(const PKeMetaType& other, std::uint16_t count);
    PKeMetaType& operator=(const PKeMetaType&) = delete;
    virtual ~PKeMetaType();

    /// Enters the meta in the process-wide registry (by class GUID and by name). Registering a second
    /// meta for the same GUID is refused (returns false). A second meta of a name already registered is a
    /// fault of the build: the program stops, saying so. A meta's end removes only its own entries.
    bool Register();

    const WBxString16& GetName() const { return m_name; }
    std::uint32_t GetObjectSize() const { return m_objectSize; }
    const WBxGUID& GetClassGUID() const { return m_classGUID; }
    const WBxGUID* GetLibraryGUID() const { return m_libraryGUID; }
    std::uint16_t GetRevID() const { return m_version; }
    std::uint32_t GetFlags() const { return m_flags; }
    PKeMetaType* GetParent() const { return m_parent; }
    bool IsTransient() const { return (m_flags & kTransientMeta) != 0; }
    bool IsAbstract() const { return (m_flags & kAbstract) != 0; }

    /// True when `other` is this class or derives from it (through meta parents; migration copies
    /// count as their registered meta).
    bool IsMetaBaseOf(const PKeMetaType* other) const;
    /// Number of meta parents above this one.
    std::uint32_t Depth() const;

    /// Table of embedded member metas, one slot per embedded member in member order.
    std::uint16_t GetEmbeddedCount() const { return static_cast<std::uint16_t>(m_embedded.size()); }
    PKeMetaType* GetEmbeddedMT(std::uint16_t slot) const {
        return slot < m_embedded.size() ? m_embedded[slot] : nullptr;
    }
    void SetEmbeddedMT(std::uint16_t slot, PKeMetaType* meta);

    LoadFn m_load = nullptr;
    FixPtrsFn m_fixPtrs = nullptr;
    PostRestoreFn m_postRestore = nullptr;

    // ---- virtual operations ----
    /// The registered meta of the class (a migration copy answers with its registered meta).
    virtual PKeMetaType* CurrentInst() { return this; }
    /// A new meta that reads objects stored at `storedVersion`; the caller owns it.
    virtual PKeMetaType* MigrateInst(std::uint16_t storedVersion, std::uint16_t count);
    /// One object in the state of its load constructor, in `segment`; null for an abstract class or
    /// when the class cannot be constructed. Returns the object's canonical address.
    virtual void* Construct(PKeSegment* segment);
    /// `count` adjacent objects in one block; null for a count of 0.
    virtual void* Construct(PKeSegment* segment, std::uint32_t count);
    virtual void SeedPtrs(void* object, PKeAddrMap& map, std::uint32_t index);
    /// Writes the object's class part (with its bases).
    virtual void Save(void* object, PKeStream& stream);
    virtual void SetObAuxData(void* object, PKeAuxData* data);
    virtual PKeAuxData* GetObAuxData(void* object);
    virtual bool CloneEnabled(const void* object) const;
    virtual WBxResult Clone(const void* source, void* clone, PKeCloneCommander* commander);
    virtual WBxResult PostClone(void* clone, void* source, PKeCloneCommander* commander);
    virtual void FixPtrsAuxData(void* object, PKeMetaContext& context);
    /// Whether the runtime may delete the object now.
    virtual bool OkToDelete(void* object);
    virtual bool IsRealMetaType() const { return true; }
    /// Whether `Construct` can make an object of the class.
    virtual bool CanConstruct() const { return false; }
    /// The `PKeVMeta` part of an object of this class, or null when the class has none.
    virtual PKeVMeta* AsVMeta(void* object) const;
    /// Destroys and frees an object made by `Construct`.
    virtual void Destroy(void* object);

    // ---- running a level on an object (with the context set for this level) ----
    /// Reads this class level: a length-prefixed record through the Load entry. Unread bytes of the
    /// level are skipped; an overrun fails the stream.
    virtual void _Load(void* object, PKeStream& stream);
    void _Save(void* object, PKeStream& stream);
    void _vFixPtrs(void* object, PKeMetaContext& context);
    WBxResult _vPostRestore(void* object, PKeMetaContext& context);
    WBxResult _Clone(const void* source, void* clone, PKeCloneCommander* commander);
    WBxResult _PostClone(void* clone, void* source, PKeCloneCommander* commander);

    /// The shared Load of a class that stores nothing of its own: the base part only.
    static void LoadMigrate(void* object, PKeStream& stream);

    /// Storage of metas (the count is the number of extra embedded slots; unused here).
    static void* operator new(std::size_t bytes, std::size_t extra = 0, bool flag = false);
    static void operator delete(void* block);
    static void operator delete(void* block, std::size_t extra, bool flag);

    /// The registered meta of a class GUID or name, or null.
    static PKeMetaType* Find(const WBxGUID& classGUID);
    static PKeMetaType* FindByName(const WBxString16& name);
    /// Every registered meta, in the order of registration.
    static std::vector<PKeMetaType*> RegisteredInOrder();

protected:
    /// For `PKeTransientMetaType`.
    PKeMetaType(const wchar_t* name, std::uint32_t objectSize, std::uint32_t flags, PKeMetaType* parent);

private:
    WBxString16 m_name;
    std::uint32_t m_objectSize = 0;
    const WBxGUID* m_libraryGUID = nullptr;
    WBxGUID m_classGUID{};
    std::uint16_t m_version = 0;
    std::uint32_t m_flags = 0;
    PKeMetaType* m_parent = nullptr;
    std::vector<PKeMetaType*> m_embedded;
    bool m_registered = false;

protected:
    /// Turns a fresh copy into the reader of objects stored at `storedVersion`.
    void SetVersionForMigration(std::uint16_t storedVersion) {
        m_version = storedVersion;
        m_flags |= kMigrationCopy;
    }

public:
    /// Sets the class GUID (for metas built from a table row rather than a maker function).
    void SetClassGUID(const WBxGUID& guid) { m_classGUID = guid; }
};

/// A meta for a class that is typed for the runtime but never stored.
class PKeTransientMetaType : public PKeMetaType {
public:
    PKeTransientMetaType(const wchar_t* name, std::uint32_t objectSize, std::uint32_t flags, std::uint16_t reserved,
                         PKeMetaType* parent, std::uint16_t embeddedCount, std::uint16_t hasParent,
                         bool reservedFlag = true);
    bool Register();
    PKeMetaType* MigrateInst(std::uint16_t, std::uint16_t) override { return nullptr; }
    void* Construct(PKeSegment*) override { return nullptr; }
    void* Construct(PKeSegment*, std::uint32_t) override { return nullptr; }
    void Save(void*, PKeStream&) override {}
    WBxResult Clone(const void*, void*, PKeCloneCommander*) override { return {}; }
    WBxResult PostClone(void*, void*, PKeCloneCommander*) override { return {}; }
};

/// The untyped meta: plain data (numbers, references, plain pointers).
PKeMetaType* _GetMeta(const void*);
