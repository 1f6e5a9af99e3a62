#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/rendering/RenderingStyle.h"
#include "displaylist/core/DisplayListItem.h"
#include "displaylist/items/Line.h"
#include "jp/LayerStyle.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/TextureAttrs.h"
#include "primattr/TextureTypePrimAttr.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "primattr/WorkplaneLabelAttrs.h"
#include "qg/Camera.h"
#include "qg/Display.h"
#include "qg/DrawState.h"
#include "qg/DrawTargetSurrogate.h"
#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "qg/LogicalContext.h"
#include "qg/gl/DrawTarget.h"
#include "qg/gl/GLContext.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <functional>
#include <map>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

/// Passes everything on to the target below and counts the logical contexts in force, by name and kind:
/// an application adds one, an undo takes one away. The style-name context only names the style drawn
/// next and is never undone, so it is not counted.
class ContextCounter : public QGxDrawTargetSurrogate {
public:
    using QGxDrawTargetSurrogate::ApplyLogicalContext;
    void ApplyLogicalContext(QGxLogicalContext* context) override {
        if (context && context->GetName() != WBxString16(L"<FWxStyle>"))
            ++m_inForce[Key(*context)];
        QGxDrawTargetSurrogate::ApplyLogicalContext(context);
    }
    void UnApplyLogicalContext(QGxLogicalContext* context) override {
        if (context)
            --m_inForce[Key(*context)];
        QGxDrawTargetSurrogate::UnApplyLogicalContext(context);
    }
    void Forget() { m_inForce.clear(); }
    /// The contexts whose count is not 0, as "name/kind=count".
    std::string InForce() const {
        std::string text;
        for (const auto& [key, count] : m_inForce)
            if (count != 0)
                text += key + "=" + std::to_string(count) + " ";
        return text;
    }

private:
    static std::string Key(const QGxLogicalContext& c) {
        return c.GetName().ToUtf8() + "/" + std::to_string(c.GetKind());
    }
    std::map<std::string, int> m_inForce;
};

/// Every part of the draw state an attribute can change, with the push depth, as text: equal texts are
/// equal states.
std::string StateText(QGxDrawTarget& t) {
    const QGxDrawState& s = t.GetState();
    std::string text = "depth " + std::to_string(t.GetPushDepth());
    auto add = [&text](const char* name, const std::string& value) { text += std::string(" ") + name + " " + value; };
    auto matrix = [](const BqGeMatrix3d& m) {
        std::string out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out += std::to_string(m.entry[r][c]) + (c == 3 ? ";" : ",");
        return out;
    };
    auto color = [](const QGxColor& c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
    };
    add("mask", std::to_string(s.m_maskFunction));
    add("model", matrix(s.m_modelingMatrix));
    add("viewport", std::to_string(s.m_viewport.left) + "," + std::to_string(s.m_viewport.right));
    add("line", std::to_string(s.m_lineStyle.GetWidth()) + "/" + std::to_string(int(s.m_lineStyle.GetPattern())));
    add("color", color(s.m_color) + (s.m_colorEnabled ? " on" : " off"));
    add("material", color(s.m_material.GetDiffuseColor()) + "/" + std::to_string(s.m_material.GetOpacity()));
    add("cull", std::to_string(s.m_cullFace));
    add("depth", std::to_string(s.m_depthTest) + std::to_string(s.m_depthWrite) + std::to_string(s.m_depthFunction));
    add("lighting", std::to_string(s.m_lighting) + "/" + std::to_string(s.m_lightCount));
    add("text", std::to_string(reinterpret_cast<std::uintptr_t>(s.m_textStyle)) + "/" +
                    std::to_string(s.m_reorderedText) + std::to_string(s.m_complexText));
    add("marker", std::to_string(reinterpret_cast<std::uintptr_t>(s.m_markerStyle)));
    add("drawto", std::to_string(s.m_drawTo));
    for (const QGxTextureUnit& u : s.m_textures)
        if (u.m_channel != -1)
            add("texture", std::to_string(u.m_channel) + "/" + std::to_string(u.m_enabled) + "/" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(u.m_image)) + "/" +
                               std::to_string(u.m_decal) + "/" + matrix(u.m_matrix));
    add("texcoords", std::to_string(s.m_texCoordSet));
    add("transparency", std::to_string(s.m_transparency) + "/" + std::to_string(s.m_blendSource) + "/" +
                            std::to_string(s.m_blendDestination));
    add("slicing", std::to_string(s.m_slicing));
    for (const QGxSlicingPlane& p : s.m_slicingPlanes)
        if (p.m_handle != -1)
            add("plane", std::to_string(p.m_handle));
    add("backface", std::to_string(s.m_backfaceMaterialEnabled));
    add("offset", std::to_string(s.m_depthOffsetFactor) + "/" + std::to_string(s.m_depthOffsetUnits));
    add("priority", std::to_string(s.m_depthPriority));
    add("clip", std::to_string(s.m_clipping) + "/" + std::to_string(s.m_clipRegion.left) + "," +
                    std::to_string(s.m_clipRegion.right));
    add("range", std::to_string(s.m_depthNear) + "/" + std::to_string(s.m_depthFar));
    return text;
}

