/*
 * Covers three small value types: the string with its conversions and searches, the GUID with its
 * text form, and the result that collects errors. The checks lean on edge cases, such as broken
 * UTF-8, positions past the end and malformed GUID text.
 */
#include "wbx/String16.h"

#include "wbx/GUID.h"
#include "wbx/Result.h"

#include <gtest/gtest.h>

TEST(WBxString16, Utf8RoundTripsAndReplacesInvalidSequences) {
    const WBxString16 text(L"Gr\u00fc\u00dfe \u20ac \U0001F600");
    EXPECT_EQ(WBxString16::FromUtf8(text.ToUtf8()), text);
    EXPECT_EQ(WBxString16::FromUtf16(text.ToUtf16()), text);
    // The last character lies above U+FFFF: one wide character here, but two units in UTF-16.
    EXPECT_EQ(text.ToUtf16().size(), text.GetLength() + 1); // one surrogate pair

    // Each rejected byte gives its own replacement character, so the three bytes of the encoded
    // surrogate give three.
    struct Case {
        const char* utf8;
        const wchar_t* wide;
    } cases[] = {
        {"\xC3", L"\uFFFD"},                     // truncated
        {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"a\x80"
         "b",
         L"a\uFFFDb"}, // stray continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(WBxString16::FromUtf8(c.utf8), WBxString16(c.wide)) << c.utf8;
}

TEST(WBxString16, SubstringsClampAndCaseFolds) {
    const WBxString16 s(L"Display");
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Mid(100), WBxString16());
    EXPECT_EQ(s.Right(3), WBxString16(L"lay"));
    EXPECT_EQ(WBxString16(L"\u00c4BC").CompareNoCase(L"\u00e4bc"), 0);
    // After folding, ab is the beginning of abc, and the shorter text sorts first.
    EXPECT_LT(WBxString16(L"ab").CompareNoCase(L"ABC"), 0);
    WBxString16 r(L"a.b.c");
    // The inserted dots are not searched again, otherwise this replacement would never end.
    EXPECT_EQ(r.Replace(L".", L".."), 2u);
    EXPECT_EQ(r, WBxString16(L"a..b..c"));
}

TEST(WBxGUID, ParsesWhatItPrints) {
    const WBxGUID g = WBxGUID::Create();
    EXPECT_FALSE(g.IsNull());
    EXPECT_EQ(WBxGUID::Parse(g.ToString()), g);
    const auto parsed = WBxGUID::Parse(L"a5f3c2d1-0b1e-4c6d-8e9f-0123456789ab");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ToString(), WBxString16(L"{A5F3C2D1-0B1E-4C6D-8E9F-0123456789AB}"));
    // The last group is one digit short here; the next text has an x where the first hyphen
    // belongs.
    EXPECT_FALSE(WBxGUID::Parse(L"{A5F3C2D1-0B1E-4C6D-8E9F-0123456789A}"));
    EXPECT_FALSE(WBxGUID::Parse(L"A5F3C2D1x0B1E-4C6D-8E9F-0123456789AB"));
}

TEST(WBxResult, KeepsTheFirstFailure) {
    WBxResult r;
    EXPECT_TRUE(r.IsOk());
    // A warning does not turn a good result into a failure, even with a code other than zero.
    r.Merge(WBxWarningN(2, L"late"));
    EXPECT_TRUE(r.IsOk());
    r.Merge(WBxErrorN(7, L"first"));
    r.Merge(WBxErrorN(8, L"second"));
    EXPECT_FALSE(r.IsOk());
    EXPECT_EQ(r.Code(), 7u);
    EXPECT_NE(r.Describe().Find(L"first"), WBxString16::npos);
}
