/*
 * Describes classes at run time and keeps a process-wide registry of these metas, searchable by
 * class GUID and by name and listed in order of registration. A meta is built first and entered by
 * `Register`; the lookups cannot find it before that, and its destructor takes its entries out
 * again. One mutex guards all three containers. The default operations on an object work through
 * its `PKeVMeta` part where `AsVMeta` yields one, while saving, loading and cloning are handed on
 * to a base meta.
 */
#include "pke/MetaType.h"

#include "pke/Stream.h"
#include "pke/VMeta.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

// Must read the same four fields as `GUIDEq`: a field used here but not compared there could put
// equal GUIDs in different buckets.
struct GUIDHash {
    std::size_t operator()(const WBxGUID& g) const {
        std::uint64_t h = g.Data1;
        h = h * 1000003u ^ g.Data2;
        h = h * 1000003u ^ g.Data3;
        for (unsigned char b : g.Data4)
            h = h * 1000003u ^ b;
        return static_cast<std::size_t>(h);
    }
};
struct GUIDEq {
    bool operator()(const WBxGUID& a, const WBxGUID& b) const {
        return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && a.Data4 == b.Data4;
    }
};

struct Registry {
    std::mutex lock;
    std::unordered_map<WBxGUID, PKeMetaType*, GUIDHash, GUIDEq> byGUID;
    std::unordered_map<WBxString16, PKeMetaType*> byName;
    std::vector<PKeMetaType*> order;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry(); // reached from start-up and exit: never destroyed
    return *registry;
}

bool IsNullGUID(const WBxGUID& g) {
    static const WBxGUID zero{};
    return GUIDEq()(g, zero);
}

} // namespace

// The transient bit is cleared here and set by the protected constructor, so `IsTransient` follows
// from the constructor used, whatever flags are passed. The embedded table starts with
// `embeddedCount` null slots, to be filled by `SetEmbeddedMT`.
PKeMetaType::PKeMetaType(const wchar_t* name, std::uint32_t objectSize, const WBxGUID* libraryGUID,
                         MakeGUIDFn makeClassGUID, std::uint16_t version, std::uint32_t flags, std::uint16_t,
                         PKeMetaType* parent, std::uint16_t embeddedCount, std::uint16_t, bool, const wchar_t*,
                         const wchar_t*)
    : m_name(name ? name : L""), m_objectSize(objectSize), m_libraryGUID(libraryGUID), m_version(version),
      m_flags(flags & ~kTransientMeta), m_parent(parent), m_embedded(embeddedCount, nullptr) {
    // Without a maker the GUID stays null. `SetClassGUID` can supply it, but has to run before
    // `Register`, which files the meta under the value it finds.
    if (makeClassGUID)
        makeClassGUID(&m_classGUID);
}

PKeMetaType::PKeMetaType(const wchar_t* name, std::uint32_t objectSize, std::uint32_t flags, PKeMetaType* parent)
    : m_name(name ? name : L""), m_objectSize(objectSize), m_flags(flags | kTransientMeta), m_parent(parent) {}

// `m_registered` is left out of the copy and so starts false: a migration copy shares name and
// GUID with its source, and its destructor must not touch the registry.
PKeMetaType::PKeMetaType(const PKeMetaType& other, std::uint16_t)
    : m_load(other.m_load), m_fixPtrs(other.m_fixPtrs), m_postRestore(other.m_postRestore), m_name(other.m_name),
      m_objectSize(other.m_objectSize), m_libraryGUID(other.m_libraryGUID), m_classGUID(other.m_classGUID),
      m_version(other.m_version), m_flags(other.m_flags), m_parent(other.m_parent), m_embedded(other.m_embedded) {}

PKeMetaType::~PKeMetaType() {
    if (m_registered) {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        // Only the entries that name this meta: another class's stay.
        if (auto it = r.byGUID.find(m_classGUID); it != r.byGUID.end() && it->second == this)
            r.byGUID.erase(it);
        if (auto it = r.byName.find(m_name); it != r.byName.end() && it->second == this)
            r.byName.erase(it);
        r.order.erase(std::remove(r.order.begin(), r.order.end(), this), r.order.end());
    }
}

bool PKeMetaType::Register() {
    if (m_registered)
        return true;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (auto it = r.byName.find(m_name); it != r.byName.end()) {
        // Two classes of one name would share a stored name and every lookup by it: a fault of the build,
        // which no run can repair.
        std::fprintf(stderr, "Two classes are registered under the name %s: the program stops.\n",
                     m_name.ToUtf8().c_str());
        std::abort();
    }
    // Transient metas and those with a null GUID are entered by name only. Two such metas would
    // otherwise collide on the same key.
    if (!IsTransient() && !IsNullGUID(m_classGUID)) {
        auto [it, fresh] = r.byGUID.emplace(m_classGUID, this);
        // On a refusal nothing has been entered under the name and `m_registered` is still false,
        // so the refused meta's destructor leaves the first owner's entries alone.
        if (!fresh)
            return it->second == this;
    }
    r.byName.emplace(m_name, this);
    r.order.push_back(this);
    m_registered = true;
    return true;
}

// Returns a copy taken under the lock, so the caller can walk it while others register. The
// pointers are not owned and last only as long as their metas.
std::vector<PKeMetaType*> PKeMetaType::RegisteredInOrder() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.order;
}

PKeMetaType* PKeMetaType::Find(const WBxGUID& classGUID) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byGUID.find(classGUID);
    return it == r.byGUID.end() ? nullptr : it->second;
}