/// Random lists whose items and nested lists carry random stacks of every attribute kind, with
/// attributes shared between stacks, levels and passes.
class RandomScene {
public:
    RandomScene(std::uint32_t seed, PKeSegment* seg) : m_rng(seed), m_seg(seg) {
        m_layer = new (_InitMeta(static_cast<const JPxLayerStyle*>(nullptr)), seg) JPxLayerStyle(L"Layer");
        m_style = FWxRenderingStyle::CreateStyle(seg, L"Style", 1);
    }

    /// The number of attribute makers `Attr` chooses from.
    static constexpr int kMakers = 40;

    /// One attribute of maker `which` (of every kind; textures of the multi-pass style, followers with a
    /// lead, decals and multi-pass attributes with suppress-masking included); null for a multi-pass at
    /// depth 0.
    SmartPtr<TNxPrimitiveAttr> Attr(int which, int depth) {
        const int p = Priority();
        const BqGePoint3d origin(Uniform(-1, 1), Uniform(-1, 1), 0);
        SmartPtr<TNxPrimitiveAttr> made;
        switch (which) {
        case 0: made = Make<TNxColorMaterialPrimAttr>(QGxColor(0.2f, 0.4f, 0.6f, 0.5f), p); break;
        case 1: made = Make<TNxTransparencyOverridePrimAttr>(0.25f, Chance(2), p); break;
        case 2: made = Make<TNxDepthPriorityPrimAttr>(std::uniform_int_distribution<int>(-3, 3)(m_rng), p); break;
        case 3: made = Make<TNxFaceCullingPrimAttr>(QGxDrawTarget::eCullCW, p); break;
        case 4: {
            QGxLineStyle style;
            style.SetWidth(3.0f);
            made = Make<TNxLineStylePrimAttr>(style, p);
            break;
        }
        case 5: made = Make<TNxMarkerStylePrimAttr>(std::int64_t{1}, p); break;
        case 6: made = Make<TNxSlicingPlanePrimAttr>(BqGePlane(origin, BqGeVector3d(1, 0, 0)), p); break;
        case 7: {
            const BqGeMatrix3d m = BqGeMatrix3d::scaling(2.0);
            made = Make<TNxTexturePrimAttr>(1, TNxTextureStyleIds::kMultiPass, &m, p);
            break;
        }
        case 8: {
            auto* dynamic = Make<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 1, nullptr, p);
            // Followers lead too, so that chains of leads grow deeper than one.
            if (!m_leads.empty() && Chance(2))
                dynamic->SetLeadAttribute(
                    m_leads[std::uniform_int_distribution<std::size_t>(0, m_leads.size() - 1)(m_rng)]);
            m_leads.push_back(dynamic);
            made = dynamic;
            break;
        }
        case 9: made = Make<TNxDecalTexturePrimAttr>(0, nullptr, p); break;
        case 10: made = Make<TNxNonScalablePrimAttr>(20.0, origin, 1.0, p); break;
        case 11: made = Make<TNx3DANonScalablePrimAttr>(20.0, origin, 1.0, p); break;
        case 12: made = Make<TNxDepthRangePrimAttr>(0.25, 0.75, p); break;
        case 13: made = Make<TNxVisibilityPrimAttr>(!Chance(4), p); break;
        case 14: made = Make<TNxSelectablePrimAttr>(Chance(2), p); break;
        case 15: made = Make<TNxBillboardPrimAttr>(origin, p); break;
        case 16: made = Make<TNx3DABillboardPrimAttr>(origin, p); break;
        case 17: {
            if (depth == 0)
                return nullptr; // passes hold stacks of their own; they stay shallow
            auto* passes = Make<TNxMultiPassPrimAttr>(p);
            const int count = std::uniform_int_distribution<int>(1, 3)(m_rng);
            for (int i = 0; i < count; ++i)
                passes->GetAttrStacks().push_back(Chance(4) ? SmartPtr<TNxPrimAttrStack>() : Stack(0));
            passes->SetSuppressMasking(std::uniform_int_distribution<int>(-1, count - 1)(m_rng));
            made = passes;
            break;
        }
        case 18: {
            auto* placed =
                Make<TNxViewPlacementPrimAttr>(BqGePoint2d(10, 20), origin, TNxViewPlacementPrimAttrType::eLeftTop, p);
            placed->SetEnabled(!Chance(3));
            made = placed;
            break;
        }
        case 19: made = Make<TNxRelativePositionPrimAttr>(); break;
        case 20: made = Make<TNxLayerPrimAttr>(PKeRef<JPxLayerStyle>(m_layer), p); break;
        case 21: made = Make<TNxPrintablePrimAttr>(!Chance(4), p); break;
        case 22: made = Make<TNx3DAAlwaysReadablePrimAttr>(origin, BqGeVector3d(1, 0, 0), p); break;
        case 23: made = Make<TNxEnableDepthModifyPrimAttr>(p); break;
        case 24: made = Make<TNxTextureTypePrimAttr>(p); break;
        case 25:
            made =
                Make<TNxWorkplaneLabelPrimAttr>(BqGePoint3d(-1, -1, 0), BqGePoint3d(1, 1, 0), WBxString16(L"Plane"), p);
            break;
        case 26: made = Make<TNx2dRentainedCurvePrimAttr>(p); break;
        case 27: made = Make<TNxTexturePrimAttr>(1, TNxTextureStyleIds::kDefault, nullptr, p); break;
        case 28: {
            auto* styles = Make<PMxMultiColorStylePrimAttr>(p);
            styles->AddColorStyle(PKeRef<FWxRenderingStyle>(m_style));
            made = styles;
            break;
        }
        case 29: made = Make<TNxBackfaceMaterialPrimAttr>(static_cast<const PKeStream*>(nullptr)); break;
        case 30:
            made = Make<TNxColorSchemeColorMaterialPrimAttr>(TNxColorSchemeColorMaterialPrimAttr::eNoColorItem, p);
            break;
        case 31:
            made = Make<TNxColorSchemeLineStylePrimAttr>(QGxLineStyle(),
                                                         TNxColorSchemeLineStylePrimAttr::eThickLineWidth, p);
            break;
        case 32: {
            auto* text = Make<TNxTextStylePrimAttr>(p);
            text->SetFontID(1);
            made = text;
            break;
        }
        case 33: made = Make<TNxSwitchCasePrimAttr>(1, p); break;
        case 34: made = Make<TNxTextStyleManagerPrimAttr>(static_cast<TNxTextStyleManager*>(nullptr), p); break;
        case 35: made = Make<TNxMeshAspectsPrimAttr>(true, false, p); break;
        case 36: made = Make<TNxNXDExportPrimAttr>(1u, p); break;
        case 37:
            made = Make<TNxRelativeViewPlacementPrimAttr>(BqGePoint2d(0.25, 0.5), origin,
                                                          TNxViewPlacementPrimAttrType::eRightTop, p);
            break;
        case 38: made = Make<TNxChildrenAreSelectablePrimAttr>(Chance(2), p); break;
        default: made = Make<PMxColorStylePrimAttr>(PKeRef<FWxRenderingStyle>(m_style), p); break;
        }
        m_pool.push_back(made);
        return made;
    }

    TNxDisplayList* List(int depth) {
        auto* list = Make<TNxDisplayList>();
        if (Chance(2))
            list->SetTransform(BqGeMatrix3d::translation({Uniform(-2, 2), Uniform(-2, 2), 0.0}));
        list->SetAttributes(Stack(depth));
        const int items = std::uniform_int_distribution<int>(1, 4)(m_rng);
        for (int i = 0; i < items; ++i) {
            TNxDisplayListItem* item =
                depth > 0 && Chance(3) ? static_cast<TNxDisplayListItem*>(List(depth - 1))
                                       : Make<TNxDisplayListLine>(BqGePoint3d(-0.5, -0.5, 0), BqGePoint3d(0.5, 0.5, 0));
            if (!item->is_display_list())
                item->SetAttributes(Stack(depth));
            list->Add(PKeRef<TNxDisplayListItem>(item), -(i + 1));
        }
        return list;
    }

