/*
 * Passes draw-target calls on to another target held in m_target, and falls back to the
 * QGxDrawTarget implementation when there is none. Each method tests the binding afresh, so a
 * change of m_target takes effect from the next call. Arguments and results go through unchanged,
 * and no state is copied between the two objects: settings made while bound go to the bound
 * target, and settings made while unbound go to this object's base part. Calls that belong
 * together, such as pushes and pops or begins and ends, therefore need the same binding
 * throughout.
 */
#include "qg/DrawTargetSurrogate.h"

// With a plain target, surrogate A and surrogate B pushed on a stack in that order, B is bound to
// A and A to the plain target. A call on B then passes through A and ends at the plain target.
QGxFactory* QGxDrawTargetSurrogate::GetFactory() const {
    if (m_target)
        return m_target->GetFactory();
    // The class qualifier selects the base implementation directly; an unqualified call would come
    // back into this function and never end.
    return QGxDrawTarget::GetFactory();
}

// Attaching through a bound surrogate attaches the target below, and this object's base part is
// not told of the display.
bool QGxDrawTargetSurrogate::Attach(QGxDisplay* display) {
    if (m_target)
        return m_target->Attach(display);
    return QGxDrawTarget::Attach(display);
}

// Asks the same object that Attach reaches, so once a target is set its answer replaces that of
// any display attached here earlier.
QGxDisplay* QGxDrawTargetSurrogate::GetDisplay() const {
    if (m_target)
        return m_target->GetDisplay();
    return QGxDrawTarget::GetDisplay();
}

// An unbound surrogate is not reported as unusable outright; the base class gives the answer then.
bool QGxDrawTargetSurrogate::IsUsable() const {
    if (m_target)
        return m_target->IsUsable();
    return QGxDrawTarget::IsUsable();
}

// Not const, unlike GetDisplay, so it can't be called through a const surrogate. The pointer
// reflects the current binding and has to be fetched again after a rebind.
QGxDevice* QGxDrawTargetSurrogate::GetDevice() {
    if (m_target)
        return m_target->GetDevice();
    return QGxDrawTarget::GetDevice();
}

// The returned pointer allows writing, so a change made through it reaches whatever settings
// object the target returned; no separate copy is made here.
QGxDriverSettings* QGxDrawTargetSurrogate::GetDriverSettings() {
    if (m_target)
        return m_target->GetDriverSettings();
    return QGxDrawTarget::GetDriverSettings();
}

// The index isn't range-checked here; the object that answers decides what an unknown one means.
bool QGxDrawTargetSurrogate::GetWorkaround(std::int32_t index) const {
    if (m_target)
        return m_target->GetWorkaround(index);
    return QGxDrawTarget::GetWorkaround(index);
}

// The limit can differ from target to target, so a value cached by a caller holds for the binding
// it was read under.
std::int32_t QGxDrawTargetSurrogate::GetMaxTextureSize() const {
    if (m_target)
        return m_target->GetMaxTextureSize();
    return QGxDrawTarget::GetMaxTextureSize();
}

// `out` is handed on by reference and the result code comes back untouched, so a failure in the
// target reaches the caller as it is.
WBxResult QGxDrawTargetSurrogate::ReadPixels(QGxPixels& out) {
    if (m_target)
        return m_target->ReadPixels(out);
    return QGxDrawTarget::ReadPixels(out);
}

// Goes to the target's own overload without arguments, so which buffers are cleared is decided
// there and not by a mask made up here.
void QGxDrawTargetSurrogate::Clear() {
    if (m_target)
        m_target->Clear();
    else
        QGxDrawTarget::Clear();
}

// The value goes on unmodified, and zero is forwarded too instead of being treated as nothing to
// do.
void QGxDrawTargetSurrogate::Clear(std::uint32_t buffers) {
    if (m_target)
        m_target->Clear(buffers);
    else
        QGxDrawTarget::Clear(buffers);
}

// The depth is neither clamped nor kept here, so GetClearDepth has to ask the same object to see
// it.
void QGxDrawTargetSurrogate::SetClearDepth(float depth) {
    if (m_target)
        m_target->SetClearDepth(depth);
    else
        QGxDrawTarget::SetClearDepth(depth);
}

float QGxDrawTargetSurrogate::GetClearDepth() const {
    if (m_target)
        return m_target->GetClearDepth();
    return QGxDrawTarget::GetClearDepth();
}

// While bound, this changes the shared target, so another surrogate over the same target is
// affected too.
void QGxDrawTargetSurrogate::SetBackgroundColor(const QGxColor& color) {
    if (m_target)
        m_target->SetBackgroundColor(color);
    else
        QGxDrawTarget::SetBackgroundColor(color);
}

QGxColor QGxDrawTargetSurrogate::GetBackgroundColor() const {
    if (m_target)
        return m_target->GetBackgroundColor();
    return QGxDrawTarget::GetBackgroundColor();
}

// Saves nothing in the surrogate itself. This push concerns drawing state and is separate from
// QGxDrawTargetStack::Push, which stacks whole targets.
void QGxDrawTargetSurrogate::Push(std::uint32_t mask, std::uint32_t options) {
    if (m_target)
        m_target->Push(mask, options);
    else
        QGxDrawTarget::Push(mask, options);
}

// The pointer is passed on without being dereferenced, so whether null is accepted rests with the
// callee. A Pop needs the binding its Push had; after a rebind it would act on another object.
void QGxDrawTargetSurrogate::Pop(std::int32_t* result) {
    if (m_target)
        m_target->Pop(result);
    else
        QGxDrawTarget::Pop(result);
}

// The depth is that of the shared target, so it can be above zero before anything was pushed
// through this surrogate.
std::int32_t QGxDrawTargetSurrogate::GetPushDepth() const {
    if (m_target)
        return m_target->GetPushDepth();
    return QGxDrawTarget::GetPushDepth();
}

