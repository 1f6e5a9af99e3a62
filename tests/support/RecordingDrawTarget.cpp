/*
 * Stands in for a real drawing device by storing what is drawn, so that tests can inspect it. Draw
 * calls are broken down into points, lines, triangles, markers, texts and images, each kept with
 * its world position and the drawing state of that moment. State, mask, pass, list and context
 * calls go as text into an event log. While a display list is open, primitives go to that list,
 * and DrawList later copies them to the main record. Nearly all drawing passes through Add, which
 * chooses the destination, and ToWorld, which applies the current modeling matrix.
 */
#include "support/RecordingDrawTarget.h"

#include "qg/Curve.h"
#include "qg/LogicalContext.h"
#include "qg/PrimitiveWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}
} // namespace

// Only logs the call: recorded primitives stay until Forget.
void RecordingDrawTarget::Clear() { m_events.emplace_back("Clear"); }

// The pointers lead into m_primitives, so they go stale at the next recorded primitive or at
// Forget. Primitives in a list count only once the list has been drawn.
std::vector<const RecordedPrimitive*> RecordingDrawTarget::OfKind(RecordedPrimitive::EKind kind) const {
    std::vector<const RecordedPrimitive*> out;
    for (const RecordedPrimitive& p : m_primitives)
        if (p.m_kind == kind)
            out.push_back(&p);
    return out;
}

// Display lists and the id counter are kept, so lists recorded earlier can still be drawn.
void RecordingDrawTarget::Forget() {
    m_primitives.clear();
    m_events.clear();
}

// Relies on the open list being the last in m_lists: BeginList appends it and DeleteList refuses
// to remove it. The returned reference holds only until the next Add, which may move the vector's
// elements, so callers fill in one primitive before they ask for another.
RecordedPrimitive& RecordingDrawTarget::Add(RecordedPrimitive::EKind kind, const char* call) {
    std::vector<RecordedPrimitive>& into = m_recording ? m_lists.back().m_primitives : m_primitives;
    RecordedPrimitive& p = into.emplace_back();
    p.m_kind = kind;
    p.m_call = call;
    p.m_state = GetState();
    return p;
}

BqGePoint3d RecordingDrawTarget::ToWorld(const BqGePoint3d& model) const {
    // The transform changes the point in place, so it works on a copy. The matrix is the one in
    // force at the time of the call, which means that list primitives are fixed in world space
    // when they are recorded.
    BqGePoint3d p = model;
    return p.transformBy(GetState().m_modelingMatrix);
}

void RecordingDrawTarget::Push(std::uint32_t mask, std::uint32_t options) {
    m_events.push_back("Push " + Hex(mask) + " " + Hex(options));
    QGxDrawTarget::Push(mask, options);
}

void RecordingDrawTarget::Pop(std::int32_t* result) {
    m_events.emplace_back("Pop");
    QGxDrawTarget::Pop(result);
}

// The answer comes from m_hasMask, so a test can steer which way the drawing code goes.
bool RecordingDrawTarget::BeginMask() {
    m_events.emplace_back("BeginMask");
    return m_hasMask;
}

void RecordingDrawTarget::EndMask() {
    m_events.emplace_back("EndMask");
    QGxDrawTarget::EndMask();
}

void RecordingDrawTarget::FlushBatch() { m_events.emplace_back("FlushBatch"); }
void RecordingDrawTarget::BeginMultiPass() { m_events.emplace_back("BeginMultiPass"); }
void RecordingDrawTarget::EndMultiPass() { m_events.emplace_back("EndMultiPass"); }

std::int32_t RecordingDrawTarget::BeginList() {
    // Lists do not nest: 0 tells the caller that no list was started, and the open one goes on
    // recording.
    if (m_recording)
        return 0;
    // The id doubles as the recording flag, so it must not be 0. Ids are not reused after
    // DeleteList.
    m_recording = m_nextList++;
    m_lists.push_back({m_recording, {}});
    m_events.push_back("BeginList " + std::to_string(m_recording));
    return m_recording;
}