private:
    template <class T, class... A> T* Make(A&&... args) { return TNxNewIn<T>(m_seg, std::forward<A>(args)...); }
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(m_rng) == 0; }
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    int Priority() { return std::uniform_int_distribution<int>(0, 3)(m_rng); }

    SmartPtr<TNxPrimAttrStack> Stack(int depth) {
        SmartPtr<TNxPrimAttrStack> stack(Make<TNxPrimAttrStack>());
        const int n = std::uniform_int_distribution<int>(0, 4)(m_rng);
        for (int i = 0; i < n; ++i) {
            if (!m_pool.empty() && Chance(3))
                stack->Push(m_pool[std::uniform_int_distribution<std::size_t>(0, m_pool.size() - 1)(m_rng)]);
            else if (Chance(8))
                stack->Mark();
            else if (SmartPtr<TNxPrimitiveAttr> attr =
                         Attr(std::uniform_int_distribution<int>(0, kMakers - 1)(m_rng), depth))
                stack->Push(attr);
        }
        return stack;
    }

    std::mt19937 m_rng;
    PKeSegment* m_seg = nullptr;
    JPxLayerStyle* m_layer = nullptr;
    FWxRenderingStyle* m_style = nullptr;
    std::vector<SmartPtr<TNxPrimitiveAttr>> m_pool;
    std::vector<TNxDynamicTexturePrimAttr*> m_leads;
};

