/*
 * Checks the attributes that change the modelling matrix by applying them to a recording draw
 * target, drawing short lines and comparing the recorded points with positions worked out
 * separately in the test. The usual order is target set-up, camera, modelling matrix, Apply, draw,
 * UnApply; world positions are stored at draw time, so they can still be read after the undo. The
 * randomised tests take cameras, matrices and points from a seeded generator and print the round
 * number on failure. Besides the geometry, the tests watch that the target's matrix, push depth
 * and event log come back balanced.
 */
#include "appearance/preferences/DisplayPreferences.h"
#include "graphics/GraphicsContext.h"
#include "module/ClientContext.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ViewPlacementAttrs.h"
#include "tndata/primattr/PrimAttrTestSupport.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {
// A test that needs random input builds its own instance, so the seed restarts and its rounds do
// not depend on which tests ran before. Within a test the values depend on the order of calls: one
// extra draw shifts all that follow.
struct RandomView {
    std::mt19937 rng{4242};
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    // Redraws until the vector is at least 0.2 long, so that normal() has a usable length to
    // divide by: (0.1, 0.1, 0.1) has length 0.17 and is rejected. The candidates fill a cube, not
    // a sphere, so directions towards its corners come up somewhat more often.
    BqGeVector3d Direction() {
        BqGeVector3d v;
        do
            v.set(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        while (v.length() < 0.2);
        return v.normal();
    }
    // r is half the edge of a cube, not a radius: Point(1.0) can lie up to 1.73 from the origin.
    BqGePoint3d Point(double r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
    /// A camera looking at a point near the origin from a random side, parallel or perspective.
    void Aim(RecordingDrawTarget& target) {
        // Runs before SetCamera below, so whatever the set-up puts on the target, the random
        // camera is the one left in force.
        PrimAttrTest::SetUpTarget(target);
        QGxWorldCamera camera;
        const BqGePoint3d at = Point(1.0);
        BqGeVector3d up = Direction();
        const BqGeVector3d toEye = Direction();
        // Both are unit vectors, so this length is the sine of the angle between them. Below 0.1,
        // within about 6 degrees of parallel or opposite, up hardly fixes the roll of the camera,
        // and a perpendicular replaces it.
        if (up.crossProduct(toEye).length() < 0.1)
            up = toEye.perpVector();
        camera.SetView(at + toEye * Uniform(5, 20), at, up);
        camera.SetViewExtents(Uniform(4, 12), Uniform(3, 9));
        // Negative because the view looks down -z. The point looked at is 5 to 20 in front of the
        // eye, well between the two limits.
        camera.SetDepthLimits(-0.5, -200.0);
        camera.SetPerspective(std::uniform_int_distribution<int>(0, 1)(rng) == 1);
        target.SetCamera(camera);
    }
    /// A rotation, uniform scaling and translation.
    BqGeMatrix3d Placement() {
        // Applied right to left: a point is scaled, then rotated, then moved by up to 2 units. The
        // scaling has to stay uniform, because the billboard test describes the whole matrix by
        // the single number model.scale().
        return BqGeMatrix3d::translation(Direction() * Uniform(0, 2)) *
               BqGeMatrix3d::rotation(Uniform(0, 6.28), Direction()) * BqGeMatrix3d::scaling(Uniform(0.5, 2));
    }
};

// Vertex 0 is the start of a drawn line and vertex 1 its end. at() throws when nothing was
// recorded, so a lost draw fails the test instead of reading past the end.
BqGePoint3d WorldOf(const RecordingDrawTarget& target, std::size_t primitive, std::size_t vertex) {
    return target.m_primitives.at(primitive).m_world.at(vertex);
}

/// A client context whose placement target is missing.
class NoPlacementClient : public TNxSVxClientContext {
public:
    void OnViewCreated() override {}
    void OnViewDestroyed() override {}
    void OnDocumentActivated() override {}
    void OnDocumentDeactivated() override {}
    double GetTolerance() override { return 1e-6; }
    // The answer this class exists for; PlacementClient further down derives from it and replaces
    // just this one.
    TNxGraphicsContext* GetPlacementGraphicsContext() override { return nullptr; }
    PKeRef<PKeIDed> GetActiveObject() override { return {}; }
    bool IsInteractive() override { return false; }
    TNxGraphicsContext* GetGraphicsContext(int) override { return nullptr; }
    bool IsPrinting() override { return false; }
};
} // namespace

// Draws the model's x and y unit vectors from the anchor while the billboard is in force. They
// must come out along the camera's right and up axes, lengthened by the model's scale but without
// its rotation, whatever camera and matrix the round has drawn.
TEST_F(PrimAttrTest, BillboardsFaceTheViewerOverRandomCameras) {
    RandomView view;
    for (int round = 0; round < 100; ++round) {
        RecordingDrawTarget target;
        view.Aim(target);
        const BqGeMatrix3d model = view.Placement();
        target.SetModelingMatrix(model);
        const BqGePoint3d anchor = view.Point(3.0);
        SmartPtr<TNxPrimitiveAttr> billboard = Make<TNxBillboardPrimAttr>(anchor, 1);
        TNxPrimAttrCtx ctx;
        // With a non-scalable in force the scaling is about the anchor; without one the scaled anchor
        // is moved back by the anchor itself.
        const bool nonScalable = round % 2 == 0;
        // Goes into the context alone and is not applied to the target, so the billboard finds a
        // non-scalable in force while the matrix and the event log show the billboard's own work.
        // It needs no undo, since the context ends with the round.
        if (nonScalable)
            ctx.Push(SmartPtr<TNxPrimitiveAttr>(Make<TNxNonScalablePrimAttr>(1)));
        billboard->Apply(&target, &ctx);
        target.DrawLine(anchor, anchor + BqGeVector3d(1, 0, 0));
        target.DrawLine(anchor, anchor + BqGeVector3d(0, 1, 0));
        billboard->UnApply(&target, &ctx);
        BqGePoint3d eye;
        BqGeVector3d cx, cy, cz;
        // The viewing matrix takes world to eye space, so the columns of its inverse are the eye
        // position and the camera's right, up and backward axes in world space.
        target.GetDirectCamera().GetViewingMatrix().inverse().getCoordSystem(eye, cx, cy, cz);
        const double scale = model.scale();
        // Scaling takes the anchor to scale * anchor and moving back takes off one anchor, which
        // leaves (scale - 1) * anchor, laid out along the camera's axes because the billboard has
        // turned the model. With scale 2 and anchor (1, 0, 0) the point drifts one unit to the
        // viewer's right.
        const BqGeVector3d drift =
            nonScalable ? BqGeVector3d()
                        : (cx.normal() * anchor.x + cy.normal() * anchor.y + cz.normal() * anchor.z) * (scale - 1.0);
        EXPECT_TRUE(WorldOf(target, 0, 0).isEqualTo(model * anchor + drift, BqGeTol(1e-9, 1e-9))) << round;
        // Taking the start point away removes the anchor's position, so these two check direction
        // and length independently of the drift.
        const BqGeVector3d x = WorldOf(target, 0, 1) - WorldOf(target, 0, 0);
        const BqGeVector3d y = WorldOf(target, 1, 1) - WorldOf(target, 1, 0);
        EXPECT_TRUE(x.isEqualTo(cx.normal() * scale, BqGeTol(1e-9, 1e-9))) << round;
        EXPECT_TRUE(y.isEqualTo(cy.normal() * scale, BqGeTol(1e-9, 1e-9))) << round;
        EXPECT_TRUE(target.GetModelingMatrix().isEqualTo(model));
        // The push has to come before the rendering context is applied, so that the undo can
        // return to the state from before the billboard.
        EXPECT_EQ(target.m_events.front(), "Push 0x00000002 0x00000000");
        EXPECT_EQ(target.m_events[1], "Apply <ImmediateRendering>");
    }
}

// A segment of length size at the fixed point must cover extent pixels, times the preference, at
// whatever distance and in whichever projection it is seen.
TEST_F(PrimAttrTest, NonScalablesKeepTheirPixelSizeOverRandomCameras) {
    RandomView view;
    const double preference = TNxDisplayPreferences::GetDisplayPreferences()->GetScreenSpaceScale(0);
    for (int round = 0; round < 100; ++round) {
        RecordingDrawTarget target;
        view.Aim(target);
        // Half a unit from the camera's target keeps the origin at least 4.5 in front of the eye,
        // and off the view centre in general, so that a scaling about the wrong point would move
        // it.
        const BqGePoint3d origin = target.GetDirectCamera().GetTarget() + view.Direction() * 0.5;
        const double extent = view.Uniform(10, 60);
        const double size = view.Uniform(0.001, 0.01);
        SmartPtr<TNxPrimitiveAttr> fixed = Make<TNxNonScalablePrimAttr>(extent, origin, size, 1);
        TNxPrimAttrCtx ctx;
        fixed->Apply(&target, &ctx);
        BqGePoint3d eye;
        BqGeVector3d cx, cy, cz;
        target.GetDirectCamera().GetViewingMatrix().inverse().getCoordSystem(eye, cx, cy, cz);
        // Runs along the camera's right axis, so it lies parallel to the screen and its pixel
        // length is not shortened by the view angle.
        target.DrawLine(origin, origin + cx.normal() * size);
        fixed->UnApply(&target, &ctx);
        const BqGePoint3d a = target.WorldToDevice(WorldOf(target, 0, 0));
        const BqGePoint3d b = target.WorldToDevice(WorldOf(target, 0, 1));
        EXPECT_TRUE(a.isEqualTo(target.WorldToDevice(origin), BqGeTol(1e-6, 1e-6))) << round; // the fixed point
        // The tolerance is a thousandth of the extent: 0.01 pixel for an extent of 10, 0.06 for
        // 60.
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), extent * preference, extent * 1e-3) << round;
        EXPECT_EQ(target.GetPushDepth(), 0);
    }
}

