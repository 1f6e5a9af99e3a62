/*
 * Checks the colour-style, multi-style and layer attributes when they are drawn, saved, loaded,
 * copied and dumped. Drawing tests apply an attribute to a recording target and a context, look at
 * the state in force, undo it and look again. Storage tests hang the attribute on a stack and a
 * holder through Keep, save the segment to bytes and load these into a new document; older records
 * are made by cutting down the fields of a current one. Many checks compare a style's use count
 * with the references to it. The table of loaded images is reached through FWxRenderingStyle, not
 * through the document.
 */
#include "appearance/rendering/RenderingStyle.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "jp/GlobalStyleList.h"
#include "jp/LayerMigration.h"
#include "jp/LayerStyle.h"
#include "jp/StylesManager.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "pke/Segment.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/Device.h"
#include "qg/DriverSettings.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "qg/ImmediateContexts.h"
#include "qg/gl/Png.h"
#include "support/StreamSplice.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/primattr/PrimAttrTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <filesystem>
#include <functional>
#include <map>
#include <typeinfo>

using namespace StreamSplice;

namespace {

/// Records the material-asset contexts it is handed.
class ContextTarget : public RecordingDrawTarget {
public:
    void ApplyLogicalContext(QGxLogicalContext* context) override {
        // The override is read off before the call goes on to the base class, which gets each
        // context unchanged, whether it is a material context or not.
        if (auto* m = dynamic_cast<QGxMavrinMaterialLogicalContext*>(context))
            alphaOverride = m->GetAlphaOverride();
        RecordingDrawTarget::ApplyLogicalContext(context);
    }
    using RecordingDrawTarget::ApplyLogicalContext;
    // No case expects -2, so a target that was never handed a material context fails the
    // comparison instead of passing by chance.
    float alphaOverride = -2.0f;
};

/// Draws with the graphics system reported active for the scope.
class GraphicsActive {
public:
    // The old value is read in the initializer list, before the body overwrites it.
    GraphicsActive() : m_saved(GetVXRSupport()) {
        SetVXRSupport(2);
        ResetVXRSupport();
    }
    // Goes through the same two steps as the constructor, so the tests that run later in this
    // process find the setting they would have had without this one.
    ~GraphicsActive() {
        SetVXRSupport(m_saved);
        ResetVXRSupport();
    }

private:
    std::int32_t m_saved = 0;
};

QGxMaterial Diffuse(float r, float g, float b, float a) { return QGxMaterial(QGxColor(r, g, b, a)); }

class StyleAttrsTest : public PrimAttrTest {
protected:
    void SetUp() override {
        PrimAttrTest::SetUp();
        // The directory carries the name of the running test, so different tests do not overwrite
        // each other's images, even when they run in parallel processes.
        m_dir = std::filesystem::temp_directory_path() /
                ("tnd-style-attrs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // The base class ends the scene manager first; the image files are deleted after that.
        // Until then they must stay, since some tests make an image load from its file a second
        // time.
        PrimAttrTest::TearDown();
        std::filesystem::remove_all(m_dir);
    }

    // The style is made in the segment of the document that `doc` holds at the time of the call.
    // Tests that replace `doc` have to ask for their styles afterwards, or the style belongs to
    // the old document.
    FWxRenderingStyle* Style(const WBxString16& name, const QGxMaterial& material) {
        FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(seg(), name, 1);
        s->SetRenderAttributes(material);
        return s;
    }
    JPxLayerStyle* Layer(const WBxString16& name) {
        return new (_InitMeta(static_cast<const JPxLayerStyle*>(nullptr)), seg()) JPxLayerStyle(name);
    }
    /// A PNG of `w` by `h` pixels whose grey level `value(x, y)` gives the first three bytes.
    template <class F> WBxString16 Png(const std::string& name, int w, int h, F value) {
        QGxPixels pixels;
        pixels.m_width = w;
        pixels.m_height = h;
        // Four bytes for each pixel, row after row without padding: 4 by 4 pixels take 64 bytes.
        pixels.m_rgba.resize(std::size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixel (1, 2) of an image 4 wide starts at byte (2 * 4 + 1) * 4 = 36.
                std::uint8_t* p = &pixels.m_rgba[(std::size_t(y) * w + x) * 4];
                p[0] = p[1] = p[2] = value(x, y);
                // 200 is neither 0 nor 255, so a test can tell a fourth byte that was kept from
                // one that was cleared or filled.
                p[3] = 200;
            }
        const WBxString16 path = WBxString16::FromUtf8((m_dir / name).string());
        EXPECT_TRUE(QGxWritePng(pixels, path).IsOk());
        return path;
    }
    std::vector<std::uint8_t> Save() {
        std::vector<std::uint8_t> bytes;
        // A failed save is reported but does not end the test, because the fatal ASSERT macros
        // cannot be used in a function that returns a value. The caller then goes on with whatever
        // bytes there are.
        EXPECT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
        return bytes;
    }
    /// A holder and a stack that keep `attr` stored.
    void Keep(TNxPrimitiveAttr* attr) {
        // The references run from the holder to the stack to the attribute. The holder takes a use
        // of the stack and gives it back in its destructor, so the attribute stays stored without
        // the test keeping a pointer of its own.
        auto* stack = Make<TNxPrimAttrStack>();
        stack->Push(attr);
        Make<PaHolder>()->Hold(stack);
    }

    std::filesystem::path m_dir;
};

} // namespace

// The material drawn under a style: alphas between the cut-off and 1 are drawn opaque, and an inherited
// alpha wins over the style's, with the asset context told when the two differ.
TEST_F(StyleAttrsTest, AStyleIsDrawnWithItsMaterialAndTheInheritedAlpha) {
    const GraphicsActive graphics;
    // `own` is the alpha of the style and `inherited` the alpha of the material set on the target
    // beforehand. `reported` is what the attribute's GetMaterial gives, `drawn` what the target
    // has after Apply, and `override` what the material context was told, with -1 for no override.
    struct Case {
        float own, inherited;
        float reported, drawn;
        bool transparency;
        float override;
    };
    // An own alpha of 0.8 is above the cut-off and is reported as 1, which equals the inherited 1,
    // so there is no override. An own alpha of 0.5 is reported as it is; over an inherited 1 it is
    // drawn at 1 and the context is told 1. With 0.5 on both sides nothing differs, so the
    // override stays at -1 and transparency is on.
    const Case cases[] = {
        {0.8f, 1.0f, 1.0f, 1.0f, false, -1.0f},
        {0.5f, 1.0f, 0.5f, 1.0f, false, 1.0f},
        {0.5f, 0.5f, 0.5f, 0.5f, true, -1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, false, -1.0f},
    };
    for (const Case& c : cases) {
        auto* style = Style(L"Glass", Diffuse(0.2f, 0.4f, 0.6f, c.own));
        SmartPtr<PMxColorStylePrimAttr> attr = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(style), 3);
        EXPECT_EQ(attr->GetMaterial().GetOpacity(), c.reported) << c.own;
        EXPECT_FALSE(attr->UseColor());
        ContextTarget target;
        // Has to come before Apply, because the attribute takes the inherited alpha from the
        // material that the target holds at that moment.
        target.SetMaterial(Diffuse(1, 1, 1, c.inherited));
        TNxPrimAttrCtx ctx;
        attr->Apply(&target, &ctx);
        EXPECT_EQ(target.GetMaterial().GetOpacity(), c.drawn) << c.own << " over " << c.inherited;
        // Just the alpha is inherited: the green of the style is drawn, not the 1 of the material
        // that was there before.
        EXPECT_EQ(target.GetMaterial().GetDiffuseColor().g, 0.4f);
        EXPECT_EQ(target.IsTransparencyEnabled(), c.transparency) << c.own << " over " << c.inherited;
        EXPECT_EQ(target.alphaOverride, c.override) << c.own << " over " << c.inherited;
        attr->UnApply(&target, &ctx);
        EXPECT_EQ(target.GetMaterial().GetOpacity(), c.inherited);
        // The order is part of the check. The material context is applied after the push and taken
        // off before the pop, so it lies wholly inside the pushed state.
        const std::vector<std::string> expected = {"Apply <FWxStyle>", "Push 0x001E0030 0x00000C3C",
                                                   "Apply <Mavrin>Glass", "UnApply <Mavrin>Glass", "Pop"};
        EXPECT_EQ(target.m_events, expected);
    }
    // Without a style nothing is applied.
    SmartPtr<PMxColorStylePrimAttr> empty = Make<PMxColorStylePrimAttr>(2);
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    empty->Apply(&target, &ctx);
    empty->UnApply(&target, &ctx);
    EXPECT_TRUE(target.m_events.empty());
}

