#pragma once

#include "bqge/Matrix3d.h"
#include "scene/nodes/RootRef.h"
#include "scene/nodes/SceneNode.h"
#include "scene/nodes/SceneNodeObjectObserver.h"

class UFRxRefContext;
struct UFRxNotificationField;

/// Places another node (the instanced node, typically the root of a part's own scene, possibly in another
/// document) under a matrix. The instanced node is held by a root reference of the occurrence model, and the
/// instance node observes it while it is loaded. Abstract for loading: the host registers its own class.
class TNxInstanceNode : public TNxSceneNode {
public:
    TNxInstanceNode(const BqGeMatrix3d& matrix, UFRxInstance* instance, PKeRef<TNxSceneNode> node);
    TNxInstanceNode(const BqGeMatrix3d& matrix, PKeRef<TNxSceneNode> node);
    TNxInstanceNode(UFRxInstance* instance, PKeRef<TNxSceneNode> node);
    /// The reference is read through the host's cache (flags 23), whatever `cached` says.
    TNxInstanceNode(UFRxInstance* instance, bool cached, PKeRef<TNxSceneNode> node);
    explicit TNxInstanceNode(PKeRef<TNxSceneNode> node);
    /// The copy owns its reference and observer and observes the instanced node itself.
    TNxInstanceNode(const TNxInstanceNode& other);
    TNxInstanceNode& operator=(const TNxInstanceNode& other);
    ~TNxInstanceNode() override;

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void Accept(TNxVisitor* visitor) override;
    void Render(TNxRenderContext* context) override;
    void Select(TNxSelectionContextBase* context) override;
    BBox BoundingBox(TNxSceneContext* context) override;
    BBox BoundingBox2d(TNxSceneContext* context) override;
    void Invalidate(bool flag, std::int32_t code) override;
    const BqGeMatrix3d& Matrix(TNxSceneContext* context) override;
    /// With `all`, the instanced node's `Destroy(true)` too: the target is shared by every instance of it.
    void Destroy(bool all) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    bool IsUFRxInstancing() const override;
    UFRxInstance* GetUFRxInstance() const override;
    ENodeType NodeType() const override;

    virtual bool IsInstancedNodeUnresolved() const;
    virtual bool IsInstancedNodeCached() const;
    virtual bool IsSimulationInstanceNode() const;
    virtual void RespondToChange(UFRxNotificationField* first, UFRxNotificationField* second);

private:
    virtual PKeRef<PKeIDed> GetLaterObjectForUFRxMigration();

public:
    PKeRef<TNxSceneNode> InstancedNode() const;
    /// The instanced node the reference holds now, without resolving; null while unresolved.
    const TNxSceneNode* HeldInstancedNode() const;
    UFRxRef* InstancedNodeRef() { return &m_rootRef; }
    const TNxRootRef& RootRef() const { return m_rootRef; }
    /// A different node: the reference is pointed at it and event 0 is posted. A node that leads back to
    /// this one is refused: nothing changes.
    void SetInstancedNode(PKeRef<TNxSceneNode> node);
    void SetInstancedNode(UFRxRefContext* context, PKeRef<TNxSceneNode> node);
    /// Stores, then posts event 2 (also for the current matrix).
    void SetMatrix(const BqGeMatrix3d& matrix);
    /// Whether the observer follows the instanced node now.
    bool IsObserving() const { return m_observing; }

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxInstanceNode* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxInstanceNode* source, PKeCloneCommander* commander);

protected:
    /// For loading, by the host's registered class: identity matrix, empty reference, no owners yet.
    explicit TNxInstanceNode(const PKeStream*);

private:
    friend class TNxSceneNodeObjectObserver;
    friend class TNxInstanceNodeMigrator;
    /// Follows the instanced node when it is loaded, and stops following anything else.
    void UpdateObservation();
    /// The instanced node ended: by `Destroy` the reference becomes null; by its document closing it
    /// stays, unresolved.
    void InstancedNodeEnded(bool destroyed);
    bool VisitDecision(TNxSceneContext* context) const;
    void MigrateRefToUFRx(UFRxInstance* instance);

    BqGeMatrix3d m_matrix{};
    TNxRootRef m_rootRef{};
    TNxSceneNodeObjectObserver m_observer{};
    bool m_observing = false;
    const void* m_observed = nullptr; ///< the subject the observer follows (runtime state)
    /// The handle, and its loaded target, last found to name a scene node (runtime state). Held, so that its
    /// record, whose identity is never reused, stays the same object's: the class test is made once.
    mutable PKeRefBase m_sceneNodeChecked{};
    mutable const PKeVMeta* m_sceneNodeCheckedTarget = nullptr;
};

PKeMetaType* _InitMeta(const TNxInstanceNode*);
PKeMetaType* _GetMeta(const TNxInstanceNode*);
