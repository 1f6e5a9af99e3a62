/*
 * Builds, compares and copies the record of a camera that stands in for a scene's own. Three view
 * states share one byte, a bit each.
 */
#include "scene/traversal/OverrideCamera.h"

TNxOverrideCamera::TNxOverrideCamera(const BqGeVector3d& offset, const BBox& boxInPaper, double scale,
                                     const BqGePoint2d& center, const QGxWorldCamera& camera)
    : m_viewXform(BqGeMatrix3d::translation(offset)), m_boxInPaper(boxInPaper), m_scale(scale), m_center(center),
      m_camera(camera), m_initialized(true) {}

// Replaces the whole byte, so bits set earlier through `SetViewState` are lost: true, false, true
// gives 1 | 4 = 5.
void TNxOverrideCamera::SetViewStates(bool first, bool second, bool third) {
    m_viewStates =
        static_cast<std::uint8_t>((first ? eViewState1 : 0) | (second ? eViewState2 : 0) | (third ? eViewState4 : 0));
}

bool TNxOverrideCamera::IsSameViewStates(bool first, bool second, bool third) const {
    return GetViewState(eViewState1) == first && GetViewState(eViewState2) == second &&
           GetViewState(eViewState4) == third;
}

// The copy constructor and the assignment both rely on this list alone; a field left out here
// would keep its old or default value.
void TNxOverrideCamera::Copy(const TNxOverrideCamera& other) {
    m_viewStates = other.m_viewStates;
    m_viewXform = other.m_viewXform;
    m_boxInPaper = other.m_boxInPaper;
    m_scale = other.m_scale;
    m_center = other.m_center;
    m_camera = other.m_camera;
    m_clip = other.m_clip;
    m_zone = other.m_zone;
    // A copy stands for a camera someone chose, so it is always ready to be used.
    m_initialized = true;
}
