/*
 * Checks how an image node is measured, picked, drawn, printed, cloned and reloaded. A test
 * provider stands for the picture source and notes the size it is asked for and how often, while a
 * recording target keeps the primitives and events the node produces. Depending on the view the
 * node asks for a picture at its size on screen and draws that, or draws a textured rectangle. The
 * provider is no part of the stored node, so a copy draws nothing until it is given a new one.
 */
#include "graphics/ImageNode.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "qg/Device.h"
#include "qg/Image.h"
#include "qg/Resources.h"
#include "qg/Util.h"
#include "scene/traversal/RenderContext.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <cmath>

namespace {

/// A picture of the size asked, or none at all.
class TestProvider : public QGxImageProvider {
public:
    // Counting the requests lets a test tell a picture that was reused from one that was asked for
    // again.
    void SetSize(std::int32_t w, std::int32_t h) override {
        width = w;
        height = h;
        ++requests;
    }
    void GetSize(std::int32_t& w, std::int32_t& h) const override {
        w = width;
        h = height;
    }
    void SetModelSize(double, double) override {}
    void SetDrawTarget(QGxDrawTarget*) override {}
    QGxImage* GetImage() override {
        // "No picture" is an image without content, not a null pointer.
        if (!usable)
            return &empty;
        // At least one pixel each way, so a call before SetSize still gives a real image. The
        // picture is a member, so the returned pointer stays good until the next call replaces its
        // content.
        picture = QGxImage(std::max(width, 1), std::max(height, 1));
        return &picture;
    }
    // The flag stays false in these tests, so the node has to fetch the image and draw it itself.
    bool DrawToDevice(QGxDrawTarget*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return drawsItself;
    }
    std::int32_t width = 0, height = 0;
    int requests = 0;
    bool usable = true;
    bool drawsItself = false;
    QGxImage picture, empty;
};

class TestImageNode : public TNxImageNode {
public:
    TestImageNode() = default;
    // Keeps the hit points instead of passing them on, so a test can check how many came and where
    // they lie.
    void OnSelect(TNxSelectionContextBase*, BqGePoint3d& point) override { hits.push_back(point); }
    std::vector<BqGePoint3d> hits;
};

/// A target that draws onto a printer.
class PrinterTarget : public RecordingDrawTarget {
public:
    QGxDevice* GetDevice() override { return &printer; }
    QGxDevice printer{QGxDevice::ePrinter};
};

/// A selection context whose net transform is the node's placement.
class NodeSelection : public TestSelectionContext {
public:
    using TestSelectionContext::TestSelectionContext;
};

} // namespace

class ImageNodeTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        prefs = TNxDisplayPreferences::GetDisplayPreferences();
        // The preferences object is shared by the whole process, so the ratio is saved here and
        // put back in TearDown.
        savedRatio = prefs->GetMinOLETextureRatio();
        target->SetViewport(CRect(0, 0, 400, 300));
        QGxWorldCamera camera;
        camera.SetPerspective(false);
        camera.SetView({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
        // 8 by 6 units on 400 by 300 pixels gives 50 pixels a unit in both directions, which the
        // expected picture sizes rely on.
        camera.SetFieldOfView(-4, 4, -3, 3);
        // The eye is at z = 10 and the node at z = 0, so its distance of 10 lies well inside the
        // limits.
        camera.SetDepthLimits(-1, -20);
        // The target and the graphics context each hold a camera of their own. Both get the same
        // one, here and wherever a test changes the view, or sizes and drawing would disagree.
        target->SetCamera(camera);
        *graphics.GetCamera() = camera;
        // The object is created with the meta of TNxImageNode, the type under which the clone and
        // the reloaded node are looked for below.
        node = new (_GetMeta(static_cast<const TNxImageNode*>(nullptr)), seg()) TestImageNode();
        node->SetWidth(3.0);
        node->SetHeight(2.0);
    }
    void TearDown() override { prefs->SetMinOLETextureRatio(savedRatio); }
    void Render(TNxImageNode* which) {
        target->Forget();
        TNxRenderContext rc(&graphics);
        which->Render(&rc);
        // Checked after each render, so every path through the node, including those that draw
        // nothing, must pop what it pushed.
        EXPECT_EQ(target->GetPushDepth(), 0);
    }
    std::size_t Count(const std::string& event) const {
        return std::size_t(std::count(target->m_events.begin(), target->m_events.end(), event));
    }

    TestImageNode* node = nullptr;
    TNxDisplayPreferences* prefs = nullptr;
    double savedRatio = 0.0;
};

TEST_F(ImageNodeTest, ItsBoxHangsDownFromItsOrigin) {
    TNxSceneContext context(&graphics);
    const BBox box = node->BoundingBox(&context);
    EXPECT_EQ(box.Min(), BqGePoint3d(0, -2, 0));
    EXPECT_EQ(box.Max(), BqGePoint3d(3, 0, 0));
}