// Texture matrices by the image's address modes: clamped images are not moved, a mirrored-once image is
// stretched along u by at least 1.01, others are rotated and, where scaling is on, scaled by the model size.
TEST_F(StyleAttrsTest, TextureMatricesFollowTheAddressModes) {
    QGxImage image(4, 4);
    struct Case {
        std::int32_t mode;
        double scale;
        bool scaling;
        double m00, m03, m11;
    };
    // Mirrored-once images expect 0.5 / max(scale, 1.01) along u: a scale of 0.5 is raised to
    // 1.01, while 2 gives 0.25. Their u is shifted by 0.5 and their v factor is 0. Wrapped images
    // expect 1 / (scale * model size), so 1 / (2 * 4) = 0.125, or 1 when scaling is off.
    const Case cases[] = {
        {QGxImage::eClamp, 2.0, true, 1.0, 0.0, 1.0},
        {QGxImage::eBorder, 2.0, true, 1.0, 0.0, 1.0},
        {QGxImage::eMirrorOnce, 0.5, true, 0.5 / 1.01, 0.5, 0.0},
        {QGxImage::eMirrorOnce, 2.0, true, 0.25, 0.5, 0.0},
        {QGxImage::eWrap, 2.0, true, 0.125, 0.0, 0.125},
        {QGxImage::eWrap, 2.0, false, 1.0, 0.0, 1.0},
    };
    // The size 4 shows up in the wrapped case with scaling; the expected values of the clamped,
    // bordered and mirrored-once cases do not depend on it.
    image.SetModelSize(4.0, 4.0);
    for (const Case& c : cases) {
        // The second mode is eWrap in each case, so the differences between the results come from
        // the first mode and the scale.
        image.SetAddressModes(c.mode, QGxImage::eWrap);
        const BqGeMatrix3d m = PMxColorStylePrimAttr::StyleTextureMatrix(image, 0.0, c.scale, c.scale, c.scaling);
        EXPECT_DOUBLE_EQ(m(0, 0), c.m00) << c.mode << " " << c.scale;
        EXPECT_DOUBLE_EQ(m(0, 3), c.m03) << c.mode << " " << c.scale;
        EXPECT_DOUBLE_EQ(m(1, 1), c.m11) << c.mode << " " << c.scale;
    }
    // A rotation of 90 degrees turns u into v.
    image.SetAddressModes(QGxImage::eWrap, QGxImage::eWrap);
    const BqGeMatrix3d turned = PMxColorStylePrimAttr::StyleTextureMatrix(image, 90.0, 1.0, 1.0, false);
    // Compared with a tolerance, because the cosine of 90 degrees worked out in radians is a tiny
    // number rather than exactly 0.
    EXPECT_NEAR(turned(1, 0), 1.0, 1e-12);
    EXPECT_NEAR(turned(0, 0), 0.0, 1e-12);
}

// A cutout mask cuts its own image once, right after it is loaded; an image that leaves the texture table is
// loaded and cut again. A texture wider than its mask is cut by the mask repeated.
TEST_F(StyleAttrsTest, CutoutsAreBakedOnceIntoTheImageTheyDraw) {
    // White in the 2 by 2 square in the middle, black along the rim. The checks below use the same
    // test on x and y to tell the two parts apart.
    const WBxString16 mask = Png("mask.png", 4, 4, [](int x, int y) -> std::uint8_t {
        return (x == 1 || x == 2) && (y == 1 || y == 2) ? 255 : 0;
    });
    auto* cutout = Style(L"Holes", Diffuse(1, 1, 1, 1));
    cutout->SetCutoutImageFileName(mask, false);
    SmartPtr<PMxColorStylePrimAttr> attr = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(cutout), 1);
    // Each call draws on a fresh target and context, so nothing carries over from the draw before
    // except the style and the loaded images. The attribute is captured by reference, so a style
    // set on it later is the one drawn.
    auto draw = [&] {
        RecordingDrawTarget target;
        TNxPrimAttrCtx ctx;
        attr->Apply(&target, &ctx);
        // Taken between Apply and UnApply, while the attribute's texture is still bound; the undo
        // puts back the state from before.
        QGxImage* bound = target.GetState().m_textures[0].m_image;
        attr->UnApply(&target, &ctx);
        return bound;
    };
    QGxImage* image = draw();
    ASSERT_NE(image, nullptr);
    auto check = [&](QGxImage* img) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint32_t p = img->GetPixel(x, y);
                // The packed pixel is read byte by byte in memory order, the order in which Png
                // wrote its four bytes.
                const auto* b = reinterpret_cast<const std::uint8_t*>(&p);
                // Inside the white square the fourth byte must be 0, and the other three are not
                // looked at. Outside, all four bytes must be those of the file: black with the 200
                // that Png wrote.
                const bool inSquare = (x == 1 || x == 2) && (y == 1 || y == 2);
                if (inSquare)
                    EXPECT_EQ(b[3], 0) << x << "," << y;
                else
                    EXPECT_EQ((std::array<int, 4>{b[0], b[1], b[2], b[3]}), (std::array<int, 4>{0, 0, 0, 200}));
            }
        EXPECT_EQ(img->GetTransparentColor(), QGxColor(0, 0, 0, 1));
    };
    check(image);
    // The revision shows whether the pixels were written again. The same pointer alone would not,
    // since an image can be cut a second time in place.
    const std::uint32_t revision = image->GetRevision();
    EXPECT_EQ(draw(), image);
    EXPECT_EQ(image->GetRevision(), revision) << "drawn again, not cut again";

    // The image leaves the table: the next draw loads it afresh and cuts it.
    QGxTextureStyle* table = FWxRenderingStyle::GetStyleTextures(false);
    ASSERT_NE(table, nullptr);
    // The style still holds the session id of an image that is no longer in the table. The next
    // draw has to notice this and go back to the file, which is there until TearDown.
    ASSERT_TRUE(table->RemoveImage(cutout->GetCutoutMaskSessionID(), true));
    QGxImage* again = draw();
    ASSERT_NE(again, nullptr);
    check(again);

    // A texture twice as wide as its mask.
    const WBxString16 wide = Png("wide.png", 8, 4, [](int, int) -> std::uint8_t { return 128; });
    auto* textured = Style(L"Lace", Diffuse(1, 1, 1, 1));
    textured->SetTextureFileName(wide, false);
    textured->SetCutoutImageFileName(mask, false);
    // The attribute is kept and just its style changes, so `draw` now goes through the texture and
    // the mask of the new style.
    attr->SetColorStyle(PKeRef<FWxRenderingStyle>(textured));
    QGxImage* texture = draw();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetWidth(), 8);
    // The mask is 4 wide and the texture 8, so column x is cut by mask column x % 4. In row 1 the
    // columns 1, 2, 5 and 6 keep the texture's 128 and the others become 0. Row 0 meets the black
    // rim of the mask and is 0 all along.
    for (int x = 0; x < 8; ++x) {
        const std::uint32_t p = texture->GetPixel(x, 0);
        const std::uint32_t q = texture->GetPixel(x, 1);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&p)[0], 0) << x << ": the mask's black edge";
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&q)[0], (x % 4 == 1 || x % 4 == 2) ? 128 : 0) << x;
    }

    // The texture leaves the table: it is loaded again as a private copy and cut again.
    ASSERT_TRUE(table->RemoveImage(textured->GetTextureSessionID(), true));
    QGxImage* reloaded = draw();
    ASSERT_NE(reloaded, nullptr);
    // Cutting changes the pixels, so the image that is cut must not be one that others draw with
    // as well.
    EXPECT_FALSE(reloaded->IsShared());
    for (int x = 0; x < 8; ++x) {
        const std::uint32_t q = reloaded->GetPixel(x, 1);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&q)[0], (x % 4 == 1 || x % 4 == 2) ? 128 : 0) << x;
    }
}

