/*
 * Renders a grid plane node into a recording draw target and checks which lines and triangles
 * arrive. The fixture builds a plane with fixed sizes and hangs it and a visual style on the
 * graphics context; View places the camera above or below, and Render attaches the plane, draws
 * afresh and sorts the recorded lines into counts. Because Render attaches the plane on each call,
 * a test can change the plane, the style or the camera between renders and compare the counts.
 */
#include "graphics/decoration/GridPlaneNode.h"

#include "appearance/preferences/ColorScheme.h"
#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/preferences/VisualStyle.h"
#include "graphics/IBLBackDrop.h"
#include "graphics/decoration/GroundPlane.h"
#include "jp/LocalStylesManager.h"
#include "scene/traversal/RenderContext.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "win/Rect.h"

#include <cmath>

namespace {

class GridPlaneTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        plane = std::make_unique<TNxGroundPlane>(PKeRef<JPxLocalStylesManager>());
        // Auto resize goes off first: while it is on, SetSize is ignored and the corners are those
        // of the fitted square, so the fixed sizes below would not count.
        plane->AutoResize(false);
        plane->MinorGridSize(1.0);
        plane->MajorGridSize(5);
        plane->SetSize(10.0);
        plane->LowerLeft({-10, -10, 0});
        plane->UpperRight({10, 10, 0});
        plane->DisplayGrid(true);
        plane->UsePlaneColor(true);
        plane->PlaneColor(QGxColor(0.2f, 0.3f, 0.4f, 1.0f));
        plane->Update();
        style.EnabledGroundPlane(true);
        graphics.SetVisualStyle(&style);
        View(false);
    }
    void TearDown() override {
        // The context was given plain pointers to members of this fixture, so both are taken away
        // before the base teardown runs and before the members are destroyed.
        graphics.SetGroundPlane(nullptr);
        graphics.SetVisualStyle(nullptr);
        DisplayListTest::TearDown();
    }
    /// A parallel view of 40 units over 400 pixels, from above the plane or from below it.
    void View(bool fromBelow) {
        QGxWorldCamera camera(40.0, 40.0);
        // The eye sits on the y axis, so +30 looks down on the plane and -30 looks up at it. The
        // up vector is -z because y is the view direction itself.
        camera.SetView({0, fromBelow ? -30.0 : 30.0, 0}, {0, 0, 0}, {0, 0, -1});
        target->SetCamera(camera);
        target->SetViewport(CRect(0, 0, 400, 400));
    }
    /// Renders the node; counts of lines by colour (minor, major, boundary and axes) and of triangles.
    struct Drawn {
        std::size_t minor = 0, major = 0, grid = 0, axes = 0, triangles = 0;
    };
    Drawn Render(TNxGridPlaneNode* node, bool withPlane = true) {
        graphics.SetGroundPlane(withPlane ? plane.get() : nullptr);
        // Drops what earlier renders recorded, so the counts cover this render alone.
        target->Forget();
        TNxRenderContext rc(&graphics);
        node->Render(&rc);
        const FWxColorScheme* scheme = FWxColorSchemePreferences::GetColorSchemePreferences()->GetCurrentScheme();
        const QGxColor gridColor = scheme->GetGridColor();
        Drawn d;
        for (const RecordedPrimitive* line : target->OfKind(RecordedPrimitive::eLine)) {
            const QGxColor& c = line->m_state.m_color;
            // The colour is tested before the width, so a wide line in the grid colour never
            // counts as an axis. Within the grid colour only the draw call tells the boundary,
            // drawn as a strip, from major lines.
            if (c == gridColor)
                ++(line->m_call == "DrawLineStrip" ? d.grid : d.major);
            else if (line->m_state.m_lineStyle.GetWidth() > 1.0f)
                ++d.axes;
            else
                ++d.minor;
        }
        d.triangles = target->OfKind(RecordedPrimitive::eTriangle).size();
        return d;
    }
    std::unique_ptr<TNxGroundPlane> plane;
    TNxVisualStyle style;
};

} // namespace

TEST_F(GridPlaneTest, DrawsFillGridAndAxesFromAboveAndOnlyTheBoundaryFromBelow) {
    auto* node = Make<TNxGridPlaneNode>();
    EXPECT_FALSE(node->IsVisible(&graphics)) << "no plane before the first render";
    node->Update();
    const Drawn above = Render(node);
    EXPECT_EQ(above.triangles, 2u);
    // Minor lines every unit from -10 to 10 in x and y, without the axes and every fifth line: 16 a run.
    EXPECT_EQ(above.minor, 2u * 16u);
    EXPECT_EQ(above.major, 2u * 4u) << "at +-5 and +-10 in x and y";
    EXPECT_EQ(above.axes, 2u);
    EXPECT_EQ(above.grid, 0u) << "corners on the grid draw no boundary";

    View(true);
    const Drawn below = Render(node);
    EXPECT_EQ(below.triangles, 0u);
    EXPECT_EQ(below.minor + below.major + below.axes, 0u);
    EXPECT_EQ(below.grid, 4u) << "the boundary strip";
    node->Destroy(false);
}

TEST_F(GridPlaneTest, GridLinesFollowTheCellsAndTheBoundaryShowsOffGridCorners) {
    auto* node = Make<TNxGridPlaneNode>();
    // The major size counts minor cells. At 1 each grid line is a major line, which leaves no
    // minor line to draw.
    plane->MajorGridSize(1);
    Drawn d = Render(node);
    EXPECT_EQ(d.minor, 0u) << "one cell a major cell: no minor grid";
    EXPECT_GT(d.major, 0u);

    plane->MajorGridSize(5);
    // 12.5 lies between two grid lines, and a corner is not snapped just by being set, so no grid
    // line runs along that edge.
    plane->UpperRight({12.5, 10, 0});
    d = Render(node);
    EXPECT_EQ(d.grid, 4u) << "an off-grid corner adds the boundary";

    plane->SetSize(0.5); // fewer than two cells across
    d = Render(node);
    EXPECT_EQ(d.minor + d.major + d.axes, 0u);
    EXPECT_EQ(d.grid, 4u);

    std::vector<BqGePoint3d> points;
    // Neither zero nor NaN can serve as a step from line to line, so the call must refuse both
    // instead of looping.
    EXPECT_FALSE(node->GenerateGridPoints(points, 0.0, 0));
    EXPECT_FALSE(node->GenerateGridPoints(points, std::nan(""), 0));
    node->Destroy(false);
}

TEST_F(GridPlaneTest, ABackdropOrAHiddenStyleHidesThePlane) {
    auto* node = Make<TNxGridPlaneNode>();
    graphics.GetIBLBackDrop()->Enable(true);
    // Each Render call draws again, so this sum takes its two counts from two renders. The next
    // check sees what the second one recorded.
    EXPECT_EQ(Render(node).triangles + Render(node).grid, 0u);
    EXPECT_TRUE(target->m_primitives.empty());
    graphics.GetIBLBackDrop()->Enable(false);
    // The backdrop was switched off just before, so an empty result now comes from the style
    // alone.
    style.EnabledGroundPlane(false);
    Render(node);
    EXPECT_TRUE(target->m_primitives.empty());
    plane->SetEditing(true);
    EXPECT_EQ(Render(node).triangles, 2u) << "a plane being edited shows whatever the style says";
    Render(node, false);
    EXPECT_TRUE(target->m_primitives.empty()) << "no plane, nothing drawn";
    // The last render detached the plane from the context, which leaves the node with nothing to
    // bound.
    EXPECT_TRUE(node->BoundingBox(nullptr).IsEmpty());
    node->Destroy(false);
}
