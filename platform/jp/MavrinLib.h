#pragma once

#include "jp/MavrinAsset.h"
#include "wbx/Result.h"

#include <cstdint>
#include <memory>
#include <vector>

/// A material library: assets found by id, by name within a collection and by GUID. The instances it
/// answers are its own (global) ones, shared with every caller: whoever changes one clones it first
/// (`JPxMavrinUtil::CloneGlobalAssetInstance`).
class JPxMavrinLib {
public:
    /// What the library knows of one asset besides the instance.
    struct AssetInfo {
        WBxString16 id;
        WBxGUID guid{};
        WBxString16 collection;
        WBxString16 thumbnailPath;
        JPxMavrinAssetPtr instance;
    };

    JPxMavrinLib(const WBxString16& id, const WBxString16& name) : m_id(id), m_name(name) {}

    const WBxString16& GetLibraryId() const { return m_id; }
    const WBxString16& GetName() const { return m_name; }

    /// Enters an asset under its id (a null GUID gets a new one); its library id becomes this library's.
    /// False for a null asset, an empty id or an id already present.
    bool AddAsset(const JPxMavrinAssetPtr& asset, const WBxString16& collection = {},
                  const WBxString16& thumbnailPath = {});
    /// The asset of that id; with a GUID that is not null, the one of that GUID (and id, when given).
    JPxMavrinAssetPtr GetAssetInstance(const WBxString16& id, const WBxGUID& guid = {}) const;
    /// The first asset, in library order, whose user-visible name is `name`, in `collection` when that is
    /// not empty, of `guid` when that is not null.
    JPxMavrinAssetPtr GetAssetInstanceByName(const WBxString16& name, const WBxString16& collection,
                                             const WBxGUID& guid = {}) const;
    /// Replaces the instance of the entry of `id` and `guid`, or enters it as a new asset.
    bool SetAssetInstance(const WBxString16& id, const WBxGUID& guid, const JPxMavrinAssetPtr& asset);
    /// Null GUID when there is no such asset.
    WBxGUID GetGUIDByID(const WBxString16& id) const;
    WBxString16 GetInternalNameByID(const WBxString16& id) const;
    WBxString16 GetUINameByID(const WBxString16& id) const;
    bool HasAssetDefinition(const WBxString16& id) const { return Find(id, {}) != nullptr; }
    /// Whether the library holds an asset of that id and GUID.
    bool IsGlobalAsset(const WBxString16& id, const WBxGUID& guid) const;
    const AssetInfo* GetAssetInfo(const WBxString16& id, const WBxGUID& guid) const { return Find(id, guid); }

    /// A new asset of the schema whose definition name is `definition` ("Generic", "UnifiedBitmap"), of
    /// this library but not entered in it; null for an unknown definition.
    JPxMavrinAssetPtr InstantiateAsset(const WBxString16& definition) const;

    /// A library that must not hand out its materials to migrations.
    bool IsBlocked() const { return m_blocked; }
    void SetBlocked(bool blocked) { m_blocked = blocked; }

    /// The library from a "Library" element: "Id", "Name" and one "Material" element per asset ("Id",
    /// "Guid", "Collection", "Thumbnail", holding the asset's "Asset" element). Null when it cannot be read.
    static std::unique_ptr<JPxMavrinLib> FromXml(const JPxXmlElement& element);

private:
    const AssetInfo* Find(const WBxString16& id, const WBxGUID& guid) const;

    WBxString16 m_id;
    WBxString16 m_name;
    std::vector<AssetInfo> m_assets;
    bool m_blocked = false;
};

/// The process's material libraries: the system physical and appearance libraries, the user's active
/// library and any other library the host adds. On first use it reads the installed material file
/// (`kInstalledFile` in the resource folder); without that file there are no libraries.
class JPxMavrinLibManager {
public:
    static constexpr const wchar_t* kInstalledFile = L"MavrinMaterials.xml";

    /// The manager; made on first use when `create` is not 0, else null until then.
    static JPxMavrinLibManager* GetMavrinLibManager(int create);

    JPxMavrinLib* GetSystemPhysicalLib() const { return GetLib(m_physicalId); }
    JPxMavrinLib* GetSystemAppearanceLib() const { return GetLib(m_appearanceId); }
    /// The active library; when none is set and `orSystem`, the system physical library.
    JPxMavrinLib* GetActiveLib(bool orSystem) const;
    /// The library of that id; null when there is none.
    JPxMavrinLib* GetLib(const WBxString16& id) const;

    /// Replaces a library of the same id. The first library of each system role read from a file takes
    /// that role.
    JPxMavrinLib* AddLib(std::unique_ptr<JPxMavrinLib> lib);
    void RemoveLib(const WBxString16& id);
    void SetActiveLib(const WBxString16& id) { m_activeId = id; }
    /// Forgets every library.
    void Clear();

    /// Reads a material file: a root whose "Library" children carry "Role" ("Physical", "Appearance" or
    /// none). Libraries read before a failure stay.
    WBxResult LoadLibraries(const WBxString16& path);

    /// A new asset of a schema name ("GenericSchema"), of the library `libraryId`, named `name`.
    JPxMavrinAssetPtr InstantiateAsset(const WBxString16& schema, const WBxString16& libraryId,
                                       const WBxString16& name) const;
    /// The thumbnail of an asset as its library lists it; empty when no library lists it.
    WBxString16 GetThumbnailPath(const JPxMavrinAssetPtr& asset) const;

private:
    JPxMavrinLibManager() = default;

    std::vector<std::unique_ptr<JPxMavrinLib>> m_libs;
    WBxString16 m_physicalId;
    WBxString16 m_appearanceId;
    WBxString16 m_activeId;
};
