/*
 * Checks that picking, drawing and hidden-line tests on display lists give the same answers as
 * simple reference calculations. The pick tests build random nested scenes and keep a flat list of
 * the leaves in world space. They select through a plain or a spatial node and compare the items
 * recorded in a shared hit set with a brute-force loop over that list. The volume tests do the
 * same with random points projected through a camera. The remaining tests cover kept inverses,
 * index invalidation, save and load, selection dependencies and node attributes on small hand-made
 * scenes.
 */
#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/nodes/CompiledPrimAttribute.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/Selection.h"
#include "displaylist/nodes/SelectionSetDrawTarget.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "displaylist/picking/RTree.h"
#include "displaylist/picking/SelectAction.h"
#include "pke/Persist.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/Camera.h"
#include "scene/traversal/RenderContext.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace {

/// One leaf of a random scene with its world-space end points.
struct Leaf {
    const TNxDisplayListItem* item;
    BqGePoint3d a, b;
};

// Scales first, then rotates, then translates. The scale factors stay between 0.7 and 1.4 in size,
// so the result can be inverted, and about half of the results are mirrored. The 2 added to the z
// of the axis keeps it at 1 or more, so normal() does not get a zero vector.
BqGeMatrix3d RandomTransform(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1, 1), s(0.7, 1.4);
    BqGeMatrix3d m = BqGeMatrix3d::rotation(u(rng) * 3.1, BqGeVector3d(u(rng), u(rng), u(rng) + 2).normal());
    BqGeMatrix3d scale;
    scale[0][0] = s(rng);
    scale[1][1] = s(rng) * (u(rng) < 0 ? -1 : 1); // mirroring
    scale[2][2] = s(rng);
    m = m * scale;
    return BqGeMatrix3d::translation({u(rng) * 3, u(rng) * 3, u(rng) * 3}) * m;
}

/// Fills `list` with random lines and nested lists, two levels deep, and records the leaves in world space.
void Fill(TNxDisplayList* list, const BqGeMatrix3d& toWorld, int depth, std::mt19937& rng, PKeSegment* seg,
          std::vector<Leaf>& leaves) {
    std::uniform_real_distribution<double> u(-6, 6), d(-1, 1);
    // At depth 2 this gives 40 + 3 * (40 + 3 * 40) = 520 leaves in 13 lists. Leaves are appended,
    // so the caller must pass an empty vector for a fresh scene.
    for (int i = 0; i < 40; ++i) {
        const BqGePoint3d a(u(rng), u(rng), u(rng));
        const BqGePoint3d b = a + BqGeVector3d(d(rng), d(rng), d(rng));
        auto* line = TNxNewIn<TNxDisplayListLine>(seg, a, b);
        list->Add(line, i);
        // The end points are fixed in world space now. A later change to a list transform would
        // leave the recorded leaves stale.
        leaves.push_back({line, toWorld * a, toWorld * b});
    }
    if (depth == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        auto* child = TNxNewIn<TNxDisplayList>(seg);
        const BqGeMatrix3d m = RandomTransform(rng);
        child->SetTransform(m);
        list->Add(child, 100 + i);
        // A point of the child goes through the child's own transform first and then through those
        // of its parents, hence m on the right.
        Fill(child, toWorld * m, depth - 1, rng, seg, leaves);
    }
}

/// The distance between a half-line and a segment, and the segment's point of the closest pair.
double Distance(const BqGePoint3d& start, const BqGeVector3d& dir, const Leaf& leaf, BqGePoint3d& onLeaf) {
    const BqGeRay3d ray(start, dir);
    const BqGeLineSeg3d seg(leaf.a, leaf.b);
    double tr = 0, ts = 0;
    // Both parameters come from one call, so the two points belong to the same closest pair. The
    // caller needs the leaf's point as well, to scale the tolerance with its depth.
    BqGeLinearEnt3d::closestParams(ray, seg, tr, ts);
    onLeaf = seg.evalPoint(ts);
    return ray.evalPoint(tr).distanceTo(onLeaf);
}

// Holds one scene in two nodes, and the hit set that the selectors of both write to. Call Build
// first, then Pick once for each query; tests with hand-made nodes give them a selector on the
// same set.
class PickTest : public DisplayListTest {
public:
    /// Builds the same random scene in a plain and a spatial node.
    void Build(unsigned seed) {
        std::mt19937 rng(seed);
        plain = Make<TNxDisplayListNode>();
        spatial = Make<TNxSpatialDLNode>();
        world = RandomTransform(rng);
        net = world;
        // Copied after the world matrix is drawn, so both Fill calls read the same numbers and
        // build equal geometry. The items are still different objects, which is why each node has
        // its own leaf vector.
        std::mt19937 copy = rng;
        Fill(plain->GetDisplayList().GetTarget(), world, 2, rng, seg(), plainLeaves);
        Fill(spatial->GetDisplayList().GetTarget(), world, 2, copy, seg(), spatialLeaves);
        plain->SetSelector(new RecordingSelector(&hits));
        spatial->SetSelector(new RecordingSelector(&hits));
    }

    std::set<const TNxDisplayListItem*> Pick(TNxDisplayListNode* node, TestSelectionContext& sc) {
        // The set is shared by the selectors, so hits of an earlier query must go before the node
        // is asked. The result is returned by value and outlives the next Pick.
        hits.clear();
        node->Select(&sc);
        return hits;
    }

public:
    BqGeMatrix3d Net() const { return net; }
    // Build sets this to the world matrix. A context must be given it before a pick, since the
    // leaves were recorded with that matrix already applied.
    BqGeMatrix3d net;

protected:
    TNxDisplayListNode* plain = nullptr;
    TNxSpatialDLNode* spatial = nullptr;
    BqGeMatrix3d world;
    std::vector<Leaf> plainLeaves, spatialLeaves;
    std::set<const TNxDisplayListItem*> hits;
};

