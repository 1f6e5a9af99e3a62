/*
 * Splits, joins and compares stored paths as text, and keeps the folders the process is configured
 * with. The text functions never touch the disk; the existence checks and folder creation convert
 * the path with `NativePath` first. The folders sit in one mutex-guarded struct: the data and
 * resource folders get a default at first request, the three preference folders stay empty until
 * set. The styles and content-centre folders are derived from the data folder at each call, so
 * `SetAppDataPath` moves them too.
 */
#include "wbx/Path.h"

#include "wbx/Host.h"
#include "win/Module.h"
#include "win/Path.h"
#include "win/System.h"
#include "win/Utf.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A path taken apart: its root ("", "\", "C:", "C:\", "\\server") and its components.
struct Parts {
    WBxString16 root;
    // Holds no empty component and no "."; a ".." can stand only at the front, and only when the
    // root is empty.
    std::vector<WBxString16> names;
};

// Normalises while it splits: "C:/a/./b/../c" gives the root "C:\" and the names a and c.
Parts Split(const WBxString16& path) {
    Parts out;
    const std::wstring& s = path.str();
    std::size_t i = 0;
    if (s.size() >= 2 && s[1] == L':' && ((s[0] >= L'A' && s[0] <= L'Z') || (s[0] >= L'a' && s[0] <= L'z'))) {
        out.root = s.substr(0, 2);
        i = 2;
    }
    if (i < s.size() && IsSeparator(s[i])) {
        out.root += L'\\';
        ++i;
        // Two leading separators count as a share only when no drive came before them. The server
        // name becomes the first entry of `names`.
        if (i < s.size() && IsSeparator(s[i]) && out.root.GetLength() == 1) {
            out.root += L'\\'; // a network share
            ++i;
        }
    }
    std::vector<WBxString16> names;
    std::size_t start = i;
    // Runs one step past the last character, so that the final component is taken without a
    // separator after it. A trailing or doubled separator yields an empty name, which is dropped.
    for (; i <= s.size(); ++i) {
        if (i < s.size() && !IsSeparator(s[i]))
            continue;
        const std::wstring name = s.substr(start, i - start);
        start = i + 1;
        if (name.empty() || name == L".")
            continue;
        if (name == L"..") {
            // ".." removes the component before it. With nothing to remove it is kept in a path
            // without a root and dropped under a root: "..\a" stays as it is, "\..\a" becomes
            // "\a".
            if (!names.empty() && names.back() != L"..")
                names.pop_back();
            else if (out.root.IsEmpty())
                names.emplace_back(name);
            continue;
        }
        names.emplace_back(name);
    }
    out.names = std::move(names);
    return out;
}

bool SameRoot(const WBxString16& a, const WBxString16& b) { return a.CompareNoCase(b) == 0; }

struct Folders {
    std::mutex mutex;
    // Empty means not set; the getters of this and the next folder then store the default they
    // work out, so later changes to the environment have no effect.
    WBxString16 appData;
    WBxString16 resources;
    WBxString16 texture, mavrin, environment;
};

Folders& TheFolders() {
    static auto* folders = new Folders;
    return *folders;
}

// A variable that is set but empty counts as missing. With none of the three usable the result is
// a relative folder name.
WBxString16 DefaultAppData() {
    if (const char* home = std::getenv("TND_CONFIG_HOME"); home && *home)
        return WBxUtil::AddPaths(WBxString16::FromUtf8(home), L"data");
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return WBxUtil::AddPaths(WBxString16::FromUtf8(data), L"TNData");
    if (const char* home = std::getenv("HOME"); home && *home)
        return WBxUtil::AddPaths(WBxString16::FromUtf8(home), L".local\\share\\TNData");
    return L"TNData";
}

WBxString16 Created(const WBxString16& folder, bool create) {
    if (create) {
        std::error_code ec;
        // The error_code form does not throw, and the error is dropped: the caller gets the folder
        // name even when it could not be made.
        std::filesystem::create_directories(WBx::NativePath(folder), ec);
    }
    return folder;
}

