/*
 * Follows a message from its numeric id to the text a user sees. Texts come from the library
 * itself or from the resource library of a loaded module, go out through a replaceable message box
 * handler, and are filled with arguments when a WBxResult is described. The module loaded here is
 * not released, so its texts stay in reach of the tests that run later in the same process.
 */
#include "wbx/Message.h"

#include "wbx/Format.h"
#include "wbx/Host.h"
#include "wbx/Result.h"
#include "win/ExtensionModule.h"
#include "win/MessageBox.h"
#include "win/Module.h"

#include <gtest/gtest.h>

TEST(WBxMessage, TheLibraryHasTextsOfItsOwn) {
    EXPECT_FALSE(WBx::LoadWBxMessage(0x60050197).IsEmpty());
    EXPECT_EQ(WBx::LoadWBxMessage(0x600500F2), L"Dark"); // colour scheme 3
    // A text can also carry a number, which the caller converts.
    EXPECT_EQ(WBx::ToInt(WBx::LoadWBxMessage(0x6015055A)), 9);
    EXPECT_TRUE(WBx::LoadWBxMessage(0x12345678).IsEmpty());
}

TEST(WBxMessage, AModuleStartsOnlyWithItsResourceLibrary) {
    EXPECT_EQ(LoadLibraryW(L"WbxOrphanModule.dll"), nullptr);
    EXPECT_EQ(WBx::GetFacilityHInst(0x7B), nullptr);

    HMODULE module = LoadLibraryW(L"WbxResourceModule.dll");
    ASSERT_NE(module, nullptr);
    // The facility is the second byte of the id: 0x7A here and in 0x607A0001 below.
    HINSTANCE resources = WBx::GetFacilityHInst(0x7A);
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(WBx::LoadWBxMessage(0x607A0001), L"First line\r\nsecond\tline \\ done");
    EXPECT_EQ(WBx::LoadWBxMessage(0x607A0002), L"Überall");
    EXPECT_EQ(WBx::LoadMessage(resources, 0x607A0002), L"Überall");
    // A resource library in the chain wins over the library's own text.
    EXPECT_EQ(WBx::LoadWBxMessage(0x60050197), L"Overridden driver message");
    EXPECT_TRUE(WBx::LoadMessage(resources, 0x60050151).IsEmpty());
}

TEST(WBxMessage, AlertsGoToTheMessageBoxHandler) {
    std::wstring text;
    UINT type = 0;
    // The handler writes to local variables by reference, so it must be taken out again before
    // this test returns.
    auto previous = WinSetMessageBoxHandler([&](const WinMessageBoxRequest& r) {
        text = r.text;
        type = r.type;
        return IDOK;
    });
    const WBxString16 message =
        WBx::Format(L"Cannot read display preferences. Line: %d in %s", 42, "scene/Display.cpp");
    EXPECT_EQ(WBx::BugAlertBox(message, true, nullptr), IDOK);
    EXPECT_EQ(text, L"Cannot read display preferences. Line: 42 in scene/Display.cpp");
    // Masking leaves room for other flags, such as buttons, in the same value.
    EXPECT_EQ(type & MB_ICONERROR, MB_ICONERROR);
    WinSetMessageBoxHandler(previous);
}

TEST(WBxResult, ReadsWithTheTextOfItsCode) {
    const WBxResult failed = WBxResult::Error(0xE01500D3, L"Display", "prefs.cpp", 7);
    // The argument fills the place inside the quotes; file and line appear in Describe() but not
    // here.
    EXPECT_EQ(failed.Text(), L"The settings under \"Display\" could not be written.");
    EXPECT_EQ(failed.Describe(),
              L"error 0xE01500D3: The settings under \"Display\" could not be written. (prefs.cpp:7)");
    // The code is padded to eight hex digits, the argument stands in as the text, and with no file
    // given the closing brackets are left out.
    EXPECT_EQ(WBxResult::Warning(0x1, L"just this").Describe(), L"warning 0x00000001: just this");
    EXPECT_EQ(WBxResult().Describe(), L"success");
}

TEST(WBxResult, KeepsItsMessageArgumentsAndFillsTheTextWithThemInOrder) {
    const WBxResult repaired = WBxWarningN(0xA02F0018, L"Steel|Satin", L"C:\\Styles\\old.xml", L"Steel Satin");
    EXPECT_TRUE(repaired.IsWarning());
    // The bar inside the first argument does not split it: three go in and three come back.
    EXPECT_EQ(repaired.GetArguments(), (WBxResult::Arguments{L"Steel|Satin", L"C:\\Styles\\old.xml", L"Steel Satin"}));
    EXPECT_EQ(repaired.Text(),
              L"The style name \"Steel|Satin\" in C:\\Styles\\old.xml could not be used as it was and became "
              L"\"Steel Satin\".");
    // No file was passed in, so WBxWarningN supplies one itself.
    EXPECT_NE(repaired.File(), nullptr);
    // An argument that looks like a format is text, and a missing one leaves its place empty.
    EXPECT_EQ(WBxErrorN(0xE02F0005, L"%s%%d").Text(), L"A style has no \"%s%%d\" element in .");
    EXPECT_EQ(WBxErrorN(0xE02F0005, L"Name", L"a.xml").Text(), L"A style has no \"Name\" element in a.xml.");
    // Without a text of its own, the arguments are the message.
    EXPECT_EQ(WBxErrorN(0x2, L"one", L"two").Text(), L"one, two");
}
