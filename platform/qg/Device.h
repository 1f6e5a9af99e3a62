#pragma once

#include "win/Rect.h"
#include "win/Types.h"

#include <cstdint>

/// What a draw target finally draws onto: a window, a printer page or an off-screen image.
class QGxDevice {
public:
    enum EKind : std::int32_t {
        eWindow = 1,    ///< a window on screen
        ePrinter = 2,   ///< a printing device
        ePlotter = 3,   ///< a printing device that takes vector output at its own resolution
        eOffScreen = 4, ///< an image in memory
    };

    QGxDevice() = default;
    explicit QGxDevice(EKind kind) : m_kind(kind) {}
    virtual ~QGxDevice() = default;

    virtual EKind GetKind() const { return m_kind; }
    /// True for the printing kinds.
    bool IsPrinting() const { return GetKind() == ePrinter || GetKind() == ePlotter; }
    /// The drawable area in device pixels.
    virtual CRect GetRect() const { return m_rect; }
    /// The device context that host code may draw into, or null.
    virtual HDC GetDC() const { return nullptr; }

    void SetKind(EKind kind) { m_kind = kind; }
    void SetRect(const CRect& rect) { m_rect = rect; }

private:
    EKind m_kind = eWindow;
    CRect m_rect;
};
