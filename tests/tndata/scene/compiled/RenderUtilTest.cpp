// The data utilities around the compiled scene: style invalidation, the graded background, node queries,
// and the recording of a node's drawing for the retained renderer.

#include "appearance/styles/TextureStyleManager.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "graphics/BackGroundStrategy.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/RenderDataUtil.h"
#include "primattr/ColorMaterialAttrs.h"
#include "qg/Display.h"
#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "qg/gl/DrawTarget.h"
#include "qg/gl/Png.h"
#include "scene/SceneManager.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/ScenePath.h"
#include "support/RecordingDrawTarget.h"
#include "tndata/scene/compiled/CompiledTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {
/// A host node of a given type and id.
class TypedLeaf : public CtLeaf {
public:
    // The type is kept as a plain number and cast in NodeType, so a test can give a leaf any type
    // by its number alone.
    TypedLeaf(std::int32_t type, std::uint32_t id) : m_type(type), m_id(id) {}
    ENodeType NodeType() const override { return static_cast<ENodeType>(m_type); }
    std::uint32_t GetNodeId() const override { return m_id; }
    // Draws nothing and only counts, so a test can tell whether a pass really reached the node or
    // used what was recorded before.
    void Render(TNxRenderContext*) override { ++renders; }
    int renders = 0;

private:
    std::int32_t m_type = 0;
    std::uint32_t m_id = 0;
};
} // namespace

TEST_F(CompiledSceneTest, StylesAreInvalidatedThroughTheTreesBridge) {
    ExRootNode* root = Group();
    root->AddChild(PKeRef<TNxSceneNode>(Leaf()));
    const PKeRef<TNxOccurrenceTree> tree =
        TNxRenderDataUtil::GetOccurrenceTree(&graphics, PKeRef<TNxGroupNode>(root), true, false);
    ASSERT_TRUE(tree.GetTarget());
    BruteForceBridge* bridge = BridgeOf(tree.GetTarget());
    TNxTextureStyleManager* textures = TNxDataUtil::GetSceneManager()->GetTextureStyleMgr();
    ASSERT_TRUE(textures);
    textures->AddStyle(77);
    TNxDataUtil::NotifyInvalidationToVXRByStyle(PKeRef<TNxGroupNode>(root), TNxDataUtil::eTextureStyle, 77, nullptr);
    ASSERT_EQ(bridge->invalidatedStyles.size(), 1u);
    // The bridge receives the style object itself and not its id, so the pointer must be the one
    // the manager returns for 77.
    EXPECT_EQ(bridge->invalidatedStyles[0], textures->GetStyle(77));
    // Neither a style kind of 3 nor a null group gets through to the bridge, so the count stays at
    // the 1 left by the first call.
    TNxDataUtil::NotifyInvalidationToVXRByStyle(PKeRef<TNxGroupNode>(root), 3, 77, nullptr);
    TNxDataUtil::NotifyInvalidationToVXRByStyle(nullptr, TNxDataUtil::eTextureStyle, 77, nullptr);
    EXPECT_EQ(bridge->invalidatedStyles.size(), 1u);
    // With support set to 1, the call that worked at first no longer reaches the bridge, although
    // the group and the style are unchanged.
    SetVXRSupport(1);
    ResetVXRSupport();
    TNxDataUtil::NotifyInvalidationToVXRByStyle(PKeRef<TNxGroupNode>(root), TNxDataUtil::eTextureStyle, 77, nullptr);
    EXPECT_EQ(bridge->invalidatedStyles.size(), 1u);
}