class DrawStateBalance : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        QGxWorldCamera camera;
        camera.SetPerspective(false);
        camera.SetView({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
        camera.SetFieldOfView(-4, 4, -4, 4);
        camera.SetDepthLimits(-1, -20);
        *graphics.GetCamera() = camera;
    }
    void TearDown() override {
        SetVXRSupport(0);
        ResetVXRSupport();
    }

    /// Draws random scenes twice over (so that every shared attribute is in force several times at once,
    /// from both draws' lists) at each support level of the graphics system, and checks that the whole
    /// state, the attribute context and the contexts in force are as before each draw.
    /// Puts the context counter on top of the graphics context's targets, which own it.
    QGxDrawTarget* PushCounter() {
        m_counter = new ContextCounter();
        graphics.GetDrawTargetStack().Push(m_counter, true);
        return graphics.GetDrawTarget();
    }

    void CheckEveryDrawLeavesTheStateAsItWas(QGxDrawTarget& below) {
        QGxDrawTarget* top = PushCounter();
        ASSERT_EQ(top, m_counter);
        top->SetCamera(*graphics.GetCamera());
        top->SetViewport(CRect(0, 0, 64, 64));
        top->SetMaskFunc(QGxDrawTarget::eMaskDrawInside);
        TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
        for (const std::int32_t support : {0, 1, 2}) {
            SetVXRSupport(support);
            ResetVXRSupport();
            for (std::uint32_t seed = 1; seed <= 60; ++seed) {
                RandomScene scene(seed * 7919u + std::uint32_t(support), seg());
                TNxDisplayList* outer = scene.List(3);
                TNxDisplayList* inner = scene.List(2);
                const std::string before = StateText(*top);
                const std::string contexts = m_counter->InForce();
                outer->Draw(&graphics, &attrs);
                // An item drawn out of its list re-applies its ancestors' stacks.
                for (std::size_t i = 0; i < inner->Size(); ++i)
                    if (TNxDisplayListItem* item = inner->ItemAt(i))
                        item->DrawInContext(&graphics, &attrs, 0);
                inner->Draw(&graphics, &attrs);
                ASSERT_EQ(StateText(*top), before) << "support " << support << " seed " << seed;
                ASSERT_EQ(m_counter->InForce(), contexts) << "support " << support << " seed " << seed;
                ASSERT_EQ(attrs.GetUndoDepth(), 0u) << "support " << support << " seed " << seed;
                for (int kind = 0; kind < TNxPrimitiveAttrType::kKindCount; ++kind)
                    ASSERT_FALSE(attrs.Top(static_cast<TNxPrimitiveAttrType::EPrimitiveAttrType>(kind)));
                ASSERT_EQ(&below, top->GetTarget());
            }
        }
    }

    ContextCounter* m_counter = nullptr;
};

} // namespace

