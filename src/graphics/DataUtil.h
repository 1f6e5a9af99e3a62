#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "pke/Ref.h"
#include "win/Rect.h"

#include <cstdint>

class BBox;
class PKeDumpAttrs;
class QGxColor;
class QGxDrawTarget;
class QGxEyepointCamera;
class QGxFactory;
class QGxImage;
class QGxMaterial;
class QGxWorldCamera;
class TNxGraphicsContext;
class TNxGroupNode;
class TNxImageSet;
class TNxSceneManager;
class TNxScenePath;
class TNxSceneNode;
class TNxSceneViewerBase;
class TNxBackGroundStrategy;
class TNxRenderContext;
class TNxSpatialDLNode;
class TNxTextStyleManager;
class WBxString16;

/// The ids of the client-graphics nodes on a path: host node types 4, 6 and 7.
struct TNxCustomNodeIds {
    std::uint32_t m_type4 = 0;
    std::uint32_t m_customGraphics = 0;
    std::uint32_t m_customGraphicsGroup = 0;
};

/// The ids of the mesh nodes on a path: host node types 11 and 13.
struct TNxMeshNodeIds {
    std::uint32_t m_type11 = 0;
    std::uint32_t m_type13 = 0;
};

/// Static utilities used across the library: the process-wide scene manager and global graphics context,
/// and the geometry that turns boxes, points and rays between world and device space.
///
/// Host user-interface thread only.
class TNxSceneTagMap;

class TNxDataUtil {
public:
    /// The scene manager, made on first request. When none exists and the graphics settings differ from
    /// those in force when the last one was made, the graphics factory is released first.
    static TNxSceneManager* GetSceneManager();
    /// The process-wide scene-tag map, made on first use and never destroyed.
    static TNxSceneTagMap& GetSceneTagMap();
    /// The scene manager when one exists, without making one.
    static TNxSceneManager* ExistingSceneManager() { return s_pTheSceneManager; }
    /// Deletes the scene manager; the next request makes a new one.
    static void CloseSceneManager();
    /// The scene manager's graphics factory (both made on demand).
    static QGxFactory* GetGraphicsFactory();

    /// A graphics context attached to a hidden window of its own, made on first use and registered as a
    /// global context.
    static TNxGraphicsContext& GetGlobalGraphicsContext();
    /// Closes the hidden window and destroys its context.
    static void DestroyDLxGlobalContextInitializer();

    /// The box of the eight transformed corners; an empty box or the identity gives the box unchanged.
    static BBox BBoxTransformBy(const BBox& box, const BqGeMatrix3d& matrix);
    /// The device-space box of the eight corners; an empty box stays empty.
    static BBox BBoxWorldToDevice(const BBox& box, QGxDrawTarget* target);
    /// The x and y extents truncated toward zero; (0, 0, 0, 0) for an empty box.
    static CRect BBoxToCRect(const BBox& box);
    /// World units that `deviceLength` pixels span at `point`.
    static double DeviceToWorldAtPoint(QGxDrawTarget* target, double deviceLength, const BqGePoint3d& point);
    /// Unit direction of the pick ray through `point`.
    static BqGeVector3d GetPickRayDir(const BqGePoint3d& point, const QGxEyepointCamera* camera);
    /// Where the ray meets the planes through the box's corners normal to the ray's main axis, ordered
    /// along the ray; false when a plane and the ray do not meet.
    static bool GetSpanningRay(const BBox& box, const BqGePoint3d& origin, const BqGeVector3d& direction,
                               BqGePoint3d& entry, BqGePoint3d& exit);
    /// The product of the transforms below `node` on the path; false when the node is not on it.
    static bool LeafNetXform(const TNxScenePath* path, const PKeRef<TNxSceneNode>& node, BqGeMatrix3d& matrix);
    /// The product of the transforms of the path without its last `trim` nodes; false when the path is
    /// shorter than `trim` or `trim` is negative.
    static bool NetXformTrimN(const TNxScenePath* path, int trim, BqGeMatrix3d& matrix);
    /// The set's image numbered `index`, counting from 1; null without a live set or out of range. The
    /// image belongs to the set's marker style.
    static QGxImage* GetImageFromSet(const PKeRef<TNxImageSet>& set, std::int32_t index);

