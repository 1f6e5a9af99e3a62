#include "jp/MavrinLib.h"

#include "jp/MavrinSchemas.h"
#include "wbx/Path.h"

#include <algorithm>

using veltrin::platform::assets::IAssetInstance;

bool JPxMavrinLib::AddAsset(const JPxMavrinAssetPtr& asset, const WBxString16& collection,
                            const WBxString16& thumbnailPath) {
    if (!asset || asset->GetId().IsEmpty() || Find(asset->GetId(), {}))
        return false;
    if (asset->GetGUID().IsNull())
        asset->SetGUID(WBxGUID::Create());
    asset->SetLibraryId(m_id);
    m_assets.push_back({asset->GetId(), asset->GetGUID(), collection, thumbnailPath, asset});
    return true;
}

const JPxMavrinLib::AssetInfo* JPxMavrinLib::Find(const WBxString16& id, const WBxGUID& guid) const {
    for (const AssetInfo& info : m_assets) {
        if (!guid.IsNull() && info.guid != guid)
            continue;
        if (!id.IsEmpty() && info.id != id)
            continue;
        if (id.IsEmpty() && guid.IsNull())
            return nullptr;
        return &info;
    }
    return nullptr;
}

JPxMavrinAssetPtr JPxMavrinLib::GetAssetInstance(const WBxString16& id, const WBxGUID& guid) const {
    const AssetInfo* info = Find(id, guid);
    return info ? info->instance : JPxMavrinAssetPtr();
}

JPxMavrinAssetPtr JPxMavrinLib::GetAssetInstanceByName(const WBxString16& name, const WBxString16& collection,
                                                       const WBxGUID& guid) const {
    for (const AssetInfo& info : m_assets) {
        if (!info.instance || info.instance->GetName() != name)
            continue;
        if (!collection.IsEmpty() && info.collection != collection)
            continue;
        if (!guid.IsNull() && info.guid != guid)
            continue;
        return info.instance;
    }
    return {};
}

bool JPxMavrinLib::SetAssetInstance(const WBxString16& id, const WBxGUID& guid, const JPxMavrinAssetPtr& asset) {
    if (!asset || id.IsEmpty())
        return false;
    for (AssetInfo& info : m_assets)
        if (info.id == id && (guid.IsNull() || info.guid == guid)) {
            info.instance = asset;
            return true;
        }
    if (!guid.IsNull())
        asset->SetGUID(guid);
    asset->SetId(id);
    return AddAsset(asset);
}

WBxGUID JPxMavrinLib::GetGUIDByID(const WBxString16& id) const {
    const AssetInfo* info = Find(id, {});
    return info ? info->guid : WBxGUID{};
}

WBxString16 JPxMavrinLib::GetInternalNameByID(const WBxString16& id) const {
    const AssetInfo* info = Find(id, {});
    return info && info->instance ? info->instance->GetInternalName() : WBxString16();
}

WBxString16 JPxMavrinLib::GetUINameByID(const WBxString16& id) const {
    const AssetInfo* info = Find(id, {});
    return info && info->instance ? info->instance->GetName() : WBxString16();
}

bool JPxMavrinLib::IsGlobalAsset(const WBxString16& id, const WBxGUID& guid) const {
    const AssetInfo* info = Find(id, guid);
    return info && info->id == id && info->guid == guid;
}

JPxMavrinAssetPtr JPxMavrinLib::InstantiateAsset(const WBxString16& definition) const {
    for (const JPxMavrinSchema& schema : JPxMavrinSchema::All())
        if (definition == schema.definition)
            return IAssetInstance::Instantiate(schema.name, m_id, definition);
    return {};
}

