#pragma once

#include "graphics/RenderParams.h"
#include "scene/compiled/RetainedRenderer.h"

#include <vector>

class VXRRetainedSceneNode;

/// Draws the retained nodes a walk collected, in the order they came, through the draw target of the
/// walk's render context: each node's scene node is drawn for its occurrence, as a walk over the
/// compiled scene draws it. Nothing is cached between frames, so a changed node is simply drawn as it
/// is now.
class VXRRetainedRenderer : public TNxRetainedRenderer {
public:
    explicit VXRRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) : m_type(type) {}

    /// Nodes of other classes are not the module's and are ignored.
    void AddNode(TNxRetainedSceneNode* node) override;
    /// False without a render context or a graphics context. The collection is emptied afterwards.
    bool Render(TNxRetainedRenderContext* context, int flags) override;
    void RemoveNode(TNxRetainedSceneNode* node) override;
    void Begin() override { m_nodes.clear(); }

    TNxRenderParams::ERetainedRenderingType Type() const { return m_type; }
    std::size_t CollectedCount() const { return m_nodes.size(); }

private:
    TNxRenderParams::ERetainedRenderingType m_type{};
    std::vector<VXRRetainedSceneNode*> m_nodes;
};
