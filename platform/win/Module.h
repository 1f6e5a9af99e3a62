#pragma once

#include "win/Types.h"

#include <string>

// Modules are shared objects loaded by their Windows-style names. "Name.dll" is found as libName.so,
// else Name.so, in the folder of the platform libraries (`WinLibraryFolder`), never in the working
// directory or a search path; a name with a folder is looked for in that folder, a relative folder being
// taken from the library folder. Names are matched ignoring case. A resource library may be a shared
// object or only a message file: "Name.msg" beside it (see `WinModuleResourceFile`).
//
// On the first load, a module's own exported `DllMain` (extern "C", the signature of `WinModuleEntry`)
// runs with `DLL_PROCESS_ATTACH`; a FALSE answer fails the load. At process exit the attached modules get
// `DLL_PROCESS_DETACH`, the last attached first. A module stays mapped after `FreeLibrary`, since objects
// it made may outlive it; freeing only counts down.

/// Cast to the export's real type with reinterpret_cast; `void (*)()` is the generic function type.
using FARPROC = void (*)();
using WinModuleEntry = BOOL (*)(HINSTANCE, DWORD, void*);

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

/// Null when the module cannot be found, does not load, or its entry refuses.
HMODULE LoadLibraryW(const wchar_t* name);
/// Counts a load down. The module stays mapped. FALSE for a handle that is not a loaded module.
BOOL FreeLibrary(HMODULE module);
/// An export of the module itself (not of the modules it depends on); null when it has none.
FARPROC GetProcAddress(HMODULE module, const char* name);
/// The module already in the process under that name (loaded or linked), without loading anything.
/// Null names the main program.
HMODULE GetModuleHandleW(const wchar_t* name);
/// The full path of the module, as a native path. Answers the length copied (0 on failure); the text is
/// cut to fit and always terminated.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);
std::wstring WinGetModuleFileName(HMODULE module);
/// Thread notifications are never sent; kept for the entry points that switch them off.
BOOL DisableThreadLibraryCalls(HMODULE module);
/// Runs the entry of a module that was linked at build time (found by `GetModuleHandleW`) as a load would;
/// TRUE when it was already attached or its entry agreed. A host calls this for the libraries it links.
BOOL WinAttachModule(HMODULE module);
/// The message file that goes with the module ("Name.msg" beside it), native path; empty when none.
std::string WinModuleResourceFile(HMODULE module);

DWORD GetLastError();
void SetLastError(DWORD error);
