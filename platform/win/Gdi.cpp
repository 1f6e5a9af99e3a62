/*
 * Backs a small set of GDI calls with heap records and Fontconfig. Device contexts, bitmaps and
 * fonts are records whose address is the handle, and each record type has its own locked table of
 * live addresses. The creating calls add a record; the reading and deleting calls look the handle
 * up in that table before they touch it. Font enumeration is separate: it walks a list of families
 * built on first use and kept for the rest of the process.
 */
#include "win/Gdi.h"

#include "win/Module.h"
#include "win/Utf.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct WinDeviceContextRecord {
    HWND window = nullptr;
};

// info.bmBits points into pixels, so the vector must not be resized once the record is filled in.
struct WinBitmapRecord {
    BITMAP info;
    std::vector<std::uint8_t> pixels;
};

struct WinFontRecord {
    LOGFONTW font;
};

namespace {

// Owns its records: Add takes them out of their unique_ptr and Delete frees them. Lookups compare
// addresses only, so a null or already deleted handle is rejected without being dereferenced.
template <class Record> struct Objects {
    std::mutex mutex;
    std::set<Record*> live;

    Record* Add(std::unique_ptr<Record> r) {
        std::lock_guard lock(mutex);
        return *live.insert(r.release()).first;
    }
    bool Has(Record* r) {
        std::lock_guard lock(mutex);
        return live.count(r) != 0;
    }
    bool Delete(Record* r) {
        {
            std::lock_guard lock(mutex);
            if (!live.erase(r))
                return false;
        }
        // Only the caller whose erase succeeded gets here, so two threads deleting the same handle
        // cannot both free it.
        delete r;
        return true;
    }
};

// One table per record type, so a font handle is never found among the bitmaps. The table is
// deliberately not destroyed, which keeps handles usable while static objects are torn down at
// exit.
template <class Record> Objects<Record>& Table() {
    static auto* table = new Objects<Record>;
    return *table;
}

// Gives a zero-filled bitmap, or null for an unsupported depth or an empty size. strideAlign is
// the row alignment in bytes.
HBITMAP MakeBitmap(LONG width, LONG height, WORD bpp, LONG strideAlign) {
    static constexpr WORD kDepths[] = {1, 4, 8, 16, 24, 32};
    if (width <= 0 || height == 0 || std::find(std::begin(kDepths), std::end(kDepths), bpp) == std::end(kDepths))
        return nullptr;
    // A negative height marks a top-down image; only its size is kept, so bmHeight is positive.
    const LONG rows = height < 0 ? -height : height;
    const long long bitsPerRow = static_cast<long long>(width) * bpp;
    const long long alignBits = static_cast<long long>(strideAlign) * 8;
    // Rounds each row up to whole alignment units. Three pixels at 24 bits are 72 bits: with
    // 4-byte alignment (72 + 31) / 32 = 3 units, 12 bytes; with 2-byte alignment 5 units, 10
    // bytes.
    const long long stride = (bitsPerRow + alignBits - 1) / alignBits * strideAlign;
    const long long bytes = stride * rows;
    if (bytes > (1ll << 31))
        return nullptr;
    auto r = std::make_unique<WinBitmapRecord>();
    r->pixels.assign(static_cast<std::size_t>(bytes), 0);
    r->info.bmWidth = width;
    r->info.bmHeight = rows;
    r->info.bmWidthBytes = static_cast<LONG>(stride);
    r->info.bmPlanes = 1;
    r->info.bmBitsPixel = bpp;
    r->info.bmBits = r->pixels.data();
    return Table<WinBitmapRecord>().Add(std::move(r));
}

// The script a face is listed for, and its coverage bits.
struct Coverage {
    const wchar_t* script = L"Other";
    FONTSIGNATURE signature;
};

// Judges coverage by probing a few sample characters per script instead of walking the whole set.
// A null set leaves the script as "Other".
Coverage CoverageOf(FcCharSet* chars) {
    Coverage c;
    if (!chars)
        return c;
    auto has = [&](FcChar32 ch) { return FcCharSetHasChar(chars, ch) != FcFalse; };
    // Bits run on across the 32-bit words: bit 49 is bit 17 of fsUsb[1].
    auto setUsb = [&](int bit) { c.signature.fsUsb[bit / 32] |= 1u << (bit % 32); };
    const bool latin = has('A') && has('Z') && has('a') && has('z');
    if (latin)
        setUsb(0);
    if (has(0xC0) && has(0xE9))
        setUsb(1);
    if (has(0x100) && has(0x17E))
        setUsb(2);
    if (has(0x391) && has(0x3C9))
        setUsb(7);
    if (has(0x410) && has(0x44F))
        setUsb(9);
    if (has(0x5D0))
        setUsb(11);
    if (has(0x627))
        setUsb(13);
    if (has(0xE01))
        setUsb(24);
    if (has(0x3042))
        setUsb(49);
    if (has(0xAC00))
        setUsb(56);
    if (has(0x4E00))
        setUsb(59);
    // The first match names the script, so a face with both Latin and Japanese is "Western",
    // though its fsUsb bits still show both. Kana and Hangul are tested before the Han character
    // 0x4E00 because Japanese and Korean fonts commonly contain it too.
    if (latin) {
        c.signature.fsCsb[0] |= 1u; // Latin 1
        c.script = L"Western";
    } else if (has(0x410)) {
        c.script = L"Cyrillic";
    } else if (has(0x391)) {
        c.script = L"Greek";
    } else if (has(0x5D0)) {
        c.script = L"Hebrew";
    } else if (has(0x627)) {
        c.script = L"Arabic";
    } else if (has(0xE01)) {
        c.script = L"Thai";
    } else if (has(0x3042)) {
        c.script = L"Japanese";
    } else if (has(0xAC00)) {
        c.script = L"Hangul";
    } else if (has(0x4E00)) {
        c.script = L"CHINESE_GB2312";
    } else if (has(0xF020) || has(0x2660)) {
        c.signature.fsCsb[0] |= 1u << 31;
        // EnumFontFamiliesExW compares against this exact text to choose SYMBOL_CHARSET.
        c.script = L"Symbol";
    }
    return c;
}

// size counts the terminator and must be at least 1. Longer names are cut: a 40-character name in
// a 32-character field keeps 31.
void CopyName(wchar_t* out, std::size_t size, const std::wstring& name) {
    const std::size_t n = std::min(name.size(), size - 1);
    std::wmemcpy(out, name.data(), n);
    out[n] = 0;
}

// Folds ASCII letters only, so the result does not depend on the locale; accented letters must
// match exactly.
bool FoldEqual(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto f = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; };
        if (f(a[i]) != f(b[i]))
            return false;
    }
    return true;
}

