#include "appearance/styles/TextStyleManager.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostServices.h"
#include "graphics/DataUtil.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "qg/Camera.h"
#include "qg/TextStyle.h"
#include "scene/SceneManager.h"
#include "support/StreamSplice.h"
#include "tndata/appearance/TextStyleTestSupport.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

using namespace StreamSplice;

namespace {

constexpr std::uint32_t kUseTargetMask = 0x20000;

/// Where the text's window lies in the list's plane: the text's box grown by the gap.
struct Window {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Holds(const BqGePoint3d& p, double margin = 1e-9) const {
        return p.x > x0 + margin && p.x < x1 - margin && p.y > y0 + margin && p.y < y1 - margin;
    }
};

/// Whether any point of the segment lies strictly inside the window.
bool Crosses(const Window& w, const BqGePoint3d& a, const BqGePoint3d& b) {
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        if (w.Holds(a + (b - a) * t, 1e-6))
            return true;
    }
    return false;
}

} // namespace

class MaskListTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        table = TNxDataUtil::GetSceneManager()->GetTextStyleMgr();
        ASSERT_NE(table, nullptr);
        styleId = table->GetAvailableId();
        table->AddStyle(styleId, OutlinedTextStyle(2.0f));
        target->SetViewport(CRect(0, 0, 400, 300));
        QGxWorldCamera camera;
        camera.SetPerspective(false);
        camera.SetView({5, 1, 10}, {5, 1, 0}, {0, 1, 0});
        camera.SetFieldOfView(-20, 20, -15, 15);
        camera.SetDepthLimits(-1, -20);
        target->SetCamera(camera);
        *graphics.GetCamera() = camera;
    }

    /// A mask of one annotation (a text with a leader) over two masked items: a line through the text and a
    /// list holding an arc through it.
    TNxDisplayListMask* Annotation(bool byWindows) {
        mask = Make<TNxDisplayListMask>();
        auto* annotation = Make<TNxDisplayList>();
        text = Make<TNxDisplayListText>(WBxString16(L"Label"), BqGePoint3d(0, 0, 0), BqGeVector3d(1, 0, 0));
        text->SetStyleId(styleId);
        annotation->Add(PKeRef<TNxDisplayListItem>(text), 1);
        annotation->Add(PKeRef<TNxDisplayListItem>(Line({-8, 0.5, 0}, {-1, 0.5, 0})), 2);
        mask->Add(PKeRef<TNxDisplayListItem>(annotation), 1);
        masked = Line({-20, 0.6, 0}, {30, 0.7, 0});
        mask->Add(PKeRef<TNxDisplayListItem>(masked), 2);
        auto* nested = Make<TNxDisplayList>();
        nested->Add(PKeRef<TNxDisplayListItem>(Make<TNxDisplayListArc>(
                        BqGeCircArc3d({3, -6, 0}, {0, 0, 1}, {1, 0, 0}, 7.0, 0.0, std::numbers::pi), false)),
                    3);
        mask->Add(PKeRef<TNxDisplayListItem>(nested), 3);
        mask->SetMask(1);
        if (byWindows) {
            mask->SetFlag(TNxDisplayListItem::eMaskByStencilWindows, true);
            mask->NewStencilWindows()->CacheOutbox(PKeRef<TNxDisplayListMask>(mask), &graphics, nullptr);
        }
        return mask;
    }
    /// The text's box in the list's plane, grown by the gap.
    Window TextWindow() {
        TNxDLContext context(&graphics, &graphics.GetPrimAttrCtx());
        const std::vector<BqGePoint3d> c = text->BoundingBoxRotated(&context);
        EXPECT_EQ(c.size(), 4u);
        const double gap = TNxStencilWindows::kDefaultTextGap;
        return {std::min(c[0].x, c[2].x) - gap, std::min(c[0].y, c[2].y) - gap, std::max(c[0].x, c[2].x) + gap,
                std::max(c[0].y, c[2].y) + gap};
    }
    void Draw() {
        target->Forget();
        mask->Draw(&graphics, &graphics.GetPrimAttrCtx());
    }

    /// Checks that no line or arc masked by the clipped copy falls inside the window, in the mask's space
    /// (each nested list's transform applied on the way down); returns how many there are.
    int PiecesOutsideTheWindow(TNxDisplayListMask* clipped, const Window& w) {
        int pieces = 0;
        std::function<void(TNxDisplayList*, bool, const BqGeMatrix3d&)> walk = [&](TNxDisplayList* list, bool inherited,
                                                                                   const BqGeMatrix3d& toMask) {
            for (std::size_t i = 0; i < list->Size(); ++i) {
                TNxDisplayListItem* item = list->ItemAt(i);
                const bool maskItems = inherited || (list == clipped && i < std::size_t(clipped->GetMask()));
                if (auto* sub = item ? item->display_list() : nullptr) {
                    BqGeMatrix3d m;
                    walk(sub, maskItems, sub->GetTransform(m) ? toMask * m : toMask);
                } else if (auto* line = dynamic_cast<TNxDisplayListLine*>(item); line && !maskItems) {
                    ++pieces;
                    EXPECT_FALSE(Crosses(w, toMask * line->GetStartPt(), toMask * line->GetEndPt()))
                        << (toMask * line->GetStartPt()).x << " to " << (toMask * line->GetEndPt()).x;
                } else if (auto* arc = dynamic_cast<TNxDisplayListArc*>(item); arc && !maskItems) {
                    ++pieces;
                    for (int k = 1; k < 50; ++k)
                        EXPECT_FALSE(w.Holds(toMask * arc->GetArc().evalPoint(arc->GetArc().startAng() +
                                                                              arc->GetArc().sweepAngle() * k / 50.0),
                                             1e-6));
                }
            }
        };
        walk(clipped, false, BqGeMatrix3d::kIdentity);
        return pieces;
    }

    TNxTextStyleManager* table = nullptr;
    std::int32_t styleId = 0;
    TNxDisplayListMask* mask = nullptr;
    TNxDisplayListText* text = nullptr;
    TNxDisplayListLine* masked = nullptr;
};

