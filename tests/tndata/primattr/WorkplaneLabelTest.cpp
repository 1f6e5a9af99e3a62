/*
 * Checks how a workplane label places, scales and hides its text, and how it survives cloning and
 * reloading. The fixture measures the text "Front" once, and the tests derive their expected sizes
 * from that box and the model length of 60 pixels. Most tests go through Shows, which applies an
 * optional outer visibility and then the label, reads the result, and undoes both in reverse
 * order. The target and the context are shared by all steps of a test, so each application has to
 * be undone before the next check starts.
 */
#include "appearance/styles/TextStyleManager.h"
#include "displaylist/items/Text.h"
#include "graphics/DataUtil.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "primattr/VisibilityAttrs.h"
#include "primattr/WorkplaneLabelAttrs.h"
#include "scene/SceneManager.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/primattr/PrimAttrTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <typeinfo>

namespace {

/// A camera whose projection can be made to give no size at all.
class ScaleProbeTarget : public RecordingDrawTarget {
public:
    // When a rate is set, the result is rate times length and the distance is ignored, so a test
    // can force a zero, infinite or NaN size.
    double ModelToDevice(double length, double distance) const override {
        return pixelsPerUnit ? *pixelsPerUnit * length : RecordingDrawTarget::ModelToDevice(length, distance);
    }
    using RecordingDrawTarget::ModelToDevice;
    // Empty means the base target's projection. A held 0.0 still counts as set, because the test
    // is on the optional and not on its number.
    std::optional<double> pixelsPerUnit;
};

} // namespace

// Fixture with a draw target, an attribute context and the measured size of the text "Front". A
// test that changes the camera or pixelsPerUnit affects every later step of that same test.
class WorkplaneLabelTest : public PrimAttrTest {
protected:
    void SetUp() override {
        PrimAttrTest::SetUp();
        ASSERT_NE(TNxDataUtil::GetSceneManager(), nullptr);
        SetUpTarget(target);
        // The expected widths and heights in the tests rest on this style's measurements, so they
        // hold only as long as labels draw with the same text metrics.
        QGxTextStyle* style = TNxDataUtil::GetSceneManager()->GetTextStyleMgr()->GetStyle(43001);
        ASSERT_NE(style, nullptr);
        const BBox box = TNxDisplayListText::ComputeTextBoundingBox(style, WBxString16(L"Front"));
        ASSERT_FALSE(box.IsEmpty());
        textW = box.Max().x - box.Min().x;
        textH = box.Max().y - box.Min().y;
        // Model units per 60 pixels on the test target: 8 units over 800 pixels.
        scale = 60.0 * 8.0 / 800.0;
    }
    void TearDown() override {
        // Releases the attributes before the base fixture is torn down; left to the member
        // destructors, they would outlive it.
        labels.clear();
        PrimAttrTest::TearDown();
    }
    // The box starts at (-2, -1, 0), so Label(100, 100) reaches to (98, 99, 0). The returned raw
    // pointer stays valid until TearDown, because `labels` holds a reference.
    TNxWorkplaneLabelPrimAttr* Label(double width, double height, const wchar_t* text = L"Front") {
        auto* label = Make<TNxWorkplaneLabelPrimAttr>(BqGePoint3d(-2, -1, 0), BqGePoint3d(-2 + width, -1 + height, 0),
                                                      WBxString16(text), 1);
        labels.emplace_back(label);
        return label;
    }
    /// Whether the label shows under `outer` (null: no outer visibility), and the modelling matrix it sets.
    bool Shows(TNxWorkplaneLabelPrimAttr* label, TNxVisibilityPrimAttr* outer, BqGeMatrix3d* placed = nullptr) {
        const std::int32_t depth = target.GetPushDepth();
        if (outer)
            outer->Apply(&target, &ctx);
        // Visibility and matrix must be read between this call and the UnApply below, which takes
        // the label's effect away again.
        label->Apply(&target, &ctx);
        const bool visible = ctx.IsVisible();
        if (placed)
            *placed = target.GetModelingMatrix();
        label->UnApply(&target, &ctx);
        if (outer)
            outer->UnApply(&target, &ctx);
        EXPECT_EQ(target.GetPushDepth(), depth);
        // Holds only if nothing was applied to the context before the call, so Shows cannot be
        // used inside another application.
        EXPECT_EQ(ctx.GetUndoDepth(), 0u);
        return visible;
    }

