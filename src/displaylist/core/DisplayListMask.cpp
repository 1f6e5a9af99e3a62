#include "displaylist/core/DisplayListMask.h"

#include "bqge/BoundBlock3d.h"
#include "displaylist/core/AnnotationUtil.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/HilitedDraw.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Text.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "pke/Clone.h"
#include "pke/HostServices.h"
#include "pke/Segment.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/Camera.h"
#include "qg/Device.h"
#include "qg/DrawTarget.h"
#include "scene/DocumentServices.h"
#include "scene/SceneManager.h"
#include "wbx/InterfaceIds.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <cmath>

const WBxGUID IFxAnnotationUtil::kId{0x5b1c7e30, 0x4a31, 0x4d0e, {0x9a, 0x61, 0x1f, 0x2d, 0x70, 0x11, 0x3c, 0x10}};

namespace {

/// The graphics context flag that lets a mask use the draw target's mask (stencil).
constexpr std::uint32_t kUseTargetMask = 0x20000;
/// What drawing the windows into the mask changes of the draw state.
constexpr std::uint32_t kWindowState = QGxState::kBlending | QGxState::kTransparency | QGxState::kDrawTo |
                                       QGxState::kDepthWrite | QGxState::kFaceCulling | QGxState::kModelingMatrix;
constexpr std::uint32_t kBandState = QGxState::kClipRegion | QGxState::kClipping;
/// Filled triangles: fill style 1 in bits 8 to 15, kind 3.
constexpr std::uint32_t kFilledTriangles = (QGxDrawTarget::eFilled << 8) | QGxDrawTarget::eTriangles;

// The draw filters of a mask drawn by windows. Lists always pass, so that lines inside nested lists are
// reached.
bool DrawsUnmasked(const TNxDisplayListItem& item) { return item.is_display_list() || IsNotLineOrArc(&item); }
bool DrawsMasked(const TNxDisplayListItem& item) { return item.is_display_list() || IsLineOrArc(&item); }

BqGePoint3d PerAxisMin(const BqGePoint3d& a, const BqGePoint3d& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
BqGePoint3d PerAxisMax(const BqGePoint3d& a, const BqGePoint3d& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

/// The four outline points of a box under `m`; an empty box gives its origin four times.
void BoxOutline(const BBox& box, const BqGeMatrix3d& m, BqGePoint3d (&out)[4]) {
    if (box.IsEmpty()) {
        std::fill(std::begin(out), std::end(out), m * BqGePoint3d::kOrigin);
        return;
    }
    const BqGePoint3d& lo = box.Min();
    const BqGePoint3d& hi = box.Max();
    out[0] = m * lo;
    out[1] = m * BqGePoint3d(lo.x, hi.y, hi.z);
    out[2] = m * hi;
    out[3] = m * BqGePoint3d(hi.x, lo.y, lo.z);
}

bool Inside(const BBox& inner, const BBox& outer) {
    if (inner.IsEmpty() || outer.IsEmpty())
        return false;
    const BqGePoint3d &a = inner.Min(), &b = inner.Max(), &lo = outer.Min(), &hi = outer.Max();
    return lo.x <= a.x && lo.y <= a.y && lo.z <= a.z && b.x <= hi.x && b.y <= hi.y && b.z <= hi.z;
}

/// A rotation about z by the direction of the list's first text; the identity without one.
BqGeMatrix3d FirstTextRotation(const TNxDisplayList& list) {
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (const auto* text = dynamic_cast<const TNxDisplayListText*>(list.ItemAt(i))) {
            const BqGeVector3d& d = text->GetDirection();
            return BqGeMatrix3d::rotation(std::atan2(d.y, d.x), BqGeVector3d::kZAxis, BqGePoint3d::kOrigin);
        }
    return BqGeMatrix3d::kIdentity;
}

QGxDrawTarget* TargetOf(TNxGraphicsContext* graphics) { return graphics ? graphics->GetDrawTarget() : nullptr; }

/// The text style manager a cache walk measures with when no attribute names one.
TNxTextStyleManager* FallbackTextStyles(const TNxDisplayListMask* mask, TNxTextStyleManager* given) {
    if (given)
        return given;
    if (IFxInterfaceSet* set = PKe::InterfaceSet(mask)) {
        auto* document = set->Query<IFxDocument>(WBxGuidForIFxDocument());
        auto* util = set->Query<IFxStandardUtil>(WBxGuidForIFxStandardUtil());
        if (document && util)
            if (TNxTextStyleManager* manager = util->GetTextStyleManager(document))
                return manager;
    }
    TNxSceneManager* scene = TNxDataUtil::GetSceneManager();
    return scene ? scene->GetTextStyleMgr() : nullptr;
}

} // namespace

// ---- Stencil windows ----

TNxStencilWindows::TNxStencilWindows(const TNxStencilWindows& other) { *this = other; }

TNxStencilWindows& TNxStencilWindows::operator=(const TNxStencilWindows& other) {
    if (this == &other)
        return *this;
    m_cachedOutBox.assign(other.m_cachedOutBox.begin(), other.m_cachedOutBox.end());
    m_transformedOutBox.assign(other.m_transformedOutBox.begin(), other.m_transformedOutBox.end());
    m_cachedConn.assign(other.m_cachedConn.begin(), other.m_cachedConn.end());
    m_windowBits.assign(other.m_windowBits.begin(), other.m_windowBits.end());
    m_flags = other.m_flags;
    m_textGap = other.m_textGap;
    m_masks.assign(other.m_masks.begin(), other.m_masks.end());
    return *this;
}

void TNxStencilWindows::ClearCache() {
    m_cachedOutBox.clear();
    m_transformedOutBox.clear();
    m_cachedConn.clear();
    m_windowBits.clear();
}

void TNxStencilWindows::AddPoints(const BqGePoint3d (&points)[4]) {
    m_cachedOutBox.insert(m_cachedOutBox.end(), std::begin(points), std::end(points));
    m_windowBits.push_back(true);
}

void TNxStencilWindows::AddBBox(const BBox& box, const BqGeMatrix3d& m) {
    BqGePoint3d outline[4];
    BoxOutline(box, m, outline);
    AddPoints(outline);
}

void TNxStencilWindows::CacheOutbox(PKeRef<TNxDisplayListMask> maskRef, TNxGraphicsContext* graphics,
                                    TNxTextStyleManager* manager) {
    TNxDisplayListMask* mask = maskRef.operator->();
    ClearCache();
    if (!mask || !mask->MaskInRange(0))
        return;
    if (!graphics)
        graphics = &TNxDataUtil::GetGlobalGraphicsContext();
    TNxPrimAttrCtx& attrs = graphics->GetPrimAttrCtx();
    // Text is measured with a style table; one is put in force for the walk when none is.
    bool pushed = false;
    if (!attrs.Top(TNxPrimitiveAttrType::eTextStyleManager)) {
        if (TNxTextStyleManager* styles = FallbackTextStyles(mask, manager)) {
            attrs.Push(
                SmartPtr<TNxPrimitiveAttr>(TNxNewIn<TNxTextStyleManagerPrimAttr>(PKe::TransientSegment(), styles, 1)));
            pushed = true;
        }
    }
    TNxDLContext context(graphics, &attrs);
    for (std::int32_t i = 0; i < mask->GetMask(); ++i)
        if (TNxDisplayListItem* item = mask->ItemAt(std::size_t(i)))
            CacheBoundingBoxWithRotate(item, context);
    if (pushed)
        attrs.Pop();
    for (std::size_t k = 0; k + 4 <= m_cachedOutBox.size(); k += 4) {
        const auto base = static_cast<std::uint32_t>(k);
        for (std::uint32_t offset : {0u, 1u, 2u, 0u, 2u, 3u})
            m_cachedConn.push_back(base + offset);
    }
}

void TNxStencilWindows::CacheBoundingBoxWithRotate(TNxDisplayListItem* item, TNxDLContext& context) {
    TNxDisplayList* list = item ? item->display_list() : nullptr;
    if (!list)
        return;
    const BqGeMatrix3d r = FirstTextRotation(*list);
    const BqGeMatrix3d mi = r.inverse();
    std::vector<BBox> texts;
    std::size_t unmeasured = 0;
    bool hasGeometry = false;
    BBox geometry;
    for (std::size_t i = 0; i < list->Size(); ++i) {
        TNxDisplayListItem* child = list->ItemAt(i);
        if (!child)
            continue;
        if (auto* text = dynamic_cast<TNxDisplayListText*>(child)) {
            const std::vector<BqGePoint3d> corners = text->BoundingBoxRotated(&context);
            if (corners.size() < 4) {
                ++unmeasured; // a text that cannot be measured has no box, but its window bit is kept
                continue;
            }
            const BqGePoint3d a = mi * corners[0], b = mi * corners[2];
            texts.emplace_back(PerAxisMin(a, b), PerAxisMax(a, b));
        } else if (IsFlag(eStencilOnlyText)) {
            CacheBoundingBoxWithRotate(child, context);
        } else if (auto* line = dynamic_cast<TNxDisplayListLine*>(child)) {
            hasGeometry = true;
            geometry.Extend(mi * line->GetStartPt());
            geometry.Extend(mi * line->GetEndPt());
        } else if (auto* arc = dynamic_cast<TNxDisplayListArc*>(child)) {
            BqGePoint3d base;
            BqGeVector3d d1, d2, d3;
            arc->GetArc().boundBlock().get(base, d1, d2, d3);
            hasGeometry = true;
            geometry.Extend(mi * base);
            geometry.Extend(mi * (base + d1 + d2));
        }
    }
    const BqGeVector3d gap(m_textGap, m_textGap, 0.0);
    auto grown = [&](const BBox& t) {
        const BqGePoint3d a = t.Min() - gap, b = t.Max() + gap;
        return BBox(PerAxisMin(a, b), PerAxisMax(a, b));
    };
    const BBox g0 = geometry;
    for (const BBox& t : texts) {
        if (IsFlag(eDivideTextBoxes)) {
            if (Inside(t, g0))
                m_windowBits.push_back(false);
            else
                AddBBox(grown(t), r);
        } else if (!Inside(t, g0)) {
            geometry.Extend(grown(t));
        }
    }
    if (IsFlag(eDivideTextBoxes))
        m_windowBits.insert(m_windowBits.end(), unmeasured, false);
    if (IsFlag(eDivideTextBoxes) && IsFlag(eStencilOnlyText))
        return;
    if (!geometry.IsEmpty())
        AddBBox(geometry, r);
    else if (hasGeometry || (!IsFlag(eDivideTextBoxes) && unmeasured > 0))
        m_windowBits.push_back(false); // a window the transform walk expects, without points
}

void TNxStencilWindows::ApplyListXform(BqGeMatrix3d& m, TNxDisplayListItem* item, const BqGeMatrix3d& view) {
    BqGeMatrix3d t;
    if (item->GetTransform(t))
        m = m * t;
    if (auto readable = item->FindAttribute(TNxPrimitiveAttrType::e3DAAlwaysReadable))
        if (auto* attr = dynamic_cast<TNx3DAAlwaysReadablePrimAttr*>(readable.Get()))
            m = attr->GetAlwaysReadableXform(view, m, BqGeMatrix3d::kIdentity);
}

void TNxStencilWindows::TransformOutbox(PKeRef<TNxDisplayListMask> maskRef, const BqGeMatrix3d& view,
                                        const BqGeMatrix3d& start) {
    TNxDisplayListMask* mask = maskRef.operator->();
    if (!mask || !mask->MaskInRange(0))
        return;
    m_transformedOutBox.assign(m_cachedOutBox.begin(), m_cachedOutBox.end());
    BqGeMatrix3d m = start;
    ApplyListXform(m, mask, view);
    std::size_t window = 0, point = 0;
    for (std::int32_t i = 0; i < mask->GetMask(); ++i)
        if (TNxDisplayListItem* item = mask->ItemAt(std::size_t(i)))
            PrepareAlwaysReadableXForms(item, m, view, window, point);
}

bool TNxStencilWindows::PrepareAlwaysReadableXForms(TNxDisplayListItem* item, const BqGeMatrix3d& m,
                                                    const BqGeMatrix3d& view, std::size_t& window, std::size_t& point) {
    TNxDisplayList* list = item->display_list();
    if (!list)
        return true;
    BqGeMatrix3d local = m;
    ApplyListXform(local, list, view);
    // The walk meets the items as the cache walk did, so each window takes its own matrix.
    std::size_t texts = 0;
    bool hasGeometry = false;
    for (std::size_t i = 0; i < list->Size(); ++i) {
        TNxDisplayListItem* child = list->ItemAt(i);
        if (!child)
            continue;
        if (auto* text = dynamic_cast<TNxDisplayListText*>(child)) {
            (void)text;
            ++texts;
        } else if (IsFlag(eStencilOnlyText)) {
            PrepareAlwaysReadableXForms(child, local, view, window, point);
        } else if (IsLineOrArc(child) &&
                   (dynamic_cast<TNxDisplayListLine*>(child) || dynamic_cast<TNxDisplayListArc*>(child))) {
            hasGeometry = true;
        }
    }
    // The cache walk adds the text windows (or clear bits) after the walk, then the geometry window.
    if (IsFlag(eDivideTextBoxes))
        for (std::size_t t = 0; t < texts; ++t)
            PrepareTransformBox(local, window, point);
    // The geometry window: one whenever the cache walk added one (text boxes join it without flag 1).
    const bool geometryWindow = !(IsFlag(eDivideTextBoxes) && IsFlag(eStencilOnlyText)) &&
                                (hasGeometry || (!IsFlag(eDivideTextBoxes) && texts > 0));
    if (geometryWindow)
        PrepareTransformBox(local, window, point);
    return true;
}

void TNxStencilWindows::PrepareTransformBox(const BqGeMatrix3d& m, std::size_t& window, std::size_t& point) {
    if (window >= m_windowBits.size())
        return;
    if (m_windowBits[window] && point + 4 <= m_transformedOutBox.size()) {
        for (std::size_t k = point; k < point + 4; ++k)
            m_transformedOutBox[k] = m * m_transformedOutBox[k];
        point += 4;
    }
    ++window;
}

// ---- Mask list ----

TNxDisplayListMask::TNxDisplayListMask(PKeRef<TNxDisplayListMask> source) {
    if (TNxDisplayListMask* s = source.operator->()) {
        CopyItemsFrom(*s, true);
        BqGeMatrix3d m;
        if (s->TNxDisplayList::GetTransform(m))
            TNxDisplayList::SetTransform(m);
        m_mask = s->m_mask;
    }
}

TNxDisplayListMask::~TNxDisplayListMask() { FreeStencilWindows(); }

PKeMetaType* TNxDisplayListMask::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListMask::FreeStencilWindows() {
    if (!m_stencilWindows)
        return;
    m_stencilWindows->~TNxStencilWindows();
    PKeSegment::Free(m_stencilWindows);
    m_stencilWindows = nullptr;
}

void TNxDisplayListMask::SetStencilWindows(TNxStencilWindows* windows) {
    if (windows == m_stencilWindows)
        return;
    FreeStencilWindows();
    m_stencilWindows = windows;
}

TNxStencilWindows* TNxDisplayListMask::NewStencilWindows() {
    void* block = ::operator new(sizeof(TNxStencilWindows), static_cast<PKeMetaType*>(nullptr), PKe::SegmentOf(this));
    SetStencilWindows(::new (block) TNxStencilWindows());
    return m_stencilWindows;
}

void TNxDisplayListMask::SetDivideTextBoxes() {
    if (m_stencilWindows)
        m_stencilWindows->SetFlag(TNxStencilWindows::eDivideTextBoxes);
}
void TNxDisplayListMask::SetStencilOnlyText() {
    if (m_stencilWindows)
        m_stencilWindows->SetFlag(TNxStencilWindows::eStencilOnlyText);
}
void TNxDisplayListMask::SetStencilTextGap(double gap) {
    if (m_stencilWindows)
        m_stencilWindows->SetTextGap(gap);
}

void TNxDisplayListMask::UpdateStencil(TNxTextStyleManager* manager) {
    if (m_stencilWindows)
        m_stencilWindows->CacheOutbox(PKeRef<TNxDisplayListMask>(this), nullptr, manager);
}

bool TNxDisplayListMask::MaskInRange(std::int32_t minimum) const {
    const auto slots = static_cast<std::int64_t>(Size());
    const bool siblings = m_stencilWindows && m_stencilWindows->HasSiblings();
    return m_mask >= minimum && m_mask <= slots && (m_mask < slots || siblings);
}

PKeRef<TNxDisplayListItem> TNxDisplayListMask::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListMask>(segment, PKeRef<TNxDisplayListMask>(this)));
}

