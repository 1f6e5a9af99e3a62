/*
 * Writes the objects of a segment or database into one checksummed byte stream and rebuilds them
 * from it. Saving numbers the objects from 1, writes their records while pointers may still add
 * more, then appends the class and path tables and patches the header. Loading runs in phases over
 * all inputs: read and construct, turn stored indices into pointers, run the post-restore steps,
 * then run the segment migrators; a failure in any phase takes back everything the load made. A
 * database can also be unloaded into such a stream in memory and reloaded, with its handles
 * reattached by index. The active load, the restore depth and the queue of deferred deletions are
 * globals that nested loads share.
 */
#include "pke/Persist.h"

#include "pke/Checksum.h"
#include "pke/Clone.h"
#include "pke/CountedObj.h"
#include "pke/Database.h"
#include "pke/Migration.h"
#include "pke/Segment.h"
#include "pke/Stream.h"
#include "pke/VMeta.h"
#include "wbx/ReplaceFile.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <unordered_map>

namespace {

constexpr std::uint32_t kMagic = 0x53454B50u; // "PKES"
constexpr std::uint16_t kFormat = 1;
constexpr std::uint16_t kHasPathTable = 1;
// Magic 4, format 2, flags 2, two counts of 4 and three offsets of 8 bytes: 4 + 2 + 2 + 8 + 24 =
// 40. Saver::Write and ReadInput use the same fixed positions, so a change to the layout must be
// made in both.
constexpr std::size_t kHeaderBytes = 40;
constexpr std::size_t kTrailerBytes = 8;
// Class indices start at 0, so zero cannot stand for "none" as it does for objects. This value
// marks a missing parent and an embedded member without a stored class.
constexpr std::uint32_t kNoClass = 0xFFFFFFFFu;
/// The least an object record can take: its class index and the length of its first level.
constexpr std::size_t kMinRecordBytes = 8;
/// The least a class entry can take: GUID, version, parent, embedded count, name length.
constexpr std::size_t kMinClassBytes = 16 + 2 + 4 + 2 + 4;

WBxString16 Describe(const wchar_t* what, const WBxString16& name) {
    std::wstring text = what;
    text += L" ";
    text += name.c_str();
    return WBxString16(text);
}

// ---- deferred deletion and the load in progress ----

struct Deferred {
    void* object = nullptr;
    void (*deleter)(void*);
};
// Above zero while post-restore steps and segment migrators run. DeleteASAP then queues its work,
// and a nested load that succeeds leaves the queue to the outer pass.
int g_restoreDepth = 0;
std::vector<Deferred>& DeferredDeletions() {
    // Allocated once and not freed, so the queue stays usable while other static objects are
    // destroyed at exit.
    static auto* pending = new std::vector<Deferred>();
    return *pending;
}
void FlushDeferred() {
    auto& pending = DeferredDeletions();
    // A deleter may defer more; take them in order until none is left.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // A copy, because the deleter may append to the vector and move its storage.
        const Deferred d = pending[i];
        d.deleter(d.object);
    }
    pending.clear();
}

// ---- saving ----

class Saver final : public PKeStream::Io {
public:
    /// `references`, when given, gets the offset of every object index the stream stores.
    explicit Saver(const PKeSegment& segment, std::vector<std::size_t>* references = nullptr)
        : m_segment(segment), m_stream(PKeStream::Mode::kWrite, &m_context, const_cast<PKeSegment*>(&segment)),
          m_references(references) {
        m_stream.SetIo(this);
    }

    // Object and class counts are known only once the last record is written, so the header is
    // first filled with zeros and patched at the end. A failed stream ends the work early without
    // a header; callers must look at Result() before they use the bytes.
    void Write(const PKeDatabase* database) {
        m_objects.reserve(m_segment.ObjectCount());
        m_index.reserve(m_segment.ObjectCount());
        m_seeded.Reserve(m_segment.ObjectCount());
        // Every root gets its index before the first record is written, so a record can refer to a
        // root that comes later. Counted objects are left out here and enter only when a pointer
        // reaches them, so one that nobody points to is not stored.
        for (PKeVMeta* o : m_segment.Objects()) {
            if (!dynamic_cast<PKeCountedObj*>(o) && PKe::CanPersist(o))
                Enter(o);
        }
        m_stream.MutableBytes().reserve(std::size_t{64} * 1024);
        for (std::size_t i = 0; i < kHeaderBytes; ++i)
            m_stream.Write(std::uint8_t{0});
        // Saving a record can append to m_objects through IndexOf, so the size is read anew on
        // each turn and no iterator is held. With three roots, where the second points to an
        // unseen counted object, that object gets index 4 and its record follows the third root's.
        for (std::size_t i = 0; i < m_objects.size() && m_stream.IsOk(); ++i) {
            PKeVMeta* object = m_objects[i];
            PKeMetaType* meta = object->GetMeta();
            m_saving = meta;
            // The class index goes ahead of the record because the reader must construct the
            // object before it can load it.
            m_stream.Write(ClassIndexOf(meta));
            meta->_Save(object, m_stream);
        }
        if (!m_stream.IsOk())
            return;
        // ClassIndexOf adds classes as the records need them, so the table is complete only now
        // and has to follow the records.
        const std::uint64_t classOffset = m_stream.Tell();
        for (const Entry& e : m_classes) {
            const WBxGUID& g = e.meta->GetClassGUID();
            // ReadClassTable expects exactly this order of fields. It finds the class by the GUID;
            // the stored name serves only its error messages, so a renamed class still loads.
            m_stream.Write(g.Data1);
            m_stream.Write(g.Data2);
            m_stream.Write(g.Data3);
            m_stream.WriteBytes(g.Data4.data(), g.Data4.size());
            m_stream.Write(e.meta->GetRevID());
            m_stream.Write(e.parent);
            m_stream.Write(static_cast<std::uint16_t>(e.embedded.size()));
            for (std::uint32_t m : e.embedded)
                m_stream.Write(m);
            m_stream.Write(e.meta->GetName());
        }
        // Stays zero without a database. The reader goes by the kHasPathTable flag, not by this
        // value.
        std::uint64_t pathOffset = 0;
        if (database) {
            pathOffset = m_stream.Tell();
            m_stream.Write(database->NextPathIndex());
            m_stream.Write(static_cast<std::uint32_t>(database->ExternalizedPaths().size()));
            for (const auto& [index, entry] : database->ExternalizedPaths()) {
                m_stream.Write(index);
                m_stream.Write(entry.uses);
                m_stream.Write(entry.path);
            }
        }
        const std::uint64_t trailerOffset = m_stream.Tell();
        std::vector<std::uint8_t>& out = m_stream.MutableBytes();
        // memcpy stores the value in the host's byte order and needs no alignment; get32 and get64
        // in ReadInput mirror this.
        auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
        auto put64 = [&](std::size_t at, std::uint64_t v) { std::memcpy(out.data() + at, &v, 8); };
        put32(0, kMagic);
        const std::uint16_t format = kFormat;
        const std::uint16_t flags = database ? kHasPathTable : 0;
        std::memcpy(out.data() + 4, &format, 2);
        std::memcpy(out.data() + 6, &flags, 2);
        put32(8, static_cast<std::uint32_t>(m_objects.size()));
        put32(12, static_cast<std::uint32_t>(m_classes.size()));
        put64(16, classOffset);
        put64(24, pathOffset);
        put64(32, trailerOffset);
        // The sum covers the header too, so it must be taken after the last header field is
        // patched and before its own 8 bytes are appended.
        const std::uint64_t sum = PKe::StreamChecksum(out.data(), out.size());
        m_stream.WriteBytes(&sum, 8);
    }

