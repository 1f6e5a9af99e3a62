#include "SceneViewer.h"

#include "appearance/rendering/RenderingStyle.h"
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

/// The material a style is drawn with, in parts: its four colours, its shininess and its transparency
/// (1 minus the diffuse alpha). With `drawn`, an alpha strictly between 0.66 and 1 counts as opaque, as the
/// colour-style attributes draw it. Without a style the outputs are left as they are.
extern "C" void GetMaterialAttrbutes(FWxRenderingStyle* style, QGxColor& ambient, QGxColor& diffuse, QGxColor& specular,
                                     QGxColor& emissive, float& shininess, float& transparency, bool drawn) {
    if (!style)
        return;
    constexpr float kOpaqueAbove = 0.66f;
    const QGxMaterial& material = style->GetRenderAttributes();
    ambient = material.GetAmbientColor();
    diffuse = material.GetDiffuseColor();
    specular = material.GetSpecularColor();
    emissive = material.GetEmissiveColor();
    shininess = material.GetShininess();
    if (drawn && diffuse.a > kOpaqueAbove && diffuse.a < 1.0f)
        diffuse.a = 1.0f;
    transparency = 1.0f - diffuse.a;
}
