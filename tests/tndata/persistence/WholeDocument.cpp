// The whole document of the persistence tests: an object of every class the library stores, each with fields
// away from their defaults. The tests, the fresh-process check and the document fuzzer's samples share it.
#include "tndata/persistence/WholeDocument.h"

#include "appearance/rendering/RenderingStyle.h"
#include "appearance/styles/TextStyleManager.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/data/DataSets.h"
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
#include "displaylist/items/Mesh.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PointSet.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/SemiAnchoredLines.h"
#include "displaylist/items/Solids.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "examples/HostNodes.h"
#include "examples/HostSelection.h"
#include "graphics/CachedGraphics.h"
#include "graphics/GraphicsContext.h"
#include "graphics/ImageNode.h"
#include "graphics/client/ClientGraphicsCollectionNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "graphics/client/GraphicsDataSets.h"
#include "jp/LayerStyle.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/TextureAttrs.h"
#include "primattr/TextureTypePrimAttr.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "primattr/WorkplaneLabelAttrs.h"
#include "qg/DrawTarget.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/Visitor.h"
#include "xmlexport/XMLContext.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

/// A host's documents take part in its undo and redo.
constexpr std::uint32_t kDocument = PKeSegment::kTerminators | PKeSegment::kTransacted;

BqGePoint3d P(double x, double y, double z) { return {x, y, z}; }

/// The scene attribute stack the host gives an occurrence.
class SceneStack : public TNxScenePrimAttrStack {
public:
    // Loaded makes this object with the meta of TNxScenePrimAttrStack, so the class serves only to
    // construct it.
    SceneStack() = default;
};

/// The host's image node.
class HostImageNode : public TNxImageNode {
public:
    HostImageNode() = default;
};

// Every object of the document is made in the segment passed here, and nothing in these helpers
// deletes one. Arguments are forwarded to the constructor of T as they are.
template <class T, class... A> T* Make(PKeSegment* seg, A&&... args) {
    return TNxNewIn<T>(seg, std::forward<A>(args)...);
}

// Fills either mesh class with the same data, so T needs all the setters used here. The six points
// run round a circle of radius 1 about (4, -4), 0.9 radians apart, and rise by 0.1 each: point 0
// is (5, -4, 0) and point 5 lies at 4.5 radians and z 0.5. No two coincide and they are not all in
// one plane.
template <class T> T* Mesh(PKeSegment* seg) {
    auto* mesh = Make<T>(seg);
    for (int i = 0; i < 6; ++i) {
        mesh->AddPoint({std::cos(i * 0.9) + 4, std::sin(i * 0.9) - 4, 0.1 * i});
        mesh->AddNormal({0, 0, 1}); // colours are the host's to give again: they are not stored
    }
    mesh->SetStyle(5);
    // The lengths must add up to the number of points: 4 + 2 = 6. Change them together with the
    // loop above and the six texture coordinates below.
    mesh->SetMultiplePrimLen({4, 2});
    mesh->AddTextureCoordinateSet(std::vector<QGxTexCoord2>(6, QGxTexCoord2(0.5f, 0.25f)));
    mesh->SetTextureCoordinateScales(2, 3);
    mesh->SetEnableSilhouettes(true);
    mesh->AddIds({7, 0, 0, 9}, false);
    return mesh;
}

