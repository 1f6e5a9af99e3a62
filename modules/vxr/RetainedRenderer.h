#pragma once

#include "graphics/RenderParams.h"
#include "scene/compiled/RetainedRenderer.h"

#include <cstdint>
#include <vector>

class VXRRetainedSceneNode;

/// Draws the retained nodes a walk collected, in the order they came, through the draw target of the
/// walk's render context: each node's scene node is drawn for its occurrence, as a walk over the
/// compiled scene draws it. Nothing is cached between frames, so a changed node is simply drawn as it
/// is now.
class VXRRetainedRenderer : public TNxRetainedRenderer {
public:
    explicit VXRRetainedRenderer(TNxRenderParams::ERetainedRenderingType type);
    /// The collected nodes forget it.
    ~VXRRetainedRenderer() override;
    VXRRetainedRenderer(const VXRRetainedRenderer&) = delete;
    VXRRetainedRenderer& operator=(const VXRRetainedRenderer&) = delete;

    /// Nodes of other classes are not the module's and are ignored.
    void AddNode(TNxRetainedSceneNode* node) override;
    /// False without a render context or a graphics context. The collection is emptied afterwards.
    bool Render(TNxRetainedRenderContext* context, int flags) override;
    /// At once for a node this renderer collected first; a node collected by several renderers is
    /// looked for in the others.
    void RemoveNode(TNxRetainedSceneNode* node) override;
    void Begin() override { ForgetCollection(); }

    TNxRenderParams::ERetainedRenderingType Type() const { return m_type; }
    /// Nodes collected and not gone since.
    std::size_t CollectedCount() const;
    /// The small number by which a collected node names this renderer: 1 to 255 among the live renderers,
    /// 0 when that many others live (its nodes are then looked for like those another renderer tracks).
    std::uint8_t Number() const { return m_number; }
    /// The live renderer of that number; null for 0 or none.
    static VXRRetainedRenderer* ByNumber(std::uint8_t number);

private:
    void ForgetCollection();

    TNxRenderParams::ERetainedRenderingType m_type{};
    std::uint8_t m_number = 0;
    /// A slot is null once its node was deleted.
    std::vector<VXRRetainedSceneNode*> m_nodes;
    /// Collected nodes whose slot another renderer tracks.
    std::size_t m_untracked = 0;
};
