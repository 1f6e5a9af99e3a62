/*
 * Tests the box, ray, scale and context helpers of TNxDataUtil through the GraphicsTest fixture.
 * The geometry cases compare results with hand-computed numbers or with a plain corner-by-corner
 * reference. The last three cases work on process-wide state instead: the global graphics context,
 * the server flag, the driver type and the client-context singleton. For those the order of
 * construction, TerminateClass and destruction is itself what is checked.
 */
#include "graphics/DataUtil.h"

#include "graphics/GraphicsContext.h"
#include "module/ClientContext.h"
#include "qg/DrawTarget.h"
#include "scene/BBox.h"
#include "tndata/graphics/GraphicsTest.h"
#include "wbx/Host.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using DataUtil = GraphicsTest;

TEST_F(DataUtil, TransformsBoxesByTheirCorners) {
    const BBox unit({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(TNxDataUtil::BBoxTransformBy(unit, BqGeMatrix3d::kIdentity), unit);
    EXPECT_TRUE(TNxDataUtil::BBoxTransformBy(BBox(), BqGeMatrix3d::rotation(1.0, {0, 0, 1})).IsEmpty());
    // A 45 degree turn about z sends corner (1, 0) to (0.707, 0.707), (0, 1) to (-0.707, 0.707)
    // and (1, 1) to (0, 1.414). The new box therefore spans x from -0.707 to 0.707 and reaches y =
    // 1.414, while z is untouched.
    const BBox turned = TNxDataUtil::BBoxTransformBy(unit, BqGeMatrix3d::rotation(std::numbers::pi / 4, {0, 0, 1}));
    const double half = std::sqrt(0.5);
    EXPECT_NEAR(turned.Min().x, -half, 1e-12);
    EXPECT_NEAR(turned.Max().x, half, 1e-12);
    EXPECT_NEAR(turned.Max().y, 2 * half, 1e-12);
    EXPECT_NEAR(turned.Max().z, 1.0, 1e-12);

    // Coordinates are cut towards zero, not floored or rounded: -0.7 becomes 0, 1.9 becomes 1 and
    // 4.99 becomes 4. The box's minimum y lands in top and its maximum y in bottom.
    const CRect rect = TNxDataUtil::BBoxToCRect(BBox({-0.7, 1.9, 0}, {3.2, 4.99, 0}));
    EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}), std::vector<LONG>({0, 1, 3, 4}));
    EXPECT_TRUE(TNxDataUtil::BBoxToCRect(BBox()).IsRectNull());
}