/// A display list with an item of every kind, each under an attribute of its own.
TNxDisplayList* EveryItem(PKeSegment* seg, TNxSceneNode* placed) {
    auto* list = Make<TNxDisplayList>(seg);
    int id = 0;
    // The attribute is optional: an item passed without one is listed bare. Ids count up from 1 in
    // the order of the calls, so a call put in the middle changes the id of every item after it.
    auto add = [&](TNxDisplayListItem* item, TNxPrimitiveAttr* attr = nullptr) {
        if (attr)
            item->PushAttribute(SmartPtr<TNxPrimitiveAttr>(attr));
        list->Add(PKeRef<TNxDisplayListItem>(item), ++id);
        return item;
    };
    const std::vector<BqGePoint3d> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    // The ids 11 and 12 given to these two sets are how GiveSetsAgain finds them, so they have to
    // change in both places and stay unlike the ids of other sets of the same classes.
    // ClientGraphics uses 1 to 5.
    auto* coords = Make<TNxCoordinateSet>(seg);
    for (const BqGePoint3d& p : points)
        coords->Add(QGxPoint3f(p));
    coords->SetId(11);
    auto* indices = Make<TNxIndexSet>(seg);
    // Each index must be below 4, the number of points. They run 3, 1, 0, so a lost or sorted
    // order would show.
    for (std::uint32_t i : {3u, 1u, 0u})
        indices->Add(i);
    indices->SetId(12);

    add(Make<TNxDisplayListPoint>(seg, P(1, 2, 3), 14),
        Make<TNxColorMaterialPrimAttr>(seg, QGxColor(0.2f, 0.4f, 0.6f, 0.8f), 2));
    add(Make<DUxDisplayListHotPoint>(seg, P(-1, 1, 0), 6), Make<TNxSelectablePrimAttr>(seg, true, 6));
    auto* pointSet = Make<TNxDisplayListPointSet>(seg, 4);
    pointSet->SetScaleFactor(2);
    pointSet->SetCoordinateSet(coords);
    add(pointSet, Make<TNxMarkerStylePrimAttr>(seg, std::int64_t{0x1234}, 2));
    auto* text = Make<TNxDisplayListText>(seg, WBxString16(L"Label"), P(2, -3, 0), BqGeVector3d(1, 1, 0));
    auto* textStyle = Make<TNxTextStylePrimAttr>(seg, 2);
    textStyle->SetFontID(42);
    add(text, textStyle);
    add(Make<TNxDisplayListLine>(seg, P(-5, -5, 0), P(5, 4, 1)), Make<TNxDepthPriorityPrimAttr>(seg, -12, 4));
    QGxLineStyle dashed(3.0f, QGxLineStyle::eClientDefined);
    dashed.SetDashPattern({2.0, 1.0, 0.5, 1.0});
    add(Make<TNxDisplayListPolyLine>(seg, points), Make<TNxLineStylePrimAttr>(seg, dashed, 4));
    auto* enhanced = Make<TNxDisplayListEnhancedPolyline>(seg, points, QGxVector3f(0, 0, 1), QGxVector3f(1, 0, 0));
    enhanced->SetDisjoint(true);
    add(enhanced, Make<TNxDepthRangePrimAttr>(seg, 0.25, 0.75, 2));
    auto* lineSet = Make<TNxDisplayListPolyLineSet>(seg);
    // The two polylines have three and two points, so where one ends cannot be worked out by
    // dividing the five points evenly.
    lineSet->AddPolyline({points[0], points[1], points[2]});
    lineSet->AddPolyline({points[3], {2, 2, 2}});
    lineSet->AddIds({7, 0, 0, 9});
    add(lineSet, Make<TNxFaceCullingPrimAttr>(seg, QGxDrawTarget::eCullCCW, 2));
    auto* indexed = Make<TNxDisplayListIndexedPolyLine>(seg);
    // This is the item GiveSetsAgain acts on: it looks up indexed polylines by class and sets both
    // sets on them once more.
    indexed->SetCoordinateSet(coords);
    indexed->SetCoordinateIndexSet(indices);
    add(indexed);
    add(Make<TNxDisplayListDashLine>(seg, P(0, -2, 0), P(5, -2, 0), std::vector<double>{1, -0.5, 0, -0.5}, 0.25),
        Make<TNxPrintablePrimAttr>(seg, false, 7));
    // The arc covers part of a turn, from 0.5 to 2.5 radians, while the circle after it is given
    // the full range from 0 to two pi.
    add(Make<TNxDisplayListArc>(seg, BqGeCircArc3d(P(3, -6, 0), {0, 0, 1}, {1, 0, 0}, 2.0, 0.5, 2.5), true),
        Make<TNxSwitchCasePrimAttr>(seg, 9, 2));
    add(Make<TNxDisplayListCircle>(seg, BqGeCircArc3d(P(-3, 6, 0), {0, 0, 1}, {1, 0, 0}, 1.5, 0, 2 * std::numbers::pi),
                                   false));
    const BqGeEllipArc3d ellipse(P(6, 6, 0), {0, 0, 1}, {1, 0, 0}, 3, 1, 0.25, 5.0);
    add(Make<TNxDisplayListEllipArc>(seg, ellipse, true));
    // An ellipse item is whole, whatever the angles of the curve it is given.
    const BqGeEllipArc3d whole(P(6, 6, 0), {0, 0, 1}, {1, 0, 0}, 3, 1, 0, 2 * std::numbers::pi);
    add(Make<TNxDisplayListEllipse>(seg, whole, false), Make<TNxNXDExportPrimAttr>(seg, 0xABCu, 2));
    // Both curves share a centre, axes and angles, and the outer radii, 2 and 1, are twice the
    // inner ones. The strip between them therefore has an even half turn and its edges never
    // cross.
    const BqGeEllipArc3d inner(P(-6, -6, 0), {0, 0, 1}, {1, 0, 0}, 1, 0.5, 0, std::numbers::pi);
    const BqGeEllipArc3d outer(P(-6, -6, 0), {0, 0, 1}, {1, 0, 0}, 2, 1, 0, std::numbers::pi);
    add(Make<TNxDisplayListEllipStrip>(seg, inner, outer, true));
    add(Make<TNxDisplayListArc2>(seg, BqGeCircArc2d({1, -1}, 2.0, 0.25, 3.0)));
    // The axes (1, 1) and (-1, 1) are perpendicular, as their dot product is -1 + 1 = 0, but
    // turned 45 degrees from x and y. A copy that fell back to the plain axes would differ.
    add(Make<TNxDisplayListEllipArc2>(
        seg, BqGeEllipArc2d({1, 1}, BqGeVector2d(1, 1), BqGeVector2d(-1, 1), 2, 0.5, 0.4, 3.5)));
    BqArray<BqGePoint2d> fit2;
    for (const BqGePoint2d& p : {BqGePoint2d(0, 0), BqGePoint2d(1, 2), BqGePoint2d(2, -1), BqGePoint2d(4, 0.5)})
        fit2.append(p);
    add(Make<TNxDisplayListSpline2d>(seg, BqGeNurbCurve2d(fit2)));
    BqArray<BqGePoint3d> fit3;
    for (const BqGePoint3d& p : {P(0, 0, 0), P(1, 2, 1), P(2, -1, 0), P(4, 0.5, -1)})
        fit3.append(p);
    add(Make<TNxDisplayListSpline3d>(seg, BqGeNurbCurve3d(fit3)));
    add(Make<TNxDisplayListUnitCone>(seg));
    // The sizes within one solid all differ, such as 4, 1 and 0.5 for this cone, so two fields
    // read back in the wrong order would not pass for the right ones.
    add(Make<TNxDisplayListCone>(seg, P(1, 2, 3), BqGeVector3d(0, 2, 1), 4.0f, 1.0f, 0.5f));
    add(Make<TNxDisplayListRefinedCone>(seg, P(-1, 0, 1), BqGeVector3d(1, 1, 0), 2.0f, 0.5f, 1.5f, 5));
    add(Make<TNxDisplayListUnitCylinder>(seg, 7));
    add(Make<TNxDisplayListCylinder>(seg, P(2, 0, -1), BqGeVector3d(1, 0, 1), 0.5f, 3.0f, 0.75f, 9));
    add(Make<TNxDisplayListUnitSphere>(seg, 2));
    add(Make<TNxDisplayListSphere>(seg, P(-2, 1, 0), 1.5f, 1));
    add(Mesh<TNxDisplayListMesh>(seg), Make<TNxVisibilityPrimAttr>(seg, true, 5));
    auto* enhancedMesh = Mesh<TNxDisplayListEnhancedMesh>(seg);
    enhancedMesh->SetEdgeFlags({1, 2});
    enhancedMesh->AddInternalCurvature(5);
    // Called last, when the points, normals and primitive lengths from the Mesh helper and the
    // edge flags are in place.
    enhancedMesh->GenerateSilhouettes();
    add(enhancedMesh);
    auto* mesh = Make<TNxDisplayListIndexedMesh>(seg);
    mesh->SetStyle(2);
    // The same coordinate set now serves the point set, the indexed polyline and this mesh, and
    // the index set serves the last two, so the document has objects that several items refer to.
    mesh->SetCoordinateSet(coords);
    mesh->SetCoordinateIndexSet(indices);
    add(mesh);
    auto* pairs = Make<TNxCoordinatesPairSet>(seg);
    pairs->Add({10, 20}, QGxPoint3f(1, 2, 3));
    pairs->Add({30, 40}, QGxPoint3f(-1, 0, 5));
    auto* semi = Make<TNxDisplayListSemiAnchoredLines>(seg);
    semi->SetCoordinatesPairSet(pairs);
    add(semi);
    // The instance refers to a node made by the caller instead of holding items of its own. Build
    // passes its part node here and does not add it as a child of the root, so this reference is
    // what ties it to the tree.
    add(Make<TNxDisplayListInstance>(seg, BqGeMatrix3d::translation({0, 8, 0}), PKeRef<TNxSceneNode>(placed)));

    // A display list is itself an item, so it can be added like the others. The ids inside it are
    // its own and start from 1 again, apart from the outer count.
    auto* nested = Make<TNxDisplayList>(seg);
    nested->SetTransform(BqGeMatrix3d::translation({-8, 0, 0}));
    nested->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(0, 0, 0), P(0, 3, 0))), 1);
    add(nested);
    auto* choice = Make<TNxDisplayListSwitch>(seg);
    choice->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(9, 0, 0), P(9, 3, 0))), 1);
    choice->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(10, 0, 0), P(10, 3, 0))), 2);
    add(choice);
    auto* lod = Make<TNxDisplayListLOD>(seg);
    lod->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(11, 0, 0), P(11, 3, 0))), 1);
    // The box is larger than the line it covers, reaching x 12 and z 1 where the line stays at x
    // 11 and z 0, so a stored box can be told from one worked out from the contents.
    lod->SetBoundingBox(BBox(P(11, 0, 0), P(12, 3, 1)));
    add(lod);
    auto* mask = Make<TNxDisplayListMask>(seg);
    mask->Add(PKeRef<TNxDisplayListItem>(
                  Make<TNxDisplayListText>(seg, WBxString16(L"Masked"), P(0, -9, 0), BqGeVector3d(1, 0, 0))),
              1);
    mask->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(-4, -8.8, 0), P(4, -8.8, 0))), 2);
    mask->SetMask(1);
    add(mask);
    auto* section = Make<TNxATCrossSectionDisplayList>(seg);
    section->m_value = 2.5;
    section->m_flag1 = true;
    section->m_number = 4;
    section->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(13, 0, 0), P(13, 3, 0))), 1);
    add(section);
    return list;
}