// Answers 0 for an empty path or a failed stat. The mode of an existing entry has its file-type
// bits set, so 0 is free to mean "not there". stat follows links, so a link to a missing target
// counts as absent.
int StatMode(const WBxString16& path) {
    struct stat st {};
    if (path.IsEmpty() || ::stat(WBx::NativePath(path).c_str(), &st) != 0)
        return 0;
    return static_cast<int>(st.st_mode);
}

} // namespace

namespace WBx {

std::string NativePath(const WBxString16& path) { return WinNativePath(path.view()); }

bool SplitPath(const WBxString16& path, WBxString16& folder, WBxString16& file) {
    // The outputs are cleared before `path` is read, so neither may be the same object as `path`.
    folder.Empty();
    file.Empty();
    if (path.IsEmpty())
        return false;
    const std::wstring& s = path.str();
    const auto p = s.find_last_of(L"\\/");
    if (p == std::wstring::npos) {
        // A drive without a separator still splits after the colon: "C:a.txt" gives "C:" and
        // "a.txt".
        if (s.size() >= 2 && s[1] == L':') {
            folder = s.substr(0, 2);
            file = s.substr(2);
        } else {
            file = path;
        }
        return true;
    }
    // The separator stays when it is part of the root. "C:\a.txt" has p = 2 and gives "C:\", since
    // "C:" alone would mean the drive's current folder; "C:\x\a.txt" has p = 4 and gives "C:\x".
    const bool root = p == 0 || (p == 2 && s[1] == L':') || (p == 1 && IsSeparator(s[0]));
    folder = s.substr(0, root ? p + 1 : p);
    file = s.substr(p + 1);
    return true;
}

bool GetRelativePathTo(const WBxString16& path, const WBxString16& base, WBxString16& relative) {
    relative.Empty();
    const Parts p = Split(path);
    const Parts b = Split(base);
    // A base with more components than the path cannot contain it; the check also keeps the index
    // into `p.names` below in range.
    if (!SameRoot(p.root, b.root) || b.names.size() > p.names.size())
        return false;
    for (std::size_t i = 0; i < b.names.size(); ++i)
        if (b.names[i] == L".." || !p.names[i].EqualsNoCase(b.names[i]))
            return false;
    for (std::size_t i = b.names.size(); i < p.names.size(); ++i) {
        // Reached with ".." only when the base has no components, as ".." stands only at the
        // front; `relative` is therefore still empty here.
        if (p.names[i] == L"..")
            return false;
        if (!relative.IsEmpty())
            relative += L'\\';
        relative += p.names[i];
    }
    return true;
}

WBxString16 GetStylesFolder(int create) {
    // The data folder need not be created separately, because create_directories also makes
    // missing parents.
    return Created(WBxUtil::AddPaths(WBxUtil::GetAppDataPath(false), L"Styles"), create != 0);
}

WBxString16 GetContentCenterFolder(int create) {
    return Created(WBxUtil::AddPaths(WBxUtil::GetAppDataPath(false), L"Content Center"), create != 0);
}

} // namespace WBx

