/*
 * Draws the ground plane of the graphics context being rendered, in immediate mode. Render finds
 * the plane, checks visibility, copies the corners and sets up the draw target; DrawGridPlane then
 * picks between fill, boundary, grid lines and axes by how large the cells appear and from which
 * side the plane is seen. The corners copied by Update are shared by the drawing methods and are
 * in the plane's own frame, which the modeling matrix places in the world. The drawing helpers
 * therefore count on Render having run its steps first.
 */
#include "graphics/decoration/GridPlaneNode.h"

#include "appearance/preferences/ColorScheme.h"
#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/preferences/VisualStyle.h"
#include "graphics/GraphicsContext.h"
#include "graphics/IBLBackDrop.h"
#include "graphics/decoration/GroundPlane.h"
#include "qg/DrawTarget.h"
#include "qg/LineStyle.h"
#include "qg/Util.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/traversal/RenderContext.h"

#include <array>
#include <cmath>

namespace {

constexpr std::uint32_t kGridPush = 0x8C1A03BA;
constexpr std::uint32_t kPlanePush = 0xC180000;
constexpr std::uint32_t kNoGridStyle = 0x1000;
constexpr std::uint32_t kNoGridStyle2 = 4;
constexpr std::int32_t kGridDepthPriority = 5;
constexpr std::int32_t kPlaneDepthPriority = -20;
constexpr double kMinimumPixels = 5.0;
constexpr double kSlack = 0.001;
constexpr double kOnAxis = 1e-6;
constexpr double kOnGrid = 1e-6;

bool Usable(double size) { return std::isfinite(size) && size > 0.0; }

/// Whether a corner value lies off the grid of `cell`: a remainder within a hair of zero or of a whole
/// cell is on it.
bool OffGrid(double value, double cell) {
    // fmod keeps the sign of the value, hence the fabs. With a cell of 0.1 the value 0.3 leaves
    // almost 0.1 instead of 0, which is why the upper end of the range counts as on the grid too.
    const double remainder = std::fabs(std::fmod(value, cell));
    return remainder >= kOnGrid && remainder < cell - kOnGrid;
}

// May answer null; the callers then fall back to a grey grid, a black screen colour and the
// default line width.
const FWxColorScheme* Scheme() { return FWxColorSchemePreferences::GetColorSchemePreferences()->GetCurrentScheme(); }

} // namespace

BBox TNxGridPlaneNode::BoundingBox(TNxSceneContext*) { return {}; }

void TNxGridPlaneNode::RealizeNode(TNxRealizationContext* context) {
    if (!context)
        return;
    context->IsLODNode(false);
    context->SetRenderList(-1);
    context->RenderingMode(TNxRealizationContext::ERenderingMode(1));
}

bool TNxGridPlaneNode::IsVisible(TNxGraphicsContext* graphics) const {
    if (!graphics || !m_groundPlane)
        return false;
    // Tested before the editing state, so a backdrop hides the plane even while it is being
    // edited.
    if (const TNxIBLBackDrop* backdrop = graphics->GetIBLBackDrop(); backdrop && backdrop->IsEnabled())
        return false;
    const TNxVisualStyle* style = graphics->GetVisualStyle();
    // No visual style counts as one that hides the plane; editing overrides either case.
    if (!m_groundPlane->IsEditing() && !(style && style->EnabledGroundPlane()))
        return false;
    return m_groundPlane->DisplayGrid() || m_groundPlane->UsePlaneColor();
}

void TNxGridPlaneNode::Update() {
    if (!m_groundPlane)
        return;
    // Under auto-resize these come from the plane's radius and not from stored corners, so they
    // are fetched anew for each drawing.
    m_lowerLeft = m_groundPlane->LowerLeft();
    m_upperRight = m_groundPlane->UpperRight();
}

void TNxGridPlaneNode::Render(TNxRenderContext* context) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    if (!graphics)
        return;
    // Must be set before IsVisible and Update, which both read the member and not the context.
    m_groundPlane = graphics->GetGroundPlane();
    QGxDrawTarget* target = graphics->GetDrawTarget();
    if (!m_groundPlane || !IsVisible(graphics) || !target)
        return;
    const bool withGrid = !graphics->IsRenderStyleOn(kNoGridStyle) && !graphics->IsRenderStyleOn(kNoGridStyle2) &&
                          graphics->VXRRenderStrategy() != TNxGraphicsContext::eVXRRenderNone;
    // Every early return lies above this push, so it is always matched by the pop at the end.
    target->Push(kGridPush, 0);
    Update();
    const BqGeMatrix3d m = m_groundPlane->GetMatrix();
    const BqGeVector3d normal = m * BqGeVector3d::kZAxis;
    const BqGeVector3d ray = target->DeviceToWorld(BqGePoint3d(0, 0, 1)) - target->DeviceToWorld(BqGePoint3d(0, 0, 0));
    // The ray runs from device depth 0 to depth 1 at a single device position. When it points the
    // same way as the normal the plane counts as seen from behind: normal (0, 0, 1) and ray (0, 0,
    // -1) give -1, so the front side is seen.
    const bool below = normal.dotProduct(ray) > 0.0;
    target->SetDepthPriority(kGridDepthPriority);
    // From here on points are given in the plane's frame, which is what the stored corners and the
    // grid points use.
    target->SetModelingMatrix(m);
    target->SetDepthOffset(0.0f, 0.0f);
    target->BeginDraw();
    DrawGridPlane(graphics, below, withGrid);
    target->EndDraw();
    target->Pop(nullptr);
}

