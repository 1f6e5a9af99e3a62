#include "win/Resource.h"

#include "win/Gdi.h"
#include "win/Module.h"
#include "win/Utf.h"

#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace {

struct Table {
    std::map<DWORD, std::wstring> texts;
    std::map<DWORD, std::string> bitmaps; // native paths
};

std::wstring Unescape(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\\' || i + 1 == utf8.size()) {
            out += utf8[i];
            continue;
        }
        switch (utf8[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += utf8[i]; break;
        }
    }
    return WinWidenUtf8(out);
}

bool ParseId(const std::string& text, DWORD& id) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (*end || value > 0xFFFFFFFFull || text[0] == '-' || text[0] == '+')
        return false;
    id = static_cast<DWORD>(value);
    return true;
}

// Splits off the first word; `rest` keeps what follows the single separating blank or tab.
std::string Word(const std::string& line, std::string& rest) {
    const auto space = line.find_first_of(" \t");
    rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    return line.substr(0, space);
}

Table Read(const std::string& path) {
    Table table;
    std::ifstream in(path, std::ios::binary);
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string rest;
        const std::string first = Word(line, rest);
        DWORD id = 0;
        if (first == "bitmap") {
            std::string file;
            if (ParseId(Word(rest, file), id) && !file.empty() && file.find("..") == std::string::npos &&
                file[0] != '/') {
                std::string& path = table.bitmaps[id];
                path = folder;
                path += '/';
                path += file;
            }
        } else if (ParseId(first, id)) {
            table.texts[id] = Unescape(rest);
        }
    }
    return table;
}

const Table* Resources(HMODULE module) {
    static std::mutex mutex;
    static auto* cache = new std::map<std::string, Table>;
    const std::string file = WinModuleResourceFile(module);
    if (file.empty())
        return nullptr;
    std::lock_guard lock(mutex);
    auto it = cache->find(file);
    if (it == cache->end())
        it = cache->emplace(file, Read(file)).first;
    return &it->second;
}

} // namespace

bool WinLoadResourceText(HMODULE module, DWORD id, std::wstring& text) {
    const Table* table = module ? Resources(module) : nullptr;
    if (!table)
        return false;
    auto it = table->texts.find(id);
    if (it == table->texts.end())
        return false;
    text = it->second;
    return true;
}

int LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    std::wstring text;
    if (!WinLoadResourceText(module, id, text)) {
        buffer[0] = 0;
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

HBITMAP LoadBitmapW(HINSTANCE module, const wchar_t* resource) {
    const auto id = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(resource));
    const Table* table = module && id <= 0xFFFF ? Resources(module) : nullptr;
    if (!table)
        return nullptr;
    auto it = table->bitmaps.find(id);
    if (it == table->bitmaps.end())
        return nullptr;
    int width = 0, height = 0, channels = 0;
    unsigned char* rgba = stbi_load(it->second.c_str(), &width, &height, &channels, 4);
    if (!rgba)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        auto* out = static_cast<unsigned char*>(bits);
        for (long long i = 0; i < static_cast<long long>(width) * height; ++i) {
            out[4 * i + 0] = rgba[4 * i + 2];
            out[4 * i + 1] = rgba[4 * i + 1];
            out[4 * i + 2] = rgba[4 * i + 0];
            out[4 * i + 3] = rgba[4 * i + 3];
        }
    }
    stbi_image_free(rgba);
    return bitmap;
}
