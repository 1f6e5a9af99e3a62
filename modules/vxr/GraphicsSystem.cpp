/*
 * Holds the module's shared state in one object made on first use, which every function here
 * reaches through `TheState`. Renderers are made per type when first asked for, and a node that is
 * going away is struck from each of them. Nothing locks, so calls must not overlap between
 * threads.
 */
#include "vxr/GraphicsSystem.h"

#include "vxr/RetainedNode.h"
#include "vxr/RetainedRenderer.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

struct State {
    int featureLevel = VXRGraphicsSystem::kFeatureLevel;
    QGxFactory* factory = nullptr;
    /// Node-based, so a stored string never moves while others are added.
    std::unordered_set<std::wstring> strings;
    std::map<TNxRenderParams::ERetainedRenderingType, std::unique_ptr<VXRRetainedRenderer>> renderers;
};

// The object is left alive at exit, so that nodes ending late can still call `ForgetRetainedNode`.
State& TheState() {
    static State* state = new State();
    return *state;
}

} // namespace

int VXRGraphicsSystem::FeatureLevel() { return TheState().featureLevel; }
void VXRGraphicsSystem::SetFeatureLevel(int level) { TheState().featureLevel = level; }

QGxFactory* VXRGraphicsSystem::GraphicsFactory() { return TheState().factory; }
void VXRGraphicsSystem::SetGraphicsFactory(QGxFactory* factory) { TheState().factory = factory; }

const void* VXRGraphicsSystem::InternString(const wchar_t* text) {
    if (!text)
        return nullptr;
    // For an equal string `emplace` inserts nothing and yields the stored one, hence the same
    // pointer.
    return TheState().strings.emplace(text).first->c_str();
}

std::size_t VXRGraphicsSystem::InternedStringCount() { return TheState().strings.size(); }

VXRRetainedRenderer* VXRGraphicsSystem::RetainedRenderer(TNxRenderParams::ERetainedRenderingType type) {
    auto& slot = TheState().renderers[type];
    if (!slot)
        slot = std::make_unique<VXRRetainedRenderer>(type);
    return slot.get();
}

void VXRGraphicsSystem::ClearRetainedRenderers() { TheState().renderers.clear(); }

// All renderers are asked, because several may have collected the same node.
void VXRGraphicsSystem::ForgetRetainedNode(VXRRetainedSceneNode* node) {
    for (auto& [type, renderer] : TheState().renderers)
        renderer->RemoveNode(node);
}

// Pointers handed out by `InternString` and `RetainedRenderer` dangle after this.
void VXRGraphicsSystem::Terminate() {
    ClearRetainedRenderers();
    State& state = TheState();
    state.factory = nullptr;
    state.strings.clear();
    state.featureLevel = kFeatureLevel;
}
