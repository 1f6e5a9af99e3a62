#pragma once

#include "bqge/Array.h"
#include "bqge/Matrix3d.h"
#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "bqge/Tol.h"
#include "bqge/Vector2d.h"
#include "bqge/Vector3d.h"
#include "pke/Allocator.h"
#include "xmlexport/ValueWriters.h"

#include <cstdint>
#include <span>
#include <vector>

class BqGeCircArc2d;
class BqGeCircArc3d;
class BqGeEllipArc2d;
class BqGeEllipArc3d;
class BqGeKnotVector;
class BqGeNurbCurve2d;
class BqGeNurbCurve3d;
class JPxLayerStyle;
class QGxColor;
class QGxLineStyle;
class QGxPoint3f;
class QGxTexCoord2;
class QGxTextStyle;
class QGxTextStyleMetrics;
class QGxTextStyleTemplate;
class QGxVector3f;

// Writers of composite values. Each sets "type" on the node it is given, which must be the context's
// current element, and writes the value's parts as attributes, "member" children or "elem" children.
// Every child a writer makes is ended before it returns. All answer true.

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGePoint2d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGePoint3d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeVector2d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeVector3d& value);
/// An identity matrix is written as its "type" alone; otherwise rows "r0".."r3" with "c0".."c3".
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeMatrix3d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeTol& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeKnotVector& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeCircArc2d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeCircArc3d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeEllipArc2d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeEllipArc3d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeNurbCurve2d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const BqGeNurbCurve3d& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxPoint3f& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxVector3f& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxTexCoord2& value);
/// The colour as given; a scheme placeholder is resolved by the host's colour scheme where one is served.
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxColor& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxLineStyle& value);
/// A layer style: its colour, line style and the line style's parts, and its visible flag.
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const JPxLayerStyle& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxTextStyleMetrics& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const QGxTextStyleTemplate& value);
/// A text style with the id under which the text style manager keeps it: the id, the template part as a
/// "base" child and, when the style has metrics, the member "textstylemetrics".
bool WriteValueToXML(TNxXMLContext::XMLNode& node, QGxTextStyle* style, std::uint32_t id);
/// Dashes at even positions, gaps (negated) at odd ones.
bool WriteDashPatternToXML(TNxXMLContext::XMLNode& node, std::span<const double> pattern);

bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<std::int32_t, PKeAllocator<std::int32_t>>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node,
                         const std::vector<std::uint32_t, PKeAllocator<std::uint32_t>>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxColor, PKeAllocator<QGxColor>>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxTexCoord2, PKeAllocator<QGxTexCoord2>>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const std::vector<QGxVector3f, PKeAllocator<QGxVector3f>>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const BqArray<double>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const BqArray<BqGePoint2d>& c);
bool WriteContainerToXML(TNxXMLContext::XMLNode& node, const BqArray<BqGePoint3d>& c);

/// A "member" child named `name` holding the value.
template <class T> void WriteMemberToXML(TNxXMLContext* context, const wchar_t* name, const T& value) {
    TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
    member[L"name"] = WBxString16(name);
    WriteValueToXML(member, value);
}

/// A child element named `element` holding the value.
template <class T> void WriteValueToXML(TNxXMLContext* context, const wchar_t* element, const T& value) {
    TNxXMLContext::XMLNode node = context->makeNewNode(element);
    WriteValueToXML(node, value);
}
