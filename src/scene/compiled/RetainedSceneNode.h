#pragma once

#include "bqge/Matrix3d.h"
#include "graphics/RenderParams.h"
#include "scene/BBox.h"
#include "scene/compiled/RetainedNodeAttr.h"

#include <cstdint>
#include <memory>
#include <vector>

class ISpatialDBBridgeNode;
class PKeCountedObj;
class QGxDrawTarget;
class TNxDerivedNodeRealizationContext;
class TNxCompileContext;
class TNxCompiledSceneNode;
class TNxRenderContext;

/// The scene-data side of a node that the graphics system draws itself: one per compiled occurrence, made
/// by the graphics-system module (`TNxSpatialDBFactory::CreateRetainedSceneNode`) and deleted with its
/// compiled node. It hands the occurrence's transform and changes on to its bridge node.
class TNxRetainedSceneNode {
public:
    enum ESpatialNodeState : std::int32_t { eNoBridgeNode = 0, eBridgeNodeSet = 2 };
    enum EClearType : std::int32_t { eClearAll = 0 };
    /// Private flag bits.
    enum : std::uint32_t { kReady = 0x1, kHidden = 0x2 };
    /// Flags the observer rendering cache keeps on a node: its selection left the cache, is cached, and
    /// the node is in the current pass too.
    enum : std::uint32_t { kSelectionGone = 0x40, kSelectionCached = 0x80, kInCurrentPass = 0x100 };
    /// An observer cache has named the node; its destruction then takes it out of every cache.
    enum : std::uint32_t { kInObserverCache = 0x200 };

    TNxRetainedSceneNode() = default;
    TNxRetainedSceneNode(const TNxRetainedSceneNode&) = delete;
    TNxRetainedSceneNode& operator=(const TNxRetainedSceneNode&) = delete;
    /// Detaches and releases the bridge node.
    virtual ~TNxRetainedSceneNode();

    /// Counts the new node and releases the old one; nothing when it is the current one.
    void SetSpatialDBBridgeNode(ISpatialDBBridgeNode* node);
    ISpatialDBBridgeNode* GetSpatialDBBridgeNode() const { return m_bridgeNode; }
    ESpatialNodeState GetSpatialNodeState() const { return static_cast<ESpatialNodeState>(m_spatialNodeState); }
    void SetSpatialNodeState(ESpatialNodeState state) { m_spatialNodeState = static_cast<std::uint8_t>(state); }
    /// Leaf space to root space; ignored without a bridge node.
    void SetCompiledTransform(const BqGeMatrix3d& matrix);
    /// Tells the bridge node what the compiled node's own change bits say changed.
    void InvalidateBridgeNode(TNxCompileContext* context, TNxCompiledSceneNode* node);

    /// The box's six coordinates (the origin's for an empty box) are finite, and within the range of
    /// single precision while the graphics system is on.
    static bool IsExtentFinite(const BBox& box);

    // ---- What the graphics system decides ----

    /// Whether the node is drawn by a retained render of `type`: here while it is not hidden.
    virtual bool QualifyForRender(TNxRenderContext* context, TNxRenderParams::ERetainedRenderingType type, int flags);
    /// Deletes every attribute.
    virtual void Clear(EClearType type, int flags);

    // ---- Derived nodes: the highlight and selection forms of one selection set ----
    // The graphics system makes and draws them; here a node has none. Releasing or resetting one also
    // clears the selection-cache flags (kSelectionGone, kSelectionCached, kInCurrentPass).

    /// Whether the node can have derived forms of the types in `typeMask` (8, 16) for the set.
    virtual bool QualifyDerivedNode(int flags, std::uint32_t typeMask, const PKeCountedObj* selectionSet);
    /// Forgets the set's derived forms of a kind (2 of type 8, 3 of type 16).
    virtual void ReleaseDerivedNode(int kind, const PKeCountedObj* selectionSet);
    /// Makes the set's derived form of the context's type; false when none could be made.
    virtual bool RealizeDerivedNode(const TNxDerivedNodeRealizationContext& context, const PKeCountedObj* selectionSet);
    /// Ties the set's derived forms of the types in `typeMask` to the target they are drawn on.
    virtual void BindToDrawTarget(QGxDrawTarget* target, std::uint32_t typeMask, const PKeCountedObj* selectionSet);
    /// 0 when the set has no derived form; otherwise, for query 1 (made), 2 (complete) or 3 (drawable):
    /// 2 when it holds, 1 when not.
    virtual int DerivedState(const PKeCountedObj* selectionSet, int query) const;
    /// Starts the set's derived forms afresh.
    virtual void ResetDerivedNode(const PKeCountedObj* selectionSet);

    // ---- Flags ----

    bool IsReady() const { return IsPrivateFlagsOn(kReady); }
    bool IsVisible() const { return !IsPrivateFlagsOn(kHidden); }
    void SetVisibility(bool visible) { SetPrivateFlags(kHidden, !visible); }
    /// All bits of the mask are set.
    bool IsPrivateFlagsOn(std::uint32_t mask) const { return (m_privateFlags & mask) == mask; }
    void SetPrivateFlags(std::uint32_t mask, bool on) {
        m_privateFlags = on ? m_privateFlags | mask : m_privateFlags & ~mask;
    }

    // ---- Attributes (owned) ----

    /// A new attribute of the type set from `param`; null for a type other than visibility.
    TNxRetainedNodeAttr* AcquireAttribue(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param);
    /// Takes ownership; null is ignored.
    void AddAttribute(TNxRetainedNodeAttr* attribute);
    void PushAndSetAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param);
    /// The first attribute that matches, else null.
    TNxRetainedNodeAttr* GetAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param) const;
    void UpdateAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param);
    /// Deletes the first attribute that matches.
    void RemoveAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param);
    void ClearAllAttribute();
    std::size_t AttributeCount() const { return m_extras ? m_extras->attributes.size() : 0; }
    /// In the order they were added.
    const TNxRetainedNodeAttr* AttributeAt(std::size_t i) const { return m_extras->attributes[i].get(); }

    /// Another bridge node this one draws with; not counted.
    ISpatialDBBridgeNode* LinkedSpatialDBBridgeNode() const { return m_extras ? m_extras->linkedBridgeNode : nullptr; }
    void LinkedSpatialDBBridgeNode(ISpatialDBBridgeNode* node);
    /// No transaction claims a node here: 0.
    std::int32_t GetBelongedTxnId() const { return m_extras ? m_extras->belongedTxnId : 0; }

private:
    using Attributes = std::vector<std::unique_ptr<TNxRetainedNodeAttr>>;
    /// What most nodes never have: made with the first attribute or linked bridge node.
    struct Extras {
        Attributes attributes{};
        ISpatialDBBridgeNode* linkedBridgeNode = nullptr;
        std::int32_t belongedTxnId = 0;
    };
    Extras& MakeExtras();
    /// Lets the extras go once they hold nothing.
    void TrimExtras();

    // One of these per compiled node: the members are ordered to leave no gaps, and the small members of
    // the graphics system's class fill the padding after the last of them.
    ISpatialDBBridgeNode* m_bridgeNode = nullptr; ///< counted
    std::unique_ptr<Extras> m_extras;
    std::uint32_t m_privateFlags = 0;
    std::uint8_t m_spatialNodeState = eNoBridgeNode;
};
