/*
 * Places a string in a scene and draws, measures, picks, copies and dumps it. Drawing and
 * measuring first resolve a style id and a style manager, push the style onto the draw target, and
 * pop it when done. From there the work splits in two: flat styles are laid out in device space
 * around the projected position, while 3D styles are laid out in the text's own axes and carried
 * through a placement matrix. Picking reuses the boxes, so it follows the same split. The resolved
 * id and manager are remembered for the dumps, which have no attribute context of their own.
 */
#include "displaylist/items/Text.h"

#include "appearance/styles/TextStyleManager.h"
#include "bqge/BoundedPlane.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/MeshActions.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "pke/Segment.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "qg/FontManager.h"
#include "qg/TextStyle.h"
#include "scene/SceneManager.h"
#include "scene/traversal/SelectionContextBase.h"
#include "wbx/Locale.h"
#include "win/System.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLContext.h"

#include <cmath>

namespace {

// Hot spots form four rows of three: value / 3 selects the row (lower, middle, upper, baseline)
// and value % 3 the column. The tables below and HotspotOffset depend on this order.
constexpr std::int32_t kHotspotCount = 12;
/// The fraction of the text's width left of the position, per hot spot.
constexpr double kHorizontalFraction[kHotspotCount] = {0, 0.5, 1.0, 0, 0.5, 1.0, 0, 0.5, 1.0, 0, 0.5, 1.0};
// Indexed directly by the hot-spot value, so the order has to match the enumeration.
constexpr const wchar_t* kHotspotNames[kHotspotCount] = {
    L"eLowerLeft", L"eLowerMiddle", L"eLowerRight", L"eMiddleLeft",   L"eCenter",         L"eMiddleRight",
    L"eUpperLeft", L"eUpperMiddle", L"eUpperRight", L"eBaselineLeft", L"eBaselineMiddle", L"eBaselineRight"};
/// The graphics-system support level at which a target hears which text style is applied.
constexpr std::int32_t kLogicalContextSupport = 2;

/// Placement treats a value outside the table as the default hot spot.
std::int32_t PlacedHotspot(std::int32_t hotSpot) {
    // For example, -1 and 12 are both placed as eBaselineLeft, though HotspotName reports them as
    // unknown.
    return hotSpot >= 0 && hotSpot < kHotspotCount ? hotSpot : TNxDisplayListText::eBaselineLeft;
}

/// The shift of the box's hot-spot point onto the origin: (width × fraction, vertical reference, 0).
BqGeVector3d HotspotOffset(const BBox& extents, std::int32_t hotSpot) {
    if (extents.IsEmpty())
        return {};
    const std::int32_t h = PlacedHotspot(hotSpot);
    // For extents (0, -12) to (40, 0) and eCenter, which is 4, the row is 1 and the fraction 0.5,
    // giving the offset (20, -6, 0). The callers subtract this from the position or translate by
    // its negative.
    const double width = extents.Max().x - extents.Min().x;
    double y = 0.0;
    switch (h / 3) {
    case 0: y = extents.Max().y; break;
    case 1: y = (extents.Min().y + extents.Max().y) / 2; break;
    case 2: y = extents.Min().y; break;
    default: break; // the baseline
    }
    return {width * kHorizontalFraction[h], y, 0.0};
}

QGxDrawTarget* TargetOf(TNxDLContext* context) {
    // Tolerates a missing context or graphics context, so callers need only test the returned
    // target.
    TNxGraphicsContext* graphics = context ? context->GetGraphicsContext() : nullptr;
    return graphics ? graphics->GetDrawTarget() : nullptr;
}

BBox ModelExtents(const QGxTextStyle& style, const WBxString16& text, const QGxDrawTarget& target) {
    BqGePoint3d lo, hi;
    // A failed measurement becomes an empty box, which callers test with IsEmpty.
    return style.GetExtents(text, target, lo, hi) ? BBox(lo, hi) : BBox();
}

BqGeMatrix3d BaselineRotation(const BqGeVector3d& direction) {
    // Only the x and y of the direction count, and its length does not matter: (0, 5, 0) turns the
    // baseline by 90 degrees. A zero direction gives angle 0, so the text stays along x.
    return BqGeMatrix3d::rotation(std::atan2(direction.y, direction.x), BqGeVector3d::kZAxis);
}

const wchar_t* FontStyleName(std::int32_t style) {
    // The index is a bit mask with italic as 1, underline as 2 and strike-out as 4, so 5 reads as
    // Italic+StrikeOut.
    static constexpr const wchar_t* kNames[8] = {
        L"(normal)",  L"Italic",           L"Underline",           L"Italic+Underline",
        L"StrikeOut", L"Italic+StrikeOut", L"Underline+StrikeOut", L"Italic+Underline+StrikeOut"};
    return style >= 0 && style < 8 ? kNames[style] : L"unknown";
}

const wchar_t* ImplementationName(std::int32_t implementation) {
    static constexpr const wchar_t* kNames[5] = {L"kBitmap", L"kOutlined", L"kFilled", L"kStroked", L"kTextured"};
    return implementation >= 0 && implementation < 5 ? kNames[implementation] : L"unknown";
}

const wchar_t* ShortImplementationName(std::int32_t implementation) {
    static constexpr const wchar_t* kNames[5] = {L"Bitmap", L"Outlined", L"Filled", L"Stroked", L"Textured"};
    return implementation >= 0 && implementation < 5 ? kNames[implementation] : L"???";
}

const wchar_t* FontWeightName(std::int32_t weight) {
    static constexpr const wchar_t* kNames[9] = {L"Thin",     L"UltraLight", L"Light",     L"Normal", L"Medium",
                                                 L"SemiBold", L"Bold",       L"UltraBold", L"Heavy"};
    // Only exact hundreds from 100 to 900 have names: 700 maps to index 6, Bold, while 650 gives
    // the question marks.
    return weight % 100 == 0 && weight >= 100 && weight <= 900 ? kNames[weight / 100 - 1] : L"???";
}

} // namespace