TEST_F(PrimAttrTest, NonScalableScaleGuards) {
    RecordingDrawTarget target;
    SetUpTarget(target);
    struct Case {
        const char* what;
        double extent;
        double size;
    };
    for (const Case& c : {Case{"no extent", 0.0, 1.0}, Case{"no size", 20.0, 0.0}, Case{"nan", NAN, 1.0}}) {
        SmartPtr<TNxNonScalablePrimAttr> attr = Make<TNxNonScalablePrimAttr>(c.extent, BqGePoint3d(1, 2, 3), c.size, 1);
        // Starts as a scaling by 7, so an early return that leaves the output argument alone would
        // be noticed: these inputs must write the identity.
        BqGeMatrix3d scale = BqGeMatrix3d::scaling(7.0);
        attr->ComputeScaleMatrix(&target, scale);
        EXPECT_TRUE(scale.isEqualTo(BqGeMatrix3d::kIdentity)) << c.what;
    }
    // 1 model unit is 100 pixels here: extent 20 of size 1 scales by 0.2 times the preference.
    SmartPtr<TNxNonScalablePrimAttr> attr = Make<TNxNonScalablePrimAttr>(20.0, BqGePoint3d::kOrigin, 1.0, 1);
    BqGeMatrix3d scale;
    attr->ComputeScaleMatrix(&target, scale);
    EXPECT_NEAR(scale.entry[0][0], 0.2 * TNxDisplayPreferences::GetDisplayPreferences()->GetScreenSpaceScale(0), 1e-12);
    // The two values just outside the range, one on either side; neither may stick as the index.
    for (int bad : {-1, TNxNonScalablePrimAttr::GetMaxScaleIndex() + 1}) {
        attr->SetScaleIndex(bad);
        EXPECT_EQ(attr->GetScaleIndex(), 0);
    }
    attr->SetScaleIndex(2);
    EXPECT_EQ(attr->GetScaleIndex(), 2);
    attr->SetOriginSizeFlag(true);
    EXPECT_TRUE(attr->IsOriginSizeAttrEnabled());
    // Index and flags are not compared.
    SmartPtr<TNxNonScalablePrimAttr> plain = Make<TNxNonScalablePrimAttr>(20.0, BqGePoint3d::kOrigin, 1.0, 5);
    // By now attr has index 2 and the origin-size flag set, and the last constructor arguments are
    // 1 and 5. What still agrees is extent, origin and size.
    EXPECT_TRUE(attr->IsEqual(*plain));
}

