/*
 * Implements a draw target that keeps drawing state, maps between model space, world space and
 * pixels, and tests boxes against slicing planes, but draws nothing itself. Setters write one
 * state struct, and Push and Pop save and restore parts of it. Changes to the camera or viewport
 * also drop the cached world-to-clip matrix, while the point and length mappings work from the
 * current state on each call. Drawing calls funnel down: double-precision points are narrowed to
 * single precision, and the mesh forms end in one general indexed call whose body here is empty.
 */
#include "qg/DrawTarget.h"

#include "qg/Curve.h"
#include "qg/Device.h"
#include "qg/Display.h"
#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "qg/OffScreen.h"
#include "wbx/Format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr std::uint32_t kErrorNoPixels = 0x80510001;

// A view-space depth in front of the eye that division can take.
double SafeDivisor(double w) {
    // The sign is kept, so a point just behind the eye stays behind it. Zero counts as in front,
    // and NaN passes through.
    constexpr double kTiny = 1e-300;
    if (std::fabs(w) < kTiny)
        return w < 0.0 ? -kTiny : kTiny;
    return w;
}

// The numbers that the pixel mappings share, rebuilt on each use. MakeFrame replaces empty sizes
// and collapsed fields, so the mappings divide by the spans without testing them.
struct Frame {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0; // the field fitted to the viewport
    double width = 0.0, height = 0.0;                        // viewport in pixels
    double originX = 0.0, originY = 0.0;                     // viewport's top-left
};

Frame MakeFrame(const QGxCamera& camera, const CRect& viewport) {
    Frame f{};
    // An empty viewport, as for a window not sized yet, counts as one pixel each way, which also
    // keeps the aspect finite.
    f.width = viewport.Width() > 0 ? viewport.Width() : 1.0;
    f.height = viewport.Height() > 0 ? viewport.Height() : 1.0;
    f.originX = viewport.left;
    f.originY = viewport.top;
    camera.GetFittedFieldOfView(f.width / f.height, f.left, f.right, f.bottom, f.top);
    // A field with no width or height is opened to one unit, because the mappings divide by the
    // span.
    if (f.right == f.left)
        f.right = f.left + 1.0;
    if (f.top == f.bottom)
        f.top = f.bottom + 1.0;
    return f;
}
} // namespace

// One level of the state stack. Slots are reused, so only the parts named by the mask and options
// are current; the rest may be left from an earlier Push.
struct QGxDrawTarget::SavedState {
    std::uint32_t m_mask = 0;
    std::uint32_t m_options = 0;
    QGxDrawState m_state;
};

QGxDrawTarget::QGxDrawTarget() : QGxDrawTarget(nullptr) {}

// Only a weak hold on the factory is kept, so a target does not prolong its life. The target makes
// its own device, which stands in whenever no display supplies one.
QGxDrawTarget::QGxDrawTarget(QGxFactory* factory) : m_ownDevice(std::make_unique<QGxDevice>(QGxDevice::eWindow)) {
    if (factory)
        m_factory = factory->GetLifetime();
    m_ownDevice->SetRect(m_state.m_viewport);
}

// An off-screen display points back at its target, and that link is cut here so it does not
// dangle. It is left alone if another target has taken the display since. The display is examined
// here, so it must still exist or have been detached with Attach(nullptr).
QGxDrawTarget::~QGxDrawTarget() {
    if (auto* offScreen = dynamic_cast<QGxOffScreen*>(m_display); offScreen && offScreen->GetTarget() == this)
        offScreen->SetTarget(nullptr);
}

// Follows the chain of wrapped targets to its end; a target that wraps nothing returns itself. The
// chain must not loop.
QGxDrawTarget* QGxDrawTarget::GetInnermostTarget() {
    QGxDrawTarget* t = this;
    while (QGxDrawTarget* inner = t->GetTarget())
        t = inner;
    return t;
}

// The shared hold from lock() ends with this statement, so the pointer does not keep the factory
// alive and may be null.
QGxFactory* QGxDrawTarget::GetFactory() const { return m_factory.lock().get(); }

bool QGxDrawTarget::Attach(QGxDisplay* display) {
    // The old back link is cut before the new one is made, so attaching the same off-screen
    // display again ends with the link in place.
    if (auto* previous = dynamic_cast<QGxOffScreen*>(m_display); previous && previous->GetTarget() == this)
        previous->SetTarget(nullptr);
    m_display = display;
    if (auto* offScreen = dynamic_cast<QGxOffScreen*>(display))
        offScreen->SetTarget(this);
    // Null detaches: GetDevice then falls back to the target's own device, and the viewport stays
    // as it was.
    m_device = display ? display->GetDevice() : nullptr;
    if (m_device) {
        const CRect rect = m_device->GetRect();
        // The viewport starts at the origin whatever the device's own corner: a device at (10, 20,
        // 110, 70) gives (0, 0, 100, 50). An empty device rectangle leaves the viewport unchanged.
        if (!rect.IsRectEmpty())
            SetViewport(CRect(0, 0, rect.Width(), rect.Height()));
    }
    return true;
}

QGxDisplay* QGxDrawTarget::GetDisplay() const { return m_display; }
// Not null in either case, since the constructor makes the fallback device and SetViewport keeps
// its size in step.
QGxDevice* QGxDrawTarget::GetDevice() { return m_device ? m_device : m_ownDevice.get(); }
// With no driver to describe, GetDiagnostics writes "Driver: none".
QGxDriverSettings* QGxDrawTarget::GetDriverSettings() { return nullptr; }
bool QGxDrawTarget::GetWorkaround(std::int32_t) const { return false; }
std::int32_t QGxDrawTarget::GetMaxTextureSize() const { return 4096; }

