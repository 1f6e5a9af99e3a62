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
class WBxString16;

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
