#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "pke/Ref.h"
#include "primattr/PrimitiveAttr.h"
#include "qg/LogicalContext.h"
#include "qg/MeshTextureData.h"

#include <memory>

/// Hands the draw target the projection record that generates a mesh's texture coordinates.
class TNxTextureTypeLogicalContext : public QGxLogicalContext {
public:
    explicit TNxTextureTypeLogicalContext(MeshTextureData* data) : m_data(data) {}
    WBxString16 GetName() const override { return QGxLogicalContextNames::kMeshTexture; }
    /// The record, not owned.
    void* GetData() const override { return m_data; }

private:
    MeshTextureData* m_data = nullptr;
};

/// How texture coordinates of meshes are generated: a sphere, cylinder, box or plane projection. It owns
/// its projection record and sets no draw state of its own.
class TNxTextureTypePrimAttr : public TNxPrimitiveAttr {
public:
    /// What `Initialize` gives the record.
    struct TextureParameters {
        std::int32_t m_type = 0;
        BqGeMatrix3d m_transform{};
        std::int32_t m_count1 = 4;
        std::int32_t m_count2 = 2;
        BqGePoint3d m_point{1.0, 1.0, 1.0};
        bool m_flag1 = false;
        bool m_flag2 = false;
    };

    /// A sphere projection.
    explicit TNxTextureTypePrimAttr(int priority = 1);
    /// No record and no context until the loader fills them.
    explicit TNxTextureTypePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxTextureTypePrimAttr(const TNxTextureTypePrimAttr&) = delete;
    TNxTextureTypePrimAttr& operator=(const TNxTextureTypePrimAttr&) = delete;
    ~TNxTextureTypePrimAttr() override;

    /// The record's type, 0 without one.
    std::int32_t GetMeshTextureType() const;
    /// Replaces the record by a default one of another type (none for a type outside 1 to 4).
    void SetMeshTextureType(MeshTextureData::TextureMapType type);
    /// Copies the parameters that the record's type takes.
    void Initialize(TextureParameters& parameters);
    virtual MeshTextureData* GetMeshTextureData() const;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eTextureType; }
    /// Never equal, so that no stack takes two of them for duplicates.
    bool operator==(TNxPrimitiveAttr&) override { return false; }
    /// Contributes nothing to dumps or to the XML form.
    void AddToDump(CStringArray&) const override {}
    void AddToXML(TNxXMLContext*) const override {}
    PKeMetaType* GetMeta() const override;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    /// Older versions keep only the base part.
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxTextureTypePrimAttr* clone, PKeCloneCommander* commander) const;

private:
    void DropRecord();

    /// Owned: the attribute ends it. A handle, so that a record ended with its segment is not ended twice.
    PKeRef<MeshTextureData> m_pMeshTextureData{};
    /// Made on the first application; never stored.
    std::unique_ptr<TNxTextureTypeLogicalContext> m_pLogicalContext{};
};

TNX_PRIMATTR_META(TNxTextureTypePrimAttr);
