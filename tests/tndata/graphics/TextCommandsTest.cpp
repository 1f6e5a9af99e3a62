/*
 * Runs the library's text commands as typed lines and compares their replies, then checks the
 * state behind them: driver settings, a stored named setting, and the life of the scene manager.
 * The settings outlast a single command, so the order of commands matters within each test. A
 * change to graphics support closes the scene manager, unless a registered draw target keeps it
 * busy; in that case the old state stays in force.
 */
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "qg/DrawTarget.h"
#include "qg/FontManager.h"
#include "qg/NamedObject.h"
#include "tndata/graphics/GraphicsTest.h"
#include "wbx/Registry.h"
#include "wbx/TextCommand.h"

namespace {

using TextCommands = GraphicsTest;

// A line with a wrong word still counts as run and answers with its usage text, so Run returning
// false would mean something other than bad arguments.
WBxString16 Command(const wchar_t* line) {
    WBxString16 reply;
    EXPECT_TRUE(WBxTextCommand::Run(line, reply)) << WBxString16(line).ToUtf8();
    return reply;
}

TEST_F(TextCommands, RepliesWordForWord) {
    struct Case {
        const wchar_t* line;
        const wchar_t* reply;
    };
    // The rows run in order and build on each other. "usevxr full multi single" still shows D3D10
    // soft from the row before, and the later of two contradicting words wins. The refused "off
    // dx11 soft single" leaves D3D9 in place, as the last row shows. Words are case-sensitive:
    // "On" is refused where "on" works.
    const Case cases[] = {
        {L"mpr", L"Usage: mpr [ on | off ]\r\n"},
        {L"mpr off", L"using VXRBridge.dll"},
        {L"mpr on off", L"Usage: mpr [ on | off ]\r\n"},
        {L"mpr on", L"using VXRScene.dll"},
        {L"vxrcon lodon", L"VXRConsolidation = enable LOD = enable"},
        {L"vxrcon on", L"VXRConsolidation = enable LOD = disable"},
        {L"vxrcon off", L"VXRConsolidation = disable"},
        {L"vxrcon On", L"Usage: vxrcon [{on|off|lodon|save}]\r\n"},
        {L"vxrcon on off", L"Usage: vxrcon [{on|off|lodon|save}]\r\n"},
        {L"vxrcon", L"VXRConsolidation = disable"},
        {L"MultiSampLev 4x", L"MultiSampLev = 4x"},
        {L"MultiSampLev 3x", L"Usage: MultiSampLev [{1x|2x|4x|8x}]\r\n"},
        {L"MultiSampLev", L"MultiSampLev = 4x"},
        {L"usevxr", L"usevxr = full D3D11 singlethread"},
        {L"usevxr dm dx10 soft", L"usevxr = dm D3D10 soft singlethread"},
        {L"usevxr full multi single", L"usevxr = full D3D10 soft singlethread"},
        {L"usevxr full dx9 multi", L"usevxr = full D3D9 multithread"},
        {L"usevxr off dx11 soft single", L"Usage: usevxr [{off|dm|full}] [{dx9|dx10|dx11}] [soft] [multi|single]\r\n"},
        {L"usevxr single", L"usevxr = full D3D9 singlethread"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Command(c.line), WBxString16(c.reply)) << WBxString16(c.line).ToUtf8();
    // The last accepted mpr row was "mpr on"; the query reads true after it.
    EXPECT_TRUE(TNxBridgeUtility::GetModuleOrder());
}

TEST_F(TextCommands, BadWordKeepsTheDriverWordsBeforeIt) {
    // Cleared first, so that the 3 expected below can only come from the command.
    QGxDriverSettings::SetUserOptimizationLevel(0);
    // The unknown last word spoils the line, yet dx11 has already taken effect by then. The word
    // dm has not: support stays at 2, the level that "usevxr full" gives.
    Command(L"usevxr dm dx11 fast");
    EXPECT_EQ(QGxDriverSettings::GetHardwareDriverType(), 3);
    EXPECT_EQ(QGxDriverSettings::GetUserOptimizationLevel(), 3);
    EXPECT_EQ(GetVXRSupport(), 2) << "the support level is not changed";

    // Sets the type directly, because the command has no word for these values. A bare "usevxr"
    // only reports, so it must cope with whatever number is stored.
    QGxDriverSettings::SetHardwareDriverType(-1);
    EXPECT_EQ(Command(L"usevxr"), WBxString16(L"usevxr = full unknown singlethread"));
    QGxDriverSettings::SetHardwareDriverType(7);
    EXPECT_EQ(Command(L"usevxr"), WBxString16(L"usevxr = full Lumetra singlethread"));
}

TEST_F(TextCommands, SavedConsolidationSettingAndFlags) {
    Command(L"vxrcon lodon");
    EXPECT_EQ(Command(L"vxrcon save"), WBxString16(L"VXRConsolidation = enable LOD = enable"));
    using Corvane::Graphics::Utility::NamedObject;
    NamedObject* setting = NamedObject::Find(L"VXRCon");
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->ToString(), WBxString16(L"2"));
    // Changes the live setting from 2 to 0 but not the saved value, which is why reading it back
    // below gives 2 again.
    Command(L"vxrcon off");
    EXPECT_EQ(setting->ToString(), WBxString16(L"0"));
    EXPECT_FALSE(TNxBridgeUtility::EnableConsolidationLOD());
    // The stored value comes back when the setting is read again.
    HKEY key = nullptr;
    ASSERT_TRUE(WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &key).IsOk());
    HKEY values = nullptr;
    if (WBxPref_Reg::OpenKey(key, L"NamedValues", &values).IsOk()) {
        EXPECT_TRUE(setting->Read(values));
        EXPECT_EQ(setting->ToString(), WBxString16(L"2"));
        WBxPref_Reg::CloseKey(values);
    }
    WBxPref_Reg::CloseKey(key);
    Command(L"vxrcon lodon");
}

