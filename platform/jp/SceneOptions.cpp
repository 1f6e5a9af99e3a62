/*
 * Holds the process-wide mesh switch for migration and the stored form of the ground plane. Save
 * and Load go through the members in the same fixed order, so a change to one needs the matching
 * change in the other. Load passes the minor cell through its setter's check.
 */
#include "jp/SceneOptions.h"

#include "pke/Stowage.h"
#include "pke/Stream.h"

#include <cmath>

namespace {
bool g_enhancedMeshesOnMigrate = false;
}

bool JPxSceneOptions::GetUseEnhancedMeshesOnMigrate() { return g_enhancedMeshesOnMigrate; }
void JPxSceneOptions::SetUseEnhancedMeshesOnMigrate(bool on) { g_enhancedMeshesOnMigrate = on; }

bool JPxSceneOptions::SetGroundPlaneMinor(double v) {
    // NaN compares false with 0.0, so only the isfinite test catches it.
    if (!std::isfinite(v) || v <= 0.0)
        return false;
    m_minor = v;
    return true;
}

void JPxSceneOptions::Save(PKeStream& s) const {
    PKeSaveData(m_origin, s);
    s.Write(m_offset);
    s.Write(m_useColor);
    for (float c : {m_color.r, m_color.g, m_color.b, m_color.a})
        s.Write(c);
    s.Write(m_opacity);
    s.Write(m_displayGrid);
    s.Write(m_autoResize);
    s.Write(m_minor);
    s.Write(m_major);
    PKeSaveData(m_lowerLeft, s);
    PKeSaveData(m_upperRight, s);
    s.Write(m_reflectivity);
    s.Write(m_blur);
    s.Write(m_blurFallOff);
}

void JPxSceneOptions::Load(PKeStream& s) {
    PKeLoadData(m_origin, s);
    s.Read(m_offset);
    s.Read(m_useColor);
    for (float* c : {&m_color.r, &m_color.g, &m_color.b, &m_color.a})
        s.Read(*c);
    s.Read(m_opacity);
    s.Read(m_displayGrid);
    s.Read(m_autoResize);
    // Read into a local first, so a stored 0.0 or -2.0 never reaches m_minor, which becomes 1.0
    // instead.
    double minor = 0.0;
    s.Read(minor);
    if (!SetGroundPlaneMinor(minor))
        m_minor = kDefaultMinor;
    s.Read(m_major);
    PKeLoadData(m_lowerLeft, s);
    PKeLoadData(m_upperRight, s);
    s.Read(m_reflectivity);
    s.Read(m_blur);
    s.Read(m_blurFallOff);
}
