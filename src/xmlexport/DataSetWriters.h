#pragma once

#include "xmlexport/XMLContext.h"

class TNxColorSet;
class TNxCoordinateSet;
class TNxIndexSet;
class TNxNormalSet;
class TNxTexCoordSet;

// Writers of the geometry data sets. Each sets "type" to the set's class name on the node it is given,
// which must be the context's current element, then writes the id and the array as "member" children.
// The coordinate set writes no id, and the texture-coordinate set names its id "id". All answer true.

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxColorSet& set);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxCoordinateSet& set);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxIndexSet& set);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxNormalSet& set);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxTexCoordSet& set);
