#pragma once

#include "bqge/Matrix3d.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "pke/Segment.h"
#include "pke/SmartPtr.h"
#include "scene/BBox.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>
#include <unordered_set>
#include <vector>

class CString;
class CStringArray;
class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class TNxAttributeStack;
class TNxCompileContext;
class TNxNodeVisitFilter;
class TNxRealizationContext;
class TNxRenderContext;
class TNxSceneContext;
class TNxScenePath;
class TNxSelectionContextBase;
class TNxVisitor;
class TNxXMLContext;
class UFRxInstance;
class UFRxOccurrence;

/// Base of every node of the retained scene graph. A node lives in a storage segment and is handled through
/// `PKeRef`; it hands itself to visitors, reports each change as an event of the notifier (subject the node,
/// mask `PKeNotifier::kDefaultMask`) and may carry a counted scene attribute stack.
///
/// Event codes: 0 child added or updated, 1 child removed, 2 matrix changed, 5 attribute stack changed,
/// 6 compilable changed, 7 node destroyed, 8 and 9 attribute stack and matrix changed at an occurrence.
class TNxSceneNode : public PKeIDed {
public:
    enum ENodeType : std::int32_t { eSceneNode = 0, eGroupNode = 1, eInstanceNode = 2 };
    enum EFlags : std::uint32_t { kViewNode = 1, k2DComponent = 2 };
    enum EEvent : std::uint32_t {
        kChildAdded = 0,
        kChildRemoved = 1,
        kMatrixChanged = 2,
        kContentChanged = 3,
        kCachedGraphicsChanged = 4,
        kAttributeStackChanged = 5,
        kCompilableChanged = 6,
        kNodeDestroyed = 7,
        kOccAttributeStackChanged = 8,
        kOccMatrixChanged = 9,
    };

    explicit TNxSceneNode(bool view = false);
    /// For loading: flags 0, no stack, not compilable until the stored values are read.
    explicit TNxSceneNode(const PKeStream*);
    /// Copies flags and compilable and shares the source's stack.
    TNxSceneNode(const TNxSceneNode& other);
    TNxSceneNode& operator=(const TNxSceneNode& other);
    /// Posts event 7, then releases the stack.
    ~TNxSceneNode() override;

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    /// The only entry of traversal: pushes on the visitor's context, visits, pops.
    virtual void Accept(TNxVisitor* visitor);
    virtual void Render(TNxRenderContext* context) = 0;
    virtual void Select(TNxSelectionContextBase* context) = 0;
    /// In the node's own space.
    virtual BBox BoundingBox(TNxSceneContext* context) = 0;
    virtual BBox BoundingBox2d(TNxSceneContext* context);
    virtual BBox BoundingBoxViewDependent(TNxSceneContext* context);
    /// The bounds of the subtree, by a bounds visitor on the context's graphics context.
    virtual BBox NetBoundingBox(TNxSceneContext* context);
    /// Node ids are given leaf first; a path is produced only by node classes that know ids.
    virtual void FillInstanceScenePath(std::vector<std::uint32_t>::const_iterator first,
                                       std::vector<std::uint32_t>::const_iterator last, TNxScenePath& path);
    virtual void FillNodeScenePath(std::uint32_t id, TNxScenePath& path);
    virtual void Compile(TNxCompileContext* context);
    /// Posts event 6 before storing a new value; nothing when the value is the current one.
    virtual void EnableCompilable(bool compilable);
    virtual bool IsCompilable() const;
    virtual void PreCompile(TNxCompileContext* context);
    /// A process-wide empty string unless the node caches graphics.
    virtual const WBxString16& CacheId() const;
    virtual std::uint32_t GetNodeId() const;
    virtual void SetNodeId(std::uint32_t id);
    /// Posts `code`.
    virtual void Invalidate(bool flag, std::int32_t code);
    virtual void InvalidateOcc(std::int32_t code, const TNxScenePath* path);
    /// Parent space from node space.
    virtual const BqGeMatrix3d& Matrix(TNxSceneContext* context);
    virtual bool IsMatrixContextSensitive() const;
    /// Ends the node. For a group with `all`, the subtree first.
    virtual void Destroy(bool all);
    /// Posts event 5 (8 at a valid path) before the new stack is in place.
    virtual void SetAttributeStack(const SmartPtr<TNxAttributeStack>& stack, const TNxScenePath* path);
    virtual const SmartPtr<TNxAttributeStack>& GetAttributeStack() const;
    /// Posts event 3 when the flag changes (`SetFlag`): a compiled tree keeps a node with a 2D component out of
    /// its index.
    virtual void Enable2DComponent(bool on);
    virtual bool Has2DComponent() const;
    virtual void AddToDump(CStringArray& lines) const;
    virtual void AddToXML(TNxXMLContext* context) const;
    virtual const std::type_info& GetTypeId() const;
    virtual std::int32_t GetDrawHints(TNxRenderContext* context);
    virtual bool PassesVisitFilter(TNxNodeVisitFilter* filter);
    virtual bool IsVisible(TNxSceneContext* context);
    virtual bool IsSelectable(TNxSceneContext* context);
    virtual bool IsRoot() const;
    virtual bool IsGroup() const;
    virtual bool IsUFRxInstancing() const;
    virtual UFRxInstance* GetUFRxInstance() const;
    virtual bool IsUFRxOccurrencing() const;
    virtual UFRxOccurrence* GetUFRxOccurrence() const;

private:
    friend class TNxSceneNodeTerminator;
    virtual void OnInitialize(PKeRef<PKeIDed> owner);
    virtual void OnTerminate();

public:
    /// Records the node's immediate-mode drawing for the retained renderer (realize action 1).
    virtual void RealizeNode(TNxRealizationContext* context);
    virtual bool IsCachedNode() const;
    virtual ENodeType NodeType() const;
    virtual unsigned char GetFlags() const;
    virtual bool IsSlicingIgnored() const;

