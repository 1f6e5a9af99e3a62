/*
 * Draws with the OpenGL target into a 64 × 64 framebuffer and checks the colours of single pixels
 * against what geometry, blending and lighting arithmetic predict. The fixture creates the
 * factory, display and target, and reads the picture back once for many probes, so a test that
 * draws again has to call Redraw before it probes. Probes are mostly given in world coordinates
 * and go through the target's own mapping to a pixel. Simple features are tested in one table of
 * scenes; text, lists, curves, markers, images, contexts and off-screen work have tests of their
 * own. Other tests cover several targets at once and running without OpenGL.
 */
#include "bqge/CircArc3d.h"
#include "qg/Curve.h"
#include "qg/Display.h"
#include "qg/DrawTarget.h"
#include "qg/Factory.h"
#include "qg/FontManager.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "qg/LogicalContext.h"
#include "qg/MeshTextureData.h"
#include "qg/OffScreen.h"
#include "qg/Resources.h"
#include "qg/SlicerCapper.h"
#include "qg/gl/DrawTarget.h"
#include "qg/gl/GLContext.h"
#include "qg/gl/Png.h"
#include "wbx/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

// The default view is 2 world units wide, so one pixel is 2 / 64 = 1/32 of a unit. The line tests
// rely on this when they give widths and dashes in model units.
constexpr int kSize = 64;

// The channels are plain ints, so differences can go negative and -1 can stand for a pixel outside
// the picture.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// Lets a failed check print the colour it found as three numbers.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const QGxColor kRed{1, 0, 0};
const QGxColor kGreen{0, 1, 0};
const QGxColor kBlue{0, 0, 1};
const QGxColor kWhite{1, 1, 1};
const QGxColor kBlack{0, 0, 0};
const Rgb kRedPixel{255, 0, 0};
const Rgb kGreenPixel{0, 255, 0};
const Rgb kBluePixel{0, 0, 255};
const Rgb kWhitePixel{255, 255, 255};
const Rgb kBackground{0, 0, 0};

// Just a non-null handle value; no window is created for it. The displays take their size from the
// numbers passed to Bind.
HWND FakeWindow() { return reinterpret_cast<HWND>(std::uintptr_t{0x1000}); }

/// An axis-aligned square in the plane z, counter-clockwise as the default camera sees it.
void Square(QGxDrawTarget& t, double x0, double y0, double x1, double y1, double z = 0.0) {
    const auto fx0 = static_cast<float>(x0);
    const auto fy0 = static_cast<float>(y0);
    const auto fx1 = static_cast<float>(x1);
    const auto fy1 = static_cast<float>(y1);
    const auto fz = static_cast<float>(z);
    // The corners are written out as two triangles, because DrawTriangles takes three points for
    // each triangle and no index list.
    const QGxPoint3f points[] = {{fx0, fy0, fz}, {fx1, fy0, fz}, {fx1, fy1, fz},
                                 {fx0, fy0, fz}, {fx1, fy1, fz}, {fx0, fy1, fz}};
    t.DrawTriangles(points, {}, {}, {});
}

/// A triangle wound clockwise as the default camera sees it.
void ClockwiseTriangle(QGxDrawTarget& t) {
    const QGxPoint3f points[] = {{-0.5f, -0.5f, 0}, {0.0f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    t.DrawTriangles(points, {}, {}, {});
}

/// A GL target on a 64 × 64 window, cleared to black, with the default parallel camera: world x and y from -1
/// to 1 across the window, the eye on +z.
class GLScene : public ::testing::Test {
protected:
    // The order matters: the display needs its size before the target is attached, and the target
    // must be attached before it can draw. A failed ASSERT here keeps the test body from running,
    // so the tests can use m_target without checking it.
    void SetUp() override {
        ASSERT_TRUE(QGxGLDrawTarget::Available()) << QGxGLContext::FailureReason();
        m_factory = QGxFactoryFactory().CreateFactory(L"D3D11");
        ASSERT_TRUE(m_factory);
        ASSERT_TRUE(m_display.Bind(FakeWindow(), kSize, kSize, false));
        m_target = m_factory->CreateDrawTarget();
        ASSERT_TRUE(m_target);
        ASSERT_TRUE(m_target->Attach(&m_display));
        m_target->BeginDraw();
        m_target->Clear();
    }

    QGxDrawTarget& Target() { return *m_target; }

    // The first call after a Redraw reads back the whole picture and later calls use that copy.
    // Anything drawn in between stays unseen until Redraw is called. Coordinates outside the
    // picture give -1 in each channel.
    Rgb Pixel(int x, int y) {
        if (!m_read) {
            EXPECT_TRUE(m_target->ReadPixels(m_pixels).IsOk());
            m_read = true;
        }
        if (x < 0 || y < 0 || x >= m_pixels.m_width || y >= m_pixels.m_height) {
            return {-1, -1, -1};
        }
        // Four bytes a pixel, with the top row first. For x = 3, y = 2 and a width of 64 the
        // offset is (2 × 64 + 3) × 4 = 524.
        const std::size_t at = (static_cast<std::size_t>(y) * m_pixels.m_width + x) * 4;
        return {m_pixels.m_rgba[at], m_pixels.m_rgba[at + 1], m_pixels.m_rgba[at + 2]};
    }

    /// The pixel a world point falls on, by the target's own mapping.
    Rgb At(double x, double y, double z = 0.0) {
        // World (0.5, 0.5) falls on device (48, 16), since y grows downward on the device. floor
        // is used because a plain cast would turn -0.5 into 0, a pixel inside the picture.
        const BqGePoint3d device = m_target->WorldToDevice({x, y, z});
        return Pixel(static_cast<int>(std::floor(device.x)), static_cast<int>(std::floor(device.y)));
    }

    // Draws nothing; it only drops the copy of the pixels, so that the next probe reads them
    // again.
    void Redraw() { m_read = false; }

    std::unique_ptr<QGxFactory> m_factory;
    QGxDisplay m_display;
    // Declared after the display and the factory and therefore destroyed before them, while the
    // display it is attached to still exists.
    std::unique_ptr<QGxDrawTarget> m_target;
    QGxPixels m_pixels;
    bool m_read = false;
};

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 3) {
    // Each channel is compared on its own. The default tolerance of 3 covers rounding, as when
    // half of 255 comes out as 127 or 128.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

/// A point of a scene and the colour that geometry says it must have.
struct Probe {
    double x = 0.0;
    double y = 0.0;
    Rgb expected;
    // Raised for the fog scene, where the expected value depends on an interpolated depth.
    int tolerance = 3;
};

// One row of the scene table: what to draw and which points to check afterwards. The name appears
// in failure messages.
struct Scene {
    const char* name = "";
    std::function<void(QGxDrawTarget&)> draw;
    std::vector<Probe> probes;
};

QGxImage Checker() {
    // Top row red, green; bottom row blue, white.
    QGxImage image(2, 2);
    image.SetPixel(0, 0, kRed.ToRGBA8());
    image.SetPixel(1, 0, kGreen.ToRGBA8());
    image.SetPixel(0, 1, kBlue.ToRGBA8());
    image.SetPixel(1, 1, kWhite.ToRGBA8());
    // The tests using this image expect unmixed texel colours a quarter of the way in from its
    // edges, so neighbouring texels must not be blended there.
    image.SetTextureFilter(0);
    return image;
}

void TexturedSquare(QGxDrawTarget& t) {
    const QGxPoint3f points[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // v runs from 0 at the top to 1 at the bottom, so the image stands upright. The point (-0.5,
    // 0.5) has u = 0.25 and v = 0.25, which is the red top-left texel.
    const QGxTexCoord2 uvs[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::uint32_t corners[] = {0, 1, 2, 0, 2, 3};
    t.DrawIndexedMesh(0x103, points, corners, {}, {}, uvs, 0, -1);
}

/// The six faces of an axis-aligned box, two triangles each.
void Box(QGxDrawTarget& t, float lo, float hi) {
    const QGxPoint3f c[8] = {{lo, lo, lo}, {hi, lo, lo}, {hi, hi, lo}, {lo, hi, lo},
                             {lo, lo, hi}, {hi, lo, hi}, {hi, hi, hi}, {lo, hi, hi}};
    // The corners of each face are listed counter-clockwise as seen from outside the box. The
    // slicer-capper scenes need a closed surface with consistent sides, so a new face must follow
    // the same rule.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& f : faces) {
        const QGxPoint3f points[] = {c[f[0]], c[f[1]], c[f[2]], c[f[0]], c[f[2]], c[f[3]]};
        t.DrawTriangles(points, {}, {}, {});
    }
}

/// The square x, y from -1 to 1 in the plane z as n × n cells, facing the viewer, without texture coordinates.
void Grid(QGxDrawTarget& t, int n, float z = 0.0f) {
    std::vector<QGxPoint3f> points;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // The edges are computed from the cell number and not by adding a step. The right edge
            // of cell i is thus the same float as the left edge of cell i + 1, and no cracks open
            // between cells.
            const float x0 = -1.0f + 2.0f * i / n;
            const float x1 = -1.0f + 2.0f * (i + 1) / n;
            const float y0 = -1.0f + 2.0f * j / n;
            const float y1 = -1.0f + 2.0f * (j + 1) / n;
            points.insert(points.end(), {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x0, y1, z}});
        }
    }
    // One normal for each point, all pointing at the viewer on +z.
    const std::vector<QGxVector3f> normals(points.size(), QGxVector3f(0, 0, 1));
    t.DrawTriangles(points, normals, {}, {});
}

/// Four colours in quadrants of `side` / 2 texels: red, green on top, blue, white below.
QGxImage Quadrants(int side) {
    QGxImage image(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Doubling x avoids a division. With a side of 16, x = 8 is the first column of the
            // right half.
            const bool right = 2 * x >= side;
            const bool lower = 2 * y >= side;
            image.SetPixel(x, y, (lower ? (right ? kWhite : kBlue) : (right ? kGreen : kRed)).ToRGBA8());
        }
    }
    // As in Checker, the probes expect pure colours and no mixture at the quadrant borders.
    image.SetTextureFilter(0);
    return image;
}

/// A closed red box around the origin, optionally with a box-shaped cavity, for the slicer-capper.
class RedBox : public QGxSliceCapObject {
public:
    // Keeps a reference to the target, which must outlive the box. A cavity of 0 means a solid
    // box.
    RedBox(QGxDrawTarget& target, float half, float cavity) : m_target(target), m_half(half), m_cavity(cavity) {}
    void Draw() override {
        // Sets its own colour, so the box is red even when the scene has just drawn in another
        // one, as the capping scene does with blue.
        m_target.SetColor(kRed);
        Box(m_target, -m_half, m_half);
        if (m_cavity > 0.0f) {
            Box(m_target, -m_cavity, m_cavity);
        }
    }
    void GetBoundingBox(BqGePoint3d& min, BqGePoint3d& max) const override {
        // Only the outer box counts, since the cavity lies inside it.
        min.set(-m_half, -m_half, -m_half);
        max.set(m_half, m_half, m_half);
    }

private:
    QGxDrawTarget& m_target;
    float m_half = 0.0f;
    float m_cavity = 0.0f;
};