WBxString16 TNxFWxTextStyleLogicalContext::GetName() const { return WBxString16(L"<FWxTextStyle>"); }

/// The style of a text applied to a context's draw target for the length of a scope.
struct TNxDisplayListText::AppliedStyle {
    AppliedStyle(TNxDisplayListText* text, TNxDLContext* context) : m_text(text), m_target(TargetOf(context)) {
        // With no target or no text nothing is pushed, and m_style stays null so that callers give
        // up early.
        if (!m_target || text->m_text.IsEmpty())
            return;
        // The context cannot be null here, since a target was obtained from it.
        text->ApplyTextStyle(m_target, context->GetPrimAttrCtx());
        // Recorded apart from m_style because ApplyTextStyle pushes state even when it finds no
        // style, and that push still has to be popped.
        m_applied = true;
        m_style = m_target->GetTextStyle();
    }
    ~AppliedStyle() {
        if (m_applied)
            m_text->UnapplyTextStyle(m_target);
    }
    // A copy would pop the target's state a second time on destruction.
    AppliedStyle(const AppliedStyle&) = delete;
    AppliedStyle& operator=(const AppliedStyle&) = delete;
    // Requires a non-null m_style; callers check that first.
    bool IsBitmap() const { return m_style->GetImplementation() == QGxTextStyleTemplate::kBitmap; }

    TNxDisplayListText* m_text = nullptr;
    QGxDrawTarget* m_target = nullptr;
    QGxTextStyle* m_style = nullptr; ///< null: nothing to measure
    bool m_applied = false;
};

TNxDisplayListText::TNxDisplayListText(const WBxString16& text, const BqGePoint3d& position,
                                       const BqGeVector3d& direction)
    : m_text(text), m_position(position), m_direction(direction) {
    // Sets the reordering and complex-text flags, which OnDraw reads to choose its text option.
    CheckText();
}

TNxDisplayListText::~TNxDisplayListText() { FreeTransform(); }

PKeMetaType* TNxDisplayListText::GetMeta() const { return _GetMeta(this); }

// ---- String, transform, flags ----

void TNxDisplayListText::SetString(const WBxString16& text) {
    // Setting the item's own string is no change, so it neither rescans nor marks an edit.
    if (&text == &m_text)
        return;
    m_text = text;
    CheckText();
    Edited();
}

