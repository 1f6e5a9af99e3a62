/*
 * Keeps the process-wide list of extension libraries whose resources can be searched. A
 * CDynLinkLibrary enters itself when constructed and leaves when destroyed, and AfxResourceChain
 * reads the list backwards, newest first. One mutex guards the list.
 */
#include "win/ExtensionModule.h"

#include "win/Module.h"

#include <algorithm>
#include <mutex>

namespace {

struct Chain {
    std::mutex mutex;
    std::vector<CDynLinkLibrary*> links; // oldest first
};

Chain& TheChain() {
    // Never destroyed, so links deleted during exit still find the list and its mutex.
    static auto* chain = new Chain;
    return *chain;
}

} // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
    if (!module)
        return FALSE;
    // A repeated call changes nothing, so a resource module set in between is kept.
    if (!state.bInitialized) {
        state.hModule = module;
        state.hResource = module;
        state.bInitialized = TRUE;
    }
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, bool all) {
    std::vector<CDynLinkLibrary*> doomed;
    {
        // Collects under the lock but deletes after it: the destructor of each link takes the same
        // mutex, which is not recursive, and changes the list being walked.
        std::lock_guard lock(TheChain().mutex);
        for (auto* link : TheChain().links)
            if (all || link->m_hModule == state.hModule)
                doomed.push_back(link);
    }
    for (auto* link : doomed)
        delete link;
    state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, bool system)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(system) {
    std::lock_guard lock(TheChain().mutex);
    TheChain().links.push_back(this);
}

CDynLinkLibrary::CDynLinkLibrary(HMODULE module, HMODULE resource) : m_hModule(module), m_hResource(resource) {
    std::lock_guard lock(TheChain().mutex);
    TheChain().links.push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    std::lock_guard lock(TheChain().mutex);
    auto& links = TheChain().links;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

std::vector<HMODULE> AfxResourceChain() {
    std::lock_guard lock(TheChain().mutex);
    std::vector<HMODULE> out;
    for (auto it = TheChain().links.rbegin(); it != TheChain().links.rend(); ++it)
        out.push_back((*it)->m_hResource);
    return out;
}

HMODULE AfxLoadLibrary(const wchar_t* name) { return LoadLibraryW(name); }
BOOL AfxFreeLibrary(HMODULE module) { return FreeLibrary(module); }