void TNxDisplayListMask::CollectWindows(TNxDisplayListMask* mask, TNxStencilWindows::PointVector& points,
                                        TNxStencilWindows::IndexVector& indices) {
    TNxStencilWindows* windows = mask ? mask->GetStencilWindows() : nullptr;
    if (!windows || !mask->IsFlag(eMaskByStencilWindows))
        return;
    const auto& transformed = windows->GetTransformedOutBox();
    const auto base = static_cast<std::uint32_t>(points.size());
    points.insert(points.end(), transformed.begin(), transformed.end());
    for (std::uint32_t index : windows->GetCachedConn())
        if (index < transformed.size()) // only windows whose points are there
            indices.push_back(base + index);
}

// ---- Drawing ----

void TNxDisplayListMask::DrawMaskItems(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, BBox* deviceBox) {
    for (std::int32_t i = 0; i < m_mask; ++i) {
        TNxDisplayListItem* item = ItemAt(std::size_t(i));
        if (!item)
            continue;
        if (deviceBox) {
            item->ApplyAttributes(graphics, attrs);
            TNxDLBoundingBoxContext context(graphics, attrs);
            // A list's own device box counts only its screen-space items: a mask item drawn in model space
            // is kept clear by the device box of its model box.
            deviceBox->Extend(item->Has2DComponent() ? item->BoundingBox2d(&context)
                                                     : item->TNxDisplayListItem::BoundingBox2d(&context));
            item->UnApplyAttributes(graphics, attrs);
        }
        item->Draw(graphics, attrs);
    }
}

