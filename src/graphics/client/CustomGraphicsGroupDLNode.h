#pragma once

#include "appearance/rendering/RenderingStyle.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "jp/StyleRef.h"
#include "pke/Event.h"
#include "qg/Color.h"
#include "qg/LogicalContext.h"
#include "qg/Material.h"
#include "qg/SlicerCapper.h"
#include "win/Types.h"

#include <cstdint>
#include <limits>
#include <vector>

class PMxPartRoleAttr;
class QGxDrawTarget;
class TNxGraphicsContext;
class TNxPrimAttrCtx;
class TNxSceneSliceCapAttr;

/// What a node whose part is not active looks like for one drawing: the material and colour its items are
/// overridden with, at which priorities, and the opacity of the whole node.
struct TNxRoleAppearance {
    QGxMaterial material{};
    QGxColor color{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t facePriority = 0;
    std::int32_t edgePriority = 0;
    /// The node's style; null when it has none.
    FWxRenderingStyle* renderingStyle = nullptr;
    float opacity = 0.0f;
    bool active = true;
};

/// Raises the depth priority of a target for one drawing and puts it back when it goes.
class CDepthPrioritySetter {
public:
    CDepthPrioritySetter() = default;
    CDepthPrioritySetter(const CDepthPrioritySetter&) = delete;
    CDepthPrioritySetter& operator=(const CDepthPrioritySetter&) = delete;
    ~CDepthPrioritySetter();
    /// Pushes the depth-priority state of `target` and sets `priority`; null does nothing.
    void Set(QGxDrawTarget* target, std::int32_t priority);

private:
    QGxDrawTarget* m_target = nullptr; ///< what to pop; null when nothing was pushed
};

/// One display list handed to the slicer-capper: drawn with the list's own drawing.
class CustomDLSliceCapObject : public QGxSliceCapObject {
public:
    CustomDLSliceCapObject(TNxDisplayList* list, TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs,
                           const BqGePoint3d& min, const BqGePoint3d& max, bool transparent, bool capped)
        : m_list(list), m_graphics(graphics), m_attrs(attrs), m_min(min), m_max(max), m_transparent(transparent),
          m_capped(capped) {}
    void Draw() override;
    void GetBoundingBox(BqGePoint3d& min, BqGePoint3d& max) const override;
    bool IsTransparent() const override { return m_transparent; }
    bool IsCapped() const override { return m_capped; }

private:
    TNxDisplayList* m_list = nullptr;
    TNxGraphicsContext* m_graphics = nullptr;
    TNxPrimAttrCtx* m_attrs = nullptr;
    BqGePoint3d m_min{};
    BqGePoint3d m_max{};
    bool m_transparent = false;
    bool m_capped = false;
};

/// Asks the target to draw what follows at the given opacity ("<OverrideTransparent>", data a `float*`).
class TNxOverrideTransparentLogicalContext : public QGxLogicalContext {
public:
    explicit TNxOverrideTransparentLogicalContext(float opacity) : m_opacity(opacity) {}
    WBxString16 GetName() const override { return QGxLogicalContextNames::kOverrideTransparent; }
    void* GetData() const override { return const_cast<float*>(&m_opacity); }

private:
    float m_opacity = 0.0f;
};

/// An event about a custom-graphics node, for the host to post.
class TNxCustomeGraphicsNodeEvent : public PKeEvent {
public:
    TNxCustomeGraphicsNodeEvent(PKeIDed* subject, std::uint32_t code, TNxSceneNode* node)
        : PKeEvent(subject, code), m_node(node) {}
    TNxSceneNode* GetNode() const { return m_node; }
    bool Equal(const PKeEvent& other) const override;
    std::unique_ptr<PKeEvent> Clone() const override;

private:
    TNxSceneNode* m_node = nullptr;
};

/// Client graphics: drawable content that the host and its add-ins put into a document's scene themselves
/// (construction aids, previews, annotations). The node owns one display list of client items, numbered as
/// they are added, and derives two lists from it for drawing sliced and capped: the face list (indexed
/// meshes of triangles, strips and fans) and the edge list (everything else), both holding remote items.
/// It carries the client's identification, a rendering style, the views it is restricted to, and flags that
/// tie its drawing to the edit target, to the inactive-part appearance, to slicing and to view-all fitting.
class TNxCustomGraphicsGroupDLNode : public TNxDisplayListNode {
public:
    static constexpr std::int32_t kNodeType = 7;
    /// The type under which the host's framework wraps such a node.
    static constexpr std::int32_t kObjectType = 0x3006100;

