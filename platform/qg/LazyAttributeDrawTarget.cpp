/*
 * Delays attribute changes on their way to the wrapped target until something depends on them. The
 * setters only fill two slots, one shared by colour and material and one for the line style, and
 * count what they overwrite there. Flush passes the filled slots to the base and empties them; the
 * push, pop, list, multi-pass and drawing overrides run it before forwarding their own call. The
 * getters do not flush: they answer from a filled slot and otherwise ask the base. Calls to the
 * base are qualified with Base, since unqualified ones would come back to these overrides.
 */
#include "qg/LazyAttributeDrawTarget.h"

using Lazy = QGxLazyAttributeDrawTarget;
using Base = QGxDrawTargetSurrogate;

// Stores a copy and calls nothing on the base. The values are not compared, so setting the same
// colour twice before a draw also counts as one dropped change.
void Lazy::SetColor(const QGxColor& color) {
    if (m_surface != Surface::kNone)
        ++m_dropped;
    m_surface = Surface::kColor;
    m_color = color;
}

// Takes the shared slot even from a held colour. For example, SetColor, SetMaterial and SetColor
// with no draw between them raise m_dropped by 2, and the next Flush makes a single Base::SetColor
// call.
void Lazy::SetMaterial(const QGxMaterial& material) {
    if (m_surface != Surface::kNone)
        ++m_dropped;
    m_surface = Surface::kMaterial;
    m_material = material;
}

// The line style has a slot of its own, so a colour or material set in between neither replaces it
// nor is replaced by it.
void Lazy::SetLineStyle(const QGxLineStyle& style) {
    if (m_hasLineStyle)
        ++m_dropped;
    m_hasLineStyle = true;
    m_lineStyle = style;
}

// Makes at most two calls, the surface first and then the line style, whatever order the setters
// ran in. With both slots empty it does nothing, so a second call in a row has no effect.
void Lazy::Flush() {
    // Only the last of colour and material matters: each replaces what the other made current.
    if (m_surface == Surface::kColor)
        Base::SetColor(m_color);
    if (m_surface == Surface::kMaterial)
        Base::SetMaterial(m_material);
    if (m_hasLineStyle)
        Base::SetLineStyle(m_lineStyle);
    // The values stay behind in their members; these two markers alone decide whether they still
    // count. From here on the getters read from the base.
    m_surface = Surface::kNone;
    m_hasLineStyle = false;
}

// While a material is held this gives the base's colour, not a colour which that material pushed
// out of the slot.
QGxColor Lazy::GetColor() const { return m_surface == Surface::kColor ? m_color : Base::GetColor(); }

// A held change decides the answer alone, because the base has not been told of it yet and would
// still describe the surface from before.
bool Lazy::IsColorEnabled() const {
    if (m_surface == Surface::kColor)
        return true;
    if (m_surface == Surface::kMaterial)
        return false;
    return Base::IsColorEnabled();
}

QGxMaterial Lazy::GetMaterial() const { return m_surface == Surface::kMaterial ? m_material : Base::GetMaterial(); }
QGxLineStyle Lazy::GetLineStyle() const { return m_hasLineStyle ? m_lineStyle : Base::GetLineStyle(); }

// Shows the state as it would be after a flush, without doing one, since the method is const. The
// base's state is copied whole and the held values are written over the copy, so the base's own
// state stays as it was.
const QGxDrawState& Lazy::GetState() const {
    m_view = Base::GetState();
    if (m_surface == Surface::kColor)
        m_view.m_color = m_color;
    if (m_surface == Surface::kMaterial)
        m_view.m_material = m_material;
    // Keeps this flag in step with IsColorEnabled: true for a held colour, false for a held
    // material, and the base's own value when neither is held.
    if (m_surface != Surface::kNone)
        m_view.m_colorEnabled = m_surface == Surface::kColor;
    if (m_hasLineStyle)
        m_view.m_lineStyle = m_lineStyle;
    return m_view;
}

// The flush has to come first, or the base would draw with the old attributes. This expands to two
// statements, so it needs a braced body; under a bare if, only the Flush would be conditional. The
// return also compiles in void overrides, because the base call is then a void expression.
#define QG_FLUSH_THEN(call)                                                                                            \
    Flush();                                                                                                           \
    return Base::call

