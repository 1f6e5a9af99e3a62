/*
 * Draws lines, faces, curves, markers, images and text with OpenGL into a framebuffer the target
 * owns. Model-space primitives are described by a mesh source and go through DrawSource, which
 * builds a batch and draws it; 2D markers, images and text are projected here and drawn in device
 * pixels. Either path needs Ready first, to make the context current, then ApplyState, to turn the
 * draw state into pipeline state, then the renderer's Draw. Members such as m_imageTexture,
 * m_plainLines and m_cutDashes steer ApplyState and are set just before it and reset afterwards.
 */
#include "qg/gl/DrawTarget.h"

#include "qg/Curve.h"
#include "qg/Device.h"
#include "qg/Display.h"
#include "qg/Factory.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "qg/LogicalContext.h"
#include "qg/Resources.h"
#include "qg/TextStyle.h"
#include "qg/gl/Framebuffer.h"
#include "qg/gl/GLContext.h"
#include "qg/gl/MarkerShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Floats hands arrays of these types over as plain float pointers, so padding or an extra member
// would shift every vertex after the first. These checks stop the build in that case.
static_assert(sizeof(QGxPoint3f) == 3 * sizeof(float) && sizeof(QGxVector3f) == 3 * sizeof(float));
static_assert(sizeof(QGxColor) == 4 * sizeof(float) && sizeof(QGxTexCoord2) == 2 * sizeof(float));

namespace {

constexpr std::uint32_t kErrorNoFramebuffer = 0x80510101;
/// Half the side of a marker of scale 1, in pixels.
constexpr double kMarkerHalfSize = 4.5;
/// How far markers are drawn in front of the point they mark, in device depth.
constexpr double kMarkerLift = 1e-4;
// A mesh style carries the primitive kind in its lowest byte and the fill mode in the byte above;
// this shift reaches the fill mode.
constexpr std::uint32_t kFillShift = 8;
/// Model-space text is rasterised at its size on screen, within these limits in pixels.
constexpr double kMinTextPixels = 8.0;
constexpr double kMaxTextPixels = 256.0;

std::unique_ptr<QGxDrawTarget> MakeTarget(QGxFactory& factory) { return std::make_unique<QGxGLDrawTarget>(&factory); }

// Both kind names lead to the same OpenGL target, so asking the factory for either gives the same
// drawing. The registrations run as these static objects are initialised.
const QGxFactoryRegistration kD3D11Kind(L"D3D11", {&QGxGLDrawTarget::Available, &MakeTarget});
const QGxFactoryRegistration kD3D10Kind(L"D3D10", {&QGxGLDrawTarget::Available, &MakeTarget});

// Lays the matrix out column after column, as OpenGL reads it: element (row, column) goes to index
// column * 4 + row. The x translation, m(0, 3), therefore lands at index 12.
QGxGLPipeline::Matrix ColumnMajor(const BqGeMatrix3d& m) {
    QGxGLPipeline::Matrix out{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            out[static_cast<std::size_t>(column) * 4 + static_cast<std::size_t>(row)] = m(row, column);
        }
    }
    return out;
}

QGxGLPipeline::Rgba ToRgba(const QGxColor& c) { return {c.r, c.g, c.b, c.a}; }

QGxGLPipeline::Surface ToSurface(const QGxMaterial& m) {
    return {ToRgba(m.GetAmbientColor()), ToRgba(m.GetDiffuseColor()), ToRgba(m.GetSpecularColor()),
            ToRgba(m.GetEmissiveColor()), m.GetShininess()};
}

/// A 16-step line stipple from dash and gap lengths in pixels, entered `offset` pixels in; solid for none.
/// The length of one round of a dash pattern (dashes and gaps, in pixels); 0 when it has no usable round.
double PatternLength(const std::vector<double>& pattern) {
    double total = 0.0;
    for (const double length : pattern) {
        // A negative length counts as nothing, here and in the code that walks the pattern, so
        // that the sum and the walk agree.
        total += std::max(length, 0.0);
    }
    // A single entry has no gap and so counts as solid. {6, 2} gives 8, {6} gives 0, and a sum
    // that is zero, NaN or infinite gives 0 as well.
    return pattern.size() < 2 || !(total > 0.0) || !std::isfinite(total) ? 0.0 : total;
}

bool Dashed(const std::vector<double>& pattern) { return PatternLength(pattern) > 0.0; }

/// A pattern whose round is shorter (in pixels) is left to the stipple rather than cut into dashes.
constexpr double kFinestCutPattern = 1.0;
/// A batch that would take more steps through its patterns is left to the stipple too: a long stored
/// pattern cannot make one draw allocate without bound.
constexpr std::size_t kMostDashSteps = std::size_t{1} << 20;

/// The pattern as the 16 steps of a line stipple: exact only for a round of 16 times the factor, so it
/// serves where segments cannot be cut into their dashes (faces drawn as edges, recorded lists).
void Stipple(const std::vector<double>& pattern, double offset, std::uint16_t& bits, int& factor) {
    // Solid unless a usable pattern is found, so the early return below leaves valid output.
    bits = 0xFFFF;
    factor = 1;
    const double total = PatternLength(pattern);
    if (total == 0.0) {
        return;
    }
    constexpr int kSteps = 16;
    // OpenGL repeats each stipple bit factor times and accepts factors from 1 to 256. A round of
    // 24 pixels gives ceil(24 / 16) = 2, so the 16 bits then span 32 pixels and the round fits
    // only roughly.
    factor = std::clamp(static_cast<int>(std::ceil(total / kSteps)), 1, 256);
    bits = 0;
    for (int step = 0; step < kSteps; ++step) {
        // Samples the pattern at the middle of the step. fmod keeps the sign of its first operand,
        // so a negative offset can give a negative place, which is lifted into the round below.
        double at = std::fmod((step + 0.5) * factor + offset, total);
        if (at < 0.0) {
            at += total;
        }
        double start = 0.0;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const double end = start + std::max(pattern[i], 0.0);
            if (at < end) {
                // Even entries are dashes and odd ones gaps. For {6, 2} with offset 0 the factor
                // is 1, steps 0 to 5 and 8 to 13 fall in dashes, and the bits come out as 0x3F3F.
                if (i % 2 == 0) {
                    bits = static_cast<std::uint16_t>(bits | (1u << step));
                }
                break;
            }
            // The comparison above is strict, so an entry of no length is passed over and a
            // zero-length dash sets no bit.
            start = end;
        }
    }
    if (bits == 0) {
        bits = 1; // a pattern of gaps only still shows where it starts
    }
}

// The builder's corner count selects separate points or separate segments; other counts are drawn
// as triangles.
QGxGLRenderer::Mode ModeFor(int corners) {
    return corners == 1   ? QGxGLRenderer::Mode::kPoints
           : corners == 2 ? QGxGLRenderer::Mode::kLines
                          : QGxGLRenderer::Mode::kTriangles;
}

/// The vertex types are plain runs of floats (checked above), handed to GL as such.
const float* Floats(const void* data) { return static_cast<const float*>(data); }

} // namespace

// The text image is one scratch raster reused by the text calls. TextureFor keys its cache by
// image address, so text keeps to a single cache entry.
QGxGLDrawTarget::QGxGLDrawTarget(QGxFactory* factory)
    : QGxDrawTarget(factory), m_framebuffer(std::make_unique<QGxGLFramebuffer>()),
      m_textImage(std::make_unique<QGxImage>()) {}

// GL names can only be deleted with their context current, hence the check before anything else.
// Without it the framebuffer is told to drop its names rather than delete them.
QGxGLDrawTarget::~QGxGLDrawTarget() {
    QGxGLContext* context = QGxGLContext::Existing();
    if (context == nullptr || !context->MakeCurrent()) {
        m_framebuffer->Abandon(); // no context: its names went with it
        return;
    }
    // BeginList enters a list in m_lists at once, so a list still being recorded is closed here
    // and then deleted with the others in the loop below.
    if (m_recording != 0) {
        QGxGLRenderer::EndList();
    }
    for (const auto& [id, name] : m_lists) {
        QGxGLRenderer::DeleteList(name);
    }
    for (const auto& [image, texture] : m_textures) {
        QGxGLRenderer::DeleteTexture(texture.name);
    }
    // Released explicitly at this point, while the context is known to be current.
    m_framebuffer.reset();
}

bool QGxGLDrawTarget::Available() { return QGxGLContext::Get() != nullptr; }

