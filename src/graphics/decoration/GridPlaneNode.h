#pragma once

#include "bqge/Point3d.h"
#include "displaylist/nodes/DisplayListNode.h"

#include <vector>

class QGxLineStyle;
class TNxGraphicsContext;
class TNxGroundPlane;

/// Draws the view's ground plane: the fill, the boundary, the minor and major grid lines and the two axes
/// through its origin. It draws in immediate mode from the ground plane of the graphics context being
/// rendered, holds no display-list content, has no bounds and is never picked. It has no meta type of its
/// own: views make it, documents never store it.
class TNxGridPlaneNode : public TNxDisplayListNode {
public:
    TNxGridPlaneNode() = default;

    void Render(TNxRenderContext* context) override;
    /// The empty box.
    BBox BoundingBox(TNxSceneContext* context) override;
    void Select(TNxSelectionContextBase*) override {}
    void RealizeNode(TNxRealizationContext* context) override;

    /// False while an image-based-lighting backdrop shows, while the visual style hides the plane (unless it
    /// is being edited), before the first `Render` has found a plane, and when the plane shows neither grid
    /// nor colour.
    bool IsVisible(TNxGraphicsContext* graphics) const;
    using TNxDisplayListNode::IsVisible;
    /// Takes the plane's corners (nothing before the first `Render`).
    void Update();

    /// The corners in the plane's frame, as of the last `Update`.
    const BqGePoint3d& LowerLeft() const { return m_lowerLeft; }
    const BqGePoint3d& UpperRight() const { return m_upperRight; }
    /// Line segments, two points each, every `spacing` in x and y within the corners, leaving out the axes
    /// and, with `skip`, every `skip`-th line (those of the major grid). False when none was made or the
    /// spacing is not positive and finite.
    bool GenerateGridPoints(std::vector<BqGePoint3d>& points, double spacing, int skip) const;

protected:
    void OnSelect(TNxSelectionContextBase*, TNxDisplayList*, TNxPrimAttrCtx*) override {}
    BBox GetWorldBox() const { return {}; }

private:
    void DrawGridPlane(TNxGraphicsContext* graphics, bool below, bool withGrid);
    /// Whether a length of the plane shows at least five pixels long.
    bool DrawGrid(TNxGraphicsContext* graphics, double length) const;
    void DrawPlane(TNxGraphicsContext* graphics);
    void DrawBoundary(TNxGraphicsContext* graphics, const QGxLineStyle& style);

    TNxGroundPlane* m_groundPlane = nullptr; ///< the context's, found again at each render
    BqGePoint3d m_lowerLeft{};
    BqGePoint3d m_upperRight{};
};
