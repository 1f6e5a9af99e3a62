/*
 * Carries the inputs and settings of several kinds of render (light node lists, image-based
 * lighting, previews, off-screen and id-map drawing) from the code that sets them up to the code
 * that draws. The contexts keep raw pointers to graphics contexts, node lists and images and do
 * not delete them, so those must outlive their use here. The two contexts that make a bitmap own
 * it through a common helper class. With these, a caller fills the context, tests that it is
 * valid, creates the bitmap and exports it, detaching it when it must outlive the context.
 */
#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "pke/Ref.h"
#include "qg/Camera.h"
#include "qg/Color.h"
#include "qg/LineStyle.h"
#include "win/Gdi.h"

#include <cstdint>
#include <map>
#include <vector>

class ISpatialDBBridgeNode;
class QGxImage;
class TNxCachedBrokenZoneItem;
class TNxCachedRenderItem;
class TNxCompiledSceneNode;
class TNxGraphicsContext;
class TNxIBLBackDrop;
class TNxSceneNode;
struct QGxImageBasedLighting;
struct QGxImageDesc;

/// A bitmap a render context makes and owns until it is exported.
class TNxRenderBitmap {
public:
    TNxRenderBitmap() = default;
    // Two copies would delete the same GDI handle, so a class with a member of this type has to
    // write its own copy constructor or go without one.
    TNxRenderBitmap(const TNxRenderBitmap&) = delete;
    TNxRenderBitmap& operator=(const TNxRenderBitmap&) = delete;
    // A handle taken through Export without detach is dead after this.
    ~TNxRenderBitmap() { Destroy(); }
    /// Destroys the bitmap held, then makes a DIB section; null on failure.
    HBITMAP Create(HDC dc, BITMAPINFO* info, UINT usage, void** bits);
    /// False without a bitmap; with `detach` the bitmap is the caller's from now on.
    bool Export(HBITMAP& out, bool detach);

private:
    // Leaves the handle null, so a second call, or one after a detaching export, does nothing.
    void Destroy();
    HBITMAP m_bitmap = nullptr;
};

/// A light render of a list of scene nodes into a bitmap, with per-node colour, line-style and matrix
/// overrides. Owns nothing of the scene; owns its bitmap until it is exported.
class TNxLiteRenderContext {
public:
    // An object made this way stays invalid: the graphics context and the node list can be given
    // only to the other constructors.
    TNxLiteRenderContext() { SetDefault(); }
    TNxLiteRenderContext(TNxGraphicsContext* graphics, std::vector<PKeRef<TNxSceneNode>>* nodes)
        : m_graphics(graphics), m_nodes(nodes) {
        SetDefault();
    }
    /// `matrices` holds one matrix a node (not owned).
    TNxLiteRenderContext(TNxGraphicsContext* graphics, std::vector<PKeRef<TNxSceneNode>>* nodes,
                         std::vector<BqGeMatrix3d>* matrices)
        : m_graphics(graphics), m_nodes(nodes), m_matrices(matrices) {
        SetDefault();
    }
    virtual ~TNxLiteRenderContext() = default;
    TNxLiteRenderContext(const TNxLiteRenderContext&) = delete;
    TNxLiteRenderContext& operator=(const TNxLiteRenderContext&) = delete;

