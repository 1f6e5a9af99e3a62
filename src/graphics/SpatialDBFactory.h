#pragma once

#include "graphics/RenderParams.h"

#include <cstdint>
#include <map>

class TNxCompiledSceneNode;
class TNxRetainedRenderer;
class TNxRetainedSceneNode;
class TNxSpatialDBBridge;

/// Makes spatial databases, retained scene nodes and retained renderers for one kind of graphics system.
class ISpatialDBMaker {
public:
    virtual ~ISpatialDBMaker() = default;
    virtual TNxSpatialDBBridge* MakeSpatialDBBridge(int flag) = 0;
    virtual TNxRetainedSceneNode* CreateRetainedSceneNode(TNxCompiledSceneNode* node) = 0;
    virtual TNxRetainedRenderer* GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) = 0;
    virtual void ClearRetainedRenderers() = 0;
};

/// The built-in maker: forwards to the graphics-system module through `TNxBridgeUtility`.
class TNxVXRSpatialDBMaker : public ISpatialDBMaker {
public:
    TNxSpatialDBBridge* MakeSpatialDBBridge(int flag) override;
    TNxRetainedSceneNode* CreateRetainedSceneNode(TNxCompiledSceneNode* node) override;
    TNxRetainedRenderer* GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) override;
    void ClearRetainedRenderers() override;
};

/// The process-wide factory of spatial databases and retained rendering, made on first use. Makers are
/// registered by key; the built-in maker serves key 1 and the forwarding operations.
class TNxSpatialDBFactory {
public:
    /// The factory (made on first use; never fails).
    static TNxSpatialDBFactory* Instance();
    /// Deletes the factory; the next `Instance` makes a fresh one.
    static void Destroy();
    /// The factory when it exists, without making one.
    static TNxSpatialDBFactory* Existing() { return mpInstance; }

    TNxSpatialDBFactory();
    /// Deletes the makers.
    ~TNxSpatialDBFactory();
    TNxSpatialDBFactory(const TNxSpatialDBFactory&) = delete;
    TNxSpatialDBFactory& operator=(const TNxSpatialDBFactory&) = delete;

    /// Takes `maker` unless the key is registered already (the first stays and `maker` is not taken).
    void AddMaker(std::int32_t key, ISpatialDBMaker* maker);
    /// Deletes the key's maker; removing key 1 also drops the forwarding maker.
    void RemoveMaker(std::int32_t key);
    ISpatialDBMaker* GetMaker(std::int32_t key) const;

    /// A new bridge from the key's maker; null without one.
    TNxSpatialDBBridge* CreateSpatialDBBridge(std::int32_t key, int flag);
    TNxRetainedSceneNode* CreateRetainedSceneNode(TNxCompiledSceneNode* node);
    TNxRetainedRenderer* GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type);
    void ClearRetainedRenderers();

private:
    inline static TNxSpatialDBFactory* mpInstance = nullptr;
    std::map<std::int32_t, ISpatialDBMaker*> m_makers; ///< owned
    ISpatialDBMaker* m_forwarding = nullptr;
};
