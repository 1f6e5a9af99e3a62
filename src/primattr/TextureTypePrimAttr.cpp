#include "primattr/TextureTypePrimAttr.h"

#include "primattr/PrimAttrCtx.h"
#include "qg/DrawTarget.h"

namespace {
/// The word an application leaves in the attribute context when it applied the projection context.
constexpr std::uint64_t kContextApplied = 0x1;
} // namespace

TNxTextureTypePrimAttr::TNxTextureTypePrimAttr(int priority) : TNxPrimitiveAttr(priority) {
    m_pMeshTextureData = MeshTextureData::Create(MeshTextureData::eSphere, this);
}

TNxTextureTypePrimAttr::~TNxTextureTypePrimAttr() { DropRecord(); }

void TNxTextureTypePrimAttr::DropRecord() {
    m_pLogicalContext.reset();
    if (PKeVMeta* record = m_pMeshTextureData.GetLoadedTarget())
        delete record;
    m_pMeshTextureData = nullptr;
}

MeshTextureData* TNxTextureTypePrimAttr::GetMeshTextureData() const {
    return static_cast<MeshTextureData*>(m_pMeshTextureData.GetLoadedTarget());
}

std::int32_t TNxTextureTypePrimAttr::GetMeshTextureType() const {
    const MeshTextureData* record = GetMeshTextureData();
    return record ? record->GetType() : 0;
}

void TNxTextureTypePrimAttr::SetMeshTextureType(MeshTextureData::TextureMapType type) {
    if (const MeshTextureData* record = GetMeshTextureData(); record && record->GetType() == type)
        return;
    DropRecord();
    m_pMeshTextureData = MeshTextureData::Create(type, this);
}

void TNxTextureTypePrimAttr::Initialize(TextureParameters& p) {
    MeshTextureData* record = GetMeshTextureData();
    if (!record)
        return;
    record->SetMatrix(p.m_transform);
    switch (record->GetType()) {
    case MeshTextureData::eSphere: {
        auto* sphere = static_cast<MeshTextureSphereData*>(record);
        sphere->SetCounts(p.m_count1, p.m_count2);
        sphere->SetFlag(p.m_flag1);
        break;
    }
    case MeshTextureData::eCylinder: {
        auto* cylinder = static_cast<MeshTextureCylinderData*>(record);
        cylinder->SetPoint(p.m_point);
        cylinder->SetCounts(p.m_count1, p.m_count2);
        cylinder->SetFlags(p.m_flag1, p.m_flag2);
        break;
    }
    case MeshTextureData::eBox: static_cast<MeshTextureBoxData*>(record)->SetPoint(p.m_point); break;
    case MeshTextureData::ePlane:
        static_cast<MeshTexturePlaneData*>(record)->SetPoints(BqGePoint3d::kOrigin, p.m_point);
        break;
    default: break;
    }
}

void TNxTextureTypePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    MeshTextureData* record = GetMeshTextureData();
    // A context made for a record that has ended since (with its segment) would hand the target that
    // record's memory: it is made again for the record there is now, if any.
    if (m_pLogicalContext && m_pLogicalContext->GetData() != record)
        m_pLogicalContext.reset();
    if (!m_pLogicalContext && record)
        m_pLogicalContext = std::make_unique<TNxTextureTypeLogicalContext>(record);
    ctx->AppliedWord(GetPrimitiveType()) = m_pLogicalContext ? kContextApplied : 0;
    if (m_pLogicalContext)
        target->ApplyLogicalContext(m_pLogicalContext.get());
}

void TNxTextureTypePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    if (!(ctx->AppliedWord(GetPrimitiveType()) & kContextApplied))
        return;
    // A change of type in between dropped the context: one of the same name undoes it.
    TNxTextureTypeLogicalContext gone(nullptr);
    target->UnApplyLogicalContext(m_pLogicalContext ? m_pLogicalContext.get() : &gone);
}
