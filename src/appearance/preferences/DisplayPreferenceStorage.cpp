// The stored form of the display preferences: the values of the "Display" key and the items of three
// option groups, in the order they are read and written.

#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/preferences/PrefTable.h"
#include "jp/SceneOptions.h"
#include "qg/Util.h"
#include "wbx/Locale.h"

#include <cmath>

namespace {

// Sub-key of the system-preferences key. `Read` and `Write` hand over its parent, not this key
// itself, because the visual style works from the parent too.
constexpr const wchar_t* kDisplayKey = L"Display";

// The option groups and their items.
enum EGroup : int { kGroupDisplay = 0, kGroupApplication = 1, kGroupSketch = 2 };
// Indexed by `EGroup`: the names must stay in the order of its values, since `Read` and `Write`
// fetch the groups by position and the rows pick them by the enum.
constexpr const wchar_t* kGroupNames[] = {L"Display", L"Application", L"Sketch"};

/// Chordal deviations in half pixels by mesh quality 0 to 3; quality 0 also makes migrated meshes
/// enhanced.
constexpr std::uint32_t kDeviationOfQuality[] = {1, 1, 2, 4};

/// Fractional seconds and frame rates are kept as hundredths.
std::int32_t Hundredths(double value) { return static_cast<std::int32_t>(std::lround(value * 100.0)); }

/// The 0..255 level of a colour component, as the packed options value keeps it. The small bias keeps a
/// level that came from a packed value from turning into the level below.
std::uint32_t ColorLevel(float component) {
    // The cast below truncates, so a level that float rounding left a hair low, say 199.99999,
    // would come out as 199; with 1e-4 added it stays 200. The bias is far too small to round up:
    // 0.5 gives 127.5001 and so 127. Full intensity gives 255.0001, still 255. Components outside
    // 0 to 1 are clamped first, so a level fits in one byte.
    const double level = std::clamp(static_cast<double>(component), 0.0, 1.0) * 255.0 + 1e-4;
    return static_cast<std::uint32_t>(level);
}

// Some values below have their home in the graphics library and not in the preferences object;
// their rows read and write them through this.
QGxDisplayPreferences& GraphicsPreferences() { return QGxUtil::GetPreferences().GetDisplayPreferences(); }

} // namespace

// The table that ties each stored name to its place and to a function for reading and one for
// writing. A row with a group number works on that option group, a row with -1 on the registry
// key. `Read` and `Write` walk the same table, so a value added here takes part in both. The names
// are the stored format: renaming one orphans what users have already saved.
struct TNxDisplayPreferenceRows {
    using P = TNxDisplayPreferences;
    using Row = TNxPrefRow<P>;

    // Valid only once `Read` or `Write` has filled `place.groups`; the pointers lead to a local
    // array there, so a row must not keep them.
    static WBxOptionGroup* Group(const TNxPrefPlace& place, int group) { return place.groups[group]; }

