/*
 * Translates a pipeline description into fixed-function OpenGL state, draws client arrays under
 * it, and manages textures and display lists. Apply sets the state and notes in members what Draw
 * needs: lighting, texturing, the opacity override and the matrices pushed. Draw finishes with
 * Release, which pops those matrices, so each Draw needs an Apply of its own before it. While a
 * list is recorded, viewport, lights and view are left out, and the drawing takes them from where
 * the list is called. A current GL context is required throughout.
 */
#include "qg/gl/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace {

/// Window depth one step of depth priority moves a primitive toward the viewer.
constexpr double kPriorityStep = 1.0 / 4096.0;
/// The stencil bit that holds the mask, and the mask functions of the draw target.
constexpr GLuint kMaskBit = 0x1;
constexpr int kMaskWrite = 0;
constexpr int kMaskClear = 1;
constexpr int kMaskDrawOutside = 2;
constexpr int kMaskDrawInside = 3;
constexpr int kMaskInvert = 4;
constexpr QGxGLPipeline::Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GLenum ToGL(QGxGLRenderer::Mode mode) {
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

// Maps the codes 0 to 9 to GL factors, so 6 gives GL_SRC_ALPHA; a code outside the table yields
// the caller's fallback.
GLenum BlendFactor(int factor, GLenum otherwise) {
    static constexpr std::array<GLenum, 10> kFactors{GL_ZERO,      GL_ONE,
                                                     GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                                     GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                                     GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                     GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    return factor >= 0 && factor < static_cast<int>(kFactors.size()) ? kFactors[static_cast<std::size_t>(factor)]
                                                                     : otherwise;
}

void Enable(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void SetSurface(GLenum face, const QGxGLPipeline::Surface& surface) {
    glMaterialfv(face, GL_AMBIENT, surface.ambient.data());
    glMaterialfv(face, GL_DIFFUSE, surface.diffuse.data());
    glMaterialfv(face, GL_SPECULAR, surface.specular.data());
    glMaterialfv(face, GL_EMISSION, surface.emission.data());
    // GL rejects a shininess outside 0 to 128 and would keep the previous value.
    glMaterialf(face, GL_SHININESS, std::clamp(surface.shininess, 0.0f, 128.0f));
}

GLint MaxOf(GLenum limit) {
    GLint count = 0;
    glGetIntegerv(limit, &count);
    return count;
}

// The limit is asked for once and kept, so the first call already needs a current context.
GLint MaxClipPlanes() {
    static const GLint planes = MaxOf(GL_MAX_CLIP_PLANES);
    return planes;
}

/// Sets the lights with the modelview at identity: eye-space lights go in as they are, world-space ones under
/// the view matrix. Ambient lights add to the scene's ambient term.
void SetLights(const QGxGLPipeline& state) {
    static const GLint maxLights = MaxOf(GL_MAX_LIGHTS);
    // A single light with the default values of its type, used when the state lists none.
    static const std::vector<QGxGLPipeline::Light> headlight(1);
    const auto& lights = state.lights.empty() ? headlight : state.lights;
    // Starts from GL's own default scene ambient of 0.2; an ambient light of 0.3 raises a channel
    // to 0.5.
    GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    GLint used = 0;
    for (const auto& light : lights) {
        if (light.type == 0) {
            for (int i = 0; i < 3; ++i) {
                ambient[i] += light.color[static_cast<std::size_t>(i)];
            }
            continue;
        }
        // Goes on instead of stopping, because an ambient light later in the list takes no GL slot
        // and still has to be added.
        if (used == maxLights) {
            continue;
        }
        const GLenum name = GL_LIGHT0 + static_cast<GLenum>(used++);
        GLfloat position[4] = {static_cast<GLfloat>(light.vector[0]), static_cast<GLfloat>(light.vector[1]),
                               static_cast<GLfloat>(light.vector[2]), 1.0f};
        // A direction is negated and given w = 0, which GL reads as infinitely far away: light
        // travelling along (0,0,-1) is stored as (0,0,1,0). Other types keep w = 1 and have a real
        // position.
        if (light.type == 1) {
            // GL takes the direction toward the light.
            for (int i = 0; i < 3; ++i) {
                position[i] = -position[i];
            }
            position[3] = 0.0f;
        }
        // GL transforms a light position by the modelview matrix at the moment it is set, so the
        // matrix has to be loaded before GL_POSITION.
        glLoadMatrixd(light.viewSpace ? kIdentity.data() : state.view.data());
        glEnable(name);
        glLightfv(name, GL_POSITION, position);
        glLightfv(name, GL_DIFFUSE, light.color.data());
        glLightfv(name, GL_SPECULAR, light.color.data());
        static constexpr GLfloat kBlack[] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Ambient light goes through the scene term alone, so the individual lights add none.
        glLightfv(name, GL_AMBIENT, kBlack);
    }
    // Lights switched on by an earlier Apply would otherwise keep shining.
    for (GLint i = used; i < maxLights; ++i) {
        glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
    glLoadIdentity();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

} // namespace

// Sets the state afresh on each call instead of tracking changes. The order matters where GL reads
// the current matrix: lights, then view, then clip planes, then model.
void QGxGLRenderer::Apply(const QGxGLPipeline& state, int framebufferHeight) {
    // Depth priority shifts clip-space depth by a constant fraction of w, so it moves lines and points as well as
    // faces; depth clamping keeps what it pushes past the near plane.
    QGxGLPipeline::Matrix projection = state.projection;
    if (state.depthPriority != 0) {
        // Clip-space z spans 2 while window depth spans 1, hence the factor 2. With the full depth
        // range, priority 8 lowers window depth by 8/4096, for example from 0.75 to about 0.748.
        const double shift = 2.0 * kPriorityStep * state.depthPriority;
        for (int column = 0; column < 4; ++column) {
            // The matrix is stored by columns, so entry 2 of a column belongs to the z row and
            // entry 3 to the w row. Subtracting a multiple of w survives the perspective divide as
            // a constant shift.
            projection[column * 4 + 2] -= shift * projection[column * 4 + 3];
        }
    }
    // Outside a list the matrices are loaded outright. Inside one they are pushed and changed
    // relative to what is in force at playback, and Release records the matching pops.
    const bool absolute = !state.recording;
    m_pushedProjection = state.recording && state.deviceSpace;
    m_pushedModelview = state.recording;
    glMatrixMode(GL_PROJECTION);
    if (m_pushedProjection) {
        glPushMatrix();
    }
    // An ordinary recorded list leaves the projection alone, so the one current at the call
    // applies.
    if (absolute || state.deviceSpace) {
        glLoadMatrixd(projection.data());
    }
    Enable(GL_DEPTH_CLAMP, state.depthPriority != 0);

    glMatrixMode(GL_MODELVIEW);
    if (m_pushedModelview) {
        glPushMatrix();
    }
    m_lit = state.lit;
    // Folds the opacity into one test: any negative value becomes -1, meaning no override, and
    // values above 1 become 1.
    m_opacity = state.opacity >= 0.0f ? std::min(state.opacity, 1.0f) : -1.0f;
    const bool overridden = m_opacity >= 0.0f;
    Enable(GL_LIGHTING, state.lit);
    if (state.lit) {
        // A recorded list is lit by whatever lights are set when it is called.
        if (absolute) {
            SetLights(state);
        }
        // Back faces are lit with their normals reversed, and so can take a material of their own.
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        QGxGLPipeline::Surface front = state.front;
        // Without a back material both sides share the front one.
        QGxGLPipeline::Surface back = state.backMaterial ? state.back : state.front;
        if (overridden) {
            front.diffuse[3] = m_opacity; // GL takes a lit fragment's alpha from the diffuse term
            back.diffuse[3] = m_opacity;
        }
        SetSurface(GL_FRONT, front);
        SetSurface(GL_BACK, back);
        // Only chooses which material terms follow the vertex colour; Draw turns the tracking on
        // when a lit batch brings colours.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    // Model matrices may scale, and normals may arrive at any length; lighting needs them at unit
    // length.
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    // The colour of unlit geometry that has no colour array, and also the primary alpha that the
    // texture stage multiplies by.
    QGxGLPipeline::Rgba flat = state.color;
    if (overridden) {
        flat[3] = m_opacity;
    }
    glColor4fv(flat.data());

    if (absolute) {
        const int width = std::max(state.viewport[2] - state.viewport[0], 0);
        const int height = std::max(state.viewport[3] - state.viewport[1], 0);
        // The rectangle is left, top, right, bottom with y down, while GL counts y from the bottom
        // edge. With a height of 600, {10, 20, 110, 220} becomes x 10, y 380, 100 wide and 200
        // high.
        glViewport(state.viewport[0], framebufferHeight - state.viewport[3], width, height);
        // Must come before the clip planes: GL transforms a plane by the modelview matrix in force
        // when it is set, so they are taken in the view's input space and the model matrix does
        // not move them.
        glLoadMatrixd(state.view.data());
        const GLint planes = MaxClipPlanes();
        for (GLint i = 0; i < planes; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            // Planes beyond GL's limit are dropped, and slots the state does not use are switched
            // off, so none stay on from an earlier Apply.
            const bool used = slot < state.clipPlanes.size();
            if (used) {
                glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(i), state.clipPlanes[slot].data());
            }
            Enable(GL_CLIP_PLANE0 + static_cast<GLenum>(i), used);
        }
    } else if (state.deviceSpace) {
        // Slicing planes in force where the list is drawn do not reach device-space drawing.
        glPushAttrib(GL_TRANSFORM_BIT);
        for (GLint i = 0; i < MaxClipPlanes(); ++i) {
            glDisable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
        }
        // Drops the view in force at playback; the push above lets Release bring it back.
        glLoadIdentity();
    }
    // Multiplies onto the view just loaded, the matrix current at playback, or the identity for
    // recorded device-space drawing.
    glMultMatrixd(state.model.data());

    // Smooth lines express edge coverage as alpha, and an overridden opacity acts through alpha,
    // so both need blending even when the state does not ask for transparency.
    Enable(GL_BLEND, state.transparency || state.lineSmooth || overridden);
    if (overridden) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(BlendFactor(state.blendSource, GL_SRC_ALPHA),
                    BlendFactor(state.blendDestination, GL_ONE_MINUS_SRC_ALPHA));
    }

    // 1 culls back faces, 2 culls front faces, and any other value culls nothing.
    Enable(GL_CULL_FACE, state.faceCulling == 1 || state.faceCulling == 2);
    glFrontFace(GL_CCW);
    glCullFace(state.faceCulling == 2 ? GL_FRONT : GL_BACK);

    Enable(GL_DEPTH_TEST, state.depthTest);
    // The eight GL comparison constants are consecutive from GL_NEVER to GL_ALWAYS, so the code is
    // a plain offset: 3 gives GL_LEQUAL.
    glDepthFunc(GL_NEVER + static_cast<GLenum>(std::clamp(state.depthFunction, 0, 7)));
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthRange(std::clamp(state.depthNear, 0.0, 1.0), std::clamp(state.depthFar, 0.0, 1.0));
    // Either term alone switches the offset on, and it then holds for filled, line and point
    // polygon modes alike.
    const bool offset = state.offsetFactor != 0.0f || state.offsetUnits != 0.0f;
    Enable(GL_POLYGON_OFFSET_FILL, offset);
    Enable(GL_POLYGON_OFFSET_LINE, offset);
    Enable(GL_POLYGON_OFFSET_POINT, offset);
    glPolygonOffset(state.offsetFactor, state.offsetUnits);

    // The mask is the stencil's low bit. Marking, unmarking and toggling change it wherever a fragment lands,
    // in front of what is drawn or behind it, so that a toggled mask counts every surface along the ray.
    bool stencil = state.masking;
    // Confines writes to the mask bit, so the other stencil bits survive even GL_INVERT.
    glStencilMask(kMaskBit);
    switch (state.maskFunction) {
    case kMaskWrite:
        glStencilFunc(GL_ALWAYS, kMaskBit, kMaskBit);
        glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
        break;
    case kMaskClear:
        glStencilFunc(GL_ALWAYS, 0, kMaskBit);
        glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
        break;
    case kMaskDrawOutside:
        glStencilFunc(GL_EQUAL, 0, kMaskBit);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    case kMaskDrawInside:
        glStencilFunc(GL_EQUAL, kMaskBit, kMaskBit);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    case kMaskInvert:
        glStencilFunc(GL_ALWAYS, 0, kMaskBit);
        glStencilOp(GL_KEEP, GL_INVERT, GL_INVERT);
        break;
    default: // 7 and anything unknown: the mask has no effect
        stencil = false;
        break;
    }
    Enable(GL_STENCIL_TEST, stencil);
    const GLboolean color = state.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(color, color, color, color);

    glLineWidth(std::max(state.lineWidth, 1.0f));
    // Both a full and an empty pattern draw a solid line; stippling with 0 would hide the line
    // altogether.
    const bool stippled = state.linePattern != 0xFFFF && state.linePattern != 0;
    Enable(GL_LINE_STIPPLE, stippled);
    Enable(GL_LINE_SMOOTH, state.lineSmooth);
    glLineStipple(std::clamp(state.patternFactor, 1, 256), state.linePattern);
    glPointSize(std::max(state.pointSize, 1.0f));
    Enable(GL_FOG, state.fog);
    if (state.fog) {
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogfv(GL_FOG_COLOR, state.fogColor.data());
        glFogf(GL_FOG_START, state.fogStart);
        glFogf(GL_FOG_END, state.fogEnd);
        // Fog follows the fragment's distance from the eye, not a fog coordinate supplied per
        // vertex.
        glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    }
    glPolygonMode(GL_FRONT_AND_BACK, state.polygonMode == 1 ? GL_LINE : state.polygonMode == 2 ? GL_POINT : GL_FILL);

    m_textured = state.texture != 0;
    Enable(GL_TEXTURE_2D, m_textured);
    // Fully transparent texels are discarded, so they leave no trace in the depth buffer either.
    Enable(GL_ALPHA_TEST, m_textured);
    glAlphaFunc(GL_GREATER, 0.0f);
    glBindTexture(GL_TEXTURE_2D, state.texture);
    // Modulating multiplies the texel by the primary colour, alpha included, so an overridden
    // opacity already takes effect here. GL_REPLACE below would ignore it, which is why the
    // override has a combine setup of its own.
    if (state.modulateTexture) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else if (overridden) {
        // The texel's colour as it is, its alpha times the opacity in force.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixd(state.textureMatrix.data());
    // Release pops the modelview matrix without selecting its stack first, so this mode has to be
    // left current.
    glMatrixMode(GL_MODELVIEW);

    Enable(GL_SCISSOR_TEST, state.scissorTest);
    if (state.scissorTest) {
        const int width = std::max(state.scissor[2] - state.scissor[0], 0);
        // Flipped from y-down in the same way as the viewport; an inverted rectangle becomes an
        // empty one, since GL rejects negative sizes.
        const int height = std::max(state.scissor[3] - state.scissor[1], 0);
        glScissor(state.scissor[0], framebufferHeight - state.scissor[3], width, height);
    }
}

// The arrays are read during the call, also while a list is recorded, so the caller may reuse them
// as soon as it returns.
void QGxGLRenderer::Draw(Mode mode, std::size_t count, const float* xyz, const float* normals, const float* colors,
                         const float* uvs) {
    if (count == 0 || xyz == nullptr) {
        count = 0; // still balances what Apply pushed
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, count > 0 ? xyz : nullptr);
    if (normals != nullptr) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals);
    }
    if (colors != nullptr) {
        // The override has to reach the per-vertex colours too. They are copied, because the
        // caller's array is read-only, and the alpha of each is replaced.
        if (m_opacity >= 0.0f && count > 0) {
            m_colors.assign(colors, colors + 4 * count);
            for (std::size_t i = 3; i < m_colors.size(); i += 4) {
                m_colors[i] = m_opacity;
            }
            colors = m_colors.data();
        }
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colors);
        // With lighting on, GL ignores vertex colours unless they feed the material; unlit drawing
        // uses them directly.
        Enable(GL_COLOR_MATERIAL, m_lit);
    }
    if (uvs != nullptr && m_textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    } else if (m_textured) {
        glDisable(GL_TEXTURE_2D); // nothing says where the texture goes
        glDisable(GL_ALPHA_TEST);
    }
    if (count > 0) {
        glDrawArrays(ToGL(mode), 0, static_cast<GLsizei>(count));
    }
    // Client arrays stay enabled across calls, so a later draw without normals or colours would
    // read this batch's old pointers.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
    Release();
}

// The flags make a second call harmless. It undoes Apply in reverse: the modelview first, then the
// attributes and the projection, which were pushed under the same condition of recording in device
// space.
void QGxGLRenderer::Release() {
    if (m_pushedModelview) {
        glPopMatrix();
        m_pushedModelview = false;
    }
    if (m_pushedProjection) {
        glPopAttrib();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        m_pushedProjection = false;
    }
}

// Scissor and write masks also limit glClear, so they are opened first to reach the whole
// framebuffer. They stay open afterwards, until the next Apply sets them again.
void QGxGLRenderer::Clear(const QGxGLPipeline::Rgba& color) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

namespace {

// Codes without a case, 0 and 1 among them, repeat the image.
GLint WrapMode(int mode) {
    switch (mode) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    // Shows the border colour outside the image; none is set here, so GL's default of transparent
    // black applies.
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

} // namespace

int QGxGLRenderer::MaxTextureSize() { return MaxOf(GL_MAX_TEXTURE_SIZE); }

void QGxGLRenderer::Finish() { glFinish(); }

// Creates a texture when the name is 0, otherwise replaces the image of the existing one under the
// same name. Unusable input changes nothing and returns the name as given, so 0 comes back for a
// texture that was never made. Call it outside list recording, where the upload would be compiled
// into the list.
std::uint32_t QGxGLRenderer::UploadTexture(std::uint32_t name, int width, int height, const std::uint8_t* rgba,
                                           int wrapU, int wrapV, int filter) {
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(wrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(wrapV));
    // Filter 0 is nearest and 1 is linear; from 2 on, minification blends between mipmap levels.
    // Magnification has no levels to use and stays linear.
    const bool mipmapped = filter >= 2;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmapped     ? GL_LINEAR_MIPMAP_LINEAR
                    : filter == 0 ? GL_NEAREST
                                  : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    // The levels are derived from the image just uploaded, so this follows glTexImage2D. Without
    // them a mipmapping filter would leave the texture incomplete.
    if (mipmapped) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void QGxGLRenderer::DeleteTexture(std::uint32_t name) {
    if (name != 0) {
        glDeleteTextures(1, &name);
    }
}

// Records without drawing. On 0 no list was opened, so EndList belongs only after a non-zero
// answer.
std::uint32_t QGxGLRenderer::BeginList() {
    const GLuint name = glGenLists(1);
    if (name != 0) {
        glNewList(name, GL_COMPILE);
    }
    return name;
}

void QGxGLRenderer::EndList() { glEndList(); }

// Names that are 0, deleted or never made are passed over.
void QGxGLRenderer::CallList(std::uint32_t name) {
    if (glIsList(name) == GL_TRUE) {
        glCallList(name);
    }
}

void QGxGLRenderer::DeleteList(std::uint32_t name) {
    if (name != 0) {
        glDeleteLists(name, 1);
    }
}

bool QGxGLRenderer::IsList(std::uint32_t name) { return glIsList(name) == GL_TRUE; }