void TNxDisplayListText::RemoveChar() {
    // Empty text has nothing to remove and is not marked as edited.
    if (!m_text.IsEmpty()) {
        m_text = m_text.Left(m_text.GetLength() - 1);
        Edited();
    }
}

void TNxDisplayListText::RemoveAll() {
    m_text = WBxString16();
    SetFlag(eNeedReorderText, false);
    Edited();
}

void TNxDisplayListText::CheckText() {
    // The low 16 bits of a locale id are its language id.
    const auto language = static_cast<std::uint16_t>(GetSystemDefaultLCID() & 0xFFFF);
    bool reorder = false, complex = false;
    const wchar_t* units = m_text.c_str();
    // Stops as soon as both flags are known, since further characters cannot clear them.
    for (int i = 0, n = m_text.GetLength(); i < n && !(reorder && complex); ++i) {
        const wchar_t c = units[i];
        // Blanks and these particular code units say nothing about a script themselves, so they
        // are counted as the system's default language.
        const bool neutral = c == L'\t' || c == L' ' || c == 0xF8F5 || (c >= 0xF8FA && c <= 0xF8FE);
        const std::uint16_t of = neutral ? language : WBxLocale::LanguageFromUnicode(c, language, language);
        // Arabic or Hebrew anywhere in the string asks for reordering, and Thai marks it as
        // complex. A mixed string can set both.
        reorder = reorder || of == WBxLocale::kArabic || of == WBxLocale::kHebrew;
        complex = complex || of == WBxLocale::kThai;
    }
    SetFlag(eNeedReorderText, reorder);
    SetFlag(eIsComplexText, complex);
}

void TNxDisplayListText::FreeTransform() { PKeFreeOwnedValue(m_pTransform); }

// A null m_pTransform stands for the identity, so callers never have to test the pointer.
BqGeMatrix3d TNxDisplayListText::GetTransform() const { return m_pTransform ? *m_pTransform : BqGeMatrix3d::kIdentity; }

void TNxDisplayListText::SetTransform(const BqGeMatrix3d& matrix) {
    // Identity is passed as the default value, matching what GetTransform returns when no matrix
    // is stored.
    PKeSetOwnedValue(m_pTransform, matrix, BqGeMatrix3d::kIdentity, this);
    Edited();
}

const wchar_t* TNxDisplayListText::HotspotName(std::int32_t hotSpot) {
    return hotSpot >= 0 && hotSpot < kHotspotCount ? kHotspotNames[hotSpot] : L"unknown";
}

// ---- Style ----

std::int32_t TNxDisplayListText::GetTextStyleId(TNxPrimAttrCtx* attrs) {
    std::int32_t id = m_styleId;
    // The item's own style id wins; the attribute stack is asked only when the item has none.
    // Without attributes the result can remain kNoStyle.
    if (id == kNoStyle && attrs) {
        const SmartPtr<TNxPrimitiveAttr>& top = attrs->Top(TNxPrimitiveAttrType::eTextStyle);
        if (const auto* style = dynamic_cast<const TNxTextStylePrimAttr*>(top.Get()))
            id = style->GetFontID();
    }
    // Remembered because the dumps later look the style up by this id and cannot repeat the search
    // through the attributes.
    m_resolvedStyleId = id;
    return id;
}

TNxTextStyleManager* TNxDisplayListText::GetTextStyleMgr(TNxPrimAttrCtx* attrs) {
    TNxTextStyleManager* manager = nullptr;
    if (attrs) {
        const SmartPtr<TNxPrimitiveAttr>& top = attrs->Top(TNxPrimitiveAttrType::eTextStyleManager);
        if (const auto* table = dynamic_cast<const TNxTextStyleManagerPrimAttr*>(top.Get()))
            manager = table->GetTextStyleManager();
    }
    // The scene's manager is a fallback, used when the attributes are absent or name no manager.
    // The result may still be null.
    if (!manager)
        if (TNxSceneManager* scene = TNxDataUtil::GetSceneManager())
            manager = scene->GetTextStyleMgr();
    // Stored even when null, so LastManager reflects the latest lookup and not an earlier success.
    m_pTextStyleMgr = manager;
    return manager;
}

