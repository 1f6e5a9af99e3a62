/*
 * Replaces the modelling matrix while an attribute is in force, so that geometry turns to the
 * camera, keeps its size on the screen or stays legible. Each OnApply pushes the modelling matrix
 * before changing it, and the undo pops it, so the calls have to be paired and nested. A billboard
 * also asks the attribute context whether a non-scalable is in force, since that changes how its
 * anchor is handled. The 3D-annotation billboard and non-scalable consult the display preferences
 * on apply and leave their choice in the context for the undo. The remaining code writes the
 * attributes' values to dumps and XML.
 */
#include "primattr/BillboardAttrs.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrXML.h"
#include "qg/Camera.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/ImmediateContexts.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLObjectId.h"

#include <cmath>
#include <numbers>

namespace {
/// Below this the readability test cannot tell which way the text reads.
constexpr double kUndecided = 1e-6;
/// The word a 3D-annotation billboard or non-scalable leaves in the attribute context when the display
/// preferences kept it from acting: it pushed the modelling matrix and applied no context.
constexpr std::uint64_t kOnlyPushed = 0x1;

// The arguments go to a printf-style Format, so each has to fit its place in the format: a double
// for %f, an int for %d.
template <class... A> void Line(CStringArray& lines, const wchar_t* format, const A&... args) {
    CString line;
    line.Format(format, args...);
    lines.Add(line);
}
BqGeVector3d AsVector(const BqGePoint3d& p) { return {p.x, p.y, p.z}; }
// Two decimals for each coordinate: (1, 2.5, 0) gives "[X=1.00, Y=2.50, Z=0.00]".
WBxString16 PointText(const BqGePoint3d& p) {
    CString text;
    text.Format(L"[X=%0.2f, Y=%0.2f, Z=%0.2f]", p.x, p.y, p.z);
    return WBxString16(text.GetString());
}
/// A "member" element written by a typed value writer.
template <class T> void TypedMember(TNxXMLContext* context, const wchar_t* name, const T& value) {
    TNxXMLContext::XMLNode member = context->makeNewNode(TNxXMLKeys::kMember);
    member[TNxXMLKeys::kName] = WBxString16(name);
    WriteValueToXML(member, value);
}
/// The element of a 3D-annotation class: its type and reference, no base element. True when defined here.
bool Begin3DAElement(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const TNxPrimitiveAttr* self,
                     const wchar_t* type) {
    node[TNxXMLKeys::kTypeAttr] = WBxString16(type);
    return WriteXMLObjectReference(context, node, self);
}
TNxDisplayPreferences* Prefs() { return TNxDisplayPreferences::GetDisplayPreferences(); }
} // namespace

// ---- billboard ----

BqGeMatrix3d TNxBillboardPrimAttr::GetBillBoardXform(QGxDrawTarget* target, const BqGeMatrix3d& model,
                                                     const BqGeMatrix3d& scale, bool nonScalable,
                                                     const BqGePoint3d& anchor) {
    // When the picture is drawn in several tiles, the full camera is used so that they all turn
    // the geometry by the same axes.
    const QGxWorldCamera& camera =
        target->GetNumberOfTiles() > 1 ? target->GetFullDirectCamera() : target->GetDirectCamera();
    BqGePoint3d eye;
    BqGeVector3d x, y, z;
    // The inverse of the viewing matrix leads from the camera to the world, so its axes are the
    // camera's right, up and backward directions in world terms. The eye point is not needed
    // further on.
    camera.GetViewingMatrix().inverse().getCoordSystem(eye, x, y, z);
    BqGeMatrix3d rotation;
    rotation.setCoordSystem(model * anchor, x, y, z);
    const BqGeVector3d shift = nonScalable ? scale * AsVector(anchor) : AsVector(anchor);
    // Read from right to left: scale, bring the anchor to the zero point, then turn to the
    // camera's axes and place at the anchor's world position. With `nonScalable`, an anchor of
    // (10, 0, 0) and a scale of 2, the anchor goes to (20, 0, 0), the shift of 20 takes it back to
    // zero, and it lands exactly at model * anchor. Otherwise the shift is the plain anchor, which
    // comes to the same when the axis lengths are 1.
    return rotation * BqGeMatrix3d::translation(-shift) * scale;
}

void TNxBillboardPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    target->Push(QGxState::kModelingMatrix, 0);
    // A copy of the matrix as it was before this attribute; both the axis lengths and the anchor's
    // world position are taken from it.
    const BqGeMatrix3d model = target->GetModelingMatrix();
    const bool nonScalable = ctx->Top(TNxPrimitiveAttrType::eNonScalable) != nullptr;
    QGxBillboardDrawConetxt context(m_anchor, nonScalable);
    target->ApplyLogicalContext(&context);
    BqGePoint3d origin;
    BqGeVector3d x, y, z;
    model.getCoordSystem(origin, x, y, z);
    BqGeMatrix3d scale;
    // Only the lengths of the model's axes are kept and its rotation is dropped, since the
    // camera's axes take its place. A model that turns by 90 degrees and doubles x gives 2, 1, 1
    // on the diagonal.
    scale.entry[0][0] = x.length();
    scale.entry[1][1] = y.length();
    scale.entry[2][2] = z.length();
    target->SetModelingMatrix(GetBillBoardXform(target, model, scale, nonScalable, m_anchor));
}

void TNxBillboardPrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    QGxImmediateDrawConetxt context(QGxImmediateDrawConetxt::kBillboard);
    target->UnApplyLogicalContext(&context);
    target->Pop(nullptr);
}

bool TNxBillboardPrimAttr::operator==(TNxPrimitiveAttr& other) {
    // The anchor takes no part in the comparison.
    return TNxSameKindAs<TNxBillboardPrimAttr>(*this, other) != nullptr;
}

void TNxBillboardPrimAttr::AddOwnDumpLines(CStringArray& lines) const {
    lines.Add(CString(L"TNxBillboardPrimAttr"));
    lines.Add(CString(L""));
    lines.Add(CString(L"origin point"));
    Line(lines, L"(%f, %f, %f)", m_anchor.x, m_anchor.y, m_anchor.z);
    AddBaseDumpLines(lines);
}

void TNxBillboardPrimAttr::AddToDump(CStringArray& lines) const { AddOwnDumpLines(lines); }

void TNx3DABillboardPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    const bool turn = TNxDisplayPreferences::Get3daDisplayOption() == 0;
    // The choice is recorded because the preference may change before the undo, which must reverse
    // what was really done. Both branches push the modelling matrix once, so a single pop balances
    // either.
    ctx->AppliedWord(GetPrimitiveType()) = turn ? 0 : kOnlyPushed;
    if (turn)
        TNxBillboardPrimAttr::OnApply(target, ctx);
    else
        target->Push(QGxState::kModelingMatrix, 0);
}

void TNx3DABillboardPrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    if (ctx->AppliedWord(GetPrimitiveType()) == kOnlyPushed)
        target->Pop(nullptr);
    else
        TNxBillboardPrimAttr::OnUnApply(target, ctx);
}

// Both class names appear in the dump: this one first, then the billboard's whole block with its
// own heading.
void TNx3DABillboardPrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNx3DABillboardPrimAttr"));
    lines.Add(CString(L""));
    AddOwnDumpLines(lines);
}

void TNx3DABillboardPrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (Begin3DAElement(context, node, this, L"TNx3DABillboardPrimAttr"))
        WriteMemberToXML(context, L"Origin", GetOrigin());
}

// ---- non-scalable ----

void TNxNonScalablePrimAttr::SetScaleIndex(int index) {
    if (index >= 0 && index <= GetMaxScaleIndex())
        m_scaleIndex = index;
}

int TNxNonScalablePrimAttr::GetMaxScaleIndex() { return TNxDisplayPreferences::GetMaxScaleIndex(); }

double TNxNonScalablePrimAttr::PreferenceScale() const {
    return IsOriginSizeAttrEnabled() ? Prefs()->GetActualImageScale(m_scaleIndex)
                                     : Prefs()->GetScreenSpaceScale(m_scaleIndex);
}

void TNxNonScalablePrimAttr::ComputeScaleMatrix(QGxDrawTarget* target, BqGeMatrix3d& result) {
    result = BqGeMatrix3d::kIdentity;
    double factor = 0.0;
    // Under perspective the drawn size depends on the distance, so it is measured at the origin:
    // one device unit sideways is mapped back to the model, which gives the model length of that
    // unit there. With a screen extent of 20, a model size of 5 and a unit of 0.5, the size covers
    // 10 device units and the factor is 2. In the other projections a length converts directly,
    // wherever it lies.
    if (target->GetDirectCamera().GetProjectionType() == QGxCamera::ePerspective) {
        BqGePoint3d p = target->ModelToDevice(m_origin);
        p.x += 1.0;
        const double unit = (target->DeviceToModel(p) - m_origin).length();
        factor = GetScreenExtent() / (m_modelSpaceSize / unit);
    } else {
        factor = GetScreenExtent() / target->ModelToDevice(m_modelSpaceSize, 0.0);
    }
    factor *= PreferenceScale();
    // A degenerate view (a size or device length of 0) gives no finite factor: leave the geometry as it is.
    if (factor != 0.0 && std::isfinite(factor))
        result = BqGeMatrix3d::scaling(factor, m_origin);
}

void TNxNonScalablePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    QGxNonScalableDrawConetxt context;
    context.m_screenExtent = GetScreenExtent();
    context.m_origin = m_origin;
    context.m_modelSpaceSize = m_modelSpaceSize;
    context.m_scaleIndex = m_scaleIndex;
    context.m_originSize = IsOriginSizeAttrEnabled();
    context.m_scaleFactor = PreferenceScale();
    target->ApplyLogicalContext(&context);
    target->Push(QGxState::kModelingMatrix, 0);
    BqGeMatrix3d scale;
    // Measures through the target, so it has to run before the scaled matrix is set. The scale is
    // then multiplied on the right, which makes it act in model coordinates, where m_origin is
    // given.
    ComputeScaleMatrix(target, scale);
    target->SetModelingMatrix(target->GetModelingMatrix() * scale);
}

void TNxNonScalablePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    QGxImmediateDrawConetxt context(QGxImmediateDrawConetxt::kNonScalable);
    target->UnApplyLogicalContext(&context);
    target->Pop(nullptr);
}

bool TNxNonScalablePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxNonScalablePrimAttr>(*this, other);
    // The numbers are compared exactly, without a tolerance. The scale index and the flag word are
    // left out.
    return o && o->m_modelSpaceSize == m_modelSpaceSize && o->m_origin == m_origin &&
           o->GetScreenExtent() == GetScreenExtent();
}

void TNxNonScalablePrimAttr::AddOwnDumpLines(CStringArray& lines) const {
    lines.Add(CString(L"TNxNonScalablePrimAttr"));
    lines.Add(CString(L""));
    lines.Add(CString(L"screen extent"));
    Line(lines, L"%f", GetScreenExtent());
    lines.Add(CString(L"model space size"));
    Line(lines, L"%f", m_modelSpaceSize);
    lines.Add(CString(L"origin point"));
    Line(lines, L"(%f, %f, %f)", m_origin.x, m_origin.y, m_origin.z);
    lines.Add(CString(L"global scale index"));
    Line(lines, L"%d", m_scaleIndex);
    AddBaseDumpLines(lines);
}

void TNxNonScalablePrimAttr::AddToDump(CStringArray& lines) const { AddOwnDumpLines(lines); }

void TNxNonScalablePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"ScreenExtent", GetScreenExtent(), 3);
    attrs.AddAttr(L"ModelSpaceSize", m_modelSpaceSize, 3);
    attrs.AddAttr(L"GlobalScaleIndex", m_scaleIndex);
    attrs.AddAttr(L"Origin", PointText(m_origin));
}

void TNx3DANonScalablePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Note the negation: when annotations are set to scale with the model, the constant screen
    // size is what has to be switched off.
    const bool scale = !TNxDisplayPreferences::Is3daScaled();
    ctx->AppliedWord(GetPrimitiveType()) = scale ? 0 : kOnlyPushed;
    if (scale)
        TNxNonScalablePrimAttr::OnApply(target, ctx);
    else
        target->Push(QGxState::kModelingMatrix, 0);
}

void TNx3DANonScalablePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    if (ctx->AppliedWord(GetPrimitiveType()) == kOnlyPushed)
        target->Pop(nullptr);
    else
        TNxNonScalablePrimAttr::OnUnApply(target, ctx);
}

bool TNx3DANonScalablePrimAttr::operator==(TNxPrimitiveAttr& other) {
    return TNxNonScalablePrimAttr::operator==(other);
}

void TNx3DANonScalablePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNx3DANonScalablePrimAttr"));
    lines.Add(CString(L""));
    AddOwnDumpLines(lines);
}

void TNx3DANonScalablePrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (!Begin3DAElement(context, node, this, L"TNx3DANonScalablePrimAttr"))
        return;
    TypedMember(context, L"ScreenExtent", GetScreenExtent());
    WriteMemberToXML(context, L"Origin", GetOrigin());
    TypedMember(context, L"ModelSpaceSize", GetModelSpaceSize());
    TypedMember(context, L"GlobalScaleIndex", GetScaleIndex());
}