TEST_F(ImageNodeTest, APointPickFindsTheRectangleEdgesAndDiagonalIncluded) {
    NodeSelection sc(&graphics);
    sc.net = BqGeMatrix3d::translation({10, 0, 0});
    // The rectangle's diagonal runs from (0, 0) to (3, -2), so (0.75, -0.5) lies on it like the
    // centre. (2.5, -0.2) and (0.2, -1.8) lie one on each side of it and try the two triangles
    // separately.
    struct Case {
        double x, y;
        bool hits;
    };
    // The centre lies on the diagonal that both triangles share; corners and edges count.
    for (const Case c : {Case{1.5, -1.0, true}, Case{0.75, -0.5, true}, Case{2.5, -0.2, true}, Case{0.2, -1.8, true},
                         Case{3.0, 0.0, true}, Case{0.0, -2.0, true}, Case{3.2, -1.0, false}, Case{1.0, 0.1, false}}) {
        node->hits.clear();
        // The ray is given in world space, where the node is moved by 10 in x. The hit comes back
        // in the node's own space, so the checks below compare with the bare x.
        sc.point = BqGePoint3d(10 + c.x, c.y, 5);
        sc.direction = BqGeVector3d(0, 0, -1);
        node->Select(&sc);
        // Exactly one hit, also on the shared diagonal: a point that both triangles contain must
        // not be reported twice.
        ASSERT_EQ(node->hits.size(), c.hits ? 1u : 0u) << c.x << ", " << c.y;
        if (c.hits) {
            EXPECT_NEAR(node->hits[0].x, c.x, 1e-9);
            EXPECT_NEAR(node->hits[0].y, c.y, 1e-9);
        }
    }
}

TEST_F(ImageNodeTest, AnAreaPickTestsTheRectangleWhereItIsDrawn) {
    NodeSelection sc(&graphics);
    sc.area = true;
    sc.net = BqGeMatrix3d::translation({10, 0, 0});
    // A world box around where the node is drawn hits it; one around its model-space place does not.
    for (const auto& [lo, hi, hits] : {std::tuple{BqGePoint3d(9, -3, -1), BqGePoint3d(11, 1, 1), true},
                                       std::tuple{BqGePoint3d(-1, -3, -1), BqGePoint3d(4, 1, 1), false}}) {
        node->hits.clear();
        // The node is drawn from x = 10 to 13. The first box, 9 to 11, cuts it; the second, -1 to
        // 4, would enclose the untransformed 0 to 3 and must miss.
        TNxFrustumContext frustum(lo, hi);
        sc.frustum = frustum;
        node->Select(&sc);
        EXPECT_EQ(node->hits.size(), hits ? 1u : 0u) << lo.x;
    }
}

TEST_F(ImageNodeTest, ItDrawsThePictureOrATexturedRectangleAndNothingWithoutAProvider) {
    Render(node);
    EXPECT_TRUE(target->m_primitives.empty());
    // Without a provider the node stops before it applies anything, so not even the first event of
    // a drawing appears.
    EXPECT_EQ(Count("Apply 83"), 0u);

    auto* provider = new TestProvider();
    node->SetImageProvider(provider);
    // Seen straight on, without the texture shortcuts: the picture at the rectangle's screen size.
    prefs->SetMinOLETextureRatio(-1.0);
    Render(node);
    auto images = target->OfKind(RecordedPrimitive::eImage2D);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(provider->width, 150); // 3 units at 50 pixels a unit
    EXPECT_EQ(provider->height, 100);
    EXPECT_EQ(Count("Apply 83"), 1u);
    EXPECT_EQ(Count("Apply 87"), 1u);
    // The count is remembered here because a second render with the same size on screen must reuse
    // the picture; asking in each frame would rasterise it anew each time.
    const int requests = provider->requests;
    Render(node); // a steady view asks for nothing new
    EXPECT_EQ(provider->requests, requests);

    // Turned away from the view axes: the textured rectangle, two triangles of a fan.
    node->SetMatrix(BqGeMatrix3d::rotation(0.3, {0, 0, 1}));
    // Moving the eye sideways while it still looks at the origin makes the view oblique. A flat
    // picture copied to the screen would no longer match the rectangle's outline.
    graphics.GetCamera()->SetView({1, 0, 10}, {0, 0, 0}, {0, 1, 0});
    target->SetCamera(*graphics.GetCamera());
    Render(node);
    const auto triangles = target->OfKind(RecordedPrimitive::eTriangle);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_TRUE(triangles[0]->m_state.m_textures[0].m_enabled);
    // The textured path is recognised by its own pair of events, each of which must come exactly
    // once.
    EXPECT_EQ(Count("Apply 99"), 1u);
    EXPECT_EQ(Count("Apply 103"), 1u);

    // No usable picture: nothing, but the contexts still close.
    provider->usable = false;
    Render(node);
    EXPECT_TRUE(target->OfKind(RecordedPrimitive::eImage2D).empty());
    // Render forgets the old events first, so this one comes from the render that found no
    // picture.
    EXPECT_EQ(Count("Apply 87"), 1u);

    // Under the render style that hides pictures: nothing at all.
    provider->usable = true;
    graphics.SetRenderStyle(0x100, true);
    Render(node);
    EXPECT_TRUE(target->m_primitives.empty());
    graphics.SetRenderStyle(0x100, false);
}

