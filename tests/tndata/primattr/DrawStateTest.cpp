/*
 * Checks how line style, colour, material and marker attributes change a draw target and put it
 * back. The tests build an attribute, call Apply with a recording target and a TNxPrimAttrCtx,
 * compare the target's state, then call UnApply with the same pair, so push depth, undo depth and
 * earlier values must return. The line style merge rules are also tested directly on style values,
 * without a target. Colours and widths that depend on the colour scheme are read through the
 * process-wide preferences object, which one test redirects to a local scheme.
 */
#include "appearance/preferences/ColorScheme.h"
#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/styles/MarkerStyleManager.h"
#include "graphics/DataUtil.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "qg/Device.h"
#include "scene/SceneManager.h"
#include "tndata/primattr/PrimAttrTestSupport.h"

namespace {
using LS = QGxLineStyle;
using A = TNxLineStylePrimAttr;

// The defaults give scale 1, no dashes and pattern base width 1, so a case below spells out just
// the values that matter to it.
LS Style(LS::ELineDefinition def, LS::EPattern pattern, float width, float scale = 1.0f,
         std::vector<double> dashes = {}, float baseWidth = 1.0f) {
    LS s(width, pattern);
    s.SetLineDefinition(def);
    s.SetScale(scale);
    s.SetDashPattern(dashes);
    s.SetScalePatternBaseWidth(baseWidth);
    return s;
}

// Behaves as a recording target but reports a printer as its device, which is what makes
// placeholder colours resolve differently from the plain recording target.
class PrinterTarget : public RecordingDrawTarget {
public:
    QGxDevice* GetDevice() override { return &m_device; }
    QGxDevice m_device{QGxDevice::ePrinter};
};

/// Makes the scheme the current one for the life of the guard.
class SchemeOverride {
public:
    // The preferences receive a bare pointer, so the scheme has to outlive the guard. Declaring
    // the scheme first and the guard second gives that order, since locals are destroyed in
    // reverse.
    explicit SchemeOverride(const FWxColorScheme* scheme) {
        FWxColorSchemePreferences::GetColorSchemePreferences()->SetTemporaryColorSchemeOverride(scheme);
    }
    // Clears the override rather than bringing back an earlier one, so with nested guards the end
    // of the inner guard would also end the outer override.
    ~SchemeOverride() {
        FWxColorSchemePreferences::GetColorSchemePreferences()->SetTemporaryColorSchemeOverride(nullptr);
    }
};
} // namespace

// Each row merges the named aspects of a source into a copy of a target and compares the whole
// style, so an aspect that leaks across shows up as well as one that is missing.
TEST(LineStyleMerge, TakesOnlyTheAspectsNamed) {
    struct Case {
        const char* what;
        LS target;
        LS source;
        std::uint32_t aspects;
        LS expected;
    };
    const LS screenDash = Style(LS::eScreenSpace, LS::eLongDash, 1.0f);
    const LS screenSolid = Style(LS::eScreenSpace, LS::eSolid, 1.0f);
    // The source for all rows. Its definition, pattern, width, scale, dashes and base width differ
    // from those of the solid targets, so whatever is taken from it can be recognised.
    const LS model = Style(LS::eModelSpace, LS::eShortDash, 0.5f, 2.0f, {7.0, 3.0}, -1.0f);
    // Taking the width alone also switches the solid screen style to model space, because the
    // source's width of 0.5 is a model-space width. Pattern and scale stay as they were.
    LS widened = screenSolid;
    widened.SetLineDefinition(LS::eModelSpace);
    widened.SetWidth(0.5f);
    // Taking the scale also moves the style to model space, but its own width of 1 was a screen
    // width, so it is kept as the hybrid screen width while the scale becomes 2.
    LS hybridKept = screenSolid;
    hybridKept.SetLineDefinition(LS::eModelSpace);
    hybridKept.SetHybridScreenWidth(1.0f);
    hybridKept.SetScale(2.0f);
    const LS modelTarget = Style(LS::eModelSpace, LS::eSolid, 1.0f, 1.0f, {2.0, 1.0}, 3.0f);
    // The target's own dashes are stretched by new scale over old scale: 2 / 1 turns {2, 1} into
    // {4, 2}. The source's dashes {7, 3} are not taken.
    LS rescaled = modelTarget;
    rescaled.SetDashPattern({4.0, 2.0});
    rescaled.SetScale(2.0f);
    // The size 3 stays from the target and the minus sign comes from the source's -1, which gives
    // -3.
    LS signTaken = modelTarget;
    signTaken.SetScalePatternBaseWidth(-3.0f);
    // With an old scale of 0 the ratio 2 / 0 has no usable value, so the dashes {2, 1} must stay
    // while the scale still becomes 2.
    LS zeroScale = Style(LS::eModelSpace, LS::eSolid, 1.0f, 0.0f, {2.0, 1.0});
    LS zeroScaled = zeroScale;
    zeroScaled.SetScale(2.0f);
    // When the pattern is taken together with the scale, the dashes stay {2, 1} instead of being
    // stretched to {4, 2}.
    LS withPattern = modelTarget;
    withPattern.SetPattern(LS::eShortDash);
    withPattern.SetScale(2.0f);
    const Case cases[] = {
        {"all aspects copy the whole style", screenDash, model, A::eAll, model},
        {"no aspect changes nothing", screenDash, model, 0, screenDash},
        {"width into a dashed screen style stops", screenDash, model, A::eWidth, screenDash},
        {"width into a solid screen style goes to model space", screenSolid, model, A::eWidth, widened},
        {"scale into screen space keeps the width as hybrid width", screenSolid, model, A::eScale, hybridKept},
        {"scale alone rescales the dashes", modelTarget, model, A::eScale, rescaled},
        {"scale with pattern takes the pattern unscaled", modelTarget, model, A::eScale | A::ePattern, withPattern},
        {"scale pattern by width takes the sign only", modelTarget, model, A::eScalePatternByWidth, signTaken},
        {"a target scale of 0 keeps its dashes", zeroScale, model, A::eScale, zeroScaled},
    };
    for (const Case& c : cases) {
        // The merge writes into its first argument, so it gets a copy and the table stays const.
        LS t = c.target;
        A::GetMergedLineStyle(t, c.source, c.aspects);
        EXPECT_EQ(t, c.expected) << c.what;
    }
}