TEST_F(MaskListTest, TheWindowsCoverTheTextAndItsLeader) {
    Annotation(true);
    const TNxStencilWindows& windows = *mask->GetStencilWindows();
    // One window: the leader's box widened by the text's grown box.
    ASSERT_EQ(windows.GetCachedOutBox().size(), 4u);
    ASSERT_EQ(windows.GetCachedConn().size(), 6u);
    const Window w = TextWindow();
    const auto& box = windows.GetCachedOutBox();
    EXPECT_NEAR(box[0].x, -8.0, 1e-9);
    EXPECT_NEAR(box[2].x, w.x1, 1e-9);
    EXPECT_NEAR(box[0].y, std::min(0.5, w.y0), 1e-9);
    EXPECT_NEAR(box[2].y, std::max(0.5, w.y1), 1e-9);

    // Divided text boxes: the text's own window, then the leader's.
    mask->SetDivideTextBoxes();
    mask->GetStencilWindows()->CacheOutbox(PKeRef<TNxDisplayListMask>(mask), &graphics, nullptr);
    ASSERT_EQ(windows.GetCachedOutBox().size(), 8u);
    EXPECT_NEAR(windows.GetCachedOutBox()[0].x, w.x0, 1e-9);
    EXPECT_NEAR(windows.GetCachedOutBox()[2].y, w.y1, 1e-9);
    EXPECT_NEAR(windows.GetCachedOutBox()[4].x, -8.0, 1e-9);
}

TEST_F(MaskListTest, RotatedTextGivesWindowsAlongItsDirection) {
    Annotation(true);
    text->SetDirection(BqGeVector3d(0, 1, 0));
    mask->GetStencilWindows()->CacheOutbox(PKeRef<TNxDisplayListMask>(mask), &graphics, nullptr);
    const auto& box = mask->GetStencilWindows()->GetCachedOutBox();
    ASSERT_EQ(box.size(), 4u);
    // Edges of the outline run along the text's direction or across it.
    const BqGeVector3d e1 = box[1] - box[0], e2 = box[3] - box[0];
    EXPECT_NEAR(e1.dotProduct(e2), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(e2.normal().y), 1.0, 1e-9);
}

