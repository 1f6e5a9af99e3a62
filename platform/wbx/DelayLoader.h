#pragma once

#include "wbx/String16.h"
#include "win/Module.h"

#include <vector>

// A library that a module uses without linking it is loaded on first use: each step of that load is a
// notification to the module's hook, which hands it to its delay loader. The loader finds the library by
// name the way `LoadLibraryW` does (beside the platform libraries) and reports failures when asked to.

inline constexpr unsigned dliStartProcessing = 0;
inline constexpr unsigned dliNotePreLoadLibrary = 1;
inline constexpr unsigned dliNotePreGetProcAddress = 2;
inline constexpr unsigned dliFailLoadLib = 3;
inline constexpr unsigned dliFailGetProc = 4;
inline constexpr unsigned dliNoteEndProcessing = 5;

struct DelayLoadProc {
    BOOL fImportByName = TRUE;
    const char* szProcName = nullptr;
};

/// What a notification is about: the library, the export and what has been found so far.
struct DelayLoadInfo {
    DWORD cb = sizeof(DelayLoadInfo);
    const char* szDll = nullptr;
    DelayLoadProc dlp;
    HMODULE hmodCur = nullptr;
    FARPROC pfnCur = nullptr;
    DWORD dwLastError = 0;
};

class WBxDelayLoader {
public:
    /// Made with its name; `reportFailures` shows an alert when a library or export is missing.
    WBxDelayLoader(const WBxString16& name, bool reportFailures);
    ~WBxDelayLoader();
    WBxDelayLoader(const WBxDelayLoader&) = delete;
    WBxDelayLoader& operator=(const WBxDelayLoader&) = delete;

    /// Handles one notification for the loader of that name: before a library load, the module (as a
    /// FARPROC); before an export lookup, the export; null otherwise or when the loader is unknown.
    static FARPROC DelayLoadHook(unsigned notification, DelayLoadInfo* info, const WBxString16& loaderName);
    /// Runs a whole delayed import through the named loader's notifications: the export, or null.
    static FARPROC Resolve(const char* library, const char* exportName, const WBxString16& loaderName);

    const WBxString16& GetName() const { return m_name; }
    /// The libraries this loader has loaded, in order.
    std::vector<HMODULE> LoadedLibraries() const;

private:
    FARPROC Handle(unsigned notification, DelayLoadInfo* info);

    WBxString16 m_name;
    bool m_reportFailures = false;
    std::vector<HMODULE> m_loaded;
};