// Applies three line style attributes in turn to one target. Each pair of calls has to leave the
// target as it found it, or the next step starts from the wrong style.
TEST_F(PrimAttrTest, LineStylesPushMergeAndPop) {
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    const LS before = target.GetLineStyle();
    SmartPtr<A> none = Make<A>(Style(LS::eModelSpace, LS::eDotted, 9.0f), 1);
    // With no aspects the style is unchanged, yet the state is still pushed once. UnApply can
    // therefore pop without knowing which aspects were set.
    none->SetAspects(0);
    none->Apply(&target, &ctx);
    EXPECT_EQ(target.GetLineStyle(), before);
    EXPECT_EQ(target.GetPushDepth(), 1);
    none->UnApply(&target, &ctx);
    EXPECT_EQ(target.GetPushDepth(), 0);

    // A client-defined model-space pattern takes the attribute's client id as its client pattern.
    SmartPtr<A> client = Make<A>(Style(LS::eModelSpace, LS::eClientDefined, 2.0f), 1);
    // The id below is 0x10005 and the target reports 5, so just the low 16 bits reach the client
    // pattern id. The attribute's own custom pattern number must still be 12 afterwards, which
    // shows that the change was made on a copy.
    client->GetLineStyleRef().SetCustomPattern(12, 3);
    client->SetClientId(0x10005);
    client->Apply(&target, &ctx);
    EXPECT_EQ(target.GetLineStyle().GetClientPatternId(), 5);
    EXPECT_EQ(client->GetLineStyle().GetCustomPatternNumber(), 12);
    client->UnApply(&target, &ctx);

    // The colour-scheme form draws with the scheme's thin line width whatever its own width and aspects.
    const FWxColorScheme* scheme = FWxColorSchemePreferences::GetColorSchemePreferences()->GetCurrentScheme();
    // The width of 40 and the pattern-only aspects are chosen so that neither can explain the
    // expected result: the scheme's thin width has to arrive anyway.
    SmartPtr<TNxColorSchemeLineStylePrimAttr> thin = Make<TNxColorSchemeLineStylePrimAttr>(
        Style(LS::eScreenSpace, LS::eSolid, 40.0f), TNxColorSchemeLineStylePrimAttr::eThinLineWidth, 1);
    thin->SetAspects(A::ePattern);
    thin->Apply(&target, &ctx);
    EXPECT_EQ(target.GetLineStyle().GetWidth(), static_cast<float>(scheme->GetThinLineWidth()));
    thin->UnApply(&target, &ctx);
    // The cast forces in the item value 7, for which the lookup answers with width 0.
    EXPECT_EQ(TNxColorSchemeLineStylePrimAttr::GetItemValue(
                  static_cast<TNxColorSchemeLineStylePrimAttr::EColorSchemeLineStyleItem>(7)),
              0.0f);
    EXPECT_EQ(target.GetLineStyle(), before);
}

