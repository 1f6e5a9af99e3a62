// Stored forms, migrations and clones of the geometry data sets.

#include "displaylist/data/DataSets.h"
#include "displaylist/data/ImageSet.h"
#include "graphics/CustomNodeMapMgr.h"
#include "persistence/MetaTypes.h"
#include "pke/BulkCopy.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "qg/ValueMetas.h"
#include "scene/nodes/SceneNode.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// ---- meta types, a row per class ----

namespace {
// One value for every row made by the macro below.
constexpr std::uint32_t kDataSetFlags = 0xF18;
// Finds the meta of an embedded value class by overload, through a typed null pointer that is
// never read. Its address is also listed in the rows below, and LoadFloatRecords compares its
// result with the class found in the stream.
template <class T> PKeMetaType* MetaOfValue() { return _InitMeta(static_cast<const T*>(nullptr)); }

// Gives 0, the oldest version, when there is no context or no meta. The migrations then read the
// base part alone, since version 0 stored no arrays.
std::uint16_t StoredVersion(const PKeMetaContext* context) {
    const PKeMetaType* meta = context ? context->GetMT() : nullptr;
    return meta ? meta->GetRevID() : 0;
}
/// The runtime's vector of embedded values for arrays of float records (colours, points, vectors,
/// texture coordinates), moved without a meta call per element: each element is its class's level
/// record, the record's length and the value's floats, exactly as the element meta writes it.
template <class E>
constexpr bool kFloatRecord = std::is_trivially_copyable_v<E> && sizeof(E) % sizeof(float) == 0 && sizeof(E) <= 16;

template <class E, class A> void SaveFloatRecords(PKeStream& s, const std::vector<E, A>& v) {
    // The elements are copied as raw bytes, which needs a trivially copyable type made up of whole
    // floats. A class with a pointer or a virtual method must go through PKeSaveVector instead.
    static_assert(kFloatRecord<E>);
    // The layout is type code, count and, only when the count is not 0, capacity, element marker
    // and the records. An empty vector ends after its count, and the loader has to stop there too.
    s.Write(PKeTypeCode::kVector);
    const auto count = static_cast<std::uint32_t>(v.size());
    s.Write(count);
    if (count != 0) {
        s.Write(static_cast<std::uint32_t>(v.capacity()));
        s.WriteElementMarker(MetaOfValue<E>());
        constexpr std::uint32_t kLength = sizeof(E);
        // Records are built in a small buffer and moved in runs, so the stream grows once per run.
        constexpr std::size_t kRecord = sizeof(kLength) + sizeof(E);
        constexpr std::size_t kRun = 1024;
        // For an element of three floats a record is 4 + 12 = 16 bytes, so the buffer takes 16,384
        // bytes of stack.
        std::uint8_t buffer[kRun * kRecord];
        for (std::size_t first = 0; first < v.size(); first += kRun) {
            // The last run may be short: 2500 elements go out as 1024, 1024 and 452.
            const std::size_t n = std::min(kRun, v.size() - first);
            std::uint8_t* out = buffer;
            for (std::size_t i = first; i < first + n; ++i, out += kRecord) {
                std::memcpy(out, &kLength, sizeof(kLength));
                std::memcpy(out + sizeof(kLength), &v[i], sizeof(E));
            }
            s.WriteBytes(buffer, n * kRecord);
        }
    }
    // Done for empty vectors as well. The loader takes the same step in both cases, so the members
    // that follow keep the same embedded offsets when saved and loaded.
    s.GetMetaContext()->IncrementEmbeddedOffset(); // the whole vector is one embedded member
}

/// Reads what `SaveFloatRecords` writes, and any other stored form of the elements through their meta.
template <class E, class A> void LoadFloatRecords(PKeStream& s, std::vector<E, A>& v) {
    static_assert(kFloatRecord<E>);
    PKeTypeCode kind;
    s.Read(kind); // not compared, as for every container
    std::uint32_t count = 0;
    s.Read(count);
    // Clears before the count is looked at, so a stored empty vector also replaces earlier
    // contents.
    v.clear();
    PKeMetaContext* ctx = s.GetMetaContext();
    if (count == 0) {
        ctx->IncrementEmbeddedOffset();
        return;
    }
    // A scoped object: it stays in force until the function returns and so covers the element
    // loads through the meta below.
    const PKeIRefAllocDisable noRecords(s.GetStreamSegment());
    std::uint32_t capacity = 0;
    s.Read(capacity);
    // The smallest size given per element is its four-byte length, not a whole record, because
    // elements in another form are accepted below and may be shorter. A failure here returns
    // before any memory is reserved for the count.
    count = s.CheckCount(count, sizeof(std::uint32_t));
    if (!s.IsOk())
        return;
    // The stored capacity is only a hint. Growth while loading is still correct, because no
    // reference into the vector is kept from one pass of the loop to the next.
    v.reserve(s.CapHint(capacity, count, sizeof(E)));
    PKeTypeCode code;
    s.Read(code);
    PKeMetaType* meta = s.ReadElementMarker(code);
    PKeMetaType* own = MetaOfValue<E>();
    // Compares the current form of the class, so an older version of the same class is accepted:
    // `meta` then differs from `own`, and each element is read by _Load. Another class fails the
    // stream, and the null meta keeps the loop from starting.
    if (meta && meta->CurrentInst() != own) {
        s.Fail(WBxErrorN(PKeStreamError::kBadMarker, L"vector elements of an unexpected class"));
        meta = nullptr;
    }
    // The current version is a record of exactly the value's floats: runs of them go from the input through a
    // buffer that stays in the nearest cache to the vector, each record checked for its length on the way (one
    // pass: a pass that checks a run first and then copies it costs half as much again), and a large array
    // goes on past the caches. An element in another form is read through its meta.
    constexpr std::uint32_t kLength = sizeof(E);
    constexpr std::size_t kRecord = sizeof(kLength) + sizeof(E);
    constexpr std::size_t kRun = kPKeStoredRunBytes / sizeof(E);
    // Widened before multiplying: at 16 bytes an element, a count of 2^28 would already overflow
    // 32 bits.
    const bool pastCaches = std::size_t{count} * sizeof(E) >= PKe::kPastCachesBytes;
    while (v.size() < count && s.IsOk() && meta) {
        // Never asks for more than is still missing, so the vector cannot grow past the count.
        const std::size_t n = std::min<std::size_t>(kRun, count - v.size());
        // The fast path needs the whole run in the input. When fewer bytes are left, one element
        // is read below and the loop tries again.
        if (meta == own && s.BytesLeft() >= n * kRecord) {
            // Kept because ReadInPlace moves the position past the whole run, even if only part of
            // it turns out usable.
            const std::size_t start = s.Position();
            const std::uint8_t* records = s.ReadInPlace(n * kRecord);
            alignas(E) unsigned char values[kPKeStoredRunBytes]; // left unset: the records fill what is kept
            std::size_t whole = 0;
            for (const std::uint8_t* in = records; whole < n; ++whole, in += kRecord) {
                std::uint32_t length = 0;
                std::memcpy(&length, in, sizeof(length));
                // Stops at the first record with another length; `whole` then counts the good ones
                // before it. With 12-byte elements and an odd third record, whole is 2: two values
                // are appended and the stream goes back to start + 32.
                if (length != kLength)
                    break;
                std::memcpy(values + whole * sizeof(E), in + sizeof(kLength), sizeof(E));
            }
            // Only the checked values are appended; the rest of the buffer was never written.
            PKeAppendCopied(v, values, whole, pastCaches);
            if (whole == n)
                continue;
            s.Seek(start + whole * kRecord); // an element in another form: read it alone below
        }
        // The element is added first and filled in place. It stays in the vector if its read
        // fails, until the final check clears everything.
        E& e = v.emplace_back();
        if (meta == own) {
            std::uint32_t length = 0;
            s.Read(length);
            // Reads a single current record, for the tail of the input or after a run was cut
            // short.
            if (length == kLength && s.BytesLeft() >= sizeof(E)) {
                s.ReadBytes(&e, sizeof(E));
                continue;
            }
            // Steps back over the length, since _Load expects the record from its beginning.
            s.Seek(s.Position() - sizeof(length));
        }
        meta->_Load(PKeCanonical(&e), s);
    }
    ctx->IncrementEmbeddedOffset();
    // A failed load leaves an empty vector, not a partly filled one.
    if (!s.IsOk())
        v.clear();
}

} // namespace