void RecordingDrawTarget::EndList() {
    m_events.emplace_back("EndList");
    m_recording = 0;
}

bool RecordingDrawTarget::DrawList(std::int32_t id) {
    for (const List& list : m_lists) {
        // The list still being recorded cannot be drawn. It is treated like an unknown id: false,
        // with no event.
        if (list.m_id != id || id == m_recording)
            continue;
        m_events.push_back("DrawList " + std::to_string(id));
        // The copies keep the state and world points they had when recorded; the current matrix is
        // not applied to them.
        m_primitives.insert(m_primitives.end(), list.m_primitives.begin(), list.m_primitives.end());
        return true;
    }
    return false;
}

void RecordingDrawTarget::DeleteList(std::int32_t id) {
    // The open list is spared because Add writes to the last list. An unknown id changes nothing.
    std::erase_if(m_lists, [id, this](const List& l) { return l.m_id == id && id != m_recording; });
}

// Breaks a mesh into single primitives. The kind drives the walk, while the style is only stored.
// Callers that draw everything pass first 0 and count -1, and those with no index array pass an
// empty one.
void RecordingDrawTarget::AddMesh(const char* call, std::uint32_t style, std::int32_t kind,
                                  std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                  std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                  std::int32_t first, std::int32_t count, std::span<const std::int32_t> lengths) {
    QGxWalkPrimitives(kind, indices, points.size(), first, count, lengths,
                      [&](const std::uint32_t* v, int n, std::int32_t, std::int32_t run) {
                          // Indexed by the number of vertices the walk delivers: 1 is a point, 2 a
                          // line and 3 a triangle. Entry 0 only fills the place before them.
                          static constexpr RecordedPrimitive::EKind kinds[] = {
                              RecordedPrimitive::ePoint, RecordedPrimitive::ePoint, RecordedPrimitive::eLine,
                              RecordedPrimitive::eTriangle};
                          RecordedPrimitive& p = Add(kinds[n], call);
                          p.m_style = style;
                          p.m_run = run;
                          for (int i = 0; i < n; ++i) {
                              p.m_world.push_back(ToWorld(points[v[i]].ToPoint3d()));
                              // Colors and normals are optional and looked up by vertex index. If
                              // an array is shorter than the points, the vertices past its end add
                              // nothing, so m_colors and m_normals may hold fewer entries than
                              // m_world.
                              if (v[i] < colors.size())
                                  p.m_colors.push_back(colors[v[i]]);
                              if (v[i] < normals.size())
                                  p.m_normals.push_back(normals[v[i]]);
                          }
                      });
}

void RecordingDrawTarget::AddPolyline(const char* call, const std::vector<BqGePoint3d>& model, bool closed) {
    // Comparing i + 1 with the size keeps an empty vector from wrapping below zero. One point
    // gives no line, and four points give three.
    for (std::size_t i = 0; i + 1 < model.size(); ++i) {
        RecordedPrimitive& p = Add(RecordedPrimitive::eLine, call);
        p.m_world = {ToWorld(model[i]), ToWorld(model[i + 1])};
    }
    // With two points the closing line would only repeat the first one backwards, so at least
    // three are needed.
    if (closed && model.size() > 2) {
        RecordedPrimitive& p = Add(RecordedPrimitive::eLine, call);
        p.m_world = {ToWorld(model.back()), ToWorld(model.front())};
    }
}

void RecordingDrawTarget::DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2*) {
    AddPolyline("DrawLine", {start, end}, false);
}

void RecordingDrawTarget::DrawLineStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                        std::span<const QGxColor> colors, std::span<const QGxTexCoord2>,
                                        std::span<const std::int32_t> lengths, QGxGeometryResource*) {
    // The lengths split the points into separate strips, and the run number of each line tells
    // which strip it came from.
    AddMesh("DrawLineStrip", eLineStrip, eLineStrip, points, {}, normals, colors, 0, -1, lengths);
}

void RecordingDrawTarget::DrawLineSet(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                      std::span<const QGxColor> colors, std::span<const QGxTexCoord2>,
                                      QGxGeometryResource*) {
    AddMesh("DrawLineSet", eLines, eLines, points, {}, normals, colors, 0, -1, {});
}