// Works out the alpha that is really drawn from three inputs: the colour's own alpha, an optional
// transparency override, and the alpha already on the target.
TEST_F(PrimAttrTest, ColourAlphaRules) {
    struct Case {
        const char* what;
        float alpha;
        float overrideAlpha; // < -10: no override
        bool relative;
        float inheritedAlpha;
        float drawn;
        bool transparent;
    };
    // Worked values: 0.8 scaled by 0.5 draws 0.4. An alpha of 3 is first limited to 1, so it draws
    // 0.5. An alpha of -0.5 means half of the inherited 0.6, which is 0.3. In these rows blending
    // is on exactly when the drawn alpha is below 1.
    const Case cases[] = {
        {"relative override scales", 0.8f, 0.5f, true, 1.0f, 0.4f, true},
        {"relative override clamps the old alpha", 3.0f, 0.5f, true, 1.0f, 0.5f, true},
        {"absolute override replaces", 0.2f, 1.0f, false, 1.0f, 1.0f, false},
        {"a negative alpha takes a share of the inherited one", -0.5f, -100.0f, false, 0.6f, 0.3f, true},
        {"all of an opaque inherited alpha is opaque", -1.0f, -100.0f, false, 1.0f, 1.0f, false},
        {"plain", 0.7f, -100.0f, false, 1.0f, 0.7f, true},
    };
    for (const Case& c : cases) {
        RecordingDrawTarget target;
        // The inherited alpha must be on the target before the colour is applied, because a
        // negative alpha is a share of it.
        target.SetColor(QGxColor(0.1f, 0.1f, 0.1f, c.inheritedAlpha));
        TNxPrimAttrCtx ctx;
        // Stays null in rows without an override, which is why the undo below tests it first.
        SmartPtr<TNxPrimitiveAttr> transparency;
        if (c.overrideAlpha > -10.0f) {
            transparency = Make<TNxTransparencyOverridePrimAttr>(c.overrideAlpha, c.relative, 1);
            // The override goes first: it leaves the target alone and passes its value to the
            // colour through the shared context.
            transparency->Apply(&target, &ctx);
            EXPECT_EQ(target.GetPushDepth(), 0) << "the override sets nothing itself";
        }
        SmartPtr<TNxPrimitiveAttr> colour = Make<TNxColorMaterialPrimAttr>(QGxColor(0.2f, 0.4f, 0.6f, c.alpha), 1);
        colour->Apply(&target, &ctx);
        // Compared with a float tolerance because the drawn alpha can be a product, such as 0.8
        // times 0.5.
        EXPECT_FLOAT_EQ(target.GetColor().a, c.drawn) << c.what;
        EXPECT_EQ(target.IsTransparencyEnabled(), c.transparent) << c.what;
        // Undone in the reverse order of applying, colour first and then the override.
        colour->UnApply(&target, &ctx);
        if (transparency)
            transparency->UnApply(&target, &ctx);
        // Exact comparison is right here, since the old alpha is restored and not computed again.
        EXPECT_EQ(target.GetColor().a, c.inheritedAlpha);
        EXPECT_EQ(ctx.GetUndoDepth(), 0u);
    }
}

