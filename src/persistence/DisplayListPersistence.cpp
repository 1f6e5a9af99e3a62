// Stored forms and meta types of the display-list containers, the line item and the display-list nodes.

#include "displaylist/core/DisplayList.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/Line.h"
#include "displaylist/nodes/CompiledPrimAttribute.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Cycles.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

// ---- Meta types, a row per class ----

PKeMetaType* _InitMeta(const TNxDisplayListItem*) {
    // The template argument names the class whose meta type becomes the base, and the number after
    // the name is the stored revision. Rows at revision 0 have no LoadMigrate; raising the number
    // calls for one that reads the older records.
    return PKeMeta<TNxDisplayListItem>::InitPersistent<PKeIDed>(
        L"TNxDisplayListItem", 0, 0x8F18, {2812194000u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxModelProxy*) {
    return PKeMeta<TNxModelProxy>::InitPersistent<PKeCountedObj>(
        L"TNxModelProxy", 0, 0x8F08, {3981401313u, 763630034u, 2600337504u, 2954507973u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDLModelProxy*) {
    return PKeMeta<TNxDLModelProxy>::InitPersistent<TNxModelProxy>(
        L"TNxDLModelProxy", 0, 0x8F08, {3163847217u, 816124370u, 2600337504u, 2954507973u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayList*) {
    return PKeMeta<TNxDisplayList>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayList", 0, 0xF18, {2812193999u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListSwitch*) {
    return PKeMeta<TNxDisplayListSwitch>::InitPersistent<TNxDisplayList>(
        L"TNxDisplayListSwitch", 0, 0xF18, {3857499505u, 3765768657u, 2760312832u, 165471494u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListLOD*) {
    return PKeMeta<TNxDisplayListLOD>::InitPersistent<TNxDisplayListSwitch>(
        L"TNxDisplayListLOD", 0, 0xF18, {1368713634u, 681251282u, 3077177440u, 2966239532u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxATCrossSectionDisplayList*) {
    return PKeMeta<TNxATCrossSectionDisplayList>::InitPersistent<TNxDisplayList>(
        L"TNxATCrossSectionDisplayList", 0, 0xF18, {3563985225u, 3355395789u, 3145220743u, 494253164u},
        GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxConstraintBarDL*) {
    return PKeMeta<TNxConstraintBarDL>::InitPersistent<TNxDisplayList>(
        L"TNxConstraintBarDL", 0, 0xF18, {3981429745u, 204489584u, 3138793683u, 965879102u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListLine*) {
    return PKeMeta<TNxDisplayListLine>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListLine", 0, 0xF18, {2812193991u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListNode*) {
    return PKeMeta<TNxDisplayListNode>::InitPersistent<TNxGroupNode>(
        L"TNxDisplayListNode", 0, 0xF18, {363095243u, 3275690449u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxSpatialDLNode*) {
    // At revision 1 the record also holds m_useSpatialDbForRender, which LoadMigrate fills in for
    // revision 0.
    return PKeMeta<TNxSpatialDLNode>::InitPersistent<TNxDisplayListNode>(
        L"TNxSpatialDLNode", 1, 0xF18, {4217303737u, 3358331345u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}

PKeMetaType* _InitMeta(const TNxCompiledPrimAttribute*) {
    // A transient row carries no revision, identity numbers or library, and the class has no Save
    // or Load here.
    return PKeMeta<TNxCompiledPrimAttribute>::InitTransient<TNxCompiledAttribute>(L"TNxCompiledPrimAttribute", 0x8);
}

// The null pointer only selects the _InitMeta overload; the parameter is unnamed there and is
// never read. Because a _GetMeta call runs _InitMeta again, a row must tolerate being run more
// than once.
#define TND_META_GETTER(T)                                                                                             \
    PKeMetaType* _GetMeta(const T*) { return _InitMeta(static_cast<const T*>(nullptr)); }
TND_META_GETTER(TNxDisplayListItem)
TND_META_GETTER(TNxModelProxy)
TND_META_GETTER(TNxDLModelProxy)
TND_META_GETTER(TNxDisplayList)
TND_META_GETTER(TNxDisplayListSwitch)
TND_META_GETTER(TNxDisplayListLOD)
TND_META_GETTER(TNxATCrossSectionDisplayList)
TND_META_GETTER(TNxConstraintBarDL)
TND_META_GETTER(TNxDisplayListLine)
TND_META_GETTER(TNxDisplayListNode)
TND_META_GETTER(TNxSpatialDLNode)
TND_META_GETTER(TNxCompiledPrimAttribute)
#undef TND_META_GETTER

void TNxRegisterDisplayListMetaTypes() {
    // Bases come before the classes built on them: item, list, switch list, level-of-detail list.
    // A new row needs its call here as well as its getter above.
    _InitMeta(static_cast<const TNxDisplayListItem*>(nullptr));
    _InitMeta(static_cast<const TNxModelProxy*>(nullptr));
    _InitMeta(static_cast<const TNxDLModelProxy*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayList*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListSwitch*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListLOD*>(nullptr));
    _InitMeta(static_cast<const TNxATCrossSectionDisplayList*>(nullptr));
    _InitMeta(static_cast<const TNxConstraintBarDL*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListLine*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListNode*>(nullptr));
    _InitMeta(static_cast<const TNxSpatialDLNode*>(nullptr));
    _InitMeta(static_cast<const TNxCompiledPrimAttribute*>(nullptr));
}

// ---- Item ----

namespace {

/// The stored indices of an item's two counted pointers, between its load and its fix-up.
struct LoadedPointers {
    // Void pointers because the stream hands back an index in pointer form, not an address; null
    // means no object was stored. Nothing may dereference them before Resolve has run.
    void* attributes = nullptr;
    void* proxy = nullptr;
};
// The table is keyed by the item's address and lives outside the item, since a smart pointer
// cannot hold an index. It is allocated once and never deleted, so a call made while statics are
// being destroyed still finds a live map.
std::unordered_map<const TNxDisplayListItem*, LoadedPointers>& PendingPointers() {
    static auto* pending = new std::unordered_map<const TNxDisplayListItem*, LoadedPointers>();
    return *pending;
}

// Turns a stored index into a counted pointer with a net gain of one use. An object with 3 uses
// goes to 4 in PKeFixPtr, to 5 when held is built and back to 4 after Release. A null index gives
// an empty pointer.
template <class T> SmartPtr<T> Resolve(void* stored, PKeMetaContext& context) {
    T* p = static_cast<T*>(stored);
    PKeFixPtr(p, context); // takes one use for this holder
    // held must exist before Release drops the use taken by the fix-up, otherwise an object with
    // no other holder would be destroyed before it is returned.
    SmartPtr<T> held(p);
    if (p)
        p->Release();
    return held;
}

} // namespace

// Drops what Load parked for an item that goes away before its fix-up. A leftover entry would be
// found by another item loaded later at the same address: even if that one stored no pointers,
// FixPtrs would give it the old indices.
void TNxForgetPendingPointers(const TNxDisplayListItem* item) {
    auto& pending = PendingPointers();
    if (!pending.empty())
        pending.erase(item);
}

void TNxDisplayListItem::Save(PKeStream& s) const {
    // Load reads back in exactly this order: base, id, attributes, proxy, parent, flags. A change
    // here needs the same change there and a new revision.
    PKeSaveBase(this, s);
    s.Write(m_itemID);
    s._WriteHelper(static_cast<const PKeVMeta*>(m_attributes.Get()));
    s._WriteHelper(static_cast<const PKeVMeta*>(m_spModelProxy.Get()));
    s.Write(static_cast<const PKeRefBase&>(m_parent));
    s.Write(m_flags);
}

void TNxDisplayListItem::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_itemID);
    LoadedPointers stored;
    s.Read(stored.attributes);
    s.Read(stored.proxy);
    s.Read(static_cast<PKeRefBase&>(m_parent));
    s.Read(m_flags);
    // The smart pointers are cleared rather than given the index, because they would count uses on
    // it as if it were an object.
    m_attributes = nullptr;
    m_spModelProxy = nullptr;
    // An item that stored neither attributes nor proxy makes no entry, so FixPtrs finds nothing to
    // do for it.
    if (stored.attributes || stored.proxy)
        PendingPointers()[this] = stored;
}

void TNxDisplayListItem::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    auto& pending = PendingPointers();
    // A missing entry means both indices were null, and the members stay null as Load left them.
    // The entry is erased after use, so a second fix-up does not resolve the same indices again.
    if (auto it = pending.find(this); it != pending.end()) {
        m_attributes = Resolve<TNxPrimAttrStack>(it->second.attributes, context);
        m_spModelProxy = Resolve<TNxModelProxy>(it->second.proxy, context);
        pending.erase(it);
    }
    PKeFixOwnerRef(m_parent, this, context); // the parent destroys the item
}

WBxResult TNxDisplayListItem::Clone(TNxDisplayListItem* copy, PKeCloneCommander* commander) const {
    // A failed base clone does not stop the copying below; its result is handed back at the end.
    // The pointers and the parent go through the commander instead of being assigned like the id
    // and flags.
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_itemID = m_itemID;
    copy->m_flags = m_flags;
    commander->ClonePtr(m_attributes, copy->m_attributes);
    commander->ClonePtr(m_spModelProxy, copy->m_spModelProxy);
    commander->CloneRef(m_parent, copy->m_parent);
    return result;
}

void TNxDLModelProxy::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDLModelProxy::Load(PKeStream& s) { PKeLoadFields(this, s); }
void TNxDLModelProxy::FixPtrs(PKeMetaContext& c) { PKeFixFields(this, c); }
WBxResult TNxDLModelProxy::Clone(TNxDLModelProxy* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

// ---- List ----

void TNxDisplayList::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    PKeSaveVector(s, m_items);
    // The flag tells Load whether a matrix follows. Without a transform the list's part ends with
    // false; with one it ends with true and 16 doubles.
    s.Write(m_transform != nullptr);
    if (m_transform)
        PKeSaveData(*m_transform, s);
}

void TNxDisplayList::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadVector(s, m_items);
    // A transform from before the load is freed first, so a record that stores false leaves the
    // list without one.
    FreeTransform();
    bool hasTransform = false;
    s.Read(hasTransform);
    if (hasTransform) {
        BqGeMatrix3d m;
        PKeLoadData(m, s);
        SetTransform(m);
    }
}

void TNxDisplayList::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // The items can be followed only from here on; PostRestore relies on that when it walks them.
    PKeFixVector(m_items, context);
}

WBxResult TNxDisplayList::PostRestore(PKeMetaContext& context) {
    // Three checks follow the base step: the chain of parents, the direct items against that
    // chain, then a walk through the nested lists. A hit in one of them fails the restore.
    const WBxResult result = PKeRestoreBase(this, context);
    if (!result.IsOk())
        return result;
    // A list that holds itself, directly or through the lists it holds, cannot be drawn or destroyed.
    std::unordered_set<const TNxDisplayListItem*> ancestors{this};
    // Climbs through parents that are already loaded; an unloaded one ends the climb. With A's
    // parent B and B's parent A, the set grows to A and B, then insert refuses A. Without that
    // test the loop would not end.
    for (auto* up = static_cast<const TNxDisplayListItem*>(GetParent().GetLoadedTarget()); up;
         up = static_cast<const TNxDisplayListItem*>(up->GetParent().GetLoadedTarget()))
        if (!ancestors.insert(up).second)
            return WBxErrorN(1, L"A display list contains itself");
    // An item that is the list itself or one of its ancestors closes a loop. If A is the parent of
    // B and B holds A, the set for B is B and A, and A is found among the items.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (ancestors.count(ItemAt(i)))
            return WBxErrorN(1, L"A display list contains itself");
    // Nor through lists that hold it without being its parents. The lists found free are kept for the load.
    static const char kVerified = 0;
    // The address of kVerified is the key; its value is not used. If LoadScratch gives null, alone
    // serves this one call and nothing is remembered for the next list.
    auto* verified = PKe::LoadScratch<std::unordered_set<std::uint64_t>>(&kVerified);
    std::unordered_set<std::uint64_t> alone;
    // Passes on the items that are lists themselves. The dynamic_cast gives null for other items
    // and for null ones, so the walk does not go into them.
    const auto nested = [](const TNxDisplayList* list, auto&& visit) {
        for (std::size_t i = 0; i < list->Size(); ++i)
            if (const auto* inner = dynamic_cast<const TNxDisplayList*>(list->ItemAt(i)))
                visit(inner);
    };
    // Catches what the parents do not show: A holds B and B holds A, while neither names the other
    // as its parent. A's set is then only A, and B is not in it, but the walk from A comes back to
    // A.
    if (PKeLeadsIntoCycle(static_cast<const TNxDisplayList*>(this), nested, verified ? *verified : alone))
        return WBxErrorN(1, L"A display list contains itself");
    return result;
}

WBxResult TNxDisplayList::Clone(TNxDisplayList* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    PKeCloneVector(m_items, copy->m_items, commander, PKeCloneCommander::Follow::kFollow);
    // The copy stays without a transform until PostClone takes the matrix from the source.
    copy->FreeTransform();
    return result;
}

WBxResult TNxDisplayList::PostClone(TNxDisplayList* source, PKeCloneCommander* commander) {
    const WBxResult result = PKePostCloneBase(this, source, commander);
    SetTransform(source->GetTransform());
    return result;
}

// ---- Switch, level-of-detail and cross-section lists ----

void TNxDisplayListLOD::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // A box counts as empty when its minimum exceeds its maximum in x. It is stored as two origin
    // points, so a box with min x 1 and max x -1 comes back from Load with zero size at the
    // origin, no longer empty.
    const bool empty = m_box.Min().x > m_box.Max().x;
    PKeSaveData(empty ? BqGePoint3d::kOrigin : m_box.Min(), s);
    PKeSaveData(empty ? BqGePoint3d::kOrigin : m_box.Max(), s);
}

void TNxDisplayListLOD::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    BqGePoint3d p, q;
    PKeLoadData(p, s);
    PKeLoadData(q, s);
    m_box = BBox(p, q);
}

WBxResult TNxDisplayListLOD::Clone(TNxDisplayListLOD* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_box = m_box; // an empty box stays empty
    return result;
}

void TNxATCrossSectionDisplayList::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxATCrossSectionDisplayList::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxATCrossSectionDisplayList::Clone(TNxATCrossSectionDisplayList* copy, PKeCloneCommander* c) const {
    return PKeCloneFields(this, copy, c);
}

// ---- Line ----

void TNxDisplayListLine::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListLine::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxDisplayListLine::Clone(TNxDisplayListLine* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

// ---- Nodes ----

void TNxDisplayListNode::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(static_cast<const PKeRefBase&>(m_displayList));
}

void TNxDisplayListNode::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(static_cast<PKeRefBase&>(m_displayList));
}

void TNxDisplayListNode::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    PKeFixOwnedRef(m_displayList, this, context); // the node destroys its list
}

WBxResult TNxDisplayListNode::PostRestore(PKeMetaContext& context) {
    const WBxResult r = PKeRestoreBase(this, context);
    // The selector is not part of the record, so a restored node starts without one.
    m_selector = nullptr;
    // Only an error passes through; another result of the base step becomes a default one.
    return r.IsError() ? r : WBxResult();
}

WBxResult TNxDisplayListNode::Clone(TNxDisplayListNode* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    commander->CloneRef(m_displayList, clone->m_displayList);
    return result;
}

WBxResult TNxDisplayListNode::PostClone(TNxDisplayListNode* source, PKeCloneCommander* commander) {
    const WBxResult result = PKePostCloneBase(this, source, commander);
    m_selector = nullptr;
    return result;
}

void TNxSpatialDLNode::Save(PKeStream& s) const { PKeSaveFields(this, s); }

void TNxSpatialDLNode::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // Load takes neither the spatial database nor the 2D extent from the record. Both are marked
    // invalid, as values from before the load would describe other content.
    m_spatialDBValid = false;
    m_2dItemsExtentValid = false;
    s.Read(m_useSpatialDbForRender);
}

void TNxSpatialDLNode::LoadMigrate(PKeStream& s) {
    // Revision 0 has nothing after the base part. Reading a flag here would run past it, so the
    // flag is set to true instead.
    PKeLoadBase(this, s);
    m_spatialDBValid = false;
    m_2dItemsExtentValid = false;
    m_useSpatialDbForRender = true;
}

void TNxSpatialDLNode::FixPtrsMigrate(PKeMetaContext& context) { PKeFixBase(this, context); }

WBxResult TNxSpatialDLNode::PostRestore(PKeMetaContext& context) { return PKeRestoreBase(this, context); }

WBxResult TNxSpatialDLNode::PostRestoreMigrate(PKeMetaContext& context) { return PKeRestoreBase(this, context); }

WBxResult TNxSpatialDLNode::Clone(TNxSpatialDLNode* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    clone->m_useSpatialDbForRender = m_useSpatialDbForRender;
    return result;
}

WBxResult TNxSpatialDLNode::PostClone(TNxSpatialDLNode* source, PKeCloneCommander* commander) {
    const WBxResult result = PKePostCloneBase(this, source, commander);
    // The copy starts without a selector and with both validity flags down, so it does not rely on
    // state worked out for the source.
    SetSelector(nullptr);
    m_spatialDBValid = false;
    m_2dItemsExtentValid = false;
    return result;
}