// Each row defines _InitMeta, _GetMeta and the class's GetMeta. The registered name is made from
// the class name, so renaming a class also changes the name it is registered under. The trailing
// arguments become the list of embedded value metas and may be left out, as the index set does.
#define TNX_DATASET_ROW(Class, version, w0, w1, w2, w3, ...)                                                           \
    PKeMetaType* _InitMeta(const Class*) {                                                                             \
        return PKeMeta<Class>::InitPersistent<PKeIDed>(L## #Class, version, kDataSetFlags,                             \
                                                       PKeGUIDWords{w0, w1, w2, w3}, GetLibraryGUID(), {__VA_ARGS__}); \
    }                                                                                                                  \
    PKeMetaType* _GetMeta(const Class*) { return _InitMeta(static_cast<const Class*>(nullptr)); }                      \
    PKeMetaType* Class::GetMeta() const { return PKeMeta<Class>::Get(); }

// The second argument is the current version; LoadMigrate deals with the lower ones. The colour
// set, at 3, has to tell 0, 1 and 2 apart.
TNX_DATASET_ROW(TNxCoordinateSet, 2, 3740904706u, 2494697940u, 2382037008u, 3041377272u, &MetaOfValue<QGxPoint3f>)
TNX_DATASET_ROW(TNxCoordinatesPairSet, 0, 1326222969u, 1598965782u, 2838804168u, 89219735u, &MetaOfValue<QGxPoint3f>)
TNX_DATASET_ROW(TNxIndexSet, 2, 3740904707u, 2494697940u, 2382037008u, 3041377272u)
TNX_DATASET_ROW(TNxColorSet, 3, 2472595277u, 2467172820u, 2381643792u, 3041377272u, &MetaOfValue<QGxColor>)
TNX_DATASET_ROW(TNxNormalSet, 2, 1695619022u, 2470384084u, 2381774864u, 3041377272u, &MetaOfValue<QGxVector3f>)
TNX_DATASET_ROW(TNxTexCoordSet, 3, 3740904708u, 2494697940u, 2382037008u, 3041377272u, &MetaOfValue<QGxTexCoord2>)
#undef TNX_DATASET_ROW

