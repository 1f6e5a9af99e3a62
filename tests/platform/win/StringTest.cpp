/*
 * Checks that the string and string array classes accept out-of-range positions and counts,
 * cutting them to what exists or giving an empty result.
 */
#include "win/String.h"

#include <gtest/gtest.h>

TEST(CString, EditsClampAndNeverFail) {
    CString s(L"  Hello World  ");
    s.Trim();
    EXPECT_EQ(s, L"Hello World");
    EXPECT_EQ(s.Left(5), L"Hello");
    EXPECT_EQ(s.Right(5), L"World");
    EXPECT_EQ(s.Mid(6), L"World");
    EXPECT_EQ(s.Mid(6, 100), L"World");
    EXPECT_EQ(s.Mid(100), L"");
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Find(L'o'), 4);
    // The search starts at index 5, past the first match at 4, and the result still counts from
    // the start of the string.
    EXPECT_EQ(s.Find(L'o', 5), 7);
    EXPECT_EQ(s.Find(L"xyz"), -1);
    EXPECT_EQ(s.ReverseFind(L'o'), 7);
    EXPECT_EQ(s.GetAt(100), L'\0');
    EXPECT_EQ(CString(L"ÉCOLE").CompareNoCase(L"école"), 0);
    EXPECT_LT(CString(L"abc").CompareNoCase(L"ABD"), 0);
    EXPECT_EQ(CString(L"a.b.c").Replace(L".", L"::"), 2);
    CString up(L"mixed Ä");
    EXPECT_EQ(up.MakeUpper(), L"MIXED Ä");
}

TEST(CStringArray, KeepsDumpLinesInOrder) {
    CStringArray lines;
    EXPECT_EQ(lines.Add(L"first"), 0);
    CString second;
    second.Format(L"%s = 0x%0lx", L"segment", 255u);
    lines.Add(second);
    lines.InsertAt(1, L"between");
    ASSERT_EQ(lines.GetSize(), 3);
    EXPECT_EQ(lines[1], L"between");
    EXPECT_EQ(lines[2], L"segment = 0xff");
    // The count of 10 is cut to the three lines present.
    lines.RemoveAt(0, 10);
    EXPECT_TRUE(lines.IsEmpty());
    EXPECT_EQ(lines.GetAt(5), L"");
}
