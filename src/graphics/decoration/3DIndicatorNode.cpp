/*
 * Draws a small triad of coloured axes and, through a child node, its X, Y and Z labels. The
 * indicator's Render compares the labels preference with whether it has a child; when they differ
 * it adds or destroys the labels node and rebuilds its own list, because the axis colours depend
 * on the same preference. Both nodes fill their lists ahead of drawing and share the attributes
 * for screen size, depth and picking. The labels node reads size and axes from the indicator once,
 * in its constructor, but asks at each draw whether the indicator is enabled.
 */
#include "graphics/decoration/3DIndicatorNode.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Solids.h"
#include "displaylist/items/Text.h"
#include "pke/Meta.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/LineStyle.h"
#include "qg/Material.h"

namespace {

constexpr float kNonScalableFactor = 1.4f;
constexpr double kAxisLength = 1.0;
// Measured from the origin like the axis length of 1.0, so a label stands 0.2 beyond the tip of
// its cone.
constexpr double kLabelDistance = 1.2;
constexpr float kDimmed = 0.7f;
constexpr float kConeGlowScale = 0.25f;
constexpr float kConeShininess = 20.0f;
constexpr std::int32_t kLabelTextStyleId = 43001;
constexpr std::int32_t kLabelHotspot = 4;
constexpr int kPriority = 1;

bool ShowIndicator() { return TNxDisplayPreferences::GetDisplayPreferences()->GetShow3DIndicator(); }
bool ShowLabels() { return TNxDisplayPreferences::GetDisplayPreferences()->GetShow3DIndicatorLabels(); }

/// The attributes both nodes put around their whole list: fixed screen size at the origin, drawn in front,
/// never picked.
void PushCommonAttributes(TNxDisplayList& list, float size) {
    SmartPtr<TNxPrimAttrStack> stack = list.GetAttributes(true);
    stack->Push(SmartPtr<TNxPrimitiveAttr>(
        new TNxNonScalablePrimAttr(size, BqGePoint3d::kOrigin, kNonScalableFactor, kPriority)));
    // Only the front tenth of the depth range is used; within it the node's own parts can still
    // hide one another.
    stack->Push(SmartPtr<TNxPrimitiveAttr>(new TNxDepthRangePrimAttr(0.0, 0.1, kPriority)));
    stack->Push(SmartPtr<TNxPrimitiveAttr>(new TNxSelectablePrimAttr(false, kPriority)));
}

template <class Attr, class... Args> void Give(TNxDisplayListItem& item, Args&&... args) {
    item.GetAttributes(true)->Push(SmartPtr<TNxPrimitiveAttr>(new Attr(std::forward<Args>(args)...)));
}

} // namespace

const std::array<QGxColor, 3>& TNx3DIndicatorNode::AxisColors() {
    // Built on the first call, so users do not depend on the order in which static objects of
    // different sources are initialised.
    static const std::array<QGxColor, 3> colors{QGxColor(1, 0, 0, 1), QGxColor(0, 1, 0, 1), QGxColor(0, 0, 1, 1)};
    return colors;
}

TNx3DIndicatorNode::TNx3DIndicatorNode(float size) : m_size(size) {
    Enable2DComponent(true);
    // Comes after the size is set, since the list's attributes take it. The labels node is not
    // made here: the first Render that finds the preference on adds it and builds this list again.
    BuildDisplayList();
}

// The labels node asks this before each draw; being virtual, the answer can be changed by a
// derived indicator.
bool TNx3DIndicatorNode::IsEnabled() const { return ShowIndicator(); }

const BqGeMatrix3d& TNx3DIndicatorNode::Matrix(TNxSceneContext*) { return m_matrix; }

void TNx3DIndicatorNode::BuildDisplayList() {
    TNxDisplayList* list = GetDisplayList().GetTarget();
    if (!list)
        return;
    // A rebuild starts from nothing, or triads and attributes would pile up.
    list->RemoveAll(true);
    list->SetAttributes({});

    // Dimmed axes let the labels stand out, as those use the same colours at full strength.
    const float factor = ShowLabels() ? kDimmed : 1.0f;
    PushCommonAttributes(*list, m_size);
    QGxLineStyle line;
    line.SetWidth(1.0f);
    list->GetAttributes(true)->Push(SmartPtr<TNxPrimitiveAttr>(new TNxLineStylePrimAttr(line, kPriority)));

    static const QGxColor white(1, 1, 1, 1);
    PKeSegment* segment = PKe::SegmentOf(this);
    for (std::size_t i = 0; i < m_axes.size(); ++i) {
        // The factor goes into a copy; the shared colours must stay undimmed for the labels.
        const QGxColor color = AxisColors()[i] * factor;
        auto* axis = TNxNewIn<TNxDisplayList>(segment);
        list->Add(PKeRef<TNxDisplayListItem>(axis));

        // Two thirds of the axis, about 0.667. The line ends there and the cone is given the same
        // value, so changing one without the other would part the tip from the shaft.
        constexpr double kShaft = kAxisLength - kAxisLength / 3.0;
        auto* cone = TNxNewIn<TNxDisplayListCone>(segment, BqGePoint3d::kOrigin, m_axes[i], float(kAxisLength),
                                                  float(kShaft), float(kAxisLength / 5.0));
        // Lit in the axis colour with a white highlight and a faint glow of its own colour: a white emissive
        // term would wash every cone out to white.
        Give<TNxColorMaterialPrimAttr>(*cone, QGxMaterial(color, color, white, color * kConeGlowScale, kConeShininess),
                                       kPriority);
        axis->Add(PKeRef<TNxDisplayListItem>(cone));

        auto* shaft =
            TNxNewIn<TNxDisplayListLine>(segment, BqGePoint3d::kOrigin, BqGePoint3d::kOrigin + m_axes[i] * kShaft);
        Give<TNxColorMaterialPrimAttr>(*shaft, color, kPriority);
        axis->Add(PKeRef<TNxDisplayListItem>(shaft));
    }
}

