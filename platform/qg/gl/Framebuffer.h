#pragma once

#include <cstdint>
#include <vector>

/// An off-screen framebuffer of a window's size in the process's GL context: RGBA colour and a combined depth and
/// stencil buffer. Needs the context current; the names it holds die with it.
class QGxGLFramebuffer {
public:
    QGxGLFramebuffer() = default;
    QGxGLFramebuffer(const QGxGLFramebuffer&) = delete;
    QGxGLFramebuffer& operator=(const QGxGLFramebuffer&) = delete;
    ~QGxGLFramebuffer();

    /// Gives the buffers this size in pixels (at least 1 × 1); their contents are then undefined.
    bool Resize(int width, int height);
    /// Directs drawing and reading to this framebuffer and sets the GL viewport to all of it.
    void Bind() const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    /// Forgets the GL names without deleting them, for a context that is no longer there to delete them in.
    void Abandon();

    /// The colour buffer as R, G, B, A bytes, top row first.
    std::vector<std::uint8_t> ReadRGBA() const;

private:
    void Release();

    std::uint32_t m_framebuffer = 0;
    std::uint32_t m_color = 0;
    std::uint32_t m_depthStencil = 0;
    int m_width = 0;
    int m_height = 0;
};