// No masked line falls inside the text's window, whichever way the mask is made.
TEST_F(MaskListTest, NoMaskedLineFallsInsideTheTextWindowByStencil) {
    Annotation(true);
    target->m_hasMask = true;
    Draw();
    const auto lines = target->OfKind(RecordedPrimitive::eLine);
    const auto triangles = target->OfKind(RecordedPrimitive::eTriangle);
    // The windows are written into the mask, and cleared again, as two triangles each time.
    std::vector<const RecordedPrimitive*> marks, clears;
    for (const RecordedPrimitive* t : triangles)
        (t->m_state.m_maskFunction == QGxDrawTarget::eMaskWrite ? marks : clears).push_back(t);
    ASSERT_EQ(marks.size(), 2u);
    ASSERT_EQ(clears.size(), 2u);
    const Window w = TextWindow();
    // Every masked line that crosses the text's window is drawn only outside the marked mask, and the
    // marked triangles cover the whole window.
    int maskedCrossing = 0;
    for (const RecordedPrimitive* l : lines) {
        if (!Crosses(w, l->m_world[0], l->m_world[1]))
            continue;
        EXPECT_EQ(l->m_state.m_maskFunction, QGxDrawTarget::eMaskDrawOutside);
        ++maskedCrossing;
    }
    EXPECT_GE(maskedCrossing, 2); // the line and the arc of the nested list
    for (const BqGePoint3d& corner : {BqGePoint3d(w.x0, w.y0, 0), BqGePoint3d(w.x1, w.y1, 0)}) {
        bool covered = false;
        for (const RecordedPrimitive* t : marks) {
            const BqGePoint3d &a = t->m_world[0], &b = t->m_world[1], &c = t->m_world[2];
            const double lo = std::min({a.x, b.x, c.x}), hi = std::max({a.x, b.x, c.x});
            const double bo = std::min({a.y, b.y, c.y}), to = std::max({a.y, b.y, c.y});
            // The windows reach the target narrowed to float.
            covered = covered || (corner.x >= lo - 1e-5 && corner.x <= hi + 1e-5 && corner.y >= bo - 1e-5 &&
                                  corner.y <= to + 1e-5);
        }
        EXPECT_TRUE(covered);
    }
    EXPECT_EQ(target->GetPushDepth(), 0);
}

TEST_F(MaskListTest, NoMaskedLineFallsInsideTheTextWindowByBands) {
    Annotation(false);
    for (const bool stencilFlag : {false, true}) { // a target without a mask falls back to bands either way
        graphics.SetFlag(kUseTargetMask, stencilFlag);
        Draw();
        // The annotation's device box: the text's box (without the gap) and the leader, projected.
        const Window w = TextWindow();
        const double gap = TNxStencilWindows::kDefaultTextGap;
        BBox device;
        for (const BqGePoint3d& p : {BqGePoint3d(w.x0 + gap, w.y0 + gap, 0), BqGePoint3d(w.x1 - gap, w.y1 - gap, 0),
                                     BqGePoint3d(-8, 0.5, 0), BqGePoint3d(-1, 0.5, 0)})
            device.Extend(target->ModelToDevice(p));
        const CRect keepOut(LONG(device.Min().x), LONG(device.Min().y), LONG(device.Max().x), LONG(device.Max().y));
        int drawnInBands = 0;
        for (const RecordedPrimitive* l : target->OfKind(RecordedPrimitive::eLine)) {
            if (!l->m_state.m_clipping)
                continue; // the annotation itself
            ++drawnInBands;
            CRect overlap;
            EXPECT_FALSE(overlap.IntersectRect(l->m_state.m_clipRegion, keepOut))
                << l->m_state.m_clipRegion.left << "," << l->m_state.m_clipRegion.top << ","
                << l->m_state.m_clipRegion.right << "," << l->m_state.m_clipRegion.bottom << " vs " << keepOut.left
                << "," << keepOut.top << "," << keepOut.right << "," << keepOut.bottom;
        }
        EXPECT_GE(drawnInBands, 4); // the masked line in the bands it reaches
    }
}

