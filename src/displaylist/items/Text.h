#pragma once

#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "qg/LogicalContext.h"
#include "wbx/String16.h"

#include <cstdint>
#include <vector>

class QGxDrawTarget;
class QGxTextStyle;
class TNxTextStyleManager;

/// Tells a graphics system which text style is being applied; made on the stack for one apply.
class TNxFWxTextStyleLogicalContext : public QGxLogicalContext {
public:
    explicit TNxFWxTextStyleLogicalContext(QGxTextStyle* style) : m_style(style) {}
    WBxString16 GetName() const override;
    void* GetData() const override { return m_style; }
    std::int32_t GetKind() const override { return 2; }

private:
    QGxTextStyle* m_style = nullptr;
};

/// A string placed at a model point along a baseline direction, in a text style chosen by id from a text
/// style table. Bitmap styles draw it facing the viewer at a size in pixels; the others draw it in the xy
/// plane of its own frame in model units. The hot spot says which point of the text's box lies on the
/// position. Every bound needs a context with a draw target: the size comes from the style as that target
/// resolves it.
class TNxDisplayListText : public TNxDisplayListItem {
public:
    enum EHotspotLocation : std::int32_t {
        eLowerLeft = 0,
        eLowerMiddle = 1,
        eLowerRight = 2,
        eMiddleLeft = 3,
        eCenter = 4,
        eMiddleRight = 5,
        eUpperLeft = 6,
        eUpperMiddle = 7,
        eUpperRight = 8,
        eBaselineLeft = 9,
        eBaselineMiddle = 10,
        eBaselineRight = 11,
    };
    /// The style id that lets the text-style attribute in force decide.
    static constexpr std::int32_t kNoStyle = -1;

    /// Decides the reorder and complex-text flags from the string.
    TNxDisplayListText(const WBxString16& text, const BqGePoint3d& position, const BqGeVector3d& direction);
    explicit TNxDisplayListText(const PKeStream* s) : TNxDisplayListItem(s) {}
    TNxDisplayListText(const TNxDisplayListText&) = delete;
    TNxDisplayListText& operator=(const TNxDisplayListText&) = delete;
    ~TNxDisplayListText() override;

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// Model space; empty without a context, a style or a string.
    BBox BoundingBox(TNxDLContext* context) override;
    /// Device space.
    BBox BoundingBox2d(TNxDLContext* context) override;
    /// The model box carried through the enclosing lists' transforms.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A new text with the same string, placement, style id and transform; the flags are decided afresh.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    /// Looks the style up (item id, else the attribute in force; the table of the attribute in force, else
    /// the scene manager's), pushes the target's text style and sets the style when there is one.
    virtual void ApplyTextStyle(QGxDrawTarget* target, TNxPrimAttrCtx* attrs);
    /// Pops what `ApplyTextStyle` pushed.
    virtual void UnapplyTextStyle(QGxDrawTarget* target);

    /// The point-select pick: against the text's box.
    bool OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit);
    /// The four corners of the text's box: c0, (c0.x, c1.y, c1.z), c1, (c1.x, c0.y, c1.z). Model-space
    /// styles give them along the rotated baseline; bitmap styles give the device box mapped back.
    std::vector<BqGePoint3d> BoundingBoxRotated(TNxDLContext* context);
    /// The style's box of the string in device pixels; empty without a style.
    static BBox ComputeTextBoundingBox(const QGxTextStyle* style, const WBxString16& text);

    const WBxString16& GetString() const { return m_text; }
    void SetString(const WBxString16& text);
    /// Appends one code unit; the flags stay as they are until the string is set again.
    void AddChar(wchar_t c) {
        m_text += c;
        Edited();
    }
    /// Removes the last code unit; nothing when empty.
    void RemoveChar();
    /// Empties the string and clears the reorder flag.
    void RemoveAll();
    const BqGePoint3d& GetPosition() const { return m_position; }
    void SetPosition(const BqGePoint3d& position) {
        m_position = position;
        Edited();
    }
    /// Only the angle in the xy plane counts.
    const BqGeVector3d& GetDirection() const { return m_direction; }
    void SetDirection(const BqGeVector3d& direction) {
        m_direction = direction;
        Edited();
    }
    std::int32_t GetHotspot() const { return m_eHotSpot; }
    void SetHotspot(std::int32_t hotSpot) {
        m_eHotSpot = hotSpot;
        Edited();
    }
    std::int32_t GetStyleId() const { return m_styleId; }
    void SetStyleId(std::int32_t id) {
        m_styleId = id;
        Edited();
    }
    bool IsTransformIdentity() const { return m_pTransform == nullptr; }
    /// Applied after the hot-spot shift, the rotation and the move to the position.
    BqGeMatrix3d GetTransform() const;
    using TNxDisplayListItem::GetTransform;
    /// An identity matrix frees the stored one.
    void SetTransform(const BqGeMatrix3d& matrix);
    void EnableComplexText(bool on) { SetFlag(eIsComplexText, on); }
    void EnableReorderText(bool on) { SetFlag(eNeedReorderText, on); }

    /// The item's id, else the text-style attribute's, else -1; remembered for the dump.
    std::int32_t GetTextStyleId(TNxPrimAttrCtx* attrs);
    /// The table of the text-style-manager attribute in force, else the scene manager's; remembered.
    TNxTextStyleManager* GetTextStyleMgr(TNxPrimAttrCtx* attrs);
    /// Sets the reorder flag for right-to-left scripts and the complex flag for Thai.
    void CheckText();

    /// "eLowerLeft" … "eBaselineRight", else "unknown".
    static const wchar_t* HotspotName(std::int32_t hotSpot);

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListText* copy, PKeCloneCommander* commander) const;

private:
    struct AppliedStyle;
    void FreeTransform();
    void ForgetAppliedStyle() {
        m_pTextStyleMgr = nullptr;
        m_resolvedStyleId = kNoStyle;
    }
    /// The table of the last style look-up while it lives.
    TNxTextStyleManager* LastManager() const;
    /// X × T × R × H: the text's frame with the hot-spot shift for the model extents `extents`.
    BqGeMatrix3d PlacementMatrix(const BBox& extents) const;
    /// The device box of a bitmap text on `target`.
    BBox DeviceBox(const QGxTextStyle& style, const QGxDrawTarget& target) const;
    /// The model box mapped back from the device box of a bitmap text.
    BBox BitmapModelBox(const QGxTextStyle& style, const QGxDrawTarget& target) const;
    /// The 2D pick: the device pick point within the device box.
    bool Qualify2d(TNxDLSelectionContext* context, BqGePoint3d& hit);

    WBxString16 m_text{};
    BqGePoint3d m_position{};
    BqGeVector3d m_direction{};
    std::int32_t m_eHotSpot = eBaselineLeft;
    std::int32_t m_styleId = kNoStyle;
    /// The last look-up's, for the dumps; a handle, since the table may end before the item. Not stored.
    PKeRef<TNxTextStyleManager> m_pTextStyleMgr{};
    std::int32_t m_resolvedStyleId = kNoStyle; ///< the last look-up's; not stored
    BqGeMatrix3d* m_pTransform = nullptr;      ///< in the item's segment; null means identity
};

PKeMetaType* _InitMeta(const TNxDisplayListText*);
PKeMetaType* _GetMeta(const TNxDisplayListText*);