void TNxRegisterDataSetMetaTypes() {
    _InitMeta(static_cast<const TNxImageSet*>(nullptr)); // transient
    _InitMeta(static_cast<const TNxCoordinateSet*>(nullptr));
    _InitMeta(static_cast<const TNxCoordinatesPairSet*>(nullptr));
    _InitMeta(static_cast<const TNxIndexSet*>(nullptr));
    _InitMeta(static_cast<const TNxColorSet*>(nullptr));
    _InitMeta(static_cast<const TNxNormalSet*>(nullptr));
    _InitMeta(static_cast<const TNxTexCoordSet*>(nullptr));
}

// ---- users ----

void TNxDataSet::SaveUsers(PKeStream& s) const { PKeSaveRefMap(s, m_sceneNodes); }

void TNxDataSet::LoadUsers(PKeStream& s) {
    // Reads into a pending list, not the map, because the node references are not resolved yet at
    // this point. FixUsers moves them over.
    PKeTypeCode kind;
    s.Read(kind); // not compared, as for every container
    std::uint32_t count = 0;
    s.Read(count);
    m_pendingUsers = std::make_unique<PendingUsers>();
    PKeLoadRefPairs(s, *m_pendingUsers, count);
}

void TNxDataSet::FixUsers(PKeMetaContext& context) {
    // Nothing is pending unless LoadUsers ran, so a set that was not loaded keeps its map as it
    // is.
    if (!m_pendingUsers)
        return;
    for (auto& [node, count] : *m_pendingUsers) {
        // A reference is fixed before it becomes a key; changing a key already in the map would
        // break its lookup. Those that come out null are dropped.
        PKeFixRef(node, context);
        if (node.IsNotNull())
            m_sceneNodes.emplace(node, count); // a node met again keeps its first entry
    }
    // Frees the list, which also makes a second call do nothing.
    m_pendingUsers.reset();
}

void TNxDataSet::CloneUsers(const TNxDataSet& source, PKeCloneCommander* commander) {
    // Without this, the clear below would empty the very map that is about to be read.
    if (&source == this)
        return;
    m_sceneNodes.clear();
    for (const auto& [node, count] : source.m_sceneNodes) {
        // Only nodes cloned in the same operation carry over, each with its count. A user outside
        // the cloned objects has no clone and is left out, so the copy never names the source's
        // nodes. The commander must not be null when the source has users.
        PKeVMeta* clone = commander->CloneOf(node.GetTarget());
        if (clone && PKeRefCast<TNxSceneNode>(PKeRefBase(clone)).IsNotNull())
            m_sceneNodes.emplace(PKeRef<TNxSceneNode>(PKeRefBase(clone)), count);
    }
}

namespace {
/// A set read from an older version, which stored no users, waits for its document's custom-graphics
/// nodes to name themselves its users. Handed over once, after its fix-up.
void HandOverMigrated(TNxDataSet* set) { TNxCustomNodeMapMgr::Get().AddPendingObject(set); }
} // namespace

// ---- the classes ----
//
// Each stores its base part, its arrays, its id, its extra field and its users, in that order. Older
// versions stored no users; a missing field takes the value the version implies.

