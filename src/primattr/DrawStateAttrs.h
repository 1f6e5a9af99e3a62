/*
 * Declares attributes that carry drawing settings, each a small value or marker added to
 * TNxPrimitiveAttr. Those that change the draw target do so in OnApply and keep or extend the
 * inherited OnUnApply. The others only hold values for drawing code to look up, and override
 * OnUnApply with an empty body. A line style can either replace the style in force or adjust parts
 * of it, as its aspects say. Where a class has a Fields template, that list settles which members
 * an Io receives.
 */
#pragma once

#include "bqge/Plane.h"
#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "primattr/PrimitiveAttr.h"
#include "qg/DrawTarget.h"
#include "qg/LineStyle.h"

#include <cstdint>
#include <vector>

class TNxTextStyleManager;

/// Common declarations of the attribute classes below.
#define TNX_PRIMATTR_COMMON(Class, Kind)                                                                               \
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::Kind; }                        \
    bool operator==(TNxPrimitiveAttr& other) override;                                                                 \
    void AddToDump(CStringArray& lines) const override;                                                                \
    PKeMetaType* GetMeta() const override

/// A line style, or selected aspects of one merged into the style in force.
class TNxLineStylePrimAttr : public TNxPrimitiveAttr {
public:
    // Each aspect is one bit, and the bit number indexes the name tables in the source file. eAll
    // is 1 + 2 + 4 + 8 and means a plain replacement without merging, so a new aspect has to be
    // added to eAll and to those tables.
    enum EAspects : std::uint32_t { eWidth = 1, ePattern = 2, eScale = 4, eScalePatternByWidth = 8, eAll = 15 };

    // With the member defaults this replaces the whole style in force by a default one, since the
    // aspects start as eAll.
    explicit TNxLineStylePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    explicit TNxLineStylePrimAttr(const QGxLineStyle& style, int priority = 1)
        : TNxPrimitiveAttr(priority), m_lineStyle(style) {}
    // The stream goes to the base class alone; the members here keep their defaults until a load
    // fills them.
    explicit TNxLineStylePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxLineStylePrimAttr(const TNxLineStylePrimAttr&) = default;
    TNxLineStylePrimAttr& operator=(const TNxLineStylePrimAttr&) = default;

    QGxLineStyle GetLineStyle() const { return m_lineStyle; }
    // Gives write access to the stored style, unlike GetLineStyle, which returns a copy. A change
    // made through it reaches a draw target at the next OnApply.
    QGxLineStyle& GetLineStyleRef() { return m_lineStyle; }
    void SetLineStyle(const QGxLineStyle& style) { m_lineStyle = style; }
    std::uint32_t GetClientId() const { return m_clientID; }
    // All 32 bits are stored, but OnApply uses the low 16 when it puts the id into the style.
    void SetClientId(std::uint32_t id) { m_clientID = id; }
    std::uint32_t GetAspects() const { return m_aspects; }
    // The mask is not trimmed. A value of 31 holds all four aspects yet differs from eAll, so it
    // goes through the merge and not the plain replacement.
    void SetAspects(std::uint32_t aspects) { m_aspects = aspects; }

    /// Sets the style whole (aspects 15) or merges the aspects into the target's style.
    static void ApplyLineStyleAspects(QGxDrawTarget* target, const QGxLineStyle& style, std::uint32_t aspects);
    /// Makes `target` take from `source` only the aspects named.
    static void GetMergedLineStyle(QGxLineStyle& target, const QGxLineStyle& source, std::uint32_t aspects);

    // Can change the attribute as well as the target, because the client id may be written into
    // the stored style.
    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    TNX_PRIMATTR_COMMON(TNxLineStylePrimAttr, eLineStyle);

