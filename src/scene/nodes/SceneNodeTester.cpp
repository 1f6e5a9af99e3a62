/*
 * Compares a node with the value each tester was built with; a reference without a target never
 * matches an instance or occurrence.
 */
#include "scene/nodes/SceneNodeTester.h"

#include "scene/nodes/SceneNode.h"

bool TNxNodeTester::Test(PKeRef<TNxSceneNode> node) const { return node == m_node; }

bool TNxInstanceTester::Test(PKeRef<TNxSceneNode> node) const {
    const TNxSceneNode* n = node.GetTarget();
    return n && n->GetUFRxInstance() == m_instance;
}

bool TNxOccurrenceTester::Test(PKeRef<TNxSceneNode> node) const {
    const TNxSceneNode* n = node.GetTarget();
    return n && n->GetUFRxOccurrence() == m_occurrence;
}