/// Draws the box cut by the plane z = 0, keeping the far half, with an unlit cap: green, or white under a
/// texture.
void CappedCut(QGxDrawTarget& t, float cavity, QGxImage* texture = nullptr) {
    RedBox box(t, 0.5f, cavity);
    QGxSlicerCapper capper(QGxSlicerCapper::eOnePlane);
    // The normal points to -z, away from the eye, and the half it points into is the one kept. The
    // viewer therefore looks at the cut face straight on.
    capper.SetPlane(0, BqGePlane(BqGePoint3d::kOrigin, BqGeVector3d(0, 0, -1)));
    // The colour goes into the fourth slot with the other colours black, so the cap shows it
    // without any lighting term. White under a texture lets the texels keep their own colours.
    capper.SetCapMaterial(QGxMaterial(kBlack, kBlack, kBlack, texture ? kWhite : kGreen, 0.0f));
    capper.SetCapTexture(texture);
    capper.Draw(box, &t);
}

TEST_F(GLScene, ScenesArePaintedWhereGeometrySays) {
    // Static, so that the captureless lambdas of the table can use it.
    static QGxImage checker = Checker();
    const std::vector<Scene> scenes = {
        {"a coloured square covers its area only",
         [](QGxDrawTarget& t) {
             t.SetColor(kRed);
             Square(t, -0.5, -0.5, 0.5, 0.5);
         },
         {{0, 0, kRedPixel}, {0.45, 0.45, kRedPixel}, {-0.55, 0, kBackground}, {0, 0.75, kBackground}}},
        {"the nearer square occludes the farther whatever the order",
         [](QGxDrawTarget& t) {
             // Green at z = 1 is nearer to the eye on +z and is drawn first; red comes later at z
             // = 0 and must fail the depth test where they overlap. The probe at (-0.7, -0.7) lies
             // outside green.
             t.SetColor(kGreen);
             Square(t, -0.5, -0.5, 0.5, 0.5, 1.0);
             t.SetColor(kRed);
             Square(t, -0.8, -0.8, 0.2, 0.2, 0.0);
         },
         {{0, 0, kGreenPixel}, {-0.7, -0.7, kRedPixel}}},
        {"depth function greater keeps the farther square",
         [](QGxDrawTarget& t) {
             t.SetColor(kRed);
             Square(t, -0.5, -0.5, 0.5, 0.5, 0.0);
             t.SetDepthFunction(QGxDrawTarget::eDepthGreater);
             t.SetColor(kGreen);
             Square(t, -0.5, -0.5, 0.5, 0.5, 1.0); // nearer: fails
             t.SetColor(kBlue);
             Square(t, -0.2, -0.2, 0.2, 0.2, -1.0); // farther: passes
         },
         {{0.4, 0.4, kRedPixel}, {0, 0, kBluePixel}}},
        {"a square drawn without depth writes does not occlude",
         [](QGxDrawTarget& t) {
             // Green is nearer but leaves no depth behind, so the red square farther away still
             // paints over it.
             t.EnableDepthModify(false);
             t.SetColor(kGreen);
             Square(t, -0.5, -0.5, 0.5, 0.5, 1.0);
             t.EnableDepthModify(true);
             t.SetColor(kRed);
             Square(t, -0.2, -0.2, 0.2, 0.2, 0.0);
         },
         {{0, 0, kRedPixel}, {0.4, 0.4, kGreenPixel}}},
        {"depth priority wins over equal depth",
         [](QGxDrawTarget& t) {
             // Red is drawn first with priority 1. Green covers the same area later at the same z
             // but with priority 0, so it shows only outside the red square.
             t.SetDepthPriority(1);
             t.SetColor(kRed);
             Square(t, -0.5, -0.5, 0.5, 0.5);
             t.SetDepthPriority(0);
             t.SetColor(kGreen);
             Square(t, -0.8, -0.8, 0.8, 0.8);
         },
         {{0, 0, kRedPixel}, {0.7, 0.7, kGreenPixel}}},
        {"a squeezed depth range draws the far square in front",
         [](QGxDrawTarget& t) {
             t.SetColor(kGreen);
             Square(t, -0.5, -0.5, 0.5, 0.5, 1.0);
             // The depth of what follows is squeezed into the first quarter of the range. Red lies
             // behind green in the world, yet its stored depth comes out smaller, so it passes the
             // test.
             t.SetDepthRange(0.0f, 0.25f);
             t.SetColor(kRed);
             Square(t, -0.2, -0.2, 0.2, 0.2, -1.0);
         },
         {{0, 0, kRedPixel}, {0.4, 0.4, kGreenPixel}}},
        {"a depth offset lets a coplanar square through a strict test",
         [](QGxDrawTarget& t) {
             t.SetDepthFunction(QGxDrawTarget::eDepthLess);
             t.SetColor(kRed);
             Square(t, -0.5, -0.5, 0.5, 0.5);
             t.SetColor(kBlue);
             Square(t, -0.5, -0.5, 0.0, 0.5); // equal depth: fails
             // The negative offset pulls the next square toward the viewer. That is enough for the
             // strict test, which the blue square at equal depth has just failed.
             t.SetDepthOffset(-1.0f, -4.0f);
             t.SetColor(kGreen);
             Square(t, 0.0, -0.5, 0.5, 0.5);
         },
         {{-0.25, 0, kRedPixel}, {0.25, 0, kGreenPixel}}},
        {"clockwise faces are culled by mode 1 only",
         [](QGxDrawTarget& t) {
             // First clockwise faces are dropped, so the red triangle vanishes. Then
             // counter-clockwise ones are dropped, which removes the green square but leaves the
             // clockwise triangle in green.
             t.SetColor(kRed);
             t.SetFaceCulling(QGxDrawTarget::eCullCW);
             ClockwiseTriangle(t);
             t.SetFaceCulling(QGxDrawTarget::eCullCCW);
             t.SetColor(kGreen);
             Square(t, 0.6, 0.6, 0.9, 0.9); // counter-clockwise: culled
             ClockwiseTriangle(t);
         },
         {{0, -0.2, kGreenPixel}, {0.75, 0.75, kBackground}}},
        {"a transparent colour blends over what is there",
         [](QGxDrawTarget& t) {
             t.SetColor(kRed);
             Square(t, -1, -1, 1, 1, -1);
             t.EnableTransparency(true);
             // Half of blue over red gives 0.5 × 255 = 127.5 in both channels. Once transparency
             // is off, the same colour is drawn as full blue in spite of its alpha of 0.5.
             t.SetColor({0, 0, 1, 0.5f});
             Square(t, -0.5, -0.5, 0.5, 0.5);
             t.EnableTransparency(false);
             Square(t, 0.6, 0.6, 0.9, 0.9); // opaque without transparency
         },
         {{0, 0, {128, 0, 127}, 3}, {0.75, 0.75, kBluePixel}, {-0.75, -0.75, kRedPixel}}},
        {"a slicing plane cuts away the side behind its normal",
         [](QGxDrawTarget& t) {
             // The normal points to +x, so the part with x above 0 stays. Enabling is a separate
             // step: the plane stays in the list for the last square, but no longer cuts.
             t.AddSlicingPlane(BqGePlane(BqGePoint3d::kOrigin, BqGeVector3d(1, 0, 0)));
             t.EnableSlicing(true);
             t.SetColor(kRed);
             Square(t, -0.5, -0.5, 0.5, 0.5);
             t.EnableSlicing(false);
             Square(t, -0.5, 0.6, 0.5, 0.9); // slicing off: whole
         },
         {{0.25, 0, kRedPixel}, {-0.25, 0, kBackground}, {-0.25, 0.75, kRedPixel}}},
        {"the mask keeps later drawing off what it marked",
         [](QGxDrawTarget& t) {
             // The centre square marks the mask and shows, while the corner square only marks. The
             // large red square is nearer at z = 1 and would win by depth, so it is the mask alone
             // that keeps it off both.
             ASSERT_TRUE(t.BeginMask());
             t.SetMaskFunc(QGxDrawTarget::eMaskWrite);
             t.SetColor(kGreen);
             Square(t, -0.25, -0.25, 0.25, 0.25);
             t.SetDrawTo(QGxDrawTarget::eDrawToMaskOnly);
             Square(t, 0.5, 0.5, 0.9, 0.9); // marks without showing
             t.SetDrawTo(QGxDrawTarget::eDrawToFrame);
             t.SetMaskFunc(QGxDrawTarget::eMaskDrawOutside);
             t.SetColor(kRed);
             Square(t, -1, -1, 1, 1, 1.0);
             t.EndMask();
         },
         {{0, 0, kGreenPixel}, {0.7, 0.7, kBackground}, {-0.7, 0.7, kRedPixel}}},
        {"the mask keeps its contents past EndMask and can be cleared",
         [](QGxDrawTarget& t) {
             // Marks a square and then clears its right half, which leaves x from -0.5 to 0.
             // EndMask puts the function back to ignore but keeps the marks, so the second
             // BeginMask can still draw outside and inside them.
             ASSERT_TRUE(t.BeginMask());
             t.SetMaskFunc(QGxDrawTarget::eMaskWrite);
             t.SetDrawTo(QGxDrawTarget::eDrawToMaskOnly);
             Square(t, -0.5, -0.5, 0.5, 0.5);
             t.SetMaskFunc(QGxDrawTarget::eMaskClear);
             Square(t, 0.0, -0.5, 0.5, 0.5);
             t.SetDrawTo(QGxDrawTarget::eDrawToFrame);
             t.EndMask();
             EXPECT_EQ(t.GetMaskFunc(), QGxDrawTarget::eMaskIgnore);
             t.SetColor(kBlue);
             Square(t, -1, 0.6, 1, 1); // outside mask work: drawn everywhere
             ASSERT_TRUE(t.BeginMask());
             t.SetMaskFunc(QGxDrawTarget::eMaskDrawOutside);
             t.SetColor(kRed);
             Square(t, -1, -1, 1, 0.55);
             t.SetMaskFunc(QGxDrawTarget::eMaskDrawInside);
             t.SetColor(kGreen);
             // Nearer than the red drawn just before, and limited to the marks, so green shows at
             // (-0.25, 0) but not at (0.25, 0), where the mark was cleared.
             Square(t, -1, -1, 1, 0.55, 1.0);
             t.EndMask();
         },
         {{-0.25, 0, kGreenPixel}, {0.25, 0, kRedPixel}, {-0.75, 0, kRedPixel}, {-0.25, 0.8, kBluePixel}}},
        {"a capped cut fills the inside of a closed box on the plane, and only there",
         [](QGxDrawTarget& t) {
             // Drawn before the cut and overlapping the cap's lower right corner. At (0.4, -0.4)
             // the cap would be green, but blue at z = 0.75 has to stay in front. The cap must
             // also leave the mask function at ignore.
             t.SetColor(kBlue);
             Square(t, 0.25, -0.9, 0.9, -0.25, 0.75); // in front of the cap
             CappedCut(t, 0.0f);
             EXPECT_EQ(t.GetMaskFunc(), QGxDrawTarget::eMaskIgnore);
         },
         {{0, 0, kGreenPixel},
          {-0.4, 0.4, kGreenPixel},
          {0.4, -0.4, kBluePixel},
          {0.75, 0.75, kBackground},
          {-0.6, 0, kBackground}}},
        {"a cut through a hollow box caps the wall and leaves the cavity open",
         [](QGxDrawTarget& t) { CappedCut(t, 0.25f); },
         {{-0.4, 0.4, kGreenPixel}, {0.4, -0.35, kGreenPixel}, {0, 0, kRedPixel}, {0.75, 0, kBackground}}},
        {"a decal texture shows its pixels where the coordinates say",
         [](QGxDrawTarget& t) {
             t.EnableTexture(true, &checker, true);
             TexturedSquare(t);
         },
         {{-0.5, 0.5, kRedPixel}, {0.5, 0.5, kGreenPixel}, {-0.5, -0.5, kBluePixel}, {0.5, -0.5, kWhitePixel}}},
        {"the texture matrix moves the coordinates",
         [](QGxDrawTarget& t) {
             t.EnableTexture(true, &checker, true);
             // Adds 0.5 to u. At (-0.5, 0.5) it goes from 0.25 to 0.75, which is green, and at
             // (0.5, 0.5) from 0.75 to 1.25, which wraps round to the red texel.
             t.SetTextureMatrix(BqGeMatrix3d::translation({0.5, 0, 0}));
             TexturedSquare(t);
         },
         {{-0.5, 0.5, kGreenPixel}, {0.5, 0.5, kRedPixel}}},
        {"the texture-coordinate set in force picks from the interleaved sets",
         [](QGxDrawTarget& t) {
             t.EnableTexture(true, &checker, true);
             // Three points come with six coordinate pairs, two for each point in turn, and set 1
             // takes the second of each pair. With set 0 the point (0.5, -0.5) would show the
             // white texel instead.
             t.SetTextureCoordinateSet(1);
             // Set 0 spans the image; set 1 names the green texel everywhere.
             const QGxPoint3f points[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
             const QGxTexCoord2 uvs[] = {{0, 1}, {0.75f, 0.25f}, {1, 1}, {0.75f, 0.25f}, {1, 0}, {0.75f, 0.25f}};
             t.DrawTriangles(points, {}, {}, uvs);
         },
         {{0.5, -0.5, kGreenPixel}, {0.9, 0.5, kGreenPixel}}},
        {"a modulated texture takes the colour in force",
         [](QGxDrawTarget& t) {
             // Yellow times red is red, and yellow times white is yellow. The last square has no
             // coordinates and must come out plain yellow, even though the texture is still
             // enabled.
             t.SetColor({1, 1, 0});
             t.EnableTexture(true, &checker, false);
             TexturedSquare(t);
             Square(t, -0.9, -0.9, -0.6, -0.6, 1.0); // no texture coordinates: untextured
         },
         {{-0.5, 0.5, kRedPixel}, {0.5, -0.5, {255, 255, 0}}, {-0.75, -0.75, {255, 255, 0}}}},
        {"fog fades toward the background from the near limit to the far one",
         [](QGxDrawTarget& t) {
             // The blend is (5.5 - 1) / (10 - 1) = 0.5, so red fades to 0.5 × 255, about 128, over
             // the black background.
             t.EnableFog(true);
             t.SetColor(kRed);
             Square(t, -0.5, -0.5, 0.5, 0.5); // 5.5 from the eye: halfway from 1 to 10
             t.EnableFog(false);
             Square(t, 0.6, 0.6, 0.9, 0.9);
         },
         {{0, 0, {128, 0, 0}, 4}, {0.75, 0.75, kRedPixel}}},
        {"the clip region bounds drawing",
         [](QGxDrawTarget& t) {
             t.EnableClipping(true);
             // Covers the left half, pixel columns 0 to 31. World x = -0.5 falls on column 16 and
             // is drawn; x = 0.5 falls on column 48 and is not.
             t.SetClipRegion(CRect(0, 0, kSize / 2, kSize));
             t.SetColor(kRed);
             Square(t, -1, -1, 1, 1);
         },
         {{-0.5, 0, kRedPixel}, {0.5, 0, kBackground}}},
        {"a keyed colour is a hole in an opaque textured face",
         [](QGxDrawTarget& t) {
             // Built once and kept, since the target is given a pointer to it.
             static QGxImage keyed = [] {
                 QGxImage image(2, 1); // magenta, the key, then blue
                 image.SetPixel(0, 0, QGxColor(1, 0, 1).ToRGBA8());
                 image.SetPixel(1, 0, kBlue.ToRGBA8());
                 image.SetTransparentColor(QGxColor(1, 0, 1));
                 image.SetTextureFilter(0);
                 return image;
             }();
             t.SetColor(kGreen);
             // Lies behind the textured face and shows where that face has its hole. Without a
             // backdrop a hole would look the same as a face painted black.
             Square(t, -1, -1, 1, 1, -0.5);
             t.SetColor(kWhite);
             t.EnableTexture(true, &keyed, false);
             TexturedSquare(t);
         },
         {{-0.5, 0.5, kGreenPixel}, {-0.5, -0.5, kGreenPixel}, {0.5, 0, kBluePixel}}},
        {"lines take their texture coordinates",
         [](QGxDrawTarget& t) {
             t.SetColor(kBlue);
             t.EnableTexture(true, &checker, true);
             const QGxTexCoord2 green[2] = {{0.75f, 0.25f}, {0.75f, 0.25f}};
             // At a width of 3 the line surely covers the probed pixel: y = 0.5 is device row
             // 16.0, just on the border between two rows.
             QGxLineStyle wide(3.0f);
             t.SetLineStyle(wide);
             t.DrawLine({-1, 0.5, 0}, {1, 0.5, 0}, green);
             const QGxPoint3f strip[] = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
             // u runs from 0.25 to 0.75 along the strip. At x = -0.75 it is about 0.31, in the red
             // texel, and at x = 0.75 about 0.69, in the green one.
             const QGxTexCoord2 redToGreen[] = {{0.25f, 0.25f}, {0.5f, 0.25f}, {0.75f, 0.25f}};
             t.DrawLineStrip(strip, {}, {}, redToGreen, {});
             t.DrawLine({-1, -0.5, 0}, {1, -0.5, 0}); // none: untextured
         },
         {{0, 0.5, kGreenPixel}, {-0.75, 0, kRedPixel}, {0.75, 0, kGreenPixel}, {0, -0.5, kBluePixel}}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // Puts all state back when the scene ends, so that a depth function, mask or texture set
        // by one scene can't change the next. The texture-coordinate set has to be asked for with
        // a flag of its own.
        const QGxStateScope saved(&Target(), QGxState::kAll, QGxState::kSaveTexCoordSet);
        Target().Clear();
        scene.draw(Target());
        // Comes after the drawing, so the first probe below reads this scene and not the one
        // before it.
        Redraw();
        for (const Probe& probe : scene.probes) {
            EXPECT_TRUE(Near(At(probe.x, probe.y), probe.expected, probe.tolerance))
                << "at (" << probe.x << ", " << probe.y << ")";
        }
    }
}

// One picture with a face toward the light, a tilted face and a back face. The camera is parallel,
// so z does not move a point on screen and the probes can leave it out.
TEST_F(GLScene, MaterialsAreLitByTheHeadlightAndBackFacesTakeTheBackMaterial) {
    QGxMaterial blue(kBlue);
    Target().SetMaterial(blue);
    // Setting a material takes the place of the plain colour, so the drawing that follows is lit.
    EXPECT_FALSE(Target().IsColorEnabled());
    Square(Target(), -1, -0.1, 1, 1); // faces the viewer: fully lit
    // Tilted 60 degrees away from the viewer: ambient 0.2 plus diffuse cos 60.
    const float c = 0.5f;
    const float s = std::sqrt(3.0f) / 2.0f;
    // The top edge rises 0.2 in y and about 0.35 in z, which turns the face 60 degrees from the
    // viewer. On screen it is only a thin sliver at the bottom, which is why the probe sits at y =
    // -0.95.
    const QGxPoint3f tilted[] = {{-1, -1, 0}, {1, -1, 0}, {1, -1 + 0.4f * c, 0.4f * s}};
    Target().DrawTriangles(tilted, {}, {}, {});
    Target().SetBackfaceMaterial(QGxMaterial(kRed));
    Target().EnableBackfaceMaterial(true);
    // The points run clockwise on screen, so the viewer sees the back of the triangle and the red
    // back-face material must be used.
    const QGxPoint3f back[] = {{-1, 0.1f, 0.5f}, {-0.6f, 0.9f, 0.5f}, {-0.2f, 0.1f, 0.5f}};
    Target().DrawTriangles(back, {}, {}, {});

    EXPECT_TRUE(Near(At(0.5, 0.5), kBluePixel));
    // 0.2 + 0.5 = 0.7 of full blue, and 0.7 × 255 = 178.5.
    EXPECT_TRUE(Near(At(0.8, -0.95), {0, 0, 179}, 4));
    EXPECT_TRUE(Near(At(-0.6, 0.3), kRedPixel));
}

TEST_F(GLScene, PerVertexColoursAndNormalsFollowTheirBindings) {
    const QGxPoint3f points[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const std::uint32_t corners[] = {0, 1, 2, 0, 2, 3};
    const QGxColor perFace[] = {kRed, kGreen};
    // An array can't have zero length, so one element is declared and empty spans are taken from
    // it. Empty index spans mean that the colours are taken by face number directly.
    const std::uint32_t noIndices[1] = {};
    Target().SetColor(kWhite);
    Target().DrawIndexedMesh(0x103, points, corners, {}, std::span(noIndices, 0), QGxDrawTarget::ePerVertexNormals,
                             perFace, std::span(noIndices, 0), QGxDrawTarget::ePerPrimitiveColors, {},
                             std::span(noIndices, 0), 0, 0, -1);
    // The diagonal from (-1, -1) to (1, 1) splits the square. The lower right triangle is face 0
    // and red, the upper left one is face 1 and green.
    EXPECT_TRUE(Near(At(0.6, -0.6), kRedPixel));
    EXPECT_TRUE(Near(At(-0.6, 0.6), kGreenPixel));

    // One colour a strip, picked through a colour index set by the strip number.
    Redraw();
    Target().Clear();
    const QGxColor palette[] = {kBlue, kRed};
    const std::uint32_t byStrip[] = {1, 0};
    Target().DrawIndexedMesh(0x104, points, {}, {}, {}, QGxDrawTarget::ePerVertexNormals, palette, byStrip,
                             QGxDrawTarget::ePerStripColors, {}, {}, 1, 0, -1);
    EXPECT_TRUE(Near(At(0.6, -0.6), kBluePixel)) << "strip 1 takes palette[byStrip[1]]";

    // A lit mesh with its normals turned away from the light is dark but for the ambient term.
    Redraw();
    Target().Clear();
    Target().SetMaterial(QGxMaterial(kWhite));
    // At right angles to the light, so the diffuse term is zero and only the ambient 0.2 × 255 =
    // 51 is left.
    const QGxVector3f sideways[] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    Target().DrawIndexedMesh(0x103, points, corners, sideways, {}, {}, 0, -1);
    EXPECT_TRUE(Near(At(0, 0), {51, 51, 51}, 3));
}

TEST_F(GLScene, OutOfRangeIndicesAndLengthsSkipOnlyTheirPrimitive) {
    const QGxPoint3f points[] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}, {1, 1, 0}};
    // Three triangles, of which the middle one names point 99 of five. The ones before and after
    // it must still be drawn, and each has a probe of its own.
    const std::uint32_t corners[] = {0, 1, 2, 0, 2, 99, 2, 3, 0};
    Target().SetColor(kRed);
    Target().DrawIndexedMesh(0x103, points, corners, {}, {}, {}, 0, -1);
    EXPECT_TRUE(Near(At(-0.2, -0.8), kRedPixel));
    EXPECT_TRUE(Near(At(-0.8, -0.2), kRedPixel));

    // Per-vertex colours that run short skip the triangle that needs them.
    Redraw();
    Target().Clear();
    // Three colours for six points: the first triangle has all it needs, while the second needs
    // colours 3 to 5 and is left out whole.
    const QGxColor shortColors[] = {kGreen, kGreen, kGreen};
    const QGxPoint3f six[] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    Target().DrawTriangles(six, {}, shortColors, {});
    EXPECT_TRUE(Near(At(-0.2, -0.8), kGreenPixel));
    EXPECT_TRUE(Near(At(0.8, 0.2), kBackground));

    // A strip length past the points ends the drawing there; a first index past the data draws nothing.
    Redraw();
    Target().Clear();
    // The first strip takes points 0 to 3 and is drawn. The second claims 100 points where only
    // two are left, so the drawing ends before it.
    const std::int32_t lengths[] = {4, 100};
    const QGxPoint3f strip[] = {{-1, -1, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0.5f, 1, 0}};
    Target().DrawTriStrip(strip, {}, {}, {}, lengths);
    Target().DrawIndexedMesh(0x103, points, corners, {}, {}, {}, 100, 3);
    EXPECT_TRUE(Near(At(-0.5, -0.5), kRedPixel));
    EXPECT_TRUE(Near(At(0.6, 0.9), kBackground));
}

TEST_F(GLScene, AGeometryResourceKeepsTheBuiltMeshUntilItIsCleared) {
    // Not const, because the test moves the points later while the resource still holds the mesh
    // built from the old ones.
    QGxPoint3f points[] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}};
    const std::uint32_t corners[] = {0, 1, 2, 0, 2, 3};
    QGxGeometryResource resource;
    Target().SetColor(kRed);
    Target().DrawIndexedMesh(0x103, points, corners, {}, {}, {}, 0, -1, &resource);
    EXPECT_FALSE(resource.IsEmpty());
    for (QGxPoint3f& p : points) {
        p.x += 1.0f; // moved without telling the resource
    }
    Redraw();
    Target().Clear();
    // The points now lie one unit to the right, but the resource is filled and the call asks for
    // the same range, so the old place is drawn. A caller that changes its points must therefore
    // clear the resource.
    Target().DrawIndexedMesh(0x103, points, corners, {}, {}, {}, 0, -1, &resource);
    EXPECT_TRUE(Near(At(-0.5, -0.5), kRedPixel)) << "drawn from the kept geometry";
    // Setting the geometry to null empties the resource, and the next drawing builds it again from
    // the points as they are now.
    resource.SetRenderGeom(nullptr);
    Redraw();
    Target().Clear();
    Target().DrawIndexedMesh(0x103, points, corners, {}, {}, {}, 0, -1, &resource);
    EXPECT_TRUE(Near(At(-0.5, -0.5), kBackground));
    EXPECT_TRUE(Near(At(0.5, -0.5), kRedPixel));
    Redraw();
    Target().Clear();
    // First index 3 and count 3 pick the corners 0, 2, 3, the upper left triangle of the moved
    // square. Kept geometry of the whole mesh would also light the probe at (0.8, -0.8).
    Target().DrawIndexedMesh(0x103, points, corners, {}, {}, {}, 3, 3, &resource); // another range: rebuilt
    EXPECT_TRUE(Near(At(0.8, -0.8), kBackground));
    EXPECT_TRUE(Near(At(0.2, -0.2), kRedPixel));
}

