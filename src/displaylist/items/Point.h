#pragma once

#include "bqge/Point3d.h"
#include "displaylist/core/DisplayListItem.h"

#include <cstdint>

/// The name the dump and the XML form give a marker symbol number; "unknown" outside the table.
const wchar_t* TNxMarkerSymbolName(std::int32_t symbol);

/// One marker symbol at a model-space position, drawn at a constant screen size (or in the XY plane of
/// the model as a 3D marker).
class TNxDisplayListPoint : public TNxDisplayListItem {
public:
    TNxDisplayListPoint() = default;
    explicit TNxDisplayListPoint(const BqGePoint3d& point) : m_point(point) {}
    TNxDisplayListPoint(const BqGePoint3d& point, std::int32_t symbol) : m_point(point), m_markerSymbol(symbol) {}
    TNxDisplayListPoint(const BqGePoint3d& point, std::int32_t symbol, bool marker3D)
        : m_point(point), m_markerSymbol(symbol), m_b3DMarker(marker3D) {}
    TNxDisplayListPoint(const TNxDisplayListPoint& other) = default;
    explicit TNxDisplayListPoint(const PKeStream* s) : TNxDisplayListItem(s) {}
    TNxDisplayListPoint& operator=(const TNxDisplayListPoint& other) = default;

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// A box of zero size at the point.
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// Ray and point picks; the parent list's highlight-point flag takes the result.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    /// Hit when the point lies in the frustum; the parent list's highlight-point flag takes the result.
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh point with the same position, symbol, scale and flags; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;

    const BqGePoint3d& GetPoint() const { return m_point; }
    void SetPoint(const BqGePoint3d& p) {
        m_point = p;
        Edited();
    }
    float GetScaleFactor() const { return m_scaleFactor; }
    /// Ignored unless `f` > 0.
    void SetScaleFactor(float f) {
        if (f > 0) {
            m_scaleFactor = f;
            Edited();
        }
    }
    std::int32_t GetMarkerSymbol() const { return m_markerSymbol; }
    void SetMarkerSymbol(std::int32_t symbol) {
        m_markerSymbol = symbol;
        Edited();
    }
    bool IsMarkerColorable() const { return m_bColorable; }
    void SetMarkerColorable(bool on) { m_bColorable = on; }
    bool Is3DMarker() const { return m_b3DMarker; }
    void Set3DMarker(bool on) {
        m_b3DMarker = on;
        Edited();
    }

    template <class Io> void Fields(Io& io) { io(m_point, m_scaleFactor, m_markerSymbol, m_bColorable, m_b3DMarker); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListPoint* copy, PKeCloneCommander* commander) const;

protected:
    /// Copies the point's own fields into `copy`.
    void CopyPointTo(TNxDisplayListPoint& copy) const;
    /// Writes the point's members after the item part.
    void PointMembersToXML(TNxXMLContext* context, const wchar_t* symbolName) const;

private:
    bool PointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit);
    void SetParentHighlight(bool hit);

    BqGePoint3d m_point{};
    float m_scaleFactor = 1.0f;
    std::int32_t m_markerSymbol = 0;
    bool m_bColorable = false;
    bool m_b3DMarker = false;
};

PKeMetaType* _InitMeta(const TNxDisplayListPoint*);
PKeMetaType* _GetMeta(const TNxDisplayListPoint*);
