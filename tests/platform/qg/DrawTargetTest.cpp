/*
 * Tests the draw target's state stack, its slicing planes and its mappings between model, world,
 * device and clip space. The state tests share one table of parts, each with a setter, a getter
 * and the Push bits that save it; random pushes, pops and changes run against a plain model of
 * what should come back. The mapping tests set a viewport, a camera and sometimes a modelling
 * matrix, then compare mapped points and lengths with values worked out independently. Random
 * tests use fixed seeds, so a failing step can be repeated.
 */
#include "qg/DrawTarget.h"

#include "qg/DrawTargetSurrogate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

// One independently settable part of the draw state, with the Push bits that save it.
struct Part {
    const char* name;
    // Having one of these bits in the Push mask is enough to save the part. Zero marks a part that
    // is saved through the options argument instead.
    std::uint32_t bits;
    // Takes any number from 0 to 49 and reduces it to the part's own range, so callers need not
    // know that range.
    std::function<void(QGxDrawTarget&, int)> set;
    // Returns a list so that parts made of two numbers, such as a depth range, compare with a
    // single equality.
    std::function<std::vector<double>(const QGxDrawTarget&)> get;
};

// Made-up addresses that serve only as distinct, non-null values: v = 0 gives 16 and v = 49 gives
// 800. Nothing may be read through them, so the tests that use these parts must not draw.
QGxImage* FakeImage(int v) { return reinterpret_cast<QGxImage*>(static_cast<std::uintptr_t>(16 * (v + 1))); }
QGxTextStyle* FakeTextStyle(int v) {
    return reinterpret_cast<QGxTextStyle*>(static_cast<std::uintptr_t>(16 * (v + 1)));
}
QGxMarkerStyle* FakeMarkerStyle(int v) {
    return reinterpret_cast<QGxMarkerStyle*>(static_cast<std::uintptr_t>(16 * (v + 1)));
}
// A double holds these small addresses exactly, so different fake pointers stay different in a
// snapshot.
double Ptr(const void* p) { return static_cast<double>(reinterpret_cast<std::uintptr_t>(p)); }

