/*
 * Draws a hot point as a 2D marker during highlighting, copies and exports it, and creates hot
 * points inside a display list's storage segment. The stored kind is not itself a marker number:
 * SymbolForKind translates it at draw time, so a changed kind shows at the next draw. The two list
 * functions share one maker and differ in the end of the list at which the item goes in.
 */
#include "displaylist/items/HotPoint.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/core/HilitedDraw.h"
#include "graphics/GraphicsContext.h"
#include "pke/Segment.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "xmlexport/XMLContext.h"

namespace {
// SymbolForKind returns these numbers and OnDraw passes them straight to DrawMarker2D, so they
// have to agree with the draw target's own marker numbering.
constexpr std::int32_t kSymbolFilledCircle = 3;
constexpr std::int32_t kSymbolRotation = 10;
constexpr std::int32_t kSymbolScale = 11;
constexpr std::int32_t kSymbolInsertion = 12;
constexpr std::int32_t kSymbolConnection = 13;
/// Hot points draw in front of everything else.
constexpr float kHotPointFarDepth = 0.1f;

/// The name the XML form gives a kind: read as a symbol number, the default handle otherwise.
const wchar_t* KindXMLName(std::int32_t kind) {
    switch (kind) {
    case kSymbolRotation: return L"eSymbolRotation";
    case kSymbolScale: return L"eSymbolScale";
    case kSymbolInsertion: return L"eSymbolInsertion";
    case kSymbolConnection: return L"eSymbolConnection";
    default: return L"eFilledCircle(default)";
    }
}
} // namespace

PKeMetaType* DUxDisplayListHotPoint::GetMeta() const { return _GetMeta(this); }

// Several kinds share a symbol: 1, 5 (eBlockRotation) and 7 all give 10, while 2 and 6
// (eBlockScale) give 11. Kind 0 and any unlisted number fall back to the filled circle, so an
// unfamiliar stored kind still draws something.
std::int32_t DUxDisplayListHotPoint::SymbolForKind(std::int32_t kind) {
    switch (kind) {
    case 1:
    case 5:
    case 7: return kSymbolRotation;
    case 2:
    case 6: return kSymbolScale;
    case 3: return kSymbolInsertion;
    case 4: return kSymbolConnection;
    default: return kSymbolFilledCircle;
    }
}

void DUxDisplayListHotPoint::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    // A null target makes the cast yield null as well, so the one test below covers a missing
    // context, a missing target, a target of another type and a surrogate with hot points switched
    // off. Nothing on the target has been changed by then.
    auto* hilited = dynamic_cast<DLxHilitedDraw*>(target);
    if (!hilited || !hilited->DrawHotpoints())
        return;
    graphics->UseDefaultMarkerStyles();
    // The scope has to be opened before the depth range changes: it saves the current range and
    // puts it back when the method ends, so later items keep their normal depth.
    const QGxStateScope saved(target, QGxState::kDepthRange);
    target->SetDepthRange(0.0f, kHotPointFarDepth);
    // Read at each draw instead of being stored in the item, so a changed preference needs no edit
    // to existing hot points.
    const double screenScale = TNxDisplayPreferences::GetDisplayPreferences()->GetScreenSpaceScale();
    target->DrawMarker2D(GetPoint(), SymbolForKind(m_type), static_cast<float>(screenScale), false);
}

PKeRef<TNxDisplayListItem> DUxDisplayListHotPoint::Clone(PKeSegment* segment) {
    // Position and kind go in through the constructor; CopyPointTo then carries over the remaining
    // point fields.
    auto* copy = TNxNewIn<DUxDisplayListHotPoint>(segment, GetPoint(), m_type);
    CopyPointTo(*copy);
    return PKeRef<TNxDisplayListItem>(copy);
}

void DUxDisplayListHotPoint::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"DUxDisplayListHotPoint");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    PointMembersToXML(context, KindXMLName(m_type));
}

namespace DUxSceneUtilities {
namespace {
// Allocates in the segment that holds the list, so that item and list are stored together. Both
// callers have already ruled out a null list.
DUxDisplayListHotPoint* MakeFor(TNxDisplayList* list, const BqGePoint3d& position, std::int32_t kind) {
    return TNxNewIn<DUxDisplayListHotPoint>(PKe::SegmentOf(list), position, kind);
}
} // namespace

PKeRef<DUxDisplayListHotPoint> GenItemHotPoint(TNxDisplayList* list, const BqGePoint3d& position, std::int32_t kind) {
    if (!list)
        return {};
    PKeRef<DUxDisplayListHotPoint> item(MakeFor(list, position, kind));
    // The list and the caller end up with references to the same item, so a later SetType through
    // the returned reference changes what the list draws.
    list->Add(PKeRef<TNxDisplayListItem>(item.GetTarget()), 0);
    return item;
}

PKeRef<DUxDisplayListHotPoint> PrependItemHotPoint(TNxDisplayList* list, const BqGePoint3d& position,
                                                   std::int32_t kind) {
    if (!list)
        return {};
    PKeRef<DUxDisplayListHotPoint> item(MakeFor(list, position, kind));
    // Placed ahead of the existing items, so a walk from the front of the list meets it first.
    list->AddFront(PKeRef<TNxDisplayListItem>(item.GetTarget()), 0);
    return item;
}
} // namespace DUxSceneUtilities
