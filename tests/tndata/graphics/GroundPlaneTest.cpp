/*
 * Checks the arithmetic of the ground plane and its way into and out of a document, without
 * drawing anything. Each test builds planes on a reference to a styles manager that lives in a
 * small database; a plane reads its starting values from the options there, and LoadPreference
 * writes them back. Corners are clamped as soon as they are set but snapped only by UpdateBounds,
 * and with auto resize on the fitted square answers in their place.
 */
#include "graphics/decoration/GroundPlane.h"

#include "jp/LocalStylesManager.h"
#include "pke/Database.h"
#include "pke/Meta.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class GroundPlaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager is created inside the document's segment, so the test holds only a pointer
        // and a reference and does not delete it.
        styles = new (PKeMeta<JPxLocalStylesManager>::Get(), doc.GetSegment()) JPxLocalStylesManager();
        ref = PKeRef<JPxLocalStylesManager>(styles);
    }
    // Declared before the reference so that it is destroyed after it: members die in reverse
    // order.
    PKeDatabase doc{L"ground-plane-test"};
    JPxLocalStylesManager* styles = nullptr;
    PKeRef<JPxLocalStylesManager> ref;
};

// Compares x and y only; z is left out.
void ExpectPoint(const BqGePoint3d& p, double x, double y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

} // namespace

TEST_F(GroundPlaneTest, CornersAreClampedToTenMinorCellsAndSnappedToTheGrid) {
    TNxGroundPlane plane(ref);
    plane.AutoResize(false);
    plane.MinorGridSize(1.0);
    // A corner keeps at least one major cell of distance from the origin, but the clamp asks for
    // no more than ten minor cells. With 20 cells of size 1 the limit is 10, so -3 and -4 both
    // move out to -10. With 4 cells, further down, 3.2 moves to 4 and 12.5 is far enough out to
    // stay.
    plane.MajorGridSize(20);
    plane.LowerLeft({-3, -4, 0});
    ExpectPoint(plane.LowerLeft(), -10, -10, "at most ten minor cells");
    plane.MajorGridSize(4);
    plane.UpperRight({12.5, 3.2, 0});
    ExpectPoint(plane.UpperRight(), 12.5, 4.0, "clamped but not yet snapped");
    plane.UpdateBounds();
    ExpectPoint(plane.UpperRight(), 12.0, 4.0, "snapped toward zero");

    // A value already on the grid stays there, however often the bounds are fitted again.
    plane.MinorGridSize(0.635);
    // 12.7 is 20 cells of 0.635, but the division in doubles may land a hair below 20. Cutting
    // that toward zero would lose a whole cell, and repeated fitting would creep inward; hence the
    // loop.
    plane.UpperRight({12.7, 12.7, 0});
    for (int i = 0; i < 3; ++i) {
        plane.UpdateBounds();
        ExpectPoint(plane.UpperRight(), 12.7, 12.7, "on the grid");
    }

    // A grid size that is not usable neither snaps nor divides.
    for (const double bad : {0.0, -1.0, std::nan("")}) {
        // NaN is in the list because each ordered comparison with it is false, so a plain test for
        // "zero or less" would let it through.
        plane.MinorGridSize(bad);
        plane.UpperRight({12.3, 5.5, 0});
        plane.UpdateBounds();
        EXPECT_TRUE(std::isfinite(plane.UpperRight().x)) << bad;
        EXPECT_NEAR(plane.UpperRight().x, 12.3, 1e-12) << bad;
        EXPECT_TRUE(std::isfinite(plane.PlaneRadius())) << bad;
    }
}

TEST_F(GroundPlaneTest, AutoResizeFitsTheRadiusToTheModelOnTheGrid) {
    TNxGroundPlane plane(ref);
    plane.MinorGridSize(1.0);
    plane.MajorGridSize(10);
    ASSERT_TRUE(plane.AutoResize());
    plane.BoundingBox(BBox()); // an empty model: the radius is one major cell
    plane.UpdateBounds();
    EXPECT_DOUBLE_EQ(plane.PlaneRadius(), 10.0);
    plane.BoundingBox(BBox({0, 0, 0}, {6, 8, 0})); // diagonal 10: 10 * 1.25 / 2 = 6.25, rounded to 6
    // No UpdateBounds stands between the new box and this line: the radius is fitted to the
    // current box when it is read.
    EXPECT_DOUBLE_EQ(plane.PlaneRadius(), 6.0);
    ExpectPoint(plane.LowerLeft(), -6, -6, "the radius square, whatever was stored");
    ExpectPoint(plane.UpperRight(), 6, 6, "the radius square");
    plane.SetSize(3.0); // ignored while auto resize is on
    EXPECT_DOUBLE_EQ(plane.PlaneRadius(), 6.0);
}