/// A group whose occurrence carries primitive attributes, over an image. Only loading makes the attribute
/// that holds the primitive attributes, and a host makes image nodes of its own class, so the group is
/// made elsewhere and loaded into `seg`.
TNxGroupNode* Loaded(PKeSegment* seg) {
    // The scratch database goes away when this function returns, so the node handed back must be
    // one found in `seg`, never the group built here. It uses the same flags as the document.
    PKeDatabase scratch(L"whole-scene-scratch", kDocument);
    PKeSegment* at = scratch.GetSegment();
    auto* group = Make<TNxGroupNode>(at);
    group->AddChild(ExMake<ExBoxNode>(at, P(-1, -1, -1), P(0, 0, 0)));
    // The object is built from the local class but with the meta of TNxImageNode, so the segment
    // knows it by the library's class. The scene stack below is made the same way.
    auto* image = new (_GetMeta(static_cast<const TNxImageNode*>(nullptr)), at) HostImageNode();
    image->SetWidth(3.0);
    image->SetHeight(2.0);
    image->SetMatrix(BqGeMatrix3d::translation({-12, 5, 0}));
    image->SetPriority(4);
    group->AddChild(image);
    auto* stack = Make<TNxAttributeStack>(at);
    // The holding runs group, attribute stack, scene stack, primitive stack, override. The scene
    // stack must be the first attribute pushed, because the search at the end looks only at entry
    // 0.
    auto* scenePrims = new (_GetMeta(static_cast<const TNxScenePrimAttrStack*>(nullptr)), at) SceneStack();
    auto* prims = Make<TNxPrimAttrStack>(at);
    prims->Push(SmartPtr<TNxPrimitiveAttr>(Make<TNxTransparencyOverridePrimAttr>(at, 0.3f, true, 2)));
    scenePrims->SetPrimAttrStack(prims);
    stack->Push(SmartPtr<TNxAttribute>(scenePrims));
    group->SetAttributeStack(SmartPtr<TNxAttributeStack>(stack), nullptr);
    std::vector<std::uint8_t> bytes;
    // The load is tried only if the save succeeded. If either fails the result is null, and Build
    // then leaves this group out.
    if (!PKe::SaveSegment(*at, bytes).IsOk() || !PKe::LoadSegment(bytes, *seg).IsOk())
        return nullptr;
    // The segment already holds other groups when Build calls this, such as the hidden one, so the
    // loaded group is known by its first attribute being a scene stack. The stack is tested for
    // null and for being empty before entry 0 is read.
    for (TNxGroupNode* loaded : ObjectsOf<TNxGroupNode>(*seg))
        if (loaded->GetAttributeStack() && !loaded->GetAttributeStack()->GetStack().empty() &&
            dynamic_cast<TNxScenePrimAttrStack*>(loaded->GetAttributeStack()->GetStack()[0].Get()))
            return loaded;
    return nullptr;
}

