#pragma once

#include "appearance/rendering/RenderingStyle.h"
#include "wbx/String16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

/// The legacy colour styles of the application's standard library: their factory values, the library
/// material that replaces each, and their names, descriptions and categories in each language. Read once,
/// on the first lookup, from the installed mapping file; a missing or damaged file makes every lookup
/// find nothing.
class FWxColorMigrationHelper {
public:
    static constexpr const wchar_t* kMappingFile = L"MavrinMapping.xml";

    /// One legacy style.
    struct CorvaneColorStyleData {
        FWxRenderingStyle::LegacyValues values;
        WBxString16 mappingMavrinMaterialId;
        /// Language id → (name, description, category).
        std::map<std::uint32_t, std::tuple<WBxString16, WBxString16, WBxString16>> translations;
    };

    /// The process's table.
    static FWxColorMigrationHelper& Get();

    FWxColorMigrationHelper(const FWxColorMigrationHelper&) = delete;
    FWxColorMigrationHelper& operator=(const FWxColorMigrationHelper&) = delete;

    /// The material that replaces the legacy style; empty when there is no record.
    WBxString16 GetMappingMavrinMaterialId(const WBxString16& name);
    /// The material id a legacy style carries by default; empty when there is no record.
    WBxString16 GetMavrinMaterialId(const WBxString16& name);
    /// The name, in that language, under which the material that replaces legacy styles is shown.
    WBxString16 GetMavrinMaterialName(const WBxString16& mappingId, std::uint32_t language);
    /// Whether the values are no longer the factory values of the legacy style.
    bool IsStyleCustomized(const WBxString16& name, const FWxRenderingStyle::LegacyValues& values,
                           const WBxString16& displayName);
    bool IsStyleNameChanged(const WBxString16& name, const WBxString16& displayName);
    bool TranslateName(const WBxString16& text, std::uint32_t language, WBxString16& out);
    bool TranslateDesc(const WBxString16& text, std::uint32_t language, WBxString16& out);
    bool TranslateCategory(const WBxString16& text, std::uint32_t language, WBxString16& out);

    /// Forgets the table and reads the file at `path` (the host's or a test's own mapping).
    bool LoadFrom(const WBxString16& path);
    /// Where the mapping file is read from: the user's styles folder, else the installed copy.
    static WBxString16 MappingFilePath();

protected:
    bool Load();
    const CorvaneColorStyleData* GetDefaultData(const WBxString16& name);
    const CorvaneColorStyleData* GetDefaultDataByStyleName(const WBxString16& name);

private:
    FWxColorMigrationHelper() = default;
    bool Read(const WBxString16& path);
    template <std::size_t Field> bool Translate(const WBxString16& text, std::uint32_t language, WBxString16& out);

    std::map<WBxString16, std::unique_ptr<CorvaneColorStyleData>> m_table;
};
