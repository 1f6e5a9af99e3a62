#pragma once

#include "wbx/String16.h"

#include <string>

// Paths as they are stored: either separator, compared ignoring case, joined with a backslash. They
// become file-system paths only through `WBx::NativePath`, where a file is opened.

namespace WBx {

/// The file-system path of a stored path (see `WinNativePath`), UTF-8.
std::string NativePath(const WBxString16& path);

/// Splits at the last separator of either kind: the folder (without the separator, except a root such as
/// "\" or "C:\") and the file name. A path without a separator is all file name. False for an empty path.
bool SplitPath(const WBxString16& path, WBxString16& folder, WBxString16& file);

/// `path` relative to the folder `base`, with backslashes; "." and ".." are resolved first and components
/// compared ignoring case. Empty when they are the same folder. False, leaving `relative` empty, when the
/// path is not inside the base folder (a ".." result is never made).
bool GetRelativePathTo(const WBxString16& path, const WBxString16& base, WBxString16& relative);

/// The folder of styles and of the content centre; `create` makes them when missing.
WBxString16 GetStylesFolder(int create);
WBxString16 GetContentCenterFolder(int create);

} // namespace WBx

namespace WBxUtil {

/// `first` and `second` joined by one backslash (none added when either side already has a separator or
/// is empty).
WBxString16 AddPaths(const WBxString16& first, const WBxString16& second);
/// The folder of a module in the process (by its "Name.dll" name), without a trailing separator; empty
/// when no such module is loaded.
WBxString16 GetModuleDirectoryName(const WBxString16& moduleName);
bool PathExists(const WBxString16& path);
bool FileExists(const WBxString16& path);
bool DirectoryExists(const WBxString16& path);

/// The application's data folder (textures, backgrounds, environments, styles below it). The host sets
/// it; by default `$TND_CONFIG_HOME/data`, else `$XDG_DATA_HOME/TNData`, else `~/.local/share/TNData`.
/// `create` makes it when missing.
WBxString16 GetAppDataPath(bool create);
void SetAppDataPath(const WBxString16& folder);
/// Where the resource libraries lie: by default the folder of the platform libraries.
WBxString16 GetResourceFolder();
void SetResourceFolder(const WBxString16& folder);
/// The path of a resource library for the installed language: `<resource folder>\<ll-CC>\name` when that
/// exists (for example "de-DE"), else `<resource folder>\name`.
WBxString16 GetLPResourceDLLPath(const WBxString16& name);

} // namespace WBxUtil

/// The user's folders for textures, material libraries and lighting environments. Empty until set.
class WBxFolderPreferences {
public:
    static WBxFolderPreferences& GetFolderPreferences();

    WBxString16 GetAppTextureFolder() const;
    WBxString16 GetMavrinFolder() const;
    WBxString16 GetIBLEnvironmentFolder() const;
    static void SetAppTextureFolder(const WBxString16& folder);
    static void SetMavrinFolder(const WBxString16& folder);
    static void SetIBLEnvironmentFolder(const WBxString16& folder);

private:
    WBxFolderPreferences() = default;
};

namespace WBxStyleMappingUtil {

/// The full name of a style-mapping file: the styles folder joined with the name.
WBxString16 GetFullName(const WBxString16& fileName);

} // namespace WBxStyleMappingUtil