WBxString16 QGxDrawTarget::GetDiagnostics(bool detailed) {
    WBxString16 text;
    if (const QGxDriverSettings* driver = GetDriverSettings())
        text = WBx::Format(L"Driver: %s\r\nDriver status: %d\r\nShader status: %d\r\nRating: %d", driver->GetVendor(),
                           driver->GetDriverStatus(), driver->GetShaderStatus(), driver->GetDriverRating());
    else
        text = L"Driver: none";
    // Each added line brings its own leading line break, so the text has none at its end.
    if (detailed) {
        const QGxFactory* factory = GetFactory();
        text += WBx::Format(L"\r\nMaximum texture size: %d\r\nFactory: %s", GetMaxTextureSize(),
                            factory ? factory->GetName() : WBxString16(L"none"));
    }
    return text;
}

WBxResult QGxDrawTarget::ReadPixels(QGxPixels& out) {
    // Emptied before failing, so a caller that reuses the object does not mistake old pixels for
    // new ones.
    out = {};
    return WBxErrorN(kErrorNoPixels, L"This draw target makes no pixels: it maps, bounds and picks only");
}

void QGxDrawTarget::Clear() {}
void QGxDrawTarget::Clear(std::uint32_t buffers) {
    // Any non-zero set of buffers goes to the plain Clear; zero does nothing.
    if (buffers)
        Clear();
}
void QGxDrawTarget::SetClearDepth(float depth) {
    // Finiteness is tested first because clamp would let NaN through. NaN and both infinities give
    // 1, while 1.5 is clamped to 1 and -0.2 to 0.
    m_clearDepth = std::isfinite(depth) ? std::clamp(depth, 0.0f, 1.0f) : 1.0f;
}
float QGxDrawTarget::GetClearDepth() const { return m_clearDepth; }
void QGxDrawTarget::SetBackgroundColor(const QGxColor& color) { m_background = color; }
QGxColor QGxDrawTarget::GetBackgroundColor() const { return m_background; }

// ---- State stack ----

void QGxDrawTarget::Push(std::uint32_t mask, std::uint32_t options) {
    // m_depth counts the slots in use and m_saved never shrinks here, so a slot is allocated just
    // the first time a depth is reached. Push, Push, Pop, Push ends with two slots, the second one
    // reused.
    if (m_depth == static_cast<std::int32_t>(m_saved.size()))
        m_saved.push_back(std::make_unique<SavedState>());
    SavedState& slot = *m_saved[m_depth++];
    slot.m_mask = mask;
    slot.m_options = options;
    // The old values must be saved before the text flags change below, or Pop would bring back the
    // new ones.
    slot.m_state.CopyParts(m_state, mask, options);
    if (options & (QGxState::kReorderedText | QGxState::kComplexText)) {
        // Both flags are set from the options, so pushing with kComplexText alone also turns
        // reordering off until Pop.
        m_state.m_reorderedText = (options & QGxState::kReorderedText) != 0;
        m_state.m_complexText = (options & QGxState::kComplexText) != 0;
    }
}

void QGxDrawTarget::Pop(std::int32_t* result) {
    // Popping an empty stack changes nothing and reports 0; a real restore reports 1.
    if (m_depth == 0) {
        if (result)
            *result = 0;
        return;
    }
    // The slot leaves the stack but stays allocated for the next Push.
    const SavedState& slot = *m_saved[--m_depth];
    m_state.CopyParts(slot.m_state, slot.m_mask, slot.m_options);
    // CopyParts writes the fields directly and bypasses SetCamera and SetViewport, so the work
    // they do besides storing is repeated here: without it the cached matrix and the own device's
    // size would belong to the popped state.
    if (slot.m_mask & (QGxState::kCamera | QGxState::kViewport)) {
        InvalidateMappings();
        m_ownDevice->SetRect(m_state.m_viewport);
    }
    if (result)
        *result = 1;
    // Called last, so an override sees the restored state.
    OnStateRestored(slot.m_mask, slot.m_options);
}

void QGxDrawTarget::OnStateRestored(std::uint32_t, std::uint32_t) {}
std::int32_t QGxDrawTarget::GetPushDepth() const { return m_depth; }
const QGxDrawState& QGxDrawTarget::GetState() const { return m_state; }

// ---- Colour and material ----

void QGxDrawTarget::SetColor(const QGxColor& color) {
    m_state.m_color = color;
    m_state.m_colorEnabled = true;
}
QGxColor QGxDrawTarget::GetColor() const { return m_state.m_color; }
bool QGxDrawTarget::IsColorEnabled() const { return m_state.m_colorEnabled; }
void QGxDrawTarget::SetMaterial(const QGxMaterial& material) {
    m_state.m_material = material;
    m_state.m_colorEnabled = false;
}
QGxMaterial QGxDrawTarget::GetMaterial() const { return m_state.m_material; }
// Storing the material does not switch it on; EnableBackfaceMaterial does that.
void QGxDrawTarget::SetBackfaceMaterial(const QGxMaterial& material) { m_state.m_backfaceMaterial = material; }
QGxMaterial QGxDrawTarget::GetBackfaceMaterial() const { return m_state.m_backfaceMaterial; }
void QGxDrawTarget::EnableBackfaceMaterial(bool on) { m_state.m_backfaceMaterialEnabled = on; }
bool QGxDrawTarget::IsBackfaceMaterialEnabled() const { return m_state.m_backfaceMaterialEnabled; }
void QGxDrawTarget::EnableTransparency(bool on) { m_state.m_transparency = on; }
bool QGxDrawTarget::IsTransparencyEnabled() const { return m_state.m_transparency; }
void QGxDrawTarget::SetBlendFunction(std::int32_t source, std::int32_t destination) {
    m_state.m_blendSource = source;
    m_state.m_blendDestination = destination;
}
void QGxDrawTarget::GetBlendFunction(std::int32_t& source, std::int32_t& destination) const {
    source = m_state.m_blendSource;
    destination = m_state.m_blendDestination;
}
void QGxDrawTarget::EnableLighting(bool on) { m_state.m_lighting = on; }
bool QGxDrawTarget::IsLightingEnabled() const { return m_state.m_lighting; }

