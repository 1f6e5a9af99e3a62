/*
 * Checks how QGxCurve and QGxCurve2 turn circles into point lists. The first test gives a target a
 * viewport and camera, tessellates, and measures how far the chords stray from the circle at two
 * zoom levels. The second binds a 2D curve to one arc after another and watches the stored points
 * come and go.
 */
#include "qg/Curve.h"

#include "bqge/CircArc2d.h"
#include "bqge/CircArc3d.h"
#include "support/RecordingDrawTarget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double MaxChordError(const std::vector<QGxPoint3f>& pts, const BqGePoint3d& centre, double radius) {
    // The middle of each chord lies inside the circle by the chord's deviation.
    double worst = 0.0;
    // Writing i + 1 < size() keeps an empty list out of the loop, where size() - 1 would wrap
    // round.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const BqGePoint3d a = pts[i].ToPoint3d(), b = pts[i + 1].ToPoint3d();
        const BqGePoint3d mid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
        worst = std::max(worst, radius - mid.distanceTo(centre));
    }
    return worst;
}

TEST(Curve, TessellatesWithinHalfAPixelAndFinerWhenZoomedIn) {
    const BqGeCircArc3d circle(BqGePoint3d(1, 2, 0), BqGeVector3d::kZAxis, 2.0);
    QGxCurve curve(&circle, 0.0, false);
    RecordingDrawTarget t;
    t.SetViewport(CRect(0, 0, 400, 400));
    QGxCamera cam(10.0, 10.0); // 40 pixels per unit
    cam.SetView(BqGePoint3d(1, 2, 5), BqGePoint3d(1, 2, 0), BqGeVector3d::kYAxis);
    t.SetCamera(cam);
    const std::vector<QGxPoint3f> coarse = curve.Tessellate(t);
    ASSERT_GT(coarse.size(), 8u);
    // Half a pixel is 0.0125 units here, which a circle of radius 2 meets with about 29 chords; at
    // 400 pixels per unit it takes about 89.
    EXPECT_LE(MaxChordError(coarse, circle.center(), 2.0), 0.5 / 40.0 + 1e-6);
    for (const QGxPoint3f& p : coarse)
        EXPECT_NEAR(p.ToPoint3d().distanceTo(circle.center()), 2.0, 1e-5);
    EXPECT_EQ(coarse.front(), coarse.back()) << "a full circle closes";

    cam.SetViewExtents(1.0, 1.0); // 400 pixels per unit
    t.SetCamera(cam);
    const std::vector<QGxPoint3f> fine = curve.Tessellate(t);
    EXPECT_GT(fine.size(), coarse.size() * 3 / 2);
    EXPECT_LE(MaxChordError(fine, circle.center(), 2.0), 0.5 / 400.0 + 1e-6);

    // The recording target draws the tessellation, and the fan when filled.
    curve.SetFilled(true);
    QGxCurve copy;
    copy = curve;
    EXPECT_TRUE(copy.IsFilled());
    t.DrawCurve(copy);
    // The zoomed-in camera is still set, so the copy yields as many points as fine: n points give
    // n - 1 lines and a fan of n - 2 triangles.
    EXPECT_EQ(t.OfKind(RecordedPrimitive::eLine).size(), fine.size() - 1);
    EXPECT_EQ(t.OfKind(RecordedPrimitive::eTriangle).size(), fine.size() - 2);
}

TEST(Curve, RebindsWithoutOwning) {
    // Both arcs are declared before the curve that points at them, so they outlive it.
    const BqGeCircArc2d small(BqGePoint2d(0, 0), 1.0);
    const BqGeCircArc2d far(BqGePoint2d(100, 0), 1.0);
    QGxCurve2 curve(&small, 0.01, false);
    EXPECT_EQ(curve.GetCurve(), &small);
    ASSERT_FALSE(curve.Tessellate(0.01).empty());
    for (const QGxPoint3f& p : curve.GetPoints())
        EXPECT_EQ(p.z, 0.0f);
    curve.SetCurve(&far);
    EXPECT_TRUE(curve.GetPoints().empty()) << "rebinding drops the tessellation";
    EXPECT_EQ(curve.GetCurve(), &far);

    QGxDrawTarget t;
    t.SetViewport(CRect(0, 0, 100, 100));
    curve.SetCurve(nullptr);
    EXPECT_TRUE(curve.Tessellate(t).empty());
}

} // namespace
