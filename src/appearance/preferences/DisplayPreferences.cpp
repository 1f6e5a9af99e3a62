/*
 * Builds the single display-preferences object and carries out its setters. The constructor fills
 * in fonts, folders and view bits and then lets `Read` lay the stored values over them, so the
 * order of those steps decides which value wins. Font and folder setters also pass their value to
 * the graphics library or the folder preferences, which keep their own copies; assigning the
 * member alone would leave those behind. Registering the library writes the resulting values back
 * to the registry.
 */
#include "appearance/preferences/DisplayPreferences.h"

#include "jp/MavrinLibPathUtil.h"
#include "jp/SceneOptions.h"
#include "qg/Util.h"
#include "wbx/Host.h"
#include "wbx/Message.h"
#include "wbx/Path.h"
#include "win/Format.h"
#include "win/Gdi.h"
#include "win/Module.h"

namespace {

// Messages of the resource library "HvRes.dll".
constexpr std::uint32_t kApplicationFontMessage = 0x60150559;
// The size is kept as message text and goes through `WinTextToInt` before use.
constexpr std::uint32_t kApplicationFontSizeMessage = 0x6015055A;
constexpr std::uint32_t kStrokeFontListMessage = 0x60050198;

constexpr const wchar_t* kDevelopmentFolder = L"r:\\Application\\App";
/// Debug number whose bit 0 fixes the chordal deviation.
constexpr int kChordalDeviationDebugNumber = 9;
// In half pixels, so 16 pixels.
constexpr std::uint32_t kFixedChordalDeviationHalfPixels = 32;
// Counts the terminating null, as `lfFaceName` in `LOGFONTW` does: a name may have 31 characters.
constexpr std::size_t kMaxFaceNameLength = 32;

QGxDisplayPreferences& GraphicsPreferences() { return QGxUtil::GetPreferences().GetDisplayPreferences(); }

std::uint8_t ClampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

} // namespace

// Made on the first call, which also reads the registry, and never deleted, so the pointer may be
// kept.
TNxDisplayPreferences* TNxDisplayPreferences::GetDisplayPreferences() {
    static TNxDisplayPreferences* const instance = new TNxDisplayPreferences();
    return instance;
}

// Fonts, folders and bits come first because `Read` replaces only what it finds or has a fallback
// for.
TNxDisplayPreferences::TNxDisplayPreferences() : m_facetingOptions(JPxSceneOptions::kEnhancedMeshesOptionMask | 0x42) {
    InitialiseFonts();
    InitialiseFolders();

    SetBit(m_viewingCommandOptions, kZoomToCursorBit, true);
    SetBit(m_viewingCommandOptions, kConstrainedOrbitBit, false);
    SetBit(m_viewingCommandOptions, kGlassCubeBit, false);
    if (WBxUtil::IsCorvaneClassic()) {
        SetBit(m_viewingCommandOptions, kSolidHiddenEdgesBit, true);
    } else {
        SetBit(m_viewingCommandOptions, kSolidHiddenEdgesBit, false);
        SetBit(m_viewingCommandOptions, kReverseZoomBit, true);
    }

    HKEY key = nullptr;
    if (WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &key).IsOk()) {
        Read(key);
        WBxPref_Reg::CloseKey(key);
    }
    // Set again because a failed `Read` clears it. With no key stored yet, `Write` must still be
    // allowed to create one.
    m_valid = true;
}

void TNxDisplayPreferences::InitialiseFonts() {
    const WBxString16 path = WBxUtil::GetLPResourceDLLPath(L"HvRes.dll");
    HMODULE resources = LoadLibraryW(path.c_str());
    // Without the resource library the members keep their initial values.
    if (!resources)
        return;
    SetApplicationFont(WBx::LoadMessage(resources, kApplicationFontMessage));
    const int size = WinTextToInt(WBx::LoadMessage(resources, kApplicationFontSizeMessage).c_str());
    // Text that is no number, or any size but the two allowed, leaves the initial size in place.
    if (size == kMinApplicationFontSize || size == kMaxApplicationFontSize)
        m_applicationFontSize = static_cast<unsigned char>(size);
    m_strokeFontList = WBx::LoadMessage(resources, kStrokeFontListMessage);
    GraphicsPreferences().SetStrokeFontList(m_strokeFontList);
    FreeLibrary(resources);
}

void TNxDisplayPreferences::InitialiseFolders() {
    if (WBxUtil::IsDevelopment()) {
        const WBxString16 root(kDevelopmentFolder);
        SetTextureDir(CString((root + L"\\Textures\\").c_str()));
        m_backgroundDir = CString((root + L"\\Backgrounds\\").c_str());
        WBxFolderPreferences::SetIBLEnvironmentFolder(root + L"\\Environments\\");
        // Looked up only for a development run; an empty answer leaves the folder as it is.
        const WBxString16 library = JPxMavrinLibPathUtil::GetSystemTextureLibraryPath();
        if (!library.IsEmpty())
            WBxFolderPreferences::SetMavrinFolder(library);
        return;
    }
    const WBxString16 data = WBxUtil::GetAppDataPath(true);
    SetTextureDir(CString(WBxUtil::AddPaths(data, L"Textures\\").c_str()));
    m_backgroundDir = CString(WBxUtil::AddPaths(data, L"Backgrounds\\").c_str());
    WBxFolderPreferences::SetIBLEnvironmentFolder(WBxUtil::AddPaths(data, L"Environments\\"));
}

