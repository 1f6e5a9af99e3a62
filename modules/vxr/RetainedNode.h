#pragma once

#include "graphics/SpatialDBBridge.h"
#include "scene/compiled/RetainedSceneNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class VXRRetainedRenderer;
class VXRRetainedSceneNode;

/// The module's node for one retained scene node: what changed in its occurrence since the node was last
/// drawn. It deletes itself when its last holder releases it.
class VXRBridgeNode : public ISpatialDBBridgeNode {
public:
    /// What the transform hand-over and the invalidations said, as bits of `Changes`.
    enum : std::uint32_t {
        kAll = 0x1,
        kContent = 0x2,
        kAttributes = 0x4,
        kFullNode = 0x8,
        kCache = 0x10,
        kTransform = 0x20,
    };

    explicit VXRBridgeNode(VXRRetainedSceneNode* owner) : m_owner(owner) {}
    /// From a pool of the module: there is one per compiled node.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    VXRBridgeNode(const VXRBridgeNode&) = delete;
    VXRBridgeNode& operator=(const VXRBridgeNode&) = delete;

    void AddRef() override { ++m_count; }
    void Release() override {
        if (--m_count <= 0)
            delete this;
    }
    void Detach() override { m_owner = nullptr; }
    /// The occurrence's transform is its compiled node's (`Transform`); only the change is noted.
    void SetTransform(const BqGeMatrix3d&) override { m_changes |= kTransform; }
    void Invalidate() override { m_changes |= kAll; }
    void InvalidateContent() override { m_changes |= kContent; }
    void InvalidateAttributes() override { m_changes |= kAttributes; }
    void InvalidateFullNode() override { m_changes |= kFullNode; }
    void InvalidateCache() override { m_changes |= kCache; }
    /// The module keeps no cached graphics of its own to invalidate.
    bool NeedsCacheInvalidation() const override { return false; }

    /// Null once its retained node has let go of it.
    VXRRetainedSceneNode* Owner() const { return m_owner; }
    /// Leaf space to root space of the occurrence; the identity once detached.
    BqGeMatrix3d Transform() const;
    std::uint32_t Changes() const { return m_changes; }
    /// The node was drawn as it is now.
    void MarkDrawn() { m_changes = 0; }

private:
    ~VXRBridgeNode() override = default;

    VXRRetainedSceneNode* m_owner = nullptr;
    std::int32_t m_count = 0;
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
    /// From a pool of the module: there is one per compiled node.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    /// Not hidden, and no visibility attribute hides it.
    bool QualifyForRender(TNxRenderContext* context, TNxRenderParams::ERetainedRenderingType type, int flags) override;

    // The derived forms of each selection set: which types are made and the target they are bound to.
    // A null set in `ReleaseDerivedNode` and `ResetDerivedNode` stands for every set.

    /// A visible node with a scene node to draw.
    bool QualifyDerivedNode(int flags, std::uint32_t typeMask, const PKeCountedObj* selectionSet) override;
    void ReleaseDerivedNode(int kind, const PKeCountedObj* selectionSet) override;
    /// False when there is nothing to draw.
    bool RealizeDerivedNode(const TNxDerivedNodeRealizationContext& context,
                            const PKeCountedObj* selectionSet) override;
    /// Binds the forms of the mask's types that are made.
    void BindToDrawTarget(QGxDrawTarget* target, std::uint32_t typeMask, const PKeCountedObj* selectionSet) override;
    /// Query 1: made; 2: made and bound; 3: bound to a target.
    int DerivedState(const PKeCountedObj* selectionSet, int query) const override;
    void ResetDerivedNode(const PKeCountedObj* selectionSet) override;

    /// The types made for the set (8, 16), 0 without forms.
    std::uint32_t DerivedTypes(const PKeCountedObj* selectionSet) const;
    QGxDrawTarget* BoundTarget(const PKeCountedObj* selectionSet) const;

    TNxCompiledSceneNode* CompiledNode() const { return m_compiled; }
    VXRBridgeNode* BridgeNode() const { return static_cast<VXRBridgeNode*>(GetSpatialDBBridgeNode()); }

    /// The renderer whose collection holds the node at `CollectedSlot`, so that it leaves at once when
    /// deleted; null while none does.
    VXRRetainedRenderer* Collector() const;
    std::uint32_t CollectedSlot() const { return m_slot; }
    /// A renderer without a number (`VXRRetainedRenderer::Number`) cannot be named here: null is kept.
    void SetCollected(VXRRetainedRenderer* renderer, std::uint32_t slot);

    struct Derived {
        const PKeCountedObj* set = nullptr;
        std::uint32_t types = 0;
        std::int32_t entityId = 0;
        QGxDrawTarget* target = nullptr;
        bool bound = false;
    };

private:
    Derived* Find(const PKeCountedObj* set);
    const Derived* Find(const PKeCountedObj* set) const;
    /// The records of the node's derived forms, one per selection set; null while it has none. Few nodes
    /// have any, so they are kept by the module, not in the node.
    std::vector<Derived>* DerivedRecords() const;
    std::vector<Derived>& MakeDerivedRecords();
    void DropDerivedRecordsIfEmpty();
    bool HasContent() const;

    // One of these per compiled node: the two small members fill the padding of the base.
    std::uint8_t m_collector = 0; ///< the collecting renderer's number, 0 for none
    std::uint8_t m_hasDerived = 0;
    std::uint32_t m_slot = 0;
    TNxCompiledSceneNode* m_compiled = nullptr;
};
