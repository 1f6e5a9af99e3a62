#include "graphics/RenderDataUtil.h"

#include "appearance/preferences/DebugPreferences.h"
#include "appearance/styles/TextStyleManager.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/items/Instance.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "graphics/SpatialDBBridge.h"
#include "pke/HostServices.h"
#include "pke/Segment.h"
#include "scene/DocumentServices.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/nodes/GroupNode.h"
#include "scene/traversal/ScenePath.h"
#include "wbx/InterfaceIds.h"

namespace {

IFxDocument* DocumentOf(const void* object) {
    IFxInterfaceSet* services = PKe::InterfaceSet(object);
    return services ? services->Query<IFxDocument>(WBxGuidForIFxDocument()) : nullptr;
}

/// Compiles the group into a new tree in its transient document segment; null (and nothing left behind)
/// when the compile gives no single root list.
TNxOccurrenceTree* Compile(TNxGraphicsContext* graphics, TNxGroupNode* group) {
    PKeDatabase* database = PKe::DatabaseOf(group);
    PKeSegment* segment = database ? PKe::TransientDocSegmentOf(database) : nullptr;
    if (!segment)
        segment = PKe::TransientSegment();
    TNxCompileBuildContext build(graphics, segment);
    TNxCompileVisitor compiler(&build);
    group->Accept(&compiler);
    const auto& top = build.TopNodes();
    if (top.size() != 1 || !build.NodeList().GetTarget()) {
        // A view or non-compilable root gives one list per child: no tree stands for it.
        for (const PKeRef<TNxCompiledSceneNode>& node : top)
            delete node.GetTarget();
        return nullptr;
    }
    return new (_GetMeta(static_cast<const TNxOccurrenceTree*>(nullptr)), segment) TNxOccurrenceTree(build.NodeList());
}

/// Whether the list, or a list inside it, has had items put in or taken out or its transform set after
/// revision `since`, an item of it at any depth (a remote one among them) has been edited through its setters
/// or draws from a data set changed since, or one draws text while `texts` (the text styles have changed).
bool DrawsChangedSources(TNxDisplayList* list, std::uint64_t since, bool texts) {
    std::vector<TNxDisplayList*> lists{list};
    while (!lists.empty()) {
        TNxDisplayList* current = lists.back();
        lists.pop_back();
        if (current->Revision() > since)
            return true;
        for (std::size_t i = 0; i < current->Size(); ++i) {
            TNxDisplayListItem* item = current->ItemAt(i);
            if (item && item->Revision() > since)
                return true;
            if (texts && dynamic_cast<const TNxDisplayListText*>(item))
                return true;
            if (const auto* user = dynamic_cast<const TNxDataSetUser*>(item)) {
                if (user->GeometryRevision() > since)
                    return true;
            } else if (TNxDisplayList* nested = item ? item->display_list() : nullptr) {
                lists.push_back(nested);
            }
        }
    }
    return false;
}

/// Marks the compiled display-list nodes whose lists or data sets changed since the tree last looked, or that
/// draw text when the text styles have changed since, or draw other scene nodes when the scene has changed
/// since, as changed in content, so that the update boxes and places them as they are now. Costs three loads
/// while none has changed.
void MarkNodesOverChangedSets(TNxOccurrenceTree* tree) {
    const std::uint64_t latest = TNxDataSet::LatestRevision();
    const std::uint64_t since = tree->GetSetsRevision();
    const std::uint64_t styles = TNxTextStyleManager::Revision();
    const bool texts = styles != tree->GetTextStylesRevision();
    // The nodes drawn through instance items may have changed in any of these ways, announced to them or
    // not: the compiled nodes that draw them are boxed and placed again.
    if (latest != since || texts || TNxSceneNode::MatrixRevision() != tree->GetSceneRevision())
        tree->ForEachDrawingOtherNodes([](TNxCompiledSceneNode* node) {
            auto* leaf = dynamic_cast<TNxDisplayListNode*>(node->SceneNode().GetTarget());
            if (!leaf || !TNxDisplayListInstance::IsHeldIn(leaf->GetDisplayList().GetTarget()))
                return false;
            node->SetChangeStatus(true, true, TNxCompiledSceneNode::kContentChanged, 0);
            return true;
        });
    if (latest == since && !texts)
        return;
    tree->SetSetsRevision(latest);
    tree->SetTextStylesRevision(styles);
    std::vector<TNxCompiledSceneNode*> nodes{tree->GetCompiledNodeList().GetTarget()};
    while (!nodes.empty()) {
        TNxCompiledSceneNode* node = nodes.back();
        nodes.pop_back();
        if (!node)
            continue;
        if (TNxCompiledNodeList* list = node->AsNodeList())
            list->ForEachChild([&](TNxCompiledSceneNode* child) { nodes.push_back(child); });
        auto* leaf = dynamic_cast<TNxDisplayListNode*>(node->SceneNode().GetTarget());
        TNxDisplayList* drawn = leaf ? leaf->GetDisplayList().GetTarget() : nullptr;
        if (drawn && DrawsChangedSources(drawn, since, texts))
            node->SetChangeStatus(true, true, TNxCompiledSceneNode::kContentChanged, 0);
    }
}

/// Whether the stack, or an attribute it holds at any depth, changed after revision `since`.
bool ChangedSince(const SmartPtr<TNxAttributeStack>& stack, std::uint64_t since) {
    return stack && stack->NewestRevision() > since;
}

/// Marks the occurrences below each scene node of the tree (compiled, or a view or non-compilable node
/// between compiled ones) whose attribute stack changed since the tree last looked as changed in their
/// attributes, as an announcement of the node's stack would. Costs one load while no attribute changed.
void MarkNodesOverChangedAttributes(TNxOccurrenceTree* tree) {
    const std::uint64_t latest = TNxAttribute::LatestRevision();
    const std::uint64_t since = tree->GetAttributesRevision();
    if (latest == since)
        return;
    tree->SetAttributesRevision(latest);
    const auto mark = [](TNxCompiledSceneNode* node) {
        node->RemoveAttributes();
        node->SetChangeStatus(true, true, TNxCompiledSceneNode::kAttributesChanged, 0);
    };
    std::vector<TNxCompiledSceneNode*> nodes{tree->GetCompiledNodeList().GetTarget()};
    while (!nodes.empty()) {
        TNxCompiledSceneNode* node = nodes.back();
        nodes.pop_back();
        if (!node)
            continue;
        const TNxSceneNode* scene = node->SceneNode().GetTarget();
        if (scene && ChangedSince(scene->GetAttributeStack(), since)) {
            mark(node); // and everything below it
            continue;
        }
        TNxCompiledNodeList* list = node->AsNodeList();
        if (!list)
            continue;
        for (TNxUncompiledOccurrence* occurrence : list->UncompiledOccurrences()) {
            const TNxSceneNode* between = occurrence->SceneNode().GetTarget();
            if (between && ChangedSince(between->GetAttributeStack(), since))
                list->ForEachReachedThrough(occurrence, mark);
        }
        list->ForEachChild([&](TNxCompiledSceneNode* child) { nodes.push_back(child); });
    }
}

PKeRef<TNxOccurrenceTree> Get(TNxGraphicsContext* graphics, PKeRef<TNxGroupNode> groupRef, bool use, bool update,
                              bool refresh) {
    TNxGroupNode* group = groupRef.GetTarget();
    if (!use || !TNxDebugPreferences::UseOccurrenceTree() || !group)
        return {};
    TNxOccurrenceTree* tree = group->GetOccurrenceTree().GetTarget();
    if (tree && tree->IsValid()) {
        if (refresh) {
            MarkNodesOverChangedSets(tree);
            MarkNodesOverChangedAttributes(tree);
        }
        if (refresh && tree->IsChanged()) {
            TNxOccTreeVisitor visitor(graphics, tree, update);
            tree->Accept(&visitor);
            tree->SetChangeStatus(false, true, TNxCompiledSceneNode::kTransformChanged, 0);
        }
        // After the pass, which may itself load nodes: what it boxed is the scene as it is now.
        if (refresh)
            tree->SetSceneRevision(TNxSceneNode::MatrixRevision());
        return PKeRef<TNxOccurrenceTree>(tree);
    }
    const std::uint64_t sets = TNxDataSet::LatestRevision();
    const std::uint64_t styles = TNxTextStyleManager::Revision();
    const std::uint64_t scene = TNxSceneNode::MatrixRevision();
    const std::uint64_t attributes = TNxAttribute::LatestRevision();
    TNxOccurrenceTree* fresh = Compile(graphics, group);
    if (fresh) {
        fresh->SetSetsRevision(sets);
        fresh->SetTextStylesRevision(styles);
        fresh->SetAttributesRevision(attributes);
        fresh->SetSceneRevision(scene);
    }
    group->SetOccurrenceTree(fresh ? PKeRef<TNxOccurrenceTree>(fresh) : PKeRef<TNxOccurrenceTree>());
    delete tree;
    if (!fresh)
        return {};
    if (TNxSpatialDBBridge* bridge = fresh->GetSpatialDBBridge()) {
        const IFxDocument* document = DocumentOf(group);
        bridge->SetDocumentFlag(document && document->GetType() == IFxDocument::kOwnTextStyles);
    }
    return fresh->IsValid() ? PKeRef<TNxOccurrenceTree>(fresh) : PKeRef<TNxOccurrenceTree>();
}

} // namespace

