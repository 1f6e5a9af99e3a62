/*
 * Answers questions about legacy colour styles from m_table, a map filled from an XML mapping file
 * and keyed by trimmed internal name. The lookups go through Load, which reads the file only while
 * the table is empty; LoadFrom swaps in the content of another file. A record is found by its key
 * or by scanning the translations for a display name. The comparing methods then set a document's
 * values against that record, and the translating ones go from one language to the installed one
 * through the same record.
 */
#include "appearance/rendering/ColorMigrationHelper.h"

#include "wbx/Host.h"
#include "wbx/Path.h"
#include "wbx/StyleNameMappingHelper.h"
#include "wbx/XmlElement.h"

namespace {

/// The version whose reading the records of the mapping file follow.
constexpr std::int32_t kRecordVersion = 14;
constexpr float kFloatTolerance = 1e-6f;
constexpr double kDoubleTolerance = 1e-12;

// Text of nothing but blanks gives an empty string. For " Red \n", first is 1 and last is 3, so
// substr(1, 3) returns "Red"; blanks inside the text stay.
WBxString16 Trimmed(const WBxString16& s) {
    const std::wstring& t = s.str();
    const auto first = t.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    const auto last = t.find_last_not_of(L" \t\r\n");
    return WBxString16(t.substr(first, last - first + 1));
}

std::uint32_t InstalledLanguage() { return WBxUtil::GetCorvaneLangIDInstatlled(); }

} // namespace

// The object is allocated once and never deleted, so code that runs while the process shuts down
// can still use the reference.
FWxColorMigrationHelper& FWxColorMigrationHelper::Get() {
    static FWxColorMigrationHelper* const helper = new FWxColorMigrationHelper();
    return *helper;
}

WBxString16 FWxColorMigrationHelper::MappingFilePath() {
    WBxString16 user = WBxStyleMappingUtil::GetFullName(kMappingFile);
    if (WBxUtil::FileExists(user))
        return user;
    return WBxUtil::AddPaths(WBxUtil::GetResourceFolder(), kMappingFile);
}

bool FWxColorMigrationHelper::Load() {
    // An empty table stands for "not loaded yet", so a file that was missing is tried again by the
    // next lookup, while a filled table is not read twice.
    if (!m_table.empty())
        return true;
    return Read(MappingFilePath());
}

bool FWxColorMigrationHelper::LoadFrom(const WBxString16& path) {
    // Clearing destroys the records, so pointers handed out earlier by GetDefaultData end here. If
    // the new file cannot be opened the table stays empty, and the next lookup reads the file of
    // MappingFilePath instead.
    m_table.clear();
    return Read(path);
}

bool FWxColorMigrationHelper::Read(const WBxString16& path) {
    JPxXmlElement root;
    if (!JPxXmlElement::LoadFile(path, root).IsOk())
        return false;
    for (const JPxXmlElement& element : root.children()) {
        auto record = std::make_unique<CorvaneColorStyleData>();
        // Set before parsing, because fields the element lacks keep what the record holds, and
        // LegacyValues itself starts opacity and scale at 0.
        record->values.textureOpacity = 100.0f;
        record->values.textureScale = 1.0f;
        if (!FWxRenderingStyle::ParseStyleDataFromXml(element, kRecordVersion, record->values))
            return false;
        for (const JPxXmlElement& translation : element.children()) {
            const auto language = static_cast<std::uint32_t>(translation[L"Language"].as_int());
            record->translations.try_emplace(language, translation.text(), translation[L"Description"].as_str(),
                                             translation[L"Category"].as_str());
        }
        record->mappingMavrinMaterialId = element[L"MappingMavrinMaterialId"].as_str();
        const WBxString16 key = Trimmed(element[L"InternalName"].as_str());
        // The first record with a key wins: try_emplace leaves a later duplicate in `record`,
        // which is freed at the end of the pass. The key is trimmed here just as GetDefaultData
        // trims its argument; the two must stay alike.
        m_table.try_emplace(key, std::move(record));
    }
    return true;
}

const FWxColorMigrationHelper::CorvaneColorStyleData* FWxColorMigrationHelper::GetDefaultData(const WBxString16& name) {
    if (!Load())
        return nullptr;
    const auto it = m_table.find(Trimmed(name));
    return it == m_table.end() ? nullptr : it->second.get();
}

// Scans in key order and returns the first record whose name in the installed language equals
// `name` exactly, without trimming. Records lacking that language are passed over. The table keeps
// ownership of the result.
const FWxColorMigrationHelper::CorvaneColorStyleData*
FWxColorMigrationHelper::GetDefaultDataByStyleName(const WBxString16& name) {
    if (!Load())
        return nullptr;
    const std::uint32_t language = InstalledLanguage();
    for (const auto& [key, record] : m_table) {
        const auto t = record->translations.find(language);
        if (t != record->translations.end() && std::get<0>(t->second) == name)
            return record.get();
    }
    return nullptr;
}

WBxString16 FWxColorMigrationHelper::GetMappingMavrinMaterialId(const WBxString16& name) {
    const CorvaneColorStyleData* record = GetDefaultData(name);
    return record ? record->mappingMavrinMaterialId : WBxString16();
}

