#include "primattr/PrimAttrXML.h"

#include "bqge/Point3d.h"
#include "primattr/PrimitiveAttr.h"
#include "qg/Color.h"
#include "qg/LineStyle.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLObjectId.h"

bool TNxBeginPrimAttrXML(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const TNxPrimitiveAttr* self,
                         const wchar_t* typeName) {
    node[TNxXMLKeys::kTypeAttr] = WBxString16(typeName);
    if (!WriteXMLObjectReference(context, node, self))
        return false;
    context->nextIsBase();
    self->TNxPrimitiveAttr::AddToXML(context);
    return true;
}

void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const wchar_t* type, const WBxString16& text) {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kMember);
    node[TNxXMLKeys::kName] = WBxString16(name);
    if (type)
        node[TNxXMLKeys::kTypeAttr] = WBxString16(type);
    node.setText(text);
}

void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const BqGePoint3d& point) {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kMember);
    node[TNxXMLKeys::kName] = WBxString16(name);
    node[TNxXMLKeys::kTypeAttr] = WBxString16(L"BqGePoint3d");
    node[TNxXMLKeys::kX] = DoubleToXMLText(point.x);
    node[TNxXMLKeys::kY] = DoubleToXMLText(point.y);
    node[TNxXMLKeys::kZ] = DoubleToXMLText(point.z);
}

void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const QGxColor& color) {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kMember);
    node[TNxXMLKeys::kName] = WBxString16(name);
    node[TNxXMLKeys::kTypeAttr] = WBxString16(L"QGxColor");
    node[TNxXMLKeys::kRed] = FloatToXMLText(color.r);
    node[TNxXMLKeys::kGreen] = FloatToXMLText(color.g);
    node[TNxXMLKeys::kBlue] = FloatToXMLText(color.b);
    node[TNxXMLKeys::kAlpha] = FloatToXMLText(color.a);
}

void TNxWritePrimAttrMember(TNxXMLContext* context, const wchar_t* name, const QGxLineStyle& style) {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kMember);
    node[TNxXMLKeys::kName] = WBxString16(name);
    node[TNxXMLKeys::kTypeAttr] = WBxString16(L"QGxLineStyle");
    TNxWritePrimAttrMember(context, L"ELineDefinition", L"enum",
                           LineDefinitionToXMLText(static_cast<std::int32_t>(style.GetLineDefinition())));
    TNxWritePrimAttrMember(context, L"Width", L"float", FloatToXMLText(style.GetWidth()));
    TNxWritePrimAttrMember(context, L"Scale", L"float", FloatToXMLText(style.GetScale()));
    TNxWritePrimAttrMember(context, L"PatternBaseWidth", L"float", FloatToXMLText(style.GetScalePatternBaseWidth()));
}
