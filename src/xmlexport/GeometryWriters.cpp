/*
 * Turns geometry, colours, line and text styles and their containers into XML nodes. The writers
 * share one shape: set "type" on the node given, then add attributes or children, where structured
 * values recurse until only attributes and text remain. Children are made through the context and
 * not through the parent, so the node passed in must be the current element, and blocks and loop
 * bodies end one child's lifetime before the next is made. The writers answer true whatever their
 * nested calls return.
 */
#include "xmlexport/GeometryWriters.h"

#include "bqge/CircArc2d.h"
#include "bqge/CircArc3d.h"
#include "bqge/EllipArc2d.h"
#include "bqge/EllipArc3d.h"
#include "bqge/KnotVector.h"
#include "bqge/NurbCurve2d.h"
#include "bqge/NurbCurve3d.h"
#include "jp/LayerStyle.h"
#include "pke/HostServices.h"
#include "qg/Color.h"
#include "qg/LineStyle.h"
#include "qg/Point3f.h"
#include "qg/TexCoord2.h"
#include "qg/TextStyle.h"
#include "qg/Vector3f.h"
#include "wbx/Host.h"
#include "wbx/InterfaceIds.h"
#include "xmlexport/ColorScheme.h"

#include <type_traits>

// Declared ahead of the helpers because WriteNurbs hands arrays to Member before the definition
// appears.
template <class T> bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqArray<T>& c);

