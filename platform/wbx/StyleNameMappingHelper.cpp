/*
 * Loads the style names of one type from an XML file into two maps and answers lookups by
 * language, falling back to the entries that name no language. Helpers are made once per type and
 * loaded before they are handed out. One lock guards the set of helpers and another, in each
 * helper, guards its maps, so lookups may run while a table is being replaced.
 */
#include "wbx/StyleNameMappingHelper.h"

#include "wbx/Path.h"
#include "wbx/XmlElement.h"

#include <memory>

namespace {

// An entry for the exact language wins even when its text is empty. With only (0, "Old name")
// stored, a query for (1033, "Old name") misses first and then takes that entry.
template <class Key, class Map> WBxString16 InLanguage(const Map& map, const Key& exact, const Key& any) {
    if (const auto found = map.find(exact); found != map.end())
        return found->second;
    if (const auto found = map.find(any); found != map.end())
        return found->second;
    return {};
}

} // namespace

WBxStyleNameMappingHelper& WBxStyleNameMappingHelper::Get(std::int32_t styleType) {
    // Never destroyed: style migration may ask for names from destructors at exit.
    static std::mutex& mutex = *new std::mutex;
    static auto& helpers = *new std::map<std::int32_t, std::unique_ptr<WBxStyleNameMappingHelper>>;
    // Held through the load as well, so a second thread asking for the same type waits and does
    // not receive a helper with an unfilled table.
    const std::lock_guard lock(mutex);
    auto& helper = helpers[styleType];
    // A helper whose load failed still exists, so later calls return it with empty tables and do
    // not read the file again.
    if (!helper) {
        helper.reset(new WBxStyleNameMappingHelper(styleType));
        helper->Load(WBxStyleMappingUtil::GetFullName(kFileName));
    }
    return *helper;
}

WBxString16 WBxStyleNameMappingHelper::GetNewStyleName(const WBxString16& oldName, std::uint32_t languageId) const {
    const std::lock_guard lock(m_mutex);
    return InLanguage(m_names, std::pair(languageId, oldName), std::pair(kAnyLanguage, oldName));
}

WBxString16 WBxStyleNameMappingHelper::GetDefaultStyleName(std::uint32_t languageId) const {
    const std::lock_guard lock(m_mutex);
    return InLanguage(m_defaults, languageId, kAnyLanguage);
}

WBxResult WBxStyleNameMappingHelper::Load(const WBxString16& path) {
    // The new tables are built in locals without the lock, so lookups keep answering from the old
    // ones while the file is read.
    decltype(m_names) names;
    decltype(m_defaults) defaults;
    JPxXmlElement root;
    WBxResult result = WBxUtil::FileExists(path) ? JPxXmlElement::LoadFile(path, root)
                                                 : WBxErrorN(0x80070002, L"The style name mapping file is missing.");
    if (result.IsOk()) {
        for (const JPxXmlElement& type : root.children()) {
            // Blocks for other types are passed over; several blocks for this type are merged.
            if (type.name() != L"StyleType" || type[L"Type"].as_int(-1) != m_styleType)
                continue;
            for (const JPxXmlElement& entry : type.children()) {
                const std::uint32_t language = entry[L"Language"].as_uint(kAnyLanguage);
                // emplace keeps the first entry for a language and old name; later duplicates are
                // ignored.
                if (entry.name() == L"Style" && !entry[L"Old"].empty())
                    names.emplace(std::pair(language, entry[L"Old"].as_str()), entry[L"New"].as_str());
                else if (entry.name() == L"Default")
                    defaults.emplace(language, entry[L"Name"].as_str());
            }
        }
    }
    // Both maps change under one lock. After a failure the locals are still empty, so the old
    // names are dropped, not kept.
    const std::lock_guard lock(m_mutex);
    m_names = std::move(names);
    m_defaults = std::move(defaults);
    return result;
}
