/*
 * Copies chosen parts of one draw state into another, in both directions of the target's state
 * stack: Push copies the live state into a slot and Pop copies the slot back with the same mask
 * and options. Fields whose part is not named keep their value, so changes made to them between
 * Push and Pop survive.
 */
#include "qg/DrawState.h"

void QGxDrawState::CopyParts(const QGxDrawState& from, std::uint32_t mask, std::uint32_t options) {
    // The tile count travels with both cameras, because it decides which of them counts as the
    // full one.
    if (mask & QGxState::kCamera) {
        m_camera = from.m_camera;
        m_fullCamera = from.m_fullCamera;
        m_tileCount = from.m_tileCount;
    }
    if (mask & QGxState::kModelingMatrix)
        m_modelingMatrix = from.m_modelingMatrix;
    if (mask & QGxState::kViewport) {
        m_viewport = from.m_viewport;
        m_fullViewport = from.m_fullViewport;
    }
    if (mask & QGxState::kLineStyle)
        m_lineStyle = from.m_lineStyle;
    if (mask & QGxState::kColor)
        m_color = from.m_color;
    if (mask & QGxState::kMaterial)
        m_material = from.m_material;
    // Which of the two is drawn with belongs to both parts.
    if (mask & (QGxState::kColor | QGxState::kMaterial))
        m_colorEnabled = from.m_colorEnabled;
    if (mask & QGxState::kFaceCulling)
        m_cullFace = from.m_cullFace;
    if (mask & QGxState::kDepthTest)
        m_depthTest = from.m_depthTest;
    if (mask & QGxState::kDepthWrite)
        m_depthWrite = from.m_depthWrite;
    if (mask & QGxState::kDepthFunction)
        m_depthFunction = from.m_depthFunction;
    // The handle counter m_nextLightHandle is left out on purpose of uniqueness: if a light added
    // after Push got handle 5, the next one added after Pop gets 6, and the stale 5 matches
    // nothing.
    if (mask & QGxState::kLighting) {
        m_lighting = from.m_lighting;
        m_lights = from.m_lights;
        m_lightHandles = from.m_lightHandles;
        m_lightCount = from.m_lightCount;
    }
    if (mask & QGxState::kTextStyle)
        m_textStyle = from.m_textStyle;
    // Options have their own bit values, some equal to mask bits (0x80 is also kFaceCulling), so
    // they must be tested against `options`. Either bit copies both flags, because Push overwrites
    // both.
    if (options & (QGxState::kReorderedText | QGxState::kComplexText)) {
        m_reorderedText = from.m_reorderedText;
        m_complexText = from.m_complexText;
    }
    if (mask & QGxState::kMarkerStyle)
        m_markerStyle = from.m_markerStyle;
    if (mask & QGxState::kDrawTo)
        m_drawTo = from.m_drawTo;
    // Slots are copied index by index. The image is a bare pointer, so it must live until the
    // matching Pop.
    if (mask & (QGxState::kTextures | QGxState::kTextureMatrices)) {
        for (int i = 0; i < kQGxMaxTextureChannels; ++i) {
            QGxTextureUnit& to = m_textures[i];
            const QGxTextureUnit& src = from.m_textures[i];
            if (mask & QGxState::kTextures) {
                to.m_enabled = src.m_enabled;
                to.m_image = src.m_image;
                to.m_decal = src.m_decal;
            }
            if (mask & QGxState::kTextureMatrices)
                to.m_matrix = src.m_matrix;
            // Which channel a slot serves belongs to both parts.
            to.m_channel = src.m_channel;
        }
    }
    // Saved by option only: even kAll leaves the coordinate set alone.
    if (options & QGxState::kSaveTexCoordSet)
        m_texCoordSet = from.m_texCoordSet;
    if (mask & QGxState::kTransparency)
        m_transparency = from.m_transparency;
    if (mask & QGxState::kBlending) {
        m_blendSource = from.m_blendSource;
        m_blendDestination = from.m_blendDestination;
    }
    if (mask & QGxState::kFog)
        m_fog = from.m_fog;
    if (mask & QGxState::kSlicing) {
        m_slicing = from.m_slicing;
        m_slicingPlanes = from.m_slicingPlanes;
    }
    if (mask & QGxState::kBackfaceMaterial) {
        m_backfaceMaterial = from.m_backfaceMaterial;
        m_backfaceMaterialEnabled = from.m_backfaceMaterialEnabled;
    }
    if (mask & QGxState::kDepthOffset) {
        m_depthOffsetFactor = from.m_depthOffsetFactor;
        m_depthOffsetUnits = from.m_depthOffsetUnits;
    }
    if (mask & QGxState::kDepthPriority)
        m_depthPriority = from.m_depthPriority;
    if (mask & QGxState::kClipping)
        m_clipping = from.m_clipping;
    if (mask & QGxState::kClipRegion)
        m_clipRegion = from.m_clipRegion;
    if (mask & QGxState::kMaskFunction)
        m_maskFunction = from.m_maskFunction;
    if (mask & QGxState::kDepthRange) {
        m_depthNear = from.m_depthNear;
        m_depthFar = from.m_depthFar;
    }
}