QGxDriverSettings* QGxGLDrawTarget::GetDriverSettings() {
    QGxGLContext* context = QGxGLContext::Get();
    if (context == nullptr || !context->MakeCurrent()) {
        return nullptr;
    }
    // Made on the first call that gets a context and kept afterwards. The target owns the object,
    // so callers must not keep the pointer beyond the target's life.
    if (!m_driver) {
        constexpr std::int32_t kWorking = 1;
        constexpr std::int32_t kGoodRating = 3;
        m_driver = std::make_unique<QGxDriverSettings>(kWorking, kWorking, kGoodRating,
                                                       WBxString16::FromUtf8(context->Renderer()));
    }
    return m_driver.get();
}

bool QGxGLDrawTarget::Attach(QGxDisplay* display) {
    if (!QGxDrawTarget::Attach(display)) {
        return false;
    }
    // Ready runs at once so that a missing context or a framebuffer that cannot be made shows up
    // as a failed attach, not at the first draw.
    return Ready();
}

std::int32_t QGxGLDrawTarget::GetMaxTextureSize() const {
    QGxGLContext* context = QGxGLContext::Get();
    if (context == nullptr || !context->MakeCurrent()) {
        return QGxDrawTarget::GetMaxTextureSize();
    }
    // The driver's limit is capped by the largest side an image may have. Without a context the
    // base class's answer is used.
    return std::min<std::int32_t>(QGxGLRenderer::MaxTextureSize(), QGxImage::kMaxSide);
}

// The gate before GL work: it makes the context current, fits the framebuffer to the device and
// binds it. Methods call it again even when their caller has done so, because another target may
// have become current in between.
bool QGxGLDrawTarget::Ready() {
    QGxGLContext* context = QGxGLContext::Get();
    if (context == nullptr || !context->MakeCurrent()) {
        return false;
    }
    CRect rect = GetDevice() != nullptr ? GetDevice()->GetRect() : CRect();
    // Without a device, or with an empty device rectangle, the full viewport extent gives the
    // size.
    if (rect.IsRectEmpty()) {
        rect = GetFullViewportExtent();
    }
    // Pixel coordinates count from 0, not from the rectangle's left edge, so the framebuffer must
    // reach the right and bottom edges. A rectangle from 100 to 500 is 400 wide but needs 500
    // columns; one from -50 to 300 takes its width, 350.
    if (!m_framebuffer->Resize(std::max(rect.right, rect.Width()), std::max(rect.bottom, rect.Height()))) {
        return false;
    }
    // No binding while a list is being recorded; EndList binds the framebuffer once recording
    // stops.
    if (m_recording == 0) {
        m_framebuffer->Bind();
    }
    return true;
}

WBxResult QGxGLDrawTarget::ReadPixels(QGxPixels& out) {
    // Emptied before anything can fail, so on error the caller holds no pixels from an earlier
    // read.
    out = {};
    if (!Ready()) {
        return WBxResult::Error(kErrorNoFramebuffer, L"The OpenGL framebuffer cannot be read", __FILE__, __LINE__);
    }
    out.m_width = m_framebuffer->Width();
    out.m_height = m_framebuffer->Height();
    out.m_rgba = m_framebuffer->ReadRGBA();
    return {};
}

void QGxGLDrawTarget::Clear() {
    if (Ready()) {
        QGxGLRenderer::Clear(ToRgba(GetBackgroundColor()));
    }
}

// The result is dropped because each draw checks Ready for itself and simply draws nothing when it
// fails.
void QGxGLDrawTarget::BeginDraw() { Ready(); }

void QGxGLDrawTarget::EndDraw() {
    if (Ready()) {
        QGxGLRenderer::Finish();
    }
}

void QGxGLDrawTarget::FlushBatch() {
    // Every primitive is handed to GL as it is drawn: there is nothing held back to complete.
}

bool QGxGLDrawTarget::BeginMask() {
    QGxDrawTarget::BeginMask();
    // Masking is in force only when the framebuffer could be prepared. ApplyState passes the flag
    // on, so primitives drawn from here to EndMask are drawn with the mask in use.
    m_masking = Ready();
    return m_masking;
}

void QGxGLDrawTarget::EndMask() {
    QGxDrawTarget::EndMask();
    m_masking = false;
}

// ---- Recorded lists ----

std::int32_t QGxGLDrawTarget::BeginList() {
    // Lists do not nest: beginning a second one while recording fails. 0 means failure, which is
    // why a valid id is never 0 and m_recording can use 0 for not recording.
    if (m_recording != 0 || !Ready()) {
        return 0;
    }
    const std::uint32_t name = QGxGLRenderer::BeginList();
    if (name == 0) {
        return 0;
    }
    m_recording = name;
    // The modelling matrix at the start becomes the list's origin. ApplyState records matrices
    // relative to it: with a base shifted by 10 and a primitive drawn at a shift of 13, the list
    // holds 3, and replaying it under a shift of 100 puts the primitive at 103.
    m_recordingBase = GetModelingMatrix();
    m_recordingBaseInverse = m_recordingBase.inverse();
    const auto id = static_cast<std::int32_t>(name);
    // Entered now rather than in EndList, so that the destructor finds and deletes the list even
    // if recording is never ended.
    m_lists[id] = name;
    return id;
}

void QGxGLDrawTarget::EndList() {
    if (m_recording == 0) {
        return;
    }
    QGxGLRenderer::EndList();
    m_recording = 0;
    // Ready leaves the binding alone during recording, so it is restored here for the drawing that
    // follows.
    m_framebuffer->Bind();
}

bool QGxGLDrawTarget::DrawList(std::int32_t id) {
    const auto found = m_lists.find(id);
    // Refuses an unknown id and the list now being recorded, which would otherwise contain a call
    // to itself. A finished list may be drawn while another one is recorded.
    if (found == m_lists.end() || id == static_cast<std::int32_t>(m_recording) || !Ready()) {
        return false;
    }
    // The list's primitives go in relative to the modelling matrix in force now, under the camera, lights
    // and slicing planes in force now.
    ApplyState(Space::kModel, true);
    QGxGLRenderer::CallList(found->second);
    m_renderer.Release(); // a list drawn into the one being recorded
    return true;
}

void QGxGLDrawTarget::DeleteList(std::int32_t id) {
    const auto found = m_lists.find(id);
    // The list being recorded cannot be deleted until EndList. When the context is not available
    // the entry stays in m_lists, so that a later call or the destructor can still delete it.
    if (found == m_lists.end() || id == static_cast<std::int32_t>(m_recording) || !Ready()) {
        return;
    }
    QGxGLRenderer::DeleteList(found->second);
    m_lists.erase(found);
}

// ---- State ----

QGxGLPipeline::Rgba QGxGLDrawTarget::FlatColor() const {
    const QGxDrawState& state = GetState();
    const float opacity = state.m_material.GetOpacity();
    QGxGLPipeline::Rgba color =
        state.m_colorEnabled ? ToRgba(state.m_color) : ToRgba(state.m_material.GetDiffuseColor());
    // A negative alpha is a share of the material's opacity: -0.5 under an opacity of 0.6 gives
    // 0.3. An alpha of zero or more is used as it stands.
    if (color[3] < 0.0f) {
        color[3] = -color[3] * opacity; // a fraction of the opacity in force
    }
    return color;
}

// Tests one world point against the slicing planes. ApplyState gives no clip planes to
// device-space drawing, so 2D markers, images and text are kept or dropped whole by their anchor
// through this test. A point exactly on a plane is kept.
bool QGxGLDrawTarget::IsKept(const BqGePoint3d& world) const {
    const QGxDrawState& state = GetState();
    if (!state.m_slicing) {
        return true;
    }
    for (const QGxSlicingPlane& plane : state.m_slicingPlanes) {
        // A handle of -1 marks a slot that holds no plane; ApplyState skips those slots in the
        // same way.
        if (plane.m_handle != -1 && plane.m_plane.signedDistanceTo(world) < 0.0) {
            return false;
        }
    }
    return true;
}