void TNxColorSet::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    SaveFloatRecords(s, m_colors);
    s.Write(m_id);
    // The extra field comes after the id, so a version 1 record simply ends earlier. Load reads in
    // exactly this order.
    s.Write(m_auxValue);
    SaveUsers(s);
}
void TNxColorSet::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadFloatRecords(s, m_colors);
    s.Read(m_id);
    s.Read(m_auxValue);
    LoadUsers(s);
}
void TNxColorSet::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t version = StoredVersion(s.GetMetaContext());
    // Both are preset because version 0 reads neither.
    m_id = 0;
    m_auxValue = 0;
    if (version >= 1) {
        LoadFloatRecords(s, m_colors);
        s.Read(m_id);
    }
    // Version 1 holds colours and id but not this value, so Recount supplies it. It must run after
    // the colours are loaded. Version 2 reads the stored value, and no older version reads users.
    if (version >= 2)
        s.Read(m_auxValue);
    else
        Recount();
}
void TNxColorSet::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    FixUsers(c);
}
void TNxColorSet::FixPtrsMigrate(PKeMetaContext& c) {
    // FixUsers is not called, since the migration read no users. The set is handed over after its
    // base is fixed, to wait for nodes to claim it.
    PKeFixBase(this, c);
    HandOverMigrated(this);
}
// Copies the data but not the users; those need the nodes' clones and are left to PostClone.
WBxResult TNxColorSet::Clone(TNxColorSet* target, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, target, commander);
    target->m_colors.assign(m_colors.begin(), m_colors.end());
    target->m_id = m_id;
    target->m_auxValue = m_auxValue;
    return result;
}
WBxResult TNxColorSet::PostClone(TNxColorSet* source, PKeCloneCommander* commander) {
    // Runs on the copy, with the original passed as `source`.
    CloneUsers(*source, commander);
    return {};
}

void TNxCoordinateSet::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    SaveFloatRecords(s, m_points);
    s.Write(m_id);
    SaveUsers(s);
}
void TNxCoordinateSet::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadFloatRecords(s, m_points);
    s.Read(m_id);
    LoadUsers(s);
}
void TNxCoordinateSet::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    // An older record names no users, so any the set already held are removed and the nodes must
    // name themselves again.
    m_sceneNodes.clear();
    m_id = 0;
    // Version 0 stops after the base part; version 1 adds the points and the id.
    if (StoredVersion(s.GetMetaContext()) >= 1) {
        LoadFloatRecords(s, m_points);
        s.Read(m_id);
    }
}
void TNxCoordinateSet::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    FixUsers(c);
}
void TNxCoordinateSet::FixPtrsMigrate(PKeMetaContext& c) {
    PKeFixBase(this, c);
    HandOverMigrated(this);
}
WBxResult TNxCoordinateSet::Clone(TNxCoordinateSet* target, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, target, commander);
    target->m_points.assign(m_points.begin(), m_points.end());
    target->m_id = m_id;
    return result;
}
WBxResult TNxCoordinateSet::PostClone(TNxCoordinateSet* source, PKeCloneCommander* commander) {
    CloneUsers(*source, commander);
    return {};
}

void TNxIndexSet::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // The indices use the general vector form, as they are not float records. LoadMigrate reads
    // the same form, so the array's layout has not changed between versions.
    PKeSaveVector(s, m_coordIndices);
    s.Write(m_id);
    SaveUsers(s);
}
void TNxIndexSet::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadVector(s, m_coordIndices);
    s.Read(m_id);
    LoadUsers(s);
}
void TNxIndexSet::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    m_id = 0;
    if (StoredVersion(s.GetMetaContext()) >= 1) {
        PKeLoadVector(s, m_coordIndices);
        s.Read(m_id);
    }
}
void TNxIndexSet::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    // Users are fixed after the base, in the same order as in the other sets.
    FixUsers(c);
}
void TNxIndexSet::FixPtrsMigrate(PKeMetaContext& c) {
    PKeFixBase(this, c);
    HandOverMigrated(this);
}
WBxResult TNxIndexSet::Clone(TNxIndexSet* target, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, target, commander);
    target->m_coordIndices.assign(m_coordIndices.begin(), m_coordIndices.end());
    target->m_id = m_id;
    return result;
}
WBxResult TNxIndexSet::PostClone(TNxIndexSet* source, PKeCloneCommander* commander) {
    CloneUsers(*source, commander);
    return {};
}

