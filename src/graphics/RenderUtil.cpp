// Style invalidation, view backgrounds, sketch drawing and node queries of the data utilities.

#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "appearance/styles/TextureStyleManager.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "graphics/BackGroundStrategy.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/SpatialDBBridge.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "qg/Camera.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/nodes/GroupNode.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/ScenePath.h"

namespace {
// Both invalidation notices compare the support level for equality with this value, so a lower or
// a higher level makes them return without doing anything.
constexpr std::int32_t kFullSupport = 2;
/// The scene manager's default texture style and the image it gives for view backgrounds.
constexpr std::int32_t kDefaultTextureStyle = 43000;
constexpr std::int32_t kBackgroundImageKind = 2;
/// Render styles under which a sketch is not drawn, or drawn without showing through.
constexpr std::uint32_t kNoSketchStyle = TNxRenderStyle::eImageNode;
constexpr std::uint32_t kPlainSketchStyle = TNxRenderStyle::ePolylineSets;
/// The front tenth of the depth range, where a sketch that fully shows through is drawn.
constexpr float kSketchDepthNear = 0.0f;
constexpr float kSketchDepthFar = 0.1f;

/// Sets the target up for a background over the whole viewport: the camera (adjusted for a tile of a tiled
/// draw), no lighting, depth or fog, no modelling transform. The caller saves and restores the state.
void SetUpBackground(QGxDrawTarget* target, QGxCamera& camera, const CRect& viewport) {
    // The tile adjustment has to come before `SetCamera`, so that the target receives the camera
    // of the current tile. It works on the caller's own camera object, which is why the parameter
    // is a non-const reference.
    if (target->GetNumberOfTiles() > 1)
        target->AdjustCameraForTile(camera, viewport);
    target->SetCamera(camera);
    target->SetViewport(viewport);
    target->EnableLighting(false);
    // With depth test and depth write both off, the background covers the viewport whatever depths
    // are stored, and leaves those depths as they are for the geometry drawn later.
    target->EnableDepthModify(false);
    target->EnableDepthTest(false);
    target->EnableFog(false);
    target->SetModelingMatrix(BqGeMatrix3d::kIdentity);
}

/// Host node types the queries know by number.
enum EHostNodeType : std::int32_t {
    eClientGraphicsType = 4,
    eCustomGraphicsType = 6,
    eCustomGraphicsGroupType = 7,
    eMeshType = 10,
    eMeshType11 = 11,
    eMeshType13 = 13,
};

// Tells the cached graphics under `group` that the style behind `key` changed. The key is a bare
// pointer: a style object from one caller, a uniqued name from the other.
void InvalidateWithKey(TNxGroupNode* group, void* key) {
    // A group with an occurrence tree is handled through its bridge alone. The return applies even
    // when the tree has no bridge, so the children are not walked in that case.
    if (TNxOccurrenceTree* tree = group->GetOccurrenceTree().GetTarget()) {
        if (TNxSpatialDBBridge* bridge = tree->GetSpatialDBBridge())
            bridge->InvalidateStyle(key);
        return;
    }
    // The list is copied first, so the loop stays valid if `Invalidate` changes the group's
    // children. The key plays no part on this path: each child with a live target is invalidated,
    // whatever styles it uses.
    const std::vector<PKeRef<TNxSceneNode>> children(group->GetChildren().begin(), group->GetChildren().end());
    for (const PKeRef<TNxSceneNode>& child : children)
        if (TNxSceneNode* node = child.GetTarget())
            node->Invalidate(false, TNxSceneNode::kCachedGraphicsChanged);
}
} // namespace