    // Tests the pointers alone, so an empty node list still counts as valid.
    bool IsValid() const { return m_graphics && m_nodes; }
    QGxColor GetNodeColor(TNxSceneNode* node) const;
    QGxLineStyle GetNodeLineStyle(TNxSceneNode* node) const;
    // Looks at the matrices set by SetNodeMatrix and not at the list given to the constructor; a
    // node without an entry gets the identity.
    BqGeMatrix3d GetNodeMatrix(TNxSceneNode* node) const;
    // Overrides are keyed by the node's address and hold no reference to it, so the node must stay
    // alive as long as its entry is used. Setting the same node again replaces the earlier value.
    void SetNodeColor(TNxSceneNode* node, const QGxColor& color) { m_colors[node] = color; }
    void SetNodeLineStyle(TNxSceneNode* node, const QGxLineStyle& style) { m_lineStyles[node] = style; }
    void SetNodeMatrix(TNxSceneNode* node, const BqGeMatrix3d& matrix) { m_nodeMatrices[node] = matrix; }
    // Nodes without an override pick up the new values at their next lookup, since nothing is
    // stored for them; existing overrides stay as they are.
    void SetDefaultLineStyle(QGxLineStyle& style, QGxColor& color) {
        m_defaultLineStyle = style;
        m_defaultColor = color;
    }
    void SetBGColor(QGxColor& color) { m_background = color; }
    const QGxColor& GetBGColor() const { return m_background; }
    // Records the size and nothing more. CreateBitmap does not read it: the bitmap's dimensions
    // come from the BITMAPINFO, so the caller keeps the two in step.
    void SetTargetSize(std::uint32_t width, std::uint32_t height) {
        m_width = width;
        m_height = height;
    }
    void GetTargetSize(std::uint32_t& width, std::uint32_t& height) const {
        width = m_width;
        height = m_height;
    }
    /// The node matrices when they are exactly `count`, else null.
    std::vector<BqGeMatrix3d>* NodeMatrixList(int count) const;
    /// The caller keeps `index` in range.
    const BqGeMatrix3d& NodeMatrix(int index) const { return (*m_matrices)[static_cast<std::size_t>(index)]; }
    std::vector<PKeRef<TNxSceneNode>>* SceneNodeList() const { return m_nodes; }
    TNxGraphicsContext* GraphicsContext() const { return m_graphics; }

    // A second call deletes the bitmap of the first, along with the pixels behind its pointer,
    // unless that bitmap was exported with detach.
    HBITMAP CreateBitmap(HDC dc, BITMAPINFO* info, UINT usage, void** bits) {
        return m_bitmap.Create(dc, info, usage, bits);
    }
    // Without detach the caller borrows the handle, and the next CreateBitmap or the end of this
    // context deletes it. With detach the caller must call DeleteObject, and further exports
    // return false until a new bitmap is made.
    bool ExportBitmap(HBITMAP& out, bool detach) { return m_bitmap.Export(out, detach); }

private:
    // Run by every constructor; it leaves the pointers, the override maps and the bitmap alone.
    void SetDefault();

    TNxGraphicsContext* m_graphics = nullptr;
    std::vector<PKeRef<TNxSceneNode>>* m_nodes = nullptr;
    std::uint32_t m_width = 64;
    std::uint32_t m_height = 64;
    QGxColor m_background{1.0f, 1.0f, 1.0f, 1.0f};
    TNxRenderBitmap m_bitmap;
    // Null unless the constructor with matrices is used. NodeMatrix dereferences it unchecked, so
    // index only after NodeMatrixList has returned a list.
    std::vector<BqGeMatrix3d>* m_matrices = nullptr;
    std::map<TNxSceneNode*, BqGeMatrix3d> m_nodeMatrices;
    std::map<TNxSceneNode*, QGxLineStyle> m_lineStyles;
    std::map<TNxSceneNode*, QGxColor> m_colors;
    // The solid pattern and the width of 2 come from SetDefault, not from this initialiser.
    QGxLineStyle m_defaultLineStyle{};
    QGxColor m_defaultColor{0.0f, 0.0f, 0.0f, 1.0f};
};

/// An image-based-lighting render into a bitmap, with its exposure and tone-mapping settings.
class TNxIBLRenderContext {
public:
    TNxIBLRenderContext() = default;
    TNxIBLRenderContext(TNxGraphicsContext* graphics, QGxImageBasedLighting* lighting, TNxIBLBackDrop* backdrop,
                        QGxImageDesc* image, bool autoExposure, float exposure, bool skyBox, bool toneMapping)
        : m_graphics(graphics), m_lighting(lighting), m_backdrop(backdrop), m_image(image),
          m_autoExposure(autoExposure), m_exposure(exposure), m_skyBox(skyBox), m_toneMapping(toneMapping) {}
    /// Every setting; the copy holds no bitmap.
    TNxIBLRenderContext(const TNxIBLRenderContext& other);
    TNxIBLRenderContext& operator=(const TNxIBLRenderContext&) = delete;
    virtual ~TNxIBLRenderContext() = default;

