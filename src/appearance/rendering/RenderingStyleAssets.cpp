/*
 * Moves values between a caller and an asset when the caller knows only a property's definition,
 * not the name the asset gives it. Both templates look up the name, try the asset itself and then,
 * if asked to follow, the asset connected to that property. Reading may also fall back to the
 * Generic instance, while writing stays with the asset it was given. The remaining functions walk
 * connections down to an image and choose between the two system libraries.
 */
#include "appearance/rendering/RenderingStyleAssets.h"

#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"

#include <array>

namespace FWxRenderingStyleAssets {

namespace {

// The Generic fallback applies only when the asset has no name for the definition. If the name
// exists but its value cannot be read as T, the connected asset is the only other source, and only
// with `follow`.
template <class T> bool Read(const JPxMavrinAssetPtr& asset, const WBxString16& definition, T& value, bool follow) {
    if (!asset)
        return false;
    const WBxString16 name = JPxMavrinUtil::FindMavrinPropertyName(asset, definition);
    if (name.IsEmpty()) {
        // The comparison with `asset` stops the recursion when the lookup hands back the asset it
        // started from.
        const JPxMavrinAssetPtr generic = GetGenericAssetInstance(asset);
        return generic && generic != asset && Read(generic, definition, value, follow);
    }
    if (JPxMavrinUtil::GetPropertyValue(asset, name, value))
        return true;
    if (!follow)
        return false;
    // The definition is resolved again because the connected asset may use another name for it.
    // Only this one connection is followed.
    const JPxMavrinAssetPtr connected = JPxMavrinUtil::GetConnectedAsset(asset, name);
    const WBxString16 inner = JPxMavrinUtil::FindMavrinPropertyName(connected, definition);
    return !inner.IsEmpty() && JPxMavrinUtil::GetPropertyValue(connected, inner, value);
}

template <class T>
bool Write(const JPxMavrinAssetPtr& asset, const WBxString16& definition, const T& value, bool follow) {
    // There is no Generic fallback here as in Read: an asset without the property is left as it is
    // and the caller gets false.
    const WBxString16 name = JPxMavrinUtil::FindMavrinPropertyName(asset, definition);
    if (name.IsEmpty())
        return false;
    if (JPxMavrinUtil::SetPropertyValue(asset, name, value))
        return true;
    if (!follow)
        return false;
    const JPxMavrinAssetPtr connected = JPxMavrinUtil::GetConnectedAsset(asset, name);
    const WBxString16 inner = JPxMavrinUtil::FindMavrinPropertyName(connected, definition);
    return !inner.IsEmpty() && JPxMavrinUtil::SetPropertyValue(connected, inner, value);
}

} // namespace

bool ReadAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, double& value, bool follow) {
    return Read(asset, definition, value, follow);
}
bool ReadAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, WBxString16& value, bool follow) {
    return Read(asset, definition, value, follow);
}
bool WriteAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, const WBxString16& value,
                     bool follow) {
    return Write(asset, definition, value, follow);
}
bool WriteAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, const QGxColor& value,
                     bool follow) {
    return Write(asset, definition, value, follow);
}
bool WriteAssetValue(const JPxMavrinAssetPtr& asset, const WBxString16& definition, double value, bool follow) {
    return Write(asset, definition, value, follow);
}

JPxMavrinAssetPtr GetGenericAssetInstance(const JPxMavrinAssetPtr& asset) {
    return JPxMavrinUtil::GetGenericInstance(asset);
}

// `bitmap` is assigned only on success, so on false the caller's pointer keeps what it held. For
// example, a property connected to a CheckerSchema asset leads on through `checker_color1`, and if
// a UnifiedBitmapSchema asset is connected there, that one is returned.
bool FindBitmapAsset(const JPxMavrinAssetPtr& asset, const WBxString16& property, JPxMavrinAssetPtr& bitmap) {
    // Procedural maps carry their image on one colour of their own.
    struct Row {
        const wchar_t* schema = nullptr;
        const wchar_t* colour = nullptr;
    };
    static constexpr std::array kRows{
        Row{L"CheckerSchema", L"checker_color1"}, Row{L"NoiseSchema", L"noise_Color1"},
        Row{L"TileSchema", L"tile_BrickColor"},   Row{L"MarbleSchema", L"marble_Color1"},
        Row{L"SpeckleSchema", L"speckle_Color1"}, Row{L"WaveSchema", L"wave_Color1"},
        Row{L"WoodSchema", L"wood_Color1"},
    };
    JPxMavrinAssetPtr connected = JPxMavrinUtil::GetConnectedAsset(asset, property);
    // Each step goes one connection down; an asset never reaches itself, so the walk ends.
    while (connected) {
        const WBxString16& schema = connected->GetSchemaName();
        if (schema == L"UnifiedBitmapSchema") {
            bitmap = connected;
            return true;
        }
        const wchar_t* next = nullptr;
        for (const Row& row : kRows)
            if (schema == row.schema)
                next = row.colour;
        // A schema that is neither the bitmap nor in the table ends the search, even if it has
        // connections of its own.
        if (!next)
            return false;
        connected = JPxMavrinUtil::GetConnectedAsset(connected, next);
    }
    return false;
}

JPxMavrinLib* GetSystemLibForAsset(const WBxString16& materialId) {
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    JPxMavrinLib* physical = manager ? manager->GetSystemPhysicalLib() : nullptr;
    if (!physical)
        return nullptr;
    if (physical->HasAssetDefinition(materialId))
        return physical;
    // Returned without asking whether it holds the material, so a caller that needs the definition
    // must check for it.
    return manager->GetSystemAppearanceLib();
}

} // namespace FWxRenderingStyleAssets