// In each of the three window modes (one window, one per text, text only), and also for masked items
// in nested lists with transforms of their own, whose lines are cut in their own space.
TEST_F(MaskListTest, NoMaskedLineFallsInsideTheTextWindowInTheClippedCopy) {
    const ExAnnotationUtil util;
    enum EMode { eOneWindow, eDivideTextBoxes, eStencilOnlyText };
    for (const EMode mode : {eOneWindow, eDivideTextBoxes, eStencilOnlyText}) {
        SCOPED_TRACE(int(mode));
        Annotation(false);
        // A list translated by (100, 0, 0) holding a line from x -120 to -80: -20 to 20 in the mask's
        // space, straight through the text; and one more level below it, translated back by (-50, 0, 0).
        auto* moved = Make<TNxDisplayList>();
        moved->SetTransform(BqGeMatrix3d::translation({100, 0, 0}));
        moved->Add(PKeRef<TNxDisplayListItem>(Line({-120, 0.6, 0}, {-80, 0.6, 0})), 4);
        auto* back = Make<TNxDisplayList>();
        back->SetTransform(BqGeMatrix3d::translation({-50, 0, 0}));
        back->Add(PKeRef<TNxDisplayListItem>(Line({-70, 0.8, 0}, {-30, 0.8, 0})), 5);
        moved->Add(PKeRef<TNxDisplayListItem>(back), 6);
        mask->Add(PKeRef<TNxDisplayListItem>(moved), 7);
        mask->SetFlag(TNxDisplayListItem::eMaskByStencilWindows, true);
        mask->NewStencilWindows();
        if (mode == eDivideTextBoxes)
            mask->SetDivideTextBoxes();
        if (mode == eStencilOnlyText)
            mask->SetStencilOnlyText();
        mask->GetStencilWindows()->CacheOutbox(PKeRef<TNxDisplayListMask>(mask), &graphics, nullptr);
        const Window w = TextWindow();
        const PKeRef<TNxDisplayListMask> copy =
            mask->CreateClippedDisplayListCopy(graphics.GetCamera()->GetViewingMatrix());
        ASSERT_TRUE(copy.HasTarget());
        TNxDisplayListMask* clipped = copy.operator->();
        EXPECT_EQ(clipped->GetMask(), 1);
        const int pieces = PiecesOutsideTheWindow(clipped, w);
        EXPECT_GE(pieces, 8); // all four masked items were cut in two
        // The source is untouched.
        EXPECT_EQ(mask->Size(), 4u);
        EXPECT_EQ(masked->GetStartPt(), BqGePoint3d(-20, 0.6, 0));
        TNxDestroyItem(clipped);
        TNxDestroyItem(mask);
    }
}