// An image that left the texture table is loaded again by whichever map asks for it, the reflection map's
// included; an id whose image is still there is kept.
TEST_F(StyleAttrsTest, EveryMapLoadsALostImageAgain) {
    // All three maps use the same file, so the loop can expect a width of 2 from each.
    const WBxString16 picture = Png("map.png", 2, 2, [](int, int) -> std::uint8_t { return 90; });
    auto* style = Style(L"Maps", Diffuse(1, 1, 1, 1));
    style->SetTextureFileName(picture, false);
    style->SetBumpMapImageFile(picture, false);
    style->SetReflectionImageFilename(picture);
    struct Map {
        const char* what;
        // A function rather than a stored number, because the loop has to repeat the lookup after
        // the image was removed.
        std::function<std::int32_t()> id;
    };
    const Map maps[] = {
        {"texture", [&] { return PMxColorStylePrimAttr::GetSessionTextureID(style, true); }},
        {"bump", [&] { return PMxColorStylePrimAttr::GetSessionBumpTextureID(style); }},
        {"reflection", [&] { return PMxColorStylePrimAttr::GetSessionReflectionMapID(style); }},
    };
    for (const Map& map : maps) {
        SCOPED_TRACE(map.what);
        const std::int32_t first = map.id();
        // A positive id means that an image was loaded; the removal below needs such an id.
        ASSERT_GT(first, 0);
        QGxTextureStyle* table = FWxRenderingStyle::GetStyleTextures(false);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(map.id(), first) << "a held image is not loaded twice";
        ASSERT_TRUE(table->RemoveImage(first, true));
        // The new id is not compared with the first one. What counts is that it is in the table
        // and that its image is the picture 2 pixels wide.
        const std::int32_t again = map.id();
        ASSERT_GT(again, 0);
        EXPECT_TRUE(table->HasImage(again));
        ASSERT_NE(PMxColorStylePrimAttr::GetSessionImage(again), nullptr);
        EXPECT_EQ(PMxColorStylePrimAttr::GetSessionImage(again)->GetWidth(), 2);
    }
}

// The multi-style attribute: its list, its copies, the first style's material and the last texture.
TEST_F(StyleAttrsTest, SeveralStylesLeaveTheFirstMaterialAndListEachStyleOnce) {
    auto* red = Style(L"Red", Diffuse(1, 0, 0, 1));
    auto* blue = Style(L"Blue", Diffuse(0, 0, 1, 0.8f));
    const WBxString16 picture = Png("blue.png", 2, 2, [](int, int) -> std::uint8_t { return 50; });
    blue->SetTextureFileName(picture, false);
    SmartPtr<PMxMultiColorStylePrimAttr> multi = Make<PMxMultiColorStylePrimAttr>(2);
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(red));
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(blue));
    // Red is already in the list, so this call adds nothing: the count stays at 2 and red keeps a
    // single use.
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(red));
    ASSERT_EQ(multi->GetColorStyleCount(), 2);
    // An index past the end or below 0 gives an empty reference, so callers may ask without
    // checking the range.
    EXPECT_EQ(multi->GetColorStyle(2), PKeRef<FWxRenderingStyle>());
    EXPECT_EQ(multi->GetColorStyle(-1), PKeRef<FWxRenderingStyle>());
    EXPECT_EQ(red->GetUseCount(), 1);
    EXPECT_EQ(multi->GetMaterial().GetDiffuseColor(), QGxColor(1, 0, 0, 1));

    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    multi->Apply(&target, &ctx);
    EXPECT_EQ(target.GetMaterial().GetDiffuseColor(), QGxColor(1, 0, 0, 1));
    // The texture is looked for by its channel, 6, on whichever unit it sits. Red has no texture,
    // so a bound image must be blue's.
    bool boundOnSix = false;
    for (const QGxTextureUnit& unit : target.GetState().m_textures)
        boundOnSix |= unit.m_channel == 6 && unit.m_enabled && unit.m_image != nullptr;
    EXPECT_TRUE(boundOnSix) << "the second style's texture";
    multi->UnApply(&target, &ctx);

    // Copies and assignment take uses of their own; assigning to itself keeps the list.
    {
        // The copy is a local object that lives for this block. It takes a second use of red and
        // gives it back at the closing brace, where the count returns to 1.
        PMxMultiColorStylePrimAttr copy(*multi);
        EXPECT_TRUE(copy == *multi);
        EXPECT_EQ(red->GetUseCount(), 2);
        // If assignment emptied its own list before reading the other, assigning through this
        // reference would lose both styles. The count of 2 is one use by `multi` and one by
        // `copy`.
        PMxMultiColorStylePrimAttr& self = *multi;
        *multi = self;
        EXPECT_EQ(multi->GetColorStyleCount(), 2);
        EXPECT_EQ(red->GetUseCount(), 2);
    }
    EXPECT_EQ(red->GetUseCount(), 1);

    // A style that is gone has its own line in the dump.
    auto* gone = Style(L"Gone", Diffuse(0, 1, 0, 1));
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(gone));
    // The style is deleted while it is listed. The entry stays in place with nothing behind it,
    // which the dump has to report and Apply has to survive.
    delete gone;
    CStringArray lines;
    multi->AddToDump(lines);
    int nulls = 0;
    // The comparison adds 1 for each matching entry, so the sum also shows a line that was written
    // twice.
    for (int i = 0; i < lines.GetSize(); ++i)
        nulls += lines.GetAt(i) == CString(L"NULL style");
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(lines.GetAt(0), CString(L"PMxMultiColorStylePrimAttr"));
    // It also ends the application after the styles before it.
    RecordingDrawTarget again;
    multi->Apply(&again, &ctx);
    // Blue was made with an alpha of 0.8, which is above the cut-off and is drawn as 1, hence the
    // last component of the expected colour.
    EXPECT_EQ(again.GetMaterial().GetDiffuseColor(), QGxColor(0, 0, 1, 1)) << "the second style, then the end";
    multi->UnApply(&again, &ctx);
    // Ending the application early must not leave a push behind: UnApply still takes back what was
    // applied.
    EXPECT_EQ(again.GetPushDepth(), 0);

    // So does the single attribute's dump: the heading and the base lines only.
    auto* lost = Style(L"Lost", Diffuse(0, 1, 0, 1));
    SmartPtr<PMxColorStylePrimAttr> single = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(lost), 1);
    delete lost;
    CStringArray singleLines;
    single->AddToDump(singleLines);
    EXPECT_EQ(singleLines.GetSize(), 2 + 2) << "the heading, an empty line and the two base lines";
    EXPECT_EQ(singleLines.GetAt(0), CString(L"PMxColorStylePrimAttr"));
}

