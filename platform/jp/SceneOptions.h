#pragma once

#include "bqge/Point3d.h"
#include "qg/Color.h"

#include <cstdint>

class PKeStream;

/// The scene options of a document: the ground plane it is shown on. The process-wide part says how
/// meshes of migrated documents are made.
class JPxSceneOptions {
public:
    /// The bit of the faceting options that asks for enhanced meshes.
    static constexpr std::uint32_t kEnhancedMeshesOptionMask = 0x100;

    /// Whether documents migrated from older versions get enhanced meshes. Default false.
    static bool GetUseEnhancedMeshesOnMigrate();
    static void SetUseEnhancedMeshesOnMigrate(bool on);

    const BqGePoint3d& GetGroundPlaneOrigin() const { return m_origin; }
    void SetGroundPlaneOrigin(const BqGePoint3d& p) { m_origin = p; }
    double GetGroundPlaneOffset() const { return m_offset; }
    void SetGroundPlaneOffset(double v) { m_offset = v; }
    bool GetGroundPlaneUseColor() const { return m_useColor; }
    void SetGroundPlaneUseColor(bool on) { m_useColor = on; }
    const QGxColor& GetGroundPlaneColor() const { return m_color; }
    void SetGroundPlaneColor(const QGxColor& c) { m_color = c; }
    float GetGroundPlaneOpacity() const { return m_opacity; }
    void SetGroundPlaneOpacity(float v) { m_opacity = v; }
    bool GetGroundPlaneDisplayGrid() const { return m_displayGrid; }
    void SetGroundPlaneDisplayGrid(bool on) { m_displayGrid = on; }
    bool GetGroundPlaneAutoResize() const { return m_autoResize; }
    void SetGroundPlaneAutoResize(bool on) { m_autoResize = on; }
    /// The minor grid cell, in model units; always positive: the plane snaps its corners to it.
    double GetGroundPlaneMinor() const { return m_minor; }
    /// False, keeping the size, for a value that is not positive and finite.
    bool SetGroundPlaneMinor(double v);
    /// Minor cells per major cell.
    std::int32_t GetGroundPlaneMajor() const { return m_major; }
    void SetGroundPlaneMajor(std::int32_t n) { m_major = n; }
    const BqGePoint3d& GetGroundPlaneLowerLeft() const { return m_lowerLeft; }
    void SetGroundPlaneLowerLeft(const BqGePoint3d& p) { m_lowerLeft = p; }
    const BqGePoint3d& GetGroundPlaneUpperRight() const { return m_upperRight; }
    void SetGroundPlaneUpperRight(const BqGePoint3d& p) { m_upperRight = p; }
    /// 0 to 1.
    double GetGroundPlaneReflectivity() const { return m_reflectivity; }
    void SetGroundPlaneReflectivity(double v) { m_reflectivity = v; }
    std::int32_t GetGroundPlaneReflectionBlur() const { return m_blur; }
    void SetGroundPlaneReflectionBlur(std::int32_t v) { m_blur = v; }
    double GetGroundPlaneReflectionBlurFallOff() const { return m_blurFallOff; }
    void SetGroundPlaneReflectionBlurFallOff(double v) { m_blurFallOff = v; }

    /// The stored form (a stored size that is not positive reads as the default).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);

private:
    static constexpr double kDefaultMinor = 1.0;

    BqGePoint3d m_origin{};
    double m_offset = 0.0;
    bool m_useColor = false;
    QGxColor m_color{0.8f, 0.8f, 0.8f, 1.0f};
    float m_opacity = 1.0f;
    bool m_displayGrid = true;
    bool m_autoResize = true;
    double m_minor = kDefaultMinor;
    std::int32_t m_major = 10;
    BqGePoint3d m_lowerLeft{-50.0, -50.0, 0.0};
    BqGePoint3d m_upperRight{50.0, 50.0, 0.0};
    double m_reflectivity = 0.0;
    std::int32_t m_blur = 0;
    double m_blurFallOff = 0.0;
};
