#pragma once

#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"

/// The host's instance node: the class that documents store for every placement.
class ExInstanceNode : public TNxInstanceNode {
public:
    using TNxInstanceNode::TNxInstanceNode;
    explicit ExInstanceNode(const PKeStream* stream) : TNxInstanceNode(stream) {}
    PKeMetaType* GetMeta() const override;
};

/// The root of a document's scene.
class ExRootNode : public TNxGroupNode {
public:
    using TNxGroupNode::TNxGroupNode;
    explicit ExRootNode(const PKeStream* stream) : TNxGroupNode(stream) {}
    PKeMetaType* GetMeta() const override;
    bool IsRoot() const override { return true; }
};

/// A leaf with a box of its own: the stand-in for the geometry a real host draws.
class ExBoxNode : public TNxSceneNode {
public:
    ExBoxNode() = default;
    ExBoxNode(const BqGePoint3d& a, const BqGePoint3d& b) : m_box(a, b) {}
    explicit ExBoxNode(const PKeStream* stream) : TNxSceneNode(stream) {}
    PKeMetaType* GetMeta() const override;
    void Render(TNxRenderContext* context) override;
    void Select(TNxSelectionContextBase* context) override;
    BBox BoundingBox(TNxSceneContext*) override { return m_box; }

    int renders = 0;
    /// How many boxes heard their document end.
    static inline int terminated = 0;

private:
    void OnTerminate() override { ++terminated; }
    BBox m_box{};
};

PKeMetaType* _InitMeta(const ExInstanceNode*);
PKeMetaType* _GetMeta(const ExInstanceNode*);
PKeMetaType* _InitMeta(const ExRootNode*);
PKeMetaType* _GetMeta(const ExRootNode*);
PKeMetaType* _InitMeta(const ExBoxNode*);
PKeMetaType* _GetMeta(const ExBoxNode*);

/// Registers the host's meta types (after the library's).
void ExRegisterMetaTypes();

/// Makes a node of class T in `segment`.
template <class T, class... A> T* ExMake(PKeSegment* segment, A&&... args) {
    return new (_GetMeta(static_cast<const T*>(nullptr)), segment) T(std::forward<A>(args)...);
}