    std::vector<std::uint8_t>& Bytes() { return m_stream.MutableBytes(); }
    /// Writes into `buffer`'s storage, emptied first, so that saving again into one vector does not grow
    /// a new one.
    void Reuse(std::vector<std::uint8_t>& buffer) {
        // Must run before Write, which expects to put the header at the start of the stream's
        // bytes.
        buffer.clear();
        m_stream.MutableBytes().swap(buffer);
    }
    const std::unordered_map<const PKeVMeta*, std::uint32_t>& Indices() const { return m_index; }

    std::uint32_t IndexOf(const PKeVMeta* object, bool pointer) override {
        // Recorded ahead of the null test, so the list of offsets also names the places where a 0
        // is stored.
        if (m_references)
            m_references->push_back(m_stream.Tell()); // the index is written next
        if (!object)
            return 0;
        // An object that already has an index is answered at once, for pointers and references
        // alike. This is also what ends cycles: an object is entered before its record is written,
        // so a pointer back to it finds the index.
        auto it = m_index.find(object);
        if (it != m_index.end())
            return it->second;
        // A pointer brings along a counted target, or one in transient memory that only the pointer
        // holds (that is how shared attributes and owned parts are saved); a reference brings nothing,
        // and neither does a pointer into another document.
        if (pointer && PKe::CanPersist(object) &&
            (dynamic_cast<const PKeCountedObj*>(object) || PKe::SegmentOf(object)->IsTransient()))
            return Enter(const_cast<PKeVMeta*>(object));
        // An object of another document has no index here, and a null in its place would load back as
        // nothing: the save fails instead. (References that cross documents on purpose keep their target by
        // database name and key, and write their handle only within the document.)
        if (PKeDatabase* other = PKe::DatabaseOf(static_cast<const void*>(object));
            other && other != m_segment.GetDatabase())
            m_stream.Fail(WBxErrorN(PKeStreamError::kForeignObject, ForeignObject(object, other)));
        else if (!other && PKe::CanPersist(object) && PKe::SegmentOf(object) != &m_segment)
            m_stream.Fail(WBxErrorN(PKeStreamError::kForeignObject, ForeignObject(object, nullptr)));
        // Reached after a failure, but also for a target within this document that was not
        // entered, such as a transient object. That one is stored as null and the save goes on.
        return 0;
    }
    const WBxResult& Result() const { return m_stream.Result(); }
    std::uint32_t IndexOfData(const void* data) override {
        if (m_references)
            m_references->push_back(m_stream.Tell());
        // m_seeded holds the addresses that SeedPtrs registered when Enter took in an object, so
        // only data of objects entered so far can be found here.
        return data ? m_seeded.Find(data) : 0;
    }
    std::uint32_t ClassIndexOf(PKeMetaType* meta) override {
        // The table is keyed by what CurrentInst returns, so metas that share a current instance
        // also share one entry.
        meta = meta->CurrentInst();
        auto it = m_classIndex.find(meta);
        if (it != m_classIndex.end())
            return it->second;
        // Parents and embedded member classes come first, so a reader can check every entry against
        // those before it.
        Entry e{meta, kNoClass, {}};
        if (PKeMetaType* parent = meta->GetParent())
            e.parent = ClassIndexOf(parent);
        for (std::uint16_t i = 0; i < meta->GetEmbeddedCount(); ++i) {
            PKeMetaType* m = meta->GetEmbeddedMT(i);
            // A missing or transient member class keeps its place in the list as kNoClass, so the
            // positions still match the embedded numbers. The reader turns it into a null at the
            // same position.
            e.embedded.push_back(m && !m->IsTransient() ? ClassIndexOf(m) : kNoClass);
        }
        // Taken after the recursive calls, which may have grown the table. For a new class with a
        // new parent and no members in an empty table, the parent gets 0 and the class gets 1.
        const auto index = static_cast<std::uint32_t>(m_classes.size());
        m_classes.push_back(std::move(e));
        m_classIndex.emplace(meta, index);
        return index;
    }
    PKeMetaType* ReaderMetaOfClass(std::uint32_t) override { return nullptr; }
    std::uint32_t ObjectCount() const override { return static_cast<std::uint32_t>(m_objects.size()); }

private:
    struct Entry {
        PKeMetaType* meta = nullptr;
        std::uint32_t parent = 0;
        std::vector<std::uint32_t> embedded;
    };
    std::uint32_t Enter(PKeVMeta* object) {
        // Appending before the size is read makes the first index 1 and leaves 0 for null. The
        // object must not have an index yet: nothing here checks, and emplace would keep the old
        // index while the object was listed twice.
        m_objects.push_back(object);
        const auto index = static_cast<std::uint32_t>(m_objects.size());
        m_index.emplace(object, index);
        object->GetMeta()->SeedPtrs(object, m_seeded, index);
        return index;
    }

