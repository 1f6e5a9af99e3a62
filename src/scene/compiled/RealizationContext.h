/*
 * Holds the values that steer the making of retained graphics and the conditions that describe
 * when they are out of date. The large context is filled through generated accessors and can be
 * changed throughout a pass, while the smaller derived-node context gets its values from its
 * constructor and has no setters. The dirty conditions form a small hierarchy told apart by
 * ClassID, and the drawing ones can take their flags from the large context. Pointers are stored
 * plainly throughout, so whatever they point to must outlive their use here.
 */
#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Vector3d.h"
#include "graphics/RenderParams.h"
#include "qg/Color.h"
#include "qg/DrawStatistics.h"
#include "qg/LineStyle.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class ISpatialDBBridgeNode;
class TNxGraphicsContext;
class TNxRenderContext;
class TNxRetainedSceneNode;
class TNxSectionViewAttr;
class TNxSpatialDBBridge;

/// The settings of one realisation pass, which turns scene nodes into retained graphics: handed by the
/// host to each node's `RealizeNode`. A plain record that lives for one pass; it owns nothing it points to.
class TNxRealizationContext {
public:
    // In these four enums only zero is named, but the fixed underlying type lets any 32-bit value
    // be carried through a cast. A switch over them therefore needs a default branch.
    enum ERenderingMode : std::int32_t { eRenderingMode0 = 0 };
    enum EDisplayMode : std::int32_t { eDisplayMode0 = 0 };
    enum ERealizeState : std::int32_t { eRealizeState0 = 0 };
    enum ERealizePartRole : std::int32_t { ePartRole0 = 0 };

    /// One level of detail of a compacted node.
    struct CompactLODInfo {
        std::int32_t facets = 0;
        double size = 0.0;
    };
    /// Capping settings: five one-byte values and sixteen bytes for the graphics system.
    struct CapperInfo {
        // The initialisers zero both arrays, so a fresh record has no indeterminate bytes when it
        // is copied as a whole.
        std::uint8_t values[5] = {};
        std::uint8_t data[16] = {};
    };
    using CompactLODMap = std::map<int, CompactLODInfo>;