TNxTextStyleManager* TNxDisplayListText::LastManager() const {
    return static_cast<TNxTextStyleManager*>(m_pTextStyleMgr.GetLoadedTarget());
}

void TNxDisplayListText::ApplyTextStyle(QGxDrawTarget* target, TNxPrimAttrCtx* attrs) {
    const std::int32_t id = GetTextStyleId(attrs);
    TNxTextStyleManager* manager = GetTextStyleMgr(attrs);
    QGxTextStyle* style = manager ? manager->GetStyle(id) : nullptr;
    // The push comes before the null test so that every ApplyTextStyle is matched by exactly one
    // UnapplyTextStyle, whether or not a style was found.
    target->Push(QGxState::kTextStyle, 0);
    if (!style)
        return;
    if (GetVXRSupport() == kLogicalContextSupport) {
        TNxFWxTextStyleLogicalContext logical(style);
        // The target is told of the style before it is set. The logical context lives only until
        // the end of this block.
        target->ApplyLogicalContext(&logical);
    }
    target->SetTextStyle(style);
}

// Undoes the single push made by ApplyTextStyle. Calling it without that push would remove someone
// else's state.
void TNxDisplayListText::UnapplyTextStyle(QGxDrawTarget* target) { target->Pop(nullptr); }

// ---- Drawing ----

void TNxDisplayListText::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target || m_text.IsEmpty())
        return;
    ApplyTextStyle(target, attrs);
    QGxTextStyle* style = target->GetTextStyle();

    // A GDI font manager on top measures with the platform's fonts; text the library's own engine draws
    // is styled by the manager under it.
    QGxGenericFontManager* own = style ? QGxGenericFontManager::GetFromTextStyle(style) : nullptr;
    const QGxFontEntry* entry = own ? own->GetCurrentFontEntry() : nullptr;
    TNxSceneManager* scene = TNxDataUtil::ExistingSceneManager();
    // The detour is taken only for a font entry that has no handle but does have a binding, and
    // only when a scene manager already exists.
    if (entry && !entry->m_handle && entry->m_binding != 0 && scene) {
        if (auto* gdi = dynamic_cast<QGxGdiFontManager*>(scene->GetFontManager())) {
            // The GDI manager is lifted off so that the style is applied again with the manager
            // beneath it in charge.
            scene->PopFontManager();
            if (scene->GetFontManager()) {
                // Popping before applying again keeps one push outstanding. The style pointer is
                // then read afresh, because the second application may select another one.
                UnapplyTextStyle(target);
                ApplyTextStyle(target, attrs);
                style = target->GetTextStyle();
            }
            // Restored whether or not another manager lay beneath, so the scene's font-manager
            // stack ends as it began.
            scene->PushFontManager(gdi);
        }
    }
    if (!style) {
        // Even without a style the push from ApplyTextStyle is still on the target and must come
        // off.
        UnapplyTextStyle(target);
        return;
    }

    // Reordering takes precedence when both flags are set, so the two options are never combined.
    const std::uint32_t textOption = IsFlag(eNeedReorderText) ? QGxState::kReorderedText
                                     : IsFlag(eIsComplexText) ? QGxState::kComplexText
                                                              : 0u;
    if (!style->Is3D()) {
        BqGePoint3d lo, hi;
        const BBox extents = style->GetExtentsInDevice(m_text, lo, hi) ? BBox(lo, hi) : BBox();
        // The hot spot is applied in device units and the result taken back to model space. If the
        // position projects to (100, 50) and the offset is (20, -6), the anchor is (80, 56) in
        // device space.
        const BqGePoint3d anchor =
            target->DeviceToModel(target->ModelToDevice(m_position) - HotspotOffset(extents, m_eHotSpot));
        // Pushed only when there is an option to set; the pop below repeats the same test to stay
        // balanced.
        if (textOption)
            target->Push(0, textOption);
        target->DrawText2D(anchor, m_text, false);
        if (textOption)
            target->Pop(nullptr);
    } else {
        // The rightmost factor acts first: the text is turned to its baseline, moved to its
        // position, carried through the item's transform and then through the target's current
        // matrix.
        BqGeMatrix3d m = target->GetModelingMatrix() * GetTransform() *
                         BqGeMatrix3d::translation(m_position.asVector()) * BaselineRotation(m_direction);
        target->Push(QGxState::kModelingMatrix, textOption);
        // Set before measuring, because ModelExtents is given the target and should see the text's
        // placement. The matrix is set again once the hot-spot shift is known.
        target->SetModelingMatrix(m);
        // Baseline-left text already has its reference point at the origin, so the measurement is
        // skipped.
        if (PlacedHotspot(m_eHotSpot) != eBaselineLeft)
            m = m * BqGeMatrix3d::translation(-HotspotOffset(ModelExtents(*style, m_text, *target), m_eHotSpot));
        target->SetModelingMatrix(m);
        target->DrawText3D(m_text);
        target->Pop(nullptr);
    }
    // Removes the style push that has been outstanding since the start of the draw.
    UnapplyTextStyle(target);
}