    // The order of the rows matters where two of them touch the same data. "MeshQuality" replaces
    // the deviation bits of the word that "General Display" loads, the three `ViewBit` rows
    // replace bits of "Viewing Command Options", and "Faceting Options" may change the
    // enhanced-mesh switch that "MeshQuality" has set. Moved ahead of its word, such a row would
    // have its result overwritten.
    static std::span<const Row> Rows() {
        using namespace TNxPref;
        using namespace TNxRegKind;
        // Built on the first call and kept until the process ends, which is why a span over it can
        // be returned.
        static const Row rows[] = {
            Reg<&P::m_generalDisplay, Dword>::Row(L"General Display"),
            {L"MeshQuality", kGroupDisplay,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // A missing item counts as quality 0, so it also replaces the deviation just
                 // loaded with "General Display" by 1 half pixel and turns enhanced meshes on.
                 const std::int32_t quality = Group(place, kGroupDisplay)->Get(name, std::int32_t{0});
                 // Also guards the array index below. A number out of range changes nothing: the
                 // deviation from "General Display" and the enhanced-mesh switch stay as they
                 // were.
                 if (quality < 0 || quality > 3)
                     return;
                 // Quality 3, for example, becomes 4 half pixels, that is 2 pixels, and turns
                 // enhanced meshes off; the writer below turns 4 back into 3.
                 p.SetChordalDeviationInHalfPixels(static_cast<int>(kDeviationOfQuality[quality]));
                 JPxSceneOptions::SetUseEnhancedMeshesOnMigrate(quality == 0);
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 std::int32_t quality = 0;
                 // The inverse of `kDeviationOfQuality`. Qualities 0 and 1 share a deviation of 1,
                 // so the enhanced-mesh switch has to tell them apart. A deviation that is not in
                 // the table, such as 3, has no quality of its own and is stored as 0. Keep the
                 // cases in step with the table.
                 switch (p.GetChordalDeviationInHalfPixels()) {
                 case 1: quality = JPxSceneOptions::GetUseEnhancedMeshesOnMigrate() ? 0 : 1; break;
                 case 2: quality = 2; break;
                 case 4: quality = 3; break;
                 default: quality = 0; break;
                 }
                 return Group(place, kGroupDisplay)->Set(name, quality);
             }},
            Reg<&P::m_activeDisplay, Dword>::Row(L"Active Display"),
            Reg<&P::m_enabledDisplay, Dword>::Row(L"Enabled Display"),
            Reg<&P::m_backgroundDisplay, Dword>::Row(L"Background Display"),
            {L"ShowPartsFrameRate", kGroupDisplay,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // Stored in hundredths: the fallback of 800 means 8 frames per second. A missing
                 // item sets that rate whatever the member held before.
                 p.m_minShowPartsFrameRate = Group(place, kGroupDisplay)->Get(name, std::int32_t{800}) / 100.0;
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // Rounded, not truncated: 0.29 * 100 is slightly below 29 in binary and would
                 // otherwise lose a hundredth each time such a value is saved.
                 return Group(place, kGroupDisplay)->Set(name, Hundredths(p.m_minShowPartsFrameRate));
             }},
            Reg<&P::m_minShowPartExtent>::Row(L"Min Show Part Extent"),
            {L"CameraTransition", kGroupDisplay,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // Hundredths of a second: 35 stands for 0.35 s and also replaces the member when
                 // the item is missing.
                 p.m_cameraTransitionTime = Group(place, kGroupDisplay)->Get(name, std::int32_t{35}) / 100.0;
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // The inverse of the division above: 0.35 is stored as 35. Anything finer than a
                 // hundredth of a second is lost.
                 return Group(place, kGroupDisplay)->Set(name, Hundredths(p.m_cameraTransitionTime));
             }},
            Opt<&P::m_show3DIndicator, kGroupApplication>::Row(L"Show3DIndicator"),
            Opt<&P::m_show3DIndicatorLabels, kGroupApplication>::Row(L"Show3DIndicatorLabels"),
            Reg<&P::m_viewingCommandOptions, Dword>::Row(L"Viewing Command Options"),
            ViewBit<P::kZoomToCursorBit, true>(L"ZoomToCursor"),
            ViewBit<P::kReverseZoomBit, false>(L"ReverseZoomDirection"),
            ViewBit<P::kConstrainedOrbitBit, false>(L"ConstrainedOrbit"),
            Reg<&P::m_wheelZoomSpeed>::Row(L"Wheel Zoom Speed"),
            Reg<&P::m_shadowOptions, Dword>::Row(L"Shadow Options"),
            RegColor<&P::m_activeAlternateEdgeColor>::Row(L"Active Alternate Edge Color"),
            RegColor<&P::m_enabledAlternateEdgeColor>::Row(L"Enabled Alternate Edge Color"),
            Font<&P::SetDefaultFont, &P::m_defaultFont, 260, true>(L"Default Font"),
            Font<&P::SetStrokeFontList, &P::m_strokeFontList, 2048, true>(L"Stroke Font List"),
            Font<&P::SetAllowedFontList, &P::m_allowedFontList, 2048, false>(L"Allowed Font List"),
            Font<&P::SetFontSubstLogFile, &P::m_fontSubstLogFile, 260, false>(L"Font Subst Log File"),
            {L"LOD Spacing Factor", -1, Reg<&P::m_lodSpacingFactor>::Read,
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // Stores the answer of the getter and not the bare member, so the table needs a
                 // writer of its own here while the reader is the common one.
                 return WBxPref_Reg::Write(place.key, name, p.GetLODSpacingFactor());
             }},
            {L"LOD Factor for Animation", -1, Reg<&P::m_dynamicLODFactor>::Read,
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 return WBxPref_Reg::Write(place.key, name, p.GetDynamicLODFactor());
             }},
            Reg<&P::m_incrInvalidateThresh>::Row(L"Incr Invalidate Threshhold"),
            Reg<&P::m_minFullLODFrameRate>::Row(L"Min Full LOD Frame Rate"),
            Reg<&P::m_minFaceDiameterFactor>::Row(L"Faceter Min Face Diameter"),
            Reg<&P::m_minFaceWidthFactor>::Row(L"Faceter Min Face Width"),
            Reg<&P::m_minLoopDiameterFactor>::Row(L"Faceter Min Loop Diameter"),
            Reg<&P::m_minCircleSegments, Dword>::Row(L"Faceter Min Circle Segments"),
            Reg<&P::m_minIcosaWrapTolerance>::Row(L"Min Gift Wrap Tolerance"),
            Reg<&P::m_maxFacetingMagnification>::Row(L"Max Faceting Magnification"),
            {L"Faceting Options", -1,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // The word carries the enhanced-mesh switch in its mask bits, and the switch
                 // itself lives in the scene options, so a successful read has to pass it on. As
                 // this row comes after "MeshQuality", a stored word has the last say; when there
                 // is none, the switch stays as the quality left it.
                 if (WBxPref_Reg::Read(place.key, name, p.m_facetingOptions).IsOk())
                     JPxSceneOptions::SetUseEnhancedMeshesOnMigrate(
                         (p.m_facetingOptions & JPxSceneOptions::kEnhancedMeshesOptionMask) != 0);
             },
             Reg<&P::m_facetingOptions, Dword>::Write},
            Reg<&P::m_meshCoalesceOptions, Dword>::Row(L"Mesh Coalesce Options"),
            Reg<&P::m_cappingFaceOptions, Dword>::Row(L"Capping Face Options"),
            {L"Gift Wrap Screen Limits", -1,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // One text value holds the three limits, separated by commas. If it cannot be
                 // read, the present limits stay.
                 WBxString16 text;
                 if (!WBxPref_Reg::Read(place.key, name, text, 260).IsOk())
                     return;
                 // The scan fills floats while the members are doubles, hence the copy. The fourth
                 // slot only receives a fourth number, should the text have one; it is never
                 // copied back.
                 float limits[4] = {static_cast<float>(p.m_icosaWrapLimits[0]),
                                    static_cast<float>(p.m_icosaWrapLimits[1]),
                                    static_cast<float>(p.m_icosaWrapLimits[2]), 0.0f};
                 const int read = WinScan(text.c_str(), L"%f,%f,%f,%f", &limits[0], &limits[1], &limits[2], &limits[3]);
                 // Only what was scanned is taken over. "12,0.5" gives a count of 2, so the first
                 // two limits change and the third keeps its value; a count of zero or less
                 // changes nothing.
                 for (int i = 0; i < 3 && i < read; ++i)
                     p.m_icosaWrapLimits[i] = limits[i];
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // `%g` keeps six significant digits, so 0.12345678 is stored as 0.123457.
                 const WBxString16 text(WinFormat(L"%g,%g,%g", p.m_icosaWrapLimits[0], p.m_icosaWrapLimits[1],
                                                  p.m_icosaWrapLimits[2]));
                 return WBxPref_Reg::Write(place.key, name, text);
             }},
            Reg<&P::m_hiddenLinePattern, Dword>::Row(L"Hidden Line Pattern"),
            Reg<&P::m_constructionLineFont, Dword>::Row(L"Construction Line Font"),
            Reg<&P::m_constructionLineScale, Dword>::Row(L"Construction Line Scale"),
            Reg<&P::m_wireframeDepthOffset>::Row(L"Wireframe Depth OffsetL"),
            Reg<&P::m_maxOLERenderSize, Dword>::Row(L"Max OLE Render Size"),
            Reg<&P::m_minOLETextureRatio>::Row(L"Min OLE Texture Ratio"),
            Reg<&P::m_minDecalTextureSize, Dword>::Row(L"Min Decal Texture Size"),
            Reg<&P::m_oleDecalTextureDpi>::Row(L"OLE Decal Texture Dpi"),
            Reg<&P::m_decalTextureOptions, Dword>::Row(L"Decal Texture Options"),
            {L"Print Display Res Ratio", -1, Reg<&P::m_printDisplayResRatio>::Read,
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 return WBxPref_Reg::Write(place.key, name, p.GetPrintDisplayResRatio());
             }},
            Reg<&P::m_drawingRasterQuality>::Row(L"Print Drawing Raster Quality"),
            {L"Print Drawing Raster Tile Size", -1,
             [](P&, const wchar_t* name, const TNxPrefPlace& place) {
                 // This value and the drawing options after it belong to the graphics library, so
                 // the preferences object is not used in either row. A failed read leaves the
                 // library's own value in place.
                 LONG size = 0;
                 if (WBxPref_Reg::Read(place.key, name, size).IsOk())
                     GraphicsPreferences().SetRegionPrintTileSize(size);
             },
             [](const P&, const wchar_t* name, const TNxPrefPlace& place) {
                 return WBxPref_Reg::Write(place.key, name, LONG{GraphicsPreferences().GetRegionPrintTileSize()});
             }},
            {L"Print Drawing Options", -1,
             [](P&, const wchar_t* name, const TNxPrefPlace& place) {
                 // The registry value is a signed `LONG` and the library wants an unsigned word;
                 // the casts here and in the writer carry all 32 bits across unchanged.
                 LONG options = 0;
                 if (WBxPref_Reg::Read(place.key, name, options).IsOk())
                     GraphicsPreferences().SetPrintDrawingOptions(static_cast<std::uint32_t>(options));
             },
             [](const P&, const wchar_t* name, const TNxPrefPlace& place) {
                 return WBxPref_Reg::Write(place.key, name, static_cast<LONG>(GraphicsPreferences().GetPrintDrawingOptions()));
             }},
            {L"ScreenSpaceScale", kGroupApplication,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // The two scales are stored apart: index 0 as an item of the application options,
                 // index 1 as a registry value in the row below. The present scale is the
                 // fallback, so a missing item changes nothing.
                 p.m_screenSpaceScales[0] = Group(place, kGroupApplication)->Get(name, p.m_screenSpaceScales[0]);
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 return Group(place, kGroupApplication)->Set(name, p.m_screenSpaceScales[0]);
             }},
            {L"Screen Space Scale 1", -1,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 WBxPref_Reg::Read(place.key, name, p.m_screenSpaceScales[1]);
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 return WBxPref_Reg::Write(place.key, name, p.m_screenSpaceScales[1]);
             }},
            Opt<&P::m_coincidentDotVis, kGroupSketch>::Row(L"CoincidentDotVisibility"),
            Opt<&P::m_constraintVis, kGroupSketch>::Row(L"ConstraintVisibility"),
            Reg<&P::m_imageExportOptions, Dword>::Row(L"Image Export Options"),
            Reg<&P::m_triadSizeScale>::Row(L"Triad Size Scale"),
            Reg<&P::m_thumbnailOptions, Dword>::Row(L"Thumbnail Options"),
            Reg<&P::m_displayListOptions, Dword>::Row(L"Display List Options"),
            {L"ApplicationFont", kGroupApplication,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // The present font is the fallback. The name goes through the checked setter,
                 // which refuses a family that is not installed here; the font in use then stays,
                 // as it does for an empty name.
                 const WBxString16 font = Group(place, kGroupApplication)->Get(name, p.m_applicationFont);
                 if (!font.IsEmpty())
                     p.SetApplicationFont(font);
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 return Group(place, kGroupApplication)->Set(name, p.m_applicationFont);
             }},
            {L"ApplicationFontSize", kGroupApplication,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // Clamped while still 32 bits wide. Narrowing first would wrap, and a stored 264
                 // would pass as size 8. A missing item gives 8 before the clamp.
                 const std::int32_t size = Group(place, kGroupApplication)->Get(name, std::int32_t{8});
                 p.m_applicationFontSize = static_cast<unsigned char>(
                     std::clamp<std::int32_t>(size, P::kMinApplicationFontSize, P::kMaxApplicationFontSize));
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 return Group(place, kGroupApplication)->Set(name, std::int32_t{p.m_applicationFontSize});
             }},
            {L"SelectionOptions", kGroupApplication,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // The fallback is a fixed `false`, not the present value: without the item the
                 // option is switched off, so this row cannot share the reader that goes with the
                 // common writer.
                 p.m_selectionOptions = Group(place, kGroupApplication)->Get(name, false);
             },
             Opt<&P::m_selectionOptions, kGroupApplication>::Write},
            {L"Mainframe Background", -1,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // A fresh installation gets the value it shows.
                 if (!WBxPref_Reg::Read(place.key, name, p.m_displayBkgPic).IsOk())
                     WBxPref_Reg::Write(place.key, name, p.m_displayBkgPic);
             },
             Reg<&P::m_displayBkgPic>::Write},
            Reg<&P::m_projectionType, Dword>::Row(L"Projection Type"),
            Reg<&P::m_renderingMode, Dword>::Row(L"Rendering Mode"),
            Reg<&P::m_visualStyleFromDoc>::Row(L"VS Using Document Settings Option"),
            Opt<&P::m_inactiveComponentsShaded, kGroupDisplay>::Row(L"InactiveComponentsShaded"),
            {L"InactiveComponentShadedOpacity", kGroupDisplay,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // The option item is a signed number and the member an unsigned one, so it is
                 // converted in both directions. A missing item means 25.
                 p.m_inactiveComponentShadedOpacity =
                     static_cast<std::uint32_t>(Group(place, kGroupDisplay)->Get(name, std::int32_t{25}));
             },
             Opt<&P::m_inactiveComponentShadedOpacity, kGroupDisplay, std::int32_t>::Write},
            Opt<&P::m_inactiveComponentEdges, kGroupDisplay>::Row(L"InactiveComponentEdges"),
            {L"InactiveComponentEdgeColor", kGroupDisplay,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // A missing item gives 0, which is black. The packed form has no alpha, so the
                 // colour is always made opaque.
                 const std::int32_t packed = Group(place, kGroupDisplay)->Get(name, std::int32_t{0});
                 p.m_inactiveComponentEdgeColor = TNxPref::ColorFromPacked(static_cast<std::uint32_t>(packed), 1.0f);
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 const QGxColor& c = p.m_inactiveComponentEdgeColor;
                 // Red sits in the lowest byte, then green, then blue. The colour (1, 0.5, 0) has
                 // the levels 255, 127 and 0 and is stored as 0x007FFF, or 32767. The alpha
                 // component is dropped.
                 const std::uint32_t packed = ColorLevel(c.r) | ColorLevel(c.g) << 8 | ColorLevel(c.b) << 16;
                 return Group(place, kGroupDisplay)->Set(name, static_cast<std::int32_t>(packed));
             }},
            Reg<&P::m_shadowMapSize, Dword>::Row(L"Shadow Map Size"),
            Opt<&P::m_viewMinimumRotation, kGroupDisplay>::Row(L"ViewMinimumRotation"),
            {L"RefinementMode", -1,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // Read into a local so that only the low three bits reach the member: a stored
                 // 0x1D arrives as 0x05. If the value cannot be read, the member is left alone.
                 DWORD mode = 0;
                 if (WBxPref_Reg::Read(place.key, name, mode).IsOk())
                     p.m_refinement = mode & 0x7u;
             },
             Reg<&P::m_refinement, Dword>::Write},
            {L"DisableAutoRefaceting", kGroupDisplay,
             [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 // Goes through the setter and getter of the preferences object; a missing item
                 // means that automatic refaceting is not disabled.
                 p.SetDisableAutoRefaceting(Group(place, kGroupDisplay)->Get(name, false));
             },
             [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                 return Group(place, kGroupDisplay)->Set(name, p.GetDisableAutoRefaceting());
             }},
            Reg<&P::m_refacetingTimeout, Dword>::Row(L"RefacetingTimeout"),
            Reg<&P::m_sceneRefacetingTimeout, Dword>::Row(L"SceneRefacetingTimeout"),
            Reg<&P::m_drawViewFrontOfFilledRegion, Bool, Dword>::Row(L"DrawViewFrontOfFilledRegion"),
            Reg<&P::m_use2DRetained, Bool, Dword>::Row(L"Use2DRetained"),
            Reg<&P::m_useDrawingRetainedIDBuffer, Bool, Dword>::Row(L"UseDrawingRetainedIDBuffer"),
        };
        return rows;
    }

    /// A bit of the viewing command options that an option item overrides.
    template <int Bit, bool Default> static Row ViewBit(const wchar_t* item) {
        // The whole word is also stored as a registry value, but the item wins. A missing item
        // does not fall back to the bit in the word: it sets the bit to `Default`. With
        // "ZoomToCursor" absent, for example, the bit ends up set even if the registry word had it
        // clear.
        return {item, kGroupDisplay,
                [](P& p, const wchar_t* name, const TNxPrefPlace& place) {
                    P::SetBit(p.m_viewingCommandOptions, Bit, Group(place, kGroupDisplay)->Get(name, Default));
                },
                [](const P& p, const wchar_t* name, const TNxPrefPlace& place) {
                    // The item repeats a bit that the word's own row writes as well, so the two
                    // stores agree after a write.
                    return Group(place, kGroupDisplay)->Set(name, P::Bit(p.m_viewingCommandOptions, Bit));
                }};
    }

    /// A font string: what is read goes through its setter, so the graphics library hears of it too.
    template <auto Setter, auto Member, std::size_t Chars, bool Written> static Row Font(const wchar_t* name) {
        // `Chars` is the length limit passed to the registry read. With `Written` false the row
        // has no writer: the allowed font list and the substitution log file are taken from the
        // registry but never put back.
        return {name, -1,
                [](P& p, const wchar_t* value, const TNxPrefPlace& place) {
                    WBxString16 text;
                    // The setter is called only for a value that was read, so a missing one leaves
                    // the preference and the graphics library as they were.
                    if (WBxPref_Reg::Read(place.key, value, text, Chars).IsOk())
                        (p.*Setter)(text);
                },
                Written ? TNxPref::RegText<Member, Chars>::Write : nullptr};
    }
};

