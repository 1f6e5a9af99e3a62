// The meta types of the scene attributes, the attribute stacks and the stored scene paths, a row per class.

#include "persistence/MetaTypes.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "qg/ValueMetas.h"
#include "scene/attributes/Attribute.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/attributes/TraversalAttributeStack.h"
#include "scene/compiled/CompiledNodeAttribute.h"
#include "scene/paths/PersistentScenePath.h"

namespace {
// Gives each class a getter of the same plain type, a function without parameters, so that getters
// of unrelated classes can share one dependency list or one loop. The null pointer is only there
// to select the _GetMeta overload by its type. T is a template parameter, so the overload is
// looked up where the template is instantiated, and the ones the macro defines further down are
// found too.
template <class T> PKeMetaType* MetaGetter() { return _GetMeta(static_cast<const T*>(nullptr)); }
} // namespace

// Forwards to the _InitMeta overload for exactly this class and keeps no result of its own. A
// pointer to a derived class converts to a pointer to its base, so a class with no _InitMeta
// overload declared would quietly get its base's row: TNxLightWeightVisibilityAttr would answer
// with the row of TNxSceneVisibilityAttr.
#define TND_META_GETTER(T)                                                                                             \
    PKeMetaType* _GetMeta(const T*) { return _InitMeta(static_cast<const T*>(nullptr)); }