/// Compares a node's ray picks with brute force over its leaves, on clear hits and clear misses only.
void CheckRayPicks(PickTest& test, TNxDisplayListNode* node, const std::vector<Leaf>& leaves, TNxGraphicsContext& gc,
                   bool perspective, std::mt19937& rng, int& clearHits) {
    std::uniform_real_distribution<double> u(-5, 5);
    QGxWorldCamera* camera = gc.GetCamera();
    camera->SetPerspective(perspective);
    for (int q = 0; q < 25; ++q) {
        const BqGePoint3d target(u(rng), u(rng), u(rng));
        // The camera stands 30 above the target and at most 5 to the side on either axis, so the
        // view direction stays close to -z and is not parallel to the up vector.
        camera->SetView(target + BqGeVector3d(u(rng), u(rng), 30), target, {0, 1, 0});
        TestSelectionContext sc(&gc);
        sc.net = test.Net();
        sc.tolerance = 0.3;
        // The pick point lies on the near side of the scene, so that the whole scene is in front of it.
        const BqGeVector3d dir = camera->GetViewDirection();
        sc.point = target - dir * 12.0;
        sc.direction = dir;
        // In a parallel view there is no eye, so the reference ray starts 18 units behind the pick
        // point instead. Items behind the pick point are then expected as hits too.
        const BqGePoint3d eye = perspective ? camera->GetPosition() : sc.point - dir * (2 * 9.0);
        const BqGePoint3d start = sc.point; // in world space, since the node's net transform is applied
        const std::set<const TNxDisplayListItem*> got = test.Pick(node, sc);
        for (const Leaf& leaf : leaves) {
            BqGePoint3d onLeaf;
            const BqGePoint3d rayStart = perspective ? start : eye;
            const double dist = Distance(rayStart, dir, leaf, onLeaf);
            // In perspective the tolerance grows with the distance from the eye. With the pick
            // point 18 from the eye, a leaf point at 36 gets 0.3 * 36 / 18 = 0.6.
            const double tol = perspective ? 0.3 * onLeaf.distanceTo(eye) / start.distanceTo(eye) : 0.3;
            // In a parallel view a leaf nearer than 0.06 must be hit and one farther than 1.5 must
            // be missed. The band between is not judged, because there the answer depends on the
            // exact shape of the pick volume.
            if (dist < tol * 0.2) {
                EXPECT_TRUE(got.count(leaf.item)) << "clear hit missed, query " << q;
                ++clearHits;
            } else if (dist > tol * 5) {
                EXPECT_FALSE(got.count(leaf.item)) << "clear miss hit, query " << q;
            }
        }
    }
}

} // namespace

// The node's own net transform applies on top of the list transforms.
TEST_F(PickTest, PointPicksEqualBruteForceInPlainAndSpatialNodes) {
    for (const unsigned seed : {1u, 2u}) {
        // Build appends to both vectors, so leaves of the previous seed, which the new nodes do
        // not hold, have to be removed first.
        plainLeaves.clear();
        spatialLeaves.clear();
        Build(seed);
        std::mt19937 rng(seed * 7);
        for (const bool perspective : {false, true}) {
            int clearHits = 0;
            CheckRayPicks(*this, plain, plainLeaves, graphics, perspective, rng, clearHits);
            CheckRayPicks(*this, spatial, spatialLeaves, graphics, perspective, rng, clearHits);
            // Guards against an empty test: without one clear hit, the comparison would have
            // proved little more than that misses are misses.
            EXPECT_GT(clearHits, 0);
        }
    }
}

// Runs the same comparison on the fresh nodes, then on the spatial node after an added line, and
// last on a copy of it loaded from bytes.
TEST_F(PickTest, AreaPicksEqualBruteForceAndSurviveEditsAndReload) {
    Build(5);
    QGxWorldCamera camera;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-4, 4), w(0.5, 3);
    // Unlike the ray check this asks for exact equality. The reference tests the world-space
    // leaves against the world-space frustum, while the node has to bring its nested lists and its
    // net transform into account by itself.
    const auto check = [&](TNxDisplayListNode* node, const std::vector<Leaf>& leaves, const char* what) {
        int picked = 0;
        for (int q = 0; q < 12; ++q) {
            camera.SetPerspective(q % 2 == 1);
            camera.SetView({u(rng), u(rng), 25}, {u(rng), u(rng), 0}, {0, 1, 0});
            // The window starts between -2 and 2 and is 0.5 to 3 wide, so it is mostly off centre.
            // This catches code that takes the frustum to be symmetric.
            const double x0 = u(rng) * 0.5, y0 = u(rng) * 0.5;
            camera.SetFieldOfView(x0, x0 + w(rng), y0, y0 + w(rng));
            const TNxFrustumContext frustum(&camera, nullptr, nullptr, 0, 0.0);
            TestSelectionContext sc(&graphics);
            sc.area = true;
            sc.net = net;
            sc.frustum = frustum;
            const std::set<const TNxDisplayListItem*> got = Pick(node, sc);
            std::set<const TNxDisplayListItem*> expected;
            for (const Leaf& leaf : leaves)
                if (frustum.IntersectsSegment(leaf.a, leaf.b))
                    expected.insert(leaf.item);
            EXPECT_EQ(got, expected) << what << " query " << q;
            picked += int(got.size());
        }
        EXPECT_GT(picked, 0) << what;
    };
    check(plain, plainLeaves, "plain");
    check(spatial, spatialLeaves, "spatial");

    // An edit is seen once the spatial node is invalidated.
    auto* extra = Line({0, 0, 0}, {0.5, 0.5, 0.5});
    spatial->GetDisplayList()->Add(extra, 999);
    // The line was added straight to the list, behind the node's back, so the node has to be told
    // that its index is out of date.
    spatial->Invalidate(true, 0);
    // The new line sits in the root list, so the world matrix alone takes it to world space.
    spatialLeaves.push_back({extra, world * BqGePoint3d(0, 0, 0), world * BqGePoint3d(0.5, 0.5, 0.5)});
    check(spatial, spatialLeaves, "edited");

    // A reloaded node has no selector and an index to build; its picks are the same.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"displaylist-reload");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    TNxSpatialDLNode* loaded = nullptr;
    // The segment holds the plain node as well, but the cast fails for it. Build ran once here, so
    // there is one spatial node to find.
    for (PKeVMeta* object : copy.GetSegment()->Objects())
        if (auto* node = dynamic_cast<TNxSpatialDLNode*>(object))
            loaded = node;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetSelector(), nullptr);
    EXPECT_FALSE(loaded->IsSpatialDBValid());
    loaded->SetSelector(new RecordingSelector(&hits));
    // Map the leaves onto the loaded items by their ids and end points.
    std::vector<Leaf> loadedLeaves;
    std::vector<const TNxDisplayListItem*> loadedItems;
    // A std::function rather than auto, because the lambda has to call itself by name. Empty slots
    // are skipped, and nested lists are opened rather than collected.
    const std::function<void(TNxDisplayList*)> collect = [&](TNxDisplayList* list) {
        for (std::size_t i = 0; i < list->Size(); ++i)
            if (TNxDisplayListItem* item = list->ItemAt(i)) {
                if (TNxDisplayList* nested = item->display_list())
                    collect(nested);
                else
                    loadedItems.push_back(item);
            }
    };
    collect(loaded->GetDisplayList().GetTarget());
    // Should be 521 on both sides: the 520 leaves of the scene and the added line.
    ASSERT_EQ(loadedItems.size(), spatialLeaves.size());
    for (const TNxDisplayListItem* item : loadedItems) {
        // The cast holds because this scene puts nothing but lines and lists into its lists, and
        // lists were opened above.
        const auto* line = static_cast<const TNxDisplayListLine*>(item);
        BqGeMatrix3d m;
        line->GetNetXform(m);
        // The item's net transform covers the lists it lies in. The node's world matrix is not
        // part of it and is applied on top.
        loadedLeaves.push_back({item, world * m * line->GetStartPt(), world * m * line->GetEndPt()});
    }
    // Starts the sequence again from its first seed, so the loaded node gets the same queries as
    // the plain node did in the first check.
    rng.seed(11);
    check(loaded, loadedLeaves, "reloaded");
}