TEST_F(DrawStateBalance, RandomSharedStacksLeaveTheRecordingTargetAsTheyFoundIt) {
    CheckEveryDrawLeavesTheStateAsItWas(*target);
}

TEST_F(DrawStateBalance, RandomSharedStacksLeaveTheOpenGLTargetAsTheyFoundIt) {
    if (!QGxGLDrawTarget::Available())
        GTEST_SKIP() << QGxGLContext::FailureReason();
    std::unique_ptr<QGxFactory> factory = QGxFactoryFactory().CreateFactory(L"D3D11");
    ASSERT_TRUE(factory);
    QGxDisplay display;
    ASSERT_TRUE(display.Bind(reinterpret_cast<HWND>(std::uintptr_t{0x1000}), 64, 64, false));
    QGxDrawTarget* gl = factory->CreateDrawTarget().release();
    ASSERT_TRUE(gl->Attach(&display));
    graphics.GetDrawTargetStack().Push(gl, true);
    gl->BeginDraw();
    gl->Clear();
    CheckEveryDrawLeavesTheStateAsItWas(*gl);
    gl->EndDraw();
    graphics.GetDrawTargetStack().Reset(target);
}

// The state an attribute sets is undone by the attribute itself, from what its own application did: the
// same attribute in force several times at once (nested lists, two stacks sharing it, a follower and its
// lead) is undone exactly each time.
TEST_F(DrawStateBalance, AnyAttributeAppliedNTimesNestedIsUndoneNTimesExactly) {
    QGxDrawTarget* top = PushCounter();
    top->SetCamera(*graphics.GetCamera());
    top->SetViewport(CRect(0, 0, 64, 64));
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    constexpr int kTimes = 3;
    for (const std::int32_t support : {0, 1, 2}) {
        SetVXRSupport(support);
        ResetVXRSupport();
        for (int which = 0; which < RandomScene::kMakers; ++which) {
            RandomScene scene(std::uint32_t(which), seg());
            const SmartPtr<TNxPrimitiveAttr> attr = scene.Attr(which, 1);
            // A dynamic texture is applied as the follower of a lead that is in force too.
            SmartPtr<TNxPrimitiveAttr> lead;
            if (auto* follower = dynamic_cast<TNxDynamicTexturePrimAttr*>(attr.Get())) {
                lead = scene.Attr(9, 1);
                follower->SetLeadAttribute(static_cast<TNxDynamicTexturePrimAttr*>(lead.Get()));
            }
            const std::string before = StateText(*top);
            const std::string contexts = m_counter->InForce();
            for (int i = 0; i < kTimes; ++i) {
                if (lead)
                    lead->Apply(top, &attrs);
                attr->Apply(top, &attrs);
            }
            for (int i = 0; i < kTimes; ++i) {
                attr->UnApply(top, &attrs);
                if (lead)
                    lead->UnApply(top, &attrs);
            }
            const std::string name = typeid(*attr).name();
            EXPECT_EQ(StateText(*top), before) << name << " at support " << support;
            EXPECT_EQ(m_counter->InForce(), contexts) << name << " at support " << support;
            EXPECT_EQ(attrs.GetUndoDepth(), 0u) << name << " at support " << support;
        }
    }
}

