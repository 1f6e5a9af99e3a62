#pragma once

#include <string>
#include <string_view>

/// The one place where a stored path becomes a file-system path. Stored and exported paths keep their
/// backslashes; here either separator is taken, and each component that does not exist as written is
/// looked up in its folder ignoring case (ASCII and Latin-1 letters). Components that match nothing are
/// kept as written, so that a file about to be created gets the name asked for. Answers UTF-8.
std::string WinNativePath(std::wstring_view path);

/// The folder that holds the platform libraries (and the modules loaded by name), without a trailing
/// separator.
std::string WinLibraryFolder();
