/*
 * Writes the XML parts common to attribute classes: the opening of an attribute's element with its
 * base part, and single members as text.
 */
#include "primattr/PrimAttrXML.h"

#include "primattr/PrimitiveAttr.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLObjectId.h"

bool TNxBeginPrimAttrXML(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const TNxPrimitiveAttr* self,
                         const wchar_t* typeName) {
    node[TNxXMLKeys::kTypeAttr] = WBxString16(typeName);
    if (!WriteXMLObjectReference(context, node, self))
        return false;
    context->nextIsBase();
    // The qualified name switches off virtual dispatch; a plain call would land in the subclass's
    // override, which is where this function is meant to be called from.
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
