/*
 * Gives the primitive attributes and their stacks a stored form: a meta type per class, the save,
 * load and clone bodies, and the steps that bring older stored versions up to date. Loading runs
 * in stages that share state. A load reads plain values and leaves object pointers unresolved in a
 * holding vector or handle, FixPtrs turns those into usable references, and the restore step then
 * checks or replaces what was loaded. The hand-written forms call the base step first, so save and
 * load must keep the same order. Attributes of old 3D annotations are swapped for their
 * replacements through migration packets that the stack and the old attributes both consult.
 */
#include "persistence/PrimAttrPersistence.h"

#include "appearance/styles/TextStyleManager.h"
#include "jp/LayerStyle.h"
#include "persistence/MetaTypes.h"
#include "persistence/MigrationPackets.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Cycles.h"
#include "pke/HostServices.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/LineTypeUtil.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/TextureTypePrimAttr.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "primattr/WorkplaneLabelAttrs.h"
#include "qg/ValueMetas.h"
#include "wbx/InterfaceIds.h"
#include "wbx/Result.h" // before the style table, whose header leans on it

#include <algorithm>
#include <vector>

// ---- the meta types, a row per class ----

namespace {
using GUIDWords = PKeGUIDWords;
constexpr std::uint32_t kCounted = 0xF08;
// The same bits as kCounted plus 0x8000; of the rows below, the common base class TNxPrimitiveAttr
// alone uses it.
constexpr std::uint32_t kCountedBase = 0x8F08;
// Wraps the overloaded _InitMeta in a function whose address can be listed in a row. The null
// pointer carries nothing but the type that selects the overload.
template <class T> PKeMetaType* MetaOfValue() { return _InitMeta(static_cast<const T*>(nullptr)); }
} // namespace

// One row defines two free functions per class. The class name is pasted into a wide string, so
// renaming a class also changes the name its meta type is registered under. _GetMeta goes through
// _InitMeta, so asking for a type before registration has run also initializes it. Arguments after
// the four GUID words become the list of value types that belong to the class; rows without them
// pass an empty list.
#define TNX_PRIMATTR_ROW(Class, Parent, version, flags, w0, w1, w2, w3, ...)                                           \
    PKeMetaType* _InitMeta(const Class*) {                                                                             \
        return PKeMeta<Class>::InitPersistent<Parent>(L## #Class, version, flags, GUIDWords{w0, w1, w2, w3},           \
                                                      GetLibraryGUID(), {__VA_ARGS__});                                \
    }                                                                                                                  \
    PKeMetaType* _GetMeta(const Class*) { return _InitMeta(static_cast<const Class*>(nullptr)); }

// The version in a row names the layout that Save writes now. When a layout changes, raise the
// number and teach LoadMigrate the previous layout, as TNxLineStylePrimAttr does: it stands at 2,
// and its migration tells revision 0 from revision 1. The GUID words identify the class in stored
// documents, so they must stay as they are for a class that has already been saved.
TNX_PRIMATTR_ROW(TNxPrimitiveAttr, PKeCountedObj, 0, kCountedBase, 1223394822u, 118231506u, 2600009824u, 2954507973u)
TNX_PRIMATTR_ROW(TNxPrimAttrStack, PKeCountedObj, 2, kCounted, 1223394823u, 118231506u, 2600009824u, 2954507973u)
TNX_PRIMATTR_ROW(TNxColorMaterialPrimAttr, TNxPrimitiveAttr, 0, kCounted, 1223394824u, 118231506u, 2600009824u,
                 2954507973u, &MetaOfValue<QGxColor>, &MetaOfValue<QGxMaterial>)
TNX_PRIMATTR_ROW(TNxTransparencyOverridePrimAttr, TNxPrimitiveAttr, 0, kCounted, 2884535324u, 2950188666u, 2323837095u,
                 3253111405u)
TNX_PRIMATTR_ROW(TNxVisibilityPrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002851u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxPrintablePrimAttr, TNxPrimitiveAttr, 0, kCounted, 1299142106u, 1571966011u, 2530292634u,
                 1428269669u)
TNX_PRIMATTR_ROW(TNxBackfaceMaterialPrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002850u, 166990290u, 2600009824u,
                 2954507973u, &MetaOfValue<QGxMaterial>)
TNX_PRIMATTR_ROW(TNxSelectablePrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002859u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxDepthPriorityPrimAttr, TNxPrimitiveAttr, 1, kCounted, 3006002853u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxFaceCullingPrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002854u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxNonScalablePrimAttr, TNxPrimitiveAttr, 1, kCounted, 3006002855u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxLineStylePrimAttr, TNxPrimitiveAttr, 2, kCounted, 3006002860u, 166990290u, 2600009824u, 2954507973u,
                 &MetaOfValue<QGxLineStyle>)
