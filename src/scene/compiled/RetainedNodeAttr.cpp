/*
 * Stores and matches visibility by type and id. The visible value takes no part in matching, so a
 * caller can find an attribute and then change that value through SetParam.
 */
#include "scene/compiled/RetainedNodeAttr.h"

void TNxRetainedNodeVisiblityAttr::SetParam(const TNxRetainedAttrParam* param) {
    if (!param || param->AttrType() != AttrType())
        return;
    m_param = static_cast<const VAttrParam&>(*param);
}

bool TNxRetainedNodeVisiblityAttr::IsMatchedAttr(EAttrType type, const TNxRetainedAttrParam* param) const {
    if (type != eVisibility || !param || param->AttrType() != eVisibility)
        return false;
    const auto& other = static_cast<const VAttrParam&>(*param);
    return other.m_type == m_param.m_type && other.m_id == m_param.m_id;
}
