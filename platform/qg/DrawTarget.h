#pragma once

#include "qg/DrawState.h"
#include "qg/Point3f.h"
#include "qg/TexCoord2.h"
#include "qg/Vector3f.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class BqGeCurve3d;
class BqGePoint2d;
class QGxCurve;
class QGxCurve2;
class QGxDevice;
class QGxDisplay;
class QGxDriverSettings;
class QGxFactory;
class QGxGeometryResource;
class QGxLogicalContext;
class QGxOffScreen;

/// Pixels read back from a target: rows from the top, 4 bytes (R, G, B, A) per pixel.
struct QGxPixels {
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::vector<std::uint8_t> m_rgba;
};

/// What everything draws onto. The base keeps the whole draw state, the matrices, the cameras and the
/// mappings between model, world and device space, and needs no window: bounds and picks compute
/// through it. It draws nothing itself; targets that make pixels or records derive from it and override
/// the drawing operations, reading the state in force through the getters.
///
/// Spaces: model space is mapped to world space by the modelling matrix, world to view space by the
/// camera. Device x and y are pixels of the viewport with y pointing down; device depth runs from 0 at
/// the camera's near limit to 1 at its far limit.
///
/// Indices, counts and lengths are checked against the arrays they index: a primitive that reaches
/// outside them is skipped, never followed.
class QGxDrawTarget {
public:
    enum ECullFace : std::int32_t { eCullNone = 0, eCullCW = 1, eCullCCW = 2 };
    enum EColorBinding : std::int32_t {
        ePerVertexColors = 0,
        ePerPrimitiveColors = 1,
        ePerStripColors = 2,
        eOverallColor = 3,
    };
    enum ENormalBinding : std::int32_t {
        ePerVertexNormals = 0,
        ePerPrimitiveNormals = 1,
        ePerStripNormals = 2,
        eOverallNormal = 3,
    };
    /// The low byte of a mesh style word.
    enum EPrimitiveKind : std::int32_t {
        ePoints = 0,
        eLines = 1,
        eLineStrip = 2,
        eTriangles = 3,
        eTriangleStrip = 4,
        eTriangleFan = 5,
    };
    /// Bits 8 to 15 of a mesh style word.
    enum EFillStyle : std::int32_t { eFilled = 1, eEdges = 2, eVertices = 3 };
    enum EDepthFunction : std::int32_t {
        eDepthNever = 0,
        eDepthLess = 1,
        eDepthEqual = 2,
        eDepthLessOrEqual = 3,
        eDepthGreater = 4,
        eDepthNotEqual = 5,
        eDepthGreaterOrEqual = 6,
        eDepthAlways = 7,
    };
    enum EBlendFactor : std::int32_t {
        eBlendZero = 0,
        eBlendOne = 1,
        eBlendSourceColor = 2,
        eBlendInvSourceColor = 3,
        eBlendDestinationColor = 4,
        eBlendInvDestinationColor = 5,
        eBlendSourceAlpha = 6,
        eBlendInvSourceAlpha = 7,
    };
    /// What drawing does with the mask (stencil) between `BeginMask` and `EndMask`. Marking, clearing and
    /// toggling change the mask wherever a primitive covers, whatever the depth test says; the primitive
    /// itself shows as usual unless `SetDrawTo(eDrawToMaskOnly)` turns the frame off.
    enum EMaskFunction : std::int32_t {
        eMaskWrite = 0,       ///< drawing marks the mask and shows
        eMaskClear = 1,       ///< drawing clears the mask and shows
        eMaskDrawOutside = 2, ///< drawing shows only outside the marked mask
        eMaskDrawInside = 3,  ///< drawing shows only inside the marked mask
        eMaskInvert = 4,      ///< drawing toggles the mask and shows (the capper's parity pass)
        eMaskIgnore = 7,      ///< the mask has no effect
    };
    enum EDrawTo : std::int32_t { eDrawToMaskOnly = 0, eDrawToFrame = 1 };
    /// Codes that stand for a logical context of the target's own.
    enum EPredefinedContext : std::int32_t {
        eBeginImmediateImage = 83,
        eEndImmediateImage = 87,
        eBeginTexturedImage = 99,
        eEndTexturedImage = 103,
    };

    QGxDrawTarget();
    explicit QGxDrawTarget(QGxFactory* factory);
    virtual ~QGxDrawTarget();
    QGxDrawTarget(const QGxDrawTarget&) = delete;
    QGxDrawTarget& operator=(const QGxDrawTarget&) = delete;

    // ---- Identity and binding ----

