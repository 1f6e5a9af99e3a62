#pragma once

#include "pke/Ref.h"
#include "pke/SmartPtr.h"

class IFxDocument;
class TNxAttribute;
class TNxGraphicsContext;
class TNxGroupNode;
class TNxOccurrenceTree;
class TNxSceneNode;
class TNxScenePath;
class TNxSpatialDBBridge;

/// Building and refreshing the compiled scene of a root group.
namespace TNxRenderDataUtil {
/// The group's occurrence tree, compiled afresh when it has none or it is invalid; null unless `use` is set,
/// the debug preferences hand trees out and the compile gives one root list. The tree belongs to the group.
/// `update` is not used here.
PKeRef<TNxOccurrenceTree> GetOccurrenceTree(TNxGraphicsContext* graphics, PKeRef<TNxGroupNode> group, bool use,
                                            bool update);
/// The same, and a valid tree with pending changes is brought up to date first (`update`: also in its index).
PKeRef<TNxOccurrenceTree> GetOccurrenceTreeVXRSafe(TNxGraphicsContext* graphics, PKeRef<TNxGroupNode> group, bool use,
                                                   bool update);
/// The bridge of the tree of the document's root group; null when any link is missing.
TNxSpatialDBBridge* GetSpatialDBBridge(IFxDocument* document);
} // namespace TNxRenderDataUtil

/// Scene attributes on nodes.
namespace TNxSceneNodeUtil {
/// Pushes the attribute on the node's stack, made when the node has none and `create` is set. A null node or
/// attribute does nothing.
void AddAttributeToNode(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttribute> attribute, bool create);
void RemoveAttributeFromNode(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttribute> attribute, const TNxScenePath& path);
} // namespace TNxSceneNodeUtil