// Places a model point on a pixel given as an offset from one of the four viewport corners, then
// checks where a line drawn at that point lands on the device.
TEST_F(PrimAttrTest, ViewPlacedAnchorsLandOnTheirPixel) {
    RandomView view;
    for (int round = 0; round < 100; ++round) {
        RecordingDrawTarget target;
        view.Aim(target);
        target.SetModelingMatrix(view.Placement());
        // Starts below zero so that some offsets are negative and lie outside the viewport.
        const BqGePoint2d screen(view.Uniform(-5, 300), view.Uniform(-5, 300));
        const auto corner = static_cast<TNxViewPlacementPrimAttrType::EAnchorRelativeTo>(round % 4);
        const BqGePoint3d anchor = view.Point(2.0);
        SmartPtr<TNxPrimitiveAttr> placed = Make<TNxViewPlacementPrimAttr>(screen, anchor, corner, 1);
        TNxPrimAttrCtx ctx;
        placed->Apply(&target, &ctx);
        // A line of no length: only the position of the anchor matters.
        target.DrawLine(anchor, anchor);
        placed->UnApply(&target, &ctx);
        // Whole pixels, cut towards zero: -3.7 becomes -3, where rounding down would give -4.
        const double x = std::trunc(screen.x), y = std::trunc(screen.y);
        // Odd corners measure from the right edge of the 800 by 600 viewport, corners 2 and 3 from
        // the bottom. Offset (10.9, 20.4) from corner 3 gives (790, 580).
        const BqGePoint3d want(corner % 2 ? 800 - x : x, corner >= 2 ? 600 - y : y, 0.001);
        const BqGePoint3d got = target.WorldToDevice(WorldOf(target, 0, 0));
        EXPECT_NEAR(got.x, want.x, 1e-6) << round;
        EXPECT_NEAR(got.y, want.y, 1e-6) << round;
        EXPECT_EQ(target.GetPushDepth(), 0);
    }
    // The relative form measures in fractions of the viewport.
    RecordingDrawTarget target;
    SetUpTarget(target, true);
    SmartPtr<TNxPrimitiveAttr> half = Make<TNxRelativeViewPlacementPrimAttr>(
        BqGePoint2d(0.5, 0.5), BqGePoint3d(3, 1, 2), TNxViewPlacementPrimAttrType::eLeftTop, 1);
    TNxPrimAttrCtx ctx;
    half->Apply(&target, &ctx);
    target.DrawLine(BqGePoint3d(3, 1, 2), BqGePoint3d(3, 1, 2));
    half->UnApply(&target, &ctx);
    const BqGePoint3d got = target.WorldToDevice(WorldOf(target, 0, 0));
    // 0.5 * 800 = 400 across and 0.5 * 600 = 300 down.
    EXPECT_NEAR(got.x, 400, 1e-6);
    EXPECT_NEAR(got.y, 300, 1e-6);
}

