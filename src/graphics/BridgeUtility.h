#pragma once

#include "graphics/RenderParams.h"

/// The static gateway to the graphics-system module.
class TNxBridgeUtility {
public:
    /// The graphics system's feature level (50, 45, 41, 40, 31, 30, 21, ...), asked of the module's
    /// "SupportsFeatureLevel" export and remembered once it answers; 0 without graphics-system support
    /// or before the module has answered. Switching support off forgets the answer.
    static int SupportsFeatureLevel();

    using FeatureLevelExport = int (*)();
    /// The module loader hands over the export it resolved from the loaded module; null when the module
    /// has none or was unloaded.
    static void SetFeatureLevelExport(FeatureLevelExport feature);

    /// The default rendering settings of the process.
    static TNxRenderParams RenderParams;
};