    /// The target a surrogate wraps; null for a target that draws itself.
    virtual QGxDrawTarget* GetTarget() const { return nullptr; }
    /// The innermost target: this one for a target that draws itself.
    QGxDrawTarget* GetInnermostTarget();
    /// The factory that made this target, or null once that factory is gone.
    virtual QGxFactory* GetFactory() const;
    /// Binds the target to a display (a window). Answers false when it cannot draw there.
    virtual bool Attach(QGxDisplay* display);
    virtual QGxDisplay* GetDisplay() const;
    /// Whether the target can draw into a window at all.
    virtual bool IsUsable() const { return true; }
    /// The device drawn onto, or null.
    virtual QGxDevice* GetDevice();
    /// The driver the target draws with, or null.
    virtual QGxDriverSettings* GetDriverSettings();
    /// Whether the driver needs workaround `index`: 0 deferred attributes are unsafe, 1 images must be
    /// drawn as textures.
    virtual bool GetWorkaround(std::int32_t index) const;
    /// The largest texture side in pixels.
    virtual std::int32_t GetMaxTextureSize() const;
    /// A report of the driver for a person to read: its name, status and rating, and with `detailed` the
    /// texture limit and the factory as well. Lines end in "\r\n".
    virtual WBxString16 GetDiagnostics(bool detailed);
    /// Reads the drawn pixels. The base has none and answers an error.
    virtual WBxResult ReadPixels(QGxPixels& out);
    /// Buffers that `Clear(buffers)` names.
    static constexpr std::uint32_t kClearColor = 0x2;
    static constexpr std::uint32_t kClearDepth = 0x4;
    static constexpr std::uint32_t kClearMask = 0x8;
    /// Starts a frame: clears colour to the background, depth to the clear depth and the mask.
    virtual void Clear();
    /// Clears the buffers named; a target that cannot clear them one by one clears all.
    virtual void Clear(std::uint32_t buffers);
    /// The depth that clearing writes, 1 (far) by default.
    virtual void SetClearDepth(float depth);
    virtual float GetClearDepth() const;
    virtual void SetBackgroundColor(const QGxColor& color);
    virtual QGxColor GetBackgroundColor() const;

    // ---- State stack ----

    /// Saves the parts of the state that `mask` names (`QGxState`). With `QGxState::kSaveTexCoordSet` in
    /// `options` the texture-coordinate set is saved too; with `kReorderedText` or `kComplexText` the text
    /// options are saved and then set from those bits. Allocates nothing once the stack has been as deep.
    virtual void Push(std::uint32_t mask, std::uint32_t options = 0);
    /// Restores exactly what the matching `Push` saved. An unmatched `Pop` does nothing; `result`, when
    /// given, receives 1 after a restore and 0 otherwise.
    virtual void Pop(std::int32_t* result = nullptr);
    virtual std::int32_t GetPushDepth() const;
    /// The state in force, for targets and tests that read it whole.
    virtual const QGxDrawState& GetState() const;

    // ---- Colour and material ----

    /// Sets the colour and draws with it unlit (`IsColorEnabled` becomes true).
    virtual void SetColor(const QGxColor& color);
    virtual QGxColor GetColor() const;
    virtual bool IsColorEnabled() const;
    /// Sets the material and draws lit with it (`IsColorEnabled` becomes false).
    virtual void SetMaterial(const QGxMaterial& material);
    virtual QGxMaterial GetMaterial() const;
    virtual void SetBackfaceMaterial(const QGxMaterial& material);
    virtual QGxMaterial GetBackfaceMaterial() const;
    virtual void EnableBackfaceMaterial(bool on);
    virtual bool IsBackfaceMaterialEnabled() const;
    virtual void EnableTransparency(bool on);
    virtual bool IsTransparencyEnabled() const;
    virtual void SetBlendFunction(std::int32_t source, std::int32_t destination);
    virtual void GetBlendFunction(std::int32_t& source, std::int32_t& destination) const;
    virtual void EnableLighting(bool on);
    virtual bool IsLightingEnabled() const;
    /// Adds a light; answers its handle, or -1 when all slots are taken.
    virtual std::int32_t AddLight(const QGxLight& light);
    virtual bool RemoveLight(std::int32_t handle);
    /// The number of lights; `GetLight(i)` for i below it gives each, null for any other i.
    virtual std::int32_t GetActiveLights() const;
    virtual const QGxLight* GetLight(std::int32_t index) const;
    virtual void EnableFog(bool on);
    virtual bool IsFogEnabled() const;