// Covers colours looked up in the current scheme: one item, single components of a material, and
// the foreground placeholder.
TEST_F(PrimAttrTest, ColoursFromTheScheme) {
    FWxColorScheme scheme;
    scheme.SetScreenColor(QGxColor(0.25f, 0.5f, 0.75f, 1.0f));
    scheme.Set2DSheetColor(QGxColor(0.0f, 0.0f, 0.0f, 1.0f)); // dark sheet: white foreground
    const SchemeOverride current(&scheme);
    using CS = TNxColorSchemeColorMaterialPrimAttr;

    SmartPtr<CS> screen = Make<CS>(CS::eGetScreenColor, 1);
    EXPECT_EQ(screen->GetColor(), QGxColor(0.25f, 0.5f, 0.75f, 1.0f));
    scheme.SetScreenColor(QGxColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(screen->GetColor(), QGxColor(1.0f, 0.0f, 0.0f, 1.0f)); // read at every draw
    // Numbers that name no colour item give a colour with all four parts 0, alpha included, and do
    // not fail.
    for (int item : {0, 75, -3})
        EXPECT_EQ(CS::GetColorSchemeItemColor(item), QGxColor(0.0f, 0.0f, 0.0f, 0.0f)) << item;
    EXPECT_EQ(CS::GetColorSchemeItemColor(CS::eGet2DSheetColor), scheme.Get2DSheetColor());
    EXPECT_EQ(CS::GetColorSchemeItemColor(CS::eGetWorkAxisColor), scheme.GetColor(FWxColorScheme::kWorkAxis));

    // A material with only its diffuse colour from the scheme keeps the others.
    const QGxMaterial stored(QGxColor(0.1f, 0.1f, 0.1f, 1), QGxColor(0.2f, 0.2f, 0.2f, 1),
                             QGxColor(0.3f, 0.3f, 0.3f, 1), QGxColor(0.4f, 0.4f, 0.4f, 1), 5.0f);
    // Just the second of the four items is set, and it stands for the diffuse colour. The screen
    // colour was changed to red above, so red is expected there.
    SmartPtr<CS> diffuse =
        Make<CS>(stored, CS::eNoColorItem, CS::eGetScreenColor, CS::eNoColorItem, CS::eNoColorItem, 1);
    QGxMaterial expected = stored;
    expected.SetDiffuseColor(QGxColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(diffuse->GetMaterial(), expected);

    // Colour attributes of different classes compare by what they draw.
    SmartPtr<TNxColorMaterialPrimAttr> plain = Make<TNxColorMaterialPrimAttr>(QGxColor(1.0f, 0.0f, 0.0f, 1.0f), 9);
    // The priorities 1 and 9 differ too and play no part. Equality is asked from both sides
    // because each class could answer it differently.
    EXPECT_TRUE(plain->IsEqual(*screen));
    EXPECT_TRUE(screen->IsEqual(*plain));

    // The foreground placeholder draws in the scheme's foreground colour, and black on a printer.
    SmartPtr<TNxColorMaterialPrimAttr> foreground = Make<TNxColorMaterialPrimAttr>(QGxColor::specialColor2, 1);
    RecordingDrawTarget screenTarget;
    PrinterTarget printer;
    // The casts give both list elements one pointer type, which the braced list needs to deduce
    // its element type.
    for (RecordingDrawTarget* target :
         {static_cast<RecordingDrawTarget*>(&screenTarget), static_cast<RecordingDrawTarget*>(&printer)}) {
        TNxPrimAttrCtx ctx;
        foreground->Apply(target, &ctx);
        // The sheet colour was set to black above, so the scheme's foreground is light and cannot
        // be confused with the black expected on the printer.
        const QGxColor want = target == &printer ? QGxColor(0, 0, 0, 1) : scheme.GetZeltdraftForegroundColor();
        EXPECT_EQ(target->GetColor(), want);
        foreground->UnApply(target, &ctx);
    }
}

// The attribute is in either colour form or material form. The setter used last decides which, and
// the getter of the other form returns its default: a colour of all zeros, or a default material.
TEST_F(PrimAttrTest, ColourAndMaterialAccessors) {
    SmartPtr<TNxColorMaterialPrimAttr> fromMaterial =
        Make<TNxColorMaterialPrimAttr>(QGxMaterial(QGxColor(0.5f, 0.5f, 0.5f, 1.0f)), 1);
    EXPECT_FALSE(fromMaterial->UseColor());
    EXPECT_EQ(fromMaterial->GetColor(), QGxColor(0.0f, 0.0f, 0.0f, 0.0f));
    fromMaterial->SetColor(QGxColor(1, 1, 0, 1));
    EXPECT_TRUE(fromMaterial->UseColor());
    EXPECT_EQ(fromMaterial->GetMaterial(), QGxMaterial());
    fromMaterial->SetMaterial(QGxMaterial());
    EXPECT_EQ(fromMaterial->GetColor(), QGxColor(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(PrimAttrTest, MarkerStylesComeFromTheSceneManagersTable) {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    // Asserted rather than expected, because the next line goes through the pointer.
    ASSERT_NE(manager, nullptr);
    TNxMarkerStyleManager* styles = manager->GetMarkerStyleMgr();
    ASSERT_NE(styles, nullptr);
    constexpr std::int64_t kKey = 0x5eed;
    styles->AddStyle(kKey);
    ASSERT_NE(styles->GetStyle(kKey), nullptr);
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    QGxMarkerStyle* before = target.GetMarkerStyle();
    SmartPtr<TNxPrimitiveAttr> known = Make<TNxMarkerStylePrimAttr>(kKey, 1);
    known->Apply(&target, &ctx);
    // Compares pointers: the target must receive the table's own style object for the key.
    EXPECT_EQ(target.GetMarkerStyle(), styles->GetStyle(kKey));
    known->UnApply(&target, &ctx);
    EXPECT_EQ(target.GetMarkerStyle(), before);
    // An unknown key still pushes (and pops) the marker state and sets nothing.
    SmartPtr<TNxPrimitiveAttr> unknown = Make<TNxMarkerStylePrimAttr>(std::int64_t{0x7fff0001}, 1);
    unknown->Apply(&target, &ctx);
    EXPECT_EQ(target.GetMarkerStyle(), before);
    EXPECT_EQ(target.GetPushDepth(), 1);
    unknown->UnApply(&target, &ctx);
    EXPECT_EQ(target.GetPushDepth(), 0);
    // Removed at the end because the table belongs to the shared scene manager, and after UnApply
    // because the target was pointing at this style until then.
    styles->RemoveStyle(kKey);
}
