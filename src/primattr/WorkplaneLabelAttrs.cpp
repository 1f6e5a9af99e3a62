/*
 * Fits a label into its work plane's box each time it is applied, and wraps retained 2D curves in
 * a logical context. The label's OnApply pushes the modelling matrix, turns it to face the viewer,
 * scales and moves it, and then applies a private visibility that tells whether the text fits.
 * What the undo needs is kept in the attribute context's word for this type, not in the label.
 * OnUnApply has to follow each OnApply on the same target, because it pops the matrix and restores
 * the visibility.
 */
#include "primattr/WorkplaneLabelAttrs.h"

#include "appearance/styles/TextStyleManager.h"
#include "displaylist/items/Text.h"
#include "graphics/DataUtil.h"
#include "pke/Segment.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrXML.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/Camera.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/SceneManager.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLObjectId.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Text no wider than this counts as having no size, which hides the label when its style or
// bounding box is unavailable.
constexpr double kMinTextWidth = 1e-5;
constexpr std::int32_t kPerspective = 1;
/// What an application did, in its word of the attribute context: it accepted the label's visibility,
/// which was visible before, with the priority it had before in the upper half.
constexpr std::uint64_t kVisibilityApplied = 0x1;
constexpr std::uint64_t kVisibilityWasVisible = 0x2;
// A visible attribute of priority 4 packs to 0x0000000400000003: priority above, both flags below.
constexpr int kPriorityShift = 32;

/// The label's own visibility: transient, so that it never joins the document's stored objects.
SmartPtr<TNxVisibilityPrimAttr> NewVisibility() {
    return SmartPtr<TNxVisibilityPrimAttr>(new (_GetMeta(static_cast<const TNxVisibilityPrimAttr*>(nullptr)),
                                                PKe::TransientSegment()) TNxVisibilityPrimAttr(true, 1));
}

} // namespace

TNxWorkplaneLabelPrimAttr::TNxWorkplaneLabelPrimAttr(const BqGePoint3d& lowerLeft, const BqGePoint3d& upperRight,
                                                     const WBxString16& text, int priority)
    : TNxPrimitiveAttr(priority), m_lowerLeft(lowerLeft), m_upperRight(upperRight), m_labelText(text),
      m_spVisibility(NewVisibility()) {}

// A loaded or cloned label has its own visibility too.
TNxWorkplaneLabelPrimAttr::TNxWorkplaneLabelPrimAttr(const PKeStream* s)
    : TNxPrimitiveAttr(s), m_spVisibility(NewVisibility()) {}

TNxWorkplaneLabelPrimAttr::~TNxWorkplaneLabelPrimAttr() = default;

void TNxWorkplaneLabelPrimAttr::UpdateBox(const BqGePoint3d& lowerLeft, const BqGePoint3d& upperRight,
                                          const WBxString16& text) {
    m_lowerLeft = lowerLeft;
    m_upperRight = upperRight;
    // The caller may pass back the reference from GetLabelText, in which case there is nothing to
    // copy.
    if (&text != &m_labelText)
        m_labelText = text;
}

bool TNxWorkplaneLabelPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxWorkplaneLabelPrimAttr>(*this, other);
    return o && (o == this || (m_lowerLeft == o->m_lowerLeft && m_upperRight == o->m_upperRight));
}

BqGeMatrix3d TNxWorkplaneLabelPrimAttr::GetAlwaysReadableXform(QGxDrawTarget* target, bool& flipped, bool& rotated) {
    const BqGeMatrix3d m = target->GetModelingMatrix();
    // The upper-left corner of the box; both half turns below pivot about its world position.
    const BqGePoint3d p(m_lowerLeft.x, m_upperRight.y, m_upperRight.z);
    BqGeVector3d x = m_upperRight - p;
    // A box without width gives no direction, so the X axis stands in and normalizing a zero
    // vector is avoided.
    x = x.isZeroLength() ? BqGeVector3d::kXAxis : x.normal();
    x = m * x;
    BqGePoint3d origin;
    BqGeVector3d ax, ay, z;
    m.getCoordSystem(origin, ax, ay, z);
    // In a mirrored matrix the Z axis opposes the cross product of X and Y; reversing it keeps the
    // up vector below pointing along the plane's Y.
    if (m.det() < 0.0)
        z = -z;
    const BqGeVector3d up = z.crossProduct(x);
    const BqGePoint3d pw = m * p;
    const BqGeMatrix3d v = target->GetDirectCamera().GetViewingMatrix();
    BqGeMatrix3d r;
    flipped = (v * z).z < 0.0;
    // A half turn about the text direction shows the front of the text while keeping its
    // direction.
    if (flipped)
        r = BqGeMatrix3d::rotation(std::numbers::pi, x, pw);
    // For a plane facing the viewer and turned by an angle t, the sum is 2 cos t: at 120 degrees
    // it is -1 and the label is turned, at 90 degrees it is 0 and the label stays.
    rotated = (v * (r * up.normal())).y + (v * (r * x.normal())).x < 0.0;
    // Multiplying on the right makes this turn act before the flip, so it can use the plane's
    // unflipped normal.
    if (rotated)
        r = r * BqGeMatrix3d::rotation(std::numbers::pi, z, pw);
    return r * m;
}

