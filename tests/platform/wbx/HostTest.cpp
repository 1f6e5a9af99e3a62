/*
 * Checks the process-wide settings that a host program hands to the library, and the resource path
 * derived from two of them, the folder and the installed language. The settings outlive a test, so
 * each test puts back what it changed. The checks do not stop a test when they fail, so the
 * restoring calls are still reached.
 */
#include "wbx/Host.h"

#include "wbx/Path.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(WBxHost, QueriesAnswerWhatTheHostSet) {
    EXPECT_FALSE(WBxUtil::IsServer());
    EXPECT_EQ(WBxUtil::GetCorvaneLangIDInstatlled(), 0x0409u);
    WBxUtil::SetServer(true);
    EXPECT_TRUE(WBxUtil::IsServer());
    WBxUtil::SetServer(false);

    // Neither edition flag is set under kStandard, so the restore below brings back this starting
    // state.
    EXPECT_FALSE(WBxUtil::IsCorvaneX() || WBxUtil::IsCorvaneClassic());
    WBxUtil::SetEdition(WBxUtil::EEdition::kX);
    EXPECT_TRUE(WBxUtil::IsCorvaneX());
    EXPECT_FALSE(WBxUtil::IsCorvaneClassic());
    WBxUtil::SetEdition(WBxUtil::EEdition::kStandard);

    EXPECT_FALSE(WBxRegister::Reregistered() || WBxRegister::Unregistered());
    WBxRegister::SetRun(WBxRegister::ERun::kUnregister);
    EXPECT_TRUE(WBxRegister::Unregistered());
    EXPECT_FALSE(WBxRegister::Reregistered());
    WBxRegister::SetRun(WBxRegister::ERun::kNormal);

    EXPECT_EQ(WBxUtil::GetDebugNumber(9), 0u);
    WBxUtil::SetDebugNumber(9, 1);
    EXPECT_EQ(WBxUtil::GetDebugNumber(9), 1u);
    WBxUtil::SetDebugNumber(9, 0);

    EXPECT_TRUE(WBxUtil::FUZZ_EQ(1.0, 1.0 + 1e-13, 1e-12));
    // Near 2 a float moves in steps of about 2.4e-7, so the stored difference is about 4.8e-7,
    // still within 1e-6.
    EXPECT_TRUE(WBxUtil::FUZZ_EQ(-2.0f, -2.0000005f, 1e-6f));
    EXPECT_FALSE(WBxUtil::FUZZ_EQ(1.0, 1.1, 1e-6));
}

TEST(WBxHost, ResourceLibrariesFollowTheInstalledLanguage) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("wbx-res-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "de-DE");
    const WBxString16 saved = WBxUtil::GetResourceFolder();
    WBxUtil::SetResourceFolder(WBxString16(root.wstring()));
    const WBxString16 base(root.wstring());
    EXPECT_EQ(WBxUtil::GetLPResourceDLLPath(L"TnRes.dll"), WBxUtil::AddPaths(base, L"TnRes.dll"));
    WBxUtil::SetCorvaneLangIDInstalled(0x0407);
    // The de-DE folder is empty, so it is the folder's presence that decides, not that of the DLL.
    EXPECT_EQ(WBxUtil::GetLPResourceDLLPath(L"TnRes.dll"), WBxUtil::AddPaths(base, L"de-DE\\TnRes.dll"));
    WBxUtil::SetCorvaneLangIDInstalled(0x040C); // no French folder: the shared one
    EXPECT_EQ(WBxUtil::GetLPResourceDLLPath(L"TnRes.dll"), WBxUtil::AddPaths(base, L"TnRes.dll"));
    // 0x0409 is the starting value that the first test expects.
    WBxUtil::SetCorvaneLangIDInstalled(0x0409);
    WBxUtil::SetResourceFolder(saved);
    std::filesystem::remove_all(root);
}
