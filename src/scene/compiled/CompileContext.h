#pragma once

#include "scene/traversal/SceneContext.h"

/// The context of a walk that compiles the scene into its occurrence tree.
class TNxCompileContext : public TNxSceneContext {
public:
    using TNxSceneContext::TNxSceneContext;
};