// Turns a style kind and index into the style object's pointer and uses that as the invalidation
// key. An unknown kind, or an index for which no style is found, ends without any invalidation.
void TNxDataUtil::NotifyInvalidationToVXRByStyle(PKeRef<TNxGroupNode> groupRef, int kind, int index,
                                                 TNxTextStyleManager* textStyles) {
    TNxGroupNode* group = groupRef.GetTarget();
    if (GetVXRSupport() != kFullSupport || !group)
        return;
    TNxSceneManager* manager = GetSceneManager();
    void* key = nullptr;
    switch (kind) {
    case eTextStyle:
        // The caller's text styles take precedence. The scene manager's are asked only when no
        // manager was passed or it has no style at this index; marker and texture styles have no
        // such override.
        if (textStyles)
            key = textStyles->GetStyle(index);
        if (!key && manager && manager->GetTextStyleMgr())
            key = manager->GetTextStyleMgr()->GetStyle(index);
        break;
    case eMarkerStyle:
        if (manager && manager->GetMarkerStyleMgr())
            key = manager->GetMarkerStyleMgr()->GetStyle(index);
        break;
    case eTextureStyle:
        if (manager && manager->GetTextureStyleMgr())
            key = manager->GetTextureStyleMgr()->GetStyle(index);
        break;
    default: return;
    }
    if (key)
        InvalidateWithKey(group, key);
}

void TNxDataUtil::NotifyInvalidationToVXRByStyleName(PKeRef<TNxGroupNode> groupRef, const WBxString16& name) {
    TNxGroupNode* group = groupRef.GetTarget();
    if (GetVXRSupport() != kFullSupport || !group)
        return;
    // The key is the pointer `MakeUniqueString` returns, not the characters of `name`; a null
    // result invalidates nothing.
    if (void* key = TNxBridgeUtility::MakeUniqueString(name.c_str()))
        InvalidateWithKey(group, key);
}

void TNxDataUtil::_DrawGradedBackground(TNxBackGroundStrategy* strategy, QGxDrawTarget* target) {
    if (!strategy || !target)
        return;
    const CRect viewport = target->GetViewport();
    QGxCamera camera;
    camera.SetDepthLimits(1.0, -1.001);
    camera.SetFieldOfView(0.0, 1.0, 0.0, 1.0);
    // The corners are in triangle-strip order, left to right along y = 0 and then along y = 1, and
    // fill the 0 to 1 field of view exactly. `colors` runs parallel to them: background colour 2
    // sits on the y = 0 edge, colour 1 on the y = 1 edge, and the blend between them makes the
    // gradient.
    const BqGePoint3d corners[] = {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}};
    const QGxColor bottom = strategy->GetBackgroundColor2();
    const QGxColor top = strategy->GetBackgroundColor1();
    const QGxColor colors[] = {bottom, bottom, top, top};
    const std::int32_t lengths[] = {4};
    // The flags must cover each state that `SetUpBackground` changes; one left out would carry
    // over into whatever is drawn next.
    const QGxStateScope saved(target, QGxState::kFog | QGxState::kLighting | QGxState::kDepthWrite |
                                          QGxState::kDepthTest | QGxState::kCamera | QGxState::kModelingMatrix |
                                          QGxState::kViewport);
    SetUpBackground(target, camera, viewport);
    target->BeginDraw();
    target->DrawTriStrip(std::span<const BqGePoint3d>(corners), {}, colors, {}, lengths);
    target->EndDraw();
}