TNX_PRIMATTR_ROW(TNxMarkerStylePrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002856u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxTextStylePrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002861u, 166990290u, 2600009824u, 2954507973u)
TNX_PRIMATTR_ROW(TNxSlicingPlanePrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002862u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxSwitchCasePrimAttr, TNxPrimitiveAttr, 0, kCounted, 3006002857u, 166990290u, 2600009824u,
                 2954507973u)
TNX_PRIMATTR_ROW(TNxDepthRangePrimAttr, TNxPrimitiveAttr, 0, kCounted, 2061558179u, 842535378u, 3077177440u,
                 2966239532u)
TNX_PRIMATTR_ROW(TNxBillboardPrimAttr, TNxPrimitiveAttr, 1, kCounted, 3265092625u, 2081558995u, 2552692736u, 0u)
TNX_PRIMATTR_ROW(TNxMultiPassPrimAttr, TNxPrimitiveAttr, 0, kCounted, 2186121177u, 2154238420u, 2379284496u,
                 3037350592u)
TNX_PRIMATTR_ROW(TNxTextStyleManagerPrimAttr, TNxPrimitiveAttr, 0, 0x2F18, 823256230u, 2432585392u, 2284156856u,
                 428595032u)
TNX_PRIMATTR_ROW(TNxColorSchemeColorMaterialPrimAttr, TNxColorMaterialPrimAttr, 0, kCounted, 2399868427u, 1035407830u,
                 2388000784u, 3037350592u)
TNX_PRIMATTR_ROW(TNxColorSchemeLineStylePrimAttr, TNxLineStylePrimAttr, 1, kCounted, 2399868428u, 1035407830u,
                 2388000784u, 3037350592u)
TNX_PRIMATTR_ROW(PMxColorStylePrimAttr, TNxColorMaterialPrimAttr, 4, kCounted, 2940753423u, 2378633684u, 2379546640u,
                 3037350592u)
TNX_PRIMATTR_ROW(PMxMultiColorStylePrimAttr, TNxColorMaterialPrimAttr, 2, kCounted, 1148822763u, 708317654u,
                 2387935248u, 3037350592u)
TNX_PRIMATTR_ROW(TNxViewPlacementPrimAttr, TNxPrimitiveAttr, 1, kCounted, 2311995188u, 2878687936u, 2197608192u,
                 1968911796u)
TNX_PRIMATTR_ROW(TNxRelativeViewPlacementPrimAttr, TNxViewPlacementPrimAttr, 0, kCounted, 3942480958u, 3895282257u,
                 2636202761u, 2356219607u)
TNX_PRIMATTR_ROW(TNxLayerPrimAttr, TNxPrimitiveAttr, 4, kCounted, 4076549469u, 130564820u, 2246081440u, 3884666183u)
TNX_PRIMATTR_ROW(TNxNXDExportPrimAttr, TNxPrimitiveAttr, 0, kCounted, 1141713705u, 4084090532u, 2916864505u,
                 2401050683u)
TNX_PRIMATTR_ROW(TNx3DAAlwaysReadablePrimAttr, TNxPrimitiveAttr, 2, kCounted, 2543183210u, 1961509929u, 2848101596u,
                 463237064u)
TNX_PRIMATTR_ROW(TNx3DABillboardPrimAttr, TNxBillboardPrimAttr, 1, kCounted, 2991970567u, 3257356023u, 2840058791u,
                 1115148130u)
TNX_PRIMATTR_ROW(TNx3DANonScalablePrimAttr, TNxNonScalablePrimAttr, 2, kCounted, 1847028662u, 234638148u, 2668983223u,
                 1295561361u)
TNX_PRIMATTR_ROW(TNxEnableDepthModifyPrimAttr, TNxPrimitiveAttr, 0, kCounted, 2213072791u, 3370535595u, 2410837951u,
                 2105052u)
TNX_PRIMATTR_ROW(TNxChildrenAreSelectablePrimAttr, TNxPrimitiveAttr, 0, kCounted, 657068886u, 1569408421u, 2182488129u,
                 3646158978u)
TNX_PRIMATTR_ROW(TNxRelativePositionPrimAttr, TNxPrimitiveAttr, 0, kCounted, 2036636117u, 2082686268u, 2266300233u,
                 304087805u)
TNX_PRIMATTR_ROW(TNxWorkplaneLabelPrimAttr, TNxPrimitiveAttr, 0, kCounted, 182529796u, 170411137u, 2351344895u,
                 1998650615u)
TNX_PRIMATTR_ROW(TNx2dRentainedCurvePrimAttr, TNxPrimitiveAttr, 0, kCounted, 2586970307u, 1377389550u, 3190587551u,
                 2331951276u)
TNX_PRIMATTR_ROW(TNxTextureTypePrimAttr, TNxPrimitiveAttr, 0, kCounted, 4236658851u, 2407746749u, 2422946074u,
                 1636750011u)

