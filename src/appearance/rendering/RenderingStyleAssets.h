#pragma once

#include "jp/MavrinAsset.h"
#include "qg/Color.h"
#include "wbx/String16.h"

class JPxMavrinLib;

/// Reading and writing a rendering style's asset by the meanings of `JPxMavrinDefs`. Each answers whether
/// the value was transferred; `follow` lets a property that cannot take the value pass it to the asset
/// connected to it (a Generic material's image).
namespace FWxRenderingStyleAssets {

bool ReadAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, double& value, bool follow);
bool ReadAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, WBxString16& value, bool follow);
bool WriteAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, const WBxString16& value,
                     bool follow);
bool WriteAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, const QGxColor& value, bool follow);
bool WriteAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, double value, bool follow);
/// The Generic asset that gives `asset` its look; null when there is none.
JPxMavrinAssetPtr GetGenericAssetInstance(const JPxMavrinAssetPtr& asset);
/// The image asset behind a colour property, looking through procedural maps that carry one.
bool FindBitmapAsset(const JPxMavrinAssetPtr& asset, const WBxString16& property, JPxMavrinAssetPtr& bitmap);
/// The system physical library when it holds the material, else the system appearance library; null
/// without a physical library.
JPxMavrinLib* GetSystemLibForAsset(const WBxString16& materialId);

} // namespace FWxRenderingStyleAssets