    /// "class TNxGroupNode of the document part-B, referred to by class TNxGroupNode".
    WBxString16 ForeignObject(const PKeVMeta* object, const PKeDatabase* other) const {
        std::wstring text = L"class ";
        text += object->GetMeta()->GetName().c_str();
        if (other) {
            text += L" of the document ";
            text += other->GetName().c_str();
        } else {
            text += L" outside any document";
        }
        if (m_saving) {
            text += L", referred to by class ";
            text += m_saving->GetName().c_str();
        }
        return WBxString16(text);
    }

    const PKeSegment& m_segment;
    PKeMetaType* m_saving = nullptr; ///< the class of the object being written
    PKeMetaContext m_context;
    // Must stay declared after m_context, because the stream's constructor is given its address
    // and members are built in the order of declaration.
    PKeStream m_stream;
    std::vector<PKeVMeta*> m_objects;
    std::unordered_map<const PKeVMeta*, std::uint32_t> m_index;
    PKeAddrMap m_seeded;
    std::vector<Entry> m_classes;
    std::unordered_map<PKeMetaType*, std::uint32_t> m_classIndex;
    std::vector<std::size_t>* m_references = nullptr;
};

} // namespace

// ---- loading ----

struct PKe::LoadSession::Impl {
    // `registered` is the class as it is now. `reader` parses and constructs the stored form: the
    // same meta when the versions match, otherwise one made by MigrateInst, which `ownsReader`
    // marks for deletion in Release.
    struct ClassEntry {
        PKeMetaType* registered = nullptr;
        PKeMetaType* reader = nullptr;
        bool ownsReader = false;
        std::uint32_t parent = kNoClass;
        std::vector<PKeMetaType*> embedded; ///< readers of the stored embedded member classes
        /// What the context holds while a level of this class is in hand, made once with the table.
        PKeMetaContext::Frame frame{};
    };
    // Entries are appended in stored order, so the object with stored index 1 is at position 0.
    struct Loaded {
        void* object = nullptr;
        PKeMetaType* reader = nullptr;
    };

    struct Input final : PKeStream::Io {
        Input(std::span<const std::uint8_t> b, PKeSegment* s, PKeDatabase* d, PKeMetaContext* context)
            : bytes(b), segment(s), database(d), stream(PKeStream::Mode::kRead, context, s) {
            stream.SetIo(this);
            stream.SetInput(bytes.data(), bytes.size());
        }
        std::uint32_t IndexOf(const PKeVMeta*, bool) override { return 0; }
        std::uint32_t IndexOfData(const void*) override { return 0; }
        std::uint32_t ClassIndexOf(PKeMetaType*) override { return kNoClass; }
        PKeMetaType* ReaderMetaOfClass(std::uint32_t index) override {
            return index < classes.size() ? classes[index].reader : nullptr;
        }
        std::uint32_t ObjectCount() const override { return objectCount; }

        std::span<const std::uint8_t> bytes;
        PKeSegment* segment = nullptr;
        PKeDatabase* database = nullptr;
        PKeStream stream;
        std::uint32_t objectCount = 0;
        std::vector<ClassEntry> classes;
        std::unordered_map<const PKeMetaType*, std::uint32_t> byReader;
        /// Readers found in `byReader` lately, a slot per address, so that the levels of each object do not
        /// hash again; dropped with the readers.
        struct RecentReader {
            const PKeMetaType* reader = nullptr;
            const PKeMetaContext::Frame* frame = nullptr;
        };
        mutable std::array<RecentReader, 16> recentReaders{};
        PKeAddrVector addresses;
        std::vector<Loaded> objects;
        std::map<std::uint32_t, PKeDatabase::PathEntry> paths;
        std::uint32_t nextPathIndex = 1;
        bool hasPaths = false;
        std::vector<PKeIRef*>* reattach = nullptr; ///< records of an unloaded database, by stored index
        // The records that really took their object back, kept so that Fail can return exactly
        // those to the unloaded state.
        std::vector<PKeIRef*> reattached;
    };

    class Context final : public PKeMetaContext {
    public:
        explicit Context(Impl* owner) : m_owner(owner) {}
        Frame FrameFor(PKeMetaType* mt) const override {
            const Input* in = m_owner->current;
            if (!in || !mt)
                return PKeMetaContext::FrameFor(mt);
            // The low four address bits are dropped because aligned objects tend to share them.
            // Address 0x1230 gives 0x123 % 16 = slot 3, and 0x1240 gives slot 4. Two readers in
            // one slot displace each other, which costs another map lookup but cannot give a wrong
            // frame, since the reader is compared.
            Input::RecentReader& recent =
                in->recentReaders[(reinterpret_cast<std::uintptr_t>(mt) >> 4) % in->recentReaders.size()];
            if (recent.reader != mt) {
                const auto it = in->byReader.find(mt);
                if (it == in->byReader.end())
                    return PKeMetaContext::FrameFor(mt);
                recent = {mt, &in->classes[it->second].frame};
            }
            return *recent.frame;
        }
        // Stream and address table must change together, as stored indices count per input: index
        // 1 of one input is a different object from index 1 of another. Select an input before
        // loading, fixing or restoring its objects.
        void Select(Input* in) {
            m_owner->current = in;
            m_stream = in ? &in->stream : nullptr;
            m_addresses = in ? &in->addresses : &m_ownAddresses;
        }
        void ClearResult() { m_result = WBxResult(); }

