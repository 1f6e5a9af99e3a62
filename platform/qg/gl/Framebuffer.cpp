/*
 * Holds an off-screen GL framebuffer, with one colour and one combined depth-stencil renderbuffer,
 * and copies its colours back to memory. Resize makes the GL names on first use and afterwards
 * only replaces their storage, while Bind and ReadRGBA work with the size it last stored. A
 * framebuffer name of 0 means nothing is held, and the size is then 0 × 0.
 */
#include "qg/gl/Framebuffer.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace {
constexpr int kBytesPerPixel = 4;
}

QGxGLFramebuffer::~QGxGLFramebuffer() { Release(); }

void QGxGLFramebuffer::Release() {
    if (m_framebuffer != 0) {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteRenderbuffers(1, &m_depthStencil);
    }
    // With the names zeroed, a second call, such as the destructor's after a failed Resize,
    // deletes nothing.
    m_framebuffer = m_color = m_depthStencil = 0;
    m_width = m_height = 0;
}

void QGxGLFramebuffer::Abandon() {
    m_framebuffer = m_color = m_depthStencil = 0;
    m_width = m_height = 0;
}

bool QGxGLFramebuffer::Resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (m_framebuffer != 0 && width == m_width && height == m_height) {
        return true;
    }
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
    // Refused before any GL object is touched, so earlier buffers keep their size and contents.
    if (width > limit || height > limit) {
        return false;
    }
    if (m_framebuffer == 0) {
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_color);
        glGenRenderbuffers(1, &m_depthStencil);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    // Stored only once the framebuffer is complete, so the early return above cannot accept a size
    // that failed.
    m_width = width;
    m_height = height;
    return true;
}

void QGxGLFramebuffer::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
}

std::vector<std::uint8_t> QGxGLFramebuffer::ReadRGBA() const {
    const std::size_t row = static_cast<std::size_t>(m_width) * kBytesPerPixel;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(m_height));
    if (m_framebuffer == 0) {
        return pixels;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // Rows must be packed tightly to fit the vector: at width 3 a row is 12 bytes, which an
    // alignment of 8 would pad to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL keeps the bottom row first.
    for (int y = 0; y < m_height / 2; ++y) {
        // Swaps row y with its mirror: for height 5, rows 0 and 4, then 1 and 3, while row 2
        // stays.
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(row * y),
                         pixels.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)),
                         pixels.begin() + static_cast<std::ptrdiff_t>(row * (m_height - 1 - y)));
    }
    return pixels;
}