    ScaleProbeTarget target;
    TNxPrimAttrCtx ctx;
    std::vector<SmartPtr<TNxPrimitiveAttr>> labels;
    // textW and textH are in text units, and scale is the model length of one text unit: 60 * 8 /
    // 800 = 0.6. A text 2 units high is thus 1.2 model units high.
    double textW = 0, textH = 0, scale = 0;
};

TEST_F(WorkplaneLabelTest, ALabelSitsInsetInTheUpperLeftCornerAtAFixedScreenSize) {
    TNxWorkplaneLabelPrimAttr* label = Label(100, 100);
    BqGeMatrix3d placed;
    ASSERT_TRUE(Shows(label, nullptr, &placed));
    // Seen from the front, upright: the text's lower-left corner (its origin) lies 0.3 text heights in from
    // the box's upper-left corner, and a unit of text is 60 pixels.
    const double h = scale * textH;
    // The top of the box is at y = -1 + 100 = 99.
    const BqGePoint3d origin = placed * BqGePoint3d(-2, 99 + textH, 0);
    EXPECT_NEAR(origin.x, -2 + 0.3 * h, 1e-9);
    EXPECT_NEAR(origin.y, 99 - 0.3 * h, 1e-9);
    EXPECT_NEAR((placed * BqGeVector3d(1, 0, 0)).length(), scale, 1e-9);
    EXPECT_GT((placed * BqGeVector3d(1, 0, 0)).x, 0.0);

    // Seen from behind, the text is turned about its reading direction and still reads left to right.
    QGxWorldCamera behind = target.GetDirectCamera();
    // The label lies in the plane z = 0, so moving the eye to z = -10 shows its back.
    behind.SetView(BqGePoint3d(0, 0, -10), BqGePoint3d(0, 0, 0), BqGeVector3d(0, 1, 0));
    target.SetCamera(behind);
    ASSERT_TRUE(Shows(label, nullptr, &placed));
    const BqGeMatrix3d view = behind.GetViewingMatrix();
    // The viewing matrix turns the text's axes into screen directions. From behind, the model's x
    // axis runs to the left, so text that was not turned would give a negative x here.
    EXPECT_GT((view * (placed * BqGeVector3d(1, 0, 0))).x, 0.0);
    EXPECT_GT((view * (placed * BqGeVector3d(0, 1, 0))).y, 0.0);
}

TEST_F(WorkplaneLabelTest, ALabelThatDoesNotFitIsHiddenWhateverIsInForce) {
    // This visibility says true at priority 1000, so a label that is still hidden must have put
    // its own false above it.
    SmartPtr<TNxVisibilityPrimAttr> outer(Make<TNxVisibilityPrimAttr>(true, 1000));
    SmartPtr<TNxVisibilityPrimAttr> top(Make<TNxVisibilityPrimAttr>(true, INT_MAX));
    const double w = scale * textW, h = scale * textH;
    struct Case {
        double width, height;
        const wchar_t* text;
        bool shows;
    };
    // The box may be narrower than the text, down to 1 / 1.25 of its width, but not lower than its
    // height. With w = 3 the limit is 2.4: slightly more shows, slightly less hides. An empty text
    // is hidden however large the box is.
    for (const Case c : {Case{w / 1.25 + 1e-6, h + 1e-6, L"Front", true}, Case{w / 1.25 - 1e-3, 100, L"Front", false},
                         Case{100, h - 1e-3, L"Front", false}, Case{100, 100, L"", false}}) {
        TNxWorkplaneLabelPrimAttr* label = Label(c.width, c.height, c.text);
        EXPECT_EQ(Shows(label, nullptr), c.shows) << c.width << " x " << c.height;
        EXPECT_EQ(Shows(label, outer.Get()), c.shows) << c.width << " x " << c.height;
        // An outer visibility of the highest priority cannot be outranked: it stays in force.
        EXPECT_TRUE(Shows(label, top.Get()));
    }
}