// Gives the GL texture for an image, uploading it when needed, or 0 for a null or unusable image,
// which callers take as no texture. Textures stay in m_textures, keyed by the image's address,
// until the destructor deletes them.
std::uint32_t QGxGLDrawTarget::TextureFor(const QGxImage* image) {
    if (image == nullptr || !image->IsUsable()) {
        return 0;
    }
    CachedTexture& cached = m_textures[image];
    // A name of 0 means not uploaded yet. Besides the address, revision and size must match, so
    // changed pixels lead to a new upload.
    if (cached.name != 0 && cached.revision == image->GetRevision() && cached.width == image->GetWidth() &&
        cached.height == image->GetHeight()) {
        return cached.name;
    }
    const std::uint8_t* pixels = image->GetPixels();
    const QGxColor& key = image->GetTransparentColor();
    if (key != QGxColor::notAColor) {
        // Pixels of the key colour go in transparent.
        const std::uint32_t keyRgba = key.ToRGBA8(); // R in the low byte
        // The cast comes first so that the product is worked out in size_t and not in 32 bits.
        const std::size_t bytes = static_cast<std::size_t>(image->GetWidth()) * image->GetHeight() * 4;
        // Works on a copy, so that the image itself keeps its alpha values. The copy is a member,
        // whose memory is reused from one upload to the next.
        m_keyed.assign(pixels, pixels + bytes);
        for (std::size_t i = 0; i < bytes; i += 4) {
            // Red, green and blue must match exactly; the pixel's own alpha is not compared.
            if (m_keyed[i] == (keyRgba & 0xFF) && m_keyed[i + 1] == ((keyRgba >> 8) & 0xFF) &&
                m_keyed[i + 2] == ((keyRgba >> 16) & 0xFF)) {
                m_keyed[i + 3] = 0;
            }
        }
        pixels = m_keyed.data();
    }
    std::int32_t wrapU = QGxImage::eWrap;
    std::int32_t wrapV = QGxImage::eWrap;
    image->GetAddressModes(wrapU, wrapV);
    // The previous name goes in and the result is stored back, so a changed image keeps its one
    // cache entry instead of adding another.
    cached.name = QGxGLRenderer::UploadTexture(cached.name, image->GetWidth(), image->GetHeight(), pixels, wrapU, wrapV,
                                               image->GetTextureFilter());
    cached.revision = image->GetRevision();
    cached.width = image->GetWidth();
    cached.height = image->GetHeight();
    return cached.name;
}

// Fills m_dashes and m_dashOffset with the line style's pattern in pixels. In device space a unit
// is already a pixel, so the scale is 1.
void QGxGLDrawTarget::DevicePattern(Space space) {
    const double pixelsPerUnit = space == Space::kModel ? ModelToDevice(1.0, 0.0) : 1.0;
    m_dashes.clear();
    m_dashOffset = 0.0;
    GetState().m_lineStyle.GetDevicePattern(pixelsPerUnit, m_dashes, &m_dashOffset);
}

// Translates the whole draw state into the pipeline description and applies it. It runs before
// each draw because nothing tells it which parts of the state have changed. The order matters in
// places: m_recording, m_masking, m_plainLines, m_cutDashes and the image members must already
// hold the values meant for the coming draw.
void QGxGLDrawTarget::ApplyState(Space space, bool lit, int polygonMode) {
    const QGxDrawState& state = GetState();
    QGxGLPipeline& p = m_pipeline;
    const int height = m_framebuffer->Height();
    p.recording = m_recording != 0;
    p.deviceSpace = space == Space::kDevice;
    // The pipeline object is reused from call to call, so these lists are emptied before being
    // filled again.
    p.clipPlanes.clear();
    p.lights.clear();
    if (space == Space::kModel) {
        const BqGeMatrix3d view = state.m_camera.GetViewingMatrix();
        BqGeMatrix3d clip = GetWorldToClip();
        for (int column = 0; column < 4; ++column) {
            // Doubles the depth row and takes off the w row. With w = 1, depth 0 becomes -1, 0.25
            // becomes -0.5 and 1 becomes 1.
            clip(2, column) = 2.0 * clip(2, column) - clip(3, column); // depth 0..1 to GL's -1..1
        }
        // GetWorldToClip holds view and projection in one matrix. Multiplying by the inverse view
        // leaves the projection alone, since GL needs the view apart from it for lights and fog.
        // Projection times view still gives the same clip position.
        p.projection = ColumnMajor(clip * view.inverse());
        p.view = ColumnMajor(view);
        // While recording, the matrix is taken relative to the one in force at BeginList, so that
        // DrawList can place the list under another modelling matrix.
        p.model = ColumnMajor(p.recording ? m_recordingBaseInverse * state.m_modelingMatrix : state.m_modelingMatrix);
        p.viewport = {state.m_viewport.left, state.m_viewport.top, state.m_viewport.right, state.m_viewport.bottom};
        if (state.m_slicing) {
            for (const QGxSlicingPlane& plane : state.m_slicingPlanes) {
                // Only slots that hold a plane are sent. The planes are in world space, as IsKept
                // also takes them.
                if (plane.m_handle != -1) {
                    std::array<double, 4> equation{};
                    plane.m_plane.getCoefficients(equation[0], equation[1], equation[2], equation[3]);
                    p.clipPlanes.push_back(equation);
                }
            }
        }
    } else {
        // Device pixels, y down, over the whole framebuffer; device depth 0 near to 1 far.
        const double w = m_framebuffer->Width();
        const double h = m_framebuffer->Height();
        // Written out column by column. On an 800 by 600 framebuffer x = 0 maps to -1 and x = 800
        // to 1, y = 0 maps to 1 and y = 600 to -1, which puts y down; device depth 0 to 1 becomes
        // -1 to 1.
        p.projection = {2.0 / w, 0, 0, 0, 0, -2.0 / h, 0, 0, 0, 0, 2.0, 0, -1.0, 1.0, -1.0, 1.0};
        p.view = ColumnMajor(BqGeMatrix3d());
        p.model = p.view;
        p.viewport = {0, 0, m_framebuffer->Width(), m_framebuffer->Height()};
    }

    // A flat colour in force switches lighting off even when the caller asks for a lit draw,
    // because the colour then replaces the material.
    p.lit = lit && state.m_lighting && !state.m_colorEnabled;
    if (p.lit) {
        // Bounded by the fixed number of light slots as well as by the stored count, so a larger
        // count cannot read beyond the slots.
        for (std::int32_t i = 0; i < state.m_lightCount && i < kQGxMaxLights; ++i) {
            const QGxLight& light = state.m_lights[static_cast<std::size_t>(i)];
            QGxGLPipeline::Light& out = p.lights.emplace_back();
            out.type = light.m_type;
            out.color = ToRgba(light.m_color);
            out.viewSpace = light.m_viewSpace;
            // A point light is described by its position and the other types by their direction.
            // viewSpace tells the pipeline which space the vector belongs to.
            if (light.m_type == QGxLight::ePoint) {
                out.vector = {light.m_position.x, light.m_position.y, light.m_position.z};
            } else {
                out.vector = {light.m_direction.x, light.m_direction.y, light.m_direction.z};
            }
        }
    }
    p.color = FlatColor();
    p.front = ToSurface(state.m_material);
    p.back = ToSurface(state.m_backfaceMaterial);
    p.backMaterial = state.m_backfaceMaterialEnabled;
    p.transparency = state.m_transparency;
    p.blendSource = state.m_blendSource;
    p.blendDestination = state.m_blendDestination;

    // Culling is off in device space: marker, image and text quads are drawn whichever way their
    // corners wind.
    p.faceCulling = space == Space::kModel ? state.m_cullFace : 0;
    p.depthTest = state.m_depthTest;
    p.depthWrite = state.m_depthWrite;
    p.depthFunction = state.m_depthFunction;
    p.depthNear = state.m_depthNear;
    p.depthFar = state.m_depthFar;
    p.depthPriority = state.m_depthPriority;
    p.offsetFactor = state.m_depthOffsetFactor;
    p.offsetUnits = state.m_depthOffsetUnits;

    p.masking = m_masking;
    p.maskFunction = state.m_maskFunction;
    // When drawing goes to the mask alone, colour writes are switched off and the picture stays as
    // it is.
    p.colorWrite = state.m_drawTo != eDrawToMaskOnly;

    p.lineSmooth = !m_plainLines && state.m_lineStyle.GetEdgeSmoothing();
    // Marker outlines are drawn one pixel wide and solid, whatever line style is in force.
    if (m_plainLines) {
        p.lineWidth = 1.0f;
        p.linePattern = 0xFFFF;
        p.patternFactor = 1;
    } else {
        const double pixelsPerUnit = space == Space::kModel ? ModelToDevice(1.0, 0.0) : 1.0;
        p.lineWidth = static_cast<float>(state.m_lineStyle.GetDeviceWidth(pixelsPerUnit));
        DevicePattern(space);
        // m_cutDashes says that DrawSource has already split the segments. A stipple on top would
        // break each dash a second time.
        if (m_cutDashes) {
            p.linePattern = 0xFFFF; // the segments come cut into their dashes
            p.patternFactor = 1;
        } else {
            Stipple(m_dashes, m_dashOffset, p.linePattern, p.patternFactor);
        }
    }
    p.pointSize = 1.0f;
    p.polygonMode = polygonMode;
    // Fog depends on distance from the eye, so it has no meaning for device-space drawing.
    p.fog = state.m_fog && space == Space::kModel;
    if (p.fog) {
        // From the near limit, where the scene is clear, to the far limit, where it is the background.
        double nearDistance = -state.m_camera.GetNearZ();
        // The camera looks along negative z in view space, so the limits are negated to become
        // distances. A perspective camera replaces both with its own depths.
        double farDistance = -state.m_camera.GetFarZ();
        if (state.m_camera.IsPerspective()) {
            state.m_camera.GetPerspectiveDepths(nearDistance, farDistance);
        }
        p.fogColor = ToRgba(GetBackgroundColor());
        p.fogStart = static_cast<float>(nearDistance);
        p.fogEnd = static_cast<float>(farDistance);
    }

    // The innermost override wins; -1 stands for no override in force.
    p.opacity = m_opacities.empty() ? -1.0f : m_opacities.back();
    p.texture = 0;
    // Set by the image, text and image-marker calls around their draw. It takes precedence over
    // the texture units and forces alpha blending, so that transparent pixels let the background
    // show.
    if (m_imageTexture != 0) {
        p.texture = m_imageTexture;
        p.modulateTexture = m_imageLit;
        p.textureMatrix = ColumnMajor(BqGeMatrix3d());
        p.transparency = true;
        p.blendSource = eBlendSourceAlpha;
        p.blendDestination = eBlendInvSourceAlpha;
    } else if (space == Space::kModel) {
        for (const QGxTextureUnit& unit : state.m_textures) {
            // The first enabled unit on channel 0 that has an image is used and the rest are
            // passed over. A decal replaces the surface colour instead of being multiplied with
            // it.
            if (unit.m_channel == 0 && unit.m_enabled && unit.m_image != nullptr) {
                p.texture = TextureFor(unit.m_image);
                p.modulateTexture = !unit.m_decal;
                p.textureMatrix = ColumnMajor(unit.m_matrix);
                break;
            }
        }
    }
    p.scissorTest = state.m_clipping;
    p.scissor = {state.m_clipRegion.left, state.m_clipRegion.top, state.m_clipRegion.right, state.m_clipRegion.bottom};
    m_renderer.Apply(p, height);
}

