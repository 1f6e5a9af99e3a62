#pragma once

#include "bqge/Matrix3d.h"
#include "pke/Transaction.h"
#include "primattr/PrimitiveAttr.h"
#include "qg/Resources.h"

#include <cstdint>
#include <memory>

class QGxImage;
class QGxTextureStyle;

/// The texture style ids of the scene manager's texture style table that the library uses.
struct TNxTextureStyleIds {
    static constexpr std::int32_t kDefault = 43000;
    /// Textures of this style also engage the graphics system's multi-pass road.
    static constexpr std::int32_t kMultiPass = 43001;
    static constexpr std::int32_t kRenderingStyles = 43002;
    static constexpr std::int32_t kDecal = 43003;
};

/// Binds one image of a texture style of the scene manager's table as the texture of the items below it,
/// with an optional texture matrix and a texture-coordinate set.
class TNxTexturePrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxTexturePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    /// `transform` may be null (the identity).
    TNxTexturePrimAttr(std::int32_t textureID, std::int32_t styleID, const BqGeMatrix3d* transform, int priority);
    explicit TNxTexturePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxTexturePrimAttr(const TNxTexturePrimAttr&) = delete;
    TNxTexturePrimAttr& operator=(const TNxTexturePrimAttr&) = delete;
    ~TNxTexturePrimAttr() override;

    virtual std::int32_t GetTextureID() const { return m_textureID; }
    /// The image of the style, or null when the style or the image is missing.
    virtual QGxImage* GetTextureImage() const;
    /// Adds the image to the style (made when missing); the new id, or -1 without a style.
    virtual std::int32_t AddTextureImage(QGxImage* image);
    /// False when the style does not exist.
    virtual bool RemoveTextureImage(std::int32_t id, bool destroy);

    std::int32_t GetStyleID() const { return m_styleID; }
    void SetStyleID(std::int32_t id) { m_styleID = id; }
    void SetTextureID(std::int32_t id) { m_textureID = id; }
    std::int32_t GetTexCoordSet() const { return m_texcoordSet; }
    void SetTexCoordSet(std::int32_t set) { m_texcoordSet = set; }
    /// The identity when none is stored.
    BqGeMatrix3d GetTransform() const;
    /// An identity (within the global tolerance) frees the stored matrix.
    void SetTransform(const BqGeMatrix3d& matrix);
    bool HasTransform() const { return m_pTransform != nullptr; }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eTexture; }
    void AddToDump(CStringArray& lines) const override;
    bool operator==(TNxPrimitiveAttr& other) override;
    PKeMetaType* GetMeta() const override;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrsMigrate(PKeMetaContext&) {}
    WBxResult Clone(TNxTexturePrimAttr* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxTexturePrimAttr* source, PKeCloneCommander* commander);

protected:
    /// The texture style of `m_styleID`, made in the table when `create`; null without one.
    QGxTextureStyle* Style(bool create) const;
    /// The four rows of `m` as dump lines, each after a label line: `label` for the first row, ".." for the
    /// others.
    static void DumpMatrixLines(CStringArray& lines, const wchar_t* label, const BqGeMatrix3d& m);
    /// The texture matrix's lines, under "matrix", when there is one.
    void AddMatrixDumpLines(CStringArray& lines) const;

private:
    void FreeTransform();

    std::int32_t m_textureID = 1;
    std::int32_t m_styleID = TNxTextureStyleIds::kDefault;
    BqGeMatrix3d* m_pTransform = nullptr; ///< in the attribute's segment; null means identity
    std::int32_t m_texcoordSet = 0;
};

/// The id of the image a dynamic texture made, and the style it lives in.
class TNxDynamicTextureImageResource : public QGxResource {
public:
    explicit TNxDynamicTextureImageResource(std::int32_t styleID) : m_styleID(styleID) {}
    /// Releases the image first.
    ~TNxDynamicTextureImageResource() override;
    bool IsEmpty() const override { return m_imageID == -1; }
    /// Removes the image from its style (deleting it) and forgets the id.
    void Release() override;