TEST_F(DataUtil, ATransformedBoxIsTheBoxOfItsMappedCornersBitForBit) {
    // The corners mapped one by one, in the order x, then y, then z varies fastest last.
    const auto byCorners = [](const BBox& box, const BqGeMatrix3d& m) {
        BBox out;
        // The bits of i choose the corner: bit 0 takes the maximum x, bit 1 the maximum y, bit 2
        // the maximum z, so i = 5 is (max, min, max). The order matters for the bitwise check,
        // because which of two tied values such as -0.0 and 0.0 survives can depend on which came
        // first.
        for (int i = 0; i < 8; ++i)
            out.Extend(m * BqGePoint3d(i & 1 ? box.Max().x : box.Min().x, i & 2 ? box.Max().y : box.Min().y,
                                       i & 4 ? box.Max().z : box.Min().z));
        return out;
    };
    // Compares bytes because == would hide what matters here: it calls -0.0 and 0.0 equal, and a
    // NaN unequal to itself.
    const auto same = [](const BBox& a, const BBox& b) {
        const BqGePoint3d pa[2] = {a.Min(), a.Max()}, pb[2] = {b.Min(), b.Max()};
        return std::memcmp(pa, pb, sizeof pa) == 0;
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-3, 3);
    const double inf = std::numeric_limits<double>::infinity();
    // Hand-picked extremes: a box that differs from a point only in the sign of its zeros, one
    // infinite along x, where a zero matrix entry times infinity gives NaN, and one with a -0.0
    // bound.
    std::vector<BBox> boxes = {BBox({-0.0, -0.0, -0.0}, {0.0, 0.0, 0.0}), BBox({-inf, 0, 0}, {inf, 1, 1}),
                               BBox({-1, -2, -3}, {-0.5, -0.0, 4})};
    for (int i = 0; i < 20; ++i) {
        const BqGePoint3d a(d(rng), d(rng), d(rng)), b(d(rng), d(rng), d(rng));
        boxes.emplace_back(BqGePoint3d(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                           BqGePoint3d(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
    }
    std::vector<BqGeMatrix3d> matrices = {BqGeMatrix3d::scaling(-1.0), BqGeMatrix3d::translation({-0.0, 0.0, 2})};
    // Points are multiplied from the right, so each matrix scales first, then rotates, then
    // translates. The axis has a fixed z of 1 and so cannot have zero length when normal() divides
    // by it. Scale factors may be negative and mirror the box.
    for (int i = 0; i < 20; ++i)
        matrices.push_back(BqGeMatrix3d::translation({d(rng), d(rng), d(rng)}) *
                           BqGeMatrix3d::rotation(d(rng), BqGeVector3d(d(rng), d(rng), 1).normal()) *
                           BqGeMatrix3d::scaling(d(rng)));
    BqGeMatrix3d projective = matrices.back();
    // With this entry w is 1 + 0.25 z, so a corner at z = 2 is divided by 1.5. The boxes here keep
    // z between -3 and 4, which holds w between 0.25 and 2 and away from zero.
    projective.entry[3][2] = 0.25; // a perspective divide
    matrices.push_back(projective);
    // Small whole numbers and signed zeros tie corners and make bounds of zero; huge ones overflow.
    const double small[] = {-2.0, -1.0, -0.0, 0.0, 1.0, 2.0};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(small) - 1);
    for (int i = 0; i < 40; ++i) {
        BqGeMatrix3d m;
        // Only the first three rows are filled, so these matrices keep the default fourth row.
        // Every tenth one is multiplied by 1e308, and an entry of 2.0 then already exceeds the
        // largest double and becomes infinite.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m.entry[r][c] = small[pick(rng)] * (i % 10 == 9 ? 1e308 : 1.0);
        matrices.push_back(m);
        const BqGePoint3d a(small[pick(rng)], small[pick(rng)], small[pick(rng)]);
        const BqGePoint3d b(small[pick(rng)], small[pick(rng)], small[pick(rng)]);
        boxes.emplace_back(BqGePoint3d(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                           BqGePoint3d(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
    }
    for (const BqGeMatrix3d& m : matrices)
        for (const BBox& box : boxes)
            EXPECT_TRUE(same(TNxDataUtil::BBoxTransformBy(box, m), byCorners(box, m)));
}

TEST_F(DataUtil, SpanningRayRunsAlongTheDirection) {
    BqGePoint3d entry, exit;
    const BBox box({0, 0, 0}, {2, 1, 1});
    // Starting at x = 5, the direction meets x = 2 after 3 steps, at y = 0.8, and x = 0 after 5,
    // at y = 1.0.
    ASSERT_TRUE(TNxDataUtil::GetSpanningRay(box, {5, 0.5, 0.5}, {-1, 0.1, 0}, entry, exit));
    EXPECT_NEAR(entry.x, 2.0, 1e-12);
    EXPECT_NEAR(exit.x, 0.0, 1e-12);
    // A positive dot product proves that exit lies further along the direction than entry; swapped
    // points would make it negative.
    EXPECT_GT((exit - entry).dotProduct(BqGeVector3d(-1, 0.1, 0)), 0.0);
}

TEST_F(DataUtil, DeviceToWorldAtPointUnderBothProjections) {
    QGxDrawTarget target;
    target.SetViewport(CRect(0, 0, 200, 100));
    QGxCamera camera(4.0, 2.0);
    target.SetCamera(camera);
    // A view 4 units wide on 200 pixels gives 0.02 units a pixel, so 50 pixels span 1.0. Without
    // perspective the depth of the point must not change that.
    for (const BqGePoint3d& at : {BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0.5, -3)})
        EXPECT_NEAR(TNxDataUtil::DeviceToWorldAtPoint(&target, 50.0, at), 1.0, 1e-9);

    camera.SetPerspective(true);
    target.SetCamera(camera);
    const double near = TNxDataUtil::DeviceToWorldAtPoint(&target, 10.0, {0, 0, 2});
    const double far = TNxDataUtil::DeviceToWorldAtPoint(&target, 10.0, {0, 0, -2});
    EXPECT_GT(far, near) << "further away a pixel spans more";
    // At the eye the viewing distance is zero, so no particular scale is expected, only a finite
    // one.
    const double atEye = TNxDataUtil::DeviceToWorldAtPoint(&target, 10.0, camera.GetPosition());
    EXPECT_TRUE(std::isfinite(atEye));
}

TEST_F(DataUtil, PickRayFollowsTheProjection) {
    QGxEyepointCamera camera(2.0, 2.0);
    EXPECT_EQ(TNxDataUtil::GetPickRayDir({1, 1, 0}, &camera), camera.GetViewDirection());
    camera.SetPerspective(true);
    // A 45 degree ray fits an eye at (0, 0, 5.5): the way to (0, 5.5, 0) is (0, 5.5, -5.5), which
    // has equal y and -z once normalised.
    const BqGeVector3d dir = TNxDataUtil::GetPickRayDir({0, 5.5, 0}, &camera);
    EXPECT_NEAR(dir.length(), 1.0, 1e-12);
    EXPECT_NEAR(dir.y, -dir.z, 1e-12);
}

TEST_F(DataUtil, GlobalContextIsRegisteredAndMadeAnew) {
    TNxGraphicsContext& gc = TNxDataUtil::GetGlobalGraphicsContext();
    EXPECT_EQ(&gc, &TNxDataUtil::GetGlobalGraphicsContext());
    EXPECT_TRUE(TNxGraphicsContext::IsGlobalGC(&gc));
    EXPECT_NE(gc.WindowHandle(), nullptr);
    // From here on gc serves only for its address, since TerminateClass ends the registered
    // context. The next request has to build a usable one again.
    TNxSceneManager::TerminateClass();
    EXPECT_FALSE(TNxGraphicsContext::IsGlobalGC(&gc));
    TNxGraphicsContext& again = TNxDataUtil::GetGlobalGraphicsContext();
    EXPECT_NE(again.GetDrawTarget(), nullptr);
}

TEST_F(DataUtil, ServerModeOnSoftwareRegistersTheViewerContextWithoutReentry) {
    WBxUtil::SetServer(true);
    QGxDriverSettings::SetHardwareDriverType(5); // straight to "GDI"
    {
        // The server context lives in its own scope: its constructor makes it the singleton and
        // its destructor must clear that again. TerminateClass runs before that destructor, so the
        // server context has to end cleanly after the scene manager has gone.
        TNxDefaultServerClientContext server;
        EXPECT_EQ(TNxSVxClientContext::Get(), &server);
        TNxGraphicsContext* viewer = server.GetGraphicsContext(0);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(server.GetGraphicsContext(1), viewer);
        EXPECT_NE(server.GetPlacementGraphicsContext(), viewer);
        EXPECT_TRUE(TNxGraphicsContext::IsGlobalGC(viewer));
        EXPECT_FALSE(TNxDataUtil::GetSceneManager()->IsHardware());
        TNxSceneManager::TerminateClass();
    }
    EXPECT_EQ(TNxSVxClientContext::Get(), nullptr);
    WBxUtil::SetServer(false);
}

TEST_F(DataUtil, ClientContextSingleton) {
    auto first = std::make_unique<TNxDefaultServerClientContext>();
    auto second = std::make_unique<TNxDefaultServerClientContext>();
    EXPECT_EQ(TNxSVxClientContext::Get(), second.get());
    // The newest context holds the singleton. Destroying an older one must leave it in place; only
    // the end of the current holder resets it to null.
    first.reset();
    EXPECT_EQ(TNxSVxClientContext::Get(), second.get());
    second.reset();
    EXPECT_EQ(TNxSVxClientContext::Get(), nullptr);
}

} // namespace