void TNxDisplayListMask::DrawMaskedItems(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    for (std::size_t i = std::size_t(m_mask); i < Size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i))
            item->Draw(graphics, attrs);
}

void TNxDisplayListMask::DrawInBands(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, const BBox& b) {
    QGxDrawTarget* target = TargetOf(graphics);
    auto whole = [](double v) { return std::isfinite(v) ? static_cast<LONG>(std::clamp(v, -1e9, 1e9)) : LONG{0}; };
    const BqGePoint3d lo = b.IsEmpty() ? BqGePoint3d::kOrigin : b.Min();
    const BqGePoint3d hi = b.IsEmpty() ? BqGePoint3d::kOrigin : b.Max();
    // The bands meet the box's own pixel edges, so that truncating its size cannot let them reach a
    // pixel row or column of the box.
    const LONG x0 = whole(lo.x), top = whole(lo.y), bottom = whole(hi.y); // device y points down
    const LONG x1 = whole(hi.x) + 1;
    const QGxDevice* device = target->GetDevice();
    const CRect viewport = device ? device->GetRect() : target->GetViewport();
    const LONG wv = viewport.Width(), hv = viewport.Height();
    const QGxStateScope saved(target, kBandState);
    target->EnableClipping(true);
    for (CRect band :
         {CRect(0, 0, x0, hv), CRect(x0, 0, x1, top), CRect(x0, bottom + 1, x1, hv), CRect(x1, 0, wv, hv)}) {
        band.NormalizeRect();
        CRect clipped;
        if (!clipped.IntersectRect(band, viewport))
            continue;
        target->SetClipRegion(clipped);
        DrawMaskedItems(graphics, attrs);
    }
}

