/*
 * Puts line, marker, depth, culling and slicing settings on a draw target, and compares and prints
 * the attributes that carry them. Each OnApply here, directly or through its base class, pushes
 * the one target state it is about to change and then sets it; undoing is left to the inherited
 * OnUnApply, except that a slicing plane is first taken off by its handle. Line styles take a
 * longer path: OnApply goes through ApplyLineStyleAspects to GetMergedLineStyle, which mixes the
 * stored style with the one in force. Text, mesh and export attributes push nothing and are just
 * values to look up.
 */
#include "primattr/DrawStateAttrs.h"

#include "appearance/preferences/ColorScheme.h"
#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "graphics/DataUtil.h"
#include "primattr/PrimAttrXML.h"
#include "qg/DrawState.h"
#include "scene/SceneManager.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"

#include <cmath>

namespace {
// Takes the text as it stands. A call with no further arguments picks this overload over the
// template, so a percent sign in the text is not read as a format.
void Line(CStringArray& lines, const wchar_t* text) { lines.Add(CString(text)); }
// The arguments go straight to CString::Format, so their types must fit the specifiers; callers
// therefore cast 64-bit ids to 32 bits for %d.
template <class... A> void Line(CStringArray& lines, const wchar_t* format, const A&... args) {
    CString line;
    line.Format(format, args...);
    lines.Add(line);
}
// Hybrid styles count with the model-space ones: the merge knows just two cases, screen space and
// not.
bool IsScreenSpace(const QGxLineStyle& s) { return s.GetLineDefinition() == QGxLineStyle::eScreenSpace; }
/// `magnitude`'s size with the sign that `positive` gives.
float WithSign(float magnitude, bool positive) {
    // The sign of a pattern base width is a switch and its size a length, so the two can be merged
    // apart: -2 with `positive` gives 2, and 2 without it gives -2. A size of 0 cannot hold the
    // switch on, as the tests ask for a value above 0.
    const float m = std::fabs(magnitude);
    return positive ? m : -m;
}
// Indexed by the bit number of EAspects: bit 0 is eWidth, bit 3 is eScalePatternByWidth.
const wchar_t* const kAspectNames[] = {L"width", L"pattern", L"scale", L"scalePatternByWidth"};
// Indexed by the numeric line definition, and the next table by the numeric pattern. Readers check
// the range first, so a longer enum needs both a longer table and a wider check.
const wchar_t* const kLineDefNames[] = {L"eScreenSpace", L"eModelSpace", L"eHybridSpace"};
const wchar_t* const kPatternNames[] = {L"Client", L"Solid", L"LongDash", L"ShortDash", L"Dotted", L"DotDash"};
} // namespace

// ---- line style ----

