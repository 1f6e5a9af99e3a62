/*
 * Pins down how the Win32-style calls behave for keys, clipboard, bitmaps, fonts, message boxes
 * and system queries, with weight on return values and on who owns a handle. No user is needed:
 * key states are set by a host function, and message boxes go to a handler that the test installs.
 * Keys, clipboard and handler outlive a test, so the tests release, empty or restore them before
 * they end.
 */
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/MessageBox.h"
#include "win/System.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <set>
#include <string>

TEST(WinKeys, TheHostTellsTheKeyState) {
    // A pressed key sets the top bit of the signed result, so the checks look at the sign and not
    // at an exact value.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    WinSetKeyState(VK_LSHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    WinSetKeyState(VK_RSHIFT, true);
    WinSetKeyState(VK_LSHIFT, false);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0); // still down on the right
    WinSetKeyState(VK_RSHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // 1000 lies beyond the 256 virtual key codes and reads as a key that is up.
    EXPECT_EQ(GetKeyState(1000), 0);
}

TEST(WinClipboard, HoldsUnicodeTextUntilEmptied) {
    const std::wstring text = L"driver report\r\n\r\ndetails";
    // Counts the terminator and uses the real size of wchar_t, which is 2 bytes on Windows and 4
    // on Linux.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, text.c_str(), bytes);

    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    // A second open is refused while the clipboard is open, even for the same caller.
    EXPECT_FALSE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // From here the clipboard owns the block and the test must not free it. The refused call above
    // had left it with the test.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto* got = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::wstring(got), text);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GlobalSize(block), 0u); // the clipboard freed it
    CloseClipboard();
    // GlobalFree returns null on success and the handle itself on failure, as for this handle that
    // was never allocated.
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(0x10)), reinterpret_cast<HGLOBAL>(0x10));
}

TEST(WinBitmap, ADibSectionHasItsSizeAndPaddedRows) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    // A negative height asks for rows stored from the top down; GetObjectW below reports it as a
    // positive 2.
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(bits, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmWidthBytes, 12); // 9 bytes padded to 4
    EXPECT_EQ(bm.bmBits, bits);
    // Two rows of 12 bytes make 24, so index 23 is the last byte that may be written.
    static_cast<std::uint8_t*>(bits)[23] = 7; // the last byte is ours
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(GetObjectW(b, sizeof bm, &bm), 0);
    info.bmiHeader.biBitCount = 12;
    // 12 is not a valid bit depth. The call also clears the pointer, which still held the address
    // of the deleted bitmap's pixels.
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

namespace {

// The callback gets pointers to the base structures, but the extended ones begin with them, so the
// casts reach the style, script and font signature. Only TrueType fonts with a style, the Western
// script and some Unicode coverage are collected. The set folds the several styles of a family
// into one name.
int CollectFamily(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type, LPARAM data) {
    const auto* ex = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXW*>(metric);
    if (type == TRUETYPE_FONTTYPE && *ex->elfStyle && std::wcscmp(ex->elfScript, L"Western") == 0 &&
        ntm->ntmFontSig.fsUsb[0] != 0)
        reinterpret_cast<std::set<std::wstring>*>(data)->insert(font->lfFaceName);
    // A nonzero result keeps the enumeration going.
    return 1;
}

} // namespace

TEST(WinFonts, EnumeratesTheInstalledFamilies) {
    HDC dc = GetDC(nullptr);
    LOGFONTW all{};
    // Together with the empty face name this asks for all families in any character set.
    all.lfCharSet = DEFAULT_CHARSET;
    std::set<std::wstring> families;
    EnumFontFamiliesExW(dc, &all, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
    ASSERT_FALSE(families.empty()) << "no TrueType fonts installed";
    // Naming one family (in any case) finds exactly it.
    const std::wstring first = *families.begin();
    LOGFONTW one{};
    std::wstring upper = first;
    for (auto& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    // The structure starts zeroed and one place is left free, so the copied name is terminated
    // even at full length.
    std::wcsncpy(one.lfFaceName, upper.c_str(), LF_FACESIZE - 1);
    std::set<std::wstring> found;
    EXPECT_EQ(EnumFontFamiliesExW(dc, &one, CollectFamily, reinterpret_cast<LPARAM>(&found), 0), 1);
    EXPECT_EQ(found, std::set<std::wstring>{first});
    std::wcscpy(one.lfFaceName, L"No Such Family Anywhere");
    // The result is the callback's last return value, so 0 tells that no font matched and the
    // callback did not run.
    EXPECT_EQ(EnumFontFamiliesExW(dc, &one, CollectFamily, reinterpret_cast<LPARAM>(&found), 0), 0);

    // Creating a font does not require its family to exist; the name that was asked for is kept
    // and read back.
    HFONT font = CreateFontIndirectW(&one);
    ASSERT_NE(font, nullptr);
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_STREQ(back.lfFaceName, L"No Such Family Anywhere");
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    ReleaseDC(nullptr, dc);
}

TEST(WinMessageBox, NeverBlocksAndGoesToTheHostsHandler) {
    WinMessageBoxRequest seen;
    auto previous = WinSetMessageBoxHandler([&](const WinMessageBoxRequest& r) {
        seen = r;
        return IDCANCEL;
    });
    EXPECT_EQ(AfxMessageBox(L"Cannot read display preferences.", MB_OKCANCEL | MB_ICONERROR), IDCANCEL);
    EXPECT_EQ(seen.text, L"Cannot read display preferences.");
    EXPECT_EQ(seen.type, MB_OKCANCEL | MB_ICONERROR);
    WinSetMessageBoxHandler(previous);

    // Without a handler a box goes to standard error and answers its default button.
    auto saved = WinSetMessageBoxHandler({});
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, L"Driver report", L"Graphics", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Graphics: Driver report\n");
    WinSetMessageBoxHandler(saved);
    const std::pair<UINT, int> defaults[] = {{MB_OK, IDOK},
                                             {MB_OKCANCEL, IDOK},
                                             {MB_YESNO, IDYES},
                                             {MB_YESNO | MB_DEFBUTTON2, IDNO},
                                             {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}};
    for (auto [type, answer] : defaults)
        EXPECT_EQ(WinDefaultButton(type), answer) << type;
}

TEST(WinSystem, AnswersTheQueriesCallersBranchOn) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, sizeof(void*) == 8 ? PROCESSOR_ARCHITECTURE_AMD64 : 0);
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f.QuadPart, 0);
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    // Two readings may fall into the same tick, so equal values are allowed.
    EXPECT_LE(a.QuadPart, b.QuadPart);

    wchar_t buffer[20];
    // The length counts the terminator: two letters and a zero make 3.
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SISO639LANGNAME, buffer, 20), 3);
    EXPECT_STREQ(buffer, L"de");
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SISO3166CTRYNAME, buffer, 20), 3);
    EXPECT_STREQ(buffer, L"DE");
    // A size of 0 asks only for the length needed, so no buffer is given.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SISO639LANGNAME, nullptr, 0), 3);
    // Two places cannot hold two letters and the terminator, and the call fails with 0. An unknown
    // locale gives the same answer below.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SISO639LANGNAME, buffer, 2), 0);
    EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_SISO639LANGNAME, buffer, 20), 0);
}