TEST_F(WorkplaneLabelTest, AScaleThatCannotBeHadIsOne) {
    TNxWorkplaneLabelPrimAttr* label = Label(20, 20);
    // Dividing 60 pixels by these rates gives infinity, 0 or NaN, none of which can scale a text,
    // so ComputeScale falls back to 1.
    for (const double pixels : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        target.pixelsPerUnit = pixels;
        EXPECT_EQ(label->ComputeScale(&target, BqGePoint3d(0, 0, 0)), 1.0) << pixels;
    }
    target.pixelsPerUnit = 120.0;
    EXPECT_DOUBLE_EQ(label->ComputeScale(&target, BqGePoint3d(0, 0, 0)), 0.5); // zoomed in twice: half
    target.pixelsPerUnit.reset();
    // In perspective the model length of 60 pixels at the anchor.
    SetUpTarget(target, true);
    // Only the device x is moved, so the shifted point keeps the anchor's depth. The distance
    // between the two points in the model is then the scale expected at that anchor.
    const BqGePoint3d anchor(1, 1, 0);
    BqGePoint3d d = target.WorldToDevice(anchor);
    d.x += 60.0;
    EXPECT_NEAR(label->ComputeScale(&target, anchor), target.DeviceToWorld(d).distanceTo(anchor), 1e-6);
}

TEST_F(WorkplaneLabelTest, LabelsAndRetainedCurvesComeBackFromACloneOrAReload) {
    auto* holder = Make<PaHolder>();
    auto* stack = Make<TNxPrimAttrStack>();
    holder->Hold(stack);
    TNxWorkplaneLabelPrimAttr* label = Label(100, 100);
    // The label and the curve get different priorities, 4 and 6, so a mix-up between the two would
    // be noticed.
    label->SetPriority(4);
    auto* curve = Make<TNx2dRentainedCurvePrimAttr>(6);
    stack->Push(label);
    stack->Push(curve);
    BqGeMatrix3d placed;
    // Gives the reference matrix for the copies, and means that cloning and saving start from a
    // label that has already been applied.
    ASSERT_TRUE(Shows(label, nullptr, &placed));
    auto check = [&](TNxPrimAttrStack* other, const char* how) {
        ASSERT_EQ(other->GetStackSize(), 2u) << how;
        auto* l = dynamic_cast<TNxWorkplaneLabelPrimAttr*>(other->GetAttrs()[0].Get());
        auto* c = dynamic_cast<TNx2dRentainedCurvePrimAttr*>(other->GetAttrs()[1].Get());
        ASSERT_TRUE(l && c) << how;
        // Checked before the copy is first applied: the label must have its own visibility again
        // by then, although that is not among the stored objects.
        ASSERT_NE(l->GetVisibilityAttr(), nullptr) << how;
        // The text needs its own check, because IsEqual below compares corners and ignores the
        // text.
        EXPECT_EQ(l->GetLabelText(), WBxString16(L"Front")) << how;
        EXPECT_EQ(l->GetPriority(), 4) << how;
        EXPECT_EQ(c->GetPriority(), 6) << how;
        EXPECT_TRUE(l->IsEqual(*label)) << how;
        BqGeMatrix3d again;
        EXPECT_TRUE(Shows(l, nullptr, &again)) << how;
        EXPECT_EQ(again, placed) << how;
        // Drops the events left by Shows, so that exactly the curve's apply and undo are counted.
        target.Forget();
        c->Apply(&target, &ctx);
        c->UnApply(&target, &ctx);
        ASSERT_EQ(target.m_events.size(), 2u) << how;
        EXPECT_NE(target.m_events[0].find("<FWx2dRetainedCurve>"), std::string::npos) << target.m_events[0];
    };
    PKeCloneCommander commander;
    SmartPtr<TNxPrimAttrStack> cloned(dynamic_cast<TNxPrimAttrStack*>(commander.Run(stack)));
    ASSERT_TRUE(cloned);
    check(cloned.Get(), "cloned");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"labels-reloaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    const auto holders = ObjectsOfExactly<PaHolder>(*copy.GetSegment());
    ASSERT_EQ(holders.size(), 1u);
    check(holders[0]->stacks[0], "loaded");
    // The label's own visibility is never stored with the document.
    EXPECT_TRUE(ObjectsOfExactly<TNxVisibilityPrimAttr>(*copy.GetSegment()).empty());
}