// ---- Bounds ----

BqGeMatrix3d TNxDisplayListText::PlacementMatrix(const BBox& extents) const {
    // Repeats the placement OnDraw uses for 3D text, without the target's modelling matrix, so the
    // result is in the item's model space. The two must stay in step or boxes and picks would
    // drift from the drawn text.
    BqGeMatrix3d m = GetTransform() * BqGeMatrix3d::translation(m_position.asVector()) * BaselineRotation(m_direction);
    if (PlacedHotspot(m_eHotSpot) != eBaselineLeft)
        m = m * BqGeMatrix3d::translation(-HotspotOffset(extents, m_eHotSpot));
    return m;
}

BBox TNxDisplayListText::DeviceBox(const QGxTextStyle& style, const QGxDrawTarget& target) const {
    BqGePoint3d lo, hi;
    if (!style.GetExtentsInDevice(m_text, lo, hi))
        return {};
    // The same subtraction as for the anchor in OnDraw, applied to both corners so that the box
    // lies where the flat text is drawn.
    const BqGeVector3d shift = target.ModelToDevice(m_position).asVector() - HotspotOffset(BBox(lo, hi), m_eHotSpot);
    return BBox(lo + shift, hi + shift);
}

BBox TNxDisplayListText::BitmapModelBox(const QGxTextStyle& style, const QGxDrawTarget& target) const {
    const BBox device = DeviceBox(style, target);
    // Text that cannot be measured collapses to the device origin here and does not yield an empty
    // box.
    const BqGePoint3d lo = device.IsEmpty() ? BqGePoint3d::kOrigin : device.Min();
    const BqGePoint3d hi = device.IsEmpty() ? BqGePoint3d::kOrigin : device.Max();
    return BBox(target.DeviceToModel(hi), target.DeviceToModel(lo));
}

BBox TNxDisplayListText::ComputeTextBoundingBox(const QGxTextStyle* style, const WBxString16& text) {
    BqGePoint3d lo, hi;
    // Gives the bare device extents, without position or hot spot. A null style or a failed
    // measurement yields an empty box.
    return style && style->GetExtentsInDevice(text, lo, hi) ? BBox(lo, hi) : BBox();
}

BBox TNxDisplayListText::BoundingBox(TNxDLContext* context) {
    // Keeps the style on the target for the whole measurement and removes it on each return path.
    const AppliedStyle applied(this, context);
    if (!applied.m_style)
        return {};
    if (applied.IsBitmap())
        return BitmapModelBox(*applied.m_style, *applied.m_target);
    const BBox extents = ModelExtents(*applied.m_style, m_text, *applied.m_target);
    // The extents serve twice: as the box to carry and as the size from which the placement
    // derives its hot-spot shift.
    return extents.IsEmpty() ? BBox() : TNxDataUtil::BBoxTransformBy(extents, PlacementMatrix(extents));
}

