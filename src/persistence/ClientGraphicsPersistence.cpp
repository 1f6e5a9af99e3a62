// Stored forms and meta types of client graphics: the collection node, the custom-graphics nodes and the
// data-set containers.

#include "displaylist/data/DataSets.h"
#include "graphics/client/ClientGraphicsCollectionNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "graphics/client/GraphicsDataSets.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"

namespace {
// Describes five persistent classes to the meta system and moves their fields to and from streams
// and into clones. Each class pairs its current-layout methods with migrating ones for older data.
// The group display-list node sends both load paths through one version-driven reader, while the
// other classes migrate by reading the base part and resetting their own fields. Pointer fixing
// and the post-restore or post-clone steps then finish what loading or cloning left open, such as
// counting style use and rebuilding lists.
constexpr std::uint32_t kNodeFlags = 0xF18;

// Gives 0 when the context or its meta type is missing, which the group node's reader takes as
// "nothing stored after the base part".
std::uint16_t StoredVersion(const PKeMetaContext* context) {
    const PKeMetaType* meta = context ? context->GetMT() : nullptr;
    return meta ? meta->GetRevID() : 0;
}
} // namespace

// ---- Meta types, a row per class ----

PKeMetaType* _InitMeta(const TNxClientGraphicsCollectionNode*) {
    return PKeMeta<TNxClientGraphicsCollectionNode>::InitPersistent<TNxGroupNode>(
        L"TNxClientGraphicsCollectionNode", 1, kNodeFlags, {2885221782u, 874844629u, 2384986128u, 3041377272u},
        GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxCustomGraphicsNode*) {
    return PKeMeta<TNxCustomGraphicsNode>::InitPersistent<TNxGroupNode>(
        L"TNxCustomGraphicsNode", 1, kNodeFlags, {1591613584u, 22090197u, 2383806480u, 3041377272u}, GetLibraryGUID(),
        {});
}
// Revision 6 belongs together with the literal 6 in `Load` and `LoadMigrate`. A field added to the
// stored form needs a higher number in all three places and a further version branch in the
// reader.
PKeMetaType* _InitMeta(const TNxCustomGraphicsGroupDLNode*) {
    return PKeMeta<TNxCustomGraphicsGroupDLNode>::InitPersistent<TNxDisplayListNode>(
        L"TNxCustomGraphicsGroupDLNode", 6, kNodeFlags, {2843882948u, 2492928468u, 2382037008u, 3041377272u},
        GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxGraphicsDataSetsCollection*) {
    return PKeMeta<TNxGraphicsDataSetsCollection>::InitPersistent<PKeIDed>(
        L"TNxGraphicsDataSetsCollection", 1, kNodeFlags, {1318392464u, 1085084117u, 2385248272u, 3041377272u},
        GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxGraphicsDataSets*) {
    return PKeMeta<TNxGraphicsDataSets>::InitPersistent<PKeIDed>(L"TNxGraphicsDataSets", 1, kNodeFlags,
                                                                 {1318392465u, 1085084117u, 2385248272u, 3041377272u},
                                                                 GetLibraryGUID(), {});
}

// The argument only selects the overload, so a null pointer of the right type is enough; the
// object itself is not looked at.
#define TND_META_GETTER(T)                                                                                             \
    PKeMetaType* _GetMeta(const T*) { return _InitMeta(static_cast<const T*>(nullptr)); }
TND_META_GETTER(TNxClientGraphicsCollectionNode)
TND_META_GETTER(TNxCustomGraphicsNode)
TND_META_GETTER(TNxCustomGraphicsGroupDLNode)
TND_META_GETTER(TNxGraphicsDataSetsCollection)
TND_META_GETTER(TNxGraphicsDataSets)
#undef TND_META_GETTER

// ---- Custom-graphics node ----

void TNxCustomGraphicsNode::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxCustomGraphicsNode::Load(PKeStream& s) { PKeLoadFields(this, s); }
// Takes just the base part from the stream. The node's own fields are reset explicitly, so that an
// object used before does not keep old values.
void TNxCustomGraphicsNode::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    m_clientID = WBxString16();
    m_id = 0;
    m_textStyles = nullptr;
}
void TNxCustomGraphicsNode::FixPtrs(PKeMetaContext& c) { PKeFixFields(this, c); }
// The base is enough here, because `LoadMigrate` left the text styles null and read no reference
// of the node's own.
void TNxCustomGraphicsNode::FixPtrsMigrate(PKeMetaContext& c) { PKeFixBase(this, c); }
WBxResult TNxCustomGraphicsNode::Clone(TNxCustomGraphicsNode* clone, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, clone, commander);
}

// ---- Group display-list node ----
//
// Stored after the display-list-node part (version 6): matrix, id, rendering-style name, client id, only
// visible in edit target, exclude from view all, allow slicing, name, rendering style, transparent in
// inactive mode, override opacity, allow slice capping. Older versions stop earlier:
//   0 nothing; 1 up to exclude from view all; 2 and 3 with allow slicing; 4 with name, style and
//   transparent; 5 with the opacity.

void TNxCustomGraphicsGroupDLNode::Save(PKeStream& s) const {
    // The order of these writes is the file format: `LoadMigrate` reads the same sequence without
    // any field tags. Swapping two lines, or inserting one in the middle, would shift every later
    // value.
    PKeSaveBase(this, s);
    PKeSaveData(m_matrix, s);
    s.Write(m_id);
    s.Write(m_renderStyleName);
    s.Write(m_clientID);
    s.Write(m_onlyVisibleInEditTarget);
    s.Write(m_excludeFromViewAll);
    s.Write(m_allowSlicing);
    s.Write(m_name);
    s.Write(m_renderStyle.StoredRef());
    s.Write(m_transparentInInactiveMode);
    s.Write(m_overrideOpacity);
    s.Write(m_allowSliceCapping);
}

void TNxCustomGraphicsGroupDLNode::Load(PKeStream& s) {
    // Presetting the version tells `LoadMigrate` that the layout is current, so it does not ask
    // the stream's meta context.
    m_loadedVersion = 6;
    LoadMigrate(s);
}

void TNxCustomGraphicsGroupDLNode::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    // A preset 6 comes from `Load`; otherwise the stored revision decides. This relies on
    // `PostRestore` having set the member back to 0 if the node was loaded before.
    const std::uint16_t version = m_loadedVersion == 6 ? 6 : StoredVersion(s.GetMetaContext());
    m_loadedVersion = version;
    // Every field gets its default before any read, since an older version stops early. Version 3,
    // for example, reads from the matrix up to allow slicing; the name then stays empty, the style
    // null, the opacity -1.0 and slice capping true.
    m_matrix = BqGeMatrix3d::kIdentity;
    m_id = 0;
    m_renderStyleName = WBxString16();
    m_clientID = WBxString16();
    m_onlyVisibleInEditTarget = m_excludeFromViewAll = m_allowSlicing = false;
    m_name = WBxString16();
    // Set without counting a use; the count is taken in `PostRestore`, after the reference has
    // been fixed.
    m_renderStyle.SetUncounted(PKeRef<FWxStyle>());
    m_transparentInInactiveMode = false;
    m_overrideOpacity = -1.0;
    m_allowSliceCapping = true;
    if (version >= 1) {
        PKeLoadData(m_matrix, s);
        s.Read(m_id);
        s.Read(m_renderStyleName);
        s.Read(m_clientID);
        s.Read(m_onlyVisibleInEditTarget);
        s.Read(m_excludeFromViewAll);
    }
    if (version >= 2)
        s.Read(m_allowSlicing);
    if (version >= 4) {
        s.Read(m_name);
        m_renderStyle.LoadStored(s);
        s.Read(m_transparentInInactiveMode);
    }
    if (version >= 5)
        s.Read(m_overrideOpacity);
    if (version >= 6)
        s.Read(m_allowSliceCapping);
    // A version newer than this reader's keeps the defaults above and still gets its derived lists.
    DestroyDerivedLists();
    MakeDerivedLists();
}

