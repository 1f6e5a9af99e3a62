// Stored forms of the scene attributes and the attribute stack.

#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Migration.h"
#include "pke/Persist.h"
#include "pke/Segment.h"
#include "pke/Stowage.h"
#include "primattr/PrimAttrStack.h"
#include "qg/ValueMetas.h"
#include "scene/attributes/Attribute.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/nodes/SceneNode.h"
#include "scene/paths/PersistentScenePath.h"

#include <unordered_set>
#include <vector>

namespace {
// The version found in the context's meta type, which the migrating methods use to choose the
// layout they read. Without a context or a meta type it answers 0, which sends the caller down the
// branch for the oldest layout.
std::uint16_t StoredVersion(const PKeMetaContext* context) {
    const PKeMetaType* meta = context ? context->GetMT() : nullptr;
    return meta ? meta->GetRevID() : 0;
}

// Meta type handed to placement new when LoadMigrate has to create a path object itself.
PKeMetaType* PathMeta() { return _GetMeta(static_cast<const TNxPersistentScenePath*>(nullptr)); }

/// A pointer read from a stream: the stored object index.
std::uint32_t ReadIndex(PKeStream& stream) {
    // The stream fills the pointer with an index, not an address, so it must be narrowed to a
    // number and never dereferenced. FixPtrs turns the index into an object later.
    void* raw = nullptr;
    stream.Read(raw);
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(raw));
}

// Index 0 stands for no object, so the reference is then left null instead of being given a target
// index.
PKeRef<TNxPersistentScenePath> IndexRef(std::uint32_t index) {
    PKeRef<TNxPersistentScenePath> ref;
    if (index != 0)
        ref.SetTargetIndex(index);
    return ref;
}
} // namespace

// ---- priority ----

void TNxAttributePriority::Save(PKeStream& stream) const { stream.Write(m_priority); }
void TNxAttributePriority::Load(PKeStream& stream) { stream.Read(m_priority); }
// The priority is a plain value, so there is nothing for the clone commander to follow and its
// parameter stays unnamed.
WBxResult TNxAttributePriority::Clone(TNxAttributePriority* clone, PKeCloneCommander*) const {
    clone->m_priority = m_priority;
    return {};
}

// ---- attribute ----

template <class Io> void TNxAttribute::Fields(Io& io) { io(m_priority, m_docSpecific); }
// Save, Load, FixPtrs and Clone work from the one list in Fields. The order of that list is the
// stored order, so adding, removing or moving a member changes the format and calls for a new
// version.
void TNxAttribute::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxAttribute::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
void TNxAttribute::FixPtrs(PKeMetaContext& context) { PKeFixFields(this, context); }
WBxResult TNxAttribute::Clone(TNxAttribute* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}
void TNxAttribute::SeedPtrs(PKeAddrMap& map, std::uint32_t index) { PKeCountedObj::SeedPtrs(map, index); }

// ---- attribute stack ----

void TNxAttributeStack::Save(PKeStream& stream) const {
    PKeSaveBase(this, stream);
    // Marks, attributes of other segments and attributes that cannot be stored stay out.
    const PKeSegment* segment = PKe::SegmentOf(this);
    // Collected in stack order before writing, so the stored count matches what is written. With
    // the entries A, an empty mark, B from another segment and C, the stream gets two: A and C.
    std::vector<const TNxAttribute*> stored;
    stored.reserve(m_entries.size());
    for (const SmartPtr<TNxAttribute>& entry : m_entries)
        if (entry && PKe::SegmentOf(entry.Get()) == segment && PKe::CanPersist(entry.Get()))
            stored.push_back(entry.Get());
    PKeSaveVector(stream, stored);
}

void TNxAttributeStack::Load(PKeStream& stream) {
    PKeLoadBase(this, stream);
    // m_loaded receives stored indices dressed as pointers. They stay apart from m_entries because
    // smart pointers must not count uses on something that is not an address yet.
    PKeLoadVector(stream, m_loaded);
}

void TNxAttributeStack::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    std::vector<TNxAttribute*> loaded;
    // Swapping empties m_loaded, so the indices are resolved once and no false pointers stay
    // behind in the object.
    loaded.swap(m_loaded);
    // With nothing loaded, m_entries is left as it stands; it is cleared only when there are
    // entries to put in its place.
    if (loaded.empty())
        return;
    m_entries.clear();
    m_entries.reserve(loaded.size());
    for (TNxAttribute*& attribute : loaded) {
        PKeFixPtr(attribute, context); // takes the use the entry holds
        // Attach takes the pointer over without counting another use, as PKeFixPtr has already
        // counted one. An ordinary assignment would add a second use that nobody releases, and the
        // attribute would outlive its stacks.
        SmartPtr<TNxAttribute>& entry = m_entries.emplace_back();
        entry.Attach(attribute);
    }
}