// Replaces the lowest byte and keeps the rest: 0x1234 with 50 becomes 0x1232. Values outside 0 to
// 255 are clamped so that they cannot spill into the neighbouring byte.
void TNxDisplayPreferences::SetHiddenEdgeDimming(std::uint32_t& word, int value) {
    word = (word & ~0xFFu) | ClampByte(value);
}
// The same for the second byte: 0x1234 with 100 becomes 0x6434.
void TNxDisplayPreferences::SetOpaquePercentage(std::uint32_t& word, int value) {
    word = (word & ~0xFF00u) | (std::uint32_t{ClampByte(value)} << 8);
}
// Writes both words, and the setter for enabled parts calls this one, so either call changes both
// dimmings.
void TNxDisplayPreferences::SetActiveHiddenEdgeDimming(int percent) {
    SetHiddenEdgeDimming(m_activeDisplay, percent);
    SetHiddenEdgeDimming(m_enabledDisplay, percent);
}
void TNxDisplayPreferences::SetEnabledHiddenEdgeDimming(int percent) { SetActiveHiddenEdgeDimming(percent); }

// The deviation shares its word with other settings, so only the masked bits are replaced; bits of
// the argument beyond the mask are lost.
void TNxDisplayPreferences::SetChordalDeviationInHalfPixels(int halfPixels) {
    m_generalDisplay =
        (m_generalDisplay & ~kChordalDeviationMask) | (static_cast<std::uint32_t>(halfPixels) & kChordalDeviationMask);
}

double TNxDisplayPreferences::GetChordalDeviationInPixels() const {
    const std::uint32_t halfPixels = (WBxUtil::GetDebugNumber(kChordalDeviationDebugNumber) & 1u) != 0
                                         ? kFixedChordalDeviationHalfPixels
                                         : m_generalDisplay & kChordalDeviationMask;
    return halfPixels * 0.5;
}

// This setter and the next three keep the text for `Write` and hand it to the graphics library at
// once.
void TNxDisplayPreferences::SetDefaultFont(const WBxString16& font) {
    m_defaultFont = font;
    GraphicsPreferences().SetDefaultFont(font);
}
void TNxDisplayPreferences::SetStrokeFontList(const WBxString16& fonts) {
    m_strokeFontList = fonts;
    GraphicsPreferences().SetStrokeFontList(fonts);
}
void TNxDisplayPreferences::SetAllowedFontList(const WBxString16& fonts) {
    m_allowedFontList = fonts;
    GraphicsPreferences().SetAllowedFontList(fonts);
}
void TNxDisplayPreferences::SetFontSubstLogFile(const WBxString16& file) {
    m_fontSubstLogFile = file;
    GraphicsPreferences().SetFontSubstLogFile(file);
}

WBxString16 TNxDisplayPreferences::GetDefaultApplicationFont() { return WBx::LoadWBxMessage(kApplicationFontMessage); }
unsigned char TNxDisplayPreferences::GetDefaultApplicationFontSize() {
    return static_cast<unsigned char>(WinTextToInt(WBx::LoadWBxMessage(kApplicationFontSizeMessage).c_str()));
}

bool TNxDisplayPreferences::SetApplicationFontSize(unsigned char size) {
    if (size != kMinApplicationFontSize && size != kMaxApplicationFontSize)
        return false;
    m_applicationFontSize = size;
    return true;
}

namespace {

/// Whether a family may serve as the application font: TrueType, with a style and a real script, a
/// face that is not a vertical variant nor one of the symbol fonts, covering some Unicode subset.
bool AcceptableFont(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type) {
    // Has to come first: Windows passes the larger `NEWTEXTMETRICEXW`, read further down, only for
    // TrueType fonts.
    if ((type & TRUETYPE_FONTTYPE) == 0)
        return false;
    const auto* logical = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    const auto* metrics = reinterpret_cast<const NEWTEXTMETRICEXW*>(metric);
    const WBxString16 face(logical->elfLogFont.lfFaceName);
    if (face.CompareNoCase(L"QXGDT") == 0 || face.CompareNoCase(L"ZRGDT") == 0 || face.Left(1) == L"@")
        return false;
    const std::wstring_view script(logical->elfScript);
    if (logical->elfStyle[0] == L'\0' || script.empty() || script == L"Symbol" || script == L"Other")
        return false;
    const DWORD* usb = metrics->ntmFontSig.fsUsb;
    return (usb[0] | usb[1] | usb[2] | usb[3]) != 0;
}

// Returning 1 keeps the enumeration going. A family is reported once for each character set, and
// the set drops the repeats.
int CollectFont(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type, LPARAM data) {
    if (AcceptableFont(font, metric, type))
        reinterpret_cast<std::set<WBxString16>*>(data)->insert(WBxString16(font->lfFaceName));
    return 1;
}

// Returning 0 ends the enumeration at the first match, as one is enough.
int FindAcceptableFont(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type, LPARAM data) {
    if (!AcceptableFont(font, metric, type))
        return 1;
    *reinterpret_cast<bool*>(data) = true;
    return 0;
}

} // namespace

