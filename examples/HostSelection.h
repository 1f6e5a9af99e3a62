#pragma once

#include "scene/traversal/SelectionContextBase.h"
#include "scene/traversal/Visitor.h"

#include <vector>

class ExBoxNode;

/// A point pick: a node is hit when the pick point, taken into the node's space, lies in its box within
/// the tolerance.
class ExSelectionContext : public TNxSelectionContextBase {
public:
    ExSelectionContext(const BqGePoint3d& point, double tolerance)
        : TNxSelectionContextBase(nullptr), m_point(point), m_tolerance(tolerance) {}
    BqGePoint3d GetSelectionPoint() override { return m_point; }
    double GetSelectionTol() override { return m_tolerance; }
    bool IsUsingPointSelect() override { return true; }

    void Consider(ExBoxNode* node);
    /// The paths of the hit occurrences, in walk order.
    const std::vector<TNxScenePath>& Hits() const { return m_hits; }

private:
    BqGePoint3d m_point{};
    double m_tolerance = 0.0;
    std::vector<TNxScenePath> m_hits{};
};

/// Asks every visible, selectable node to select itself.
class ExSelectionVisitor : public TNxVisitor {
public:
    explicit ExSelectionVisitor(ExSelectionContext* context) : m_context(context) {}
    TNxSceneContext* Context() override { return m_context; }
    void Visit(PKeRef<TNxSceneNode> node) override;

private:
    ExSelectionContext* m_context = nullptr;
};

/// Asks every visible, selectable node, instances and groups included, to pick itself with any selection
/// context: what a host's view runs for a pick through the scene graph.
class ExPickVisitor : public TNxVisitor {
public:
    explicit ExPickVisitor(TNxSelectionContextBase* context) : m_context(context) {}
    TNxSceneContext* Context() override { return m_context; }
    void Visit(PKeRef<TNxInstanceNode> node) override;
    void Visit(PKeRef<TNxGroupNode> node) override;
    void Visit(PKeRef<TNxSceneNode> node) override;

private:
    void Select(TNxSceneNode* node);
    TNxSelectionContextBase* m_context = nullptr;
};

/// Runs a point pick over a scene.
class ExSelector {
public:
    static std::vector<TNxScenePath> PickAt(TNxSceneNode* root, const BqGePoint3d& point, double tolerance);
};
