#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

/// The renaming of standard style names between releases, for one style type: which current name an old
/// standard name has in a language, and the name of the default style.
///
/// The table is data installed with the host: the file "StyleNameMapping.xml" at
/// `WBxStyleMappingUtil::GetFullName`, read when a type is first asked for:
///
///     <StyleNameMapping>
///       <StyleType Type="1">
///         <Default Language="1033" Name="Default"/>
///         <Style Language="1033" Old="Old name" New="Current name"/>
///       </StyleType>
///     </StyleNameMapping>
///
/// An entry without "Language" serves every language that has no entry of its own. Names compare exactly.
/// Without the file every answer is empty.
class WBxStyleNameMappingHelper {
public:
    static constexpr const wchar_t* kFileName = L"StyleNameMapping.xml";

    /// The process-wide helper of that style type (1: rendering styles).
    static WBxStyleNameMappingHelper& Get(std::int32_t styleType);

    /// The current name of the standard style `oldName` in that language; empty when the name is not a
    /// standard one.
    WBxString16 GetNewStyleName(const WBxString16& oldName, std::uint32_t languageId) const;
    /// The name of this type's default style in that language; empty when there is none.
    WBxString16 GetDefaultStyleName(std::uint32_t languageId) const;

    /// Replaces the table with this type's part of a mapping file. A file that is missing or cannot be read
    /// leaves the table empty and is reported.
    WBxResult Load(const WBxString16& path);

    WBxStyleNameMappingHelper(const WBxStyleNameMappingHelper&) = delete;
    WBxStyleNameMappingHelper& operator=(const WBxStyleNameMappingHelper&) = delete;

private:
    /// Language 0 holds the entries that name no language.
    static constexpr std::uint32_t kAnyLanguage = 0;

    explicit WBxStyleNameMappingHelper(std::int32_t styleType) : m_styleType(styleType) {}

    std::int32_t m_styleType = 0;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::uint32_t, WBxString16>, WBxString16> m_names; // (language, old) -> new
    std::map<std::uint32_t, WBxString16> m_defaults;                      // language -> default name
};