void TNxDisplayListMask::DrawByWindows(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, const BqGeMatrix3d& start) {
    QGxDrawTarget* target = TargetOf(graphics);
    const auto previous = attrs->GetEnableDrawFunction();
    DrawMaskItems(graphics, attrs, nullptr);
    attrs->SetEnableDrawFunction(&DrawsUnmasked);
    DrawMaskedItems(graphics, attrs);
    attrs->SetEnableDrawFunction(previous);
    target->FlushBatch();
    if (!target->BeginMask()) {
        DrawInBands(graphics, attrs, BBox());
        return;
    }
    const BqGeMatrix3d view = target->GetDirectCamera().GetViewingMatrix();
    TNxStencilWindows::PointVector points;
    TNxStencilWindows::IndexVector indices;
    // Without stencil windows there are no siblings, and no windows of this mask's own.
    if (!m_stencilWindows || !m_stencilWindows->HasSiblings()) {
        if (m_stencilWindows)
            m_stencilWindows->TransformOutbox(PKeRef<TNxDisplayListMask>(this), view, start);
        CollectWindows(this, points, indices);
    } else {
        const auto& siblings = m_stencilWindows->GetMasks();
        const bool first = !siblings.empty() && siblings.front().GetLoadedTarget() == this;
        for (const auto& ref : siblings) {
            auto* sibling = static_cast<TNxDisplayListMask*>(ref.GetLoadedTarget());
            if (!sibling)
                continue;
            if (first && sibling->IsFlag(eMaskByStencilWindows) && sibling->GetStencilWindows())
                sibling->GetStencilWindows()->TransformOutbox(PKeRef<TNxDisplayListMask>(sibling), view, start);
            CollectWindows(sibling, points, indices);
        }
    }
    const bool windows = !points.empty() && !indices.empty();
    auto drawWindows = [&](std::int32_t function) {
        target->SetMaskFunc(function);
        const QGxStateScope saved(target, kWindowState);
        target->SetDrawTo(QGxDrawTarget::eDrawToMaskOnly);
        target->EnableDepthModify(false);
        target->EnableTransparency(false);
        target->SetFaceCulling(QGxDrawTarget::eCullNone);
        target->SetModelingMatrix(BqGeMatrix3d::kIdentity);
        target->DrawIndexedMesh(kFilledTriangles, std::span<const BqGePoint3d>(points.data(), points.size()),
                                std::span<const std::uint32_t>(indices.data(), indices.size()), {}, {}, {}, 0, -1,
                                nullptr);
    };
    if (windows)
        drawWindows(QGxDrawTarget::eMaskWrite);
    target->SetMaskFunc(QGxDrawTarget::eMaskDrawOutside);
    attrs->SetEnableDrawFunction(&DrawsMasked);
    DrawMaskedItems(graphics, attrs);
    attrs->SetEnableDrawFunction(previous);
    target->FlushBatch();
    if (windows)
        drawWindows(QGxDrawTarget::eMaskClear);
    target->EndMask();
}