std::vector<Part> Parts() {
    using T = QGxDrawTarget;
    using V = std::vector<double>;
    // Parts may overlap. "colour enabled" lists 0x30, the colour and material bits together, so a
    // mask of 0x20 saves the material and the enabled flag but not the colour. A new part has to
    // be independent of the others apart from such shared bits, or the expected state in the
    // random test comes out wrong.
    return {
        {"camera", 0x1,
         [](T& t, int v) {
             QGxCamera c;
             c.SetPosition(BqGePoint3d(v, 1, 10));
             t.SetCamera(c);
         },
         [](const T& t) { return V{t.GetDirectCamera().GetPosition().x}; }},
        {"modelling", 0x2, [](T& t, int v) { t.SetModelingMatrix(BqGeMatrix3d::scaling(v + 1)); },
         [](const T& t) { return V{t.GetModelingMatrix()(0, 0)}; }},
        {"viewport", 0x4, [](T& t, int v) { t.SetViewport(CRect(0, 0, 10 + v, 20)); },
         [](const T& t) { return V{double(t.GetViewport().right)}; }},
        {"line style", 0x8, [](T& t, int v) { t.SetLineStyle(QGxLineStyle(float(v))); },
         [](const T& t) { return V{t.GetLineStyle().GetWidth()}; }},
        {"colour", 0x10, [](T& t, int v) { t.SetColor(QGxColor(float(v), 0, 0, 1)); },
         [](const T& t) { return V{t.GetColor().r}; }},
        {"material", 0x20, [](T& t, int v) { t.SetMaterial(QGxMaterial(QGxColor(0, float(v), 0, 1))); },
         [](const T& t) { return V{t.GetMaterial().GetDiffuseColor().g}; }},
        {"colour enabled", 0x30,
         [](T& t, int v) {
             // Sets the colour or material to the value it already has, so that only the choice
             // between them changes and the two neighbouring parts keep their values.
             if (v % 2)
                 t.SetColor(t.GetColor());
             else
                 t.SetMaterial(t.GetMaterial());
         },
         [](const T& t) { return V{double(t.IsColorEnabled())}; }},
        {"culling", 0x80, [](T& t, int v) { t.SetFaceCulling(v % 3); },
         [](const T& t) { return V{double(t.GetFaceCulling())}; }},
        {"depth test", 0x100, [](T& t, int v) { t.EnableDepthTest(v % 2); },
         [](const T& t) { return V{double(t.IsDepthTestEnabled())}; }},
        {"depth write", 0x200, [](T& t, int v) { t.EnableDepthModify(v % 2); },
         [](const T& t) { return V{double(t.IsDepthModifyEnabled())}; }},
        {"depth function", 0x400, [](T& t, int v) { t.SetDepthFunction(v % 8); },
         [](const T& t) { return V{double(t.GetDepthFunction())}; }},
        {"lighting", 0x800,
         [](T& t, int v) {
             t.EnableLighting(v % 2);
             // Lights pile up as steps go by: v = 6 turns lighting off and adds a light, v = 9
             // turns it on and adds one, v = 7 only turns it on.
             if (v % 3 == 0)
                 t.AddLight(QGxLight());
         },
         [](const T& t) {
             // The number of lights is compared as well as the switch, so a pop also has to take
             // away lights added since the push.
             return V{double(t.IsLightingEnabled()), double(t.GetActiveLights())};
         }},
        {"text style", 0x1000, [](T& t, int v) { t.SetTextStyle(FakeTextStyle(v)); },
         [](const T& t) { return V{Ptr(t.GetTextStyle())}; }},
        {"marker style", 0x2000, [](T& t, int v) { t.SetMarkerStyle(FakeMarkerStyle(v)); },
         [](const T& t) { return V{Ptr(t.GetMarkerStyle())}; }},
        {"draw to", 0x4000, [](T& t, int v) { t.SetDrawTo(v % 2); },
         [](const T& t) { return V{double(t.GetDrawTo())}; }},
        {"textures", 0x20000, [](T& t, int v) { t.EnableTexture(true, FakeImage(v), v % 2); },
         [](const T& t) { return V{Ptr(t.GetTextureImage(0))}; }},
        {"texture matrices", 0x40000, [](T& t, int v) { t.SetTextureMatrix(16, BqGeMatrix3d::scaling(v + 2)); },
         [](const T& t) { return V{t.GetTextureMatrix(16)(0, 0)}; }},
        {"transparency", 0x80000, [](T& t, int v) { t.EnableTransparency(v % 2); },
         [](const T& t) { return V{double(t.IsTransparencyEnabled())}; }},
        {"blending", 0x100000, [](T& t, int v) { t.SetBlendFunction(v % 8, 7); },
         [](const T& t) {
             std::int32_t s = 0, d = 0;
             t.GetBlendFunction(s, d);
             return V{double(s), double(d)};
         }},
        {"fog", 0x400000, [](T& t, int v) { t.EnableFog(v % 2); },
         [](const T& t) { return V{double(t.IsFogEnabled())}; }},
        {"slicing", 0x800000, [](T& t, int v) { t.EnableSlicing(v % 2); },
         [](const T& t) { return V{double(t.IsSlicingEnabled())}; }},
        {"back face", 0x2000000, [](T& t, int v) { t.EnableBackfaceMaterial(v % 2); },
         [](const T& t) { return V{double(t.IsBackfaceMaterialEnabled())}; }},
        {"depth offset", 0x4000000, [](T& t, int v) { t.SetDepthOffset(float(v), 1.0f); },
         [](const T& t) {
             float f = 0, u = 0;
             t.GetDepthOffset(f, u);
             return V{f, u};
         }},
        {"depth priority", 0x8000000, [](T& t, int v) { t.SetDepthPriority(v); },
         [](const T& t) { return V{double(t.GetDepthPriority())}; }},
        {"clipping", 0x10000000, [](T& t, int v) { t.EnableClipping(v % 2); },
         [](const T& t) { return V{double(t.IsClippingEnabled())}; }},
        {"clip region", 0x20000000, [](T& t, int v) { t.SetClipRegion(CRect(0, 0, v, v)); },
         [](const T& t) { return V{double(t.GetClipRegion().right)}; }},
        {"mask function", 0x40000000, [](T& t, int v) { t.SetMaskFunc(v % 3); },
         [](const T& t) { return V{double(t.GetMaskFunc())}; }},
        {"depth range", 0x80000000, [](T& t, int v) { t.SetDepthRange(0.0f, 1.0f / float(v + 1)); },
         [](const T& t) {
             // The far value is 1 / (v + 1), from 1 for v = 0 down to 0.02 for v = 49, so it stays
             // above the near value of 0.
             float n = 0, f = 0;
             t.GetDepthRange(n, f);
             return V{n, f};
         }},
        {"texture set (option 0x4)", 0, [](T& t, int v) { t.SetTextureCoordinateSet(v % 4); },
         [](const T& t) { return V{double(t.GetTextureCoordinateSet())}; }},
    };
}