namespace {
/// Whether the stacks that `stack` holds, and the stacks those hold, reach `stack` again.
bool HoldsItself(const TNxAttributeStack* stack) {
    // Walks with a list of its own instead of recursion, so deep nesting does not use up the call
    // stack. If A holds B, B holds C and C holds A, the walk from A takes up B, then C, and meets
    // A among C's entries: true. Empty entries and attributes that are not stacks fail the cast
    // and are passed over.
    std::vector<const TNxAttributeStack*> pending{stack};
    std::unordered_set<const TNxAttributeStack*> seen;
    while (!pending.empty()) {
        const TNxAttributeStack* at = pending.back();
        pending.pop_back();
        for (const SmartPtr<TNxAttribute>& entry : at->GetStack())
            if (const auto* inner = dynamic_cast<const TNxAttributeStack*>(entry.Get())) {
                if (inner == stack)
                    return true;
                // Each inner stack is queued once, which ends the walk even on a loop that misses
                // `stack`. If A holds B while B and C hold each other, C meets B again, nothing
                // new is queued and the answer for A is false; that loop is left to the checks of
                // B and C.
                if (seen.insert(inner).second)
                    pending.push_back(inner);
            }
    }
    return false;
}
} // namespace

WBxResult TNxAttributeStack::PostRestore(PKeMetaContext& context) {
    WBxResult result = PKeRestoreBase(this, context);
    // A stored reference that led to no object leaves an empty entry, which is dropped here before
    // the stack is used.
    std::erase_if(m_entries, [](const SmartPtr<TNxAttribute>& e) { return !e; });
    // Runs after the pointers are fixed, because it follows the entries of other stacks, which may
    // still be unresolved during this stack's FixPtrs. It is skipped when the base has failed, so
    // that the first error is the one reported.
    if (result.IsOk() && HoldsItself(this))
        return WBxErrorN(1, L"An attribute stack contains itself");
    return result;
}

// Older versions get the same clean-up and the same check for self-containment.
WBxResult TNxAttributeStack::PostRestoreMigrate(PKeMetaContext& context) { return PostRestore(context); }

WBxResult TNxAttributeStack::Clone(TNxAttributeStack* clone, PKeCloneCommander* commander) const {
    WBxResult result = PKeCloneBase(this, clone, commander);
    clone->m_entries.clear();
    // All slots are made up front, so no growth moves a slot after ClonePtr has been given it.
    // Unlike Save, nothing is filtered: slot i of the clone answers entry i of the source, empty
    // marks included.
    clone->m_entries.resize(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        commander->ClonePtr(m_entries[i], clone->m_entries[i]);
    return result;
}

// ---- occurrence-specific attribute ----

void TNxOccSpecAttribute::Save(PKeStream& stream) const {
    PKeSaveBase(this, stream);
    // Only a reference to the path is written, not its contents. Load must read in this same
    // order: base, occurrence path, list of exception paths.
    stream._WriteHelper(static_cast<const PKeVMeta*>(GetPersistentOccurrencePath()));
    std::vector<const PKeVMeta*> paths;
    paths.reserve(m_exceptionPaths.capacity());
    for (std::size_t i = 0; i < m_exceptionPaths.size(); ++i)
        paths.push_back(GetPersistentExceptionPath(i));
    PKeSaveVector(stream, paths);
}

void TNxOccSpecAttribute::Load(PKeStream& stream) {
    PKeLoadBase(this, stream);
    // The path is still an index inside a reference here and must not be used before FixPtrs. The
    // exception paths below are treated the same way.
    m_pendingPath = IndexRef(ReadIndex(stream));
    std::vector<PKeVMeta*> paths;
    PKeLoadVector(stream, paths);
    m_exceptionPaths.clear();
    for (PKeVMeta* raw : paths)
        m_exceptionPaths.push_back(IndexRef(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(raw))));
    // The flag is not part of the stored form; an attribute that comes from a stream counts as not
    // transient.
    m_transient = false;
}

