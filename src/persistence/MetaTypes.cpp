#include "persistence/MetaTypes.h"

#include "persistence/PrimAttrPersistence.h"
#include "persistence/StylePersistence.h"
#include "pke/Meta.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/nodes/SceneNode.h"

const WBxGUID* GetLibraryGUID() {
    static const WBxGUID library = PKeGUIDWords{3830794129u, 3370861451u, 2632124318u, 3546932399u}.ToGUID();
    return &library;
}

// The meta types of the module, a row per class, in registration order.

PKeMetaType* _InitMeta(const TNxSceneNode*) {
    return PKeMeta<TNxSceneNode>::InitPersistent<PKeIDed>(
        L"TNxSceneNode", 0, 0x8F18, {2770981345u, 3499102672u, 3149662208u, 165473569u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxGroupNode*) {
    return PKeMeta<TNxGroupNode>::InitPersistent<TNxSceneNode>(
        L"TNxGroupNode", 0, 0xF18, {2770981346u, 3499102672u, 3149662208u, 165473569u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxInstanceNode*) {
    return PKeMeta<TNxInstanceNode>::InitPersistent<TNxSceneNode>(
        L"TNxInstanceNode", 1, 0x8F18, {2770981347u, 3499102672u, 3149662208u, 165473569u}, GetLibraryGUID(), {});
}

PKeMetaType* _GetMeta(const TNxSceneNode*) { return _InitMeta(static_cast<const TNxSceneNode*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxGroupNode*) { return _InitMeta(static_cast<const TNxGroupNode*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxInstanceNode*) { return _InitMeta(static_cast<const TNxInstanceNode*>(nullptr)); }

void TNxRegisterDisplayListMetaTypes();
void TNxRegisterDataSetMetaTypes();
void TNxRegisterMeshMetaTypes();
void TNxRegisterTextItemMetaTypes();

void TNxRegisterMetaTypes() {
    _InitMeta(static_cast<const TNxSceneNode*>(nullptr));
    _InitMeta(static_cast<const TNxGroupNode*>(nullptr));
    _InitMeta(static_cast<const TNxInstanceNode*>(nullptr));
    TNxRegisterSceneAttributeMetaTypes();
    // The text style entry and table, the scene manager, the marker and texture tables.
    TNxRegisterStyleMetaTypes();
    TNxRegisterPrimAttrMetaTypes();
    TNxRegisterDisplayListMetaTypes();
    TNxRegisterDataSetMetaTypes();
    TNxRegisterMeshMetaTypes();
    TNxRegisterTextItemMetaTypes();
}
