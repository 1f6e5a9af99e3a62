#pragma once

#include "graphics/SpatialDBBridge.h"
#include "scene/compiled/RetainedSceneNode.h"

#include <cstdint>

class VXRRetainedSceneNode;

/// The module's node for one retained scene node: the occurrence's transform and what changed since the
/// node was last drawn. It deletes itself when its last holder releases it.
class VXRBridgeNode : public ISpatialDBBridgeNode {
public:
    /// What the invalidations said, as bits of `Changes`.
    enum : std::uint32_t {
        kAll = 0x1,
        kContent = 0x2,
        kAttributes = 0x4,
        kFullNode = 0x8,
        kCache = 0x10,
    };

    explicit VXRBridgeNode(VXRRetainedSceneNode* owner) : m_owner(owner) {}
    VXRBridgeNode(const VXRBridgeNode&) = delete;
    VXRBridgeNode& operator=(const VXRBridgeNode&) = delete;

    void AddRef() override { ++m_count; }
    void Release() override {
        if (--m_count <= 0)
            delete this;
    }
    void Detach() override { m_owner = nullptr; }
    void SetTransform(const BqGeMatrix3d& matrix) override { m_transform = matrix; }
    void Invalidate() override { m_changes |= kAll; }
    void InvalidateContent() override { m_changes |= kContent; }
    void InvalidateAttributes() override { m_changes |= kAttributes; }
    void InvalidateFullNode() override { m_changes |= kFullNode; }
    void InvalidateCache() override { m_changes |= kCache; }
    /// The module keeps no cached graphics of its own to invalidate.
    bool NeedsCacheInvalidation() const override { return false; }

    /// Null once its retained node has let go of it.
    VXRRetainedSceneNode* Owner() const { return m_owner; }
    const BqGeMatrix3d& Transform() const { return m_transform; }
    std::uint32_t Changes() const { return m_changes; }
    /// The node was drawn as it is now.
    void MarkDrawn() { m_changes = 0; }

private:
    ~VXRBridgeNode() override = default;

    VXRRetainedSceneNode* m_owner = nullptr;
    std::int32_t m_count = 0;
    BqGeMatrix3d m_transform = BqGeMatrix3d::kIdentity;
    std::uint32_t m_changes = kAll;
};

/// The module's retained scene node: it draws its compiled node's scene node, and carries the node's
/// bridge node from its birth.
class VXRRetainedSceneNode : public TNxRetainedSceneNode {
public:
    /// Not owned: the compiled node owns this node.
    explicit VXRRetainedSceneNode(TNxCompiledSceneNode* compiled);
    /// Leaves every renderer's collection.
    ~VXRRetainedSceneNode() override;

    /// Not hidden, and no visibility attribute hides it.
    bool QualifyForRender(TNxRenderContext* context, TNxRenderParams::ERetainedRenderingType type, int flags) override;

    TNxCompiledSceneNode* CompiledNode() const { return m_compiled; }
    VXRBridgeNode* BridgeNode() const { return static_cast<VXRBridgeNode*>(GetSpatialDBBridgeNode()); }

private:
    TNxCompiledSceneNode* m_compiled = nullptr;
};
