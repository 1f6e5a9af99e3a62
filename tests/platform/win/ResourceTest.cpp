#include "win/Resource.h"

#include "win/Gdi.h"
#include "win/Module.h"
#include "win/Utf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A 2 × 1 24-bit bitmap file: a red pixel, then a blue one.
void WriteBmp(const std::filesystem::path& path) {
    std::vector<std::uint8_t> file(54 + 8, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 1);
    file[26] = 1;
    file[28] = 24;
    const std::uint8_t pixels[8] = {0, 0, 255, 255, 0, 0, 0, 0}; // BGR BGR, padded to 4
    std::copy(std::begin(pixels), std::end(pixels), file.begin() + 54);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

} // namespace

TEST(WinResource, AResourceFileCarriesStringsAndBitmaps) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("win-res-test-" + std::to_string(::getpid()));
    fs::create_directories(folder / "images");
    WriteBmp(folder / "images" / "marker.bmp");
    std::ofstream(folder / "MarkerRes.msg") << "# markers\n"
                                               "11418\tFirst\\tmarker\n"
                                               "bitmap 11418 images/marker.bmp\n"
                                               "bitmap 11419 images/missing.bmp\n"
                                               "bitmap 11420 ../outside.bmp\n"
                                               "11418 Second marker\n";

    HMODULE res = LoadLibraryW((WinWidenUtf8(folder.string()) + L"\\markerres.DLL").c_str());
    ASSERT_NE(res, nullptr);
    wchar_t text[8];
    EXPECT_EQ(LoadStringW(res, 11418, text, 8), 7); // cut to fit
    EXPECT_STREQ(text, L"Second ");
    EXPECT_EQ(LoadStringW(res, 1, text, 8), 0);

    HBITMAP bitmap = LoadBitmapW(res, MAKEINTRESOURCEW(11418));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    const auto* px = static_cast<const std::uint8_t*>(bm.bmBits);
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[4], px[5], px[6]}), (std::vector<int>{0, 0, 255, 255, 0, 0}));
    DeleteObject(bitmap);
    EXPECT_EQ(LoadBitmapW(res, MAKEINTRESOURCEW(11419)), nullptr); // image missing
    EXPECT_EQ(LoadBitmapW(res, MAKEINTRESOURCEW(11420)), nullptr); // never outside its folder
    EXPECT_EQ(LoadBitmapW(res, MAKEINTRESOURCEW(1)), nullptr);
    fs::remove_all(folder);
}