bool TNxGridPlaneNode::DrawGrid(TNxGraphicsContext* graphics, double length) const {
    QGxDrawTarget* target = graphics->GetDrawTarget();
    return target && target->ModelToDevice(length, 0.0) >= kMinimumPixels;
}

void TNxGridPlaneNode::DrawGridPlane(TNxGraphicsContext* graphics, bool below, bool withGrid) {
    QGxDrawTarget* target = graphics->GetDrawTarget();
    const double r = m_groundPlane->PlaneRadius();
    const double minor = m_groundPlane->MinorGridSize();
    const int major = m_groundPlane->MajorGridSize();
    // Also guards the division by the minor size in the boundary test below, which is skipped when
    // this is false.
    const bool grid = Usable(minor);
    const bool majorVisible = grid && DrawGrid(graphics, major * minor);
    // With one minor cell per major cell each minor line would also be a major one, so only the
    // major set is drawn. At 3 pixels per unit, minor 1 and major 10, major cells take 30 pixels
    // and show, while minor cells take 3 and do not.
    const bool minorVisible = majorVisible && major > 1 && DrawGrid(graphics, minor);
    // Fewer than two whole cells across the diameter are not worth a grid: radius 5 with cells of
    // 6 gives trunc(10 / 6) = 1 and leaves the outline alone. Seen from behind, the plane is an
    // outline too.
    const bool boundaryOnly = !grid || std::trunc(2.0 * r / minor) < 2.0 || (!minorVisible && !majorVisible) || below;
    // The fill comes before any line, and also before the return for the outline alone.
    if (m_groundPlane->UsePlaneColor() && !below)
        DrawPlane(graphics);
    const QGxLineStyle plain;
    if (boundaryOnly) {
        DrawBoundary(graphics, plain);
        return;
    }
    const FWxColorScheme* scheme = Scheme();
    const QGxColor gridColor = scheme ? scheme->GetGridColor() : QGxColor(0.5f, 0.5f, 0.5f);
    const QGxColor screen = scheme ? scheme->GetScreenColor() : QGxColor(0, 0, 0);
    const bool showGrid = m_groundPlane->DisplayGrid() && withGrid;
    if (showGrid && (minorVisible || majorVisible)) {
        std::vector<BqGePoint3d> points;
        // Passing the major count as skip leaves gaps where the major lines follow, so no line is
        // drawn twice in different colours.
        if (minorVisible && GenerateGridPoints(points, minor, major)) {
            target->SetLineStyle(plain);
            // Halfway between grid and screen colour, so minor lines look fainter: a component of
            // 0.5 over 0 becomes 0.25.
            target->SetColor(QGxColor((gridColor.r + screen.r) * 0.5f, (gridColor.g + screen.g) * 0.5f,
                                      (gridColor.b + screen.b) * 0.5f, (gridColor.a + screen.a) * 0.5f));
            target->DrawLineSet(std::span<const BqGePoint3d>(points), {}, {}, {});
        }
        // The vector is reused, as GenerateGridPoints clears it first. A skip of 0 keeps every
        // line of this spacing.
        if (majorVisible && GenerateGridPoints(points, major * minor, 0)) {
            target->SetLineStyle(plain);
            target->SetColor(gridColor);
            target->DrawLineSet(std::span<const BqGePoint3d>(points), {}, {}, {});
        }
        // Lines fall on multiples of the cell only. With cells of 1 and a corner at 7.5 the last
        // line is at 7, so the outline has to close the grid.
        if (OffGrid(m_lowerLeft.x, minor) || OffGrid(m_lowerLeft.y, minor) || OffGrid(m_upperRight.x, minor) ||
            OffGrid(m_upperRight.y, minor))
            DrawBoundary(graphics, plain);
    }
    if (showGrid) {
        QGxLineStyle thick;
        if (scheme)
            thick.SetWidth(static_cast<float>(scheme->GetThickLineWidth()));
        target->SetLineStyle(thick);
        target->SetColor(QGxUtil::MakeRelatedColor(gridColor, screen, 1.0f, 0.25f, 0.75f));
        // Two segments, one along y = 0 and one along x = 0. The grid points leave both out, so
        // this is the only place they are drawn.
        const std::array<BqGePoint3d, 4> axes{BqGePoint3d(m_lowerLeft.x, 0, 0), BqGePoint3d(m_upperRight.x, 0, 0),
                                              BqGePoint3d(0, m_lowerLeft.y, 0), BqGePoint3d(0, m_upperRight.y, 0)};
        target->DrawLineSet(std::span<const BqGePoint3d>(axes), {}, {}, {});
    }
}

