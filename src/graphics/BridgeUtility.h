#pragma once

#include "graphics/RenderParams.h"
#include "wbx/String16.h"
#include "win/Types.h"

#include <cstdint>

class QGxDrawTarget;
class QGxFactory;
class TNxCompiledSceneNode;
class TNxGraphicsContext;
class TNxIBLBackDrop;
class TNxRetainedRenderer;
class TNxRetainedSceneNode;
class TNxSpatialDBBridge;

/// The static gateway to the graphics-system module, which is loaded by file name on first need ("VXRScene"
/// or "VXRBridge", from the folder of the graphics library) and called only through exports looked up by
/// name. Every call answers its empty result (null, 0, false, an empty string) when the module or the
/// export is missing, or when the graphics-system support level is below what the call needs. Beside the
/// module it keeps the process's render switches and frame stopwatch.
///
/// Host user-interface thread only.
class TNxBridgeUtility {
public:
    // ---- Module calls ----

    static TNxSpatialDBBridge* MakeSpatialDBBridge(int kind);
    static TNxRetainedSceneNode* CreateRetainedSceneNode(TNxCompiledSceneNode* node);
    static TNxRetainedRenderer* GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType type);
    static void ClearRetainedRenderers();
    /// An interned key for the string.
    static void* MakeUniqueString(const wchar_t* text);
    /// Support level 2 only; null forgets the factory.
    static void SetGraphicsFactory(QGxFactory* factory);
    static void* GetVirtualDevice();
    static void EnableMavrin(QGxDrawTarget* target, bool on);
    static void EnsureEnableMavrin(TNxGraphicsContext* gc);
    static bool IsMavrinLibAllowed();
    static bool MavrinLibAvailable();
    static bool MavrinLibExist();
    static HBITMAP GetMaterialThumbnail(const wchar_t* assetName);
    static HBITMAP GetIblEnvironmentThumbnail(const wchar_t* environmentName);
    static bool LoadIBLGeometry(TNxIBLBackDrop& backdrop, bool flag);
    static WBxString16 GetMavrinAssetID(const WBxString16& name);
    /// `language` null: the host's installed language ("de-DE").
    static WBxString16 GetMavrinAssetUIName(const WBxString16& asset, const char* language);
    /// The graphics system's feature level; a non-zero answer is kept until support is switched off.
    static int SupportsFeatureLevel();
    using FeatureLevelExport = int (*)();
    /// Installs a "SupportsFeatureLevel" function that takes the module's place (a host that links the
    /// graphics system itself); null returns to the module's export.
    static void SetFeatureLevelExport(FeatureLevelExport feature);
    /// Ends the graphics system: the spatial-database factory and the viewer factory go; when the module
    /// exports "TerminateVXR", the global graphics contexts and the graphics factory are released and the
    /// export is called; the module is unloaded and every cached export forgotten.
    static void TerminateVXR();

    /// Which module file is tried first: "VXRScene" (true, the default) or "VXRBridge".
    static void SetModuleOrder(bool sceneFirst);
    static bool GetModuleOrder();
    /// Whether a module is loaded now.
    static bool IsModuleLoaded();
    /// The file name of the module loaded last, "VXRScene.dll" before any.
    static const wchar_t* CurrentRenderingModule();

    // ---- Switches and stopwatch ----

    static void EnableConsolidation(bool on);
    static bool EnableConsolidation();
    static void EnableConsolidationLOD(bool on);
    static bool EnableConsolidationLOD();
    static void IsAnimating(bool on);
    static bool IsAnimating();
    /// Milliseconds.
    static void SetAllowedMaxFrameTime(std::int32_t ms);
    static std::int32_t GetLastFrameTime();
    static void BeginTimeWatch();
    static void EndTimeWatch();
    /// Whether more whole milliseconds than allowed have passed since `BeginTimeWatch`.
    static bool IsRunningOutTime();

    /// The default rendering settings of the process.
    static TNxRenderParams RenderParams;
};

/// The file name of the loaded graphics-system module, "VXRScene.dll" while none was loaded.
extern "C" const wchar_t* GetCurrentRenderingModule();
