#pragma once

#include <cstdint>

/// What the stand-in graphics-system module of the tests was asked.
struct FakeGraphicsSystemState {
    std::int32_t featureLevel = 0;
    std::int32_t featureCalls = 0;
    std::int32_t terminateCalls = 0;
    std::int32_t rendererCalls = 0;
    std::int32_t factoryCalls = 0;
    const void* factory = nullptr;
    /// Backdrop loads: how many were asked, whether they succeed, and the image each piece gets.
    std::int32_t iblCalls = 0;
    bool iblSucceeds = false;
    std::int32_t iblImage = -1;
};

/// The state, from the module's export "FakeGraphicsSystemState".
using FakeGraphicsSystemStateFn = FakeGraphicsSystemState* (*)();
