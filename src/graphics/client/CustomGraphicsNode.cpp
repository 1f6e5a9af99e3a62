/*
 * Gives a group node a client id string, a number and a text style table of its own. The table
 * appears only when first asked for and goes with the node. The dump and XML methods add the two
 * identifying values to what a base class reports.
 */
#include "graphics/client/CustomGraphicsNode.h"

#include "displaylist/core/DisplayListItem.h"
#include "pke/Dump.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

#include <string>

TNxCustomGraphicsNode::~TNxCustomGraphicsNode() {
    if (TNxTextStyleManager* manager = m_textStyles.GetTarget())
        delete manager;
    m_textStyles = nullptr;
}

PKeMetaType* TNxCustomGraphicsNode::GetMeta() const { return _GetMeta(this); }

void TNxCustomGraphicsNode::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxGroupNode::Dump_Attributes(attrs);
    attrs.AddAttr(L"Application ID", m_clientID);
    attrs.AddAttr(L"ID", m_id);
}

void TNxCustomGraphicsNode::AddToDump(CStringArray& lines) const {
    TNxSceneNode::AddToDump(lines);
    lines.Add(L"Application ID");
    lines.Add(CString(m_clientID.c_str()));
    lines.Add(L"ID");
    CString text;
    text.Format(L"%d", m_id);
    lines.Add(text);
}

PKeRef<TNxTextStyleManager> TNxCustomGraphicsNode::GetTextStyleManager() {
    // Tests the target, not the handle, so a table deleted elsewhere is replaced by a new,
    // empty-handed one rather than returned dead.
    if (!m_textStyles.GetTarget())
        m_textStyles = PKeRef<TNxTextStyleManager>(TNxNewIn<TNxTextStyleManager>(PKe::SegmentOf(this)));
    return m_textStyles;
}

void TNxCustomGraphicsNode::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"node");
    node[L"type"] = WBxString16(L"TNxCustomGraphicsNode");
    node[L"ApplicationID"] = m_clientID;
    node[L"ID"] = WBxString16(std::to_wstring(m_id));
    // Has to come directly before the base call, which then writes its own part as the base of
    // this node.
    context->nextIsBase();
    TNxGroupNode::AddToXML(context);
}
