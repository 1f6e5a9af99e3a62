#pragma once

#include "appearance/rendering/RenderingStyle.h"
#include "jp/StyleRef.h"
#include "pke/Allocator.h"
#include "primattr/ColorMaterialAttrs.h"
#include "qg/LogicalContext.h"

#include <cstdint>
#include <vector>

class BqGeMatrix3d;
class PKeSegment;
class QGxImage;

/// Names the style being drawn to the graphics system ("<FWxStyle>", carrying the style's name).
class TNxFWxStyleLogicalContext : public QGxLogicalContext {
public:
    explicit TNxFWxStyleLogicalContext(WBxString16 styleName) : m_styleName(std::move(styleName)) {}
    WBxString16 GetName() const override { return L"<FWxStyle>"; }
    /// The style's name.
    const WBxString16& GetStyleName() const { return m_styleName; }
    void* GetData() const override { return const_cast<WBxString16*>(&m_styleName); }
    std::int32_t GetKind() const override { return 1; }

private:
    WBxString16 m_styleName;
};

/// Draws with one rendering style of the document: its material, its diffuse texture (with the cutout
/// mask baked in, or the cutout alone), its bump and reflection maps. The colour-material part it derives
/// from is not drawn; a save refreshes it with the style's material.
///
/// Style images live in the scene manager's texture style `FWxRenderingStyle::kTextureStyleId`; the style
/// keeps their session ids, so every attribute of one style shares them for the life of the process.
class PMxColorStylePrimAttr : public TNxColorMaterialPrimAttr {
public:
    explicit PMxColorStylePrimAttr(int priority = 1) : TNxColorMaterialPrimAttr(priority) {}
    explicit PMxColorStylePrimAttr(const PKeRef<FWxRenderingStyle>& style, int priority = 1);
    explicit PMxColorStylePrimAttr(const PKeStream* s) : TNxColorMaterialPrimAttr(s) {}
    /// The copy takes a use of the style of its own.
    PMxColorStylePrimAttr(const PMxColorStylePrimAttr&) = default;
    PMxColorStylePrimAttr& operator=(const PMxColorStylePrimAttr&) = default;
    ~PMxColorStylePrimAttr() override = default;

    PKeRef<FWxRenderingStyle> GetColorStyle() const { return m_colorStyle.Get(); }
    /// Releases the use of the old style and takes one of the new.
    void SetColorStyle(const PKeRef<FWxRenderingStyle>& style) { m_colorStyle = style; }
    bool GetEnableTextureScaling() const { return m_bEnableTextureScaling; }
    void SetEnableTextureScaling(bool on) { m_bEnableTextureScaling = on; }

    bool UseColor() const override { return false; }
    /// All four components 0.
    QGxColor GetColor() const override;
    /// The style's material, opaque when its alpha lies strictly between 0.66 and 1; the default material
    /// without a style.
    QGxMaterial GetMaterial() const override;

    /// The image ids of a style's images in the style texture style, loading an image when its id is -1
    /// or its image is gone (`share`: load the file read-only and shared). 0 for no image.
    static std::int32_t GetSessionTextureID(const FWxRenderingStyle* style, bool share);
    static std::int32_t GetSessionCutoutMaskID(const FWxRenderingStyle* style, bool share);
    static std::int32_t GetSessionBumpTextureID(const FWxRenderingStyle* style);
    static std::int32_t GetSessionReflectionMapID(const FWxRenderingStyle* style);
    /// The image of an id of the style texture style; null for 0 or an id without an image.
    static QGxImage* GetSessionImage(std::int32_t id);
    /// The texture matrix of an image drawn with `rotation` degrees and scales `su`, `sv`, by the image's
    /// address modes; `scale` says whether the scales (times the image's model size) apply.
    static BqGeMatrix3d StyleTextureMatrix(const QGxImage& image, double rotation, double su, double sv, bool scale);
    /// Whether a cutout mask pixel (R, G, B, A bytes) cuts the surface away.
    static bool IsCutPixel(const std::uint8_t* pixel, bool inverted);

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    /// Same kind, a colour-style attribute, the same style.
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context) { FixPtrs(context); }
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(PMxColorStylePrimAttr* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(PMxColorStylePrimAttr* source, PKeCloneCommander* commander);

private:
    bool ComputeStyleTextureXform(QGxDrawTarget* target, QGxImage* image, double rotation, double su, double sv) const;
    bool ApplyStyleTextureAndCutout(QGxDrawTarget* target, const FWxRenderingStyle* style) const;
    bool ApplyStyleBumpMap(QGxDrawTarget* target, const FWxRenderingStyle* style) const;
    bool ApplyStyleReflectionMap(QGxDrawTarget* target, const FWxRenderingStyle* style) const;
    /// Counts this attribute as a user of its style after a load.
    void CountStyleAfterRestore();

    JPxStyleRef<FWxRenderingStyle> m_colorStyle;
    bool m_bEnableTextureScaling = true;
};

/// Draws with several rendering styles on one primitive: it runs through their materials and diffuse
/// textures and leaves the first style's material in force. Every listed style holds a use of the list.
class PMxMultiColorStylePrimAttr : public TNxColorMaterialPrimAttr {
public:
    using Styles = std::vector<PKeRef<FWxRenderingStyle>, PKeAllocator<PKeRef<FWxRenderingStyle>>>;

    explicit PMxMultiColorStylePrimAttr(int priority = 1) : TNxColorMaterialPrimAttr(priority) {}
    explicit PMxMultiColorStylePrimAttr(const PKeStream* s) : TNxColorMaterialPrimAttr(s) {}
    /// The source's styles, copied into this attribute's storage where it is another kind of storage
    /// (a document or the application's global styles).
    PMxMultiColorStylePrimAttr(const PMxMultiColorStylePrimAttr& other);
    /// Assigning an attribute to itself changes nothing.
    PMxMultiColorStylePrimAttr& operator=(const PMxMultiColorStylePrimAttr& other);
    ~PMxMultiColorStylePrimAttr() override;

    /// Adds a style unless the same reference is listed already.
    void AddColorStyle(const PKeRef<FWxRenderingStyle>& style);
    /// Entry `index`; null outside the list.
    PKeRef<FWxRenderingStyle> GetColorStyle(int index) const;
    int GetColorStyleCount() const { return static_cast<int>(m_colorStyles.size()); }

    bool UseColor() const override { return false; }
    QGxColor GetColor() const override;
    /// The first style's material by the rule of `PMxColorStylePrimAttr::GetMaterial`.
    QGxMaterial GetMaterial() const override;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream&) {}
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext&) {}
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext&) { return {}; }
    WBxResult Clone(PMxMultiColorStylePrimAttr* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(PMxMultiColorStylePrimAttr* source, PKeCloneCommander* commander);

private:
    /// Storage kinds of `_AddStyleRef`.
    enum EStorage : std::int32_t { eDocumentStorage = 0, eGlobalStorage = 1, eOtherStorage = 2 };
    static EStorage StorageOf(const PKeSegment* segment);
    void _AddStyleRef(const PKeRef<FWxRenderingStyle>& style, const PKeSegment* target, const PKeSegment* source,
                      bool force);
    void _ReleaseStyleRefs();
    const void* Owner() const { return &m_colorStyles; }

    Styles m_colorStyles{};
};

TNX_PRIMATTR_META(PMxColorStylePrimAttr);
TNX_PRIMATTR_META(PMxMultiColorStylePrimAttr);
