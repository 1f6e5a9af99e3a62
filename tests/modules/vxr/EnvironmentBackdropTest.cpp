// The module's backdrop for image-based-lighting environments: a textured sphere loaded from the
// environment's image, through the backdrop as the library loads and draws it.

#include "vxr/EnvironmentBackdrop.h"

#include "appearance/styles/TextureStyleManager.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/IBLBackDrop.h"
#include "qg/DrawTarget.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "qg/gl/Png.h"
#include "support/RecordingDrawTarget.h"
#include "tndata/graphics/GraphicsTest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

/// The real module, and a folder of environment images: "studio" (16 by 8, red on the left half, blue
/// on the right), "square" (8 by 8) and "broken" (not an image).
class EnvironmentBackdrop : public GraphicsTest {
protected:
    // A fatal failure here or in WritePicture makes googletest skip the test body but still run
    // TearDown, so the folder is removed either way.
    void SetUp() override {
        GraphicsTest::SetUp();
        TNxBridgeUtility::TerminateVXR();
        TNxBridgeUtility::SetModuleOrder(true);
        // The process id keeps test processes that run at the same time apart; with a shared name,
        // the TearDown of one would delete the images another is still reading.
        folder = std::filesystem::temp_directory_path() / ("tnd-environments-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        WritePicture("studio", 16, 8);
        WritePicture("square", 8, 8);
        // The file has the name the id "broken" leads to, but its content is plain text, so this
        // case fails on reading the picture and not on finding it, which is what "absent" covers.
        std::FILE* broken = std::fopen((folder / "broken.png").c_str(), "wb");
        ASSERT_NE(broken, nullptr);
        std::fputs("not a picture", broken);
        std::fclose(broken);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        GraphicsTest::TearDown();
    }
    void WritePicture(const char* name, int width, int height) {
        QGxPixels pixels;
        pixels.m_width = width;
        pixels.m_height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Whole-number halving puts the border at x = 8 for a width of 16: columns 0 to 7
                // are red, 8 to 15 blue. Rows go in from y = 0, four bytes a pixel, so the 16 by 8
                // picture fills 512 bytes.
                const bool left = x < width / 2;
                pixels.m_rgba.insert(pixels.m_rgba.end(),
                                     {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255), 255});
            }
        ASSERT_TRUE(
            QGxWritePng(pixels, WBxString16::FromUtf8((folder / (std::string(name) + ".png")).string())).IsOk());
    }
    void Name(TNxIBLBackDrop& backdrop, const wchar_t* id) {
        backdrop.SetIBLID(id);
        backdrop.SetIBLDirectory(WBxString16::FromUtf8(folder.string()));
        backdrop.Enable(true);
    }
    QGxTextureStyle* Textures() { return TNxDataUtil::GetSceneManager()->GetTextureStyleMgr()->GetStyle(43004); }

    std::filesystem::path folder;
};