TEST_F(GLScene, EdgeAndVertexFillStylesDrawNoInterior) {
    const QGxPoint3f points[] = {{-0.8f, -0.8f, 0}, {0.8f, -0.8f, 0}, {0.8f, 0.8f, 0}, {-0.8f, 0.8f, 0}};
    const std::uint32_t corners[] = {0, 1, 2, 0, 2, 3};
    Target().SetColor(kRed);
    Target().DrawIndexedMesh(0x203, points, corners, {}, {}, {}, 0, -1);
    const BqGePoint3d edge = Target().WorldToDevice({0.8, 0.0, 0.0});
    EXPECT_TRUE(Near(At(0.3, -0.5), kBackground));
    // The edge at x = 0.8 falls on device column 57.6, and a thin line may light that column or
    // the one to its left, so either one counts.
    const bool onEdge = Near(Pixel(static_cast<int>(edge.x), static_cast<int>(edge.y)), kRedPixel) ||
                        Near(Pixel(static_cast<int>(edge.x) - 1, static_cast<int>(edge.y)), kRedPixel);
    EXPECT_TRUE(onEdge);
}

TEST_F(GLScene, LinesTakeTheirWidthAndDashes) {
    // Device row 32.5: the centre of pixel row 32.
    const double y = 1.0 - 2.0 * 32.5 / kSize;
    Target().SetColor(kWhite);
    // Five pixels centred on row 32 cover rows 30 to 34, while the one-pixel line after it covers
    // row 32 only. Both lines lie on the same y, so the left half tests one width and the right
    // half the other.
    Target().SetLineStyle(QGxLineStyle(5.0f));
    Target().DrawLine({-1, y, 0}, {0, y, 0});
    Target().SetLineStyle(QGxLineStyle(1.0f));
    Target().DrawLine({0, y, 0}, {1, y, 0});
    EXPECT_TRUE(Near(Pixel(16, 30), kWhitePixel));
    EXPECT_TRUE(Near(Pixel(16, 34), kWhitePixel));
    EXPECT_TRUE(Near(Pixel(16, 28), kBackground));
    EXPECT_TRUE(Near(Pixel(48, 32), kWhitePixel));
    EXPECT_TRUE(Near(Pixel(48, 31), kBackground));

    Redraw();
    Target().Clear();
    Target().SetLineStyle(QGxLineStyle(1.0f, QGxLineStyle::eShortDash));
    const QGxPoint3f strip[] = {{-1, static_cast<float>(y), 0}, {1, static_cast<float>(y), 0}};
    Target().DrawLineStrip(strip, {}, {}, {}, {});
    int lit = 0;
    for (int x = 0; x < kSize; ++x) {
        lit += Pixel(x, 32).r > 128 ? 1 : 0;
    }
    // The bounds are 12 and 57 of 64 pixels: enough lit ones for a line, enough dark ones for its
    // gaps, without fixing the exact dash lengths.
    EXPECT_GT(lit, kSize / 5);
    EXPECT_LT(lit, kSize * 9 / 10) << "a dashed line has gaps";

    // A client pattern of dashes and gaps of 8 pixels; entered a dash in, the line starts with the gap.
    const auto dashes = [&](float offset) {
        Redraw();
        Target().Clear();
        QGxLineStyle client(1.0f, QGxLineStyle::eClientDefined);
        client.SetLineDefinition(QGxLineStyle::eModelSpace);
        client.SetWidth(1.0f / 32.0f); // one pixel
        // A quarter of a model unit is 0.25 × 32 = 8 pixels, so the row starts with pixels 0 to 7
        // lit and 8 to 15 dark.
        client.SetDashPattern({0.25, 0.25});
        client.SetDashOffset(offset);
        Target().SetLineStyle(client);
        Target().DrawLineStrip(strip, {}, {}, {}, {});
        std::vector<bool> on;
        for (int x = 0; x < kSize; ++x) {
            on.push_back(Pixel(x, 32).r > 128);
        }
        return on;
    };
    const std::vector<bool> plain = dashes(0.0f);
    const std::vector<bool> shifted = dashes(0.25f);
    int opposite = 0;
    for (int x = 0; x < kSize; ++x) {
        // An offset of one dash swaps lit and dark over the whole row. Three quarters of the
        // pixels are enough, which leaves room for shifts at the dash ends.
        opposite += plain[static_cast<std::size_t>(x)] != shifted[static_cast<std::size_t>(x)] ? 1 : 0;
    }
    EXPECT_TRUE(plain[2] && !shifted[2]);
    EXPECT_GT(opposite, kSize * 3 / 4) << "the offset pattern lights the gaps of the plain one";

    // Smoothed edges blend: a slanted line leaves partly covered pixels, an aliased one none.
    const auto partial = [this](bool smooth) {
        Redraw();
        Target().Clear();
        QGxLineStyle style(1.5f);
        style.SetEdgeSmoothing(smooth);
        Target().SetLineStyle(style);
        Target().DrawLine({-0.9, -0.7, 0}, {0.9, 0.5, 0});
        int count = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int r = Pixel(x, y).r;
                // Counts reds strictly between 20 and 235, which are neither background nor full
                // line. White on black has equal channels, so red alone is enough.
                count += r > 20 && r < 235 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_EQ(partial(false), 0);
    EXPECT_GT(partial(true), 20);
}

// A dash pattern keeps its lengths whatever its round, and runs on along a strip however short its
// segments: a dashed curve is drawn dashed.
TEST_F(GLScene, DashesKeepTheirLengthsAndRunOnAlongAStrip) {
    const double y = 1.0 - 2.0 * 32.5 / kSize;
    const QGxPoint3f line[] = {{-1, static_cast<float>(y), 0}, {1, static_cast<float>(y), 0}};
    std::vector<QGxPoint3f> strip; // 32 segments of two pixels
    for (int i = 0; i <= 32; ++i) {
        // Neighbouring points are 1/16 of a unit or two pixels apart, shorter than most dashes
        // tried here. A pattern that started again at each point would draw the line solid.
        strip.push_back({-1.0f + static_cast<float>(i) / 16.0f, static_cast<float>(y), 0});
    }
    // Lit and unlit runs along row 32, lit ones positive; the last one, cut short by the window, is left
    // out unless it is the only one.
    const auto runs = [this] {
        std::vector<int> out;
        for (int x = 0; x < kSize; ++x) {
            const int sign = Pixel(x, 32).r > 128 ? 1 : -1;
            // A change of sign opens a new run, and each pixel then adds 1 or -1 to it. Eight lit
            // pixels followed by eight dark ones come out as 8, -8.
            if (out.empty() || (out.back() > 0) != (sign > 0)) {
                out.push_back(0);
            }
            out.back() += sign;
        }
        if (out.size() > 1) {
            out.pop_back();
        }
        return out;
    };
    for (const std::vector<double>& pattern : std::vector<std::vector<double>>{{8, 8}, {6, 4}, {5, 2}, {3, 3, 1, 3}}) {
        // The runs the pattern gives from the start of the line.
        std::vector<int> expected;
        // Goes round the pattern until the row is full; even entries are lit and odd ones dark.
        // The pattern {6, 4} gives 6, -4, 6, -4 and so on. The patterns have an even number of
        // entries, so light and dark keep alternating when it starts over.
        for (std::size_t i = 0, x = 0; x < kSize; i = (i + 1) % pattern.size()) {
            expected.push_back(i % 2 == 0 ? static_cast<int>(pattern[i]) : -static_cast<int>(pattern[i]));
            x += static_cast<std::size_t>(pattern[i]);
        }
        QGxLineStyle client(1.0f, QGxLineStyle::eClientDefined);
        client.SetLineDefinition(QGxLineStyle::eModelSpace);
        client.SetWidth(1.0f / 32.0f); // one pixel
        std::vector<double> model;
        for (const double pixels : pattern) {
            // 32 pixels make one model unit, so a dash of 8 pixels is given as 0.25.
            model.push_back(pixels / 32.0);
        }
        client.SetDashPattern(model);
        for (const bool asStrip : {false, true}) {
            Redraw();
            Target().Clear();
            Target().SetLineStyle(client);
            if (asStrip) {
                Target().DrawLineStrip(strip, {}, {}, {}, {});
            } else {
                Target().DrawLineStrip(line, {}, {}, {}, {});
            }
            const std::vector<int> drawn = runs();
            // Only as many expected runs are compared as were drawn, because the run cut off by
            // the edge of the window is left out of the drawn ones.
            EXPECT_EQ(drawn, std::vector<int>(expected.begin(), expected.begin() + std::ptrdiff_t(drawn.size())))
                << pattern.size() << " lengths from " << pattern[0] << (asStrip ? ", as a strip" : "");
            // Makes sure the comparison above covered more than a run or two.
            EXPECT_GT(drawn.size(), 4u);
        }
    }
}

TEST_F(GLScene, CurvesAreDrawnAsTheirOutlineOrFilled) {
    const BqGeCircArc3d circle(BqGePoint3d(-0.4, 0, 0), BqGeVector3d(0, 0, 1), 0.3);
    // The outline is made with the default arguments, the disc with true as its last one. Both
    // have a radius of 0.3, which is 9.6 pixels.
    QGxCurve outline(&circle);
    Target().SetColor(kWhite);
    Target().DrawCurve(outline);
    const BqGeCircArc3d disc(BqGePoint3d(0.5, 0, 0), BqGeVector3d(0, 0, 1), 0.3);
    QGxCurve filled(&disc, 0.0, true);
    Target().DrawCurve(filled);

    EXPECT_TRUE(Near(At(-0.4, 0), kBackground));
    int onCircle = 0;
    for (int i = 0; i < 8; ++i) {
        // acos(-1) is pi, so the eight points lie 45 degrees apart on the circle.
        const double a = i * std::acos(-1.0) / 4.0;
        const BqGePoint3d d = Target().WorldToDevice({-0.4 + 0.3 * std::cos(a), 0.3 * std::sin(a), 0});
        bool lit = false;
        // Looks at the 3 × 3 pixels around each point, since rounding may put the thin outline one
        // pixel to the side.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                lit = lit || Pixel(static_cast<int>(d.x) + dx, static_cast<int>(d.y) + dy).r > 200;
            }
        }
        onCircle += lit ? 1 : 0;
    }
    EXPECT_EQ(onCircle, 8) << "the outline passes through every eighth of the circle";
    EXPECT_TRUE(Near(At(0.5, 0), kWhitePixel));
    // 0.25 from the centre is inside the radius of 0.3 and 0.35 is outside, so the two probes hold
    // the edge of the disc between them.
    EXPECT_TRUE(Near(At(0.5, 0.25), kWhitePixel));
    EXPECT_TRUE(Near(At(0.5, 0.35), kBackground));
}

