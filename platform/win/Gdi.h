#pragma once

#include "win/Types.h"

#include <cstddef>

// Device contexts, bitmaps and fonts. A device context only names what it was made for; bitmaps are
// memory with a size; fonts are the families that Fontconfig knows, described the way callers of the
// font enumeration expect.

/// A device context for the window (null: the screen). Release it with `ReleaseDC`.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFOHEADER {
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    LONG biWidth = 0;
    /// Positive: rows bottom-up; negative: top-down.
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD BI_RGB = 0;

/// A bitmap of the header's size and depth (1, 4, 8, 16, 24 or 32 bits), zero filled, rows padded to 4
/// bytes. `bits` receives the pixels, which live until the bitmap is deleted. Null for a bad header.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
/// A bitmap of that size; `bits` (may be null) are copied in, rows padded to 2 bytes as the call expects.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
/// Fills a BITMAP (size, stride, depth, pixels); answers the bytes written, 0 for a bad handle.
int GetObjectW(HBITMAP bitmap, int size, void* out);
BOOL DeleteObject(HBITMAP bitmap);

inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
inline constexpr int LF_FACESIZE = 32;
inline constexpr int LF_FULLFACESIZE = 64;

struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    wchar_t lfFaceName[LF_FACESIZE] = {};
};

/// What the enumeration hands over as its `const LOGFONTW*`.
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    wchar_t elfFullName[LF_FULLFACESIZE] = {};
    wchar_t elfStyle[LF_FACESIZE] = {};
    /// "Western", "Greek", "Cyrillic", "Hebrew", "Arabic", "Thai", "Japanese", "Hangul", "CHINESE_GB2312",
    /// "Symbol" or "Other": the script the face is listed for.
    wchar_t elfScript[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

/// Unicode-subset bits (`fsUsb`) and code-page bits (`fsCsb`) of what the face covers.
struct FONTSIGNATURE {
    DWORD fsUsb[4] = {};
    DWORD fsCsb[2] = {};
};

/// What the enumeration hands over as its `const TEXTMETRICW*`.
struct NEWTEXTMETRICEXW {
    TEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};

using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD fontType, LPARAM data);

/// Calls `proc` once per font family (an empty face name) or for the family named, with an
/// `ENUMLOGFONTEXW` and a `NEWTEXTMETRICEXW`; stops when it answers 0. Answers its last answer (0 when
/// nothing matched). OpenType faces of either outline kind count as TrueType.
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, FONTENUMPROCW proc, LPARAM data, DWORD flags);

/// A font made from the description; null without one or with an unterminated face name.
HFONT CreateFontIndirectW(const LOGFONTW* font);
int GetObjectW(HFONT font, int size, void* out);
BOOL DeleteObject(HFONT font);