    private:
        Impl* m_owner = nullptr;
    };

    Impl() : context(this) {}

    std::vector<std::unique_ptr<Input>> inputs;
    Input* current = nullptr;
    Context context;
    std::map<std::pair<PKeSegment*, const void*>, std::unique_ptr<PKeSegmentMigrationContext>> migrationContexts;
    // The map sorts by address, so this list is what keeps the order in which contexts were made;
    // Run migrates in that order.
    std::vector<std::pair<PKeSegment*, const void*>> contextOrder;
    bool ran = false;
    bool outermost = false; ///< not run inside another load (that one owns the packets)
    /// How to put back what restore steps changed in state that was there before the load.
    std::vector<std::function<void()>> undos;
    /// State the restore steps share (`PKe::LoadScratchSlot`).
    std::map<const void*, std::shared_ptr<void>> scratch;

    WBxResult ReadInput(Input& in);
    WBxResult ReadClassTable(Input& in, std::uint64_t offset, std::uint64_t end, std::uint32_t count);
    /// Undoes the load; the first `fixedInputs` inputs have had their pointers fixed.
    WBxResult Fail(const WBxResult& result, std::size_t fixedInputs);
    void Release();
};

namespace {
// The innermost load that is running, set and put back by Run. OnLoadFailure, LoadScratchSlot and
// SegmentMigrationContext reach the load through it, so restore steps need no session passed to
// them.
PKe::LoadSession::Impl* g_activeLoad = nullptr;
}

WBxResult PKe::LoadSession::Impl::ReadClassTable(Input& in, std::uint64_t offset, std::uint64_t end,
                                                 std::uint32_t count) {
    PKeStream& s = in.stream;
    s.Seek(static_cast<std::size_t>(offset));
    const std::size_t previous = s.PushLimit(static_cast<std::size_t>(end));
    // Sized once and not resized afterwards: every frame holds the address of its entry's embedded
    // list, and recentReaders holds addresses of frames, so moving the entries would leave those
    // pointers dangling.
    in.classes.resize(count);
    for (std::uint32_t i = 0; i < count && s.IsOk(); ++i) {
        WBxGUID g;
        s.Read(g.Data1);
        s.Read(g.Data2);
        s.Read(g.Data3);
        s.ReadBytes(g.Data4.data(), g.Data4.size());
        std::uint16_t version = 0;
        s.Read(version);
        ClassEntry& e = in.classes[i];
        s.Read(e.parent);
        std::uint16_t embeddedCount = 0;
        s.Read(embeddedCount);
        // Each member index takes 4 bytes. The count passes through CheckCount with that size
        // before it sizes the vector.
        embeddedCount = static_cast<std::uint16_t>(s.CheckCount(embeddedCount, 4));
        std::vector<std::uint32_t> embedded(embeddedCount);
        for (auto& m : embedded)
            s.Read(m);
        WBxString16 name;
        s.Read(name);
        if (!s.IsOk())
            break;
        // Only earlier entries are filled in, and the base check below follows the parent's
        // `registered` pointer. Entry 3 may name 0, 1 or 2, but not itself or entry 4.
        if (e.parent != kNoClass && e.parent >= i)
            return WBxErrorN(PKeStreamError::kBadClass, Describe(L"a class entry names a later parent:", name));
        PKeMetaType* meta = PKeMetaType::Find(g);
        if (!meta || meta->IsTransient())
            return WBxErrorN(PKeStreamError::kUnknownClass, Describe(L"unknown class", name));
        // If the class is at version 5 today, a stored 5 is read by the class itself, a stored 3
        // by a reader from MigrateInst, and a stored 6 is refused here.
        if (version > meta->GetRevID())
            return WBxErrorN(PKeStreamError::kNewerClass, Describe(L"stored by a newer version of class", name));
        // A stored parent may differ from today's, but must be one of the class's bases: its reader
        // runs on an object of this class.
        if (e.parent != kNoClass &&
            (in.classes[e.parent].registered == meta || !in.classes[e.parent].registered->IsMetaBaseOf(meta)))
            return WBxErrorN(PKeStreamError::kBadClass, Describe(L"a stored parent that is no base of", name));
        e.registered = meta;
        if (version == meta->GetRevID()) {
            e.reader = meta;
        } else {
            e.reader = meta->MigrateInst(version, 1);
            // Set along with the reader, so that Release deletes it even when a later entry makes
            // the load fail.
            e.ownsReader = e.reader != nullptr;
            if (!e.reader)
                return WBxErrorN(PKeStreamError::kBadClass, Describe(L"cannot read an older version of", name));
        }
        for (std::uint32_t m : embedded) {
            if (m != kNoClass && m >= i)
                return WBxErrorN(PKeStreamError::kBadClass, Describe(L"a class entry names a later member:", name));
            e.embedded.push_back(m == kNoClass ? nullptr : in.classes[m].reader);
        }
        e.frame = PKeMetaContext::Frame{e.reader, e.parent == kNoClass ? nullptr : in.classes[e.parent].reader,
                                        &e.embedded, 0};
        // If a table lists the same current class twice, emplace keeps the first entry for lookups
        // by reader.
        in.byReader.emplace(e.reader, i);
    }
    s.PopLimit(previous, static_cast<std::size_t>(end));
    return s.Result();
}

