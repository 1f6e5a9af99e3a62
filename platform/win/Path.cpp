#include "win/Path.h"

#include "win/Utf.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c); }

// Case-insensitive equality of two UTF-8 names, folding ASCII and Latin-1 letters.
bool SameNameNoCase(const std::string& a, const std::string& b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return Fold(static_cast<unsigned char>(x)) == Fold(static_cast<unsigned char>(y));
        }))
        return true;
    std::wstring wa = WinWidenUtf8(a), wb = WinWidenUtf8(b);
    if (wa.size() != wb.size())
        return false;
    auto fold = [](wchar_t c) {
        if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            return static_cast<wchar_t>(c + 32);
        return c;
    };
    for (std::size_t i = 0; i < wa.size(); ++i)
        if (fold(wa[i]) != fold(wb[i]))
            return false;
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string WinNativePath(std::wstring_view path) {
    std::string text = WinNarrowUtf8(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty())
        return text;

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t slash = text.find('/', start);
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        parts.push_back(text.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }

    const bool absolute = text.front() == '/';
    std::string out = absolute ? "/" : "";
    bool searching = true;
    for (std::size_t i = absolute ? 1 : 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        if (part.empty()) {
            if (i + 1 == parts.size() && !out.empty() && out.back() != '/')
                out += '/'; // keep a trailing separator
            continue;
        }
        const std::string folder = out.empty() ? "." : out;
        std::string joined = out;
        if (!out.empty() && out.back() != '/')
            joined += '/';
        joined += part;
        if (searching && part != "." && part != ".." && !Exists(joined)) {
            std::vector<std::string> matches;
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (const dirent* e = ::readdir(dir))
                    if (SameNameNoCase(e->d_name, part))
                        matches.emplace_back(e->d_name);
                ::closedir(dir);
            }
            std::sort(matches.begin(), matches.end());
            if (matches.empty())
                searching = false;
            else
                part = matches.front();
        }
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += part;
    }
    return out;
}

std::string WinLibraryFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&WinLibraryFolder), &info) == 0 || !info.dli_fname)
        return ".";
    char* real = ::realpath(info.dli_fname, nullptr);
    std::string file = real ? real : info.dli_fname;
    std::free(real);
    const auto slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}