BBox TNxDisplayListText::BoundingBox2d(TNxDLContext* context) {
    bool bitmap = false;
    BBox device;
    {
        // The inner scope pops the style before the base class is called below, which is why the
        // flag and box are declared outside it.
        const AppliedStyle applied(this, context);
        if (!applied.m_style)
            return {};
        bitmap = applied.IsBitmap();
        if (bitmap)
            device = DeviceBox(*applied.m_style, *applied.m_target);
    }
    return bitmap ? device : TNxDisplayListItem::BoundingBox2d(context);
}

BBox TNxDisplayListText::BoundingBoxInWorld(TNxDLContext* context) {
    const BBox model = BoundingBox(context);
    BqGeMatrix3d net;
    // With an empty box, or when no net transform is obtained, the model box is returned
    // unchanged.
    if (model.IsEmpty() || !GetNetXform(net))
        return model;
    return TNxDataUtil::BBoxTransformBy(model, net);
}

std::vector<BqGePoint3d> TNxDisplayListText::BoundingBoxRotated(TNxDLContext* context) {
    const AppliedStyle applied(this, context);
    if (!applied.m_style)
        return {};
    const bool bitmap = applied.IsBitmap();
    // The bitmap box already includes position and hot spot, while the other is still in the
    // text's own axes. That is why only the latter goes through PlacementMatrix below.
    const BBox box = bitmap ? BitmapModelBox(*applied.m_style, *applied.m_target)
                            : ModelExtents(*applied.m_style, m_text, *applied.m_target);
    const BqGePoint3d c0 = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Min();
    const BqGePoint3d c1 = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Max();
    // Listed around the rectangle so that neighbours share an edge. A box (0, 0) to (4, 1) at the
    // origin with direction (0, 1, 0), baseline-left and no transform, becomes (0, 0), (-1, 0),
    // (-1, 4), (0, 4).
    std::vector<BqGePoint3d> corners = {c0, {c0.x, c1.y, c1.z}, c1, {c1.x, c0.y, c1.z}};
    if (!bitmap) {
        const BqGeMatrix3d m = PlacementMatrix(box);
        for (BqGePoint3d& p : corners)
            p = m * p;
    }
    return corners;
}

// ---- Picking ----

bool TNxDisplayListText::Qualify2d(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    QGxDrawTarget* target = TargetOf(context);
    if (!selection || !target)
        return false;
    // The pick roads have set the item's modelling matrix on the target already.
    const BqGePoint3d p = selection->GetSelectionPoint2d();
    const BBox box = BoundingBox2d(context);
    // Points on the border count as inside.
    if (box.IsEmpty() || p.x < box.Min().x || p.x > box.Max().x || p.y < box.Min().y || p.y > box.Max().y)
        return false;
    // The pick has no depth of its own, so the box's lower z is used to carry it back to model
    // space.
    hit = target->DeviceToModel({p.x, p.y, box.Min().z});
    return true;
}

bool TNxDisplayListText::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    // Area picks come first and then point picks; what follows handles rays.
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect())
        return OnPointQualify(context, hit);
    if (m_text.IsEmpty())
        return false;
    // Text with a 2D component is picked in device space, where its box is laid out.
    if (Has2DComponent())
        return Qualify2d(context, hit);
    const BBox box = BoundingBox(context);
    if (box.IsEmpty())
        return false;
    const BqGePoint3d a = box.Min(), c = box.Max();
    // The other two corners of the rectangle, both at a's depth. It is split along the diagonal
    // from a to c into two triangles.
    const BqGePoint3d b(a.x, c.y, a.z), d(c.x, a.y, a.z);
    const BqGeLineSeg3d& ray = context->GetRay();
    // The first triangle struck decides the hit. Both are built with the same ray and a tolerance
    // of 0.0.
    for (const TNxRayTriangleHit h : {TNxRayTriangle(a, b, c, ray, 0.0), TNxRayTriangle(c, d, a, ray, 0.0)})
        if (h.hit) {
            hit = h.point;
            return true;
        }
    return false;
}

