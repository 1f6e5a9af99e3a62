/*
 * Checks that formatting and scanning follow the Windows printf and scanf conventions whatever the
 * process locale is. The first test formats its texts while the case table is built and compares
 * them in a loop afterwards. The next repeats some conversions with a comma-decimal locale
 * requested, and the others cover scanning into typed arguments and integer parsing at its limits.
 */
#include "win/Format.h"

#include "platform/win/CommaLocale.h"
#include "win/String.h"
#include "win/Utf.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <locale>

namespace {

// The text is already formatted when it gets here, because each case passes arguments of other
// types, which one table could not hold. The format itself only names the case in a failure
// message.
struct FormatCase {
    const wchar_t* format;
    std::wstring expected;
    std::wstring actual;
};

} // namespace

TEST(WinFormat, MatchesPrintfConventionsWithFixedWidths) {
    int value = 42;
    // Narrow sizes keep the low bits: %ld of 0x100000001 prints 1, and %hd of 65535 prints -1. A
    // missing argument prints as nothing, an unknown conversion such as %q is copied through, and
    // %n prints nothing but still uses up its pointer, so the 5 reaches %d.
    const FormatCase cases[] = {
        {L"%d", L"-7", WinFormat(L"%d", -7)},
        {L"%5d|%-5d|%05d", L"   42|42   |00042", WinFormat(L"%5d|%-5d|%05d", 42, 42, 42)},
        {L"%+d % d", L"+3  3", WinFormat(L"%+d % d", 3, 3)},
        {L"%.3d", L"007", WinFormat(L"%.3d", 7)},
        {L"%x %X %#x %o %#o", L"ff FF 0xff 17 017", WinFormat(L"%x %X %#x %o %#o", 255, 255, 255, 15, 15)},
        // %l is 32 bits even when handed a 64-bit value; %ll and %I64 are 64.
        {L"%lx", L"ffffffff", WinFormat(L"%lx", std::int64_t{-1})},
        {L"%ld", L"1", WinFormat(L"%ld", std::int64_t{0x100000001})},
        {L"%lld", L"4294967297", WinFormat(L"%lld", std::int64_t{0x100000001})},
        {L"%I64u", L"18446744073709551615", WinFormat(L"%I64u", ~std::uint64_t{0})},
        {L"0x%0lx", L"0x2a", WinFormat(L"0x%0lx", 42u)},
        {L"%hd", L"-1", WinFormat(L"%hd", 65535)},
        {L"%u", L"4294967295", WinFormat(L"%u", -1)},
        {L"%p", L"000000000000002A", WinFormat(L"%p", reinterpret_cast<void*>(std::uintptr_t{42}))},
        {L"%p", L"0000000000000000", WinFormat(L"%p", nullptr)},
        {L"%s|%S|%ls", L"wide|utf8 é|x", WinFormat(L"%s|%S|%ls", L"wide", "utf8 \xC3\xA9", std::wstring(L"x"))},
        {L"%-4s|%4s|%.2s", L"ab  |  ab|ab", WinFormat(L"%-4s|%4s|%.2s", L"ab", L"ab", L"abc")},
        {L"%s", L"(null)", WinFormat(L"%s", static_cast<const wchar_t*>(nullptr))},
        {L"%c%c", L"AZ", WinFormat(L"%c%c", L'A', 'Z')},
        {L"%f", L"3.141593", WinFormat(L"%f", 3.14159265)},
        {L"%.2f|%8.3f|%-8.1f|%08.2f", L"2.50|  -1.250|0.1     |-0001.50",
         WinFormat(L"%.2f|%8.3f|%-8.1f|%08.2f", 2.5, -1.25, 0.125, -1.5)},
        {L"%0.2f", L"0.30", WinFormat(L"%0.2f", 0.3)},
        {L"%e %E", L"1.500000e+03 1.500000E+03", WinFormat(L"%e %E", 1500.0, 1500.0)},
        {L"%g,%g,%g,%g", L"1,0.5,1e-05,123457", WinFormat(L"%g,%g,%g,%g", 1.0f, 0.5, 1e-5, 123456.7)},
        {L"%.3g", L"3.14", WinFormat(L"%.3g", 3.14159)},
        {L"%f %f", L"inf -nan", WinFormat(L"%f %f", 1.0 / 0.0, -std::numeric_limits<double>::quiet_NaN())},
        {L"%*d|%-*d|%.*f", L"   5|5   |1.50", WinFormat(L"%*d|%-*d|%.*f", 4, 5, 4, 5, 2, 1.5)},
        {L"100%%", L"100%", WinFormat(L"100%%")},
        {L"%d %d", L"1 ", WinFormat(L"%d %d", 1)},
        {L"%n%d", L"5", WinFormat(L"%n%d", &value, 5)},
        {L"%q", L"%q", WinFormat(L"%q")},
        {L"%d", L"2", WinFormat(L"%d", 2.9)},
        {L"%d", L"1", WinFormat(L"%d", true)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << "format " << WinNarrowUtf8(c.format);
}

TEST(WinFormat, IgnoresTheProcessLocale) {
    const CommaLocale comma;
    char runtime[16];
    std::snprintf(runtime, sizeof runtime, "%.1f", 1.5);
    EXPECT_STREQ(runtime, comma.RuntimeHasComma() ? "1,5" : "1.5"); // the locale really is in force
    // With a decimal comma these four numbers could not be told apart from their separators.
    EXPECT_EQ(WinFormat(L"%g,%g,%g,%g", 0.25, 0.5, 0.75, 1.0), L"0.25,0.5,0.75,1");
    EXPECT_EQ(WinFormat(L"%.2f", 1234.5), L"1234.50");
    float r = 0, g = 0, b = 0, a = 0;
    // A reader that took the comma as the decimal mark would stop at the first point and count 1,
    // not 4.
    EXPECT_EQ(WinScan(L"0.25,0.5,0.75,1", L"%f,%f,%f,%f", &r, &g, &b, &a), 4);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.75f);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(WinTextToDouble(L" 2.5e1x"), 25.0);
    CString s;
    s.Format(L"[R=%0.2f]", 0.5);
    EXPECT_EQ(s, L"[R=0.50]");
}

TEST(WinScan, ReadsByTheArgumentsOwnTypes) {
    std::int32_t i = 0;
    std::uint32_t u = 0;
    double d = 0;
    std::wstring word;
    // The hex conversion accepts the 0x prefix, so 0x1F gives 31, and %s ends at the space, which
    // leaves "rest" unread.
    EXPECT_EQ(WinScan(L"  -12 0x1F 2.5 name rest", L"%d %x %lf %s", &i, &u, &d, &word), 4);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(u, 31u);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(word, L"name");

    // A mismatch stops the read; what was read stays.
    float f1 = -1, f2 = -1;
    // After 1.5 the comma in the format meets a semicolon, so only one value counts and f2 keeps
    // its -1.
    EXPECT_EQ(WinScan(L"1.5;2", L"%f,%f", &f1, &f2), 1);
    EXPECT_EQ(f1, 1.5f);
    EXPECT_EQ(f2, -1.0f);
    // Empty input gives -1, while text that does not match gives 0.
    EXPECT_EQ(WinScan(L"", L"%d", &i), -1);
    EXPECT_EQ(WinScan(L"abc", L"%d", &i), 0);

    // Out-of-range integers clamp instead of wrapping.
    std::int16_t small = 0;
    // A clamped value still counts as read. Wrapping to 16 bits would have given -31073.
    EXPECT_EQ(WinScan(L"99999", L"%hd", &small), 1);
    EXPECT_EQ(small, 32767);
}

TEST(WinTextToInt, ReadsLikeTheRuntimeAtoi) {
    const std::pair<const wchar_t*, std::int32_t> cases[] = {
        {L"12", 12},
        {L"  -7x", -7},
        {L"+3", 3},
        {L"", 0},
        {L"abc", 0},
        {L"99999999999", 2147483647},
        {L"-99999999999", -2147483647 - 1},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(WinTextToInt(text), value) << WinNarrowUtf8(text);
}
