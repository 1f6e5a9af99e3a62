#pragma once

#include "xmlexport/XMLContext.h"

class TNxPrimitiveAttr;

// The pieces of the XML form that the attribute classes with members share. Members of composite values
// (points, colours, line styles) are written by the typed writers of xmlexport/GeometryWriters.h.

/// On the "primattr" element `node` of `self`: "type", "referenceid" and "definedhere"; when the object is
/// defined here, also the base element. True when the members are to follow.
bool TNxBeginPrimAttrXML(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const TNxPrimitiveAttr* self,
                         const wchar_t* typeName);
/// A "member" element with its name, its type (none when `type` is null) and its value as text.
void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const wchar_t* type, const WBxString16& text);
