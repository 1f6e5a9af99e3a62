#pragma once

#include "graphics/RenderStyle.h"
#include "pke/Allocator.h"

#include <cstdint>
#include <list>
#include <memory>

class TNxBackGroundStrategy;
class TNxGraphicsContext;
class TNxSceneViewObserver;

/// The options of one view.
class TNxSceneViewOptions {
public:
    /// Owns a background strategy with its defaults.
    TNxSceneViewOptions();
    ~TNxSceneViewOptions();
    TNxSceneViewOptions(const TNxSceneViewOptions&) = delete;
    TNxSceneViewOptions& operator=(const TNxSceneViewOptions&) = delete;

    TNxBackGroundStrategy* GetBackGroundStrategy() const { return m_background.get(); }

private:
    void* m_reserved = nullptr;
    std::unique_ptr<TNxBackGroundStrategy> m_background;
};

/// Base of the scene viewers that draw and navigate a document's views; the scene-viewer core supplies
/// the real ones. The defaults do nothing.
class TNxSceneViewerBase {
public:
    enum EViewerStrategy : std::int32_t { eDefaultStrategy = 0 };
    using ObserverList = std::list<TNxSceneViewObserver*, PKeAllocator<TNxSceneViewObserver*>>;

    TNxSceneViewerBase() = default;
    TNxSceneViewerBase(const TNxSceneViewerBase&) = delete;
    TNxSceneViewerBase& operator=(const TNxSceneViewerBase&) = delete;

    /// The client context's global graphics context of kind 0; null without a client context.
    virtual TNxGraphicsContext* GetGraphicsContext();
    /// Keeps nothing; true.
    virtual bool AddSceneObserver(TNxSceneViewObserver* observer);
    virtual void BeginInteractive() {}
    virtual void EndInteractive() {}
    /// Empty.
    virtual ObserverList GetSceneObservers();
    virtual void EnableCompilingForInteractive(bool on) { (void)on; }
    virtual void OnRenderScene(bool a, bool b) {
        (void)a;
        (void)b;
    }
    virtual void SetEyeShadowsEnabled(bool on) { (void)on; }
    virtual bool GetEyeShadowsEnabled() const { return false; }
    virtual void SetXrayShadowsEnabled(bool on) { (void)on; }
    virtual bool GetXrayShadowsEnabled() const { return false; }
    virtual void SetOptionsRef(TNxSceneViewOptions* options) { (void)options; }
    virtual void SetRenderStrategy(EViewerStrategy strategy) { (void)strategy; }
    virtual void SetRenderStyle(TNxRenderStyle::ERenderStyle style, bool on) {
        (void)style;
        (void)on;
    }
    virtual bool IsRenderStyleOn(TNxRenderStyle::ERenderStyle style) const {
        (void)style;
        return false;
    }
    virtual bool RemoveSceneObserver(TNxSceneViewObserver* observer) {
        (void)observer;
        return false;
    }
    virtual ~TNxSceneViewerBase() = default;
};
