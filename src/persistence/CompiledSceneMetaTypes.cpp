// Meta types of the compiled scene and its spatial index: all transient.

#include "graphics/SpatialDBBridge.h"
#include "pke/Meta.h"
#include "scene/compiled/OccurrenceTree.h"

namespace {
// Sets up meta types for the spatial index bridge and the compiled scene's node classes. They are
// made with `InitTransient`, so unlike persistent types they are given no revision or GUID.
// Lookups run from `GetMeta` through `_GetMeta` to `_InitMeta`, and the registration function at
// the end calls `_InitMeta` directly for each class.
constexpr std::uint32_t kCompiledFlags = 0x18;
}

PKeMetaType* _InitMeta(const TNxSpatialDBBridge*) {
    return PKeMeta<TNxSpatialDBBridge>::InitTransient<PKeIDed>(L"TNxSpatialDBBridge", kCompiledFlags);
}

PKeMetaType* _InitMeta(const TNxCompiledSceneNode*) {
    return PKeMeta<TNxCompiledSceneNode>::InitTransient<PKeIDed>(L"TNxCompiledSceneNode", kCompiledFlags);
}
PKeMetaType* _InitMeta(const TNxCompiledNodeList*) {
    return PKeMeta<TNxCompiledNodeList>::InitTransient<TNxCompiledSceneNode>(L"TNxCompiledNodeList", kCompiledFlags);
}
// The template argument names the base, giving the chain tree, node list, scene node.
PKeMetaType* _InitMeta(const TNxOccurrenceTree*) {
    return PKeMeta<TNxOccurrenceTree>::InitTransient<TNxCompiledNodeList>(L"TNxOccurrenceTree", kCompiledFlags);
}

// `this` has the class's own static type, which picks the matching overload; a derived class
// without its own override would report its base's meta type.
PKeMetaType* TNxCompiledSceneNode::GetMeta() const { return _GetMeta(this); }
PKeMetaType* TNxCompiledNodeList::GetMeta() const { return _GetMeta(this); }
PKeMetaType* TNxOccurrenceTree::GetMeta() const { return _GetMeta(this); }

#define TND_META_GETTER(T)                                                                                             \
    PKeMetaType* _GetMeta(const T*) { return _InitMeta(static_cast<const T*>(nullptr)); }
TND_META_GETTER(TNxSpatialDBBridge)
TND_META_GETTER(TNxCompiledSceneNode)
TND_META_GETTER(TNxCompiledNodeList)
TND_META_GETTER(TNxOccurrenceTree)
#undef TND_META_GETTER

void TNxRegisterCompiledSceneMetaTypes() {
    _InitMeta(static_cast<const TNxSpatialDBBridge*>(nullptr));
    // Bases come before the classes built on them.
    _InitMeta(static_cast<const TNxCompiledSceneNode*>(nullptr));
    _InitMeta(static_cast<const TNxCompiledNodeList*>(nullptr));
    _InitMeta(static_cast<const TNxOccurrenceTree*>(nullptr));
}