TEST_F(GLScene, MarkersAreDrawnInPixelsAroundTheirPoint) {
    Target().SetColor(kRed);
    Target().DrawMarker2D({-0.5, 0.5, 0}, 9, 2.0f, true); // square outline, 9 pixels from centre to side
    Target().DrawMarker2D({0.5, 0.5, 0}, 3, 1.0f, false); // filled circle of its own colour
    const QGxPoint3f points[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
    const std::uint32_t second[] = {1, 7}; // 7 is past the points: skipped
    Target().DrawMarkers2D(points, second, 6, 1.0f, true);

    const BqGePoint3d square = Target().WorldToDevice({-0.5, 0.5, 0});
    const int sx = static_cast<int>(square.x);
    const int sy = static_cast<int>(square.y);
    EXPECT_TRUE(Near(Pixel(sx, sy), kBackground));
    // The side is 9 pixels from the centre and may be lit in that column or in the one before it.
    // The centre stays dark because the symbol is an outline.
    EXPECT_TRUE(Near(Pixel(sx + 9, sy), kRedPixel) || Near(Pixel(sx + 8, sy), kRedPixel));
    EXPECT_TRUE(Near(Pixel(sx + 12, sy), kBackground));
    // Red is in force, but with false as the last argument the marker keeps its own colour, green.
    EXPECT_TRUE(Near(At(0.5, 0.5), kGreenPixel));
    EXPECT_TRUE(Near(At(0.5, -0.5), kRedPixel));
    EXPECT_TRUE(Near(At(-0.5, -0.5), kBackground));

    // A marker style's image stands for its symbol, tinted when colourable.
    Redraw();
    Target().Clear();
    QGxMarkerStyle markers;
    auto dot = std::make_unique<QGxImage>(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            dot->SetPixel(x, y, kWhite.ToRGBA8());
        }
    }
    // The id returned by AddImage serves as the symbol number in the drawing calls while this
    // style is set.
    const std::int32_t symbol = markers.AddImage(std::move(dot));
    Target().SetMarkerStyle(&markers);
    Target().SetColor(kBlue);
    Target().DrawMarker2D({0, 0, 0}, symbol, 2.0f, true); // 8 pixels square
    Target().DrawMarker2D({0.5, 0.5, 0}, symbol, 1.0f, false);
    const BqGePoint3d centre = Target().WorldToDevice({0, 0, 0});
    // Four pixels at scale 2 make a block of 8, reaching 4 to each side of the centre: an offset
    // of 3 is inside, 6 is outside. The white pixels take on the blue in force.
    EXPECT_TRUE(Near(Pixel(static_cast<int>(centre.x) + 3, static_cast<int>(centre.y) - 3), kBluePixel));
    EXPECT_TRUE(Near(Pixel(static_cast<int>(centre.x) + 6, static_cast<int>(centre.y)), kBackground));
    EXPECT_TRUE(Near(At(0.5, 0.5), kWhitePixel));
    // Takes the style out again, so that symbols 3 and 6 below are drawn as they were at the start
    // of the test.
    Target().SetMarkerStyle(nullptr);
    Target().SetColor(kRed);

    // A marker whose point is sliced away is not drawn; a 3D marker lies in its plane at model scale.
    Redraw();
    Target().Clear();
    // The normal points to -y, so the half with y below 0 is kept. The 2D marker at y = 0.5 is cut
    // away and the 3D marker at y = -0.5 stays.
    Target().AddSlicingPlane(BqGePlane(BqGePoint3d::kOrigin, BqGeVector3d(0, -1, 0)));
    Target().EnableSlicing(true);
    Target().DrawMarker2D({0.5, 0.5, 0}, 3, 1.0f, false);
    Target().DrawMarker3D({-0.5, -0.5, 0}, BqGePlane::kXYPlane, 6, 0.05f); // filled centre 0.1 model units wide
    EXPECT_TRUE(Near(At(0.5, 0.5), kBackground));
    EXPECT_TRUE(Near(At(-0.5 + 0.08, -0.5 + 0.08), kRedPixel));
    EXPECT_TRUE(Near(At(-0.5 + 0.15, -0.5 + 0.15), kBackground));
}