// Reads the layouts before the present one and leaves the object in the shape Load would give it,
// apart from what is still waiting in the migration packet. Version 1 ends after the occurrence
// path.
void TNxOccSpecAttribute::LoadMigrate(PKeStream& stream) {
    const std::uint16_t version = StoredVersion(stream.GetMetaContext());
    PKeLoadBase(this, stream);
    m_exceptionPaths.clear();
    m_transient = false;
    if (version == 0) {
        // Version 0 embedded the path in the attribute's record. It becomes an object of its own,
        // placed in the attribute's segment, so that m_pendingPath can refer to it as in later
        // versions.
        auto* path = new (PathMeta(), PKe::SegmentOf(this)) TNxPersistentScenePath();
        m_pendingPath = path;
        PKeLoadMember(stream, *path);
        return;
    }
    m_pendingPath = IndexRef(ReadIndex(stream));
    if (version == 2) {
        // Version 2 stored one exception path, whose index cannot be resolved yet. The packet
        // keeps it for this attribute until FixPtrsMigrate and PostRestoreMigrate; until then
        // m_path holds an index, not an address.
        auto* packet = new (nullptr, PKe::TransientSegment()) TNxExceptionPathMigrationPacket(this);
        packet->m_path = reinterpret_cast<TNxPersistentScenePath*>(static_cast<std::uintptr_t>(ReadIndex(stream)));
    }
}

void TNxOccSpecAttribute::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    PKeFixRef(m_pendingPath, context);
    for (PKeRef<TNxPersistentScenePath>& path : m_exceptionPaths)
        PKeFixRef(path, context);
}

void TNxOccSpecAttribute::FixPtrsMigrate(PKeMetaContext& context) {
    PKeFixBase(this, context);
    const std::uint16_t version = StoredVersion(&context);
    if (version == 0) {
        // LoadMigrate has already pointed m_pendingPath at a real object, so it does not go
        // through PKeFixRef. What still needs fixing are the references inside the path, which
        // were read from this attribute's record.
        if (TNxPersistentScenePath* path = GetPersistentOccurrencePath())
            path->FixPtrsMigrate(context);
        return;
    }
    PKeFixRef(m_pendingPath, context);
    if (version == 2) {
        auto* packet = FindMigrationPacket<TNxExceptionPathMigrationPacket>(PKeMigrationPacket::GetManager(), this);
        if (packet) {
            // Replaces the index in the packet with the object it names: an m_path holding the
            // value 7 becomes the address of stored object 7.
            const auto index = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(packet->m_path));
            packet->m_path = PKeObjectAt<TNxPersistentScenePath>(index, context);
        }
    }
}

WBxResult TNxOccSpecAttribute::PostRestore(PKeMetaContext& context) { return PKeRestoreBase(this, context); }

WBxResult TNxOccSpecAttribute::PostRestoreMigrate(PKeMetaContext& context) {
    WBxResult result = PKeRestoreBase(this, context);
    SetTransient(false);
    const std::uint16_t version = StoredVersion(&context);
    if (version == 0) {
        if (TNxPersistentScenePath* path = GetPersistentOccurrencePath()) {
            // Version 0 had a path in every record, even when it was null, and LoadMigrate made an
            // object for it regardless. Such a null path goes to DestroyPending; any other
            // finishes its own migration, and its result is merged into this one.
            if (path->IsOldScenePathNull())
                DestroyPending();
            else
                result.Merge(path->PostRestoreMigrate(context));
        }
    } else if (version == 2) {
        if (auto* packet =
                FindMigrationPacket<TNxExceptionPathMigrationPacket>(PKeMigrationPacket::GetManager(), this)) {
            // The single exception path of version 2 becomes the only element of the list, which
            // LoadMigrate emptied. A null path adds none. The packet has then done its work and is
            // deleted.
            if (packet->m_path)
                m_exceptionPaths.push_back(packet->m_path);
            delete packet;
        }
    }
    return result;
}

WBxResult TNxOccSpecAttribute::Clone(TNxOccSpecAttribute* clone, PKeCloneCommander* commander) const {
    WBxResult result = PKeCloneBase(this, clone, commander);
    // kFollow asks the commander to go on to the path itself. The transient flag is copied below,
    // so a clone keeps the state of its source, whereas a load resets it.
    commander->CloneRef(m_pendingPath, clone->m_pendingPath, PKeCloneCommander::Follow::kFollow);
    PKeCloneVector(m_exceptionPaths, clone->m_exceptionPaths, commander);
    clone->m_transient = m_transient;
    return result;
}

// ---- kinds ----