// Lights are packed at the front of the array, with their handles at the same indices. When all
// places are taken the light is refused with -1. Handles come from a counter that Pop does not
// wind back, so a handle is not given out twice.
std::int32_t QGxDrawTarget::AddLight(const QGxLight& light) {
    if (m_state.m_lightCount >= kQGxMaxLights)
        return -1;
    const std::int32_t handle = m_state.m_nextLightHandle++;
    m_state.m_lights[m_state.m_lightCount] = light;
    m_state.m_lightHandles[m_state.m_lightCount] = handle;
    ++m_state.m_lightCount;
    return handle;
}

bool QGxDrawTarget::RemoveLight(std::int32_t handle) {
    for (std::int32_t i = 0; i < m_state.m_lightCount; ++i) {
        if (m_state.m_lightHandles[i] != handle)
            continue;
        // Later lights and their handles move down together, keeping the array packed and in
        // order: removing 2 from handles 1, 2, 3 leaves 1, 3. What remains past the count is not
        // read.
        for (std::int32_t j = i + 1; j < m_state.m_lightCount; ++j) {
            m_state.m_lights[j - 1] = m_state.m_lights[j];
            m_state.m_lightHandles[j - 1] = m_state.m_lightHandles[j];
        }
        --m_state.m_lightCount;
        return true;
    }
    return false;
}

std::int32_t QGxDrawTarget::GetActiveLights() const { return m_state.m_lightCount; }
// Takes a position, not a handle. The pointer leads into the live state, so RemoveLight or Pop can
// put another light behind it.
const QGxLight* QGxDrawTarget::GetLight(std::int32_t index) const {
    return index >= 0 && index < m_state.m_lightCount ? &m_state.m_lights[index] : nullptr;
}
void QGxDrawTarget::EnableFog(bool on) { m_state.m_fog = on; }
bool QGxDrawTarget::IsFogEnabled() const { return m_state.m_fog; }

// ---- Lines, markers, text ----

void QGxDrawTarget::SetLineStyle(const QGxLineStyle& style) { m_state.m_lineStyle = style; }
QGxLineStyle QGxDrawTarget::GetLineStyle() const { return m_state.m_lineStyle; }
// Marker and text styles are held as bare pointers, also in pushed state, so a style must outlive
// its use here and any Push that saved it.
void QGxDrawTarget::SetMarkerStyle(QGxMarkerStyle* style) { m_state.m_markerStyle = style; }
QGxMarkerStyle* QGxDrawTarget::GetMarkerStyle() const { return m_state.m_markerStyle; }
void QGxDrawTarget::SetTextStyle(QGxTextStyle* style) { m_state.m_textStyle = style; }
QGxTextStyle* QGxDrawTarget::GetTextStyle() const { return m_state.m_textStyle; }
bool QGxDrawTarget::IsReorderedText() const { return m_state.m_reorderedText; }
bool QGxDrawTarget::IsComplexText() const { return m_state.m_complexText; }

// ---- Depth, culling, clipping ----

void QGxDrawTarget::SetFaceCulling(std::int32_t mode) { m_state.m_cullFace = mode; }
std::int32_t QGxDrawTarget::GetFaceCulling() const { return m_state.m_cullFace; }
void QGxDrawTarget::EnableDepthTest(bool on) { m_state.m_depthTest = on; }
bool QGxDrawTarget::IsDepthTestEnabled() const { return m_state.m_depthTest; }
void QGxDrawTarget::EnableDepthModify(bool on) { m_state.m_depthWrite = on; }
bool QGxDrawTarget::IsDepthModifyEnabled() const { return m_state.m_depthWrite; }
void QGxDrawTarget::SetDepthFunction(std::int32_t function) { m_state.m_depthFunction = function; }
std::int32_t QGxDrawTarget::GetDepthFunction() const { return m_state.m_depthFunction; }
void QGxDrawTarget::SetDepthPriority(std::int32_t priority) { m_state.m_depthPriority = priority; }
std::int32_t QGxDrawTarget::GetDepthPriority() const { return m_state.m_depthPriority; }
// Both values are stored as given, without clamping or ordering.
void QGxDrawTarget::SetDepthRange(float nearDepth, float farDepth) {
    m_state.m_depthNear = nearDepth;
    m_state.m_depthFar = farDepth;
}
void QGxDrawTarget::GetDepthRange(float& nearDepth, float& farDepth) const {
    nearDepth = m_state.m_depthNear;
    farDepth = m_state.m_depthFar;
}
void QGxDrawTarget::SetDepthOffset(float factor, float units) {
    m_state.m_depthOffsetFactor = factor;
    m_state.m_depthOffsetUnits = units;
}
void QGxDrawTarget::GetDepthOffset(float& factor, float& units) const {
    factor = m_state.m_depthOffsetFactor;
    units = m_state.m_depthOffsetUnits;
}
void QGxDrawTarget::SetDrawTo(std::int32_t drawTo) { m_state.m_drawTo = drawTo; }
std::int32_t QGxDrawTarget::GetDrawTo() const { return m_state.m_drawTo; }
void QGxDrawTarget::EnableClipping(bool on) { m_state.m_clipping = on; }
bool QGxDrawTarget::IsClippingEnabled() const { return m_state.m_clipping; }
// Setting the region does not turn clipping on; EnableClipping is separate.
void QGxDrawTarget::SetClipRegion(const CRect& region) { m_state.m_clipRegion = region; }
CRect QGxDrawTarget::GetClipRegion() const { return m_state.m_clipRegion; }

