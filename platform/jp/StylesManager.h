#pragma once

#include "pke/Ref.h"
#include "pke/Segment.h"
#include "wbx/String16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FWxStyle;
class JPxStylesManager;
class JPxXmlElement;

/// One collection of a styles manager: the styles of one kind ("Rendering", "Layer") of one material
/// library. It lists styles without owning them: whoever made a style ends it.
class FWxStylesCollection {
public:
    FWxStylesCollection(JPxStylesManager* manager, std::string internalName, WBxString16 libraryId)
        : m_manager(manager), m_internalName(std::move(internalName)), m_libraryId(std::move(libraryId)) {}
    FWxStylesCollection(const FWxStylesCollection&) = delete;
    FWxStylesCollection& operator=(const FWxStylesCollection&) = delete;
    ~FWxStylesCollection();

    JPxStylesManager* GetStylesManager() const { return m_manager; }
    const std::string& GetInternalName() const { return m_internalName; }
    const WBxString16& GetLibraryId() const { return m_libraryId; }

    /// Lists the style and makes this its collection; false for a null style, one listed already, or when
    /// another listed style has its name.
    bool AddStyleUnique(FWxStyle* style);
    /// False when the style is not listed.
    bool RemoveStyle(FWxStyle* style);
    /// The listed style of that name (exact comparison); null when there is none. Dead styles are skipped.
    FWxStyle* FindStyle(const WBxString16& name) const;
    bool Contains(const FWxStyle* style) const;
    /// The live styles, in the order they were added.
    std::vector<FWxStyle*> GetStyles() const;

    /// The names under which migrated styles were listed, by their names before the migration.
    void AddMigratedStyleNameMap(const WBxString16& oldName, const WBxString16& newName);
    WBxString16 GetMigratedStyleName(const WBxString16& oldName) const;

    /// The language of the user interface as a locale id (0x0409 until the host sets it).
    static std::uint32_t GetCurrentLCID();
    static void SetCurrentLCID(std::uint32_t lcid);

private:
    JPxStylesManager* m_manager = nullptr;
    std::string m_internalName;
    WBxString16 m_libraryId;
    std::vector<PKeRef<FWxStyle>> m_styles;
    std::map<WBxString16, WBxString16> m_migratedNames;
};

/// The styles of a document or of the application, in collections by kind and library.
class JPxStylesManager {
public:
    static const char* const c_RenderingCollection;
    static const char* const c_MaterialCollection;
    static const char* const c_LayerCollection;

    JPxStylesManager() = default;
    JPxStylesManager(const JPxStylesManager&) = delete;
    JPxStylesManager& operator=(const JPxStylesManager&) = delete;
    virtual ~JPxStylesManager();

    /// The collection of that kind and library; made when missing and `create` is set, else null.
    FWxStylesCollection* GetCollection(const std::string& name, const WBxString16& libraryId = {}, bool create = true);
    /// The segment where the manager's own styles live; null when the manager has none.
    virtual PKeSegment* GetSegment() { return nullptr; }

private:
    std::vector<std::unique_ptr<FWxStylesCollection>> m_collections;
};

/// The application's styles, shared by all documents. Its styles live in a segment of its own.
class JPxGlobalStylesManager : public JPxStylesManager {
public:
    static JPxGlobalStylesManager* GetInstance();
    PKeSegment* GetSegment() override { return &m_segment; }

private:
    JPxGlobalStylesManager() = default;
    PKeSegment m_segment;
};

/// Makes the styles of one collection kind: from a style element, from a library material. One factory is
/// registered per kind while it lives.
class JPxStylesFactory {
public:
    using XmlCreator = FWxStyle* (*)(const JPxXmlElement& element, std::int32_t version);
    using VersionGetter = std::int32_t (*)();
    using LibraryCreator = FWxStyle* (*)(const WBxString16& materialId, const WBxString16& libraryId);
    using MigratingCreator = FWxStyle* (*)(const JPxXmlElement& element, std::int32_t version);

    /// Any creator or getter may be null. A second factory for a kind replaces the first until it ends.
    JPxStylesFactory(std::string collection, XmlCreator xml, VersionGetter version, VersionGetter secondVersion,
                     LibraryCreator library, MigratingCreator migrating);
    JPxStylesFactory(const JPxStylesFactory&) = delete;
    JPxStylesFactory& operator=(const JPxStylesFactory&) = delete;
    ~JPxStylesFactory();

    /// The factory of a collection kind; null when none is registered.
    static const JPxStylesFactory* Find(const std::string& collection);

    const std::string& GetCollection() const { return m_collection; }
    /// Null when the factory has no such creator or it made nothing.
    FWxStyle* CreateStyle(const JPxXmlElement& element, std::int32_t version) const;
    FWxStyle* CreateStyleFromLib(const WBxString16& materialId, const WBxString16& libraryId) const;
    FWxStyle* MigrateStyle(const JPxXmlElement& element, std::int32_t version) const;
    /// The version the kind's elements are written with; 0 without a getter.
    std::int32_t GetVersion() const { return m_version ? m_version() : 0; }
    std::int32_t GetSecondVersion() const { return m_secondVersion ? m_secondVersion() : 0; }

private:
    std::string m_collection;
    XmlCreator m_xml = nullptr;
    VersionGetter m_version = nullptr;
    VersionGetter m_secondVersion = nullptr;
    LibraryCreator m_library = nullptr;
    MigratingCreator m_migrating = nullptr;
};
