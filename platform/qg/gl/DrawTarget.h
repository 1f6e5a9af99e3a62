#pragma once

#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "qg/MeshTextureData.h"
#include "qg/gl/MeshBuilder.h"
#include "qg/gl/Renderer.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QGxGLFramebuffer;

/// A draw target that makes pixels with OpenGL: it draws into an off-screen framebuffer of its display's size
/// in the process's GL context, honouring all the state the base keeps, and hands the pixels back through
/// `ReadPixels`. Made by the "D3D11" and "D3D10" factories, and by "GDI" where OpenGL is there.
class QGxGLDrawTarget : public QGxDrawTarget {
public:
    explicit QGxGLDrawTarget(QGxFactory* factory);
    ~QGxGLDrawTarget() override;

    /// Whether a GL draw target can be made in this process.
    static bool Available();

    bool Attach(QGxDisplay* display) override;
    /// The driver is the process's GL context, healthy while it exists.
    QGxDriverSettings* GetDriverSettings() override;
    std::int32_t GetMaxTextureSize() const override;
    WBxResult ReadPixels(QGxPixels& out) override;
    void Clear() override;

    bool BeginMask() override;
    void EndMask() override;
    void FlushBatch() override;

    void BeginDraw() override;
    void EndDraw() override;
    std::int32_t BeginList() override;
    void EndList() override;
    bool DrawList(std::int32_t id) override;
    void DeleteList(std::int32_t id) override;

    void DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords = nullptr) override;
    void DrawLineStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawLineSet(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                     std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                     QGxGeometryResource* resource = nullptr) override;
    void DrawLineSet(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                     std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                     QGxGeometryResource* resource = nullptr) override;
    void DrawCurve(QGxCurve& curve, QGxGeometryResource* resource = nullptr) override;
    void DrawCurve(QGxCurve2& curve, QGxGeometryResource* resource = nullptr) override;
    void DrawTriangles(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       QGxGeometryResource* resource = nullptr) override;
    void DrawTriStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                      std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                      std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawTriFan(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                    std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                         std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                         std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;
    void DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                         std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                         std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                         std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                         std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                         std::span<const std::uint32_t> texCoordIndices, std::int32_t strip, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;
    void DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale, bool colorable) override;
    void DrawMarkers2D(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices, std::int32_t symbol,
                       float scale, bool colorable) override;
    void DrawMarker3D(const BqGePoint3d& position, const BqGePlane& plane, std::int32_t symbol, float scale) override;
    void DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool alignToPixel) override;
    void DrawText3D(const WBxString16& text) override;
    void DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale) override;
    void DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                     QGxImage* image) override;

    /// "<OverrideTransparent>" and "<MeshTexture>" (qg/LogicalContext.h) hold until they are unapplied by a
    /// context of the same name, the latest first; the other contexts name what is drawn for a graphics
    /// system and change no pixel here.
    void ApplyLogicalContext(QGxLogicalContext* context) override;
    void UnApplyLogicalContext(QGxLogicalContext* context) override;
    /// The predefined codes bracket immediate and textured-image drawing for a retained renderer; this target
    /// draws everything as it comes, so they change nothing.
    void ApplyLogicalContext(EPredefinedContext code) override;

