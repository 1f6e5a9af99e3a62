#pragma once

#include "pke/Ref.h"

class TNxSceneNode;
class UFRxInstance;
class UFRxOccurrence;

/// A predicate on node references, used to find nodes again when stored paths are migrated.
class TNxSceneNodeTester {
public:
    virtual ~TNxSceneNodeTester() = default;
    virtual bool Test(PKeRef<TNxSceneNode> node) const = 0;
};

/// Matches one node reference.
class TNxNodeTester : public TNxSceneNodeTester {
public:
    explicit TNxNodeTester(PKeRef<TNxSceneNode> node) : m_node(std::move(node)) {}
    bool Test(PKeRef<TNxSceneNode> node) const override;

private:
    PKeRef<TNxSceneNode> m_node{};
};

/// Matches nodes that place a given instance.
class TNxInstanceTester : public TNxSceneNodeTester {
public:
    explicit TNxInstanceTester(UFRxInstance* instance) : m_instance(instance) {}
    bool Test(PKeRef<TNxSceneNode> node) const override;

private:
    UFRxInstance* m_instance = nullptr;
};

/// Matches nodes that stand for a given occurrence.
class TNxOccurrenceTester : public TNxSceneNodeTester {
public:
    explicit TNxOccurrenceTester(UFRxOccurrence* occurrence) : m_occurrence(occurrence) {}
    bool Test(PKeRef<TNxSceneNode> node) const override;

private:
    UFRxOccurrence* m_occurrence = nullptr;
};
