// The module's exports, looked up by name by the library's bridge utility.

#include "graphics/RenderParams.h"
#include "vxr/EnvironmentBackdrop.h"
#include "vxr/GraphicsSystem.h"
#include "vxr/RetainedNode.h"
#include "vxr/RetainedRenderer.h"
#include "vxr/SpatialDB.h"
#include "wbx/String16.h"
#include "win/Module.h"

#include <cstdlib>

class QGxDrawTarget;
class QGxFactory;
class TNxGraphicsContext;
class TNxIBLBackDrop;

extern "C" {

/// Refuses to start when TND_NO_GRAPHICS_SYSTEM is set, so that a host can run without the graphics
/// system although the module is installed.
BOOL DllMain(HINSTANCE, DWORD reason, void*) {
    return reason == DLL_PROCESS_ATTACH && std::getenv("TND_NO_GRAPHICS_SYSTEM") ? FALSE : TRUE;
}

/// A new spatial database, owned by the occurrence tree that asked.
TNxSpatialDBBridge* MakeSpatialDBBridge(int flag) { return new VXRSpatialDB(flag); }

/// The retained node of a compiled node being built, owned by that compiled node.
TNxRetainedSceneNode* CreateRetainedSceneNode(TNxCompiledSceneNode* node) { return new VXRRetainedSceneNode(node); }

/// Kept by the module until `ClearRetainedRenderers`.
TNxRetainedRenderer* GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) {
    return VXRGraphicsSystem::RetainedRenderer(type);
}

int SupportsFeatureLevel() { return VXRGraphicsSystem::FeatureLevel(); }

/// Sets what `SupportsFeatureLevel` answers from now on.
void VXRSetFeatureLevel(int level) { VXRGraphicsSystem::SetFeatureLevel(level); }

void SetGraphicsFactory(QGxFactory* factory) { VXRGraphicsSystem::SetGraphicsFactory(factory); }

void* MakeUniqueString(const wchar_t* text) { return const_cast<void*>(VXRGraphicsSystem::InternString(text)); }

void ClearRetainedRenderers() { VXRGraphicsSystem::ClearRetainedRenderers(); }

void TerminateVXR() { VXRGraphicsSystem::Terminate(); }

/// The environment's sphere, textured with its image when `withImage` is set.
bool LoadIBLGeometry(TNxIBLBackDrop& backdrop, bool withImage) {
    return VXREnvironmentBackdrop::Load(backdrop, withImage);
}

// The module draws through the host's draw targets and has no device of its own, no material library
// and no environment thumbnails: these answer their empty results.
void* GetVirtualDevice() { return nullptr; }
void EnableMavrin(QGxDrawTarget*, bool) {}
void EnsureEnableMavrin(TNxGraphicsContext*) {}
bool IsMavrinLibAllowed() { return false; }
bool MavrinLibAvailable() { return false; }
bool MavrinLibExist() { return false; }
HBITMAP GetMaterialThumbnail(const wchar_t*) { return nullptr; }
HBITMAP GetIblEnvironmentThumbnail(const wchar_t*) { return nullptr; }
void GetMavrinAssetID(const WBxString16*, const WBxString16*, WBxString16*) {}
void GetMavrinAssetUIName(const WBxString16*, const WBxString16*, WBxString16*) {}
}
