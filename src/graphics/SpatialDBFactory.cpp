/*
 * Routes requests for spatial databases, retained scene nodes and retained renderers to registered
 * makers. A bridge comes from the maker found under the caller's key, while the retained
 * operations go through m_forwarding, which the constructor points at the maker it registers under
 * key 1. The map owns the makers; m_forwarding is a second pointer to one of them and is never
 * deleted on its own.
 */
#include "graphics/SpatialDBFactory.h"

#include "graphics/BridgeUtility.h"

namespace {
constexpr std::int32_t kGraphicsSystemKey = 1;
}

TNxSpatialDBBridge* TNxVXRSpatialDBMaker::MakeSpatialDBBridge(int flag) {
    return TNxBridgeUtility::MakeSpatialDBBridge(flag);
}
TNxRetainedSceneNode* TNxVXRSpatialDBMaker::CreateRetainedSceneNode(TNxCompiledSceneNode* node) {
    return TNxBridgeUtility::CreateRetainedSceneNode(node);
}
TNxRetainedRenderer* TNxVXRSpatialDBMaker::GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) {
    return TNxBridgeUtility::GetRetainedRenderer(type);
}
void TNxVXRSpatialDBMaker::ClearRetainedRenderers() { TNxBridgeUtility::ClearRetainedRenderers(); }

TNxSpatialDBFactory* TNxSpatialDBFactory::Instance() {
    if (!mpInstance)
        mpInstance = new TNxSpatialDBFactory();
    return mpInstance;
}

void TNxSpatialDBFactory::Destroy() {
    TNxSpatialDBFactory* instance = mpInstance;
    // Cleared before the delete, so Existing answers null while the makers are being destroyed.
    mpInstance = nullptr;
    delete instance;
}

TNxSpatialDBFactory::TNxSpatialDBFactory() {
    m_forwarding = new TNxVXRSpatialDBMaker();
    m_makers.emplace(kGraphicsSystemKey, m_forwarding);
}

TNxSpatialDBFactory::~TNxSpatialDBFactory() {
    for (auto& [key, maker] : m_makers)
        delete maker;
    m_makers.clear();
}

// With a duplicate key, emplace leaves the map unchanged and ownership of the new maker stays with
// the caller.
void TNxSpatialDBFactory::AddMaker(std::int32_t key, ISpatialDBMaker* maker) { m_makers.emplace(key, maker); }

void TNxSpatialDBFactory::RemoveMaker(std::int32_t key) {
    const auto it = m_makers.find(key);
    if (it == m_makers.end())
        return;
    // The alias must be dropped before the maker is deleted. Afterwards the retained operations
    // answer null or do nothing, even if another maker is added under key 1.
    if (it->second == m_forwarding)
        m_forwarding = nullptr;
    delete it->second;
    m_makers.erase(it);
}

ISpatialDBMaker* TNxSpatialDBFactory::GetMaker(std::int32_t key) const {
    const auto it = m_makers.find(key);
    return it == m_makers.end() ? nullptr : it->second;
}

TNxSpatialDBBridge* TNxSpatialDBFactory::CreateSpatialDBBridge(std::int32_t key, int flag) {
    ISpatialDBMaker* maker = GetMaker(key);
    return maker ? maker->MakeSpatialDBBridge(flag) : nullptr;
}

TNxRetainedSceneNode* TNxSpatialDBFactory::CreateRetainedSceneNode(TNxCompiledSceneNode* node) {
    return m_forwarding ? m_forwarding->CreateRetainedSceneNode(node) : nullptr;
}

TNxRetainedRenderer* TNxSpatialDBFactory::GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) {
    return m_forwarding ? m_forwarding->GetRetainedRenderer(type) : nullptr;
}

void TNxSpatialDBFactory::ClearRetainedRenderers() {
    if (m_forwarding)
        m_forwarding->ClearRetainedRenderers();
}