TEST_F(ImageNodeTest, APrintRasterThatNeverComesStopsAfterTwelveTries) {
    auto* provider = new TestProvider();
    // The provider never delivers, so nothing but a limit in the node ends the attempts. Each try
    // sets a size first, which makes the request count the number of tries.
    provider->usable = false;
    node->SetImageProvider(provider);
    // A printer whose picture comes out reversed (y up): option bit 1 rasterises it.
    auto* printer = new PrinterTarget();
    // The printer gets a graphics context of its own, so the fixture's target takes no part. For
    // the same reason the node is rendered directly below, not through the helper, which uses the
    // fixture's context.
    TNxGraphicsContext printing;
    printing.GetDrawTargetStack().Push(printer, true);
    printer->SetViewport(CRect(0, 0, 400, 300));
    QGxWorldCamera upsideDown = *graphics.GetCamera();
    upsideDown.SetView({0, 0, 10}, {0, 0, 0}, {0, -1, 0});
    printer->SetCamera(upsideDown);
    QGxDisplayPreferences& print = QGxUtil::GetPreferences().GetDisplayPreferences();
    const std::uint32_t saved = print.GetPrintDrawingOptions();
    print.SetPrintDrawingOptions(0x2);
    TNxRenderContext rc(&printing);
    node->Render(&rc);
    // The print options are shared by the process, so they go back as soon as the render is done
    // and before anything is checked.
    print.SetPrintDrawingOptions(saved);
    EXPECT_EQ(provider->requests, 12);
    EXPECT_TRUE(printer->m_primitives.empty());
    EXPECT_EQ(printer->GetPushDepth(), 0);
}

TEST_F(ImageNodeTest, ItComesBackFromACloneOrAReloadWithoutItsProvider) {
    // Height and width differ from those given in SetUp, so a copy that merely held those would be
    // noticed.
    node->SetHeight(2.5);
    node->SetWidth(4.0);
    // The priority also serves as the mark by which the reloaded node is found among the segment's
    // objects.
    node->SetPriority(-3);
    node->SetMatrix(BqGeMatrix3d::translation({1, 2, 3}));
    auto* provider = new TestProvider();
    node->SetImageProvider(provider);
    prefs->SetMinOLETextureRatio(-1.0);
    // Rendering first fills in the requested size. Without that, the later checks that a copy
    // starts at zero would prove nothing.
    Render(node);
    const std::size_t drawn = target->m_primitives.size();
    ASSERT_EQ(drawn, 1u);
    ASSERT_GT(node->GetRequestedWidth(), 0.0);

    auto check = [&](TNxImageNode* other, const char* how) {
        // A fatal check inside the lambda leaves only the lambda, so after a failed clone the test
        // still goes on to the reload.
        ASSERT_NE(other, nullptr) << how;
        EXPECT_EQ(other->GetHeight(), 2.5) << how;
        EXPECT_EQ(other->GetWidth(), 4.0) << how;
        EXPECT_EQ(other->GetPriority(), -3) << how;
        EXPECT_EQ(other->Matrix(nullptr), BqGeMatrix3d::translation({1, 2, 3})) << how;
        EXPECT_EQ(other->GetImageProvider(), nullptr) << how;
        // A requested size carried over would look like a steady view, and the new provider might
        // never be asked for a picture.
        EXPECT_EQ(other->GetRequestedWidth(), 0.0) << how;
        Render(other);
        EXPECT_TRUE(target->m_primitives.empty()) << how;
        other->SetImageProvider(new TestProvider()); // the host gives it a provider again
        Render(other);
        // With a provider the copy must draw as many primitives as the original did, so the lost
        // provider was the only thing missing.
        EXPECT_EQ(target->m_primitives.size(), drawn) << how;
    };
    PKeCloneCommander commander;
    auto* cloned = dynamic_cast<TNxImageNode*>(commander.Run(static_cast<const PKeVMeta*>(node)));
    check(cloned, "cloned");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    // Loading goes into a second, empty database, so what is found there can only come from the
    // saved bytes.
    PKeDatabase copy(L"image-node-reloaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    TNxImageNode* back = nullptr;
    for (PKeVMeta* object : copy.GetSegment()->Objects())
        if (auto* n = dynamic_cast<TNxImageNode*>(object); n && n->GetPriority() == -3)
            back = n;
    check(back, "loaded");
}
