#include "wbx/DelayLoader.h"

#include "wbx/Format.h"
#include "wbx/Message.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

struct Loaders {
    std::recursive_mutex mutex;
    std::map<WBxString16, WBxDelayLoader*> byName;
};

Loaders& TheLoaders() {
    static auto* loaders = new Loaders;
    return *loaders;
}

} // namespace

WBxDelayLoader::WBxDelayLoader(const WBxString16& name, bool reportFailures)
    : m_name(name), m_reportFailures(reportFailures) {
    std::lock_guard lock(TheLoaders().mutex);
    TheLoaders().byName[m_name] = this;
}

WBxDelayLoader::~WBxDelayLoader() {
    std::lock_guard lock(TheLoaders().mutex);
    auto it = TheLoaders().byName.find(m_name);
    if (it != TheLoaders().byName.end() && it->second == this)
        TheLoaders().byName.erase(it);
}

std::vector<HMODULE> WBxDelayLoader::LoadedLibraries() const {
    std::lock_guard lock(TheLoaders().mutex);
    return m_loaded;
}

FARPROC WBxDelayLoader::Handle(unsigned notification, DelayLoadInfo* info) {
    switch (notification) {
    case dliNotePreLoadLibrary: {
        if (!info->szDll)
            return nullptr;
        HMODULE m = LoadLibraryW(WBxString16::FromUtf8(info->szDll).c_str());
        if (m && std::find(m_loaded.begin(), m_loaded.end(), m) == m_loaded.end())
            m_loaded.push_back(m);
        return reinterpret_cast<FARPROC>(m);
    }
    case dliNotePreGetProcAddress:
        if (!info->hmodCur || !info->dlp.fImportByName || !info->dlp.szProcName)
            return nullptr;
        return GetProcAddress(info->hmodCur, info->dlp.szProcName);
    case dliFailLoadLib:
        if (m_reportFailures)
            WBx::BugAlertBox(WBx::Format(L"%s: the library %s could not be loaded.", m_name, info->szDll), false,
                             nullptr);
        return nullptr;
    case dliFailGetProc:
        if (m_reportFailures)
            WBx::BugAlertBox(
                WBx::Format(L"%s: the library %s has no export %s.", m_name, info->szDll, info->dlp.szProcName), false,
                nullptr);
        return nullptr;
    default: return nullptr;
    }
}

FARPROC WBxDelayLoader::DelayLoadHook(unsigned notification, DelayLoadInfo* info, const WBxString16& loaderName) {
    if (!info)
        return nullptr;
    std::lock_guard lock(TheLoaders().mutex);
    auto it = TheLoaders().byName.find(loaderName);
    return it == TheLoaders().byName.end() ? nullptr : it->second->Handle(notification, info);
}

FARPROC WBxDelayLoader::Resolve(const char* library, const char* exportName, const WBxString16& loaderName) {
    DelayLoadInfo info;
    info.szDll = library;
    info.dlp.szProcName = exportName;
    DelayLoadHook(dliStartProcessing, &info, loaderName);
    info.hmodCur = reinterpret_cast<HMODULE>(DelayLoadHook(dliNotePreLoadLibrary, &info, loaderName));
    if (!info.hmodCur) {
        info.dwLastError = GetLastError();
        info.hmodCur = reinterpret_cast<HMODULE>(DelayLoadHook(dliFailLoadLib, &info, loaderName));
    }
    if (info.hmodCur) {
        info.pfnCur = DelayLoadHook(dliNotePreGetProcAddress, &info, loaderName);
        if (!info.pfnCur) {
            info.dwLastError = GetLastError();
            info.pfnCur = DelayLoadHook(dliFailGetProc, &info, loaderName);
        }
    }
    DelayLoadHook(dliNoteEndProcessing, &info, loaderName);
    return info.pfnCur;
}