WBxResult PKe::LoadSession::Impl::ReadInput(Input& in) {
    const std::span<const std::uint8_t> b = in.bytes;
    // With at least 40 + 8 = 48 bytes present, the reads at fixed header positions below stay
    // inside the buffer.
    if (b.size() < kHeaderBytes + kTrailerBytes)
        return WBxErrorN(PKeStreamError::kBadHeader, L"the stream is too short");
    auto get32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    auto get64 = [&](std::size_t at) {
        std::uint64_t v;
        std::memcpy(&v, b.data() + at, 8);
        return v;
    };
    std::uint16_t format = 0, flags = 0;
    std::memcpy(&format, b.data() + 4, 2);
    std::memcpy(&flags, b.data() + 6, 2);
    if (get32(0) != kMagic)
        return WBxErrorN(PKeStreamError::kBadHeader, L"not an object stream");
    if (format > kFormat)
        return WBxErrorN(PKeStreamError::kNewerClass, L"the stream was written in a newer format");
    const std::uint32_t objectCount = get32(8);
    const std::uint32_t classCount = get32(12);
    const std::uint64_t classOffset = get64(16);
    const std::uint64_t pathOffset = get64(24);
    const std::uint64_t trailerOffset = get64(32);
    // For a stream of 1000 bytes the offset must be 992. The equality also proves that the offset
    // is in range before the checksum is read from it.
    if (trailerOffset != b.size() - kTrailerBytes)
        return WBxErrorN(PKeStreamError::kTruncated, L"the stream is cut short or has trailing bytes");
    std::uint64_t sum;
    std::memcpy(&sum, b.data() + trailerOffset, 8);
    if (sum != PKe::StreamChecksum(b.data(), static_cast<std::size_t>(trailerOffset)))
        return WBxErrorN(PKeStreamError::kChecksum, L"the stream's checksum does not match");
    const bool hasPaths = (flags & kHasPathTable) != 0;
    const std::uint64_t classEnd = hasPaths ? pathOffset : trailerOffset;
    // Past this test 40 <= classOffset <= classEnd <= trailerOffset holds, so the subtractions
    // below cannot wrap. Equal offsets are allowed and mean an empty section.
    if (classOffset < kHeaderBytes || classEnd < classOffset || classEnd > trailerOffset ||
        (hasPaths && pathOffset < classOffset))
        return WBxErrorN(PKeStreamError::kBadHeader, L"the stream's sections overlap");
    // Bounds the counts before they size any table. A classOffset of 200 leaves 160 bytes of
    // records, so at most 160 / 8 = 20 objects; a class section of 56 bytes holds at most 56 / 28
    // = 2 classes.
    if (objectCount > (classOffset - kHeaderBytes) / kMinRecordBytes ||
        classCount > (classEnd - classOffset) / kMinClassBytes)
        return WBxErrorN(PKeStreamError::kBadCount, L"more objects or classes than the stream can hold");
    in.objectCount = objectCount;
    in.hasPaths = hasPaths;
    if (WBxResult r = ReadClassTable(in, classOffset, classEnd, classCount); !r.IsOk())
        return r;

    PKeStream& s = in.stream;
    if (hasPaths) {
        s.Seek(static_cast<std::size_t>(pathOffset));
        const std::size_t previous = s.PushLimit(static_cast<std::size_t>(trailerOffset));
        s.Read(in.nextPathIndex);
        std::uint32_t count = 0;
        s.Read(count);
        count = s.CheckCount(count, 12);
        for (std::uint32_t i = 0; i < count && s.IsOk(); ++i) {
            std::uint32_t index = 0;
            PKeDatabase::PathEntry entry;
            s.Read(index);
            s.Read(entry.uses);
            s.Read(entry.path);
            // The zero test comes first, so a null index is not put in the map; emplace reports a
            // repeated one.
            if (index == 0 || !in.paths.emplace(index, std::move(entry)).second)
                s.Fail(WBxErrorN(PKeStreamError::kBadValue, L"a path table entry is repeated or null"));
        }
        s.PopLimit(previous, static_cast<std::size_t>(trailerOffset));
        if (!s.IsOk())
            return s.Result();
    }

    // Selected before the first object is made, so that frames, stream and addresses belong to
    // this input while its objects load.
    context.Select(&in);
    in.addresses.Reset(objectCount, &s);
    s.Seek(kHeaderBytes);
    const std::size_t previous = s.PushLimit(static_cast<std::size_t>(classOffset));
    in.objects.reserve(objectCount);
    for (std::uint32_t i = 1; i <= objectCount && s.IsOk(); ++i) {
        std::uint32_t classIndex = 0;
        s.Read(classIndex);
        if (!s.IsOk())
            break;
        if (classIndex >= in.classes.size()) {
            s.Fail(WBxErrorN(PKeStreamError::kBadClass, L"an object of no stored class"));
            break;
        }
        const ClassEntry& e = in.classes[classIndex];
        // An abstract class may well be in the table, as a parent of stored classes, but no object
        // can be of it.
        if (e.registered->IsAbstract()) {
            s.Fail(WBxErrorN(PKeStreamError::kAbstractClass,
                             Describe(L"an object of abstract class", e.registered->GetName())));
            break;
        }
        void* object = e.reader->Construct(in.segment);
        // An object made here is not yet in in.objects, where Fail would find it, so one that is
        // no PKeVMeta has to be destroyed on the spot.
        if (!object || !e.registered->AsVMeta(object)) {
            if (object)
                e.registered->Destroy(object);
            s.Fail(WBxErrorN(PKeStreamError::kAbstractClass,
                             Describe(L"cannot make an object of class", e.registered->GetName())));
            break;
        }
        in.addresses.Set(i, object, e.registered);
        // Listed before its fields are loaded, so that an object whose _Load fails halfway is
        // still cleaned up by Fail. From here until the fix-up its pointer fields may hold stored
        // indices.
        in.objects.push_back(Loaded{object, e.reader});
        e.reader->_Load(object, s);
    }
    if (s.IsOk() && s.Position() != classOffset)
        s.Fail(WBxErrorN(PKeStreamError::kBadCount, L"the object records do not fill their section"));
    s.PopLimit(previous, static_cast<std::size_t>(classOffset));
    return s.Result();
}