void TNxCustomGraphicsGroupDLNode::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    // Completes the reference that `LoadStored` read. For versions below 4 it is the null one set
    // as default.
    m_renderStyle.FixStored(c);
}

// The same steps serve old data, because `LoadMigrate` gives the style member a value for every
// version.
void TNxCustomGraphicsGroupDLNode::FixPtrsMigrate(PKeMetaContext& c) { FixPtrs(c); }

WBxResult TNxCustomGraphicsGroupDLNode::PostRestore(PKeMetaContext& c) {
    const WBxResult result = PKeRestoreBase(this, c);
    // A style that is not loaded at this point gets no use counted here.
    if (m_renderStyle.StoredRef().IsLoaded())
        CountStyleUse();
    RebuildFaceEdgeDL();
    ResetID();
    // Ends the load: a 6 left behind would make a later `LoadMigrate` on this node skip the stored
    // revision and read old data in the current layout.
    m_loadedVersion = 0;
    return result;
}

WBxResult TNxCustomGraphicsGroupDLNode::PostRestoreMigrate(PKeMetaContext& c) { return PostRestore(c); }

WBxResult TNxCustomGraphicsGroupDLNode::Clone(TNxCustomGraphicsGroupDLNode* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    clone->m_matrix = m_matrix;
    clone->m_id = m_id;
    // Skips the string copies when the node is given as its own clone. `m_loadedVersion` is not
    // copied in either case, as it only matters between loading and `PostRestore`.
    if (clone != this) {
        clone->m_name = m_name;
        clone->m_renderStyleName = m_renderStyleName;
        clone->m_clientID = m_clientID;
    }
    clone->m_onlyVisibleInEditTarget = m_onlyVisibleInEditTarget;
    clone->m_excludeFromViewAll = m_excludeFromViewAll;
    clone->m_allowSlicing = m_allowSlicing;
    clone->DestroyDerivedLists();
    clone->MakeDerivedLists();
    // The style goes through the helper with the commander instead of being assigned like the
    // plain values; its use is counted in `PostClone`.
    JPxStyleUtil::CloneStyleReference(this, clone, m_renderStyle, clone->m_renderStyle, commander);
    clone->m_transparentInInactiveMode = m_transparentInInactiveMode;
    clone->m_overrideOpacity = m_overrideOpacity;
    clone->m_allowSliceCapping = m_allowSliceCapping;
    return result;
}

