/*
 * Gives the viewer base its neutral answers and looks up the shared graphics context through the
 * client context.
 */
#include "graphics/SceneViewer.h"

#include "graphics/BackGroundStrategy.h"
#include "module/ClientContext.h"

TNxSceneViewOptions::TNxSceneViewOptions() : m_background(std::make_unique<TNxBackGroundStrategy>()) {}
// Defined here because destroying the `unique_ptr` needs the complete `TNxBackGroundStrategy`
// type, which the header only declares.
TNxSceneViewOptions::~TNxSceneViewOptions() = default;

TNxGraphicsContext* TNxSceneViewerBase::GetGraphicsContext() {
    TNxSVxClientContext* client = TNxSVxClientContext::Get();
    return client ? client->GetGraphicsContext(0) : nullptr;
}

bool TNxSceneViewerBase::AddSceneObserver(TNxSceneViewObserver*) { return true; }

TNxSceneViewerBase::ObserverList TNxSceneViewerBase::GetSceneObservers() { return ObserverList(); }
