#pragma once

#include "wbx/String16.h"

/// Where the system's material libraries keep their files.
class JPxMavrinLibPathUtil {
public:
    /// The textures folder of the system material library; empty until the host names it.
    static WBxString16 GetSystemTextureLibraryPath();
    static void SetSystemTextureLibraryPath(const WBxString16& folder);
};
