#include "jp/SceneOptions.h"

namespace {
bool g_enhancedMeshesOnMigrate = false;
}

bool JPxSceneOptions::GetUseEnhancedMeshesOnMigrate() { return g_enhancedMeshesOnMigrate; }
void JPxSceneOptions::SetUseEnhancedMeshesOnMigrate(bool on) { g_enhancedMeshesOnMigrate = on; }