TEST_F(TextCommands, SwitchingSupportOffRemakesTheGraphicsFactory) {
    TNxDataUtil::GetSceneManager();
    // A weak pointer watches the factory without keeping it alive, so it expires once the library
    // drops its last reference.
    const std::weak_ptr<QGxFactory> factory = TNxSceneManager::GetGraphicsFactory()->GetLifetime();
    Command(L"usevxr off");
    EXPECT_EQ(GetVXRSupport(), 0);
    // ExistingSceneManager only looks, whereas GetSceneManager makes a new manager when there is
    // none. Using the latter here would hide the closing.
    EXPECT_EQ(TNxDataUtil::ExistingSceneManager(), nullptr) << "closed at once";
    TNxDataUtil::GetSceneManager();
    EXPECT_TRUE(factory.expired());

    // While text is measured on a registered target the change waits.
    QGxDrawTarget target;
    TNxDataUtil::GetSceneManager()->RegisterDrawTarget(&target);
    Command(L"usevxr full");
    EXPECT_EQ(GetVXRSupport(), 0);
    EXPECT_NE(TNxDataUtil::ExistingSceneManager(), nullptr);
    Command(L"MultiSampLev 8x");
    EXPECT_NE(GetVXRMultiSampleLevel(), 3);
    // The target is a local object registered by address, so it has to be unregistered before it
    // goes out of scope.
    TNxDataUtil::GetSceneManager()->UnregisterDrawTarget(&target);

    // Without a font manager nothing is busy: the change applies at once.
    TNxDataUtil::GetSceneManager()->PopFontManager();
    Command(L"usevxr full");
    EXPECT_EQ(GetVXRSupport(), 2);
    EXPECT_EQ(TNxDataUtil::ExistingSceneManager(), nullptr);
}

} // namespace
