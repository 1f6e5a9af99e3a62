/*
 * Declares a draw target that stands in front of another one and merges attribute changes. The
 * private fields hold what is pending; the setters write them, the state getters look at them
 * first, and whatever draws or opens or closes a scope empties them through Flush before the base
 * class does its work. Between draws the wrapped target can therefore lag behind this object, so
 * code that uses that target directly has to call Flush first. A drawing or scope method added to
 * the base needs a flushing override here too, or it would run with outdated attributes.
 */
#pragma once

#include "qg/DrawTargetSurrogate.h"

/// A surrogate that holds back colour, material and line-style changes until something is drawn, so that
/// a run of changes without drawing between them reaches the wrapped target as one. Whatever reads the
/// state, and every push and pop, sees the changes first.
class QGxLazyAttributeDrawTarget : public QGxDrawTargetSurrogate {
public:
    using QGxDrawTargetSurrogate::QGxDrawTargetSurrogate;

    // The colour is copied, so the caller's object may go away before the flush. It displaces a
    // held material as well as a held colour.
    void SetColor(const QGxColor& color) override;
    // Displaces a held colour as well as a held material; the one set last is the one that gets
    // flushed.
    void SetMaterial(const QGxMaterial& material) override;
    // Displaces only an earlier held line style and leaves the held colour or material alone.
    void SetLineStyle(const QGxLineStyle& style) override;
    /// Hands the held changes on.
    void Flush();
    /// How many changes were held back without reaching the wrapped target.
    std::int32_t GetDroppedChanges() const { return m_dropped; }

    // Like the other getters here it reports a held value without handing it on, so reading the
    // state between two changes does not break up a run.
    QGxColor GetColor() const override;
    bool IsColorEnabled() const override;
    QGxMaterial GetMaterial() const override;
    QGxLineStyle GetLineStyle() const override;
    // The reference is to a member that each call rewrites. It does not follow later setter calls,
    // so ask again after a change, and copy the result to compare two states.
    const QGxDrawState& GetState() const override;
    // Default arguments come from the type through which a call is made, so the defaults here
    // should stay equal to those of the base.
    void Push(std::uint32_t mask, std::uint32_t options = 0) override;
    // Whatever is held goes out before the pop, so both slots are empty afterwards and the getters
    // report the state the base has restored.
    void Pop(std::int32_t* result = nullptr) override;
    // Returns the value the base gives.
    std::int32_t BeginList() override;
    void EndList() override;
    bool DrawList(std::int32_t id) override;
    // Both ends of a multi-pass block flush, so a change stays on the side of the boundary where
    // it was made.
    void BeginMultiPass() override;
    void EndMultiPass() override;

    // Declaring a name in this class hides the base's overloads of that name. An overload that is
    // not repeated here could not be called through this type, and through the base it would skip
    // the flush.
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
    // The curve is passed as a non-const reference, so the base is free to change it.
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
    // Takes a single index list, whereas the longer overload below has separate lists for
    // coordinates, normals, colours and texture coordinates.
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
    // From here to the second DrawIndexedMesh, the overloads taking double-precision geometry
    // mirror the QGxPoint3f ones above and flush in the same way.
    void DrawLineStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawCurve(const BqGeCurve3d& curve, QGxGeometryResource* resource = nullptr) override;
    void DrawTriangles(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       QGxGeometryResource* resource = nullptr) override;
    void DrawTriStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                      std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                      std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawTriFan(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                    std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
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
    // The range in first and count is not checked against the indices here; it goes to the base as
    // given.
    void DrawTriMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                     std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                     std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                     QGxGeometryResource* resource = nullptr) override;
    void DrawTriMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                     std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                     std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                     QGxGeometryResource* resource = nullptr) override;
    void DrawLineMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                      std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                      std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                      QGxGeometryResource* resource = nullptr) override;
    void DrawLineMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                      std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                      std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                      QGxGeometryResource* resource = nullptr) override;
    // The remaining calls have no default arguments, so callers give every value.
    void DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale, bool colorable) override;
    void DrawMarkers2D(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices, std::int32_t symbol,
                       float scale, bool colorable) override;
    void DrawMarker3D(const BqGePoint3d& position, const BqGePlane& plane, std::int32_t symbol, float scale) override;
    void DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool alignToPixel) override;
    void DrawText3D(const WBxString16& text) override;
    void DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale) override;
    void DrawOffscreen(QGxOffScreen* offScreen, const CRect& rect) override;
    void DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                     QGxImage* image) override;

private:
    // Tells which of m_color and m_material is pending. With one value in place of two flags they
    // can never both be pending, which is what lets Flush send just one of them.
    enum class Surface { kNone, kColor, kMaterial };
    Surface m_surface = Surface::kNone;
    // Counts only while m_surface is kColor; at other times it is a leftover or the initial value.
    QGxColor m_color;
    // Counts only while m_surface is kMaterial.
    QGxMaterial m_material;
    // Separate from m_surface because a line style can be pending together with either surface or
    // with none.
    bool m_hasLineStyle = false;
    QGxLineStyle m_lineStyle;
    // A running total that Flush does not reset. It grows by one whenever a setter finds its slot
    // filled: three SetLineStyle calls followed by a draw add 2.
    std::int32_t m_dropped = 0;
    // Mutable because the const GetState fills it. Reading the state thus writes to this object,
    // so threads sharing one need a lock even for GetState.
    mutable QGxDrawState m_view;
};