template <class Io> void TNxSceneVisibilityAttr::Fields(Io& io) { io(m_visible); }
// Fields names only the member this kind adds. The other kinds below follow the same pattern and
// differ where a reference or an older layout needs more.
void TNxSceneVisibilityAttr::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxSceneVisibilityAttr::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
WBxResult TNxSceneVisibilityAttr::Clone(TNxSceneVisibilityAttr* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

template <class Io> void TNxSceneSelectabilityAttr::Fields(Io& io) { io(m_selectable); }
void TNxSceneSelectabilityAttr::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxSceneSelectabilityAttr::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
WBxResult TNxSceneSelectabilityAttr::Clone(TNxSceneSelectabilityAttr* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

template <class Io> void TNxVisualStyleAttr::Fields(Io& io) { io(m_style); }
void TNxVisualStyleAttr::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxVisualStyleAttr::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
WBxResult TNxVisualStyleAttr::Clone(TNxVisualStyleAttr* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

template <class Io> void TNxSceneSlicingAttr::Fields(Io& io) { io(PKeKeep(m_refNode), m_plane0, m_plane1, m_mode); }
void TNxSceneSlicingAttr::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxSceneSlicingAttr::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
// Needed because the reference node is stored as a reference. Visibility, selectability and visual
// style hold plain values and define no FixPtrs of their own here.
void TNxSceneSlicingAttr::FixPtrs(PKeMetaContext& context) { PKeFixFields(this, context); }
WBxResult TNxSceneSlicingAttr::Clone(TNxSceneSlicingAttr* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

template <class Io> void TNxSceneSliceCapAttr::Fields(Io& io) { io(m_capMaterial); }
void TNxSceneSliceCapAttr::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxSceneSliceCapAttr::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
void TNxSceneSliceCapAttr::LoadMigrate(PKeStream& stream) {
    // Version 0 kept the slicing fields itself, the material between the reference node and the planes.
    PKeLoadBase(this, stream);
    // Load cannot be reused, as the present layout has the planes and mode right after the node
    // and the material last. These reads must keep the order of the old record, or each field
    // would take the bytes of its neighbour.
    PKeLoadField(stream, m_refNode);
    PKeLoadMember(stream, m_capMaterial);
    PKeLoadField(stream, m_plane0);
    PKeLoadField(stream, m_plane1);
    PKeLoadField(stream, m_mode);
}
void TNxSceneSliceCapAttr::FixPtrs(PKeMetaContext& context) { PKeFixFields(this, context); }
void TNxSceneSliceCapAttr::FixPtrsMigrate(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // LoadMigrate read the node reference as part of this class's record, so it is resolved here
    // and not left to the slicing attribute.
    PKeFixRef(m_refNode, context);
}
WBxResult TNxSceneSliceCapAttr::PostRestore(PKeMetaContext& context) { return PKeRestoreBase(this, context); }
WBxResult TNxSceneSliceCapAttr::Clone(TNxSceneSliceCapAttr* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

template <class Io> void TNxSectionViewAttr::Fields(Io& io) { io(m_mode, m_planes.Get(), m_cappingStyle); }
void TNxSectionViewAttr::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxSectionViewAttr::Load(PKeStream& stream) {
    // Emptied first so that planes held before the load cannot mix with the stored ones.
    m_planes.Get().clear();
    PKeLoadFields(this, stream);
}
WBxResult TNxSectionViewAttr::Clone(TNxSectionViewAttr* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

template <class Io> void PMxPartRoleAttr::Fields(Io& io) { io(m_role); }
void PMxPartRoleAttr::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void PMxPartRoleAttr::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
// The older record is read as the base part alone, so m_role keeps the value it had before the
// load.
void PMxPartRoleAttr::LoadMigrate(PKeStream& stream) { PKeLoadBase(this, stream); }
WBxResult PMxPartRoleAttr::Clone(PMxPartRoleAttr* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

template <class Io> void TNxScenePrimAttrStack::Fields(Io& io) { io(m_primAttrStack); }
void TNxScenePrimAttrStack::Save(PKeStream& stream) const { PKeSaveFields(this, stream); }
void TNxScenePrimAttrStack::Load(PKeStream& stream) { PKeLoadFields(this, stream); }
// The primitive attribute stack is a member that may carry references of its own, so it has to
// take part in the fixing step.
void TNxScenePrimAttrStack::FixPtrs(PKeMetaContext& context) { PKeFixFields(this, context); }
WBxResult TNxScenePrimAttrStack::Clone(TNxScenePrimAttrStack* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}