    explicit TNxRealizationContext(TNxRenderContext* renderContext = nullptr) : m_renderContext(renderContext) {}
    virtual ~TNxRealizationContext() = default;

// Writes a getter and a setter with separate names. The setter takes its argument by value and
// moves it into the member; the getter returns by value, so changing its result doesn't change the
// context.
#define TNX_GETSET(Type, member, Get, Set)                                                                             \
    Type Get() const { return member; }                                                                                \
    void Set(Type value) { member = std::move(value); }
// Writes two overloads under one name: IsLODNode() reads the member and IsLODNode(true) writes it.
// A call with an argument is thus a change, even where the name reads like a question.
#define TNX_SAME(Type, member, Name)                                                                                   \
    Type Name() const { return member; }                                                                               \
    void Name(Type value) { member = std::move(value); }
    // Both macros expand to public members and are undefined after the last accessor, so new
    // accessors must be added above that point.
    TNX_GETSET(int, m_realizeAction, GetRealizeAction, SetRealizeAction)
    TNX_GETSET(TNxRenderContext*, m_renderContext, GetRenderContext, SetRenderContext)
    TNX_GETSET(int, m_renderList, GetRenderList, SetRenderList)
    TNX_GETSET(int, m_modifyList, GetModifyList, SetModifyList)
    /// Not owned.
    TNX_GETSET(CompactLODMap*, m_compactLODMap, GetCompactLODMap, SetCompactLODMap)
    TNX_SAME(bool, m_lodNode, IsLODNode)
    TNX_SAME(ERenderingMode, m_renderingMode, RenderingMode)
    TNX_GETSET(int, m_index, GetIndex, SetIndex)
    TNX_GETSET(int, m_indexRef, GetIndexRef, SetIndexRef)
    TNX_GETSET(int, m_zoneIndex, GetZoneIndex, SetZoneIndex)
    TNX_GETSET(ERealizeState, m_state, GetState, SetState)
    std::vector<int>& GetDeletedLODs() { return m_deletedLODs; }
    // Hands out the member itself, so a caller can change single bytes in place. The reference is
    // good only while the context lives.
    CapperInfo& GetCapperInfo() { return m_capperInfo; }
    void SetCapperInfo(const CapperInfo& info) { m_capperInfo = info; }
    TNX_GETSET(bool, m_capperRemoveAll, GetCapperRemoveAll, SetCapperRemoveAll)
    TNX_GETSET(int, m_activeLOD, GetActiveLOD, SetActiveLOD)
    TNX_GETSET(int, m_activeLODIncFacetCount, GetActiveLODIncFacetCount, SetActiveLODIncFacetCount)
    TNX_SAME(bool, m_activeLODComplete, IsActiveLODComplete)
    TNX_GETSET(ERealizePartRole, m_partRole, GetPartRole, SetPartRole)
    TNX_SAME(bool, m_analysisEnabled, IsAnalysisEnabled)
    TNX_GETSET(bool, m_realizeAll, GetRealizeAll, SetRealizeAll)
    TNX_SAME(EDisplayMode, m_displayMode, DisplayMode)
    TNX_SAME(bool, m_wireWeldNode, WireWeldNode)
    TNX_SAME(bool, m_realizeShadedWireWeld, RealizeShadedWireWeld)
    TNX_SAME(bool, m_nestedViewNode, IsNestedViewNode)
    TNX_SAME(bool, m_shadedView, IsShadedView)
    TNX_SAME(bool, m_transient, IsTransient)
    TNX_SAME(bool, m_hlr, IsHLR)
    TNX_SAME(double, m_hlrViewScale, HLRViewScale)
    TNX_SAME(QGxColor, m_visibleLineColor, DrawingVisibleLineColor)
    TNX_SAME(QGxLineStyle, m_visibleLineStyle, DrawingVisibleLineLS)
    TNX_SAME(QGxColor, m_hiddenLineColor, DrawingHiddenLineColor)
    TNX_SAME(QGxLineStyle, m_hiddenLineStyle, DrawingHiddenLineLS)
    TNX_SAME(QGxColor, m_refLineColor, DrawingRefLineColor)
    TNX_SAME(QGxLineStyle, m_refLineStyle, DrawingRefLineLS)
    TNX_SAME(bool, m_realizeSilhouette, IsRealizeSilhouette)
    TNX_SAME(bool, m_realizeHiddenLine, IsRealizeHiddenline)
    TNX_SAME(bool, m_doReferenceNode, IsDoReferenceNode)
    TNX_SAME(bool, m_refUnRefSeparate, IsRefUnRefSeparate)
    TNX_SAME(bool, m_refLineStyleOn, IsRefLineStyle)
    TNX_SAME(bool, m_refLineVisible, IsRefLineVisible)
    TNX_SAME(bool, m_visibleLineVisible, IsVisibleLineVisible)
    TNX_SAME(bool, m_hiddenLineVisible, IsHiddenLineVisible)
    QGxChangeData& GraphicsChangeData() { return m_changeData; }
    // Writing replaces the whole word. To add a bit, a caller must read the value, combine it and
    // write it back, unlike SetPrivateFlags, which merges.
    TNX_SAME(int, m_sceneNodeFlags, SceneNodeFlags)
    void SetSpatialDBBridge(TNxSpatialDBBridge* bridge, bool flag) {
        // The bridge and its flag are set and read as a pair, so a new bridge can't be left with
        // the flag of the previous one.
        m_bridge = bridge;
        m_bridgeFlag = flag;
    }
    TNxSpatialDBBridge* GetSpatialDBBridge(bool& flag) const {
        flag = m_bridgeFlag;
        return m_bridge;
    }
    TNX_SAME(bool, m_invisibleDueToSlicing, InvisibleDueToSlicing)
    int NeedNodeCleanup() const { return m_needNodeCleanup; }
    /// Adds the bits; 0 clears them all.
    void NeedNodeCleanup(int bits) { m_needNodeCleanup = bits ? m_needNodeCleanup | bits : 0; }
    TNX_GETSET(std::uint32_t, m_partVisualStyle, GetPartVisualStyle, SetPartVisualStyle)
    TNX_GETSET(TNxSectionViewAttr*, m_sectionViewAttr, GetSectionViewAttr, SetSectionViewAttr)
    void AppendOcclusionFlag(bool on) { m_occlusionFlags.push_back(on); }
    /// False outside the appended bits.
    bool CheckOcclusionFlag(int i) const {
        // The range tests must come before the subscript, which does no checking of its own. After
        // two appended bits, 0 and 1 return what was stored, while 2 and -1 return false.
        return i >= 0 && static_cast<std::size_t>(i) < m_occlusionFlags.size() && m_occlusionFlags[i];
    }
    // Positions start again at 0 after this, so indices from before the call no longer name the
    // same bits.
    void ClearOcclusionFlag() { m_occlusionFlags.clear(); }
    TNX_SAME(TNxRetainedSceneNode*, m_currentRetainedNode, CurrentRetainedNode)
    TNX_SAME(ISpatialDBBridgeNode*, m_currentBridgeNode, CurrentSpatialDBBridgeNode)
    /// All bits of the mask are set.
    bool IsPrivateFlagsOn(std::uint32_t mask) const { return (m_privateFlags & mask) == mask; }
    // Bits outside the mask keep their value: with 0101 stored, mask 0011 gives 0111 when switched
    // on and 0100 when switched off. The matching test wants the complete mask and is therefore
    // true for a mask of 0.
    void SetPrivateFlags(std::uint32_t mask, bool on) {
        m_privateFlags = on ? m_privateFlags | mask : m_privateFlags & ~mask;
    }
    TNX_SAME(int, m_itemIdToRealize, ItemIDToRealize)
    TNX_SAME(int, m_nodeVisibilityId, NodeVisibilityID)
#undef TNX_GETSET
#undef TNX_SAME

private:
    int m_realizeAction = 0;
    TNxRenderContext* m_renderContext = nullptr;
    int m_renderList = 0;
    int m_modifyList = 0;
    // Null until the host supplies a map, so readers must test it before looking up a level.
    CompactLODMap* m_compactLODMap = nullptr;
    bool m_lodNode = false;
    ERenderingMode m_renderingMode = eRenderingMode0;
    // These three start at -1, a value no zero-based index can take; 0 would already name a first
    // entry.
    int m_index = -1;
    int m_indexRef = -1;
    int m_zoneIndex = -1;
    ERealizeState m_state = eRealizeState0;
    // Reached only through the reference from GetDeletedLODs, so callers add and clear entries
    // directly and nothing here filters duplicates.
    std::vector<int> m_deletedLODs;
    CapperInfo m_capperInfo{};
    bool m_capperRemoveAll = false;
    // Starts at -1, which keeps it apart from level 0.
    int m_activeLOD = -1;
    int m_activeLODIncFacetCount = 0;
    bool m_activeLODComplete = false;
    ERealizePartRole m_partRole = ePartRole0;
    bool m_analysisEnabled = false;
    // On by default, unlike most switches here, so a partial pass has to turn it off explicitly.
    bool m_realizeAll = true;
    EDisplayMode m_displayMode = eDisplayMode0;
    bool m_wireWeldNode = false;
    bool m_realizeShadedWireWeld = false;
    bool m_nestedViewNode = false;
    bool m_shadedView = false;
    bool m_transient = false;
    bool m_hlr = false;
    // One is the neutral scale; a default of zero would collapse whatever is multiplied by it.
    double m_hlrViewScale = 1.0;
    // The three line colours start with all four components at zero, so a pass that uses them has
    // to set them first.
    QGxColor m_visibleLineColor{0.0f, 0.0f, 0.0f, 0.0f};
    QGxLineStyle m_visibleLineStyle{};
    QGxColor m_hiddenLineColor{0.0f, 0.0f, 0.0f, 0.0f};
    QGxLineStyle m_hiddenLineStyle{};
    QGxColor m_refLineColor{0.0f, 0.0f, 0.0f, 0.0f};
    QGxLineStyle m_refLineStyle{};
    bool m_realizeSilhouette = false;
    bool m_realizeHiddenLine = false;
    bool m_doReferenceNode = false;
    bool m_refUnRefSeparate = false;
    bool m_refLineStyleOn = false;
    bool m_refLineVisible = false;
    bool m_visibleLineVisible = false;
    bool m_hiddenLineVisible = false;
    // Changed in place through GraphicsChangeData, which returns a reference; there is no separate
    // setter.
    QGxChangeData m_changeData{};
    int m_sceneNodeFlags = 0;
    TNxSpatialDBBridge* m_bridge = nullptr;
    // True even while no bridge is set, so the flag alone doesn't show that a bridge exists.
    bool m_bridgeFlag = true;
    bool m_invisibleDueToSlicing = false;
    // Requests add up: passing 1 and then 4 leaves 5, and passing 0 drops them all.
    int m_needNodeCleanup = 0;
    // All 32 bits are set by default, so 0 is a value somebody stored and not the initial state.
    std::uint32_t m_partVisualStyle = 0xFFFFFFFFu;
    TNxSectionViewAttr* m_sectionViewAttr = nullptr;
    // One bit for each append, in call order; the position is the index CheckOcclusionFlag takes.
    std::vector<bool> m_occlusionFlags;
    TNxRetainedSceneNode* m_currentRetainedNode = nullptr;
    ISpatialDBBridgeNode* m_currentBridgeNode = nullptr;
    std::uint32_t m_privateFlags = 0;
    int m_itemIdToRealize = 0;
    int m_nodeVisibilityId = -1;
};