TEST_F(GLScene, ANewImageWhereAFreedOneWasIsNotDrawnWithTheOldPixels) {
    // Two images of the same size, as often changed, made one after the other in the same storage.
    alignas(QGxImage) std::byte storage[sizeof(QGxImage)];
    const auto drawSolid = [&](const QGxColor& color) {
        // Builds each image at the same address. A target that recognised textures by address and
        // change count alone would take the second image for the first.
        QGxImage* image = std::construct_at(reinterpret_cast<QGxImage*>(storage), 2, 2);
        for (int i = 0; i < 4; ++i) {
            image->SetPixel(i % 2, i / 2, color.ToRGBA8());
        }
        Target().EnableTexture(true, image, true);
        TexturedSquare(Target());
        // The target holds a pointer to the image, so the texture is switched off before the image
        // is destroyed.
        Target().EnableTexture(false, nullptr, false);
        std::destroy_at(image);
    };
    drawSolid(kRed);
    EXPECT_TRUE(Near(At(0, 0), kRedPixel));
    drawSolid(kGreen);
    // Needed because the red check above has already read the picture back.
    Redraw();
    EXPECT_TRUE(Near(At(0, 0), kGreenPixel));
}

TEST_F(GLScene, ImagesAreDrawnAtTheirPointAndAlongTheirAxes) {
    QGxImage image = Checker();
    // White is the bottom right texel of the checker, so that quarter has to come out as a hole.
    image.SetTransparentColor(kWhite);
    // 2 × 2 pixels at scale 8: a 16 pixel block whose top-left corner is the point.
    Target().DrawImage2D({-0.5, 0.5, 0}, &image, 8.0);
    const BqGePoint3d corner = Target().WorldToDevice({-0.5, 0.5, 0});
    const int cx = static_cast<int>(corner.x);
    const int cy = static_cast<int>(corner.y);
    // At scale 8 the texels are 8 pixels wide, so offsets of 4 and 12 hit the middle of the first
    // and the second one.
    EXPECT_TRUE(Near(Pixel(cx + 4, cy + 4), kRedPixel));
    EXPECT_TRUE(Near(Pixel(cx + 12, cy + 4), kGreenPixel));
    EXPECT_TRUE(Near(Pixel(cx + 4, cy + 12), kBluePixel));
    EXPECT_TRUE(Near(Pixel(cx + 12, cy + 12), kBackground)) << "the key colour is transparent";
    EXPECT_TRUE(Near(Pixel(cx - 2, cy - 2), kBackground));

    // The point (0, -1) is the lower left corner and the two vectors are the sides, so the image
    // covers x from 0 to 1 and y from -1 to 0. Its white quarter is again a hole.
    Target().DrawImage3D({0, -1, 0}, {1, 0, 0}, {0, 1, 0}, &image);
    Redraw();
    EXPECT_TRUE(Near(At(0.25, -0.25), kRedPixel)) << "the top row lies along the y axis";
    EXPECT_TRUE(Near(At(0.75, -0.75), kBackground));
    EXPECT_TRUE(Near(At(0.25, -0.75), kBluePixel));

    // A new key colour reaches the next drawing.
    image.SetTransparentColor(kRed);
    Target().Clear();
    Target().DrawImage2D({-0.5, 0.5, 0}, &image, 8.0);
    Redraw();
    EXPECT_TRUE(Near(Pixel(cx + 4, cy + 4), kBackground));
    EXPECT_TRUE(Near(Pixel(cx + 12, cy + 12), kWhitePixel));
}