// The reference comes straight from the answering object, with no copy taken here. A caller that
// holds on to it across a rebind keeps looking at the earlier target's state.
const QGxDrawState& QGxDrawTargetSurrogate::GetState() const {
    if (m_target)
        return m_target->GetState();
    return QGxDrawTarget::GetState();
}

// No comparison with the current color is made, so repeated equal values each reach the target.
void QGxDrawTargetSurrogate::SetColor(const QGxColor& color) {
    if (m_target)
        m_target->SetColor(color);
    else
        QGxDrawTarget::SetColor(color);
}

QGxColor QGxDrawTargetSurrogate::GetColor() const {
    if (m_target)
        return m_target->GetColor();
    return QGxDrawTarget::GetColor();
}

bool QGxDrawTargetSurrogate::IsColorEnabled() const {
    if (m_target)
        return m_target->IsColorEnabled();
    return QGxDrawTarget::IsColorEnabled();
}

void QGxDrawTargetSurrogate::SetMaterial(const QGxMaterial& material) {
    if (m_target)
        m_target->SetMaterial(material);
    else
        QGxDrawTarget::SetMaterial(material);
}

// Returned by value: editing the copy has no effect until it is given back through SetMaterial.
QGxMaterial QGxDrawTargetSurrogate::GetMaterial() const {
    if (m_target)
        return m_target->GetMaterial();
    return QGxDrawTarget::GetMaterial();
}

// Setting the material does not switch it on at this level, since EnableBackfaceMaterial is
// forwarded as a call of its own.
void QGxDrawTargetSurrogate::SetBackfaceMaterial(const QGxMaterial& material) {
    if (m_target)
        m_target->SetBackfaceMaterial(material);
    else
        QGxDrawTarget::SetBackfaceMaterial(material);
}

// The enabled flag isn't consulted here, so the query goes through whether or not backface
// materials are on.
QGxMaterial QGxDrawTargetSurrogate::GetBackfaceMaterial() const {
    if (m_target)
        return m_target->GetBackfaceMaterial();
    return QGxDrawTarget::GetBackfaceMaterial();
}

void QGxDrawTargetSurrogate::EnableBackfaceMaterial(bool on) {
    if (m_target)
        m_target->EnableBackfaceMaterial(on);
    else
        QGxDrawTarget::EnableBackfaceMaterial(on);
}

bool QGxDrawTargetSurrogate::IsBackfaceMaterialEnabled() const {
    if (m_target)
        return m_target->IsBackfaceMaterialEnabled();
    return QGxDrawTarget::IsBackfaceMaterialEnabled();
}

// Nothing is counted here: after two calls with true, a single call with false is forwarded like
// any other, so nested users have to restore the flag themselves.
void QGxDrawTargetSurrogate::EnableTransparency(bool on) {
    if (m_target)
        m_target->EnableTransparency(on);
    else
        QGxDrawTarget::EnableTransparency(on);
}

bool QGxDrawTargetSurrogate::IsTransparencyEnabled() const {
    if (m_target)
        return m_target->IsTransparencyEnabled();
    return QGxDrawTarget::IsTransparencyEnabled();
}

// Source comes before destination here and in GetBlendFunction. Both are plain integers, so an
// exchanged pair would still compile.
void QGxDrawTargetSurrogate::SetBlendFunction(std::int32_t source, std::int32_t destination) {
    if (m_target)
        m_target->SetBlendFunction(source, destination);
    else
        QGxDrawTarget::SetBlendFunction(source, destination);
}

// The caller's own variables are bound straight through to the callee; what they hold afterwards
// is entirely its doing.
void QGxDrawTargetSurrogate::GetBlendFunction(std::int32_t& source, std::int32_t& destination) const {
    if (m_target)
        m_target->GetBlendFunction(source, destination);
    else
        QGxDrawTarget::GetBlendFunction(source, destination);
}

// No light is added or removed along with the flag at this level; that goes through AddLight and
// RemoveLight.
void QGxDrawTargetSurrogate::EnableLighting(bool on) {
    if (m_target)
        m_target->EnableLighting(on);
    else
        QGxDrawTarget::EnableLighting(on);
}

bool QGxDrawTargetSurrogate::IsLightingEnabled() const {
    if (m_target)
        return m_target->IsLightingEnabled();
    return QGxDrawTarget::IsLightingEnabled();
}

// The handle is issued by whichever object took the light. If a light is added while unbound and a
// target is set afterwards, RemoveLight offers the handle to a target that did not issue it.
std::int32_t QGxDrawTargetSurrogate::AddLight(const QGxLight& light) {
    if (m_target)
        return m_target->AddLight(light);
    return QGxDrawTarget::AddLight(light);
}

// When the target returns false, the base class is not tried as a second chance; the caller gets
// that false.
bool QGxDrawTargetSurrogate::RemoveLight(std::int32_t handle) {
    if (m_target)
        return m_target->RemoveLight(handle);
    return QGxDrawTarget::RemoveLight(handle);
}

std::int32_t QGxDrawTargetSurrogate::GetActiveLights() const {
    if (m_target)
        return m_target->GetActiveLights();
    return QGxDrawTarget::GetActiveLights();
}

// Takes an index where RemoveLight takes a handle; this layer converts neither into the other and
// does not check the index.
const QGxLight* QGxDrawTargetSurrogate::GetLight(std::int32_t index) const {
    if (m_target)
        return m_target->GetLight(index);
    return QGxDrawTarget::GetLight(index);
}

// A setting made through the surrogate is not undone here when the surrogate goes away, as the old
// value isn't recorded. Callers who need it back read IsFogEnabled first.
void QGxDrawTargetSurrogate::EnableFog(bool on) {
    if (m_target)
        m_target->EnableFog(on);
    else
        QGxDrawTarget::EnableFog(on);
}

