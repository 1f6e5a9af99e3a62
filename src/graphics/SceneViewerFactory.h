#pragma once

#include "pke/Ref.h"
#include "win/Types.h"

#include <map>
#include <memory>
#include <string>

class FWxRenderingStyle;
class QGxColor;
class TNxGroupNode;
class TNxSceneViewerBase;
class TNxSceneViewObserver;
class TNxSceneViewOptions;

/// Makes the scene viewers of the scene-viewer core.
class ISceneViewerMaker {
public:
    virtual ~ISceneViewerMaker() = default;
    virtual TNxSceneViewerBase* CreateSceneViewer() = 0;
};

/// Makes scene-render observers of one kind over a scene root.
class ISceneViewObserverMaker {
public:
    virtual ~ISceneViewObserverMaker() = default;
    virtual TNxSceneViewObserver* CreateSceneRenderObserver(const PKeRef<TNxGroupNode>& root) = 0;
};

/// The seam to the scene-viewer core ("TNCore", loaded by name beside the library on first need and never
/// unloaded): makes viewers, view options and scene-render observers through makers that the core installs,
/// observers by name. Process-wide, made on first use and destroyed when the graphics system ends.
class TNxSceneViewerFactory {
public:
    static TNxSceneViewerFactory* Instance();
    /// Destroys the factory and its makers; the next `Instance` makes a fresh one.
    static void Destroy();

    /// Takes `maker` unless the name is registered already (the first stays; `maker` is not taken).
    /// Names compare by character code.
    void AddObserverMaker(const wchar_t* name, ISceneViewObserverMaker* maker);
    ISceneViewObserverMaker* GetObserverMaker(const wchar_t* name) const;
    /// Takes the maker; a previous one is left to its owner.
    void SetSceneViewerMaker(ISceneViewerMaker* maker);

    /// Null when the core cannot be loaded; else the installed maker's viewer, or a base viewer.
    TNxSceneViewerBase* CreateSceneViewer();
    /// The named maker's observer, or a base observer over `root`.
    TNxSceneViewObserver* CreateSceneRenderObserver(const wchar_t* name, const PKeRef<TNxGroupNode>& root);
    TNxSceneViewOptions* CreateViewOptions();

    /// The core's material query ("GetMaterialAttrbutes"); the outputs stay untouched without it.
    static void GetMaterialAttrbutes(FWxRenderingStyle* style, QGxColor& ambient, QGxColor& diffuse, QGxColor& specular,
                                     QGxColor& emissive, float& shininess, float& transparency, bool flag);

    /// The core's module, loaded on first need (null when it cannot be found; tried again next time).
    static HMODULE LoadCore();

    ~TNxSceneViewerFactory();

protected:
    TNxSceneViewerFactory() = default;
    void RemoveObserverMaker(const wchar_t* name);
    void DestroySceneViewerMaker();

private:
    inline static TNxSceneViewerFactory* mpInstance = nullptr;
    std::map<std::wstring, ISceneViewObserverMaker*> m_observerMakers; ///< owned
    ISceneViewerMaker* m_viewerMaker = nullptr;                        ///< owned
};