// Compares half-space volumes with direct arithmetic in view space, first for camera frusta and
// then for the volumes built from a ray or from two points.
TEST(FrustumContext, ConstructorsAgreeWithProjectingThroughTheCamera) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1), w(0.2, 2);
    int total = 0;
    for (int c = 0; c < 40; ++c) {
        QGxCamera camera;
        camera.SetPerspective(c % 2 == 1);
        camera.SetView({u(rng) * 5, u(rng) * 5, 10 + u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), 1, 0});
        const double x0 = u(rng), y0 = u(rng); // off-centre windows
        const double x1 = x0 + w(rng), y1 = y0 + w(rng);
        camera.SetFieldOfView(x0, x1, y0, y1);
        camera.SetDepthLimits(-2, -20);
        // Kept as the base type, because the planes added next complete the volume: the expected
        // value below also tests the depth limits, not just the window.
        FrustumTraverserContext f = TNxFrustumContext(&camera, nullptr, nullptr, 0, 0.0);
        f.AddHalfspace(TNxFrustumContext::Plane(&camera, 5).point, TNxFrustumContext::Plane(&camera, 5).normal);
        f.AddHalfspace(TNxFrustumContext::Plane(&camera, 6).point, TNxFrustumContext::Plane(&camera, 6).normal);
        const BqGeMatrix3d view = camera.GetViewingMatrix();
        const double D = camera.GetDistance();
        int inside = 0;
        for (int i = 0; i < 300; ++i) {
            const BqGePoint3d p(u(rng) * 6, u(rng) * 6, u(rng) * 15);
            const BqGePoint3d v = view * p;
            // Projects onto the window plane at distance D. With D = 10 and v.z = -20 the scale is
            // 0.5, so v.x = 3 lands at 1.5. Behind the eye the scale turns negative and mirrors
            // the point, so expected also asks for v.z < 0.
            const double scale = camera.IsPerspective() ? D / -v.z : 1.0;
            const double x = v.x * scale, y = v.y * scale;
            const bool expected = (!camera.IsPerspective() || v.z < 0) && x >= x0 && x <= x1 && y >= y0 && y <= y1 &&
                                  v.z <= -2 && v.z >= -20;
            // The smallest signed distance to a limit, negative once a point is outside one of
            // them. Points within 1e-9 of a limit are skipped, as rounding may put them on either
            // side.
            const double margin = std::min({x - x0, x1 - x, y - y0, y1 - y, -2 - v.z, v.z + 20});
            if (std::fabs(margin) < 1e-9)
                continue;
            EXPECT_EQ(f.ContainsPoint(p), expected) << "camera " << c << " point " << i;
            inside += expected;
        }
        total += inside;
    }
    // Out of up to 12000 points more than 30 must fall inside, or the test would have compared
    // outside points almost alone.
    EXPECT_GT(total, 30);

    // The tube and the pyramid around a pick ray, and the prism of two points.
    for (int c = 0; c < 20; ++c) {
        // The z part lies between 0.5 and 2.5 before normalising, so the direction cannot be a
        // zero vector.
        const BqGeVector3d dir = BqGeVector3d(u(rng), u(rng), u(rng) + 1.5).normal();
        const BqGePoint3d origin(u(rng), u(rng), u(rng));
        const double h = w(rng);
        const TNxFrustumContext tube(dir, origin, h, origin, false);
        const BqGePoint3d apex = origin - dir * 5.0;
        // The apex lies 5 behind the origin, and h is the half-width at the origin. Tube and
        // pyramid therefore have the same cross-section there and differ elsewhere.
        const TNxFrustumContext pyramid(dir, origin, h, apex, true);
        // The reference squares are measured along these two axes, so the check holds only while
        // the constructor lays the sides of its volumes along the same axes, taken from
        // perpVector.
        const BqGeVector3d uAxis = dir.perpVector().normal();
        const BqGeVector3d wAxis = dir.crossProduct(uAxis).normal();
        for (int i = 0; i < 200; ++i) {
            const BqGePoint3d p = origin + BqGeVector3d(u(rng), u(rng), u(rng)) * 4.0;
            const BqGeVector3d r = p - origin;
            const double a = std::fabs(r.dotProduct(uAxis)), b = std::fabs(r.dotProduct(wAxis));
            if (std::fabs(a - h) > 1e-9 && std::fabs(b - h) > 1e-9) {
                EXPECT_EQ(tube.ContainsPoint(p), a <= h && b <= h);
            }
            const double along = (p - apex).dotProduct(dir);
            // Brings the offset back to the cross-section through the origin. A point 10 from the
            // apex along the ray and 2 to the side counts as 2 * 5 / 10 = 1.
            const double pa = std::fabs((p - apex).dotProduct(uAxis)) * 5.0 / along;
            const double pb = std::fabs((p - apex).dotProduct(wAxis)) * 5.0 / along;
            // At the apex the division has no meaning, and behind it the sign of along is
            // reversed, so such points are not judged for the pyramid.
            if (along > 1e-6 && std::fabs(pa - h) > 1e-9 && std::fabs(pb - h) > 1e-9) {
                EXPECT_EQ(pyramid.ContainsPoint(p), pa <= h && pb <= h);
            }
        }
    }
    // The points are opposite corners in x and y and come in mixed order: x falls from 1 to -1
    // while y rises from 2 to 4. Their z does not bound the prism, so a point at z = -100 is still
    // inside.
    const TNxFrustumContext prism(BqGePoint3d(1, 2, 5), BqGePoint3d(-1, 4, 5));
    EXPECT_TRUE(prism.ContainsPoint({0, 3, -100}));
    EXPECT_FALSE(prism.ContainsPoint({0, 4.5, 0}));
    EXPECT_FALSE(prism.ContainsPoint({1.5, 3, 0}));
}

