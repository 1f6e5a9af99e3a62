#pragma once

#include "wbx/DelayLoader.h"
#include "win/ExtensionModule.h"
#include "win/Types.h"

/// The library's start-up record and resource library, while the library is attached.
namespace TNxModule {
/// The extension record of the library.
AFX_EXTENSION_MODULE& ExtensionRecord();
/// The resource library "TnRes", null until the library is attached.
HMODULE ResourceLibrary();
} // namespace TNxModule

/// The module's delay-load hook: every notification goes to the library's delay loader
/// ("TnDataDelayLoader", made on first use).
FARPROC TNxDelayLoadHook(unsigned notification, DelayLoadInfo* info);

extern "C" {
/// Runs when the library is attached to and detached from the process.
BOOL DllMain(HINSTANCE module, DWORD reason, void* reserved);
}
