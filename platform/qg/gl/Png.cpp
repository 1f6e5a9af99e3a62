/*
 * Checks that an RGBA image fills its stated size, then encodes it as PNG through a callback that
 * writes to a C file. The checks come before the file is opened, so a mismatched image leaves an
 * existing file untouched.
 */
#include "qg/gl/Png.h"

#include "win/Path.h"

#include <climits>
#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {
constexpr int kBytesPerPixel = 4;
constexpr std::uint32_t kErrorSize = 0x80510111;
constexpr std::uint32_t kErrorOpen = 0x80510112;
constexpr std::uint32_t kErrorWrite = 0x80510113;
} // namespace

WBxResult QGxWritePng(const QGxPixels& pixels, const WBxString16& path) {
    const int width = pixels.m_width;
    const int height = pixels.m_height;
    const std::vector<std::uint8_t>& rgba = pixels.m_rgba;
    // The width limit keeps the row stride, width * 4, within an int. The size is multiplied as
    // size_t, so it is not limited to int range.
    if (width <= 0 || height <= 0 || width > INT_MAX / kBytesPerPixel ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel) {
        return WBxResult::Error(kErrorSize, L"The pixels do not match the image size", __FILE__, __LINE__);
    }
    std::FILE* file = std::fopen(WinNativePath(path.c_str()).c_str(), "wb");
    if (file == nullptr) {
        return WBxResult::Error(kErrorOpen, L"The image file cannot be opened for writing", __FILE__, __LINE__);
    }
    // The callback cannot report a failure to the encoder, but the stream's error flag stays set
    // and is read afterwards.
    const auto write = [](void* context, void* data, int size) {
        std::fwrite(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(context));
    };
    const int written =
        stbi_write_png_to_func(write, file, width, height, kBytesPerPixel, rgba.data(), width * kBytesPerPixel);
    // The flag must be read before fclose ends the stream's life.
    const bool failed = written == 0 || std::ferror(file) != 0;
    // fclose comes first in the condition so that the file is closed in either case. It also
    // flushes buffered data, so its own failure counts as a failed write.
    if (std::fclose(file) != 0 || failed) {
        return WBxResult::Error(kErrorWrite, L"The image file cannot be written", __FILE__, __LINE__);
    }
    return {};
}
