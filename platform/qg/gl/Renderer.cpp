#include "qg/gl/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace {

/// Window depth one step of depth priority moves a primitive toward the viewer.
constexpr double kPriorityStep = 1.0 / 4096.0;
constexpr GLint kMaskValue = 1;

GLenum ToGL(QGxGLRenderer::Mode mode)
{
    switch (mode) {
    case QGxGLRenderer::Mode::kPoints: return GL_POINTS;
    case QGxGLRenderer::Mode::kLines: return GL_LINES;
    case QGxGLRenderer::Mode::kLineStrip: return GL_LINE_STRIP;
    case QGxGLRenderer::Mode::kTriangles: return GL_TRIANGLES;
    case QGxGLRenderer::Mode::kTriangleStrip: return GL_TRIANGLE_STRIP;
    case QGxGLRenderer::Mode::kTriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

void Enable(GLenum capability, bool on)
{
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void SetSurface(GLenum face, const QGxGLPipeline::Surface& surface)
{
    glMaterialfv(face, GL_AMBIENT, surface.ambient.data());
    glMaterialfv(face, GL_DIFFUSE, surface.diffuse.data());
    glMaterialfv(face, GL_SPECULAR, surface.specular.data());
    glMaterialfv(face, GL_EMISSION, surface.emission.data());
    glMaterialf(face, GL_SHININESS, std::clamp(surface.shininess, 0.0f, 128.0f));
}

GLint MaxClipPlanes()
{
    static const GLint planes = [] {
        GLint count = 0;
        glGetIntegerv(GL_MAX_CLIP_PLANES, &count);
        return count;
    }();
    return planes;
}

}  // namespace

void QGxGLRenderer::Apply(const QGxGLPipeline& state, int framebufferHeight)
{
    // Depth priority shifts clip-space depth by a constant fraction of w, so it moves lines and points as well as
    // faces; depth clamping keeps what it pushes past the near plane.
    QGxGLPipeline::Matrix projection = state.projection;
    if (state.depthPriority != 0) {
        const double shift = 2.0 * kPriorityStep * state.depthPriority;
        for (int column = 0; column < 4; ++column) {
            projection[column * 4 + 2] -= shift * projection[column * 4 + 3];
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection.data());
    Enable(GL_DEPTH_CLAMP, state.depthPriority != 0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_lit = state.lit;
    Enable(GL_LIGHTING, state.lit);
    if (state.lit) {
        // One white headlight, from the viewer.
        static constexpr GLfloat kDirection[] = {0.0f, 0.0f, 1.0f, 0.0f};
        static constexpr GLfloat kWhite[] = {1.0f, 1.0f, 1.0f, 1.0f};
        static constexpr GLfloat kAmbient[] = {0.2f, 0.2f, 0.2f, 1.0f};
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, kDirection);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, kWhite);
        glLightfv(GL_LIGHT0, GL_SPECULAR, kWhite);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kAmbient);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        SetSurface(GL_FRONT, state.front);
        SetSurface(GL_BACK, state.backMaterial ? state.back : state.front);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glColor4fv(state.color.data());

    glLoadMatrixd(state.view.data());
    const GLint planes = MaxClipPlanes();
    for (GLint i = 0; i < planes; ++i) {
        const bool used = static_cast<std::size_t>(i) < state.clipPlanes.size();
        if (used) {
            glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(i), state.clipPlanes[static_cast<std::size_t>(i)].data());
        }
        Enable(GL_CLIP_PLANE0 + static_cast<GLenum>(i), used);
    }
    glMultMatrixd(state.model.data());

    Enable(GL_BLEND, state.transparency);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    Enable(GL_CULL_FACE, state.faceCulling == 1 || state.faceCulling == 2);
    glFrontFace(GL_CCW);
    glCullFace(state.faceCulling == 2 ? GL_FRONT : GL_BACK);

    Enable(GL_DEPTH_TEST, state.depthTest);
    glDepthFunc(GL_NEVER + static_cast<GLenum>(std::clamp(state.depthFunction, 0, 7)));
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthRange(std::clamp(state.depthNear, 0.0, 1.0), std::clamp(state.depthFar, 0.0, 1.0));
    const bool offset = state.offsetFactor != 0.0f || state.offsetUnits != 0.0f;
    Enable(GL_POLYGON_OFFSET_FILL, offset);
    Enable(GL_POLYGON_OFFSET_LINE, offset);
    Enable(GL_POLYGON_OFFSET_POINT, offset);
    glPolygonOffset(state.offsetFactor, state.offsetUnits);

    const bool stencil = state.masking && state.maskFunction != 7;
    Enable(GL_STENCIL_TEST, stencil);
    glStencilMask(0xFF);
    switch (state.maskFunction) {
    case 0:  // marks where it draws
        glStencilFunc(GL_ALWAYS, kMaskValue, 0xFF);
        glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
        break;
    case 1:  // unmarks where it draws
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
        break;
    default:  // 2: draws only outside the marks
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    }
    const GLboolean color = state.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(color, color, color, color);

    glLineWidth(std::max(state.lineWidth, 1.0f));
    const bool stippled = state.linePattern != 0xFFFF && state.linePattern != 0;
    Enable(GL_LINE_STIPPLE, stippled);
    glLineStipple(std::clamp(state.patternFactor, 1, 256), state.linePattern);
    glPointSize(std::max(state.pointSize, 1.0f));

    m_textured = state.texture != 0;
    Enable(GL_TEXTURE_2D, m_textured);
    glBindTexture(GL_TEXTURE_2D, state.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, state.modulateTexture ? GL_MODULATE : GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixd(state.textureMatrix.data());
    glMatrixMode(GL_MODELVIEW);

    Enable(GL_SCISSOR_TEST, state.scissorTest);
    if (state.scissorTest) {
        const int width = std::max(state.scissor[2] - state.scissor[0], 0);
        const int height = std::max(state.scissor[3] - state.scissor[1], 0);
        glScissor(state.scissor[0], framebufferHeight - state.scissor[3], width, height);
    }
}

void QGxGLRenderer::Draw(Mode mode, std::size_t count, const float* xyz, const float* normals, const float* colors,
                         const float* uvs) const
{
    if (count == 0 || xyz == nullptr) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    if (normals != nullptr) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals);
    }
    if (colors != nullptr) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colors);
        Enable(GL_COLOR_MATERIAL, m_lit);
    }
    if (uvs != nullptr && m_textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    }
    glDrawArrays(ToGL(mode), 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
}

void QGxGLRenderer::Clear(const QGxGLPipeline::Rgba& color)
{
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::uint32_t QGxGLRenderer::UploadTexture(std::uint32_t name, int width, int height, const std::uint8_t* rgba,
                                           bool repeat, bool smooth)
{
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        return name;
    }
    if (name == 0) {
        glGenTextures(1, &name);
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go in as given: texture coordinate t = 0 is the image's top row.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void QGxGLRenderer::DeleteTexture(std::uint32_t name)
{
    if (name != 0) {
        glDeleteTextures(1, &name);
    }
}

std::uint32_t QGxGLRenderer::BeginList()
{
    const GLuint name = glGenLists(1);
    if (name != 0) {
        glNewList(name, GL_COMPILE);
    }
    return name;
}

void QGxGLRenderer::EndList() { glEndList(); }

void QGxGLRenderer::CallList(std::uint32_t name)
{
    if (glIsList(name) == GL_TRUE) {
        glCallList(name);
    }
}

void QGxGLRenderer::DeleteList(std::uint32_t name)
{
    if (name != 0) {
        glDeleteLists(name, 1);
    }
}

bool QGxGLRenderer::IsList(std::uint32_t name) { return glIsList(name) == GL_TRUE; }