// The order of the steps matters: undos and packets need the loaded objects alive, handle records
// must leave their objects before those are deleted, and fields must hold no index when
// destructors run. Deleting the objects comes last.
WBxResult PKe::LoadSession::Impl::Fail(const WBxResult& result, std::size_t fixedInputs) {
    // State that was open before the load goes back first, while what the load made is still alive.
    // An undo may record another; those run too.
    while (!undos.empty()) {
        // The newest undo runs first, so each one finds the state its own change left. It is moved
        // out and popped before the call, because an undo recorded from inside may move the
        // vector's storage.
        std::function<void()> undo = std::move(undos.back());
        undos.pop_back();
        undo();
    }
    // Packets of migrations this load began are keyed by its objects: they end while those still live.
    // The outermost load drops the packets left over only after a success.
    auto* packets = PKeMigrationPacket::GetManager();
    for (auto& in : inputs) {
        for (const Loaded& l : in->objects) {
            // The loop counts on a packet's destructor taking it out of the manager; it would not
            // end otherwise. It searches anew after every delete because the old iterator is gone
            // by then.
            for (auto it = packets->find(l.object); it != packets->end() && it->first == l.object;
                 it = packets->find(l.object))
                delete it->second;
        }
    }
    // Records of an unloaded database go back to waiting for the next load.
    for (auto& in : inputs) {
        // storedIndex is left alone, so the next reload can find the object in the same image
        // again.
        for (PKeIRef* r : in->reattached) {
            if (r->target)
                r->target->DetachIRef();
            r->target = nullptr;
            r->state = PKeIRef::State::kUnloaded;
        }
        in->reattached.clear();
    }
    // Deferred deletions of this load go first; what is left is found through weak handles.
    FlushDeferred();
    std::vector<PKeRefBase> made;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Input* in = inputs[i].get();
        // Run passes 0 when reading failed, i + 1 when input i failed in its fix-up, and the
        // number of inputs when a later phase failed. With three inputs and a failure in the
        // fix-up of input 1, only input 2 is blanked here.
        if (i >= fixedInputs) {
            // Fields still hold stored indices: fix them to null so that no destructor follows one.
            context.Select(in);
            in->addresses.Blank();
            for (const Loaded& l : in->objects)
                l.reader->_vFixPtrs(l.object, context);
        }
        for (const Loaded& l : in->objects)
            made.emplace_back(static_cast<PKeVMeta*>(l.object));
        // Objects() returns nothing for this input from now on, so no caller is given a pointer to
        // an object about to be deleted.
        in->objects.clear();
    }
    context.Select(nullptr);
    PKeDeleteMade(made);
    return result;
}

// Runs at the end of a load and again from the session's destructor, so it must bear being
// repeated: `outermost` is cleared and the readers are nulled. The loaded objects themselves are
// not touched.
void PKe::LoadSession::Impl::Release() {
    undos.clear();
    scratch.clear();
    migrationContexts.clear();
    contextOrder.clear();
    // Packets that their migrations did not finish are dropped when the outermost load ends.
    if (outermost) {
        auto* manager = PKeMigrationPacket::GetManager();
        // A nested load must not do this, since the manager may hold packets that the outer load
        // still needs. As in Fail, every delete has to remove its entry from the manager.
        while (!manager->empty())
            delete manager->begin()->second;
        outermost = false;
    }
    for (auto& in : inputs) {
        in->recentReaders = {};
        for (ClassEntry& e : in->classes) {
            if (e.ownsReader)
                delete e.reader;
            e.reader = nullptr;
            e.ownsReader = false;
        }
    }
}

PKe::LoadSession::LoadSession() : m_impl(std::make_unique<Impl>()) {}
PKe::LoadSession::~LoadSession() { m_impl->Release(); }

// Only the span is kept, so the caller's bytes must stay alive and unchanged until Run returns.
// Without a database, a path table in the stream is checked but then dropped.
void PKe::LoadSession::Add(std::span<const std::uint8_t> bytes, PKeSegment& segment) {
    m_impl->inputs.push_back(std::make_unique<Impl::Input>(bytes, &segment, nullptr, &m_impl->context));
}

void PKe::LoadSession::Add(std::span<const std::uint8_t> bytes, PKeDatabase& database) {
    m_impl->inputs.push_back(std::make_unique<Impl::Input>(bytes, database.GetSegment(), &database, &m_impl->context));
}

std::vector<PKeVMeta*> PKe::LoadSession::Objects(std::size_t input) const {
    std::vector<PKeVMeta*> out;
    if (input < m_impl->inputs.size()) {
        // Takes only the object pointer; after Run the reader stored beside it may already have
        // been deleted.
        for (const Impl::Loaded& l : m_impl->inputs[input]->objects)
            out.push_back(static_cast<PKeVMeta*>(l.object));
    }
    return out;
}

