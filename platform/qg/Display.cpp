#include "qg/Display.h"

bool QGxDisplay::Bind(HWND window, std::int32_t width, std::int32_t height, bool forceSoftware) {
    // A window that is not sized yet (0 by 0) binds: the host sizes it, and its viewport, later.
    if (!window || width < 0 || height < 0)
        return false;
    m_window = window;
    m_forceSoftware = forceSoftware;
    m_device.SetRect(CRect(0, 0, width, height));
    m_bound = true;
    return true;
}

void QGxDisplay::Resize(std::int32_t width, std::int32_t height) {
    if (width > 0 && height > 0)
        m_device.SetRect(CRect(0, 0, width, height));
}