struct Family {
    std::wstring name;
    std::wstring style;
    std::wstring fullName;
    bool outline = false;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    Coverage coverage;
    int rank = 1000; // how far the listed style is from a plain upright one
};

// Takes the first value of the property, or an empty string if there is none. Fontconfig's string
// belongs to the pattern, so it is converted to an own copy here.
std::wstring Text(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value)
        return {};
    return WinWidenUtf8(reinterpret_cast<const char*>(value));
}

// The families Fontconfig knows, each described by its most regular face.
std::vector<Family> ReadFamilies() {
    std::vector<Family> out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return out;
    FcPattern* pattern = FcPatternCreate();
    // Listed fonts carry only the properties named here; any further one read in the loop must be
    // added. The null is cast because a variadic call needs a real pointer as its end mark.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_FONTFORMAT, FC_OUTLINE, FC_CHARSET,
                                            FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(config, pattern, objects);
    std::map<std::wstring, Family> byName;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        Family f;
        f.name = Text(font, FC_FAMILY);
        if (f.name.empty())
            continue;
        f.style = Text(font, FC_STYLE);
        f.fullName = Text(font, FC_FULLNAME);
        const std::wstring format = Text(font, FC_FONTFORMAT);
        FcBool outline = FcFalse;
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        f.outline = outline && (format == L"TrueType" || format == L"CFF");
        // A missing property leaves the default in place, so such a face ranks as regular or
        // upright.
        FcPatternGetInteger(font, FC_WEIGHT, 0, &f.weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &f.slant);
        FcCharSet* chars = nullptr;
        FcPatternGetCharSet(font, FC_CHARSET, 0, &chars);
        f.coverage = CoverageOf(chars);
        // Regular is 80 and bold 200, so an upright bold ranks 120 and still beats a regular
        // italic at 500.
        f.rank = std::abs(f.weight - FC_WEIGHT_REGULAR) + (f.slant == FC_SLANT_ROMAN ? 0 : 500);
        auto [it, added] = byName.emplace(f.name, f);
        // The whole entry is replaced, so style, coverage and weight come from the same face. On a
        // tie the face listed first stays.
        if (!added && f.rank < it->second.rank)
            it->second = f;
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // The map yields each family once, sorted by name.
    for (auto& [name, f] : byName)
        out.push_back(std::move(f));
    return out;
}

// Read once per process: the installed fonts do not change while the host runs.
const std::vector<Family>& ListFamilies() {
    // An empty result, as when Fontconfig fails to load, is kept as well and not retried.
    static const auto* families = new std::vector<Family>(ReadFamilies());
    return *families;
}

} // namespace

