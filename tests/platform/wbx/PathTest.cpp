/*
 * Checks the path helpers in two ways. Tables of literal paths cover splitting, joining and making
 * relative, with Windows and POSIX spellings mixed. The last test works on the real disk, pointing
 * the application data path at a temporary folder and putting the old path back at the end because
 * the setting outlives the test.
 */
#include "wbx/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

TEST(WBxPath, SplitPathTakesEitherSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* file;
    };
    const Case cases[] = {
        {L"C:\\Textures\\Wood\\oak.png", L"C:\\Textures\\Wood", L"oak.png"},
        {L"/home/user/textures/oak.png", L"/home/user/textures", L"oak.png"},
        {L"C:\\Textures/mixed\\oak.png", L"C:\\Textures/mixed", L"oak.png"},
        {L"oak.png", L"", L"oak.png"},
        {L"C:\\oak.png", L"C:\\", L"oak.png"},
        {L"\\oak.png", L"\\", L"oak.png"},
        {L"C:oak.png", L"C:", L"oak.png"},
        {L"C:\\Textures\\", L"C:\\Textures", L""},
    };
    for (const auto& c : cases) {
        WBxString16 folder, file;
        EXPECT_TRUE(WBx::SplitPath(c.path, folder, file));
        EXPECT_EQ(folder, c.folder) << WBxString16(c.path).ToUtf8();
        EXPECT_EQ(file, c.file) << WBxString16(c.path).ToUtf8();
    }
    // Both start filled to show that a failed split empties them.
    WBxString16 folder = L"x", file = L"y";
    EXPECT_FALSE(WBx::SplitPath(L"", folder, file));
    EXPECT_TRUE(folder.IsEmpty() && file.IsEmpty());
}

TEST(WBxPath, RelativePathsExistOnlyInsideTheBase) {
    struct Case {
        const wchar_t* path;
        const wchar_t* base;
        bool inside;
        const wchar_t* relative;
    };
    // Dot-dot parts are resolved before comparing, so C:\Data\Textures\..\..\Secret becomes
    // C:\Secret and lies outside C:\Data. Whole folder names must match: TexturesOld is not inside
    // Textures although the text begins alike. A path equal to its base counts as inside, with an
    // empty result.
    const Case cases[] = {
        {L"C:\\Data\\Textures\\Wood", L"C:\\Data\\Textures", true, L"Wood"},
        {L"c:\\data\\TEXTURES\\wood\\grain", L"C:\\Data\\Textures\\", true, L"wood\\grain"},
        {L"/srv/data/textures/wood", L"/srv/data", true, L"textures\\wood"},
        {L"C:\\Data\\Textures", L"C:\\Data\\Textures", true, L""},
        {L"C:\\Data\\Textures\\..\\Styles\\x", L"C:\\Data\\Styles", true, L"x"},
        {L"C:\\Data\\TexturesOld\\Wood", L"C:\\Data\\Textures", false, L""},
        {L"C:\\Other\\Wood", L"C:\\Data", false, L""},
        {L"D:\\Data\\Wood", L"C:\\Data", false, L""},
        {L"C:\\Data", L"C:\\Data\\Textures", false, L""},
        {L"C:\\Data\\Textures\\..\\..\\Secret", L"C:\\Data", false, L""},
        {L"relative\\x", L"C:\\Data", false, L""},
    };
    for (const auto& c : cases) {
        WBxString16 relative = L"stale";
        EXPECT_EQ(WBx::GetRelativePathTo(c.path, c.base, relative), c.inside) << WBxString16(c.path).ToUtf8();
        EXPECT_EQ(relative, c.relative) << WBxString16(c.path).ToUtf8();
    }
}

TEST(WBxPath, AddPathsJoinsWithOneSeparator) {
    // A separator on both sides collapses to one, and an empty side adds none. The inserted
    // separator is a backslash even after a base written with slashes.
    const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Data", L"Textures", L"C:\\Data\\Textures"},
        {L"C:\\Data\\", L"Textures", L"C:\\Data\\Textures"},
        {L"C:\\Data", L"\\TNCore.dll", L"C:\\Data\\TNCore.dll"},
        {L"C:\\Data\\", L"\\x", L"C:\\Data\\x"},
        {L"/usr/lib", L"x.so", L"/usr/lib\\x.so"},
        {L"", L"x", L"x"},
        {L"a", L"", L"a"},
    };
    for (auto [a, b, joined] : cases)
        EXPECT_EQ(WBxUtil::AddPaths(a, b), joined);
}

TEST(WBxPath, FoldersOfModulesAndTheApplication) {
    const WBxString16 folder = WBxUtil::GetModuleDirectoryName(L"WBX.dll");
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_TRUE(WBxUtil::DirectoryExists(folder));
    EXPECT_TRUE(WBxUtil::FileExists(WBxUtil::AddPaths(folder, L"LIBWBX.SO"))); // any case, any separator
    EXPECT_TRUE(WBxUtil::GetModuleDirectoryName(L"NotLoaded.dll").IsEmpty());

    // The process id keeps test runs at the same time out of each other's folder. The test never
    // creates this folder itself, so the styles folder found below was made by the calls under
    // test.
    const auto root = std::filesystem::temp_directory_path() / ("wbx-path-test-" + std::to_string(::getpid()));
    const WBxString16 saved = WBxUtil::GetAppDataPath(false);
    WBxUtil::SetAppDataPath(WBxString16(root.wstring()));
    const WBxString16 styles = WBx::GetStylesFolder(1);
    EXPECT_TRUE(WBxUtil::DirectoryExists(styles));
    EXPECT_EQ(WBxStyleMappingUtil::GetFullName(L"MavrinMapping.xml"), WBxUtil::AddPaths(styles, L"MavrinMapping.xml"));
    WBxString16 relative;
    // The base comes from argument 0 and the path from argument 1, so this also shows that both
    // name the same folder.
    EXPECT_TRUE(WBx::GetRelativePathTo(WBxUtil::AddPaths(styles, L"Wood\\Oak.xml"), WBx::GetStylesFolder(0), relative));
    EXPECT_EQ(relative, L"Wood\\Oak.xml");
    WBxUtil::SetAppDataPath(saved);
    std::filesystem::remove_all(root);
}