// Does for a clone what `PostRestore` does for a loaded node: base part first, then the face and
// edge lists, the id and the style count.
WBxResult TNxCustomGraphicsGroupDLNode::PostClone(TNxCustomGraphicsGroupDLNode* source, PKeCloneCommander* commander) {
    const WBxResult result = PKePostCloneBase(this, source, commander);
    RebuildFaceEdgeDL();
    ResetID();
    CountStyleUse();
    return result;
}

// ---- Data-set containers ----

void TNxGraphicsDataSets::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    PKeSaveVector(s, m_sets);
    s.Write(m_id);
}

void TNxGraphicsDataSets::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadVector(s, m_sets);
    s.Read(m_id);
}

// Sets from an older revision are not converted: the container comes back empty and without an id.
void TNxGraphicsDataSets::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    m_sets.clear();
    m_id = WBxString16();
}

// The template arguments name the set classes that can occur in the stored vector, so a new
// storable set class has to be added to them.
void TNxGraphicsDataSets::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    // The container owns its sets; image sets are never stored.
    PKeFixOwnedVector<TNxCoordinateSet, TNxCoordinatesPairSet, TNxIndexSet, TNxColorSet, TNxNormalSet, TNxTexCoordSet>(
        m_sets, this, c);
}

void TNxGraphicsDataSets::FixPtrsMigrate(PKeMetaContext& c) { PKeFixBase(this, c); }

WBxResult TNxGraphicsDataSets::Clone(TNxGraphicsDataSets* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    PKeCloneVector(m_sets, clone->m_sets, commander);
    // Copied unchanged, so the clone carries the same id as its source.
    clone->m_id = m_id;
    return result;
}

void TNxGraphicsDataSetsCollection::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Containers in transient memory are not the document's: they stay out of its stored form.
    Vector kept;
    for (const auto& sets : m_sets) {
        // A dead entry has nothing to store.
        const PKeSegment* segment = sets.GetTarget() ? PKe::SegmentOf(sets) : nullptr;
        // A null segment stands for a dead entry as well as for one without a segment. With one
        // dead, one transient and one document container, only the last is kept; `m_sets` itself
        // still holds all three.
        if (!segment || segment->IsTransient())
            continue;
        kept.push_back(sets);
    }
    // Written in the same vector form that `Load` reads, so skipped entries leave no gap.
    PKeSaveVector(s, kept);
}

void TNxGraphicsDataSetsCollection::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadVector(s, m_sets);
}

void TNxGraphicsDataSetsCollection::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    m_sets.clear();
}

void TNxGraphicsDataSetsCollection::FixPtrs(PKeMetaContext& c) {
    PKeFixBase(this, c);
    PKeFixOwnedVector(m_sets, this, c);
}

void TNxGraphicsDataSetsCollection::FixPtrsMigrate(PKeMetaContext& c) { PKeFixBase(this, c); }

WBxResult TNxGraphicsDataSetsCollection::PostRestore(PKeMetaContext& c) {
    const WBxResult result = PKeRestoreBase(this, c);
    // Removes entries that are null after loading and keeps the order of the others: A, null, B
    // becomes A, B.
    std::erase_if(m_sets, [](const PKeRef<TNxGraphicsDataSets>& sets) { return sets.IsNull(); });
    return result;
}

WBxResult TNxGraphicsDataSetsCollection::PostRestoreMigrate(PKeMetaContext& c) { return PostRestore(c); }

WBxResult TNxGraphicsDataSetsCollection::Clone(TNxGraphicsDataSetsCollection* clone,
                                               PKeCloneCommander* commander) const {
    const WBxResult base = PKeCloneBase(this, clone, commander);
    // Works on the full vector: the filter for transient containers is applied in `Save`, not
    // here.
    PKeCloneVector(m_sets, clone->m_sets, commander);
    return base;
}