using Snapshot = std::vector<std::vector<double>>;

// Reads the parts in table order, so entry i of a snapshot belongs to parts[i]. Snapshots can be
// compared only when taken with the same table.
Snapshot Take(const QGxDrawTarget& t, const std::vector<Part>& parts) {
    Snapshot s;
    for (const Part& p : parts)
        s.push_back(p.get(t));
    return s;
}

// Keeps a second stack beside the target's own: each entry holds the mask, the options and a
// snapshot from just before the push. After each pop the target must equal the state before the
// pop, with the saved parts replaced from that snapshot.
TEST(DrawTargetState, RandomNestedPushAndPopRestoreExactlyWhatWasSaved) {
    const std::vector<Part> parts = Parts();
    std::mt19937 rng(20261229);
    QGxDrawTarget target;
    struct Saved {
        std::uint32_t mask;
        std::uint32_t options;
        Snapshot snapshot;
    };
    std::vector<Saved> model;
    for (int step = 0; step < 4000; ++step) {
        const int action = static_cast<int>(rng() % 10);
        // Actions 0 to 2 push, 3 to 5 pop and the rest change a part. At depth 12 a push action
        // falls through to the pop branch, and with an empty stack a pop action falls through to a
        // change, so no pop here is unmatched.
        if (action < 3 && model.size() < 12) {
            // Braced initialisers run from left to right, so the two random draws keep their
            // order, and the snapshot is complete before the Push below.
            Saved s{static_cast<std::uint32_t>(rng()), (rng() % 2) ? QGxState::kSaveTexCoordSet : 0u,
                    Take(target, parts)};
            target.Push(s.mask, s.options);
            model.push_back(std::move(s));
        } else if (action < 6 && !model.empty()) {
            const Saved s = model.back();
            model.pop_back();
            // Starts from the state as it is now, because parts that were not saved must keep
            // changes made since the push. With colour 5 pushed under 0x10 and then set to 7, the
            // pop gives 5; without that bit it leaves 7.
            Snapshot expected = Take(target, parts);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const bool saved = parts[i].bits ? (s.mask & parts[i].bits) != 0 : (s.options & 0x4) != 0;
                if (saved)
                    expected[i] = s.snapshot[i];
            }
            // Starts at -1, which is neither the 1 of a matched pop nor the 0 of an unmatched one,
            // so a result left unwritten shows up.
            std::int32_t result = -1;
            target.Pop(&result);
            EXPECT_EQ(result, 1);
            const Snapshot actual = Take(target, parts);
            for (std::size_t i = 0; i < parts.size(); ++i)
                ASSERT_EQ(actual[i], expected[i]) << parts[i].name << " after pop at step " << step;
        } else {
            const Part& p = parts[rng() % parts.size()];
            p.set(target, static_cast<int>(rng() % 50));
        }
        // Stops at the first difference in depth, since later steps would then compare against the
        // wrong saved entry.
        ASSERT_EQ(target.GetPushDepth(), static_cast<std::int32_t>(model.size()));
    }
}

// Drives a plain target and a surrogate in step with the same calls. The plain one is the
// reference both for what the surrogate reports and for what arrived in the target behind it.
TEST(DrawTargetState, ASurrogateForwardsEveryStateChangeAndQuery) {
    const std::vector<Part> parts = Parts();
    std::mt19937 rng(99);
    QGxDrawTarget plain, inner;
    QGxDrawTargetSurrogate surrogate(&inner);
    for (int step = 0; step < 2000; ++step) {
        const int action = static_cast<int>(rng() % 10);
        if (action == 0) {
            const std::uint32_t mask = static_cast<std::uint32_t>(rng());
            plain.Push(mask, 4);
            surrogate.Push(mask, 4);
        } else if (action == 1) {
            // Pops are not held back when nothing has been pushed, so the two targets must agree
            // on unmatched pops as well.
            plain.Pop();
            surrogate.Pop();
        } else {
            const Part& p = parts[rng() % parts.size()];
            // Drawn once and used twice: a separate draw for each target would give them different
            // values.
            const int v = static_cast<int>(rng() % 50);
            p.set(plain, v);
            p.set(surrogate, v);
        }
        // Checks the surrogate's getters; the next line reads the inner target directly. Together
        // they tell a change that was not passed on from a query that was answered wrongly.
        ASSERT_EQ(Take(surrogate, parts), Take(plain, parts)) << "step " << step;
        ASSERT_EQ(Take(inner, parts), Take(plain, parts)) << "step " << step;
    }
    EXPECT_EQ(surrogate.GetPushDepth(), plain.GetPushDepth());
}