void TNxNormalSet::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    SaveFloatRecords(s, m_normals);
    s.Write(m_id);
    SaveUsers(s);
}
void TNxNormalSet::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadFloatRecords(s, m_normals);
    s.Read(m_id);
    LoadUsers(s);
}
void TNxNormalSet::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    // Stays 0 for a version 0 record, which has no id.
    m_id = 0;
    if (StoredVersion(s.GetMetaContext()) >= 1) {
        LoadFloatRecords(s, m_normals);
        s.Read(m_id);
    }
}
void TNxNormalSet::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    FixUsers(c);
}
void TNxNormalSet::FixPtrsMigrate(PKeMetaContext& c) {
    PKeFixBase(this, c);
    HandOverMigrated(this);
}
WBxResult TNxNormalSet::Clone(TNxNormalSet* target, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, target, commander);
    target->m_normals.assign(m_normals.begin(), m_normals.end());
    target->m_id = m_id;
    return result;
}
WBxResult TNxNormalSet::PostClone(TNxNormalSet* source, PKeCloneCommander* commander) {
    CloneUsers(*source, commander);
    return {};
}

void TNxTexCoordSet::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    SaveFloatRecords(s, m_texCoords);
    s.Write(m_id);
    // The dimension is stored as one byte; only the low eight bits are kept.
    s.Write(static_cast<std::uint8_t>(m_dimension & 0xFF));
    SaveUsers(s);
}
void TNxTexCoordSet::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadFloatRecords(s, m_texCoords);
    s.Read(m_id);
    // Read into a byte, the width Save writes, and then converted. Reading straight into the enum
    // could take more bytes and shift the users after it.
    std::uint8_t dimension = 0;
    s.Read(dimension);
    m_dimension = static_cast<DimensionEnum>(dimension);
    LoadUsers(s);
}
void TNxTexCoordSet::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t version = StoredVersion(s.GetMetaContext());
    m_id = 0;
    // Versions 0 and 1 stored no dimension, so their sets count as one-dimensional. Version 2
    // overrides this below.
    m_dimension = eOneDimension;
    if (version >= 1) {
        LoadFloatRecords(s, m_texCoords);
        s.Read(m_id);
    }
    if (version >= 2) {
        std::uint8_t dimension = 0;
        s.Read(dimension);
        m_dimension = static_cast<DimensionEnum>(dimension);
    }
}
void TNxTexCoordSet::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    FixUsers(c);
}
void TNxTexCoordSet::FixPtrsMigrate(PKeMetaContext& c) {
    PKeFixBase(this, c);
    HandOverMigrated(this);
}
WBxResult TNxTexCoordSet::Clone(TNxTexCoordSet* target, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, target, commander);
    target->m_texCoords.assign(m_texCoords.begin(), m_texCoords.end());
    target->m_id = m_id;
    // The dimension travels with the coordinates, so the copy reads them the same way.
    target->m_dimension = m_dimension;
    return result;
}
WBxResult TNxTexCoordSet::PostClone(TNxTexCoordSet* source, PKeCloneCommander* commander) {
    CloneUsers(*source, commander);
    return {};
}

void TNxCoordinatesPairSet::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Two arrays in two forms: screen coordinates through the general vector, model coordinates as
    // float records. Their order is part of the format.
    PKeSaveVector(s, m_screenCoords);
    SaveFloatRecords(s, m_modelCoords);
    s.Write(m_id);
    SaveUsers(s);
}
void TNxCoordinatesPairSet::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadVector(s, m_screenCoords);
    LoadFloatRecords(s, m_modelCoords);
    s.Read(m_id);
    LoadUsers(s);
}
// This class is still at version 0, so no older layout exists to tell apart. If the version is
// raised, this has to read the old arrays and id as well.
void TNxCoordinatesPairSet::LoadMigrate(PKeStream& s) { PKeLoadBase(this, s); }
void TNxCoordinatesPairSet::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    FixUsers(c);
}
// No hand-over here, unlike the other sets: version 0 of this class already stores its users.
void TNxCoordinatesPairSet::FixPtrsMigrate(PKeMetaContext& c) { PKeFixBase(this, c); }
WBxResult TNxCoordinatesPairSet::Clone(TNxCoordinatesPairSet* target, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, target, commander);
    target->m_screenCoords.assign(m_screenCoords.begin(), m_screenCoords.end());
    target->m_modelCoords.assign(m_modelCoords.begin(), m_modelCoords.end());
    target->m_id = m_id;
    return result;
}
WBxResult TNxCoordinatesPairSet::PostClone(TNxCoordinatesPairSet* source, PKeCloneCommander* commander) {
    // Completes the clone with the users, as in the other sets.
    CloneUsers(*source, commander);
    return {};
}