// Draws the background image centred, scaled evenly until it covers the viewport, with the excess
// cut off. False means nothing was drawn and no target state was touched, since each failing check
// comes before the state is saved.
bool TNxDataUtil::_DrawImageBackground(TNxBackGroundStrategy* strategy, QGxDrawTarget* target) {
    if (!strategy || !target)
        return false;
    TNxSceneManager* manager = GetSceneManager();
    TNxTextureStyleManager* textures = manager ? manager->GetTextureStyleMgr() : nullptr;
    QGxTextureStyle* style = textures ? textures->GetStyle(kDefaultTextureStyle) : nullptr;
    if (!style)
        return false;
    QGxImage* image = nullptr;
    if (strategy->IsUsingBackgroundImage() && !strategy->GetBackgroundImagePath().IsEmpty()) {
        // A shared load is found again by name: the file is read once.
        const std::int32_t id = style->LoadImage(strategy->GetBackgroundImagePath(), true);
        image = id >= 0 ? style->GetImage(id) : nullptr;
    }
    // Reached with a null image when no path is in use or the load gave a negative id. An image
    // that was loaded but is not usable is not replaced by this one; the next check returns false
    // for it.
    if (!image)
        image = style->GetImage(kBackgroundImageKind);
    if (!image || !image->IsUsable())
        return false;

    const CRect viewport = target->GetViewport();
    // The sizes are widened to 64 bits because they are multiplied below: 70000 by 70000 is 4.9
    // billion, beyond a 32-bit integer.
    const std::int64_t w = viewport.Width();
    const std::int64_t h = viewport.Height();
    const std::int64_t iw = image->GetWidth();
    const std::int64_t ih = image->GetHeight();
    // Cross-multiplied form of w / h <= iw / ih, which avoids fractions. It holds when the image
    // is at least as wide in proportion as the viewport; then the height fits exactly and the
    // sides overhang.
    const bool wider = w * ih <= h * iw;
    // For a 200 x 100 viewport and a 100 x 100 image, `wider` is false, so x = 200 and y = 200 *
    // 100 / 100 = 200; half of the image's height falls outside. For a 100 x 100 viewport and a
    // 200 x 100 image, x = 200 and y = 100. The division rounds down, yet the result never drops
    // below w or h, so no gap appears at the edges.
    const double x = static_cast<double>(wider ? h * iw / ih : w);
    const double y = static_cast<double>(wider ? h : w * ih / iw);

    QGxCamera camera;
    // The field of view spans -w to w and -h to h, the same units as the half extents x and y, so
    // a corner beyond w or h lies outside the view.
    camera.SetDepthLimits(1.0, -1.001);
    camera.SetFieldOfView(static_cast<double>(-w), static_cast<double>(w), static_cast<double>(-h),
                          static_cast<double>(h));
    const BqGePoint3d corners[] = {{-x, -y, -1}, {x, -y, -1}, {-x, y, -1}, {x, y, -1}};
    const QGxTexCoord2 texCoords[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const std::int32_t lengths[] = {4};
    // Texture, colour and material are saved here as well, because the textured strip sets the
    // texture and a white colour.
    const QGxStateScope saved(target, QGxState::kFog | QGxState::kTextures | QGxState::kLighting |
                                          QGxState::kDepthWrite | QGxState::kDepthTest | QGxState::kColor |
                                          QGxState::kMaterial | QGxState::kCamera | QGxState::kModelingMatrix |
                                          QGxState::kViewport);
    SetUpBackground(target, camera, viewport);
    target->EnableTexture(true, image, false);
    target->SetColor(QGxColor(1.0f, 1.0f, 1.0f, 1.0f));
    target->BeginDraw();
    target->DrawTriStrip(std::span<const BqGePoint3d>(corners), {}, {}, texCoords, lengths);
    target->EndDraw();
    return true;
}

void TNxDataUtil::RenderSketch(TNxSpatialDLNode* node, TNxRenderContext* context) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    // The order of these tests matters: a non-null target implies a non-null `graphics`, so the
    // style test may dereference it. Returning here also keeps the begin and end contexts below
    // paired.
    if (!node || !target || graphics->IsRenderStyleOn(kNoSketchStyle))
        return;
    target->ApplyLogicalContext(QGxDrawTarget::eBeginImmediateImage);
    const double showThrough = GetSketchShowThrough();
    // A setting of 0 gives one ordinary pass, 0.5 gives two passes with the hidden part faded by
    // 0.5, and 1 or more gives one pass in the front depth range. The plain style forces the
    // ordinary pass whatever the setting. The qualified call runs the base class's `Render`
    // directly, even if the node's class overrides it.
    if (showThrough == 0.0 || graphics->IsRenderStyleOn(kPlainSketchStyle))
        node->TNxDisplayListNode::Render(context);
    else if (showThrough < 1.0)
        RenderWithMultiPass(node, context);
    else
        RenderWithZDepthReset(node, context, kSketchDepthNear, kSketchDepthFar);
    target->ApplyLogicalContext(QGxDrawTarget::eEndImmediateImage);
}