    // ---- Lines, markers, text ----

    virtual void SetLineStyle(const QGxLineStyle& style);
    virtual QGxLineStyle GetLineStyle() const;
    /// The style is not owned; its style table keeps it alive.
    virtual void SetMarkerStyle(QGxMarkerStyle* style);
    virtual QGxMarkerStyle* GetMarkerStyle() const;
    /// The style is not owned; its font manager keeps it alive.
    virtual void SetTextStyle(QGxTextStyle* style);
    virtual QGxTextStyle* GetTextStyle() const;
    virtual bool IsReorderedText() const;
    virtual bool IsComplexText() const;

    // ---- Depth, culling, clipping ----

    virtual void SetFaceCulling(std::int32_t mode);
    virtual std::int32_t GetFaceCulling() const;
    virtual void EnableDepthTest(bool on);
    virtual bool IsDepthTestEnabled() const;
    /// Depth writes.
    virtual void EnableDepthModify(bool on);
    virtual bool IsDepthModifyEnabled() const;
    virtual void SetDepthFunction(std::int32_t function);
    virtual std::int32_t GetDepthFunction() const;
    /// Higher priorities draw in front of lower ones at equal depth.
    virtual void SetDepthPriority(std::int32_t priority);
    virtual std::int32_t GetDepthPriority() const;
    /// The part of the device depth range, 0 to 1, that drawing is squeezed into.
    virtual void SetDepthRange(float nearDepth, float farDepth);
    virtual void GetDepthRange(float& nearDepth, float& farDepth) const;
    /// Polygon offset: slope factor and constant units.
    virtual void SetDepthOffset(float factor, float units);
    virtual void GetDepthOffset(float& factor, float& units) const;
    virtual void SetDrawTo(std::int32_t drawTo);
    virtual std::int32_t GetDrawTo() const;
    virtual void EnableClipping(bool on);
    virtual bool IsClippingEnabled() const;
    /// Device pixels.
    virtual void SetClipRegion(const CRect& region);
    virtual CRect GetClipRegion() const;

    // ---- Slicing ----

