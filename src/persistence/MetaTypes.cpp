/*
 * Tells the persistence library about the classes whose objects can be stored in a document, so
 * that it can match stored objects to C++ types. An _InitMeta overload holds one class's row
 * (name, parent, GUID words), and _GetMeta answers a lookup by running that same row.
 * TNxRegisterMetaTypes drives the whole set in three steps: platform classes, the module's own
 * sequence, then the lists kept by the class families. A class is therefore registered more than
 * once, and the code relies on a repeated InitPersistent being harmless. The first pass over the
 * sequence fixes the order, with parents ahead of the classes derived from them.
 */
#include "persistence/MetaTypes.h"

#include "appearance/rendering/RenderingStyle.h"
#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "appearance/styles/TextureStyleManager.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/core/DisplayListItem.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/data/ImageSet.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Arc2.h"
#include "displaylist/items/DashLine.h"
#include "displaylist/items/EllipArc.h"
#include "displaylist/items/EllipArc2.h"
#include "displaylist/items/EllipStrip.h"
#include "displaylist/items/EnhancedMesh.h"
#include "displaylist/items/HotPoint.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/IndexedPolyLine.h"
#include "displaylist/items/Instance.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshSilhouettes.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PointSet.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/SemiAnchoredLines.h"
#include "displaylist/items/Solids.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/CompiledPrimAttribute.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "graphics/CachedGraphics.h"
#include "graphics/ImageNode.h"
#include "graphics/SpatialDBBridge.h"
#include "graphics/client/ClientGraphicsCollectionNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "graphics/client/GraphicsDataSets.h"
#include "graphics/decoration/3DIndicatorNode.h"
#include "jp/LayerStyle.h"
#include "jp/LocalStylesManager.h"
#include "jp/Style.h"
#include "persistence/PrimAttrPersistence.h"
#include "persistence/StylePersistence.h"
#include "pke/Meta.h"
#include "pke/ufr/Rep.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/PrimitiveAttr.h"
#include "primattr/TextureTypePrimAttr.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "primattr/WorkplaneLabelAttrs.h"
#include "qg/MeshTextureData.h"
#include "qg/ValueMetas.h"
#include "scene/SceneManager.h"
#include "scene/attributes/Attribute.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/attributes/TraversalAttributeStack.h"
#include "scene/compiled/CompiledNodeAttribute.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/nodes/SceneNode.h"
#include "scene/paths/PersistentScenePath.h"

#include <initializer_list>

// The GUID is built from its four words on the first call and kept for the life of the process.
// Each caller gets the same address, so the pointer may be kept and must not be freed.
const WBxGUID* GetLibraryGUID() {
    static const WBxGUID library = PKeGUIDWords{3830794129u, 3370861451u, 2632124318u, 3546932399u}.ToGUID();
    return &library;
}

// The meta types of the module, a row per class, in registration order.