/// A list of lines, each under one attribute of another kind.
TNxDisplayList* EveryAttribute(PKeSegment* seg) {
    auto* list = Make<TNxDisplayList>(seg);
    QGxLineStyle dashed(3.0f, QGxLineStyle::eClientDefined);
    dashed.SetLineDefinition(QGxLineStyle::eModelSpace);
    dashed.SetDashPattern({2.0, 1.0, 0.5, 1.0});
    using CS = TNxColorSchemeColorMaterialPrimAttr;
    auto* multiPass = Make<TNxMultiPassPrimAttr>(seg, 2);
    SmartPtr<TNxPrimAttrStack> pass = Make<TNxPrimAttrStack>(seg);
    pass->Push(Make<TNxDepthPriorityPrimAttr>(seg, 5, 1));
    // The same stack object goes in twice, so there are two passes but one stack, and a copy has
    // to deal with a second reference to something it has already met.
    multiPass->GetAttrStacks().push_back(pass);
    multiPass->GetAttrStacks().push_back(pass);
    auto* nonScalable = Make<TNxNonScalablePrimAttr>(seg, 15.0, P(1, 1, 0), 0.5, 2);
    nonScalable->SetScaleIndex(1);
    auto* table = Make<TNxTextStyleManager>(seg);
    QGxTextStyleTemplate style;
    style.SetHeight(2.0f);
    style.SetFaceName(L"Sans");
    table->AddStyle(4, style);
    // The texture attribute is given this matrix, while the decal and dynamic ones are given null,
    // so the document has both forms.
    const BqGeMatrix3d shift = BqGeMatrix3d::translation({1, 0, 0});
    auto* texture = Make<TNxTexturePrimAttr>(seg, 7, 43002, &shift, 2);
    texture->SetTexCoordSet(3);
    auto* decal = Make<TNxDecalTexturePrimAttr>(seg, 0, nullptr, 2);
    decal->SetStyleID(43000);
    // The document's rendering styles and layer.
    FWxRenderingStyle* steel = FWxRenderingStyle::CreateStyle(seg, L"Brushed steel", 1);
    steel->SetRenderAttributes(QGxMaterial(QGxColor(0.6f, 0.6f, 0.65f, 1)));
    FWxRenderingStyle* brass = FWxRenderingStyle::CreateStyle(seg, L"Brass", 1);
    brass->SetRenderAttributes(QGxMaterial(QGxColor(0.8f, 0.6f, 0.2f, 1)));
    auto* multiColor = Make<PMxMultiColorStylePrimAttr>(seg, 2);
    // Brass goes in before steel, the reverse of the order they are made in, so the order of the
    // list is its own. Steel is also used by the single colour style attribute below, which makes
    // it a shared object.
    multiColor->AddColorStyle(PKeRef<FWxRenderingStyle>(brass));
    multiColor->AddColorStyle(PKeRef<FWxRenderingStyle>(steel));
    auto* layer = new (_InitMeta(static_cast<const JPxLayerStyle*>(nullptr)), seg) JPxLayerStyle(L"Hidden lines");
    auto* relative = Make<TNxRelativePositionPrimAttr>(seg);
    relative->SetPriority(5);
    // Attributes that need calls after construction are made above and only named here. Position
    // decides the line an attribute lands on, so new ones are best put at the end if existing ids
    // are to stay as they are.
    const std::vector<TNxPrimitiveAttr*> attrs = {
        Make<TNxChildrenAreSelectablePrimAttr>(seg, false, 3),
        Make<CS>(seg, CS::eGetHighlightColor, 2),
        Make<TNxColorSchemeLineStylePrimAttr>(seg, dashed, TNxColorSchemeLineStylePrimAttr::eThickLineWidth, 3),
        Make<TNxViewPlacementPrimAttr>(seg, BqGePoint2d(10, 20), P(1, 2, 3), TNxViewPlacementPrimAttrType::eRightBottom,
                                       2),
        Make<TNxRelativeViewPlacementPrimAttr>(seg, BqGePoint2d(0.25, 0.75), P(-1, 0, 2),
                                               TNxViewPlacementPrimAttrType::eRightTop, 2),
        relative,
        Make<TNxBillboardPrimAttr>(seg, P(0.5, -1, 2), 3),
        Make<TNx3DABillboardPrimAttr>(seg, P(0.5, -1, 2), 3),
        nonScalable,
        Make<TNx3DANonScalablePrimAttr>(seg, 15.0, P(1, 1, 0), 0.5, 2),
        Make<TNx3DAAlwaysReadablePrimAttr>(seg, P(1, 0, 0), BqGeVector3d(0, 1, 0), 2),
        Make<TNxEnableDepthModifyPrimAttr>(seg, 3),
        Make<TNxSlicingPlanePrimAttr>(seg, BqGePlane(P(0, 0, 0.5), BqGeVector3d(0.3, 0.4, 0.5)), 2),
        multiPass,
        Make<TNxTextStyleManagerPrimAttr>(seg, table, 4),
        Make<TNxWorkplaneLabelPrimAttr>(seg, P(-2, -1, 0), P(1, 1, 0), WBxString16(L"Front"), 1),
        Make<TNx2dRentainedCurvePrimAttr>(seg, 6),
        texture,
        Make<TNxDynamicTexturePrimAttr>(seg, TNxTextureStyleIds::kDefault, 0, nullptr, 2),
        decal,
        Make<TNxTextureTypePrimAttr>(seg, 3),
        Make<PMxColorStylePrimAttr>(seg, PKeRef<FWxRenderingStyle>(steel), 3),
        multiColor,
        Make<TNxLayerPrimAttr>(seg, PKeRef<JPxLayerStyle>(layer), 4, 2.0f),
    };
    int id = 0;
    for (TNxPrimitiveAttr* attr : attrs) {
        // Read before the id goes up: the first attribute gets y -14 and id 1, the second y -13
        // and id 2. Each line rises only 0.5, so neighbours 1 apart never touch.
        const double y = -14 + id;
        auto* line = Make<TNxDisplayListLine>(seg, P(-14, y, 0), P(-10, y + 0.5, 0));
        line->PushAttribute(SmartPtr<TNxPrimitiveAttr>(attr));
        list->Add(PKeRef<TNxDisplayListItem>(line), ++id);
    }
    return list;
}