// Every call makes a new record, which lives until it is passed to ReleaseDC.
HDC GetDC(HWND window) {
    auto r = std::make_unique<WinDeviceContextRecord>();
    r->window = window;
    return Table<WinDeviceContextRecord>().Add(std::move(r));
}

int ReleaseDC(HWND, HDC dc) { return Table<WinDeviceContextRecord>().Delete(dc) ? 1 : 0; }

// The pointer stored in bits is the bitmap's own storage and ends with DeleteObject. It is cleared
// first, so a refused request leaves null there.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, void*, DWORD) {
    if (bits)
        *bits = nullptr;
    if (!info || info->bmiHeader.biCompression != BI_RGB)
        return nullptr;
    HBITMAP b = MakeBitmap(info->bmiHeader.biWidth, info->bmiHeader.biHeight, info->bmiHeader.biBitCount, 4);
    if (b && bits)
        *bits = b->pixels.data();
    return b;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1)
        return nullptr;
    HBITMAP b = MakeBitmap(width, height, static_cast<WORD>(bitsPerPixel), 2);
    // The source must use the same 2-byte row alignment and cover all rows: 3 by 2 pixels at 24
    // bits reads 20 bytes.
    if (b && bits)
        std::memcpy(b->pixels.data(), bits, b->pixels.size());
    return b;
}

// A null out asks for the size needed. Otherwise the header is copied, not the pixels: bmBits
// still points into the bitmap.
int GetObjectW(HBITMAP bitmap, int size, void* out) {
    if (!Table<WinBitmapRecord>().Has(bitmap))
        return 0;
    if (!out)
        return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    std::memcpy(out, &bitmap->info, sizeof(BITMAP));
    return static_cast<int>(sizeof(BITMAP));
}

BOOL DeleteObject(HBITMAP bitmap) { return Table<WinBitmapRecord>().Delete(bitmap) ? TRUE : FALSE; }

// Calls proc once per matching family and returns its last answer, or 0 if nothing matched. An
// empty face name matches all families, and an answer of 0 stops the walk.
int EnumFontFamiliesExW(HDC, const LOGFONTW* filter, FONTENUMPROCW proc, LPARAM data, DWORD) {
    if (!proc)
        return 0;
    std::wstring wanted;
    if (filter)
        wanted.assign(filter->lfFaceName, wcsnlen(filter->lfFaceName, LF_FACESIZE));
    int last = 0;
    for (const Family& f : ListFamilies()) {
        if (!wanted.empty() && !FoldEqual(f.name, wanted))
            continue;
        ENUMLOGFONTEXW font;
        CopyName(font.elfLogFont.lfFaceName, LF_FACESIZE, f.name);
        // Weights collapse to two values, so a semi-bold face is reported as normal.
        font.elfLogFont.lfWeight = f.weight >= FC_WEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
        font.elfLogFont.lfItalic = f.slant != FC_SLANT_ROMAN;
        const bool symbol = std::wstring_view(f.coverage.script) == L"Symbol";
        font.elfLogFont.lfCharSet = symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
        CopyName(font.elfFullName, LF_FULLFACESIZE, f.fullName.empty() ? f.name : f.fullName);
        CopyName(font.elfStyle, LF_FACESIZE, f.style);
        CopyName(font.elfScript, LF_FACESIZE, f.coverage.script);
        NEWTEXTMETRICEXW metric;
        metric.ntmTm.tmWeight = font.elfLogFont.lfWeight;
        metric.ntmTm.tmItalic = font.elfLogFont.lfItalic;
        metric.ntmTm.tmCharSet = font.elfLogFont.lfCharSet;
        metric.ntmFontSig = f.coverage.signature;
        const DWORD type = f.outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
        // Both structures are locals of this iteration, so proc must copy what it wants to keep.
        last = proc(&font.elfLogFont, &metric.ntmTm, type, data);
        if (last == 0)
            break;
    }
    return last;
}

// Refuses a face name with no terminator inside its field, so stored names can be read as ordinary
// strings.
HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font || wcsnlen(font->lfFaceName, LF_FACESIZE) == LF_FACESIZE)
        return nullptr;
    auto r = std::make_unique<WinFontRecord>();
    r->font = *font;
    return Table<WinFontRecord>().Add(std::move(r));
}

int GetObjectW(HFONT font, int size, void* out) {
    if (!Table<WinFontRecord>().Has(font))
        return 0;
    if (!out)
        return static_cast<int>(sizeof(LOGFONTW));
    if (size < static_cast<int>(sizeof(LOGFONTW)))
        return 0;
    std::memcpy(out, &font->font, sizeof(LOGFONTW));
    return static_cast<int>(sizeof(LOGFONTW));
}

BOOL DeleteObject(HFONT font) { return Table<WinFontRecord>().Delete(font) ? TRUE : FALSE; }