void TNxDisplayListMask::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    QGxDrawTarget* target = TargetOf(graphics);
    if (!target || !MaskInRange(1)) {
        TNxDisplayList::OnDraw(graphics, attrs);
        return;
    }
    const auto* hilited = dynamic_cast<const DLxHilitedDraw*>(target);
    const BqGeMatrix3d start = hilited ? hilited->DrawMx() : BqGeMatrix3d::kIdentity;
    if (IsFlag(eMaskByStencilWindows)) {
        DrawByWindows(graphics, attrs, start);
        return;
    }
    const bool useMask = graphics->TestFlagAll(kUseTargetMask);
    BBox deviceBox;
    if (useMask && target->BeginMask()) {
        target->SetMaskFunc(QGxDrawTarget::eMaskWrite);
        DrawMaskItems(graphics, attrs, nullptr);
        target->EndMask();
    } else {
        DrawMaskItems(graphics, attrs, &deviceBox);
    }
    if (useMask && target->BeginMask()) {
        target->SetMaskFunc(QGxDrawTarget::eMaskDrawOutside);
        DrawMaskedItems(graphics, attrs);
        target->EndMask();
    } else {
        DrawInBands(graphics, attrs, deviceBox);
    }
}

// ---- The clipped copy ----

namespace {

/// Where a point lies in a text window, as two affine functions of the point: (0, 0) at the window's first
/// corner, (1, 1) at its third, the window seen along its normal. Unlike the window's corners, the
/// functions pass down through any list transform, one without an inverse or one that does not keep right
/// angles included, and still judge each point where it is drawn.
struct WindowMap {
    BqGeVector3d a{}, b{};
    double a0 = 0.0, b0 = 0.0;
    bool usable = false;