PKeMetaType* _InitMeta(const TNxSceneNode*) {
    // The template argument of InitPersistent names the parent, here PKeIDed, since this class is
    // the root of the scene nodes. The braced words form the GUID of the class. This row and the
    // next two share the last three words and differ only in the first: 2770981345, 2770981346,
    // 2770981347. One wrong digit there would give two classes the same GUID.
    return PKeMeta<TNxSceneNode>::InitPersistent<PKeIDed>(
        L"TNxSceneNode", 0, 0x8F18, {2770981345u, 3499102672u, 3149662208u, 165473569u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxGroupNode*) {
    // The parent named here has to agree with the C++ base class, and its row has to come earlier
    // in the sequence of TNxRegisterMetaTypes, where TNxSceneNode stands directly before
    // TNxGroupNode.
    return PKeMeta<TNxGroupNode>::InitPersistent<TNxSceneNode>(
        L"TNxGroupNode", 0, 0xF18, {2770981346u, 3499102672u, 3149662208u, 165473569u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxInstanceNode*) {
    // The numeric arguments belong to the class and are not shared by the siblings: this row
    // passes 1 and 0x8F18 where TNxGroupNode passes 0 and 0xF18. A row copied from a sibling needs
    // each argument checked, not just the name.
    return PKeMeta<TNxInstanceNode>::InitPersistent<TNxSceneNode>(
        L"TNxInstanceNode", 1, 0x8F18, {2770981347u, 3499102672u, 3149662208u, 165473569u}, GetLibraryGUID(), {});
}

PKeMetaType* _InitMeta(const TNxCachedGraphicsSceneNode*) {
    // This GUID shares no word with those of the other scene nodes, so it can't be derived by
    // counting on from them.
    return PKeMeta<TNxCachedGraphicsSceneNode>::InitPersistent<TNxSceneNode>(
        L"TNxCachedGraphicsSceneNode", 0, 0xF18, {603058260u, 4119414909u, 2842774268u, 591265751u}, GetLibraryGUID(),
        {});
}

// The null pointer is only a tag whose static type picks the overload; it is never dereferenced.
// Because the lookup runs the registration row itself, it also works for a class asked for before
// TNxRegisterMetaTypes has run.
PKeMetaType* _GetMeta(const TNxSceneNode*) { return _InitMeta(static_cast<const TNxSceneNode*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxGroupNode*) { return _InitMeta(static_cast<const TNxGroupNode*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxInstanceNode*) { return _InitMeta(static_cast<const TNxInstanceNode*>(nullptr)); }
// The cast has to name the class of the parameter exactly. With the parent TNxSceneNode in its
// place the code would still compile, but the lookup would return the parent's meta type.
PKeMetaType* _GetMeta(const TNxCachedGraphicsSceneNode*) {
    return _InitMeta(static_cast<const TNxCachedGraphicsSceneNode*>(nullptr));
}

void TNxRegisterDisplayListMetaTypes();
void TNxRegisterDataSetMetaTypes();
void TNxRegisterMeshMetaTypes();
void TNxRegisterPointItemMetaTypes();
void TNxRegisterCurveItemMetaTypes();
void TNxRegisterLineItemMetaTypes();
void TNxRegisterTextItemMetaTypes();
void TNxRegisterSolidItemMetaTypes();
void TNxRegisterCompiledSceneMetaTypes();
void TNxRegisterMaskMetaTypes();
void TNxRegisterTextureAttrMetaTypes();

namespace {
// Gives every class a function of the same type, void(), so that the rows below can stand in one
// list of function pointers. The overload is found by the pointer type, and a pointer to a derived
// class converts implicitly to its base. Without an _InitMeta overload of its own, TNxGroupNode
// would thus pick the one for TNxSceneNode and register the parent a second time, with no compile
// error. A new class needs its own overload as well as its row.
template <class T> void Register() { _InitMeta(static_cast<const T*>(nullptr)); }
} // namespace

// Adding a class means adding a row to the long sequence below, after its parent and after the
// module classes it embeds, in addition to the entry in its family's list. The meta types returned
// by the rows are dropped, so nothing here reports a row that did not register.
void TNxRegisterMetaTypes() {
    // The platform's stored classes that a document can hold come first: a host may open a document before
    // anything in the process has made an object of them.
    UFRx::RegisterMetaTypes();
    QGxInitValueMetas();
    // The &Register instances all have the type void (*)(), which lets the braces deduce one
    // std::initializer_list. It is walked from front to back, so the order of the lines is the
    // order of registration.
    for (auto registerMeta : {
             &Register<FWxStyle>,
             &Register<FWxMavrinStyleBase>,
             &Register<JPxLayerStyle>,
             &Register<JPxLocalStylesManager>,
             &Register<MeshTextureData>,
             &Register<MeshTextureSphereData>,
             &Register<MeshTextureCylinderData>,
             &Register<MeshTextureBoxData>,
             &Register<MeshTexturePlaneData>,
         })
        registerMeta();
    // The module's registration sequence, a row per class. Each parent and each embedded member class of
    // the module comes before the class that needs it, so the first registration of every meta is its own
    // row.
    for (auto registerMeta : {
             &Register<TNxDisplayListItem>,
             &Register<TNxDisplayListPoint>,
             &Register<DUxDisplayListHotPoint>,
             &Register<TNxCompiledSceneNode>,
             &Register<TNxCompiledNodeList>,
             &Register<TNxOccurrenceTree>,
             &Register<TNxSpatialDBBridge>,
             &Register<TNxImageSet>,
             &Register<TNxAttributePriority>,
             &Register<TNxPrimitiveAttr>,
             &Register<TNxPrimAttrStack>,
             &Register<TNxColorMaterialPrimAttr>,
             &Register<TNxAttribute>,
             &Register<TNxOccSpecAttribute>,
             &Register<TNxAttributeStack>,
             &Register<TNxTraversalAttributeStack>,
             &Register<TNxCompiledAttribute>,
             &Register<TNxTransparencyOverridePrimAttr>,
             &Register<TNxVisibilityPrimAttr>,
             &Register<TNxPrintablePrimAttr>,
             &Register<TNxBackfaceMaterialPrimAttr>,
             &Register<TNxSelectablePrimAttr>,
             &Register<TNxDepthPriorityPrimAttr>,
             &Register<TNxFaceCullingPrimAttr>,
             &Register<TNxNonScalablePrimAttr>,
             &Register<TNxLineStylePrimAttr>,
             &Register<TNxMarkerStylePrimAttr>,
             &Register<TNxTextStylePrimAttr>,
             &Register<TNxTexturePrimAttr>,
             &Register<TNxDynamicTexturePrimAttr>,
             &Register<TNxDecalTexturePrimAttr>,
             &Register<TNxSlicingPlanePrimAttr>,
             &Register<TNxSwitchCasePrimAttr>,
             &Register<TNxDepthRangePrimAttr>,
             &Register<TNxBillboardPrimAttr>,
             &Register<TNxMultiPassPrimAttr>,
             &Register<TNxScenePrimAttrStack>,
             &Register<TNxTextStyleManagerPrimAttr>,
             &Register<TNxSceneVisibilityAttr>,
             &Register<TNxSceneSelectabilityAttr>,
             &Register<TNxSceneSlicingAttr>,
             &Register<TNxSceneSliceCapAttr>,
             &Register<TNxEditTargetAttr>,
             &Register<TNxMeshAspectsPrimAttr>,
             &Register<TNxAttributePendingInactiveState>,
             &Register<TNxLightWeightSceneAttr>,
             &Register<TNxLightWeightVisibilityAttr>,
             &Register<TNxColorSchemeColorMaterialPrimAttr>,
             &Register<TNxColorSchemeLineStylePrimAttr>,
             &Register<PMxColorStylePrimAttr>,
             &Register<PMxMultiColorStylePrimAttr>,
             &Register<TNxViewPlacementPrimAttr>,
             &Register<TNxRelativeViewPlacementPrimAttr>,
             &Register<TNxLayerPrimAttr>,
             &Register<TNxNXDExportPrimAttr>,
             &Register<TNx3DAAlwaysReadablePrimAttr>,
             &Register<TNx3DABillboardPrimAttr>,
             &Register<TNx3DANonScalablePrimAttr>,
             &Register<TNxEnableDepthModifyPrimAttr>,
             &Register<TNxChildrenAreSelectablePrimAttr>,
             &Register<TNxWorkplaneLabelPrimAttr>,
             &Register<TNxRelativePositionPrimAttr>,
             &Register<TNx2dRentainedCurvePrimAttr>,
             &Register<TNxVisualStyleAttr>,
             &Register<TNxSectionViewAttr>,
             &Register<TNxSceneNode>,
             &Register<TNxGroupNode>,
             &Register<TNxClientGraphicsCollectionNode>,
             &Register<TNxCustomGraphicsNode>,
             &Register<TNxDisplayListNode>,
             &Register<TNxCustomGraphicsGroupDLNode>,
             &Register<TNxGraphicsDataSetsCollection>,
             &Register<TNxGraphicsDataSets>,
             &Register<TNxModelProxy>,
             &Register<TNxDLModelProxy>,
             &Register<TNxDisplayList>,
             &Register<TNxDisplayListSwitch>,
             &Register<TNxDisplayListLOD>,
             &Register<TNxStencilWindows>,
             &Register<TNxDisplayListMask>,
             &Register<TNxATCrossSectionDisplayList>,
             &Register<TNxConstraintBarDL>,
             &Register<TNxCoordinateSet>,
             &Register<TNxCoordinatesPairSet>,
             &Register<TNxIndexSet>,
             &Register<TNxColorSet>,
             &Register<TNxNormalSet>,
             &Register<TNxTexCoordSet>,
             &Register<TNxDisplayListIndexedMesh>,
             &Register<TNxDisplayListSemiAnchoredLines>,
             &Register<TNxDisplayListMesh>,
             &Register<TNxDisplayListEnhancedMesh>,
             &Register<TNxDisplayListMeshSilhouettes>,
             &Register<TNxDisplayListUnitCone>,
             &Register<TNxDisplayListCone>,
             &Register<TNxDisplayListRefinedCone>,
             &Register<TNxDisplayListUnitSphere>,
             &Register<TNxDisplayListSphere>,
             &Register<TNxDisplayListUnitCylinder>,
             &Register<TNxDisplayListCylinder>,
             &Register<TNxCompiledPrimAttribute>,
             &Register<TNxSpatialDLNode>,
             &Register<TNxDisplayListPointSet>,
             &Register<TNxDisplayListText>,
             &Register<TNxDisplayListLine>,
             &Register<TNxDisplayListPolyLine>,
             &Register<TNxDisplayListEnhancedPolyline>,
             &Register<TNxDisplayListPolyLineSet>,
             &Register<TNxDisplayListIndexedPolyLine>,
             &Register<TNxDisplayListArc>,
             &Register<TNxDisplayListArc2>,
             &Register<TNxDisplayListEllipArc2>,
             &Register<TNxDisplayListCircle>,
             &Register<TNxDisplayListEllipArc>,
             &Register<TNxDisplayListEllipse>,
             &Register<TNxDisplayListEllipStrip>,
             &Register<TNxDisplayListSpline2d>,
             &Register<TNxDisplayListSpline3d>,
             &Register<TNxDisplayListDashLine>,
             &Register<TNxDisplayListInstance>,
             &Register<TNxImageNode>,
             &Register<TNxPersistentScenePath>,
             &Register<FWxRenderingStyle>,
             &Register<TNxTextStyleMapItem>,
             &Register<TNxTextStyleManager>,
             &Register<TNxSceneManager>,
             &Register<TNxMarkerStyleManager>,
             &Register<TNxTextureStyleManager>,
             &Register<TNxInstanceNode>,
             &Register<TNxCachedGraphicsSceneNode>,
             &Register<TNxTextureTypePrimAttr>,
             &Register<TNx3DIndicatorNode>,
             &Register<TNx3DIndicatorLabelsNode>,
             &Register<TNxCompiledNodeAttribute>,
             &Register<PMxPartRoleAttr>,
         })
        registerMeta();
    // The families' own lists name the same classes (and the segment migrators they install).
    TNxRegisterSceneAttributeMetaTypes();
    // The family calls have to stay behind the sequence above. Their lists have an order of their
    // own, and if they ran first, that order would decide which class is registered first.
    TNxRegisterStyleMetaTypes();
    TNxRegisterPrimAttrMetaTypes();
    TNxRegisterDisplayListMetaTypes();
    TNxRegisterDataSetMetaTypes();
    TNxRegisterMeshMetaTypes();
    // Shows why the order matters: this list goes point, point set, hot point, while the sequence
    // above has the hot point directly after the point and the point set much later. Here all
    // three are already registered, so what the call adds is the migrator for block hot points,
    // which no row above creates.
    TNxRegisterPointItemMetaTypes();
    TNxRegisterCurveItemMetaTypes();
    TNxRegisterLineItemMetaTypes();
    TNxRegisterTextItemMetaTypes();
    TNxRegisterSolidItemMetaTypes();
    TNxRegisterCompiledSceneMetaTypes();
    TNxRegisterMaskMetaTypes();
    TNxRegisterTextureAttrMetaTypes();
}