// Adds to the caller's set without emptying it. The empty face name with `DEFAULT_CHARSET` asks
// for all families in all character sets.
void TNxDisplayPreferences::GetValidApplicationFonts(std::set<WBxString16>* fonts) {
    if (!fonts)
        return;
    HDC screen = GetDC(nullptr);
    LOGFONTW filter{};
    filter.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(screen, &filter, &CollectFont, reinterpret_cast<LPARAM>(fonts), 0);
    ReleaseDC(nullptr, screen);
}

bool TNxDisplayPreferences::SetApplicationFont(const WBxString16& font) {
    if (font.IsEmpty() || static_cast<std::size_t>(font.GetLength()) >= kMaxFaceNameLength)
        return false;
    LOGFONTW wanted{};
    std::wcsncpy(wanted.lfFaceName, font.c_str(), std::size(wanted.lfFaceName) - 1);
    wanted.lfCharSet = DEFAULT_CHARSET;
    HFONT created = CreateFontIndirectW(&wanted);
    if (!created)
        return false;
    bool found = false;
    HDC screen = GetDC(nullptr);
    // Creating the font proves little, since Windows substitutes another face for an unknown name.
    // Only the enumeration by name shows that the family is there and acceptable.
    EnumFontFamiliesExW(screen, &wanted, &FindAcceptableFont, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    DeleteObject(created);
    if (found)
        m_applicationFont = font;
    return found;
}

// Factors below 1 are ignored and the old one stays; the same holds for the next setter.
void TNxDisplayPreferences::SetLODSpacingFactor(double factor) {
    if (factor >= 1.0)
        m_lodSpacingFactor = factor;
}
void TNxDisplayPreferences::SetDynamicLODFactor(double factor) {
    if (factor >= 1.0)
        m_dynamicLODFactor = factor;
}

void TNxDisplayPreferences::SetIcosaWrapLimits(const double (&limits)[3]) {
    std::copy(std::begin(limits), std::end(limits), m_icosaWrapLimits);
}

void TNxDisplayPreferences::SetTextureDir(const CString& folder) {
    m_textureDir = folder;
    GraphicsPreferences().SetTextureDir(WBxString16(folder.GetString()));
    WBxFolderPreferences::SetAppTextureFolder(WBxString16(folder.GetString()));
}

WBxString16 TNxDisplayPreferences::GetJPxLibraryDir() const { return GraphicsPreferences().GetJPxLibraryDir(); }
void TNxDisplayPreferences::SetJPxLibraryDir(const WBxString16& folder) {
    WBxFolderPreferences::SetMavrinFolder(folder);
}
WBxString16 TNxDisplayPreferences::GetIBLEnvironmentDir() const { return GraphicsPreferences().GetIBLEnvironmentDir(); }
void TNxDisplayPreferences::SetIBLEnvironmentDir(const WBxString16& folder) {
    WBxFolderPreferences::SetIBLEnvironmentFolder(folder);
}

double TNxDisplayPreferences::GetAppOptionScreenSpaceScale(int index) const {
    // The cast turns a negative index into a huge one, so a single comparison covers both ends.
    return static_cast<unsigned>(index) < kScreenSpaceScaleCount ? m_screenSpaceScales[index] : 1.0;
}
void TNxDisplayPreferences::SetAppOptionScreenSpaceScale(int index, double scale) {
    if (static_cast<unsigned>(index) < kScreenSpaceScaleCount)
        m_screenSpaceScales[index] = scale;
}

// Switching off clears the all-bodies bit as well; switching on leaves that bit alone.
void TNxDisplayPreferences::SetRefacetAllFaces(bool on) {
    if (on) {
        SetBit(m_refinement, kRefacetAllFacesBit, true);
    } else {
        SetBit(m_refinement, kRefacetAllFacesBit, false);
        SetBit(m_refinement, kRefacetAllBodiesBit, false);
    }
}

// The first call builds the object, so stored values are read before they are written back and
// registering again keeps them.
HRESULT DllRegisterServer() {
    TNxDisplayPreferences* preferences = TNxDisplayPreferences::GetDisplayPreferences();
    HKEY key = nullptr;
    if (!WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &key).IsOk())
        return E_FAIL;
    const WBxResult written = preferences->Write(key);
    WBxPref_Reg::CloseKey(key);
    return written.IsOk() ? S_OK : E_FAIL;
}

// Leaves the stored preferences in the registry.
HRESULT DllUnregisterServer() { return S_OK; }