    /// The window with corners `q` (in order), in their own space.
    static WindowMap Of(const BqGePoint3d (&q)[4]) {
        WindowMap w;
        const BqGeVector3d e1 = q[1] - q[0], e2 = q[3] - q[0];
        const double g11 = e1.dotProduct(e1), g12 = e1.dotProduct(e2), g22 = e2.dotProduct(e2);
        const double det = g11 * g22 - g12 * g12;
        w.usable = std::isfinite(det) && det > kFlat * g11 * g22;
        if (!w.usable)
            return w;
        w.a = (e1 * g22 - e2 * g12) / det;
        w.b = (e2 * g11 - e1 * g12) / det;
        w.a0 = -w.a.dotProduct(q[0].asVector());
        w.b0 = -w.b.dotProduct(q[0].asVector());
        return w;
    }
    /// The same window for points in the space that `m` (affine) takes into this one.
    WindowMap Below(const BqGeMatrix3d& m) const {
        WindowMap w = *this;
        auto pull = [&m](const BqGeVector3d& g) { // the gradient times the linear part
            return BqGeVector3d(g.x * m.entry[0][0] + g.y * m.entry[1][0] + g.z * m.entry[2][0],
                                g.x * m.entry[0][1] + g.y * m.entry[1][1] + g.z * m.entry[2][1],
                                g.x * m.entry[0][2] + g.y * m.entry[1][2] + g.z * m.entry[2][2]);
        };
        const BqGeVector3d t(m.entry[0][3], m.entry[1][3], m.entry[2][3]);
        w.a = pull(a), w.b = pull(b);
        w.a0 = a0 + a.dotProduct(t), w.b0 = b0 + b.dotProduct(t);
        return w;
    }
    /// Four corners that the host's utility, which sees a window along its normal, takes for this window
    /// at every point of the plane through `p` spanned by `u` and `v` (orthonormal; for a line `v` is only a
    /// free direction across it, which the corners may use). False when no corners can: the whole plane
    /// lies on one point of the window, `inside` says whether that point is in it.
    bool Corners(const BqGePoint3d& p, const BqGeVector3d& u, const BqGeVector3d& v, bool line, BqGePoint3d (&out)[4],
                 bool& inside) const {
        // The functions on the item's line or plane, then made independent with directions the item does
        // not reach: across the line, or along the plane's normal.
        const BqGeVector3d n = u.crossProduct(v);
        BqGeVector3d fa = u * a.dotProduct(u) + (line ? BqGeVector3d() : v * a.dotProduct(v));
        BqGeVector3d fb = u * b.dotProduct(u) + (line ? BqGeVector3d() : v * b.dotProduct(v));
        const double scale = std::max(fa.length(), fb.length());
        auto independent = [&] {
            const double h11 = fa.dotProduct(fa), h12 = fa.dotProduct(fb), h22 = fb.dotProduct(fb);
            return h11 * h22 - h12 * h12 > kFlat * h11 * h22 && h11 > 0.0 && h22 > 0.0;
        };
        if (!independent()) {
            if (scale > 0.0) {
                // Both along one direction k: take a second one across it, where the item does not go.
                const BqGeVector3d k = (fa.length() >= fb.length() ? fa : fb) / scale;
                const BqGeVector3d across = line ? v : n;
                const double ka = fa.dotProduct(k), kb = fb.dotProduct(k);
                fa = k * ka - across * kb;
                fb = k * kb + across * ka;
            } else if (line) {
                fa = v, fb = n; // the line lies on one point of the window
            } else {
                const double pa = a.dotProduct(p.asVector()) + a0, pb = b.dotProduct(p.asVector()) + b0;
                inside = pa >= 0.0 && pa <= 1.0 && pb >= 0.0 && pb <= 1.0;
                return false;
            }
        }
        if (!independent())
            return false;
        const double h11 = fa.dotProduct(fa), h12 = fa.dotProduct(fb), h22 = fb.dotProduct(fb);
        const double det = h11 * h22 - h12 * h12;
        const BqGeVector3d e1 = (fa * h22 - fb * h12) / det, e2 = (fb * h11 - fa * h12) / det;
        // Through p the functions keep their values there.
        const double pa = a.dotProduct(p.asVector()) + a0, pb = b.dotProduct(p.asVector()) + b0;
        const BqGePoint3d origin = p - e1 * pa - e2 * pb;
        out[0] = origin, out[1] = origin + e1, out[2] = origin + e1 + e2, out[3] = origin + e2;
        return true;
    }