// ---- Slicing ----

std::int32_t QGxDrawTarget::AddSlicingPlane(const BqGePlane& plane) {
    // The first free slot is taken, and -1 is returned when there is none. The handle counter lies
    // outside the pushed state, so Pop does not make old handles come round again.
    for (QGxSlicingPlane& slot : m_state.m_slicingPlanes) {
        if (slot.m_handle != -1)
            continue;
        slot.m_handle = m_nextSlicingHandle++;
        slot.m_plane = plane;
        // The plane arrives in model space and is fixed in world space by the modeling matrix of
        // this moment; later matrix changes do not move it.
        slot.m_plane.transformBy(m_state.m_modelingMatrix);
        return slot.m_handle;
    }
    return -1;
}

bool QGxDrawTarget::RemoveSlicingPlane(std::int32_t handle) {
    // Free slots carry -1, so without this test removing -1 would match one and report success.
    if (handle == -1)
        return false;
    for (QGxSlicingPlane& slot : m_state.m_slicingPlanes) {
        if (slot.m_handle != handle)
            continue;
        // A default slot has handle -1 and is free again. Unlike the lights, the other planes stay
        // where they are.
        slot = QGxSlicingPlane();
        return true;
    }
    return false;
}

void QGxDrawTarget::EnableSlicing(bool on) { m_state.m_slicing = on; }
bool QGxDrawTarget::IsSlicingEnabled() const { return m_state.m_slicing; }

std::int32_t QGxDrawTarget::GetActiveSlicingPlanes(std::vector<BqGePlane>& planes) const {
    // With slicing off no plane is active, even if some are defined.
    if (!m_state.m_slicing)
        return 0;
    std::int32_t n = 0;
    for (const QGxSlicingPlane& slot : m_state.m_slicingPlanes) {
        if (slot.m_handle == -1)
            continue;
        // Planes are appended to what the caller's vector already holds; the return value counts
        // just those added.
        planes.push_back(slot.m_plane);
        ++n;
    }
    return n;
}

void QGxDrawTarget::FlushBatch() {}

std::int32_t QGxDrawTarget::TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max) const {
    // Returns 1 for a box that is wholly kept, -1 for one that a plane cuts away entirely and 0
    // for one that is undecided. An inverted box has no extent to test and is undecided.
    if (min.x > max.x || min.y > max.y || min.z > max.z)
        return 0;
    if (!m_state.m_slicing)
        return 1;
    BqGePoint3d corners[8];
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i pick the corner: i = 5 is binary 101 and takes max.x, min.y and
        // max.z. Each corner is transformed by itself, because a rotated box is no longer aligned
        // with the world axes that the planes live in.
        corners[i].set(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
        corners[i].transformBy(m_state.m_modelingMatrix);
    }
    bool straddles = false;
    for (const QGxSlicingPlane& slot : m_state.m_slicingPlanes) {
        if (slot.m_handle == -1)
            continue;
        // Counts the corners on the kept side, a corner on the plane included. A box is convex, so
        // no kept corner means nothing of it is kept.
        int kept = 0;
        for (const BqGePoint3d& c : corners)
            if (slot.m_plane.signedDistanceTo(c) >= 0.0)
                ++kept;
        if (kept == 0)
            return -1;
        // The loop goes on after a straddle, because a later plane may still reject the whole box.
        if (kept < 8)
            straddles = true;
    }
    return straddles ? 0 : 1;
}

// ---- Textures ----

namespace {
// Finds the slot of a channel, or claims the first free one when `create` is set. The whole array
// is searched for a match before a free slot is used, so a channel does not end up in two slots.
QGxTextureUnit* FindUnit(QGxDrawState& state, std::int32_t channel, bool create) {
    QGxTextureUnit* free = nullptr;
    for (QGxTextureUnit& unit : state.m_textures) {
        if (unit.m_channel == channel)
            return &unit;
        if (!free && unit.m_channel == -1)
            free = &unit;
    }
    // Null means the channel has no slot and none was wanted or free; callers then leave the state
    // as it is.
    if (!create || !free)
        return nullptr;
    *free = QGxTextureUnit();
    free->m_channel = channel;
    return free;
}
const QGxTextureUnit* FindUnit(const QGxDrawState& state, std::int32_t channel) {
    for (const QGxTextureUnit& unit : state.m_textures)
        if (unit.m_channel == channel)
            return &unit;
    return nullptr;
}
} // namespace

void QGxDrawTarget::EnableTexture(bool on, QGxImage* image, bool decal) {
    // Channel 0 gets a slot even when switched off, because the decal flag is stored there.
    if (QGxTextureUnit* unit = FindUnit(m_state, 0, true)) {
        // Asking for a texture without an image leaves it disabled. Switching off drops the image
        // but keeps the matrix for the next time.
        unit->m_enabled = on && image;
        unit->m_image = on ? image : nullptr;
        unit->m_decal = decal;
    }
}

