#pragma once

#include "graphics/RenderStyle.h"
#include "graphics/SceneViewer.h"

#include <list>

/// The viewer of the scene-viewer core: it keeps its observers, render styles, shadow switches, options
/// and strategy, and draws through the client context's graphics context.
class TNxCoreSceneViewer : public TNxSceneViewerBase {
public:
    /// Observers are not owned; adding one twice keeps one entry.
    bool AddSceneObserver(TNxSceneViewObserver* observer) override;
    bool RemoveSceneObserver(TNxSceneViewObserver* observer) override;
    ObserverList GetSceneObservers() override;
    void SetEyeShadowsEnabled(bool on) override { m_eyeShadows = on; }
    bool GetEyeShadowsEnabled() const override { return m_eyeShadows; }
    void SetXrayShadowsEnabled(bool on) override { m_xrayShadows = on; }
    bool GetXrayShadowsEnabled() const override { return m_xrayShadows; }
    void SetOptionsRef(TNxSceneViewOptions* options) override { m_options = options; }
    TNxSceneViewOptions* GetOptions() const { return m_options; }
    void SetRenderStrategy(EViewerStrategy strategy) override { m_strategy = strategy; }
    EViewerStrategy GetRenderStrategy() const { return m_strategy; }
    void SetRenderStyle(TNxRenderStyle::ERenderStyle style, bool on) override { m_styles.SetRenderStyle(style, on); }
    bool IsRenderStyleOn(TNxRenderStyle::ERenderStyle style) const override { return m_styles.IsRenderStyleOn(style); }

private:
    std::list<TNxSceneViewObserver*> m_observers;
    TNxRenderStyle m_styles;
    bool m_eyeShadows = false;
    bool m_xrayShadows = false;
    TNxSceneViewOptions* m_options = nullptr;
    EViewerStrategy m_strategy = eDefaultStrategy;
};
