/*
 * Connects the library to the separately loaded core module and hands out viewers, observers and
 * options. The first viewer request loads the core and lets it install its makers into the
 * factory; requests then go to a maker, or to a plain base object when none is registered. Makers
 * belong to the factory and die with it, while the module handle is shared by the process and
 * outlives it.
 */
#include "graphics/SceneViewerFactory.h"

#include "graphics/SceneViewObserver.h"
#include "graphics/SceneViewer.h"
#include "wbx/Path.h"
#include "win/Module.h"

namespace {

HMODULE g_core = nullptr;

using MaterialAttributesFn = void (*)(FWxRenderingStyle*, QGxColor&, QGxColor&, QGxColor&, QGxColor&, float&, float&,
                                      bool);
using InstallMakersFn = void (*)(TNxSceneViewerFactory*);

} // namespace

HMODULE TNxSceneViewerFactory::LoadCore() {
    if (g_core)
        return g_core;
    g_core = LoadLibraryW(L"TNCore.dll");
    if (!g_core) {
        // Reached only when the loader's normal search by bare name fails; the full path then
        // points to the directory that holds TNData.dll.
        const WBxString16 path = WBxUtil::GetModuleDirectoryName(L"TNData.dll") + L"\\TNCore.dll";
        g_core = LoadLibraryW(path.c_str());
    }
    return g_core;
}

TNxSceneViewerFactory* TNxSceneViewerFactory::Instance() {
    if (!mpInstance)
        mpInstance = new TNxSceneViewerFactory();
    return mpInstance;
}

void TNxSceneViewerFactory::Destroy() {
    TNxSceneViewerFactory* instance = mpInstance;
    // Cleared before the delete, so an `Instance` call made while the makers are being destroyed
    // cannot return the dying object.
    mpInstance = nullptr;
    delete instance;
}

TNxSceneViewerFactory::~TNxSceneViewerFactory() {
    for (auto& [name, maker] : m_observerMakers)
        delete maker;
    m_observerMakers.clear();
    DestroySceneViewerMaker();
}

void TNxSceneViewerFactory::AddObserverMaker(const wchar_t* name, ISceneViewObserverMaker* maker) {
    // The map key is a `std::wstring` copy, so the caller's buffer need not outlive the call. A
    // null name is ignored and `maker` stays with the caller.
    if (name)
        m_observerMakers.emplace(name, maker);
}

void TNxSceneViewerFactory::RemoveObserverMaker(const wchar_t* name) {
    if (!name)
        return;
    const auto it = m_observerMakers.find(name);
    if (it == m_observerMakers.end())
        return;
    delete it->second;
    m_observerMakers.erase(it);
}

ISceneViewObserverMaker* TNxSceneViewerFactory::GetObserverMaker(const wchar_t* name) const {
    if (!name)
        return nullptr;
    const auto it = m_observerMakers.find(name);
    return it == m_observerMakers.end() ? nullptr : it->second;
}

void TNxSceneViewerFactory::SetSceneViewerMaker(ISceneViewerMaker* maker) { m_viewerMaker = maker; }

void TNxSceneViewerFactory::DestroySceneViewerMaker() {
    delete m_viewerMaker;
    m_viewerMaker = nullptr;
}

TNxSceneViewerBase* TNxSceneViewerFactory::CreateSceneViewer() {
    HMODULE core = LoadCore();
    if (!core)
        return nullptr;
    // The core installs its makers into each factory that asks.
    if (!m_viewerMaker)
        if (auto* install = reinterpret_cast<InstallMakersFn>(GetProcAddress(core, "TNCoreInstallMakers")))
            install(this);
    // The member is read again because the installer may just have set it.
    return m_viewerMaker ? m_viewerMaker->CreateSceneViewer() : new TNxSceneViewerBase();
}

TNxSceneViewObserver* TNxSceneViewerFactory::CreateSceneRenderObserver(const wchar_t* name,
                                                                       const PKeRef<TNxGroupNode>& root) {
    // This neither loads the core nor runs its installer, so it finds only makers registered by
    // earlier calls.
    if (ISceneViewObserverMaker* maker = GetObserverMaker(name))
        return maker->CreateSceneRenderObserver(root);
    return new TNxSceneViewObserver(root);
}

TNxSceneViewOptions* TNxSceneViewerFactory::CreateViewOptions() { return new TNxSceneViewOptions(); }

void TNxSceneViewerFactory::GetMaterialAttrbutes(FWxRenderingStyle* style, QGxColor& ambient, QGxColor& diffuse,
                                                 QGxColor& specular, QGxColor& emissive, float& shininess,
                                                 float& transparency, bool flag) {
    HMODULE core = LoadCore();
    if (!core)
        return;
    // `GetProcAddress` matches by name alone, so `MaterialAttributesFn` must agree exactly with
    // the exported function's signature.
    if (auto* query = reinterpret_cast<MaterialAttributesFn>(GetProcAddress(core, "GetMaterialAttrbutes")))
        query(style, ambient, diffuse, specular, emissive, shininess, transparency, flag);
}