// Each phase finishes for all inputs before the next one begins, so a post-restore step can follow
// pointers in objects of any input. One failing input takes back all of them, including those
// already complete.
WBxResult PKe::LoadSession::Run() {
    Impl& impl = *m_impl;
    if (impl.ran)
        return WBxErrorN(PKeStreamError::kBadValue, L"a load session runs once");
    impl.ran = true;
    Impl* outer = g_activeLoad;
    impl.outermost = outer == nullptr;
    g_activeLoad = &impl;
    // The destructor puts the outer load back on every way out, so a load started from inside
    // another one leaves the outer one active again.
    struct Restore {
        Impl* outer = nullptr;
        ~Restore() { g_activeLoad = outer; }
    } restore{outer};

    for (auto& in : impl.inputs) {
        if (WBxResult r = impl.ReadInput(*in); !r.IsOk()) {
            WBxResult out = impl.Fail(r, 0);
            impl.Release();
            return out;
        }
        // Handles of an unloaded database take their objects back before any pointer is fixed, so
        // that references made by the fix-up share their identity.
        if (in->reattach) {
            for (PKeIRef* r : *in->reattach) {
                // storedIndex was given out by the same Saver that wrote the image, so it names
                // the same object here. A record that finds no object, or is refused by it, stays
                // unattached, and Reload marks it dead.
                auto* object = static_cast<PKeVMeta*>(in->addresses.Address(r->storedIndex));
                if (object && object->AttachIRef(r))
                    in->reattached.push_back(r);
            }
        }
    }
    for (std::size_t i = 0; i < impl.inputs.size(); ++i) {
        Impl::Input* in = impl.inputs[i].get();
        impl.context.Select(in);
        for (const Impl::Loaded& l : in->objects) {
            l.reader->_vFixPtrs(l.object, impl.context);
            l.reader->FixPtrsAuxData(l.object, impl.context);
        }
        // Errors from the fix-ups gather in the stream and are looked at once per input, when all
        // its objects are done. That is why this input counts as fixed in the number passed to
        // Fail.
        if (!in->stream.IsOk()) {
            // Inputs after this one still hold stored indices.
            WBxResult out = impl.Fail(in->stream.Result(), i + 1);
            impl.Release();
            return out;
        }
    }
    WBxResult result;
    // From here DeleteASAP only queues, so a restore step cannot delete an object that these loops
    // have yet to visit.
    ++g_restoreDepth;
    for (auto& in : impl.inputs) {
        impl.context.Select(in.get());
        for (const Impl::Loaded& l : in->objects) {
            result.Merge(l.reader->_vPostRestore(l.object, impl.context));
            if (!result.IsOk())
                break;
        }
        result.Merge(in->stream.Result());
        if (!result.IsOk())
            break;
    }
    impl.context.Select(nullptr);
    if (result.IsOk()) {
        // The order of All() comes first, the order of the contexts second. If contexts were made
        // for the second migrator, then two for the first, the first migrator handles both of its
        // own before the second runs. A migrator whose context nobody asked for is not called.
        for (PKeSegmentMigrator* migrator : PKeSegmentMigrator::All()) {
            for (const auto& key : impl.contextOrder) {
                if (key.second == migrator->ContextKey()) {
                    result.Merge(migrator->Migrate(impl.migrationContexts[key].get()));
                    if (!result.IsOk())
                        break;
                }
            }
            if (!result.IsOk())
                break;
        }
    }
    // Lowered before Fail or FlushDeferred runs, so at the outermost level a deleter that calls
    // DeleteASAP deletes at once.
    --g_restoreDepth;
    if (!result.IsOk()) {
        WBxResult out = impl.Fail(result, impl.inputs.size());
        impl.Release();
        return out;
    }
    if (g_restoreDepth == 0)
        FlushDeferred();
    for (auto& in : impl.inputs) {
        // The path table waits in the input until everything has succeeded, so a failed load
        // leaves the database's own table as it was.
        if (in->database && in->hasPaths)
            in->database->SetExternalizedPaths(std::move(in->paths), in->nextPathIndex);
    }
    impl.Release();
    return {};
}

// ---- entry points ----

bool PKe::CanPersist(const PKeVMeta* object) {
    if (!object || object->IsTransient())
        return false;
    PKeMetaType* meta = object->GetMeta();
    // An object is stored only if ReadInput could make it again: ReadClassTable refuses transient
    // classes, and an abstract class cannot be constructed.
    return meta && !meta->IsTransient() && !meta->IsAbstract() && meta->CanConstruct();
}

namespace {
WBxResult Save(const PKeSegment& segment, const PKeDatabase* database, std::vector<std::uint8_t>& out,
               std::vector<std::size_t>* references) {
    if (references)
        references->clear();
    Saver saver(segment, references);
    saver.Reuse(out);
    saver.Write(database);
    // Moved back even after a failure, so the caller keeps the storage for the next save.
    out = std::move(saver.Bytes());
    // A failed save stopped partway; an empty vector cannot be mistaken for a stream.
    if (!saver.Result().IsOk())
        out.clear();
    return saver.Result();
}
} // namespace

WBxResult PKe::SaveSegment(const PKeSegment& segment, std::vector<std::uint8_t>& out) {
    return Save(segment, nullptr, out, nullptr);
}
WBxResult PKe::SaveDatabase(const PKeDatabase& database, std::vector<std::uint8_t>& out) {
    return Save(*database.GetSegment(), &database, out, nullptr);
}
WBxResult PKe::SaveSegment(const PKeSegment& segment, std::vector<std::uint8_t>& out,
                           std::vector<std::size_t>& referenceOffsets) {
    return Save(segment, nullptr, out, &referenceOffsets);
}
WBxResult PKe::SaveDatabase(const PKeDatabase& database, std::vector<std::uint8_t>& out,
                            std::vector<std::size_t>& referenceOffsets) {
    return Save(*database.GetSegment(), &database, out, &referenceOffsets);
}

WBxResult PKe::SaveDatabaseFile(const PKeDatabase& database, const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    // The whole stream exists in memory before the file is touched, so a failed save leaves an
    // existing file as it is.
    if (WBxResult r = SaveDatabase(database, bytes); !r.IsOk())
        return r;
    return WBx::ReplaceFile(path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            0644, PKeStreamError::kFile);
}

WBxResult PKe::LoadSegment(std::span<const std::uint8_t> bytes, PKeSegment& segment) {
    LoadSession session;
    session.Add(bytes, segment);
    return session.Run();
}

std::unique_ptr<PKeDatabase> PKe::LoadDatabase(std::span<const std::uint8_t> bytes, WBxResult* result,
                                               WBxString16 name) {
    // Declared before the session so that it outlives it. After a failure the pointer goes out of
    // scope and the half-built database goes with it.
    auto database = std::make_unique<PKeDatabase>(std::move(name));
    LoadSession session;
    session.Add(bytes, *database);
    WBxResult r = session.Run();
    if (result)
        *result = r;
    if (!r.IsOk())
        return nullptr;
    return database;
}