/// Client graphics: a group whose two meshes draw from sets the client keeps in a named container.
TNxCustomGraphicsGroupDLNode* ClientGraphics(PKeSegment* seg) {
    // The five sets are reached two ways: by id through the named container, and directly from the
    // meshes. The node is not linked to the container here, so the two meet only in the sets
    // themselves.
    auto* node = Make<TNxCustomGraphicsGroupDLNode>(seg);
    auto* sets = Make<TNxGraphicsDataSets>(seg);
    sets->SetId(L"shared");
    auto* containers = Make<TNxGraphicsDataSetsCollection>(seg);
    containers->Add(PKeRef<TNxGraphicsDataSets>(sets));
    auto* points = Make<TNxCoordinateSet>(seg);
    // Three points set the size of everything that follows: the indices 0 to 2 all refer to them,
    // and the normal, colour and texture coordinate sets have three entries each, one for every
    // point.
    for (const QGxPoint3f& p : {QGxPoint3f(8, -8, 0), QGxPoint3f(12, -8, 0), QGxPoint3f(8, -4, 0)})
        points->Add(p);
    points->SetId(1);
    auto* indices = Make<TNxIndexSet>(seg);
    for (std::uint32_t i : {0u, 1u, 2u})
        indices->Add(i);
    indices->SetId(2);
    auto* normals = Make<TNxNormalSet>(seg);
    for (int i = 0; i < 3; ++i)
        normals->Add(QGxVector3f(0, 0, 1));
    normals->SetId(3);
    auto* colors = Make<TNxColorSet>(seg);
    for (int i = 0; i < 3; ++i)
        colors->Add(QGxColor(1, 0, 0, 1));
    colors->SetId(4);
    auto* uvs = Make<TNxTexCoordSet>(seg);
    for (int i = 0; i < 3; ++i)
        uvs->Add(QGxTexCoord2{0.5f, 0.5f});
    uvs->SetId(5);
    // The element type is spelled out because the five pointers have different types, and a plain
    // braced list could not settle on one.
    for (PKeIDed* set : std::initializer_list<PKeIDed*>{points, indices, normals, colors, uvs})
        sets->Add(PKeRef<PKeIDed>(set));
    auto* faces = Make<TNxDisplayListIndexedMesh>(seg);
    faces->SetStyle(3);
    faces->SetCoordinateSet(points);
    faces->SetCoordinateIndexSet(indices);
    faces->SetNormalSet(normals);
    faces->SetColorSet(colors);
    faces->SetTexCoordSet(uvs);
    // The second mesh takes only the points and indices, so those two sets are shared by both
    // meshes while the normals, colours and texture coordinates belong to the first alone.
    auto* edges = Make<TNxDisplayListIndexedMesh>(seg);
    edges->SetStyle(2);
    edges->SetCoordinateSet(points);
    edges->SetCoordinateIndexSet(indices);
    node->Add(PKeRef<TNxDisplayListItem>(faces));
    node->Add(PKeRef<TNxDisplayListItem>(edges));
    // This is the link back: the node leads to the sets through its meshes, and each set is also
    // told which node uses it. A set added to the function has to join this list as well as the
    // one for the container.
    PKeRef<TNxSceneNode> user(node);
    for (TNxDataSet* set : std::initializer_list<TNxDataSet*>{points, indices, normals, colors, uvs})
        set->AddSceneNode(user);
    // Comes last, after the meshes and the links from the sets are in place.
    node->Invalidate(false, 3);
    return node;
}

