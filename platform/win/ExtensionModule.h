#pragma once

#include "win/Types.h"

#include <vector>

/// The start-up record of an extension library: its module and the module its resources come from.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
};

/// Fills the record for the module; the resources come from the module itself until told otherwise.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
/// Ends the record: deletes every `CDynLinkLibrary` made for it (all of them when `all`).
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, bool all = false);

/// Links an extension library's resources into the process's resource chain, newest first. Made with
/// `new` by the library's start-up and deleted by `AfxTermExtensionModule`; it does not own the record.
class CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, bool system = false);
    CDynLinkLibrary(HMODULE module, HMODULE resource);
    virtual ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

    HMODULE m_hModule = nullptr;
    HMODULE m_hResource = nullptr;
    bool m_bSystem = false;
};

/// The resource modules of the chain, newest first.
std::vector<HMODULE> AfxResourceChain();

HMODULE AfxLoadLibrary(const wchar_t* name);
BOOL AfxFreeLibrary(HMODULE module);
