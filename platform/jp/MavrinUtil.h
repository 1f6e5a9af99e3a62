#pragma once

#include "jp/MavrinAsset.h"
#include "qg/Color.h"

#include <cstdint>
#include <vector>

class FWxMavrinStyleBase;
class FWxStylesCollection;

class JPxMavrinLib;

/// The material properties that styles read and write, by meaning. Each asset schema names its own
/// property for a meaning, or none (`JPxMavrinUtil::FindMavrinPropertyName`).
struct JPxMavrinDefs {
    static const wchar_t* const s_textureFileName;
    static const wchar_t* const s_bumpMapImageFile;
    static const wchar_t* const s_bumpMapAmount;
    static const wchar_t* const s_bumpMapScaleU;
    static const wchar_t* const s_bumpMapScaleV;
    static const wchar_t* const s_bumpMapRotation;
    static const wchar_t* const s_textureOpacity;
    static const wchar_t* const s_textureScaleU;
    static const wchar_t* const s_textureScaleV;
    static const wchar_t* const s_textureRotation;
    static const wchar_t* const s_ambientColor;
    static const wchar_t* const s_diffuseColor;
    static const wchar_t* const s_specularColor;
    static const wchar_t* const s_emissiveColor;
    static const wchar_t* const s_shininess;
    static const wchar_t* const s_transparency;
    static const wchar_t* const s_refraction;
    static const wchar_t* const s_category;
};

/// Values to set on an asset in one go: (property name, value) pairs, each of one kind.
class JPxAssetPropDataSet {
public:
    struct Entry {
        WBxString16 name;
        veltrin::platform::assets::PropertyType type = veltrin::platform::assets::PropertyType::eNone;
        std::vector<double> components;
        WBxString16 text;
    };
    void AddDouble(const WBxString16& name, double value);
    void AddColor(const WBxString16& name, const QGxColor& value);
    void AddText(const WBxString16& name, const WBxString16& value);
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

/// Operations on material assets. Reads and writes are typed: a value of another kind than the property's
/// is neither read nor written. A null asset answers false, empty or null.
class JPxMavrinUtil {
public:
    static bool GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, double& value);
    static bool GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, bool& value);
    static bool GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, std::int32_t& value);
    static bool GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, QGxColor& value);
    static bool GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, WBxString16& value);
    static bool SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, double value);
    static bool SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, bool value);
    static bool SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, std::int32_t value);
    static bool SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, const QGxColor& value);
    static bool SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, const WBxString16& value);
    /// Applies a data set; false when any entry could not be set (those before it stay set).
    static bool SetPropertyValues(const JPxMavrinAssetPtr& asset, const JPxAssetPropDataSet& values);

    /// The asset's property for a meaning of `JPxMavrinDefs`; empty when its schema has none.
    static WBxString16 FindMavrinPropertyName(const JPxMavrinAssetPtr& asset, const WBxString16& definition);

    /// The first asset connected to the property; null when none is.
    static JPxMavrinAssetPtr GetConnectedAsset(const JPxMavrinAssetPtr& asset, const WBxString16& name);
    /// Adds a connection to the property (after those it has). False without such a property.
    static bool SetConnectedAsset(const JPxMavrinAssetPtr& asset, const WBxString16& name,
                                  const JPxMavrinAssetPtr& connected);
    /// "unifiedbitmap_Bitmap" of an image asset.
    static bool GetTextureUrlPropertyValue(const JPxMavrinAssetPtr& asset, WBxString16& url);

    /// The unit code of a length property; 0 without one.
    static std::int32_t GetPropertyUnits(const JPxMavrinAssetPtr& asset, const WBxString16& name);
    /// A length from one unit to another; unchanged when either code is no length.
    static double ConvertToUnits(double value, std::int32_t from, std::int32_t to);

    /// The file of an image url: an absolute path as it is; a library-relative one below the system texture
    /// library (`JPxMavrinLibPathUtil`). False for an empty url or without that folder.
    static bool ResolveMavrinFilePath(const WBxString16& url, WBxString16& path);

    /// The Generic asset that gives the asset its look: itself, or the one connected to its
    /// "common_appearance"; null when there is none.
    static JPxMavrinAssetPtr GetGenericInstance(const JPxMavrinAssetPtr& asset);

    static WBxString16 GetInternalName(const JPxMavrinAssetPtr& asset);
    static WBxString16 GetAssetInstanceUIName(const JPxMavrinAssetPtr& asset);
    static WBxString16 GetAssetInstanceId(const JPxMavrinAssetPtr& asset);
    static WBxString16 GetAssetInstanceLibId(const JPxMavrinAssetPtr& asset);
    static WBxString16 GetAssetInstanceDescrip(const JPxMavrinAssetPtr& asset);
    static WBxString16 GetAssetInstanceCategories(const JPxMavrinAssetPtr& asset);

    /// A private deep copy of a (library) asset, which may then be changed.
    static JPxMavrinAssetPtr CloneGlobalAssetInstance(const JPxMavrinAssetPtr& asset);
    /// A copy of the asset under another user-visible name.
    static JPxMavrinAssetPtr RenameAssetInstance(const JPxMavrinAssetPtr& asset, const WBxString16& name);

    /// Whether the collection holds the style, or a style of its name that stands for the same material (the
    /// same internal name, material id and library id, and a material of the same values): what migrating one
    /// style twice finds the second time.
    static bool ContainMavrinStyle(const FWxStylesCollection& collection, const FWxMavrinStyleBase& style);

    static bool IsSystemAppearanceLibraryExist();
    /// When true, legacy colour styles become new Generic materials instead of library ones. Default false.
    static bool MigrateColorStylesToGeneric();
    static void SetMigrateColorStylesToGeneric(bool on);
};
