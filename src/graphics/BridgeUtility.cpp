#include "graphics/BridgeUtility.h"

#include "qg/DriverSettings.h"

namespace {

struct FeatureLevelState {
    int cache = 0;
    TNxBridgeUtility::FeatureLevelExport feature = nullptr;
};
FeatureLevelState& State() {
    static FeatureLevelState state;
    return state;
}

} // namespace

TNxRenderParams TNxBridgeUtility::RenderParams;

void TNxBridgeUtility::SetFeatureLevelExport(FeatureLevelExport feature) { State().feature = feature; }

int TNxBridgeUtility::SupportsFeatureLevel() {
    FeatureLevelState& state = State();
    if (GetVXRSupport() == 0) {
        state.cache = 0;
        return 0;
    }
    if (state.cache == 0 && state.feature)
        state.cache = state.feature();
    return state.cache;
}