// A nested list's transform need not have an inverse, nor keep right angles: what it draws inside the
// window is cut away all the same, judged where it is drawn.
TEST_F(MaskListTest, TheClippedCopyCutsWhatAListDrawsInTheWindowUnderAnyTransform) {
    const ExAnnotationUtil util;
    /// Column vectors: rows of the linear part, then the translation.
    auto affine = [](std::array<double, 9> a, BqGeVector3d t) {
        BqGeMatrix3d m;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m.entry[r][c] = a[std::size_t(r * 3 + c)];
        }
        m.entry[0][3] = t.x, m.entry[1][3] = t.y, m.entry[2][3] = t.z;
        return m;
    };
    struct Case {
        const char* name;
        BqGeMatrix3d transform;
        BqGePoint3d from, to; // in the list's space
        int pieces;           // of the line, in the copy
    };
    // Each line is drawn from x -20 to 20 at y 0.6 (straight through the text), or onto one point.
    const Case cases[] = {
        {"depth flattened, moved", affine({1, 0, 0, 0, 1, 0, 0, 0, 0}, {100, 0, 0}), {-120, 0.6, 3}, {-80, 0.6, 3}, 2},
        {"depth sheared into x", affine({1, 0, 1, 0, 1, 0, 0, 0, 1}, {100, 0, 0}), {-125, 0.6, 5}, {-85, 0.6, 5}, 2},
        {"x collapsed, moved", affine({0, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 0, 0}), {40, -10, 0}, {40, 10, 0}, 2},
        {"everything onto a point in the window",
         affine({0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 0.6, 0}),
         {-50, 7, 0},
         {50, -3, 0},
         0},
        {"everything onto a point outside",
         affine({0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 40, 0}),
         {-50, 7, 0},
         {50, -3, 0},
         1},
    };
    enum EMode { eOneWindow, eDivideTextBoxes, eStencilOnlyText };
    for (const Case& c : cases)
        for (const EMode mode : {eOneWindow, eDivideTextBoxes, eStencilOnlyText}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(int(mode)));
            Annotation(false);
            auto* moved = Make<TNxDisplayList>();
            moved->SetTransform(c.transform);
            moved->Add(PKeRef<TNxDisplayListItem>(Line(c.from, c.to)), 4);
            mask->Add(PKeRef<TNxDisplayListItem>(moved), 5);
            mask->SetFlag(TNxDisplayListItem::eMaskByStencilWindows, true);
            mask->NewStencilWindows();
            if (mode == eDivideTextBoxes)
                mask->SetDivideTextBoxes();
            if (mode == eStencilOnlyText)
                mask->SetStencilOnlyText();
            mask->GetStencilWindows()->CacheOutbox(PKeRef<TNxDisplayListMask>(mask), &graphics, nullptr);
            const Window w = TextWindow();
            const PKeRef<TNxDisplayListMask> copy =
                mask->CreateClippedDisplayListCopy(graphics.GetCamera()->GetViewingMatrix());
            ASSERT_TRUE(copy.HasTarget());
            TNxDisplayListMask* clipped = copy.operator->();
            PiecesOutsideTheWindow(clipped, w);
            std::size_t lines = 0;
            for (std::size_t i = 0; i < clipped->Size(); ++i) {
                BqGeMatrix3d m;
                if (TNxDisplayList* list = clipped->ItemAt(i) ? clipped->ItemAt(i)->display_list() : nullptr;
                    list && list->GetTransform(m) && m == c.transform)
                    lines += list->Size();
            }
            EXPECT_EQ(lines, std::size_t(c.pieces));
            TNxDestroyItem(clipped);
            TNxDestroyItem(mask);
        }
}

TEST_F(MaskListTest, CountsOutOfRangeDrawAsAPlainList) {
    Annotation(true);
    target->m_hasMask = true;
    for (const std::int32_t count : {0, -1, 3, 4}) {
        mask->SetMask(count);
        Draw();
        EXPECT_TRUE(target->m_events.empty() ||
                    std::find(target->m_events.begin(), target->m_events.end(), "BeginMask") == target->m_events.end())
            << count;
        EXPECT_EQ(target->OfKind(RecordedPrimitive::eTriangle).size(), 0u) << count;
    }
    // Without stencil windows there are no siblings and no windows: the lines are drawn unmasked, not clipped
    // to bands. Without a utility no copy is made.
    mask->SetMask(1);
    mask->SetStencilWindows(nullptr);
    Draw();
    EXPECT_NE(std::find(target->m_events.begin(), target->m_events.end(), "BeginMask"), target->m_events.end());
    EXPECT_EQ(target->OfKind(RecordedPrimitive::eTriangle).size(), 0u);
    std::size_t outside = 0;
    const auto lines = target->OfKind(RecordedPrimitive::eLine);
    for (const RecordedPrimitive* l : lines) {
        EXPECT_FALSE(l->m_state.m_clipping);
        outside += l->m_state.m_maskFunction == QGxDrawTarget::eMaskDrawOutside ? 1 : 0;
    }
    EXPECT_EQ(outside + 1, lines.size()) << "all but the leader drawn once, outside the (empty) mask";
    EXPECT_EQ(target->GetPushDepth(), 0);
    EXPECT_FALSE(mask->CreateClippedDisplayListCopy(BqGeMatrix3d::kIdentity).HasTarget());
}