/// Whether every pixel with some red lies in the device box (one pixel of slack for antialiasing), and some do.
::testing::AssertionResult TextInside(GLScene& scene, const BqGePoint3d& min, const BqGePoint3d& max,
                                      std::function<Rgb(int, int)> pixel) {
    int inside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixel is protected in GLScene, so the tests hand it to this function wrapped in a
            // lambda.
            const Rgb c = pixel(x, y);
            // Pixels with little red are background or the faint rim of a letter and are not
            // judged.
            if (c.r < 64) {
                continue;
            }
            if (c.g > 8 || c.b > 8) {
                return ::testing::AssertionFailure() << "text pixel " << c << " is not red";
            }
            // Pixel x covers the span from x to x + 1, so it counts as outside only if it misses
            // the box by more than a pixel on either side.
            if (x + 1 < min.x || x > max.x + 1 || y + 1 < min.y || y > max.y + 1) {
                return ::testing::AssertionFailure() << "text pixel at " << x << ", " << y << " outside the box";
            }
            ++inside;
        }
    }
    // Without a minimum, a picture with no text at all would pass.
    if (inside < 10) {
        return ::testing::AssertionFailure() << "only " << inside << " text pixels";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(GLScene, TextFillsTheBoxItsStyleMeasures) {
    QGxFontManager fonts;
    QGxTextStyleTemplate screen;
    screen.SetHeight(20.0f);
    QGxTextStyle* style = fonts.GetStyle(fonts.Bind(screen));
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(style->HasFont());
    const WBxString16 text = L"HgH";
    Target().SetTextStyle(style);
    Target().SetColor(kRed);
    Target().DrawText2D({-0.8, 0.1, 0}, text, true);
    BqGePoint3d min;
    BqGePoint3d max;
    ASSERT_TRUE(style->GetExtentsInDevice(text, min, max));
    const BqGePoint3d anchor = Target().WorldToDevice({-0.8, 0.1, 0});
    // The measured box is relative to the anchor, so it is moved there. The anchor is rounded
    // first, because the text is expected to start on a whole pixel.
    const BqGePoint3d offset(std::round(anchor.x), std::round(anchor.y), 0);
    EXPECT_TRUE(TextInside(*this, min + offset.asVector(), max + offset.asVector(),
                           [this](int x, int y) { return Pixel(x, y); }));

    // Model-space text lies in the model's xy plane from its origin, as large as its height.
    Redraw();
    Target().Clear();
    QGxTextStyleTemplate model;
    model.SetImplementation(QGxTextStyleTemplate::kFilled);
    model.SetHeight(0.5f);
    QGxTextStyle* solid = fonts.GetStyle(fonts.Bind(model));
    ASSERT_NE(solid, nullptr);
    Target().SetTextStyle(solid);
    // Moves the start of the text to (-0.9, -0.2), so that it fits in the view. ModelToDevice
    // below takes this matrix into account, so the extents can be used as they are.
    Target().SetModelingMatrix(BqGeMatrix3d::translation({-0.9, -0.2, 0}));
    Target().DrawText3D(text);
    ASSERT_TRUE(solid->GetExtents(text, Target(), min, max));
    const BqGePoint3d a = Target().ModelToDevice({min.x, max.y, 0}); // y up in the model, down on screen
    const BqGePoint3d b = Target().ModelToDevice({max.x, min.y, 0});
    EXPECT_GT(b.x - a.x, 20.0);
    EXPECT_TRUE(TextInside(*this, a, b, [this](int x, int y) { return Pixel(x, y); }));
}

TEST_F(GLScene, ReorderedTextShowsRightToLeftRunsInVisualOrder) {
    QGxFontManager fonts;
    QGxTextStyleTemplate screen;
    screen.SetHeight(20.0f);
    Target().SetTextStyle(fonts.GetStyle(fonts.Bind(screen)));
    Target().SetColor(kRed);
    // Clears, draws and returns all bytes of the picture, so that two ways of giving a text can be
    // compared exactly. The state scope turns reordering on or off for this drawing only.
    const auto draw = [this](const wchar_t* text, bool reordered) {
        Target().Clear();
        const QGxStateScope saved(&Target(), 0, reordered ? QGxState::kReorderedText : 0);
        Target().DrawText2D({-0.9, 0, 0}, text, true);
        QGxPixels pixels;
        EXPECT_TRUE(Target().ReadPixels(pixels).IsOk());
        return pixels.m_rgba;
    };
    // Alef, bet, a space, gimel, then Latin: the Hebrew run is shown gimel first.
    const auto logical = draw(L"\u05D0\u05D1 \u05D2x", true);
    const auto visual = draw(L"\u05D2 \u05D1\u05D0x", false);
    const auto asIs = draw(L"\u05D0\u05D1 \u05D2x", false);
    EXPECT_EQ(logical, visual);
    // Guards against a font or drawing in which the order makes no difference, where the equality
    // above would prove nothing.
    EXPECT_NE(logical, asIs);
    EXPECT_EQ(draw(L"Hx", true), draw(L"Hx", false)) << "left-to-right text is not reordered";
}

TEST_F(GLScene, RecordedListsReplayUnderTheMatrixAndCameraInForce) {
    // In force when the list is begun, and so taken as the list's own origin: the square drawn
    // around it is replayed around whatever matrix is in force later.
    Target().SetModelingMatrix(BqGeMatrix3d::translation({-0.5, 0, 0}));
    const std::int32_t id = Target().BeginList();
    ASSERT_GT(id, 0);
    // A second BeginList gives 0 and leaves the first recording open, so the calls below still go
    // into it.
    EXPECT_EQ(Target().BeginList(), 0) << "lists do not nest";
    Target().SetColor(kRed);
    Square(Target(), -0.1, -0.1, 0.1, 0.1);
    Target().EndList();
    EXPECT_TRUE(Near(At(-0.5, 0), kBackground)) << "recording draws nothing";

    Redraw();
    ASSERT_TRUE(Target().DrawList(id));
    EXPECT_TRUE(Near(At(-0.5, 0), kRedPixel));
    Redraw();
    Target().Clear();
    Target().SetModelingMatrix(BqGeMatrix3d::translation({0.5, 0.5, 0}));
    QGxWorldCamera camera = Target().GetDirectCamera();
    // Moves the eye 0.25 to the right. The probes go through the target's mapping, so they follow
    // the new camera, while a list with fixed device positions would miss them.
    camera.SetView({0.25, 0, 5.5}, {0.25, 0, 0}, {0, 1, 0});
    Target().SetCamera(camera);
    ASSERT_TRUE(Target().DrawList(id));
    EXPECT_TRUE(Near(At(0.5, 0.5), kRedPixel));
    EXPECT_TRUE(Near(At(-0.5, 0), kBackground));

    // A list drawn while another is recorded goes in relative to the recording's matrix.
    Redraw();
    Target().Clear();
    Target().SetModelingMatrix(BqGeMatrix3d());
    Target().SetCamera(QGxWorldCamera());
    const std::int32_t outer = Target().BeginList();
    ASSERT_GT(outer, 0);
    // The outer recording began under the identity, so the red list goes in at (0, -0.5) and the
    // green square at (0.5, -0.5).
    Target().SetModelingMatrix(BqGeMatrix3d::translation({0, -0.5, 0})); // the red square to (0, -0.5)
    ASSERT_TRUE(Target().DrawList(id));
    Target().SetModelingMatrix(BqGeMatrix3d::translation({0.5, -0.5, 0}));
    Target().SetColor(kGreen);
    Square(Target(), -0.1, -0.1, 0.1, 0.1); // to (0.5, -0.5)
    Target().EndList();
    // Replaying with a shift of 0.5 in y brings red to (0, 0) and green to (0.5, 0).
    Target().SetModelingMatrix(BqGeMatrix3d::translation({0, 0.5, 0}));
    ASSERT_TRUE(Target().DrawList(outer));
    EXPECT_TRUE(Near(At(0, 0), kRedPixel));
    EXPECT_TRUE(Near(At(0.5, 0), kGreenPixel));
    EXPECT_TRUE(Near(At(-0.5, 0), kBackground));

    Target().DeleteList(id);
    // A deleted id and one that was not handed out both give false instead of drawing something
    // else.
    EXPECT_FALSE(Target().DrawList(id));
    EXPECT_FALSE(Target().DrawList(12345));
}

TEST_F(GLScene, PerspectivePixelsLandWhereTheMappingPutsThem) {
    QGxWorldCamera camera = Target().GetDirectCamera();
    camera.SetPerspective(true);
    camera.SetView({1, 2, 6}, {0, 0, 0}, {0, 1, 0});
    Target().SetCamera(camera);
    // The three points differ in depth as well as in x and y, so an error in the perspective
    // division would move them by different amounts.
    const BqGePoint3d corners[] = {{0.3, -0.4, 0.5}, {-0.6, 0.2, -0.7}, {0.1, 0.6, 1.2}};
    Target().SetColor(kGreen);
    for (const BqGePoint3d& c : corners) {
        // A small square about each point, facing the eye's direction closely enough.
        Square(Target(), c.x - 0.05, c.y - 0.05, c.x + 0.05, c.y + 0.05, c.z);
    }
    for (const BqGePoint3d& c : corners) {
        // z is passed on here, since under perspective it changes the pixel a point falls on.
        EXPECT_TRUE(Near(At(c.x, c.y, c.z), kGreenPixel)) << c.x << ", " << c.y << ", " << c.z;
        EXPECT_TRUE(Near(At(c.x + 0.2, c.y + 0.2, c.z), kBackground));
    }
}

TEST_F(GLScene, PixelsGoToAPngFile) {
    Target().SetColor(kRed);
    // Covers the upper left quarter, so the first byte of the picture is red's 255. The first
    // pixel of the last row is black, which shows which way up the rows are.
    Square(Target(), -1, 0, 0, 1);
    QGxPixels pixels;
    ASSERT_TRUE(Target().ReadPixels(pixels).IsOk());
    ASSERT_EQ(pixels.m_width, kSize);
    ASSERT_EQ(pixels.m_height, kSize);
    EXPECT_EQ(pixels.m_rgba[0], 255) << "the top row comes first";
    EXPECT_EQ(pixels.m_rgba[(kSize * (kSize - 1)) * 4], 0);
    const std::string path = ::testing::TempDir() + "qg_gl_scene.png";
    ASSERT_TRUE(QGxWritePng(pixels, WBxString16::FromUtf8(path)).IsOk());
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, sizeof signature);
    // A PNG file starts with eight signature bytes, of which the second to fourth are the letters
    // PNG.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::remove(path.c_str());

    QGxPixels wrong = pixels;
    // One byte less than width × height × 4, so the writer has to report an error rather than read
    // past the end.
    wrong.m_rgba.pop_back();
    EXPECT_TRUE(QGxWritePng(wrong, WBxString16::FromUtf8(path)).IsError());
    EXPECT_TRUE(QGxWritePng(pixels, WBxString16::FromUtf8(::testing::TempDir() + "no/such/dir/x.png")).IsError());
}