TEST(DrawTargetState, ColourAndMaterialSwitchWhichIsDrawnAndTheFirstMaterialIsOpaque) {
    QGxDrawTarget t;
    EXPECT_FALSE(t.IsColorEnabled());
    // Read before any material is set, so this is the target's initial one.
    EXPECT_EQ(t.GetMaterial().GetDiffuseColor().a, 1.0f);
    t.SetColor(QGxColor(1, 0, 0));
    EXPECT_TRUE(t.IsColorEnabled());
    t.SetMaterial(QGxMaterial());
    EXPECT_FALSE(t.IsColorEnabled());
    EXPECT_EQ(t.GetColor(), QGxColor(1, 0, 0)); // kept, not drawn
}

// A push that names a text option sets both of them: those named go on, the other goes off. A push
// that names neither leaves both alone. Each pop brings back the pair in force before its push,
// even where the mask was 0.
TEST(DrawTargetState, TextOptionsAreSetByPushAndRestoredByPop) {
    QGxDrawTarget t;
    t.Push(0, QGxState::kReorderedText | QGxState::kComplexText);
    EXPECT_TRUE(t.IsReorderedText());
    t.Push(QGxState::kModelingMatrix, QGxState::kComplexText);
    // The second push named only kComplexText, which turned the reordered option off.
    EXPECT_FALSE(t.IsReorderedText());
    EXPECT_TRUE(t.IsComplexText());
    t.Push(QGxState::kModelingMatrix, 0); // no text option: unchanged
    EXPECT_TRUE(t.IsComplexText());
    t.Pop();
    t.Pop();
    // The first pop undid the push without options and the second undid the one that had switched
    // reordering off.
    EXPECT_TRUE(t.IsReorderedText());
    t.Pop();
    EXPECT_FALSE(t.IsReorderedText());
    EXPECT_FALSE(t.IsComplexText());
    std::int32_t result = -1;
    t.Pop(&result); // unmatched
    EXPECT_EQ(result, 0);
}

TEST(DrawTargetState, EndMaskResetsTheFunction) {
    QGxDrawTarget t;
    EXPECT_EQ(t.GetMaskFunc(), QGxDrawTarget::eMaskIgnore);
    EXPECT_FALSE(t.BeginMask()); // the base has no mask
    // Set although BeginMask returned false, to show that EndMask resets the function even when no
    // mask was begun.
    t.SetMaskFunc(QGxDrawTarget::eMaskDrawOutside);
    t.EndMask();
    EXPECT_EQ(t.GetMaskFunc(), QGxDrawTarget::eMaskIgnore);
}

TEST(DrawTargetSlicing, PlanesAreKeptInWorldSpaceAndTestTheSideCutAway) {
    QGxDrawTarget t;
    t.SetModelingMatrix(BqGeMatrix3d::translation(BqGeVector3d(0, 0, 5)));
    // z >= 0 in model space is z >= 5 in the world.
    const std::int32_t h = t.AddSlicingPlane(BqGePlane(BqGePoint3d::kOrigin, BqGeVector3d::kZAxis));
    ASSERT_GT(h, 0);
    // Back to the identity, so the boxes below are given in world coordinates. The plane must stay
    // at z = 5, although the matrix it was added under is gone.
    t.SetModelingMatrix(BqGeMatrix3d());
    const BqGePoint3d lo(-1, -1, 0), hi(1, 1, 1);
    EXPECT_EQ(t.TestExtentVsPlane(lo, hi), 1) << "slicing is off";
    t.EnableSlicing(true);
    // The result is -1 for a box wholly on the cut-away side, 0 for one that straddles the plane
    // and 1 for one wholly kept. Against z = 5, the boxes spanning z 0 to 1, 4 to 6 and 6 to 7
    // give these in turn.
    EXPECT_EQ(t.TestExtentVsPlane(lo, hi), -1);
    EXPECT_EQ(t.TestExtentVsPlane(BqGePoint3d(0, 0, 4), BqGePoint3d(1, 1, 6)), 0);
    EXPECT_EQ(t.TestExtentVsPlane(BqGePoint3d(0, 0, 6), BqGePoint3d(1, 1, 7)), 1);
    std::vector<BqGePlane> planes;
    ASSERT_EQ(t.GetActiveSlicingPlanes(planes), 1);
    EXPECT_NEAR(planes[0].signedDistanceTo(BqGePoint3d(0, 0, 5)), 0.0, 1e-12);
    t.Push(QGxState::kSlicing);
    // The handle works once; the second removal finds nothing and returns false.
    EXPECT_TRUE(t.RemoveSlicingPlane(h));
    EXPECT_FALSE(t.RemoveSlicingPlane(h));
    t.Pop();
    planes.clear();
    EXPECT_EQ(t.GetActiveSlicingPlanes(planes), 1) << "Pop brings the removed plane back";
}

