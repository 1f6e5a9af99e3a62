#pragma once

#include <string>

/// The process's one OpenGL context: a 4.x compatibility-profile context on EGL's surfaceless platform, with no
/// display and no window. Every GL draw target renders into framebuffer objects of its own inside it, on the one
/// drawing thread. Made on first use and never destroyed.
class QGxGLContext {
public:
    /// The context, current on this thread; null where no OpenGL can be had (`FailureReason` says why).
    static QGxGLContext* Get();
    /// The context once made, also while it is disabled: for releasing what was made in it.
    static QGxGLContext* Existing();
    /// Why `Get` answered null; empty while the context works.
    static const std::string& FailureReason();
    /// Refuses the context from now on, as a machine without OpenGL would (tests of the fallbacks).
    static void Disable(bool disabled);

    /// The renderer's and the version's strings, as the driver reports them.
    std::string Renderer() const;
    std::string Version() const;
    /// Makes the context current again, when something else took the thread.
    bool MakeCurrent() const;

private:
    QGxGLContext() = default;
    bool Create();

    void* m_display = nullptr;
    void* m_context = nullptr;
};
