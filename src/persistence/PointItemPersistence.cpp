// Stored forms and meta types of the point, point-set and hot-point items, and the migrator that drops the
// block hot points of older documents.

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/HotPoint.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PointSet.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "wbx/Host.h"

// ---- Meta types, a row per class ----

PKeMetaType* _InitMeta(const TNxDisplayListPoint*) {
    // The 2 is one above the stored versions 0 and 1 that LoadMigrate reads. A change to the
    // stored fields needs a higher number here and a branch there for the form it replaces.
    return PKeMeta<TNxDisplayListPoint>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListPoint", 2, 0xF18, {2812194003u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListPointSet*) {
    return PKeMeta<TNxDisplayListPointSet>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListPointSet", 0, 0xF18, {2959719530u, 716706261u, 2384855056u, 3041377272u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const DUxDisplayListHotPoint*) {
    // Derives from the point item, not directly from TNxDisplayListItem, so its stored form starts
    // with the complete point part. Its LoadMigrate covers versions 0 to 2, below the 3 given
    // here.
    return PKeMeta<DUxDisplayListHotPoint>::InitPersistent<TNxDisplayListPoint>(
        L"DUxDisplayListHotPoint", 3, 0xF18, {1093685524u, 1682969042u, 2243166304u, 2961646444u}, GetLibraryGUID(),
        {});
}

PKeMetaType* _GetMeta(const TNxDisplayListPoint*) {
    return _InitMeta(static_cast<const TNxDisplayListPoint*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDisplayListPointSet*) {
    return _InitMeta(static_cast<const TNxDisplayListPointSet*>(nullptr));
}
PKeMetaType* _GetMeta(const DUxDisplayListHotPoint*) {
    return _InitMeta(static_cast<const DUxDisplayListHotPoint*>(nullptr));
}

// The point comes before the hot point because it is the parent class.
void TNxRegisterPointItemMetaTypes() {
    _InitMeta(static_cast<const TNxDisplayListPoint*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListPointSet*>(nullptr));
    _InitMeta(static_cast<const DUxDisplayListHotPoint*>(nullptr));
    // The call is made for its side effect: the first Get constructs the migrator, so it exists
    // before a document is read.
    DLxRemoveBlockHotPointMigrator::Get();
}

namespace {
/// The stored version of the class whose part is being read.
std::uint16_t StoredVersion(const PKeMetaContext* context) {
    // A missing context or meta type gives 0, which the readers below treat as the oldest form.
    const PKeMetaType* meta = context ? context->GetMT() : nullptr;
    return meta ? meta->GetRevID() : 0;
}
} // namespace

// ---- Point ----

void TNxDisplayListPoint::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListPoint::Load(PKeStream& s) { PKeLoadFields(this, s); }

// Reads the older forms field by field in stored order. Version 0 holds point, scale factor and
// marker symbol; version 1 adds the colorable flag.
void TNxDisplayListPoint::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t version = StoredVersion(s.GetMetaContext());
    if (version > 1)
        return; // a newer form than this class knows: its base part only
    PKeLoadData(m_point, s);
    s.Read(m_scaleFactor);
    s.Read(m_markerSymbol);
    // Set first, because version 0 has no such flag in the stream; version 1 then overwrites it.
    m_bColorable = false;
    if (version == 1)
        s.Read(m_bColorable);
    // Neither old version stores this flag, so it gets a fixed value instead of staying unset.
    m_b3DMarker = false;
}

WBxResult TNxDisplayListPoint::Clone(TNxDisplayListPoint* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

// ---- Point set ----

void TNxDisplayListPointSet::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListPointSet::Load(PKeStream& s) { PKeLoadFields(this, s); }
void TNxDisplayListPointSet::FixPtrs(PKeMetaContext& context) { PKeFixFields(this, context); }

WBxResult TNxDisplayListPointSet::Clone(TNxDisplayListPointSet* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

// ---- Hot point ----

void DUxDisplayListHotPoint::Save(PKeStream& s) const {
    // Base part first, then the type. Load reads in the same order, and the two must change
    // together, since the stream carries on from wherever the last read ended.
    PKeSaveBase(this, s);
    s.Write(m_type);
}

void DUxDisplayListHotPoint::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_type);
}

// Version 0 has no stored type, so nothing may be read for it; versions 1 and 2 store one after
// the base part.
void DUxDisplayListHotPoint::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t version = StoredVersion(s.GetMetaContext());
    if (version == 0)
        m_type = eDefault;
    else if (version <= 2)
        s.Read(m_type);
}

// Only notes the hot point for later. Taking it out of its list is left to the migrator's Migrate,
// which works through the collected objects.
WBxResult DUxDisplayListHotPoint::PostRestoreMigrate(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    const std::uint16_t version = StoredVersion(&context);
    // Version 0 is left out because LoadMigrate gave those hot points eDefault, which is never a
    // block kind. The step also depends on the host the code runs in.
    if ((version == 1 || version == 2) && WBxUtil::IsCorvaneX()) {
        PKeSegment* segment = PKe::SegmentOf(static_cast<const PKeVMeta*>(this));
        auto& migrator = DLxRemoveBlockHotPointMigrator::Get();
        // Without a segment there is no context to collect into, and the hot point simply stays in
        // its list.
        if (auto* collected =
                segment ? PKe::SegmentMigrationContextPKeRef(segment, migrator.ContextKey(), true) : nullptr)
            collected->Add(PKeRef<PKeIDed>(this));
    }
    return result;
}

// The base clone does not know m_type, so it is copied here; a field added to this class needs a
// line of its own.
WBxResult DUxDisplayListHotPoint::Clone(DUxDisplayListHotPoint* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_type = m_type;
    return result;
}

// ---- Block hot-point migrator ----

DLxRemoveBlockHotPointMigrator::DLxRemoveBlockHotPointMigrator()
    : PKeSegmentMigrator(L"DLxRemoveBlockHotPointMigrator") {}

DLxRemoveBlockHotPointMigrator& DLxRemoveBlockHotPointMigrator::Get() {
    // Held by pointer and never deleted, so no destructor runs at process exit while other code
    // might still use it.
    static auto* migrator = new DLxRemoveBlockHotPointMigrator(); // registered for the process
    return *migrator;
}

WBxResult DLxRemoveBlockHotPointMigrator::Migrate(PKeSegmentMigrationContext* context) {
    // A null context or one of another kind yields null here, and there is nothing to do.
    auto* collected = dynamic_cast<PKeSegmentMigrationContextPKeRef*>(context);
    if (!collected)
        return {};
    for (std::uint32_t i = 0; i < collected->Objects(); ++i) {
        auto* hotPoint = dynamic_cast<DUxDisplayListHotPoint*>(collected->Object(i).GetTarget());
        if (!hotPoint)
            continue;
        // PostRestoreMigrate collects hot points of every type, so the choice is made here: only
        // block rotation and block scale are removed.
        const std::int32_t kind = hotPoint->GetType();
        if (kind != DUxDisplayListHotPoint::eBlockRotation && kind != DUxDisplayListHotPoint::eBlockScale)
            continue;
        // A hot point outside any list has nothing to be taken out of.
        TNxDisplayList* parent = hotPoint->GetParent().GetTarget();
        if (!parent)
            continue;
        // The parent was fetched beforehand, and hotPoint is not used again after the removal. The
        // list is compacted after each one, so two block hot points in the same list compact it
        // twice.
        parent->Remove(hotPoint->Ref(), true);
        parent->Compact2();
    }
    return {};
}