// Suppressed masking sets "ignore the mask" for its passes only: what is drawn after the list masks again.
TEST_F(DrawStateBalance, SuppressedMaskingEndsWithTheListThatSetIt) {
    auto* list = Make<TNxDisplayList>();
    list->Add(PKeRef<TNxDisplayListItem>(Line({0, 0, 0}, {1, 0, 0})), 1);
    SmartPtr<TNxMultiPassPrimAttr> passes(Make<TNxMultiPassPrimAttr>(1));
    for (int i = 0; i < 3; ++i) {
        SmartPtr<TNxPrimAttrStack> pass(Make<TNxPrimAttrStack>());
        pass->Push(SmartPtr<TNxPrimitiveAttr>(Make<TNxDepthPriorityPrimAttr>(i + 1, 1)));
        passes->GetAttrStacks().push_back(pass);
    }
    passes->SetSuppressMasking(1);
    list->GetAttributes(true)->Push(passes);
    target->SetMaskFunc(QGxDrawTarget::eMaskDrawInside);
    list->Draw(&graphics, &graphics.GetPrimAttrCtx());
    const auto lines = target->OfKind(RecordedPrimitive::eLine);
    ASSERT_EQ(lines.size(), 3u);
    // Pass by pass: the pass's depth priority and the mask function it was drawn under.
    const std::pair<int, int> expected[] = {
        {1, QGxDrawTarget::eMaskDrawInside}, {2, QGxDrawTarget::eMaskIgnore}, {3, QGxDrawTarget::eMaskIgnore}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]->m_state.m_depthPriority, expected[i].first);
        EXPECT_EQ(lines[i]->m_state.m_maskFunction, expected[i].second) << "pass " << i;
    }
    EXPECT_EQ(target->GetMaskFunc(), QGxDrawTarget::eMaskDrawInside);
    EXPECT_EQ(target->GetPushDepth(), 0);
}

// On screen: the left half is marked in the mask and drawing shows only inside it. A list whose passes
// suppress masking draws its line across the whole window; a line drawn after it is masked again.
TEST_F(DrawStateBalance, AfterAListThatSuppressesMaskingTheMaskKeepsDrawingInside) {
    if (!QGxGLDrawTarget::Available())
        GTEST_SKIP() << QGxGLContext::FailureReason();
    std::unique_ptr<QGxFactory> factory = QGxFactoryFactory().CreateFactory(L"D3D11");
    ASSERT_TRUE(factory);
    QGxDisplay display;
    ASSERT_TRUE(display.Bind(reinterpret_cast<HWND>(std::uintptr_t{0x1000}), 64, 64, false));
    QGxDrawTarget* gl = factory->CreateDrawTarget().release();
    ASSERT_TRUE(gl->Attach(&display));
    graphics.GetDrawTargetStack().Push(gl, true);
    gl->SetCamera(*graphics.GetCamera());
    gl->SetViewport(CRect(0, 0, 64, 64));
    gl->BeginDraw();
    gl->Clear();
    ASSERT_TRUE(gl->BeginMask());
    gl->SetMaskFunc(QGxDrawTarget::eMaskWrite);
    gl->SetDrawTo(QGxDrawTarget::eDrawToMaskOnly);
    const QGxPoint3f left[] = {{-4, -4, 0}, {0, -4, 0}, {0, 4, 0}, {-4, -4, 0}, {0, 4, 0}, {-4, 4, 0}};
    gl->DrawTriangles(left, {}, {}, {});
    gl->SetDrawTo(QGxDrawTarget::eDrawToFrame);
    gl->SetMaskFunc(QGxDrawTarget::eMaskDrawInside);
    QGxLineStyle wide;
    wide.SetWidth(5.0f);
    gl->SetLineStyle(wide);
    gl->SetColor(QGxColor(1.0f, 0.0f, 0.0f, 1.0f));

    auto* list = Make<TNxDisplayList>();
    list->Add(PKeRef<TNxDisplayListItem>(Line({-3, 0.5, 0}, {3, 0.5, 0})), 1);
    SmartPtr<TNxMultiPassPrimAttr> passes(Make<TNxMultiPassPrimAttr>(1));
    for (int i = 0; i < 3; ++i) {
        SmartPtr<TNxPrimAttrStack> pass(Make<TNxPrimAttrStack>());
        pass->Push(SmartPtr<TNxPrimitiveAttr>(Make<TNxDepthPriorityPrimAttr>(0, 1)));
        passes->GetAttrStacks().push_back(pass);
    }
    passes->SetSuppressMasking(1);
    list->GetAttributes(true)->Push(passes);
    list->Draw(&graphics, &graphics.GetPrimAttrCtx());
    gl->SetColor(QGxColor(0.0f, 0.0f, 1.0f, 1.0f));
    gl->DrawLine({-3, 0.5, 0}, {3, 0.5, 0});

    QGxPixels pixels;
    ASSERT_TRUE(gl->ReadPixels(pixels).IsOk());
    auto at = [&](double x, double y) {
        const BqGePoint3d d = gl->WorldToDevice({x, y, 0});
        const std::size_t i = (std::size_t(d.y) * std::size_t(pixels.m_width) + std::size_t(d.x)) * 4;
        return std::to_string(pixels.m_rgba[i]) + "," + std::to_string(pixels.m_rgba[i + 1]) + "," +
               std::to_string(pixels.m_rgba[i + 2]);
    };
    EXPECT_EQ(at(-2, 0.5), "0,0,255") << "inside the mask the later line shows";
    EXPECT_EQ(at(2, 0.5), "255,0,0") << "outside it only the suppressed passes drew";
    gl->EndMask();
    gl->EndDraw();
    graphics.GetDrawTargetStack().Reset(target);
}

