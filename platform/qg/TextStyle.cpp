/*
 * Opens a font face for a text style, measures text with it and paints text into an image.
 * Construction asks Fontconfig for a file, keeps the answer for the whole process and opens the
 * file with FreeType; when that fails the style still exists, but measuring and rasterising return
 * false. Extents, metrics and rasterising all go through one measuring routine that first sets the
 * face's size. A single mutex covers the library, the file answers and the faces. It is not
 * recursive, so code holding it must not call anything that locks it again.
 */
#include "qg/TextStyle.h"

#include "bqge/Point3d.h"
#include "qg/DrawTarget.h"
#include "qg/FontManager.h"
#include "qg/Image.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace {
// Model-space styles are measured at this size and scaled to their height.
constexpr double kReferencePixels = 64.0;
// Larger sizes are reduced to this before they reach FreeType, which also keeps the fixed-point
// conversion in range.
constexpr double kMaxPixels = 2048.0;
/// The most pixels one rasterised text may have (64 MiB of them).
constexpr double kMaxRasterPixels = 4096.0 * 4096.0;
const char* const kFallbackFamily = "sans-serif";

// The lock is shared by all styles because faces opened from one FT_Library may not be created or
// destroyed concurrently.
struct FontEngine {
    std::mutex m_lock;
    FT_Library m_library = nullptr;
    // Face requests already answered: family, weight and slant to the font file and face index.
    std::map<std::tuple<std::string, int, bool>, std::pair<std::string, int>> m_files;
};

// Made on first use and never destroyed: styles may be released by destructors that run at exit.
FontEngine& Engine() {
    // Initialisation of a function-local static runs once even when several threads arrive
    // together. A failed FreeType start leaves a null library, which the style constructor tests.
    static FontEngine* engine = [] {
        auto* e = new FontEngine;
        if (FT_Init_FreeType(&e->m_library) != 0)
            e->m_library = nullptr;
        return e;
    }();
    return *engine;
}

// The font file that Fontconfig chooses for the face, weight and slant. Each new request loads a
// configuration and destroys it again (a configuration kept alive would hold memory that leak checkers
// cannot follow); the answers are kept.
bool FindFontFile(const QGxTextStyleTemplate& style, std::string& file, int& index) {
    FontEngine& e = Engine();
    // The fallback name is put in before the key is built, so an empty face name and an explicit
    // "sans-serif" share one entry.
    const std::string family = style.GetFaceName().IsEmpty() ? kFallbackFamily : style.GetFaceName().ToUtf8();
    const int weight = std::clamp(style.GetFontWeight(), 1, 1000);
    const bool italic = (style.GetFontStyle() & QGxTextStyleTemplate::eItalic) != 0;
    const auto key = std::make_tuple(family, weight, italic);
    const std::lock_guard guard(e.m_lock);
    if (const auto it = e.m_files.find(key); it != e.m_files.end()) {
        file = it->second.first;
        index = it->second.second;
        // An empty file name records an earlier failed search, so it is reported as a miss without
        // asking Fontconfig again.
        return !file.empty();
    }
    FcConfig* config = FcInitLoadConfigAndFonts();
    // Nothing is stored here, so the next request tries to load the configuration again.
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    bool found = false;
    if (pattern) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Fontconfig has its own weight scale: OpenType 400 becomes 80 and 700 becomes 200.
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Both substitutions have to run before the match, since FcFontMatch expects a pattern
        // already completed by the configuration and the defaults.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
            if (found) {
                // The path belongs to the match, so it is copied into the string before the match
                // is destroyed.
                file = reinterpret_cast<const char*>(path);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
                    index = 0;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    e.m_files[key] = found ? std::make_pair(file, index) : std::make_pair(std::string(), 0);
    return found;
}

// Distances in pixels; ascent and descent are both counted away from the baseline, so descent is
// normally positive.
struct Measure {
    double advance = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
};
} // namespace

struct QGxTextStyle::Font {
    FT_Face m_face = nullptr;
    std::string m_file;

    // Takes the engine lock itself, so a Font must not be destroyed by code that already holds it.
    ~Font() {
        if (!m_face)
            return;
        const std::lock_guard guard(Engine().m_lock);
        FT_Done_Face(m_face);
    }

