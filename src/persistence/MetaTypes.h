#pragma once

#include "wbx/GUID.h"

/// The library GUID under which every meta type of the module is registered.
const WBxGUID* GetLibraryGUID();

/// Registers the meta types of the module, in their registration order. Called by the module's start-up;
/// safe to call more than once.
void TNxRegisterMetaTypes();

/// Registers the meta types of the scene attributes, attribute stacks and stored scene paths.
void TNxRegisterSceneAttributeMetaTypes();