bool QGxDrawTargetSurrogate::IsFogEnabled() const {
    if (m_target)
        return m_target->IsFogEnabled();
    return QGxDrawTarget::IsFogEnabled();
}

void QGxDrawTargetSurrogate::SetLineStyle(const QGxLineStyle& style) {
    if (m_target)
        m_target->SetLineStyle(style);
    else
        QGxDrawTarget::SetLineStyle(style);
}

QGxLineStyle QGxDrawTargetSurrogate::GetLineStyle() const {
    if (m_target)
        return m_target->GetLineStyle();
    return QGxDrawTarget::GetLineStyle();
}

// Unlike the line style, the marker style travels as a pointer. It is neither copied nor deleted
// here, and null is forwarded as it is.
void QGxDrawTargetSurrogate::SetMarkerStyle(QGxMarkerStyle* style) {
    if (m_target)
        m_target->SetMarkerStyle(style);
    else
        QGxDrawTarget::SetMarkerStyle(style);
}

// The pointer isn't const, so edits made through it act on the style object directly, without
// passing through SetMarkerStyle.
QGxMarkerStyle* QGxDrawTargetSurrogate::GetMarkerStyle() const {
    if (m_target)
        return m_target->GetMarkerStyle();
    return QGxDrawTarget::GetMarkerStyle();
}

// The style object is shared with the callee and not cloned, so its lifetime has to be arranged
// outside this call.
void QGxDrawTargetSurrogate::SetTextStyle(QGxTextStyle* style) {
    if (m_target)
        m_target->SetTextStyle(style);
    else
        QGxDrawTarget::SetTextStyle(style);
}

QGxTextStyle* QGxDrawTargetSurrogate::GetTextStyle() const {
    if (m_target)
        return m_target->GetTextStyle();
    return QGxDrawTarget::GetTextStyle();
}

// Asked separately from IsComplexText; neither answer is derived from the other here.
bool QGxDrawTargetSurrogate::IsReorderedText() const {
    if (m_target)
        return m_target->IsReorderedText();
    return QGxDrawTarget::IsReorderedText();
}

bool QGxDrawTargetSurrogate::IsComplexText() const {
    if (m_target)
        return m_target->IsComplexText();
    return QGxDrawTarget::IsComplexText();
}

// The mode is not validated, so an unknown value reaches the target as given.
void QGxDrawTargetSurrogate::SetFaceCulling(std::int32_t mode) {
    if (m_target)
        m_target->SetFaceCulling(mode);
    else
        QGxDrawTarget::SetFaceCulling(mode);
}

std::int32_t QGxDrawTargetSurrogate::GetFaceCulling() const {
    if (m_target)
        return m_target->GetFaceCulling();
    return QGxDrawTarget::GetFaceCulling();
}

// Independent of EnableDepthModify at this level: the two flags go down as separate calls, and
// changing one does not send the other.
void QGxDrawTargetSurrogate::EnableDepthTest(bool on) {
    if (m_target)
        m_target->EnableDepthTest(on);
    else
        QGxDrawTarget::EnableDepthTest(on);
}

bool QGxDrawTargetSurrogate::IsDepthTestEnabled() const {
    if (m_target)
        return m_target->IsDepthTestEnabled();
    return QGxDrawTarget::IsDepthTestEnabled();
}

void QGxDrawTargetSurrogate::EnableDepthModify(bool on) {
    if (m_target)
        m_target->EnableDepthModify(on);
    else
        QGxDrawTarget::EnableDepthModify(on);
}

bool QGxDrawTargetSurrogate::IsDepthModifyEnabled() const {
    if (m_target)
        return m_target->IsDepthModifyEnabled();
    return QGxDrawTarget::IsDepthModifyEnabled();
}

// Forwarded even while the depth test is off, as that flag isn't read here.
void QGxDrawTargetSurrogate::SetDepthFunction(std::int32_t function) {
    if (m_target)
        m_target->SetDepthFunction(function);
    else
        QGxDrawTarget::SetDepthFunction(function);
}

std::int32_t QGxDrawTargetSurrogate::GetDepthFunction() const {
    if (m_target)
        return m_target->GetDepthFunction();
    return QGxDrawTarget::GetDepthFunction();
}

// The priority is signed and no range is imposed, so a negative value arrives as negative.
void QGxDrawTargetSurrogate::SetDepthPriority(std::int32_t priority) {
    if (m_target)
        m_target->SetDepthPriority(priority);
    else
        QGxDrawTarget::SetDepthPriority(priority);
}

std::int32_t QGxDrawTargetSurrogate::GetDepthPriority() const {
    if (m_target)
        return m_target->GetDepthPriority();
    return QGxDrawTarget::GetDepthPriority();
}

// The order of the two values isn't checked, so a range from 1 to 0 goes down exactly so.
void QGxDrawTargetSurrogate::SetDepthRange(float nearDepth, float farDepth) {
    if (m_target)
        m_target->SetDepthRange(nearDepth, farDepth);
    else
        QGxDrawTarget::SetDepthRange(nearDepth, farDepth);
}

// Needs two distinct variables: both parameters are references, and passing one variable twice
// would lose one of the values.
void QGxDrawTargetSurrogate::GetDepthRange(float& nearDepth, float& farDepth) const {
    if (m_target)
        m_target->GetDepthRange(nearDepth, farDepth);
    else
        QGxDrawTarget::GetDepthRange(nearDepth, farDepth);
}

// A pair of zeros is forwarded like any other, not treated here as a request to switch the offset
// off.
void QGxDrawTargetSurrogate::SetDepthOffset(float factor, float units) {
    if (m_target)
        m_target->SetDepthOffset(factor, units);
    else
        QGxDrawTarget::SetDepthOffset(factor, units);
}