// Two triangles make up the background. Lighting has to be off for them, or the corner colours
// would not appear as given.
TEST_F(CompiledSceneTest, GradedBackgroundFillsTheViewBottomToTop) {
    RecordingDrawTarget target;
    target.SetViewport(CRect(0, 0, 200, 100));
    TNxBackGroundStrategy strategy;
    strategy.SetBackgroundColor1(QGxColor(1, 0, 0, 1));
    strategy.SetBackgroundColor2(QGxColor(0, 0, 1, 1));
    TNxDataUtil::_DrawGradedBackground(&strategy, &target);
    const auto triangles = target.OfKind(RecordedPrimitive::eTriangle);
    ASSERT_EQ(triangles.size(), 2u);
    for (const RecordedPrimitive* triangle : triangles) {
        EXPECT_FALSE(triangle->m_state.m_lighting);
        for (std::size_t i = 0; i < 3; ++i) {
            const QGxColor& c = triangle->m_colors[i];
            // Corners at y 0 carry the second colour, (0, 0, 1), and the others the first, (1, 0,
            // 0). The channel tested is 0 in the opposite colour, so a gradient drawn upside down
            // fails.
            EXPECT_EQ(triangle->m_world[i].y == 0 ? c.b : c.r, 1.0f);
        }
    }
    // What the background set is put back.
    EXPECT_EQ(std::count(target.m_events.begin(), target.m_events.end(), "Pop"), 1);
}