std::unique_ptr<JPxMavrinLib> JPxMavrinLib::FromXml(const JPxXmlElement& element) {
    const WBxString16 id = element[L"Id"].as_str();
    if (id.IsEmpty())
        return nullptr;
    auto lib = std::make_unique<JPxMavrinLib>(id, element[L"Name"].as_str());
    for (const JPxXmlElement& material : element.children()) {
        if (material.name() != L"Material")
            continue;
        bool found = false;
        const JPxXmlElement assetElement = material.child(L"Asset", &found);
        JPxMavrinAssetPtr asset = found ? IAssetInstance::FromXml(assetElement) : JPxMavrinAssetPtr();
        if (!asset)
            return nullptr;
        asset->SetId(material[L"Id"].as_str());
        asset->SetGUID(WBxGUID::Parse(material[L"Guid"].as_str()).value_or(WBxGUID{}));
        asset->EndEdit();
        if (!lib->AddAsset(asset, material[L"Collection"].as_str(), material[L"Thumbnail"].as_str()))
            return nullptr;
    }
    return lib;
}

// ---- Manager ----

JPxMavrinLibManager* JPxMavrinLibManager::GetMavrinLibManager(int create) {
    static JPxMavrinLibManager* manager = nullptr;
    if (!manager && create) {
        manager = new JPxMavrinLibManager();
        (void)manager->LoadLibraries(WBxUtil::AddPaths(WBxUtil::GetResourceFolder(), kInstalledFile));
    }
    return manager;
}

JPxMavrinLib* JPxMavrinLibManager::GetActiveLib(bool orSystem) const {
    if (JPxMavrinLib* lib = GetLib(m_activeId))
        return lib;
    return orSystem ? GetSystemPhysicalLib() : nullptr;
}

JPxMavrinLib* JPxMavrinLibManager::GetLib(const WBxString16& id) const {
    if (id.IsEmpty())
        return nullptr;
    for (const auto& lib : m_libs)
        if (lib->GetLibraryId() == id)
            return lib.get();
    return nullptr;
}

JPxMavrinLib* JPxMavrinLibManager::AddLib(std::unique_ptr<JPxMavrinLib> lib) {
    if (!lib)
        return nullptr;
    RemoveLib(lib->GetLibraryId());
    m_libs.push_back(std::move(lib));
    return m_libs.back().get();
}

void JPxMavrinLibManager::RemoveLib(const WBxString16& id) {
    std::erase_if(m_libs, [&](const auto& lib) { return lib->GetLibraryId() == id; });
}

void JPxMavrinLibManager::Clear() {
    m_libs.clear();
    m_physicalId = m_appearanceId = m_activeId = WBxString16();
}

WBxResult JPxMavrinLibManager::LoadLibraries(const WBxString16& path) {
    JPxXmlElement root;
    WBxResult loaded = JPxXmlElement::LoadFile(path, root);
    if (!loaded.IsOk())
        return loaded;
    for (const JPxXmlElement& element : root.children()) {
        if (element.name() != L"Library")
            continue;
        std::unique_ptr<JPxMavrinLib> lib = JPxMavrinLib::FromXml(element);
        if (!lib)
            return WBxErrorN(0xE0300001u, L"A material library cannot be read");
        const WBxString16 role = element[L"Role"].as_str();
        const WBxString16 id = lib->GetLibraryId();
        AddLib(std::move(lib));
        if (role == L"Physical" && m_physicalId.IsEmpty())
            m_physicalId = id;
        else if (role == L"Appearance" && m_appearanceId.IsEmpty())
            m_appearanceId = id;
    }
    return {};
}

JPxMavrinAssetPtr JPxMavrinLibManager::InstantiateAsset(const WBxString16& schema, const WBxString16& libraryId,
                                                        const WBxString16& name) const {
    return IAssetInstance::Instantiate(schema, libraryId, name);
}

WBxString16 JPxMavrinLibManager::GetThumbnailPath(const JPxMavrinAssetPtr& asset) const {
    if (!asset)
        return {};
    const JPxMavrinLib* lib = GetLib(asset->GetLibraryId());
    const JPxMavrinLib::AssetInfo* info = lib ? lib->GetAssetInfo(asset->GetId(), asset->GetGUID()) : nullptr;
    return info ? info->thumbnailPath : WBxString16();
}