/// The settings a node realised from another one is made with.
class TNxDerivedNodeRealizationContext {
public:
    // Leaves a null graphics context, so code given a default-made object must test
    // GraphicsContext() before using it.
    TNxDerivedNodeRealizationContext() = default;
    TNxDerivedNodeRealizationContext(TNxGraphicsContext* graphics, std::int32_t entityId, char entityFlag,
                                     TNxRenderParams::ERetainedRenderingType type)
        : m_graphics(graphics), m_entityId(entityId), m_entityFlag(entityFlag), m_type(type) {}
    virtual ~TNxDerivedNodeRealizationContext() = default;

    TNxGraphicsContext* GraphicsContext() const { return m_graphics; }
    std::int32_t EntityID() const { return m_entityId; }
    char EntityFlag() const { return m_entityFlag; }
    TNxRenderParams::ERetainedRenderingType RetainedRenderingType() const { return m_type; }

private:
    TNxGraphicsContext* m_graphics = nullptr;
    std::int32_t m_entityId = 0;
    char m_entityFlag = 0;
    TNxRenderParams::ERetainedRenderingType m_type{};
};

/// Why retained graphics must be made again: plain records handed to the graphics system.
class TNxRetainedNodeDirtyCondition {
public:
    // Lets a receiver that holds only a base reference pick the concrete class without a dynamic
    // cast. A new condition class needs its own value and an override of ClassID.
    enum EConditionClassID : std::int32_t { eBase = 0, eModeling = 1, eDrawingSimple = 2, eDrawingComplex = 3 };