void QGxDrawTarget::EnableTexture(std::int32_t channel, bool on, QGxImage* image) {
    // A slot is claimed just when switching on, so turning off an unknown channel does not use one
    // up.
    if (QGxTextureUnit* unit = FindUnit(m_state, channel, on)) {
        unit->m_enabled = on && image;
        unit->m_image = on ? image : nullptr;
    }
}

bool QGxDrawTarget::IsTextureEnabled(std::int32_t channel) const {
    const QGxTextureUnit* unit = FindUnit(m_state, channel);
    return unit && unit->m_enabled;
}

QGxImage* QGxDrawTarget::GetTextureImage(std::int32_t channel) const {
    const QGxTextureUnit* unit = FindUnit(m_state, channel);
    // The image is reported only while the channel is enabled.
    return unit && unit->m_enabled ? unit->m_image : nullptr;
}

void QGxDrawTarget::SetTextureMatrix(const BqGeMatrix3d& matrix) { SetTextureMatrix(0, matrix); }

void QGxDrawTarget::SetTextureMatrix(std::int32_t channel, const BqGeMatrix3d& matrix) {
    // Claims a slot if needed, so a matrix may be set before its texture: EnableTexture then finds
    // the same slot and keeps the matrix.
    if (QGxTextureUnit* unit = FindUnit(m_state, channel, true))
        unit->m_matrix = matrix;
}

BqGeMatrix3d QGxDrawTarget::GetTextureMatrix(std::int32_t channel) const {
    const QGxTextureUnit* unit = FindUnit(m_state, channel);
    // A channel without a slot reads as the default matrix.
    return unit ? unit->m_matrix : BqGeMatrix3d();
}

void QGxDrawTarget::SetTextureCoordinateSet(std::int32_t set) { m_state.m_texCoordSet = set; }
std::int32_t QGxDrawTarget::GetTextureCoordinateSet() const { return m_state.m_texCoordSet; }

// ---- Mask ----

bool QGxDrawTarget::BeginMask() { return false; }
// Resets the mask function even though BeginMask refused, so a caller that pairs the two
// regardless ends with the mask ignored.
void QGxDrawTarget::EndMask() { m_state.m_maskFunction = eMaskIgnore; }
void QGxDrawTarget::SetMaskFunc(std::int32_t function) { m_state.m_maskFunction = function; }
std::int32_t QGxDrawTarget::GetMaskFunc() const { return m_state.m_maskFunction; }

// ---- Transforms, cameras, viewport ----

BqGeMatrix3d QGxDrawTarget::GetModelingMatrix() const { return m_state.m_modelingMatrix; }
// The cached matrix starts from world space, so a new modeling matrix does not make it stale.
void QGxDrawTarget::SetModelingMatrix(const BqGeMatrix3d& matrix) { m_state.m_modelingMatrix = matrix; }
const QGxWorldCamera& QGxDrawTarget::GetDirectCamera() const { return m_state.m_camera; }
// Without tiling the direct camera is the full one, and m_fullCamera may hold an old value.
const QGxWorldCamera& QGxDrawTarget::GetFullDirectCamera() const {
    return m_state.m_tileCount > 1 ? m_state.m_fullCamera : m_state.m_camera;
}

void QGxDrawTarget::SetCamera(const QGxCamera& camera) {
    // The argument is a plain camera, so just that base part of the world camera is assigned.
    static_cast<QGxCamera&>(m_state.m_camera) = camera;
    InvalidateMappings();
}

std::int32_t QGxDrawTarget::GetNumberOfTiles() const { return m_state.m_tileCount; }

void QGxDrawTarget::SetTiling(std::int32_t tileCount, const QGxCamera& fullCamera, const CRect& fullExtent) {
    // Counts below 1 mean untiled. The tile's own camera and viewport are not touched here: they
    // come from SetCamera and SetViewport, which is why the cached mapping stays valid.
    m_state.m_tileCount = std::max(tileCount, 1);
    static_cast<QGxCamera&>(m_state.m_fullCamera) = fullCamera;
    m_state.m_fullViewport = fullExtent;
}

void QGxDrawTarget::AdjustCameraForTile(QGxCamera& camera, const CRect& viewport) const {
    // Without tiling the camera is returned as it came, with no fitting to the viewport either.
    if (GetNumberOfTiles() <= 1)
        return;
    // The tile's field is a window of the full camera's field; the same window of `camera`'s field is
    // what the tile shows of it.
    const CRect full = GetFullViewportExtent();
    // All three fields are compared as fitted, since that is what is shown: the full camera and
    // `camera` to the full extent, the tile to its own viewport.
    const Frame whole = MakeFrame(GetFullDirectCamera(), full);
    const Frame tile = MakeFrame(GetDirectCamera(), GetViewport());
    const Frame own = MakeFrame(camera, full);
    // Carries a position over by its fraction of the span. With a full field of -2 to 2, a tile
    // from 0 to 2 and an own field of -10 to 10, the left edge is -10 + 2/4 * 20 = 0 and the right
    // edge -10 + 4/4 * 20 = 10.
    const auto window = [](double at, double from, double to, double ownFrom, double ownTo) {
        return ownFrom + (at - from) / (to - from) * (ownTo - ownFrom);
    };
    double left = window(tile.left, whole.left, whole.right, own.left, own.right);
    double right = window(tile.right, whole.left, whole.right, own.left, own.right);
    double bottom = window(tile.bottom, whole.bottom, whole.top, own.bottom, own.top);
    double top = window(tile.top, whole.bottom, whole.top, own.bottom, own.top);
    // Drawn into a viewport of another shape than the tile's, the window is widened about its centre.
    const double width = viewport.Width() > 0 ? viewport.Width() : 1.0;
    const double height = viewport.Height() > 0 ? viewport.Height() : 1.0;
    // The fit reads the camera's stored field, so the window has to be stored before it and the
    // fitted result stored again after.
    camera.SetFieldOfView(left, right, bottom, top);
    camera.GetFittedFieldOfView(width / height, left, right, bottom, top);
    camera.SetFieldOfView(left, right, bottom, top);
}