    /// The hook the host derives to take part in the node's selection. Objects form a process-wide chain:
    /// the newest is the head and is the one asked; one default object is always there.
    class Extra {
    public:
        Extra();
        Extra(const Extra&) = delete;
        Extra& operator=(const Extra&) = delete;
        /// Unlinks this object wherever it is in the chain.
        virtual ~Extra();
        /// Called with the node before it is selected, and with null after.
        virtual void SetSelector(TNxCustomGraphicsGroupDLNode* node);
        virtual bool IsCorvane() const;

        /// The head of the chain; never null.
        static Extra* Head();

    private:
        Extra* m_previous = nullptr;
    };

    /// Empty, with two empty derived lists in the node's segment.
    TNxCustomGraphicsGroupDLNode();
    /// For loading: no derived lists until the stored form is read.
    explicit TNxCustomGraphicsGroupDLNode(const PKeStream* stream);
    /// Takes the role overrides off the items and deletes the derived lists.
    ~TNxCustomGraphicsGroupDLNode() override;

    PKeMetaType* GetMeta() const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    ENodeType NodeType() const override { return static_cast<ENodeType>(kNodeType); }
    const BqGeMatrix3d& Matrix(TNxSceneContext* context) override;
    std::uint32_t GetNodeId() const override { return static_cast<std::uint32_t>(m_id); }
    /// Does nothing: the node id is the client's id (`SetID`).
    void SetNodeId(std::uint32_t) override {}
    bool Has2DComponent() const override;
    bool PassesVisitFilter(TNxNodeVisitFilter* filter) override;
    /// Rebuilds the derived lists, then invalidates as a display-list node.
    void Invalidate(bool flag, std::int32_t code) override;
    void Select(TNxSelectionContextBase* context) override;
    void Compile(TNxCompileContext* context) override;
    void RealizeNode(TNxRealizationContext* context) override;
    bool IsVisible(TNxSceneContext* context) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    /// Appends `item` to the main list under the next item id.
    void Add(PKeRef<TNxDisplayListItem> item);
    /// The next item id, counted on; once the largest id is given it is given again.
    std::int32_t GenerateDisplayListItemID() {
        return m_nextItemID == std::numeric_limits<std::int32_t>::max() ? m_nextItemID : m_nextItemID++;
    }
    /// The id the next added item gets.
    std::int32_t PeekNextItemID() const { return m_nextItemID; }
    /// Raises the id to 1 when it is below 1, and the next item id above every item id of the main list.
    void ResetID();

    std::int32_t GetObjectType() const { return kObjectType; }
    /// Posts event 2, so that a compiled tree places the node again.
    void SetMatrix(const BqGeMatrix3d& matrix) {
        m_matrix = matrix;
        NotifyChanges(kMatrixChanged);
    }
    std::int32_t GetID() const { return m_id; }
    void SetID(std::int32_t id) { m_id = id; }
    void SetName(const WBxString16& name) { m_name = name; }
    WBxString16 GetName() const { return m_name; }
    void SetClientID(const WBxString16& id) { m_clientID = id; }
    WBxString16 GetClientID() const { return m_clientID; }
    void SetRenderStyleName(const WBxString16& name) { m_renderStyleName = name; }
    WBxString16 GetRenderStyleName() const { return m_renderStyleName; }
    void SetRenderStyle(const PKeRef<FWxRenderingStyle>& style) { m_renderStyle = style; }
    PKeRef<FWxRenderingStyle> GetRenderStyle() const { return m_renderStyle.Get(); }

    /// Views are the handles of the views' frame windows; no view listed means every view.
    void AddVisibleInView(HWND view);
    void RemoveVisibleInView(HWND view);
    bool IsVisibleInView(HWND view) const;
    int NumberOfVisibleViews() const { return static_cast<int>(m_visibleViews.size()); }
    /// Null outside the list.
    HWND GetVisibleViewHandle(int i) const;