/// Mesh aspects are typed for the runtime but never stored.
PKeMetaType* _InitMeta(const TNxMeshAspectsPrimAttr*) {
    // Takes no GUID, library or version, unlike the persistent rows, because no stream has to find
    // this class again.
    return PKeMeta<TNxMeshAspectsPrimAttr>::InitTransient<TNxPrimitiveAttr>(L"TNxMeshAspectsPrimAttr", 0x8);
}
// Written out by hand because the row macro produces persistent types alone.
PKeMetaType* _GetMeta(const TNxMeshAspectsPrimAttr*) {
    return _InitMeta(static_cast<const TNxMeshAspectsPrimAttr*>(nullptr));
}

// The type of `this` selects the _GetMeta overload at compile time. Each class therefore needs its
// own line: a derived class without one would inherit the parent's GetMeta and report the parent's
// meta type.
#define TNX_GET_META(Class)                                                                                            \
    PKeMetaType* Class::GetMeta() const { return _GetMeta(this); }
TNX_GET_META(TNxPrimitiveAttr)
TNX_GET_META(TNxPrimAttrStack)
TNX_GET_META(TNxColorMaterialPrimAttr)
TNX_GET_META(TNxTransparencyOverridePrimAttr)
TNX_GET_META(TNxVisibilityPrimAttr)
TNX_GET_META(TNxPrintablePrimAttr)
TNX_GET_META(TNxBackfaceMaterialPrimAttr)
TNX_GET_META(TNxSelectablePrimAttr)
TNX_GET_META(TNxDepthPriorityPrimAttr)
TNX_GET_META(TNxFaceCullingPrimAttr)
TNX_GET_META(TNxNonScalablePrimAttr)
TNX_GET_META(TNxLineStylePrimAttr)
TNX_GET_META(TNxMarkerStylePrimAttr)
TNX_GET_META(TNxTextStylePrimAttr)
TNX_GET_META(TNxSlicingPlanePrimAttr)
TNX_GET_META(TNxSwitchCasePrimAttr)
TNX_GET_META(TNxDepthRangePrimAttr)
TNX_GET_META(TNxBillboardPrimAttr)
TNX_GET_META(TNxMultiPassPrimAttr)
TNX_GET_META(TNxTextStyleManagerPrimAttr)
TNX_GET_META(TNxColorSchemeColorMaterialPrimAttr)
TNX_GET_META(TNxColorSchemeLineStylePrimAttr)
TNX_GET_META(PMxColorStylePrimAttr)
TNX_GET_META(PMxMultiColorStylePrimAttr)
TNX_GET_META(TNxViewPlacementPrimAttr)
TNX_GET_META(TNxRelativeViewPlacementPrimAttr)
TNX_GET_META(TNxLayerPrimAttr)
TNX_GET_META(TNxNXDExportPrimAttr)
TNX_GET_META(TNx3DAAlwaysReadablePrimAttr)
TNX_GET_META(TNx3DABillboardPrimAttr)
TNX_GET_META(TNx3DANonScalablePrimAttr)
TNX_GET_META(TNxEnableDepthModifyPrimAttr)
TNX_GET_META(TNxChildrenAreSelectablePrimAttr)
TNX_GET_META(TNxRelativePositionPrimAttr)
TNX_GET_META(TNxMeshAspectsPrimAttr)
TNX_GET_META(TNxTextureTypePrimAttr)
TNX_GET_META(TNxWorkplaneLabelPrimAttr)
TNX_GET_META(TNx2dRentainedCurvePrimAttr)

void TNxRegisterPrimAttrMetaTypes() {
    // In registration order.
    _InitMeta(static_cast<const TNxPrimitiveAttr*>(nullptr));
    // A class derived from another attribute comes after its parent here, for instance
    // TNxBillboardPrimAttr before TNx3DABillboardPrimAttr; keep to that when adding one. A new
    // attribute class needs three entries: its row, its GetMeta line and its call in this list.
    _InitMeta(static_cast<const TNxPrimAttrStack*>(nullptr));
    _InitMeta(static_cast<const TNxColorMaterialPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxTransparencyOverridePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxVisibilityPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxPrintablePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxBackfaceMaterialPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxSelectablePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxDepthPriorityPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxFaceCullingPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxNonScalablePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxLineStylePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxMarkerStylePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxTextStylePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxSlicingPlanePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxSwitchCasePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxDepthRangePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxBillboardPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxMultiPassPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxTextStyleManagerPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxMeshAspectsPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxColorSchemeColorMaterialPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxColorSchemeLineStylePrimAttr*>(nullptr));
    _InitMeta(static_cast<const PMxColorStylePrimAttr*>(nullptr));
    _InitMeta(static_cast<const PMxMultiColorStylePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxViewPlacementPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxRelativeViewPlacementPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxLayerPrimAttr*>(nullptr));
    // The framework class that layer attributes refer to, so that a document with layers loads before any
    // layer style was made in the process.
    _InitMeta(static_cast<const JPxLayerStyle*>(nullptr));
    _InitMeta(static_cast<const TNxNXDExportPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNx3DAAlwaysReadablePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNx3DABillboardPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNx3DANonScalablePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxEnableDepthModifyPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxChildrenAreSelectablePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxWorkplaneLabelPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxRelativePositionPrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNx2dRentainedCurvePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxTextureTypePrimAttr*>(nullptr));
    // The projection records the texture-type attribute owns.
    _InitMeta(static_cast<const MeshTextureSphereData*>(nullptr));
    _InitMeta(static_cast<const MeshTextureCylinderData*>(nullptr));
    _InitMeta(static_cast<const MeshTextureBoxData*>(nullptr));
    _InitMeta(static_cast<const MeshTexturePlaneData*>(nullptr));
}