TEST_F(GLScene, TargetsKeepTheirOwnPixelsAndFollowTheirViewportAndSize) {
    QGxDisplay wide;
    // The same window handle but another display and size, so the two targets must not share
    // pixels just because the handles are equal.
    ASSERT_TRUE(wide.Bind(FakeWindow(), 96, 40, false));
    std::unique_ptr<QGxDrawTarget> other = m_factory->CreateDrawTarget();
    ASSERT_TRUE(other->Attach(&wide));
    other->Clear();
    other->SetColor(kGreen);
    Square(*other, -1, -1, 1, 1);
    Target().SetColor(kRed);
    Square(Target(), -1, -1, 1, 1);
    QGxPixels pixels;
    ASSERT_TRUE(other->ReadPixels(pixels).IsOk());
    EXPECT_EQ(pixels.m_width, 96);
    EXPECT_EQ(pixels.m_height, 40);
    // Row 20, column 48 of a 96-wide picture: (20 × 96 + 48) × 4 = 7872.
    const std::size_t centre = (20 * 96 + 48) * 4;
    EXPECT_EQ(pixels.m_rgba[centre], 0) << "green, untouched by the other target";
    EXPECT_EQ(pixels.m_rgba[centre + 1], 255);
    EXPECT_TRUE(Near(At(0, 0), kRedPixel));

    // A viewport in the lower right quarter: the field maps onto it, and nothing is drawn outside it.
    Redraw();
    Target().Clear();
    // The whole field now maps onto 32 × 32 pixels starting at (32, 32). World (0, 0) becomes
    // pixel (48, 48), and 0.45 is only about 7 pixels away from it.
    Target().SetViewport(CRect(kSize / 2, kSize / 2, kSize, kSize));
    Square(Target(), -0.5, -0.5, 0.5, 0.5);
    EXPECT_TRUE(Near(Pixel(kSize * 3 / 4, kSize * 3 / 4), kRedPixel));
    EXPECT_TRUE(Near(At(0.45, 0.45), kRedPixel));
    EXPECT_TRUE(Near(At(0.55, 0.55), kBackground));
    EXPECT_TRUE(Near(Pixel(kSize / 4, kSize / 4), kBackground));

    // The framebuffer follows the window's size.
    wide.Resize(30, 20);
    // Draws after the resize and before the reading, so the framebuffer can take on the new size.
    other->Clear();
    ASSERT_TRUE(other->ReadPixels(pixels).IsOk());
    EXPECT_EQ(pixels.m_width, 30);
    EXPECT_EQ(pixels.m_height, 20);
}

TEST_F(GLScene, AnOffScreenPictureIsDrawnBackOverItsSourceRectangle) {
    // Half the resolution of the rectangle it stands for.
    QGxOffScreen offScreen;
    // The rectangle is 32 pixels wide, so at a factor of 0.5 the picture is 16 pixels wide.
    ASSERT_TRUE(offScreen.Initialize(Target().GetDevice(), CRect(8, 8, 40, 40), true, 0.5f));
    std::unique_ptr<QGxDrawTarget> shaded = m_factory->CreateDrawTarget();
    ASSERT_TRUE(shaded->Attach(&offScreen));
    shaded->SetBackgroundColor(kBlue);
    shaded->BeginDraw();
    shaded->Clear();
    shaded->SetColor(kRed);
    Square(*shaded, -1, 0, 1, 1); // the upper half
    // The off-screen drawing is ended before its picture is used by the other target.
    shaded->EndDraw();

    Target().DrawOffscreen(&offScreen, CRect());
    EXPECT_EQ(offScreen.GetImage().GetWidth(), 16);
    // The rectangle runs from 8 to 40, so its middle is row 24: rows 12 and 20 show the red upper
    // half, row 36 the blue lower one. Pixels 4 and 44 lie outside and stay untouched.
    EXPECT_TRUE(Near(Pixel(12, 12), kRedPixel));
    EXPECT_TRUE(Near(Pixel(36, 20), kRedPixel));
    EXPECT_TRUE(Near(Pixel(12, 36), kBluePixel));
    EXPECT_TRUE(Near(Pixel(4, 4), kBackground));
    EXPECT_TRUE(Near(Pixel(44, 20), kBackground));
}

TEST(GLFactory, WithoutOpenGLOnlyGdiMakesATargetAndItHasNoPixels) {
    // OpenGL is switched off for the whole process. It is switched on again before the first
    // ASSERT, because a fatal failure leaves the test at once and later tests would find it still
    // off.
    QGxGLContext::Disable(true);
    QGxFactoryFactory factories;
    EXPECT_FALSE(factories.CreateFactory(L"D3D11"));
    EXPECT_FALSE(factories.CreateFactory(L"D3D10"));
    std::unique_ptr<QGxFactory> gdi = factories.CreateFactory(L"GDI");
    // Guards against a null factory here, since the check that stops the test comes only after
    // OpenGL is back on.
    std::unique_ptr<QGxDrawTarget> target = gdi ? gdi->CreateDrawTarget() : nullptr;
    QGxGLContext::Disable(false);
    ASSERT_TRUE(target);
    // Compares the exact type: a GL target is also a QGxDrawTarget, so a cast would not tell them
    // apart.
    EXPECT_EQ(typeid(*target), typeid(QGxDrawTarget));
    QGxPixels pixels;
    EXPECT_TRUE(target->ReadPixels(pixels).IsError());

    std::unique_ptr<QGxFactory> withGL = factories.CreateFactory(L"GDI");
    ASSERT_TRUE(withGL);
    std::unique_ptr<QGxDrawTarget> drawing = withGL->CreateDrawTarget();
    EXPECT_NE(dynamic_cast<QGxGLDrawTarget*>(drawing.get()), nullptr) << "GDI draws with OpenGL where it can";

    // A GL target outlives a switch to no OpenGL: it draws and reads nothing, and is destroyed whole.
    drawing->BeginList();
    QGxGLContext::Disable(true);
    EXPECT_TRUE(drawing->ReadPixels(pixels).IsError());
    drawing.reset();
    QGxGLContext::Disable(false);
}

} // namespace

TEST_F(GLScene, DiagnosticsNameTheRendererAndInDetailTheFactory) {
    const WBxString16 renderer = WBxString16::FromUtf8(QGxGLContext::Get()->Renderer());
    const WBxString16 brief = Target().GetDiagnostics(false);
    constexpr std::size_t kNone = std::wstring::npos;
    // Position 0 means that the report starts with the driver line. Without detail the factory
    // must not be mentioned at all.
    EXPECT_EQ(brief.Find(L"Driver: " + renderer + L"\r\n"), 0u);
    EXPECT_EQ(brief.Find(L"Factory"), kNone);
    const WBxString16 detailed = Target().GetDiagnostics(true);
    // The detailed report begins with the complete brief one, so detail only adds to the end.
    EXPECT_EQ(detailed.Left(brief.GetLength()), brief);
    EXPECT_NE(detailed.Find(WBx::Format(L"Maximum texture size: %d\r\n", Target().GetMaxTextureSize())), kNone);
    EXPECT_NE(detailed.Find(L"Factory: D3D11"), kNone);
}

