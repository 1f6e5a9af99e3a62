#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Plane.h"
#include "qg/Camera.h"
#include "qg/Color.h"
#include "qg/Light.h"
#include "qg/LineStyle.h"
#include "qg/Material.h"
#include "win/Rect.h"

#include <array>
#include <cstdint>

class QGxImage;
class QGxMarkerStyle;
class QGxTextStyle;

/// The parts of a draw target's state that `QGxDrawTarget::Push` saves, one bit or bit group per part.
struct QGxState {
    static constexpr std::uint32_t kCamera = 0x1;
    static constexpr std::uint32_t kModelingMatrix = 0x2;
    static constexpr std::uint32_t kViewport = 0x4;
    static constexpr std::uint32_t kLineStyle = 0x8;
    static constexpr std::uint32_t kColor = 0x10;
    static constexpr std::uint32_t kMaterial = 0x20;
    static constexpr std::uint32_t kFaceCulling = 0x80;
    static constexpr std::uint32_t kDepthTest = 0x100;
    static constexpr std::uint32_t kDepthWrite = 0x200;
    static constexpr std::uint32_t kDepthFunction = 0x400;
    static constexpr std::uint32_t kLighting = 0x800;
    static constexpr std::uint32_t kTextStyle = 0x1000;
    static constexpr std::uint32_t kMarkerStyle = 0x2000;
    static constexpr std::uint32_t kDrawTo = 0x4000;
    static constexpr std::uint32_t kTextures = 0x20000;
    static constexpr std::uint32_t kTextureMatrices = 0x40000;
    static constexpr std::uint32_t kTransparency = 0x80000;
    static constexpr std::uint32_t kBlending = 0x100000;
    static constexpr std::uint32_t kFog = 0x400000;
    static constexpr std::uint32_t kSlicing = 0x800000;
    static constexpr std::uint32_t kBackfaceMaterial = 0x2000000;
    static constexpr std::uint32_t kDepthOffset = 0x4000000;
    static constexpr std::uint32_t kDepthPriority = 0x8000000;
    static constexpr std::uint32_t kClipping = 0x10000000;
    static constexpr std::uint32_t kClipRegion = 0x20000000;
    static constexpr std::uint32_t kMaskFunction = 0x40000000;
    static constexpr std::uint32_t kDepthRange = 0x80000000;
    static constexpr std::uint32_t kAll = 0xFFFFFFFF;

    // Options, the second argument of Push.
    /// Saves the texture-coordinate set.
    static constexpr std::uint32_t kSaveTexCoordSet = 0x4;
    /// Saves the text options and draws text reordered for right-to-left scripts.
    static constexpr std::uint32_t kReorderedText = 0x80;
    /// Saves the text options and shapes text as a complex script.
    static constexpr std::uint32_t kComplexText = 0x1000;
};

/// How many slicing planes, lights and texture channels a target holds at once.
inline constexpr int kQGxMaxSlicingPlanes = 8;
inline constexpr int kQGxMaxLights = 8;
inline constexpr int kQGxMaxTextureChannels = 8;

/// One texture channel: the diffuse texture is channel 0; other channels (bump, reflection, cutout) are
/// named by their codes.
struct QGxTextureUnit {
    std::int32_t m_channel = -1; ///< -1: the slot is free
    bool m_enabled = false;
    QGxImage* m_image = nullptr; ///< not owned; its texture style keeps it
    /// The texture replaces the surface colour instead of modulating it.
    bool m_decal = false;
    /// Maps texture coordinates (u, v, 0) before lookup.
    BqGeMatrix3d m_matrix;
};

struct QGxSlicingPlane {
    std::int32_t m_handle = -1; ///< -1: the slot is free
    /// World space. The side the normal points to is kept.
    BqGePlane m_plane;
};

/// Everything a draw target draws with. Getters of the target read it; `Push` and `Pop` save and restore
/// it part by part.
struct QGxDrawState {
    // kCamera
    QGxWorldCamera m_camera;
    QGxWorldCamera m_fullCamera;
    std::int32_t m_tileCount = 1;
    // kModelingMatrix: model to world.
    BqGeMatrix3d m_modelingMatrix;
    // kViewport: device pixels.
    CRect m_viewport{0, 0, 1, 1};
    CRect m_fullViewport{0, 0, 1, 1};
    // kLineStyle
    QGxLineStyle m_lineStyle;
    // kColor, kMaterial
    QGxColor m_color{1.0f, 1.0f, 1.0f, 1.0f};
    QGxMaterial m_material;
    bool m_colorEnabled = false;
    // kFaceCulling
    std::int32_t m_cullFace = 0;
    // kDepthTest, kDepthWrite, kDepthFunction
    bool m_depthTest = true;
    bool m_depthWrite = true;
    std::int32_t m_depthFunction = 3;
    // kLighting
    bool m_lighting = true;
    std::array<QGxLight, kQGxMaxLights> m_lights{};
    std::int32_t m_lightCount = 0;
    std::int32_t m_nextLightHandle = 1;
    std::array<std::int32_t, kQGxMaxLights> m_lightHandles{};
    // kTextStyle and the text options
    QGxTextStyle* m_textStyle = nullptr;
    bool m_reorderedText = false;
    bool m_complexText = false;
    // kMarkerStyle
    QGxMarkerStyle* m_markerStyle = nullptr;
    // kDrawTo
    std::int32_t m_drawTo = 1;
    // kTextures, kTextureMatrices
    std::array<QGxTextureUnit, kQGxMaxTextureChannels> m_textures{};
    std::int32_t m_texCoordSet = 0;
    // kTransparency, kBlending
    bool m_transparency = false;
    std::int32_t m_blendSource = 6;
    std::int32_t m_blendDestination = 7;
    // kFog
    bool m_fog = false;
    // kSlicing
    bool m_slicing = false;
    std::array<QGxSlicingPlane, kQGxMaxSlicingPlanes> m_slicingPlanes{};
    // kBackfaceMaterial
    QGxMaterial m_backfaceMaterial;
    bool m_backfaceMaterialEnabled = false;
    // kDepthOffset
    float m_depthOffsetFactor = 0.0f;
    float m_depthOffsetUnits = 0.0f;
    // kDepthPriority
    std::int32_t m_depthPriority = 0;
    // kClipping, kClipRegion
    bool m_clipping = false;
    CRect m_clipRegion;
    // kMaskFunction
    std::int32_t m_maskFunction = 7;
    // kDepthRange: fractions of the device depth range.
    float m_depthNear = 0.0f;
    float m_depthFar = 1.0f;

    /// Copies the parts that `mask` names (and, by `options`, the texture-coordinate set and the text
    /// options) from `from`. Reuses this object's storage.
    void CopyParts(const QGxDrawState& from, std::uint32_t mask, std::uint32_t options);
};