// Records the outline as lines and, for a filled curve, the area as triangles too. Five points
// give four lines and, when filled, three triangles, all sharing the first point.
void RecordingDrawTarget::AddCurve(const char* call, const std::vector<QGxPoint3f>& points, bool filled) {
    std::vector<BqGePoint3d> model;
    for (const QGxPoint3f& p : points)
        model.push_back(p.ToPoint3d());
    AddPolyline(call, model, false);
    // A filled curve is the fan over its points.
    for (std::size_t i = 1; filled && i + 1 < model.size(); ++i) {
        RecordedPrimitive& p = Add(RecordedPrimitive::eTriangle, call);
        p.m_world = {ToWorld(model[0]), ToWorld(model[i]), ToWorld(model[i + 1])};
    }
}

void RecordingDrawTarget::DrawCurve(QGxCurve& curve, QGxGeometryResource*) {
    // Tessellation is given this target, and the resulting points are still in model space:
    // AddPolyline and the fan move them to world space.
    AddCurve("DrawCurve", curve.Tessellate(*this), curve.IsFilled());
}

void RecordingDrawTarget::DrawCurve(QGxCurve2& curve, QGxGeometryResource*) {
    AddCurve("DrawCurve", curve.Tessellate(*this), curve.IsFilled());
}

void RecordingDrawTarget::DrawTriangles(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                        std::span<const QGxColor> colors, std::span<const QGxTexCoord2>,
                                        QGxGeometryResource*) {
    AddMesh("DrawTriangles", eTriangles, eTriangles, points, {}, normals, colors, 0, -1, {});
}

void RecordingDrawTarget::DrawTriStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2>,
                                       std::span<const std::int32_t> lengths, QGxGeometryResource*) {
    AddMesh("DrawTriStrip", eTriangleStrip, eTriangleStrip, points, {}, normals, colors, 0, -1, lengths);
}

void RecordingDrawTarget::DrawTriFan(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                     std::span<const QGxColor> colors, std::span<const QGxTexCoord2>,
                                     std::span<const std::int32_t> lengths, QGxGeometryResource*) {
    AddMesh("DrawTriFan", eTriangleFan, eTriangleFan, points, {}, normals, colors, 0, -1, lengths);
}

void RecordingDrawTarget::DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                                          std::span<const std::uint32_t> coordIndices,
                                          std::span<const QGxVector3f> normals, std::span<const std::uint32_t>,
                                          std::int32_t, std::span<const QGxColor> colors,
                                          std::span<const std::uint32_t>, std::int32_t, std::span<const QGxTexCoord2>,
                                          std::span<const std::uint32_t>, std::int32_t strip, std::int32_t first,
                                          std::int32_t count, QGxGeometryResource*) {
    // Remembers where the new primitives will start, in the same vector that Add is going to
    // choose, so that only these get the strip number below.
    const std::size_t before = (m_recording ? m_lists.back().m_primitives : m_primitives).size();
    // The low byte of the style is the primitive kind, and the full style is stored with each
    // primitive. The separate normal and color index arrays are not read: both are picked by the
    // coordinate index.
    AddMesh("DrawIndexedMesh", style, static_cast<std::int32_t>(style & 0xff), points, coordIndices, normals, colors,
            first, count, {});
    std::vector<RecordedPrimitive>& into = m_recording ? m_lists.back().m_primitives : m_primitives;
    // Replaces the run number from the walk with the strip the caller passed, so a test can tell
    // which strip a primitive belongs to.
    for (std::size_t i = before; i < into.size(); ++i)
        into[i].m_run = strip;
}

void RecordingDrawTarget::DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale, bool) {
    RecordedPrimitive& p = Add(RecordedPrimitive::eMarker2D, "DrawMarker2D");
    p.m_world = {ToWorld(position)};
    p.m_symbol = symbol;
    p.m_scale = scale;
}

