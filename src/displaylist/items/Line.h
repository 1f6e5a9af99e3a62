#pragma once

#include "bqge/LinearEnt3d.h"
#include "displaylist/core/DisplayListItem.h"

/// One straight segment between two model-space points.
class TNxDisplayListLine : public TNxDisplayListItem {
public:
    TNxDisplayListLine() = default;
    TNxDisplayListLine(const BqGePoint3d& start, const BqGePoint3d& end) : m_start(start), m_end(end) {}
    TNxDisplayListLine(const TNxDisplayListLine& other) = default;
    explicit TNxDisplayListLine(const PKeStream* s) : TNxDisplayListItem(s) {}
    TNxDisplayListLine& operator=(const TNxDisplayListLine& other) = default;

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    /// The end points carried through the enclosing lists' transforms.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh line with the same end points; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    /// The point pick: hit when the segment passes strictly within the selection tolerance of the pick point.
    bool OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit);

    const BqGePoint3d& GetStartPt() const { return m_start; }
    const BqGePoint3d& GetEndPt() const { return m_end; }
    void SetStartPt(const BqGePoint3d& p) {
        m_start = p;
        Edited();
    }
    void SetEndPt(const BqGePoint3d& p) {
        m_end = p;
        Edited();
    }
    void SetLine(const BqGePoint3d& start, const BqGePoint3d& end) {
        m_start = start;
        m_end = end;
        Edited();
    }
    BqGeLine3d GetLine() const { return BqGeLine3d(m_start, m_end); }

    template <class Io> void Fields(Io& io) { io(m_start, m_end); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxDisplayListLine* copy, PKeCloneCommander* commander) const;

private:
    BqGePoint3d m_start{};
    BqGePoint3d m_end{};
};

/// Whether the item is a line or an arc, or of a class derived from either (a dash line is; circles and 2D arcs
/// are not): the items a mask draws masked. False for null.
bool IsLineOrArc(const TNxDisplayListItem* item);
/// True for null and for every item that `IsLineOrArc` refuses.
bool IsNotLineOrArc(const TNxDisplayListItem* item);

PKeMetaType* _InitMeta(const TNxDisplayListLine*);
PKeMetaType* _GetMeta(const TNxDisplayListLine*);
