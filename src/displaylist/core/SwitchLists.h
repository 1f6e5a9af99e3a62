#pragma once

#include "displaylist/core/DisplayList.h"

class TNxDisplayListNode;

/// A list that draws and picks only the child that the switch-case attribute in force names. Several slots
/// may hold the same item; each is destroyed once.
class TNxDisplayListSwitch : public TNxDisplayList {
public:
    TNxDisplayListSwitch() = default;
    /// Copies of the source's items; empty slots stay, so that every case still names its child.
    explicit TNxDisplayListSwitch(PKeRef<TNxDisplayListSwitch> source);
    explicit TNxDisplayListSwitch(const PKeStream* stream) : TNxDisplayList(stream) {}
    ~TNxDisplayListSwitch() override;

    PKeMetaType* GetMeta() const override;
    bool IsSpatializable() const override { return true; }
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override { TNxDisplayList::AddToDump(lines); }
    void RemoveAll(bool destroy) override;

    /// The child the case in force names; null without a case or for an empty or missing slot.
    TNxDisplayListItem* ChosenItem(TNxPrimAttrCtx* attrs) const;
};

/// A switch list with a fixed, stored box, so that its bounds do not depend on the current child.
class TNxDisplayListLOD : public TNxDisplayListSwitch {
public:
    TNxDisplayListLOD() = default;
    explicit TNxDisplayListLOD(PKeRef<TNxDisplayListLOD> source);
    explicit TNxDisplayListLOD(const PKeStream* stream) : TNxDisplayListSwitch(stream) {}

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    /// The stored box, as it is.
    BBox BoundingBox(TNxDLContext* context) override;
    /// The stored box under the ancestors' transforms.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;

    void SetBoundingBox(const BBox& box) {
        m_box = box;
        Edited();
    }
    const BBox& GetBoundingBox() const { return m_box; }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxDisplayListLOD* copy, PKeCloneCommander* commander) const;

private:
    BBox m_box{};
};

/// The constraint-bar list of a display-list node: at most one per node, found or made on demand.
class TNxConstraintBarDL : public TNxDisplayList {
public:
    explicit TNxConstraintBarDL(const PKeStream* stream) : TNxDisplayList(stream) {}
    PKeMetaType* GetMeta() const override;

    /// The first constraint-bar list of the node's list; with `create`, a new one added under id 0.
    static PKeRef<TNxConstraintBarDL> GetDLNode(PKeRef<TNxDisplayListNode> node, bool create);

private:
    TNxConstraintBarDL() = default;
};

/// A list that carries four values of the annotation cross-section that draws it; it stores and copies
/// them, and behaves as a plain list otherwise.
class TNxATCrossSectionDisplayList : public TNxDisplayList {
public:
    TNxATCrossSectionDisplayList() = default;
    explicit TNxATCrossSectionDisplayList(const PKeStream* stream) : TNxDisplayList(stream) {}
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_value, m_flag1, m_flag2, m_number); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    using TNxDisplayList::Clone;
    WBxResult Clone(TNxATCrossSectionDisplayList* copy, PKeCloneCommander* commander) const;

    double m_value = 0.0;
    bool m_flag1 = false;
    bool m_flag2 = false;
    std::int32_t m_number = 0;
};

PKeMetaType* _InitMeta(const TNxDisplayListSwitch*);
PKeMetaType* _GetMeta(const TNxDisplayListSwitch*);
PKeMetaType* _InitMeta(const TNxDisplayListLOD*);
PKeMetaType* _GetMeta(const TNxDisplayListLOD*);
PKeMetaType* _InitMeta(const TNxConstraintBarDL*);
PKeMetaType* _GetMeta(const TNxConstraintBarDL*);
PKeMetaType* _InitMeta(const TNxATCrossSectionDisplayList*);
PKeMetaType* _GetMeta(const TNxATCrossSectionDisplayList*);