private:
    enum class Space { kModel, kDevice };
    struct CachedTexture {
        std::uint32_t name = 0;
        std::uint32_t revision = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    /// Makes the context current and the framebuffer match the device; false when there is nothing to draw into.
    bool Ready();
    /// Fills the pipeline from the state in force and applies it. Device space draws in pixels, unlit.
    void ApplyState(Space space, bool lit, int polygonMode = 0);
    /// Draws a batch under the state in force; faces are lit unless `unlit`. With a resource, the built batch is
    /// kept in it and drawn from there until the resource is cleared or the batch is drawn differently.
    void DrawSource(const QGxGLMeshSource& source, int polygonMode, bool unlit = false,
                    QGxGeometryResource* resource = nullptr);
    /// The line style's dash pattern in device pixels, into `m_dashes` and `m_dashOffset`.
    void DevicePattern(Space space);
    /// Cuts built segments into the dashes of `m_dashes` (device pixels, from `m_dashOffset`) in the buffers
    /// below: the pattern runs on across segments that meet end to start and starts again at any other, and
    /// only the part of a segment over the framebuffer is cut. False, leaving the stipple to draw the
    /// pattern, when a segment reaches behind the eye.
    bool CutIntoDashes(const QGxGLMeshBuilder& built);
    /// The GL texture holding the image's current pixels, uploaded when it changed; 0 for none.
    std::uint32_t TextureFor(const QGxImage* image);
    void DrawStrips(int kind, std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                    std::span<const std::int32_t> lengths, QGxGeometryResource* resource);
    /// A tessellated curve: a line strip, or filled as a fan from its first point.
    void DrawCurvePoints(std::span<const QGxPoint3f> points, bool filled);
    /// The marker style's image for a symbol, or null: the symbol is then drawn as a shape of our own.
    const QGxImage* MarkerImage(std::int32_t symbol) const;
    /// Queues a marker centred at a device point, `scale` times its size in pixels.
    void AddMarker(const BqGePoint3d& device, std::int32_t symbol, double scale, bool colorable);
    /// Draws the queued markers with plain one-pixel lines.
    void FlushMarkers();
    /// The colour lines and unlit faces take: the colour in force, or the material's diffuse colour.
    QGxGLPipeline::Rgba FlatColor() const;
    /// The text in the order it is shown: with reordered text, right-to-left runs reversed.
    const WBxString16& VisualOrder(const WBxString16& text);
    /// False when slicing cuts the world point away.
    bool IsKept(const BqGePoint3d& world) const;

    std::unique_ptr<QGxGLFramebuffer> m_framebuffer;
    std::unique_ptr<QGxDriverSettings> m_driver;
    QGxGLRenderer m_renderer;
    QGxGLPipeline m_pipeline;
    QGxGLMeshBuilder m_builder;
    bool m_masking = false;
    bool m_plainLines = false;
    /// An image being drawn: its texture replaces the state's, blended by its alpha.
    std::uint32_t m_imageTexture = 0;
    bool m_imageLit = false;

    /// Set while a batch of segments is drawn that is cut into its dashes here rather than stippled.
    bool m_cutDashes = false;

    // Buffers kept between calls, so that warm drawing does not allocate.
    std::vector<double> m_dashes;
    double m_dashOffset = 0.0;
    std::vector<float> m_dashXyz;
    std::vector<float> m_dashNormals;
    std::vector<float> m_dashColors;
    std::vector<float> m_dashUvs;
    std::vector<QGxPoint3f> m_narrowed;
    std::vector<std::uint8_t> m_keyed;
    std::vector<float> m_markerLines;
    std::vector<float> m_markerLineColors;
    std::vector<float> m_markerFaces;
    std::vector<float> m_markerFaceColors;
    std::vector<QGxPoint3f> m_marker3D;
    std::vector<QGxColor> m_marker3DColors;
    std::vector<float> m_imageMarkers;
    std::vector<float> m_imageMarkerUvs;
    std::vector<float> m_imageMarkerColors;
    const QGxImage* m_imageMarkerSource = nullptr;
    std::vector<float> m_generatedUvs;
    std::unique_ptr<QGxImage> m_textImage;
    WBxString16 m_visualText;

    /// Opacities applied with "<OverrideTransparent>", the one in force last; negative entries stand for none.
    std::vector<float> m_opacities;
    /// Projections applied with "<MeshTexture>", the one in force last.
    std::vector<QGxMeshProjection> m_projections;

    /// Uploaded images, refreshed when their revision or size changes.
    std::unordered_map<const QGxImage*, CachedTexture> m_textures;

    /// The list being recorded, and the modelling matrix it was begun under.
    std::uint32_t m_recording = 0;
    BqGeMatrix3d m_recordingBase;
    BqGeMatrix3d m_recordingBaseInverse;
    /// The lists this target recorded: their ids and the GL lists behind them.
    std::unordered_map<std::int32_t, std::uint32_t> m_lists;
};