// ---- Drawing ----

namespace {

/// A built batch kept in a geometry resource, with what it was built from.
class GLRenderGeom : public QGxGeometryResource::RenderGeom {
public:
    // Tells whether a kept batch still fits a source. Points, indices and strip lengths are
    // compared by address and size, the other attributes by size; the contents are not looked at.
    struct Key {
        int kind = 0;
        const void* points = nullptr;
        std::size_t pointCount = 0;
        const void* indices = nullptr;
        std::size_t indexCount = 0;
        std::size_t normalCount = 0;
        std::size_t colorCount = 0;
        std::size_t uvCount = 0;
        std::size_t uvOffset = 0;
        const void* lengths = nullptr;
        std::size_t lengthCount = 0;
        int first = 0;
        int count = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    static Key KeyOf(const QGxGLMeshSource& s) {
        // Filled by position, so the order here must follow the declaration order of Key's
        // members.
        return {s.kind,    s.points,   s.pointCount, s.indices,     s.indexCount, s.normalCount, s.colorCount,
                s.uvCount, s.uvOffset, s.lengths,    s.lengthCount, s.first,      s.count};
    }

    Key m_key;
    QGxGLMeshBuilder m_builder;
    // Stays false when the build failed. The geometry is kept all the same, so the same source is
    // not built again at each draw only to fail again.
    bool m_built = false;
};

} // namespace

// The path shared by model-space primitives: get a built batch, from the resource or fresh, choose
// its texture coordinates, cut dashes if possible, then apply the state and draw. Without a
// resource the batch is built in m_builder, which the next such draw overwrites.
void QGxGLDrawTarget::DrawSource(const QGxGLMeshSource& source, int polygonMode, bool unlit,
                                 QGxGeometryResource* resource) {
    if (!Ready()) {
        return;
    }
    const QGxGLMeshBuilder* built = &m_builder;
    // Batches with index sets per attribute are not kept: their sets are shared and change unseen.
    if (resource != nullptr && source.normalIndices == nullptr && source.colorIndices == nullptr &&
        source.uvIndices == nullptr) {
        auto* geom = dynamic_cast<GLRenderGeom*>(resource->GetRenderGeom());
        const GLRenderGeom::Key key = GLRenderGeom::KeyOf(source);
        // The cast gives null both when nothing is kept and when the kept geometry is of another
        // class; in either case a new one takes its place.
        if (geom == nullptr || !(geom->m_key == key)) {
            geom = new GLRenderGeom;
            resource->SetRenderGeom(geom); // the resource owns it
            geom->m_key = key;
            geom->m_built = geom->m_builder.Build(source, true);
        }
        if (!geom->m_built) {
            return;
        }
        built = &geom->m_builder;
    } else if (!m_builder.Build(source, true)) {
        return;
    }
    const float* uvs = built->Uvs();
    // Only triangles take projected coordinates. An image or text drawn in the scene has
    // m_imageTexture set and keeps its own, otherwise a projection in force would scramble its
    // picture.
    if (!m_projections.empty() && m_projections.back().GetType() != MeshTextureData::eNone && m_imageTexture == 0 &&
        built->Corners() == 3) {
        // Faces under a mesh-texture projection take the coordinates it gives in place of their own.
        m_generatedUvs.resize(built->VertexCount() * 2);
        // Written into a member so that the array is still there when Draw reads it at the end.
        m_projections.back().Generate(built->Points(), built->Normals(), built->VertexCount(), m_generatedUvs.data());
        uvs = m_generatedUvs.data();
    }
    // Segments are cut into their dashes here, so that a pattern keeps its lengths and runs on along a
    // strip; a recorded list keeps the stipple, which follows the scale it is replayed at.
    bool cut = false;
    // Only segments are cut, and not marker outlines, which are always solid. The result of
    // CutIntoDashes decides between real dashes and the stipple in ApplyState.
    if (built->Corners() == 2 && m_recording == 0 && !m_plainLines) {
        DevicePattern(Space::kModel);
        cut = Dashed(m_dashes) && CutIntoDashes(*built);
    }
    // Raised for this one ApplyState and lowered straight after, since the next draw may not be
    // cut.
    m_cutDashes = cut;
    ApplyState(Space::kModel, !unlit && built->Corners() == 3, polygonMode);
    m_cutDashes = false;
    // The cut arrays replace the batch's own. An attribute array is passed only when the batch has
    // that attribute, because otherwise its dash array is empty.
    if (cut) {
        m_renderer.Draw(QGxGLRenderer::Mode::kLines, m_dashXyz.size() / 3, m_dashXyz.data(),
                        built->Normals() ? m_dashNormals.data() : nullptr,
                        built->Colors() ? m_dashColors.data() : nullptr, uvs ? m_dashUvs.data() : nullptr);
        return;
    }
    m_renderer.Draw(ModeFor(built->Corners()), built->VertexCount(), built->Points(), built->Normals(), built->Colors(),
                    uvs);
}

// Splits the batch's segments into the dashes of m_dashes, measured in screen pixels, and collects
// them in the m_dash arrays. False means that the whole batch should be stippled instead; the
// arrays may then be partly filled, but the caller does not read them and the next call empties
// them.
bool QGxGLDrawTarget::CutIntoDashes(const QGxGLMeshBuilder& built) {
    m_dashXyz.clear();
    m_dashNormals.clear();
    m_dashColors.clear();
    m_dashUvs.clear();
    const double total = PatternLength(m_dashes);
    if (total < kFinestCutPattern) {
        return false; // finer than the pixels: the stipple draws it as well
    }
    // Needed only for the w of each end, which the perspective correction below uses.
    const BqGeMatrix3d toClip = GetWorldToClip() * GetModelingMatrix();
    const float* xyz = built.Points();
    const std::size_t vertices = built.VertexCount();
    // What is cut away beyond the framebuffer, with a margin for wide lines.
    const double margin = 8.0 + GetState().m_lineStyle.GetDeviceWidth(ModelToDevice(1.0, 0.0));
    // The margin keeps dashes that start just outside, so that a wide line still reaches in over
    // the edge.
    const double lo[2] = {-margin, -margin};
    const double hi[2] = {m_framebuffer->Width() + margin, m_framebuffer->Height() + margin};
    // Where along the pattern a distance from its start falls.
    const auto start = [&] {
        // fmod of a negative offset is negative, and adding one round brings it into the range
        // from 0 to total.
        const double at = std::fmod(m_dashOffset, total);
        return at < 0.0 ? at + total : at;
    };
    // Adds one vertex at fraction t between vertices a and a + 1, blending position, normal,
    // colour and texture coordinates alike. The arrays therefore stay in step and hold one entry
    // for each emitted vertex.
    const auto emit = [&](std::size_t a, double t) {
        const std::size_t b = a + 1;
        const auto mix = [t](const float* v, std::size_t i, std::size_t j, int n, std::vector<float>& out) {
            for (int k = 0; k < n; ++k) {
                const double x = v[i * n + k], y = v[j * n + k];
                out.push_back(static_cast<float>(x + (y - x) * t));
            }
        };
        mix(xyz, a, b, 3, m_dashXyz);
        if (built.Normals() != nullptr) {
            mix(built.Normals(), a, b, 3, m_dashNormals);
        }
        if (built.Colors() != nullptr) {
            mix(built.Colors(), a, b, 4, m_dashColors);
        }
        if (built.Uvs() != nullptr) {
            mix(built.Uvs(), a, b, 2, m_dashUvs);
        }
    };
    double phase = start();
    std::size_t steps = 0;
    // Segments are separate pairs of vertices: 0 and 1, 2 and 3, and so on. A leftover odd vertex
    // is ignored.
    for (std::size_t a = 0; a + 1 < vertices; a += 2) {
        const BqGePoint3d p0(xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2]);
        const BqGePoint3d p1(xyz[3 * a + 3], xyz[3 * a + 4], xyz[3 * a + 5]);
        // A segment that starts exactly where the one before it ended carries the pattern on; a
        // new strip begins the pattern afresh. Exact comparison is enough when neighbouring
        // segments repeat the same point.
        const bool continues = a >= 2 && xyz[3 * a] == xyz[3 * a - 3] && xyz[3 * a + 1] == xyz[3 * a - 2] &&
                               xyz[3 * a + 2] == xyz[3 * a - 1];
        if (!continues) {
            phase = start();
        }
        const auto w = [&toClip](const BqGePoint3d& p) {
            return toClip(3, 0) * p.x + toClip(3, 1) * p.y + toClip(3, 2) * p.z + toClip(3, 3);
        };
        const double w0 = w(p0), w1 = w(p1);
        // An end at or behind the eye has no usable place on screen, so its length in pixels
        // cannot be measured. Written negated, the test catches NaN too.
        if (!(w0 > 1e-12) || !(w1 > 1e-12)) {
            return false;
        }
        const BqGePoint3d d0 = ModelToDevice(p0), d1 = ModelToDevice(p1);
        const double dx = d1.x - d0.x, dy = d1.y - d0.y;
        const double length = std::hypot(dx, dy);
        if (!std::isfinite(length)) {
            return false;
        }
        // The part over the framebuffer, as distances along the segment.
        double from = 0.0, to = length;
        const double delta[2] = {dx, dy}, origin[2] = {d0.x, d0.y};
        // Narrows from and to to the stretch that lies over the framebuffer, one axis at a time.
        // With a margin of 9 on a width of 800, a level segment from x = -1000 to 1000 keeps
        // distances 991 to 1809, so 818 pixels are cut into dashes instead of 2000.
        for (int axis = 0; axis < 2 && from <= to; ++axis) {
            if (delta[axis] == 0.0) {
                if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) {
                    // The segment runs parallel to this edge and lies outside it. to below from
                    // marks the stretch as empty and ends the loop.
                    to = -1.0;
                }
                continue;
            }
            double e0 = (lo[axis] - origin[axis]) / delta[axis] * length;
            double e1 = (hi[axis] - origin[axis]) / delta[axis] * length;
            // A segment running towards smaller coordinates meets the high edge first.
            if (e0 > e1) {
                std::swap(e0, e1);
            }
            from = std::max(from, e0);
            to = std::min(to, e1);
        }
        // A device fraction s along the segment is the model fraction t in perspective too.
        const auto model = [&](double distance) {
            const double s = length > 0.0 ? distance / length : 0.0;
            // Screen distance and model distance do not grow alike in perspective. With w0 = 1 and
            // w1 = 3, the point halfway on screen is 0.5 / (1.5 + 0.5) = 0.25 of the way in the
            // model. With equal w the formula gives s back.
            return s * w0 / ((1.0 - s) * w1 + s * w0);
        };
        if (from <= to) {
            // Jumps over the part cut away in front, so the dashes in view lie where they would if
            // the whole segment had been walked.
            double at = std::fmod(phase + from, total);
            double along = from;
            std::size_t i = 0;
            double into = at;
            // Finds the entry in which the starting place falls: for {6, 2} and 6.5 it is entry 1,
            // half a pixel in. The bound on rounds ends the search even if rounding leaves the
            // place at the very end of the pattern.
            for (std::size_t round = 0; round < 2 * m_dashes.size() && into >= std::max(m_dashes[i], 0.0); ++round) {
                if (++steps > kMostDashSteps) {
                    return false;
                }
                into -= std::max(m_dashes[i], 0.0);
                i = (i + 1) % m_dashes.size();
            }
            // Rounding may leave the place slightly outside the entry, so it is brought back
            // before the walk uses it.
            into = std::clamp(into, 0.0, std::max(m_dashes[i], 0.0));
            while (along < to) {
                if (++steps > kMostDashSteps) {
                    return false;
                }
                const double piece = std::max(m_dashes[i], 0.0);
                // A piece ends where its entry or the visible stretch ends, whichever comes first.
                // Ten pixels of {6, 2} from phase 0 give a dash from 0 to 6, a gap to 8 and a dash
                // from 8 to 10.
                const double step = std::min(piece - into, to - along);
                if (i % 2 == 0) {
                    // A dash of no length is a dot of one pixel.
                    const double end = piece > 0.0 ? along + step : std::min(along + 1.0, to);
                    emit(a, model(along));
                    emit(a, model(end));
                }
                along += std::max(step, 0.0);
                into += std::max(step, 0.0);
                // At the end of an entry the walk goes to the next one and wraps round after the
                // last. An entry of no length takes this way at once; the pattern's total is at
                // least one pixel here, so a full round always moves on.
                if (into >= piece) {
                    into = 0.0;
                    i = (i + 1) % m_dashes.size();
                }
            }
        }
        // Advances by the whole length, including what lay outside the framebuffer, so that the
        // next segment of a strip joins on correctly. After ten pixels of {6, 2} the next one
        // starts 2 pixels into a dash.
        phase = std::fmod(phase + length, total);
    }
    return true;
}

