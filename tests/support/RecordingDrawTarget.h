#pragma once

#include "qg/DrawTarget.h"

#include <string>
#include <vector>

/// One primitive as a recording target saw it: its vertices in world space and the state it was drawn in.
struct RecordedPrimitive {
    enum EKind { ePoint, eLine, eTriangle, eMarker2D, eMarker3D, eText2D, eText3D, eImage2D, eImage3D };

    EKind m_kind = ePoint;
    /// The draw operation that made it, such as "DrawIndexedMesh".
    std::string m_call;
    /// World space: model points mapped by the modelling matrix in force.
    std::vector<BqGePoint3d> m_world;
    /// Per-vertex colours and normals when the call gave them (normals as given, in model space).
    std::vector<QGxColor> m_colors;
    std::vector<QGxVector3f> m_normals;
    /// The strip or run the primitive belongs to.
    std::int32_t m_run = 0;
    /// Markers: symbol and scale. Text: the string. Images: the image.
    std::int32_t m_symbol = 0;
    float m_scale = 0.0f;
    WBxString16 m_text;
    QGxImage* m_image = nullptr;
    /// The mesh style word (draw calls that take one).
    std::uint32_t m_style = 0;
    QGxDrawState m_state;
};

/// A draw target for tests: it keeps the base's state and mappings and lists every primitive drawn, split
/// into points, lines and triangles (indices out of range skip the primitive, as on every target), and the
/// calls that are not drawing (push, pop, logical contexts, passes) as text events.
class RecordingDrawTarget : public QGxDrawTarget {
public:
    RecordingDrawTarget() = default;
    explicit RecordingDrawTarget(QGxFactory* factory) : QGxDrawTarget(factory) {}

    std::vector<RecordedPrimitive> m_primitives;
    /// "Push 0x00000002 0x00000000", "Pop", "Apply <name>", "UnApply <name>", "Apply 83", "BeginMultiPass",
    /// "EndMultiPass", "BeginMask", "EndMask", "FlushBatch", "BeginList 1", "EndList", "DrawList 1".
    std::vector<std::string> m_events;
    /// Whether `BeginMask` succeeds.
    bool m_hasMask = false;

    using QGxDrawTarget::Clear;
    void Clear() override;
    /// The primitives of one kind.
    std::vector<const RecordedPrimitive*> OfKind(RecordedPrimitive::EKind kind) const;
    /// Forgets what was recorded; the state stays.
    void Forget();

    void Push(std::uint32_t mask, std::uint32_t options = 0) override;
    void Pop(std::int32_t* result = nullptr) override;
    bool BeginMask() override;
    void EndMask() override;
    void FlushBatch() override;
    void BeginMultiPass() override;
    void EndMultiPass() override;
    std::int32_t BeginList() override;
    void EndList() override;
    bool DrawList(std::int32_t id) override;
    void DeleteList(std::int32_t id) override;

    void DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords = nullptr) override;
    using QGxDrawTarget::DrawLineStrip;
    void DrawLineStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    using QGxDrawTarget::DrawLineSet;
    void DrawLineSet(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                     std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                     QGxGeometryResource* resource = nullptr) override;
    using QGxDrawTarget::DrawCurve;
    void DrawCurve(QGxCurve& curve, QGxGeometryResource* resource = nullptr) override;
    void DrawCurve(QGxCurve2& curve, QGxGeometryResource* resource = nullptr) override;
    using QGxDrawTarget::DrawTriangles;
    void DrawTriangles(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       QGxGeometryResource* resource = nullptr) override;
    using QGxDrawTarget::DrawTriStrip;
    void DrawTriStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                      std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                      std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    using QGxDrawTarget::DrawTriFan;
    void DrawTriFan(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                    std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    using QGxDrawTarget::DrawIndexedMesh;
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

    using QGxDrawTarget::ApplyLogicalContext;
    void ApplyLogicalContext(QGxLogicalContext* context) override;
    void UnApplyLogicalContext(QGxLogicalContext* context) override;
    void ApplyLogicalContext(EPredefinedContext code) override;

private:
    RecordedPrimitive& Add(RecordedPrimitive::EKind kind, const char* call);
    BqGePoint3d ToWorld(const BqGePoint3d& model) const;
    void AddMesh(const char* call, std::uint32_t style, std::int32_t kind, std::span<const QGxPoint3f> points,
                 std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                 std::span<const QGxColor> colors, std::int32_t first, std::int32_t count,
                 std::span<const std::int32_t> lengths);
    void AddPolyline(const char* call, const std::vector<BqGePoint3d>& model, bool closed);
    void AddCurve(const char* call, const std::vector<QGxPoint3f>& points, bool filled);

    struct List {
        std::int32_t m_id = 0;
        std::vector<RecordedPrimitive> m_primitives;
    };
    std::vector<List> m_lists;
    std::int32_t m_recording = 0;
    std::int32_t m_nextList = 1;
};

/// Each recorded primitive as a comparable row: its kind and its world points rounded to a millionth, sorted.
using PrimitiveRows = std::vector<std::vector<long long>>;
PrimitiveRows SortedPrimitives(const RecordingDrawTarget& target);
