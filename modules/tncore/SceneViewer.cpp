#include "SceneViewer.h"

#include "graphics/SceneViewerFactory.h"
#include "win/Module.h"

#include <algorithm>

bool TNxCoreSceneViewer::AddSceneObserver(TNxSceneViewObserver* observer) {
    if (!observer)
        return false;
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
    return true;
}

bool TNxCoreSceneViewer::RemoveSceneObserver(TNxSceneViewObserver* observer) {
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it == m_observers.end())
        return false;
    m_observers.erase(it);
    return true;
}

TNxSceneViewerBase::ObserverList TNxCoreSceneViewer::GetSceneObservers() {
    return ObserverList(m_observers.begin(), m_observers.end());
}

namespace {

class CoreViewerMaker : public ISceneViewerMaker {
public:
    TNxSceneViewerBase* CreateSceneViewer() override { return new TNxCoreSceneViewer(); }
};

} // namespace

/// Installs the core's viewer maker. The factory is made anew after the graphics system ends, so the
/// factory asks for it again (`TNCoreInstallMakers`) whenever it finds the maker missing.
extern "C" void TNCoreInstallMakers(TNxSceneViewerFactory* factory) {
    if (factory)
        factory->SetSceneViewerMaker(new CoreViewerMaker());
}