TEST_F(GroundPlaneTest, ValuesComeBackAsTheyWereSetAndTravelThroughTheDocument) {
    TNxGroundPlane plane(ref);
    // In doubles 0.29 * 100 comes out just under 29, and 0.57 * 100 just under 57. A percentage
    // kept as a fraction and cut to an integer would come back one too low for these.
    for (const int percent : {0, 7, 28, 29, 35, 57, 100}) {
        plane.Reflectance(percent);
        EXPECT_EQ(plane.Reflectance(), percent);
    }
    plane.Opacity(1.5f);
    EXPECT_EQ(plane.Opacity(), 1.0f);
    plane.Opacity(-1.0f);
    EXPECT_EQ(plane.Opacity(), 0.0f);

    // Parallel vectors span no frame. The front direction is kept and the up vector is replaced by
    // one at right angles to it.
    plane.SetFrontUpVector({0, 0, -1}, {0, 0, -2}); // parallel
    EXPECT_EQ(plane.FrontDirection(), BqGeVector3d(0, 0, -1));
    EXPECT_EQ(plane.UpDirection(), BqGeVector3d(0, 1, 0));

    GroundPlaneSetting setting;
    // The setting is filled from the plane first, so the fields not changed below carry valid
    // values into LoadPreference.
    plane.GetPreference(&setting);
    setting.offset = 2.5;
    setting.reflectance = 29;
    setting.majorGridSize = 5;
    setting.opacity = 0.25f;
    plane.LoadPreference(setting, ref);
    const JPxSceneOptions& options = styles->GetSceneOptions();
    EXPECT_EQ(options.GetGroundPlaneOffset(), 2.5);
    EXPECT_EQ(options.GetGroundPlaneMajor(), 5);
    EXPECT_EQ(options.GetGroundPlaneOpacity(), 0.25f);
    // A second plane on the same reference sees only what reached the document, which shows that
    // the values were not merely kept in the first plane.
    TNxGroundPlane again(ref);
    EXPECT_EQ(again.Reflectance(), 29);
    EXPECT_EQ(again.Offset(), 2.5);
    EXPECT_EQ(again.Opacity(), 0.25f);

    // Without a document the plane starts from a new document's options.
    TNxGroundPlane bare{PKeRef<JPxLocalStylesManager>()};
    // The expected values come from a fresh options object instead of literals, so the test still
    // holds when the defaults change.
    const JPxSceneOptions defaults;
    EXPECT_EQ(bare.MinorGridSize(), defaults.GetGroundPlaneMinor());
    EXPECT_EQ(bare.MajorGridSize(), defaults.GetGroundPlaneMajor());
    EXPECT_EQ(bare.FrontDirection(), BqGeVector3d(0, 0, -1));
}

TEST_F(GroundPlaneTest, FramesAreOrthonormalAndStayPutWhenAutoResizeIsSwitchedOff) {
    for (std::uint32_t orientation = 0; orientation < 6; ++orientation) {
        TNxGroundPlane plane(ref);
        // The box has a different extent on each side, so a plane put on the wrong side or axis
        // gives a wrong distance.
        plane.BoundingBox(BBox({-1, -2, -3}, {4, 5, 6}));
        plane.SetOrientation(TNxRenderParams::GroundPlaneOrientation(orientation), 0.5);
        plane.Update();
        const BqGeMatrix3d m = plane.GetMatrix();
        const BqGeVector3d x = m * BqGeVector3d::kXAxis, y = m * BqGeVector3d::kYAxis, z = m * BqGeVector3d::kZAxis;
        EXPECT_NEAR(x.length(), 1.0, 1e-12) << orientation;
        EXPECT_NEAR(y.length(), 1.0, 1e-12) << orientation;
        EXPECT_NEAR(x.dotProduct(y), 0.0, 1e-12) << orientation;
        // The triple product is 1 for a right-handed frame and -1 for a mirrored one, which the
        // length and angle checks would not notice.
        EXPECT_NEAR(x.crossProduct(y).dotProduct(z), 1.0, 1e-12) << "right-handed, " << orientation;
        // The plane lies just outside the model's box, at the offset, on the side its normal faces away from.
        const BqGePlane p = plane.GetPlane();
        const BqGePoint3d origin = m * BqGePoint3d::kOrigin;
        EXPECT_NEAR(p.signedDistanceTo(origin), 0.0, 1e-9) << orientation;
        double nearest = 1e9;
        for (int c = 0; c < 8; ++c) {
            // The three bits of c pick the maximum or minimum on each axis: c = 5 sets bits 0 and
            // 2 and gives (4, -2, 6).
            const BqGePoint3d corner(c & 1 ? 4 : -1, c & 2 ? 5 : -2, c & 4 ? 6 : -3);
            nearest = std::min(nearest, p.signedDistanceTo(corner));
        }
        // The distance is signed, so a nearest corner at +0.5 also proves that no corner lies
        // behind the plane. 0.5 is the offset passed to SetOrientation.
        EXPECT_NEAR(nearest, 0.5, 1e-9) << orientation;

        const BqGePlane before = plane.GetPlane();
        plane.AutoResize(false);
        plane.Update();
        // One point of the old plane lying on the new one, together with equal normals, means that
        // the plane has not moved.
        EXPECT_NEAR(plane.GetPlane().signedDistanceTo(before.pointOnPlane()), 0.0, 1e-9) << orientation;
        EXPECT_NEAR(plane.GetPlane().normal().dotProduct(before.normal()), 1.0, 1e-12) << orientation;
    }
}