// The template argument names the base whose row this one hangs under; void makes it a root. The
// number after the name is the class version that the migrating loads compare against.
PKeMetaType* _InitMeta(const TNxAttributePriority*) {
    return PKeMeta<TNxAttributePriority>::InitPersistent<void>(
        L"TNxAttributePriority", 0, 0x0, {2874233901u, 78582226u, 2600009824u, 2954507973u}, GetLibraryGUID(), {});
}
// The priority is listed as a further type because each attribute stores one as a field, so its
// row is needed along with this one.
PKeMetaType* _InitMeta(const TNxAttribute*) {
    return PKeMeta<TNxAttribute>::InitPersistent<PKeCountedObj>(L"TNxAttribute", 0, 0x8F08,
                                                                {302154989u, 24318418u, 2600009824u, 2954507973u},
                                                                GetLibraryGUID(), {&MetaGetter<TNxAttributePriority>});
}
// Version 3 stores a path reference and a list of exception paths. The migrating methods of the
// class still read 0 (the path embedded in the record), 1 (a reference alone) and 2 (a reference
// and a single exception path). A change to what Save writes needs a higher number here and a
// branch there for version 3.
PKeMetaType* _InitMeta(const TNxOccSpecAttribute*) {
    return PKeMeta<TNxOccSpecAttribute>::InitPersistent<TNxAttribute>(
        L"TNxOccSpecAttribute", 3, 0xF08, {302154990u, 24318418u, 2600009824u, 2954507973u}, GetLibraryGUID(), {});
}
// A stack is itself an attribute, so a stack can be an entry of another stack. That is what makes
// the check for self-containment after a load necessary.
PKeMetaType* _InitMeta(const TNxAttributeStack*) {
    return PKeMeta<TNxAttributeStack>::InitPersistent<TNxAttribute>(
        L"TNxAttributeStack", 1, 0xF08, {302154991u, 24318418u, 2600009824u, 2954507973u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxScenePrimAttrStack*) {
    return PKeMeta<TNxScenePrimAttrStack>::InitPersistent<TNxOccSpecAttribute>(
        L"TNxScenePrimAttrStack", 0, 0xF18, {411138033u, 406786514u, 2600206432u, 2954507973u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxSceneVisibilityAttr*) {
    return PKeMeta<TNxSceneVisibilityAttr>::InitPersistent<TNxOccSpecAttribute>(
        L"TNxSceneVisibilityAttr", 0, 0xF08, {1989699617u, 1551765970u, 2600730720u, 2954507973u}, GetLibraryGUID(),
        {});
}
PKeMetaType* _InitMeta(const TNxSceneSelectabilityAttr*) {
    return PKeMeta<TNxSceneSelectabilityAttr>::InitPersistent<TNxOccSpecAttribute>(
        L"TNxSceneSelectabilityAttr", 0, 0xF08, {3171979711u, 3217101266u, 3078946912u, 2966239532u}, GetLibraryGUID(),
        {});
}
PKeMetaType* _InitMeta(const TNxSceneSlicingAttr*) {
    return PKeMeta<TNxSceneSlicingAttr>::InitPersistent<TNxOccSpecAttribute>(
        L"TNxSceneSlicingAttr", 0, 0xF08, {2210094835u, 466817492u, 3085762656u, 2966239532u}, GetLibraryGUID(), {});
}
// Hangs under the slicing attribute, which stores the reference node, planes and mode; this class
// adds the cap material, hence the material's getter in the list. Version 0 laid these fields out
// differently and is read by LoadMigrate.
PKeMetaType* _InitMeta(const TNxSceneSliceCapAttr*) {
    return PKeMeta<TNxSceneSliceCapAttr>::InitPersistent<TNxSceneSlicingAttr>(
        L"TNxSceneSliceCapAttr", 1, 0xF08, {2577040497u, 3876327890u, 3079471200u, 2966239532u}, GetLibraryGUID(),
        {&MetaGetter<QGxMaterial>});
}
PKeMetaType* _InitMeta(const TNxEditTargetAttr*) {
    return PKeMeta<TNxEditTargetAttr>::InitPersistent<TNxOccSpecAttribute>(
        L"TNxEditTargetAttr", 0, 0xF08, {3279173951u, 1937129550u, 2721467932u, 494215533u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxVisualStyleAttr*) {
    return PKeMeta<TNxVisualStyleAttr>::InitPersistent<TNxOccSpecAttribute>(
        L"TNxVisualStyleAttr", 0, 0xF08, {2719218541u, 3657843525u, 3149966294u, 4179296708u}, GetLibraryGUID(), {});
}
// The two listed types are those of the planes and the capping style that this attribute stores
// next to its mode.
PKeMetaType* _InitMeta(const TNxSectionViewAttr*) {
    return PKeMeta<TNxSectionViewAttr>::InitPersistent<TNxOccSpecAttribute>(
        L"TNxSectionViewAttr", 0, 0xF08, {122965333u, 3643032348u, 2841642640u, 359303548u}, GetLibraryGUID(),
        {&MetaGetter<QGxSectionPlaneDesc>, &MetaGetter<QGxCappingStyle>});
}
// The version comes from the class's own constant, so it is raised there and not in this row. The
// path has no base row; it is referenced as an object of its own, but version 0 of
// TNxOccSpecAttribute held it inside its record.
PKeMetaType* _InitMeta(const TNxPersistentScenePath*) {
    return PKeMeta<TNxPersistentScenePath>::InitPersistent<void>(
        L"TNxPersistentScenePath", TNxPersistentScenePath::kVersion, 0x600,
        {36356529u, 221581778u, 2600009824u, 2954507973u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const PMxPartRoleAttr*) {
    return PKeMeta<PMxPartRoleAttr>::InitPersistent<TNxOccSpecAttribute>(
        L"PMxPartRoleAttr", 0, 0xF08, {3386528009u, 847319508u, 2378891280u, 3037350592u}, GetLibraryGUID(), {});
}

// Transient: typed for the runtime, never stored.
PKeMetaType* _InitMeta(const TNxTraversalAttributeStack*) {
    // InitTransient takes no version and no GUIDs, since there is no stored form to identify. The
    // base is still the stored stack's row.
    return PKeMeta<TNxTraversalAttributeStack>::InitTransient<TNxAttributeStack>(L"TNxTraversalAttributeStack", 0x8);
}
// Hangs directly under PKeVMeta and not under TNxAttribute, so by meta type a compiled attribute
// is not a scene attribute.
PKeMetaType* _InitMeta(const TNxCompiledAttribute*) {
    return PKeMeta<TNxCompiledAttribute>::InitTransient<PKeVMeta>(L"TNxCompiledAttribute", 0x8);
}
// Its class derives from the compiled primitive attribute; its meta type hangs under the compiled attribute's.
PKeMetaType* _InitMeta(const TNxCompiledNodeAttribute*) {
    return PKeMeta<TNxCompiledNodeAttribute>::InitTransient<TNxCompiledAttribute>(L"TNxCompiledNodeAttribute", 0x8);
}
PKeMetaType* _InitMeta(const TNxAttributePendingInactiveState*) {
    return PKeMeta<TNxAttributePendingInactiveState>::InitTransient<TNxAttribute>(L"TNxAttributePendingInactiveState",
                                                                                  0x8);
}
PKeMetaType* _InitMeta(const TNxLightWeightSceneAttr*) {
    return PKeMeta<TNxLightWeightSceneAttr>::InitTransient<TNxOccSpecAttribute>(L"TNxLightWeightSceneAttr", 0x8);
}
// The base is TNxSceneVisibilityAttr and not TNxLightWeightSceneAttr, so by meta type this is a
// visibility attribute, although it is transient where its base is stored.
PKeMetaType* _InitMeta(const TNxLightWeightVisibilityAttr*) {
    return PKeMeta<TNxLightWeightVisibilityAttr>::InitTransient<TNxSceneVisibilityAttr>(L"TNxLightWeightVisibilityAttr",
                                                                                        0x8);
}

// These expand to ordinary functions, not templates, so the matching _InitMeta must already be
// declared at this point. A new class needs an _InitMeta overload, a line here and, to be set up
// by the registration below, an entry in its list.
TND_META_GETTER(TNxAttributePriority)
TND_META_GETTER(TNxAttribute)
TND_META_GETTER(TNxOccSpecAttribute)
TND_META_GETTER(TNxAttributeStack)
TND_META_GETTER(TNxScenePrimAttrStack)
TND_META_GETTER(TNxSceneVisibilityAttr)
TND_META_GETTER(TNxSceneSelectabilityAttr)
TND_META_GETTER(TNxSceneSlicingAttr)
TND_META_GETTER(TNxSceneSliceCapAttr)
TND_META_GETTER(TNxEditTargetAttr)
TND_META_GETTER(TNxVisualStyleAttr)
TND_META_GETTER(TNxSectionViewAttr)
TND_META_GETTER(TNxPersistentScenePath)
TND_META_GETTER(PMxPartRoleAttr)
TND_META_GETTER(TNxTraversalAttributeStack)
TND_META_GETTER(TNxCompiledAttribute)
TND_META_GETTER(TNxCompiledNodeAttribute)
TND_META_GETTER(TNxAttributePendingInactiveState)
TND_META_GETTER(TNxLightWeightSceneAttr)
TND_META_GETTER(TNxLightWeightVisibilityAttr)

// GetMeta of each class answers its row.
#define TND_GET_META(T)                                                                                                \
    PKeMetaType* T::GetMeta() const { return _GetMeta(this); }
TND_GET_META(TNxOccSpecAttribute)
TND_GET_META(TNxScenePrimAttrStack)
TND_GET_META(TNxSceneVisibilityAttr)
TND_GET_META(TNxLightWeightVisibilityAttr)
TND_GET_META(TNxSceneSelectabilityAttr)
TND_GET_META(TNxLightWeightSceneAttr)
TND_GET_META(TNxSceneSlicingAttr)
TND_GET_META(TNxSceneSliceCapAttr)
TND_GET_META(TNxSectionViewAttr)
TND_GET_META(TNxEditTargetAttr)
TND_GET_META(TNxVisualStyleAttr)
TND_GET_META(TNxPersistentScenePath)
TND_GET_META(PMxPartRoleAttr)
TND_GET_META(TNxCompiledAttribute)

void TNxRegisterSceneAttributeMetaTypes() {
    // Calls each getter only for its effect of setting up the row; the returned pointers are
    // dropped. The list is not sorted base first: TNxTraversalAttributeStack comes before
    // TNxAttributeStack, its base. Setting up a row therefore cannot count on this loop having
    // visited the base already.
    for (auto getter :
         {&MetaGetter<TNxAttributePriority>, &MetaGetter<TNxTraversalAttributeStack>, &MetaGetter<TNxCompiledAttribute>,
          &MetaGetter<TNxAttribute>, &MetaGetter<TNxOccSpecAttribute>, &MetaGetter<TNxAttributeStack>,
          &MetaGetter<TNxSceneVisibilityAttr>, &MetaGetter<TNxSceneSelectabilityAttr>, &MetaGetter<TNxSceneSlicingAttr>,
          &MetaGetter<TNxSceneSliceCapAttr>, &MetaGetter<TNxEditTargetAttr>,
          &MetaGetter<TNxAttributePendingInactiveState>, &MetaGetter<TNxLightWeightSceneAttr>,
          &MetaGetter<TNxLightWeightVisibilityAttr>, &MetaGetter<TNxVisualStyleAttr>, &MetaGetter<TNxSectionViewAttr>,
          &MetaGetter<TNxPersistentScenePath>, &MetaGetter<PMxPartRoleAttr>, &MetaGetter<TNxCompiledNodeAttribute>})
        getter();
}