TEST_F(EnvironmentBackdrop, ALatitudeLongitudeImageGivesATexturedSphereInTheImagesColours) {
    TNxGraphicsContext graphics;
    QGxTextureStyle* textures = Textures();
    ASSERT_NE(textures, nullptr) << "the scene manager's table has the backdrop style";
    const std::int32_t imagesBefore = textures->GetImageCount();
    {
        // The block ends the backdrop's life before the last check, which needs the geometry gone
        // to see the image count fall back.
        TNxIBLBackDrop backdrop;
        Name(backdrop, L"studio");
        backdrop.SetIBLScale(2.0f);
        // This test never asks for a load, unlike the next one: a box that is not empty shows that
        // naming, enabling and asking for the box are enough to get the sphere.
        const BBox box = backdrop.BoundingBox();
        ASSERT_FALSE(box.IsEmpty());
        for (int i = 0; i < 3; ++i) {
            // The scale of 2 shows in the box only. The vertices checked below still lie at
            // kRadius, and their v is worked out as for a sphere of radius 1, so a scale baked
            // into the geometry would fail there.
            EXPECT_NEAR(box.Min()[i], -2.0, 1e-5);
            EXPECT_NEAR(box.Max()[i], 2.0, 1e-5);
        }
        // A picture twice as wide as it is high gives eMapType1. The square picture of the next
        // test gives eMapType0, and an id without a readable picture gives 2.
        EXPECT_EQ(backdrop.MapType(), IBLMapTypeEnum::eMapType1);
        EXPECT_TRUE(backdrop.GeometryIsAdded());
        ASSERT_EQ(backdrop.GetGeometry().size(), 1u);
        const TNxIBLBackDrop::IBLGeometry& sphere = *backdrop.GetGeometry().front();
        EXPECT_TRUE(sphere.m_twoSided);
        // The sphere is a plain list of triangles without indices: vertices 3k to 3k + 2 make
        // triangle k, and texture coordinates and colours run parallel to the vertices.
        ASSERT_EQ(sphere.m_vertices.size() % 3, 0u);
        ASSERT_EQ(sphere.m_texCoords.size(), sphere.m_vertices.size());
        ASSERT_EQ(sphere.m_colors.size(), sphere.m_vertices.size());
        for (std::size_t i = 0; i < sphere.m_vertices.size(); ++i) {
            const QGxPoint3f& p = sphere.m_vertices[i];
            ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), VXREnvironmentBackdrop::kRadius, 1e-5);
            const QGxTexCoord2& t = sphere.m_texCoords[i];
            // For z = 1 the arc cosine is 0 and v is 0, for z = 0 v is 0.5, for z = -1 it is 1.
            // The clamp is needed because rounding can leave z just beyond 1, where acos gives
            // NaN.
            ASSERT_NEAR(t.v, std::acos(std::clamp(p.z, -1.0f, 1.0f)) / M_PI, 1e-4) << "v runs from +z to -z";
            // Corners within 0.01 of u = 0, 0.5 and 1 go unchecked. Red and blue meet there, at 0
            // and 1 because the picture closes round the sphere, so either colour may come up.
            if (t.u > 0.01f && t.u < 0.49f) {
                ASSERT_EQ(sphere.m_colors[i], QGxColor(1, 0, 0)) << "the image's colour there";
            } else if (t.u > 0.51f && t.u < 0.99f) {
                ASSERT_EQ(sphere.m_colors[i], QGxColor(0, 0, 1));
            }
        }
        // Every triangle has a positive area.
        for (std::size_t i = 0; i < sphere.m_vertices.size(); i += 3) {
            const auto& a = sphere.m_vertices[i];
            const auto& b = sphere.m_vertices[i + 1];
            const auto& c = sphere.m_vertices[i + 2];
            // The length of the cross product is twice the triangle's area. It is 0 when two
            // corners coincide, as happens when the cells next to a pole are split into two
            // triangles like all others.
            const BqGeVector3d n = BqGeVector3d(b.x - a.x, b.y - a.y, b.z - a.z)
                                       .crossProduct(BqGeVector3d(c.x - a.x, c.y - a.y, c.z - a.z));
            ASSERT_GT(n.length(), 0.0) << "triangle " << i / 3;
        }

        QGxImage* image = textures->GetImage(sphere.GetImageID());
        ASSERT_NE(image, nullptr) << "the image is in the backdrop style";
        EXPECT_EQ(image->GetWidth(), 16);
        EXPECT_EQ(textures->GetImageCount(), imagesBefore + 1);

        // Drawn textured with that image, every triangle of the sphere.
        auto* target = new RecordingDrawTarget();
        graphics.GetDrawTargetStack().Push(target, true);
        backdrop.Draw(&graphics, false);
        // The recording target keeps one primitive for each triangle, so the count is a third of
        // the vertices; a triangle dropped or drawn twice would change it.
        ASSERT_EQ(target->m_primitives.size(), sphere.m_vertices.size() / 3);
        for (const RecordedPrimitive& p : target->m_primitives) {
            ASSERT_EQ(p.m_kind, RecordedPrimitive::eTriangle);
            ASSERT_TRUE(p.m_state.m_textures[0].m_enabled);
            ASSERT_EQ(p.m_state.m_textures[0].m_image, image);
        }
    }
    EXPECT_EQ(textures->GetImageCount(), imagesBefore) << "the image leaves the style with its last geometry";
}

TEST_F(EnvironmentBackdrop, OtherImagesMissingFilesAndGeometryOnlyLoads) {
    struct Case {
        const wchar_t* id;
        bool loads;
        std::int32_t mapType;
    };
    // The square picture can be read, so its type is known although it gives no sphere; the other
    // three never yield a picture and share type 2. The empty id counts as a missing file.
    for (const Case c : {Case{L"square", false, IBLMapTypeEnum::eMapType0}, Case{L"broken", false, 2},
                         Case{L"absent", false, 2}, Case{L"", false, 2}}) {
        TNxIBLBackDrop backdrop;
        Name(backdrop, c.id);
        EXPECT_EQ(TNxBridgeUtility::LoadIBLGeometry(backdrop, true), c.loads) << c.id;
        EXPECT_TRUE(backdrop.GetGeometry().empty()) << c.id;
        EXPECT_EQ(backdrop.MapType(), c.mapType) << c.id;
        EXPECT_TRUE(backdrop.BoundingBox().IsEmpty()) << c.id;
    }

    // An id that leads out of the folder finds nothing, though the file it names exists.
    std::filesystem::create_directories(folder / "inner");
    // Joined to "inner" as it stands, the id with the forward slash would open the fixture's
    // studio.png, so its failure shows that the id itself is turned down. The other id covers the
    // second kind of separator.
    for (const wchar_t* id : {L"..\\studio", L"../studio"}) {
        TNxIBLBackDrop outside;
        outside.SetIBLID(id);
        outside.SetIBLDirectory(WBxString16::FromUtf8((folder / "inner").string()));
        EXPECT_FALSE(TNxBridgeUtility::LoadIBLGeometry(outside, true)) << id;
    }

    // Without images: the sphere in its colours only, and the style untouched.
    const std::int32_t imagesBefore = Textures()->GetImageCount();
    TNxIBLBackDrop backdrop;
    Name(backdrop, L"studio");
    // The same picture as in the first test, with false for the images: the colours still come
    // from it, but no image is entered in the style, and the geometry says so with the image id
    // -1.
    ASSERT_TRUE(TNxBridgeUtility::LoadIBLGeometry(backdrop, false));
    ASSERT_EQ(backdrop.GetGeometry().size(), 1u);
    EXPECT_EQ(backdrop.GetGeometry().front()->GetImageID(), -1);
    EXPECT_FALSE(backdrop.GetGeometry().front()->m_colors.empty());
    EXPECT_EQ(Textures()->GetImageCount(), imagesBefore);
}

} // namespace
