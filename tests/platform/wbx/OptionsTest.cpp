/*
 * Drives the option groups end to end: a service hands out groups by name, items are set and got
 * through a group, and the store is reloaded in between to stand for a restart. The fixture gives
 * each test an empty settings file, so an item that a test did not write falls back to the default
 * passed to Get.
 */
#include "wbx/Options.h"

#include "platform/wbx/SettingsFixture.h"

#include <gtest/gtest.h>

namespace {

class Options : public SettingsFixture {};

TEST_F(Options, AnItemNeverWrittenAnswersTheDefaultOrThatItWasNotRead) {
    const WBxOptionGroup group = WBxGetOptionSettings()->GetGroup(L"Cubitor");
    EXPECT_EQ(group.Get(L"FrontViewIndex", 0), 0);
    EXPECT_EQ(group.Get(L"UpViewIndex", 2), 2);
    EXPECT_EQ(group.Get(L"MinOpacity", 0.5f), 0.5f);
    EXPECT_EQ(group.Get(L"Font", L"Tahoma"), WBxString16(L"Tahoma"));
    // Read answers false for an absent item and leaves the variable as it was; kept starts at 7 to
    // show that nothing wrote to it.
    std::int32_t kept = 7;
    EXPECT_FALSE(group.Read(L"ShowMode", kept));
    EXPECT_EQ(kept, 7);
}

TEST_F(Options, ItemsSurviveARestartAndConvertLikeRegistryValues) {
    {
        auto service = WBxGetOptionSettings();
        WBxOptionGroup scheme = service->GetGroup(L"ColorScheme");
        ASSERT_TRUE(scheme.Set(L"SchemeNumber", 2).IsOk());
        ASSERT_TRUE(scheme.Set(L"LightAppTheme", true).IsOk());
        ASSERT_TRUE(scheme.Set(L"BackgroundImagePath", L"C:\\Backgrounds\\sky.jpg").IsOk());
        WBxOptionGroup wheel = service->GetGroup(L"Helmring");
        ASSERT_TRUE(wheel.Set(L"Value4", 0.1f).IsOk());
        ASSERT_TRUE(wheel.Set(L"Value8", 4.0).IsOk());
        ASSERT_TRUE(wheel.Set(L"Value5", -1).IsOk());
    }
    // The service and both groups went out of scope above. Reload reads the file again, so the
    // checks below see what was really saved.
    ASSERT_TRUE(WBxSettingsStore::Get().Reload().IsOk());

    const auto service = WBxGetOptionSettings();
    const WBxOptionGroup scheme = service->GetGroup(L"colorscheme");
    EXPECT_EQ(scheme.Get(L"schemenumber", 0), 2);
    EXPECT_EQ(scheme.Get(L"LightAppTheme", 0), 1); // a bool reads as an integer
    EXPECT_EQ(scheme.Get(L"SchemeNumber", false), true);
    EXPECT_EQ(scheme.Get(L"BackgroundImagePath", L""), WBxString16(L"C:\\Backgrounds\\sky.jpg"));
    const WBxOptionGroup wheel = service->GetGroup(L"Helmring");
    EXPECT_EQ(wheel.Get(L"Value4", 0.0f), 0.1f);
    // A float widens to its exact double, about 0.10000000149 here, so comparing with the literal
    // 0.1 would fail.
    EXPECT_EQ(wheel.Get(L"Value4", 0.0), static_cast<double>(0.1f));
    EXPECT_EQ(wheel.Get(L"Value8", 0.0f), 4.0f);
    EXPECT_EQ(wheel.Get(L"Value5", 0), -1);
    // Kinds that do not convert are not read.
    EXPECT_EQ(wheel.Get(L"Value8", 3), 3);
    EXPECT_EQ(scheme.Get(L"BackgroundImagePath", 3), 3);
    EXPECT_EQ(scheme.Get(L"SchemeNumber", L"none"), WBxString16(L"none"));
    // The same name in another group is another item.
    EXPECT_EQ(service->GetGroup(L"Display").Get(L"SchemeNumber", 9), 9);
}

TEST_F(Options, AFailedSetIsReportedAndKeepsThePreviousValue) {
    WBxOptionGroup group = WBxGetOptionSettings()->GetGroup(L"DisplayA");
    ASSERT_TRUE(group.Set(L"CameraTransition", 35).IsOk());
    BlockTheFolder();
    EXPECT_EQ(group.Set(L"CameraTransition", 50).Code(), WBxSettingsErrors::kWriteFault);
    EXPECT_FALSE(WBxGetOptionSettings()->GetGroup(L"New").Set(L"Item", 1).IsOk());
    UnblockTheFolder();
    EXPECT_EQ(group.Get(L"CameraTransition", 0), 35);
    EXPECT_EQ(WBxGetOptionSettings()->GetGroup(L"New").Get(L"Item", 0), 0);
    // The folder is writable again, so this failure comes from the empty name.
    EXPECT_FALSE(group.Set(L"", 1).IsOk());
}

} // namespace