std::unique_ptr<PKeDatabase> PKe::LoadDatabaseFile(const std::filesystem::path& path, WBxResult* result) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (result)
            *result = WBxErrorN(PKeStreamError::kFile, L"cannot open the file");
        return nullptr;
    }
    // One read of the whole file where its size is known; the load checks and parses from that buffer.
    std::vector<std::uint8_t> bytes;
    std::error_code error;
    if (const std::uintmax_t size = std::filesystem::file_size(path, error); !error) {
        bytes.resize(static_cast<std::size_t>(size));
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Cut to what was really read. If the file shrank after its size was taken, the load sees
        // a short stream and refuses it, instead of parsing zeros at the end.
        bytes.resize(static_cast<std::size_t>(file.gcount()));
    } else {
        // Used where the system reports no size; the stream is then read to its end piece by
        // piece.
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return LoadDatabase(bytes, result, WBxString16::FromUtf8(path.string()));
}

// ---- unloading ----

namespace {
PKeVMeta* ResolveUnloaded(PKeIRef& record) {
    PKeDatabase* database = record.database;
    // Following a handle to one object brings back the whole database. If the reload fails, the
    // database stays unloaded with its image kept, so a later call can try again.
    if (!database || !database->IsUnloaded() || !database->Reload().IsOk())
        return nullptr;
    return record.state == PKeIRef::State::kLoaded ? record.target : nullptr;
}
} // namespace

WBxResult PKeDatabase::Unload() {
    if (m_unloaded)
        return {};
    // Saving comes first and detaches nothing, so a failure leaves the database loaded with its
    // handles in place.
    Saver saver(m_segment);
    saver.Write(this);
    if (!saver.Result().IsOk())
        return saver.Result();
    for (const auto& [object, index] : saver.Indices()) {
        PKeIRef* r = object->PeekIRef();
        if (!r || PKe::SegmentOf(object) != &m_segment)
            continue; // never referenced, or a counted object of another segment that stays
        // Each record leaves its object before the segment ends, so it does not go down with the
        // object. Its index into the image is all that is needed to find the object again.
        const_cast<PKeVMeta*>(object)->DetachIRef();
        r->target = nullptr;
        r->state = PKeIRef::State::kUnloaded;
        r->database = this;
        r->storedIndex = index;
        m_unloadedRecords.push_back(r);
    }
    m_image = std::move(saver.Bytes());
    PKeUnloadedResolverSlot() = &ResolveUnloaded;
    m_segment.End(0);
    m_unloaded = true;
    return {};
}

WBxResult PKeDatabase::Reload() {
    if (!m_unloaded)
        return {};
    // The session only views these bytes, so they are held in a local that is declared before it
    // and outlives it.
    const std::vector<std::uint8_t> image = std::move(m_image);
    m_image.clear();
    PKe::LoadSession session;
    session.Add(image, *this);
    // Must be set before Run, which reattaches the records right after reading the input and
    // before any pointer is fixed.
    session.m_impl->inputs.back()->reattach = &m_unloadedRecords;
    WBxResult r = session.Run();
    if (!r.IsOk()) {
        // Fail has already returned the attached records to the unloaded state; with the image
        // back as well, Reload can be called again.
        m_image = image;
        return r;
    }
    // Records whose object did not come back (not stored, or replaced) are dead.
    for (PKeIRef* record : m_unloadedRecords) {
        if (record->state == PKeIRef::State::kLoaded)
            continue; // the object holds it now
        record->state = PKeIRef::State::kDead;
        record->database = nullptr;
        // Comes last, because the record must not be touched once this hold on it is given up.
        record->Release();
    }
    m_unloadedRecords.clear();
    m_unloaded = false;
    return {};
}

// ---- deferred deletion and migration contexts ----

void PKe::DeleteASAP(void* object, void (*deleter)(void*)) {
    if (!object || !deleter)
        return;
    if (g_restoreDepth == 0) {
        deleter(object);
        return;
    }
    // The queue does not look for duplicates, so an object must be handed in only once; its
    // deleter would otherwise run twice.
    DeferredDeletions().push_back(Deferred{object, deleter});
}

bool PKe::InRestorePass() { return g_restoreDepth > 0; }

void PKe::OnLoadFailure(std::function<void()> undo) {
    // Outside a load there is nothing to take back, so the function is dropped without being
    // called.
    if (g_activeLoad && undo)
        g_activeLoad->undos.push_back(std::move(undo));
}

std::shared_ptr<void>* PKe::LoadScratchSlot(const void* key) {
    // The first call for a key makes an empty slot, which the caller fills. Map entries do not
    // move, so the pointer stays good until the load's Release clears the map.
    return g_activeLoad && key ? &g_activeLoad->scratch[key] : nullptr;
}

PKeSegmentMigrationContext* PKe::SegmentMigrationContext(PKeSegment* segment, const void* key, bool create) {
    PKe::LoadSession::Impl* load = g_activeLoad;
    if (!load || !segment || !key)
        return nullptr;
    const auto slot = std::make_pair(segment, key);
    auto it = load->migrationContexts.find(slot);
    if (it != load->migrationContexts.end())
        return it->second.get();
    PKeSegmentMigrator* owner = nullptr;
    for (PKeSegmentMigrator* m : PKeSegmentMigrator::All()) {
        if (m->ContextKey() == key)
            owner = m;
    }
    // `create` matters only for a key without a migrator. A registered migrator gets its context
    // made on the first request even when `create` is false.
    if (!owner && !create)
        return nullptr;
    // A key without a migrator gets the plain reference context. It serves the restore steps that
    // share it, and Run's migrator loop passes it by because no ContextKey matches.
    PKeSegmentMigrationContext* made =
        owner ? owner->AllocateContext(segment) : new PKeSegmentMigrationContextPKeRef(segment);
    load->migrationContexts.emplace(slot, std::unique_ptr<PKeSegmentMigrationContext>(made));
    load->contextOrder.push_back(slot);
    return made;
}

PKeSegmentMigrationContextPKeRef* PKe::SegmentMigrationContextPKeRef(PKeSegment* segment, const void* key,
                                                                     bool create) {
    // A migrator may allocate a context of another type. The result is then null, although the
    // context was made and stays registered with the load.
    return dynamic_cast<PKeSegmentMigrationContextPKeRef*>(SegmentMigrationContext(segment, key, create));
}