    /// Adds a plane given in the current model space, which then stays fixed in the world; drawing keeps
    /// the side its normal points to. Answers the plane's handle, or -1 when all slots are taken. Planes
    /// act while slicing is enabled.
    virtual std::int32_t AddSlicingPlane(const BqGePlane& plane);
    virtual bool RemoveSlicingPlane(std::int32_t handle);
    virtual void EnableSlicing(bool on);
    virtual bool IsSlicingEnabled() const;
    /// Appends the planes in force, in world space (none while slicing is off); answers how many.
    virtual std::int32_t GetActiveSlicingPlanes(std::vector<BqGePlane>& planes) const;
    /// Completes what was drawn so far, so that state changes that follow do not reach it.
    virtual void FlushBatch();
    /// -1 when the box lies wholly on the side that the slicing planes cut away, 1 when wholly kept, 0 when
    /// it straddles a plane (or no box is given). Model-space box.
    virtual std::int32_t TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max) const;

    // ---- Textures ----

    /// The diffuse texture (channel 0). `decal` replaces the surface colour instead of modulating it.
    virtual void EnableTexture(bool on, QGxImage* image, bool decal);
    /// Another texture channel, named by its code.
    virtual void EnableTexture(std::int32_t channel, bool on, QGxImage* image);
    virtual bool IsTextureEnabled(std::int32_t channel = 0) const;
    virtual QGxImage* GetTextureImage(std::int32_t channel = 0) const;
    virtual void SetTextureMatrix(const BqGeMatrix3d& matrix);
    virtual void SetTextureMatrix(std::int32_t channel, const BqGeMatrix3d& matrix);
    virtual BqGeMatrix3d GetTextureMatrix(std::int32_t channel = 0) const;
    /// Which of the interleaved texture-coordinate sets of a mesh drawing uses.
    virtual void SetTextureCoordinateSet(std::int32_t set);
    virtual std::int32_t GetTextureCoordinateSet() const;

    // ---- Mask ----

    /// Starts mask (stencil) work; false when the target has no mask.
    virtual bool BeginMask();
    /// Ends mask work. The mask function returns to `eMaskIgnore`; the mask keeps its contents.
    virtual void EndMask();
    virtual void SetMaskFunc(std::int32_t function);
    virtual std::int32_t GetMaskFunc() const;

    // ---- Transforms, cameras, viewport ----

    /// Model to world.
    virtual BqGeMatrix3d GetModelingMatrix() const;
    virtual void SetModelingMatrix(const BqGeMatrix3d& matrix);
    virtual const QGxWorldCamera& GetDirectCamera() const;
    /// The camera of the whole picture when the target draws in tiles; else the direct camera.
    virtual const QGxWorldCamera& GetFullDirectCamera() const;
    virtual void SetCamera(const QGxCamera& camera);
    virtual std::int32_t GetNumberOfTiles() const;
    /// Draws the picture of `fullCamera` over `fullExtent` in `tileCount` tiles; the direct camera and
    /// the viewport are then those of the current tile. A count of 1 ends tiling.
    virtual void SetTiling(std::int32_t tileCount, const QGxCamera& fullCamera, const CRect& fullExtent);
    /// Narrows `camera`, which frames the whole picture, to the part of it that the current tile shows, so
    /// that drawing it into the tile's `viewport` puts everything where the whole picture has it. The field
    /// is first fitted to the full extent's shape. Unchanged while the target does not draw in tiles.
    void AdjustCameraForTile(QGxCamera& camera, const CRect& viewport) const;
    virtual CRect GetViewport() const;
    virtual void SetViewport(const CRect& viewport);
    virtual CRect GetFullViewportExtent() const;

    /// Model space to device space (pixels and depth).
    virtual BqGePoint3d ModelToDevice(const BqGePoint3d& model) const;
    virtual BqGePoint3d DeviceToModel(const BqGePoint3d& device) const;
    virtual BqGePoint3d WorldToDevice(const BqGePoint3d& world) const;
    virtual BqGePoint3d DeviceToWorld(const BqGePoint3d& device) const;
    /// A model-space length in pixels, modelling scale included, at `distance` in front of the eye (a
    /// perspective camera). A negative distance is taken as a view-space z (in front of the eye at -z); 0
    /// means the camera's target distance. Parallel cameras ignore it.
    virtual double ModelToDevice(double length, double distance) const;
    /// The inverse of `ModelToDevice(double, double)`.
    virtual double DeviceToModel(double length, double distance) const;
    /// World to clip space, as the camera projects into the viewport (for targets that draw).
    BqGeMatrix3d GetWorldToClip() const;

    // ---- Drawing. Arrays may be empty ("none"). ----

    virtual void BeginDraw();
    virtual void EndDraw();
    virtual void BeginMultiPass();
    virtual void EndMultiPass();
    /// Starts recording a list of what is drawn next; answers its id (positive), or 0 when the target
    /// cannot record.
    virtual std::int32_t BeginList();
    virtual void EndList();
    /// Draws a recorded list; false for an unknown id.
    virtual bool DrawList(std::int32_t id);
    virtual void DeleteList(std::int32_t id);

    /// `texCoords`: none, or two, the start's and the end's.
    virtual void DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords = nullptr);
    /// Connected lines; with `lengths`, one strip per length in turn.
    virtual void DrawLineStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                               std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                               std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr);
    virtual void DrawLineStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                               std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                               std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr);
    /// Separate lines, a pair of points each.
    virtual void DrawLineSet(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                             std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                             QGxGeometryResource* resource = nullptr);
    virtual void DrawLineSet(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                             std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                             QGxGeometryResource* resource = nullptr);
    /// The curve's tessellation for this target's current view.
    virtual void DrawCurve(QGxCurve& curve, QGxGeometryResource* resource = nullptr);
    virtual void DrawCurve(QGxCurve2& curve, QGxGeometryResource* resource = nullptr);
    /// A geometry curve drawn once, without a cache of its own.
    virtual void DrawCurve(const BqGeCurve3d& curve, QGxGeometryResource* resource = nullptr);
    virtual void DrawTriangles(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                               std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                               QGxGeometryResource* resource = nullptr);
    virtual void DrawTriangles(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                               std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                               QGxGeometryResource* resource = nullptr);
    virtual void DrawTriStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                              std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                              std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr);
    virtual void DrawTriStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                              std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                              std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr);
    virtual void DrawTriFan(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                            std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                            std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr);
    virtual void DrawTriFan(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                            std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                            std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr);
    /// A mesh whose vertices are `points[indices[first .. first + count)]` (count -1: to the end). The style
    /// word's low byte is the primitive kind, bits 8 to 15 the fill style.
    virtual void DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                                 std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                                 std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                 std::int32_t first, std::int32_t count, QGxGeometryResource* resource = nullptr);
    /// As above with separate index sets and bindings for normals, colours and texture coordinates. An
    /// empty index set indexes its array by the vertex's coordinate index. `strip` numbers the strip being
    /// drawn, for per-strip bindings.
    virtual void DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                                 std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                                 std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                                 std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                                 std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                                 std::span<const std::uint32_t> texCoordIndices, std::int32_t strip, std::int32_t first,
                                 std::int32_t count, QGxGeometryResource* resource = nullptr);
    /// The double-precision forms, narrowed to the single-precision ones.
    virtual void DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                                 std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                                 std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                                 std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                                 std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                                 std::span<const std::uint32_t> texCoordIndices, std::int32_t strip, std::int32_t first,
                                 std::int32_t count, QGxGeometryResource* resource = nullptr);
    virtual void DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                                 std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                                 std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                 std::int32_t first, std::int32_t count, QGxGeometryResource* resource = nullptr);
    /// Filled indexed triangles and indexed lines: `DrawIndexedMesh` of kind 3 and of kind 1.
    virtual void DrawTriMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                             std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                             std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                             QGxGeometryResource* resource = nullptr);
    virtual void DrawTriMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                             std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                             std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                             QGxGeometryResource* resource = nullptr);
    virtual void DrawLineMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                              std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                              std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                              QGxGeometryResource* resource = nullptr);
    virtual void DrawLineMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                              std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                              std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                              QGxGeometryResource* resource = nullptr);
    /// Marker `symbol` of the marker style in force, facing the viewer, `scale` times its size in pixels.
    /// A colourable marker takes the colour in force.
    virtual void DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale, bool colorable);
    /// One marker per point; with `indices`, at the indexed points only.
    virtual void DrawMarkers2D(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                               std::int32_t symbol, float scale, bool colorable);
    /// A marker lying in `plane` (model space), `scale` model units per marker pixel.
    virtual void DrawMarker3D(const BqGePoint3d& position, const BqGePlane& plane, std::int32_t symbol, float scale);
    /// Screen-aligned text at a model point, in the text style in force.
    virtual void DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool alignToPixel);
    /// Model-space text in the xy plane of model space, starting at the origin.
    virtual void DrawText3D(const WBxString16& text);
    /// An image at a model point, its top-left corner there, `scale` device pixels per image pixel.
    virtual void DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale);
    /// What was drawn off screen, captured from its target, with its top-left corner at the device
    /// point (rect.left, rect.top); an empty rectangle places it at the off-screen's own source rectangle.
    /// Drawn through `DrawImage2D`.
    virtual void DrawOffscreen(QGxOffScreen* offScreen, const CRect& rect);
    /// An image on the parallelogram origin, origin + xAxis, origin + yAxis (model space).
    virtual void DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                             QGxImage* image);

    // ---- Logical contexts ----

    virtual void ApplyLogicalContext(QGxLogicalContext* context);
    virtual void UnApplyLogicalContext(QGxLogicalContext* context);
    virtual void ApplyLogicalContext(EPredefinedContext code);

