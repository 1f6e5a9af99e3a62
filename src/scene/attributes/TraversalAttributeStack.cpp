#include "scene/attributes/TraversalAttributeStack.h"

TNxTraversalAttributeStack::~TNxTraversalAttributeStack() = default;

void TNxTraversalAttributeStack::MarkAll() { m_levelStarts.push_back(m_stacks.size()); }

void TNxTraversalAttributeStack::PopAll() {
    if (m_levelStarts.empty())
        return;
    m_stacks.resize(m_levelStarts.back());
    m_levelStarts.pop_back();
}

void TNxTraversalAttributeStack::CarryPendingStates(const TNxScenePath&) {}

void TNxTraversalAttributeStack::PushAttributeStack(const SmartPtr<TNxAttributeStack>& stack, const TNxScenePath&) {
    if (stack)
        m_stacks.push_back(stack);
}

void TNxTraversalAttributeStack::UpdateForPath(const TNxScenePath&) {}

TNxAttributeStack* TNxTraversalAttributeStack::GetActiveStack() {
    return m_stacks.empty() ? nullptr : m_stacks.back().Get();
}

void TNxTraversalAttributeStack::Clear() {
    m_stacks.clear();
    m_levelStarts.clear();
}

std::uint32_t TNxTraversalAttributeStack::GetInclusionFilter() const { return 0; }

bool TNxTraversalAttributeStack::AllowsLightWeightSkip() const { return true; }
