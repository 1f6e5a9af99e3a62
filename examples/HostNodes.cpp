/*
 * Ties the host's node classes to the runtime's meta types and gives the box node its drawing and
 * picking. A node's GetMeta passes through _GetMeta to _InitMeta, where the pointer's type alone
 * picks the overload, so a null pointer serves as well as a node. ExMake takes the same route
 * before a node exists.
 */
#include "examples/HostNodes.h"

#include "examples/HostSelection.h"
#include "persistence/MetaTypes.h"
#include "pke/Meta.h"

namespace {
const WBxGUID kHostLibrary{0x7a3e0c11, 0x2b54, 0x4c8d, {0x91, 0x0e, 0x5f, 0x33, 0x21, 0x6a, 0x7b, 0x01}};
}

PKeMetaType* _InitMeta(const ExInstanceNode*) {
    return PKeMeta<ExInstanceNode>::InitPersistent<TNxInstanceNode>(
        L"ExInstanceNode", 1, 0xF18, {0x7a3e0c12, 0x4c8d2b54, 0x335f0e91, 0x017b6a21}, &kHostLibrary, {});
}
PKeMetaType* _GetMeta(const ExInstanceNode*) { return _InitMeta(static_cast<const ExInstanceNode*>(nullptr)); }
PKeMetaType* ExInstanceNode::GetMeta() const { return _GetMeta(this); }

PKeMetaType* _InitMeta(const ExRootNode*) {
    return PKeMeta<ExRootNode>::InitPersistent<TNxGroupNode>(
        L"ExRootNode", 0, 0xF18, {0x7a3e0c13, 0x4c8d2b54, 0x335f0e91, 0x017b6a21}, &kHostLibrary, {});
}
PKeMetaType* _GetMeta(const ExRootNode*) { return _InitMeta(static_cast<const ExRootNode*>(nullptr)); }
PKeMetaType* ExRootNode::GetMeta() const { return _GetMeta(this); }

PKeMetaType* _InitMeta(const ExBoxNode*) {
    return PKeMeta<ExBoxNode>::InitPersistent<TNxSceneNode>(
        L"ExBoxNode", 0, 0xF18, {0x7a3e0c14, 0x4c8d2b54, 0x335f0e91, 0x017b6a21}, &kHostLibrary, {});
}
PKeMetaType* _GetMeta(const ExBoxNode*) { return _InitMeta(static_cast<const ExBoxNode*>(nullptr)); }
PKeMetaType* ExBoxNode::GetMeta() const { return _GetMeta(this); }

void ExBoxNode::Render(TNxRenderContext*) { ++renders; }

void ExBoxNode::Select(TNxSelectionContextBase* context) {
    // A context of another class is passed over, so the box then reports nothing.
    if (auto* pick = dynamic_cast<ExSelectionContext*>(context))
        pick->Consider(this);
}

void ExRegisterMetaTypes() {
    // The library's types go first because each host type names a library class as its base.
    TNxRegisterMetaTypes();
    _InitMeta(static_cast<const ExInstanceNode*>(nullptr));
    _InitMeta(static_cast<const ExRootNode*>(nullptr));
    _InitMeta(static_cast<const ExBoxNode*>(nullptr));
}