bool TNxDisplayListText::OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (m_text.IsEmpty())
        return false;
    if (Has2DComponent())
        return Qualify2d(context, hit);
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    const BBox box = selection ? BoundingBox(context) : BBox();
    if (box.IsEmpty())
        return false;
    BqGeMatrix3d net;
    GetNetXform(net);
    const TNxScenePath* path = selection->Path();
    const BqGeMatrix3d pathNet = path ? path->NetXform() : BqGeMatrix3d::kIdentity;
    // Brings the selection point into the item's model space, where the box lives, by undoing the
    // enclosing lists' transform and then the path's. Without a path only the lists' transform is
    // undone.
    const BqGePoint3d p = (pathNet * net).inverse() * selection->GetSelectionPoint();
    const double tol = context->GetTolerance(p);
    const BqGePoint3d a = box.Min(), c = box.Max();
    const BqGePoint3d b(a.x, c.y, a.z), d(c.x, a.y, a.z);
    BqGePoint3d q = BqGeBoundedPlane(a, b, c).closestPointTo(p);
    // The second half is tried only when the first is out of tolerance.
    if (q.distanceTo(p) > tol)
        q = BqGeBoundedPlane(a, d, c).closestPointTo(p);
    // Written on a miss as well, so only the return value tells whether hit is meaningful.
    hit = q;
    return q.distanceTo(p) <= tol;
}

bool TNxDisplayListText::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    if (m_text.IsEmpty())
        return false;
    if (!Has2DComponent()) {
        const BBox box = BoundingBox(context);
        // Tests the whole box and not the glyphs, so a frustum that meets only blank space inside
        // the box still selects the text.
        return !box.IsEmpty() && context->GetFrustum().IntersectsBox(box);
    }
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (!selection)
        return false;
    const CRect rect = selection->GetDeviceRect();
    const BBox box = BoundingBox2d(context);
    // Two intervals overlap when each starts no later than the other ends. A box spanning x 10 to
    // 30 meets a rectangle spanning 30 to 50, because touching edges count.
    return !box.IsEmpty() && box.Min().x <= rect.right && box.Max().x >= rect.left && box.Min().y <= rect.bottom &&
           box.Max().y >= rect.top;
}

// ---- Copies ----

PKeRef<TNxDisplayListItem> TNxDisplayListText::Clone(PKeSegment* segment) {
    // The constructor scans the string again, so the copy derives its own text flags.
    auto* copy = TNxNewIn<TNxDisplayListText>(segment, m_text, m_position, m_direction);
    copy->m_eHotSpot = m_eHotSpot;
    copy->m_styleId = m_styleId;
    // Passed by value of the matrix, so the copy keeps its own transform and never shares
    // m_pTransform, which the destructor frees.
    copy->SetTransform(GetTransform());
    return PKeRef<TNxDisplayListItem>(copy);
}

// ---- Dumps and XML ----

void TNxDisplayListText::Dump_Name(std::vector<WBxString16>& names) const {
    TNxDisplayListItem::Dump_Name(names);
    names.push_back(WBxString16(L"\"") + m_text + WBxString16(L"\""));
}

void TNxDisplayListText::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListItem::Dump_Attributes(attrs);
    attrs.AddAttr(L"%FN7Text", m_text);
    attrs.AddAttrPoint(L"Position", m_position);
    attrs.AddAttrPoint(L"Direction", BqGePoint3d(m_direction.x, m_direction.y, m_direction.z));
    attrs.AddAttr(L"HotSpot", HotspotName(m_eHotSpot));
    attrs.AddAttr(L"StyleId", static_cast<std::uint32_t>(m_styleId));
    // The dump relies on what the last draw or measurement resolved. If no manager or style is
    // available, the font attributes are left out.
    TNxTextStyleManager* manager = LastManager();
    if (const QGxTextStyle* style = manager ? manager->GetStyle(m_resolvedStyleId) : nullptr) {
        attrs.AddAttr(L"StyleType", GetRuntimeTypeName(style));
        attrs.AddAttr(L"%FN4FontName", style->GetFaceName());
        static constexpr std::pair<std::int32_t, const wchar_t*> kStyleBits[] = {
            {QGxTextStyleTemplate::eItalic, L"Italic"},
            {QGxTextStyleTemplate::eUnderline, L"Underline"},
            {QGxTextStyleTemplate::eStrikeOut, L"StrikeOut"}};
        // Adds one entry per set bit, so italic underlined text gets two FontStyle attributes.
        for (const auto& [bit, name] : kStyleBits)
            if (style->GetFontStyle() & bit)
                attrs.AddAttr(L"FontStyle", name);
        attrs.AddAttr(L"FontHeight", static_cast<double>(style->GetHeight()), 3);
        attrs.AddAttr(L"FontAspectRatio", static_cast<double>(style->GetAspectRatio()), 3);
        attrs.AddAttr(L"FontImpl", ShortImplementationName(style->GetImplementation()));
        attrs.AddAttr(L"FontWeight", FontWeightName(style->GetFontWeight()));
    }
    // Written only when a matrix is stored; its absence means identity.
    if (m_pTransform)
        attrs.AddAttrMatrix(L"Transform", *m_pTransform);
}

