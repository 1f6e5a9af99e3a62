// Meta types of the compiled scene and its spatial index: all transient.

#include "graphics/SpatialDBBridge.h"
#include "pke/Meta.h"

namespace {
constexpr std::uint32_t kCompiledFlags = 0x18;
}

PKeMetaType* _InitMeta(const TNxSpatialDBBridge*) {
    return PKeMeta<TNxSpatialDBBridge>::InitTransient<PKeIDed>(L"TNxSpatialDBBridge", kCompiledFlags);
}

#define TND_META_GETTER(T)                                                                                             \
    PKeMetaType* _GetMeta(const T*) { return _InitMeta(static_cast<const T*>(nullptr)); }
TND_META_GETTER(TNxSpatialDBBridge)
#undef TND_META_GETTER

void TNxRegisterCompiledSceneMetaTypes() { _InitMeta(static_cast<const TNxSpatialDBBridge*>(nullptr)); }