/// A group sliced, capped and sectioned away from what it holds, so that all of it still draws.
TNxGroupNode* Sliced(PKeSegment* seg) {
    auto* group = Make<TNxGroupNode>(seg);
    auto* part = Make<TNxDisplayListNode>(seg);
    auto* list = Make<TNxDisplayList>(seg);
    list->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(12, 12, 0), P(13, 13, 0))), 1);
    part->SetDisplayList(list);
    group->AddChild(part);
    auto* stack = Make<TNxAttributeStack>(seg);
    auto add = [&](TNxAttribute* a) { stack->Push(SmartPtr<TNxAttribute>(a)); };
    add(Make<TNxOccSpecAttribute>(seg));
    auto* slicing = Make<TNxSceneSlicingAttr>(seg);
    // The reference node is the child inside the group, so the part is pointed to both by its
    // parent and by an attribute of that parent.
    slicing->SetRefNode(PKeRef<TNxSceneNode>(part));
    // The plane is at z -40 and faces up, while the line lies at z 0, 40 units in front of it. The
    // section view below uses the same plane; moving either past z 0 would put the line behind it.
    slicing->SetPlane(1, BqGePlane(P(0, 0, -40), BqGeVector3d(0, 0, 1)));
    add(slicing);
    auto* cap = Make<TNxSceneSliceCapAttr>(seg);
    QGxMaterial material;
    material.SetShininess(0.25f);
    cap->SetCapMaterial(material);
    add(cap);
    auto* section = Make<TNxSectionViewAttr>(seg);
    QGxSectionPlaneDescs planes;
    planes.Get().push_back({BqGePlane(P(0, 0, -40), BqGeVector3d(0, 0, 1)), false, 3});
    section->SetPlaneDescs(planes);
    add(section);
    group->SetAttributeStack(SmartPtr<TNxAttributeStack>(stack), nullptr);
    return group;
}

} // namespace