void TNxLineStylePrimAttr::GetMergedLineStyle(QGxLineStyle& target, const QGxLineStyle& source, std::uint32_t aspects) {
    // The whole copy also takes what no aspect covers, such as edge smoothing, which the merge
    // below leaves as the target has it.
    if (aspects == eAll) {
        target = source;
        return;
    }
    // Without this test an empty mask would still change the target, because the line definition
    // is taken below whatever the aspects are.
    if (aspects == 0)
        return;
    // Must run before the definition is replaced, since it asks what the target has been until
    // now.
    if (IsScreenSpace(target) && !IsScreenSpace(source)) {
        if ((aspects & ePattern) == 0) {
            // Plain means that there are no dashes to carry over. A target with a real
            // screen-space pattern, when ePattern is not asked for, would take that pattern into
            // another kind of space, so the whole merge is dropped, width and scale included.
            const bool plain = target.GetPattern() == QGxLineStyle::eSolid ||
                               (target.GetPattern() == QGxLineStyle::eClientDefined &&
                                target.GetClientPatternId() == QGxLineStyle::kNoClientPattern);
            if (!plain)
                return;
        }
        // The target keeps its width number while its definition changes, so the screen width is
        // noted separately. With eWidth set, the source's width replaces it and the hybrid width
        // becomes 0 instead.
        if ((aspects & eWidth) == 0)
            target.SetHybridScreenWidth(target.GetWidth());
    }
    // From here on IsScreenSpace(target) answers for the source's definition, and the remaining
    // steps rely on that.
    target.SetLineDefinition(source.GetLineDefinition());
    if (aspects & eWidth) {
        target.SetWidth(source.GetWidth());
        target.SetHybridScreenWidth(0.0f);
    }
    if (aspects & ePattern) {
        target.SetPattern(source.GetPattern());
        if (source.GetPattern() == QGxLineStyle::eClientDefined) {
            if (IsScreenSpace(target)) {
                target.SetCustomPattern(source.GetCustomPatternNumber(), source.GetClientPatternId());
            } else {
                target.SetDashPattern(source.GetDashPattern());
                target.SetDashOffset(source.GetDashOffset());
                // Takes the source's size but the target's sign, because the sign belongs to
                // eScalePatternByWidth. Source -2 and target 0.5 give 2 here; if that aspect is
                // set too, the last step turns it into -2.
                target.SetScalePatternBaseWidth(
                    WithSign(source.GetScalePatternBaseWidth(), target.GetScalePatternBaseWidth() > 0.0f));
            }
        }
    }
    if ((aspects & eScale) && !IsScreenSpace(target)) {
        // A target scale of 0 gives no ratio: the dashes keep their lengths.
        if (source.GetScale() != target.GetScale() && (aspects & ePattern) == 0 && target.GetScale() != 0.0f) {
            // Dashes that the target keeps were laid out for its old scale, so they are stretched:
            // from scale 2 to 3 the ratio is 1.5 and a dash of 4 becomes 6. This has to come
            // before SetScale, which overwrites the divisor.
            const float ratio = source.GetScale() / target.GetScale();
            std::vector<double> dashes = target.GetDashPattern();
            for (double& d : dashes)
                d *= ratio;
            target.SetDashPattern(dashes);
        }
        target.SetScale(source.GetScale());
    }
    // Only the sign comes from the source: source 3 and target -0.5 give 0.5. A source value of 0
    // counts as off.
    if ((aspects & eScalePatternByWidth) && !IsScreenSpace(target))
        target.SetScalePatternBaseWidth(
            WithSign(target.GetScalePatternBaseWidth(), source.GetScalePatternBaseWidth() > 0.0f));
}

// Pushes nothing itself, so a caller that wants the old style back must push kLineStyle first, as
// OnApply does.
void TNxLineStylePrimAttr::ApplyLineStyleAspects(QGxDrawTarget* target, const QGxLineStyle& style,
                                                 std::uint32_t aspects) {
    if (aspects == eAll) {
        target->SetLineStyle(style);
        return;
    }
    // A partial set starts from the style in force, so nested attributes can add up, one giving
    // the pattern and another the width.
    QGxLineStyle current = target->GetLineStyle();
    GetMergedLineStyle(current, style, aspects);
    target->SetLineStyle(current);
}

void TNxLineStylePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->Push(QGxState::kLineStyle, 0);
    // Outside screen space, a client-defined pattern gets this attribute's client id before use.
    // The cast keeps 16 bits, so 65538 becomes 2. The id is written into m_lineStyle itself and
    // stays there after the call.
    const auto client = static_cast<std::uint16_t>(m_clientID);
    if (!IsScreenSpace(m_lineStyle) && m_lineStyle.GetPattern() == QGxLineStyle::eClientDefined &&
        m_lineStyle.GetClientPatternId() != client)
        m_lineStyle.SetCustomPattern(m_lineStyle.GetCustomPatternNumber(), client);
    ApplyLineStyleAspects(target, m_lineStyle, m_aspects);
}

// `o` is null when the other attribute is of another kind, which settles the answer before a
// member is read. The comparisons below work the same way.
bool TNxLineStylePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxLineStylePrimAttr>(*this, other);
    return o && o->m_lineStyle == m_lineStyle && o->m_aspects == m_aspects;
}

void TNxLineStylePrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxLineStylePrimAttr");
    Line(lines, L"");
    Line(lines, L"aspects");
    CString aspects;
    if (m_aspects & eWidth)
        aspects += L"width";
    for (int bit = 1; bit < 4; ++bit)
        if (m_aspects & (1u << bit)) {
            aspects += L" | ";
            aspects += kAspectNames[bit];
        }
    lines.Add(aspects);
    Line(lines, L"clientId");
    Line(lines, L"%d", static_cast<std::int32_t>(m_clientID));
    Line(lines, L"ELineDefinition");
    const auto def = static_cast<std::int32_t>(m_lineStyle.GetLineDefinition());
    // A definition outside the table leaves its heading with no value line under it.
    if (def >= 0 && def < 3)
        Line(lines, kLineDefNames[def]);
    Line(lines, L"width");
    Line(lines, L"%f", static_cast<double>(m_lineStyle.GetWidth()));
    Line(lines, L"pattern scale");
    Line(lines, L"%f", static_cast<double>(m_lineStyle.GetScale()));
    Line(lines, L"scale pattern base width");
    Line(lines, L"%f", static_cast<double>(m_lineStyle.GetScalePatternBaseWidth()));
    Line(lines, L"pattern");
    // The dashes share one line, each followed by a space. A style without dashes still adds an
    // empty line, so the line count does not depend on the pattern.
    CString dashes;
    for (double d : m_lineStyle.GetDashPattern())
        dashes.AppendFormat(L"%f ", d);
    lines.Add(dashes);
    AddBaseDumpLines(lines);
}

void TNxLineStylePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"ClientId", m_clientID);
    static const wchar_t* const aspectValues[] = {L"Width", L"Pattern", L"PatternScale", L"ScalePatternByWidth"};
    // Each aspect that is set becomes an entry of its own under the same name: aspects 5 gives
    // Width and PatternScale.
    for (int bit = 0; bit < 4; ++bit)
        if (m_aspects & (1u << bit))
            attrs.AddAttr(L"Aspects", aspectValues[bit]);
    const auto def = static_cast<std::int32_t>(m_lineStyle.GetLineDefinition());
    if (def >= 0 && def < 3)
        attrs.AddAttr(L"LineDef", kLineDefNames[def]);
    const auto pattern = static_cast<std::int32_t>(m_lineStyle.GetPattern());
    if (pattern >= 0 && pattern <= 5)
        attrs.AddAttr(L"Pattern", kPatternNames[pattern]);
    attrs.AddAttr(L"Width", static_cast<double>(m_lineStyle.GetWidth()), 3);
    attrs.AddAttr(L"Scale", static_cast<double>(m_lineStyle.GetScale()), 3);
    attrs.AddAttr(L"ScalePatternBaseWidth", static_cast<double>(m_lineStyle.GetScalePatternBaseWidth()), 3);
    attrs.AddAttrBool(L"Antialiased", m_lineStyle.GetEdgeSmoothing());
    // The offset and the hybrid screen width are listed along with the dashes, so a style with an
    // empty dash list shows none of the three.
    if (!m_lineStyle.GetDashPattern().empty()) {
        CString dashes;
        for (double d : m_lineStyle.GetDashPattern())
            dashes.AppendFormat(L"%f ", d);
        attrs.AddAttr(L"DashPattern", WBxString16(dashes.GetString()));
        attrs.AddAttr(L"DashOffset", static_cast<double>(m_lineStyle.GetDashOffset()), 3);
        attrs.AddAttr(L"HybridScreenWidth", static_cast<double>(m_lineStyle.GetHybridScreenWidth()), 3);
    }
}

