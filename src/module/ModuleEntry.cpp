/*
 * Brings the library up and down with the process. Attaching sets up the MFC extension record,
 * loads the resource library, registers the meta types and, on a server, installs a client
 * context; detaching ends the record and frees the resources.
 */
#include "module/ModuleEntry.h"

#include "module/ClientContext.h"
#include "persistence/MetaTypes.h"
#include "wbx/Host.h"
#include "wbx/Message.h"
#include "wbx/Path.h"
#include "win/Module.h"

namespace {

constexpr int kResourceFacility = 5;

AFX_EXTENSION_MODULE g_extension;
HMODULE g_resources = nullptr;

bool LoadResources() {
    const WBxString16 path = WBxUtil::GetLPResourceDLLPath(L"TnRes.dll");
    g_resources = AfxLoadLibrary(path.c_str());
    if (!g_resources)
        return false;
    // Must precede the `CDynLinkLibrary`, whose constructor copies the handles from the record.
    g_extension.hResource = g_resources;
    WBx::RegisterLibrary(g_resources, kResourceFacility);
    // Not leaked: MFC links the object into its library list, and `AfxTermExtensionModule` deletes
    // it.
    new CDynLinkLibrary(g_extension);
    return true;
}

} // namespace

AFX_EXTENSION_MODULE& TNxModule::ExtensionRecord() { return g_extension; }
HMODULE TNxModule::ResourceLibrary() { return g_resources; }

FARPROC TNxDelayLoadHook(unsigned notification, DelayLoadInfo* info) {
    static const WBxString16 kLoaderName(L"TnDataDelayLoader");
    static WBxDelayLoader loader(kLoaderName, true);
    return WBxDelayLoader::DelayLoadHook(notification, info, loader.GetName());
}

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        AfxInitExtensionModule(g_extension, module);
        if (!WBxUtil::LoadResModule(&LoadResources))
            return FALSE;
        DisableThreadLibraryCalls(module);
        TNxRegisterMetaTypes();
        // The pointer needs no keeping, since the base constructor records the object for
        // `TNxSVxClientContext::Get`.
        if (WBxUtil::IsServer())
            new TNxDefaultServerClientContext();
        return TRUE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(g_extension, false);
        // Null when loading failed during attach.
        if (g_resources)
            AfxFreeLibrary(g_resources);
        g_resources = nullptr;
    }
    return TRUE;
}
