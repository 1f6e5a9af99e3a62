/*
 * Builds the export's element tree and tracks the element that new nodes go under. A node appends
 * its element to the current one and takes its place until destroyed, so nested C++ scopes become
 * nested XML. Objects caught by a catch-all writer are listed under an element attached to the
 * root at construction.
 */
#include "xmlexport/XMLContext.h"

#include "xmlexport/ItemOrdering.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace TNxXMLKeys {
// These constants have external linkage only because the included header declares them extern; a
// new key needs a declaration there too.
const WBxString16 kNode(L"node"), kAttr(L"attr"), kAttrStack(L"attrstack"), kPrimAttrStack(L"primattrstack"),
    kPrimAttr(L"primattr"), kDLItem(L"dlitem"), kTransform(L"transform"), kMember(L"member"), kBase(L"base"),
    kType(L"type"), kTextStyleManager(L"textstylemanager"), kTextStyle(L"textstyle");
const WBxString16 kRows[4] = {L"r0", L"r1", L"r2", L"r3"};
const WBxString16 kColumns[4] = {L"c0", L"c1", L"c2", L"c3"};
const WBxString16 kTypeAttr(L"type"), kRtti(L"rtti"), kName(L"name"), kIndex(L"index"), kItemId(L"itemid"),
    kMask(L"mask"), kEmpty(L"empty"), kReferenceId(L"referenceid"), kDefinedHere(L"definedhere"), kX(L"X"), kY(L"Y"),
    kZ(L"Z"), kRed(L"red"), kGreen(L"green"), kBlue(L"blue"), kAlpha(L"alpha"), kContinuous(L"continuous");
const WBxString16 kTrue(L"true"), kFalse(L"false"), kInt(L"int"), kUInt16(L"uint16"), kUInt32(L"uint32"),
    kLong(L"long"), kFloat(L"float"), kDouble(L"double"), kEnum(L"enum");
} // namespace TNxXMLKeys

// m_previous is read before m_current changes, or the way back would be lost. The context then
// points into this node, which is why a node must stay at its address.
TNxXMLContext::XMLNode::XMLNode(TNxXMLContext* context, const WBxString16& name)
    : m_context(context), m_element(name), m_previous(context->m_current) {
    m_previous->push_back(m_element);
    context->m_current = &m_element;
}

// Ending an outer node before an inner one would leave m_current pointing at a destroyed element.
TNxXMLContext::XMLNode::~XMLNode() { m_context->m_current = m_previous; }

TNxXMLContext::XMLNode::attribute& TNxXMLContext::XMLNode::attribute::operator=(const WBxString16& value) {
    m_node.m_element[m_name] = value;
    return *this;
}

TNxXMLContext::XMLNode::attribute::~attribute() = default;

TNxXMLContext::TNxXMLContext(TNxGraphicsContext* graphics)
    : TNxSceneContext(graphics), m_root(WBxString16(L"root")), m_notHandled(WBxString16(L"nothandled")) {
    m_current = &m_root;
    m_root.push_back(m_notHandled);
}

// Sequences obtained from getSortedItems must not be used after this.
TNxXMLContext::~TNxXMLContext() { TNxFreeSortedDisplayLists(); }

bool TNxXMLContext::getSortedItems(const TNxDisplayList::ItemVector& items, const TNxSortedItems*& sorted) const {
    return GatherSortedDisplayLists(&items, sorted);
}

TNxXMLContext::XMLNode TNxXMLContext::makeNewNode(const WBxString16& name) {
    if (m_nextIsBase) {
        // Cleared before the node is made, so one nextIsBase call renames one element and its
        // children keep their own names.
        m_nextIsBase = false;
        return XMLNode(this, TNxXMLKeys::kBase);
    }
    return XMLNode(this, name);
}

WBxString16 GetRuntimeTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it. If it fails,
    // the mangled name is used, for example "12TNxGroupNode".
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    const char* name = status == 0 && demangled ? demangled.get() : type.name();
    return WBxString16(L"class ") + WBxString16::FromUtf8(name);
}

void RecordNotHandledType(TNxXMLContext* context, const WBxString16& typeName) {
    JPxXmlElement record(TNxXMLKeys::kType);
    record.text(typeName);
    context->NotHandledElement().push_back(record);
}

WBxString16& BoolToXMLString(WBxString16& out, bool value) {
    out = value ? TNxXMLKeys::kTrue : TNxXMLKeys::kFalse;
    return out;
}