CRect QGxDrawTarget::GetViewport() const { return m_state.m_viewport; }

void QGxDrawTarget::SetViewport(const CRect& viewport) {
    m_state.m_viewport = viewport;
    // Untiled, the full extent follows the viewport; with tiles it keeps what SetTiling gave.
    if (m_state.m_tileCount <= 1)
        m_state.m_fullViewport = viewport;
    m_ownDevice->SetRect(viewport);
    InvalidateMappings();
}

CRect QGxDrawTarget::GetFullViewportExtent() const {
    return m_state.m_tileCount > 1 ? m_state.m_fullViewport : m_state.m_viewport;
}

void QGxDrawTarget::InvalidateMappings() { m_mappingsValid = false; }

void QGxDrawTarget::UpdateMappings() const {
    // The matrix is built on first use after a change. Code that alters the camera or viewport
    // without their setters has to call InvalidateMappings, as Pop does.
    if (m_mappingsValid)
        return;
    const CRect& vp = m_state.m_viewport;
    // An empty side counts as one pixel, the same rule as in MakeFrame, so both ways of mapping
    // use one aspect.
    const double w = vp.Width() > 0 ? vp.Width() : 1.0;
    const double h = vp.Height() > 0 ? vp.Height() : 1.0;
    // The viewing matrix acts first and the projection second; the order of the factors matters.
    m_worldToClip = m_state.m_camera.GetProjectionMatrix(w / h) * m_state.m_camera.GetViewingMatrix();
    m_mappingsValid = true;
}

BqGeMatrix3d QGxDrawTarget::GetWorldToClip() const {
    UpdateMappings();
    return m_worldToClip;
}

BqGePoint3d QGxDrawTarget::WorldToDevice(const BqGePoint3d& world) const {
    // For the default camera and a 100 by 100 viewport at the origin, world (0.5, 0.5, 0) has view
    // z -5.5. It lands at x = 1.5 / 2 * 100 = 75, y = 0.5 / 2 * 100 = 25 and depth (-5.5 + 1) / -9
    // = 0.5.
    const QGxCamera& camera = m_state.m_camera;
    const Frame f = MakeFrame(camera, m_state.m_viewport);
    BqGePoint3d v = world;
    v.transformBy(camera.GetViewingMatrix());
    double sx = v.x, sy = v.y, depth = 0.0;
    if (camera.IsPerspective()) {
        const double d = camera.GetDistance();
        // The field is measured at the target distance d, so offsets shrink by d / w: with d = 10,
        // a point 20 in front of the eye appears at half its offset.
        const double w = SafeDivisor(-v.z);
        sx = v.x * d / w;
        sy = v.y * d / w;
        double n = 0, fa = 0;
        camera.GetPerspectiveDepths(n, fa);
        // Depth is not linear in distance. With n = 1 and fa = 10, w = 1 gives 0, w = 2 gives
        // about 0.56 and w = 10 gives 1. Equal limits leave it 0.
        if (fa > n)
            depth = fa / (fa - n) * (1.0 - n / w);
    } else {
        // Both limits are signed view z values, so near -1 and far -10 give a range of -9 and a
        // depth that grows away from the eye.
        const double range = camera.GetFarZ() - camera.GetNearZ();
        if (range != 0.0)
            depth = (v.z - camera.GetNearZ()) / range;
    }
    // View y points up and device y points down, so y is measured from the top of the field.
    return {f.originX + (sx - f.left) / (f.right - f.left) * f.width,
            f.originY + (f.top - sy) / (f.top - f.bottom) * f.height, depth};
}

BqGePoint3d QGxDrawTarget::DeviceToWorld(const BqGePoint3d& device) const {
    const QGxCamera& camera = m_state.m_camera;
    const Frame f = MakeFrame(camera, m_state.m_viewport);
    // Reverses WorldToDevice step by step: pixels to field position, depth to view z, then view to
    // world.
    const double sx = f.left + (device.x - f.originX) / f.width * (f.right - f.left);
    const double sy = f.top - (device.y - f.originY) / f.height * (f.top - f.bottom);
    BqGePoint3d v;
    if (camera.IsPerspective()) {
        // An eye that sits on its target has distance 0, which the division below could not take.
        const double d = std::max(camera.GetDistance(), 1e-300);
        double n = 0, fa = 0;
        camera.GetPerspectiveDepths(n, fa);
        double w = n;
        // The depth formula of WorldToDevice solved for w. With n = 1 and fa = 10, depth 0.5 gives
        // 1 / (1 - 0.45), about 1.82. Without a usable range the point is put at the near
        // distance.
        if (fa > n)
            w = n / SafeDivisor(1.0 - device.z * (fa - n) / fa);
        // Undoes the scaling by d / w. The z is negative because the eye looks down -z.
        v.set(sx * w / d, sy * w / d, -w);
    } else {
        v.set(sx, sy, camera.GetNearZ() + device.z * (camera.GetFarZ() - camera.GetNearZ()));
    }
    v.transformBy(camera.GetViewingMatrix().inverse());
    return v;
}

BqGePoint3d QGxDrawTarget::ModelToDevice(const BqGePoint3d& model) const {
    // The modeling matrix applies first, since WorldToDevice expects world space.
    BqGePoint3d world = model;
    world.transformBy(m_state.m_modelingMatrix);
    return WorldToDevice(world);
}