// ---- stored forms named once ----

#define TNX_FIELDS_STORED(Class)                                                                                       \
    void Class::Save(PKeStream& s) const { PKeSaveFields(this, s); }                                                   \
    void Class::Load(PKeStream& s) { PKeLoadFields(this, s); }                                                         \
    WBxResult Class::Clone(Class* clone, PKeCloneCommander* c) const { return PKeCloneFields(this, clone, c); }
// Classes in this list need no step of their own, so all three methods hand the whole object to
// the field helpers. A class gets written-out bodies instead when its stored width is fixed apart
// from the member's type, when a member must be reset after loading, or when it keeps pointers
// that need fixing. Some classes listed here still have a LoadMigrate below for their older
// layouts.
TNX_FIELDS_STORED(TNxPrimitiveAttr)
TNX_FIELDS_STORED(TNxVisibilityPrimAttr)
TNX_FIELDS_STORED(TNxSelectablePrimAttr)
TNX_FIELDS_STORED(TNxPrintablePrimAttr)
TNX_FIELDS_STORED(TNxChildrenAreSelectablePrimAttr)
TNX_FIELDS_STORED(TNxSwitchCasePrimAttr)
TNX_FIELDS_STORED(TNxTextStylePrimAttr)
TNX_FIELDS_STORED(TNxNXDExportPrimAttr)
TNX_FIELDS_STORED(TNxDepthPriorityPrimAttr)
TNX_FIELDS_STORED(TNxDepthRangePrimAttr)
TNX_FIELDS_STORED(TNxSlicingPlanePrimAttr)
TNX_FIELDS_STORED(TNxTransparencyOverridePrimAttr)
TNX_FIELDS_STORED(TNxBillboardPrimAttr)
TNX_FIELDS_STORED(TNx3DAAlwaysReadablePrimAttr)
TNX_FIELDS_STORED(TNxViewPlacementPrimAttr)
TNX_FIELDS_STORED(TNxColorSchemeColorMaterialPrimAttr)
TNX_FIELDS_STORED(TNxColorSchemeLineStylePrimAttr)
TNX_FIELDS_STORED(TNxColorMaterialPrimAttr)
TNX_FIELDS_STORED(TNxBackfaceMaterialPrimAttr)
TNX_FIELDS_STORED(TNxWorkplaneLabelPrimAttr)

/// Nothing of its own is stored; a copy keeps the priority.
WBxResult TNx2dRentainedCurvePrimAttr::Clone(TNx2dRentainedCurvePrimAttr* clone, PKeCloneCommander* c) const {
    return PKeCloneBase(this, clone, c);
}

// ---- the forms written out by hand ----

void TNxMarkerStylePrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(static_cast<std::uint32_t>(m_markerId)); // the low 32 bits of the key
}
// Reads into a 32-bit local because that is the width Save wrote; reading straight into the wider
// key would take too many bytes and shift everything after it. The upper half of the key comes out
// as zero.
void TNxMarkerStylePrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    std::uint32_t id = 0;
    s.Read(id);
    m_markerId = id;
}
WBxResult TNxMarkerStylePrimAttr::Clone(TNxMarkerStylePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    // The copy in memory takes the whole key and does not go through the 32-bit stored form.
    clone->m_markerId = m_markerId;
    return r;
}

void TNxFaceCullingPrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // The mode takes one byte in the stream whatever the size of the enum's own type, so a change
    // of that type leaves the stored form alone. Load goes through a byte for the same reason.
    s.Write(static_cast<std::uint8_t>(m_eCullFace));
}
void TNxFaceCullingPrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    std::uint8_t mode = 0;
    s.Read(mode);
    m_eCullFace = static_cast<QGxDrawTarget::ECullFace>(mode);
}
WBxResult TNxFaceCullingPrimAttr::Clone(TNxFaceCullingPrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    clone->m_eCullFace = m_eCullFace;
    return r;
}