    // Hands over the members in this order, which is not the order of their declaration. Keep it
    // when the declarations are moved about.
    template <class Io> void Fields(Io& io) { io(m_lineStyle, m_clientID, m_aspects); }
    TNX_PRIMATTR_STORED(TNxLineStylePrimAttr);
    void LoadMigrate(PKeStream& stream);
    void FixPtrsMigrate(PKeMetaContext&) {}

private:
    // Used when the stored style has a client-defined pattern outside screen space; otherwise the
    // style keeps the pattern id it came with.
    std::uint32_t m_clientID = 0;
    // Starts as eAll, so an attribute replaces the style in force unless told otherwise.
    std::uint32_t m_aspects = eAll;
    QGxLineStyle m_lineStyle{};
};

/// A line style whose width is the current colour scheme's thin or thick line width.
class TNxColorSchemeLineStylePrimAttr : public TNxLineStylePrimAttr {
public:
    // eNone leaves the width that the base class applied. The other two name a width to be looked
    // up in the colour scheme at the time of drawing.
    enum EColorSchemeLineStyleItem : std::int32_t { eNone = 0, eThinLineWidth = 1, eThickLineWidth = 2 };

    explicit TNxColorSchemeLineStylePrimAttr(const QGxLineStyle& style = QGxLineStyle(),
                                             EColorSchemeLineStyleItem item = eNone, int priority = 1)
        : TNxLineStylePrimAttr(style, priority), m_item(item) {}
    explicit TNxColorSchemeLineStylePrimAttr(const PKeStream* s) : TNxLineStylePrimAttr(s) {}
    TNxColorSchemeLineStylePrimAttr(const TNxColorSchemeLineStylePrimAttr&) = default;
    TNxColorSchemeLineStylePrimAttr& operator=(const TNxColorSchemeLineStylePrimAttr&) = default;

    EColorSchemeLineStyleItem GetItem() const { return m_item; }
    // Stores the choice and no width, so the style returned by GetLineStyle keeps the width it
    // had.
    void SetItem(EColorSchemeLineStyleItem item) { m_item = item; }
    /// The current scheme's width for the item; 0 for any other item.
    static float GetItemValue(EColorSchemeLineStyleItem item);

    // Runs the base class's OnApply first and then overrides the width on the target.
    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    // Only the text dump is replaced. Dump_Attributes and AddToXML come from the base class, so
    // neither of them lists the item.
    void AddToDump(CStringArray& lines) const override;
    PKeMetaType* GetMeta() const override;

    // Lists just the member that this class adds; the style, client id and aspects are in the base
    // class's list.
    template <class Io> void Fields(Io& io) { io(m_item); }
    TNX_PRIMATTR_STORED(TNxColorSchemeLineStylePrimAttr);
    void LoadMigrate(PKeStream& stream);
    // The one member added here is a number, so there is no reference to mend.
    void FixPtrsMigrate(PKeMetaContext&) {}

private:
    EColorSchemeLineStyleItem m_item = eNone;
};

/// A marker style of the scene manager's marker style table.
class TNxMarkerStylePrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxMarkerStylePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    // The id is not checked here. Whether a style exists for it is found out at each OnApply.
    TNxMarkerStylePrimAttr(std::int64_t markerId, int priority) : TNxPrimitiveAttr(priority), m_markerId(markerId) {}
    explicit TNxMarkerStylePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxMarkerStylePrimAttr(const TNxMarkerStylePrimAttr&) = default;
    TNxMarkerStylePrimAttr& operator=(const TNxMarkerStylePrimAttr&) = default;
    std::int64_t GetMarkerId() const { return m_markerId; }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void AddToXML(TNxXMLContext* context) const override;
    TNX_PRIMATTR_COMMON(TNxMarkerStylePrimAttr, eMarkerStyle);
    TNX_PRIMATTR_STORED(TNxMarkerStylePrimAttr);

private:
    // A key into the table, not a pointer to a style, so a style changed under the same id is
    // picked up at the next application.
    std::int64_t m_markerId = 0;
};