    /// Style kinds of `NotifyInvalidationToVXRByStyle`.
    enum EStyleKind : int { eTextStyle = 0, eMarkerStyle = 1, eTextureStyle = 2 };
    /// Tells the graphics system (full support only) that whatever was drawn with the style must be made
    /// again: through the group's occurrence tree, else by invalidating the group's children (code 4). A
    /// text style is looked up in `textStyles`, else in the scene manager's table.
    static void NotifyInvalidationToVXRByStyle(PKeRef<TNxGroupNode> group, int kind, int index,
                                               TNxTextStyleManager* textStyles);
    /// The same for a style known by name (its interned string is the key).
    static void NotifyInvalidationToVXRByStyleName(PKeRef<TNxGroupNode> group, const WBxString16& name);
    /// A vertical gradient over the whole viewport: background colour 2 at the bottom, 1 at the top.
    static void _DrawGradedBackground(TNxBackGroundStrategy* strategy, QGxDrawTarget* target);
    /// The strategy's picture (else the default texture style's background image) over the whole viewport,
    /// its aspect kept, centred and cut at two sides; false when there is no usable image.
    static bool _DrawImageBackground(TNxBackGroundStrategy* strategy, QGxDrawTarget* target);
    /// Draws a sketch node so that it shows through other geometry by the show-through value: plainly
    /// (0, or with render style 4), in two depth passes with the hidden part faded (below 1), else in
    /// front of everything. Draws nothing under render style 0x100.
    static void RenderSketch(TNxSpatialDLNode* node, TNxRenderContext* context);
    /// The visible part of the node, then its hidden part made transparent by the show-through value.
    static void RenderWithMultiPass(TNxSpatialDLNode* node, TNxRenderContext* context);
    /// Draws the node into the depth range [near, far] only.
    static void RenderWithZDepthReset(TNxSpatialDLNode* node, TNxRenderContext* context, float nearDepth,
                                      float farDepth);
    /// The ids of the path's nodes of host types 4, 6 and 7; a later node of a type overwrites.
    static void GetClientGraphicsNodeIds(const TNxScenePath& path, TNxCustomNodeIds& ids);
    /// The ids of the path's nodes of host types 11 and 13.
    static void GetMeshNodeIds(const TNxScenePath& path, TNxMeshNodeIds& ids);
    /// A custom-graphics group display-list node; false for null.
    static bool IsClientGraphicsNode(TNxSceneNode* node);
    /// Host node types 10 and 11; false for null.
    static bool IsMeshNode(TNxSceneNode* node);

    static int GetFrameCounter() { return s_iFrameCounter; }
    static void SetFrameCounter(int counter) { s_iFrameCounter = counter; }
    static double GetSketchShowThrough() { return s_sketchShowThrough; }
    static void SetSketchShowThrough(double showThrough) { s_sketchShowThrough = showThrough; }
    static void ReportTextureOnPreR5Part() { s_reportedTextureOnOldPart = true; }
    static bool IsReportedTextureOnPreR5Part() { return s_reportedTextureOnOldPart; }
    static void SupportLumetraCapping(bool on) { s_lumetraCapping = on; }
    static bool SupportLumetraCapping() { return s_lumetraCapping; }

private:
    inline static TNxSceneManager* s_pTheSceneManager = nullptr;
    inline static int s_iFrameCounter = 0;
    inline static double s_sketchShowThrough = 0.0;
    inline static bool s_reportedTextureOnOldPart = false;
    inline static bool s_lumetraCapping = true;
};

/// Fits cameras to scenes.
class TNxCameraUtil {
public:
    /// Gives the viewer's graphics context the camera; false without viewer, camera or context.
    static bool CameraApply(TNxSceneViewerBase* viewer, QGxWorldCamera* camera);
    /// Aims the camera at the group's box, its field the box's size; false for an empty group.
    static bool CameraFit(TNxGroupNode* group, TNxGraphicsContext* gc, QGxWorldCamera& camera);
    /// The fit of the group's box (grown by 2.5 % of its diagonal) in the camera's view space.
    static bool CameraGetFitTarget(TNxGroupNode* group, TNxGraphicsContext* gc, const QGxWorldCamera& camera,
                                   BqGePoint3d& target, double& width, double& height, BBox& box);
};

/// Writes colours and materials into debug dumps.
class TNxDumpUtil {
public:
    /// "[R=0.10, G=0.20, B=0.30, A=1.00]".
    static void Dump(const WBxString16& name, const QGxColor& color, PKeDumpAttrs& attrs);
    /// Five attributes: the name with "_Ambient", "_Diffuse", "_Specular", "_Emissive", "_Shininess".
    static void Dump(const WBxString16& name, const QGxMaterial& material, PKeDumpAttrs& attrs);
};