bool TNxGridPlaneNode::GenerateGridPoints(std::vector<BqGePoint3d>& points, double spacing, int skip) const {
    points.clear();
    if (!Usable(spacing))
        return false;
    // Walks outward from zero in both directions, testing only the far end, so the range must
    // straddle zero. Counting from zero also lines up the skipped indices with the major grid.
    // From -7 to 7 with spacing 1 and skip 5, lines arise at 1, 2, 3, 4, 6, 7 and their negatives:
    // 12 lines, 24 points.
    const auto run = [&](double from, double to, bool constantY) {
        for (const double direction : {1.0, -1.0}) {
            for (int i = 0;; ++i) {
                // Multiplied afresh from the index, not summed up, so rounding errors do not grow
                // with the distance.
                const double v = direction * i * spacing;
                // The slack keeps a line that rounding puts just past the edge.
                if (direction > 0 ? v > to + kSlack : v < from - kSlack)
                    break;
                // Index 0 turns up in both directions and is the axis, which DrawGridPlane draws
                // by itself.
                if (std::fabs(v) < kOnAxis || (skip != 0 && i % skip == 0))
                    continue;
                if (constantY) {
                    points.emplace_back(m_lowerLeft.x, v, 0.0);
                    points.emplace_back(m_upperRight.x, v, 0.0);
                } else {
                    points.emplace_back(v, m_lowerLeft.y, 0.0);
                    points.emplace_back(v, m_upperRight.y, 0.0);
                }
            }
        }
    };
    run(m_lowerLeft.y, m_upperRight.y, true);
    run(m_lowerLeft.x, m_upperRight.x, false);
    return !points.empty();
}

void TNxGridPlaneNode::DrawBoundary(TNxGraphicsContext* graphics, const QGxLineStyle& style) {
    QGxDrawTarget* target = graphics->GetDrawTarget();
    const FWxColorScheme* scheme = Scheme();
    // The first corner is repeated at the end to close the strip.
    const std::array<BqGePoint3d, 5> strip{m_lowerLeft, BqGePoint3d(m_lowerLeft.x, m_upperRight.y, 0), m_upperRight,
                                           BqGePoint3d(m_upperRight.x, m_lowerLeft.y, 0), m_lowerLeft};
    target->SetLineStyle(style);
    target->SetColor(scheme ? scheme->GetGridColor() : QGxColor(0.5f, 0.5f, 0.5f));
    target->DrawLineStrip(std::span<const BqGePoint3d>(strip), {}, {}, {}, {});
}

void TNxGridPlaneNode::DrawPlane(TNxGraphicsContext* graphics) {
    QGxDrawTarget* target = graphics->GetDrawTarget();
    target->ApplyLogicalContext(QGxDrawTarget::EPredefinedContext(83));
    // The fill gets a push of its own, so that its lower depth priority and its offset end with
    // the pop and do not reach the lines drawn next in the same plane.
    target->Push(kPlanePush, 0);
    target->SetDepthPriority(kPlaneDepthPriority);
    target->SetDepthOffset(1.0f, 1.0f);
    const std::array<BqGePoint3d, 4> corners{m_lowerLeft, BqGePoint3d(m_lowerLeft.x, m_upperRight.y, 0), m_upperRight,
                                             BqGePoint3d(m_upperRight.x, m_lowerLeft.y, 0)};
    // Two triangles sharing the diagonal from the lower left to the upper right corner.
    static constexpr std::array<std::uint32_t, 6> kIndices{0, 1, 2, 0, 2, 3};
    // Follows the corner order: the upper left corner comes second and gets (1, 0), so the first
    // texture coordinate runs along the plane's y and the second along its x.
    static const std::array<QGxTexCoord2, 4> kTexCoords{QGxTexCoord2(0, 0), QGxTexCoord2(1, 0), QGxTexCoord2(1, 1),
                                                        QGxTexCoord2(0, 1)};
    const QGxColor color = m_groundPlane->PlaneColor();
    target->SetColor(color);
    target->EnableTransparency(color.a < 1.0f);
    target->DrawTriMesh(std::span<const BqGePoint3d>(corners), kIndices, {}, {}, kTexCoords, 0, -1, nullptr);
    target->Pop(nullptr);
    target->ApplyLogicalContext(QGxDrawTarget::EPredefinedContext(87));
}
