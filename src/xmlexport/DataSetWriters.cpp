/*
 * Writes the geometry data sets as XML: each writer marks the node with a type, then adds the id,
 * where one is written, and the array as "member" children. The ids go through WriteMemberToXML
 * and the arrays through WriteContainerToXML, which adds the elements.
 */
#include "xmlexport/DataSetWriters.h"

#include "displaylist/data/DataSets.h"
#include "xmlexport/GeometryWriters.h"

namespace {
void SetType(TNxXMLContext::XMLNode& node, const wchar_t* type) { node[L"type"] = WBxString16(type); }

/// A "member" child of `node` named `name`, holding the container.
template <class C> void ContainerMember(TNxXMLContext::XMLNode& node, const wchar_t* name, const C& c) {
    // The child is made through the context and not through `node`, so it lands correctly only
    // while `node` is the current element. It ends with this function, before the caller adds
    // anything else.
    TNxXMLContext::XMLNode member = node.Context()->makeNewNode(L"member");
    member[L"name"] = WBxString16(name);
    WriteContainerToXML(member, c);
}
void IdMember(TNxXMLContext::XMLNode& node, const wchar_t* name, std::int32_t id) {
    // The wrapper type selects the writer for TNxXMLLong in place of the one for a plain 32-bit
    // integer.
    WriteMemberToXML(node.Context(), name, TNxXMLLong{id});
}
} // namespace

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxColorSet& set) {
    SetType(node, L"TNxColorSet");
    IdMember(node, L"m_id", set.GetId());
    ContainerMember(node, L"m_colors", set.GetRef());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxCoordinateSet& set) {
    SetType(node, L"TNxCoordinateSet");
    ContainerMember(node, L"points", set.GetRef());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxIndexSet& set) {
    SetType(node, L"TNxIndexSet");
    IdMember(node, L"m_id", set.GetId());
    ContainerMember(node, L"m_coordIndices", set.GetRef());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxNormalSet& set) {
    SetType(node, L"TNxNormalSet");
    IdMember(node, L"m_id", set.GetId());
    ContainerMember(node, L"m_normals", set.GetRef());
    return true;
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxTexCoordSet& set) {
    SetType(node, L"TNxTexCoordSet");
    IdMember(node, L"id", set.GetId());
    ContainerMember(node, L"texCoords", set.GetRef());
    return true;
}