TEST_F(PrimAttrTest, DisabledViewPlacementSetsTheIdentity) {
    RecordingDrawTarget target;
    SetUpTarget(target);
    // Anything but the identity, so that a disabled placement that merely kept the current matrix
    // would fail the next check.
    target.SetModelingMatrix(BqGeMatrix3d::translation({4, 5, 6}));
    SmartPtr<TNxViewPlacementPrimAttr> placed =
        Make<TNxViewPlacementPrimAttr>(BqGePoint2d(10, 20), BqGePoint3d(1, 1, 1));
    placed->SetEnabled(false);
    TNxPrimAttrCtx ctx;
    placed->Apply(&target, &ctx);
    EXPECT_TRUE(target.GetModelingMatrix().isEqualTo(BqGeMatrix3d::kIdentity));
    placed->UnApply(&target, &ctx);
    // Disabled, the attribute still pushes and pops, which is what brings the translation back,
    // but it applies no rendering context.
    EXPECT_EQ(target.m_events, (std::vector<std::string>{"Push 0x00000002 0x00000000", "Pop"}));
    EXPECT_TRUE(target.GetModelingMatrix().isEqualTo(BqGeMatrix3d::translation({4, 5, 6})));
    // Without a placement target there is nothing to place on: the identity.
    QGxWorldCamera camera;
    EXPECT_TRUE(placed->GetViewPlacementXform(camera, BqGeMatrix3d::kIdentity).isEqualTo(BqGeMatrix3d::kIdentity));
    NoPlacementClient client;
    EXPECT_TRUE(placed->GetViewPlacementXform(camera, BqGeMatrix3d::kIdentity).isEqualTo(BqGeMatrix3d::kIdentity));
}