/// The text style id that text items look up; sets nothing on the draw target.
class TNxTextStylePrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxTextStylePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    explicit TNxTextStylePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxTextStylePrimAttr(const TNxTextStylePrimAttr&) = default;
    TNxTextStylePrimAttr& operator=(const TNxTextStylePrimAttr&) = default;
    std::int32_t GetFontID() const { return m_fontID; }
    void SetFontID(std::int32_t id) { m_fontID = id; }

    // This class pushes no state, so the inherited undo is kept from running against a push that
    // was never made.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    void AddToXML(TNxXMLContext* context) const override;
    TNX_PRIMATTR_COMMON(TNxTextStylePrimAttr, eTextStyle);
    template <class Io> void Fields(Io& io) { io(m_fontID); }
    TNX_PRIMATTR_STORED(TNxTextStylePrimAttr);

private:
    // Signed 32 bits, unlike the 64-bit marker id, so dumps and XML show it uncut.
    std::int32_t m_fontID = 0;
};

/// The text-style table that text items use; not owned. The attribute holds it through a handle, so that
/// a table that has ended is no table.
class TNxTextStyleManagerPrimAttr : public TNxPrimitiveAttr {
public:
    // Leaves the handle empty, so GetTextStyleManager has no table to return.
    explicit TNxTextStyleManagerPrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    TNxTextStyleManagerPrimAttr(TNxTextStyleManager* manager, int priority);
    explicit TNxTextStyleManagerPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxTextStyleManagerPrimAttr(const TNxTextStyleManagerPrimAttr&) = default;
    TNxTextStyleManagerPrimAttr& operator=(const TNxTextStyleManagerPrimAttr&) = default;
    /// The table while it lives; null once it has ended.
    TNxTextStyleManager* GetTextStyleManager() const;

    // Empty for the same reason as in the text style class: nothing was pushed.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    TNX_PRIMATTR_COMMON(TNxTextStyleManagerPrimAttr, eTextStyleManager);
    TNX_PRIMATTR_STORED(TNxTextStyleManagerPrimAttr);
    // Needed because m_manager refers to another object, where the classes around it hold plain
    // values.
    void FixPtrs(PKeMetaContext& context);

private:
    // Copying the attribute copies the handle, so the copy refers to the same table and makes no
    // new one.
    PKeRef<TNxTextStyleManager> m_manager{};
};

/// A depth priority: nearer geometry wins ties.
class TNxDepthPriorityPrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxDepthPriorityPrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    /// Keeps the low 16 bits of the depth priority.
    TNxDepthPriorityPrimAttr(int depthPriority, int priority)
        : TNxPrimitiveAttr(priority), m_depthPriority(static_cast<std::int16_t>(depthPriority)) {}
    explicit TNxDepthPriorityPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxDepthPriorityPrimAttr(const TNxDepthPriorityPrimAttr&) = default;
    TNxDepthPriorityPrimAttr& operator=(const TNxDepthPriorityPrimAttr&) = default;
    // Returns the 16-bit value widened again, which can differ from the number given to the
    // constructor: 70000 comes back as 4464, and 40000 as -25536.
    int GetDepthPriority() const { return m_depthPriority; }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    TNX_PRIMATTR_COMMON(TNxDepthPriorityPrimAttr, eDepthPriority);
    template <class Io> void Fields(Io& io) { io(m_depthPriority); }
    TNX_PRIMATTR_STORED(TNxDepthPriorityPrimAttr);
    void LoadMigrate(PKeStream& stream);
    void FixPtrsMigrate(PKeMetaContext&) {}

private:
    // Signed, so priorities run from -32768 to 32767. The XML writer turns negative ones into
    // their unsigned 16-bit form.
    std::int16_t m_depthPriority = 0;
};

