// The stored forms of the scene manager and its style tables, and their rows of the meta-type table.

#include "persistence/StylePersistence.h"

#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "appearance/styles/TextureStyleManager.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stream.h"
#include "qg/ValueMetas.h"
#include "scene/SceneManager.h"

namespace {

// Stores the scene manager with its text, marker and texture style tables and registers their meta
// types. The scene manager points to the text style table, whose entries each pair an id with a
// template. A loaded pointer field holds only a stored index, so it must not be followed until
// FixPtrs has run. For the text style table that step yields the object, while the source pointers
// of the marker and texture tables always end as null. Cloning needs no such step and sets the
// pointers directly.
PKeMetaType* TextStyleTemplateMeta() { return _InitMeta(static_cast<const QGxTextStyleTemplate*>(nullptr)); }
// A function without arguments, because the last list of a row takes the addresses of such
// functions; the overloaded _InitMeta would not fit there.
PKeMetaType* MapItemMeta() { return _InitMeta(static_cast<const TNxTextStyleMapItem*>(nullptr)); }

/// A plain pointer as stored: its index until fix-up.
template <class T> void LoadPointer(PKeStream& stream, T*& pointer) {
    void* stored = nullptr;
    stream.Read(stored);
    // The cast from void* leaves the value as it is, so the fix-up gets exactly the index that was
    // read.
    pointer = static_cast<T*>(stored);
}
/// The graphics library's style sources are never objects of a stream: they are stored as null, and any
/// other index names an object of another class, which fails the load.
template <class T> void FixSourcePointer(T*& pointer, PKeMetaContext& context) {
    // The index lives only in the pointer field, so it has to be looked up before the field is
    // cleared on the next line.
    context.GetAddrVector().Object(PKeFieldDetail::IndexIn(pointer), nullptr);
    pointer = nullptr;
}

} // namespace

// ---- Rows of the meta-type table ----