    // Sets the size; the caller holds the engine lock.
    bool SetSize(double pixels, double aspect) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // sizes.
        if (!m_face || !(pixels > 0.0))
            return false;
        pixels = std::min(pixels, kMaxPixels);
        const double width = std::clamp(pixels * (aspect > 0.0 ? aspect : 1.0), 1.0 / 64.0, kMaxPixels);
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 64 pixels with aspect 0.5
        // gives width 2048 and height 4096.
        return FT_Set_Char_Size(m_face, static_cast<FT_F26Dot6>(std::lround(width * 64.0)),
                                static_cast<FT_F26Dot6>(std::lround(pixels * 64.0)), 72, 72) == 0;
    }

    // Leaves the face set to the requested size, and yields valid ascent and descent even for
    // empty text, which GetMetrics relies on.
    bool MeasureText(const WBxString16& text, double pixels, double aspect, double spacing, Measure& m) {
        const std::lock_guard guard(Engine().m_lock);
        if (!SetSize(pixels, aspect))
            return false;
        m.ascent = m_face->size->metrics.ascender / 64.0;
        // FreeType's descender is negative below the baseline: -960 becomes a descent of 15
        // pixels.
        m.descent = -m_face->size->metrics.descender / 64.0;
        FT_UInt previous = 0;
        const bool kerning = FT_HAS_KERNING(m_face);
        for (const wchar_t* c = text.c_str(); *c; ++c) {
            const FT_UInt glyph = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(*c));
            // Glyph 0 means the face lacks the character, so no kerning is looked up next to it.
            // Kerning is added unscaled; the spacing factor applies to advances only.
            if (kerning && previous && glyph) {
                FT_Vector delta{};
                if (FT_Get_Kerning(m_face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                    m.advance += delta.x / 64.0;
            }
            if (FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT) == 0)
                m.advance += m_face->glyph->advance.x / 64.0 * spacing;
            previous = glyph;
        }
        return true;
    }
};

// Numbers are compared exactly, while face names that differ only in case count as equal.
bool operator==(const QGxTextStyleTemplate& a, const QGxTextStyleTemplate& b) {
    return a.m_height == b.m_height && a.m_aspectRatio == b.m_aspectRatio && a.m_weight == b.m_weight &&
           a.m_escapement == b.m_escapement && a.m_orientation == b.m_orientation && a.m_fontStyle == b.m_fontStyle &&
           a.m_implementation == b.m_implementation && a.m_faceName.CompareNoCase(b.m_faceName) == 0 &&
           a.m_spacing == b.m_spacing && a.m_scaleFactor == b.m_scaleFactor;
}

// Each early return leaves the face null, the state HasFont reports. The lock is taken only after
// FindFontFile returns, because that function locks the same mutex.
QGxTextStyle::QGxTextStyle(const QGxTextStyleTemplate& style, QGxFontManager* manager)
    : QGxTextStyleTemplate(style), m_font(std::make_unique<Font>()), m_manager(manager) {
    std::string file;
    int index = 0;
    FontEngine& e = Engine();
    if (!e.m_library || !FindFontFile(style, file, index))
        return;
    const std::lock_guard guard(e.m_lock);
    if (FT_New_Face(e.m_library, file.c_str(), index, &m_font->m_face) != 0) {
        m_font->m_face = nullptr;
        return;
    }
    m_font->m_file = file;
}

// Defined here, where Font is a complete type, as deleting it through the unique_ptr requires.
QGxTextStyle::~QGxTextStyle() = default;

bool QGxTextStyle::HasFont() const { return m_font && m_font->m_face; }

// Zero stands for an unusable height, and SetSize then refuses it.
double QGxTextStyle::GetPixelHeight() const {
    const double h = static_cast<double>(GetHeight()) * GetScaleFactor();
    return std::isfinite(h) && h > 0.0 ? h : 0.0;
}

bool QGxTextStyle::GetExtentsInDevice(const WBxString16& text, BqGePoint3d& min, BqGePoint3d& max) const {
    min.set(0, 0, 0);
    max.set(0, 0, 0);
    Measure m;
    const double pixels = Is3D() ? kReferencePixels : GetPixelHeight();
    if (text.IsEmpty() || !HasFont() || !m_font->MeasureText(text, pixels, GetAspectRatio(), GetSpacing(), m))
        return false;
    // Device y runs downwards from the baseline, so the ascent gives the negative top.
    min.set(0.0, -m.ascent, 0.0);
    max.set(m.advance, m.descent, 0.0);
    return true;
}

bool QGxTextStyle::GetExtents(const WBxString16& text, const QGxDrawTarget& target, BqGePoint3d& min,
                              BqGePoint3d& max) const {
    BqGePoint3d dmin, dmax;
    if (!GetExtentsInDevice(text, dmin, dmax)) {
        min = max = BqGePoint3d();
        return false;
    }
    // Model-space text of height 2 gets 2 / 64 = 0.03125 units per pixel, so an ascent of 48
    // pixels becomes 1.5. Other text asks the target for the length of one pixel.
    const double perPixel = Is3D() ? GetHeight() / kReferencePixels : target.DeviceToModel(1.0, 0.0);
    // Model y runs upwards, so the device bottom, negated, becomes the minimum and the device top
    // the maximum.
    min.set(0.0, -dmax.y * perPixel, 0.0);
    max.set(dmax.x * perPixel, -dmin.y * perPixel, 0.0);
    return true;
}