/// The part of the depth range drawn into.
class TNxDepthRangePrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxDepthRangePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    // Stores both limits as given: neither their order nor their range is checked.
    TNxDepthRangePrimAttr(double nearDepth, double farDepth, int priority = 1)
        : TNxPrimitiveAttr(priority), m_near(nearDepth), m_far(farDepth) {}
    explicit TNxDepthRangePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxDepthRangePrimAttr(const TNxDepthRangePrimAttr&) = default;
    TNxDepthRangePrimAttr& operator=(const TNxDepthRangePrimAttr&) = default;
    void GetDepthRange(double& nearDepth, double& farDepth) const {
        nearDepth = m_near;
        farDepth = m_far;
    }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    TNX_PRIMATTR_COMMON(TNxDepthRangePrimAttr, eDepthRange);
    template <class Io> void Fields(Io& io) { io(m_near, m_far); }
    TNX_PRIMATTR_STORED(TNxDepthRangePrimAttr);

private:
    // The defaults of 0 and 1 make an attribute built without limits ask for the range from 0 to
    // 1.
    double m_near = 0.0;
    double m_far = 1.0;
};

/// Turns depth writes on.
class TNxEnableDepthModifyPrimAttr : public TNxPrimitiveAttr {
public:
    // There is no off form of this attribute: being applied is its whole effect, which is why it
    // has no member and no Fields.
    explicit TNxEnableDepthModifyPrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    explicit TNxEnableDepthModifyPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxEnableDepthModifyPrimAttr(const TNxEnableDepthModifyPrimAttr&) = default;
    TNxEnableDepthModifyPrimAttr& operator=(const TNxEnableDepthModifyPrimAttr&) = default;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    TNX_PRIMATTR_COMMON(TNxEnableDepthModifyPrimAttr, eEnableDepthModify);
};

/// Which faces are culled: 0 none, 1 clockwise, 2 counter-clockwise.
class TNxFaceCullingPrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxFaceCullingPrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    // Takes the mode unchecked. The dumps, which use it as an index, test for 0 to 2 themselves.
    TNxFaceCullingPrimAttr(QGxDrawTarget::ECullFace mode, int priority)
        : TNxPrimitiveAttr(priority), m_eCullFace(mode) {}
    explicit TNxFaceCullingPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxFaceCullingPrimAttr(const TNxFaceCullingPrimAttr&) = default;
    TNxFaceCullingPrimAttr& operator=(const TNxFaceCullingPrimAttr&) = default;
    void SetFaceCulling(QGxDrawTarget::ECullFace mode) { m_eCullFace = mode; }
    QGxDrawTarget::ECullFace GetFaceCulling() const { return m_eCullFace; }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    TNX_PRIMATTR_COMMON(TNxFaceCullingPrimAttr, eFaceCulling);
    TNX_PRIMATTR_STORED(TNxFaceCullingPrimAttr);

private:
    // An attribute built without a mode switches culling off when applied, instead of leaving the
    // mode in force.
    QGxDrawTarget::ECullFace m_eCullFace = QGxDrawTarget::eCullNone;
};

/// A slicing plane: what lies behind it is cut away. Each application keeps the handle it was given, so
/// an attribute in force in nested places removes exactly its own planes.
class TNxSlicingPlanePrimAttr : public TNxPrimitiveAttr {
public:
    // Also serves as the default constructor, with whatever plane BqGePlane() makes.
    explicit TNxSlicingPlanePrimAttr(const BqGePlane& plane = BqGePlane(), int priority = 1)
        : TNxPrimitiveAttr(priority), m_plane(plane) {}
    explicit TNxSlicingPlanePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    /// A copy has no application in progress.
    TNxSlicingPlanePrimAttr(const TNxSlicingPlanePrimAttr& other) : TNxPrimitiveAttr(other), m_plane(other.m_plane) {}
    // Leaves m_handles alone on purpose of balance: applications of this object still in force
    // need their handles to be undone, and those of `other` are not its to remove.
    TNxSlicingPlanePrimAttr& operator=(const TNxSlicingPlanePrimAttr& other) {
        TNxPrimitiveAttr::operator=(other);
        m_plane = other.m_plane;
        return *this;
    }
    const BqGePlane& GetPlane() const { return m_plane; }
    /// The handle of the innermost application in force, or -1.
    std::int32_t GetPlaneHandle() const { return m_handles.empty() ? -1 : m_handles.back(); }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    // Overridden because restoring the pushed state is not all there is to undo: the plane added
    // by OnApply has to be removed by its handle first.
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    TNX_PRIMATTR_COMMON(TNxSlicingPlanePrimAttr, eSlicingPlane);
    // Leaves out the handles, which mean something only while the attribute is applied.
    template <class Io> void Fields(Io& io) { io(m_plane); }
    TNX_PRIMATTR_STORED(TNxSlicingPlanePrimAttr);

private:
    BqGePlane m_plane{};
    /// One handle per application in force, innermost last; never stored.
    std::vector<std::int32_t, PKeAllocator<std::int32_t>> m_handles{};
};

