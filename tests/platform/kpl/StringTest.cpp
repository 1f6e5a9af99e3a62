#include "kpl/String.h"

#include "win/Module.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(kplString, ValidTextRoundTripsThroughEveryEncoding) {
    struct Case {
        const char* utf8;
        const char16_t* utf16;
        const wchar_t* wide;
    };
    const Case cases[] = {
        {"", u"", L""},
        {"generic_diffuse", u"generic_diffuse", L"generic_diffuse"},
        {"W\xC3\xA4rme \xE6\x9D\x90", u"W\u00E4rme \u6750", L"W\u00E4rme \u6750"}, // Latin-1 and CJK
        {"\xF0\x9F\x8E\xA8!", u"\U0001F3A8!", L"\U0001F3A8!"},                     // beyond the basic plane
    };
    for (const Case& c : cases) {
        const kplString8 u8(c.utf8);
        const kplString16 u16(c.utf16);
        const kplStringW w(c.wide);
        EXPECT_EQ(kplString16(u8), u16) << c.utf8;
        EXPECT_EQ(kplStringW(u8), w) << c.utf8;
        EXPECT_EQ(kplString8(u16), u8) << c.utf8;
        EXPECT_EQ(kplStringW(u16), w) << c.utf8;
        EXPECT_EQ(kplString8(w), u8) << c.utf8;
        EXPECT_EQ(kplString16(w), u16) << c.utf8;
    }
    EXPECT_EQ(kplString16(u"\U0001F3A8").length(), 2u);
    EXPECT_EQ(kplStringW(L"\U0001F3A8").length(), 1u);
}

TEST(kplString, WhatCannotBeDecodedBecomesAReplacementCharacter) {
    // Each encoding's own kind of damage, converted to both others.
    const kplStringW cut(kplString8("a\xE6\x9D")); // cut short: one replacement or more
    EXPECT_EQ(cut.view().substr(0, 2), L"a\uFFFD");
    EXPECT_EQ(cut.view().find_first_not_of(L'\uFFFD', 1), std::wstring_view::npos);
    EXPECT_EQ(kplStringW(kplString8("\xFFz")), kplStringW(L"\uFFFDz")); // not a lead byte
    const char16_t lone[] = {u'x', 0xD83C, u'y', 0xDFA8, 0};
    EXPECT_EQ(kplStringW(kplString16(lone)), kplStringW(L"x\uFFFDy\uFFFD"));
    EXPECT_EQ(kplString8(kplString16(lone)), kplString8("x\xEF\xBF\xBDy\xEF\xBF\xBD"));
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'k', 0};
    EXPECT_EQ(kplString16(kplStringW(bad)), kplString16(u"\uFFFD\uFFFDk"));
    EXPECT_EQ(kplString8(kplStringW(bad)), kplString8("\xEF\xBF\xBD\xEF\xBF\xBDk"));
}

TEST(kplString, NamesServeAsKeysAndTheLibraryIsFoundByItsName) {
    const std::unordered_set<kplString8> names{"generic_diffuse", "generic_bump_map"};
    EXPECT_EQ(names.count(kplString8(kplStringW(L"generic_bump_map"))), 1u);
    EXPECT_LT(kplString8("a"), kplString8("b"));
    // Modules load the platform core late, by the name it has on every platform.
    EXPECT_NE(LoadLibraryW(L"kpl_core-6_1.dll"), nullptr);
}