TEST_F(WorkplaneLabelTest, LabelsWithTheSameCornersAreEqualWhateverTheirText) {
    TNxWorkplaneLabelPrimAttr* a = Label(20, 20, L"Front");
    TNxWorkplaneLabelPrimAttr* b = Label(20, 20, L"Top");
    TNxWorkplaneLabelPrimAttr* c = Label(10, 20, L"Front");
    EXPECT_TRUE(a->IsEqual(*b));
    EXPECT_FALSE(a->IsEqual(*c));
    CStringArray lines;
    a->AddToDump(lines);
    // Guards the fixed positions read below; the dump's line order is part of what is tested.
    ASSERT_GE(lines.GetSize(), 12);
    EXPECT_EQ(std::wstring(lines[0].GetString()), L"TNxWorkplaneLabelPrimAttr");
    EXPECT_EQ(std::wstring(lines[7].GetString()), L"Front");
    EXPECT_EQ(std::wstring(lines[9].GetString()), L"60.000000");
    TNxXMLContext context(nullptr);
    a->AddToXML(&context);
    const std::string xml = context.RootXmlElement().ToXml(false);
    EXPECT_NE(xml.find("LabelText"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">Front<"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<base"), std::string::npos) << xml; // no base part
}

// One label applied inside itself: its visibility is shared by both applications, and undoing the inner one
// leaves the outer one's value and priority in force; an inner one that could not outrank anything undoes
// nothing of the outer one's.
TEST_F(WorkplaneLabelTest, ALabelInsideItselfLeavesTheOuterApplicationsVisibilityInForce) {
    using Kind = TNxPrimitiveAttrType;
    // With -1 no outer visibility is applied. With 5 there is room to outrank it twice. With
    // INT_MAX - 1 the first application can only go to INT_MAX, which leaves the inner one nothing
    // higher to take.
    for (const int below : {-1, 5, INT_MAX - 1}) {
        SCOPED_TRACE(below);
        SmartPtr<TNxVisibilityPrimAttr> outer(Make<TNxVisibilityPrimAttr>(true, below < 0 ? 1 : below));
        TNxWorkplaneLabelPrimAttr* label = Label(100, 100);
        if (below >= 0)
            outer->Apply(&target, &ctx);
        label->Apply(&target, &ctx);
        // Taken while the label is applied once; the inner apply and undo must bring back exactly
        // this priority and this attribute object, not merely an equal one.
        const int inForce = ctx.GetPriority(Kind::eVisibility);
        const TNxPrimitiveAttr* shown = ctx.Top(Kind::eVisibility).Get();
        label->Apply(&target, &ctx);
        label->UnApply(&target, &ctx);
        EXPECT_EQ(ctx.Top(Kind::eVisibility).Get(), shown);
        EXPECT_EQ(ctx.GetPriority(Kind::eVisibility), inForce);
        EXPECT_TRUE(ctx.IsVisible());
        // Undoing runs in reverse order of application, the outer visibility last, until both
        // depths are back at zero.
        label->UnApply(&target, &ctx);
        if (below >= 0)
            outer->UnApply(&target, &ctx);
        EXPECT_EQ(ctx.GetUndoDepth(), 0u);
        EXPECT_EQ(target.GetPushDepth(), 0);
    }
}