TEST_F(CompiledSceneTest, ImageBackgroundCoversTheViewWithItsAspectKept) {
    // Takes the largest x and y of the recorded corners, counted from 0. A target without
    // triangles gives {0, 0}, which matches no expected value.
    const auto halfExtents = [](RecordingDrawTarget& target) {
        double x = 0;
        double y = 0;
        for (const RecordedPrimitive* triangle : target.OfKind(RecordedPrimitive::eTriangle))
            for (const BqGePoint3d& p : triangle->m_world) {
                x = std::max(x, p.x);
                y = std::max(y, p.y);
            }
        return std::pair{x, y};
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tnd-image-background";
    std::filesystem::create_directories(folder);
    struct Case {
        int width, height;
        std::pair<double, double> expected;
    };
    // The short side of the picture is fitted to the 800 of the viewport and the long side
    // follows. For 400 x 100 the factor is 800 / 100 = 8, which gives 3200 x 800; the second case
    // is the same turned round.
    for (const Case& c : {Case{400, 100, {3200, 800}}, Case{100, 400, {800, 3200}}}) {
        QGxPixels pixels;
        pixels.m_width = c.width;
        pixels.m_height = c.height;
        // Four bytes a pixel, all of one value: only the size of the picture matters to this test.
        pixels.m_rgba.assign(std::size_t(c.width) * c.height * 4, 200);
        // The width in the name gives the two cases separate files, so the second cannot be served
        // the picture of the first.
        const std::filesystem::path file = folder / ("picture" + std::to_string(c.width) + ".png");
        ASSERT_TRUE(QGxWritePng(pixels, WBxString16::FromUtf8(file.string())).IsOk());
        TNxBackGroundStrategy strategy;
        strategy.SetIsUsingBackgroundImage(true);
        strategy.SetBackgroundImagePath(WBxString16::FromUtf8(file.string()));
        RecordingDrawTarget target;
        target.SetViewport(CRect(0, 0, 800, 800));
        ASSERT_TRUE(TNxDataUtil::_DrawImageBackground(&strategy, &target));
        EXPECT_EQ(halfExtents(target), c.expected);
        ASSERT_FALSE(target.OfKind(RecordedPrimitive::eTriangle).empty());
        // Texture unit 0 being on shows that the picture was drawn and not just a plain area of
        // the right size.
        EXPECT_TRUE(target.OfKind(RecordedPrimitive::eTriangle)[0]->m_state.m_textures[0].m_enabled);
    }
    std::filesystem::remove_all(folder);

    // Without a picture of its own the view takes the default background image.
    TNxBackGroundStrategy plain;
    RecordingDrawTarget target;
    target.SetViewport(CRect(0, 0, 800, 400));
    EXPECT_TRUE(TNxDataUtil::_DrawImageBackground(&plain, &target));
    // Without a target the call reports false, even though the default image would be available.
    EXPECT_FALSE(TNxDataUtil::_DrawImageBackground(&plain, nullptr));
}

TEST_F(CompiledSceneTest, NodeQueriesReadTypesAlongThePath) {
    TNxScenePath path;
    // The path is put together by hand from unconnected nodes, since the queries look only at the
    // types and ids along it. Type 6 occurs twice, with ids 60 and 61, to show which one is
    // reported.
    for (auto [type, id] : {std::pair{4, 40u}, {6, 60u}, {7, 70u}, {11, 110u}, {13, 130u}, {6, 61u}})
        path.Push(PKeRef<TNxSceneNode>(new (_GetMeta(static_cast<const CtLeaf*>(nullptr)), seg()) TypedLeaf(type, id)));
    TNxCustomNodeIds custom;
    TNxDataUtil::GetClientGraphicsNodeIds(path, custom);
    // Of the two nodes of type 6 the one nearer the end of the path wins, so 61 is expected and
    // not 60.
    EXPECT_EQ(std::tie(custom.m_type4, custom.m_customGraphics, custom.m_customGraphicsGroup),
              std::make_tuple(40u, 61u, 70u));
    TNxMeshNodeIds mesh;
    TNxDataUtil::GetMeshNodeIds(path, mesh);
    EXPECT_EQ(std::tie(mesh.m_type11, mesh.m_type13), std::make_tuple(110u, 130u));
    // An empty path must leave the caller's values alone, so the ids start at 1, 2, 3 and the 2
    // has to survive.
    TNxCustomNodeIds untouched{1, 2, 3};
    TNxDataUtil::GetClientGraphicsNodeIds(TNxScenePath(), untouched);
    EXPECT_EQ(untouched.m_customGraphics, 2u);
    // path[3] has type 11 and path[4] type 13. Both have their ids collected by GetMeshNodeIds,
    // yet only type 11 counts as a mesh node here.
    EXPECT_TRUE(TNxDataUtil::IsMeshNode(path[3].GetTarget()));
    EXPECT_FALSE(TNxDataUtil::IsMeshNode(path[4].GetTarget()));
    EXPECT_FALSE(TNxDataUtil::IsMeshNode(nullptr));
}

TEST_F(CompiledSceneTest, SketchesShowThroughByTheShowThroughValue) {
    auto* node = TNxNewIn<TNxSpatialDLNode>(seg());
    node->SetUseSpatialDbForRender(false);
    node->GetDisplayList().GetTarget()->Add(
        TNxNewIn<TNxDisplayListLine>(seg(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0)));
    RecordingDrawTarget target;
    graphics.GetDrawTargetStack().Push(&target, false);
    TNxRenderContext render(&graphics);
    // The show-through value is shared by all sketches and would outlast this test, so it is read
    // here and put back at the end.
    const double saved = TNxDataUtil::GetSketchShowThrough();
    struct Drawn {
        std::int32_t depthFunction;
        float depthFar;
    };
    // The node holds a single line, so the number of lines returned is the number of passes
    // RenderSketch made. Forget clears the earlier recording first, which lets the checks on
    // m_events speak of the latest draw alone.
    const auto draw = [&](double showThrough) {
        target.Forget();
        TNxDataUtil::SetSketchShowThrough(showThrough);
        TNxDataUtil::RenderSketch(node, &render);
        std::vector<Drawn> lines;
        for (const RecordedPrimitive* line : target.OfKind(RecordedPrimitive::eLine))
            lines.push_back({line->m_state.m_depthFunction, line->m_state.m_depthFar});
        return lines;
    };
    // Read before the first draw, so that the last check can prove that no draw left its depth
    // function behind.
    const std::int32_t depthFunction = target.GetState().m_depthFunction;

    // None: drawn once, as it is.
    auto lines = draw(0.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(target.m_events.front(), "Apply 83");
    EXPECT_EQ(target.m_events.back(), "Apply 87");
    // Partly: the front part with the usual depth test, then the hidden part under a fading context.
    lines = draw(0.25);
    ASSERT_EQ(lines.size(), 2u);
    // The two depth tests exclude each other: a fragment passes either as in front or as behind,
    // so no part of the sketch is drawn twice.
    EXPECT_EQ(lines[0].depthFunction, QGxDrawTarget::eDepthLessOrEqual);
    EXPECT_EQ(lines[1].depthFunction, QGxDrawTarget::eDepthGreater);
    std::vector<std::string> contexts;
    std::copy_if(target.m_events.begin(), target.m_events.end(), std::back_inserter(contexts),
                 [](const std::string& e) { return e.starts_with("Apply") || e.starts_with("UnApply"); });
    // The second 83 and 87 pair lies wholly between Apply and UnApply of the override, so only the
    // hidden part fades. The override is gone before the outer 87 closes the sketch.
    EXPECT_EQ(contexts, (std::vector<std::string>{"Apply 83", "Apply <OverrideTransparent>", "Apply 83", "Apply 87",
                                                  "UnApply <OverrideTransparent>", "Apply 87"}));
    EXPECT_EQ(std::count(target.m_events.begin(), target.m_events.end(), "Push 0x00180700 0x00000000"), 1);
    // Fully, and exactly 1: once, into the front tenth of the depth range.
    for (double full : {1.0, 3.0}) {
        lines = draw(full);
        ASSERT_EQ(lines.size(), 1u) << full;
        // 3.0 gives the same result as 1.0, so values above 1 count as fully showing through.
        EXPECT_FLOAT_EQ(lines[0].depthFar, 0.1f) << full;
    }
    // Plain under render style 4; nothing under 0x100.
    graphics.SetRenderStyle(TNxRenderStyle::ePolylineSets, true);
    lines = draw(0.25);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].depthFunction, QGxDrawTarget::eDepthLessOrEqual);
    graphics.SetRenderStyle(TNxRenderStyle::ePolylineSets, false);
    graphics.SetRenderStyle(TNxRenderStyle::eImageNode, true);
    EXPECT_TRUE(draw(0.25).empty());
    // Must follow the draw above, which empties the recording first: no event at all means that
    // not even the sketch's own contexts were applied.
    EXPECT_TRUE(target.m_events.empty());
    graphics.SetRenderStyle(TNxRenderStyle::eImageNode, false);
    EXPECT_EQ(target.GetPushDepth(), 0);
    EXPECT_EQ(target.GetState().m_depthFunction, depthFunction);

    TNxDataUtil::SetSketchShowThrough(saved);
    // The stack was given the address of a local target, so it is taken off before that target
    // goes out of scope.
    graphics.GetDrawTargetStack().Pop();
    EXPECT_FALSE(TNxDataUtil::IsClientGraphicsNode(node));
    EXPECT_FALSE(TNxDataUtil::IsClientGraphicsNode(nullptr));
}

