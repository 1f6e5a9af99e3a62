#pragma once

#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/traversal/ScenePath.h"

#include <initializer_list>

/// The root group of a document's scene.
class TestRootNode : public TNxGroupNode {
public:
    TestRootNode() = default;
    explicit TestRootNode(const PKeStream* s) : TNxGroupNode(s) {}
    bool IsRoot() const override { return true; }
    PKeMetaType* GetMeta() const override;
};

/// The host's instance node: places another document's root through an instance of the occurrence model.
class TestInstanceNode : public TNxInstanceNode {
public:
    TestInstanceNode(UFRxInstance* instance, PKeRef<TNxSceneNode> node)
        : TNxInstanceNode(BqGeMatrix3d::kIdentity, instance, std::move(node)) {}
    explicit TestInstanceNode(const PKeStream* s) : TNxInstanceNode(s) {}
    PKeMetaType* GetMeta() const override;
};

PKeMetaType* _InitMeta(const TestRootNode*);
PKeMetaType* _GetMeta(const TestRootNode*);
PKeMetaType* _InitMeta(const TestInstanceNode*);
PKeMetaType* _GetMeta(const TestInstanceNode*);

/// Registers the module's meta types and the test node classes.
void RegisterAttributeTestMetas();

template <class T, class... A> T* MakeIn(PKeSegment* segment, A&&... args) {
    return new (_GetMeta(static_cast<const T*>(nullptr)), segment) T(std::forward<A>(args)...);
}

inline TNxScenePath PathOf(std::initializer_list<const TNxSceneNode*> nodes) {
    TNxScenePath path;
    for (const TNxSceneNode* node : nodes)
        path.Push(PKeRef<TNxSceneNode>(node));
    return path;
}

/// A node's own attribute stack, made on first use.
TNxAttributeStack* StackOf(TNxSceneNode* node);
