/*
 * Passes the attribute stack on to the base class, keeps the role pointer unowned and supplies the
 * metatype.
 */
#include "scene/compiled/CompiledNodeAttribute.h"

TNxCompiledNodeAttribute::TNxCompiledNodeAttribute(const TNxDLNodePrimAttrStack& stack, PMxPartDrawAttr*,
                                                   PMxPartRoleAttr* roleAttr)
    : TNxCompiledPrimAttribute(stack), m_roleAttr(roleAttr) {}

PKeMetaType* TNxCompiledNodeAttribute::GetMeta() const { return _GetMeta(this); }