void TNxNonScalablePrimAttr::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxNonScalablePrimAttr::Load(PKeStream& s) {
    PKeLoadFields(this, s);
    // The flags start at zero after a load, whatever the object held before. Clone differs on
    // purpose: it carries the current flags over to the copy.
    m_flags = 0;
}
// The older layout holds the three values read here, in this order, and no scale index. Index 0 is
// filled in so that the member does not keep a value from before the load.
void TNxNonScalablePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeFieldLoader io{s};
    io(m_screenExtent, m_origin, m_modelSpaceSize);
    m_scaleIndex = 0;
    m_flags = 0;
}
WBxResult TNxNonScalablePrimAttr::Clone(TNxNonScalablePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    clone->m_screenExtent = m_screenExtent;
    clone->m_origin = m_origin;
    clone->m_modelSpaceSize = m_modelSpaceSize;
    clone->m_scaleIndex = m_scaleIndex;
    clone->m_flags = m_flags;
    return r;
}

// The older form kept the priority as an unsigned 16-bit number, while the member is signed.
// Values up to 32767 carry over unchanged; larger ones are held at 32767. A stored 40000 becomes
// 32767, whereas a plain cast would give -25536 and move the attribute from the high end of the
// order to the low end.
void TNxDepthPriorityPrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    std::uint16_t value = 0;
    s.Read(value);
    m_depthPriority = value >= 0x8000 ? std::int16_t{0x7FFF} : static_cast<std::int16_t>(value);
}

void TNxLineStylePrimAttr::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxLineStylePrimAttr::Load(PKeStream& s) { PKeLoadFields(this, s); }
// Covers two older layouts. Revision 0 holds the line style alone, and revision 1 adds the client
// id after it.
void TNxLineStylePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadMember(s, m_lineStyle);
    m_clientID = 0;
    // Without a meta type in the context the stream is treated like revision 0: nothing more is
    // read and the id stays 0. Reading the id from a revision 0 stream would consume bytes that
    // belong to what follows.
    if (const PKeMetaType* mt = s.GetMetaContext()->GetMT(); mt && mt->GetRevID() >= 1)
        s.Read(m_clientID);
    // Neither older layout says which aspects apply, so an old attribute is taken to set all of
    // them.
    m_aspects = eAll;
}
WBxResult TNxLineStylePrimAttr::Clone(TNxLineStylePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    // The client id and the line style are handed over together with both attributes, so the
    // utility can settle the two values for the clone as a pair. When the interface is not
    // registered, the plain copy below keeps the same id and style.
    if (auto* util = PKe::StaticInterfaceSet().Query<IFxLineTypeUtil>(WBxGuidForIFxLineTypeUtil())) {
        util->CloneLineStyle(m_clientID, clone->m_clientID, m_lineStyle, clone->m_lineStyle, this, clone);
    } else {
        clone->m_lineStyle = m_lineStyle;
        clone->m_clientID = m_clientID;
    }
    // Copied on both paths, as the utility is not given the aspects.
    clone->m_aspects = m_aspects;
    return r;
}

// The older layout ends after the base part, so there is no scheme item to read and the attribute
// starts with eNone. The line style itself comes in through the base load.
void TNxColorSchemeLineStylePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    m_item = eNone;
}

// The older layout has no anchor. Setting it here keeps a value from before the load from
// surviving.
void TNxBillboardPrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    m_anchor = BqGePoint3d();
}

// Older layouts hold the origin but no direction, so the X axis is filled in. The current layout
// goes through Load and does not pass here.
void TNx3DAAlwaysReadablePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadField(s, m_origin);
    m_direction = BqGeVector3d::kXAxis;
}

// The three values are read in their stored order. The older layout has no switch for the
// placement, so a loaded one counts as enabled.
void TNxViewPlacementPrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeFieldLoader io{s};
    io(m_screenPoint, m_anchor, m_relativeTo);
    m_enabled = true;
}

// ---- attributes that point at other objects ----