namespace {
/// What a draw gave: each primitive's kind, mask function and points.
std::vector<std::string> Signature(const RecordingDrawTarget& target) {
    std::vector<std::string> out;
    for (const RecordedPrimitive& p : target.m_primitives) {
        std::string s = std::to_string(int(p.m_kind)) + "/" + std::to_string(p.m_state.m_maskFunction);
        for (const BqGePoint3d& q : p.m_world)
            s += " " + std::to_string(std::lround(q.x * 1000)) + "," + std::to_string(std::lround(q.y * 1000));
        out.push_back(s);
    }
    return out;
}
} // namespace

TEST_F(MaskListTest, DrawsTheSameAfterACloneOrAReload) {
    Annotation(true);
    // An empty slot among the mask items: copies keep it, so that the count still names the annotation.
    mask->Insert(0, PKeRef<TNxDisplayListItem>());
    mask->SetMask(2);
    mask->SetDivideTextBoxes();
    mask->GetStencilWindows()->CacheOutbox(PKeRef<TNxDisplayListMask>(mask), &graphics, nullptr);
    target->m_hasMask = true;
    Draw();
    const std::vector<std::string> expected = Signature(*target);
    ASSERT_FALSE(expected.empty());

    auto drawsTheSame = [&](TNxDisplayListMask* other, const char* what) {
        ASSERT_NE(other, nullptr) << what;
        EXPECT_EQ(other->GetMask(), 2) << what;
        EXPECT_EQ(other->Size(), 4u) << what;
        target->Forget();
        other->Draw(&graphics, &graphics.GetPrimAttrCtx());
        EXPECT_EQ(Signature(*target), expected) << what;
    };
    // The copying constructor takes no windows: the copy caches its own.
    auto* copy = static_cast<TNxDisplayListMask*>(mask->Clone(seg()).operator->());
    EXPECT_EQ(copy->GetStencilWindows(), nullptr);
    copy->SetFlag(TNxDisplayListItem::eMaskByStencilWindows, true);
    copy->NewStencilWindows()->SetFlag(TNxStencilWindows::eDivideTextBoxes);
    copy->UpdateStencil(nullptr);
    drawsTheSame(copy, "copy");
    TNxDestroyItem(copy);

    PKeCloneCommander commander;
    auto* cloned = static_cast<TNxDisplayListMask*>(commander.Run(static_cast<const PKeVMeta*>(mask)));
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(cloned->GetStencilWindows(), nullptr);
    EXPECT_TRUE(cloned->GetStencilWindows()->GetTransformedOutBox().empty());
    EXPECT_EQ(cloned->GetStencilWindows()->GetObAuxData(), nullptr);
    cloned->SetParent(nullptr);
    drawsTheSame(cloned, "clone");
    TNxDestroyItem(cloned);

    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase reloaded(L"mask-reloaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *reloaded.GetSegment()).IsOk());
    TNxDisplayListMask* back = nullptr;
    for (PKeVMeta* object : reloaded.GetSegment()->Objects())
        if (auto* m = dynamic_cast<TNxDisplayListMask*>(object))
            back = m;
    drawsTheSame(back, "reload");
    EXPECT_EQ(back->GetStencilWindows()->GetWindowBits(), mask->GetStencilWindows()->GetWindowBits());
}

TEST_F(MaskListTest, OlderStoredVersionsLoad) {
    Annotation(true);
    mask->SetMask(1);
    mask->GetStencilWindows()->PushMask(PKeRef<TNxDisplayListMask>(mask));
    Bytes current;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), current).IsOk());
    auto loadOnly = [](const Bytes& bytes, PKeDatabase& into) {
        const WBxResult r = PKe::LoadSegment(bytes, *into.GetSegment());
        EXPECT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        for (PKeVMeta* object : into.GetSegment()->Objects())
            if (auto* m = dynamic_cast<TNxDisplayListMask*>(object))
                return m;
        return static_cast<TNxDisplayListMask*>(nullptr);
    };
    // Version 0 of the mask: the count only, no windows.
    {
        Bytes old = Splice(current, 0, Pack(std::int32_t{1}));
        ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const TNxDisplayListMask*>(nullptr)), 0));
        PKeDatabase db(L"mask-v0");
        TNxDisplayListMask* back = loadOnly(old, db);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetMask(), 1);
        EXPECT_EQ(back->GetStencilWindows(), nullptr);
        EXPECT_EQ(back->Size(), 3u);
    }
    // Version 0 of the stencil windows: no sibling masks (the stored form ends before them).
    {
        const Bytes own = OwnFields(current, 0);
        // The mask's own fields: count, has-windows, member marker, then the windows up to the masks' vector.
        const Bytes masksVector = Join(Pack(PKeTypeCode::kVector, std::uint32_t{1}), Bytes{});
        const auto at = std::search(own.begin(), own.end(), masksVector.begin(), masksVector.end());
        ASSERT_NE(at, own.end());
        // count, has-windows, member marker, then the value's own record: its length word and its fields.
        constexpr std::size_t kValueLengthAt = 4 + 1 + 4;
        ASSERT_EQ(U32(own, kValueLengthAt), own.size() - kValueLengthAt - 4);
        Bytes cut(own.begin(), at);
        const auto valueLength = static_cast<std::uint32_t>(cut.size() - kValueLengthAt - 4);
        std::memcpy(cut.data() + kValueLengthAt, &valueLength, 4);
        Bytes old = Splice(current, 0, cut);
        ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const TNxStencilWindows*>(nullptr)), 0));
        PKeDatabase db(L"stencil-v0");
        TNxDisplayListMask* back = loadOnly(old, db);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->GetStencilWindows(), nullptr);
        EXPECT_FALSE(back->GetStencilWindows()->HasSiblings());
        EXPECT_EQ(back->GetStencilWindows()->GetCachedOutBox().size(), 4u);
        EXPECT_EQ(back->GetStencilWindows()->GetCachedConn().size(), 6u);
    }
}

