/*
 * Compares, dumps and exports attributes that carry a single value, and decides when the printable
 * one takes effect. Two helpers give the boolean attributes a common form for text dumps and XML.
 * The dump methods here write their own name and value first and then let the base add its lines,
 * whereas Dump_Attributes calls the base first. Only the printable attribute changes how it is
 * applied: it tests the target's device before passing control to TNxPrimitiveAttr.
 */
#include "primattr/VisibilityAttrs.h"

#include "primattr/PrimAttrXML.h"
#include "qg/Device.h"
#include "qg/DrawTarget.h"

namespace {
// Adds two separate entries, the class name and then the word chosen by the flag; callers add the
// base lines afterwards, so this order is the layout of the dump.
void FlagLine(CStringArray& lines, const wchar_t* name, bool on, const wchar_t* yes, const wchar_t* no) {
    lines.Add(CString(name));
    lines.Add(CString(on ? yes : no));
}
void BoolMember(TNxXMLContext* context, const TNxPrimitiveAttr* self, const wchar_t* type, const wchar_t* name,
                bool value) {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    // When the shared opening step returns false, the member is left out and only what that step
    // did remains.
    if (!TNxBeginPrimAttrXML(context, node, self, type))
        return;
    WBxString16 text;
    TNxWritePrimAttrMember(context, name, L"bool", BoolToXMLString(text, value));
}
// A null target or a target without a device counts as not printing, so callers need no null
// checks of their own.
bool PrintingDevice(QGxDrawTarget* target) {
    QGxDevice* device = target ? target->GetDevice() : nullptr;
    return device && (device->GetKind() == QGxDevice::ePrinter || device->GetKind() == QGxDevice::ePlotter);
}
} // namespace

// The flag is read only after TNxSameKindAs gives a non-null pointer; a null result makes the two
// unequal.
bool TNxVisibilityPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxVisibilityPrimAttr>(*this, other);
    return o && o->m_bVisible == m_bVisible;
}
void TNxVisibilityPrimAttr::AddToDump(CStringArray& lines) const {
    FlagLine(lines, L"TNxVisibilityPrimAttr", m_bVisible, L"visible", L"hidden");
    AddBaseDumpLines(lines);
}
void TNxVisibilityPrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"%FN4Visible", m_bVisible);
}
void TNxVisibilityPrimAttr::AddToXML(TNxXMLContext* context) const {
    BoolMember(context, this, L"TNxVisibilityPrimAttr", L"m_bVisible", m_bVisible);
}

bool TNxSelectablePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxSelectablePrimAttr>(*this, other);
    return o && o->m_bSelectable == m_bSelectable;
}
void TNxSelectablePrimAttr::AddToDump(CStringArray& lines) const {
    FlagLine(lines, L"TNxSelectablePrimAttr", m_bSelectable, L"selectable", L"not selectable");
    AddBaseDumpLines(lines);
}
void TNxSelectablePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"%FN4Selectable", m_bSelectable);
}
void TNxSelectablePrimAttr::AddToXML(TNxXMLContext* context) const {
    BoolMember(context, this, L"TNxSelectablePrimAttr", L"m_bSelectable", m_bSelectable);
}

void TNxPrintablePrimAttr::Apply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Off a printer or plotter the base is never reached, so the attribute stays out of the
    // context and cannot affect screen drawing.
    if (PrintingDevice(target))
        TNxPrimitiveAttr::Apply(target, ctx);
}
void TNxPrintablePrimAttr::UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Repeats the test made in Apply, so the pair stays balanced only while the target reports the
    // same kind of device for both calls.
    if (PrintingDevice(target))
        TNxPrimitiveAttr::UnApply(target, ctx);
}
bool TNxPrintablePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxPrintablePrimAttr>(*this, other);
    // m_bVisible holds the printable flag in this class.
    return o && o->m_bVisible == m_bVisible;
}
void TNxPrintablePrimAttr::AddToDump(CStringArray& lines) const {
    // The words match those of the visibility attribute, so only the name line tells the two dumps
    // apart.
    FlagLine(lines, L"TNxPrintablePrimAttr", m_bVisible, L"visible", L"hidden");
    AddBaseDumpLines(lines);
}
void TNxPrintablePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"%FN4Visible", m_bVisible);
}
void TNxPrintablePrimAttr::AddToXML(TNxXMLContext* context) const {
    BoolMember(context, this, L"TNxPrintablePrimAttr", L"m_bVisible", m_bVisible);
}

bool TNxChildrenAreSelectablePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxChildrenAreSelectablePrimAttr>(*this, other);
    return o && o->m_bChildrenAreSelectable == m_bChildrenAreSelectable;
}
void TNxChildrenAreSelectablePrimAttr::AddToDump(CStringArray& lines) const {
    FlagLine(lines, L"TNxChildrenAreSelectablePrimAttr", m_bChildrenAreSelectable, L"children are selectable",
             L"children are not selectable");
    AddBaseDumpLines(lines);
}
void TNxChildrenAreSelectablePrimAttr::AddToXML(TNxXMLContext* context) const {
    BoolMember(context, this, L"TNxChildrenAreSelectablePrimAttr", L"m_bChildrenAreSelectable",
               m_bChildrenAreSelectable);
}

bool TNxSwitchCasePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxSwitchCasePrimAttr>(*this, other);
    // Compares the stored 16-bit values, so cases 1 and 65537 are equal: both are kept as 1.
    return o && o->m_iCase == m_iCase;
}
void TNxSwitchCasePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxSwitchCasePrimAttr"));
    CString line;
    // The unsigned 16-bit case is widened to match %d, so it prints as 0 to 65535 and never as a
    // negative number.
    line.Format(L"m_iCase %d", static_cast<std::int32_t>(m_iCase));
    lines.Add(line);
    AddBaseDumpLines(lines);
}
void TNxSwitchCasePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"Case", static_cast<std::int32_t>(m_iCase));
}