namespace {

void SetType(TNxXMLContext::XMLNode& node, const wchar_t* type) { node[L"type"] = WBxString16(type); }

// Only the context of `node` is passed on; the node itself merely shows the reader where the
// member belongs.
template <class T> void Member(TNxXMLContext::XMLNode& node, const wchar_t* name, const T& value) {
    WriteMemberToXML(node.Context(), name, value);
}

// Writes the flag as the member's text and sets no "type" on it. `text` is the buffer that
// BoolToXMLString works with.
void FlagMember(TNxXMLContext::XMLNode& node, const wchar_t* name, bool value) {
    TNxXMLContext::XMLNode member = node.Context()->makeNewNode(L"member");
    member[L"name"] = WBxString16(name);
    WBxString16 text;
    member.setText(BoolToXMLString(text, value));
}

// `n` must not exceed the number of elements in `c`, as the loop indexes without a check. With n =
// 3 the children carry index 0, 1 and 2; with n = 0 the node has its type and no children.
template <class C> bool WriteElements(TNxXMLContext::XMLNode& node, const wchar_t* type, const C& c, std::int64_t n) {
    SetType(node, type);
    for (std::int64_t i = 0; i < n; ++i) {
        TNxXMLContext::XMLNode elem = node.Context()->makeNewNode(L"elem");
        elem[L"index"] = IntToXMLText(int(i));
        WriteValueToXML(elem, c[static_cast<typename C::size_type>(i)]);
    }
    return true;
}

// The type reads "BqArray" whatever T is, so the element type shows only in what the elements
// write themselves.
template <class T> bool WriteArray(TNxXMLContext::XMLNode& node, const BqArray<T>& c) {
    SetType(node, L"BqArray");
    for (std::int32_t i = 0; i < c.length(); ++i) {
        TNxXMLContext::XMLNode elem = node.Context()->makeNewNode(L"elem");
        elem[L"index"] = IntToXMLText(i);
        WriteValueToXML(elem, c[i]);
    }
    return true;
}

// Point and Vector appear only inside the body and cannot be deduced, so callers name both and
// leave Curve to deduction.
template <class Point, class Vector, class Curve> void WriteNurbs(TNxXMLContext::XMLNode& node, const Curve& curve) {
    {
        // The block ends the life of `fit` before "definitiondata" is made; otherwise the second
        // node would be created while the first is still open.
        TNxXMLContext::XMLNode fit = node.Context()->makeNewNode(L"fitdata");
        BqArray<Point> points;
        BqGeTol tol;
        bool tangents = false;
        Vector startTangent, endTangent;
        // The result of the call is not examined and the members are written in any case. Both
        // tangents therefore appear even when tangentExists is false, and a reader has to look at
        // that flag before using them.
        curve.getFitData(points, tol, tangents, startTangent, endTangent);
        Member(fit, L"fitPoints", points);
        Member(fit, L"fitTolerance", tol);
        FlagMember(fit, L"tangentExists", tangents);
        Member(fit, L"startTangent", startTangent);
        Member(fit, L"endTangent", endTangent);
    }
    TNxXMLContext::XMLNode def = node.Context()->makeNewNode(L"definitiondata");
    int degree = 0;
    bool rational = false, periodic = false;
    BqGeKnotVector knots(BqGeKnotVector::globalKnotTolerance);
    BqArray<Point> controls;
    BqArray<double> weights;
    // The locals above are filled by this call. Weights are written without regard to `rational`,
    // so a curve that supplies none still gets a "weights" member, with no elements in it.
    curve.getDefinitionData(degree, rational, periodic, knots, controls, weights);
    Member(def, L"degree", degree);
    FlagMember(def, L"is_rational", rational);
    FlagMember(def, L"is_periodic", periodic);
    Member(def, L"knots", knots);
    Member(def, L"controlPoints", controls);
    Member(def, L"weights", weights);
}

// The overload pair follows the coordinate's own type, so float coordinates are formatted as
// floats and are not widened to double first.
WBxString16 CoordText(double v) { return DoubleToXMLText(v); }
WBxString16 CoordText(float v) { return FloatToXMLText(v); }

/// A point or vector of two or three coordinates, as attributes X, Y (and Z).
template <class V> bool WriteCoords(TNxXMLContext::XMLNode& node, const wchar_t* type, const V& v) {
    SetType(node, type);
    node[L"X"] = CoordText(v.x);
    node[L"Y"] = CoordText(v.y);
    // Decided at compile time by whether V has a member z, so one template serves planar and
    // spatial types, and a planar node has no Z attribute at all.
    if constexpr (requires { v.z; })
        node[L"Z"] = CoordText(v.z);
    return true;
}

/// A circular arc; one in space adds its plane (normal and reference vector).
template <class Arc> bool WriteCircArc(TNxXMLContext::XMLNode& node, const wchar_t* type, const Arc& a) {
    SetType(node, type);
    Member(node, L"center", a.center());
    // The branch is discarded for the planar arc, which therefore needs neither normal() nor
    // refVec() for this template to compile.
    if constexpr (std::is_same_v<Arc, BqGeCircArc3d>) {
        Member(node, L"normal", a.normal());
        Member(node, L"refVec", a.refVec());
    }
    Member(node, L"radius", a.radius());
    Member(node, L"startangle", a.startAng());
    Member(node, L"endangle", a.endAng());
    Member(node, L"startpoint", a.startPoint());
    Member(node, L"endpoint", a.endPoint());
    return true;
}

/// An elliptical arc; one in space adds its normal, one in the plane its sense.
template <class Arc> bool WriteEllipArc(TNxXMLContext::XMLNode& node, const wchar_t* type, const Arc& a) {
    constexpr bool kSpace = std::is_same_v<Arc, BqGeEllipArc3d>;
    SetType(node, type);
    Member(node, L"center", a.center());
    Member(node, L"minorRadius", a.minorRadius());
    Member(node, L"majorRadius", a.majorRadius());
    Member(node, L"minorAxis", a.minorAxis());
    Member(node, L"majorAxis", a.majorAxis());
    if constexpr (kSpace)
        Member(node, L"normal", a.normal());
    Member(node, L"startAng", a.startAng());
    Member(node, L"endAng", a.endAng());
    Member(node, L"startPoint", a.startPoint());
    Member(node, L"endPoint", a.endPoint());
    // The counterpart of the normal above: isClockWise() is required of the planar class only.
    if constexpr (!kSpace)
        FlagMember(node, L"isClockWise", a.isClockWise());
    return true;
}

} // namespace

