#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point2d.h"
#include "bqge/Vector2d.h"
#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "primattr/TextureAttrs.h"

#include <cstdint>
#include <vector>

class TNxDisplayListItem;
class TNxSceneNode;

/// How a decal is laid onto its face. The drawing reads only the model size; the rest belongs to the code
/// that makes and edits decals.
struct TNxDecalMappingData {
    BqGePoint2d m_pointA{};
    BqGeVector2d m_vectorA{};
    BqGeMatrix3d m_matrix{};
    BqGePoint2d m_pointB{};
    BqGeVector2d m_vectorB{};
    double m_modelWidth = 0.0;
    double m_modelHeight = 0.0;
    bool m_flag = true;
};

/// A dynamic texture whose image an image node of the scene renders: sized from the decal's model size in
/// the current view (or the picture's own size), bordered by one pixel that the texture matrix keeps out
/// of sampling, and made again only when the needed size leaves the band the display preferences set.
class TNxDecalTexturePrimAttr : public TNxDynamicTexturePrimAttr {
public:
    using ItemRefs = std::vector<PKeRef<TNxDisplayListItem>, PKeAllocator<PKeRef<TNxDisplayListItem>>>;
    using NodeRefs = std::vector<PKeRef<TNxSceneNode>, PKeAllocator<PKeRef<TNxSceneNode>>>;

    /// Style 43003, texture id -1.
    TNxDecalTexturePrimAttr(std::int32_t texcoordSet, const BqGeMatrix3d* transform, int priority);
    explicit TNxDecalTexturePrimAttr(const PKeStream* s) : TNxDynamicTexturePrimAttr(s) {}
    ~TNxDecalTexturePrimAttr() override;

    const TNxDecalMappingData& GetDecalMappingData() const { return m_mappingData; }
    void GetDecalMappingData(TNxDecalMappingData& out) const { out = m_mappingData; }
    /// Every setter of what the picture is made from invalidates the image.
    void SetDecalMappingData(const TNxDecalMappingData& data);
    const PKeRef<TNxSceneNode>& GetSketchNode() const { return m_sketchNode; }
    void SetSketchNode(const PKeRef<TNxSceneNode>& node);
    const ItemRefs& GetSketchItems() const { return m_sketchItems; }
    void SetSketchItems(const ItemRefs& items);
    const NodeRefs& GetImageNodes() const { return m_imageNodes; }
    void SetImageNodes(const NodeRefs& nodes);
    bool IsTransparent() const { return m_bTransparent; }
    void SetIsTransparent(bool transparent) { m_bTransparent = transparent; }

    bool Generate(QGxImage* image, QGxDrawTarget* target) override;
    using TNxDynamicTexturePrimAttr::Generate;
    /// Bit 1 of the display preferences' decal texture options.
    bool DoRegenerate() override;
    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    PKeMetaType* GetMeta() const override;

    /// The size of image that `Generate` makes for a needed size, within the preferences' limits.
    static void LimitSize(std::int32_t& width, std::int32_t& height, std::int32_t minimum, std::int32_t maximum);
    /// Whether a needed width leaves the band around the current width that the options set.
    static bool NeedsNewImage(std::int32_t current, std::int32_t needed, std::uint32_t options);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxDecalTexturePrimAttr* clone, PKeCloneCommander* commander) const;

private:
    TNxDecalMappingData m_mappingData{};
    PKeRef<TNxSceneNode> m_sketchNode{};
    ItemRefs m_sketchItems{};
    NodeRefs m_imageNodes{};
    bool m_bTransparent = false;
};

TNX_PRIMATTR_META(TNxDecalTexturePrimAttr);