// A style of the application's own added to a document's list is copied into the document; the list
// uses the copy.
TEST_F(StyleAttrsTest, ApplicationStylesAreCopiedIntoTheDocumentThatListsThem) {
    // This segment belongs to the application, not to the test's document, so the style made in it
    // does not go away with `doc`. The test deletes it itself at the end.
    PKeSegment* global = JPxGlobalStylesManager::GetInstance()->GetSegment();
    FWxRenderingStyle* shared = FWxRenderingStyle::CreateStyle(global, L"Shared", 1);
    shared->SetRenderAttributes(Diffuse(0.5f, 0.5f, 0, 1));
    SmartPtr<PMxMultiColorStylePrimAttr> multi = Make<PMxMultiColorStylePrimAttr>(1);
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(shared));
    ASSERT_EQ(multi->GetColorStyleCount(), 1);
    FWxRenderingStyle* listed = multi->GetColorStyle(0).GetTarget();
    ASSERT_NE(listed, nullptr);
    // Name and colour match while the pointer and the segment differ, which together show a real
    // copy in the document.
    EXPECT_NE(listed, shared);
    EXPECT_EQ(PKe::SegmentOf(listed), seg());
    EXPECT_EQ(listed->GetStyleName(), L"Shared");
    EXPECT_EQ(listed->GetRenderAttributes().GetDiffuseColor(), QGxColor(0.5f, 0.5f, 0, 1));
    EXPECT_EQ(listed->GetUseCount(), 1);
    // The list holds a use of the copy and none of the original, so the original can be deleted
    // below without leaving an entry without its style.
    EXPECT_EQ(shared->GetUseCount(), 0);
    // A style of the same document is listed as it is.
    auto* own = Style(L"Own", Diffuse(1, 1, 1, 1));
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(own));
    EXPECT_EQ(multi->GetColorStyle(1).GetTarget(), own);
    delete shared;
}

// Saving and loading again and again leaves every style with the users it had, and the stored material
// is the style's.
TEST_F(StyleAttrsTest, UseCountsHoldOverRepeatedSaveAndLoad) {
    // An alpha of 0.9 is drawn as 1. The check in the loop relies on this to tell the material as
    // drawn from the raw one of the style.
    auto* red = Style(L"Red", Diffuse(1, 0, 0, 0.9f));
    auto* layerStyle = Layer(L"Walls");
    Keep(Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(red), 2));
    auto* multi = Make<PMxMultiColorStylePrimAttr>(2);
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(red));
    Keep(multi);
    Keep(Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(layerStyle), 4, 2.0f));
    // One use by the single attribute and one by the multi-style attribute.
    EXPECT_EQ(red->GetUseCount(), 2);
    EXPECT_EQ(layerStyle->GetUseCount(), 1);

    std::vector<std::uint8_t> bytes = Save();
    for (int round = 0; round < 3; ++round) {
        // Replacing the document ends the old one with its objects, so `red`, `layerStyle` and the
        // other pointers from before must not be used from here on.
        doc = std::make_unique<PKeDatabase>(L"round");
        ASSERT_TRUE(PKe::LoadSegment(bytes, *seg()).IsOk()) << round;
        const auto styles = ObjectsOfExactly<FWxRenderingStyle>(*seg());
        const auto layers = ObjectsOfExactly<JPxLayerStyle>(*seg());
        ASSERT_EQ(styles.size(), 1u);
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(styles[0]->GetUseCount(), 2) << round;
        EXPECT_EQ(layers[0]->GetUseCount(), 1) << round;
        const auto singles = ObjectsOfExactly<PMxColorStylePrimAttr>(*seg());
        ASSERT_EQ(singles.size(), 1u);
        // The qualified call goes straight to the base class version, so it gives the material
        // stored in the attribute itself, without an override of GetMaterial taking part.
        EXPECT_EQ(singles[0]->TNxColorMaterialPrimAttr::GetMaterial().GetOpacity(), 1.0f) << "the drawn material";
        const auto layerAttrs = ObjectsOfExactly<TNxLayerPrimAttr>(*seg());
        ASSERT_EQ(layerAttrs.size(), 1u);
        EXPECT_EQ(layerAttrs[0]->GetScale(), 2.0f);
        EXPECT_EQ(layerAttrs[0]->GetStoredPriority(), 4);
        // The next round loads what this one wrote. An error of one use per load or save would add
        // up and show in a later round, even if a single pass hid it.
        bytes = Save();
    }
    // A copy into another document counts its own users.
    PKeDatabase other(L"other");
    PKeCloneCommander commander(other.GetSegment());
    const auto layerAttrs = ObjectsOfExactly<TNxLayerPrimAttr>(*seg());
    // Declared after `other`, so the pointer gives up its use of the clone before that document is
    // destroyed.
    SmartPtr<TNxLayerPrimAttr> cloned(dynamic_cast<TNxLayerPrimAttr*>(commander.Run(layerAttrs[0])));
    ASSERT_TRUE(cloned);
    ASSERT_NE(cloned->GetStyle().GetTarget(), nullptr);
    EXPECT_EQ(cloned->GetStyle().GetTarget()->GetStyleName(), L"Walls");
    EXPECT_EQ(cloned->GetStyle().GetTarget()->GetUseCount(), 1);
    // The clone has a visibility sub-attribute of its own, since one object cannot belong to both
    // documents.
    EXPECT_NE(cloned->GetVisibilityAttr(), layerAttrs[0]->GetVisibilityAttr());
}