/// Whether mesh items draw their mesh and their silhouettes. Never stored.
class TNxMeshAspectsPrimAttr : public TNxPrimitiveAttr {
public:
    // Both flags have to be given, so the defaults on the members below never show.
    TNxMeshAspectsPrimAttr(bool mesh, bool silhouettes, int priority = 1)
        : TNxPrimitiveAttr(priority), m_bMesh(mesh), m_bSilhouettes(silhouettes) {}
    TNxMeshAspectsPrimAttr(const TNxMeshAspectsPrimAttr&) = default;
    TNxMeshAspectsPrimAttr& operator=(const TNxMeshAspectsPrimAttr&) = default;
    bool GetMesh() const { return m_bMesh; }
    bool GetSilhouettes() const { return m_bSilhouettes; }

    // The flags are read through the getters and no target state is pushed, so there is nothing to
    // undo.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    TNX_PRIMATTR_COMMON(TNxMeshAspectsPrimAttr, eMeshAspects);

private:
    bool m_bMesh = false;
    bool m_bSilhouettes = false;
};

/// Marks geometry for export to the native drawing format.
class TNxNXDExportPrimAttr : public TNxPrimitiveAttr {
public:
    // The flags are not interpreted in this class; they are kept, compared, printed and returned
    // as one number.
    explicit TNxNXDExportPrimAttr(std::uint32_t flags = 0, int priority = 1)
        : TNxPrimitiveAttr(priority), m_flags(flags) {}
    explicit TNxNXDExportPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxNXDExportPrimAttr(const TNxNXDExportPrimAttr&) = default;
    TNxNXDExportPrimAttr& operator=(const TNxNXDExportPrimAttr&) = default;
    std::uint32_t GetFlags() const { return m_flags; }

    // Nothing is pushed for an export mark, so the inherited undo is left out.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    TNX_PRIMATTR_COMMON(TNxNXDExportPrimAttr, eNXDExport);
    template <class Io> void Fields(Io& io) { io(m_flags); }
    TNX_PRIMATTR_STORED(TNxNXDExportPrimAttr);

private:
    std::uint32_t m_flags = 0;
};

// There is one such line for each class defined above, placed after the class is complete. A new
// attribute class declared with TNX_PRIMATTR_COMMON also declares GetMeta, so give it a line here
// as well.
TNX_PRIMATTR_META(TNxLineStylePrimAttr);
TNX_PRIMATTR_META(TNxColorSchemeLineStylePrimAttr);
TNX_PRIMATTR_META(TNxMarkerStylePrimAttr);
TNX_PRIMATTR_META(TNxTextStylePrimAttr);
TNX_PRIMATTR_META(TNxTextStyleManagerPrimAttr);
TNX_PRIMATTR_META(TNxDepthPriorityPrimAttr);
TNX_PRIMATTR_META(TNxDepthRangePrimAttr);
TNX_PRIMATTR_META(TNxEnableDepthModifyPrimAttr);
TNX_PRIMATTR_META(TNxFaceCullingPrimAttr);
TNX_PRIMATTR_META(TNxSlicingPlanePrimAttr);
TNX_PRIMATTR_META(TNxMeshAspectsPrimAttr);
TNX_PRIMATTR_META(TNxNXDExportPrimAttr);
