#pragma once

#include "win/Types.h"

#include <string>

// The resources of a module come from its resource file ("Name.msg" beside it, see `WinModuleResourceFile`),
// UTF-8 lines of these forms:
//
//   <id> <text>             a string or message; \n \r \t and \\ are escapes
//   bitmap <id> <file>      a bitmap: an image file (PNG, BMP, …) in the folder of the resource file
//   # …                     a comment
//
// Ids are decimal or 0x-hex. A later line for the same id wins.

/// The text of the module's resource; false when it has none.
bool WinLoadResourceText(HMODULE module, DWORD id, std::wstring& text);
/// Copies the string into the buffer (cut to fit, terminated); answers its length, 0 when there is none.
int LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int size);

/// A resource id in the place of a name.
inline const wchar_t* MAKEINTRESOURCEW(UINT id) {
    return reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}

/// The module's bitmap as a 32-bit top-down bitmap (bytes blue, green, red, alpha); null when the module
/// has no such bitmap or its image cannot be read. Delete it with `DeleteObject`.
HBITMAP LoadBitmapW(HINSTANCE module, const wchar_t* resource);