    /// Held by a visibility attribute on the node's attribute stack; true without one.
    bool GetVisible() const;
    void SetVisible(bool visible);
    /// Held by a selectable attribute on the main list; true without one.
    bool GetSelectable() const;
    void SetSelectable(bool selectable);

    void SetOnlyVisibleInEditTarget(bool on) { m_onlyVisibleInEditTarget = on; }
    bool GetOnlyVisibleInEditTarget() const { return m_onlyVisibleInEditTarget; }
    /// Invalidates only when the value changes.
    void SetExcludeFromViewAll(bool on);
    bool GetExcludeFromViewAll() const { return m_excludeFromViewAll; }
    void SetAllowSlicing(bool on) { m_allowSlicing = on; }
    bool GetAllowSlicing() const { return m_allowSlicing; }
    void SetAllowSliceCapping(bool on) { m_allowSliceCapping = on; }
    bool GetAllowSliceCapping() const { return m_allowSliceCapping; }
    void SetTransparentInInactiveMode(bool on) { m_transparentInInactiveMode = on; }
    bool GetTransparentInInactiveMode() const { return m_transparentInInactiveMode; }
    /// Kept for the client; drawing does not read it.
    void SetOverrideOpacity(double opacity) { m_overrideOpacity = opacity; }
    double GetOverrideOpacity() const { return m_overrideOpacity; }

    /// The derived lists (remote items of the main list).
    PKeRef<TNxDisplayList> GetFaceList() const { return m_faceList; }
    PKeRef<TNxDisplayList> GetEdgeList() const { return m_edgeList; }

    /// Draws the main list (or, with a capper, the derived lists through it) under the list's attributes.
    void Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, QGxSlicerCapper* capper);

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxCustomGraphicsGroupDLNode* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxCustomGraphicsGroupDLNode* source, PKeCloneCommander* commander);

protected:
    void OnTranslateAttributes(TNxSceneContext* context, TNxDLNodePrimAttrStack* stack) override;
    void OnRender(TNxRenderContext* context, TNxPrimAttrCtx* attrs) override;
    void InitSlicerCapper(QGxSlicerCapper1Q1H3Q& capper, TNxSceneSliceCapAttr* attr, TNxRenderContext* context,
                          const QGxMaterial& base);

private:
    void RebuildFaceEdgeDL();
    void MakeDerivedLists();
    void DestroyDerivedLists();
    bool PassesViewRestriction(TNxRenderContext* context) const;
    bool PassesEditTargetRestriction(TNxRenderContext* context) const;
    static const PMxPartRoleAttr* FindRole(TNxSceneContext* context);
    void FillRoleAppearance(const PMxPartRoleAttr* role, TNxRoleAppearance& appearance) const;
    bool PushRoleOverrides(const TNxRoleAppearance& appearance);
    void RemoveRoleOverrides();
    void CountStyleUse();

    BqGeMatrix3d m_matrix = BqGeMatrix3d::kIdentity;
    std::int32_t m_id = 1;
    std::int32_t m_nextItemID = 1; ///< not stored
    WBxString16 m_renderStyleName{};
    JPxStyleRef<FWxRenderingStyle> m_renderStyle{};
    WBxString16 m_clientID{};
    std::vector<HWND, PKeAllocator<HWND>> m_visibleViews{}; ///< not stored
    bool m_onlyVisibleInEditTarget = false;
    bool m_excludeFromViewAll = false;
    bool m_allowSlicing = false;
    bool m_allowSliceCapping = true;
    bool m_transparentInInactiveMode = false;
    double m_overrideOpacity = -1.0;
    PKeRef<TNxDisplayList> m_faceList{};
    PKeRef<TNxDisplayList> m_edgeList{};
    WBxString16 m_name{};
    std::uint16_t m_loadedVersion = 0; ///< the stored version between a migrating load and its restore
};

PKeMetaType* _InitMeta(const TNxCustomGraphicsGroupDLNode*);
PKeMetaType* _GetMeta(const TNxCustomGraphicsGroupDLNode*);