void TNx3DIndicatorNode::Render(TNxRenderContext* context) {
    const bool labels = ShowLabels();
    // The child list itself records whether the labels are shown, so nothing is rebuilt while it
    // agrees with the preference.
    if (!GetChildren().empty() && !labels) {
        // The labels node is this node's own: it ends with its removal.
        const ChildVector children = GetChildren();
        // This empties the node's own vector, which is why the loop below runs over a copy. The
        // children are unlinked before they are destroyed.
        RemoveAllChildren();
        for (const auto& child : children)
            if (TNxSceneNode* node = child.GetTarget())
                node->Destroy(true);
        // The preference is off at this point, so the rebuild gives the axes their full colours
        // back.
        BuildDisplayList();
    } else if (GetChildren().empty() && labels) {
        BuildDisplayList();
        auto* node = new (_GetMeta(static_cast<const TNx3DIndicatorLabelsNode*>(nullptr)), PKe::SegmentOf(this))
            TNx3DIndicatorLabelsNode(this);
        AddChild(PKeRef<TNxSceneNode>(node));
        // The pass that adds the child also draws it here; later passes find a child present and
        // take neither branch.
        node->Render(context);
    }
    TNxDisplayListNode::Render(context);
}

TNx3DIndicatorLabelsNode::TNx3DIndicatorLabelsNode(TNx3DIndicatorNode* indicator) : m_indicator(indicator) {
    Enable2DComponent(true);
    TNxDisplayList* list = GetDisplayList().GetTarget();
    if (!list || !indicator)
        return;
    // Size and axes are read only in this constructor; a labels node does not follow later changes
    // of them.
    PushCommonAttributes(*list, indicator->Size());
    static const wchar_t* const names[] = {L"X", L"Y", L"Z"};
    PKeSegment* segment = PKe::SegmentOf(this);
    for (int i = 0; i < 3; ++i) {
        // For the X axis this is (1.2, 0, 0). The billboard attribute below gets the same point as
        // the text, so the two must change together.
        const BqGePoint3d at = BqGePoint3d::kOrigin + indicator->Axis(i) * kLabelDistance;
        auto* text = TNxNewIn<TNxDisplayListText>(segment, WBxString16(names[i]), at, BqGeVector3d());
        Give<TNxColorMaterialPrimAttr>(*text, TNx3DIndicatorNode::AxisColors()[static_cast<std::size_t>(i)], kPriority);
        Give<TNxBillboardPrimAttr>(*text, at, kPriority);
        text->SetHotspot(kLabelHotspot);
        text->SetStyleId(kLabelTextStyleId);
        list->Add(PKeRef<TNxDisplayListItem>(text));
    }
}

void TNx3DIndicatorLabelsNode::Render(TNxRenderContext* context) {
    // Asked again at each draw, because the node stays a child until the indicator's next Render
    // removes it.
    if (ShowLabels() && m_indicator && m_indicator->IsEnabled())
        TNxDisplayListNode::Render(context);
}

PKeMetaType* _InitMeta(const TNx3DIndicatorNode*) {
    return PKeMeta<TNx3DIndicatorNode>::InitTransient<TNxDisplayListNode>(L"TNx3DIndicatorNode", 0x18);
}
// The pointer argument only selects the overload and is never read, which is why null pointers
// cast to the node type will do.
PKeMetaType* _GetMeta(const TNx3DIndicatorNode*) { return _InitMeta(static_cast<const TNx3DIndicatorNode*>(nullptr)); }
PKeMetaType* _InitMeta(const TNx3DIndicatorLabelsNode*) {
    return PKeMeta<TNx3DIndicatorLabelsNode>::InitTransient<TNxDisplayListNode>(L"TNx3DIndicatorLabelsNode", 0x18);
}
PKeMetaType* _GetMeta(const TNx3DIndicatorLabelsNode*) {
    return _InitMeta(static_cast<const TNx3DIndicatorLabelsNode*>(nullptr));
}
PKeMetaType* TNx3DIndicatorNode::GetMeta() const { return _GetMeta(this); }
PKeMetaType* TNx3DIndicatorLabelsNode::GetMeta() const { return _GetMeta(this); }
