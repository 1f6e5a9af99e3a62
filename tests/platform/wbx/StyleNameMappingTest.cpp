/*
 * Checks the lookup that turns an old style name and a language id into a new name, and the
 * default name kept for a style type. The first test puts the XML where the helper looks on its
 * own, and the second hands explicit paths to Load. Get returns a reference to one lasting helper
 * for a type, so whatever a test loads stays there for later code in the process; the two tests
 * keep apart by using types 77 and 2.
 */
#include "wbx/Path.h"
#include "wbx/SettingsStore.h"
#include "wbx/StyleNameMappingHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Chrome stands under both types, so a lookup that mixed the types up would show. Type 2 has no
// Default element, which gives the tests a type with no default name.
constexpr const char* kMapping = R"(<?xml version="1.0" encoding="UTF-8"?>
<StyleNameMapping>
  <StyleType Type="77">
    <Default Name="Generic"/>
    <Default Language="1031" Name="Allgemein"/>
    <Style Old="Steel - Satin" New="Steel, Satin"/>
    <Style Language="1031" Old="Steel - Satin" New="Stahl, satiniert"/>
    <Style Language="1033" Old="Chrome" New="Chrome, Polished"/>
    <Style Language="1033" Old="Chrome" New="Chrome, Second"/>
  </StyleType>
  <StyleType Type="2">
    <Style Old="Chrome" New="Not a rendering style"/>
  </StyleType>
</StyleNameMapping>
)";

void Put(const std::filesystem::path& path, const char* text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(WBxStyleNameMappingHelper, MapsOldStandardNamesByLanguageFromTheInstalledFile) {
    // A type asked for the first time reads the file where the style-mapping files lie.
    const std::filesystem::path file =
        WBx::NativePath(WBxStyleMappingUtil::GetFullName(WBxStyleNameMappingHelper::kFileName));
    // The file must be in place before Get(77), because that first request is what reads it.
    Put(file, kMapping);
    const WBxStyleNameMappingHelper& helper = WBxStyleNameMappingHelper::Get(77);
    // With the file gone, the lookups below can only be answered from what the helper holds in
    // memory.
    std::filesystem::remove(file);
    EXPECT_EQ(&helper, &WBxStyleNameMappingHelper::Get(77));

    struct Case {
        const wchar_t* old;
        std::uint32_t language;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"Steel - Satin", 1031, L"Stahl, satiniert"}, // the language's own entry
        {L"Steel - Satin", 1033, L"Steel, Satin"},     // the entry for every language
        {L"Chrome", 1033, L"Chrome, Polished"},        // the first of two entries stays
        {L"Chrome", 1031, L""},                        // no entry for the language, none for all
        {L"chrome", 1033, L""},                        // names compare exactly
        {L"My own style", 1033, L""},                  // not a standard name
    };
    for (const Case& c : cases)
        EXPECT_EQ(helper.GetNewStyleName(c.old, c.language), WBxString16(c.expected)) << c.old << " " << c.language;
    EXPECT_EQ(helper.GetDefaultStyleName(1031), L"Allgemein");
    // 1036 has no default of its own, so the entry without a Language answers.
    EXPECT_EQ(helper.GetDefaultStyleName(1036), L"Generic");
}

TEST(WBxStyleNameMappingHelper, EachTypeReadsOnlyItsOwnPartAndAFailedLoadEmptiesIt) {
    const std::filesystem::path folder = std::filesystem::path(WBxSettingsStore::DefaultFolder()) / "style-mapping";
    Put(folder / "mapping.xml", kMapping);
    Put(folder / "broken.xml", "<StyleNameMapping><StyleType");
    WBxStyleNameMappingHelper& helper = WBxStyleNameMappingHelper::Get(2);
    ASSERT_TRUE(helper.Load(WBxString16::FromUtf8((folder / "mapping.xml").string())).IsOk());
    EXPECT_EQ(helper.GetNewStyleName(L"Chrome", 1033), L"Not a rendering style");
    EXPECT_EQ(helper.GetNewStyleName(L"Steel - Satin", 1033), L"");
    EXPECT_EQ(helper.GetDefaultStyleName(1033), L"");

    for (const char* name : {"broken.xml", "missing.xml"}) {
        EXPECT_FALSE(helper.Load(WBxString16::FromUtf8((folder / name).string())).IsOk()) << name;
        EXPECT_EQ(helper.GetNewStyleName(L"Chrome", 1033), L"") << name;
        // Fills the table again, so that the emptiness check after the next failing load has
        // something to lose.
        ASSERT_TRUE(helper.Load(WBxString16::FromUtf8((folder / "mapping.xml").string())).IsOk());
    }
}