// Builds the tree in `seg` and returns its root. `placed` may be null; otherwise it receives the
// node that the instance item in EveryItem refers to, which is not a child of the root. That node
// is made first because EveryItem needs it.
ExRootNode* WholeDocument::Build(PKeSegment* seg, TNxSceneNode** placed) {
    TNxSceneNode* unused = nullptr;
    placed = placed ? placed : &unused;
    auto* root = ExMake<ExRootNode>(seg);
    auto* part = Make<TNxDisplayListNode>(seg);
    auto* partList = Make<TNxDisplayList>(seg);
    partList->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(0, 0, 0), P(1, 1, 0))), 1);
    part->SetDisplayList(partList);
    *placed = part;

    auto* everything = Make<TNxDisplayListNode>(seg);
    everything->SetDisplayList(EveryItem(seg, part));
    // Relies on the call with true returning a list for the node, as the result is used straight
    // away.
    const PKeRef<TNxConstraintBarDL> bar = TNxConstraintBarDL::GetDLNode(PKeRef<TNxDisplayListNode>(everything), true);
    bar->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(14, 0, 0), P(14, 3, 0))), 1);
    root->AddChild(everything);

    auto* spatial = Make<TNxSpatialDLNode>(seg);
    auto* spatialList = Make<TNxDisplayList>(seg);
    for (int i = 0; i < 5; ++i)
        spatialList->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListLine>(seg, P(i, 10, 0), P(i + 0.5, 12, 0))),
                         i + 1);
    spatial->SetDisplayList(spatialList);
    root->AddChild(spatial);

    // The same node is already a child of the root, so this shows it a second time, moved 12 down
    // in y, without a second copy of its items.
    root->AddChild(
        ExMake<ExInstanceNode>(seg, BqGeMatrix3d::translation({0, -12, 0}), PKeRef<TNxSceneNode>(everything)));

    auto* hidden = Make<TNxGroupNode>(seg);
    auto* hiddenStack = Make<TNxAttributeStack>(seg);
    // Hides the group but takes nothing out: the box below is still an object of the segment and
    // is counted by Summary.
    hiddenStack->Push(SmartPtr<TNxAttribute>(Make<TNxSceneVisibilityAttr>(seg, false)));
    hidden->SetAttributeStack(SmartPtr<TNxAttributeStack>(hiddenStack), nullptr);
    hidden->AddChild(ExMake<ExBoxNode>(seg, P(0, 0, 0), P(1, 1, 1)));
    root->AddChild(hidden);

    auto* stack = Make<TNxAttributeStack>(seg);
    stack->Push(SmartPtr<TNxAttribute>(Make<TNxVisualStyleAttr>(seg, 7u)));
    stack->Push(SmartPtr<TNxAttribute>(Make<TNxSceneSelectabilityAttr>(seg, true)));
    stack->Push(SmartPtr<TNxAttribute>(Make<TNxEditTargetAttr>(seg)));
    stack->Push(SmartPtr<TNxAttribute>(Make<PMxPartRoleAttr>(seg, PMxPartRole::eEnabled)));
    root->SetAttributeStack(SmartPtr<TNxAttributeStack>(stack), nullptr);
    if (TNxGroupNode* loaded = Loaded(seg))
        root->AddChild(loaded);

    auto* decorated = Make<TNxDisplayListNode>(seg);
    decorated->SetDisplayList(EveryAttribute(seg));
    root->AddChild(decorated);

    auto* collection = Make<TNxClientGraphicsCollectionNode>(seg);
    collection->AddChild(ClientGraphics(seg));
    root->AddChild(collection);
    auto* custom = Make<TNxCustomGraphicsNode>(seg);
    custom->SetClientID(L"app");
    // The style goes into the table the node itself hands out, unlike EveryAttribute, which makes
    // a table and passes it to an attribute.
    custom->GetTextStyleManager()->AddStyle(3, QGxTextStyleTemplate());
    root->AddChild(custom);

    auto* cached = Make<TNxCachedGraphicsSceneNode>(seg);
    cached->SetCacheId(L"cache-7");
    cached->SetNodeId(17);
    cached->SetBoundingBox(BBox(P(-1, -1, -1), P(2, 2, 2)));
    // The attributes it is made with live in transient memory and are not stored: give it stored ones.
    auto* cachedStack = Make<TNxAttributeStack>(seg);
    cachedStack->Push(SmartPtr<TNxAttribute>(Make<TNxSceneVisibilityAttr>(seg, true)));
    cached->SetAttributeStack(SmartPtr<TNxAttributeStack>(cachedStack), nullptr);
    root->AddChild(cached);

    root->AddChild(Sliced(seg));
    return root;
}