void TNxDisplayListText::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    CString v;
    // From here on, labels and values are added as separate lines, so a new entry needs both to
    // keep the pairing.
    lines.Add(CString(L"TNxDisplayListText"));
    lines.Add(CString());
    lines.Add(CString(L"text"));
    v.Format(L"\"%s\"", m_text);
    lines.Add(v);
    lines.Add(CString(L"origin point"));
    v.Format(L"(%f, %f, %f)", m_position.x, m_position.y, m_position.z);
    lines.Add(v);
    lines.Add(CString(L"baseline direction"));
    v.Format(L"(%f, %f, %f)", m_direction.x, m_direction.y, m_direction.z);
    lines.Add(v);
    lines.Add(CString(L"origin location"));
    lines.Add(CString(HotspotName(m_eHotSpot)));
    lines.Add(CString(L"textstyleID"));
    v.Format(L"%d", m_styleId);
    lines.Add(v);
    TNxTextStyleManager* manager = LastManager();
    // The remaining lines describe the resolved manager and style, so the dump ends early when
    // either is missing.
    if (!manager)
        return;
    lines.Add(CString(GetRuntimeTypeName(manager).c_str()));
    v.Format(L" @ 0x%p", static_cast<const void*>(manager));
    lines.Add(v);
    // Uses the resolved id, which can differ from the textstyleID above when the style came from
    // the attributes.
    const QGxTextStyle* style = manager->GetStyle(m_resolvedStyleId);
    if (!style)
        return;
    lines.Add(CString(GetRuntimeTypeName(style).c_str()));
    v.Format(L" @ 0x%p", static_cast<const void*>(style));
    lines.Add(v);
    lines.Add(CString(L"  font name"));
    v.Format(L"  %s", style->GetFaceName());
    lines.Add(v);
    lines.Add(CString(L"  font style"));
    v.Format(L"  %s", WBxString16(FontStyleName(style->GetFontStyle())));
    lines.Add(v);
    lines.Add(CString(L"  height"));
    v.Format(L"  %f", static_cast<double>(style->GetHeight()));
    lines.Add(v);
    lines.Add(CString(L"  aspect ratio"));
    v.Format(L"  %f", static_cast<double>(style->GetAspectRatio()));
    lines.Add(v);
    lines.Add(CString(L"  implementation"));
    v.Format(L"  %s", WBxString16(ImplementationName(style->GetImplementation())));
    lines.Add(v);
    lines.Add(CString(L"  font weight"));
    v.Format(L"  %d", style->GetFontWeight());
    lines.Add(v);
}

void TNxDisplayListText::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListText");
    // Has to directly precede the base class call, as it marks the next node written as the base
    // part.
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    {
        TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
        member[L"name"] = WBxString16(L"m_text");
        member[L"type"] = WBxString16(L"WBxString16");
        member.setText(m_text);
    }
    WriteMemberToXML(context, L"m_position", m_position);
    WriteMemberToXML(context, L"m_direction", m_direction);
    {
        // The hot spot is written by name, so a value outside the table is exported as "unknown"
        // and its number is lost.
        TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
        member[L"name"] = WBxString16(L"m_eHotSpot");
        member[L"type"] = TNxXMLKeys::kEnum;
        member.setText(WBxString16(HotspotName(m_eHotSpot)));
    }
    WriteMemberToXML(context, L"m_styleId", static_cast<std::uint32_t>(m_styleId));
}
