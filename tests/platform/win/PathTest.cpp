/*
 * Checks, on a folder tree it makes and removes, that WinNativePath matches each name on disk
 * whatever its case and turns backslashes into slashes.
 */
#include "win/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

TEST(WinNativePath, FindsEachComponentIgnoringCaseAndKeepsTheRest) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("win-path-test-" + std::to_string(::getpid()));
    fs::create_directories(root / "Textures" / "Wood");
    std::ofstream(root / "Textures" / "Wood" / "Oak.PNG") << "x";
    const std::wstring base = root.wstring();

    EXPECT_EQ(WinNativePath(base + L"\\textures\\WOOD\\oak.png"), (root / "Textures/Wood/Oak.PNG").string());
    // The trailing slash survives, and both kinds of separator may be mixed.
    EXPECT_EQ(WinNativePath(base + L"/Textures\\wood/"), (root / "Textures/Wood/").string());
    // A missing file keeps its name, under the folders that were found.
    EXPECT_EQ(WinNativePath(base + L"\\TEXTURES\\New\\File.txt"), (root / "Textures/New/File.txt").string());
    // Nothing of this name has to exist: only the separator changes.
    EXPECT_EQ(WinNativePath(L"relative\\name.txt"), "relative/name.txt");
    EXPECT_EQ(WinNativePath(L""), "");
    fs::remove_all(root);
}