void QGxDrawTargetSurrogate::GetDepthOffset(float& factor, float& units) const {
    if (m_target)
        m_target->GetDepthOffset(factor, units);
    else
        QGxDrawTarget::GetDepthOffset(factor, units);
}

// Calls are forwarded at once and not queued here, so this one reaches the target after the draws
// made before it and ahead of those made later.
void QGxDrawTargetSurrogate::SetDrawTo(std::int32_t drawTo) {
    if (m_target)
        m_target->SetDrawTo(drawTo);
    else
        QGxDrawTarget::SetDrawTo(drawTo);
}

std::int32_t QGxDrawTargetSurrogate::GetDrawTo() const {
    if (m_target)
        return m_target->GetDrawTo();
    return QGxDrawTarget::GetDrawTo();
}

// Flag and region travel separately: SetClipRegion does not send an enabling call, so callers who
// want both make both calls.
void QGxDrawTargetSurrogate::EnableClipping(bool on) {
    if (m_target)
        m_target->EnableClipping(on);
    else
        QGxDrawTarget::EnableClipping(on);
}

bool QGxDrawTargetSurrogate::IsClippingEnabled() const {
    if (m_target)
        return m_target->IsClippingEnabled();
    return QGxDrawTarget::IsClippingEnabled();
}

// The rectangle isn't normalized or cut to the viewport here; an empty or inverted one goes down
// as it is.
void QGxDrawTargetSurrogate::SetClipRegion(const CRect& region) {
    if (m_target)
        m_target->SetClipRegion(region);
    else
        QGxDrawTarget::SetClipRegion(region);
}

CRect QGxDrawTargetSurrogate::GetClipRegion() const {
    if (m_target)
        return m_target->GetClipRegion();
    return QGxDrawTarget::GetClipRegion();
}

// As with lights, the handle belongs to the object that issued it, so adding and removing a plane
// have to happen under the same binding.
std::int32_t QGxDrawTargetSurrogate::AddSlicingPlane(const BqGePlane& plane) {
    if (m_target)
        return m_target->AddSlicingPlane(plane);
    return QGxDrawTarget::AddSlicingPlane(plane);
}

bool QGxDrawTargetSurrogate::RemoveSlicingPlane(std::int32_t handle) {
    if (m_target)
        return m_target->RemoveSlicingPlane(handle);
    return QGxDrawTarget::RemoveSlicingPlane(handle);
}

// Sends no planes along with the flag, so switching slicing off and on again relies on the callee
// for the planes added earlier.
void QGxDrawTargetSurrogate::EnableSlicing(bool on) {
    if (m_target)
        m_target->EnableSlicing(on);
    else
        QGxDrawTarget::EnableSlicing(on);
}

bool QGxDrawTargetSurrogate::IsSlicingEnabled() const {
    if (m_target)
        return m_target->IsSlicingEnabled();
    return QGxDrawTarget::IsSlicingEnabled();
}

// The vector is passed on without being cleared. Whether earlier elements survive is up to the
// callee, so a caller that wants the answer alone starts with an empty one.
std::int32_t QGxDrawTargetSurrogate::GetActiveSlicingPlanes(std::vector<BqGePlane>& planes) const {
    if (m_target)
        return m_target->GetActiveSlicingPlanes(planes);
    return QGxDrawTarget::GetActiveSlicingPlanes(planes);
}

// Has to reach the target because that is where the draw calls went while bound; flushing this
// object's base part would not touch anything batched below.
void QGxDrawTargetSurrogate::FlushBatch() {
    if (m_target)
        m_target->FlushBatch();
    else
        QGxDrawTarget::FlushBatch();
}

// The corners aren't sorted here, and the integer result is returned uninterpreted.
std::int32_t QGxDrawTargetSurrogate::TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max) const {
    if (m_target)
        return m_target->TestExtentVsPlane(min, max);
    return QGxDrawTarget::TestExtentVsPlane(min, max);
}

// Keeping the declared argument types is what picks the matching overload in the target: a bool
// comes first here, an integer channel in the other one.
void QGxDrawTargetSurrogate::EnableTexture(bool on, QGxImage* image, bool decal) {
    if (m_target)
        m_target->EnableTexture(on, image, decal);
    else
        QGxDrawTarget::EnableTexture(on, image, decal);
}

// The image pointer is forwarded even when `on` is false, so the target sees both and decides
// whether the image matters.
void QGxDrawTargetSurrogate::EnableTexture(std::int32_t channel, bool on, QGxImage* image) {
    if (m_target)
        m_target->EnableTexture(channel, on, image);
    else
        QGxDrawTarget::EnableTexture(channel, on, image);
}

bool QGxDrawTargetSurrogate::IsTextureEnabled(std::int32_t channel) const {
    if (m_target)
        return m_target->IsTextureEnabled(channel);
    return QGxDrawTarget::IsTextureEnabled(channel);
}

// Not tied to IsTextureEnabled at this level, so a non-null image is no proof that the channel is
// on; callers who need both facts ask for both.
QGxImage* QGxDrawTargetSurrogate::GetTextureImage(std::int32_t channel) const {
    if (m_target)
        return m_target->GetTextureImage(channel);
    return QGxDrawTarget::GetTextureImage(channel);
}

// No channel number is filled in here. The target's own overload without a channel decides what
// the matrix applies to.
void QGxDrawTargetSurrogate::SetTextureMatrix(const BqGeMatrix3d& matrix) {
    if (m_target)
        m_target->SetTextureMatrix(matrix);
    else
        QGxDrawTarget::SetTextureMatrix(matrix);
}