// ---- Logical contexts ----

void QGxGLDrawTarget::ApplyLogicalContext(QGxLogicalContext* context) {
    if (context == nullptr) {
        return;
    }
    // The name decides which stack is used. Other contexts have no effect on this target.
    const WBxString16 name = context->GetName();
    if (name == QGxLogicalContextNames::kOverrideTransparent) {
        // A context without a usable opacity keeps the one in force, so that its unapply still matches.
        const auto* opacity = static_cast<const float*>(context->GetData());
        const bool usable = opacity != nullptr && std::isfinite(*opacity);
        // Something is pushed even for unusable data, because the unapply pops by name alone. An
        // opacity of 1.5 is held at 1, and a NaN inside an override of 0.4 pushes 0.4 again.
        m_opacities.push_back(usable                ? std::clamp(*opacity, 0.0f, 1.0f)
                              : m_opacities.empty() ? -1.0f
                                                    : m_opacities.back());
    } else if (name == QGxLogicalContextNames::kMeshTexture) {
        const auto* record = static_cast<const MeshTextureData*>(context->GetData());
        // Without a record an empty projection is pushed: it hides an outer one while it is in
        // force and gives the unapply something to remove.
        m_projections.push_back(record != nullptr ? QGxMeshProjection(*record) : QGxMeshProjection());
    }
}

void QGxGLDrawTarget::UnApplyLogicalContext(QGxLogicalContext* context) {
    if (context == nullptr) {
        return;
    }
    const WBxString16 name = context->GetName();
    // Removes the innermost entry without comparing its data, so contexts have to be unapplied in
    // the reverse order of applying. An unapply with nothing on the stack is ignored.
    if (name == QGxLogicalContextNames::kOverrideTransparent && !m_opacities.empty()) {
        m_opacities.pop_back();
    } else if (name == QGxLogicalContextNames::kMeshTexture && !m_projections.empty()) {
        m_projections.pop_back();
    }
}

void QGxGLDrawTarget::ApplyLogicalContext(EPredefinedContext) {}

