#pragma once

#include "xmlexport/XMLContext.h"

class BqGePoint3d;
class QGxColor;
class QGxLineStyle;
class TNxPrimitiveAttr;

// The pieces of the XML form that the attribute classes with members share.

/// On the "primattr" element `node` of `self`: "type", "referenceid" and "definedhere"; when the object is
/// defined here, also the base element. True when the members are to follow.
bool TNxBeginPrimAttrXML(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const TNxPrimitiveAttr* self,
                         const wchar_t* typeName);
/// A "member" element with its name, its type (none when `type` is null) and its value as text.
void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const wchar_t* type, const WBxString16& text);
/// A "member" element whose value a typed writer fills: "BqGePoint3d" ("X", "Y", "Z"), "QGxColor" ("red",
/// "green", "blue", "alpha"), "QGxLineStyle".
void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const BqGePoint3d& point);
void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const QGxColor& color);
void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const QGxLineStyle& style);
