#pragma once

#include "displaylist/nodes/CompiledPrimAttribute.h"

class PMxPartDrawAttr;
class PMxPartRoleAttr;

/// The compiled attribute of a display-list node: its primitive-attribute stack and the part role in force
/// when the node was compiled, which drawing reads back. Transient.
class TNxCompiledNodeAttribute : public TNxCompiledPrimAttribute {
public:
    TNxCompiledNodeAttribute() = default;
    TNxCompiledNodeAttribute(const TNxCompiledNodeAttribute& other) = default;
    /// The part draw attribute is accepted for the compile walk's sake and not kept.
    TNxCompiledNodeAttribute(const TNxDLNodePrimAttrStack& stack, PMxPartDrawAttr* drawAttr, PMxPartRoleAttr* roleAttr);
    ~TNxCompiledNodeAttribute() override = default;

    /// Not owned; null when no role was in force.
    PMxPartRoleAttr* GetRoleAttr() const { return m_roleAttr; }
    void SetRoleAttr(PMxPartRoleAttr* roleAttr) { m_roleAttr = roleAttr; }
    PKeMetaType* GetMeta() const override;

private:
    PMxPartRoleAttr* m_roleAttr = nullptr;
};

PKeMetaType* _InitMeta(const TNxCompiledNodeAttribute*);
PKeMetaType* _GetMeta(const TNxCompiledNodeAttribute*);
