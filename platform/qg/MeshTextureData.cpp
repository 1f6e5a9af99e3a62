#include "qg/MeshTextureData.h"

#include "pke/Containers.h"
#include "pke/IDed.h" // the base meta of every stored class
#include "pke/Meta.h"
#include "pke/Stowage.h"

namespace {
/// The graphics library's GUID, under which its stored classes are registered.
const WBxGUID kGraphicsLibrary{0x6d2f41a8, 0x93c1, 0x4e5b, {0x8a, 0x07, 0x5e, 0x31, 0xc2, 0x9b, 0x44, 0x10}};
constexpr std::uint32_t kRecordFlags = 0xF08;

template <class T> T* MakeNextTo(const void* owner) { return new (PKeMeta<T>::Get(), owner) T(); }
} // namespace

#define QG_MESH_TEXTURE_ROW(Class, Parent, w0)                                                                         \
    PKeMetaType* _InitMeta(const Class*) {                                                                             \
        return PKeMeta<Class>::InitPersistent<Parent>(L## #Class, 0, kRecordFlags, {w0, 0x4d54u, 0x51470000u, 0x10u},  \
                                                      &kGraphicsLibrary, {});                                          \
    }                                                                                                                  \
    PKeMetaType* _GetMeta(const Class*) { return _InitMeta(static_cast<const Class*>(nullptr)); }
QG_MESH_TEXTURE_ROW(MeshTextureData, PKeVMeta, 0x6d2f4201u)
QG_MESH_TEXTURE_ROW(MeshTextureSphereData, MeshTextureData, 0x6d2f4202u)
QG_MESH_TEXTURE_ROW(MeshTextureCylinderData, MeshTextureData, 0x6d2f4203u)
QG_MESH_TEXTURE_ROW(MeshTextureBoxData, MeshTextureData, 0x6d2f4204u)
QG_MESH_TEXTURE_ROW(MeshTexturePlaneData, MeshTextureData, 0x6d2f4205u)

#define QG_MESH_TEXTURE_FIELDS(Class)                                                                                  \
    void Class::Save(PKeStream& s) const { PKeSaveFields(this, s); }                                                   \
    void Class::Load(PKeStream& s) { PKeLoadFields(this, s); }                                                         \
    WBxResult Class::Clone(Class* clone, PKeCloneCommander* c) const { return PKeCloneFields(this, clone, c); }
QG_MESH_TEXTURE_FIELDS(MeshTextureData)
QG_MESH_TEXTURE_FIELDS(MeshTextureSphereData)
QG_MESH_TEXTURE_FIELDS(MeshTextureCylinderData)
QG_MESH_TEXTURE_FIELDS(MeshTextureBoxData)
QG_MESH_TEXTURE_FIELDS(MeshTexturePlaneData)

PKeMetaType* MeshTextureSphereData::GetMeta() const { return _GetMeta(this); }
PKeMetaType* MeshTextureCylinderData::GetMeta() const { return _GetMeta(this); }
PKeMetaType* MeshTextureBoxData::GetMeta() const { return _GetMeta(this); }
PKeMetaType* MeshTexturePlaneData::GetMeta() const { return _GetMeta(this); }

MeshTextureData* MeshTextureData::Create(TextureMapType type, const void* owner) {
    switch (type) {
    case eSphere: return MakeNextTo<MeshTextureSphereData>(owner);
    case eCylinder: return MakeNextTo<MeshTextureCylinderData>(owner);
    case eBox: return MakeNextTo<MeshTextureBoxData>(owner);
    case ePlane: return MakeNextTo<MeshTexturePlaneData>(owner);
    default: return nullptr;
    }
}