void TNxDataUtil::RenderWithMultiPass(TNxSpatialDLNode* node, TNxRenderContext* context) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!node || !target)
        return;
    // Covers the depth function set below and the states the faded context may alter, so all
    // return to their former values when the function ends.
    const QGxStateScope saved(target, QGxState::kBlending | QGxState::kTransparency | QGxState::kDepthFunction |
                                          QGxState::kDepthWrite | QGxState::kDepthTest);
    // The part in front of other geometry, then the part behind it, faded.
    target->SetDepthFunction(QGxDrawTarget::eDepthLessOrEqual);
    node->TNxDisplayListNode::Render(context);
    // The two depth tests are complementary: a fragment at exactly the stored depth passes the
    // first and fails this one.
    target->SetDepthFunction(QGxDrawTarget::eDepthGreater);
    TNxOverrideTransparentLogicalContext faded(static_cast<float>(GetSketchShowThrough()));
    target->ApplyLogicalContext(&faded);
    // The immediate-image context is opened again inside the faded one, and the two are closed in
    // reverse order. `faded` is passed by address, so it has to be unapplied before it goes out of
    // scope.
    target->ApplyLogicalContext(QGxDrawTarget::eBeginImmediateImage);
    node->TNxDisplayListNode::Render(context);
    target->ApplyLogicalContext(QGxDrawTarget::eEndImmediateImage);
    target->UnApplyLogicalContext(&faded);
}

void TNxDataUtil::RenderWithZDepthReset(TNxSpatialDLNode* node, TNxRenderContext* context, float nearDepth,
                                        float farDepth) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!node || !target)
        return;
    const QGxStateScope saved(target, QGxState::kDepthRange);
    // Depths of this node are squeezed into the given range, so with 0 to 0.1 a depth of 0.5 lands
    // at 0.05, ahead of geometry stored beyond 0.1. Within the node the relative order of depths
    // is kept.
    target->SetDepthRange(nearDepth, farDepth);
    node->TNxDisplayListNode::Render(context);
}

// Later nodes in the path overwrite earlier ones of the same type. Types 4, 7, 7 with ids 10, 20,
// 30 give `m_type4` = 10 and `m_customGraphicsGroup` = 30, while `m_customGraphics` keeps what the
// caller put there.
void TNxDataUtil::GetClientGraphicsNodeIds(const TNxScenePath& path, TNxCustomNodeIds& ids) {
    for (const auto& ref : path.Nodes()) {
        TNxSceneNode* node = ref.GetTarget();
        if (!node)
            continue;
        switch (static_cast<std::int32_t>(node->NodeType())) {
        case eClientGraphicsType: ids.m_type4 = node->GetNodeId(); break;
        case eCustomGraphicsType: ids.m_customGraphics = node->GetNodeId(); break;
        case eCustomGraphicsGroupType: ids.m_customGraphicsGroup = node->GetNodeId(); break;
        default: break;
        }
    }
}

void TNxDataUtil::GetMeshNodeIds(const TNxScenePath& path, TNxMeshNodeIds& ids) {
    for (const auto& ref : path.Nodes()) {
        TNxSceneNode* node = ref.GetTarget();
        if (!node)
            continue;
        const auto type = static_cast<std::int32_t>(node->NodeType());
        // Only types 11 and 13 are recorded, the last of each winning; type 10 is passed over
        // although `IsMeshNode` accepts it.
        if (type == eMeshType11)
            ids.m_type11 = node->GetNodeId();
        else if (type == eMeshType13)
            ids.m_type13 = node->GetNodeId();
    }
}

bool TNxDataUtil::IsClientGraphicsNode(TNxSceneNode* node) {
    // The cast also accepts classes derived from the group node, and gives null, hence false, for
    // a null node.
    return dynamic_cast<TNxCustomGraphicsGroupDLNode*>(node) != nullptr;
}

bool TNxDataUtil::IsMeshNode(TNxSceneNode* node) {
    if (!node)
        return false;
    const auto type = static_cast<std::int32_t>(node->NodeType());
    // Type 13 does not count as a mesh node here, even though `GetMeshNodeIds` reports its id.
    return type == eMeshType || type == eMeshType11;
}