namespace {

/// The source for arrays given per vertex, texture coordinates taken from the target's current set.
QGxGLMeshSource PerVertex(int kind, std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                          std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords, std::int32_t set) {
    // The source holds pointers, not copies: the caller's arrays must live until the draw returns.
    QGxGLMeshSource source;
    source.kind = kind;
    source.points = Floats(points.data());
    source.pointCount = points.size();
    source.normals = Floats(normals.data());
    source.normalCount = normals.size();
    source.colors = Floats(colors.data());
    source.colorCount = colors.size();
    // Texture coordinates are interleaved, as many sets per vertex as fit.
    const std::size_t sets = points.empty() ? 0 : texCoords.size() / points.size();
    // Four points with eight coordinates have two sets, and set 1 then gets stride 2 and offset 1.
    // A set that does not exist leaves the source without texture coordinates instead of reading
    // past the array.
    if (sets > 0 && set >= 0 && static_cast<std::size_t>(set) < sets) {
        source.uvs = Floats(texCoords.data());
        source.uvCount = points.size();
        source.uvStride = sets;
        source.uvOffset = static_cast<std::size_t>(set);
    }
    return source;
}

} // namespace

void QGxGLDrawTarget::DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords) {
    const QGxPoint3f points[2] = {QGxPoint3f(start), QGxPoint3f(end)};
    // With coordinates, one pair per end.
    const std::span<const QGxTexCoord2> uvs =
        texCoords != nullptr ? std::span(texCoords, 2) : std::span<const QGxTexCoord2>();
    // The set is fixed at 0 for lines, while faces follow the target's current texture coordinate
    // set.
    DrawSource(PerVertex(eLines, points, {}, {}, uvs, 0), 0);
}

void QGxGLDrawTarget::DrawLineStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                    std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    QGxGLMeshSource source = PerVertex(eLineStrip, points, normals, colors, texCoords, 0);
    // With no lengths the source's strip fields stay at their defaults.
    if (!lengths.empty()) {
        source.lengths = lengths.data();
        source.lengthCount = lengths.size();
    }
    DrawSource(source, 0, false, resource);
}

void QGxGLDrawTarget::DrawLineSet(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                  std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                  QGxGeometryResource* resource) {
    DrawSource(PerVertex(eLines, points, normals, colors, texCoords, 0), 0, false, resource);
}

void QGxGLDrawTarget::DrawLineSet(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                  std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                  QGxGeometryResource* resource) {
    // The double-precision points are narrowed into a reused buffer. The resource is not passed
    // on: a kept batch is recognised by the address of its points, and this buffer can have the
    // same address for quite different points.
    m_narrowed.clear();
    for (const BqGePoint3d& p : points) {
        m_narrowed.emplace_back(p);
    }
    DrawSource(PerVertex(eLines, m_narrowed, normals, colors, texCoords, 0), 0);
}

void QGxGLDrawTarget::DrawStrips(int kind, std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                 std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                 std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    QGxGLMeshSource source = PerVertex(kind, points, normals, colors, texCoords, GetTextureCoordinateSet());
    if (!lengths.empty()) {
        source.lengths = lengths.data();
        source.lengthCount = lengths.size();
    }
    DrawSource(source, 0, false, resource);
}

void QGxGLDrawTarget::DrawTriangles(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                    QGxGeometryResource* resource) {
    DrawStrips(eTriangles, points, normals, colors, texCoords, {}, resource);
}

void QGxGLDrawTarget::DrawTriStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                   std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                   std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    DrawStrips(eTriangleStrip, points, normals, colors, texCoords, lengths, resource);
}

void QGxGLDrawTarget::DrawTriFan(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                 std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                 std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    DrawStrips(eTriangleFan, points, normals, colors, texCoords, lengths, resource);
}

void QGxGLDrawTarget::DrawCurvePoints(std::span<const QGxPoint3f> points, bool filled) {
    // A filled outline becomes a fan from its first point. With fewer than three points there is
    // no face, so it is drawn as a line.
    if (filled && points.size() >= 3) {
        DrawStrips(eTriangleFan, points, {}, {}, {}, {}, nullptr);
    } else {
        DrawSource(PerVertex(eLineStrip, points, {}, {}, {}, 0), 0);
    }
}

void QGxGLDrawTarget::DrawCurve(QGxCurve& curve, QGxGeometryResource* resource) {
    // Checked before the tessellation, which takes this target as its argument, so that no points
    // are worked out when nothing can be drawn.
    if (Ready()) {
        DrawCurvePoints(curve.Tessellate(*this), curve.IsFilled());
    }
}

void QGxGLDrawTarget::DrawCurve(QGxCurve2& curve, QGxGeometryResource* resource) {
    if (Ready()) {
        DrawCurvePoints(curve.Tessellate(*this), curve.IsFilled());
    }
}

namespace {

int PolygonModeOf(std::uint32_t style) {
    // Looks at the fill byte alone: 1 draws edges, 2 draws vertices, and other values give 0,
    // filled faces.
    switch ((style >> kFillShift) & 0xFF) {
    case QGxDrawTarget::eEdges: return 1;
    case QGxDrawTarget::eVertices: return 2;
    default: return 0;
    }
}

} // namespace

void QGxGLDrawTarget::DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                                      std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                                      std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                      std::int32_t first, std::int32_t count, QGxGeometryResource* resource) {
    // The kind is the lowest byte of the style; the fill byte goes separately to DrawSource as the
    // polygon mode.
    QGxGLMeshSource source =
        PerVertex(static_cast<int>(style & 0xFF), points, normals, colors, texCoords, GetTextureCoordinateSet());
    if (!indices.empty()) {
        source.indices = indices.data();
        source.indexCount = indices.size();
    }
    source.first = first;
    source.count = count;
    DrawSource(source, PolygonModeOf(style), false, resource);
}

void QGxGLDrawTarget::DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                                      std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                                      std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                                      std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                                      std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                                      std::span<const std::uint32_t> texCoordIndices, std::int32_t strip,
                                      std::int32_t first, std::int32_t count, QGxGeometryResource* resource) {
    // Filled in by hand because normals, colours and texture coordinates may each have indices and
    // bindings of their own, which PerVertex does not cover.
    QGxGLMeshSource source;
    source.kind = static_cast<int>(style & 0xFF);
    source.points = Floats(points.data());
    source.pointCount = points.size();
    if (!coordIndices.empty()) {
        source.indices = coordIndices.data();
        source.indexCount = coordIndices.size();
    }
    source.normals = Floats(normals.data());
    source.normalCount = normals.size();
    // Set to null explicitly: DrawSource takes a non-null pointer as a sign of separate indices
    // and then does not keep the batch, and an empty span may still have a non-null data pointer.
    source.normalIndices = normalIndices.empty() ? nullptr : normalIndices.data();
    source.normalIndexCount = normalIndices.size();
    source.normalBinding = normalBinding;
    source.colors = Floats(colors.data());
    source.colorCount = colors.size();
    source.colorIndices = colorIndices.empty() ? nullptr : colorIndices.data();
    source.colorIndexCount = colorIndices.size();
    source.colorBinding = colorBinding;
    source.uvs = Floats(texCoords.data());
    source.uvCount = texCoords.size();
    source.uvIndices = texCoordIndices.empty() ? nullptr : texCoordIndices.data();
    source.uvIndexCount = texCoordIndices.size();
    source.strip = strip;
    source.first = first;
    source.count = count;
    DrawSource(source, PolygonModeOf(style), false, resource);
}

// ---- Markers ----

const QGxImage* QGxGLDrawTarget::MarkerImage(std::int32_t symbol) const {
    // Null when there is no style, no image for the symbol or no usable one; the callers then draw
    // the built-in shape.
    const QGxMarkerStyle* style = GetMarkerStyle();
    const QGxImage* image = style != nullptr ? style->GetImage(symbol) : nullptr;
    return image != nullptr && image->IsUsable() ? image : nullptr;
}