namespace {
/// Writes counted pointers as a stored vector, with the capacity of `capacityOf`.
template <class E, class V> void SavePointerVector(PKeStream& s, const V& entries, std::size_t capacity) {
    // The raw vector borrows the pointers without taking uses, which is enough because the entries
    // outlive this call. PKeSaveVector receives nothing but this vector, so the wanted capacity
    // has to be reserved in it before it is filled.
    std::vector<E*> raw;
    raw.reserve(std::max(capacity, entries.size()));
    for (const auto& e : entries)
        raw.push_back(e.Get());
    PKeSaveVector(s, raw);
}
/// Turns fixed-up pointers (each holding one use) into counted entries.
template <class E, class L, class V> void AdoptLoaded(L& loaded, V& entries, PKeMetaContext& context) {
    // Empty means that nothing was loaded or that an earlier call has already adopted it. The
    // entries then stay untouched, so a second FixPtrs changes nothing.
    if (loaded.empty())
        return;
    // Must come before the loop: until the context has fixed them, the loaded values are not
    // addresses that can be attached or followed.
    PKeFixVector(loaded, context);
    entries.clear();
    entries.reserve(loaded.capacity());
    for (E* e : loaded) {
        SmartPtr<E> held;
        // Attach takes over the use that the fixed pointer already holds. An ordinary assignment
        // would add a second use that nobody gives back, and the object would never be freed. A
        // null pointer becomes an empty entry and keeps its position.
        held.Attach(e);
        entries.push_back(std::move(held));
    }
    // Swapping with a fresh vector also gives back the storage, which clear() would keep, and
    // leaves the holding vector empty as the sign that adoption is done.
    L().swap(loaded);
}
// Gives the target the source's size and capacity, then has the commander fill it slot by slot.
// The target is sized in full before the first ClonePtr, so no slot moves while the commander
// works with references into it. Positions match those of the source, empty entries included.
template <class V> void CloneCountedVector(const V& source, V& target, PKeCloneCommander* c) {
    target.clear();
    target.reserve(source.capacity());
    target.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        c->ClonePtr(source[i], target[i]);
}
} // namespace

void TNxMultiPassPrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    SavePointerVector<TNxPrimAttrStack>(s, m_passes, m_passes.capacity());
    // The signed value travels as its 32-bit pattern and Load casts it back: -1 is written as
    // 4294967295 and read as -1.
    s.Write(static_cast<std::uint32_t>(m_suppressMasking));
}
void TNxMultiPassPrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // The passes go to m_loaded and not to m_passes, because the pointers cannot be used before
    // FixPtrs. Until then m_passes does not show what was loaded.
    PKeLoadVector(s, m_loaded);
    std::uint32_t suppress = 0;
    s.Read(suppress);
    m_suppressMasking = static_cast<std::int32_t>(suppress);
}
void TNxMultiPassPrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    AdoptLoaded<TNxPrimAttrStack>(m_loaded, m_passes, context);
}
WBxResult TNxMultiPassPrimAttr::PostRestore(PKeMetaContext& context) {
    // The base result comes first, and a failure there is returned as it is, without looking for
    // cycles in a document that is only partly restored.
    const WBxResult result = PKeRestoreBase(this, context);
    if (!result.IsOk())
        return result;
    // The multi-pass attributes that the passes of `at` hold.
    const auto nested = [](const TNxMultiPassPrimAttr* at, auto&& visit) {
        // Follows one level: from each pass to its stack, and from the stack to the entries that
        // are multi-pass attributes themselves. Empty passes are skipped, and a null entry fails
        // the cast, so neither is visited.
        for (const SmartPtr<TNxPrimAttrStack>& pass : at->m_passes)
            if (pass)
                for (const SmartPtr<TNxPrimitiveAttr>& entry : pass->GetAttrs())
                    if (const auto* held = dynamic_cast<const TNxMultiPassPrimAttr*>(entry.Get()))
                        visit(held);
    };
    // Asks whether the walk from this attribute comes back to it. If A has a pass whose stack
    // holds B, and B has a pass whose stack holds A, the restore fails with an error. Such a ring
    // of counted pointers would never drop to zero uses, and code that descends through the passes
    // would not come to an end. The check needs resolved passes, so it cannot move ahead of
    // FixPtrs.
    if (PKeLeadsTo(this, this, nested))
        return WBxErrorN(1, L"A multi-pass attribute contains itself");
    return result;
}
WBxResult TNxMultiPassPrimAttr::Clone(TNxMultiPassPrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    // The stacks go through the commander instead of being assigned, since plain assignment would
    // leave both attributes sharing the same passes.
    CloneCountedVector(m_passes, clone->m_passes, c);
    clone->m_suppressMasking = m_suppressMasking;
    return r;
}

// The table is stored as an object pointer (which brings a transient table along), and held as a handle.
void TNxTextStyleManagerPrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    PKeSaveField(s, GetTextStyleManager());
}
void TNxTextStyleManagerPrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // After PKeLoadField this pointer is not yet an address but carries the index of the stored
    // object, so it must not be followed. IndexIn extracts the index and the handle keeps it until
    // FixPtrs. Index 0 means that no table was stored, and the handle then stays null.
    TNxTextStyleManager* stored = nullptr;
    PKeLoadField(s, stored);
    m_manager = nullptr;
    if (const std::uint32_t index = PKeFieldDetail::IndexIn(stored))
        m_manager.SetTargetIndex(index);
}
void TNxTextStyleManagerPrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // Resolves the index that Load left in the handle. The text style manager must not be asked
    // for between the two steps.
    PKeFixRef(m_manager, context);
}
WBxResult TNxTextStyleManagerPrimAttr::Clone(TNxTextStyleManagerPrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    // The commander works on plain pointers, so the handle is resolved first, the table is cloned,
    // and the clone's own handle is then made from the result.
    TNxTextStyleManager* copied = nullptr;
    c->ClonePtr(GetTextStyleManager(), copied);
    clone->m_manager = copied;
    return r;
}