PKeRef<TNxOccurrenceTree> TNxRenderDataUtil::GetOccurrenceTree(TNxGraphicsContext* graphics, PKeRef<TNxGroupNode> group,
                                                               bool use, bool update) {
    return Get(graphics, std::move(group), use, update, false);
}

PKeRef<TNxOccurrenceTree> TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(TNxGraphicsContext* graphics,
                                                                      PKeRef<TNxGroupNode> group, bool use,
                                                                      bool update) {
    return Get(graphics, std::move(group), use, update, true);
}

TNxSpatialDBBridge* TNxRenderDataUtil::GetSpatialDBBridge(IFxDocument* document) {
    auto* root = document ? dynamic_cast<TNxGroupNode*>(document->GetRootSceneNode()) : nullptr;
    TNxOccurrenceTree* tree = root ? root->GetOccurrenceTree().GetTarget() : nullptr;
    return tree ? tree->GetSpatialDBBridge() : nullptr;
}

void TNxSceneNodeUtil::AddAttributeToNode(PKeRef<TNxSceneNode> nodeRef, SmartPtr<TNxAttribute> attribute, bool create) {
    TNxSceneNode* node = nodeRef.GetTarget();
    if (!node || !attribute)
        return;
    SmartPtr<TNxAttributeStack> stack = node->GetAttributeStack();
    if (!stack) {
        if (!create)
            return;
        PKeSegment* segment = PKe::SegmentOf(node);
        stack = SmartPtr<TNxAttributeStack>(new (_GetMeta(static_cast<const TNxAttributeStack*>(nullptr)), segment)
                                                TNxAttributeStack());
    }
    stack->Push(attribute);
    const TNxScenePath* path = attribute->GetOccurrencePath();
    node->SetAttributeStack(stack, path);
    if (attribute->IsVisibilityAttr())
        if (const auto* visibility = dynamic_cast<const TNxSceneVisibilityAttr*>(attribute.Get());
            visibility && visibility->IsVisible())
            TNxSceneNode::NotifyOfVisibilityChange(path);
}