WBxString16 FWxColorMigrationHelper::GetMavrinMaterialId(const WBxString16& name) {
    const CorvaneColorStyleData* record = GetDefaultData(name);
    return record ? record->values.mavrinMaterialId : WBxString16();
}

WBxString16 FWxColorMigrationHelper::GetMavrinMaterialName(const WBxString16& mappingId, std::uint32_t language) {
    // An empty id is turned away before the scan, since it would match any record that names no
    // replacement.
    if (mappingId.IsEmpty() || !Load())
        return {};
    for (const auto& [key, record] : m_table) {
        if (record->mappingMavrinMaterialId != mappingId)
            continue;
        // Several legacy styles can share one replacement, so a record without this language does
        // not end the search; the next one with the same id may have it.
        const auto t = record->translations.find(language);
        if (t != record->translations.end())
            return WBxStyleNameMappingHelper::Get(1).GetNewStyleName(std::get<0>(t->second), language);
    }
    return {};
}

bool FWxColorMigrationHelper::IsStyleNameChanged(const WBxString16& name, const WBxString16& displayName) {
    static const std::uint32_t language = InstalledLanguage();
    // With a record, the style counts as renamed only if the installed language has a name and it
    // differs. Without one, it counts as renamed unless displayName is itself a factory name.
    if (const CorvaneColorStyleData* record = GetDefaultData(name)) {
        const auto t = record->translations.find(language);
        return t != record->translations.end() && std::get<0>(t->second) != displayName;
    }
    return GetDefaultDataByStyleName(displayName) == nullptr;
}

bool FWxColorMigrationHelper::IsStyleCustomized(const WBxString16& name, const FWxRenderingStyle::LegacyValues& v,
                                                const WBxString16& displayName) {
    const CorvaneColorStyleData* record = GetDefaultData(name);
    if (!record)
        record = GetDefaultDataByStyleName(displayName);
    // With no factory record there is nothing to compare against, so the style is treated as
    // customized and its own values are kept in play.
    if (!record)
        return true;
    const FWxRenderingStyle::LegacyValues& f = record->values;
    if (v.textureMasked != f.textureMasked || v.showBackFaces != f.showBackFaces)
        return true;
    for (auto [a, b] : {std::pair{v.textureOpacity, f.textureOpacity}, std::pair{v.textureScale, f.textureScale},
                        std::pair{v.textureRotation, f.textureRotation}, std::pair{v.mavrinScale, f.mavrinScale},
                        std::pair{v.mavrinRotation, f.mavrinRotation}})
        if (!WBxUtil::FUZZ_EQ(a, b, kFloatTolerance))
            return true;
    for (auto [a, b] : {std::pair{v.refraction, f.refraction}, std::pair{v.bumpAmount, f.bumpAmount},
                        std::pair{v.bumpScale, f.bumpScale}, std::pair{v.bumpRotation, f.bumpRotation}})
        if (!WBxUtil::FUZZ_EQ(a, b, kDoubleTolerance))
            return true;
    if (!(v.material == f.material) || v.textureMask != f.textureMask)
        return true;
    // Pairs of pointers avoid copying the strings into the list. Trimming keeps stray blanks
    // around a path or id from counting as a change.
    for (auto [a, b] : {std::pair{&v.textureFile, &f.textureFile}, std::pair{&v.reflectionFile, &f.reflectionFile},
                        std::pair{&v.bumpFile, &f.bumpFile}, std::pair{&v.mavrinMaterialId, &f.mavrinMaterialId}})
        if (Trimmed(*a) != Trimmed(*b))
            return true;
    // Equal values still count as customized when the display name was changed; a record without
    // the installed language cannot show that and gives false.
    const auto t = record->translations.find(InstalledLanguage());
    return t != record->translations.end() && std::get<0>(t->second) != displayName;
}

// Field picks the tuple element: 0 name, 1 description, 2 category. The text must match exactly in
// `language`; if the matching record lacks the installed language, the scan goes on to later
// records with the same text. `out` is written only when the result is true.
template <std::size_t Field>
bool FWxColorMigrationHelper::Translate(const WBxString16& text, std::uint32_t language, WBxString16& out) {
    if (!Load())
        return false;
    const std::uint32_t installed = InstalledLanguage();
    for (const auto& [key, record] : m_table) {
        const auto source = record->translations.find(language);
        if (source == record->translations.end() || std::get<Field>(source->second) != text)
            continue;
        const auto target = record->translations.find(installed);
        if (target == record->translations.end())
            continue;
        out = std::get<Field>(target->second);
        return true;
    }
    return false;
}

bool FWxColorMigrationHelper::TranslateName(const WBxString16& text, std::uint32_t language, WBxString16& out) {
    return Translate<0>(text, language, out);
}
bool FWxColorMigrationHelper::TranslateDesc(const WBxString16& text, std::uint32_t language, WBxString16& out) {
    return Translate<1>(text, language, out);
}
bool FWxColorMigrationHelper::TranslateCategory(const WBxString16& text, std::uint32_t language, WBxString16& out) {
    return Translate<2>(text, language, out);
}
