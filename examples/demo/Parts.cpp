/*
 * Builds a part node whose list has two items: the shaded faces, and an outline list with the edge
 * lines, the silhouette copy and the rim circles. The other functions find these pieces again by
 * item id and nesting, so the ids have to stay the same for stored documents and for
 * Materials.cpp. ShowSilhouettes runs at the end of Make and again for a loaded part, because its
 * attribute is not stored.
 */
#include "examples/demo/Parts.h"

#include "displaylist/items/Arc.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/demo/Shapes.h"
#include "pke/Segment.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "qg/LineStyle.h"

namespace {
constexpr std::uint32_t kLineMeshStyle = 0x100 | QGxDrawTarget::eLines; // filled, independent segments
constexpr float kOutlineWidth = 2.0f;                                   // device pixels
constexpr int kOutlinePriority = 1;                                     // a step in front of the faces
// Rim ids count up from 10, clear of the fixed ids 3 and 4 in the same list: a tube's four rims
// get 10 to 13.
constexpr int kFaces = 1, kOutline = 2, kEdges = 3, kSilhouette = 4, kFirstRim = 10;

TNxDisplayList* OutlineOf(TNxDisplayListNode* part) {
    TNxDisplayList* list = part ? part->GetDisplayList().GetTarget() : nullptr;
    TNxDisplayListItem* outline = list ? list->FindItem(kOutline).GetTarget() : nullptr;
    return outline ? outline->display_list() : nullptr;
}
} // namespace

QGxMaterial DemoParts::Metal(const QGxColor& colour, float specular, float shininess) {
    // Ambient is 45% of the colour, so a green of 0.55 gives 0.2475; alpha stays 1.
    const QGxColor ambient(colour.r * 0.45f, colour.g * 0.45f, colour.b * 0.45f, 1.0f);
    return QGxMaterial(ambient, colour, QGxColor(specular, specular, specular, 1.0f), QGxColor(0, 0, 0, 1.0f),
                       shininess);
}

TNxDisplayListNode* DemoParts::Make(PKeSegment* segment, std::int32_t part, const DemoShape& shape,
                                    const QGxMaterial& material) {
    auto* node = TNxNewIn<TNxDisplayListNode>(segment);
    TNxDisplayList* list = node->GetDisplayList().GetTarget();
    list->SetItemID(part);

    auto* faces = TNxNewIn<TNxDisplayListMesh>(segment, shape.points, &shape.triangles, &shape.normals);
    faces->PushAttribute(TNxNewIn<TNxColorMaterialPrimAttr>(segment, material, 1));
    list->Add(faces, kFaces);

    auto* outline = TNxNewIn<TNxDisplayList>(segment);
    outline->PushAttribute(TNxNewIn<TNxColorMaterialPrimAttr>(segment, kOutlineColour, 1));
    outline->PushAttribute(TNxNewIn<TNxLineStylePrimAttr>(segment, QGxLineStyle(kOutlineWidth), 1));
    outline->PushAttribute(TNxNewIn<TNxDepthPriorityPrimAttr>(segment, kOutlinePriority, 1));
    list->Add(outline, kOutline);
    if (!shape.edges.empty()) {
        // The edge points already come in pairs, so the index list just counts up: four points
        // give 0, 1, 2, 3, the segments 0-1 and 2-3.
        std::vector<std::uint32_t> pairs(shape.edges.size());
        for (std::uint32_t i = 0; i < pairs.size(); ++i)
            pairs[i] = i;
        auto* edges = TNxNewIn<TNxDisplayListMesh>(segment, shape.edges, &pairs, nullptr);
        edges->SetStyle(kLineMeshStyle);
        outline->Add(edges, kEdges);
    }
    if (!shape.rims.empty()) {
        // Round faces have no edges to outline where they turn away: a copy of the faces, drawn as its
        // silhouette only, outlines them from every side.
        auto* silhouette = TNxNewIn<TNxDisplayListMesh>(segment, shape.points, &shape.triangles, nullptr);
        silhouette->SetEnableSilhouettes(true);
        outline->Add(silhouette, kSilhouette);
    }
    int id = kFirstRim;
    for (const DemoShape::Rim& rim : shape.rims)
        outline->Add(TNxNewIn<TNxDisplayListCircle>(segment, BqGeCircArc3d(rim.centre, rim.axis, rim.radius), false),
                     id++);
    // Has to come after the silhouette is in the outline and the outline in the list, as it looks
    // both up by id.
    ShowSilhouettes(node);
    return node;
}

bool DemoParts::IsFaces(const TNxDisplayListItem& item) {
    const TNxDisplayList* list = item.GetParent().GetTarget();
    // The id alone is not enough, since a nested list numbers its own items; the list that holds
    // the faces must also be the outermost one.
    return item.GetItemID() == kFaces && list && list->GetParent().IsNull();
}

void DemoParts::ShowSilhouettes(TNxDisplayListNode* part) {
    TNxDisplayList* outline = OutlineOf(part);
    TNxDisplayListItem* silhouette = outline ? outline->FindItem(kSilhouette).GetTarget() : nullptr;
    // The check keeps a second call from stacking another attribute, and the transient segment
    // keeps the attribute out of the document.
    if (silhouette && !silhouette->FindAttribute(TNxPrimitiveAttrType::eMeshAspects))
        silhouette->PushAttribute(
            TNxNewIn<TNxMeshAspectsPrimAttr>(PKe::TransientSegment(), /*mesh*/ false, /*silhouettes*/ true, 1));
}