    TNxRetainedNodeDirtyCondition() = default;
    // Copying through the base type keeps only the base part: such a copy of a drawing condition
    // answers eBase and has lost its flags. Pass conditions by pointer or reference.
    TNxRetainedNodeDirtyCondition(const TNxRetainedNodeDirtyCondition&) = default;
    TNxRetainedNodeDirtyCondition& operator=(const TNxRetainedNodeDirtyCondition&) = default;
    virtual ~TNxRetainedNodeDirtyCondition() = default;
    virtual EConditionClassID ClassID() const { return eBase; }
};

// Carries no data; the class id is the whole message.
class TNxModelingDirtyCondition : public TNxRetainedNodeDirtyCondition {
public:
    EConditionClassID ClassID() const override { return eModeling; }
};

class TNxDrawingSimpleCondition : public TNxRetainedNodeDirtyCondition {
public:
    TNxDrawingSimpleCondition() = default;
    /// Copies the context's shaded-view, transient and hidden-line flags; null leaves them false.
    explicit TNxDrawingSimpleCondition(TNxRealizationContext* context);
    // Sets the flags directly and leaves the context null, so Context() can't be relied on for a
    // condition made this way.
    TNxDrawingSimpleCondition(bool shaded, bool transient, bool hlr)
        : m_shaded(shaded), m_transient(transient), m_hlr(hlr) {}
    EConditionClassID ClassID() const override { return eDrawingSimple; }

    // Not owned, and may be null. The three flags are copies and stay readable after the context
    // is gone; this pointer doesn't.
    TNxRealizationContext* Context() const { return m_context; }
    bool IsShadedView() const { return m_shaded; }
    bool IsTransient() const { return m_transient; }
    bool IsHLR() const { return m_hlr; }

private:
    TNxRealizationContext* m_context = nullptr;
    bool m_shaded = false;
    bool m_transient = false;
    bool m_hlr = false;
};

// Is a simple condition with a matrix and a vector added, but it reports its own id. A test for
// ClassID() == eDrawingSimple therefore misses it, although the flag accessors work on both.
class TNxDrawingComplexCondition : public TNxDrawingSimpleCondition {
public:
    TNxDrawingComplexCondition() = default;
    TNxDrawingComplexCondition(bool shaded, bool transient, bool hlr, const BqGeMatrix3d& matrix,
                               const BqGeVector3d& vector)
        : TNxDrawingSimpleCondition(shaded, transient, hlr), m_matrix(matrix), m_vector(vector) {}
    EConditionClassID ClassID() const override { return eDrawingComplex; }

    const BqGeMatrix3d& Matrix() const { return m_matrix; }
    const BqGeVector3d& Vector() const { return m_vector; }

private:
    // Identity and a zero vector make a default condition describe no transformation at all.
    BqGeMatrix3d m_matrix = BqGeMatrix3d::kIdentity;
    BqGeVector3d m_vector{0.0, 0.0, 0.0};
};
