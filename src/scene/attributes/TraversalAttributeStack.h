#pragma once

#include "pke/SmartPtr.h"
#include "pke/VMeta.h"
#include "scene/attributes/AttributeStack.h"

#include <cstdint>
#include <vector>

class TNxScenePath;

/// The scene attributes in force along the current path of a walk, a level per pushed node. Made once per
/// scene context and reused across levels.
class TNxTraversalAttributeStack : public PKeVMeta {
public:
    TNxTraversalAttributeStack() = default;
    ~TNxTraversalAttributeStack() override;

    /// Opens a level.
    virtual void MarkAll();
    /// Closes the innermost level.
    virtual void PopAll();
    virtual void CarryPendingStates(const TNxScenePath& path);
    virtual void PushAttributeStack(const SmartPtr<TNxAttributeStack>& stack, const TNxScenePath& path);
    virtual void UpdateForPath(const TNxScenePath& path);
    /// The attributes in force; null when none.
    virtual TNxAttributeStack* GetActiveStack();
    /// Drops every level.
    virtual void Clear();
    virtual std::uint32_t GetInclusionFilter() const;
    virtual bool AllowsLightWeightSkip() const;

    std::size_t Levels() const { return m_levelStarts.size(); }

private:
    std::vector<SmartPtr<TNxAttributeStack>> m_stacks{};
    std::vector<std::size_t> m_levelStarts{};
};
