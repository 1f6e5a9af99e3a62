/*
 * Checks the display preferences: defaults, value ranges, conversions between the registry, the
 * options and the object, and the errors reported when the store cannot be used. Making an object
 * reads the store, so tests prepare keys and options first, then write the object and look at the
 * raw items or at a second object. For the round trip, one helper moves values away from their
 * defaults and another turns an object into a list of text lines to compare. The accessor test
 * works on the shared object instead and restores it at the end.
 */
#include "PreferenceStore.h"
#include "jp/SceneOptions.h"
#include "platform/win/CommaLocale.h"
#include "qg/Util.h"
#include "wbx/Options.h"
#include "wbx/Path.h"
#include "win/Format.h"

#include <cstdio>
#include <fstream>

namespace {

using Prefs = TNxDisplayPreferences;

/// Every value that the stored form keeps, as text, so that two objects compare value by value.
std::vector<std::wstring> Stored(Prefs& p) {
    std::vector<std::wstring> v;
    // Nine significant digits tell any two different floats apart. Doubles that differ beyond the
    // ninth digit look equal here, so an exact check of a double has to be made separately.
    auto add = [&v](const wchar_t* name, const auto& value) { v.push_back(WinFormat(L"%s=%.9g", name, value)); };
    auto text = [&v](const wchar_t* name, const WBxString16& value) {
        v.push_back(WinFormat(L"%s=%s", name, value.c_str()));
    };
    auto color = [&add](const wchar_t* name, const QGxColor& c) {
        add(name, c.r), add(name, c.g), add(name, c.b), add(name, c.a);
    };
    add(L"chordal", p.GetChordalDeviationInHalfPixels());
    add(L"active dimming", p.GetActiveHiddenEdgeDimming());
    add(L"enabled opacity", p.GetEnabledOpaquePercentage());
    add(L"background opacity", p.GetBackgroundOpaquePercentage());
    add(L"flag16", p.IsActiveDisplayStyleOn(Prefs::eDisplayFlag16));
    add(L"flag21", p.IsEnabledDisplayStyleOn(Prefs::eDisplayFlag21));
    add(L"general6", p.IsGeneralDisplayStyleOn(Prefs::eGeneralFlag6));
    add(L"frame rate", p.GetMinShowPartsFrameRate());
    color(L"active edge", p.GetActiveAlternateEdgeColor());
    color(L"enabled edge", p.GetEnabledAlternateEdgeColor());
    text(L"default font", p.GetDefaultFont());
    text(L"stroke fonts", p.GetStrokeFontList());
    add(L"lod spacing", p.GetLODSpacingFactor());
    add(L"dynamic lod", p.GetDynamicLODFactor());
    add(L"incr", p.GetIncrInvalidateThresh());
    add(L"full lod", p.GetMinFullLODFrameRate());
    add(L"face diameter", p.GetMinFaceDiameterFactor());
    add(L"face width", p.GetMinFaceWidthFactor());
    add(L"loop diameter", p.GetMinLoopDiameterFactor());
    add(L"circle segments", p.GetMinCircleSegments());
    add(L"wrap tolerance", p.GetMinIcosaWrapTolerance());
    for (double limit : p.GetIcosaWrapLimits())
        add(L"wrap limit", limit);
    add(L"part extent", p.GetMinShowPartExtent());
    add(L"faceting", p.GetFacetingOptions());
    add(L"capping", p.GetCappingFaceOptions());
    add(L"magnification", p.GetMaxFacetingMagnification());
    add(L"camera", p.GetCameraTransitionTime());
    add(L"indicator", p.GetShow3DIndicator());
    add(L"labels", p.GetShow3DIndicatorLabels());
    add(L"hidden line", p.GetHiddenLinePattern());
    add(L"construction font", p.GetConstructionLineFont());
    add(L"construction scale", p.GetConstructionLineScale());
    add(L"depth offset", p.GetWireframeDepthOffsetL());
    add(L"ole size", p.GetMaxOLERenderSize());
    add(L"ole ratio", p.GetMinOLETextureRatio());
    add(L"raster quality", p.GetDrawingRasterQuality());
    // Repeated names are fine: lines are compared by position, and the order of the calls is
    // fixed.
    for (int i = 0; i <= Prefs::GetMaxScaleIndex(); ++i)
        add(L"scale", p.GetAppOptionScreenSpaceScale(i));
    add(L"triad", p.GetTriadSizeScale());
    add(L"coalesce", p.GetMeshCoalesceOptions());
    for (int bit = 0; bit < 6; ++bit)
        add(L"view command", p.GetViewCommandOption(bit));
    add(L"shadow options", p.GetShadowOption(3));
    add(L"font size", p.GetApplicationFontSize());
    add(L"image export", p.GetImageExportOptions());
    add(L"thumbnail", p.GetThumbnailOptions());
    add(L"display list", p.GetDisplayListOptions());
    add(L"decal size", p.GetMinDecalTextureSize());
    add(L"decal dpi", p.GetOLEDecalTextureDpi());
    add(L"decal options", p.GetDecalTextureOptions());
    add(L"wheel", p.GetWheelZoomSpeed());
    add(L"selection", p.GetSelectionOptions());
    add(L"dots", p.GetCoincidentDotVis());
    add(L"constraints", p.GetConstraintVis());
    add(L"background picture", p.GetDisplayBkgPic());
    add(L"projection", p.GetProjectionType());
    add(L"rendering", p.GetRenderingMode());
    add(L"from document", p.IsVisualStyleFromDoc());
    add(L"inactive shaded", p.EnableInactiveComponentShaded());
    add(L"inactive opacity", p.GetInactiveComponentShadedOpqPercent());
    add(L"inactive edges", p.EnableInactiveComponentEdges());
    color(L"inactive edge", p.GetInactiveComponentEdgeColor());
    add(L"shadow map", p.GetShadowMapSize());
    add(L"minimum rotation", p.IsViewMinimumRotation());
    add(L"no auto refacet", p.GetDisableAutoRefaceting());
    add(L"refacet faces", p.GetRefacetAllFaces());
    add(L"refacet bodies", p.GetRefacetAllBodies());
    add(L"refacet timeout", p.GetRefacetingTimeout());
    add(L"scene refacet timeout", p.GetSceneRefacetingTimeout());
    add(L"filled region", p.GetDrawViewFrontOfFilledRegion());
    add(L"2d retained", p.GetUse2DRetained());
    add(L"id buffer", p.GetUseDrawingRetainedIDBuffer());
    add(L"visual style type", p.GetVisualStyle().GetRenderingMode());
    add(L"visual style weight", p.GetVisualStyle().IllustrationLineWeight());
    return v;
}

/// Changes every value that the stored form keeps to something other than its default.
void ChangeEverything(Prefs& p) {
    // A stored value needs a line both here and in `Stored`. Left at its default here, it would
    // pass the round trip even if it were never written, because a new object starts with the same
    // default.
    p.SetChordalDeviationInHalfPixels(4);
    p.SetActiveHiddenEdgeDimming(40);
    p.SetEnabledOpaquePercentage(33);
    p.SetBackgroundOpaquePercentage(12);
    p.SetActiveDisplayStyle(Prefs::eDisplayFlag16, false);
    p.SetEnabledDisplayStyle(Prefs::eDisplayFlag21, false);
    p.SetGeneralDisplayStyle(Prefs::eGeneralFlag6, false);
    p.SetMinShowPartsFrameRate(0.58);
    p.SetActiveAlternateEdgeColor(QGxColor(0.25f, 0.5f, 0.75f, 1.0f));
    p.SetEnabledAlternateEdgeColor(QGxColor(0.125f, 0.375f, 0.625f, 0.5f));
    p.SetDefaultFont(L"DejaVu Serif");
    p.SetStrokeFontList(L"a;b;c");
    p.SetLODSpacingFactor(4.5);
    p.SetDynamicLODFactor(1.5);
    p.SetIncrInvalidateThresh(0.7);
    p.SetMinFullLODFrameRate(12.5);
    p.SetMinFaceDiameterFactor(0.1);
    p.SetMinFaceWidthFactor(0.2);
    p.SetMinLoopDiameterFactor(0.3);
    p.SetMinCircleSegments(16);
    p.SetMinIcosaWrapTolerance(0.01);
    // The limits are stored as one text with commas between them. The fraction in 25.5 matters
    // under a comma locale: written as "25,5" it would be read back as two limits.
    const double limits[3] = {25.5, 150.0, 600.0};
    p.SetIcosaWrapLimits(limits);
    p.SetMinShowPartExtent(3.5);
    p.SetFacetingOptions(0x42);
    p.SetCappingFaceOptions(2);
    p.SetMaxFacetingMagnification(50.0);
    p.SetCameraTransitionTime(0.57);
    p.SetShow3DIndicator(false);
    p.SetShow3DIndicatorLabels(false);
    p.SetHiddenLinePattern(0x0F0F);
    p.SetConstructionLineFont(0x5555);
    p.SetConstructionLineScale(4);
    p.SetWireframeDepthOffsetL(2.0);
    p.SetMaxOLERenderSize(1024);
    p.SetMinOLETextureRatio(0.5);
    p.SetDrawingRasterQuality(0.5);
    p.SetAppOptionScreenSpaceScale(0, 1.25);
    p.SetAppOptionScreenSpaceScale(1, 1.75);
    p.SetTriadSizeScale(2.0);
    p.SetMeshCoalesceOptions(50);
    p.SetZoomToCursor(false);
    // Turned round instead of set to a fixed value, so that it differs from whatever the object
    // started with.
    p.SetReverseZoomDirection(!p.GetReverseZoomDirection());
    p.SetConstrainedOrbit(true);
    p.SetTrackSelection(true);
    p.SetShadowOption(3, true);
    p.SetApplicationFontSize(9);
    p.SetImageExportOptions(0);
    p.SetThumbnailOptions(2);
    p.SetDisplayListOptions(0x30);
    p.SetMinDecalTextureSize(64);
    p.SetOLEDecalTextureDpi(150.0);
    p.SetDecalTextureOptions(0x13);
    p.SetWheelZoomSpeed(1.5);
    p.SetSelectionOptions(true);
    p.SetCoincidentDotVis(true);
    p.SetConstraintVis(false);
    p.SetDisplayBkgPic(false);
    p.SetProjectionType(1);
    p.SetRenderingMode(2);
    p.IsVisualStyleFromDoc(false);
    p.EnableInactiveComponentShaded(false);
    p.SetInactiveComponentShadedOpqPercent(60);
    p.EnableInactiveComponentEdges(true);
    // Green is a whole 8-bit level because the options keep this colour as bytes, cut down. A
    // plain 0.5 would come back as 127/255 and spoil the comparison.
    p.SetInactiveComponentEdgeColor(QGxColor(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    p.SetShadowMapSize(1024);
    p.SetViewMinimumRotation(false);
    p.SetDisableAutoRefaceting(true);
    // Also turns on refaceting of all faces, which has no line of its own here.
    p.SetRefacetAllBodies(true);
    p.SetRefacetingTimeout(100);
    p.SetSceneRefacetingTimeout(200);
    p.SetDrawViewFrontOfFilledRegion(true);
    p.SetUse2DRetained(false);
    p.SetUseDrawingRetainedIDBuffer(true);
    p.GetVisualStyle().SetRenderingMode(9);
    p.GetVisualStyle().IllustrationLineWeight(3.0f);
}

class DisplayPreferencesTest : public PreferenceStoreTest {};

// The values an object has right after installation, read from the store without an alert. They
// are the reference for the other tests, which change single items and look for a difference from
// these.
TEST_F(DisplayPreferencesTest, FreshInstallationHasTheDefaults) {
    Install();
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    EXPECT_TRUE(m_alerts.empty());
    EXPECT_EQ(p->GetChordalDeviationInHalfPixels(), 1);
    EXPECT_EQ(p->GetChordalDeviationInPixels(), 0.5);
    EXPECT_TRUE(p->IsGeneralDisplayStyleOn(Prefs::eGeneralFlag6));
    EXPECT_EQ(p->GetActiveHiddenEdgeDimming(), 0x46);
    EXPECT_EQ(p->GetEnabledOpaquePercentage(), 0x19);
    EXPECT_EQ(p->GetBackgroundOpaquePercentage(), 0x0F);
    EXPECT_TRUE(p->IsActiveDisplayStyleOn(Prefs::eDisplayFlag19));
    EXPECT_TRUE(p->IsBackgroundDisplayStyleOn(0x200000));
    EXPECT_EQ(p->GetMinShowPartsFrameRate(), 8.0);
    EXPECT_EQ(p->GetCameraTransitionTime(), 0.35);
    EXPECT_EQ(p->GetLODSpacingFactor(), 3.0);
    EXPECT_EQ(p->GetIcosaWrapLimits()[2], 500.0);
    // The default includes the enhanced mesh mask. A later test stores the bare 0x42 to see what
    // its absence does.
    EXPECT_EQ(p->GetFacetingOptions(), JPxSceneOptions::kEnhancedMeshesOptionMask | 0x42);
    EXPECT_EQ(p->GetHiddenLinePattern(), 0x3FF);
    EXPECT_EQ(p->GetConstructionLineFont(), 0xAAAA);
    EXPECT_EQ(p->GetMaxOLERenderSize(), 1536);
    EXPECT_EQ(p->GetPrintDisplayResRatio(), 1.0);
    EXPECT_EQ(p->GetScreenSpaceScale(), 1.0); // the options' scale defaults to the field, not to 0
    EXPECT_EQ(p->GetDecalTextureOptions(), 0x2013u);
    EXPECT_TRUE(p->GetZoomToCursor());
    EXPECT_EQ(p->GetApplicationFontSize(), 8);
    EXPECT_TRUE(p->GetDisplayBkgPic());
    EXPECT_TRUE(p->IsVisualStyleFromDoc());
    EXPECT_EQ(p->GetInactiveComponentShadedOpqPercent(), 25u);
    EXPECT_EQ(p->GetInactiveComponentEdgeColor(), QGxColor(0, 0, 0, 1));
    EXPECT_EQ(p->GetRefacetingTimeout(), 900u);
    EXPECT_TRUE(p->GetUse2DRetained());
    EXPECT_EQ(p->GetActualImageScale(0), 0.0);
    // Compared with a newly made style, so a changed default in that class needs no edit here.
    EXPECT_EQ(p->GetVisualStyle().GetRenderingMode(), TNxVisualStyle().GetRenderingMode());
    EXPECT_NEAR(p->GetVisualStyle().IllustrationOneFaceColor().g, 165 / 255.0f, 1e-6);
    EXPECT_FALSE(p->GetTextureDir().IsEmpty());
}

TEST_F(DisplayPreferencesTest, SecondWriteAndReadChangeNothingUnderACommaLocale) {
    Install();
    // In force until the end of the test, so that writing, reading and the text of `Stored` all
    // happen under it.
    const CommaLocale comma;
    char runtime[8];
    // Formatted by the C runtime, whose locale may have no comma on a machine without a suitable
    // one. The check below therefore accepts either form, as long as it agrees with what `comma`
    // reports. Where the build supplied its own locale, the comma is required.
    std::snprintf(runtime, sizeof runtime, "%.1f", 0.5);
#ifdef TND_TEST_LOCALES
    if (std::filesystem::exists(TND_TEST_LOCALES "/de_DE.UTF-8/LC_NUMERIC")) {
        EXPECT_TRUE(comma.RuntimeHasComma()) << "the comma locale the build made is not in force";
    }
#endif
    EXPECT_STREQ(runtime, comma.RuntimeHasComma() ? "0,5" : "0.5"); // the locale really is in force
    const auto key = TestKey::Preferences();
    auto first = TNxPreferencesTestAccess::Make<Prefs>();
    ChangeEverything(*first);
    ASSERT_TRUE(first->Write(key->Get()).IsOk());
    auto second = TNxPreferencesTestAccess::Make<Prefs>();
    const std::vector<std::wstring> once = Stored(*second);
    EXPECT_EQ(once, Stored(*first)) << "the first cycle keeps every value";
    // Uses the same object each time, so an error that grows with each write and read would show
    // as a difference from the first result.
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(second->Write(key->Get()).IsOk());
        second->Read(key->Get());
        EXPECT_EQ(Stored(*second), once) << "cycle " << cycle;
    }
    // `Stored` compares nine digits; these two compare the whole double, and neither 0.58 nor 0.57
    // has an exact binary form.
    EXPECT_EQ(second->GetMinShowPartsFrameRate(), 0.58);
    EXPECT_EQ(second->GetCameraTransitionTime(), 0.57);

    // The options keep the edge colour as 8-bit levels, cut down: green 0.5 is 127.
    second->SetInactiveComponentEdgeColor(QGxColor(1.0f, 0.5f, 0.0f, 1.0f));
    ASSERT_TRUE(second->Write(key->Get()).IsOk());
    // Red is the lowest byte: 255 is 0xFF, green 0.5 * 255 = 127.5 is cut to 127 or 0x7F, and blue
    // is 0.
    EXPECT_EQ(WBxGetOptionSettings()->GetGroup(L"Display").Get(L"InactiveComponentEdgeColor", std::int32_t{0}),
              0x00007FFF);
}

TEST_F(DisplayPreferencesTest, StoredValuesAreConvertedOnTheWay) {
    Install();
    const auto key = TestKey::Preferences();
    {
        const auto display = TestKey::Create(key->Get(), L"Display");
        // Out of range on purpose. Reading raises the spacing to 1.0, and the write below puts the
        // corrected value in the store; the print ratio of 3.0 is likewise written back as 1.0.
        ASSERT_TRUE(WBxPref_Reg::Write(display->Get(), L"LOD Spacing Factor", 0.5).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(display->Get(), L"Print Display Res Ratio", 3.0).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(display->Get(), L"Faceting Options", DWORD{0x42}).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(display->Get(), L"RefinementMode", DWORD{0xFF}).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(display->Get(), L"Gift Wrap Screen Limits", L"30,40").IsOk());
    }
    WBxOptionGroup group = WBxGetOptionSettings()->GetGroup(L"Application");
    ASSERT_TRUE(group.Set(L"ApplicationFontSize", std::int32_t{12}).IsOk());
    // True beforehand, so that the check below can see the read turn it off: the stored faceting
    // options are the bare 0x42 without the default's enhanced mesh mask. The setting belongs to
    // the scene options and not to this object.
    JPxSceneOptions::SetUseEnhancedMeshesOnMigrate(true);
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    EXPECT_EQ(p->GetLODSpacingFactor(), 1.0);
    EXPECT_FALSE(JPxSceneOptions::GetUseEnhancedMeshesOnMigrate());
    // A stored size outside the accepted range is not kept: 12 is read as 9, and the 3 stored at
    // the end of the test as 8.
    EXPECT_EQ(p->GetApplicationFontSize(), 9);
    EXPECT_TRUE(p->GetRefacetAllBodies());
    EXPECT_EQ(p->GetIcosaWrapLimits()[0], 30.0);
    EXPECT_EQ(p->GetIcosaWrapLimits()[1], 40.0);
    EXPECT_EQ(p->GetIcosaWrapLimits()[2], 500.0); // not in the text: kept
    ASSERT_TRUE(p->Write(key->Get()).IsOk());
    const auto display = TestKey::Create(key->Get(), L"Display");
    double stored = 0.0;
    ASSERT_TRUE(WBxPref_Reg::Read(display->Get(), L"LOD Spacing Factor", stored).IsOk());
    EXPECT_EQ(stored, 1.0);
    ASSERT_TRUE(WBxPref_Reg::Read(display->Get(), L"Print Display Res Ratio", stored).IsOk());
    EXPECT_EQ(stored, 1.0);
    // Starts from the stored 0xFF: its low three bits are 7, and clearing bit 0, as the options
    // say, leaves 6.
    DWORD mode = 0;
    ASSERT_TRUE(WBxPref_Reg::Read(display->Get(), L"RefinementMode", mode).IsOk());
    EXPECT_EQ(mode, 6u); // low three bits, then bit 0 from the options

    ASSERT_TRUE(group.Set(L"ApplicationFontSize", std::int32_t{3}).IsOk());
    p->Read(key->Get());
    EXPECT_EQ(p->GetApplicationFontSize(), 8);
}

// One option stands for two settings. One half pixel is quality 0 with enhanced meshes and 1
// without; 2 and 4 half pixels are 2 and 3. Three half pixels match no quality and are written as
// 0. The way back is checked with quality 3, which gives 4 half pixels, or 2.0 pixels.
TEST_F(DisplayPreferencesTest, MeshQualityAndChordalDeviation) {
    Install();
    const auto key = TestKey::Preferences();
    WBxOptionGroup group = WBxGetOptionSettings()->GetGroup(L"Display");
    const struct {
        int halfPixels;
        bool enhanced;
        std::int32_t quality;
    } cases[] = {{1, true, 0}, {1, false, 1}, {2, false, 2}, {4, false, 3}, {3, false, 0}};
    for (const auto& c : cases) {
        auto p = TNxPreferencesTestAccess::Make<Prefs>();
        p->SetChordalDeviationInHalfPixels(c.halfPixels);
        // Set after the object is made, because reading the store can change this process-wide
        // setting.
        JPxSceneOptions::SetUseEnhancedMeshesOnMigrate(c.enhanced);
        ASSERT_TRUE(p->Write(key->Get()).IsOk());
        EXPECT_EQ(group.Get(L"MeshQuality", std::int32_t{-1}), c.quality) << c.halfPixels;
    }
    ASSERT_TRUE(group.Set(L"MeshQuality", std::int32_t{3}).IsOk());
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    EXPECT_EQ(p->GetChordalDeviationInHalfPixels(), 4);
    EXPECT_EQ(p->GetChordalDeviationInPixels(), 2.0);
    // With this debug number at 1 the getter answers 16.0, although the stored deviation is
    // unchanged. It is set to 0 again because it applies to the whole process.
    WBxUtil::SetDebugNumber(9, 1);
    EXPECT_EQ(p->GetChordalDeviationInPixels(), 16.0);
    WBxUtil::SetDebugNumber(9, 0);
}

TEST(DisplayPreferenceAccessors, KeepTheirValuesInRange) {
    Prefs& p = *Prefs::GetDisplayPreferences();
    // The accessors work on the shared object, so its state is copied here and assigned back in
    // the last line. The checks between are EXPECTs, which do not return early, so the restore is
    // reached.
    const Prefs saved = p;
    // The setter refuses a spacing below 1 and keeps the old value, whereas a stored 0.5 is raised
    // to 1.0 when read.
    p.SetLODSpacingFactor(0.5);
    EXPECT_EQ(p.GetLODSpacingFactor(), saved.GetLODSpacingFactor());
    p.SetUIScaleFactor(2.0);
    EXPECT_EQ(p.GetScreenSpaceScale(3), 2.0);
    EXPECT_EQ(p.GetScreenSpaceScale(-1), 2.0);
    // There is no entry 5: the 9.0 is dropped, and the getter answers 1.0 for an index outside the
    // table. That is also why the screen space scale for -1 is just the interface factor of 2.0.
    p.SetAppOptionScreenSpaceScale(5, 9.0);
    EXPECT_EQ(p.GetAppOptionScreenSpaceScale(5), 1.0);
    EXPECT_FALSE(p.SetApplicationFontSize(10));
    // Windows face names hold 31 characters and a terminator, so 32 letters are one too many.
    EXPECT_FALSE(p.SetApplicationFont(WBxString16(std::wstring(32, L'a'))));
    EXPECT_FALSE(p.SetApplicationFont(L""));

    p.SetActiveHiddenEdgeDimming(40);
    EXPECT_EQ(p.GetEnabledHiddenEdgeDimming(), 40);
    // Percentages stay inside their byte: the flags above them are untouched.
    const bool flag = p.IsEnabledDisplayStyleOn(Prefs::eDisplayFlag21);
    // Each percentage shares an integer with other bits, so it is limited to 0 to 255. Unlimited,
    // 300 is 0x12C and would set a bit above its byte. The later checks confirm that changing the
    // dimming leaves the opacity and the flag alone.
    p.SetEnabledOpaquePercentage(300);
    EXPECT_EQ(p.GetEnabledOpaquePercentage(), 255);
    p.SetEnabledHiddenEdgeDimming(-5);
    EXPECT_EQ(p.GetEnabledHiddenEdgeDimming(), 0);
    EXPECT_EQ(p.IsEnabledDisplayStyleOn(Prefs::eDisplayFlag21), flag);
    EXPECT_EQ(p.GetEnabledOpaquePercentage(), 255);

    // The two settings are tied: refaceting all bodies implies all faces, and turning faces off
    // turns bodies off too.
    p.SetRefacetAllBodies(true);
    EXPECT_TRUE(p.GetRefacetAllFaces());
    p.SetRefacetAllFaces(false);
    EXPECT_FALSE(p.GetRefacetAllFaces());
    EXPECT_FALSE(p.GetRefacetAllBodies());
    p.SetPrintDisplayResRatio(3.0);
    EXPECT_EQ(p.GetPrintDisplayResRatio(), 1.0);
    p = saved;
}

TEST_F(DisplayPreferencesTest, ApplicationFontMustBeAnAcceptableTrueTypeFamily) {
    Install();
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    std::set<WBxString16> fonts;
    Prefs::GetValidApplicationFonts(&fonts);
    // Windows lists the vertical forms of some fonts under names that begin with "@"; these must
    // not be offered.
    for (const WBxString16& font : fonts)
        EXPECT_FALSE(font.Left(1) == WBxString16(L"@"));
    if (fonts.empty())
        GTEST_SKIP() << "no TrueType fonts installed";
    const WBxString16 font = *fonts.begin();
    EXPECT_TRUE(p->SetApplicationFont(font));
    EXPECT_EQ(p->GetApplicationFont(), font);
    // An unknown family is refused, and the font accepted before stays in place.
    EXPECT_FALSE(p->SetApplicationFont(L"No Such Family Anywhere"));
    EXPECT_EQ(p->GetApplicationFont(), font);
}

TEST_F(DisplayPreferencesTest, EmptyRegistryAlertsAndRefusesToWrite) {
    TestKey::Preferences();
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    EXPECT_EQ(m_alerts.size(), 1u);
    EXPECT_TRUE(AlertSays(0, L"display preferences", L"DisplayPreferenceStorage.cpp"));
    // The constructor validates again, so that registration can write.
    EXPECT_TRUE(TNxPreferencesTestAccess::IsValid(*p));
    const auto key = TestKey::Preferences();
    // An explicit read of the empty store alerts again and, unlike the constructor, leaves the
    // object invalid, so the next write is refused. The reregister run may write all the same, and
    // the read after it finds its items and adds no alert.
    p->Read(key->Get());
    EXPECT_EQ(m_alerts.size(), 2u);
    EXPECT_EQ(p->Write(key->Get()).Code(), Prefs::kInvalidPreferences);
    WBxRegister::SetRun(WBxRegister::ERun::kReregister);
    EXPECT_TRUE(p->Write(key->Get()).IsOk());
    p->Read(key->Get());
    EXPECT_EQ(m_alerts.size(), 2u);
}

TEST_F(DisplayPreferencesTest, ViewingCommandsFollowTheEdition) {
    const struct {
        WBxUtil::EEdition edition;
        std::uint32_t bits;
    } cases[] = {{WBxUtil::EEdition::kStandard, 3}, {WBxUtil::EEdition::kX, 3}, {WBxUtil::EEdition::kClassic, 5}};
    for (const auto& c : cases) {
        WBxUtil::SetEdition(c.edition);
        const auto p = TNxPreferencesTestAccess::Make<Prefs>(); // an empty store: only the constructor's values
        std::uint32_t bits = 0;
        // Collects the options into one number, so that an unexpected bit shows up too: 3 is bits
        // 0 and 1, and 5 is bits 0 and 2.
        for (int bit = 0; bit < 32; ++bit)
            bits |= std::uint32_t{p->GetViewCommandOption(bit)} << bit;
        EXPECT_EQ(bits, c.bits) << "edition " << static_cast<int>(c.edition);
    }
    // The edition is process-wide; later tests expect the standard one.
    WBxUtil::SetEdition(WBxUtil::EEdition::kStandard);
}

TEST_F(DisplayPreferencesTest, FailedWritesAreReported) {
    Install();
    const auto key = TestKey::Preferences();
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    p->SetWheelZoomSpeed(3.0);
    Break();
    EXPECT_EQ(p->Write(key->Get()).Code(), Prefs::kWriteFailed);
    Mend();
    // Stores the pending wheel speed before the next step. Otherwise the second failure could come
    // from the preferences' own values and not from the visual style.
    ASSERT_TRUE(p->Write(key->Get()).IsOk());

    // Only the visual style has changed: its failure is the answer.
    p->GetVisualStyle().ExtraAlpha(0.25f);
    Break();
    EXPECT_EQ(p->Write(key->Get()).Code(), TNxVisualStyle::kWriteFailed);
    Mend();
}

// Registration has to write the defaults, so a broken store turns into a COM failure code. Once
// the store works again, the reregister run lets it write although nothing was installed before.
TEST_F(DisplayPreferencesTest, RegistrationFailsWithoutAWritableStore) {
    Break();
    EXPECT_EQ(DllRegisterServer(), E_FAIL);
    Mend();
    WBxRegister::SetRun(WBxRegister::ERun::kReregister);
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

TEST_F(DisplayPreferencesTest, FreshInstallationStoresTheBackgroundPicture) {
    TestKey::Create(TestKey::Preferences()->Get(), L"Display");
    // The "Display" key exists but is empty. No write is called afterwards, so the item read below
    // was stored while this object was being made.
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    const auto display = TestKey::Create(TestKey::Preferences()->Get(), L"Display");
    bool stored = false;
    ASSERT_TRUE(WBxPref_Reg::Read(display->Get(), L"Mainframe Background", stored).IsOk());
    EXPECT_TRUE(stored);
    // Without a stored item the options keep the field's own scale, so markers keep their size.
    EXPECT_EQ(p->GetAppOptionScreenSpaceScale(), 1.0);
}

} // namespace

namespace {

TEST_F(DisplayPreferencesTest, FontsComeFromTheResourceLibrary) {
    std::set<WBxString16> fonts;
    Prefs::GetValidApplicationFonts(&fonts);
    if (fonts.empty())
        GTEST_SKIP() << "no TrueType fonts installed";
    const auto folder = Folder() / "resources";
    std::filesystem::create_directories(folder);
    {
        // Each line is a message id and its text: the application font, its size and the stroke
        // fonts. The font is taken from the valid list because any other would be refused, and the
        // size 9 differs from the usual 8. The block closes the file before the library is read.
        std::ofstream messages(folder / "HvRes.msg");
        messages << "0x60150559 " << fonts.begin()->ToUtf8() << "\n0x6015055A 9\n0x60050198 simplex;txt\n";
    }
    const WBxString16 previous = WBxUtil::GetResourceFolder();
    // The folder is process-wide, so it is changed just for the construction and put back before
    // the checks. The values must therefore have been taken by the constructor, which also passes
    // the stroke fonts on to the graphics library's own preferences.
    WBxUtil::SetResourceFolder(WBxString16::FromUtf8(folder.string()));
    auto p = TNxPreferencesTestAccess::Make<Prefs>();
    WBxUtil::SetResourceFolder(previous);
    EXPECT_EQ(p->GetApplicationFont(), *fonts.begin());
    EXPECT_EQ(p->GetStrokeFontList(), WBxString16(L"simplex;txt"));
    EXPECT_EQ(QGxUtil::GetPreferences().GetDisplayPreferences().GetStrokeFontList(), WBxString16(L"simplex;txt"));
    EXPECT_EQ(p->GetApplicationFontSize(), 9);
}

} // namespace