// Adds one marker to the pending arrays and draws nothing; FlushMarkers does that. Markers of one
// call are thereby drawn together, with their colours given per vertex.
void QGxGLDrawTarget::AddMarker(const BqGePoint3d& device, std::int32_t symbol, double scale, bool colorable) {
    const QGxGLPipeline::Rgba flat = FlatColor();
    // Moved slightly nearer than the marked point, so that the surface it lies on does not hide
    // it, but never in front of depth 0.
    const auto z = static_cast<float>(std::max(device.z - kMarkerLift, 0.0));
    if (const QGxImage* image = MarkerImage(symbol)) {
        // The style's image, centred on the point, tinted with the colour in force when colourable.
        static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float* tint = colorable ? flat.data() : kWhite;
        // An image 16 pixels wide at scale 2 around x = 100 spans 84 to 116.
        const auto x0 = static_cast<float>(device.x - image->GetWidth() * scale / 2.0);
        const auto y0 = static_cast<float>(device.y - image->GetHeight() * scale / 2.0);
        const auto x1 = static_cast<float>(device.x + image->GetWidth() * scale / 2.0);
        const auto y1 = static_cast<float>(device.y + image->GetHeight() * scale / 2.0);
        // Two triangles of three corners each. The texture coordinates and the six colours added
        // below must follow the same corner order.
        m_imageMarkers.insert(m_imageMarkers.end(), {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z});
        m_imageMarkerUvs.insert(m_imageMarkerUvs.end(), {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1});
        for (int corner = 0; corner < 6; ++corner) {
            m_imageMarkerColors.insert(m_imageMarkerColors.end(), tint, tint + 4);
        }
        // One image serves the whole batch, because the callers pass a single symbol and flush
        // before they return.
        m_imageMarkerSource = image;
        return;
    }
    const QGxGLMarkerShape& shape = QGxGLMarker(symbol);
    // A shape with a visible colour of its own keeps it unless the marker is colourable; otherwise
    // the colour in force is used.
    const bool own = shape.color[3] > 0.0f && !colorable;
    const float* color = own ? shape.color : flat.data();
    const double half = kMarkerHalfSize * scale;
    const auto put = [&](std::vector<float>& xyz, std::vector<float>& rgba, const std::vector<float>& xy) {
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            // Shape coordinates are scaled by half the marker's side: at scale 2 that is 9 pixels,
            // so a coordinate of 1 lies 9 pixels from the point.
            xyz.push_back(static_cast<float>(device.x + xy[i] * half));
            xyz.push_back(static_cast<float>(device.y + xy[i + 1] * half));
            xyz.push_back(z);
            rgba.insert(rgba.end(), color, color + 4);
        }
    };
    put(m_markerLines, m_markerLineColors, shape.segments);
    put(m_markerFaces, m_markerFaceColors, shape.triangles);
}

void QGxGLDrawTarget::FlushMarkers() {
    if (!m_imageMarkers.empty()) {
        // Held just long enough for ApplyState to pick it up. Left set, it would put this image on
        // the next draw.
        m_imageTexture = TextureFor(m_imageMarkerSource);
        m_imageLit = true;
        ApplyState(Space::kDevice, false);
        m_imageTexture = 0;
        m_renderer.Draw(QGxGLRenderer::Mode::kTriangles, m_imageMarkers.size() / 3, m_imageMarkers.data(), nullptr,
                        m_imageMarkerColors.data(), m_imageMarkerUvs.data());
    }
    if (!m_markerFaces.empty()) {
        ApplyState(Space::kDevice, false);
        m_renderer.Draw(QGxGLRenderer::Mode::kTriangles, m_markerFaces.size() / 3, m_markerFaces.data(), nullptr,
                        m_markerFaceColors.data(), nullptr);
    }
    // Outlines are drawn after the faces, as both lie at the same depth.
    if (!m_markerLines.empty()) {
        m_plainLines = true;
        ApplyState(Space::kDevice, false);
        m_plainLines = false;
        m_renderer.Draw(QGxGLRenderer::Mode::kLines, m_markerLines.size() / 3, m_markerLines.data(), nullptr,
                        m_markerLineColors.data(), nullptr);
    }
    // clear keeps the memory, so that repeated marker calls do not allocate afresh.
    m_markerLines.clear();
    m_markerLineColors.clear();
    m_markerFaces.clear();
    m_markerFaceColors.clear();
    m_imageMarkers.clear();
    m_imageMarkerUvs.clear();
    m_imageMarkerColors.clear();
    // The image belongs to the marker style, so no pointer to it is kept between calls.
    m_imageMarkerSource = nullptr;
}

void QGxGLDrawTarget::DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale, bool colorable) {
    if (!Ready()) {
        return;
    }
    BqGePoint3d world = position;
    // The slicing planes are in world space, so the point is taken there first and projected only
    // if it is kept.
    world.transformBy(GetModelingMatrix());
    if (!IsKept(world)) {
        return;
    }
    AddMarker(WorldToDevice(world), symbol, scale, colorable);
    FlushMarkers();
}

void QGxGLDrawTarget::DrawMarkers2D(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                    std::int32_t symbol, float scale, bool colorable) {
    if (!Ready()) {
        return;
    }
    const BqGeMatrix3d& model = GetModelingMatrix();
    const auto add = [&](const QGxPoint3f& p) {
        BqGePoint3d world(p.x, p.y, p.z);
        world.transformBy(model);
        if (IsKept(world)) {
            AddMarker(WorldToDevice(world), symbol, scale, colorable);
        }
    };
    // Without indices the points are marked in order; with them, only the points named, and one
    // named twice is marked twice.
    if (indices.empty()) {
        for (const QGxPoint3f& p : points) {
            add(p);
        }
    } else {
        for (const std::uint32_t i : indices) {
            // An index beyond the points is skipped and the other markers are still drawn.
            if (i < points.size()) {
                add(points[i]);
            }
        }
    }
    FlushMarkers();
}

void QGxGLDrawTarget::DrawMarker3D(const BqGePoint3d& position, const BqGePlane& plane, std::int32_t symbol,
                                   float scale) {
    if (!Ready()) {
        return;
    }
    BqGePoint3d origin;
    BqGeVector3d xAxis;
    BqGeVector3d yAxis;
    BqGeVector3d zAxis;
    // Takes the plane's x and y directions for laying out the marker. The origin is not used,
    // since the marker is centred on the given position.
    BqGeMatrix3d().setToPlaneToWorld(plane).getCoordSystem(origin, xAxis, yAxis, zAxis);
    // DrawImage3D takes a non-const image, hence the cast.
    if (QGxImage* image = const_cast<QGxImage*>(MarkerImage(symbol))) {
        // The style's image in the plane, centred on the point, `scale` model units a pixel.
        const BqGeVector3d across = xAxis * (image->GetWidth() * scale);
        const BqGeVector3d up = yAxis * (image->GetHeight() * scale);
        // Puts transparency and blending back as they were when the scope ends, after the image
        // has been drawn.
        const QGxStateScope saved(this, QGxState::kTransparency | QGxState::kBlending);
        // Half the width and half the height are taken off because DrawImage3D expects a corner,
        // not the centre.
        DrawImage3D(position - across / 2.0 - up / 2.0, across, up, image);
        return;
    }
    const double half = kMarkerHalfSize * scale;
    const QGxGLMarkerShape& shape = QGxGLMarker(symbol);
    const QGxGLPipeline::Rgba flat = FlatColor();
    const float* color = shape.color[3] > 0.0f ? shape.color : flat.data();
    const auto put = [&](std::vector<QGxPoint3f>& out, std::vector<QGxColor>& rgba, const std::vector<float>& xy) {
        out.clear();
        rgba.clear();
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            // Marker y points down; the plane's y up.
            const BqGePoint3d p = position + xAxis * (xy[i] * half) - yAxis * (xy[i + 1] * half);
            out.emplace_back(p);
            rgba.emplace_back(color[0], color[1], color[2], color[3]);
        }
    };
    put(m_marker3D, m_marker3DColors, shape.triangles);
    if (!m_marker3D.empty()) {
        // Drawn unlit, so the marker shows its plain colour at whatever angle the plane stands. It
        // goes through DrawSource in model space, so slicing planes cut through it instead of
        // dropping it whole.
        DrawSource(PerVertex(eTriangles, m_marker3D, {}, m_marker3DColors, {}, 0), 0, true);
    }
    // The same arrays are filled again; the faces have been drawn by now, so nothing still needs
    // the old contents.
    put(m_marker3D, m_marker3DColors, shape.segments);
    if (!m_marker3D.empty()) {
        // Covers the whole DrawSource call, because the flag stops the dash cutting there as well
        // as the line style in ApplyState.
        m_plainLines = true;
        DrawSource(PerVertex(eLines, m_marker3D, {}, m_marker3DColors, {}, 0), 0, true);
        m_plainLines = false;
    }
}

// ---- Images ----

