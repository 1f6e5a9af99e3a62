#pragma once

#include "bqge/Plane.h"
#include "qg/Color.h"
#include "qg/DrawTargetSurrogate.h"

#include <array>
#include <cstdint>
#include <span>

class QGxSlicerCapper;

/// A draw target that turns sliced meshes into the outline of the cut. Indexed meshes drawn into it are
/// not drawn: where the slice planes of a slicer-capper cross their triangles, the segments are drawn as
/// lines on the target this surrogate is bound to. Other lines, curves and triangles are swallowed; every
/// other operation passes through.
class TNxSliceOutlineDT : public QGxDrawTargetSurrogate {
public:
    /// Copies the capper's planes and side setting as they are now; later changes of the capper are not
    /// seen. `color` is kept for the host; the outline is drawn in the bound target's colour.
    TNxSliceOutlineDT(QGxSlicerCapper* capper, QGxColor& color);
    ~TNxSliceOutlineDT() override;

    void DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords = nullptr) override;
    void DrawLineStrip(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                       std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) override;
    void DrawLineStrip(std::span<const BqGePoint3d>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                       std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) override;
    void DrawLineSet(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                     std::span<const QGxTexCoord2>, QGxGeometryResource*) override;
    void DrawLineSet(std::span<const BqGePoint3d>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                     std::span<const QGxTexCoord2>, QGxGeometryResource*) override;
    void DrawCurve(QGxCurve&, QGxGeometryResource*) override;
    void DrawCurve(QGxCurve2&, QGxGeometryResource*) override;
    void DrawCurve(const BqGeCurve3d&, QGxGeometryResource*) override;

    /// These slice; the primitive kind, normals, colours and texture coordinates are not looked at.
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
    void DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                         std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                         std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                         std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                         std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                         std::span<const std::uint32_t> texCoordIndices, std::int32_t strip, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;
    void DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                         std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                         std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;

    void DrawTriMesh(std::span<const QGxPoint3f>, std::span<const std::uint32_t>, std::span<const QGxVector3f>,
                     std::span<const QGxColor>, std::span<const QGxTexCoord2>, std::int32_t, std::int32_t,
                     QGxGeometryResource*) override;
    void DrawTriMesh(std::span<const BqGePoint3d>, std::span<const std::uint32_t>, std::span<const QGxVector3f>,
                     std::span<const QGxColor>, std::span<const QGxTexCoord2>, std::int32_t, std::int32_t,
                     QGxGeometryResource*) override;
    void DrawLineMesh(std::span<const QGxPoint3f>, std::span<const std::uint32_t>, std::span<const QGxVector3f>,
                      std::span<const QGxColor>, std::span<const QGxTexCoord2>, std::int32_t, std::int32_t,
                      QGxGeometryResource*) override;
    void DrawLineMesh(std::span<const BqGePoint3d>, std::span<const std::uint32_t>, std::span<const QGxVector3f>,
                      std::span<const QGxColor>, std::span<const QGxTexCoord2>, std::int32_t, std::int32_t,
                      QGxGeometryResource*) override;
    void DrawTriangles(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                       std::span<const QGxTexCoord2>, QGxGeometryResource*) override;
    void DrawTriangles(std::span<const BqGePoint3d>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                       std::span<const QGxTexCoord2>, QGxGeometryResource*) override;
    void DrawTriStrip(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                      std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) override;
    void DrawTriStrip(std::span<const BqGePoint3d>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                      std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) override;
    void DrawTriFan(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                    std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) override;
    void DrawTriFan(std::span<const BqGePoint3d>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                    std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) override;

    const QGxColor& GetOutlineColor() const { return m_color; }

private:
    using Triangle = std::array<BqGePoint3d, 3>;

    /// Cuts the triangles of `indices[first .. first + count)` (count -1: to the end, any other negative
    /// count: nothing; the range is clamped to the indices). A triangle with an index outside `points` is skipped.
    template <class Point>
    void SliceTriangleOutline(std::span<const Point> points, std::span<const std::uint32_t> indices, std::int32_t first,
                              std::int32_t count);
    void SliceTriangle(const Triangle& t);
    bool IsOutlineEdge(const BqGePoint3d& p, const BqGePoint3d& q, int plane) const;
    void DrawPlaneChord(const Triangle& t, int plane);
    void DrawCornerOutline(const Triangle& t);
    /// Whether `p` lies on the side of the other plane than `plane` that two-plane mode keeps.
    bool OnKeptSideOfOther(const BqGePoint3d& p, int plane) const;
    bool NonNegative(const BqGePoint3d& p, int plane) const;
    /// Where the line through `p` and `q` meets `plane`.
    BqGePoint3d PlaneLineIntersection(const BqGePoint3d& p, const BqGePoint3d& q, int plane) const;
    /// k such that vertex (k + 2) mod 3 is alone on its side of `plane`.
    int LoneVertexIndex(const Triangle& t, int plane) const;
    /// Draws on the bound target, never on this one.
    void Emit(const BqGePoint3d& a, const BqGePoint3d& b);

    std::array<BqGePlane, 2> m_planes{};
    bool m_otherSide = false;
    std::uint32_t m_planeCount = 0;
    QGxColor m_color{0.0f, 0.0f, 0.0f, 0.0f};
};
