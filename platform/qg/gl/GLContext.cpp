/*
 * Creates and shares one OpenGL context for the whole process through EGL, with no window or
 * surface behind it. Get makes the context on its first enabled call and returns the same result
 * from then on, whether that is a context or null. The outcome, the reason for a failure and the
 * disabled switch live in one shared state, which Create writes its failure text into.
 */
#include "qg/gl/GLContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace {

struct ContextState {
    QGxGLContext* context = nullptr;
    // Set before the first attempt, so a failed Create is not repeated and later calls to Get
    // return null at once.
    bool tried = false;
    bool disabled = false;
    std::string failure;
};

ContextState& State() {
    static auto* state = new ContextState; // used by destructors at exit: never destroyed
    return *state;
}

constexpr EGLint kMajorVersion = 4;
constexpr EGLint kMinorVersion = 5;

} // namespace

QGxGLContext* QGxGLContext::Get() {
    ContextState& state = State();
    // Checked before the attempt, so a call made while disabled does not use up the single try.
    if (state.disabled) {
        return nullptr;
    }
    if (!state.tried) {
        state.tried = true;
        auto* context = new QGxGLContext;
        if (context->Create()) {
            state.context = context;
        } else {
            delete context;
        }
    }
    return state.context;
}

// Never creates a context and ignores the disabled switch, so a context made earlier can still be
// reached while Get returns null.
QGxGLContext* QGxGLContext::Existing() { return State().context; }

const std::string& QGxGLContext::FailureReason() {
    ContextState& state = State();
    static const std::string disabled = "OpenGL is disabled in this process";
    // The recorded failure is kept while disabled and shows again afterwards; it is empty if
    // Create has not failed.
    return state.disabled ? disabled : state.failure;
}

void QGxGLContext::Disable(bool disabled) {
    State().disabled = disabled;
    // Enabling again makes an existing context current, since another may have become current on
    // this thread in the meantime.
    if (!disabled && State().context != nullptr) {
        State().context->MakeCurrent();
    }
}

bool QGxGLContext::Create() {
    std::string& failure = State().failure;
    // Extensions asked for without a display are the client's own; null means EGL cannot list
    // them, so the platform cannot be checked.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
        failure = "EGL has no surfaceless platform";
        return false;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        failure = "EGL's surfaceless display cannot be initialised";
        return false;
    }
    // These can only be asked of an initialised display, so from here on each failure has to
    // terminate it.
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        failure = "EGL offers no configless, surfaceless OpenGL context";
        eglTerminate(display);
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 kMajorVersion,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 kMinorVersion,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        // Any compatibility context will do; the features used are those of 3.0 and its extensions.
        const EGLint fallback[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                   EGL_NONE};
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, fallback);
    }
    if (context == EGL_NO_CONTEXT || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        failure = "EGL cannot make an OpenGL compatibility context";
        eglTerminate(display);
        return false;
    }
    // epoxy gives the version as ten times the major plus the minor, so 3.0 is 30 and 4.5 is 45.
    // The fallback context may be older than 3.0, and the query needs the context current.
    if (epoxy_gl_version() < 30) {
        failure = "OpenGL 3.0 or later is needed";
        // Released first, because EGL puts off destroying a context for as long as it is current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    // The members are set only on success, so a failed object holds no handles when Get deletes
    // it.
    m_display = display;
    m_context = context;
    return true;
}

bool QGxGLContext::MakeCurrent() const {
    // Skips the switch when this thread already has the context.
    if (eglGetCurrentContext() == m_context) {
        return true;
    }
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

std::string QGxGLContext::Renderer() const {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // GL returns null when the query fails, and a std::string cannot be built from null.
    return text != nullptr ? text : "";
}

std::string QGxGLContext::Version() const {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return text != nullptr ? text : "";
}
