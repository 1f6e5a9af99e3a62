#pragma once

#include "qg/Color.h"
#include "wbx/GUID.h"
#include "wbx/String16.h"
#include "wbx/XmlElement.h"

#include <cstdint>
#include <utility>
#include <vector>

class kplStringW;

namespace veltrin::platform::assets {
class IAssetInstance;
}

/// A counted handle to an asset; null by default.
class JPxMavrinAssetPtr {
public:
    using Asset = veltrin::platform::assets::IAssetInstance;

    JPxMavrinAssetPtr() = default;
    /// Takes a use of `asset`.
    explicit JPxMavrinAssetPtr(Asset* asset);
    JPxMavrinAssetPtr(const JPxMavrinAssetPtr& other);
    JPxMavrinAssetPtr(JPxMavrinAssetPtr&& other) noexcept : m_asset(other.m_asset) { other.m_asset = nullptr; }
    JPxMavrinAssetPtr& operator=(JPxMavrinAssetPtr other) noexcept {
        std::swap(m_asset, other.m_asset);
        return *this;
    }
    ~JPxMavrinAssetPtr();

    Asset* get() const { return m_asset; }
    Asset* operator->() const { return m_asset; }
    Asset& operator*() const { return *m_asset; }
    explicit operator bool() const { return m_asset != nullptr; }
    friend bool operator==(const JPxMavrinAssetPtr& a, const JPxMavrinAssetPtr& b) { return a.m_asset == b.m_asset; }

private:
    Asset* m_asset = nullptr;
};

namespace veltrin::platform::assets {

/// The kinds of value an asset property holds.
enum class PropertyType : std::int32_t {
    /// Holds only connected assets, no value of its own.
    eNone = 0,
    eBool = 1,
    eInteger = 2,
    eColor = 3,
    eText = 4,
    eFilePath = 5,
    /// Doubles with indexed components: a scalar has one, a tiling three.
    eDoubles = 7,
};

/// One typed, named value of an asset, with the assets connected to it (an image that replaces a colour).
struct AssetProperty {
    WBxString16 name;
    PropertyType type = PropertyType::eNone;
    /// Bool and integer: one component; colour: r, g, b, a; doubles: any number.
    std::vector<double> components;
    WBxString16 text;
    /// Unit code of a length (0 when the value has no unit).
    std::int32_t units = 0;
    std::vector<JPxMavrinAssetPtr> connected;
};

/// A material asset: an instance of a schema holding an ordered list of typed properties. Counted: handles
/// (`JPxMavrinAssetPtr`) share it, and it ends with its last handle. Connected assets are owned through the
/// properties that hold them, so a clone copies them too.
class IAssetInstance {
public:
    IAssetInstance(const IAssetInstance&) = delete;
    IAssetInstance& operator=(const IAssetInstance&) = delete;

    /// A new asset of a schema ("GenericSchema", "UnifiedBitmapSchema", …) with the schema's properties at
    /// their defaults; null for an unknown schema. `libraryId` and `name` are the instance's.
    static JPxMavrinAssetPtr Instantiate(const WBxString16& schema, const WBxString16& libraryId,
                                         const WBxString16& name);

    void AddRef() const { ++m_uses; }
    void Release() const;
    std::int32_t UseCount() const { return m_uses; }

    /// The schema ("GenericSchema") and its definition name ("Generic").
    const WBxString16& GetSchemaName() const { return m_schema; }
    WBxString16 GetDefinitionName() const;

    const WBxString16& GetId() const { return m_id; }
    void SetId(const WBxString16& id) { m_id = id; }
    const WBxString16& GetLibraryId() const { return m_libraryId; }
    void SetLibraryId(const WBxString16& id) { m_libraryId = id; }
    const WBxGUID& GetGUID() const { return m_guid; }
    void SetGUID(const WBxGUID& guid) { m_guid = guid; }
    /// The name users see.
    const WBxString16& GetName() const { return m_name; }
    void SetName(const WBxString16& name) { m_name = name; }
    void SetName(const kplStringW& name);
    const WBxString16& GetInternalName() const { return m_internalName; }
    const WBxString16& GetDescription() const { return m_description; }
    void SetDescription(const WBxString16& text) { m_description = text; }
    const WBxString16& GetCategories() const { return m_categories; }

    /// Properties in schema order.
    std::size_t GetPropertyCount() const { return m_properties.size(); }
    const AssetProperty& GetProperty(std::size_t index) const { return m_properties[index]; }
    AssetProperty* FindProperty(const WBxString16& name);
    const AssetProperty* FindProperty(const WBxString16& name) const;

    /// A deep copy: the properties and every connected asset, with the same ids and names.
    JPxMavrinAssetPtr Clone() const;
    /// The same schema and property values, connected assets compared the same way; names, descriptions
    /// and categories only with `compareNames`, ids and GUIDs only with `compareIds`.
    bool IsEqual(const IAssetInstance& other, bool compareNames, bool compareIds) const;

    /// Ends an edit: the asset's values are complete.
    void EndEdit() { m_editComplete = true; }
    bool IsEditComplete() const { return m_editComplete; }

    /// The asset as an element named "Asset" (connected assets as children); `FromXml` reads it back (null
    /// for an element it cannot read). Properties that the schema does not know are kept as written.
    JPxXmlElement ToXml() const;
    static JPxMavrinAssetPtr FromXml(const JPxXmlElement& element);

    /// Whether `target` is this asset or connected to it, directly or further down.
    bool Reaches(const IAssetInstance* target) const;

    /// How deep connected assets may nest in a stored asset.
    static constexpr int kMaxDepth = 16;

private:
    IAssetInstance() = default;
    static JPxMavrinAssetPtr FromXml(const JPxXmlElement& element, int depth);
    ~IAssetInstance() = default;

    mutable std::int32_t m_uses = 0;
    WBxString16 m_schema;
    WBxString16 m_id;
    WBxString16 m_libraryId;
    WBxGUID m_guid{};
    WBxString16 m_name;
    WBxString16 m_internalName;
    WBxString16 m_description;
    WBxString16 m_categories;
    std::vector<AssetProperty> m_properties;
    bool m_editComplete = false;
};

} // namespace veltrin::platform::assets