protected:
    /// Called after `Pop` restored the parts named by `mask`, so that a target can bring its device
    /// state up to date.
    virtual void OnStateRestored(std::uint32_t mask, std::uint32_t options);
    /// The state in force, for derived targets that set parts of it directly.
    QGxDrawState& State() { return m_state; }

private:
    struct SavedState;
    void InvalidateMappings();
    void UpdateMappings() const;

    QGxDrawState m_state;
    std::vector<std::unique_ptr<SavedState>> m_saved;
    std::int32_t m_depth = 0;
    QGxColor m_background{0.0f, 0.0f, 0.0f, 1.0f};
    float m_clearDepth = 1.0f;
    QGxDevice* m_device = nullptr;
    std::unique_ptr<QGxDevice> m_ownDevice;
    QGxDisplay* m_display = nullptr;
    std::int32_t m_nextSlicingHandle = 1;
    std::weak_ptr<QGxFactory> m_factory;

    // Derived from the camera and viewport on demand.
    mutable bool m_mappingsValid = false;
    mutable BqGeMatrix3d m_worldToClip;
};

/// Saves parts of a target's state for the length of a scope.
class QGxStateScope {
public:
    QGxStateScope(QGxDrawTarget* target, std::uint32_t mask, std::uint32_t options = 0) : m_target(target) {
        if (m_target)
            m_target->Push(mask, options);
    }
    ~QGxStateScope() {
        if (m_target)
            m_target->Pop(nullptr);
    }
    QGxStateScope(const QGxStateScope&) = delete;
    QGxStateScope& operator=(const QGxStateScope&) = delete;

private:
    QGxDrawTarget* m_target = nullptr;
};
