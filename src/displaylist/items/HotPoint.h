#pragma once

#include "displaylist/items/Point.h"
#include "pke/Migration.h"

/// A grip marker that shows where a highlighted object can be dragged, rotated, scaled or connected. It
/// draws only through a highlight surrogate that draws hot points, on top and at the display preferences'
/// screen size; its kind chooses the symbol.
class DUxDisplayListHotPoint : public TNxDisplayListPoint {
public:
    enum EKind : std::int32_t { eDefault = 0, eBlockRotation = 5, eBlockScale = 6 };

    DUxDisplayListHotPoint() = default;
    explicit DUxDisplayListHotPoint(const BqGePoint3d& point) : TNxDisplayListPoint(point) {}
    DUxDisplayListHotPoint(const BqGePoint3d& point, std::int32_t kind) : TNxDisplayListPoint(point), m_type(kind) {}
    DUxDisplayListHotPoint(const DUxDisplayListHotPoint& other) = default;
    explicit DUxDisplayListHotPoint(const PKeStream* s) : TNxDisplayListPoint(s) {}
    DUxDisplayListHotPoint& operator=(const DUxDisplayListHotPoint& other) = default;
    ~DUxDisplayListHotPoint() override = default;

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// A fresh hot point with the same position, kind and point fields; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;

    std::int32_t GetType() const { return m_type; }
    void SetType(std::int32_t kind) {
        m_type = kind;
        Edited();
    }
    /// The marker symbol that the kind draws.
    static std::int32_t SymbolForKind(std::int32_t kind);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(DUxDisplayListHotPoint* copy, PKeCloneCommander* commander) const;

private:
    std::int32_t m_type = eDefault;
};

PKeMetaType* _InitMeta(const DUxDisplayListHotPoint*);
PKeMetaType* _GetMeta(const DUxDisplayListHotPoint*);

/// Makes hot points in a list's storage segment and puts them into the list.
namespace DUxSceneUtilities {
/// Appended under item id 0; null without a list.
PKeRef<DUxDisplayListHotPoint> GenItemHotPoint(TNxDisplayList* list, const BqGePoint3d& position, std::int32_t kind);
/// Put first under item id 0; null without a list.
PKeRef<DUxDisplayListHotPoint> PrependItemHotPoint(TNxDisplayList* list, const BqGePoint3d& position,
                                                   std::int32_t kind);
} // namespace DUxSceneUtilities

/// Takes the block hot points (kinds 5 and 6) of older documents out of their lists once a segment is
/// read. Hot points are collected by their restore while the host runs the edition that drops them.
class DLxRemoveBlockHotPointMigrator : public PKeSegmentMigrator {
public:
    DLxRemoveBlockHotPointMigrator();
    ~DLxRemoveBlockHotPointMigrator() override = default;
    /// The process-wide instance, made on first use and kept for the process.
    static DLxRemoveBlockHotPointMigrator& Get();
    WBxResult Migrate(PKeSegmentMigrationContext* context) override;
};