/// A member holding an array writes it as the container it is.
template <class T> bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqArray<T>& c) {
    return WriteArray(node, c);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGePoint2d& v) {
    return WriteCoords(node, L"BqGePoint2d", v);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGePoint3d& v) {
    return WriteCoords(node, L"BqGePoint3d", v);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeVector2d& v) {
    return WriteCoords(node, L"BqGeVector2d", v);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeVector3d& v) {
    return WriteCoords(node, L"BqGeVector3d", v);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeMatrix3d& m) {
    SetType(node, L"BqGeMatrix3d");
    // An identity matrix is written as its type alone, so a reader must take missing rows as
    // identity and not as zeros.
    if (m == BqGeMatrix3d::kIdentity)
        return true;
    static const wchar_t* const rows[4] = {L"r0", L"r1", L"r2", L"r3"};
    static const wchar_t* const cols[4] = {L"c0", L"c1", L"c2", L"c3"};
    for (int r = 0; r < 4; ++r) {
        TNxXMLContext::XMLNode row = node.Context()->makeNewNode(rows[r]);
        // The row names the child and the column the attribute: a value of 5 in m[0][3] becomes
        // attribute c3 of child r0.
        for (int c = 0; c < 4; ++c)
            row[cols[c]] = DoubleToXMLText(m[r][c]);
    }
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeTol& tol) {
    SetType(node, L"BqGeTol");
    Member(node, L"equalPoint", tol.equalPoint());
    Member(node, L"equalVector", tol.equalVector());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeKnotVector& knots) {
    SetType(node, L"BqGeKnotVector");
    Member(node, L"tolerance", knots.tolerance());
    // Unlike the containers, which write "elem" children, knots are "member" children that all
    // bear the name "knot" and are told apart by "index".
    for (std::int32_t i = 0; i < knots.length(); ++i) {
        TNxXMLContext::XMLNode member = node.Context()->makeNewNode(L"member");
        member[L"name"] = WBxString16(L"knot");
        member[L"index"] = IntToXMLText(i);
        WriteValueToXML(member, knots[i]);
    }
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeCircArc2d& a) {
    return WriteCircArc(node, L"BqGeCircArc2d", a);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeCircArc3d& a) {
    return WriteCircArc(node, L"BqGeCircArc3d", a);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeEllipArc2d& a) {
    return WriteEllipArc(node, L"BqGeEllipArc2d", a);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeEllipArc3d& a) {
    return WriteEllipArc(node, L"BqGeEllipArc3d", a);
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeNurbCurve2d& curve) {
    SetType(node, L"BqGeNurbCurve2d");
    WriteNurbs<BqGePoint2d, BqGeVector2d>(node, curve);
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeNurbCurve3d& curve) {
    SetType(node, L"BqGeNurbCurve3d");
    WriteNurbs<BqGePoint3d, BqGeVector3d>(node, curve);
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxPoint3f& v) { return WriteCoords(node, L"QGxPoint3f", v); }

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxVector3f& v) {
    return WriteCoords(node, L"QGxVector3f", v);
}

