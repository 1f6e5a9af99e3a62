#pragma once

#include "displaylist/nodes/DisplayListNode.h"
#include "scene/attributes/PartRoleAttr.h"

/// The node-level primitive attributes of a display-list node carried into the compiled occurrence tree.
/// Transient.
class TNxCompiledPrimAttribute : public TNxCompiledAttribute {
public:
    TNxCompiledPrimAttribute() = default;
    explicit TNxCompiledPrimAttribute(const TNxDLNodePrimAttrStack& stack) : m_stack(stack) {}
    TNxCompiledPrimAttribute(const TNxCompiledPrimAttribute& other) = default;
    ~TNxCompiledPrimAttribute() override = default;

    PKeMetaType* GetMeta() const override;
    /// Copies both parts of `stack` in.
    virtual void SetAttributeStack(const TNxDLNodePrimAttrStack& stack) { m_stack = stack; }
    virtual const TNxDLNodePrimAttrStack* GetAttributeStack() const { return &m_stack; }

private:
    TNxDLNodePrimAttrStack m_stack{};
};

PKeMetaType* _InitMeta(const TNxCompiledPrimAttribute*);
PKeMetaType* _GetMeta(const TNxCompiledPrimAttribute*);