TEST_F(PrimAttrTest, ViewPlacementXformUsesThePlacementTargetWithTheGivenCamera) {
    // The placement context's target keeps its own camera and viewport; the camera passed only sets the
    // modelling matrix the placement is computed under.
    class PlacementClient : public NoPlacementClient {
    public:
        // Not owned. The context it points to is declared before the client and so outlives it.
        TNxGraphicsContext* gc = nullptr;
        TNxGraphicsContext* GetPlacementGraphicsContext() override { return gc; }
    };
    RecordingDrawTarget target;
    SetUpTarget(target, true);
    const BqGeMatrix3d before = BqGeMatrix3d::translation({4, 5, 6});
    target.SetModelingMatrix(before);
    TNxGraphicsContext gc;
    gc.GetDrawTargetStack().Push(&target, false);
    // The attribute is not handed this client; having one alive is enough for it to reach the
    // placement context.
    PlacementClient client;
    client.gc = &gc;

    QGxWorldCamera camera;
    camera.SetView(BqGePoint3d(3, -7, 2), BqGePoint3d(1, 1, 0), BqGeVector3d(0, 0, 1));
    const BqGeMatrix3d viewing = camera.GetViewingMatrix();
    const BqGePoint3d anchor(1, 2, 3);
    // 10.9 is cut to 10, which gives 790 below; rounding to 11 would give 789.
    SmartPtr<TNxViewPlacementPrimAttr> placed =
        Make<TNxViewPlacementPrimAttr>(BqGePoint2d(10.9, 20), anchor, TNxViewPlacementPrimAttrType::eRightBottom, 1);
    // If this argument entered the result, the diagonal checked below would be 3 instead of 1.
    const BqGeMatrix3d unused = BqGeMatrix3d::scaling(3.0);
    const BqGeMatrix3d xform = placed->GetViewPlacementXform(camera, unused);

    // The anchor lands on device point (800 - 10, 600 - 20) of the placement target.
    const BqGePoint3d device = target.WorldToDevice(xform * anchor);
    EXPECT_NEAR(device.x, 790, 1e-6);
    EXPECT_NEAR(device.y, 580, 1e-6);
    EXPECT_NEAR(device.z, 0.001, 1e-9);
    // Seen through the camera, the transform is a pure translation.
    const BqGeMatrix3d inView = viewing * xform;
    // Covers the rotation and scale block alone. Its being the identity means the model's axes
    // coincide with the camera's at unit scale; the translation is pinned by the device point
    // above.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(inView.entry[r][c], r == c ? 1.0 : 0.0, 1e-9) << r << c;
    // The target is left as it was found, without the placement's context in force.
    EXPECT_TRUE(target.GetModelingMatrix().isEqualTo(before));
    EXPECT_EQ(target.GetPushDepth(), 0);
    // One push and pop pair is what Apply and UnApply record by themselves, as the previous test
    // shows; the other pair is added by GetViewPlacementXform. The rendering context comes off
    // last, after both pops.
    EXPECT_EQ(target.m_events,
              (std::vector<std::string>{"Push 0x00000002 0x00000000", "Push 0x00000002 0x00000000",
                                        "Apply <ImmediateRendering>", "Pop", "Pop", "UnApply <ImmediateRendering>"}));

    // Disabled, it gives the identity and balances its pushes.
    target.m_events.clear();
    placed->SetEnabled(false);
    EXPECT_TRUE(placed->GetViewPlacementXform(camera, unused).isEqualTo(BqGeMatrix3d::kIdentity));
    EXPECT_EQ(target.m_events,
              (std::vector<std::string>{"Push 0x00000002 0x00000000", "Push 0x00000002 0x00000000", "Pop", "Pop"}));
    EXPECT_TRUE(target.GetModelingMatrix().isEqualTo(before));
    gc.GetDrawTargetStack().Pop();
}

TEST_F(PrimAttrTest, RelativePositionScalesByTheViewport) {
    RecordingDrawTarget target;
    SetUpTarget(target);
    SmartPtr<TNxPrimitiveAttr> relative = Make<TNxRelativePositionPrimAttr>();
    TNxPrimAttrCtx ctx;
    relative->Apply(&target, &ctx);
    target.DrawLine(BqGePoint3d(0.5, 0.25, 1), BqGePoint3d(0, 0, 0));
    relative->UnApply(&target, &ctx);
    // x is a fraction of the width and y of the height: 0.5 * 800 = 400 and 0.25 * 600 = 150. z
    // passes through unchanged.
    EXPECT_TRUE(WorldOf(target, 0, 0).isEqualTo(BqGePoint3d(400, 150, 1)));
}