// ---- Device mappings ----

struct MappingCase {
    // Becomes the suffix of the test's name and labels failures, so it must be unique among the
    // cases.
    const char* name;
    bool perspective;
    CRect viewport;
};

class DrawTargetMapping : public ::testing::TestWithParam<MappingCase> {};

// Runs once for each projection and viewport. Each trial builds a random view, checks the fixed
// points of the mapping (target, up direction, depth limits), then maps random points there and
// back.
TEST_P(DrawTargetMapping, RoundTripsAndKeepsTheAxesConventions) {
    const MappingCase& c = GetParam();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    QGxDrawTarget t;
    t.SetViewport(c.viewport);
    for (int trial = 0; trial < 50; ++trial) {
        QGxCamera cam;
        const BqGePoint3d target(u(rng), u(rng), u(rng));
        // The z part lies between -3 and -1, so the vector cannot be zero before it is normalised.
        // It also outweighs y, while the up vector's z is at most as large as its y, so the two
        // are not parallel and the view is well defined.
        const BqGeVector3d dir = BqGeVector3d(u(rng), u(rng), u(rng) - 2.0).normal();
        cam.SetView(target - dir * 6.0, target, BqGeVector3d(u(rng), 1.0, u(rng)));
        cam.SetPerspective(c.perspective);
        // Gives a width of 2 to 4 and a height of 1 to 3, so neither can reach zero.
        cam.SetViewExtents(3.0 + u(rng), 2.0 + u(rng));
        // The limits are view-space z values, negative in front of the eye: -1 is 1 unit ahead and
        // -11 is 11 units ahead. The target, 6 units away, lies between them.
        cam.SetDepthLimits(-1.0, -11.0);
        t.SetCamera(cam);
        // The scale is the same along each axis, so a model length doubles in the world whichever
        // way the rotation turns it.
        t.SetModelingMatrix(BqGeMatrix3d::rotation(u(rng), BqGeVector3d(1, 2, 3)) * BqGeMatrix3d::scaling(2.0));

        // The target lands in the middle of the viewport; up is smaller device y.
        const BqGePoint3d centre = t.WorldToDevice(target);
        EXPECT_NEAR(centre.x, 0.5 * (c.viewport.left + c.viewport.right), 1e-6);
        EXPECT_NEAR(centre.y, 0.5 * (c.viewport.top + c.viewport.bottom), 1e-6);
        // Row 1 of the viewing matrix is the view's true up direction. The vector passed to
        // SetView will not do, as it need not be at right angles to the line of sight.
        const BqGeVector3d up =
            BqGeVector3d(cam.GetViewingMatrix()(1, 0), cam.GetViewingMatrix()(1, 1), cam.GetViewingMatrix()(1, 2));
        EXPECT_LT(t.WorldToDevice(target + up * 0.1).y, centre.y);
        // Depth 0 at the near limit, 1 at the far one.
        EXPECT_NEAR(t.WorldToDevice(cam.GetPosition() + dir * 1.0).z, 0.0, 1e-9);
        EXPECT_NEAR(t.WorldToDevice(cam.GetPosition() + dir * 11.0).z, 1.0, 1e-9);

        for (int k = 0; k < 20; ++k) {
            // Coordinates reach 6 units per axis after scaling, so some points fall outside the
            // viewed volume. The mapping must invert there too, as it does not clip.
            const BqGePoint3d p(3 * u(rng), 3 * u(rng), 3 * u(rng));
            const BqGePoint3d d = t.ModelToDevice(p);
            const BqGePoint3d back = t.DeviceToModel(d);
            EXPECT_NEAR(back.distanceTo(p), 0.0, 1e-7) << c.name;
            // Spans 200 by 100 pixels from the top left corner and depths from 0 to 1, which fits
            // inside the smallest viewport used, 200 by 400.
            const BqGePoint3d dev(c.viewport.left + 100 * (u(rng) + 1), c.viewport.top + 50 * (u(rng) + 1),
                                  0.5 * (u(rng) + 1));
            EXPECT_NEAR(t.WorldToDevice(t.DeviceToWorld(dev)).distanceTo(dev), 0.0, 1e-6) << c.name;
        }
        // Lengths include the modelling scale (2) and invert.
        const double px = t.ModelToDevice(1.0, 6.0);
        EXPECT_GT(px, 0.0);
        EXPECT_NEAR(t.DeviceToModel(px, 6.0), 1.0, 1e-12);
        const BqGePoint3d a = t.WorldToDevice(target);
        const BqGeVector3d right(cam.GetViewingMatrix()(0, 0), cam.GetViewingMatrix()(0, 1),
                                 cam.GetViewingMatrix()(0, 2));
        const BqGePoint3d b = t.WorldToDevice(target + right * 2.0); // one model unit is two world units
        // Moving along the view's right axis keeps the depth, so the same pixel length is expected
        // in parallel and in perspective.
        EXPECT_NEAR(b.x - a.x, px, 1e-6);
    }
}

