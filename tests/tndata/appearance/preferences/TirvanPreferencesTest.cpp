/*
 * Checks how the cube, wheel and navigation-bar settings behave in memory and in the settings
 * store. The plain tests need no store. The fixture tests call Install first when they need stored
 * values, change an object, write it, then look at the result through a newly made object, whose
 * constructor reads the store, or through the raw registry values. Clean-screen mode is state of
 * the whole process, so the test that switches it on must switch it off again.
 */
#include "PreferenceStore.h"
#include "jp/LocalStylesManager.h"
#include "wbx/Options.h"

namespace {

using Bar = NavBarCustomizationPref;

// Faces are numbered in opposite pairs, 0 with 1, 2 with 3 and 4 with 5, and for a vector along an
// axis the top is the partner of the front: (0,1,0) gives 3 and 2. Length does not matter, as
// (-5,0,0) still gives 4 and 5. The diagonal and the zero vector match no face and fall back to
// front 0 with top 2.
TEST(Cubitor, FacesByVector) {
    const struct {
        BqGeVector3d v;
        int front, top;
    } cases[] = {
        {{0, 1, 0}, 3, 2}, {{1, 1, 0}, 0, 2},  {{0, 0, 0}, 0, 2},  {{0, 0, -2}, 0, 1},
        {{0, 0, 3}, 1, 0}, {{0, -1, 0}, 2, 3}, {{-5, 0, 0}, 4, 5}, {{1, 0, 0}, 5, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TNxCubitor::GetFrontIndexByVector(c.v), c.front) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_EQ(TNxCubitor::GetTopIndexByVector(c.v), c.top) << c.v.x << "," << c.v.y << "," << c.v.z;
    }
    TNxTirvanCubitorPreferences cube;
    // An index outside the six faces is stored as given, and only the vector derived from it falls
    // back, here to that of face 0. Code that reads the index back must therefore expect values
    // such as 7.
    cube.SetFrontViewIndex(7);
    EXPECT_EQ(cube.FrontViewIndex(), 7);
    EXPECT_EQ(cube.DefaultFrontView(), BqGeVector3d(0, 0, -1));
    cube.SetUpViewIndex(4);
    EXPECT_EQ(cube.DefaultUpView(), BqGeVector3d(1, 0, 0));
    // Setting the vector also updates the index, by the same mapping as in the table: (0,1,0) is
    // face 3.
    cube.SetDefaultFrontView(BqGeVector3d(0, 1, 0));
    EXPECT_EQ(cube.FrontViewIndex(), 3);
}

// A button state has three outcomes here: 0, 1 and kNotShown. The record's kind picks the
// defaults, so the cube button is 1 in the 3D record but kNotShown in the 2D one, while zoom-all
// goes from 0 to 1. A history slot that was never set holds -1.
TEST(NavBarCustomization, TwoDimensionalRecordHidesTheThreeDimensionalButtons) {
    const Bar bar2D(false);
    const Bar bar3D;
    EXPECT_TRUE(bar3D.Is3DCustomizationPref());
    EXPECT_FALSE(bar2D.Is3DCustomizationPref());
    EXPECT_EQ(bar3D.GetButtonState(Bar::eCubitor), 1u);
    EXPECT_EQ(bar3D.GetButtonState(Bar::eZoomAll), 0u);
    EXPECT_EQ(bar2D.GetButtonState(Bar::eCubitor), Bar::kNotShown);
    EXPECT_EQ(bar2D.GetButtonState(Bar::eZoomAll), 1u);
    EXPECT_EQ(bar2D.GetButtonState(Bar::ePreviousView), 0u);
    EXPECT_EQ(bar3D.GetHistory(0), -1);
}

// Adds nothing to the base, but its name becomes part of each test's folder name, which keeps
// these settings files apart from those of other suites.
class TirvanPreferencesTest : public PreferenceStoreTest {};

TEST_F(TirvanPreferencesTest, MissingKeyKeepsTheViewsAndRefusesToWrite) {
    // Creates the parent key only. The values live in a key below it that Install would have
    // filled, so both reads that follow fail.
    TestKey::Preferences();
    auto p = TNxPreferencesTestAccess::Make<TNxTirvanPreferences>();
    const auto key = TestKey::Preferences();
    p->Read(key->Get());
    EXPECT_EQ(m_alerts.size(), 2u); // the constructor's read and this one
    EXPECT_TRUE(AlertSays(1, L"Tirvan preferences", L"TirvanPreferences.cpp"));
    // A failed read leaves the object marked invalid but with usable defaults, front 0 and up 2.
    // Write then refuses with its own code, so defaults that were never loaded cannot replace
    // stored settings.
    EXPECT_FALSE(TNxPreferencesTestAccess::IsValid(*p));
    EXPECT_EQ(p->GetCubitorPreferences().FrontViewIndex(), 0);
    EXPECT_EQ(p->GetCubitorPreferences().UpViewIndex(), 2);
    EXPECT_EQ(JPxLocalStylesManager::GetSystemDefaultUpView(), BqGeVector3d(0, 1, 0));
    EXPECT_EQ(p->Write(key->Get()).Code(), TNxTirvanPreferences::kInvalidPreferences);
}

TEST_F(TirvanPreferencesTest, RoundTripAndTheOneWayValues) {
    Install();
    const auto key = TestKey::Preferences();
    auto p = TNxPreferencesTestAccess::Make<TNxTirvanPreferences>();
    // Install clears the alerts it caused, so an empty list here proves that the constructor's
    // read succeeded.
    EXPECT_TRUE(m_alerts.empty());
    EXPECT_TRUE(p->GetCubitorPreferences().ShowOnCreate());
    EXPECT_EQ(p->Get2DNavBarCustomizationPreferences().GetButtonState(Bar::eOrbit), Bar::kNotShown);

    p->GetCubitorPreferences().SetFrontViewIndex(5);
    p->GetCubitorPreferences().SetUpViewIndex(4);
    p->GetCubitorPreferences().SetLocation(TNxTirvanNavToolTypes::Location(3));
    p->GetCubitorPreferences().SetMinOpacity(0.25f);
    p->GetHelmringPreferences().wheelValue3 = 70;
    p->GetHelmringPreferences().wheelValue7 = 0.125;
    p->GetHelmringPreferences().textScale = 1.5;
    p->GetHelmringPreferences().wheelFlag9 = true;
    p->GetNavigationBarPreferences().locationOffsetX = 12.5f;
    // Set to 4 to show that Write leaves this value out: the object read back below has 0.
    p->GetNavigationBarPreferences().location = 4;
    p->Get3DNavBarCustomizationPreferences().SetButtonState(Bar::eOrthographic, 1);
    p->Get3DNavBarCustomizationPreferences().SetHistory(1, 6);
    p->Get2DNavBarCustomizationPreferences().SetButtonState(Bar::eZoom, 0);
    p->SetQNTDisabled(true);
    p->SetLMTProgressBarEnabled(false);
    ASSERT_TRUE(p->Write(key->Get()).IsOk());

    // A separate object is needed, since p would return its own memory whether or not the values
    // reached the store.
    auto read = TNxPreferencesTestAccess::Make<TNxTirvanPreferences>();
    EXPECT_EQ(read->GetCubitorPreferences().FrontViewIndex(), 5);
    EXPECT_EQ(read->GetCubitorPreferences().DefaultFrontView(), BqGeVector3d(1, 0, 0));
    EXPECT_EQ(JPxLocalStylesManager::GetSystemDefaultFrontView(), BqGeVector3d(1, 0, 0));
    EXPECT_EQ(read->GetCubitorPreferences().UpViewIndex(), 4);
    EXPECT_EQ(read->GetCubitorPreferences().Location(), 3);
    EXPECT_EQ(read->GetCubitorPreferences().MinOpacity(), 0.25f);
    EXPECT_EQ(read->GetHelmringPreferences(), p->GetHelmringPreferences());
    EXPECT_EQ(read->GetNavigationBarPreferences().locationOffsetX, 12.5f);
    EXPECT_EQ(read->GetNavigationBarPreferences().location, 0u); // read, never written
    EXPECT_EQ(read->Get3DNavBarCustomizationPreferences().GetButtonState(Bar::eOrthographic), 1u);
    EXPECT_EQ(read->Get3DNavBarCustomizationPreferences().GetHistory(1), 6);
    EXPECT_EQ(read->Get2DNavBarCustomizationPreferences().GetButtonState(Bar::eZoom), 0u);
    EXPECT_EQ(read->Get2DNavBarCustomizationPreferences().GetButtonState(Bar::eOrbit), Bar::kNotShown);
    EXPECT_TRUE(read->GetQNTDisabled());
    EXPECT_FALSE(read->IsLMTProgressBarEnabled());

    // Opens the key that the preferences themselves use, to look at the stored values without
    // going through the class.
    const auto tirvan = TestKey::Create(key->Get(), L"TirvanNavTools");
    DWORD value = 0;
    EXPECT_FALSE(WBxPref_Reg::Read(tirvan->Get(), L"NBLocation", value).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Read(tirvan->Get(), L"CTLocation", value).IsOk());
    EXPECT_EQ(value, 3u);

    // A stored location is read, and a docking switch of 5 reads as true and is written back as a bool.
    ASSERT_TRUE(WBxPref_Reg::Write(tirvan->Get(), L"NBLocation", DWORD{2}).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(tirvan->Get(), L"HRWheelDocking", DWORD{5}).IsOk());
    read->Read(key->Get());
    EXPECT_EQ(read->GetNavigationBarPreferences().location, 2u);
    EXPECT_TRUE(read->GetHelmringPreferences().wheelDocking);
    ASSERT_TRUE(read->Write(key->Get()).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Read(tirvan->Get(), L"HRWheelDocking", value).IsOk());
    EXPECT_EQ(value, 1u);
}

TEST_F(TirvanPreferencesTest, CleanScreenModeKeepsTheValuesItChanges) {
    Install();
    const auto key = TestKey::Preferences();
    auto p = TNxPreferencesTestAccess::Make<TNxTirvanPreferences>();
    p->GetNavigationBarPreferences().inactiveOpacity = 0.75f;
    p->GetHelmringPreferences().textScale = 2.0;
    WBxUtil::SetCleanScreenMode(true);
    const WBxResult written = p->Write(key->Get());
    // The mode is switched off before the result is asserted, because a failing ASSERT leaves the
    // test at once and would keep the mode on for later tests.
    WBxUtil::SetCleanScreenMode(false);
    ASSERT_TRUE(written.IsOk());

    const auto tirvan = TestKey::Create(key->Get(), L"TirvanNavTools");
    float opacity = 0.0f;
    double scale = 0.0;
    // Clean-screen mode holds back only some values: the text scale of 2.0 is stored, while the
    // inactive opacity stays at 0.5 until WriteBeforeCleanScreen stores the 0.75 still held in the
    // object.
    ASSERT_TRUE(WBxPref_Reg::Read(tirvan->Get(), L"HRTextScale", scale).IsOk());
    EXPECT_EQ(scale, 2.0);
    ASSERT_TRUE(WBxPref_Reg::Read(tirvan->Get(), L"NBInactiveOpacity", opacity).IsOk());
    EXPECT_EQ(opacity, 0.5f) << "the installed value stays while the screen is clean";
    ASSERT_TRUE(p->WriteBeforeCleanScreen().IsOk());
    ASSERT_TRUE(WBxPref_Reg::Read(tirvan->Get(), L"NBInactiveOpacity", opacity).IsOk());
    EXPECT_EQ(opacity, 0.75f);
}

TEST_F(TirvanPreferencesTest, FailedWriteIsReportedAfterTheCleanScreenValues) {
    Install();
    const auto key = TestKey::Preferences();
    auto p = TNxPreferencesTestAccess::Make<TNxTirvanPreferences>();
    // Gives Write a real change to save. Without one, the broken store would not be noticed, as
    // the call after it shows.
    p->Get3DNavBarCustomizationPreferences().SetButtonState(Bar::ePan, 0);
    Break();
    EXPECT_EQ(p->Write(key->Get()).Code(), TNxTirvanPreferences::kWriteFailed);
    EXPECT_EQ(p->WriteBeforeCleanScreen().IsOk(), true); // nothing it writes has changed
    p->GetNavigationBarPreferences().inactiveOpacity = 0.75f;
    EXPECT_FALSE(p->WriteBeforeCleanScreen().IsOk());
    Mend();
    // The failed attempt did not count as saved, so the same call succeeds once the store works
    // again.
    EXPECT_TRUE(p->WriteBeforeCleanScreen().IsOk());
}

} // namespace
