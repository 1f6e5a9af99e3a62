// Stored forms and meta types of the dash line, the polylines, the indexed polyline and the semi-anchored
// lines.

#include "displaylist/items/DashLine.h"
#include "displaylist/items/IndexedPolyLine.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/SemiAnchoredLines.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stream.h"
#include "qg/ValueMetas.h"

// ---- Meta types, a row per class ----

PKeMetaType* _InitMeta(const TNxDisplayListPolyLine*) {
    // The list at the end names the meta types of embedded values. Its entries are functions, so
    // building the list does not yet fetch the point's meta type; that happens when an entry is
    // called.
    return PKeMeta<TNxDisplayListPolyLine>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListPolyLine", 1, 0xF18, {2812193995u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(),
        {[] { return _GetMeta(static_cast<const QGxPoint3f*>(nullptr)); }});
}
PKeMetaType* _InitMeta(const TNxDisplayListEnhancedPolyline*) {
    return PKeMeta<TNxDisplayListEnhancedPolyline>::InitPersistent<TNxDisplayListPolyLine>(
        L"TNxDisplayListEnhancedPolyline", 0, 0xF18, {1650907341u, 2276674109u, 2975837581u, 903984923u},
        GetLibraryGUID(),
        {[] { return _GetMeta(static_cast<const QGxVector3f*>(nullptr)); },
         [] { return _GetMeta(static_cast<const QGxVector3f*>(nullptr)); }});
}
PKeMetaType* _InitMeta(const TNxDisplayListPolyLineSet*) {
    return PKeMeta<TNxDisplayListPolyLineSet>::InitPersistent<TNxDisplayListPolyLine>(
        L"TNxDisplayListPolyLineSet", 0, 0xF18, {1357384141u, 2015826386u, 3077898336u, 2966239532u}, GetLibraryGUID(),
        {});
}
PKeMetaType* _InitMeta(const TNxDisplayListIndexedPolyLine*) {
    return PKeMeta<TNxDisplayListIndexedPolyLine>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListIndexedPolyLine", 0, 0xF18, {3111718926u, 2137854420u, 2472738832u, 2197993812u},
        GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListDashLine*) {
    return PKeMeta<TNxDisplayListDashLine>::InitPersistent<TNxDisplayListLine>(
        L"TNxDisplayListDashLine", 0, 0xF18, {2279760177u, 695800274u, 2913927264u, 2961685731u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListSemiAnchoredLines*) {
    return PKeMeta<TNxDisplayListSemiAnchoredLines>::InitPersistent<TNxDisplayListIndexedMesh>(
        L"TNxDisplayListSemiAnchoredLines", 0, 0xF18, {3166372202u, 3677635041u, 2719978942u, 1524038343u},
        GetLibraryGUID(), {});
}

// Besides the free getter, this defines the member GetMeta, where passing this selects the
// overload for T. A class listed here must therefore declare GetMeta and must not define it
// elsewhere.
#define TND_META_GETTER(T)                                                                                             \
    PKeMetaType* _GetMeta(const T*) { return _InitMeta(static_cast<const T*>(nullptr)); }                              \
    PKeMetaType* T::GetMeta() const { return _GetMeta(this); }
TND_META_GETTER(TNxDisplayListPolyLine)
TND_META_GETTER(TNxDisplayListEnhancedPolyline)
TND_META_GETTER(TNxDisplayListPolyLineSet)
TND_META_GETTER(TNxDisplayListIndexedPolyLine)
TND_META_GETTER(TNxDisplayListSemiAnchoredLines)
#undef TND_META_GETTER
PKeMetaType* _GetMeta(const TNxDisplayListDashLine*) {
    // Written out because the macro would also define the member GetMeta, and the dash line gets
    // only the free getter here.
    return _InitMeta(static_cast<const TNxDisplayListDashLine*>(nullptr));
}

void TNxRegisterLineItemMetaTypes() {
    // The base of the semi-anchored lines is registered by TNxRegisterMeshMetaTypes, not here.
    // Among the polylines, the plain one comes before the two built on it.
    _InitMeta(static_cast<const TNxDisplayListSemiAnchoredLines*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListPolyLine*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListEnhancedPolyline*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListPolyLineSet*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListIndexedPolyLine*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListDashLine*>(nullptr));
}

// ---- Dash line ----

void TNxDisplayListDashLine::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // The count goes ahead of the entries so that Load knows where the offset begins. A pattern of
    // 2 and 1 with offset 0.5 is stored as 2, 2.0, 1.0, 0.5; an empty pattern as 0 and the offset.
    s.Write(static_cast<std::int32_t>(m_pattern.size()));
    for (double entry : m_pattern)
        s.Write(entry);
    s.Write(m_offset);
}

void TNxDisplayListDashLine::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // Cleared before the count is known, so a record with no entries also replaces the old
    // pattern.
    m_pattern.clear();
    std::int32_t count = 0;
    s.Read(count);
    // A zero or negative count reads no entries and goes straight to the offset. Without the test,
    // -1 would turn into 4294967295 in the cast below.
    if (count > 0) {
        // A count beyond what the stream still holds fails the load instead of reserving it.
        const std::uint32_t n = s.CheckCount(static_cast<std::uint32_t>(count), sizeof(double));
        m_pattern.reserve(n);
        // The stream is tested before each entry, so a failure ends the loop early. The entry
        // whose read failed has been appended by then, so the pattern means something only if the
        // stream is still good.
        for (std::uint32_t i = 0; i < n && s.IsOk(); ++i) {
            double entry = 0;
            s.Read(entry);
            m_pattern.push_back(entry);
        }
    }
    s.Read(m_offset);
}