// The device-rectangle volumes and the pick volume of a display-list pick, set against projecting random
// points through the target's camera.
TEST_F(DisplayListTest, DeviceAndPickVolumesAgreeWithProjectingThroughTheCamera) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1), w(0.2, 2), px(0, 1);
    target->SetViewport(CRect(0, 0, 640, 480));
    TestSelectionContext sc(&graphics);
    int inside = 0, outside = 0;
    for (int c = 0; c < 30; ++c) {
        QGxWorldCamera camera;
        camera.SetPerspective(c % 2 == 1);
        camera.SetView({u(rng) * 5, u(rng) * 5, 10 + u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), 1, 0});
        const double x0 = u(rng), y0 = u(rng); // off-centre windows
        camera.SetFieldOfView(x0, x0 + w(rng), y0, y0 + w(rng));
        camera.SetDepthLimits(-2, -20);
        target->SetCamera(camera);
        const BqGeMatrix3d view = camera.GetViewingMatrix();
        const BqGeMatrix3d net = RandomTransform(rng);

        // The rectangle stays within the viewport: its right edge is at most 299 + 20 + 299 = 618
        // of 640 and its bottom at most 199 + 20 + 249 = 468 of 480. It is at least 20 pixels wide
        // and high.
        const int l = int(px(rng) * 300), t = int(px(rng) * 200);
        const CRect rect(l, t, l + 20 + int(px(rng) * 300), t + 20 + int(px(rng) * 250));
        const TNxFrustumContext world(rect, target);
        sc.area = true;
        sc.deviceRect = rect;
        // The frustum passed here is empty, so the volume must come from the device rectangle in
        // sc. The flag and the rectangle are set before the context is built.
        TNxDLSelectionContext area(&sc, &graphics.GetPrimAttrCtx(), FrustumTraverserContext());
        area.SetNetXform(net);
        // This volume is in the space below the net transform. The points are therefore taken
        // through the inverse of net before they are tested against it.
        const TNxFrustumContext model(&area);

        // A ray pick under a random pixel: start on the near plane, the eye as the apex in perspective.
        const BqGePoint3d pixel(px(rng) * 640, px(rng) * 480, 0);
        const BqGePoint3d start = target->DeviceToWorld(pixel);
        const BqGePoint3d end = target->DeviceToWorld({pixel.x, pixel.y, 1});
        const BqGeVector3d dir = (end - start).normal();
        // The viewing matrix puts the eye at the origin of view space, so its inverse takes the
        // origin back to the eye in world space.
        const BqGePoint3d eye = camera.IsPerspective() ? view.inverse() * BqGePoint3d(0, 0, 0) : start;
        const double h = 0.05 + px(rng) * 0.3;
        sc.area = false;
        TNxDLSelectionContext ray(&sc, &graphics.GetPrimAttrCtx(), BqGeLineSeg3d(start, end), eye, h);
        const TNxFrustumContext pick(&ray);

        for (int i = 0; i < 300; ++i) {
            // Points in front of the eye, within the depth limits.
            const BqGePoint3d v(u(rng) * 4, u(rng) * 4, -2 - px(rng) * 18);
            const BqGePoint3d p = view.inverse() * v;
            const BqGePoint3d d = target->WorldToDevice(p);
            // Measured in pixels, positive inside the rectangle. Points within 1e-6 of an edge are
            // left out because of rounding.
            const double margin = std::min({d.x - rect.left, rect.right - d.x, d.y - rect.top, rect.bottom - d.y});
            if (std::fabs(margin) > 1e-6) {
                const bool expected = margin > 0;
                EXPECT_EQ(world.ContainsPoint(p), expected) << "camera " << c << " point " << i;
                EXPECT_EQ(model.ContainsPoint(net.inverse() * p), expected) << "camera " << c << " point " << i;
                (expected ? inside : outside) += 1;
            }

            // The square around the ray holds its inscribed circle and lies within its circumscribed one,
            // measured on the plane through the start across the ray, seen from the eye in perspective.
            const BqGePoint3d q = p + (start - p).dotProduct(dir) * dir; // parallel: straight across
            BqGePoint3d onPlane = q;
            if (camera.IsPerspective()) {
                const double along = (p - eye).dotProduct(dir);
                // Leaves out the pick check for points level with the eye or behind it, where the
                // projection below would divide by zero or mirror the point. The rectangle checks
                // for this point are already done.
                if (along <= 1e-6)
                    continue;
                // Slides the point along its line to the eye until it meets the plane through the
                // start. With the start 2 along the ray and p at 10, the offset shrinks by 0.2.
                onPlane = eye + (p - eye) * ((start - eye).dotProduct(dir) / along);
            }
            const double r = onPlane.distanceTo(start);
            // A square of half-width h contains the circle of radius h and fits in one of radius h
            // * 1.414. The factors 0.99 and 1.42 add room for rounding. Between them the answer
            // depends on how the square is turned, so it is not checked.
            if (r < h * 0.99) {
                EXPECT_TRUE(pick.ContainsPoint(p)) << "camera " << c << " point " << i;
            } else if (r > h * 1.42) {
                EXPECT_FALSE(pick.ContainsPoint(p)) << "camera " << c << " point " << i;
            }
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_GT(outside, 100);
}