TEST_F(GLScene, ACapShowsItsTextureAcrossTheCut) {
    // Quadrants of eight texels, drawn at a texel a pixel: a cap of some thirty pixels shows all four.
    static QGxImage quadrants = Quadrants(16);
    // The cap spans 32 pixels and the image 16 texels at one a pixel, so the picture repeats twice
    // each way and all quadrants appear whatever the starting point.
    CappedCut(Target(), 0.0f, &quadrants);
    int red = 0;
    int green = 0;
    int blue = 0;
    int white = 0;
    for (int j = 0; j <= 16; ++j) {
        for (int i = 0; i <= 16; ++i) {
            // Probes 17 × 17 points from -0.4 to 0.4, a step of 0.05 or 1.6 pixels, all inside the
            // cap's half side of 0.5.
            const Rgb c = At(-0.4 + 0.05 * i, -0.4 + 0.05 * j);
            red += Near(c, kRedPixel) ? 1 : 0;
            green += Near(c, kGreenPixel) ? 1 : 0;
            blue += Near(c, kBluePixel) ? 1 : 0;
            white += Near(c, kWhitePixel) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(green, 10);
    EXPECT_GT(blue, 10);
    EXPECT_GT(white, 10);
    // The four colours are far apart, so a probe can match only one of them. A sum of 289 means
    // that each probe matched.
    EXPECT_EQ(red + green + blue + white, 17 * 17) << "the cap covers the cut, and only texels show there";
    EXPECT_TRUE(Near(At(0.75, 0.75), kBackground));
}

/// A logical context with a name and data, as those of the library make them.
QGxNamedLogicalContext Context(const wchar_t* name, void* data = nullptr) { return QGxNamedLogicalContext(name, data); }

TEST_F(GLScene, AnOverriddenOpacityBlendsWhatIsDrawnUntilItIsUnapplied) {
    // The contexts are given pointers to these floats, so the floats are declared first and live
    // longer than the contexts.
    float quarter = 0.25f;
    float half = 0.5f;
    QGxNamedLogicalContext faded = Context(QGxLogicalContextNames::kOverrideTransparent, &quarter);
    QGxNamedLogicalContext inner = Context(QGxLogicalContextNames::kOverrideTransparent, &half);
    Target().SetColor(kRed);
    // The red backdrop lies at z = -1, behind everything drawn later at z = 0.
    Square(Target(), -1, -1, 1, 1, -1);
    Target().ApplyLogicalContext(&faded);
    Target().SetColor(kBlue);
    Square(Target(), -1, 0.5, 1, 1); // a colour
    // Black in the first three colours and blue in the fourth, so the light does not change the
    // result and the same blend is expected as for the plain colour.
    Target().SetMaterial(QGxMaterial(kBlack, kBlack, kBlack, kBlue, 0.0f));
    Square(Target(), -1, 0.0, 1, 0.45); // a material
    const QGxPoint3f points[] = {{-1, -0.45f, 0}, {1, -0.45f, 0}, {1, -0.05f, 0},
                                 {-1, -0.45f, 0}, {1, -0.05f, 0}, {-1, -0.05f, 0}};
    const QGxColor colours[6] = {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue};
    Target().DrawTriangles(points, {}, colours, {}); // per-vertex colours
    Target().ApplyLogicalContext(&inner);
    Target().SetColor(kBlue);
    Square(Target(), -1, -0.95, -0.05, -0.5); // the latest opacity holds
    // Contexts are taken back in the reverse order of applying, and removing the inner one brings
    // back the 0.25 of the outer one.
    Target().UnApplyLogicalContext(&inner);
    Square(Target(), 0.05, -0.95, 1, -0.5); // the earlier one again
    Target().UnApplyLogicalContext(&faded);
    Square(Target(), -0.2, 0.6, 0.2, 0.9); // opaque again

    // A quarter of blue over red: 0.75 × 255 = 191 red and 0.25 × 255 = 64 blue.
    const Rgb quarterBlue{191, 0, 64};
    EXPECT_TRUE(Near(At(-0.5, 0.75), quarterBlue));
    EXPECT_TRUE(Near(At(-0.5, 0.2), quarterBlue));
    EXPECT_TRUE(Near(At(-0.5, -0.25), quarterBlue));
    EXPECT_TRUE(Near(At(-0.5, -0.75), {128, 0, 127}));
    EXPECT_TRUE(Near(At(0.5, -0.75), quarterBlue));
    EXPECT_TRUE(Near(At(0, 0.75), kBluePixel));

    // Unapplying more than was applied changes nothing.
    Redraw();
    Target().Clear();
    // This context was already taken back above. The surplus call must leave the count where it
    // was, so the next square is drawn fully opaque.
    Target().UnApplyLogicalContext(&faded);
    Square(Target(), -1, -1, 1, 1);
    EXPECT_TRUE(Near(At(0, 0), kBluePixel));
}

TEST_F(GLScene, AMeshTextureProjectionGivesFacesTheirCoordinates) {
    static QGxImage checker = Checker();
    MeshTexturePlaneData plane;
    // The two points are opposite corners of the rectangle the image fills, which is the same
    // square the grid covers.
    plane.SetPoints({-1, -1, 0}, {1, 1, 0});
    MeshTexturePlaneData shifted; // the projection moved half the rectangle along x
    shifted.SetPoints({-1, -1, 0}, {1, 1, 0});
    // The rectangle is 2 units wide, so moving by 1 shifts u by 0.5, and red and green change
    // places in the top row.
    shifted.SetMatrix(BqGeMatrix3d::translation({1, 0, 0}));
    MeshTextureBoxData box; // the square's top-right quarter is the box's z face
    box.SetPoint({1, 1, 1});
    // With the lower row fixed, only the angle picks the texel: the half with y above 0 takes the
    // left one, blue, and the other half the right one, white.
    MeshTextureSphereData sphere; // under its equator: the bottom row, column by the angle around
    sphere.SetCounts(1, 1);
    sphere.SetMatrix(BqGeMatrix3d::translation({0, 0, 1}));
    MeshTextureCylinderData side; // a quarter of the way up: the bottom row
    side.SetCounts(1, 1);
    side.SetMatrix(BqGeMatrix3d::translation({0, 0, -0.25}));
    MeshTextureCylinderData capped; // a face toward the axis takes the end disc, once across it
    capped.SetFlags(true, false);
    struct Case {
        const char* name;
        MeshTextureData* record;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"plane",
         &plane,
         {{-0.5, 0.5, kRedPixel}, {0.5, 0.5, kGreenPixel}, {-0.5, -0.5, kBluePixel}, {0.5, -0.5, kWhitePixel}}},
        {"moved plane", &shifted, {{-0.5, 0.5, kGreenPixel}, {0.5, 0.5, kRedPixel}}},
        {"box",
         &box,
         {{0.25, 0.75, kRedPixel}, {0.75, 0.75, kGreenPixel}, {0.25, 0.25, kBluePixel}, {0.75, 0.25, kWhitePixel}}},
        {"sphere",
         &sphere,
         {{0.5, 0.5, kBluePixel}, {-0.5, 0.5, kBluePixel}, {-0.5, -0.5, kWhitePixel}, {0.5, -0.5, kWhitePixel}}},
        {"cylinder side",
         &side,
         {{0.5, 0.5, kBluePixel}, {-0.5, 0.5, kBluePixel}, {-0.5, -0.5, kWhitePixel}, {0.5, -0.5, kWhitePixel}}},
        {"cylinder end",
         &capped,
         {{-0.5, 0.5, kRedPixel}, {0.5, 0.5, kGreenPixel}, {-0.5, -0.5, kBluePixel}, {0.5, -0.5, kWhitePixel}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Redraw();
        Target().Clear();
        const QGxStateScope saved(&Target(), QGxState::kAll);
        // Yellow is not one of the image's colours, so a probe that finds it shows that no texture
        // was applied there.
        Target().SetColor({1, 1, 0});
        Target().EnableTexture(true, &checker, true);
        QGxNamedLogicalContext projection = Context(QGxLogicalContextNames::kMeshTexture, c.record);
        Target().ApplyLogicalContext(&projection);
        // A fine mesh, with cells of two pixels, because coordinates made for the corners are
        // interpolated across each cell and an angle does not change evenly over a large face.
        Grid(Target(), 32);
        Target().UnApplyLogicalContext(&projection);
        // Nearer than the grid and drawn after the projection is taken back, so it must be plain
        // yellow in each case.
        Square(Target(), -0.95, -0.95, -0.85, -0.85, 0.5); // no projection, no coordinates: untextured
        for (const Probe& probe : c.probes) {
            EXPECT_TRUE(Near(At(probe.x, probe.y), probe.expected)) << "at (" << probe.x << ", " << probe.y << ")";
        }
        EXPECT_TRUE(Near(At(-0.9, -0.9), {255, 255, 0}));
    }
}

TEST_F(GLScene, ContextsThatOnlyNameWhatIsDrawnChangeNoPixel) {
    static QGxImage checker = Checker();
    // Opaque, transparent and textured drawing in one picture, so a context that disturbed any of
    // them would change some bytes.
    const auto scene = [](QGxDrawTarget& t) {
        t.SetColor(kRed);
        Square(t, -0.9, -0.9, 0.0, 0.0);
        t.EnableTransparency(true);
        t.SetColor({0, 1, 0, 0.5f});
        Square(t, -0.5, -0.5, 0.5, 0.5, 0.5);
        t.EnableTexture(true, &checker, false);
        t.SetColor(kWhite);
        TexturedSquare(t);
    };
    // Each picture is drawn from a cleared target with the state restored afterwards, so two
    // pictures can differ only by the contexts. The bytes are compared exactly, with no tolerance.
    const auto picture = [&](const std::function<void(QGxDrawTarget&)>& around) {
        Target().Clear();
        const QGxStateScope saved(&Target(), QGxState::kAll);
        around(Target());
        QGxPixels pixels;
        EXPECT_TRUE(Target().ReadPixels(pixels).IsOk());
        return pixels.m_rgba;
    };
    const auto plain = picture(scene);
    // The predefined codes bracket immediate and textured-image drawing; this target draws it all as it comes.
    EXPECT_EQ(plain, picture([&](QGxDrawTarget& t) {
                  t.ApplyLogicalContext(QGxDrawTarget::eBeginImmediateImage);
                  t.ApplyLogicalContext(QGxDrawTarget::eBeginTexturedImage);
                  scene(t);
                  t.ApplyLogicalContext(QGxDrawTarget::eEndTexturedImage);
                  t.ApplyLogicalContext(QGxDrawTarget::eEndImmediateImage);
              }));
    EXPECT_EQ(plain, picture([&](QGxDrawTarget& t) {
                  // An end without its beginning must be ignored, not put the target into some
                  // other mode.
                  t.ApplyLogicalContext(QGxDrawTarget::eEndImmediateImage); // unmatched
                  scene(t);
              }));
    // The contexts that name what is drawn for a graphics system.
    for (const wchar_t* name : {L"<MultiPassRendering>", L"<FWxStyle>", L"<Layer>Steel", L"<Mavrin>Steel",
                                L"<FWx2dRetainedCurve>", L"<2DRetained>", L"<ImmediateRendering>",
                                L"<TNxDisplayListItemDrawContext>", L"<TNxSilhouette>", L"<FWxTextStyle>"}) {
        // Made from the name alone and without data, so applying it must not depend on data being
        // there.
        QGxNamedLogicalContext named(name);
        EXPECT_EQ(plain, picture([&](QGxDrawTarget& t) {
                      t.ApplyLogicalContext(&named);
                      scene(t);
                      t.UnApplyLogicalContext(&named);
                  }))
            << WBxString16(name).ToUtf8();
    }
}

TEST_F(GLScene, TextIsUnderlinedStruckOutAndTurnedByItsStyle) {
    QGxFontManager fonts;
    const auto style = [&](std::int32_t fontStyle, std::int32_t escapement) {
        QGxTextStyleTemplate t;
        t.SetHeight(20.0f);
        t.SetFontStyle(fontStyle);
        t.SetEscapement(escapement);
        return fonts.GetStyle(fonts.Bind(t));
    };
    // Rows with ink under the whole run: a rule, not letters.
    const auto ruled = [](const QGxImage& image) {
        std::vector<int> rows;
        for (int y = 0; y < image.GetHeight(); ++y) {
            bool full = true;
            // Leaves out the first column and the last three, where a rule may stop short. The
            // gaps between the thin letters break every row that has no rule.
            for (int x = 1; x + 3 < image.GetWidth() && full; ++x) {
                full = (image.GetPixel(x, y) >> 24) > 128;
            }
            if (full) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    QGxImage image;
    double baseline = 0.0;
    const WBxString16 text = L"ii ii";
    ASSERT_TRUE(style(0, 0)->Rasterize(text, 20.0, image, baseline));
    // The control case: without a rule no row is full, so full rows found later come from the
    // rule.
    EXPECT_TRUE(ruled(image).empty());
    ASSERT_TRUE(style(QGxTextStyleTemplate::eUnderline, 0)->Rasterize(text, 20.0, image, baseline));
    std::vector<int> rows = ruled(image);
    ASSERT_FALSE(rows.empty());
    // Rows are counted downward, so a row below the baseline has the larger number.
    EXPECT_GT(rows.front(), baseline) << "an underline lies below the baseline";
    ASSERT_TRUE(style(QGxTextStyleTemplate::eStrikeOut, 0)->Rasterize(text, 20.0, image, baseline));
    rows = ruled(image);
    ASSERT_FALSE(rows.empty());
    // The last ruled row must be more than two pixels above the baseline, so an underline can't
    // pass for a strike-out.
    EXPECT_LT(rows.back(), baseline - 2) << "a strike-out lies above it";

    // Escapement 90 degrees: the run goes up the screen from its anchor.
    Target().SetTextStyle(style(0, 900));
    Target().SetColor(kRed);
    Target().DrawText2D({0, -0.9, 0}, L"HHHHH", true);
    const BqGePoint3d anchor = Target().WorldToDevice({0, -0.9, 0});
    int above = 0;
    int aside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Lit pixels above the anchor and less than 24 columns from it belong to the upright
            // run. All others are counted as astray, and a text drawn level would put pixels
            // there.
            if (Pixel(x, y).r > 128) {
                (y < anchor.y && std::abs(x - anchor.x) < 24 ? above : aside) += 1;
            }
        }
    }
    EXPECT_GT(above, 30);
    EXPECT_EQ(aside, 0);
}