void QGxDrawTargetSurrogate::SetTextureMatrix(std::int32_t channel, const BqGeMatrix3d& matrix) {
    if (m_target)
        m_target->SetTextureMatrix(channel, matrix);
    else
        QGxDrawTarget::SetTextureMatrix(channel, matrix);
}

BqGeMatrix3d QGxDrawTargetSurrogate::GetTextureMatrix(std::int32_t channel) const {
    if (m_target)
        return m_target->GetTextureMatrix(channel);
    return QGxDrawTarget::GetTextureMatrix(channel);
}

// Takes no channel, so the set can't be chosen per channel through this call.
void QGxDrawTargetSurrogate::SetTextureCoordinateSet(std::int32_t set) {
    if (m_target)
        m_target->SetTextureCoordinateSet(set);
    else
        QGxDrawTarget::SetTextureCoordinateSet(set);
}

std::int32_t QGxDrawTargetSurrogate::GetTextureCoordinateSet() const {
    if (m_target)
        return m_target->GetTextureCoordinateSet();
    return QGxDrawTarget::GetTextureCoordinateSet();
}

// The result isn't remembered here, so a later EndMask is forwarded even after a false; pairing
// the two is up to the caller.
bool QGxDrawTargetSurrogate::BeginMask() {
    if (m_target)
        return m_target->BeginMask();
    return QGxDrawTarget::BeginMask();
}

// Needs the binding that BeginMask had, or the mask would be begun on one object and ended on
// another.
void QGxDrawTargetSurrogate::EndMask() {
    if (m_target)
        m_target->EndMask();
    else
        QGxDrawTarget::EndMask();
}

// No mask state is tracked here, so the call goes down whether or not a mask has been begun.
void QGxDrawTargetSurrogate::SetMaskFunc(std::int32_t function) {
    if (m_target)
        m_target->SetMaskFunc(function);
    else
        QGxDrawTarget::SetMaskFunc(function);
}

std::int32_t QGxDrawTargetSurrogate::GetMaskFunc() const {
    if (m_target)
        return m_target->GetMaskFunc();
    return QGxDrawTarget::GetMaskFunc();
}

// Returned by value, so a caller can save the matrix, set another for some drawing and give the
// saved one back through SetModelingMatrix.
BqGeMatrix3d QGxDrawTargetSurrogate::GetModelingMatrix() const {
    if (m_target)
        return m_target->GetModelingMatrix();
    return QGxDrawTarget::GetModelingMatrix();
}

// The matrix is not combined with the current one here; a caller that wants a product computes it
// first.
void QGxDrawTargetSurrogate::SetModelingMatrix(const BqGeMatrix3d& matrix) {
    if (m_target)
        m_target->SetModelingMatrix(matrix);
    else
        QGxDrawTarget::SetModelingMatrix(matrix);
}

const QGxWorldCamera& QGxDrawTargetSurrogate::GetDirectCamera() const {
    if (m_target)
        return m_target->GetDirectCamera();
    return QGxDrawTarget::GetDirectCamera();
}

// Kept apart from GetDirectCamera: each asks the target for its own camera, and nothing here
// assumes that the two coincide.
const QGxWorldCamera& QGxDrawTargetSurrogate::GetFullDirectCamera() const {
    if (m_target)
        return m_target->GetFullDirectCamera();
    return QGxDrawTarget::GetFullDirectCamera();
}

// Takes a QGxCamera while the getters give a QGxWorldCamera, so what is read back is not the
// argument itself. Any conversion happens below this layer.
void QGxDrawTargetSurrogate::SetCamera(const QGxCamera& camera) {
    if (m_target)
        m_target->SetCamera(camera);
    else
        QGxDrawTarget::SetCamera(camera);
}

std::int32_t QGxDrawTargetSurrogate::GetNumberOfTiles() const {
    if (m_target)
        return m_target->GetNumberOfTiles();
    return QGxDrawTarget::GetNumberOfTiles();
}

// Count, camera and extent go down in one call, so the target isn't handed a new tile count with
// the old camera in between.
void QGxDrawTargetSurrogate::SetTiling(std::int32_t tileCount, const QGxCamera& fullCamera, const CRect& fullExtent) {
    if (m_target)
        m_target->SetTiling(tileCount, fullCamera, fullExtent);
    else
        QGxDrawTarget::SetTiling(tileCount, fullCamera, fullExtent);
}

CRect QGxDrawTargetSurrogate::GetViewport() const {
    if (m_target)
        return m_target->GetViewport();
    return QGxDrawTarget::GetViewport();
}

// Neither the clip region nor the camera is adjusted along with the viewport at this level.
void QGxDrawTargetSurrogate::SetViewport(const CRect& viewport) {
    if (m_target)
        m_target->SetViewport(viewport);
    else
        QGxDrawTarget::SetViewport(viewport);
}

// SetTiling supplies a full extent of its own, so this answer need not equal GetViewport; the two
// are queried separately.
CRect QGxDrawTargetSurrogate::GetFullViewportExtent() const {
    if (m_target)
        return m_target->GetFullViewportExtent();
    return QGxDrawTarget::GetFullViewportExtent();
}

// Has to be answered by the object that received the camera and modeling matrix. While bound, the
// base part would work from state that those setters did not touch.
BqGePoint3d QGxDrawTargetSurrogate::ModelToDevice(const BqGePoint3d& model) const {
    if (m_target)
        return m_target->ModelToDevice(model);
    return QGxDrawTarget::ModelToDevice(model);
}

// Goes to the same object as ModelToDevice, so a round trip under one binding stays with one set
// of transforms.
BqGePoint3d QGxDrawTargetSurrogate::DeviceToModel(const BqGePoint3d& device) const {
    if (m_target)
        return m_target->DeviceToModel(device);
    return QGxDrawTarget::DeviceToModel(device);
}