// The offset cases have a left and top other than zero and are taller than wide, which catches a
// mapping that forgets the viewport's origin or its shape.
INSTANTIATE_TEST_SUITE_P(Projections, DrawTargetMapping,
                         ::testing::Values(MappingCase{"parallel", false, CRect(0, 0, 640, 480)},
                                           MappingCase{"perspective", true, CRect(0, 0, 640, 480)},
                                           MappingCase{"parallel offset", false, CRect(20, 30, 220, 430)},
                                           MappingCase{"perspective offset", true, CRect(20, 30, 220, 430)}),
                         [](const auto& info) {
                             // Test names may not contain spaces, so "perspective offset" becomes
                             // "perspective_offset".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// With both limits at -3 the depth range is zero, and a plain division by it would give infinity
// or NaN. The device, world and clip results must all stay finite.
TEST(DrawTargetMapping, EqualDepthLimitsGiveFiniteResults) {
    for (bool perspective : {false, true}) {
        QGxDrawTarget t;
        QGxCamera cam;
        cam.SetPerspective(perspective);
        cam.SetDepthLimits(-3.0, -3.0);
        t.SetCamera(cam);
        const BqGePoint3d d = t.WorldToDevice(BqGePoint3d(0.2, 0.1, 0.0));
        const BqGePoint3d w = t.DeviceToWorld(BqGePoint3d(3, 4, 0.5));
        for (double v : {d.x, d.y, d.z, w.x, w.y, w.z})
            EXPECT_TRUE(std::isfinite(v)) << perspective;
        const BqGeMatrix3d clip = t.GetWorldToClip();
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_TRUE(std::isfinite(clip(r, col)));
    }
}

TEST(DrawTargetMapping, PerspectiveLengthsShrinkWithDistanceAndTakeViewSpaceDepths) {
    QGxDrawTarget t;
    t.SetViewport(CRect(0, 0, 200, 200));
    QGxCamera cam; // eye at 5.5 looking at the origin, field 2 wide there
    cam.SetPerspective(true);
    t.SetCamera(cam);
    // A field 2 wide over 200 pixels gives 100 pixels per unit at the target. Depth 0 stands for
    // the target's distance, and 11 is twice the eye's 5.5, so the length halves to 50.
    EXPECT_NEAR(t.ModelToDevice(1.0, 0.0), 100.0, 1e-9) << "at the target distance";
    EXPECT_NEAR(t.ModelToDevice(1.0, 11.0), 50.0, 1e-9);
    EXPECT_NEAR(t.ModelToDevice(1.0, -11.0), 50.0, 1e-9) << "a view-space z";
    // The length agrees with mapping two points at that depth.
    const double a = t.WorldToDevice(BqGePoint3d(0, 0, -5.5)).x, b = t.WorldToDevice(BqGePoint3d(1, 0, -5.5)).x;
    // The eye is at z = 5.5, so points at z = -5.5 are 11 units away.
    EXPECT_NEAR(b - a, t.ModelToDevice(1.0, 11.0), 1e-9);
}

TEST(DrawTargetMapping, ACameraAdjustedForATilePutsPointsWhereTheWholePictureHasThem) {
    // The whole picture is 200 × 100 pixels over the field (-2, 2, -1, 1); each tile is a quarter of it.
    QGxCamera whole;
    whole.SetFieldOfView(-2, 2, -1, 1);
    const CRect extent(0, 0, 200, 100);
    // A camera framing the unit square, whose shape the full extent widens.
    QGxCamera background;
    background.SetDepthLimits(1.0, -1.001);
    background.SetFieldOfView(0, 1, 0, 1);
    QGxDrawTarget reference;
    reference.SetViewport(extent);
    reference.SetCamera(background);
    struct Tile {
        double left, right, bottom, top; // the tile's field
        int offsetX, offsetY;            // its top-left pixel in the whole picture
    };
    // The upper right and the lower left quarter. At 50 pixels per unit the first begins 100
    // pixels across and 0 down, the second 0 across and 50 down.
    for (const Tile tile : {Tile{0, 2, 0, 1, 100, 0}, Tile{-2, 0, -1, 0, 0, 50}}) {
        QGxDrawTarget t;
        t.SetTiling(4, whole, extent);
        QGxCamera tileCamera = whole;
        tileCamera.SetFieldOfView(tile.left, tile.right, tile.bottom, tile.top);
        t.SetCamera(tileCamera);
        t.SetViewport(CRect(0, 0, 100, 50));
        QGxCamera adjusted = background;
        // The adjustment is made while the tile's own camera and viewport are in force; only then
        // does the adjusted camera replace the tile's.
        t.AdjustCameraForTile(adjusted, t.GetViewport());
        t.SetCamera(adjusted);
        for (const BqGePoint3d p : {BqGePoint3d(0, 0, -1), BqGePoint3d(1, 1, -1), BqGePoint3d(0.7, 0.2, -1)}) {
            const BqGePoint3d expected = reference.WorldToDevice(p);
            const BqGePoint3d actual = t.WorldToDevice(p);
            // A point at x = 120 in the whole picture belongs at x = 20 in the first tile. The
            // tiles do not overlap, so some of the points land outside a tile's viewport and still
            // have to map correctly.
            EXPECT_NEAR(actual.x, expected.x - tile.offsetX, 1e-9) << tile.offsetX;
            EXPECT_NEAR(actual.y, expected.y - tile.offsetY, 1e-9) << tile.offsetY;
        }
    }
    // Without tiles the camera is left as it is.
    QGxDrawTarget single;
    QGxCamera unchanged = background;
    single.AdjustCameraForTile(unchanged, CRect(0, 0, 10, 20));
    EXPECT_TRUE(unchanged == background);
}

TEST(DrawTargetMapping, ClipMatrixAgreesWithTheDeviceMapping) {
    QGxDrawTarget t;
    t.SetViewport(CRect(0, 0, 300, 200));
    QGxCamera cam;
    cam.SetPerspective(true);
    cam.SetView(BqGePoint3d(1, 2, 8), BqGePoint3d(0, 0, 0), BqGeVector3d(0, 1, 0));
    t.SetCamera(cam);
    const BqGePoint3d p(0.3, -0.4, 0.5);
    const BqGeMatrix3d m = t.GetWorldToClip();
    double clip[4];
    // Multiplies the matrix by the point as a column with a fourth coordinate of 1; the
    // translation is therefore in column 3.
    for (int r = 0; r < 4; ++r)
        clip[r] = m(r, 0) * p.x + m(r, 1) * p.y + m(r, 2) * p.z + m(r, 3);
    const BqGePoint3d d = t.WorldToDevice(p);
    // Clip x and y run from -1 to 1 after division by w: x / w = 0 lands at pixel 150 of 300.
    // Device y grows downwards, hence the flipped sign, so y / w = 1 lands at 0. Clip z / w is
    // already the device depth and needs no rescaling.
    EXPECT_NEAR((clip[0] / clip[3] + 1) * 0.5 * 300, d.x, 1e-9);
    EXPECT_NEAR((1 - clip[1] / clip[3]) * 0.5 * 200, d.y, 1e-9);
    EXPECT_NEAR(clip[2] / clip[3], d.z, 1e-9);
}

} // namespace