// The context may keep inverses between calls, but the answer must match a fresh inversion bit for
// bit, whichever matrices were asked about before.
TEST_F(DisplayListTest, AKeptInverseAnswersForTheMatrixAskedAboutNow) {
    TestSelectionContext sc(&graphics);
    TNxDLSelectionContext context(&sc, &graphics.GetPrimAttrCtx(), BqGeLineSeg3d({0, 0, 0}, {0, 0, -1}), {}, 0.1);
    std::mt19937 rng(9);
    const BqGeMatrix3d a = RandomTransform(rng);
    BqGeMatrix3d edited = a; // one bit away
    // The smallest possible step in one entry. A lookup that compares with a tolerance would hand
    // back the inverse of a.
    edited.entry[1][3] = std::nextafter(edited.entry[1][3], 10.0);
    BqGeMatrix3d singular = a;
    // A column of zeros makes the determinant zero, so this matrix has no inverse.
    for (int r = 0; r < 4; ++r)
        singular.entry[r][2] = 0.0;
    BqGeMatrix3d signedZero; // equal to the identity, other bits
    // Negative zero compares equal to zero, so a lookup using == on the entries would take this
    // for the identity. Its inverse can differ in the sign of a zero, which memcmp notices.
    signedZero.entry[0][1] = -0.0;
    // Kept by the node with its own inverse, then asked in turn, each matrix again and again.
    BqGeMatrix3d first;
    ASSERT_TRUE(a.inverse(first));
    context.KeepInverse(a, true, first);
    // Repeats ask for a kept answer, and the returns to a show that other matrices did not spoil
    // it. The singular matrix comes twice, so that a failure is repeated as well.
    const BqGeMatrix3d* asked[] = {&a, &a, &edited, &a, &singular, &singular, &signedZero, &BqGeMatrix3d::kIdentity,
                                   &a};
    for (const BqGeMatrix3d* m : asked) {
        BqGeMatrix3d expected, kept;
        const bool invertible = m->inverse(expected);
        ASSERT_EQ(context.InverseOf(*m, kept), invertible);
        if (invertible) {
            EXPECT_EQ(std::memcmp(&kept, &expected, sizeof kept), 0);
        }
    }
    // A matrix recorded as singular is not inverted again.
    context.KeepInverse(a, false, BqGeMatrix3d());
    // Filled with a recognisable value first, so that a write to the output on failure would show.
    BqGeMatrix3d untouched = BqGeMatrix3d::scaling(3.0), out = untouched;
    EXPECT_FALSE(context.InverseOf(a, out));
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
}

// The slab holds both lines, so geometry alone would report two hits. The squashed list has to be
// left out without stopping the pick of its neighbour, in both kinds of node.
TEST_F(PickTest, AListWithASingularTransformIsNotAreaPicked) {
    for (const bool spatialNode : {false, true}) {
        TNxDisplayListNode* node = spatialNode ? Make<TNxSpatialDLNode>() : Make<TNxDisplayListNode>();
        node->SetSelector(new RecordingSelector(&hits));
        auto* flat = Make<TNxDisplayList>();
        flat->Add(Line({-1, -1, 0}, {1, 1, 0}), 0);
        auto* kept = Line({-1, 1, 0}, {1, -1, 0});
        node->GetDisplayList().GetTarget()->Add(flat, 0);
        node->GetDisplayList().GetTarget()->Add(kept, 1);
        BqGeMatrix3d squash; // flattens z: no inverse
        squash[2][2] = 0;
        flat->SetTransform(squash);
        TestSelectionContext sc(&graphics);
        sc.area = true;
        sc.frustum.AddHalfspace({0, 0, -1}, {0, 0, 1}); // the slab -1 <= z <= 1 holds both lines
        // The normals point to the side that is kept: +z from the plane at -1, and -z from the
        // plane at 1.
        sc.frustum.AddHalfspace({0, 0, 1}, {0, 0, -1});
        EXPECT_EQ(Pick(node, sc), std::set<const TNxDisplayListItem*>{kept}) << spatialNode;
    }
}

TEST_F(PickTest, ReplacingTheListOfAnIndexedNodeDropsTheIndex) {
    Build(9);
    QGxWorldCamera camera;
    camera.SetView({0, 0, 25}, {0, 0, 0}, {0, 1, 0});
    // Wide enough to hold a good part of the scene, and later the short replacement line at the
    // origin.
    camera.SetFieldOfView(-50, 50, -50, 50);
    TestSelectionContext sc(&graphics);
    sc.area = true;
    sc.frustum = TNxFrustumContext(&camera, nullptr, nullptr, 0, 0.0);
    // The first pick builds the index, as the next line confirms. Without it there would be no
    // index for the replacement to drop.
    EXPECT_FALSE(Pick(spatial, sc).empty());
    EXPECT_TRUE(spatial->IsSpatialDBValid());
    // The old items die with the old list; the index must not walk them.
    auto* list = Make<TNxDisplayList>();
    auto* line = Line({0, 0, 0}, {1, 0, 0});
    list->Add(line);
    spatial->SetDisplayList(list);
    EXPECT_FALSE(spatial->IsSpatialDBValid());
    EXPECT_EQ(Pick(spatial, sc), (std::set<const TNxDisplayListItem*>{line}));
    // Setting the selector it already holds keeps it.
    TNxDisplayListSelector* selector = spatial->GetSelector();
    // A setter that lets go of the old selector before it takes the new one would be left with a
    // destroyed object here. The pick that follows goes through the selector again.
    spatial->SetSelector(selector);
    EXPECT_EQ(Pick(spatial, sc).size(), 1u);
    // Without a list a node draws, bounds and picks nothing.
    auto* bare = Make<TNxDisplayListNode>();
    // A node comes with a list of its own, as the other tests use it straight away, so the missing
    // list has to be set explicitly.
    bare->SetDisplayList(nullptr);
    bare->SetSelector(new RecordingSelector(&hits));
    EXPECT_TRUE(Pick(bare, sc).empty());
    EXPECT_TRUE(bare->BoundingBox2d(&sc).IsEmpty());
    EXPECT_TRUE(bare->BoundingBox2d(nullptr).IsEmpty());
    EXPECT_TRUE(TNxConstraintBarDL::GetDLNode(bare, true).IsNull());
    // A copy of no list is an empty list.
    EXPECT_EQ(Make<TNxDisplayList>(PKeRef<TNxDisplayList>())->Size(), 0u);
}