// World and model conversions are separate forwards; the modeling matrix is neither applied nor
// removed here to turn one into the other.
BqGePoint3d QGxDrawTargetSurrogate::WorldToDevice(const BqGePoint3d& world) const {
    if (m_target)
        return m_target->WorldToDevice(world);
    return QGxDrawTarget::WorldToDevice(world);
}

BqGePoint3d QGxDrawTargetSurrogate::DeviceToWorld(const BqGePoint3d& device) const {
    if (m_target)
        return m_target->DeviceToWorld(device);
    return QGxDrawTarget::DeviceToWorld(device);
}

// This overload takes two scalars and the other a point, which is how the matching one in the
// target is found. Length comes before distance, and an exchange would still compile.
double QGxDrawTargetSurrogate::ModelToDevice(double length, double distance) const {
    if (m_target)
        return m_target->ModelToDevice(length, distance);
    return QGxDrawTarget::ModelToDevice(length, distance);
}

// A distance of zero or below is not caught here before the callee uses it.
double QGxDrawTargetSurrogate::DeviceToModel(double length, double distance) const {
    if (m_target)
        return m_target->DeviceToModel(length, distance);
    return QGxDrawTarget::DeviceToModel(length, distance);
}

// Begins aren't counted here, so a missing or nested pair goes unnoticed at this level. A rebind
// between begin and end would leave both targets with half a pair.
void QGxDrawTargetSurrogate::BeginDraw() {
    if (m_target)
        m_target->BeginDraw();
    else
        QGxDrawTarget::BeginDraw();
}

// No flush is added before ending; FlushBatch is a call of its own.
void QGxDrawTargetSurrogate::EndDraw() {
    if (m_target)
        m_target->EndDraw();
    else
        QGxDrawTarget::EndDraw();
}

// Passed on with no check that BeginDraw came first.
void QGxDrawTargetSurrogate::BeginMultiPass() {
    if (m_target)
        m_target->BeginMultiPass();
    else
        QGxDrawTarget::BeginMultiPass();
}

void QGxDrawTargetSurrogate::EndMultiPass() {
    if (m_target)
        m_target->EndMultiPass();
    else
        QGxDrawTarget::EndMultiPass();
}

// Ids come from the answering object, so one obtained here is good for DrawList and DeleteList
// under the same binding. Another target could use the same number for a different list.
std::int32_t QGxDrawTargetSurrogate::BeginList() {
    if (m_target)
        return m_target->BeginList();
    return QGxDrawTarget::BeginList();
}

// Nothing is recorded at this layer: draw calls made after BeginList keep going to the target,
// which sees the whole sequence up to this call.
void QGxDrawTargetSurrogate::EndList() {
    if (m_target)
        m_target->EndList();
    else
        QGxDrawTarget::EndList();
}

// A false result is returned as it is, without trying the base class, so reacting to it is left to
// the caller.
bool QGxDrawTargetSurrogate::DrawList(std::int32_t id) {
    if (m_target)
        return m_target->DrawList(id);
    return QGxDrawTarget::DrawList(id);
}

// List ids aren't recorded here, so the caller has to keep them to be able to delete the lists
// made through the surrogate.
void QGxDrawTargetSurrogate::DeleteList(std::int32_t id) {
    if (m_target)
        m_target->DeleteList(id);
    else
        QGxDrawTarget::DeleteList(id);
}

// The texture coordinates are a bare pointer with no length, so the caller has to supply as many
// elements as the callee reads.
void QGxDrawTargetSurrogate::DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords) {
    if (m_target)
        m_target->DrawLine(start, end, texCoords);
    else
        QGxDrawTarget::DrawLine(start, end, texCoords);
}

// The spans are passed by value, which copies a pointer and a length but not the elements. The
// arrays stay the caller's and must live at least until the call returns.
void QGxDrawTargetSurrogate::DrawLineStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                           std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                           std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    // Lengths are not checked against the points: lengths of 3 and 4 over just 5 points would be
    // forwarded all the same.
    if (m_target)
        m_target->DrawLineStrip(points, normals, colors, texCoords, lengths, resource);
    else
        QGxDrawTarget::DrawLineStrip(points, normals, colors, texCoords, lengths, resource);
}

// Goes to the target's BqGePoint3d overload, so the points aren't converted to QGxPoint3f in this
// layer.
void QGxDrawTargetSurrogate::DrawLineStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                           std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                           std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawLineStrip(points, normals, colors, texCoords, lengths, resource);
    else
        QGxDrawTarget::DrawLineStrip(points, normals, colors, texCoords, lengths, resource);
}

// Carries no lengths, unlike DrawLineStrip, so the order within the spans is all the grouping
// information passed down.
void QGxDrawTargetSurrogate::DrawLineSet(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                         std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                         QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawLineSet(points, normals, colors, texCoords, resource);
    else
        QGxDrawTarget::DrawLineSet(points, normals, colors, texCoords, resource);
}

// Empty normals, colors or texture coordinates are forwarded as empty spans and not filled with
// defaults.
void QGxDrawTargetSurrogate::DrawLineSet(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                         std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                         QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawLineSet(points, normals, colors, texCoords, resource);
    else
        QGxDrawTarget::DrawLineSet(points, normals, colors, texCoords, resource);
}

// The curve is a non-const reference, so the callee is free to change it; no copy is made here to
// shield the caller.
void QGxDrawTargetSurrogate::DrawCurve(QGxCurve& curve, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawCurve(curve, resource);
    else
        QGxDrawTarget::DrawCurve(curve, resource);
}

void QGxDrawTargetSurrogate::DrawCurve(QGxCurve2& curve, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawCurve(curve, resource);
    else
        QGxDrawTarget::DrawCurve(curve, resource);
}

