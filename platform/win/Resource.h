#pragma once

#include "win/Types.h"

#include <string>

// The resources of a module come from its resource file ("Name.msg" beside it, see `WinModuleResourceFile`),
// UTF-8 lines of these forms:
//
//   <id> <text>             a string or message; \n \r \t and \\ are escapes
//   # …                     a comment
//
// Ids are decimal or 0x-hex. A later line for the same id wins.

/// The text of the module's resource; false when it has none.
bool WinLoadResourceText(HMODULE module, DWORD id, std::wstring& text);