// One copy of a style per copy operation: attributes that share a style share its copy in another
// document, and the copy counts each of them.
TEST_F(StyleAttrsTest, ACopyIntoAnotherDocumentMakesOneCopyOfEachSharedStyle) {
    auto* red = Style(L"Red", Diffuse(1, 0, 0, 1));
    auto* walls = Layer(L"Walls");
    auto* stack = Make<TNxPrimAttrStack>();
    auto* first = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(red), 2);
    auto* second = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(red), 3);
    auto* multi = Make<PMxMultiColorStylePrimAttr>(2);
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(red));
    auto* layerA = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(walls), 4, 1.0f);
    auto* layerB = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(walls), 5, 1.0f);
    // The order of this list gives the indices used below: 0 and 1 are the single attributes, 2
    // the multi-style one, 3 and 4 the layers.
    for (TNxPrimitiveAttr* a : std::initializer_list<TNxPrimitiveAttr*>{first, second, multi, layerA, layerB})
        stack->Push(a);
    Make<PaHolder>()->Hold(stack);

    PKeDatabase other(L"other");
    PKeCloneCommander commander(other.GetSegment());
    // One run on the stack copies the attributes in it and the styles they refer to.
    auto* copy = dynamic_cast<TNxPrimAttrStack*>(commander.Run(stack));
    ASSERT_NE(copy, nullptr) << commander.Result().Describe().ToUtf8();
    SmartPtr<TNxPrimAttrStack> held(copy);
    ASSERT_EQ(copy->GetAttrs().size(), 5u);
    const auto* c1 = dynamic_cast<const PMxColorStylePrimAttr*>(copy->GetAttrs()[0].Get());
    const auto* c2 = dynamic_cast<const PMxColorStylePrimAttr*>(copy->GetAttrs()[1].Get());
    const auto* cm = dynamic_cast<const PMxMultiColorStylePrimAttr*>(copy->GetAttrs()[2].Get());
    const auto* l1 = dynamic_cast<const TNxLayerPrimAttr*>(copy->GetAttrs()[3].Get());
    const auto* l2 = dynamic_cast<const TNxLayerPrimAttr*>(copy->GetAttrs()[4].Get());
    ASSERT_TRUE(c1 && c2 && cm && l1 && l2);
    FWxRenderingStyle* redCopy = c1->GetColorStyle().GetTarget();
    ASSERT_NE(redCopy, nullptr);
    EXPECT_NE(redCopy, red);
    EXPECT_EQ(PKe::DatabaseOf(redCopy), &other);
    EXPECT_EQ(c2->GetColorStyle().GetTarget(), redCopy);
    EXPECT_EQ(cm->GetColorStyle(0).GetTarget(), redCopy);
    // Three references in the copied stack: two from the single attributes and one from the
    // multi-style list.
    EXPECT_EQ(redCopy->GetUseCount(), 3);
    JPxLayerStyle* wallsCopy = l1->GetStyle().GetTarget();
    ASSERT_NE(wallsCopy, nullptr);
    EXPECT_NE(wallsCopy, walls);
    EXPECT_EQ(l2->GetStyle().GetTarget(), wallsCopy);
    EXPECT_EQ(wallsCopy->GetUseCount(), 2);
    // Counting the objects in the segment also finds a surplus copy that no attribute refers to,
    // which comparing pointers would miss.
    EXPECT_EQ(ObjectsOfExactly<FWxRenderingStyle>(*other.GetSegment()).size(), 1u);
    EXPECT_EQ(ObjectsOfExactly<JPxLayerStyle>(*other.GetSegment()).size(), 1u);

    // A later run of the same copy shares what the earlier made.
    auto* third = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(red), 4);
    Keep(third);
    // It has to be the same commander, because it is what remembers that red was already copied.
    // The result must again be `redCopy`, not a second style called Red.
    SmartPtr<TNxPrimitiveAttr> thirdCopy(dynamic_cast<TNxPrimitiveAttr*>(commander.Run(third)));
    ASSERT_TRUE(thirdCopy);
    EXPECT_EQ(dynamic_cast<PMxColorStylePrimAttr*>(thirdCopy.Get())->GetColorStyle().GetTarget(), redCopy);
}

namespace {
/// Takes the old layer attributes a load hands over.
class LayerMigrator : public PKeSegmentMigrator {
public:
    LayerMigrator() : PKeSegmentMigrator(L"test layer migrator") {}
    WBxResult Migrate(PKeSegmentMigrationContext* context) override {
        // Contexts of other kinds are passed over without counting.
        if (auto* c = dynamic_cast<JPxFixLayerInObjectStyleAttributeMigratorContext*>(context))
            handed += c->GetLayerAttributes().size();
        return {};
    }
    PKeSegmentMigrationContext* AllocateContext(PKeSegment* segment) override {
        return new JPxFixLayerInObjectStyleAttributeMigratorContext(segment);
    }
    // The layer attribute's meta type is the key, so the context is tied to that class.
    const void* ContextKey() const override { return _GetMeta(static_cast<const TNxLayerPrimAttr*>(nullptr)); }
    // Adds up over all loads while the migrator lives; the test sets it back to 0 before each one.
    std::size_t handed = 0;
};
} // namespace

