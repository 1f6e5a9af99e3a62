#pragma once

#include "displaylist/items/EllipArc.h"
#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "qg/Point3f.h"

#include <vector>

class TNxDisplayListMeshAction;

/// The band between two elliptic arcs: filled, a triangle strip that pairs the points of the two arcs'
/// tessellations; else the two arcs as curves. The first arc is the item's own; the second is an elliptic
/// arc item of the strip's segment that belongs to the strip alone (it has no list and is deleted with the
/// strip). A strip without a second arc is its first arc.
class TNxDisplayListEllipStrip : public TNxDisplayListEllipArc {
public:
    using StripPoints = std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>>;

    TNxDisplayListEllipStrip(const BqGeEllipArc3d& first, const BqGeEllipArc3d& second, bool filled);
    /// Copies both arcs (the second into an arc item of the copy's own) and the fill flag.
    TNxDisplayListEllipStrip(const TNxDisplayListEllipStrip& other);
    /// No second arc until the stored form is read.
    explicit TNxDisplayListEllipStrip(const PKeStream* s) : TNxDisplayListEllipArc(s) {}
    TNxDisplayListEllipStrip& operator=(const TNxDisplayListEllipStrip& other);
    /// Deletes the second arc item.
    ~TNxDisplayListEllipStrip() override;

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// Both arcs' box.
    BBox BoundingBox(TNxDLContext* context) override;
    /// Both arcs carried through the strip's lists' transforms.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// Filled: the strip's triangles, built for the context's draw target first. Else either arc's rim.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    /// Both arcs must meet the frustum.
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A strip with both arcs and the fill flag; the item part and the strip points are not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;
    /// The strip's own flag; its first arc's curve stays unfilled.
    void SetFilled(bool filled) override {
        m_bFilled = filled;
        Edited();
    }
    bool GetFilled() const override { return m_bFilled; }

    /// The second arc; a default arc when there is none.
    BqGeEllipArc3d GetArc2() const;
    /// Makes the second arc item when there is none.
    void SetArc2(const BqGeEllipArc3d& arc);
    /// Null when the strip has no second arc.
    TNxDisplayListEllipArc* GetArc2Item() const;
    /// The strip's triangles (k - 2, k - 1, k), as numbers into `GetStripPoints`.
    void TraverseMesh(TNxDisplayListMeshAction* action) const;
    /// When filled: tessellates both arcs for the graphics context's draw target and rebuilds the strip.
    void TryBuildStrip(TNxGraphicsContext* graphics);
    /// The strip of the last build.
    const StripPoints& GetStripPoints() const { return m_stripPoints; }

    template <class Io> void Fields(Io& io) { io(m_arc2, m_bFilled); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListEllipStrip* copy, PKeCloneCommander* commander) const;

private:
    /// Replaces the second arc item by a copy of `arc`'s curve, or by none.
    void ReplaceArc2(const TNxDisplayListEllipArc* arc);
    /// Pairs the shorter tessellation's points with the longer one's, repeating the shorter's last point.
    void BuildStrip();

    PKeRef<TNxDisplayListEllipArc> m_arc2{};
    bool m_bFilled = false;
    StripPoints m_stripPoints{};
};

PKeMetaType* _InitMeta(const TNxDisplayListEllipStrip*);
PKeMetaType* _GetMeta(const TNxDisplayListEllipStrip*);