// The colour-scheme class inherits this unchanged, so the width written is the stored one; the
// scheme's width is put on the draw target and not into m_lineStyle.
void TNxLineStylePrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    // Both line-style classes are written as the plain one.
    if (!TNxBeginPrimAttrXML(context, node, this, L"TNxLineStylePrimAttr"))
        return;
    TNxWritePrimAttrMember(context, L"m_clientID", L"uint32", UInt32ToXMLText(m_clientID));
    WBxString16 aspects;
    for (int bit = 0; bit < 4; ++bit)
        if (m_aspects & (1u << bit)) {
            // The separator goes in only once a name is there: aspects 5 reads "width | scale",
            // and no bits at all read "none".
            if (!aspects.IsEmpty())
                aspects += L" | ";
            aspects += kAspectNames[bit];
        }
    TNxWritePrimAttrMember(context, L"m_aspects", L"uint32-flags", aspects.IsEmpty() ? WBxString16(L"none") : aspects);
    WriteMemberToXML(context, L"m_lineStyle", m_lineStyle);
}

// Asks for the current scheme at each call, so a change of scheme shows at the next application.
// Having no scheme also gives 0, which OnApply then sets as the width.
float TNxColorSchemeLineStylePrimAttr::GetItemValue(EColorSchemeLineStyleItem item) {
    if (item != eThinLineWidth && item != eThickLineWidth)
        return 0.0f;
    const FWxColorScheme* scheme = FWxColorSchemePreferences::GetColorSchemePreferences()->GetCurrentScheme();
    if (!scheme)
        return 0.0f;
    return static_cast<float>(item == eThinLineWidth ? scheme->GetThinLineWidth() : scheme->GetThickLineWidth());
}

// The base class pushes the state and merges the style. A second push here would have no undo of
// its own to match it.
void TNxColorSchemeLineStylePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    TNxLineStylePrimAttr::OnApply(target, ctx);
    if (m_item == eNone)
        return;
    // Read back from the target and not from m_lineStyle, as the merge may have kept parts of the
    // earlier style. The width is then replaced whether or not eWidth is among the aspects.
    QGxLineStyle style = target->GetLineStyle();
    style.SetWidth(GetItemValue(m_item));
    target->SetLineStyle(style);
}

void TNxColorSchemeLineStylePrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxColorSchemeLineStylePrimAttr");
    Line(lines, L"(misc..)");
    AddBaseDumpLines(lines);
}

// ---- marker and text styles ----

void TNxMarkerStylePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    QGxMarkerStyle* style = nullptr;
    // A missing scene manager or style table leaves `style` null, the same as an id without a
    // style.
    if (TNxSceneManager* manager = TNxDataUtil::GetSceneManager())
        if (TNxMarkerStyleManager* styles = manager->GetMarkerStyleMgr())
            style = styles->GetStyle(m_markerId);
    // Pushed even when no style was found, because OnUnApply knows nothing of the look-up and
    // expects one push per application. The marker style in force then simply stays.
    target->Push(QGxState::kMarkerStyle, 0);
    if (style)
        target->SetMarkerStyle(style);
}

bool TNxMarkerStylePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxMarkerStylePrimAttr>(*this, other);
    return o && o->m_markerId == m_markerId;
}

void TNxMarkerStylePrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxMarkerStylePrimAttr");
    // The 64-bit id is cut to its low 32 bits here and in the XML. The XML takes them as unsigned,
    // so an id of -1 shows as -1 here and as 4294967295 there.
    Line(lines, L"m_markerId %d", static_cast<std::int32_t>(m_markerId));
    AddBaseDumpLines(lines);
}

void TNxMarkerStylePrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (TNxBeginPrimAttrXML(context, node, this, L"TNxMarkerStylePrimAttr"))
        TNxWritePrimAttrMember(context, L"m_markerId", L"uint32",
                               UInt32ToXMLText(static_cast<std::uint32_t>(m_markerId)));
}

bool TNxTextStylePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxTextStylePrimAttr>(*this, other);
    return o && o->m_fontID == m_fontID;
}

void TNxTextStylePrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxTextStylePrimAttr");
    Line(lines, L"m_fontID %d", m_fontID);
    AddBaseDumpLines(lines);
}

void TNxTextStylePrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (TNxBeginPrimAttrXML(context, node, this, L"TNxTextStylePrimAttr"))
        TNxWritePrimAttrMember(context, L"m_fontID", nullptr, IntToXMLText(m_fontID));
}

TNxTextStyleManagerPrimAttr::TNxTextStyleManagerPrimAttr(TNxTextStyleManager* manager, int priority)
    : TNxPrimitiveAttr(priority), m_manager(manager) {}

// Asks the handle at each call and caches no plain pointer, so test the result for null at each
// use.
TNxTextStyleManager* TNxTextStyleManagerPrimAttr::GetTextStyleManager() const {
    return static_cast<TNxTextStyleManager*>(m_manager.GetLoadedTarget());
}

bool TNxTextStyleManagerPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxTextStyleManagerPrimAttr>(*this, other);
    return o && o->m_manager == m_manager;
}

void TNxTextStyleManagerPrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxTextStyleManagerPrimAttr");
    Line(lines, L"(misc...)");
    AddBaseDumpLines(lines);
}

// ---- depth ----

void TNxDepthPriorityPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->Push(QGxState::kDepthPriority, 0);
    target->SetDepthPriority(m_depthPriority);
}

bool TNxDepthPriorityPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxDepthPriorityPrimAttr>(*this, other);
    return o && o->m_depthPriority == m_depthPriority;
}

void TNxDepthPriorityPrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxDepthPriorityPrimAttr");
    Line(lines, L"depth priority %d", static_cast<std::int32_t>(m_depthPriority));
    AddBaseDumpLines(lines);
}

void TNxDepthPriorityPrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"DepthPriority", static_cast<std::int32_t>(m_depthPriority));
}

void TNxDepthPriorityPrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (!TNxBeginPrimAttrXML(context, node, this, L"TNxDepthPriorityPrimAttr"))
        return;
    TNxXMLContext::XMLNode member = context->makeNewNode(TNxXMLKeys::kMember);
    member[TNxXMLKeys::kName] = WBxString16(L"m_depthPriority");
    // The cast makes the number unsigned: a priority of -1 is written as 65535, while both dumps
    // print it signed. The reference is to a temporary that lives until the call returns.
    WriteValueToXML(member, static_cast<const std::uint16_t&>(static_cast<std::uint16_t>(m_depthPriority)));
}

void TNxDepthRangePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->Push(QGxState::kDepthRange, 0);
    // The limits are narrowed to float just for the target; comparison and dumps use the full
    // doubles.
    target->SetDepthRange(static_cast<float>(m_near), static_cast<float>(m_far));
}

bool TNxDepthRangePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxDepthRangePrimAttr>(*this, other);
    return o && o->m_near == m_near && o->m_far == m_far;
}

void TNxDepthRangePrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxDepthRangePrimAttr");
    Line(lines, L"near %f, far %f", m_near, m_far);
    AddBaseDumpLines(lines);
}

void TNxDepthRangePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"NearZ", m_near, 3);
    attrs.AddAttr(L"FarZ", m_far, 3);
}

void TNxEnableDepthModifyPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->Push(QGxState::kDepthWrite, 0);
    target->EnableDepthModify(true);
}

bool TNxEnableDepthModifyPrimAttr::operator==(TNxPrimitiveAttr& other) {
    // There is no member to compare, so being of the same kind is enough.
    return TNxSameKindAs<TNxEnableDepthModifyPrimAttr>(*this, other) != nullptr;
}

void TNxEnableDepthModifyPrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxEnableDepthModifyPrimAttr");
    AddBaseDumpLines(lines);
}

// ---- culling and slicing ----

namespace {
// Both tables are indexed by the numeric cull mode and must keep its order.
const wchar_t* const kCullDumpNames[] = {L"eCullNone", L"eCullCW", L"eCullCCW"};
const wchar_t* const kCullAttrNames[] = {L"CullNone", L"CullCW", L"CullCCW"};
} // namespace

void TNxFaceCullingPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->Push(QGxState::kFaceCulling, 0);
    target->SetFaceCulling(m_eCullFace);
}

bool TNxFaceCullingPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxFaceCullingPrimAttr>(*this, other);
    return o && o->m_eCullFace == m_eCullFace;
}

void TNxFaceCullingPrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxFaceCullingPrimAttr");
    // Tested before indexing, since any other value would read outside the table. The attribute
    // dump makes the same test but leaves the entry out.
    if (m_eCullFace >= 0 && m_eCullFace <= 2)
        Line(lines, L"m_eCullFace = %s", kCullDumpNames[m_eCullFace]);
    else
        Line(lines, L"m_eCullFace out of range");
    AddBaseDumpLines(lines);
}

void TNxFaceCullingPrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    if (m_eCullFace >= 0 && m_eCullFace <= 2)
        attrs.AddAttr(L"CullFace", kCullAttrNames[m_eCullFace]);
}

// The attribute can be applied again before it is undone, so the handle goes on a stack. The push
// comes first, so that switching slicing on falls inside the pushed state.
void TNxSlicingPlanePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    target->Push(QGxState::kSlicing, 0);
    m_handles.push_back(target->AddSlicingPlane(m_plane));
    target->EnableSlicing(true);
}

// Takes the newest handle: after applications that returned 4 and 7, the first undo removes 7 and
// the next removes 4. Nothing records which target gave a handle, so the caller must pass the one
// the plane was added to. The base class's undo runs even when no handle is left.
void TNxSlicingPlanePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    if (!m_handles.empty()) {
        target->RemoveSlicingPlane(m_handles.back());
        m_handles.pop_back();
    }
    TNxPrimitiveAttr::OnUnApply(target, ctx);
}

// Compares the planes as geometry, not their stored numbers: the plane z = 5 given through (0, 0,
// 5) equals the one given through (3, 1, 5). Handles play no part.
bool TNxSlicingPlanePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxSlicingPlanePrimAttr>(*this, other);
    return o && o->m_plane.isOn(m_plane.pointOnPlane()) && o->m_plane.isParallelTo(m_plane);
}

void TNxSlicingPlanePrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxSlicingPlanePrimAttr");
    const BqGePoint3d& p = m_plane.pointOnPlane();
    const BqGeVector3d& n = m_plane.normal();
    Line(lines, L"pt %f %f %f  norm %f %f %f", p.x, p.y, p.z, n.x, n.y, n.z);
    AddBaseDumpLines(lines);
}

void TNxSlicingPlanePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    // Shows -1 while the attribute is not applied.
    attrs.AddAttr(L"PlaneHandle", GetPlaneHandle());
    attrs.AddAttrPoint(L"Plane_Pnt", m_plane.pointOnPlane());
    const BqGeVector3d& n = m_plane.normal();
    // The normal is repacked as a point to go through AddAttrPoint.
    attrs.AddAttrPoint(L"Plane_Normal", BqGePoint3d(n.x, n.y, n.z));
}

// ---- look-up only ----

bool TNxMeshAspectsPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxMeshAspectsPrimAttr>(*this, other);
    return o && o->m_bMesh == m_bMesh && o->m_bSilhouettes == m_bSilhouettes;
}

void TNxMeshAspectsPrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxMeshAspectsPrimAttr");
    Line(lines, L"m_bMesh %s, m_bSilhouettes %s", m_bMesh ? L"1" : L"0", m_bSilhouettes ? L"1" : L"0");
    AddBaseDumpLines(lines);
}

bool TNxNXDExportPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxNXDExportPrimAttr>(*this, other);
    return o && o->m_flags == m_flags;
}

void TNxNXDExportPrimAttr::AddToDump(CStringArray& lines) const {
    Line(lines, L"TNxNXDExportPrimAttr");
    // Eight hex digits with leading zeros: flags of 10 print as 0x0000000a.
    Line(lines, L"0x%08x", m_flags);
    AddBaseDumpLines(lines);
}
