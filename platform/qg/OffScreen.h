#pragma once

#include "qg/Display.h"
#include "qg/Image.h"

class QGxDrawTarget;

/// A display that is an image in memory: a target attached to it draws there, and `Capture` copies what
/// it drew into the image.
class QGxOffScreen : public QGxDisplay {
public:
    QGxOffScreen() { m_device.SetKind(QGxDevice::eOffScreen); }

    /// Sizes the image for `rect` of `device` times `scale`. `squareOrTaller` records that the picture is
    /// no wider than high. False when the scaled size is empty or too large; nothing changes then.
    bool Initialize(const QGxDevice* device, const CRect& rect, bool squareOrTaller, float scale);
    /// The rectangle of the device that the image stands for.
    const CRect& GetSourceRect() const { return m_sourceRect; }
    float GetScale() const { return m_scale; }

    /// The target drawing here; set by `QGxDrawTarget::Attach`.
    void SetTarget(QGxDrawTarget* target) { m_target = target; }
    QGxDrawTarget* GetTarget() const { return m_target; }
    /// Reads the target's pixels into the image; false when the target makes none.
    bool Capture();
    QGxImage& GetImage() { return m_image; }

private:
    QGxImage m_image;
    CRect m_sourceRect;
    float m_scale = 1.0f;
    bool m_squareOrTaller = false;
    QGxDrawTarget* m_target = nullptr;
};
