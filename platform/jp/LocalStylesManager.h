#pragma once

#include "bqge/Vector3d.h"

/// The styles manager of the framework. Process-wide here: the default view orientation of new
/// documents.
class JPxLocalStylesManager {
public:
    /// The front and up directions that new views start from.
    static void SetSystemDefaultFrontAndUpViews(const BqGeVector3d& front, const BqGeVector3d& up);
    static BqGeVector3d GetSystemDefaultFrontView();
    static BqGeVector3d GetSystemDefaultUpView();
};