// No edit puts a list inside itself: the stream of an inner list is changed so that a slot of it names the
// outer list, its parent.
TEST_F(DisplayListTest, AListThatHoldsItselfFailsToLoad) {
    // The outer list holds the inner one, which refers to a third list. Pointing that one
    // reference at the outer list in the saved bytes closes the ring. The item ids 7 and 2 serve
    // to find the two lists in the stream.
    auto* outer = Make<TNxDisplayList>();
    auto* inner = Make<TNxDisplayList>();
    auto* held = Make<TNxDisplayList>();
    outer->SetItemID(7);
    outer->Add(inner, 1);
    inner->AddRemoteItem(held);
    held->SetItemID(2);
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> references;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes, references).IsOk());
    std::map<std::int32_t, std::uint32_t> indexOf = StoredListIndexes(bytes);
    // Looking up a missing id in the map inserts 0, so this also fails when one of the lists was
    // not found in the bytes.
    ASSERT_TRUE(indexOf[7] && indexOf[2]);
    // Exactly one reference may change, the slot in the inner list. More would mean that the edit
    // had also touched something else.
    ASSERT_EQ(RenameStoredReferences(bytes, references, {{indexOf[2], indexOf[7]}}), 1);
    PKeDatabase copy(L"displaylist-cycle");
    EXPECT_FALSE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    // A failed load must not leave half-built objects behind in the segment.
    EXPECT_TRUE(copy.GetSegment()->Objects().empty());
}

TEST(SelectionExtra, HooksUnlinkOnlyThemselvesInAnyOrder) {
    // Other hooks may already be registered, so the test compares with the head it found and does
    // not expect an empty chain.
    TNxSelection::Extra* before = TNxSelection::Extra::Head();
    auto* a = new TNxSelection::Extra();
    auto* b = new TNxSelection::Extra();
    {
        // The copy is made and destroyed inside the block. Neither step may move the head, which
        // is checked right after it.
        const TNxSelection::Extra copy(*b); // a copy joins nothing
    }
    EXPECT_EQ(TNxSelection::Extra::Head(), b);
    // Here a is not the head, so unlinking has to find it further down the chain and leave b in
    // place.
    delete a; // out of order
    EXPECT_EQ(TNxSelection::Extra::Head(), b);
    delete b;
    EXPECT_EQ(TNxSelection::Extra::Head(), before);
}

namespace {

/// A selection that records the colour in force each time it is drawn as a dependency.
class ColourRecordingSelection : public TNxSelection {
public:
    // The vector belongs to the caller and must outlive the selection.
    explicit ColourRecordingSelection(std::vector<QGxColor>* drawn)
        : TNxSelection(TNxScenePath(), {}), m_drawn(drawn) {}
    void DrawSelection(TNxGraphicsContext* graphics, bool dependency) override {
        if (dependency)
            m_drawn->push_back(graphics->GetDrawTarget()->GetColor());
    }
    BBox SelectionBox(const BqGePoint3d&, const BqGeMatrix3d&) override { return {}; }

private:
    std::vector<QGxColor>* m_drawn;
};

/// A selection of another kind, which dependency walks skip.
class OtherSelection : public WBxSelection {};

} // namespace

// Builds the chain top, middle, leaf, with a foreign selection beside middle, and checks how far
// the two-pass question and the drawing travel along it.
TEST_F(DisplayListTest, DependenciesDecideTwoPassesAndDrawInTheSecondaryColour) {
    std::vector<QGxColor> drawn;
    SmartPtr<ColourRecordingSelection> top(new ColourRecordingSelection(&drawn));
    SmartPtr<ColourRecordingSelection> middle(new ColourRecordingSelection(&drawn));
    SmartPtr<ColourRecordingSelection> leaf(new ColourRecordingSelection(&drawn));
    EXPECT_FALSE(top->ShouldRenderUsingTwoPasses());
    top->DrawDependencySelections(&graphics); // no dependencies: nothing
    EXPECT_TRUE(drawn.empty());

    SmartPtr<FWxSelectionSet> topSet(new FWxSelectionSet());
    topSet->Add(SmartPtr<WBxSelection>(new OtherSelection()));
    topSet->Add(SmartPtr<WBxSelection>(middle.Get()));
    top->SetDependenciesSelSet(topSet);
    SmartPtr<FWxSelectionSet> middleSet(new FWxSelectionSet());
    middleSet->Add(SmartPtr<WBxSelection>(leaf.Get()));
    middle->SetDependenciesSelSet(middleSet);
    EXPECT_FALSE(top->ShouldRenderUsingTwoPasses());
    leaf->RenderUsingTwoPasses(true);
    EXPECT_TRUE(top->ShouldRenderUsingTwoPasses()) << "a dependency two levels down asks for two passes";
    EXPECT_FALSE(leaf->GetDependenciesSelSet());

    // Circular dependencies end.
    leaf->RenderUsingTwoPasses(false);
    SmartPtr<FWxSelectionSet> back(new FWxSelectionSet());
    back->Add(SmartPtr<WBxSelection>(top.Get()));
    // The chain is now a ring from top through middle and leaf back to top. A walk that does not
    // remember where it has been would not return from the next question.
    leaf->SetDependenciesSelSet(back);
    EXPECT_FALSE(top->ShouldRenderUsingTwoPasses());
    // Opens the ring again, so that the selections do not keep one another alive and the drawing
    // below runs on a plain chain.
    leaf->SetDependenciesSelSet({});

    const QGxColor before(0.1f, 0.2f, 0.3f);
    target->SetColor(before);
    top->DrawDependencySelections(&graphics);
    EXPECT_TRUE(drawn.empty()) << "a target that is not for selection sets draws nothing";
    graphics.GetDrawTargetStack().Push(new TNxSelectionSetDrawTarget(), true);
    top->DrawDependencySelections(&graphics);
    // Pop hands the target back and the caller deletes it. Afterwards the recording target is
    // current again.
    delete graphics.GetDrawTargetStack().Pop();
    // The foreign selection is skipped. The leaf belongs to the set of middle, and the recording
    // override does not pass the call on, so one colour is recorded.
    ASSERT_EQ(drawn.size(), 1u) << "only the direct dependency of this selection's kind draws";
    const QGxColor secondary =
        FWxColorSchemePreferences::GetColorSchemePreferences()->GetCurrentScheme()->GetSecondarySelectColor();
    EXPECT_EQ(drawn[0].r, secondary.r);
    EXPECT_EQ(drawn[0].b, secondary.b);
    EXPECT_EQ(target->GetColor().g, before.g) << "the target's colour is put back";
}