BqGePoint3d QGxDrawTarget::DeviceToModel(const BqGePoint3d& device) const {
    BqGePoint3d model = DeviceToWorld(device);
    // The inverses run in the opposite order to ModelToDevice: back to the world first, then to
    // the model.
    model.transformBy(m_state.m_modelingMatrix.inverse());
    return model;
}

double QGxDrawTarget::ModelToDevice(double length, double distance) const {
    const QGxCamera& camera = m_state.m_camera;
    const Frame f = MakeFrame(camera, m_state.m_viewport);
    // The width alone sets the scale, as the fitted field has the viewport's shape. A field 2
    // units wide on 100 pixels gives 50 pixels per unit.
    double pixelsPerUnit = f.width / (f.right - f.left);
    if (camera.IsPerspective()) {
        const double d = camera.GetDistance();
        // The sign of the distance is ignored; 0 or a non-finite value means the target distance,
        // where the field is measured. At twice that distance, 50 pixels per unit become 25.
        const double at = distance != 0.0 && std::isfinite(distance) ? std::fabs(distance) : d;
        pixelsPerUnit *= d / SafeDivisor(at);
    }
    return length * m_state.m_modelingMatrix.scale() * pixelsPerUnit;
}

double QGxDrawTarget::DeviceToModel(double length, double distance) const {
    // Length maps linearly, so the size of one unit is enough to invert it.
    const double perUnit = ModelToDevice(1.0, distance);
    // Written as a negated test so that NaN is caught too. The 0 tells callers there is no usable
    // scale; the curve tolerance falls back to the curve's size on it.
    if (!(std::fabs(perUnit) > 0.0) || !std::isfinite(perUnit))
        return 0.0;
    return length / perUnit;
}

// ---- Drawing: the base makes no pixels ----

void QGxDrawTarget::BeginDraw() {}
void QGxDrawTarget::EndDraw() {}
void QGxDrawTarget::BeginMultiPass() {}
void QGxDrawTarget::EndMultiPass() {}
// No list is recorded: the handle is 0 and DrawList answers false, so a caller can tell that
// nothing was replayed.
std::int32_t QGxDrawTarget::BeginList() { return 0; }
void QGxDrawTarget::EndList() {}
bool QGxDrawTarget::DrawList(std::int32_t) { return false; }
void QGxDrawTarget::DeleteList(std::int32_t) {}
void QGxDrawTarget::DrawLine(const BqGePoint3d&, const BqGePoint3d&, const QGxTexCoord2*) {}
void QGxDrawTarget::DrawLineStrip(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                                  std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) {}
void QGxDrawTarget::DrawLineSet(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                                std::span<const QGxTexCoord2>, QGxGeometryResource*) {}
void QGxDrawTarget::DrawCurve(QGxCurve&, QGxGeometryResource*) {}
void QGxDrawTarget::DrawCurve(QGxCurve2&, QGxGeometryResource*) {}
void QGxDrawTarget::DrawCurve(const BqGeCurve3d& curve, QGxGeometryResource* resource) {
    // The wrapper lives for this call with the default deviation, and points cached in it are lost
    // afterwards. Callers that draw a curve repeatedly keep a QGxCurve of their own.
    QGxCurve once(&curve);
    DrawCurve(once, resource);
}

// The double-precision forms narrow into one scratch array per thread and call the single-precision ones,
// so that a target overrides only those.
namespace {
std::span<const QGxPoint3f> Narrow(std::span<const BqGePoint3d> points) {
    // The returned span points into this array and holds until the next Narrow on the same thread.
    // A single-precision override that calls a double-precision form while still reading its
    // points would overwrite them. The storage is kept between calls, so it grows to the largest
    // request.
    thread_local std::vector<QGxPoint3f> narrowed;
    narrowed.clear();
    narrowed.reserve(points.size());
    // Floats carry 24 significant bits, so large coordinates lose detail: 16777217 becomes
    // 16777216.
    for (const BqGePoint3d& p : points)
        narrowed.emplace_back(p);
    return narrowed;
}
} // namespace

// Only the points need narrowing; the other arrays pass through. The type of the narrowed span
// selects the single-precision overload, so this does not call itself.
void QGxDrawTarget::DrawLineStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                  std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                  std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    DrawLineStrip(Narrow(points), normals, colors, texCoords, lengths, resource);
}
void QGxDrawTarget::DrawLineSet(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                QGxGeometryResource* resource) {
    DrawLineSet(Narrow(points), normals, colors, texCoords, resource);
}
void QGxDrawTarget::DrawTriangles(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                  std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                  QGxGeometryResource* resource) {
    DrawTriangles(Narrow(points), normals, colors, texCoords, resource);
}
void QGxDrawTarget::DrawTriStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                 std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                 std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    DrawTriStrip(Narrow(points), normals, colors, texCoords, lengths, resource);
}
void QGxDrawTarget::DrawTriFan(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                               std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                               std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    DrawTriFan(Narrow(points), normals, colors, texCoords, lengths, resource);
}
void QGxDrawTarget::DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                                    std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                                    std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                                    std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                                    std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                                    std::span<const std::uint32_t> texCoordIndices, std::int32_t strip,
                                    std::int32_t first, std::int32_t count, QGxGeometryResource* resource) {
    // Narrowing keeps the number and order of the points, so the index lists still fit.
    DrawIndexedMesh(style, Narrow(points), coordIndices, normals, normalIndices, normalBinding, colors, colorIndices,
                    colorBinding, texCoords, texCoordIndices, strip, first, count, resource);
}
void QGxDrawTarget::DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                                    std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                    std::int32_t first, std::int32_t count, QGxGeometryResource* resource) {
    DrawIndexedMesh(style, Narrow(points), indices, normals, colors, texCoords, first, count, resource);
}

