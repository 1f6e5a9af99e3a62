/*
 * Tests the contexts that carry settings and results for a render: per-node matrices and colours,
 * an owned bitmap, preview choices, and off-screen size and camera. Values set are read back, and
 * defaults are expected where nothing was set. The bitmap test uses real GDI handles and inner
 * scopes, so that the end of a context shows whether it still owned its bitmap.
 */
#include "graphics/RenderContexts.h"

#include "qg/ImageBasedLighting.h"

#include <gtest/gtest.h>

namespace {

// Describes a square 32-bit image. BI_RGB at this depth needs no colour table, so the plain
// structure is enough, and a positive height means rows run bottom-up. Info(8) gives rows of 8 * 4
// = 32 bytes, 256 bytes in total.
BITMAPINFO Info(int size) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// GetObjectW returns 0 for a handle that no longer names an object, which makes it a probe for
// deletion.
bool Alive(HBITMAP bitmap) {
    BITMAP b{};
    return GetObjectW(bitmap, sizeof b, &b) != 0;
}

} // namespace

TEST(RenderContexts, LiteContextsFallBackToTheirDefaultsPerNode) {
    TNxLiteRenderContext bare;
    EXPECT_FALSE(bare.IsValid());
    std::uint32_t w = 0, h = 0;
    bare.GetTargetSize(w, h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(bare.GetNodeLineStyle(nullptr).GetWidth(), 2.0f);
    EXPECT_EQ(bare.GetNodeLineStyle(nullptr).GetPattern(), QGxLineStyle::eSolid);
    EXPECT_EQ(bare.GetBGColor(), QGxColor(1, 1, 1, 1));

    std::vector<PKeRef<TNxSceneNode>> nodes;
    // Two matrices are supplied while the node list stays empty, so a lookup for the node below
    // finds no entry and gives the identity.
    std::vector<BqGeMatrix3d> matrices(2);
    TNxLiteRenderContext lite(nullptr, &nodes, &matrices);
    auto* node = reinterpret_cast<TNxSceneNode*>(std::uintptr_t{0x1000}); // a key only, never used
    EXPECT_EQ(lite.GetNodeMatrix(node), BqGeMatrix3d::kIdentity);
    EXPECT_EQ(lite.GetNodeColor(node), QGxColor(0, 0, 0, 1));
    lite.SetNodeMatrix(node, BqGeMatrix3d::translation({1, 2, 3}));
    lite.SetNodeColor(node, QGxColor(1, 0, 0));
    EXPECT_EQ(lite.GetNodeMatrix(node), BqGeMatrix3d::translation({1, 2, 3}));
    EXPECT_EQ(lite.GetNodeColor(node), QGxColor(1, 0, 0));
    // The list is handed out when the count asked for matches its size: 2 matches, 3 gives null.
    EXPECT_EQ(lite.NodeMatrixList(2), &matrices);
    EXPECT_EQ(lite.NodeMatrixList(3), nullptr);
    EXPECT_EQ(TNxLiteRenderContext(nullptr, &nodes).NodeMatrixList(0), nullptr) << "no matrices given";
}

TEST(RenderContexts, BitmapsAreOwnedUntilExported) {
    BITMAPINFO info = Info(8);
    void* bits = nullptr;
    HBITMAP first = nullptr, kept = nullptr;
    {
        TNxLiteRenderContext lite;
        first = lite.CreateBitmap(nullptr, &info, DIB_RGB_COLORS, &bits);
        ASSERT_NE(first, nullptr);
        HBITMAP second = lite.CreateBitmap(nullptr, &info, DIB_RGB_COLORS, &bits);
        // GDI may hand the freed handle value out again, so equal handles are accepted; otherwise
        // the first must be dead.
        EXPECT_TRUE(second == first || !Alive(first)) << "a second bitmap replaces the first";
        ASSERT_TRUE(lite.ExportBitmap(kept, true));
        EXPECT_EQ(kept, second);
        // The first export detached the bitmap, so a second one has nothing to give and fails.
        HBITMAP again = nullptr;
        EXPECT_FALSE(lite.ExportBitmap(again, true));
    }
    EXPECT_TRUE(Alive(kept)) << "an exported bitmap outlives its context";
    // Ownership passed to the test with the detaching export, so it has to delete the bitmap
    // itself.
    DeleteObject(kept);

    HBITMAP held = nullptr;
    {
        QGxImageBasedLighting lighting;
        TNxIBLRenderContext ibl(nullptr, &lighting, nullptr, nullptr, true, 1.5f, false, true);
        EXPECT_FALSE(ibl.IsValid());
        held = ibl.CreateBitmap(nullptr, &info, DIB_RGB_COLORS, &bits);
        // Copying takes over settings such as exposure and tone mapping but not the bitmap, so two
        // contexts do not both own one handle.
        const TNxIBLRenderContext copy(ibl);
        HBITMAP none = nullptr;
        EXPECT_FALSE(const_cast<TNxIBLRenderContext&>(copy).ExportBitmap(none, false)) << "the copy holds none";
        EXPECT_EQ(copy.GetExposure(), 1.5f);
        EXPECT_TRUE(copy.GetUseToneMapping());
        // Passing false lends the handle out and leaves ownership with the context, whose end then
        // destroys the bitmap.
        ASSERT_TRUE(ibl.ExportBitmap(none, false));
        EXPECT_EQ(none, held);
    }
    EXPECT_FALSE(Alive(held)) << "a bitmap exported without detaching dies with its context";
}

TEST(RenderContexts, PreviewsAndOffScreenContextsKeepTheirSettings) {
    TNxPreviewContext preview;
    EXPECT_TRUE(preview.Preview());
    EXPECT_EQ(preview.Opacity(), 1.0f);
    EXPECT_FALSE(preview.IsBrokenZoneSelection());
    // Setting a point is what turns broken zone selection on; it was off just before.
    preview.CurrentSelectionPoint(BqGePoint3d(3, 4, 5));
    EXPECT_TRUE(preview.IsBrokenZoneSelection());
    EXPECT_EQ(preview.CurrentSelectionPoint().x, 3.0);

    TNxIDMapRenderContext ids;
    EXPECT_EQ(ids.Width(), 0);
    ids.Width(640);
    QGxWorldCamera camera(2.0, 2.0);
    camera.SetView({0, 0, 9}, {0, 0, 0}, {0, 1, 0});
    ids.Camera(camera);
    // The copy must carry both width and camera: 640, and the eye at z = 9 set through SetView.
    const TNxIDMapRenderContext copy = ids;
    EXPECT_EQ(copy.Width(), 640);
    EXPECT_EQ(copy.Camera().GetPosition().z, 9.0);
    ITNxOffScreenRenderer renderer;
    // The renderer keeps the address it is given, so the context has to outlive its use there.
    renderer.RenderContext(&ids);
    EXPECT_EQ(renderer.RenderContext(), &ids);
}
