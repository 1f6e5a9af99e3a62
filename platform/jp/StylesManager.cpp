/*
 * Keeps styles findable by name, grouped by kind and library, and keeps the factories that make
 * them. A manager finds or creates a collection, and the collection lists references to styles it
 * does not own, while a listed style points back to its collection. Removing a style or destroying
 * the collection therefore has to clear that back pointer. Factories enter a process-wide list on
 * construction and leave it on destruction, and a lookup by kind prefers the latest one.
 */
#include "jp/StylesManager.h"

#include "jp/Style.h"

#include <algorithm>

const char* const JPxStylesManager::c_RenderingCollection = "Rendering";
const char* const JPxStylesManager::c_MaterialCollection = "Material";
const char* const JPxStylesManager::c_LayerCollection = "Layer";

namespace {
/// The registered factories, newest last; made on first use and never destroyed, since factories end at
/// exit in any order.
std::vector<JPxStylesFactory*>& Factories() {
    static auto* const factories = new std::vector<JPxStylesFactory*>();
    return *factories;
}

// One value for the whole process, handed out by reference so that the getter and the setter share
// it.
std::uint32_t& CurrentLCID() {
    static std::uint32_t lcid = 0x0409;
    return lcid;
}
} // namespace

FWxStylesCollection::~FWxStylesCollection() {
    // Styles can outlive this list, so their back pointers must not dangle. A style added to
    // another collection since then points there, and that pointer is left alone.
    for (const PKeRef<FWxStyle>& ref : m_styles)
        if (FWxStyle* style = ref.GetTarget(); style && style->GetOwningCollection() == this)
            style->SetOwningCollection(nullptr);
}

bool FWxStylesCollection::AddStyleUnique(FWxStyle* style) {
    // FindStyle skips dead entries, so the name of a dead style can be taken again.
    if (!style || Contains(style) || FindStyle(style->GetStyleName()))
        return false;
    m_styles.emplace_back(style);
    style->SetOwningCollection(this);
    return true;
}

bool FWxStylesCollection::RemoveStyle(FWxStyle* style) {
    const auto it = std::find(m_styles.begin(), m_styles.end(), PKeRef<FWxStyle>(style));
    if (!style || it == m_styles.end())
        return false;
    m_styles.erase(it);
    // If a later AddStyleUnique on another collection took over the back pointer, leaving this
    // list must not clear it.
    if (style->GetOwningCollection() == this)
        style->SetOwningCollection(nullptr);
    return true;
}

FWxStyle* FWxStylesCollection::FindStyle(const WBxString16& name) const {
    for (const PKeRef<FWxStyle>& ref : m_styles)
        if (FWxStyle* style = ref.GetTarget(); style && style->GetStyleName() == name)
            return style;
    return nullptr;
}

bool FWxStylesCollection::Contains(const FWxStyle* style) const {
    return style && std::find(m_styles.begin(), m_styles.end(), PKeRef<FWxStyle>(style)) != m_styles.end();
}

std::vector<FWxStyle*> FWxStylesCollection::GetStyles() const {
    std::vector<FWxStyle*> styles;
    for (const PKeRef<FWxStyle>& ref : m_styles)
        if (FWxStyle* style = ref.GetTarget())
            styles.push_back(style);
    return styles;
}

void FWxStylesCollection::AddMigratedStyleNameMap(const WBxString16& oldName, const WBxString16& newName) {
    // A repeated old name overwrites its entry. Lookups take a single step: with A to B and B to C
    // recorded, A gives B.
    m_migratedNames[oldName] = newName;
}

WBxString16 FWxStylesCollection::GetMigratedStyleName(const WBxString16& oldName) const {
    const auto it = m_migratedNames.find(oldName);
    return it == m_migratedNames.end() ? WBxString16() : it->second;
}

std::uint32_t FWxStylesCollection::GetCurrentLCID() { return CurrentLCID(); }
void FWxStylesCollection::SetCurrentLCID(std::uint32_t lcid) { CurrentLCID() = lcid; }

JPxStylesManager::~JPxStylesManager() = default;

FWxStylesCollection* JPxStylesManager::GetCollection(const std::string& name, const WBxString16& libraryId,
                                                     bool create) {
    for (const auto& c : m_collections)
        if (c->GetInternalName() == name && c->GetLibraryId() == libraryId)
            return c.get();
    if (!create)
        return nullptr;
    // Each collection has its own heap allocation, so pointers returned earlier stay valid when
    // the vector grows.
    m_collections.push_back(std::make_unique<FWxStylesCollection>(this, name, libraryId));
    return m_collections.back().get();
}

JPxGlobalStylesManager* JPxGlobalStylesManager::GetInstance() {
    // Styles may be asked for from destructors at exit: the manager is never destroyed.
    static JPxGlobalStylesManager* const manager = new JPxGlobalStylesManager();
    return manager;
}

JPxStylesFactory::JPxStylesFactory(std::string collection, XmlCreator xml, VersionGetter version,
                                   VersionGetter secondVersion, LibraryCreator library, MigratingCreator migrating)
    : m_collection(std::move(collection)), m_xml(xml), m_version(version), m_secondVersion(secondVersion),
      m_library(library), m_migrating(migrating) {
    // The list stores this object's address, so the factory must stay in place until its
    // destructor takes it out.
    Factories().push_back(this);
}

JPxStylesFactory::~JPxStylesFactory() { std::erase(Factories(), this); }

const JPxStylesFactory* JPxStylesFactory::Find(const std::string& collection) {
    const std::vector<JPxStylesFactory*>& factories = Factories();
    // Walking from the back meets the newest registration first. With two factories for "Layer",
    // the second is returned until it is destroyed, then the first again.
    for (auto it = factories.rbegin(); it != factories.rend(); ++it)
        if ((*it)->m_collection == collection)
            return *it;
    return nullptr;
}

FWxStyle* JPxStylesFactory::CreateStyle(const JPxXmlElement& element, std::int32_t version) const {
    return m_xml ? m_xml(element, version) : nullptr;
}

FWxStyle* JPxStylesFactory::CreateStyleFromLib(const WBxString16& materialId, const WBxString16& libraryId) const {
    return m_library ? m_library(materialId, libraryId) : nullptr;
}

FWxStyle* JPxStylesFactory::MigrateStyle(const JPxXmlElement& element, std::int32_t version) const {
    return m_migrating ? m_migrating(element, version) : nullptr;
}