namespace WBxUtil {

WBxString16 AddPaths(const WBxString16& first, const WBxString16& second) {
    if (first.IsEmpty())
        return second;
    if (second.IsEmpty())
        return first;
    // Both strings are known to be non-empty here, which back() and front() require.
    const bool left = IsSeparator(first.str().back());
    const bool right = IsSeparator(second.str().front());
    // One of the two separators is dropped: "a\" and "\b" give "a\b".
    if (left && right)
        return first + second.Mid(1);
    if (left || right)
        return first + second;
    return first + L"\\" + second;
}

WBxString16 GetModuleDirectoryName(const WBxString16& moduleName) {
    HMODULE m = GetModuleHandleW(moduleName.c_str());
    if (!m)
        return {};
    WBxString16 folder, file;
    WBx::SplitPath(WinGetModuleFileName(m), folder, file);
    return folder;
}

bool PathExists(const WBxString16& path) { return StatMode(path) != 0; }
bool FileExists(const WBxString16& path) { return S_ISREG(StatMode(path)); }
bool DirectoryExists(const WBxString16& path) { return S_ISDIR(StatMode(path)); }

WBxString16 GetAppDataPath(bool create) {
    WBxString16 folder;
    {
        std::lock_guard lock(TheFolders().mutex);
        if (TheFolders().appData.IsEmpty())
            TheFolders().appData = DefaultAppData();
        folder = TheFolders().appData;
    }
    // The folder was copied under the lock, so the disk is touched without holding it.
    return Created(folder, create);
}

void SetAppDataPath(const WBxString16& folder) {
    std::lock_guard lock(TheFolders().mutex);
    // Setting an empty folder makes the next `GetAppDataPath` work out the default again.
    TheFolders().appData = folder;
}

WBxString16 GetResourceFolder() {
    std::lock_guard lock(TheFolders().mutex);
    if (TheFolders().resources.IsEmpty())
        TheFolders().resources = WBxString16::FromUtf8(WinLibraryFolder());
    return TheFolders().resources;
}

void SetResourceFolder(const WBxString16& folder) {
    std::lock_guard lock(TheFolders().mutex);
    TheFolders().resources = folder;
}

WBxString16 GetLPResourceDLLPath(const WBxString16& name) {
    const WBxString16 folder = GetResourceFolder();
    wchar_t language[16] = {};
    wchar_t country[16] = {};
    const std::uint32_t id = GetCorvaneLangIDInstatlled();
    if (GetLocaleInfoW(id, LOCALE_SISO639LANGNAME, language, 16) &&
        GetLocaleInfoW(id, LOCALE_SISO3166CTRYNAME, country, 16)) {
        const WBxString16 localized = AddPaths(folder, WBxString16(language) + L"-" + country);
        // Only the language folder is tested, not the file in it. If a locale name cannot be had
        // or the folder is missing, the path in the resource folder itself is answered.
        if (DirectoryExists(localized))
            return AddPaths(localized, name);
    }
    return AddPaths(folder, name);
}

} // namespace WBxUtil

WBxFolderPreferences& WBxFolderPreferences::GetFolderPreferences() {
    static auto* preferences = new WBxFolderPreferences;
    return *preferences;
}

WBxString16 WBxFolderPreferences::GetAppTextureFolder() const {
    // The string is copied while the lock is held, so a setter on another thread cannot change it
    // midway.
    std::lock_guard lock(TheFolders().mutex);
    return TheFolders().texture;
}

WBxString16 WBxFolderPreferences::GetMavrinFolder() const {
    std::lock_guard lock(TheFolders().mutex);
    return TheFolders().mavrin;
}

WBxString16 WBxFolderPreferences::GetIBLEnvironmentFolder() const {
    std::lock_guard lock(TheFolders().mutex);
    return TheFolders().environment;
}

void WBxFolderPreferences::SetAppTextureFolder(const WBxString16& folder) {
    std::lock_guard lock(TheFolders().mutex);
    TheFolders().texture = folder;
}

void WBxFolderPreferences::SetMavrinFolder(const WBxString16& folder) {
    std::lock_guard lock(TheFolders().mutex);
    TheFolders().mavrin = folder;
}

void WBxFolderPreferences::SetIBLEnvironmentFolder(const WBxString16& folder) {
    std::lock_guard lock(TheFolders().mutex);
    TheFolders().environment = folder;
}

namespace WBxStyleMappingUtil {

// Passes 0, so the styles folder is not made; code that writes the file has to see to that first.
WBxString16 GetFullName(const WBxString16& fileName) { return WBxUtil::AddPaths(WBx::GetStylesFolder(0), fileName); }

} // namespace WBxStyleMappingUtil