// Has its own body because the fields are u and v, which WriteCoords does not look for; they are
// still written as X and Y.
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxTexCoord2& v) {
    SetType(node, L"QGxTexCoord2");
    node[L"X"] = FloatToXMLText(v.u);
    node[L"Y"] = FloatToXMLText(v.v);
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxColor& color) {
    SetType(node, L"QGxColor");
    // A placeholder (red, green and blue -2) is resolved by the host's colour scheme when there is one.
    QGxColor copy = color;
    constexpr float kPlaceholder = -2.0f, kTolerance = 1e-6f;
    // All three channels must lie within 1e-6 of -2: (-2, -2, 0) is an ordinary colour and is
    // written as it stands. Without a scheme the placeholder itself is written, as -2 in each
    // channel.
    if (WBxUtil::FUZZ_EQ(copy.GetRed(), kPlaceholder, kTolerance) &&
        WBxUtil::FUZZ_EQ(copy.GetGreen(), kPlaceholder, kTolerance) &&
        WBxUtil::FUZZ_EQ(copy.GetBlue(), kPlaceholder, kTolerance))
        if (auto* scheme = PKe::StaticInterfaceSet().Query<IFxColorScheme>(WBxGuidForIFxColorScheme()))
            scheme->ResolveColor(copy);
    node[L"red"] = FloatToXMLText(copy.GetRed());
    node[L"green"] = FloatToXMLText(copy.GetGreen());
    node[L"blue"] = FloatToXMLText(copy.GetBlue());
    // Alpha takes no part in the placeholder test but is read from the copy, so a change made by
    // the scheme shows here too.
    node[L"alpha"] = FloatToXMLText(copy.GetAlpha());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const JPxLayerStyle& style) {
    SetType(node, L"JPxLayerStyle");
    Member(node, L"color", style.Color());
    Member(node, L"LineStyle", style.LineStyle());
    Member(node, L"LineThickness", style.LineThickness());
    Member(node, L"LinePattern", style.LinePattern());
    FlagMember(node, L"Visible", style.Visible());
    Member(node, L"LineTypeScale", style.LineTypeScale());
    FlagMember(node, L"ScaleByLineWeight", style.ScaleByLineWeight());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxLineStyle& style) {
    SetType(node, L"QGxLineStyle");
    {
        // Written by hand because the value goes out as the text for the enumerator, with "enum"
        // as the member's type. The block closes this member before the width is added.
        TNxXMLContext::XMLNode member = node.Context()->makeNewNode(L"member");
        member[L"name"] = WBxString16(L"ELineDefinition");
        member[L"type"] = WBxString16(L"enum");
        member.setText(LineDefinitionToXMLText(style.GetLineDefinition()));
    }
    Member(node, L"width", style.GetWidth());
    Member(node, L"scale", style.GetScale());
    Member(node, L"PatternBaseWidth", style.GetScalePatternBaseWidth());
    // WriteDashPatternToXML is not one of the WriteValueToXML overloads that Member relies on, so
    // the member node is made here and passed to it.
    TNxXMLContext::XMLNode member = node.Context()->makeNewNode(L"member");
    member[L"name"] = WBxString16(L"dashPattern");
    WriteDashPatternToXML(member, style.GetDashPattern());
    return true;
}

// Even positions are dashes and odd ones gaps, and gaps are stored negative. {0.5, -0.25, 0.1,
// -0.25} gives dash 0 = 0.5, gap 1 = 0.25, dash 2 = 0.1 and gap 3 = 0.25; the index runs through
// both kinds. The sign is flipped by position and not tested, so the pattern must alternate. An
// empty pattern is marked continuous and has no children.
bool WriteDashPatternToXML(TNxXMLContext::XMLNode& node, std::span<const double> pattern) {
    SetType(node, L"QGxDashPattern");
    WBxString16 text;
    node[L"continuous"] = BoolToXMLString(text, pattern.empty());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool dash = i % 2 == 0;
        TNxXMLContext::XMLNode child = node.Context()->makeNewNode(dash ? L"dash" : L"gap");
        child[L"index"] = IntToXMLText(int(i));
        child.setText(DoubleToXMLText(dash ? pattern[i] : -pattern[i]));
    }
    return true;
}

