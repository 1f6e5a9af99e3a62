/*
 * Lets drawing targets be chained: a call on the outermost one travels down through `m_target`,
 * link by link, until it reaches a target that does the work itself. Drawing state, handles and
 * list ids therefore live in the target below, and the surrogate adds only the pointer. A subclass
 * alters the chain by overriding the virtuals it cares about and inheriting the rest;
 * `QGxModelingMatrixFilter` does so with a single method. Bind the target, by constructor or
 * `SetTarget`, before the first call that should reach it, and keep the binding until paired calls
 * such as `Push` and `Pop` are closed.
 */
#pragma once

#include "qg/DrawTarget.h"

/// A draw target that wraps another and forwards every operation to it, so that a subclass can change
/// a few of them (ignore modelling-matrix changes, mark what is drawn, defer attributes). Without a wrapped
/// target it behaves as a base target of its own. The wrapped target is not owned.
class QGxDrawTargetSurrogate : public QGxDrawTarget {
public:
    // `explicit` stops a plain `QGxDrawTarget*` from turning into a surrogate unnoticed. The null
    // default lets a surrogate be built first and bound later through `SetTarget`. The pointer is
    // stored as it is, so the target must outlive the calls made through this object.
    explicit QGxDrawTargetSurrogate(QGxDrawTarget* target = nullptr) : m_target(target) {}

    // Hands out the next link, or null when nothing is wrapped. Code that holds only a
    // `QGxDrawTarget*` can follow a chain with it: for a filter around a surrogate around a target
    // T, the first call gives the surrogate and the second gives T. The method is const but the
    // pointer is not, so a const surrogate still gives write access to the target below.
    QGxDrawTarget* GetTarget() const override { return m_target; }
    /// Rebinds; `QGxDrawTargetStack::Push` binds a surrogate to the target below it.
    void SetTarget(QGxDrawTarget* target) { m_target = target; }