PKeMetaType* _InitMeta(const TNxTextStyleMapItem*) {
    // The rows of this table share their last three number words and differ in the first, which
    // runs from 4011736035 to 4011736039. A further row needs a first word of its own. The rows
    // with no parent class, marked by void, carry the flags 0x200; only the text style table has a
    // parent and other flags.
    return PKeMeta<TNxTextStyleMapItem>::InitPersistent<void>(L"TNxTextStyleMapItem", 0, 0x200,
                                                              {4011736036u, 351932882u, 2600140896u, 2954507973u},
                                                              GetLibraryGUID(), {&TextStyleTemplateMeta});
}
PKeMetaType* _InitMeta(const TNxTextStyleManager*) {
    return PKeMeta<TNxTextStyleManager>::InitPersistent<PKeIDed>(L"TNxTextStyleManager", 0, 0xF18,
                                                                 {4011736037u, 351932882u, 2600140896u, 2954507973u},
                                                                 GetLibraryGUID(), {&MapItemMeta});
}
PKeMetaType* _InitMeta(const TNxSceneManager*) {
    return PKeMeta<TNxSceneManager>::InitPersistent<void>(
        L"TNxSceneManager", 0, 0x200, {4011736035u, 351932882u, 2600140896u, 2954507973u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxMarkerStyleManager*) {
    return PKeMeta<TNxMarkerStyleManager>::InitPersistent<void>(
        L"TNxMarkerStyleManager", 0, 0x200, {4011736038u, 351932882u, 2600140896u, 2954507973u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxTextureStyleManager*) {
    return PKeMeta<TNxTextureStyleManager>::InitPersistent<void>(
        L"TNxTextureStyleManager", 0, 0x200, {4011736039u, 351932882u, 2600140896u, 2954507973u}, GetLibraryGUID(), {});
}

// These lookups go through Get and do not call _InitMeta, so they do not pass the row's data
// again.
PKeMetaType* _GetMeta(const TNxTextStyleMapItem*) { return PKeMeta<TNxTextStyleMapItem>::Get(); }
PKeMetaType* _GetMeta(const TNxTextStyleManager*) { return PKeMeta<TNxTextStyleManager>::Get(); }
PKeMetaType* _GetMeta(const TNxSceneManager*) { return PKeMeta<TNxSceneManager>::Get(); }
PKeMetaType* _GetMeta(const TNxMarkerStyleManager*) { return PKeMeta<TNxMarkerStyleManager>::Get(); }
PKeMetaType* _GetMeta(const TNxTextureStyleManager*) { return PKeMeta<TNxTextureStyleManager>::Get(); }

void TNxRegisterStyleMetaTypes() {
    // The entry type comes before the table whose row refers to it.
    _InitMeta(static_cast<const TNxTextStyleMapItem*>(nullptr));
    _InitMeta(static_cast<const TNxTextStyleManager*>(nullptr));
    _InitMeta(static_cast<const TNxSceneManager*>(nullptr));
    _InitMeta(static_cast<const TNxMarkerStyleManager*>(nullptr));
    _InitMeta(static_cast<const TNxTextureStyleManager*>(nullptr));
}

// ---- Text style entry ----

void TNxTextStyleMapItem::Save(PKeStream& stream) const {
    // The signed id travels as an unsigned number of the same width and is cast back in Load: -1
    // is written as 4294967295 and comes back as -1.
    stream.Write(static_cast<std::uint32_t>(m_id));
    // The cast limits what is stored to the QGxTextStyleTemplate part of the member. Load casts
    // the same way, and the two have to stay alike.
    PKeSaveMember(stream, static_cast<const QGxTextStyleTemplate&>(m_template));
}

void TNxTextStyleMapItem::Load(PKeStream& stream) {
    std::uint32_t id = 0;
    stream.Read(id);
    m_id = static_cast<std::int32_t>(id);
    PKeLoadMember(stream, static_cast<QGxTextStyleTemplate&>(m_template));
}

WBxResult TNxTextStyleMapItem::Clone(TNxTextStyleMapItem* copy, PKeCloneCommander*) const {
    copy->m_id = m_id;
    copy->m_template = m_template;
    // The binding is copied here but is not in the stream; after a load, the table's FixPtrs calls
    // UpdateBindings instead.
    copy->m_binding = m_binding;
    return WBxResult();
}

// ---- Text style table ----

void TNxTextStyleManager::Save(PKeStream& stream) const {
    PKeSaveBase(this, stream);
    PKeSaveVector(stream, m_entries);
}

void TNxTextStyleManager::Load(PKeStream& stream) {
    PKeLoadBase(this, stream);
    PKeLoadVector(stream, m_entries);
    // The generation is not stored, so a loaded table starts again at 0, while a clone takes over
    // the source's number.
    m_generation = 0;
    ResetCache();
}

void TNxTextStyleManager::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // Left until fix-up, when the entries are all in and the base part has been fixed.
    UpdateBindings();
}

WBxResult TNxTextStyleManager::Clone(TNxTextStyleManager* copy, PKeCloneCommander* commander) const {
    const WBxResult base = PKeCloneBase(this, copy, commander);
    // Entries are copied by value, without the commander and without the entry's own Clone, so a
    // field added to the entry must also survive plain copying.
    copy->m_entries.assign(m_entries.begin(), m_entries.end());
    copy->m_generation = m_generation;
    // Whatever the copy had cached belonged to the entries just replaced.
    copy->ResetCache();
    // The entries are copied even if the base part failed; that failure is still what the caller
    // gets.
    return base.IsOk() ? WBxResult() : base;
}

// ---- Scene manager, marker and texture tables ----

void TNxSceneManager::Save(PKeStream& stream) const { stream._WriteHelper(static_cast<const PKeVMeta*>(m_textStyles)); }
// Until FixPtrs runs, m_textStyles holds an index and must not be followed.
void TNxSceneManager::Load(PKeStream& stream) { LoadPointer(stream, m_textStyles); }
void TNxSceneManager::FixPtrs(PKeMetaContext& context) { PKeFixPtr(m_textStyles, context); }
WBxResult TNxSceneManager::Clone(TNxSceneManager* copy, PKeCloneCommander* commander) const {
    // The table goes through the commander, unlike the source pointers of the marker and texture
    // tables, which are copied as they are.
    commander->ClonePtr(static_cast<const TNxTextStyleManager*>(m_textStyles), copy->m_textStyles);
    // Assigns only the PKeAuxDataPtr base. Save does not write that part, so it passes to a clone
    // but not through a stream.
    static_cast<PKeAuxDataPtr&>(*copy) = static_cast<const PKeAuxDataPtr&>(*this);
    return WBxResult();
}

void TNxMarkerStyleManager::Save(PKeStream& stream) const { stream._WriteHelper(static_cast<const void*>(m_source)); }
void TNxMarkerStyleManager::Load(PKeStream& stream) { LoadPointer(stream, m_source); }
void TNxMarkerStyleManager::FixPtrs(PKeMetaContext& context) { FixSourcePointer(m_source, context); }
WBxResult TNxMarkerStyleManager::Clone(TNxMarkerStyleManager* copy, PKeCloneCommander*) const {
    // Source and copy point to the same style source afterwards; a loaded table, by contrast, has
    // none.
    copy->m_source = m_source;
    static_cast<PKeAuxDataPtr&>(*copy) = static_cast<const PKeAuxDataPtr&>(*this);
    return WBxResult();
}

void TNxTextureStyleManager::Save(PKeStream& stream) const { stream._WriteHelper(static_cast<const void*>(m_source)); }
void TNxTextureStyleManager::Load(PKeStream& stream) { LoadPointer(stream, m_source); }
// The texture table follows the marker table step for step, so a change to how one stores its
// source has to be made in both.
void TNxTextureStyleManager::FixPtrs(PKeMetaContext& context) { FixSourcePointer(m_source, context); }
WBxResult TNxTextureStyleManager::Clone(TNxTextureStyleManager* copy, PKeCloneCommander*) const {
    copy->m_source = m_source;
    static_cast<PKeAuxDataPtr&>(*copy) = static_cast<const PKeAuxDataPtr&>(*this);
    return WBxResult();
}
