// Stored forms and meta types of the solid shape items and the instance item.

#include "displaylist/items/Instance.h"
#include "displaylist/items/Solids.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "qg/ValueMetas.h"
#include "scene/nodes/SceneNode.h"

// ---- Meta types, a row per class ----

namespace {
// Gives the cone, cylinder, sphere and instance items their meta types and their save, load and
// clone steps. The solids hand their work to the field helpers, which cover the base part and the
// class's own fields in one call. The instance item writes its parts by hand as base, transform
// and node reference, so its Load has to read them in that same order. The node reference it loads
// is resolved in FixPtrs, which has to run before the node is used. The flags below are shared by
// every row of the table.
constexpr std::uint32_t kItemFlags = 0xF18;
}

// Each row defines the registration, the lookup and the virtual GetMeta of one class. The lookup
// calls _InitMeta again, so InitPersistent is reached on each lookup and not just at start-up. The
// pointer argument only picks the overload and is never read, which is why null will do. The class
// name is turned into the registered wide string, so renaming a class also changes the name it is
// registered under.
#define TNX_SOLID_ROW(Class, Parent, w0, w1, w2, w3)                                                                   \
    PKeMetaType* _InitMeta(const Class*) {                                                                             \
        return PKeMeta<Class>::InitPersistent<Parent>(L## #Class, 0, kItemFlags, {w0, w1, w2, w3}, GetLibraryGUID(),   \
                                                      {});                                                             \
    }                                                                                                                  \
    PKeMetaType* _GetMeta(const Class*) { return _InitMeta(static_cast<const Class*>(nullptr)); }                      \
    PKeMetaType* Class::GetMeta() const { return _GetMeta(this); }

// The second argument is the direct parent, so the refined cone leads through the cone and the
// unit cone to TNxDisplayListItem. The number words of the unit cone and the cone differ only in
// the first, 979347569 against 979347570; they are two separate rows, not a repeated one.
TNX_SOLID_ROW(TNxDisplayListUnitCone, TNxDisplayListItem, 979347569u, 3359773138u, 3079077984u, 2966239532u)
TNX_SOLID_ROW(TNxDisplayListCone, TNxDisplayListUnitCone, 979347570u, 3359773138u, 3079077984u, 2966239532u)
TNX_SOLID_ROW(TNxDisplayListRefinedCone, TNxDisplayListCone, 2578588783u, 2626306694u, 2848832541u, 639604658u)
TNX_SOLID_ROW(TNxDisplayListUnitSphere, TNxDisplayListItem, 2064411051u, 537739732u, 2677205126u, 1922841978u)
TNX_SOLID_ROW(TNxDisplayListSphere, TNxDisplayListUnitSphere, 2615284311u, 2387296413u, 2769637548u, 1732675347u)
TNX_SOLID_ROW(TNxDisplayListUnitCylinder, TNxDisplayListItem, 3198935341u, 2700233189u, 2750127676u, 2732613703u)
TNX_SOLID_ROW(TNxDisplayListCylinder, TNxDisplayListUnitCylinder, 584345887u, 1983137078u, 2333339038u, 2459572764u)
TNX_SOLID_ROW(TNxDisplayListInstance, TNxDisplayListItem, 1881164463u, 1412186358u, 2994432696u, 277084906u)
#undef TNX_SOLID_ROW

void TNxRegisterSolidItemMetaTypes() {
    // The null pointers serve overload choice only. Parents come before the classes derived from
    // them, here the unit cone, the cone and then the refined cone.
    _InitMeta(static_cast<const TNxDisplayListUnitCone*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListCone*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListRefinedCone*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListUnitSphere*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListSphere*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListUnitCylinder*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListCylinder*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListInstance*>(nullptr));
}

// ---- Solids ----
//
// Each stores its base part, then its own fields. A copy takes the placement and the tessellation too, so
// that it draws what its source drew.

void TNxDisplayListCone::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListCone::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxDisplayListCone::Clone(TNxDisplayListCone* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

void TNxDisplayListRefinedCone::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListRefinedCone::Load(PKeStream& s) {
    PKeLoadFields(this, s);
    // The segment count is worked out again from the loaded points, so it has to follow
    // PKeLoadFields. Three elements make one segment: 24 elements give 8, and a remainder is
    // dropped by the integer division. An empty list means the shared segment count.
    m_NumSegments = m_Points.empty() ? kSharedSegments : static_cast<std::int32_t>(m_Points.size() / 3);
}
WBxResult TNxDisplayListRefinedCone::Clone(TNxDisplayListRefinedCone* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneFields(this, copy, commander);
    // The count is taken from the source as it stands and not derived from the points again. It is
    // set even when the field copy reports a failure.
    copy->m_NumSegments = m_NumSegments;
    return result;
}

void TNxDisplayListUnitCylinder::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListUnitCylinder::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxDisplayListUnitCylinder::Clone(TNxDisplayListUnitCylinder* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

void TNxDisplayListCylinder::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListCylinder::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxDisplayListCylinder::Clone(TNxDisplayListCylinder* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

void TNxDisplayListUnitSphere::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListUnitSphere::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxDisplayListUnitSphere::Clone(TNxDisplayListUnitSphere* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

void TNxDisplayListSphere::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListSphere::Load(PKeStream& s) { PKeLoadFields(this, s); }
WBxResult TNxDisplayListSphere::Clone(TNxDisplayListSphere* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

// ---- Instance ----

void TNxDisplayListInstance::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    PKeSaveData(GetTransformOrIdentity(), s); // the identity when the item holds none
    PKeSaveField(s, m_instancedNode);
}

void TNxDisplayListInstance::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    BqGeMatrix3d transform;
    PKeLoadData(transform, s);
    // Drops a transform held from before, so that SetTransform starts from an item without one.
    m_pTransform.reset();
    SetTransform(transform);
    // What is read here can't be followed yet; FixPtrs resolves it once the load has got that far.
    PKeLoadField(s, m_instancedNode);
}

void TNxDisplayListInstance::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    PKeFixRef(m_instancedNode, context);
}

WBxResult TNxDisplayListInstance::Clone(TNxDisplayListInstance* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    // The node is shared, not copied: the copy takes the node's clone only when the same copy makes one.
    commander->CloneRef(m_instancedNode, copy->m_instancedNode, PKeCloneCommander::Follow::kKeep);
    // A source without a transform hands over the identity, so a placement the copy had earlier
    // does not survive. The returned result is that of the base part, and this step runs whatever
    // it says.
    copy->SetTransform(GetTransformOrIdentity());
    return result;
}