TEST_F(MaskListTest, DumpAndXMLNameTheCount) {
    Annotation(false);
    CStringArray lines;
    mask->AddToDump(lines);
    ASSERT_GE(lines.GetSize(), 2);
    EXPECT_EQ(WBxString16(lines[0].GetString()), WBxString16(L"TNxDisplayListMask mask"));
    EXPECT_EQ(WBxString16(lines[1].GetString()), WBxString16(L"1"));
    TNxXMLContext context(&graphics);
    mask->AddToXML(&context);
    const std::string xml = context.RootXmlElement().ToXml(false);
    EXPECT_NE(xml.find("type=\"TNxDisplayListMask\" mask=\"1\""), std::string::npos) << xml;
}

TEST_F(MaskListTest, ANodeWritesAWindowMaskedListAsItsClippedCopy) {
    const ExAnnotationUtil util;
    Annotation(true);
    auto* node = Make<TNxDisplayListNode>();
    node->SetDisplayList(PKeRef<TNxDisplayList>(mask));
    // Line elements, by their type: each one's base part also names the class, as "rtti".
    auto lines = [](const std::string& xml) {
        const std::string element = "type=\"TNxDisplayListLine\"";
        std::size_t n = 0;
        for (std::size_t at = xml.find(element); at != std::string::npos; at = xml.find(element, at + 1))
            ++n;
        return n;
    };
    // Without a graphics context nothing is clipped: the leader and the masked line.
    TNxXMLContext plain(nullptr);
    node->AddToXML(&plain);
    EXPECT_EQ(lines(plain.RootXmlElement().ToXml(false)), 2u);
    // With one, the masked line is written as its two pieces, and the copy leaves no object ids behind.
    TNxXMLContext clipped(&graphics);
    node->AddToXML(&clipped);
    EXPECT_EQ(lines(clipped.RootXmlElement().ToXml(false)), 3u);
    EXPECT_TRUE(clipped.SavedIdMaps().empty());
    EXPECT_EQ(mask->Size(), 3u);
    node->SetDisplayList(PKeRef<TNxDisplayList>());
}
