/*
 * Checks how named settings turn into text and back, and how they reach the settings store. A
 * setting can be found by its name while its object lives; Save looks it up that way and writes
 * its value, and a later object of the same name starts from the stored value instead of its
 * default. The store is shared by the process, so the storing tests first point it at a file of
 * their own.
 */
#include "graphics/NamedValue.h"

#include "wbx/Registry.h"
#include "wbx/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using Corvane::Graphics::Utility::NamedObject;
using Corvane::Graphics::Utility::NamedValue;

TEST(NamedValue, SwitchesParseOnlyTrue) {
    NamedValue<bool> setting(L"TestSwitchParse", true);
    EXPECT_EQ(setting.ToString(), WBxString16(L"true"));
    const struct {
        const wchar_t* text;
        bool value;
    } cases[] = {{L"TRUE", true}, {L"True", true}, {L"true", true}, {L" true", false},
                 {L"", false},    {L"1", false},   {L"yes", false}};
    for (const auto& c : cases) {
        // Text that is not the word sets the switch to false instead of leaving it as it was. The
        // return value equals the parsed value, so a false result does not tell "off" from
        // unreadable text.
        EXPECT_EQ(setting.FromString(c.text), c.value) << "\"" << WBxString16(c.text).ToUtf8() << "\"";
        EXPECT_EQ(setting.GetValue(), c.value);
        EXPECT_EQ(setting.ToString(), WBxString16(c.value ? L"true" : L"false"));
    }
}

TEST(NamedValue, NumbersParseInTheCForm) {
    NamedValue<float> number(L"TestNumberParse", 2.2f);
    EXPECT_TRUE(number.FromString(L"1.5"));
    EXPECT_EQ(number.GetValue(), 1.5f);
    // Text without a number gives 0, as the C conversion functions do; the 1.5 from before is not
    // kept.
    EXPECT_FALSE(number.FromString(L"none"));
    EXPECT_EQ(number.GetValue(), 0.0f);
    NamedValue<int> count(L"TestCountParse", 2);
    EXPECT_TRUE(count.FromString(L"17"));
    EXPECT_EQ(count.ToString(), WBxString16(L"17"));
}

TEST(NamedValue, SavedValueIsLoadedByTheNextSettingOfThatName) {
    const char* home = std::getenv("TND_CONFIG_HOME");
    const auto folder = std::filesystem::path(home ? home : "/tmp") / "named-values";
    // Values left by an earlier run would be loaded as if this run had saved them.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WBxSettingsStore::Get().UseFile((folder / "settings.xml").string()).IsOk());
    {
        NamedValue<bool> setting(L"TestSavedSwitch", false);
        setting = true;
        NamedValue<float> number(L"TestSavedNumber", 8.0f);
        number = 5.6f;
        EXPECT_TRUE(NamedObject::Save(L"TestSavedSwitch"));
        // The name is found although its case differs.
        EXPECT_TRUE(NamedObject::Save(L"testsavednumber"));
        EXPECT_FALSE(NamedObject::Save(L"TestNoSuchSetting"));
    }
    // The objects died with the block above and their names went with them, so the values below
    // can only come from the store.
    EXPECT_EQ(NamedObject::Find(L"TestSavedSwitch"), nullptr);
    // The default is the opposite of the saved value, so reading true proves that the stored value
    // won.
    NamedValue<bool> setting(L"TestSavedSwitch", false);
    EXPECT_TRUE(setting.GetValue());
    NamedValue<float> number(L"TestSavedNumber", 8.0f);
    // Compared exactly: the stored text must carry enough digits to give back the same float.
    EXPECT_EQ(number.GetValue(), 5.6f);
    NamedValue<bool> unsaved(L"TestUnsavedSwitch", true);
    EXPECT_TRUE(unsaved.GetValue());
}

TEST(NamedValue, MakingASettingWritesNothingUntilItIsSaved) {
    // Settings are made while the library loads, before a host can say where its settings file lies.
    const char* home = std::getenv("TND_CONFIG_HOME");
    const auto folder = std::filesystem::path(home ? home : "/tmp") / "named-values-unwritten";
    std::filesystem::remove_all(folder);
    const auto file = folder / "settings.xml";
    // The folder was removed and not made again, so UseFile has to accept a path that does not
    // exist yet, and the save below creates it.
    ASSERT_TRUE(WBxSettingsStore::Get().UseFile(file.string()).IsOk());
    {
        NamedValue<bool> setting(L"TestUnwrittenSwitch", true);
        EXPECT_TRUE(setting.GetValue());
        EXPECT_FALSE(std::filesystem::exists(file)) << "made and read: nothing stored yet";
        setting = false;
        EXPECT_TRUE(NamedObject::Save(L"TestUnwrittenSwitch"));
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    // The default is true again, so false can only have come from the file.
    NamedValue<bool> again(L"TestUnwrittenSwitch", true);
    EXPECT_FALSE(again.GetValue());
}

} // namespace
