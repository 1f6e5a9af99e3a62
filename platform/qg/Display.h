#pragma once

#include "qg/Device.h"
#include "win/Types.h"

#include <cstdint>

/// Where a draw target's pictures go: a window, or an image in memory for an off-screen display. It
/// owns the device that describes the drawable area.
class QGxDisplay {
public:
    QGxDisplay() = default;
    virtual ~QGxDisplay() = default;
    QGxDisplay(const QGxDisplay&) = delete;
    QGxDisplay& operator=(const QGxDisplay&) = delete;

    /// Binds the display to a window of the given size in pixels, which may be 0 by 0 for a window not
    /// sized yet; `forceSoftware` asks for drawing without the graphics hardware. False for a null window
    /// or a negative size.
    virtual bool Bind(HWND window, std::int32_t width, std::int32_t height, bool forceSoftware);
    /// Changes the drawable size, for a window that was resized.
    virtual void Resize(std::int32_t width, std::int32_t height);
    HWND GetWindow() const { return m_window; }
    bool IsSoftwareForced() const { return m_forceSoftware; }
    std::int32_t GetWidth() const { return m_device.GetRect().Width(); }
    std::int32_t GetHeight() const { return m_device.GetRect().Height(); }
    QGxDevice* GetDevice() { return &m_device; }
    const QGxDevice* GetDevice() const { return &m_device; }

protected:
    QGxDevice m_device;

private:
    HWND m_window = nullptr;
    bool m_bound = false;
    bool m_forceSoftware = false;
};
