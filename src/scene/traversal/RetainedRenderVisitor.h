#pragma once

#include "graphics/RenderParams.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/Visitor.h"

#include <cstdint>

class TNxRetainedRenderer;

/// Collects, over a walk of the compiled scene (`AcceptDirect` or a spatial walk of the occurrence tree),
/// the retained nodes of the visible occurrences into the graphics system's retained renderer, which then
/// draws them in one go (`RetainedRender`).
class TNxRetainedRenderVisitor : public TNxVisitor {
public:
    /// Starts the renderer of retained rendering type 4; without a graphics system there is none, and the
    /// visitor does nothing.
    explicit TNxRetainedRenderVisitor(TNxRenderContext* context);

    TNxSceneContext* Context() override;
    /// Groups and instances have no retained node of their own.
    void Visit(PKeRef<TNxInstanceNode>) override {}
    void Visit(PKeRef<TNxGroupNode>) override {}
    /// Collects the current compiled node's retained node when the node is visible and the retained node
    /// qualifies.
    void Visit(PKeRef<TNxSceneNode> node) override;

    /// Lets the renderer draw what was collected; false without a renderer or when it drew nothing.
    bool RetainedRender();

    TNxRetainedRenderer* Renderer() const { return m_renderer; }

private:
    TNxRetainedRenderer* m_renderer = nullptr; ///< the graphics system's
    TNxRenderParams::ERetainedRenderingType m_type{};
    TNxRenderContext* m_context = nullptr;
};

/// Posts a change event on every node that a caller's callback chooses, so that the compiled scene and the
/// retained graphics update through their observers. A node kind without a callback is left alone.
class TNxRetainedNodeUpdateVisitor : public TNxVisitor {
public:
    using SceneNodeQualify = bool (*)(PKeRef<TNxSceneNode>);
    using GroupNodeQualify = bool (*)(PKeRef<TNxGroupNode>);
    using InstanceNodeQualify = bool (*)(PKeRef<TNxInstanceNode>);

    TNxRetainedNodeUpdateVisitor() = default;
    /// `code` is the event code posted (a scene-node change code).
    TNxRetainedNodeUpdateVisitor(std::int32_t code, TNxGraphicsContext* graphics);

    TNxSceneContext* Context() override { return &m_context; }
    void Visit(PKeRef<TNxInstanceNode> node) override;
    void Visit(PKeRef<TNxGroupNode> node) override;
    void Visit(PKeRef<TNxSceneNode> node) override;

    void SetSceneNodeQualifyCallback(SceneNodeQualify callback) { m_sceneQualify = callback; }
    void SetGroupNodeQualifyCallback(GroupNodeQualify callback) { m_groupQualify = callback; }
    void SetInstanceNodeQualifyCallback(InstanceNodeQualify callback) { m_instanceQualify = callback; }

private:
    std::int32_t m_code = 0;
    TNxSceneContext m_context{nullptr};
    SceneNodeQualify m_sceneQualify = nullptr;
    GroupNodeQualify m_groupQualify = nullptr;
    InstanceNodeQualify m_instanceQualify = nullptr;
};