    /// Below this share of its edges' product a window's area (or two functions' independence) is none.
    static constexpr double kFlat = 1e-12;
};

void ClipItemAgainstWindow(TNxDisplayListItem* item, const WindowMap& window, TNxDisplayList* parent,
                           IFxAnnotationUtil& util) {
    if (TNxDisplayList* list = item->display_list()) {
        // The list's items are in its own space, below its transform: so is the window they are cut by.
        BqGeMatrix3d transform;
        const WindowMap inner = list->GetTransform(transform) ? window.Below(transform) : window;
        // The utility edits the list while it is walked: walk a snapshot of its slots.
        const TNxDisplayList::ItemVector slots = list->GetItemList();
        for (const auto& ref : slots)
            if (auto* child = static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget()))
                ClipItemAgainstWindow(child, inner, list, util);
        list->Compact2();
        return;
    }
    BqGePoint3d quad[4];
    bool inside = false;
    if (auto* line = dynamic_cast<TNxDisplayListLine*>(item)) {
        const BqGeVector3d d = line->GetEndPt() - line->GetStartPt();
        const BqGeVector3d u = d.isZeroLength() ? BqGeVector3d(1, 0, 0) : d.normal();
        if (window.Corners(line->GetStartPt(), u, u.perpVector().normal(), true, quad, inside))
            util.ClipLineAgainstWindow(parent, IFxAnnotationUtil::kKeepOutside, line, quad, line->GetItemID(),
                                       IFxAnnotationUtil::kDestroyClipped);
    } else if (auto* arc = dynamic_cast<TNxDisplayListArc*>(item)) {
        const BqGeCircArc3d& a = arc->GetArc();
        const BqGeVector3d u = a.refVec().normal(), v = a.normal().normal().crossProduct(u);
        if (!window.Corners(a.center(), u, v, false, quad, inside)) {
            if (!inside)
                return;
            // The whole arc is drawn on one point inside the window: corners around all of it cut it all.
            const double r = 2.0 * std::max(a.radius(), 1.0);
            const BqGePoint3d c = a.center() - u * r - v * r;
            quad[0] = c, quad[1] = c + u * (2 * r), quad[2] = c + (u + v) * (2 * r), quad[3] = c + v * (2 * r);
        }
        util.ClipArcAgainstWindow(parent, IFxAnnotationUtil::kKeepOutside, arc, quad, arc->GetItemID(),
                                  IFxAnnotationUtil::kDestroyClipped);
    }
}

} // namespace