// ---- the texture type: its record is stored beside it and taken along by copies ----

void TNxTextureTypePrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Written through the common meta base because the record can be of different classes, such as
    // sphere, cylinder, box or plane data; the object's own meta type tells which one it is.
    s._WriteHelper(static_cast<const PKeVMeta*>(GetMeshTextureData()));
}
void TNxTextureTypePrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadField(s, m_pMeshTextureData);
    // The logical context is not part of the stream. It is dropped so that none from before the
    // load stays next to the newly loaded record.
    m_pLogicalContext.reset();
}
void TNxTextureTypePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    // This layout has the base part alone. With the record set to null there is no reference left
    // to resolve, which is why FixPtrsMigrate fixes the base and nothing else.
    m_pMeshTextureData = nullptr;
    m_pLogicalContext.reset();
}
void TNxTextureTypePrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    PKeFixRef(m_pMeshTextureData, context);
}
void TNxTextureTypePrimAttr::FixPtrsMigrate(PKeMetaContext& context) { PKeFixBase(this, context); }
WBxResult TNxTextureTypePrimAttr::Clone(TNxTextureTypePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    // The clone gets its record through the commander, in step with Save, which stores the record
    // along with the attribute.
    c->CloneRef(m_pMeshTextureData, clone->m_pMeshTextureData);
    return r;
}

// ---- stacks ----

void TNxPrimAttrStack::Save(PKeStream& s) const {
    // Marks and attributes that cannot be stored leave the live stack too, so that what is drawn after a
    // save is what a load gives.
    auto& live = const_cast<Entries&>(m_entries);
    // Save changes the stack although it is const, and the remaining entries move up. From A, a
    // null mark, an attribute that CanPersist turns down, and B, the entries A and B remain at
    // positions 0 and 1. An index into the stack taken before a save may be wrong afterwards. The
    // removal has to come before the vector is written, or the stored and the live stack would
    // differ.
    std::erase_if(live, [](const SmartPtr<TNxPrimitiveAttr>& e) { return !e || !PKe::CanPersist(e.Get()); });
    PKeSaveBase(this, s);
    SavePointerVector<TNxPrimitiveAttr>(s, m_entries, m_entries.capacity());
}
void TNxPrimAttrStack::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // As with the passes of a multi-pass attribute, the entries wait in m_loaded until FixPtrs
    // adopts them.
    PKeLoadVector(s, m_loaded);
}
void TNxPrimAttrStack::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    AdoptLoaded<TNxPrimitiveAttr>(m_loaded, m_entries, context);
}
WBxResult TNxPrimAttrStack::Clone(TNxPrimAttrStack* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    // Clones null marks as well, since unlike Save this does not clean up the stack first.
    CloneCountedVector(m_entries, clone->m_entries, c);
    return r;
}

// ---- the replacement of old 3D-annotation attributes ----

void TNxReleaseAfterRestore(TNxPrimitiveAttr* attr) {
    // Consumes one use that the caller holds, so callers take a use with AddRef beforehand and
    // must not count on the attribute afterwards. Null is accepted and ignored.
    if (!attr)
        return;
    // With more than one use this Release cannot be the last, so it can happen at once. Otherwise
    // the attribute may be the very object whose restore method is still running, and freeing it
    // here would pull it away from under that call; hence the queued deletion.
    if (attr->GetUseCount() > 1) {
        attr->Release();
        return;
    }
    // The queued deletion takes over the last use; a use taken before it runs spares the attribute.
    PKe::DeleteASAP(attr, [](void* object) { static_cast<TNxPrimitiveAttr*>(object)->Release(); });
}

namespace {
using BillboardPacket = TNxMigrate3DAttributePacket<TNx3DABillboardPrimAttr, TNxBillboardPrimAttr>;
using NonScalablePacket = TNxMigrate3DAttributePacket<TNx3DANonScalablePrimAttr, TNxNonScalablePrimAttr>;

/// Puts the packet's replacement in the entry; ends the packet when the packet is the last other holder.
template <class Packet, class Old> void ReplaceEntry(SmartPtr<TNxPrimitiveAttr>& entry, Old* old) {
    // The assignment to the entry below gives up the entry's use of the old attribute, which could
    // otherwise be the last one before the count is read.
    old->AddRef(); // held during the step
    Packet* packet = Packet::Of(old);
    entry = packet->GetNew();
    // Traced for an old attribute in a single stack: the entry, the packet and this step hold 3
    // uses, the assignment leaves 2, and the packet is deleted. If a second stack still holds the
    // attribute, 3 remain and the packet stays, so that stack can obtain the same replacement from
    // it.
    if (old->GetUseCount() == 2) // this step's hold and the packet's
        delete packet;
    TNxReleaseAfterRestore(old);
}

/// An old attribute's own completion after its restore: ends its packet when nobody else holds it.
template <class Packet, class Old> void CompleteOld(Old* old) {
    // Looks a packet up without asking for a new one, so an attribute that no stack has replaced
    // passes through unchanged. The caller holds one use from its AddRef; a count of 2 therefore
    // means that the packet is the sole other holder and no stack entry is waiting for the
    // replacement.
    if (Packet* packet = FindMigrationPacket<Packet>(PKeMigrationPacket::GetManager(), old))
        if (old->GetUseCount() == 2)
            delete packet;
}
} // namespace