double TNxWorkplaneLabelPrimAttr::ComputeScale(QGxDrawTarget* target, const BqGePoint3d& anchor) {
    double s = 0.0;
    // In perspective the size of a pixel depends on depth, so it is measured at the anchor by
    // stepping one pixel sideways: a step of 0.01 world units gives a scale of 0.6.
    if (target->GetDirectCamera().GetProjectionType() == kPerspective) {
        BqGePoint3d device = target->WorldToDevice(anchor);
        device.x += 1.0;
        s = kScreenExtent * target->DeviceToWorld(device).distanceTo(anchor);
    } else {
        // Without perspective the anchor plays no part. A result of 100 gives 0.6; a result of 0
        // gives infinity, which the last line turns into 1.
        s = kScreenExtent / target->ModelToDevice(1.0, 0.0);
    }
    // A view that gives no usable size leaves the text unscaled.
    return std::isfinite(s) && s != 0.0 ? s : 1.0;
}

BqGeMatrix3d TNxWorkplaneLabelPrimAttr::ComputeWorkplaneLabelXform(QGxDrawTarget* target, const BqGeMatrix3d& readable,
                                                                   bool flipped, bool rotated, bool& visible) {
    double w = 0.0, h = 0.0;
    TNxSceneManager* scene = TNxDataUtil::GetSceneManager();
    TNxTextStyleManager* styles = scene ? scene->GetTextStyleMgr() : nullptr;
    // A missing scene, style manager or style leaves both sizes at 0; the transform is still
    // computed, but the label is reported as not visible.
    if (QGxTextStyle* style = styles ? styles->GetStyle(kLabelTextStyle) : nullptr) {
        const BBox box = TNxDisplayListText::ComputeTextBoundingBox(style, m_labelText);
        if (!box.IsEmpty()) {
            w = box.Max().x - box.Min().x;
            h = box.Max().y - box.Min().y;
        }
    }
    const double left = m_lowerLeft.x, top = m_upperRight.y;
    // Picks the corner of the text, taken to span w by h from (left, top), that lies towards the
    // plane's upper-left after the turns. After a half turn in the plane that is the lower-right
    // corner, (left + w, top).
    BqGePoint3d a;
    if (!flipped && !rotated)
        a = {left, top + h, 0.0};
    else if (rotated && !flipped)
        a = {left + w, top, 0.0};
    else if (flipped && !rotated)
        a = {left, top, 0.0};
    else
        a = {left + w, top + h, 0.0};
    const BqGePoint3d aw = readable * a;
    const double s = ComputeScale(target, aw);
    // Scaling about the anchor's world position leaves that point fixed while the text grows or
    // shrinks around it.
    const BqGeMatrix3d t1 = BqGeMatrix3d::scaling(s, aw) * readable;
    // The destination uses the unturned modelling matrix, so the label stays in the plane's own
    // corner, inset to the right and down by 0.3 of the scaled text height.
    const BqGePoint3d b = target->GetModelingMatrix() * BqGePoint3d(left + kInset * s * h, top - kInset * s * h, 0.0);
    const double boxWidth = m_upperRight.x - m_lowerLeft.x, boxHeight = m_upperRight.y - m_lowerLeft.y;
    // Width may exceed the box by a quarter, height may not: in a box 10 wide, scaled text 12 wide
    // passes and 13 fails. The inset is not counted.
    visible = w > kMinTextWidth && kWidthTolerance * boxWidth >= s * w && boxHeight >= s * h;
    // The translation carries the chosen text corner exactly onto the destination.
    return BqGeMatrix3d::translation(b - t1 * a) * t1;
}

void TNxWorkplaneLabelPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    std::uint64_t& applied = ctx->AppliedWord(GetPrimitiveType());
    // Cleared before anything can return early, so the undo never acts on flags left by a former
    // application.
    applied = 0;
    target->Push(QGxState::kModelingMatrix, 0);
    bool flipped = false, rotated = false, visible = false;
    const BqGeMatrix3d readable = GetAlwaysReadableXform(target, flipped, rotated);
    // Both helpers read the target's current modelling matrix, so it may be replaced only once
    // they are done.
    target->SetModelingMatrix(ComputeWorkplaneLabelXform(target, readable, flipped, rotated, visible));
    if (!m_spVisibility)
        return;
    // The label's visibility wins over every visibility already in force; one of the highest priority
    // stays in force, since nothing can outrank it.
    const int inForce = ctx->GetPriority(TNxPrimitiveAttrType::eVisibility);
    if (inForce == INT_MAX)
        return;
    // The visibility is shared by every application of the label: what it held before this one is kept
    // in the word (written before the visibility's own acceptance) and put back by the undo, so that an
    // enclosing application of the same label finds its own value and priority in force again.
    applied = kVisibilityApplied | (m_spVisibility->IsVisible() ? kVisibilityWasVisible : 0) |
              (std::uint64_t(static_cast<std::uint32_t>(m_spVisibility->GetPriority())) << kPriorityShift);
    // A negative priority in force leads to 0, otherwise to one more: 3 gives 4. The INT_MAX test
    // above keeps the addition from overflowing.
    m_spVisibility->SetPriority(inForce < 0 ? 0 : inForce + 1);
    m_spVisibility->SetVisible(visible);
    m_spVisibility->Apply(target, ctx);
}

void TNxWorkplaneLabelPrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    const std::uint64_t applied = ctx->AppliedWord(GetPrimitiveType());
    if (m_spVisibility && (applied & kVisibilityApplied)) {
        // The visibility is undone while it still holds the value and priority it was applied
        // with; only then are the earlier ones restored.
        m_spVisibility->UnApply(target, ctx);
        m_spVisibility->SetVisible((applied & kVisibilityWasVisible) != 0);
        // The casts through 32 bits bring back negative priorities: -1 is stored as 0xFFFFFFFF and
        // read as -1.
        m_spVisibility->SetPriority(static_cast<std::int32_t>(static_cast<std::uint32_t>(applied >> kPriorityShift)));
    }
    // Unconditional, because OnApply pushes the matrix even when it leaves the visibility alone.
    target->Pop(nullptr);
}

void TNxWorkplaneLabelPrimAttr::AddToDump(CStringArray& lines) const {
    auto point = [&](const BqGePoint3d& p) {
        CString line;
        line.Format(L"%f, %f, %f", p.x, p.y, p.z);
        lines.Add(line);
    };
    auto number = [&](double v) {
        CString line;
        line.Format(L"%f", v);
        lines.Add(line);
    };
    lines.Add(CString(L"TNxWorkplaneLabelPrimAttr"));
    lines.Add(CString(L""));
    lines.Add(CString(L"LowerLeft"));
    point(m_lowerLeft);
    lines.Add(CString(L"UpperRight"));
    point(m_upperRight);
    lines.Add(CString(L"LabelText"));
    CString text;
    // Formatting through %s keeps percent signs in the label from being read as format codes.
    text.Format(L"%s", m_labelText.c_str());
    lines.Add(text);
    // This and ModelSpaceSize are class constants, not members listed in Fields, so they are the
    // same for every label.
    lines.Add(CString(L"ScreenExtent"));
    number(kScreenExtent);
    lines.Add(CString(L"ModelSpaceSize"));
    number(kModelSpaceSize);
    TNxPrimitiveAttr::AddToDump(lines);
}

void TNxWorkplaneLabelPrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    node[TNxXMLKeys::kTypeAttr] = WBxString16(L"TNxWorkplaneLabelPrimAttr");
    // If the reference step returns false, the node keeps its type but none of the members below
    // are written.
    if (!WriteXMLObjectReference(context, node, this))
        return;
    WriteMemberToXML(context, L"LowerLeft", m_lowerLeft);
    WriteMemberToXML(context, L"UpperRight", m_upperRight);
    TNxWritePrimAttrMember(context, L"LabelText", L"WBxString", m_labelText);
    WriteMemberToXML(context, L"ScreenExtent", kScreenExtent);
    WriteMemberToXML(context, L"ModelSpaceSize", kModelSpaceSize);
}

// ---- 2D retained curves ----

void TNx2dRentainedCurvePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    // Passes the address of the member context; OnUnApply passes the same address, so the same
    // attribute object must do both.
    target->ApplyLogicalContext(&m_context);
}

void TNx2dRentainedCurvePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->UnApplyLogicalContext(&m_context);
}

void TNx2dRentainedCurvePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNx2dRentainedCurvePrimAttr"));
    lines.Add(CString(L""));
    TNxPrimitiveAttr::AddToDump(lines);
}

void TNx2dRentainedCurvePrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    // The result can be ignored because this attribute has no members to write after the opening
    // step.
    TNxBeginPrimAttrXML(context, node, this, L"TNx2dRentainedCurvePrimAttr");
}