PKeMetaType* PKeMetaType::FindByName(const WBxString16& name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

// Climbs the parents of `other`, starting with `other` itself, so a class counts as its own base
// and a null `other` gives false. Both sides are also compared through `CurrentInst`, which is not
// const, hence the casts.
bool PKeMetaType::IsMetaBaseOf(const PKeMetaType* other) const {
    const PKeMetaType* self = const_cast<PKeMetaType*>(this)->CurrentInst();
    for (const PKeMetaType* m = other; m; m = m->m_parent) {
        if (m == self || const_cast<PKeMetaType*>(m)->CurrentInst() == self)
            return true;
    }
    return false;
}

std::uint32_t PKeMetaType::Depth() const {
    std::uint32_t depth = 0;
    for (const PKeMetaType* m = m_parent; m; m = m->m_parent)
        ++depth;
    return depth;
}

void PKeMetaType::SetEmbeddedMT(std::uint16_t slot, PKeMetaType* meta) {
    // Grows the table on demand: setting slot 3 in a table of 2 makes it 4 long, and slot 2 reads
    // as null until it is set.
    if (slot >= m_embedded.size())
        m_embedded.resize(slot + 1u, nullptr);
    m_embedded[slot] = meta;
}

PKeMetaType* PKeMetaType::MigrateInst(std::uint16_t storedVersion, std::uint16_t count) {
    auto* copy = new (count ? count - 1u : 0u, true) PKeMetaType(*this, count);
    copy->SetVersionForMigration(storedVersion);
    return copy;
}

void* PKeMetaType::Construct(PKeSegment*) { return nullptr; }
void* PKeMetaType::Construct(PKeSegment*, std::uint32_t) { return nullptr; }
void PKeMetaType::SeedPtrs(void* object, PKeAddrMap& map, std::uint32_t index) { map.Add(object, index); }
// The base comes from the stream's current context, not from `m_parent`, so the context must
// already be set for this level.
void PKeMetaType::Save(void* object, PKeStream& stream) {
    // A runtime base level stores nothing of its own; its parent part first.
    if (PKeMetaType* base = stream.GetMetaContext()->GetBaseMT())
        base->_Save(object, stream);
}
// When the object has no `PKeVMeta` part the data is deleted here, so a caller must not use it
// after the call.
void PKeMetaType::SetObAuxData(void* object, PKeAuxData* data) {
    if (PKeVMeta* v = AsVMeta(object))
        v->SetObAuxData(data);
    else
        delete data;
}
PKeAuxData* PKeMetaType::GetObAuxData(void* object) {
    PKeVMeta* v = AsVMeta(object);
    return v ? v->GetObAuxData() : nullptr;
}
bool PKeMetaType::CloneEnabled(const void*) const { return !IsTransient(); }
// Climbs by `m_parent`, unlike `Save`. A meta without a parent copies nothing and returns a
// default result.
WBxResult PKeMetaType::Clone(const void* source, void* clone, PKeCloneCommander* commander) {
    if (PKeMetaType* base = m_parent)
        return base->_Clone(source, clone, commander);
    return {};
}
WBxResult PKeMetaType::PostClone(void* clone, void* source, PKeCloneCommander* commander) {
    if (PKeMetaType* base = m_parent)
        return base->_PostClone(clone, source, commander);
    return {};
}
void PKeMetaType::FixPtrsAuxData(void* object, PKeMetaContext& context) {
    if (PKeAuxData* aux = GetObAuxData(object))
        aux->FixPtrs(context);
}
// An object without a `PKeVMeta` part has nobody to object, so the answer is yes.
bool PKeMetaType::OkToDelete(void* object) {
    PKeVMeta* v = AsVMeta(object);
    return !v || v->OkToDelete();
}
// The plain cast from `void*` adjusts nothing; it is right only because callers pass the canonical
// address, which is that of the `PKeVMeta` part itself.
PKeVMeta* PKeMetaType::AsVMeta(void* object) const {
    // The runtime's own bases are all `PKeVMeta`; `PKeMeta<T>` answers for its class.
    return IsTransient() || (m_flags & kEmbeddedValue) ? nullptr : static_cast<PKeVMeta*>(object);
}
void PKeMetaType::Destroy(void* object) {
    if (PKeVMeta* v = AsVMeta(object))
        delete v;
}

void PKeMetaType::LoadMigrate(void* object, PKeStream& stream) {
    if (PKeMetaType* base = stream.GetMetaContext()->GetBaseMT())
        base->_Load(object, stream);
}

// The extra count needs no room here, since the embedded slots live in the `m_embedded` vector.
void* PKeMetaType::operator new(std::size_t bytes, std::size_t, bool) { return ::operator new(bytes); }
void PKeMetaType::operator delete(void* block) { ::operator delete(block); }
// Pairs with the placement form of new: the language calls it when a constructor throws inside
// `new (n, true)`.
void PKeMetaType::operator delete(void* block, std::size_t, bool) { ::operator delete(block); }

PKeTransientMetaType::PKeTransientMetaType(const wchar_t* name, std::uint32_t objectSize, std::uint32_t flags,
                                           std::uint16_t, PKeMetaType* parent, std::uint16_t, std::uint16_t, bool)
    : PKeMetaType(name, objectSize, flags, parent) {}

bool PKeTransientMetaType::Register() { return PKeMetaType::Register(); }

PKeMetaType* _GetMeta(const void*) {
    // The initialiser runs once, even with several threads arriving together. The meta is never
    // deleted, and registering it claims the name `void`: another meta of that name would stop the
    // program.
    static PKeTransientMetaType* untyped = [] {
        auto* m = new PKeTransientMetaType(L"void", 0, 0, 0, nullptr, 0, 0);
        m->Register();
        return m;
    }();
    return untyped;
}