// Older layer and colour-style records: the fields they lacked get their defaults, old layers gain the
// aspects of the mask 0xF0 and go to the layer fix-up, and every style is counted once.
TEST_F(StyleAttrsTest, OlderStyleAttributeRecordsLoad) {
    // Index of the attribute's record in the saved segment, counted from 0. OwnFields and Splice
    // find the record by it, so it holds only as long as each round stores the same objects in the
    // same order.
    constexpr int kAttr = 3; // holder, style, stack, attribute
    // The migrator is not passed to any call: being constructed is enough for a load to reach it.
    // It therefore has to exist before the first LoadSegment and outlive the last one.
    LayerMigrator migrator;
    for (const std::uint16_t version : {0, 1, 2, 3}) {
        doc = std::make_unique<PKeDatabase>(L"layer-old");
        // The scale 2.5, like the flag and the aspects set below, differs from what a record
        // without the field loads as, so a default cannot be mistaken for a value that was read.
        auto* attr = Make<TNxLayerPrimAttr>(3, 2.5f);
        Keep(attr);
        attr->SetStyle(PKeRef<JPxLayerStyle>(Layer(L"Old")));
        attr->SetUseZeltVisibility(true);
        attr->SetAspects(0x3);
        const Bytes current = Save();
        Bytes own = OwnFields(current, 0, kAttr);
        ASSERT_EQ(own.size(), 4u + 4u + 4u + 1u);
        // The current fields take 13 bytes. Version 0 ends after 8 and so lacks the scale,
        // versions 1 and 2 end after 12 and lack the one-byte flag, and version 3 has them all.
        own.resize(version == 0 ? 8 : version <= 2 ? 12 : 13);
        Bytes old = Splice(current, 0, own, kAttr);
        // The class must also be marked with the old version. Otherwise the loader would take the
        // shortened record for a current one and read past its fields.
        ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const TNxLayerPrimAttr*>(nullptr)), version));
        migrator.handed = 0;
        PKeDatabase db(L"layer-old-loaded");
        ASSERT_TRUE(PKe::LoadSegment(old, *db.GetSegment()).IsOk()) << version;
        const auto back = ObjectsOfExactly<TNxLayerPrimAttr>(*db.GetSegment());
        ASSERT_EQ(back.size(), 1u) << version;
        EXPECT_EQ(back[0]->GetScale(), version == 0 ? 1.0f : 2.5f) << version;
        EXPECT_EQ(back[0]->GetUseZeltVisibility(), version == 3) << version;
        // The stored 0x3 joined with the mask 0xF0 gives 0xF3, for each of the four versions.
        EXPECT_EQ(back[0]->GetAspects(), 0xF3u) << version;
        ASSERT_NE(back[0]->GetStyle().GetTarget(), nullptr);
        EXPECT_EQ(back[0]->GetStyle().GetTarget()->GetUseCount(), 1) << version;
        EXPECT_NE(back[0]->GetVisibilityAttr(), nullptr);
        // Versions 0 and 1 hand their one attribute to the layer fix-up; versions 2 and 3 hand
        // over none.
        EXPECT_EQ(migrator.handed, version <= 1 ? 1u : 0u) << version;
    }
    for (const std::uint16_t version : {0, 1, 2, 3}) {
        doc = std::make_unique<PKeDatabase>(L"colour-old");
        auto* attr = Make<PMxColorStylePrimAttr>(2);
        Keep(attr);
        attr->SetColorStyle(PKeRef<FWxRenderingStyle>(Style(L"Old", Diffuse(0, 1, 0, 1))));
        // False is the opposite of what older records load as, so version 3 must give back false
        // while the versions without the byte give true.
        attr->SetEnableTextureScaling(false);
        const Bytes current = Save();
        Bytes own = OwnFields(current, 0, kAttr);
        ASSERT_EQ(own.size(), 5u);
        // The last of the 5 bytes is the texture scaling flag, which the versions before 3 did not
        // store.
        own.resize(version == 3 ? 5 : 4);
        Bytes old = Splice(current, 0, own, kAttr);
        ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const PMxColorStylePrimAttr*>(nullptr)), version));
        PKeDatabase db(L"colour-old-loaded");
        ASSERT_TRUE(PKe::LoadSegment(old, *db.GetSegment()).IsOk()) << version;
        const auto back = ObjectsOfExactly<PMxColorStylePrimAttr>(*db.GetSegment());
        ASSERT_EQ(back.size(), 1u) << version;
        EXPECT_EQ(back[0]->GetEnableTextureScaling(), version != 3) << version;
        const QGxMaterial stored = back[0]->TNxColorMaterialPrimAttr::GetMaterial();
        // A version 0 record leaves the stored material at its default. From version 1 on it is
        // the green of the style.
        EXPECT_EQ(stored.GetDiffuseColor(), version == 0 ? QGxMaterial().GetDiffuseColor() : QGxColor(0, 1, 0, 1))
            << version;
        ASSERT_NE(back[0]->GetColorStyle().GetTarget(), nullptr) << version;
        EXPECT_EQ(back[0]->GetColorStyle().GetTarget()->GetUseCount(), 1) << version;
    }
    // Multi-style records before version 2 held nothing that is read.
    doc = std::make_unique<PKeDatabase>(L"multi-old");
    auto* multi = Make<PMxMultiColorStylePrimAttr>(2);
    Keep(multi);
    multi->AddColorStyle(PKeRef<FWxRenderingStyle>(Style(L"Old", Diffuse(0, 1, 0, 1))));
    Bytes old = Save();
    // The saved fields are left as they are and just the version is changed. The loader must skip
    // the style list because of the version alone, so the count is 0 although the bytes still hold
    // a style.
    ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const PMxMultiColorStylePrimAttr*>(nullptr)), 1));
    PKeDatabase db(L"multi-old-loaded");
    ASSERT_TRUE(PKe::LoadSegment(old, *db.GetSegment()).IsOk());
    const auto back = ObjectsOfExactly<PMxMultiColorStylePrimAttr>(*db.GetSegment());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->GetColorStyleCount(), 0);
}

// The layer's sub-attributes against other attributes of their kinds, and its aspect word.
TEST_F(StyleAttrsTest, AHiddenLayerEnforcesItsVisibilityOnlyWhenAsked) {
    auto* hidden = Layer(L"Hidden");
    hidden->SetVisible(false);
    for (const bool zelt : {true, false}) {
        SmartPtr<TNxLayerPrimAttr> layer = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(hidden), 1);
        layer->SetUseZeltVisibility(zelt);
        // Its priority of 1000 is well above the layer's 1. Without the flag this attribute wins
        // and the item stays visible; with the flag the layer applies its visibility at 0x7fffffff
        // and hides the item.
        SmartPtr<TNxVisibilityPrimAttr> shown = Make<TNxVisibilityPrimAttr>(true, 1000);
        RecordingDrawTarget target;
        TNxPrimAttrCtx ctx;
        shown->Apply(&target, &ctx);
        layer->Apply(&target, &ctx);
        EXPECT_EQ(ctx.IsVisible(), !zelt) << zelt;
        EXPECT_EQ(ctx.GetPriority(TNxPrimitiveAttrType::eVisibility), zelt ? 0x7fffffff : 1000);
        // What the layer says about itself follows its style in both rounds, even where its
        // visibility loses in the context.
        EXPECT_FALSE(layer->IsVisible());
        EXPECT_FALSE(layer->IsSelectable()) << "picking follows the visible flag";
        layer->UnApply(&target, &ctx);
        EXPECT_EQ(target.m_events.front(), "Apply <Layer>Hidden");
        EXPECT_EQ(target.m_events.back(), "UnApply <Layer>Hidden");
        // `shown` is still applied here, so this checks that undoing the layer brings back the
        // value from before it.
        EXPECT_TRUE(ctx.IsVisible());
    }
    // Nested layers: the inner takes the slot, its sub-attributes lose to the outer's.
    auto* red = Layer(L"Red");
    red->SetColor(QGxColor(1, 0, 0, 1));
    auto* blue = Layer(L"Blue");
    blue->SetColor(QGxColor(0, 0, 1, 1));
    // The outer layer has priority 5 and the inner 1. The layer slot goes to the inner one all the
    // same, while the colour is settled by priority and stays red.
    SmartPtr<TNxLayerPrimAttr> outer = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(red), 5);
    SmartPtr<TNxLayerPrimAttr> inner = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(blue), 1);
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    outer->Apply(&target, &ctx);
    inner->Apply(&target, &ctx);
    EXPECT_EQ(ctx.Top(TNxPrimitiveAttrType::eLayer).Get(), inner.Get());
    EXPECT_EQ(target.GetColor(), QGxColor(1, 0, 0, 1));

    // No style: nothing applied, everything shown.
    SmartPtr<TNxLayerPrimAttr> none = Make<TNxLayerPrimAttr>(1);
    RecordingDrawTarget plain;
    none->Apply(&plain, &ctx);
    EXPECT_TRUE(plain.m_events.empty());
    EXPECT_TRUE(none->IsVisible() && none->IsPrintable() && none->IsSelectable());

    // The aspect word's two halves.
    none->SetLineStyleAspects(3);
    // The aspects take the low 8 bits of the word and the line style aspects the bits above. From
    // 0x1FF the ninth bit is dropped, so it does not reach the line style half, which stays 3.
    none->SetAspects(0x1FF);
    EXPECT_EQ(none->GetAspects(), 0xFFu);
    EXPECT_EQ(none->GetLineStyleAspects(), 3u);
    none->SetLineStyleAspects(5);
    EXPECT_EQ(none->GetAspects(), 0xFFu);
    // 5 shifted up by 8 bits and joined with 0xFF gives 0x5FF.
    EXPECT_EQ(none->GetAspectWord(), 0x5FFu);
}