bool QGxTextStyle::GetMetrics(QGxTextStyleMetrics& metrics) const {
    metrics = {};
    if (!HasFont())
        return false;
    Measure m;
    const double pixels = Is3D() ? kReferencePixels : GetPixelHeight();
    if (!m_font->MeasureText(WBxString16(), pixels, GetAspectRatio(), GetSpacing(), m))
        return false;
    const double scale = Is3D() ? GetHeight() / kReferencePixels : 1.0;
    metrics.m_ascent = m.ascent * scale;
    metrics.m_descent = m.descent * scale;
    // The part of the line taller than the nominal size: ascent 60 and descent 15 at 64 pixels
    // leave 11.
    metrics.m_internalLeading = std::max(0.0, (m.ascent + m.descent - pixels)) * scale;
    {
        // Locked separately because MeasureText has already released the mutex.
        const std::lock_guard guard(Engine().m_lock);
        const double lineGap = m_font->m_face->size->metrics.height / 64.0 - (m.ascent + m.descent);
        metrics.m_externalLeading = std::max(0.0, lineGap) * scale;
    }
    return true;
}

bool QGxTextStyle::Rasterize(const WBxString16& text, double pixelHeight, QGxImage& image, double& baseline) const {
    Measure m;
    if (text.IsEmpty() || !HasFont() || !m_font->MeasureText(text, pixelHeight, GetAspectRatio(), GetSpacing(), m))
        return false;
    // A raster beyond the bound (a long text at a huge stored height, say) is refused before it is made.
    const double wide = std::max(1.0, std::ceil(m.advance) + 2.0);
    const double tall = std::max(1.0, std::ceil(m.ascent + m.descent));
    // Tested while still double, so a huge value never reaches the int casts, and NaN fails the
    // comparisons and is refused.
    if (!(wide <= QGxImage::kMaxSide && tall <= QGxImage::kMaxSide && wide * tall <= kMaxRasterPixels))
        return false;
    const int width = static_cast<int>(wide);
    const int height = static_cast<int>(tall);
    if (!image.SetSize(width, height))
        return false;
    baseline = m.ascent;
    std::uint8_t* pixels = image.GetPixels();
    const std::lock_guard guard(Engine().m_lock);
    // The lock was free since measuring, so the face may have been given another size in the
    // meantime.
    if (!m_font->SetSize(pixelHeight, GetAspectRatio()))
        return false;
    FT_Face face = m_font->m_face;
    double pen = 0.0;
    FT_UInt previous = 0;
    // Must advance the pen by the same kerning and spacing rules as MeasureText, or the text would
    // not fit the width computed from it.
    for (const wchar_t* c = text.c_str(); *c; ++c) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(*c));
        if (FT_HAS_KERNING(face) && previous && glyph) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                pen += delta.x / 64.0;
        }
        previous = glyph;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bmp = slot->bitmap;
        // The pen keeps its fraction and only the drawing position is rounded, so rounding errors
        // do not add up along the text.
        const int x0 = static_cast<int>(std::lround(pen)) + slot->bitmap_left;
        // `bitmap_top` counts upwards from the baseline: baseline 59 and top 45 put the first row
        // at 14.
        const int y0 = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
        for (unsigned row = 0; row < bmp.rows; ++row) {
            for (unsigned col = 0; col < bmp.width; ++col) {
                const int x = x0 + static_cast<int>(col), y = y0 + static_cast<int>(row);
                // Slanted or overhanging glyphs can reach past their advance, so pixels outside
                // the raster are clipped.
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                // Grey bitmaps hold a byte per pixel, mono ones eight pixels per byte from the
                // high bit: column 10 is byte 1, shifted by 5. Other formats count as no coverage.
                const std::uint8_t coverage =
                    bmp.pixel_mode == FT_PIXEL_MODE_GRAY ? bmp.buffer[row * bmp.pitch + col]
                    : bmp.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((bmp.buffer[row * bmp.pitch + col / 8] >> (7 - col % 8)) & 1 ? 255 : 0)
                        : 0;
                std::uint8_t* px = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
                px[0] = px[1] = px[2] = 255;
                // The larger coverage wins, so a glyph's empty margin does not erase a neighbour
                // it overlaps.
                px[3] = std::max(px[3], coverage);
            }
        }
        pen += slot->advance.x / 64.0 * GetSpacing();
    }
    // Underline below the baseline, strike-out through the middle of the lower-case letters; both as thick as
    // a fourteenth of the height the glyphs were set at and as long as the pen went.
    const int thickness = std::max(1, static_cast<int>(std::lround(std::min(pixelHeight, kMaxPixels) / 14.0)));
    const auto rule = [&](double top) {
        // Clamping the top row keeps at least one row of the line inside the image, even when the
        // face has almost no descent.
        const int first = std::clamp(static_cast<int>(std::lround(top)), 0, height - 1);
        const int last = std::min(first + thickness, height);
        const int end = std::min(width, static_cast<int>(std::ceil(pen)));
        for (int y = first; y < last; ++y)
            for (int x = 0; x < end; ++x) {
                std::uint8_t* px = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
                px[0] = px[1] = px[2] = px[3] = 255;
            }
    };
    if ((GetFontStyle() & eUnderline) != 0)
        rule(baseline + std::max(1.0, m.descent / 3.0));
    // The line is centred 0.3 of the ascent above the baseline: with ascent 60 and thickness 5 its
    // top lies 20.5 pixels above.
    if ((GetFontStyle() & eStrikeOut) != 0)
        rule(baseline - m.ascent * 0.3 - thickness / 2.0);
    return true;
}