void RecordingDrawTarget::DrawMarkers2D(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                        std::int32_t symbol, float scale, bool) {
    // Walked as plain points, so each marker becomes a primitive of its own and v[0] is its only
    // vertex.
    QGxWalkPrimitives(ePoints, indices, points.size(), 0, -1, {},
                      [&](const std::uint32_t* v, int, std::int32_t, std::int32_t) {
                          RecordedPrimitive& p = Add(RecordedPrimitive::eMarker2D, "DrawMarkers2D");
                          p.m_world = {ToWorld(points[v[0]].ToPoint3d())};
                          p.m_symbol = symbol;
                          p.m_scale = scale;
                      });
}

void RecordingDrawTarget::DrawMarker3D(const BqGePoint3d& position, const BqGePlane&, std::int32_t symbol,
                                       float scale) {
    // The plane is not recorded, so a test sees only where the marker stands, not how it is
    // turned.
    RecordedPrimitive& p = Add(RecordedPrimitive::eMarker3D, "DrawMarker3D");
    p.m_world = {ToWorld(position)};
    p.m_symbol = symbol;
    p.m_scale = scale;
}

void RecordingDrawTarget::DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool) {
    RecordedPrimitive& p = Add(RecordedPrimitive::eText2D, "DrawText2D");
    p.m_world = {ToWorld(anchor)};
    p.m_text = text;
}

void RecordingDrawTarget::DrawText3D(const WBxString16& text) {
    RecordedPrimitive& p = Add(RecordedPrimitive::eText3D, "DrawText3D");
    // The call carries no position. The text sits at the model origin, so its place in the world
    // comes from the modeling matrix alone.
    p.m_world = {ToWorld(BqGePoint3d::kOrigin)};
    p.m_text = text;
}

void RecordingDrawTarget::DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale) {
    RecordedPrimitive& p = Add(RecordedPrimitive::eImage2D, "DrawImage2D");
    p.m_world = {ToWorld(position)};
    p.m_image = image;
    // Narrowed to float to fit the field shared with markers, so compare it with a float value.
    p.m_scale = static_cast<float>(scale);
}

void RecordingDrawTarget::DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                                      QGxImage* image) {
    RecordedPrimitive& p = Add(RecordedPrimitive::eImage3D, "DrawImage3D");
    // Stores three corners: the origin and the ends of both axes. The axes are added before the
    // transform, so that rotation and scale in the matrix act on them as well.
    p.m_world = {ToWorld(origin), ToWorld(origin + xAxis), ToWorld(origin + yAxis)};
    p.m_image = image;
}

void RecordingDrawTarget::ApplyLogicalContext(QGxLogicalContext* context) {
    // A null context is logged as "(null)" instead of being dereferenced.
    m_events.push_back("Apply " + (context ? context->GetName().ToUtf8() : std::string("(null)")));
}

void RecordingDrawTarget::UnApplyLogicalContext(QGxLogicalContext* context) {
    m_events.push_back("UnApply " + (context ? context->GetName().ToUtf8() : std::string("(null)")));
}

void RecordingDrawTarget::ApplyLogicalContext(EPredefinedContext code) {
    // Predefined contexts are logged by number in the same form as named ones, so the event "Apply
    // 3" stands for code 3 or for a context named "3".
    m_events.push_back("Apply " + std::to_string(static_cast<int>(code)));
}

// Turns the drawn primitives into rows of integers that two targets can be compared by, whatever
// the order of drawing. Duplicates stay, so drawing something twice shows. The order of the points
// within a primitive still matters, and colors, texts and state are left out.
PrimitiveRows SortedPrimitives(const RecordingDrawTarget& target) {
    PrimitiveRows all;
    for (const RecordedPrimitive& p : target.m_primitives) {
        // The kind comes first, so that primitives of different kinds at the same points give
        // different rows.
        std::vector<long long> row{static_cast<long long>(p.m_kind)};
        for (const BqGePoint3d& w : p.m_world)
            for (int i = 0; i < 3; ++i)
                row.push_back(std::llround(w[i] * 1e6));
        all.push_back(std::move(row));
    }
    std::sort(all.begin(), all.end());
    return all;
}