    // The backdrop and the image description may be null in a valid context.
    bool IsValid() const { return m_graphics && m_lighting; }
    TNxGraphicsContext* GraphicsContext() const { return m_graphics; }
    QGxImageBasedLighting* GetQGIBL() const { return m_lighting; }
    TNxIBLBackDrop* GetTNIBL() const { return m_backdrop; }
    QGxImageDesc* GetIBLImageDesc() const { return m_image; }
    bool GetAutoExposure() const { return m_autoExposure; }
    // Sets the flag that GetAutoExposure reads and leaves the stored exposure value as it is.
    void NeedExpose(bool on) { m_autoExposure = on; }
    float GetExposure() const { return m_exposure; }
    void SetExposure(float exposure) { m_exposure = exposure; }
    bool PreviewUseSkyBox() const { return m_skyBox; }
    bool GetUseToneMapping() const { return m_toneMapping; }
    void GetTargetSize(std::uint32_t& width, std::uint32_t& height) const {
        width = m_width;
        height = m_height;
    }
    void SetTargetSize(std::uint32_t width, std::uint32_t height) {
        m_width = width;
        m_height = height;
    }
    HBITMAP CreateBitmap(HDC dc, BITMAPINFO* info, UINT usage, void** bits) {
        return m_bitmap.Create(dc, info, usage, bits);
    }
    bool ExportBitmap(HBITMAP& out, bool detach) { return m_bitmap.Export(out, detach); }

private:
    TNxGraphicsContext* m_graphics = nullptr;
    // A copied context points to the same lighting, backdrop and image description, so a change
    // made to them through one context shows in the other.
    QGxImageBasedLighting* m_lighting = nullptr;
    TNxIBLBackDrop* m_backdrop = nullptr;
    QGxImageDesc* m_image = nullptr;
    bool m_autoExposure = false;
    float m_exposure = 0.0f;
    bool m_skyBox = false;
    bool m_toneMapping = false;
    // No constructor parameter sets the size, so it reads 0 by 0 until SetTargetSize is called,
    // unlike the 64 by 64 of the light context.
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    TNxRenderBitmap m_bitmap;
};

/// The settings of a preview drawing of retained nodes, or of a cached render item.
class TNxPreviewContext {
public:
    TNxPreviewContext() = default;
    // Fills the node list and leaves the cached item null; the next constructor does the reverse.
    // Neither has a setter, so a reader can tell the two uses apart by which pointer is not null.
    TNxPreviewContext(TNxGraphicsContext* graphics, std::vector<ISpatialDBBridgeNode*>* nodes)
        : m_graphics(graphics), m_nodes(nodes) {}
    TNxPreviewContext(TNxGraphicsContext* graphics, TNxCachedRenderItem* item) : m_graphics(graphics), m_item(item) {}

    TNxGraphicsContext* GraphicsContext() const { return m_graphics; }
    std::vector<ISpatialDBBridgeNode*>* NodeList() const { return m_nodes; }
    TNxCachedRenderItem* CachedRenderItem() const { return m_item; }
    bool Preview() const { return m_preview; }
    void Preview(bool on) { m_preview = on; }
    bool EnhancedHighlight() const { return m_enhancedHighlight; }
    void EnhancedHighlight(bool on) { m_enhancedHighlight = on; }
    bool OverrideOpacity() const { return m_overrideOpacity; }
    // Independent of the value: Opacity(0.5f) alone leaves this flag false, so a caller who wants
    // an override sets both.
    void OverrideOpacity(bool on) { m_overrideOpacity = on; }
    float Opacity() const { return m_opacity; }
    void Opacity(float opacity) { m_opacity = opacity; }
    bool OverrideAppearance() const { return m_overrideAppearance; }
    void OverrideAppearance(bool on) { m_overrideAppearance = on; }
    // Returns a copy; changes to it count only once passed back to the setter.
    BqGeMatrix3d Matrix() const { return m_matrix; }
    void Matrix(BqGeMatrix3d matrix) { m_matrix = matrix; }
    bool ReInitializedWorldMatrix() const { return m_reinitialisedWorldMatrix; }
    void ReInitializedWorldMatrix(bool on) { m_reinitialisedWorldMatrix = on; }
    bool DrawUsingPreCloneNodes() const { return m_preCloneNodes; }
    void DrawUsingPreCloneNodes(bool on) { m_preCloneNodes = on; }
    TNxSceneNode* HLRViewNode() const { return m_hlrViewNode; }
    void HLRViewNode(TNxSceneNode* node) { m_hlrViewNode = node; }
    TNxCachedBrokenZoneItem* HLRViewBrokenZone() const { return m_hlrBrokenZone; }
    // Does not mark the preview as a broken-zone selection; CurrentSelectionPoint does that.
    void HLRViewBrokenZone(TNxCachedBrokenZoneItem* zone) { m_hlrBrokenZone = zone; }
    const BqGePoint2d& CurrentSelectionPoint() const { return m_selectionPoint; }
    /// Keeps x and y and marks the preview as a broken-zone selection.
    void CurrentSelectionPoint(const BqGePoint3d& point) {
        // The z is dropped: (3, 4, 5) is kept as (3, 4).
        m_selectionPoint = BqGePoint2d(point.x, point.y);
        // No method sets this back to 0, so the mark lasts as long as the object, and copies made
        // from it start with it.
        m_brokenZoneSelection = 1;
    }
    bool IsBrokenZoneSelection() const { return m_brokenZoneSelection == 1; }

private:
    TNxGraphicsContext* m_graphics = nullptr;
    std::vector<ISpatialDBBridgeNode*>* m_nodes = nullptr;
    TNxCachedRenderItem* m_item = nullptr;
    // Preview starts on, while the other switches of this class start off.
    bool m_preview = true;
    bool m_enhancedHighlight = false;
    bool m_overrideOpacity = false;
    float m_opacity = 1.0f;
    bool m_overrideAppearance = false;
    BqGeMatrix3d m_matrix{};
    bool m_reinitialisedWorldMatrix = false;
    bool m_preCloneNodes = false;
    TNxSceneNode* m_hlrViewNode = nullptr;
    TNxCachedBrokenZoneItem* m_hlrBrokenZone = nullptr;
    BqGePoint2d m_selectionPoint{};
    std::uint8_t m_brokenZoneSelection = 0;
};