TEST_F(CompiledSceneTest, RealisingRecordsTheNodesDrawingIntoAList) {
    ExRootNode* root = Group();
    auto* leaf = new (_GetMeta(static_cast<const CtLeaf*>(nullptr)), seg()) TypedLeaf(0, 0);
    root->AddChild(PKeRef<TNxSceneNode>(leaf));
    TNxOccurrenceTree* tree = Compile(root);
    // The root has one child, so the first compiled node is the leaf's; the render count below
    // confirms it.
    TNxCompiledSceneNode* node = tree->GetCompiledNodeList()->AsNodeList()->Find(0).GetTarget();
    RecordingDrawTarget target;
    graphics.GetDrawTargetStack().Push(&target, false);
    TNxRenderContext render(&graphics);
    TNxRealizationContext realization(&render);
    realization.SetRealizeAction(1);
    node->Realize(&realization);
    // Realising leaves the compiled node set in the render context, where the drawing code can
    // find it.
    EXPECT_EQ(render.GetCompiledNode(), node);
    EXPECT_EQ(leaf->renders, 1);
    EXPECT_GT(realization.GetRenderList(), 0);
    EXPECT_FALSE(realization.IsLODNode());
    // The style must not stay on after the recording, since the graphics context is shared with
    // whatever draws next.
    EXPECT_FALSE(graphics.IsRenderStyleOn(TNxRenderStyle::eRetainedRealise));
    realization.SetRealizeAction(2);
    node->Realize(&realization);
    // Action 2 does not call the leaf's Render again, so the count stays at the 1 from the
    // recording with action 1.
    EXPECT_EQ(leaf->renders, 1);
    graphics.GetDrawTargetStack().Pop();
    delete tree;
}

