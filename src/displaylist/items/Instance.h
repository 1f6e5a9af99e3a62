#pragma once

#include "bqge/Matrix3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "pke/Ref.h"
#include "qg/DrawTargetSurrogate.h"

#include <memory>

class TNxDisplayList;
class TNxSceneNode;

/// The draw target an instance item renders its node through: it passes everything on to the target it
/// wraps but ignores modelling-matrix changes, so that the node draws in the item's frame. It lives for one
/// draw of the item.
class MMfilter : public QGxDrawTargetSurrogate {
public:
    MMfilter() = default;
    ~MMfilter() override = default;
    void SetModelingMatrix(const BqGeMatrix3d&) override {}
};

/// Puts a whole scene node (typically a group with its subtree) into a display list, under an optional
/// transform of its own: drawing renders the node in the item's place, the bounds are the node's, and
/// copies share the node. The transform acts only inside the item's drawing and bounds: `GetTransform`
/// reports none to the walks above. Without a node the item draws nothing, bounds nothing and is not hit;
/// a node that holds the item itself is drawn and bounded once, not again from inside.
class TNxDisplayListInstance : public TNxDisplayListItem {
public:
    explicit TNxDisplayListInstance(PKeRef<TNxSceneNode> node = {});
    TNxDisplayListInstance(const BqGeMatrix3d& transform, PKeRef<TNxSceneNode> node);
    explicit TNxDisplayListInstance(const PKeStream* s) : TNxDisplayListItem(s) {}
    TNxDisplayListInstance(const TNxDisplayListInstance&) = delete;
    TNxDisplayListInstance& operator=(const TNxDisplayListInstance&) = delete;
    ~TNxDisplayListInstance() override;

    PKeMetaType* GetMeta() const override;
    /// The node rendered under the modelling matrix times the transform, through an `MMfilter`.
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// Every pick that reaches the item hits it.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// The node's box under the transform; empty without a node.
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// A new instance of the same node under the same transform.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    /// The identity (within the global tolerance) keeps no matrix; any other value is kept as a copy.
    void SetTransform(const BqGeMatrix3d& transform);
    const BqGeMatrix3d& GetTransformOrIdentity() const {
        return m_pTransform ? *m_pTransform : BqGeMatrix3d::kIdentity;
    }
    bool HasTransform() const { return m_pTransform != nullptr; }
    PKeRef<TNxSceneNode> GetInstancedNode() const { return m_instancedNode; }
    /// Whether `list`, or a list inside one of its items at any depth, holds an instance item: what the list
    /// draws and bounds then depends on scene nodes edited elsewhere. Costs a walk of the items.
    static bool IsHeldIn(TNxDisplayList* list);

    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListInstance* copy, PKeCloneCommander* commander) const;

private:
    std::unique_ptr<BqGeMatrix3d> m_pTransform{};
    /// Set while the item draws or bounds its node, so that a node that contains the item ends the walk.
    bool m_bBusy = false;
    PKeRef<TNxSceneNode> m_instancedNode{};
};

PKeMetaType* _InitMeta(const TNxDisplayListInstance*);
PKeMetaType* _GetMeta(const TNxDisplayListInstance*);