// Copies of a layer share its sub-attributes. A copy with another style applied inside its source leaves,
// once undone, the source's values and priorities in force again, not its own.
TEST_F(StyleAttrsTest, ALayerCopyAppliedInsideItsSourceLeavesTheSourcesValuesInForce) {
    auto* shown = Layer(L"Shown");
    shown->SetColor(QGxColor(1, 0, 0, 1));
    auto* hidden = Layer(L"Hidden");
    hidden->SetVisible(false);
    hidden->SetColor(QGxColor(0, 0, 1, 1));
    SmartPtr<TNxLayerPrimAttr> outer = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(shown), 1);
    SmartPtr<TNxLayerPrimAttr> copy = Make<TNxLayerPrimAttr>(*outer);
    // The two layers share one visibility sub-attribute before the copy gets its own style. This
    // is the case where undoing the copy could leave its values in an object that the source has
    // in force.
    ASSERT_EQ(copy->GetVisibilityAttr(), outer->GetVisibilityAttr());
    copy->SetStyle(PKeRef<JPxLayerStyle>(hidden));
    copy->SetUseZeltVisibility(true);
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    outer->Apply(&target, &ctx);
    copy->Apply(&target, &ctx);
    EXPECT_FALSE(ctx.IsVisible());
    // The flag raises the copy's visibility from the priority 1 it was made with to the enforced
    // one, so it beats the source's equal priority.
    EXPECT_EQ(ctx.GetPriority(TNxPrimitiveAttrType::eVisibility), TNxLayerPrimAttr::kEnforcedPriority);
    copy->UnApply(&target, &ctx);
    EXPECT_TRUE(ctx.IsVisible());
    EXPECT_EQ(ctx.GetPriority(TNxPrimitiveAttrType::eVisibility), 1) << "an item's own visibility can win again";
    // Both sides are checked: the attribute on top in the context and the colour the target draws
    // with. One could be restored without the other.
    const auto* color =
        static_cast<const TNxColorMaterialPrimAttr*>(ctx.Top(TNxPrimitiveAttrType::eColorMaterial).Get());
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->GetColor(), QGxColor(1, 0, 0, 1));
    EXPECT_EQ(target.GetColor(), QGxColor(1, 0, 0, 1));
    outer->UnApply(&target, &ctx);
    EXPECT_EQ(ctx.GetUndoDepth(), 0u);
    EXPECT_EQ(target.GetPushDepth(), 0);
}

// A layer's line style is scaled by the layer's scale; a layer that does not print hides what it carries
// only from the print.
TEST_F(StyleAttrsTest, LayersScaleTheirDashesAndHideFromThePrint) {
    class DeviceTarget : public RecordingDrawTarget {
    public:
        QGxDevice* device = nullptr;
        QGxDevice* GetDevice() override { return device; }
    };
    auto* dashed = Layer(L"Dashed");
    QGxLineStyle line(1.0f, QGxLineStyle::eClientDefined);
    line.SetDashPattern({2.0, 1.0});
    dashed->SetLineStyle(line);
    dashed->SetPrintable(false);
    // The two devices differ in kind alone, so the different results for IsPrintable come from
    // drawing to a window or to a printer.
    QGxDevice screen(QGxDevice::eWindow);
    QGxDevice printer(QGxDevice::ePrinter);
    for (const float scale : {1.0f, 2.0f}) {
        SmartPtr<TNxLayerPrimAttr> layer = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(dashed), 1, scale);
        for (QGxDevice* device : {&screen, &printer}) {
            DeviceTarget target;
            target.device = device;
            TNxPrimAttrCtx ctx;
            layer->Apply(&target, &ctx);
            EXPECT_EQ(ctx.IsPrintable(), device == &screen) << scale;
            // With a scale of 2 the dashes 2 and 1 become 4 and 2. These products are exact in
            // floating point, so the lists can be compared for equality.
            const std::vector<double> expected = {2.0 * scale, 1.0 * scale};
            EXPECT_EQ(target.GetLineStyle().GetDashPattern(), expected) << scale;
            layer->UnApply(&target, &ctx);
            EXPECT_TRUE(ctx.IsPrintable());
        }
    }
    EXPECT_EQ(dashed->LineStyle().GetDashPattern(), (std::vector<double>{2.0, 1.0})) << "the style keeps its own";
}

// The text dump, the short name and the XML each have to show the layer's style by its name. The
// order of the entries is checked as well, so moving a field in the output breaks this test.
TEST_F(StyleAttrsTest, LayersDumpAndWriteTheirStyle) {
    auto* walls = Layer(L"Walls");
    walls->SetColor(QGxColor(0, 1, 0, 1));
    SmartPtr<TNxLayerPrimAttr> layer = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(walls), 2, 1.5f);
    layer->SetAspects(TNxLayerPrimAttr::eVisibility | TNxLayerPrimAttr::eColor);
    layer->SetUseZeltVisibility(true);
    CStringArray lines;
    layer->AddToDump(lines);
    // The loop below reads the first ten entries by index, so the test stops here if there are
    // fewer.
    ASSERT_GE(lines.GetSize(), 10);
    // After the heading and an empty entry come pairs of a label and its value. The last two
    // entries open the block of sub-attributes, whose contents are not checked here.
    const std::vector<std::wstring> head = {L"TNxLayerPrimAttr",
                                            L"",
                                            L"style",
                                            L"Walls",
                                            L"aspects",
                                            L"visibility | color",
                                            L"use Zelt visibility",
                                            L"true",
                                            L"begin sub-attributes",
                                            L"==============\\"};
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(std::wstring(lines.GetAt(int(i)).GetString()), head[i]);
    std::vector<WBxString16> names;
    layer->Dump_Name(names);
    EXPECT_EQ(names.back(), L"Style=\"Walls\"");

    TNxXMLContext context(nullptr);
    layer->AddToXML(&context);
    const auto top = context.RootXmlElement().children();
    ASSERT_FALSE(top.empty());
    // The layer's element is the last one written under the root.
    const JPxXmlElement& element = top.back();
    EXPECT_EQ(element[L"type"].as_str(), L"TNxLayerPrimAttr");
    std::vector<WBxString16> members;
    for (const JPxXmlElement& c : element.children())
        if (c.name() == L"member")
            members.push_back(c[L"name"].as_str());
    EXPECT_EQ(members, (std::vector<WBxString16>{L"m_rLayerStyle", L"m_scale", L"m_bUseZeltVisibility"}));
    for (const JPxXmlElement& c : element.children())
        if (c.name() == L"member" && c[L"name"].as_str() == L"m_rLayerStyle") {
            EXPECT_EQ(c.text(), L"Walls");
            EXPECT_EQ(c[L"type"].as_str(), L"JPxLayerStyle");
            std::vector<WBxString16> parts;
            for (const JPxXmlElement& p : c.children())
                parts.push_back(p[L"name"].as_str());
            // The style is written by name with its parts as children, so a reader sees the values
            // without having to look up the style.
            EXPECT_EQ(parts, (std::vector<WBxString16>{L"color", L"LineStyle", L"LineThickness", L"LinePattern",
                                                       L"Visible", L"LineTypeScale", L"ScaleByLineWeight"}));
        }
}