// Does the work of WriteElements itself because each value has to be wrapped in TNxXMLLong, the
// form in which the data sets write their signed ids too.
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<std::int32_t, PKeAllocator<std::int32_t>>& c) {
    SetType(node, L"std::vector");
    for (std::size_t i = 0; i < c.size(); ++i) {
        TNxXMLContext::XMLNode elem = node.Context()->makeNewNode(L"elem");
        elem[L"index"] = IntToXMLText(int(i));
        WriteValueToXML(elem, TNxXMLLong{c[i]});
    }
    return true;
}
bool WriteContainerToXML(TNxXMLContext::XMLNode& node,
                         const std::vector<std::uint32_t, PKeAllocator<std::uint32_t>>& c) {
    // The vector overloads share the type "std::vector"; as with BqArray, the element type is left
    // to the elements.
    return WriteElements(node, L"std::vector", c, std::int64_t(c.size()));
}
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>>& c) {
    return WriteElements(node, L"std::vector", c, std::int64_t(c.size()));
}
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxColor, PKeAllocator<QGxColor>>& c) {
    return WriteElements(node, L"std::vector", c, std::int64_t(c.size()));
}
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxTexCoord2, PKeAllocator<QGxTexCoord2>>& c) {
    return WriteElements(node, L"std::vector", c, std::int64_t(c.size()));
}
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxVector3f, PKeAllocator<QGxVector3f>>& c) {
    return WriteElements(node, L"std::vector", c, std::int64_t(c.size()));
}
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const BqArray<double>& c) { return WriteArray(node, c); }
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const BqArray<BqGePoint2d>& c) { return WriteArray(node, c); }
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const BqArray<BqGePoint3d>& c) { return WriteArray(node, c); }

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxTextStyleMetrics& metrics) {
    SetType(node, L"QGxTextStyleMetrics");
    Member(node, L"Ascent", metrics.GetAscent());
    Member(node, L"Descent", metrics.GetDescent());
    Member(node, L"InternalLeading", metrics.GetInternalLeading());
    Member(node, L"ExternalLeading", metrics.GetExternalLeading());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxTextStyleTemplate& style) {
    SetType(node, L"QGxTextStyleTemplate");
    Member(node, L"Height", style.GetHeight());
    Member(node, L"AspectRatio", style.GetAspectRatio());
    // For values already turned into strings: the member gets a name and text, and no "type"
    // attribute.
    const auto text = [&node](const wchar_t* name, const WBxString16& value) {
        TNxXMLContext::XMLNode member = node.Context()->makeNewNode(L"member");
        member[L"name"] = WBxString16(name);
        member.setText(value);
    };
    text(L"FontWeight", FontWeightToXMLText(style.GetFontWeight()));
    Member(node, L"Escapement", TNxXMLLong{style.GetEscapement()});
    Member(node, L"Orientation", TNxXMLLong{style.GetOrientation()});
    text(L"FontStyle", FontStyleToXMLText(style.GetFontStyle()));
    text(L"Implementation", TextImplementationToXMLText(style.GetImplementation()));
    text(L"FaceName", style.GetFaceName());
    // Written only when it differs from 1, compared exactly, so a reader must take a missing
    // Spacing as 1.
    if (style.GetSpacing() != 1.0f)
        Member(node, L"Spacing", style.GetSpacing());
    return true;
}

// The id is written before the null test, so a null style still leaves a node with its type and
// TNxId. The extra parameter keeps this overload out of Member's reach, and callers make the node
// themselves.
bool WriteValueToXML(TNxXMLContext::XMLNode& node, QGxTextStyle* style, std::uint32_t id) {
    SetType(node, L"QGxTextStyle");
    node[L"TNxId"] = IntToXMLText(static_cast<int>(id));
    if (!style)
        return true;
    {
        TNxXMLContext::XMLNode base = node.Context()->makeNewNode(L"base");
        // The cast picks the template's writer, which puts the inherited settings under "base".
        // The block closes that node before the metrics are added.
        WriteValueToXML(base, static_cast<const QGxTextStyleTemplate&>(*style));
    }
    QGxTextStyleMetrics metrics;
    // The metrics are written only if the style can supply them; no member appears otherwise,
    // rather than one full of default values.
    if (style->GetMetrics(metrics))
        Member(node, L"textstylemetrics", metrics);
    return true;
}