void TNxDisplayListMask::CompactMaskedItems() {
    ItemVector& items = Items();
    std::size_t out = std::min(items.size(), std::size_t(std::max(m_mask, 0)));
    for (std::size_t i = out; i < items.size(); ++i)
        if (ItemAt(i))
            items[out++] = std::move(items[i]);
    items.resize(out);
}

PKeRef<TNxDisplayListMask> TNxDisplayListMask::CreateClippedDisplayListCopy(const BqGeMatrix3d& view) {
    if (!IsFlag(eMaskByStencilWindows) || !m_stencilWindows || !MaskInRange(0))
        return {};
    auto* util = PKe::StaticInterfaceSet().Query<IFxAnnotationUtil>(IFxAnnotationUtil::kId);
    PKeSegment* transient = PKe::TransientDocSegmentOf(PKe::DatabaseOf(this));
    if (!util || !transient || !TNxDataUtil::ExistingSceneManager())
        return {};
    PKeCloneCommander commander(transient);
    auto* copy = static_cast<TNxDisplayListMask*>(commander.Run(static_cast<const PKeVMeta*>(this)));
    if (!copy)
        return {};
    copy->SetParent(nullptr);
    BqGeMatrix3d own;
    const bool transformed = TNxDisplayList::GetTransform(own);
    std::vector<TNxDisplayListMask*> sources;
    for (const auto& ref : m_stencilWindows->GetMasks())
        if (auto* sibling = static_cast<TNxDisplayListMask*>(ref.GetLoadedTarget()))
            sources.push_back(sibling);
    if (sources.empty())
        sources.push_back(this);
    for (TNxDisplayListMask* source : sources) {
        TNxStencilWindows* windows = source->GetStencilWindows();
        if (!windows)
            continue;
        windows->TransformOutbox(PKeRef<TNxDisplayListMask>(source), view, BqGeMatrix3d::kIdentity);
        const auto& points = windows->GetTransformedOutBox();
        for (std::size_t k = 0; k + 4 <= points.size(); k += 4) {
            const BqGePoint3d quad[4] = {points[k], points[k + 1], points[k + 2], points[k + 3]};
            const WindowMap window = transformed ? WindowMap::Of(quad).Below(own) : WindowMap::Of(quad);
            if (!window.usable)
                continue;
            // The utility edits the copy while it is walked: walk a snapshot of its slots.
            const ItemVector slots = copy->GetItemList();
            for (std::size_t i = std::size_t(copy->m_mask); i < slots.size(); ++i)
                if (auto* item = static_cast<TNxDisplayListItem*>(slots[i].GetLoadedTarget()))
                    ClipItemAgainstWindow(item, window, copy, *util);
        }
    }
    copy->CompactMaskedItems();
    return PKeRef<TNxDisplayListMask>(copy);
}

// ---- Dump and XML ----

void TNxDisplayListMask::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxDisplayListMask mask"));
    CString value;
    value.Format(L"%lx", m_mask);
    lines.Add(value);
    TNxDisplayList::AddToDump(lines);
}

void TNxDisplayListMask::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListMask");
    node[L"mask"] = WBxString16(std::to_wstring(m_mask).c_str());
    context->nextIsBase();
    TNxDisplayList::AddToXML(context);
}