WBxResult TNxDisplayListDashLine::Clone(TNxDisplayListDashLine* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_pattern.assign(m_pattern.begin(), m_pattern.end());
    copy->m_offset = m_offset;
    return result;
}

// ---- Polylines ----

void TNxDisplayListPolyLine::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListPolyLine::Load(PKeStream& s) { PKeLoadFields(this, s); }

void TNxDisplayListPolyLine::LoadMigrate(PKeStream& s) {
    // Revision 0 stops after the points. The line it describes is a connected one, so the disjoint
    // flag is set to false rather than read.
    PKeLoadBase(this, s);
    PKeLoadVector(s, m_vPoints);
    m_bDisjoint = false;
}

WBxResult TNxDisplayListPolyLine::Clone(TNxDisplayListPolyLine* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

void TNxDisplayListEnhancedPolyline::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListEnhancedPolyline::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxDisplayListEnhancedPolyline::Clone(TNxDisplayListEnhancedPolyline* copy,
                                                PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

void TNxDisplayListPolyLineSet::Save(PKeStream& s) const { PKeSaveFields(this, s); }

void TNxDisplayListPolyLineSet::Load(PKeStream& s) {
    PKeLoadFields(this, s);
    // Load always leaves an id vector in place, but an empty one: ids held before the load are
    // dropped.
    m_pMeshIds = std::make_unique<IdVector>();
}

WBxResult TNxDisplayListPolyLineSet::Clone(TNxDisplayListPolyLineSet* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneFields(this, copy, commander);
    // The copy gets a vector of its own, so changing the ids of one set does not affect the other.
    // A source without a vector gives an empty one, not null.
    copy->m_pMeshIds = std::make_unique<IdVector>();
    if (m_pMeshIds)
        copy->m_pMeshIds->assign(m_pMeshIds->begin(), m_pMeshIds->end());
    return result;
}

// ---- Indexed polyline: the record holds the item part only; a copy maps every set ----

WBxResult TNxDisplayListIndexedPolyLine::Clone(TNxDisplayListIndexedPolyLine* copy,
                                               PKeCloneCommander* commander) const {
    // Coordinates, normals, colors and texture coordinates each have a value set and an index set,
    // which makes eight calls. A set added to the class needs its own call here, since nothing
    // walks the members.
    const WBxResult base = PKeCloneBase(this, copy, commander);
    commander->ClonePtr(m_pCoordSet, copy->m_pCoordSet);
    commander->ClonePtr(m_pCoordIndexSet, copy->m_pCoordIndexSet);
    commander->ClonePtr(m_pNormalSet, copy->m_pNormalSet);
    commander->ClonePtr(m_pNormalIndexSet, copy->m_pNormalIndexSet);
    commander->ClonePtr(m_pColorSet, copy->m_pColorSet);
    commander->ClonePtr(m_pColorIndexSet, copy->m_pColorIndexSet);
    commander->ClonePtr(m_pTexCoordSet, copy->m_pTexCoordSet);
    commander->ClonePtr(m_pTexCoordIndexSet, copy->m_pTexCoordIndexSet);
    return base;
}

// ---- Semi-anchored lines ----

void TNxDisplayListSemiAnchoredLines::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Only the pair set is added to what the indexed mesh part writes; Load reads it back right
    // after the base.
    s._WriteHelper(static_cast<const PKeVMeta*>(m_pCoordinatesPairSet));
}

void TNxDisplayListSemiAnchoredLines::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // The member is a plain pointer, so the index can wait in it and no table like that of
    // TNxDisplayListItem is needed. It must not be followed before FixPtrs has run.
    void* stored = nullptr;
    s.Read(stored);
    m_pCoordinatesPairSet = static_cast<TNxCoordinatesPairSet*>(stored); // an index until fix-up
}

void TNxDisplayListSemiAnchoredLines::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // Replaces the index with the address in place. Unlike Resolve, nothing is released
    // afterwards, because no smart pointer takes a second use.
    PKeFixPtr(m_pCoordinatesPairSet, context);
}

WBxResult TNxDisplayListSemiAnchoredLines::Clone(TNxDisplayListSemiAnchoredLines* copy,
                                                 PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    commander->ClonePtr(m_pCoordinatesPairSet, copy->m_pCoordinatesPairSet);
    return result;
}