// Drawing the root in one go must give the same lines as drawing each leaf by itself, where the
// leaf has to apply the transforms of the lists around it on its own.
TEST_F(PickTest, DrawAndDrawInContextAgree) {
    Build(21);
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    TNxDisplayList* root = plain->GetDisplayList().GetTarget();
    // Makes one key per line from the x of its first point and the y of its second. Rounding to
    // 1e-6 and sorting make the comparison independent of drawing order and of small rounding
    // differences.
    const auto ends = [this] {
        std::vector<std::pair<long long, long long>> out;
        for (const RecordedPrimitive* line : target->OfKind(RecordedPrimitive::eLine))
            out.emplace_back(std::llround(line->m_world[0].x * 1e6), std::llround(line->m_world[1].y * 1e6));
        std::sort(out.begin(), out.end());
        return out;
    };
    target->Forget();
    root->Draw(&graphics, &attrs);
    const auto whole = ends();
    // The target collects lines until it is told to forget, so without this the second run would
    // be added to the first.
    target->Forget();
    for (const Leaf& leaf : plainLeaves)
        const_cast<TNxDisplayListItem*>(leaf.item)->DrawInContext(&graphics, &attrs, 0);
    EXPECT_EQ(ends(), whole);
    EXPECT_EQ(whole.size(), plainLeaves.size());
    // Whatever the draws pushed onto the attribute context has been undone again.
    EXPECT_EQ(attrs.GetUndoDepth(), 0u);
}

TEST_F(PickTest, TheTreeDrawsWhatTheViewTubeMeets) {
    auto* node = Make<TNxSpatialDLNode>();
    TNxDisplayList* list = node->GetDisplayList().GetTarget();
    std::vector<BBox> boxes;
    for (int i = 0; i < 2000; ++i) {
        // A grid of 50 by 40 short lines. Integer division gives the row: i = 123 lands at x = 23,
        // y = 2.
        const double x = i % 50, y = i / 50;
        list->Add(Line({x, y, 0}, {x + 0.5, y + 0.5, 0}), i);
        boxes.emplace_back(BqGePoint3d(x, y, 0), BqGePoint3d(x + 0.5, y + 0.5, 0));
    }
    TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    // The preferences are shared by the whole process, so the old value is put back right after
    // the draw and before the checks.
    const std::uint32_t saved = prefs->GetDisplayListOptions();
    prefs->SetDisplayListOptions(1); // always through the tree
    QGxWorldCamera* camera = graphics.GetCamera();
    camera->SetPerspective(false);
    camera->SetView({20, 15, 5}, {20, 15, 0}, {0, 1, 0});
    camera->SetFieldOfView(-2, 2, -1.5, 1.5);
    TNxRenderContext rc(&graphics);
    target->Forget();
    node->Render(&rc);
    prefs->SetDisplayListOptions(saved);
    std::set<std::pair<long long, long long>> drawn, expected;
    // The first end of a line is its grid position, whole numbers that identify it, so rounding
    // loses nothing.
    for (const RecordedPrimitive* line : target->OfKind(RecordedPrimitive::eLine))
        drawn.emplace(std::llround(line->m_world[0].x), std::llround(line->m_world[0].y));
    // The radius is half the diagonal of the 4 by 3 window: sqrt(2 * 2 + 1.5 * 1.5) = 2.5. The
    // tube encloses the window, so lines just beyond its edges are expected too.
    const RayTraverserContext tube({20, 15, 5}, {20, 15, -5}, {0, 0, -1}, 2.5);
    for (const BBox& b : boxes)
        if (tube.IntersectsBox(b))
            expected.emplace(std::llround(b.Min().x), std::llround(b.Min().y));
    EXPECT_EQ(drawn, expected);
    EXPECT_GT(expected.size(), 10u);
    // Far below the 2000 lines in the list, which shows that the tree left most of them out.
    EXPECT_LT(expected.size(), 100u);
}

namespace {
/// A node whose translated attributes hide either the whole list or one item.
class HidingNode : public TNxDisplayListNode {
public:
    // A null aim makes the attribute apply to the whole list.
    explicit HidingNode(TNxDisplayListItem* aim) : m_aim(aim) {}
    int translations = 0;
    std::size_t stackDuringDraw = 0;

protected:
    void OnTranslateAttributes(TNxSceneContext*, TNxDLNodePrimAttrStack* stack) override {
        ++translations;
        stack->Push(SmartPtr<TNxPrimitiveAttr>(new TNxVisibilityPrimAttr(false, 0x7fffffff)), m_aim);
    }
    void OnRender(TNxRenderContext* context, TNxPrimAttrCtx* attrs) override {
        // Read before the base class draws, when the node's attributes should already be on the
        // item. The test checks afterwards that they are gone again.
        if (m_aim)
            stackDuringDraw = m_aim->GetAttributes()->GetStackSize();
        TNxDisplayListNode::OnRender(context, attrs);
    }

private:
    TNxDisplayListItem* m_aim;
};

/// A walk that carries a compiled attribute.
class CompiledRenderContext : public TNxRenderContext {
public:
    using TNxRenderContext::TNxRenderContext;
    // Null by default, in which case the node translates its own attributes.
    TNxCompiledAttribute* GetCompiledAttribute() override { return compiled; }
    TNxCompiledAttribute* compiled = nullptr;
};
} // namespace

TEST_F(PickTest, NodeAttributesApplyAroundTheListOrToTheirItem) {
    for (const bool aimed : {false, true}) {
        auto* first = Line({0, 0, 0}, {1, 0, 0});
        auto* node = Make<HidingNode>(aimed ? first : nullptr);
        node->GetDisplayList()->Add(first);
        node->GetDisplayList()->Add(Line({0, 0, 0}, {0, 1, 0}));
        CompiledRenderContext rc(&graphics);
        target->Forget();
        node->Render(&rc);
        // With an aim the first line is hidden and the other one still draws. Without one the
        // whole list is hidden.
        EXPECT_EQ(target->OfKind(RecordedPrimitive::eLine).size(), aimed ? 1u : 0u);
        EXPECT_EQ(node->translations, 1);
        if (aimed) {
            EXPECT_EQ(node->stackDuringDraw, 2u); // the mark and the attribute
            EXPECT_EQ(first->GetAttributes()->GetStackSize(), 0u);
        }
        // A compiled primitive attribute brings its stack; the node does not translate again.
        TNxDLNodePrimAttrStack compiled;
        // Aimed at the whole list in both rounds, so nothing draws even when the node's own
        // attribute would hide just one line.
        compiled.Push(SmartPtr<TNxPrimitiveAttr>(new TNxVisibilityPrimAttr(false, 0x7fffffff)), nullptr);
        TNxCompiledPrimAttribute attribute(compiled);
        rc.compiled = &attribute;
        target->Forget();
        node->Render(&rc);
        EXPECT_TRUE(target->OfKind(RecordedPrimitive::eLine).empty());
        // Still 1 from the first render: the compiled stack was used in place of a new
        // translation.
        EXPECT_EQ(node->translations, 1);
        // One of another kind stands for no attributes at all.
        TNxCompiledAttribute other;
        rc.compiled = &other;
        target->Forget();
        node->Render(&rc);
        // Both lines appear because neither a compiled stack nor the node's own hiding attribute
        // is in force.
        EXPECT_EQ(target->OfKind(RecordedPrimitive::eLine).size(), 2u);
        EXPECT_EQ(node->translations, 1);
    }
}