namespace {
// A style holds the primitive kind in its low bits and the fill mode shifted up by 8. Line meshes
// carry no fill mode.
constexpr std::uint32_t kFilledTriangles = QGxDrawTarget::eTriangles | (QGxDrawTarget::eFilled << 8);
constexpr std::uint32_t kLines = QGxDrawTarget::eLines;
} // namespace

void QGxDrawTarget::DrawTriMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                                QGxGeometryResource* resource) {
    // Triangle and line meshes differ just in the style they pass, so both reach an override of
    // DrawIndexedMesh.
    DrawIndexedMesh(kFilledTriangles, points, indices, normals, colors, texCoords, first, count, resource);
}
void QGxDrawTarget::DrawTriMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                                std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                                QGxGeometryResource* resource) {
    DrawTriMesh(Narrow(points), indices, normals, colors, texCoords, first, count, resource);
}
void QGxDrawTarget::DrawLineMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                 std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                 std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                                 QGxGeometryResource* resource) {
    DrawIndexedMesh(kLines, points, indices, normals, colors, texCoords, first, count, resource);
}
void QGxDrawTarget::DrawLineMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                                 std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                 std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                                 QGxGeometryResource* resource) {
    DrawLineMesh(Narrow(points), indices, normals, colors, texCoords, first, count, resource);
}
void QGxDrawTarget::DrawTriangles(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                                  std::span<const QGxTexCoord2>, QGxGeometryResource*) {}
void QGxDrawTarget::DrawTriStrip(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                                 std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) {}
void QGxDrawTarget::DrawTriFan(std::span<const QGxPoint3f>, std::span<const QGxVector3f>, std::span<const QGxColor>,
                               std::span<const QGxTexCoord2>, std::span<const std::int32_t>, QGxGeometryResource*) {}
void QGxDrawTarget::DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                                    std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                    std::int32_t first, std::int32_t count, QGxGeometryResource* resource) {
    // Expands the short form to the general one: no separate index lists for normals, colours or
    // texture coordinates, normals and colours bound per vertex, and strip 0.
    DrawIndexedMesh(style, points, indices, normals, {}, ePerVertexNormals, colors, {}, ePerVertexColors, texCoords, {},
                    0, first, count, resource);
}
// The end of the path for both mesh kinds and the short indexed form, so a target that overrides
// this one receives them all.
void QGxDrawTarget::DrawIndexedMesh(std::uint32_t, std::span<const QGxPoint3f>, std::span<const std::uint32_t>,
                                    std::span<const QGxVector3f>, std::span<const std::uint32_t>, std::int32_t,
                                    std::span<const QGxColor>, std::span<const std::uint32_t>, std::int32_t,
                                    std::span<const QGxTexCoord2>, std::span<const std::uint32_t>, std::int32_t,
                                    std::int32_t, std::int32_t, QGxGeometryResource*) {}
void QGxDrawTarget::DrawMarker2D(const BqGePoint3d&, std::int32_t, float, bool) {}
void QGxDrawTarget::DrawMarkers2D(std::span<const QGxPoint3f>, std::span<const std::uint32_t>, std::int32_t, float,
                                  bool) {}
void QGxDrawTarget::DrawMarker3D(const BqGePoint3d&, const BqGePlane&, std::int32_t, float) {}
void QGxDrawTarget::DrawText2D(const BqGePoint3d&, const WBxString16&, bool) {}
void QGxDrawTarget::DrawText3D(const WBxString16&) {}
void QGxDrawTarget::DrawImage2D(const BqGePoint3d&, QGxImage*, double) {}
void QGxDrawTarget::DrawOffscreen(QGxOffScreen* offScreen, const CRect& rect) {
    // Capture comes before the image, scale and source rectangle are read. If there is nothing to
    // capture, nothing is drawn.
    if (!offScreen || !offScreen->Capture())
        return;
    // An empty rectangle means the place the picture was taken from. Only the top-left corner is
    // used; the size follows from the image and the scale.
    const CRect& at = rect.IsRectEmpty() ? offScreen->GetSourceRect() : rect;
    // A picture captured at scale 2 is drawn at 0.5, back to its original size. A scale that is
    // not positive counts as 1.
    const double scale = offScreen->GetScale() > 0.0f ? 1.0 / offScreen->GetScale() : 1.0;
    // Set up before the matrix is replaced, so that the caller's modeling matrix is the one saved.
    const QGxStateScope saved(this, QGxState::kModelingMatrix);
    SetModelingMatrix(BqGeMatrix3d());
    // DeviceToWorld gives a world point, which the default modeling matrix set above lets
    // DrawImage2D take as a model point. Depth 0 puts it at the near limit.
    DrawImage2D(DeviceToWorld(BqGePoint3d(at.left, at.top, 0.0)), &offScreen->GetImage(), scale);
}

void QGxDrawTarget::DrawImage3D(const BqGePoint3d&, const BqGeVector3d&, const BqGeVector3d&, QGxImage*) {}

// Logical contexts have no effect here, so applying and unapplying one leaves the state as it was.
void QGxDrawTarget::ApplyLogicalContext(QGxLogicalContext*) {}
void QGxDrawTarget::UnApplyLogicalContext(QGxLogicalContext*) {}
void QGxDrawTarget::ApplyLogicalContext(EPredefinedContext) {}
