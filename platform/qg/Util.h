#pragma once

#include "qg/Color.h"
#include "wbx/String16.h"

#include <cstdint>

class BqGeMatrix3d;
class BqGePlane;
class BqGePoint3d;
class QGxDrawTarget;

/// The graphics library's own display preferences, which the host's preferences pass values on to.
class QGxDisplayPreferences {
public:
    const WBxString16& GetDefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const WBxString16& face) { m_defaultFont = face; }
    const WBxString16& GetStrokeFontList() const { return m_strokeFontList; }
    void SetStrokeFontList(const WBxString16& fonts) { m_strokeFontList = fonts; }
    const WBxString16& GetAllowedFontList() const { return m_allowedFontList; }
    void SetAllowedFontList(const WBxString16& fonts) { m_allowedFontList = fonts; }
    const WBxString16& GetFontSubstLogFile() const { return m_fontSubstLogFile; }
    void SetFontSubstLogFile(const WBxString16& file) { m_fontSubstLogFile = file; }
    const WBxString16& GetTextureDir() const { return m_textureDir; }
    void SetTextureDir(const WBxString16& folder) { m_textureDir = folder; }
    /// The material-library and lighting-environment folders of the user's folder preferences.
    WBxString16 GetJPxLibraryDir() const;
    WBxString16 GetIBLEnvironmentDir() const;
    /// Tile edge in pixels for printing regions; 0 lets the library choose.
    std::int32_t GetRegionPrintTileSize() const { return m_regionPrintTileSize; }
    void SetRegionPrintTileSize(std::int32_t size) { m_regionPrintTileSize = size; }
    /// Bit 1 rasterises pictures for printing; bits 4 to 7 give the raster quality.
    std::uint32_t GetPrintDrawingOptions() const { return m_printDrawingOptions; }
    void SetPrintDrawingOptions(std::uint32_t options) { m_printDrawingOptions = options; }
    /// Bit 4 asks for the driver report after attaching to a window.
    std::uint32_t GetDeviceIndependentWorkarounds() const { return m_workarounds; }
    void SetDeviceIndependentWorkarounds(std::uint32_t bits) { m_workarounds = bits; }
    float GetUIScaleFactor() const { return m_uiScale; }
    void SetUIScaleFactor(float scale) { m_uiScale = scale; }

private:
    WBxString16 m_defaultFont = L"DejaVu Sans";
    std::uint32_t m_printDrawingOptions = 0;
    WBxString16 m_strokeFontList;
    WBxString16 m_allowedFontList;
    WBxString16 m_fontSubstLogFile;
    WBxString16 m_textureDir;
    std::int32_t m_regionPrintTileSize = 0;
    std::uint32_t m_workarounds = 0;
    float m_uiScale = 1.0f;
};

class QGxPreferences {
public:
    QGxDisplayPreferences& GetDisplayPreferences() { return m_display; }

private:
    QGxDisplayPreferences m_display;
};

/// Counts the scopes in which the host should not update its views.
class QGxSuspendAllViewUpdating {
public:
    QGxSuspendAllViewUpdating();
    ~QGxSuspendAllViewUpdating();
    QGxSuspendAllViewUpdating(const QGxSuspendAllViewUpdating&) = delete;
    QGxSuspendAllViewUpdating& operator=(const QGxSuspendAllViewUpdating&) = delete;
    static bool Suspended();
};

namespace QGxUtil {
/// The process-wide preferences of the library, made on first use.
QGxPreferences& GetPreferences();
/// A colour derived from `color` for use over `background`: each component is
/// `intensity * (ownWeight * color + backgroundWeight * background)`, clamped to [0, 1]; the alpha is
/// `color`'s.
QGxColor MakeRelatedColor(const QGxColor& color, const QGxColor& background, float intensity, float ownWeight,
                          float backgroundWeight);
/// The plane mapped by the matrix.
BqGePlane TransformPlane(const BqGePlane& plane, const BqGeMatrix3d& matrix);
/// The plane moved one device pixel of `target` towards the side it cuts away, so that faces lying in
/// the plane stay visible. Unchanged without a target.
BqGePlane OffsetPlane(const BqGePlane& plane, const QGxDrawTarget* target);
/// -1 when the box lies wholly on the side the plane cuts away (behind its normal), 1 when wholly on the
/// kept side, 0 when it straddles the plane or is empty. Box and plane in the same space.
std::int32_t TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max, const BqGePlane& plane);
/// Debug text of the library, to standard error.
void DebugPrint(const WBxString16& text);
} // namespace QGxUtil