    std::int32_t GetImageID() const { return m_imageID; }
    std::int32_t GetStyleID() const { return m_styleID; }
    /// The style is kept with the id, so that the image is released from the style it went into.
    void Set(std::int32_t imageID, std::int32_t styleID) {
        m_imageID = imageID;
        m_styleID = styleID;
    }
    void SetStyleID(std::int32_t styleID) { m_styleID = styleID; }

private:
    std::int32_t m_imageID = -1;
    std::int32_t m_styleID = TNxTextureStyleIds::kDefault;
};

/// Ties a generated image to the transaction that made it: undoing or redoing that transaction drops the
/// image, so that the next draw makes it again.
class TNxDynamicTextureImageResourceBulletin : public PKeTxnBulletin {
public:
    explicit TNxDynamicTextureImageResourceBulletin(const TNxDynamicTextureImageResource& resource)
        : m_styleID(resource.GetStyleID()), m_imageID(resource.GetImageID()) {}
    void Undo() override { Drop(); }
    void Redo() override { Drop(); }
    void Committed() override {}

private:
    void Drop();

    std::int32_t m_styleID = -1;
    std::int32_t m_imageID = -1;
};

/// A texture whose image is made at draw time: a subclass draws it (`Generate`). Attributes that share one
/// image name one of them as their lead, which alone makes and owns it.
class TNxDynamicTexturePrimAttr : public TNxTexturePrimAttr {
public:
    /// Texture id 1, the default style, no matrix, set 0, no lead.
    explicit TNxDynamicTexturePrimAttr(int priority = 1);
    /// Texture id -1: no image until the first draw.
    TNxDynamicTexturePrimAttr(std::int32_t styleID, std::int32_t texcoordSet, const BqGeMatrix3d* transform,
                              int priority);
    explicit TNxDynamicTexturePrimAttr(const PKeStream* s);
    /// Without a lead, releases its image; with one, invalidates the lead's.
    ~TNxDynamicTexturePrimAttr() override;
    /// Drops the lead; the attribute then ends as one without a lead.
    void ReleaseHeld() override;

    /// Draws the picture into `image` for `target`; true when it made a new one. Here: nothing.
    virtual bool Generate(QGxImage* image, QGxDrawTarget* target);
    virtual bool Generate(QGxImage* image);
    /// The next draw makes the image again (the lead's, for a follower).
    virtual void Invalidate();
    /// Refuses (changes nothing for) a lead that is this attribute or follows it, directly or through its
    /// own leads: a cycle of leads would draw, invalidate and end without end, and keep itself alive.
    virtual void SetLeadAttribute(TNxDynamicTexturePrimAttr* lead);
    virtual TNxDynamicTexturePrimAttr* GetLeadAttribute() const { return m_spLeadPrimAttr.Get(); }
    /// Whether the leads followed from this attribute (its lead, that one's lead, ...) meet `goal`. Ends
    /// also where they come round without meeting it.
    bool LeadChainMeets(const TNxDynamicTexturePrimAttr* goal) const;
    /// Whether every draw redraws the image. Here: no.
    virtual bool DoRegenerate();

    std::int32_t GetTextureID() const override { return m_pImageResource->GetImageID(); }
    QGxImage* GetTextureImage() const override;
    const TNxDynamicTextureImageResource& GetImageResource() const { return *m_pImageResource; }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void AddToDump(CStringArray& lines) const override;
    bool operator==(TNxPrimitiveAttr& other) override;
    PKeMetaType* GetMeta() const override;

    /// After a load: the resource takes the attribute's style.
    void _PostRestore();
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext&) {}
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxDynamicTexturePrimAttr* clone, PKeCloneCommander* commander) const;

private:
    SmartPtr<TNxDynamicTexturePrimAttr> m_spLeadPrimAttr{};
    std::unique_ptr<TNxDynamicTextureImageResource> m_pImageResource;
    void* m_storedLead = nullptr; ///< the stored lead's index between load and fix-up
};

TNX_PRIMATTR_META(TNxTexturePrimAttr);
TNX_PRIMATTR_META(TNxDynamicTexturePrimAttr);