// The undo takes back what the application did, also when what the attribute would do has changed in
// between: an image dropped, a placement switched off, a style let go, the graphics system's level changed.
TEST_F(DrawStateBalance, AnUndoTakesBackWhatItsApplicationDidWhateverChangedSince) {
    QGxDrawTarget* top = PushCounter();
    top->SetCamera(*graphics.GetCamera());
    top->SetViewport(CRect(0, 0, 64, 64));
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    RandomScene scene(1, seg());
    struct Case {
        const char* name;
        int maker;
        std::int32_t support;
        std::function<void(TNxPrimitiveAttr&)> change;
        /// The layer's context is named after the style in force at each call, so it cannot be matched.
        bool contexts = true;
        /// Run on the attribute before it is applied.
        std::function<void(TNxPrimitiveAttr&)> setup = {};
    };
    auto follower = [](TNxPrimitiveAttr& a) { return &static_cast<TNxDynamicTexturePrimAttr&>(a); };
    // A decal lead: its application binds the image and applies the decal's context.
    auto decalLead = [&scene] { return static_cast<TNxDynamicTexturePrimAttr*>(scene.Attr(9, 1).Get()); };
    const Case cases[] = {
        {"dynamic texture invalidated", 8, 0,
         [](TNxPrimitiveAttr& a) { static_cast<TNxDynamicTexturePrimAttr&>(a).Invalidate(); }},
        {"decal invalidated", 9, 0,
         [](TNxPrimitiveAttr& a) { static_cast<TNxDynamicTexturePrimAttr&>(a).Invalidate(); }},
        {"multi-pass texture, level dropped", 7, 1, [](TNxPrimitiveAttr&) { SetVXRSupport(0), ResetVXRSupport(); }},
        {"placement switched off", 18, 0,
         [](TNxPrimitiveAttr& a) { static_cast<TNxViewPlacementPrimAttr&>(a).SetEnabled(false); }},
        {"colour style, level dropped", 39, 2, [](TNxPrimitiveAttr&) { SetVXRSupport(0), ResetVXRSupport(); }},
        {"layer without its style", 20, 0,
         [](TNxPrimitiveAttr& a) { static_cast<TNxLayerPrimAttr&>(a).SetStyle(PKeRef<JPxLayerStyle>()); }, false},
        // The lead it was applied through is held by nothing else once taken away.
        {"follower's lead taken away", 8, 0, [&](TNxPrimitiveAttr& a) { follower(a)->SetLeadAttribute(nullptr); }, true,
         [&](TNxPrimitiveAttr& a) { follower(a)->SetLeadAttribute(decalLead()); }},
        {"lead given after the application", 8, 0,
         [&](TNxPrimitiveAttr& a) { follower(a)->SetLeadAttribute(decalLead()); }},
        {"lead swapped for another", 8, 0, [&](TNxPrimitiveAttr& a) { follower(a)->SetLeadAttribute(decalLead()); },
         true, [&](TNxPrimitiveAttr& a) { follower(a)->SetLeadAttribute(decalLead()); }},
    };
    for (const Case& c : cases) {
        SetVXRSupport(c.support);
        ResetVXRSupport();
        SmartPtr<TNxPrimitiveAttr> attr = scene.Attr(c.maker, 1);
        if (auto* placed = dynamic_cast<TNxViewPlacementPrimAttr*>(attr.Get()))
            placed->SetEnabled(true);
        if (c.setup)
            c.setup(*attr);
        const std::string before = StateText(*top);
        const std::string contexts = m_counter->InForce();
        attr->Apply(top, &attrs);
        c.change(*attr);
        attr->UnApply(top, &attrs);
        EXPECT_EQ(StateText(*top), before) << c.name;
        if (c.contexts) {
            EXPECT_EQ(m_counter->InForce(), contexts) << c.name;
        }
        EXPECT_EQ(attrs.GetUndoDepth(), 0u) << c.name;
        m_counter->Forget();
    }
}