/// What an off-screen renderer draws: a camera and a size in pixels.
class TNxOffScreenRenderContext {
public:
    TNxOffScreenRenderContext() = default;
    TNxOffScreenRenderContext(const TNxOffScreenRenderContext&) = default;
    TNxOffScreenRenderContext& operator=(const TNxOffScreenRenderContext&) = default;
    // Lets a derived context be deleted through a base pointer, and makes the type polymorphic, so
    // code that gets the base pointer from a renderer can use dynamic_cast to reach the derived
    // one.
    virtual ~TNxOffScreenRenderContext() = default;

    QGxWorldCamera Camera() const { return m_camera; }
    void Camera(QGxWorldCamera camera) { m_camera = camera; }
    std::int32_t Width() const { return m_width; }
    void Width(std::int32_t width) { m_width = width; }
    std::int32_t Height() const { return m_height; }
    void Height(std::int32_t height) { m_height = height; }

private:
    QGxWorldCamera m_camera{2.0, 2.0};
    // The setters do not check the range, so 0 and negative sizes can reach a renderer.
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

/// An off-screen render of compiled nodes into an image of their ids.
class TNxIDMapRenderContext : public TNxOffScreenRenderContext {
public:
    using NodeList = std::vector<PKeRef<TNxCompiledSceneNode>>;

    NodeList* TargetNodeList() const { return m_targets; }
    void TargetNodeList(NodeList* nodes) { m_targets = nodes; }
    NodeList* ReferenceNodeList() const { return m_references; }
    void ReferenceNodeList(NodeList* nodes) { m_references = nodes; }
    /// Not owned.
    QGxImage* Image() const { return m_image; }
    void Image(QGxImage* image) { m_image = image; }

private:
    // The vectors belong to the caller. Copying the context copies these pointers, so both copies
    // then work on the same lists and the same image.
    NodeList* m_targets = nullptr;
    NodeList* m_references = nullptr;
    QGxImage* m_image = nullptr;
};

/// Draws an off-screen render context; the graphics system supplies the renderer.
class ITNxOffScreenRenderer {
public:
    ITNxOffScreenRenderer() = default;
    ITNxOffScreenRenderer(const ITNxOffScreenRenderer&) = default;
    ITNxOffScreenRenderer& operator=(const ITNxOffScreenRenderer&) = default;
    virtual ~ITNxOffScreenRenderer() = default;
    // The base draws nothing. An override finds its input through RenderContext, which is null
    // until one has been set.
    virtual void Render() {}

    TNxOffScreenRenderContext* RenderContext() const { return m_context; }
    // Keeps the pointer and not a copy, so the context must live until drawing is done.
    void RenderContext(TNxOffScreenRenderContext* context) { m_context = context; }

protected:
    // Not called by this class, not even by its constructor, where a virtual call would not reach
    // an override; a derived renderer decides when it runs.
    virtual void Init() {}

private:
    TNxOffScreenRenderContext* m_context = nullptr;
};
