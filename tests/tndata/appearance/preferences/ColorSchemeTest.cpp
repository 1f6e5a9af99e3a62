/*
 * Checks how colour schemes get their values from built-in defaults, registry keys and the option
 * settings, and how the preferences object holding them chooses, writes and re-reads the current
 * one. The first two tests need no store; the rest use a fixture that adds scheme keys below
 * "ColorSchemes\Schemes". Keys and options must be in place before a preferences object is made,
 * because construction reads them. The built-in scheme sits at index 0 of the list, so the
 * registry scheme with stored number n is found at index n + 1.
 */
#include "appearance/preferences/ColorScheme.h"

#include "PreferenceStore.h"
#include "appearance/preferences/ColorSchemePreferences.h"
#include "qg/DriverSettings.h"
#include "qg/Util.h"
#include "wbx/Message.h"
#include "wbx/Options.h"

namespace {

// Takes the bytes apart by shifting and divides by 255, so 0x002142 becomes 0, 33/255 and 66/255.
// Alpha is a separate argument, and bits above the low 24 are ignored.
QGxColor Hex(std::uint32_t rrggbb, float alpha) {
    return QGxColor(((rrggbb >> 16) & 0xFF) / 255.0f, ((rrggbb >> 8) & 0xFF) / 255.0f, (rrggbb & 0xFF) / 255.0f, alpha);
}
// Expected where a scheme has no colour to offer: the built-in work feature colour, text that is
// not a colour, and the colours checked on a scheme whose key does not exist.
const QGxColor kTransparentBlack(0.0f, 0.0f, 0.0f, 0.0f);

TEST(ColorScheme, BuiltInSchemeHasTheFactoryColours) {
    const FWxColorScheme scheme;
    EXPECT_EQ(scheme.GetSchemeName(), WBxString16(L"InternalDefault"));
    EXPECT_TRUE(scheme.GetKeyName().IsEmpty());
    EXPECT_EQ(scheme.GetScreenColor(), Hex(0x002142, 1.0f));
    EXPECT_EQ(scheme.GetTertiarySelectColor(), Hex(0xc80096, 1.0f));
    EXPECT_EQ(scheme.GetElasticFillColor(), Hex(0xd4d4d4, 0.15f));
    EXPECT_EQ(scheme.GetWorkFeatureColor(), kTransparentBlack);
    EXPECT_EQ(scheme.GetWorkPlaneColor(), Hex(0x197da0, 0.1f));
    // The back colour is derived from the plane and screen colours, but the built-in scheme then
    // gives it the plane's alpha of 0.1. A scheme read from a key is compared further down without
    // that last step.
    QGxColor back = QGxUtil::MakeRelatedColor(scheme.GetWorkPlaneColor(), scheme.GetScreenColor(), 1.0f, 0.25f, 0.75f);
    back.SetAlpha(0.1f);
    EXPECT_EQ(scheme.GetWorkPlaneBackColor(), back);
    EXPECT_EQ(scheme.GetBBoxEdgeColor(), QGxColor::notAColor);
    EXPECT_EQ(scheme.GetTSplineWeightVertexColor(), Hex(0xff0000, 1.0f));
    EXPECT_EQ(scheme.GetTSplineLightVertexColor(), Hex(0xffffff, 1.0f));
    EXPECT_EQ(scheme.GetZeltdraftForegroundColor(), QGxColor(0, 0, 0, 1));
    EXPECT_EQ(scheme.GetThinLineWidth(), 1);
    EXPECT_EQ(scheme.GetThickLineWidth(), 2);
    EXPECT_EQ(scheme.GetSelectLineWidth(), 2);
    EXPECT_EQ(scheme.GetAmCommonHighlightOpts(), 26u);
    EXPECT_EQ(scheme.GetAmCompHighlightOptions(), 18u);
    EXPECT_EQ(scheme.GetPmFaceSelHighlightOpts(), 25u);
    EXPECT_EQ(scheme.GetTranslucencyForCompHighlight(), 1.0f);
    EXPECT_FALSE(scheme.IsEnhancedHighlightingEnabled());
}

// The foreground is opaque white on a dark sheet and opaque black otherwise, with the limit at
// luma 0.5. The case 0x6060af tells luma from a plain middle value: its largest and smallest
// channels average about 0.53, which would count as light, while its luma is about 0.41. The black
// sheet with alpha 0.2 shows that the sheet's alpha has no part in the choice.
TEST(ColorScheme, ForegroundFollowsTheLumaOfTheSheet) {
    const struct {
        QGxColor sheet;
        float foreground;
    } cases[] = {
        {QGxColor(0.5f, 0.5f, 0.5f, 1.0f), 0.0f}, // luma exactly 0.5 is not dark
        {Hex(0x6060af, 1.0f), 1.0f},              // luma about 0.41
        {QGxColor(0.0f, 0.0f, 0.0f, 0.2f), 1.0f},
        {QGxColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f},
    };
    for (const auto& c : cases) {
        // A new scheme for each case, so that no result can come from the sheet colour set before
        // it.
        FWxColorScheme scheme;
        scheme.Set2DSheetColor(c.sheet);
        EXPECT_EQ(scheme.Get2DSheetColor(), c.sheet);
        EXPECT_EQ(scheme.GetZeltdraftForegroundColor(), QGxColor(c.foreground, c.foreground, c.foreground, 1.0f))
            << c.sheet.r << "," << c.sheet.g << "," << c.sheet.b;
    }
}

// Adds named scheme keys to the store that the base fixture provides. Tests create the keys they
// need below the key from `Schemes()`, then build a scheme or a whole preferences object from
// them.
class ColorSchemeStoreTest : public PreferenceStoreTest {
protected:
    /// The "Schemes" key, created.
    std::unique_ptr<TestKey> Schemes() {
        // Kept in a member so that the parent's TestKey outlives this call. A later call opens the
        // new parent before the old one is released.
        m_preferences = TestKey::Preferences();
        return TestKey::Create(m_preferences->Get(), L"ColorSchemes\\Schemes");
    }
    // A failed ASSERT returns from this helper alone, so the test that called it still runs on and
    // the failure is recorded here.
    static void Text(HKEY key, const wchar_t* name, const wchar_t* text) {
        ASSERT_TRUE(WBxPref_Reg::Write(key, name, text).IsOk());
    }
    std::unique_ptr<TestKey> m_preferences;
};

// Follows one scheme through three kinds of name: a key that exists, a name without a key, and a
// name that is a number. The existing key leaves most colours out, which shows which of them have
// defaults of their own and which stay transparent black.
TEST_F(ColorSchemeStoreTest, RegistrySchemeStartsTransparentAndDerivesTheWorkColours) {
    const auto schemes = Schemes();
    {
        const auto dark = TestKey::Create(schemes->Get(), L"Dark");
        // Source of the derived work colours: the plane keeps the alpha 0.3, while its edge, the
        // axis and the point take the same grey with alpha 1.
        Text(dark->Get(), L"WorkFeatureColor", L"0.5,0.5,0.5,0.3");
        // The alpha 0.4 matters here: it comes back below as the translucency for component
        // highlighting.
        Text(dark->Get(), L"PrimarySelectColor", L"1,0,0,0.4");
        Text(dark->Get(), L"ScreenColor", L"0.25,0.5,0.75"); // three numbers: alpha keeps its 0
        Text(dark->Get(), L"GridColor", L"garbage");
    }
    const FWxColorScheme scheme(schemes->Get(), L"Dark");
    EXPECT_EQ(scheme.GetSchemeName(), WBxString16(L"Dark"));
    EXPECT_EQ(scheme.GetKeyName(), WBxString16(L"Dark"));
    EXPECT_EQ(scheme.GetSchemeNumber(), 0);
    EXPECT_EQ(scheme.GetSickColor(), kTransparentBlack);
    EXPECT_EQ(scheme.GetGridColor(), kTransparentBlack);
    // These two are absent from the key as well, yet have defaults, unlike the sick colour above.
    // The defaults depend on the key being there: the scheme without one has a transparent
    // supplemental colour.
    EXPECT_EQ(scheme.GetSupplementalSelectColor(), Hex(0x14fa14, 1.0f));
    EXPECT_EQ(scheme.GetConstructionFaceColor(), Hex(0xffff00, 0.2f));
    EXPECT_EQ(scheme.GetBBoxEdgeColor(), QGxColor::notAColor);
    EXPECT_EQ(scheme.GetScreenColor(), QGxColor(0.25f, 0.5f, 0.75f, 0.0f));
    EXPECT_EQ(scheme.GetWorkPlaneColor(), QGxColor(0.5f, 0.5f, 0.5f, 0.3f));
    EXPECT_EQ(scheme.GetWorkPlaneEdgeColor(), QGxColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(scheme.GetColor(FWxColorScheme::kWorkAxis), QGxColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(scheme.GetColor(FWxColorScheme::kWorkPoint), QGxColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(scheme.GetWorkPlaneBackColor(),
              QGxUtil::MakeRelatedColor(scheme.GetWorkPlaneColor(), scheme.GetScreenColor(), 1.0f, 0.25f, 0.75f));
    EXPECT_EQ(scheme.GetTranslucencyForCompHighlight(), 0.4f);
    EXPECT_EQ(scheme.GetThinLineWidth(), 1); // absent widths are the built-in ones
    EXPECT_EQ(scheme.GetSelectLineWidth(), 2);
    EXPECT_EQ(scheme.GetZeltdraftForegroundColor(), QGxColor(0, 0, 0, 1));

    // No such key exists, so the key name is empty although the scheme keeps the name it was asked
    // for. The digit in front does not make "3a" a number, so it is not replaced by a message text
    // as "3" is below.
    const FWxColorScheme missing(schemes->Get(), L"3a");
    EXPECT_EQ(missing.GetSchemeName(), WBxString16(L"3a"));
    EXPECT_TRUE(missing.GetKeyName().IsEmpty());
    EXPECT_EQ(missing.GetSupplementalSelectColor(), kTransparentBlack);
    EXPECT_EQ(missing.GetZeltdraftForegroundColor(), kTransparentBlack);
    // What is not a colour keeps the built-in value.
    EXPECT_EQ(missing.GetThinLineWidth(), 1);
    EXPECT_EQ(missing.GetThickLineWidth(), 2);
    EXPECT_EQ(missing.GetAmCommonHighlightOpts(), 26u);
    EXPECT_EQ(missing.GetPmFaceSelHighlightOpts(), 25u);
    EXPECT_EQ(missing.GetTranslucencyForCompHighlight(), 1.0f);
    EXPECT_FALSE(missing.IsEnhancedHighlightingEnabled());

    // A name that is wholly a number gives the scheme number, and the displayed name then comes
    // from the message table. This key does not exist either, so the number is taken from the name
    // itself.
    const FWxColorScheme numbered(schemes->Get(), L"3");
    EXPECT_EQ(numbered.GetSchemeNumber(), 3);
    EXPECT_EQ(numbered.GetSchemeName(), WBx::LoadWBxMessage(0x600500F2));
}

TEST_F(ColorSchemeStoreTest, HighlightOptionsRoundTripBelowTheScheme) {
    const auto schemes = Schemes();
    // The returned object is dropped at once; the key has to stay in the store after it, because
    // the schemes below open it by name.
    TestKey::Create(schemes->Get(), L"Dark");
    HKEY system = nullptr;
    // A raw handle with no owner, closed by hand at the end of the test. The checks after this one
    // are EXPECTs, which do not return early, so the close is reached.
    ASSERT_TRUE(WBxUtil::GetSystemKey(HKEY_CURRENT_USER, &system).IsOk());

    FWxColorScheme written(schemes->Get(), L"Dark");
    written.SetAmFaceSelHighlightOpts(99);
    written.SetPmAxisSelHighlightOpts(7);
    written.SetTranslucencyForCompHighlight(0.25f);
    written.WriteDebugHighlightOpts(system);
    // Nothing asks this scheme to read the options: the constructor picks them up from what was
    // just written. The common option was not changed and still has its default of 26.
    const FWxColorScheme read(schemes->Get(), L"Dark");
    EXPECT_EQ(read.GetAmFaceSelHighlightOpts(), 99u);
    EXPECT_EQ(read.GetPmAxisSelHighlightOpts(), 7u);
    EXPECT_EQ(read.GetTranslucencyForCompHighlight(), 0.25f);
    EXPECT_EQ(read.GetAmCommonHighlightOpts(), 26u);

    FWxColorScheme reread(schemes->Get(), L"Dark");
    // A different value in memory first, so that the 99 can have come from the store alone.
    reread.SetAmFaceSelHighlightOpts(1);
    reread.ReadDebugHighlightOpts(system);
    EXPECT_EQ(reread.GetAmFaceSelHighlightOpts(), 99u);

    // The built-in scheme has no key to keep them in.
    FWxColorScheme builtIn;
    builtIn.SetAmFaceSelHighlightOpts(5);
    builtIn.WriteDebugHighlightOpts(system);
    builtIn.ReadDebugHighlightOpts(system);
    EXPECT_EQ(builtIn.GetAmFaceSelHighlightOpts(), 5u);
    WBxPref_Reg::CloseKey(system);
}

// A store without contents gives one alert and an object marked invalid, which refuses to write.
// Registration is the exception, since it has to fill an empty store: in a reregister run the same
// object writes successfully.
TEST_F(ColorSchemeStoreTest, EmptyRegistryAlertsAndRefusesToWrite) {
    TestKey::Preferences();
    auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    EXPECT_EQ(m_alerts.size(), 1u);
    EXPECT_TRUE(AlertSays(0, L"color scheme preferences", L"ColorSchemePreferences.cpp"));
    EXPECT_FALSE(TNxPreferencesTestAccess::IsValid(*preferences));
    const auto key = TestKey::Preferences();
    EXPECT_EQ(preferences->Write(key->Get()).Code(), FWxColorSchemePreferences::kInvalidPreferences);
    WBxRegister::SetRun(WBxRegister::ERun::kReregister);
    EXPECT_TRUE(preferences->Write(key->Get()).IsOk());
}

TEST_F(ColorSchemeStoreTest, InstalledStoreHasOnlyTheBuiltInScheme) {
    Install();
    auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    EXPECT_TRUE(m_alerts.empty());
    EXPECT_EQ(preferences->GetColorSchemes().size(), 1u);
    EXPECT_EQ(preferences->GetCurrentScheme()->GetSchemeName(), WBxString16(L"InternalDefault"));
    EXPECT_EQ(preferences->GetCurrentSchemeIndex(), 0);
    // Stored colours keep six significant digits.
    const QGxColor part = preferences->GetPartColor();
    // 230/255 is 0.90196078 and is stored as 0.901961, about 2e-7 off. Hence the tolerance of 1e-6
    // in place of an exact comparison.
    const QGxColor expected = Hex(0xe6c257, 1.0f);
    EXPECT_NEAR(part.r, expected.r, 1e-6);
    EXPECT_NEAR(part.g, expected.g, 1e-6);
    EXPECT_NEAR(part.b, expected.b, 1e-6);
    EXPECT_FALSE(preferences->GetUseGradient());
    EXPECT_EQ(preferences->GetUseCubeMapEnvironment(), QGxDriverSettings::GetHardwareDriverType() != 1);
    // The fallback -5 cannot be mistaken for the stored 0, so this proves that installation wrote
    // the item.
    EXPECT_EQ(WBxGetOptionSettings()->GetGroup(L"ColorScheme").Get(L"SchemeNumber", std::int32_t{-5}), 0);
}

TEST_F(ColorSchemeStoreTest, StoredSchemeNumberChoosesTheCurrentScheme) {
    Install();
    {
        const auto schemes = Schemes();
        for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"})
            TestKey::Create(schemes->Get(), name);
    }
    const auto key = TestKey::Preferences();
    WBxOptionGroup group = WBxGetOptionSettings()->GetGroup(L"ColorScheme");
    // The index is the stored number plus one, as the built-in scheme comes first: 2 gives index
    // 3. Out of range numbers fall back to the first registry scheme: 3 would need index 4 in a
    // list of four, and -1 would land on the built-in scheme, so both give 1.
    const struct {
        std::int32_t stored;
        int index;
    } cases[] = {{0, 1}, {2, 3}, {3, 1}, {-1, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(group.Set(L"SchemeNumber", c.stored).IsOk());
        auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
        EXPECT_EQ(preferences->GetColorSchemes().size(), 4u);
        EXPECT_EQ(preferences->GetCurrentSchemeIndex(), c.index) << "stored " << c.stored;

        // Reading again adds no scheme twice and keeps the choice.
        preferences->Read(key->Get());
        EXPECT_EQ(preferences->GetColorSchemes().size(), 4u);
        EXPECT_EQ(preferences->GetCurrentSchemeIndex(), c.index) << "stored " << c.stored;
    }

    // Index 0 with registry schemes present is written as number 0 and read back as index 1.
    auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    preferences->SetCurrentScheme(0);
    ASSERT_TRUE(preferences->Write(key->Get()).IsOk());
    EXPECT_EQ(group.Get(L"SchemeNumber", std::int32_t{-5}), 0);
    preferences->Read(key->Get());
    EXPECT_EQ(preferences->GetCurrentSchemeIndex(), 1);
}

// `Install()` is left out on purpose of the setup, so no scheme number is stored. The first
// registry scheme is then the starting choice, and a later read has nothing to replace the index 3
// with.
TEST_F(ColorSchemeStoreTest, WithoutAStoredNumberAReadKeepsTheCurrentScheme) {
    {
        const auto schemes = Schemes();
        for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"})
            TestKey::Create(schemes->Get(), name);
    }
    auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    EXPECT_EQ(preferences->GetCurrentSchemeIndex(), 1);
    preferences->SetCurrentScheme(3);
    const auto key = TestKey::Preferences();
    preferences->Read(key->Get());
    EXPECT_EQ(preferences->GetCurrentSchemeIndex(), 3);
    EXPECT_EQ(preferences->GetColorSchemes().size(), 4u);
}

TEST_F(ColorSchemeStoreTest, CurrentSchemeOverrideAndChangeCount) {
    Install();
    auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    const int start = preferences->GetSequenceNumber();
    // Index 7 is past the end of a list of one. The call still counts as a change, but the
    // built-in scheme remains current.
    preferences->SetCurrentScheme(7);
    EXPECT_EQ(preferences->GetSequenceNumber(), start + 1);
    EXPECT_EQ(preferences->GetCurrentScheme()->GetSchemeName(), WBxString16(L"InternalDefault"));
    EXPECT_EQ(preferences->GetCurrentSchemeIndex(), 0);

    const FWxColorScheme other;
    preferences->SetTemporaryColorSchemeOverride(&other);
    // Setting the same override again is not counted: one change from `SetCurrentScheme` and one
    // from the first override make start + 2.
    preferences->SetTemporaryColorSchemeOverride(&other);
    EXPECT_EQ(preferences->GetSequenceNumber(), start + 2);
    // The same address comes back, so the override is not copied. It has to be cleared before
    // `other` goes out of scope.
    EXPECT_EQ(preferences->GetCurrentScheme(), &other);
    preferences->SetTemporaryColorSchemeOverride(nullptr);
    EXPECT_NE(preferences->GetCurrentScheme(), &other);
}

TEST_F(ColorSchemeStoreTest, CopiesShareTheirSchemes) {
    Install();
    {
        const auto schemes = Schemes();
        TestKey::Create(schemes->Get(), L"Alpha");
    }
    auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    FWxColorSchemePreferences copy(*preferences);
    const std::vector<FWxColorScheme*> shared = preferences->GetColorSchemes();
    // Destroys the original while the copy still refers to the same schemes. Equal pointers alone
    // would not show that they are alive; reading the name through the copy does.
    preferences.reset();
    ASSERT_EQ(copy.GetColorSchemes(), shared);
    EXPECT_EQ(copy.GetCurrentScheme()->GetSchemeName(), WBxString16(L"Alpha"));
}

TEST_F(ColorSchemeStoreTest, OptionsAndValuesRoundTrip) {
    Install();
    const auto key = TestKey::Preferences();
    {
        const auto schemes = Schemes();
        TestKey::Create(schemes->Get(), L"Alpha");
    }
    // A stored background type of 2 means a texture and no gradient. The test then swaps the two,
    // so the second object must have read what was written and not the installed value.
    ASSERT_TRUE(WBxGetOptionSettings()->GetGroup(L"ColorScheme").Set(L"BackgroundType", std::int32_t{2}).IsOk());
    auto written = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    EXPECT_TRUE(written->GetUseBackgroundTexturePath());
    EXPECT_FALSE(written->GetUseGradient());

    written->SetUseBackgroundTexturePath(false);
    written->SetUseGradient(true);
    written->SetLightAppTheme(true);
    written->SetUseMavrinStyle(true);
    written->SetUseEnvironmentTexturePath(true);
    written->SetPartColor(QGxColor(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_TRUE(written->Write(key->Get()).IsOk());
    auto read = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    EXPECT_TRUE(read->GetUseGradient());
    EXPECT_FALSE(read->GetUseBackgroundTexturePath());
    EXPECT_TRUE(read->GetLightAppTheme());
    EXPECT_TRUE(read->GetUseMavrinStyle());
    EXPECT_TRUE(read->GetUseEnvironmentTexturePath());
    // One decimal digit per channel fits in the six stored digits, so here the floats come back
    // equal.
    EXPECT_EQ(read->GetPartColor(), QGxColor(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(ColorSchemeStoreTest, CurrentTexturePathsGoToTheOptionsAndTheSchemeKey) {
    Install();
    const auto key = TestKey::Preferences();
    {
        const auto schemes = Schemes();
        TestKey::Create(schemes->Get(), L"Alpha");
        TestKey::Create(schemes->Get(), L"Beta");
    }
    auto written = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    ASSERT_EQ(written->GetCurrentSchemeIndex(), 1);
    // Points into the list owned by the preferences. Alpha is the current scheme, which is why its
    // paths go to the options as well as to its key.
    FWxColorScheme* alpha = written->GetColorSchemes()[1];
    alpha->SetBackgroundTexturePath(L"C:\\Back\\sky.png");
    alpha->SetEnvironmentTexturePath(L"C:\\Env\\room.hdr");
    ASSERT_TRUE(written->Write(key->Get()).IsOk());

    WBxOptionGroup group = WBxGetOptionSettings()->GetGroup(L"ColorScheme");
    EXPECT_EQ(group.Get(L"BackgroundImagePath", WBxString16()), WBxString16(L"C:\\Back\\sky.png"));
    // The fallback "unset" tells a stored empty path from a missing item: the options do receive
    // the empty cube path, while the scheme's key below does not.
    EXPECT_EQ(group.Get(L"EnvironmentCubePath", WBxString16(L"unset")), WBxString16());
    const auto alphaKey = TestKey::Create(key->Get(), L"ColorSchemes\\Schemes\\Alpha");
    WBxString16 stored;
    ASSERT_TRUE(WBxPref_Reg::Read(alphaKey->Get(), L"EnvironmentTexturePath", stored, 260).IsOk());
    EXPECT_EQ(stored, WBxString16(L"C:\\Env\\room.hdr"));
    EXPECT_FALSE(WBxPref_Reg::Read(alphaKey->Get(), L"EnvironmentCubeTexturePath", stored, 260).IsOk())
        << "an empty path is not written";

    // The options give the current scheme its paths; the key gives the others theirs.
    ASSERT_TRUE(group.Set(L"SchemeNumber", std::int32_t{1}).IsOk());
    ASSERT_TRUE(group.Set(L"BackgroundImagePath", WBxString16(L"D:\\beta.png")).IsOk());
    auto read = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    ASSERT_EQ(read->GetCurrentSchemeIndex(), 2);
    EXPECT_EQ(read->GetCurrentScheme()->GetBackgroundTexturePath(), WBxString16(L"D:\\beta.png"));
    EXPECT_EQ(read->GetColorSchemes()[1]->GetEnvironmentTexturePath(), WBxString16(L"C:\\Env\\room.hdr"));
}

TEST_F(ColorSchemeStoreTest, FailedWriteIsReportedAndMissingSchemesAreNot) {
    Install();
    const auto key = TestKey::Preferences();
    auto preferences = TNxPreferencesTestAccess::Make<FWxColorSchemePreferences>();
    EXPECT_TRUE(preferences->Write(key->Get()).IsOk()); // no "Schemes" key: nothing to fail

    // Gives the next write a new value to store while the store is broken. The same object writes
    // successfully after `Mend()`, so a failed write does not make it invalid.
    preferences->SetPartColor(QGxColor(0.5f, 0.5f, 0.5f, 1.0f));
    Break();
    EXPECT_FALSE(preferences->Write(key->Get()).IsOk());
    Mend();
    EXPECT_TRUE(preferences->Write(key->Get()).IsOk());
}

} // namespace