// Here the curve is const, unlike in the two overloads above, so it can be a temporary.
void QGxDrawTargetSurrogate::DrawCurve(const BqGeCurve3d& curve, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawCurve(curve, resource);
    else
        QGxDrawTarget::DrawCurve(curve, resource);
}

// The resource pointer is forwarded untouched, null included. Using one resource before and after
// a rebind presents it to two different targets.
void QGxDrawTargetSurrogate::DrawTriangles(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                           std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                           QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriangles(points, normals, colors, texCoords, resource);
    else
        QGxDrawTarget::DrawTriangles(points, normals, colors, texCoords, resource);
}

// The number of points isn't checked for being a multiple of three, so 7 points go down as 7.
void QGxDrawTargetSurrogate::DrawTriangles(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                           std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                           QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriangles(points, normals, colors, texCoords, resource);
    else
        QGxDrawTarget::DrawTriangles(points, normals, colors, texCoords, resource);
}

// Strips, fans and separate triangles remain distinct calls; none is broken up into another form
// here.
void QGxDrawTargetSurrogate::DrawTriStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                          std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                          std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriStrip(points, normals, colors, texCoords, lengths, resource);
    else
        QGxDrawTarget::DrawTriStrip(points, normals, colors, texCoords, lengths, resource);
}

// Apart from the points, the parameter list equals that of the overload above, so the type of
// `points` alone decides which one the target runs.
void QGxDrawTargetSurrogate::DrawTriStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                          std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                          std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriStrip(points, normals, colors, texCoords, lengths, resource);
    else
        QGxDrawTarget::DrawTriStrip(points, normals, colors, texCoords, lengths, resource);
}

// An empty `lengths` stays empty and isn't replaced by a single length covering all the points.
void QGxDrawTargetSurrogate::DrawTriFan(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                                        std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                        std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriFan(points, normals, colors, texCoords, lengths, resource);
    else
        QGxDrawTarget::DrawTriFan(points, normals, colors, texCoords, lengths, resource);
}

// An empty point span still leads to a call; no draw is dropped here for having nothing in it.
void QGxDrawTargetSurrogate::DrawTriFan(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                                        std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                                        std::span<const std::int32_t> lengths, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriFan(points, normals, colors, texCoords, lengths, resource);
    else
        QGxDrawTarget::DrawTriFan(points, normals, colors, texCoords, lengths, resource);
}

// This shorter form carries a single index span and no bindings. It reaches the target's own short
// overload and isn't expanded here into the one with separate normal, color and texture indices.
void QGxDrawTargetSurrogate::DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                                             std::span<const std::uint32_t> indices,
                                             std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                             std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                                             std::int32_t count, QGxGeometryResource* resource) {
    // Indices are not tested against the points: with 4 points the last valid index is 3, yet an
    // index of 4 would be passed on.
    if (m_target)
        m_target->DrawIndexedMesh(style, points, indices, normals, colors, texCoords, first, count, resource);
    else
        QGxDrawTarget::DrawIndexedMesh(style, points, indices, normals, colors, texCoords, first, count, resource);
}

// The bindings, strip, first and count share one integer type, so an exchanged pair would still
// compile; their order has to match the target's declaration.
void QGxDrawTargetSurrogate::DrawIndexedMesh(
    std::uint32_t style, std::span<const QGxPoint3f> points, std::span<const std::uint32_t> coordIndices,
    std::span<const QGxVector3f> normals, std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
    std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices, std::int32_t colorBinding,
    std::span<const QGxTexCoord2> texCoords, std::span<const std::uint32_t> texCoordIndices, std::int32_t strip,
    std::int32_t first, std::int32_t count, QGxGeometryResource* resource) {
    // Empty index spans stay empty on the way down; how the matching array is read then is the
    // callee's decision.
    if (m_target)
        m_target->DrawIndexedMesh(style, points, coordIndices, normals, normalIndices, normalBinding, colors,
                                  colorIndices, colorBinding, texCoords, texCoordIndices, strip, first, count,
                                  resource);
    else
        QGxDrawTarget::DrawIndexedMesh(style, points, coordIndices, normals, normalIndices, normalBinding, colors,
                                       colorIndices, colorBinding, texCoords, texCoordIndices, strip, first, count,
                                       resource);
}

// Differs from the overload above in the point type alone; the indices are 32-bit unsigned in
// both.
void QGxDrawTargetSurrogate::DrawIndexedMesh(
    std::uint32_t style, std::span<const BqGePoint3d> points, std::span<const std::uint32_t> coordIndices,
    std::span<const QGxVector3f> normals, std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
    std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices, std::int32_t colorBinding,
    std::span<const QGxTexCoord2> texCoords, std::span<const std::uint32_t> texCoordIndices, std::int32_t strip,
    std::int32_t first, std::int32_t count, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawIndexedMesh(style, points, coordIndices, normals, normalIndices, normalBinding, colors,
                                  colorIndices, colorBinding, texCoords, texCoordIndices, strip, first, count,
                                  resource);
    else
        QGxDrawTarget::DrawIndexedMesh(style, points, coordIndices, normals, normalIndices, normalBinding, colors,
                                       colorIndices, colorBinding, texCoords, texCoordIndices, strip, first, count,
                                       resource);
}

// Told apart from the longer BqGePoint3d form by its argument count, nine here against fifteen
// there.
void QGxDrawTargetSurrogate::DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                                             std::span<const std::uint32_t> indices,
                                             std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                             std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                                             std::int32_t count, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawIndexedMesh(style, points, indices, normals, colors, texCoords, first, count, resource);
    else
        QGxDrawTarget::DrawIndexedMesh(style, points, indices, normals, colors, texCoords, first, count, resource);
}