// ---- always readable ----

BqGeMatrix3d TNx3DAAlwaysReadablePrimAttr::GetAlwaysReadableXform(const BqGeMatrix3d& viewing,
                                                                  const BqGeMatrix3d& model,
                                                                  const BqGeMatrix3d& extra) {
    // A direction of length zero has no reading sense, so the model's x axis stands in.
    const BqGeVector3d d = m_direction.isZeroLength() ? BqGeVector3d::kXAxis : m_direction;
    const BqGeVector3d xd = model * d;
    BqGePoint3d origin;
    BqGeVector3d mx, my, zAxis;
    model.getCoordSystem(origin, mx, my, zAxis);
    // The text's up direction: for a normal along z and text along x, z cross x gives y.
    const BqGeVector3d yd = zAxis.crossProduct(xd);
    // Both half turns below go through this point, so the text's origin stays in place.
    const BqGePoint3d p = model * m_origin;
    BqGeMatrix3d r;
    // A normal with a negative z in view space points away from the viewer, so the text is seen
    // from behind. The half turn about the reading direction brings its front round and leaves
    // that direction unchanged.
    const bool flip = (viewing * zAxis).z < 0.0;
    if (flip)
        r = BqGeMatrix3d::rotation(std::numbers::pi, xd, p);
    // Adds how far the text's up direction points up on the screen to how far its reading
    // direction points right. For text facing the viewer and turned by an angle a, this is 2 cos
    // a: 2 when upright, -2 when upside down, 0 when vertical. The vectors are normalised so that
    // model scaling does not weigh in.
    auto readingSense = [&](const BqGeMatrix3d& v) { return (v * r * yd.normal()).y + (v * r * xd.normal()).x; };
    double s = readingSense(viewing);
    if (std::fabs(s) < kUndecided) {
        // Vertical text gives no sign, so it is judged as if tilted by 45 degrees. Text reading
        // upward then counts as turned by 45 degrees, about 1.41, and stays; text reading downward
        // counts as -135 degrees, about -1.41, and is turned. After a flip the normal points the
        // other way, hence the opposite tilt.
        const double tilt = flip ? std::numbers::pi / 4 : -std::numbers::pi / 4;
        s = readingSense(viewing * BqGeMatrix3d::rotation(tilt, zAxis, BqGePoint3d::kOrigin));
    }
    if (s < 0.0)
        r = r * BqGeMatrix3d::rotation(std::numbers::pi, zAxis, p);
    // Read from right to left: `extra` acts first, in model coordinates, then the model matrix,
    // then the turns about the world point.
    return r * model * extra;
}

BqGeMatrix3d TNx3DAAlwaysReadablePrimAttr::GetAlwaysReadableXform(QGxDrawTarget* target, const BqGeMatrix3d& model,
                                                                  const BqGeMatrix3d& extra) {
    return GetAlwaysReadableXform(target->GetDirectCamera().GetViewingMatrix(), model, extra);
}

void TNx3DAAlwaysReadablePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    // The push is made whichever option is set, and no word is left in the context. Option 1 turns
    // the text here, while the 3D-annotation billboard acts on option 0, so one setting never
    // activates both.
    target->Push(QGxState::kModelingMatrix, 0);
    if (TNxDisplayPreferences::Get3daDisplayOption() == 1)
        target->SetModelingMatrix(GetAlwaysReadableXform(target, target->GetModelingMatrix(), BqGeMatrix3d::kIdentity));
}

bool TNx3DAAlwaysReadablePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNx3DAAlwaysReadablePrimAttr>(*this, other);
    // The direction is not compared, so attributes that differ only in it count as equal.
    return o && o->m_origin == m_origin;
}

void TNx3DAAlwaysReadablePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNx3DAAlwaysReadablePrimAttr"));
    lines.Add(CString(L""));
    lines.Add(CString(L"Origin"));
    Line(lines, L"%f, %f, %f", m_origin.x, m_origin.y, m_origin.z);
    AddBaseDumpLines(lines);
}

void TNx3DAAlwaysReadablePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"Origin", PointText(m_origin));
    attrs.AddAttr(L"Direction", PointText(BqGePoint3d(m_direction.x, m_direction.y, m_direction.z)));
}

void TNx3DAAlwaysReadablePrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (Begin3DAElement(context, node, this, L"TNx3DAAlwaysReadablePrimAttr"))
        WriteMemberToXML(context, L"Origin", m_origin);
}