TEST_F(PrimAttrTest, AnnotationTextIsAlwaysReadable) {
    // A camera on +z looking down -z: x to the right, y up.
    const BqGeMatrix3d viewing = BqGeMatrix3d::kIdentity;
    struct Case {
        const char* what;
        BqGeMatrix3d model;
    };
    // Left as they stand, the second and fourth models would show their back (normal.z = -1) and
    // the third would give reading.x + up.y = -2. The last is the borderline: the text runs up the
    // screen and the sum is practically 0.
    const Case cases[] = {
        {"facing the viewer", BqGeMatrix3d::kIdentity},
        {"seen from behind", BqGeMatrix3d::rotation(std::numbers::pi, BqGeVector3d::kYAxis)},
        {"upside down", BqGeMatrix3d::rotation(std::numbers::pi, BqGeVector3d::kZAxis)},
        {"behind and upside down", BqGeMatrix3d::rotation(std::numbers::pi, BqGeVector3d::kXAxis)},
        {"vertical reading", BqGeMatrix3d::rotation(std::numbers::pi / 2, BqGeVector3d::kZAxis)},
    };
    for (const Case& c : cases) {
        // The fixed point lies off the model's origin, so turning about the wrong point would
        // shift it.
        SmartPtr<TNx3DAAlwaysReadablePrimAttr> readable =
            Make<TNx3DAAlwaysReadablePrimAttr>(BqGePoint3d(1, 0, 0), BqGeVector3d(1, 0, 0), 1);
        const BqGeMatrix3d m = readable->GetAlwaysReadableXform(viewing, c.model, BqGeMatrix3d::kIdentity);
        const BqGeVector3d reading = viewing * (m * BqGeVector3d::kXAxis);
        const BqGeVector3d up = viewing * (m * BqGeVector3d::kYAxis);
        const BqGeVector3d normal = viewing * (m * BqGeVector3d::kZAxis);
        EXPECT_GE(normal.z, 0.0) << c.what;         // the front faces the viewer
        // For text that faces the viewer and is turned by t in the screen plane, the sum is 2 cos
        // t, so it stays non-negative up to a quarter turn either way.
        EXPECT_GE(reading.x + up.y, 0.0) << c.what; // neither mirrored nor upside down
        EXPECT_TRUE((m * BqGePoint3d(1, 0, 0)).isEqualTo(c.model * BqGePoint3d(1, 0, 0)))
            << c.what; // turns about its origin
    }
}

TEST_F(PrimAttrTest, AnnotationPlacementsFollowTheDisplayPreferences) {
    RecordingDrawTarget target;
    SetUpTarget(target);
    const BqGeMatrix3d model = BqGeMatrix3d::rotation(0.3, BqGeVector3d::kXAxis);
    target.SetModelingMatrix(model);
    // Preconditions of the checks below: the attributes are expected to leave the matrix alone
    // under these settings, so the test stops here if the defaults differ.
    ASSERT_EQ(TNxDisplayPreferences::Get3daDisplayOption(), 1u);
    ASSERT_TRUE(TNxDisplayPreferences::Is3daScaled());
    SmartPtr<TNxPrimitiveAttr> billboard = Make<TNx3DABillboardPrimAttr>(BqGePoint3d(1, 2, 3), 1);
    SmartPtr<TNxPrimitiveAttr> fixed = Make<TNx3DANonScalablePrimAttr>(20.0, BqGePoint3d(1, 2, 3), 1.0, 1);
    TNxPrimAttrCtx ctx;
    // Borrowed pointers; the smart pointers above hold both attributes beyond the loop. The
    // context is shared, so the first must be fully undone before the second is applied.
    for (TNxPrimitiveAttr* attr : {billboard.Get(), fixed.Get()}) {
        attr->Apply(&target, &ctx);
        EXPECT_TRUE(target.GetModelingMatrix().isEqualTo(model));
        attr->UnApply(&target, &ctx);
        EXPECT_EQ(target.GetPushDepth(), 0);
    }
}