// Answers only whether the "Display" key could be opened. Trouble with single rows or with the
// visual style does not show in the result.
WBxResult TNxDisplayPreferences::Read(HKEY key) {
    // Lasts to the end of the function and so covers the rows that turn numbers into text and
    // back. The gift wrap limits are separated by commas, which a decimal comma would make
    // ambiguous.
    const WBxLocaleEnglishSwitch english;
    m_valid = true;
    TNxRegKey display;
    WBxResult opened = display.Open(key, kDisplayKey);
    if (!opened.IsOk()) {
        // While registering, a key that does not open is no reason for an alert, and the object
        // stays valid so that `Write` can create the key afterwards. At other times the object
        // becomes invalid, which blocks later writes. Either way the values in memory are
        // untouched.
        if (!TNxPref::IsRegistering()) {
            m_valid = false;
            TNxPref::AlertUnreadable(L"Cannot read display preferences. Line: %d in %s", __LINE__, __FILE__);
        }
        return opened;
    }
    // The pointer is held until the function ends, as the groups taken from it are used by the
    // rows below.
    WBxOptionSettingsPtr options = WBxGetOptionSettings();
    WBxOptionGroup groups[] = {options->GetGroup(kGroupNames[0]), options->GetGroup(kGroupNames[1]),
                               options->GetGroup(kGroupNames[2])};
    // Borrows the open key and the three local groups, so it must not outlive this call or be used
    // after `display` is closed.
    TNxPrefPlace place;
    place.key = display.Get();
    for (int i = 0; i < 3; ++i)
        place.groups[i] = &groups[i];
    TNxPref::ReadRows(*this, TNxDisplayPreferenceRows::Rows(), place);
    display.Close();
    // Takes the parent key, not "Display". It is reached only when "Display" opened; after a
    // failed open the visual style keeps what it had.
    m_visualStyle.Read(key);
    return opened;
}