WBxResult TNxPrimAttrStack::PostRestoreMigrate(PKeMetaContext& context) {
    WBxResult r = PKeRestoreBase(this, context);
    if (!r.IsOk())
        return r;
    // Without a meta type the stack counts as version 2, the current one, and neither of the steps
    // below runs.
    const std::uint16_t stored = context.GetMT() ? context.GetMT()->GetRevID() : 2;
    if (stored == 0) {
        for (std::size_t i = 0; i < m_entries.size();) {
            TNxPrimitiveAttr* entry = m_entries[i].Get();
            if (dynamic_cast<TNx3DAAlwaysReadablePrimAttr*>(entry)) {
                // Erasing the entry gives up its use and could destroy the attribute while the
                // local pointer is still needed. The extra use bridges that gap and is handed to
                // TNxReleaseAfterRestore.
                entry->AddRef();
                m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
                TNxReleaseAfterRestore(entry);
                // The index stays where it is, because the next entry has just moved into this
                // slot. With a readable attribute at 0 and a billboard at 1, erasing the first
                // puts the billboard at 0, and stepping on would leave it unreplaced.
                continue;
            }
            // These two kinds are replaced in place, so the order of the stack is kept. A null
            // entry fails all the casts and is left for the clean-up after the loop.
            if (auto* billboard = dynamic_cast<TNx3DABillboardPrimAttr*>(entry))
                ReplaceEntry<BillboardPacket>(m_entries[i], billboard);
            else if (auto* nonScalable = dynamic_cast<TNx3DANonScalablePrimAttr*>(entry))
                ReplaceEntry<NonScalablePacket>(m_entries[i], nonScalable);
            ++i;
        }
    }
    // Versions 0 and 1 may carry null entries. The current Save removes them before writing, so
    // version 2 needs no such pass.
    if (stored <= 1)
        std::erase_if(m_entries, [](const SmartPtr<TNxPrimitiveAttr>& e) { return !e; });
    return r;
}

namespace {
// A missing meta type gives the highest number, so the tests below treat the attribute as current
// and take the ordinary restore.
std::uint16_t StoredVersion(const PKeMetaContext& context) {
    return context.GetMT() ? context.GetMT()->GetRevID() : 0xFFFF;
}
} // namespace

WBxResult TNx3DAAlwaysReadablePrimAttr::PostRestoreMigrate(PKeMetaContext& context) {
    if (StoredVersion(context) != 0)
        return PKeRestoreBase(this, context);
    // Keeps the attribute alive through its own restore. The stack may drop its entry before or
    // after this call: if an entry still holds the attribute, the release below just lowers the
    // count, and if none does, the deletion is queued.
    AddRef();
    WBxResult r = PKeRestoreBase(this, context);
    TNxReleaseAfterRestore(this);
    return r;
}

WBxResult TNx3DABillboardPrimAttr::PostRestoreMigrate(PKeMetaContext& context) {
    if (StoredVersion(context) != 0)
        return PKeRestoreBase(this, context);
    AddRef();
    WBxResult r = PKeRestoreBase(this, context);
    // The packet is ended only after a successful restore. The release that follows runs in either
    // case, because it balances the AddRef above.
    if (r.IsOk())
        CompleteOld<BillboardPacket>(this);
    TNxReleaseAfterRestore(this);
    return r;
}

WBxResult TNx3DANonScalablePrimAttr::PostRestoreMigrate(PKeMetaContext& context) {
    // Versions 0 and 1 both take the migration path here, unlike the billboard, where version 0
    // alone does.
    if (StoredVersion(context) > 1)
        return PKeRestoreBase(this, context);
    AddRef();
    WBxResult r = PKeRestoreBase(this, context);
    if (r.IsOk())
        CompleteOld<NonScalablePacket>(this);
    // Comes after CompleteOld, whose test counts the use taken by AddRef; giving that use back
    // earlier would make the comparison with 2 wrong.
    TNxReleaseAfterRestore(this);
    return r;
}