TEST_F(PickTest, UnselectableItemsArePickedOnlyByPoint) {
    auto* node = Make<TNxDisplayListNode>();
    auto* line = Line({0, 0, 0}, {2, 0, 0});
    line->PushAttribute(SmartPtr<TNxPrimitiveAttr>(new TNxSelectablePrimAttr(false, 1)));
    node->GetDisplayList()->Add(line);
    node->SetSelector(new RecordingSelector(&hits));
    graphics.GetCamera()->SetPerspective(false);
    for (const bool pointSelect : {false, true}) {
        TestSelectionContext sc(&graphics);
        // The ray passes 0.05 beside the line with a tolerance of 0.1. A miss in the first round
        // therefore comes from the attribute and not from the geometry.
        sc.point = {1, 0.05, 5};
        sc.direction = {0, 0, -1};
        sc.tolerance = 0.1;
        sc.pointSelect = pointSelect;
        // The point pick measures from the pick point itself; put it on the line for that mode.
        if (pointSelect)
            sc.point = {1, 0.05, 0};
        EXPECT_EQ(Pick(node, sc).size(), pointSelect ? 1u : 0u) << pointSelect;
    }
}

TEST_F(PickTest, ScreenSpaceItemsAreHitWithinTheToleranceOfTheirDeviceBox) {
    auto* node = Make<TNxDisplayListNode>();
    auto* line = Line({-0.5, -0.5, 0}, {0.5, 0.5, 0});
    line->Enable2DComponent(true);
    node->GetDisplayList()->Add(line);
    node->SetSelector(new RecordingSelector(&hits));
    TNxDLContext dl(&graphics, &graphics.GetPrimAttrCtx());
    // Taken from the line itself, so the cases below do not depend on the viewport size.
    const BBox device = line->BoundingBox2d(&dl);
    ASSERT_FALSE(device.IsEmpty());
    const double midY = (device.Min().y + device.Max().y) / 2;
    struct Case {
        double dx;
        bool hit;
    } cases[] = {{1.5, true}, {2.5, false}, {-1.5, true}};
    for (const Case& c : cases) {
        TestSelectionContext sc(&graphics);
        // The sign of dx chooses the side: a positive value goes out from the right edge, a
        // negative one from the left. With a right edge at 330, 331.5 is a hit and 332.5 is not.
        sc.point2d = {c.dx > 0 ? device.Max().x + c.dx : device.Min().x + c.dx, midY, 0};
        EXPECT_EQ(Pick(node, sc).size(), c.hit ? 1u : 0u) << c.dx;
    }
}

TEST_F(DisplayListTest, TheExcludeHiddenTestStopsAtTheFirstMeshThatBlocksTheSegment) {
    const std::vector<BqGePoint3d> triangle{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    // Lies in the plane z = -1 with a corner on the segment's start, as the mesh of the candidate
    // itself would. Meeting it first ends the test with the candidate visible.
    const std::vector<BqGePoint3d> atStart{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}};
    CRTreeTraverseContext record;
    // The segment runs up the z axis and crosses the blocking triangle's plane at the origin,
    // inside the triangle.
    record.start = {0, 0, -1};
    record.end = {0, 0, 1};
    record.tolerance = 0.01;
    struct Case {
        const char* what;
        bool inList, leaveOut, ownMeshFirst, hidden;
        double movedAside = 0.0; // the list's transform moves its mesh this far in x
    };
    // At y = 0 the triangle covers x from -0.5 to 0.5. Moved by 5 it covers 4.5 to 5.5, clear of
    // the segment. Moved by 0.5 it covers 0 to 1, so the segment meets its left edge.
    for (const Case& c :
         {Case{"a mesh in a list", true, false, false, true}, Case{"a mesh entry", false, false, false, true},
          Case{"the left-out mesh", true, true, false, false},
          Case{"after the candidate's own mesh", true, false, true, false},
          Case{"a mesh its list moves aside", true, false, false, false, 5.0},
          Case{"a mesh its list moves into the way", true, false, false, true, 0.5}}) {
        auto* blocker = Make<TNxDisplayListMesh>(triangle, nullptr, nullptr);
        auto* list = Make<TNxDisplayList>();
        if (c.movedAside != 0.0)
            list->SetTransform(BqGeMatrix3d::translation({c.movedAside, 0, 0}));
        if (c.ownMeshFirst)
            list->Add(Make<TNxDisplayListMesh>(atStart, nullptr, nullptr));
        TNxDisplayListItem* entry = blocker;
        if (c.inList) {
            list->Add(blocker);
            entry = list;
        }
        CRTree tree;
        // The box is that of the mesh before its list moves it, whatever the case. The moved cases
        // are thus decided by the test on the mesh and not by the tree's box.
        tree.Insert(blocker->BoundingBox(nullptr), entry);
        TNxExcludeHiddenRTreeFrustumSelectionContext test(TNxFrustumContext(), &record, c.leaveOut ? blocker : nullptr);
        // Hidden is reported as 0 and visible as 1, and IsHidden has to agree with it.
        EXPECT_EQ(tree.Traverse(test), c.hidden ? 0 : 1) << c.what;
        EXPECT_EQ(test.IsHidden(), c.hidden) << c.what;
        // A list destroys the items it holds, so the mesh is destroyed by hand only when it was
        // not added to one. Otherwise it would be destroyed twice.
        if (!c.inList)
            TNxDestroyItem(blocker);
        TNxDestroyItem(list);
    }
}