void TNxSceneNodeUtil::RemoveAttributeFromNode(PKeRef<TNxSceneNode> nodeRef, SmartPtr<TNxAttribute> attribute,
                                               const TNxScenePath& path) {
    TNxSceneNode* node = nodeRef.GetTarget();
    if (!node || !attribute)
        return;
    SmartPtr<TNxAttributeStack> stack = node->GetAttributeStack();
    if (!stack)
        return;
    const TNxScenePath* occurrence = attribute->GetOccurrencePath();
    if (path.IsValid() && occurrence && occurrence->IsValid())
        if (const auto* referenced = dynamic_cast<const TNxReferencedDVAttribute*>(attribute.Get())) {
            TNxSceneNode* top = occurrence->Top().GetTarget();
            const SmartPtr<TNxAttributeStack>& topStack =
                top ? top->GetAttributeStack() : SmartPtr<TNxAttributeStack>();
            const auto* designView =
                topStack ? dynamic_cast<const TNxDVAttribute*>(topStack->Find(typeid(TNxDVAttribute))) : nullptr;
            const SmartPtr<TNxAttributeStack> cache =
                designView ? designView->GetCache(referenced->GetDesignView()) : SmartPtr<TNxAttributeStack>();
            const auto* hidden =
                cache ? dynamic_cast<const TNxSceneVisibilityAttr*>(cache->Find(typeid(TNxSceneVisibilityAttr)))
                      : nullptr;
            if (hidden && !hidden->IsVisible())
                TNxSceneNode::NotifyOfVisibilityChange(occurrence);
        }
    stack->Remove(attribute.Get());
    node->SetAttributeStack(stack, &path);
}
