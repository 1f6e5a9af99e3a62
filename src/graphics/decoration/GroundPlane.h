#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Plane.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "graphics/RenderParams.h"
#include "pke/Ref.h"
#include "qg/Color.h"
#include "scene/BBox.h"

#include <cstdint>
#include <memory>

class JPxLocalStylesManager;
class TNxGroundPlane;

/// The ground plane's settings as the host's settings dialog exchanges them.
struct GroundPlaneSetting {
    std::int32_t orientation = 0;
    BqGePoint3d origin{};
    BqGePoint3d lowerLeft{};
    BqGePoint3d upperRight{};
    double offset = 0.0;
    bool useColor = false;
    QGxColor color{};
    float opacity = 1.0f;
    bool displayGrid = true;
    bool autoResize = true;
    double radius = 0.0;
    double minorGridSize = 1.0;
    std::int32_t majorGridSize = 10;
    std::int32_t reflectance = 0; ///< a percentage
    std::int32_t blurAmount = 0;
    double blurFallOff = 0.0;
};

/// Where a ground plane lies, worked out by `TNxGroundPlane::Update`.
struct TNxGroundPlaneFrame {
    /// Plane space (x and y in the plane, z along its normal) to world space.
    BqGeMatrix3d matrix{};
    BqGePlane plane{};
    /// The point the plane keeps its offset from: where the origin goes when auto resize is switched off.
    BqGePoint3d anchor{};
    TNxGroundPlane* owner = nullptr;
};

/// The plane a view shows under or beside the model: filled, optionally gridded, sized and placed from the
/// model's box. Its lasting settings live in the document's scene options; shadow and reflection values
/// are held for the host's renderer and drawn by none here.
class TNxGroundPlane {
public:
    /// Starts from the document's directions and scene options; without a document from the default
    /// scene options, front (0, 0, -1) and up (0, 1, 0).
    explicit TNxGroundPlane(PKeRef<JPxLocalStylesManager> manager);
    virtual ~TNxGroundPlane();
    TNxGroundPlane(const TNxGroundPlane&) = delete;
    TNxGroundPlane& operator=(const TNxGroundPlane&) = delete;

    /// Takes the document's fourteen ground-plane values, then fits the bounds again.
    void UpdateSettings(PKeRef<JPxLocalStylesManager> manager);
    void GetPreference(GroundPlaneSetting* setting) const;
    /// Takes the dialog's values, fits the bounds and writes the values back to the document.
    void LoadPreference(const GroundPlaneSetting& setting, PKeRef<JPxLocalStylesManager> manager);
    /// Nothing when both equal the stored ones; degenerate or parallel vectors give the defaults.
    void SetFrontUpVector(const BqGeVector3d& front, const BqGeVector3d& up);

    /// The model box the plane is fitted to (world space). Setting a different one fits the bounds.
    const BBox& BoundingBox() const { return m_box; }
    void BoundingBox(const BBox& box);
    const BqGeVector3d& FrontDirection() const { return m_front; }
    const BqGeVector3d& UpDirection() const { return m_up; }
    const BqGePoint3d& Origin() const { return m_origin; }
    void Origin(const BqGePoint3d& origin) { m_origin = origin; }
    /// With auto resize, the square of the plane's radius; else the stored corner.
    BqGePoint3d LowerLeft() const;
    BqGePoint3d UpperRight() const;
    /// Stored, then pushed out to at least ten minor cells (or the major cell, when smaller) from the origin.
    void LowerLeft(const BqGePoint3d& p);
    void UpperRight(const BqGePoint3d& p);
    bool UsePlaneColor() const { return m_usePlaneColor; }
    void UsePlaneColor(bool on) { m_usePlaneColor = on; }
    const QGxColor& PlaneColor() const { return m_planeColor; }
    void PlaneColor(const QGxColor& color) { m_planeColor = color; }
    float Opacity() const { return m_planeColor.a; }
    /// Clamped to [0, 1].
    void Opacity(float opacity);
    bool DisplayGrid() const { return m_displayGrid; }
    void DisplayGrid(bool on) { m_displayGrid = on; }
    bool AutoResize() const { return m_autoResize; }
    /// Switching moves the origin to the anchor, so that the plane stays where it is.
    void AutoResize(bool on);
    double PlaneRadius() const { return m_radius; }
    void PlaneRadius(double radius) { SetSize(radius); }
    /// Only without auto resize.
    void SetSize(double radius);
    double Offset() const { return m_offset; }
    void Offset(double offset) { m_offset = offset; }
    double MinorGridSize() const { return m_minorGridSize; }
    void MinorGridSize(double size);
    std::int32_t MajorGridSize() const { return m_majorGridSize; }
    void MajorGridSize(std::int32_t cells);
    /// A percentage, given back as it was set.
    std::int32_t Reflectance() const;
    void Reflectance(std::int32_t percent) { m_reflectance = percent / 100.0; }
    std::int32_t BlurAmount() const { return m_blurAmount; }
    void BlurAmount(std::int32_t amount) { m_blurAmount = amount; }
    double BlurFallOff() const { return m_blurFallOff; }
    void BlurFallOff(double falloff) { m_blurFallOff = falloff; }
    const QGxColor& ReflectionColor() const { return m_reflectionColor; }
    std::int32_t ShadowSoftness() const { return m_shadowSoftness; }
    double ShadowIntensity() const { return m_shadowIntensity; }
    const QGxColor& ShadowColor() const { return m_shadowColor; }
    TNxRenderParams::GroundPlaneOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TNxRenderParams::GroundPlaneOrientation orientation, double offset);
    bool IsEditing() const { return m_editing; }
    void SetEditing(bool on) { m_editing = on; }
    /// The zero vector: the plane asks for no light direction.
    BqGeVector3d ExpectedLightDirection() const { return {}; }

    /// Fits the radius to the model box and snaps and clamps the corners to the grid.
    void UpdateBounds();
    /// Works out the frame from the box, offset and orientation.
    void Update();
    const BqGeMatrix3d& GetMatrix() const { return m_frame->matrix; }
    BqGePlane GetPlane() const { return m_frame->plane; }
    const BqGePoint3d& GetAnchor() const { return m_frame->anchor; }

private:
    void SaveGPOptions(PKeRef<JPxLocalStylesManager> manager) const;
    /// min(major cells, 10) minor cells.
    double ClampExtent() const;
    bool HasGrid() const;

    BBox m_box{};
    BqGeVector3d m_front{0.0, 0.0, -1.0};
    BqGeVector3d m_up{0.0, 1.0, 0.0};
    BqGePoint3d m_origin{};
    BqGePoint3d m_lowerLeft{};
    BqGePoint3d m_upperRight{};
    bool m_usePlaneColor = false;
    QGxColor m_planeColor{};
    bool m_displayGrid = true;
    bool m_autoResize = true;
    double m_radius = 0.0;
    double m_offset = 0.0;
    double m_minorGridSize = 1.0;
    std::int32_t m_majorGridSize = 10;
    double m_reflectance = 0.0;
    std::int32_t m_blurAmount = 0;
    double m_blurFallOff = 0.0;
    double m_sizeFactor = 1.25;
    QGxColor m_reflectionColor{1.0f, 1.0f, 1.0f, 1.0f};
    double m_furtherFactor = 0.25; ///< kept for the host's renderer; nothing here reads it
    std::int32_t m_shadowSoftness = 10;
    double m_shadowIntensity = 0.75;
    QGxColor m_shadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    TNxRenderParams::GroundPlaneOrientation m_orientation{};
    bool m_editing = false;
    std::unique_ptr<TNxGroundPlaneFrame> m_frame;
};
