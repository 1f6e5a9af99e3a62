/*
 * Writes a message file, loads it as a module and reads its texts back by id.
 */
#include "win/Resource.h"

#include "win/Module.h"
#include "win/Utf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(WinResource, AResourceFileCarriesTexts) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("win-res-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Ids may be decimal or hex (0x2C9B is 11419), with a tab or a space before the text, and
    // lines may end in CRLF. The unnamed stream closes at the end of the statement, so the file is
    // complete before it is loaded.
    std::ofstream(folder / "MarkerRes.msg") << "# markers\n"
                                               "11418\tFirst\\tmarker\n"
                                               "0x2C9B Tab\\tand\\\\back\\nslash\r\n"
                                               "11418 Second marker\n"
                                               "-5 signed ids are not ids\n";

    HMODULE res = LoadLibraryW((WinWidenUtf8(folder.string()) + L"\\markerres.DLL").c_str());
    ASSERT_NE(res, nullptr);
    std::wstring text;
    EXPECT_TRUE(WinLoadResourceText(res, 11418, text));
    EXPECT_EQ(text, L"Second marker"); // a later line wins
    EXPECT_TRUE(WinLoadResourceText(res, 0x2C9B, text));
    EXPECT_EQ(text, L"Tab\tand\\back\nslash");
    text = L"kept";
    EXPECT_FALSE(WinLoadResourceText(res, 1, text));
    // As a DWORD, -5 is 4294967291, and the signed line must not be stored under that id.
    EXPECT_FALSE(WinLoadResourceText(res, static_cast<DWORD>(-5), text));
    EXPECT_EQ(text, L"kept");
    EXPECT_FALSE(WinLoadResourceText(nullptr, 11418, text));
    fs::remove_all(folder);
}