// A chain of followers (each one's lead a follower too) is undone as it was applied, whichever follower of
// the chain is given another lead, or none, while the chain is in force, and whether or not anything else
// still holds the leads that were taken away.
TEST_F(DrawStateBalance, ALeadChainChangedAtAnyDepthWhileAppliedIsUndoneAsApplied) {
    using Dynamic = TNxDynamicTexturePrimAttr;
    QGxDrawTarget* top = PushCounter();
    top->SetCamera(*graphics.GetCamera());
    top->SetViewport(CRect(0, 0, 64, 64));
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    SetVXRSupport(1);
    ResetVXRSupport();
    auto follower = [&] { return SmartPtr<Dynamic>(Make<Dynamic>(TNxTextureStyleIds::kDefault, 1, nullptr, 1)); };
    // Roots whose applications do more than bind: the decal's context, the multi-pass style's context.
    auto decal = [&] { return SmartPtr<Dynamic>(Make<TNxDecalTexturePrimAttr>(0, nullptr, 1)); };
    auto passes = [&] { return SmartPtr<Dynamic>(Make<Dynamic>(TNxTextureStyleIds::kMultiPass, 1, nullptr, 1)); };
    struct Change {
        const char* name;
        std::function<SmartPtr<Dynamic>()> lead; // the new lead; null for none
    };
    const Change changes[] = {
        {"no lead", [] { return SmartPtr<Dynamic>(); }},
        {"a plain root", [&] { return follower(); }},
        {"a multi-pass root", [&] { return passes(); }},
        {"a decal", [&] { return decal(); }},
        {"a follower of a decal",
         [&] {
             SmartPtr<Dynamic> f = follower();
             f->SetLeadAttribute(decal().Get());
             return f;
         }},
    };
    constexpr int kChain = 4; // three followers and their root
    for (int depth = 0; depth < kChain; ++depth)
        for (const Change& change : changes)
            for (const bool nested : {false, true}) {
                // chain[0] follows chain[1], ... chain[3] is a decal (it leads nothing).
                std::vector<SmartPtr<Dynamic>> chain = {follower(), follower(), follower(), decal()};
                for (int i = 0; i + 1 < kChain; ++i)
                    chain[i]->SetLeadAttribute(chain[i + 1].Get());
                const std::string name =
                    std::string(change.name) + " at depth " + std::to_string(depth) + (nested ? ", nested" : "");
                const std::string before = StateText(*top);
                const std::string contexts = m_counter->InForce();
                chain[0]->Apply(top, &attrs);
                if (nested)
                    chain[1]->Apply(top, &attrs); // a member of the chain applied on its own inside it
                chain[depth]->SetLeadAttribute(change.lead().Get());
                // Only what is in force holds the leads now.
                SmartPtr<Dynamic> first = chain[0], second = chain[1];
                chain.clear();
                if (nested)
                    second->UnApply(top, &attrs);
                first->UnApply(top, &attrs);
                EXPECT_EQ(StateText(*top), before) << name;
                EXPECT_EQ(m_counter->InForce(), contexts) << name;
                EXPECT_EQ(attrs.GetUndoDepth(), 0u) << name;
                m_counter->Forget();
            }
}