// Finds the two sets by the ids EveryItem gave them and puts them on every indexed polyline in the
// segment; indexed meshes are left alone. If several sets have the id the last one found is used,
// and if none has it null is passed on.
void WholeDocument::GiveSetsAgain(PKeSegment& segment) {
    TNxCoordinateSet* coords = nullptr;
    TNxIndexSet* indices = nullptr;
    for (TNxCoordinateSet* set : ObjectsOf<TNxCoordinateSet>(segment))
        if (set->GetId() == 11)
            coords = set;
    for (TNxIndexSet* set : ObjectsOf<TNxIndexSet>(segment))
        if (set->GetId() == 12)
            indices = set;
    for (TNxDisplayListIndexedPolyLine* line : ObjectsOf<TNxDisplayListIndexedPolyLine>(segment)) {
        line->SetCoordinateSet(coords);
        line->SetCoordinateIndexSet(indices);
    }
}

// Gives a root only when there is exactly one: a segment with none, or with two or more, yields
// null, so callers must test the result.
ExRootNode* WholeDocument::RootOf(PKeSegment& segment) {
    const auto roots = ObjectsOf<ExRootNode>(segment);
    return roots.size() == 1 ? roots[0] : nullptr;
}

// Describes a segment as text: first a line for each class with its number of objects, then the
// XML of the roots. Objects that no root leads to can still be seen in the counts. The map keeps
// the lines in name order, whatever order the objects are stored in, and an object without a meta
// is not counted.
std::string WholeDocument::Summary(PKeSegment& segment) {
    std::map<std::string, int> counts;
    for (PKeVMeta* object : segment.Objects())
        if (PKeMetaType* meta = object->GetMeta())
            ++counts[meta->GetName().ToUtf8()];
    std::string text;
    for (const auto& [name, count] : counts)
        text += name + " " + std::to_string(count) + "\n";
    // Declared before the XML context, which is given its address, so it is destroyed after it.
    // The draw target is pushed before any root is written.
    TNxGraphicsContext graphics;
    graphics.GetDrawTargetStack().Push(new QGxDrawTarget(), true);
    TNxXMLContext xml(&graphics);
    xml.sortDisplayLists(true);
    // All roots write into the one context, so their XML comes out together under its single root
    // element.
    for (ExRootNode* root : ObjectsOf<ExRootNode>(segment))
        root->AddToXML(&xml);
    return text + xml.RootXmlElement().ToXml(true);
}