    // The answers from here to `GetMaxTextureSize` describe the wrapped target, so they can change
    // with `SetTarget` and should not be cached across it.
    QGxFactory* GetFactory() const override;
    bool Attach(QGxDisplay* display) override;
    QGxDisplay* GetDisplay() const override;
    bool IsUsable() const override;
    QGxDevice* GetDevice() override;
    QGxDriverSettings* GetDriverSettings() override;
    bool GetWorkaround(std::int32_t index) const override;
    std::int32_t GetMaxTextureSize() const override;
    WBxResult ReadPixels(QGxPixels& out) override;
    // The two `Clear` forms are separate virtuals. Overriding one in a subclass leaves the other
    // forwarding as before, and also hides it from callers that use the subclass type, so a change
    // to clearing has to cover both.
    void Clear() override;
    void Clear(std::uint32_t buffers) override;
    void SetClearDepth(float depth) override;
    float GetClearDepth() const override;
    void SetBackgroundColor(const QGxColor& color) override;
    QGxColor GetBackgroundColor() const override;
    // C++ takes default arguments from the static type of the call, not from the override that
    // runs. An override that states another default for `options` would make the same call mean
    // different things through different types. Each level is pushed on the target wrapped at that
    // moment, so a `SetTarget` before the matching `Pop` would split the pair over two targets.
    void Push(std::uint32_t mask, std::uint32_t options = 0) override;
    void Pop(std::int32_t* result = nullptr) override;
    std::int32_t GetPushDepth() const override;
    // A reference, not a copy: with a wrapped target it leads to state held below, so use it only
    // while that target lives and do not keep it across `SetTarget`.
    const QGxDrawState& GetState() const override;
    void SetColor(const QGxColor& color) override;
    QGxColor GetColor() const override;
    bool IsColorEnabled() const override;
    void SetMaterial(const QGxMaterial& material) override;
    QGxMaterial GetMaterial() const override;
    void SetBackfaceMaterial(const QGxMaterial& material) override;
    QGxMaterial GetBackfaceMaterial() const override;
    void EnableBackfaceMaterial(bool on) override;
    bool IsBackfaceMaterialEnabled() const override;
    void EnableTransparency(bool on) override;
    bool IsTransparencyEnabled() const override;
    void SetBlendFunction(std::int32_t source, std::int32_t destination) override;
    void GetBlendFunction(std::int32_t& source, std::int32_t& destination) const override;
    void EnableLighting(bool on) override;
    bool IsLightingEnabled() const override;
    // The handle comes from the wrapped target, and `RemoveLight` passes it to whichever target is
    // wrapped by then, so remove lights before rebinding. `GetLight` takes an index rather than a
    // handle; do not pass one for the other.
    std::int32_t AddLight(const QGxLight& light) override;
    bool RemoveLight(std::int32_t handle) override;
    std::int32_t GetActiveLights() const override;
    const QGxLight* GetLight(std::int32_t index) const override;
    void EnableFog(bool on) override;
    bool IsFogEnabled() const override;
    void SetLineStyle(const QGxLineStyle& style) override;
    QGxLineStyle GetLineStyle() const override;
    void SetMarkerStyle(QGxMarkerStyle* style) override;
    QGxMarkerStyle* GetMarkerStyle() const override;
    void SetTextStyle(QGxTextStyle* style) override;
    QGxTextStyle* GetTextStyle() const override;
    bool IsReorderedText() const override;
    bool IsComplexText() const override;
    void SetFaceCulling(std::int32_t mode) override;
    std::int32_t GetFaceCulling() const override;
    void EnableDepthTest(bool on) override;
    bool IsDepthTestEnabled() const override;
    void EnableDepthModify(bool on) override;
    bool IsDepthModifyEnabled() const override;
    void SetDepthFunction(std::int32_t function) override;
    std::int32_t GetDepthFunction() const override;
    void SetDepthPriority(std::int32_t priority) override;
    std::int32_t GetDepthPriority() const override;
    void SetDepthRange(float nearDepth, float farDepth) override;
    void GetDepthRange(float& nearDepth, float& farDepth) const override;
    void SetDepthOffset(float factor, float units) override;
    void GetDepthOffset(float& factor, float& units) const override;
    void SetDrawTo(std::int32_t drawTo) override;
    std::int32_t GetDrawTo() const override;
    void EnableClipping(bool on) override;
    bool IsClippingEnabled() const override;
    void SetClipRegion(const CRect& region) override;
    CRect GetClipRegion() const override;
    // Follows the rule for light handles: the plane must be removed through the same binding that
    // added it.
    std::int32_t AddSlicingPlane(const BqGePlane& plane) override;
    bool RemoveSlicingPlane(std::int32_t handle) override;
    void EnableSlicing(bool on) override;
    bool IsSlicingEnabled() const override;
    std::int32_t GetActiveSlicingPlanes(std::vector<BqGePlane>& planes) const override;
    void FlushBatch() override;
    std::int32_t TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max) const override;
    // The two forms take the switch in different places: `EnableTexture(true, image, false)` picks
    // this one, and `EnableTexture(0, true, image)` picks the channel form below. A subclass that
    // blocks or replaces textures must override both, since each is forwarded on its own.
    void EnableTexture(bool on, QGxImage* image, bool decal) override;
    void EnableTexture(std::int32_t channel, bool on, QGxImage* image) override;
    bool IsTextureEnabled(std::int32_t channel = 0) const override;
    QGxImage* GetTextureImage(std::int32_t channel = 0) const override;
    void SetTextureMatrix(const BqGeMatrix3d& matrix) override;
    void SetTextureMatrix(std::int32_t channel, const BqGeMatrix3d& matrix) override;
    BqGeMatrix3d GetTextureMatrix(std::int32_t channel = 0) const override;
    void SetTextureCoordinateSet(std::int32_t set) override;
    std::int32_t GetTextureCoordinateSet() const override;
    bool BeginMask() override;
    void EndMask() override;
    void SetMaskFunc(std::int32_t function) override;
    std::int32_t GetMaskFunc() const override;
    BqGeMatrix3d GetModelingMatrix() const override;
    void SetModelingMatrix(const BqGeMatrix3d& matrix) override;
    const QGxWorldCamera& GetDirectCamera() const override;
    const QGxWorldCamera& GetFullDirectCamera() const override;
    void SetCamera(const QGxCamera& camera) override;
    std::int32_t GetNumberOfTiles() const override;
    void SetTiling(std::int32_t tileCount, const QGxCamera& fullCamera, const CRect& fullExtent) override;
    CRect GetViewport() const override;
    void SetViewport(const CRect& viewport) override;
    CRect GetFullViewportExtent() const override;
    BqGePoint3d ModelToDevice(const BqGePoint3d& model) const override;
    BqGePoint3d DeviceToModel(const BqGePoint3d& device) const override;
    BqGePoint3d WorldToDevice(const BqGePoint3d& world) const override;
    BqGePoint3d DeviceToWorld(const BqGePoint3d& device) const override;
    // Lengths and points are converted by separate virtuals, so a subclass that changes the
    // mapping must change both. If it doubled the points only, two points 10 units apart would
    // land twice as far apart while a length of 10 kept its old size.
    double ModelToDevice(double length, double distance) const override;
    double DeviceToModel(double length, double distance) const override;
    void BeginDraw() override;
    void EndDraw() override;
    void BeginMultiPass() override;
    void EndMultiPass() override;
    // The id belongs to the target wrapped now. `DrawList` and `DeleteList` send it to the target
    // wrapped when they are called, so an id kept across `SetTarget` could name a different list
    // or none.
    std::int32_t BeginList() override;
    void EndList() override;
    bool DrawList(std::int32_t id) override;
    void DeleteList(std::int32_t id) override;
    // Unlike the spans in the calls below, `texCoords` carries no length, so the type gives an
    // override no way to check how many entries it may read. Test it for null first, as that is
    // the default.
    void DrawLine(const BqGePoint3d& start, const BqGePoint3d& end, const QGxTexCoord2* texCoords = nullptr) override;
    // The spans only point at the caller's arrays, which must stay alive for the whole call. A
    // subclass that defers drawing has to copy the contents, not the spans.
    void DrawLineStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    // Double-precision twin of the form above. The point type selects the overload, so a span of
    // `BqGePoint3d` does not reach an override of the `QGxPoint3f` form. A subclass that marks or
    // filters strips must override both, and the same goes for the other float and double pairs
    // below.
    void DrawLineStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawLineSet(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                     std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                     QGxGeometryResource* resource = nullptr) override;
    void DrawLineSet(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                     std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                     QGxGeometryResource* resource = nullptr) override;
    // This form and the `QGxCurve2` one take the curve by non-const reference, so the target below
    // is free to modify the caller's object; the `BqGeCurve3d` form promises not to.
    void DrawCurve(QGxCurve& curve, QGxGeometryResource* resource = nullptr) override;
    void DrawCurve(QGxCurve2& curve, QGxGeometryResource* resource = nullptr) override;
    void DrawCurve(const BqGeCurve3d& curve, QGxGeometryResource* resource = nullptr) override;
    void DrawTriangles(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       QGxGeometryResource* resource = nullptr) override;
    void DrawTriangles(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                       std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                       QGxGeometryResource* resource = nullptr) override;
    void DrawTriStrip(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                      std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                      std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawTriStrip(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                      std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                      std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawTriFan(std::span<const QGxPoint3f> points, std::span<const QGxVector3f> normals,
                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                    std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    void DrawTriFan(std::span<const BqGePoint3d> points, std::span<const QGxVector3f> normals,
                    std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords,
                    std::span<const std::int32_t> lengths, QGxGeometryResource* resource = nullptr) override;
    // The short form, with one index list. The next two overloads index coordinates, normals,
    // colours and texture coordinates separately and add bindings for normals and colours. With
    // the double version of the short form that makes four virtuals, and a subclass that changes
    // how meshes are drawn must consider them all.
    void DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                         std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                         std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;
    void DrawIndexedMesh(std::uint32_t style, std::span<const QGxPoint3f> points,
                         std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                         std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                         std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                         std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                         std::span<const std::uint32_t> texCoordIndices, std::int32_t strip, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;
    void DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                         std::span<const std::uint32_t> coordIndices, std::span<const QGxVector3f> normals,
                         std::span<const std::uint32_t> normalIndices, std::int32_t normalBinding,
                         std::span<const QGxColor> colors, std::span<const std::uint32_t> colorIndices,
                         std::int32_t colorBinding, std::span<const QGxTexCoord2> texCoords,
                         std::span<const std::uint32_t> texCoordIndices, std::int32_t strip, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;
    void DrawIndexedMesh(std::uint32_t style, std::span<const BqGePoint3d> points,
                         std::span<const std::uint32_t> indices, std::span<const QGxVector3f> normals,
                         std::span<const QGxColor> colors, std::span<const QGxTexCoord2> texCoords, std::int32_t first,
                         std::int32_t count, QGxGeometryResource* resource = nullptr) override;
    // Forwarded in its own right, not by way of `DrawIndexedMesh`, so an override of that method
    // does not see triangles drawn through this one. `DrawLineMesh` stands apart in the same way.
    void DrawTriMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                     std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                     std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                     QGxGeometryResource* resource = nullptr) override;
    void DrawTriMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                     std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                     std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                     QGxGeometryResource* resource = nullptr) override;
    void DrawLineMesh(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices,
                      std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                      std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                      QGxGeometryResource* resource = nullptr) override;
    void DrawLineMesh(std::span<const BqGePoint3d> points, std::span<const std::uint32_t> indices,
                      std::span<const QGxVector3f> normals, std::span<const QGxColor> colors,
                      std::span<const QGxTexCoord2> texCoords, std::int32_t first, std::int32_t count,
                      QGxGeometryResource* resource = nullptr) override;
    // Markers arrive through three virtuals: this one, `DrawMarkers2D` for a batch and
    // `DrawMarker3D` for one placed on a plane. Hiding or marking them takes an override of each.
    void DrawMarker2D(const BqGePoint3d& position, std::int32_t symbol, float scale, bool colorable) override;
    void DrawMarkers2D(std::span<const QGxPoint3f> points, std::span<const std::uint32_t> indices, std::int32_t symbol,
                       float scale, bool colorable) override;
    void DrawMarker3D(const BqGePoint3d& position, const BqGePlane& plane, std::int32_t symbol, float scale) override;
    void DrawText2D(const BqGePoint3d& anchor, const WBxString16& text, bool alignToPixel) override;
    void DrawText3D(const WBxString16& text) override;
    void DrawImage2D(const BqGePoint3d& position, QGxImage* image, double scale) override;
    void DrawOffscreen(QGxOffScreen* offScreen, const CRect& rect) override;
    void DrawImage3D(const BqGePoint3d& origin, const BqGeVector3d& xAxis, const BqGeVector3d& yAxis,
                     QGxImage* image) override;
    // Undo a context with `UnApplyLogicalContext` while the same target is still wrapped, or the
    // undo goes to a target that did not receive it. The predefined form takes a code instead of a
    // pointer, and this class has no matching undo that accepts the code.
    void ApplyLogicalContext(QGxLogicalContext* context) override;
    void UnApplyLogicalContext(QGxLogicalContext* context) override;
    void ApplyLogicalContext(EPredefinedContext code) override;

private:
    // Private, so subclasses read it through `GetTarget` and change it through `SetTarget`. A
    // chain must not loop: a surrogate bound to itself, or to one that leads back to it, would
    // forward the same call without end.
    QGxDrawTarget* m_target = nullptr;
};

/// A surrogate that keeps the modelling matrix in force: `SetModelingMatrix` is ignored. Nested scenes
/// drawn through it stay in the frame of the caller.
class QGxModelingMatrixFilter : public QGxDrawTargetSurrogate {
public:
    using QGxDrawTargetSurrogate::QGxDrawTargetSurrogate;
    // Drops the matrix before it reaches the wrapped target. `GetModelingMatrix` is not
    // overridden, so a caller that sets a matrix and reads it back gets the one in force below.
    // With a translation of (10, 0, 0) there, setting the identity here changes nothing, and a
    // model point (1, 0, 0) still lands at (11, 0, 0) in world space.
    void SetModelingMatrix(const BqGeMatrix3d&) override {}
};