// The range isn't checked against `indices`. If first and count are read as index positions, 12
// indices with first 9 and count 6 would need positions 9 to 14, past the last one at 11.
void QGxDrawTargetSurrogate::DrawTriMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                         std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                         std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                                         std::int32_t count, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriMesh(points, indices, normals, colors, texCoords, first, count, resource);
    else
        QGxDrawTarget::DrawTriMesh(points, indices, normals, colors, texCoords, first, count, resource);
}

// A count of zero or below doesn't end the call early here, as the value isn't looked at.
void QGxDrawTargetSurrogate::DrawTriMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                                         std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                         std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                                         std::int32_t count, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawTriMesh(points, indices, normals, colors, texCoords, first, count, resource);
    else
        QGxDrawTarget::DrawTriMesh(points, indices, normals, colors, texCoords, first, count, resource);
}

// Not rewritten as DrawLineSet: the indices go down beside the points, so points shared by several
// lines aren't duplicated here.
void QGxDrawTargetSurrogate::DrawLineMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                          std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                          std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                                          std::int32_t count, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawLineMesh(points, indices, normals, colors, texCoords, first, count, resource);
    else
        QGxDrawTarget::DrawLineMesh(points, indices, normals, colors, texCoords, first, count, resource);
}

// The whole point array goes down even when first and count pick out just part of the mesh.
void QGxDrawTargetSurrogate::DrawLineMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                                          std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                                          std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                                          std::int32_t count, QGxGeometryResource* resource) {
    if (m_target)
        m_target->DrawLineMesh(points, indices, normals, colors, texCoords, first, count, resource);
    else
        QGxDrawTarget::DrawLineMesh(points, indices, normals, colors, texCoords, first, count, resource);
}

// The symbol is passed uninterpreted and the scale unchecked, so zero or negative scales reach the
// target.
void QGxDrawTargetSurrogate::DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale,
                                          bool colorable) {
    if (m_target)
        m_target->DrawMarker2D(position, symbol, scale, colorable);
    else
        QGxDrawTarget::DrawMarker2D(position, symbol, scale, colorable);
}

// The batch isn't split up here: while bound, it goes to the target's DrawMarkers2D without
// passing through this object's DrawMarker2D.
void QGxDrawTargetSurrogate::DrawMarkers2D(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                                           std::int32_t symbol, float scale, bool colorable) {
    if (m_target)
        m_target->DrawMarkers2D(points, indices, symbol, scale, colorable);
    else
        QGxDrawTarget::DrawMarkers2D(points, indices, symbol, scale, colorable);
}

// Carries a plane where the 2D form has a `colorable` flag, so that choice can't be passed on
// through this call.
void QGxDrawTargetSurrogate::DrawMarker3D(const BqGePoint3d& position, const BqGePlane& plane, std::int32_t symbol,
                                          float scale) {
    if (m_target)
        m_target->DrawMarker3D(position, plane, symbol, scale);
    else
        QGxDrawTarget::DrawMarker3D(position, plane, symbol, scale);
}

// The string is handed on by const reference, so no copy is made here, and empty text still goes
// to the target.
void QGxDrawTargetSurrogate::DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool alignToPixel) {
    if (m_target)
        m_target->DrawText2D(anchor, text, alignToPixel);
    else
        QGxDrawTarget::DrawText2D(anchor, text, alignToPixel);
}

// Takes neither position nor style, so whatever else the text needs has to be on the same object
// beforehand, such as the style given to SetTextStyle.
void QGxDrawTargetSurrogate::DrawText3D(const WBxString16& text) {
    if (m_target)
        m_target->DrawText3D(text);
    else
        QGxDrawTarget::DrawText3D(text);
}

// The scale is a double here, where the marker calls use a float, and it is forwarded without
// narrowing.
void QGxDrawTargetSurrogate::DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale) {
    if (m_target)
        m_target->DrawImage2D(position, image, scale);
    else
        QGxDrawTarget::DrawImage2D(position, image, scale);
}

// Neither a null offScreen nor an empty rectangle is filtered out before the call.
void QGxDrawTargetSurrogate::DrawOffscreen(QGxOffScreen* offScreen, const CRect& rect) {
    if (m_target)
        m_target->DrawOffscreen(offScreen, rect);
    else
        QGxDrawTarget::DrawOffscreen(offScreen, rect);
}

// The axes aren't normalized or made perpendicular here, so their lengths and the angle between
// them arrive as given.
void QGxDrawTargetSurrogate::DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis,
                                         const BqGeVector3d& yAxis, QGxImage* image) {
    if (m_target)
        m_target->DrawImage3D(origin, xAxis, yAxis, image);
    else
        QGxDrawTarget::DrawImage3D(origin, xAxis, yAxis, image);
}

// The context has to go to the object that draws; applied to this object's base part while bound,
// it would not reach the target.
void QGxDrawTargetSurrogate::ApplyLogicalContext(QGxLogicalContext* context) {
    if (m_target)
        m_target->ApplyLogicalContext(context);
    else
        QGxDrawTarget::ApplyLogicalContext(context);
}

// No list of applied contexts is kept here, so the caller passes the context back itself, under
// the binding it was applied with.
void QGxDrawTargetSurrogate::UnApplyLogicalContext(QGxLogicalContext* context) {
    if (m_target)
        m_target->UnApplyLogicalContext(context);
    else
        QGxDrawTarget::UnApplyLogicalContext(context);
}

// The enum value goes to the target's own overload and isn't turned into a context pointer here,
// so the target decides what it stands for.
void QGxDrawTargetSurrogate::ApplyLogicalContext(EPredefinedContext code) {
    if (m_target)
        m_target->ApplyLogicalContext(code);
    else
        QGxDrawTarget::ApplyLogicalContext(code);
}
