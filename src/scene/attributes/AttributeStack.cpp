#include "scene/attributes/AttributeStack.h"

#include "win/String.h"
#include "xmlexport/XMLContext.h"

TNxAttributeStack::~TNxAttributeStack() = default;

bool TNxAttributeStack::IsEmpty() const { return true; }

void TNxAttributeStack::AddToDump(CStringArray& lines) const {
    lines.Add(L"attributes");
    lines.Add(IsEmpty() ? L"(none)" : L"");
}

void TNxAttributeStack::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kAttr);
    node[TNxXMLKeys::kTypeAttr] = L"TNxAttributeStack";
    if (IsEmpty())
        node[TNxXMLKeys::kEmpty] = TNxXMLKeys::kTrue;
}

bool TNxAttributeStack::IsVisible() const { return true; }
bool TNxAttributeStack::IsSelectable() const { return true; }
bool TNxAttributeStack::IsLightWeightScene() const { return false; }