    /// A node made a view node, or no longer one, posts event 6 before the change, as `EnableCompilable`
    /// does: a compiled tree gives a view node no compiled node of its own. A change of the 2D component posts
    /// event 3 after it, as `Enable2DComponent` does. Nothing when the flags stay as they are.
    void SetFlag(std::uint32_t mask) { ChangeFlags(m_flags | mask); }
    void UnsetFlag(std::uint32_t mask) { ChangeFlags(m_flags & ~mask); }
    bool IsFlagOn(std::uint32_t mask) const { return (m_flags & mask) != 0; }
    bool IsViewNode() const { return IsFlagOn(kViewNode); }
    /// Called by the host with the owning object after making the node in a document segment.
    void Initialize(PKeRef<PKeIDed> owner);
    void Terminate();
    /// Posts event 0 where a visibility attribute changed at the occurrence of `path`.
    static void NotifyOfVisibilityChange(const TNxScenePath* path);
    /// Whether a walk down from `from` (when it is a scene node) meets `goal` (`from` itself counts), over
    /// what is in memory now: the loaded children of groups and the instanced nodes that instance nodes
    /// hold. Nothing is loaded or resolved. An edge from `goal` to `from` would close a cycle exactly when
    /// this is true. Costs a walk of what `from` leads to.
    static bool Reaches(const PKeVMeta* from, const TNxSceneNode* goal);
    /// Whether a walk from `start` over the same edges comes back to a node on its own way down. Nodes
    /// found free of cycles are added to `verified` (by identity) and not walked again, so that checking
    /// every node of a load with one set costs one walk of the whole graph.
    static bool LeadsIntoCycle(const TNxSceneNode* start, std::unordered_set<std::uint64_t>& verified);
    /// Moves whenever some scene node announces a change, is loaded or deleted, or has its matrix set without
    /// an announcement: a product of matrices kept from an earlier value may be stale.
    static std::uint64_t MatrixRevision() { return s_matrixRevision.load(std::memory_order_relaxed); }
    /// "<meta-type name> @ <address>".
    WBxString16 Dump_SceneName() const;
    /// True once `Destroy` ended the node (as opposed to its document being closed).
    bool IsBeingDestroyed() const { return m_destroying; }

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxSceneNode* clone, PKeCloneCommander* commander) const;

protected:
    void NotifyChanges(std::int32_t code);
    void NotifyChanges(std::int32_t code, const TNxScenePath* path);
    /// For a matrix set without an announcement.
    static void MatrixChangedSilently() { s_matrixRevision.fetch_add(1, std::memory_order_relaxed); }
    /// Marks the node as ended by `Destroy`, then deletes it.
    void DeleteThis();

private:
    void ChangeFlags(std::uint32_t flags);

    std::uint32_t m_flags = 0;
    SmartPtr<TNxAttributeStack> m_attributeStack{};
    bool m_compilable = true;
    bool m_destroying = false;            ///< not stored
    std::uint32_t m_loadedStackIndex = 0; ///< the stored stack's object index between loading and fix-up

    static inline std::atomic<std::uint64_t> s_matrixRevision{0};
};

PKeMetaType* _InitMeta(const TNxSceneNode*);
PKeMetaType* _GetMeta(const TNxSceneNode*);

/// Run-time class names of objects behind plain pointers.
namespace TNxSceneNodeUtil {
/// "class <name>", or "NULL" for a null pointer. `object` must be polymorphic when not null.
void GetPointerClassName(const IDumpObj* object, CString& name);
} // namespace TNxSceneNodeUtil

/// Transient companion of a node in a document segment: when the segment ends it calls the node's
/// `OnTerminate`, unless the reason is 6 or the node is gone.
class TNxSceneNodeTerminator : public PKeTerminator {
public:
    explicit TNxSceneNodeTerminator(PKeRef<TNxSceneNode> node) : m_node(std::move(node)) {}
    void Terminate(std::uint32_t reason) override;
    static constexpr std::uint32_t kReasonNoTerminate = 6;

private:
    PKeRef<TNxSceneNode> m_node{};
};