TEST_F(CompiledSceneTest, ASketchShowsThroughWhatHidesItByTheShowThroughValue) {
    if (!QGxGLDrawTarget::Available())
        GTEST_SKIP() << "no OpenGL";
    // A 32 x 32 view of x and y from -1 to 1; a red square in front of the sketch's right half.
    constexpr int kSide = 32;
    std::unique_ptr<QGxFactory> factory = QGxFactoryFactory().CreateFactory(L"D3D11");
    ASSERT_TRUE(factory);
    QGxDisplay display;
    ASSERT_TRUE(display.Bind(reinterpret_cast<HWND>(std::uintptr_t{0x1000}), kSide, kSide, false));
    std::unique_ptr<QGxDrawTarget> target = factory->CreateDrawTarget();
    ASSERT_TRUE(target && target->Attach(&display));
    graphics.GetDrawTargetStack().Push(target.get(), false);

    auto* node = TNxNewIn<TNxSpatialDLNode>(seg());
    node->SetUseSpatialDbForRender(false);
    // The sketch is a blue band across the whole width at z 0, from y -0.5 to 0.5, made of two
    // triangles that share the diagonal from corner 0 to corner 2.
    const std::vector<BqGePoint3d> corners{{-1, -0.5, 0}, {1, -0.5, 0}, {1, 0.5, 0}, {-1, 0.5, 0}};
    const std::vector<std::uint32_t> triangles{0, 1, 2, 0, 2, 3};
    auto* sketch = TNxNewIn<TNxDisplayListMesh>(seg(), corners, &triangles, nullptr);
    sketch->PushAttribute(TNxNewIn<TNxColorMaterialPrimAttr>(seg(), QGxColor(0, 0, 1, 1), 1));
    node->GetDisplayList().GetTarget()->Add(sketch);
    TNxRenderContext render(&graphics);
    const double saved = TNxDataUtil::GetSketchShowThrough();
    const auto draw = [&](double showThrough) {
        target->BeginDraw();
        target->Clear();
        target->SetColor(QGxColor(1, 0, 0, 1));
        const QGxPoint3f cover[] = {{0, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f},
                                    {0, -1, 0.5f}, {1, 1, 0.5f},  {0, 1, 0.5f}};
        // The cover is drawn before the sketch, because the depth it leaves behind is what makes
        // the sketch's right half count as hidden.
        target->DrawTriangles(cover, {}, {}, {});
        TNxDataUtil::SetSketchShowThrough(showThrough);
        TNxDataUtil::RenderSketch(node, &render);
        target->EndDraw();
        QGxPixels pixels;
        EXPECT_TRUE(target->ReadPixels(pixels).IsOk());
        const auto at = [&](int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y) * pixels.m_width + x) * 4;
            return std::array<int, 3>{pixels.m_rgba[i], pixels.m_rgba[i + 1], pixels.m_rgba[i + 2]};
        };
        // Samples pixels (8, 16) and (24, 16), about x -0.5 and 0.5 near y 0. Both lie well inside
        // the band, and the middle row makes it irrelevant whether rows are counted from the top
        // or the bottom.
        return std::pair{at(kSide / 4, kSide / 2), at(3 * kSide / 4, kSide / 2)}; // open, hidden
    };
    // Allows 3 steps of 255 in each channel for rounding when colours are blended and stored.
    const auto near = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
        return std::abs(a[0] - b[0]) <= 3 && std::abs(a[1] - b[1]) <= 3 && std::abs(a[2] - b[2]) <= 3;
    };
    // A quarter shows through: the hidden part is a quarter blue over the red.
    auto [open, hidden] = draw(0.25);
    EXPECT_TRUE(near(open, {0, 0, 255}));
    // A quarter of blue over three quarters of red: 0.75 * 255 = 191.25 and 0.25 * 255 = 63.75,
    // which round to 191 and 64.
    EXPECT_TRUE(near(hidden, {191, 0, 64})) << hidden[0] << " " << hidden[1] << " " << hidden[2];
    // None: the hidden part stays hidden.
    std::tie(open, hidden) = draw(0.0);
    EXPECT_TRUE(near(open, {0, 0, 255}));
    EXPECT_TRUE(near(hidden, {255, 0, 0}));
    TNxDataUtil::SetSketchShowThrough(saved);
    // The target is owned by this test and the stack only refers to it, so the stack lets go
    // before the target is destroyed.
    graphics.GetDrawTargetStack().Pop();
}
