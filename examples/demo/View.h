#pragma once

#include "appearance/preferences/VisualStyle.h"
#include "bqge/Plane.h"
#include "bqge/Point3d.h"
#include "graphics/BackGroundStrategy.h"
#include "graphics/GraphicsContext.h"
#include "pke/Ref.h"
#include "qg/DrawTarget.h"
#include "qg/Material.h"
#include "scene/BBox.h"
#include "scene/traversal/ScenePath.h"
#include "wbx/Result.h"
#include "win/Rect.h"
#include "win/Types.h"

#include <functional>
#include <memory>
#include <vector>

class TNx3DIndicatorNode;
class TNxDisplayListItem;
class TNxGridPlaneNode;
class TNxGroundPlane;
class TNxGroupNode;
class TNxOccurrenceTree;
class TNxSceneNode;
class TNxSelectionContextBase;
class TNxVisitor;

/// One item that a pick reached, in the occurrence it was reached through.
struct DemoHit {
    TNxScenePath path;
    TNxDisplayListItem* item = nullptr;
    /// World space; only ray picks give one.
    BqGePoint3d point;
    bool hasPoint = false;
};

/// What a view shows besides its scene; nothing at first.
struct DemoDecorations {
    /// A vertical gradient behind the scene, from `top` to `bottom`, in place of the plain background.
    bool graded = false;
    QGxColor top{}, bottom{};
    /// The ground plane with its grid, under this box of the scene (none when it is empty): cells of
    /// `minorCell`, a major line every `majorCells`.
    BBox ground{};
    double minorCell = 10.0;
    int majorCells = 5;
    /// The axis indicator in the lower left corner.
    bool indicator = false;
};

/// A view of a scene as a host's window has one: an off-screen window bound to a graphics context, a
/// perspective camera, three lights, and the picks a user makes with the mouse. Pictures are drawn at
/// twice the size and reduced, which smooths their edges; pixel positions are those of the picture.
class DemoView {
public:
    DemoView(int width, int height);
    ~DemoView();
    DemoView(const DemoView&) = delete;
    DemoView& operator=(const DemoView&) = delete;

    /// Whether the window could be bound to a draw target that makes pixels.
    bool IsReady() const { return m_ready; }
    /// Looks at `box` from the direction `towardsEye`, `up` pointing up the picture, perspective or
    /// parallel, filling the picture but for a margin.
    void Frame(const BBox& box, const BqGeVector3d& towardsEye, const BqGeVector3d& up, bool perspective);
    /// Moves the depth limits so that all of `box` lies between them, keeping the view.
    void ReachTo(const BBox& box);
    /// The world box of what `root` shows.
    BBox BoundsOf(TNxSceneNode* root);
    /// Sets what every picture shows besides the scene.
    void Decorate(const DemoDecorations& decorations);
    /// Draws the scene and reads the picture back (RGBA, top row first).
    WBxResult Draw(TNxSceneNode* root, const QGxColor& background, QGxPixels& picture);
    /// One occurrence to show picked: the path from the root to its part node, and the colour.
    struct Highlight {
        TNxScenePath path;
        QGxColor colour;
    };
    /// Draws the scene, then the items that `drawn` accepts of each highlighted occurrence again, over
    /// themselves, in the highlight's colour (lit, outlines left dark).
    WBxResult DrawHighlighted(TNxSceneNode* root, const QGxColor& background, const std::vector<Highlight>& highlights,
                              bool (*drawn)(const TNxDisplayListItem&), QGxPixels& picture);

    /// Draws the scene cut by `plane`, which keeps the side its normal points to, and fills the cut faces of
    /// the closed parts with `cap`.
    WBxResult DrawSection(TNxSceneNode* root, const QGxColor& background, const BqGePlane& plane,
                          const QGxMaterial& cap, QGxPixels& picture);

    /// The compiled occurrence tree of `root` with every visible occurrence placed in the graphics system's
    /// spatial index; compiled on first use, kept by the group and brought up to date after edits. Null
    /// without a graphics-system module.
    TNxOccurrenceTree* CompiledTree(TNxGroupNode* root);
    /// Draws `root` through its compiled tree: a walk of the spatial index over the camera's view volume
    /// collects the occurrences in view, which the graphics system draws as retained nodes; then each
    /// highlight is drawn from its compiled occurrence (a path to a group or instance takes in all below it).
    /// `inView` (when given) is how many occurrences the walk met.
    WBxResult DrawCompiled(TNxGroupNode* root, const QGxColor& background, const std::vector<Highlight>& highlights,
                           bool (*drawn)(const TNxDisplayListItem&), QGxPixels& picture, std::size_t* inView);
    /// A point pick as `PickAt`, through the compiled tree's spatial index: only the occurrences whose boxes
    /// the ray meets are asked.
    std::vector<DemoHit> PickCompiledAt(TNxGroupNode* root, int x, int y);

    /// Where a world point lies in the picture.
    BqGePoint3d PixelOf(const BqGePoint3d& world) const;
    /// A point pick at a pixel of the picture: every item the ray through it reaches within a few pixels,
    /// nearest first.
    std::vector<DemoHit> PickAt(TNxSceneNode* root, int x, int y);
    /// An area pick over a rectangle of the picture: every item inside or crossing it.
    std::vector<DemoHit> PickArea(TNxSceneNode* root, const CRect& rect);

    TNxGraphicsContext* Graphics() const { return m_graphics.get(); }
    /// Gives every part node below `root` the host's pick hook (replacing an earlier one), which records
    /// what the pick of whichever view runs reaches.
    void AttachSelectors(TNxSceneNode* root);

private:
    QGxDrawTarget* Target() const { return m_graphics->GetDrawTarget(); }
    std::vector<DemoHit> Pick(TNxSceneNode* root, bool area, const BqGePoint3d& at, const CRect& rect);
    /// The pick context of a ray through a device point.
    std::unique_ptr<TNxSelectionContextBase> RayContext(const BqGePoint3d& at);
    std::vector<DemoHit> TakeHits(bool nearestFirst);
    void Begin(TNxSceneNode* root, const QGxColor& background);
    /// Clears to the background and draws the ground plane.
    void Clear(const QGxColor& background);
    /// Draws the scene's display lists, those that `drawn` accepts (all when null).
    void Render(TNxSceneNode* root, bool (*drawn)(const TNxDisplayListItem&));
    void DrawIndicator();
    /// Draws the highlights over what is drawn, each walked by `walk(path, visitor)`.
    void DrawHighlights(const std::vector<Highlight>& highlights, bool (*drawn)(const TNxDisplayListItem&),
                        const std::function<void(const TNxScenePath&, TNxVisitor*)>& walk);
    WBxResult Finish(QGxPixels& picture);

    int m_width = 0;
    int m_height = 0;
    HWND m_window = nullptr;
    std::unique_ptr<TNxGraphicsContext> m_graphics;
    bool m_ready = false;
    std::vector<DemoHit> m_hits{};
    DemoDecorations m_decorations{};
    TNxBackGroundStrategy m_background{};
    TNxVisualStyle m_visualStyle{};
    std::unique_ptr<TNxGroundPlane> m_groundPlane;
    PKeRef<TNxGridPlaneNode> m_grid;
    PKeRef<TNx3DIndicatorNode> m_indicator;
};
