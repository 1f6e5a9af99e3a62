/*
 * Renders a part occurrence's role as dump attributes, dump lines and XML, and a compiled node's
 * visibility as dump attributes. The role's writers call the base class before adding their own
 * value. The stored number becomes text by table lookup, with one table for the attribute dump and
 * RoleName() for the lines and the XML.
 */
#include "scene/attributes/PartRoleAttr.h"

#include "pke/Dump.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

#include <iterator>

const wchar_t* PMxPartRoleAttr::RoleName(std::uint32_t role) {
    static const wchar_t* const names[] = {L"eActive", L"eEnabled", L"eBackground"};
    // The role is unsigned, so the upper bound is the only check needed: 2 gives "eBackground", 3
    // gives null, which callers must handle.
    return role < std::size(names) ? names[role] : nullptr;
}

PMxPartRoleAttr& PMxPartRoleAttr::operator=(const PMxPartRoleAttr& other) {
    TNxOccSpecAttribute::operator=(other);
    m_role = other.m_role;
    return *this;
}

void PMxPartRoleAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxOccSpecAttribute::Dump_Attributes(attrs);
    static const wchar_t* const names[] = {L"Active", L"Enabled", L"Background"};
    // A role past the table adds no entry here, whereas AddToDump() writes "(?)" for it.
    if (m_role < std::size(names))
        attrs.AddAttr(L"Role", names[m_role]);
}

void PMxPartRoleAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"role");
    const wchar_t* name = RoleName(m_role);
    lines.Add(name ? name : L"(?)");
}

void PMxPartRoleAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kAttr);
    node[TNxXMLKeys::kTypeAttr] = L"PMxPartRoleAttr";
    context->nextIsBase();
    TNxOccSpecAttribute::AddToXML(context);
    TNxXMLContext::XMLNode member = context->makeNewNode(TNxXMLKeys::kMember);
    member[TNxXMLKeys::kName] = L"m_nRole";
    if (const wchar_t* name = RoleName(m_role))
        member.setText(name);
}

TNxCompiledAttribute::~TNxCompiledAttribute() = default;

void TNxCompiledAttribute::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeVMeta::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"IsVisible", m_visible);
}

void TNxCompiledAttribute::AddToDump(CStringArray& lines) const {
    lines.Add(L"TNxCompiledAttribute");
    lines.Add(L"--");
}