WBxResult TNxDisplayPreferences::Write(HKEY key) {
    // After a failed `Read` the members hold defaults or old values, and writing them would
    // replace what the user has stored. Re-registration is the exception and may write all the
    // same.
    if (!m_valid && !WBxRegister::Reregistered())
        return WBxErrorN(kInvalidPreferences, kDisplayKey);
    const WBxLocaleEnglishSwitch english;
    TNxRegKey display;
    // Unlike `Read`, this creates the key when it is missing, so the first write works on a fresh
    // profile. If even that fails, nothing is written, the visual style included.
    if (WBxResult opened = display.OpenOrCreate(key, kDisplayKey); !opened.IsOk())
        return opened;
    WBxOptionSettingsPtr options = WBxGetOptionSettings();
    WBxOptionGroup groups[] = {options->GetGroup(kGroupNames[0]), options->GetGroup(kGroupNames[1]),
                               options->GetGroup(kGroupNames[2])};
    TNxPrefPlace place;
    place.key = display.Get();
    for (int i = 0; i < 3; ++i)
        place.groups[i] = &groups[i];
    // Starts as a success. Whatever goes wrong in the rows is answered as the one code
    // `kWriteFailed`, naming the key and not the value concerned.
    WBxResult result;
    if (!TNxPref::WriteRows(*this, TNxDisplayPreferenceRows::Rows(), place).IsOk())
        result = WBxErrorN(kWriteFailed, kDisplayKey);
    display.Close();
    // The visual style is written whether or not the display values were; the first failure is answered.
    result.Merge(m_visualStyle.Write(key));
    return result;
}