// Every class that refers to a style: a copy within the document refers to the very style, and two holders
// copied together into another document refer to one copy of it. Use counts match the references that the
// objects of each document hold.
TEST_F(StyleAttrsTest, EveryStyleHolderCopiedWithinItsDocumentSharesTheStyleAndAcrossOneCopy) {
    struct Holder {
        const char* name;
        // `make` builds a holder of the given style in the current document. `styles` lists the
        // styles an object refers to, one entry for each reference, and is called on every object
        // of a segment.
        std::function<PKeVMeta*(FWxStyle*)> make;
        std::function<std::vector<FWxStyle*>(PKeVMeta*)> styles; // empty for an object of another class
    };
    const Holder holders[] = {
        {"colour style",
         [&](FWxStyle* s) {
             // The cast down is not checked. It is right because the loop below makes a layer
             // style for the entry called "layer" and a rendering style for the others.
             auto* a = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(static_cast<FWxRenderingStyle*>(s)), 2);
             Keep(a);
             return static_cast<PKeVMeta*>(a);
         },
         [](PKeVMeta* o) {
             const auto* a = dynamic_cast<PMxColorStylePrimAttr*>(o);
             return a ? std::vector<FWxStyle*>{a->GetColorStyle().GetTarget()} : std::vector<FWxStyle*>{};
         }},
        {"several colour styles",
         [&](FWxStyle* s) {
             auto* a = Make<PMxMultiColorStylePrimAttr>(2);
             a->AddColorStyle(PKeRef<FWxRenderingStyle>(static_cast<FWxRenderingStyle*>(s)));
             Keep(a);
             return static_cast<PKeVMeta*>(a);
         },
         [](PKeVMeta* o) {
             std::vector<FWxStyle*> found;
             if (const auto* a = dynamic_cast<PMxMultiColorStylePrimAttr*>(o))
                 for (int i = 0; i < a->GetColorStyleCount(); ++i)
                     found.push_back(a->GetColorStyle(i).GetTarget());
             return found;
         }},
        {"layer",
         [&](FWxStyle* s) {
             auto* a = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(static_cast<JPxLayerStyle*>(s)), 4, 1.0f);
             Keep(a);
             return static_cast<PKeVMeta*>(a);
         },
         [](PKeVMeta* o) {
             const auto* a = dynamic_cast<TNxLayerPrimAttr*>(o);
             return a ? std::vector<FWxStyle*>{a->GetStyle().GetTarget()} : std::vector<FWxStyle*>{};
         }},
        {"custom graphics group",
         [&](FWxStyle* s) {
             // The node is made in the segment directly, without Keep, since it is not an
             // attribute that a stack could hold.
             auto* node = Make<TNxCustomGraphicsGroupDLNode>();
             node->SetRenderStyle(PKeRef<FWxRenderingStyle>(static_cast<FWxRenderingStyle*>(s)));
             return static_cast<PKeVMeta*>(node);
         },
         [](PKeVMeta* o) {
             const auto* n = dynamic_cast<TNxCustomGraphicsGroupDLNode*>(o);
             return n ? std::vector<FWxStyle*>{n->GetRenderStyle().GetTarget()} : std::vector<FWxStyle*>{};
         }},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.name);
        // `make` reaches the segment through the fixture, so with a new document here each kind of
        // holder starts without objects of the one before.
        doc = std::make_unique<PKeDatabase>(L"holders");
        // The class of the style is chosen by the entry's name. An entry renamed without changing
        // this text would pass the wrong class to its cast.
        FWxStyle* style = std::string(h.name) == "layer" ? static_cast<FWxStyle*>(Layer(L"Walls"))
                                                         : static_cast<FWxStyle*>(Style(L"Red", Diffuse(1, 0, 0, 1)));
        PKeVMeta* first = h.make(style);
        PKeVMeta* second = h.make(style);
        PKeDatabase other(L"other");
        // Each style's count against the references the objects of its document hold.
        const auto expectCounted = [&](PKeSegment& segment) {
            std::map<FWxStyle*, int> held;
            std::vector<FWxStyle*> styles;
            for (PKeVMeta* object : segment.Objects()) {
                for (FWxStyle* s : h.styles(object))
                    ++held[s];
                if (auto* s = dynamic_cast<FWxStyle*>(object))
                    styles.push_back(s);
            }
            for (FWxStyle* s : styles)
                EXPECT_EQ(s->GetUseCount(), held[s]) << s->GetStyleName().ToUtf8();
            return styles.size();
        };
        ASSERT_EQ(expectCounted(*seg()), 1u);

        // Made without a target segment, this commander copies inside the source's own document.
        PKeCloneCommander within;
        PKeVMeta* copy = within.Run(first);
        ASSERT_NE(copy, nullptr) << within.Result().Describe().ToUtf8();
        EXPECT_EQ(h.styles(copy), std::vector<FWxStyle*>{style});
        // Still one style, now with three references: `first`, `second` and `copy`.
        EXPECT_EQ(expectCounted(*seg()), 1u);

        PKeCloneCommander across(other.GetSegment());
        // Both runs go through one commander, which is what lets the second copy find the style
        // copied by the first.
        PKeVMeta* firstCopy = across.Run(first);
        PKeVMeta* secondCopy = across.Run(second);
        ASSERT_TRUE(firstCopy && secondCopy) << across.Result().Describe().ToUtf8();
        const std::vector<FWxStyle*> copied = h.styles(firstCopy);
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_NE(copied[0], style);
        EXPECT_EQ(h.styles(secondCopy), copied);
        EXPECT_EQ(expectCounted(*other.GetSegment()), 1u);

        // What goes gives its uses back.
        delete copy;
        // `firstCopy` remains, so the copied style must be left with exactly one use.
        delete secondCopy;
        EXPECT_EQ(expectCounted(*seg()), 1u);
        EXPECT_EQ(expectCounted(*other.GetSegment()), 1u);
        // Deleted while `other` is still alive, as that document is destroyed at the end of the
        // round.
        delete firstCopy;
    }
}

// A style that lives in no document (the application's, or one made in transient memory) cannot be stored
// with the document that refers to it: the save fails and names it, instead of writing a reference that
// loads back as no style.
TEST_F(StyleAttrsTest, AStyleOutsideTheDocumentFailsTheSaveInsteadOfLoadingBackAsNone) {
    // One segment belongs to the application's style list and the other is transient; neither is
    // part of a document.
    for (PKeSegment* elsewhere : {JPxGlobalStyleList::GetGlobalStyleList()->GetSegment(), PKe::TransientSegment(1)}) {
        doc = std::make_unique<PKeDatabase>(L"refers-outside");
        FWxRenderingStyle* outside = FWxRenderingStyle::CreateStyle(elsewhere, L"Outside", 1);
        // The holder makes the attribute part of what is saved, so the save comes across the
        // reference to the outside style.
        Keep(Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(outside), 2));
        std::vector<std::uint8_t> bytes;
        const WBxResult saved = PKe::SaveSegment(*seg(), bytes);
        EXPECT_EQ(saved.Code(), PKeStreamError::kForeignObject);
        EXPECT_NE(saved.Describe().ToUtf8().find(
                      "class FWxRenderingStyle outside any document, referred to by class PMxColorStylePrimAttr"),
                  std::string::npos)
            << saved.Describe().ToUtf8();
        // A failed save must not hand out a partial segment that a caller might load.
        EXPECT_TRUE(bytes.empty());
        // The document goes first, so the attribute has let go of the style before the style is
        // deleted. The style lives in a segment that outlasts the document and has to be deleted
        // by hand. TearDown copes with an empty `doc`, since it does not use it.
        doc.reset();
        delete outside;
    }
}