void QGxGLDrawTarget::DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale) {
    // A NaN scale fails the comparison with 0, and an infinite one is caught by the last test.
    if (!Ready() || image == nullptr || !image->IsUsable() || !(scale > 0.0) || !std::isfinite(scale)) {
        return;
    }
    BqGePoint3d world = position;
    world.transformBy(GetModelingMatrix());
    if (!IsKept(world)) {
        return;
    }
    const BqGePoint3d device = WorldToDevice(world);
    // The projected position is the image's top-left corner, unlike a marker image, which is
    // centred on its point.
    const auto x0 = static_cast<float>(device.x);
    const auto y0 = static_cast<float>(device.y);
    const auto x1 = static_cast<float>(device.x + image->GetWidth() * scale);
    const auto y1 = static_cast<float>(device.y + image->GetHeight() * scale);
    const auto z = static_cast<float>(std::max(device.z - kMarkerLift, 0.0));
    const float xyz[] = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}; // t = 0 is the top row
    m_imageTexture = TextureFor(image);
    // The image shows its own colours and is not multiplied with the colour in force.
    m_imageLit = false;
    ApplyState(Space::kDevice, false);
    m_imageTexture = 0;
    m_renderer.Draw(QGxGLRenderer::Mode::kTriangles, 6, xyz, nullptr, nullptr, uvs);
}

void QGxGLDrawTarget::DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                                  QGxImage* image) {
    if (!Ready() || image == nullptr || !image->IsUsable()) {
        return;
    }
    // The image's top row lies along origin + yAxis.
    const QGxPoint3f points[] = {QGxPoint3f(origin), QGxPoint3f(origin + xAxis), QGxPoint3f(origin + xAxis + yAxis),
                                 QGxPoint3f(origin + yAxis)};
    // Row 0 of the image has v = 0, so the corners at the origin's edge get v = 1 and those along
    // origin + yAxis get v = 0.
    const QGxTexCoord2 uvs[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::uint32_t corners[] = {0, 1, 2, 0, 2, 3};
    QGxGLMeshSource source = PerVertex(eTriangles, points, {}, {}, uvs, 0);
    source.indices = corners;
    source.indexCount = std::size(corners);
    // Stays set through DrawSource, which then leaves mesh-texture projections aside, and is
    // cleared afterwards.
    m_imageTexture = TextureFor(image);
    m_imageLit = image->GetUseLighting();
    // An image that uses lighting is drawn lit and multiplied with the surface colour; otherwise
    // it is unlit and replaces that colour.
    DrawSource(source, 0, !m_imageLit);
    m_imageTexture = 0;
}

// ---- Text ----

namespace {

/// Hebrew, Arabic, Syriac, Thaana, N'Ko and their presentation forms.
bool IsRightToLeft(wchar_t c) {
    return (c >= 0x0590 && c <= 0x07FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

/// The style's escapement in radians.
double EscapementAngle(const QGxTextStyle& style) {
    constexpr double kTenthsOfADegree = 1800.0;
    // 1800 tenths are half a turn, so an escapement of 900 gives pi / 2.
    return style.GetEscapement() * std::numbers::pi / kTenthsOfADegree;
}

} // namespace

const WBxString16& QGxGLDrawTarget::VisualOrder(const WBxString16& text) {
    // Returns either the caller's own string or m_visualText, by reference. The result is
    // therefore good only until the next call, or as long as the argument lives.
    if (!IsReorderedText()) {
        return text;
    }
    // Runs of right-to-left characters, with the spaces between them, are shown last character first.
    std::wstring visual(text.c_str());
    std::size_t i = 0;
    while (i < visual.size()) {
        if (!IsRightToLeft(visual[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        for (std::size_t j = i; j < visual.size() && (IsRightToLeft(visual[j]) || visual[j] == L' '); ++j) {
            if (IsRightToLeft(visual[j])) {
                // end stands just after the last right-to-left character, so spaces between words
                // belong to the run and trailing ones do not. With R for such characters, "R1 R2
                // a" becomes "R2 R1 a", and the space before a stays in place.
                end = j + 1;
            }
        }
        std::reverse(visual.begin() + static_cast<std::ptrdiff_t>(i),
                     visual.begin() + static_cast<std::ptrdiff_t>(end));
        // The run holds at least the character at i, so end lies beyond i and the loop moves on.
        i = end;
    }
    m_visualText = WBxString16(visual.c_str());
    return m_visualText;
}

void QGxGLDrawTarget::DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool alignToPixel) {
    const QGxTextStyle* style = GetTextStyle();
    if (style == nullptr || text.IsEmpty() || !Ready()) {
        return;
    }
    BqGePoint3d world = anchor;
    world.transformBy(GetModelingMatrix());
    double baseline = 0.0;
    // IsKept is asked first, so that text cut away by a slicing plane is not rasterised.
    if (!IsKept(world) || !style->Rasterize(VisualOrder(text), style->GetPixelHeight(), *m_textImage, baseline)) {
        return;
    }
    BqGePoint3d device = WorldToDevice(world);
    // Whole-pixel anchors let the raster's pixels fall on screen pixels when the text is not
    // turned, which keeps it sharp.
    if (alignToPixel) {
        device.x = std::round(device.x);
        device.y = std::round(device.y);
    }
    // The raster's left edge is the pen's start; its baseline lies `baseline` rows down. The escapement turns
    // the whole raster about the anchor, counter-clockwise on screen (device y points down).
    const double left = 0.0;
    const double top = -baseline;
    const double right = m_textImage->GetWidth();
    const double bottom = m_textImage->GetHeight() - baseline;
    const double angle = EscapementAngle(*style);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const auto z = static_cast<float>(std::max(device.z - kMarkerLift, 0.0));
    float xyz[18];
    const double corners[6][2] = {{left, top}, {right, top},    {right, bottom},
                                  {left, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 6; ++i) {
        const double dx = corners[i][0];
        const double dy = corners[i][1];
        // At 90 degrees c is 0 and s is 1, so a point 10 pixels along the baseline lands 10 pixels
        // above the anchor: y gets smaller, which is up on screen.
        xyz[3 * i] = static_cast<float>(device.x + dx * c + dy * s);
        xyz[3 * i + 1] = static_cast<float>(device.y - dx * s + dy * c);
        xyz[3 * i + 2] = z;
    }
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    // The scratch image keeps its address between strings, so the cached texture is replaced when
    // its revision or size has changed.
    m_imageTexture = TextureFor(m_textImage.get());
    m_imageLit = true; // white coverage, modulated by the colour in force
    ApplyState(Space::kDevice, false);
    m_imageTexture = 0;
    m_renderer.Draw(QGxGLRenderer::Mode::kTriangles, 6, xyz, nullptr, nullptr, uvs);
}

void QGxGLDrawTarget::DrawText3D(const WBxString16& text) {
    const QGxTextStyle* style = GetTextStyle();
    // The text is laid out from the model origin in the xy plane, so the modelling matrix alone
    // places it. A height of zero, a negative one or NaN draws nothing.
    if (style == nullptr || text.IsEmpty() || !(style->GetHeight() > 0.0f) || !Ready()) {
        return;
    }
    // Rasterised at about its size on screen, so that it is neither blurred nor wasted.
    const double onScreen = ModelToDevice(style->GetHeight(), 0.0);
    // Text that would be 3 pixels high is rasterised at 8 and text of 500 at 256; the quad keeps
    // its model size either way. A size that is not finite falls back to 8.
    const double pixels =
        std::clamp(std::isfinite(onScreen) ? onScreen : kMinTextPixels, kMinTextPixels, kMaxTextPixels);
    double baseline = 0.0;
    if (!style->Rasterize(VisualOrder(text), pixels, *m_textImage, baseline)) {
        return;
    }
    // For a height of 2 rasterised at 40 pixels a raster pixel is 0.05 units. With a baseline 30
    // rows down in an image of 40 rows, top is 1.5 and bottom is -0.5.
    const double unit = style->GetHeight() / pixels; // model units per raster pixel
    const double top = baseline * unit;
    const double bottom = (baseline - m_textImage->GetHeight()) * unit;
    const double right = m_textImage->GetWidth() * unit;
    // The escapement turns the baseline about the origin, counter-clockwise in the xy plane.
    const double angle = EscapementAngle(*style);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const auto turned = [&](double x, double y) {
        // The usual rotation with y up, so its signs differ from those in DrawText2D, where y
        // points down.
        return QGxPoint3f(static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c), 0.0f);
    };
    const QGxPoint3f points[] = {turned(0.0, bottom), turned(right, bottom), turned(right, top), turned(0.0, top)};
    const QGxTexCoord2 uvs[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::uint32_t corners[] = {0, 1, 2, 0, 2, 3};
    QGxGLMeshSource source = PerVertex(eTriangles, points, {}, {}, uvs, 0);
    source.indices = corners;
    source.indexCount = std::size(corners);
    m_imageTexture = TextureFor(m_textImage.get());
    // The raster is white, so multiplying it with the colour in force gives the text that colour,
    // with the coverage as its alpha.
    m_imageLit = true;
    DrawSource(source, 0, true);
    m_imageTexture = 0;
}