// A colour set before the push belongs to the outer scope. If it were still held, it would reach
// the target inside the new scope, and the matching pop could take it away again.
void Lazy::Push(std::uint32_t mask, std::uint32_t options) { QG_FLUSH_THEN(Push(mask, options)); }
void Lazy::Pop(std::int32_t* result) {
    // What was held back belongs to the scope that ends: it reaches the target and is then undone.
    QG_FLUSH_THEN(Pop(result));
}
// Changes made before the list reach the base before the list is opened, not in the middle of it.
std::int32_t Lazy::BeginList() { QG_FLUSH_THEN(BeginList()); }
// Changes made since the last draw are handed on while the list is still open.
void Lazy::EndList() { QG_FLUSH_THEN(EndList()); }
// Running a list counts as drawing, so the held attributes are handed on before it starts. The
// result is the base's.
bool Lazy::DrawList(std::int32_t id) { QG_FLUSH_THEN(DrawList(id)); }
void Lazy::BeginMultiPass() { QG_FLUSH_THEN(BeginMultiPass()); }
void Lazy::EndMultiPass() { QG_FLUSH_THEN(EndMultiPass()); }
// This and the draw overrides below pass their arguments on unchanged and unchecked, a null
// pointer or an empty span included.
void Lazy::DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords) {
    QG_FLUSH_THEN(DrawLine(start, end, texCoords));
}
void Lazy::DrawLineStrip(std::span<const QGxPoint3f> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                         std::span<const QGxTexCoord2> t, std::span<const std::int32_t> l, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawLineStrip(p, n, c, t, l, r));
}
void Lazy::DrawLineSet(std::span<const QGxPoint3f> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                       std::span<const QGxTexCoord2> t, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawLineSet(p, n, c, t, r));
}
// The element type of p selects the base overload, so double points are forwarded as they are and
// not narrowed to QGxPoint3f.
void Lazy::DrawLineSet(std::span<const BqGePoint3d> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                       std::span<const QGxTexCoord2> t, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawLineSet(p, n, c, t, r));
}
void Lazy::DrawCurve(QGxCurve& curve, QGxGeometryResource* r) { QG_FLUSH_THEN(DrawCurve(curve, r)); }
void Lazy::DrawCurve(QGxCurve2& curve, QGxGeometryResource* r) { QG_FLUSH_THEN(DrawCurve(curve, r)); }
void Lazy::DrawTriangles(std::span<const QGxPoint3f> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                         std::span<const QGxTexCoord2> t, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriangles(p, n, c, t, r));
}
void Lazy::DrawTriStrip(std::span<const QGxPoint3f> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                        std::span<const QGxTexCoord2> t, std::span<const std::int32_t> l, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriStrip(p, n, c, t, l, r));
}
void Lazy::DrawTriFan(std::span<const QGxPoint3f> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                      std::span<const QGxTexCoord2> t, std::span<const std::int32_t> l, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriFan(p, n, c, t, l, r));
}
void Lazy::DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> p, std::span<const std::uint32_t> i,
                           std::span<const QGxVector3f> n, std::span<const QGxColor> c, std::span<const QGxTexCoord2> t,
                           std::int32_t first, std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawIndexedMesh(style, p, i, n, c, t, first, count, r));
}
// The short names stand for the header's longer ones: ci, ni, cli and ti are the coordinate,
// normal, colour and texture coordinate indices, and nb and cb are the normal and colour bindings.
// Several neighbours have convertible types, so a swapped pair would still compile; keep the order
// when editing.
void Lazy::DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> p, std::span<const std::uint32_t> ci,
                           std::span<const QGxVector3f> n, std::span<const std::uint32_t> ni, std::int32_t nb,
                           std::span<const QGxColor> c, std::span<const std::uint32_t> cli, std::int32_t cb,
                           std::span<const QGxTexCoord2> t, std::span<const std::uint32_t> ti, std::int32_t strip,
                           std::int32_t first, std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawIndexedMesh(style, p, ci, n, ni, nb, c, cli, cb, t, ti, strip, first, count, r));
}
void Lazy::DrawLineStrip(std::span<const BqGePoint3d> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                         std::span<const QGxTexCoord2> t, std::span<const std::int32_t> l, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawLineStrip(p, n, c, t, l, r));
}
void Lazy::DrawCurve(const BqGeCurve3d& curve, QGxGeometryResource* r) { QG_FLUSH_THEN(DrawCurve(curve, r)); }
void Lazy::DrawTriangles(std::span<const BqGePoint3d> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                         std::span<const QGxTexCoord2> t, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriangles(p, n, c, t, r));
}
void Lazy::DrawTriStrip(std::span<const BqGePoint3d> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                        std::span<const QGxTexCoord2> t, std::span<const std::int32_t> l, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriStrip(p, n, c, t, l, r));
}
void Lazy::DrawTriFan(std::span<const BqGePoint3d> p, std::span<const QGxVector3f> n, std::span<const QGxColor> c,
                      std::span<const QGxTexCoord2> t, std::span<const std::int32_t> l, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriFan(p, n, c, t, l, r));
}
void Lazy::DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> p, std::span<const std::uint32_t> ci,
                           std::span<const QGxVector3f> n, std::span<const std::uint32_t> ni, std::int32_t nb,
                           std::span<const QGxColor> c, std::span<const std::uint32_t> cli, std::int32_t cb,
                           std::span<const QGxTexCoord2> t, std::span<const std::uint32_t> ti, std::int32_t strip,
                           std::int32_t first, std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawIndexedMesh(style, p, ci, n, ni, nb, c, cli, cb, t, ti, strip, first, count, r));
}
void Lazy::DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> p, std::span<const std::uint32_t> i,
                           std::span<const QGxVector3f> n, std::span<const QGxColor> c, std::span<const QGxTexCoord2> t,
                           std::int32_t first, std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawIndexedMesh(style, p, i, n, c, t, first, count, r));
}
void Lazy::DrawTriMesh(std::span<const QGxPoint3f> p, std::span<const std::uint32_t> i, std::span<const QGxVector3f> n,
                       std::span<const QGxColor> c, std::span<const QGxTexCoord2> t, std::int32_t first,
                       std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriMesh(p, i, n, c, t, first, count, r));
}
void Lazy::DrawTriMesh(std::span<const BqGePoint3d> p, std::span<const std::uint32_t> i, std::span<const QGxVector3f> n,
                       std::span<const QGxColor> c, std::span<const QGxTexCoord2> t, std::int32_t first,
                       std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawTriMesh(p, i, n, c, t, first, count, r));
}
void Lazy::DrawLineMesh(std::span<const QGxPoint3f> p, std::span<const std::uint32_t> i, std::span<const QGxVector3f> n,
                        std::span<const QGxColor> c, std::span<const QGxTexCoord2> t, std::int32_t first,
                        std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawLineMesh(p, i, n, c, t, first, count, r));
}
void Lazy::DrawLineMesh(std::span<const BqGePoint3d> p, std::span<const std::uint32_t> i,
                        std::span<const QGxVector3f> n, std::span<const QGxColor> c, std::span<const QGxTexCoord2> t,
                        std::int32_t first, std::int32_t count, QGxGeometryResource* r) {
    QG_FLUSH_THEN(DrawLineMesh(p, i, n, c, t, first, count, r));
}
// The held colour is handed on whatever colorable says; no override here tries to work out which
// attributes its call needs.
void Lazy::DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale, bool colorable) {
    QG_FLUSH_THEN(DrawMarker2D(position, symbol, scale, colorable));
}
void Lazy::DrawMarkers2D(std::span<const QGxPoint3f> p, std::span<const std::uint32_t> i, std::int32_t symbol,
                         float scale, bool colorable) {
    QG_FLUSH_THEN(DrawMarkers2D(p, i, symbol, scale, colorable));
}
void Lazy::DrawMarker3D(const BqGePoint3d& position, const BqGePlane& plane, std::int32_t symbol, float scale) {
    QG_FLUSH_THEN(DrawMarker3D(position, plane, symbol, scale));
}
void Lazy::DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool alignToPixel) {
    QG_FLUSH_THEN(DrawText2D(anchor, text, alignToPixel));
}
void Lazy::DrawText3D(const WBxString16& text) { QG_FLUSH_THEN(DrawText3D(text)); }
void Lazy::DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale) {
    QG_FLUSH_THEN(DrawImage2D(position, image, scale));
}
void Lazy::DrawOffscreen(QGxOffScreen* offScreen, const CRect& rect) { QG_FLUSH_THEN(DrawOffscreen(offScreen, rect)); }
void Lazy::DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                       QGxImage* image) {
    QG_FLUSH_THEN(DrawImage3D(origin, xAxis, yAxis, image));
}
#undef QG_FLUSH_THEN
